#pragma once
// The brakes (tag "BRK", priority 12000): the vehicle's brake and handbrake inputs as
// brake torque on the braked axles, split front to rear by a bias that moves toward
// the rear at low speed; the handbrake on the rear braked axles; two anti-lock
// controllers (the simple one and ABS2); and the brake weave that twitches a
// hard-braking vehicle about its up axis when ABS2 brakes left and right unevenly.
//
// RaceCarBrakes (tag "RCBRK", priority 22000), which the race-car chassis adds, pushes
// the body along its travel in proportion to the tyres' braking forces, faded out as
// the car slides.

#include "vehicle/VehicleComponent.h"

#include <cstdint>

class Axle;
class Tyre;

class Brakes : public ControllerComponent {
public:
    GV_OBJECT_CLASS(Brakes, ControllerComponent)

    static constexpr int32_t PRIORITY = 12000;

    Brakes();
    // The defaults, reset, then the scope (the reader stands on or before its "{").
    explicit Brakes(ScriptReader& reader);
    ~Brakes() override;
    static Brakes* Clone(const Brakes& other);

    void Reset() override;
    void Think() override {}
    void Update() override;
    void Setup() override;
    void ReadScript(ScriptReader& reader) override;

    // Braked (bias not 0) and at or behind the middle of the vehicle's axles.
    bool IsRearBrakedAxle(const Axle* axle) const;
    // The front bias at a speed (shifting toward 0.2 below the low-speed shift).
    float BiasAt(float speed) const;
    // The torque one braked axle gets for the brake input.
    float AxleTorque(const Axle* axle, float input, float speed) const;

    static Brakes* Of(const VehicleMover* vehicle);

    int32_t m_ResponseType = 0;
    int32_t m_ControllerType = 0;
    Chassis* m_CarChassis = nullptr;
    float m_MaxForce = 0.0f;
    float m_MaxHandbrakeForce = 0.0f;
    float m_BrakeBias = 0.5f;
    float m_Fade = 0.0f;
    float m_LowSpeedShift = 0.0f;
    float m_BrakeInput = 0.0f;
    int32_t m_FrontAxleCount = 0;
    int32_t m_RearAxleCount = 0;
    // The middle of the axles' wheel-base offsets (set-up).
    float m_Mid = 0.0f;
    float m_AbsStrength = 0.0f;
    uint8_t m_AbsIntervened = 0;
    float m_AbsTimeConst = 0.05f;
    int32_t m_AbsDelayMode = 0;
    uint8_t m_Abs2 = 0;
    float m_AbsSlipAdjust = 0.05f;
    float m_AbsFrontRearSplit = 3.0f;
    float m_AbsMaxFrontReduce = 0.2f;
    float m_AbsMaxRearReduce = 1.0f;
    float m_BrakeWeave = 0.0f;
    float m_SlipImbalance = 0.0f;
    float m_WeaveTorque = 0.0f;
    float m_WeavePhase = -0.000001f;
    float m_WeaveAmplitude = 0.0f;
    float m_WeaveSign = 0.0f;

    // The anti-lock steps and the weave (public for their tests).
    void SimpleAntiLock(float speed);
    void AntiLock2(float speed, float stepTime);
    void Weave(float stepTime);

private:
    void CopyFrom(const Brakes& other);
};

class RaceCarBrakes : public ControllerComponent {
public:
    GV_OBJECT_CLASS(RaceCarBrakes, ControllerComponent)

    static constexpr int32_t PRIORITY = 22000;
    static constexpr int32_t MAX_TYRES = 4;

    RaceCarBrakes();
    void Reset() override;
    void Think() override {}
    void Update() override;
    void Setup() override;
    void ReadScript(ScriptReader& /*reader*/) override {}
    // The slide fade at a rear slip angle v for the control mode.
    static float SlideFade(float v, int32_t controlMode);
    // The race chassis's rear slip angle (0 until the race-car chassis comes).
    float RearSlipAngle() const;

    Tyre* m_Tyres[MAX_TYRES] = {};
    int32_t m_TyreCount = 0;
    Chassis* m_CarChassis = nullptr;
    float m_LastForce = 0.0f;
};
