#pragma once
// The car's two driver assists, both acting on what the car chassis measures each step
// (its rear slip angle and yaw rate).
//
// RaceCarStabilityAssist ("AYC", priority 28000) keeps the car from spinning: it allows
// a yaw rate that shrinks as the rear slip angle nears its limit and, above that rate,
// turns the car against its rotation, softened while the driver brakes or pulls the
// handbrake. RaceCarTractionAssist ("TCRL", priority 18000) gives the driven tyres a
// slip-ratio cap while the car slides.

#include "vehicle/VehicleComponent.h"

#include <cstdint>

class CarChassis;

class RaceCarStabilityAssist : public ControllerComponent {
public:
    GV_OBJECT_CLASS(RaceCarStabilityAssist, ControllerComponent)

    static constexpr int32_t PRIORITY = 28000;

    // The defaults, reset.
    RaceCarStabilityAssist();
    // The defaults, then the scope (the reader stands on or before its "{").
    explicit RaceCarStabilityAssist(ScriptReader& reader);

    void Reset() override;
    void Think() override {}
    void Update() override;
    void Setup() override;
    void ReadScript(ScriptReader& reader) override;

    // The yaw torque for the chassis's state and the driver's inputs (steps 1 to 10 of
    // the update; also sets the per-step limits). Public for its tests.
    float ComputeTorque(float groundSpeed, float rearSlipAngle, float yawRate, float brake, float handbrake);

    CarChassis* m_CarChassis = nullptr;
    float m_MvEffective = 100.0f;
    float m_DvEffective = 250.0f;
    float m_SpeedTerm = -100.0f;
    float m_BetaLimit = 1.3f;
    float m_YawRateLimit = 1.3f;
    float m_LetOff = 0.0f;
    float m_LastTorque = 0.0f;
    float m_BetaMax = 1.3f;
    float m_BetaDotS = 1.3f;
    float m_YawRateCap = 3.0f;
    float m_VThreshold = 50.0f;
    float m_BetaMaxMv = 100.0f;
    float m_BetaDotMv = 250.0f;
    float m_LowSpeedAdjust = 2.0f;
    float m_SpeedGain = 50.0f;
    float m_SpeedFalloff = 35.0f;
    float m_TorqueScale = 10000.0f;
    float m_SameSignFloor = 0.0f;
    float m_TorqueLimitFactor = 5.0f;
    float m_ExcessPower = 2.0f;
    float m_ExcessScale = 2.0f;
    float m_BrakeLetOff = 0.6f;
    float m_ThrottleLetOff = 1.0f;
    float m_HandbrakeShare = 0.3f;
    float m_RelaxedBetaMax = 2.8f;
    float m_RelaxedBetaDot = 1.6f;
    float m_GainOffsets[3] = {0.0f, 0.0f, 0.0f};
};

class RaceCarTractionAssist : public ControllerComponent {
public:
    GV_OBJECT_CLASS(RaceCarTractionAssist, ControllerComponent)

    static constexpr int32_t PRIORITY = 18000;
    enum Mode : int32_t { MODE_DRIFT = 0, MODE_YAW = 1, MODE_FULL = 2 };

    RaceCarTractionAssist();
    // Reads its one word (DRIFT n, YAW or FULL; no braces).
    explicit RaceCarTractionAssist(ScriptReader& reader);

    void Reset() override;
    void Think() override {}
    void Update() override;
    void Setup() override;
    void ReadScript(ScriptReader& reader) override;
    // The output for a rear slip angle and yaw rate (the update's rule).
    void Evaluate(float rearSlipAngle, float yawRate);

    int32_t m_Mode = MODE_DRIFT;
    CarChassis* m_CarChassis = nullptr;
    float m_SlipScale = 2.0f;
    float m_YawThreshold = 1.3f;
    // The slip-ratio cap of the driven tyres; -1.0 none.
    float m_Output = -1.0f;
};
