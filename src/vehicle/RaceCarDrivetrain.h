#pragma once
// The race car's drivetrain parts.
//
// RaceCarI4wdController ("i4WD", priority 5000) shares the engine's torque between the
// front and rear axle: a fixed front share while the car runs straight, moved between a
// least and a largest share while it is steered, by how fast it turns against what its
// rear slip angle allows.
//
// RaceCarGearbox ("GRBX", priority 9100) is the gearbox a race-car chassis fits: links
// to the engine, steering, clutch and car chassis, a lock that refuses a change while
// one runs, and its own automatic, semi-automatic and manual rules.
//
// RaceCarClutch ("CLTCH", priority 7100) is the clutch of the race-car parts: the
// generic clutch's law with a launch point from the engine's power bands, the drive-shaft
// speed from the four-wheel-drive controller, and the engine's torque handed to both
// axles at once when that controller splits it.

#include "vehicle/Clutch.h"
#include "vehicle/Gearbox.h"
#include "vehicle/VehicleComponent.h"

#include <cstdint>

class Axle;
class CarChassis;
class RaceCarSteering;
class TractionControlEngine;

class RaceCarI4wdController : public ControllerComponent {
public:
    GV_OBJECT_CLASS(RaceCarI4wdController, ControllerComponent)

    static constexpr int32_t PRIORITY = 5000;

    RaceCarI4wdController();
    // The defaults, then the scope (the reader stands before its "{").
    explicit RaceCarI4wdController(ScriptReader& reader);

    void Reset() override;
    void Think() override {}
    void Update() override;
    void Setup() override;
    void ReadScript(ScriptReader& reader) override;

    // The front share for a steering input, rear slip angle, yaw rate and ground speed
    // (the update's law; also sets acted).
    float BiasFor(float steer, float rearSlipAngle, float yawRate, float groundSpeed);
    // The drive-shaft speed: the axles' tyre spins summed, weighted by the shares, halved.
    float GetDriveshaftSpeed() const;

    CarChassis* m_CarChassis = nullptr;
    Axle* m_FrontAxle = nullptr;
    Axle* m_RearAxle = nullptr;
    float m_MinForwardBias = 0.01f;
    float m_MaxForwardBias = 0.35f;
    float m_ForwardBias = 0.35f;
    float m_TransferScale = -1.0f;
    float m_DriftAngleScale = 1.3f;
    float m_DriftRateScale = 1.3f;

private:
    void ApplyBias();
};

class RaceCarGearbox : public Gearbox {
public:
    GV_OBJECT_CLASS(RaceCarGearbox, Gearbox)

    static constexpr int32_t PRIORITY = 9100;
    // The delays (ms): after an automatic up-change, after a semi-automatic up request,
    // and the least gap between two semi-automatic down requests.
    static constexpr int32_t UP_DELAY = 1200;
    static constexpr int32_t SEMI_UP_DELAY = 1200;
    static constexpr int32_t DOWN_GAP = 750;

    RaceCarGearbox();
    static RaceCarGearbox* Clone(const Gearbox& other);

    void Reset() override;
    void Setup() override;
    void PreStep() override;
    void Update() override;
    void ReadScript(ScriptReader& reader) override;
    bool ReadKeyword(ScriptReader& reader) override;
    // Refused while locked; a change has the race clutch recompute its slip, and a
    // down-change notes its game time.
    bool ShiftUp() override;
    bool ShiftDown() override;

    // The decisions (public for their tests).
    void AutomaticDecision(int32_t stepMs);
    void SemiAutomaticDecision(int32_t stepMs);
    void ManualDecision();
    // The engine speed above which the automatic decision changes up.
    float ChangeUpRpm() const;

    TractionControlEngine* m_EngineLink = nullptr;
    RaceCarSteering* m_SteeringLink = nullptr;
    Clutch* m_ClutchLink = nullptr;
    CarChassis* m_CarChassisLink = nullptr;
    float m_SuggestedChangeUpRpm = -1.0f;
    // The player flag of the automatic change-up point; nothing sets it.
    bool m_PlayerFlag = false;
    float m_ShiftTimer = 0.0f;
    int32_t m_ShiftState = 0;
    bool m_ShiftLocked = true;
    uint32_t m_LastDownShiftStep = 0;
    int32_t m_DelayCounter = 0;
    int32_t m_ChangeTimer = 0;

private:
    void RefuseChange();
};

class RaceCarClutch : public GenericClutch {
public:
    GV_OBJECT_CLASS(RaceCarClutch, GenericClutch)

    static constexpr int32_t PRIORITY = 7100;

    RaceCarClutch();
    // The defaults, the scope (the reader stands on or before its "{"), reset.
    explicit RaceCarClutch(ScriptReader& reader);

    void Setup() override;
    void ReadScript(ScriptReader& reader) override;
    // The wheel-side engine speed (rpm): from the four-wheel-drive controller's
    // drive-shaft speed when there is one, else the drive-weighted mean of the driven
    // axles; also stores the gearbox's shaft speed.
    float WheelSideRpm() override;
    float GetWheelSideRpm() { return WheelSideRpm(); }
    // The slip after a gear change: engine speed minus wheel-side speed, rad/s.
    void UpdateSlip();
    // Through the four-wheel-drive controller: both axles get the whole torque and split
    // it by their drive shares; without one, the clutch's own shares.
    void Distribute(float torque, float dragTorque, float inertia) override;
    void DeliverTorque(float torque, float dragTorque, float inertia) { Distribute(torque, dragTorque, inertia); }

    TractionControlEngine* m_EngineLink = nullptr;
    RaceCarI4wdController* m_I4wd = nullptr;
    Axle* m_FrontAxle = nullptr;
    Axle* m_RearAxle = nullptr;

protected:
    int32_t HandbrakeAxles() const override { return 2; }
    float DriveBiasTotal() const override;
    void LaunchPoint(float idle, float top, float throttleInput, float* launchRpm, float* lowRpm) const override;
    bool LockAllowed(float wheelRpm, float idle, float top) const override;
};
