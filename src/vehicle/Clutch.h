#pragma once
// The clutch (tag "CLTCH") between the engine and the gearbox. GenericClutch, the one
// vehicle scripts fit, runs the drivetrain's whole step: it compares the engine speed
// with the speed the driven wheels impose through the gearbox, decides how far it is
// open (launching, stalling, gear changes, handbrake, the pedal), works out the torque
// that passes, integrates the engine speed from the engine torque, the clutch torque and
// the fly-wheel inertia, and hands the gearbox's wheel torque to the driven axles.

#include "vehicle/VehicleComponent.h"

#include <cstdint>

class Engine;
class Gearbox;

class Clutch : public VehicleComponent {
public:
    GV_OBJECT_CLASS(Clutch, VehicleComponent)

    static constexpr int32_t PRIORITY = 7000;

    Clutch();
    ~Clutch() override;

    void Reset() override;
    void Think() override {}
    void Update() override {}
    // Clears the one-step "open" flag.
    void PreStep() override { m_Disengaged = false; }
    void ReadScript(ScriptReader& /*reader*/) override {}
    // Hands a torque and the gearbox drag and inertia to every driven axle in equal
    // shares of the drive-bias sum.
    virtual void Distribute(float torque, float dragTorque, float inertia);

    static Clutch* Of(const VehicleMover* vehicle);

    float m_MaxTorque = 0.0f;
    bool m_Disengaged = false;
    float m_DriveBiasSum = 0.0f;
    float m_Disengagement = 0.0f;
    float m_LastDisengagement = 0.0f;
    float m_Pedal = 1.0f;
    float m_ClutchInSpeed = 0.0f;
};

class GenericClutch : public Clutch {
public:
    GV_OBJECT_CLASS(GenericClutch, Clutch)

    static constexpr int32_t PRIORITY = 7200;

    // The defaults, reset.
    GenericClutch();
    // The defaults, the scope (the reader stands on or before its "{"), reset.
    explicit GenericClutch(ScriptReader& reader);

    void Reset() override;
    void Update() override;
    void ReadScript(ScriptReader& reader) override;

    // The wheel-side engine speed W (rpm) from the driven wheels through the gearbox;
    // also stores the gearbox's wheel speed.
    virtual float WheelSideRpm();
    // The take-up value of the launch: the opening that lets the engine's torque through.
    float TakeUp(float engineTorque, float rpm) const;

    float m_LockFactor = 0.0f;
    float m_SlipSpeed = 0.0f;
    float m_EngineAccel = 0.0f;
    float m_EngineAccelPrev = 0.0f;
    float m_LaunchRpm = -1.0f;
    float m_LaunchSpeed = 100.0f;
    bool m_Launching = true;
    float m_ClutchTorque = 0.0f;

protected:
    // The clutch's law leaves these to its kinds: how many of the first axles the
    // handbrake check looks at, the drive-share sum, the launch's take-up point and the
    // low rpm whose road speed is the launch speed, and when the clutch may lock.
    virtual int32_t HandbrakeAxles() const;
    virtual float DriveBiasTotal() const;
    virtual void LaunchPoint(float idle, float top, float throttleInput, float* launchRpm, float* lowRpm) const;
    virtual bool LockAllowed(float wheelRpm, float idle, float top) const { return idle < wheelRpm && wheelRpm < top; }
};
