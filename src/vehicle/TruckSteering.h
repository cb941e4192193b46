#pragma once
// The truck's steering and the automatic handbrake.
//
// TruckSteering keeps the steering's per-step update and replaces the two targets: the
// lock widens while the player holds the throttle at a standstill (never above 1.2), the
// player's input is cubed unless the controller steers directly, the steering slows at
// speed and returns ten times as fast as it turns out, and reversing with a trailer
// slows it while the truck is already steered into the trailer's angle.
//
// HandbrakeController ("HBRKC", priority 10500) pulls the handbrake on a vehicle that
// has stood still without input for a while, ramping it up over the last seconds of the
// delay, then freezes the vehicle once it rests on its wheels. It only ever raises the
// handbrake.

#include "vehicle/Steering.h"

#include <cstdint>

class TruckChassis;

class TruckSteering : public Steering {
public:
    GV_OBJECT_CLASS(TruckSteering, Steering)

    static constexpr int32_t PRIORITY = 14020;

    TruckSteering();
    // Reads the scope; the reader stands after its "{".
    explicit TruckSteering(ScriptReader& reader);

    void Reset() override;
    void Setup() override;
    // As the steering's; the lock from MAX-STEERING-ANGLE afterwards.
    void ReadScript(ScriptReader& reader) override;
    // MAX-STEERING-ANGLE (degrees) into the truck's lock; others the steering's.
    bool ReadKeyword(ScriptReader& reader) override;
    Steering* Clone() const override;
    float PlayerTarget(Axle* axle, float input, float* maxStep) override;
    float DriverTarget(Axle* axle, float input, float* maxStep) override;

    // The axle's load-weighted slip angle and load-squared-weighted peak slip angle.
    static void AxleSlip(const Axle* axle, float* meanSlip, float* meanPeak);
    // min(truck lock x (1 + stand-still spin), 1.2) into maxSteeringAngle.
    void UpdateLock();

    TruckChassis* m_TruckChassis = nullptr;
    float m_TruckMaxAngle = 0.8f;
    float m_ReverseRate = 1.0f;

protected:
    const char* ScopeName() const override { return "TruckSteering"; }
};

class HandbrakeController : public ControllerComponent {
public:
    GV_OBJECT_CLASS(HandbrakeController, ControllerComponent)

    static constexpr int32_t PRIORITY = 10500;

    HandbrakeController();
    // Reads speedThreshold, rampTime and holdDelay.
    explicit HandbrakeController(ScriptReader& reader);

    void Reset() override;
    void Think() override {}
    void Update() override;
    void ReadScript(ScriptReader& reader) override;

    float m_HoldDelay = 5.0f;
    float m_RampTime = 2.5f;
    float m_SpeedThreshold = 2.0f;
    float m_HoldTimer = 0.0f;
};
