#pragma once
// The race car's steering (priority 14010): the steering's per-step update with its own
// targets. The player's target shapes the stick input, holds the steered tyres at their
// grip limit (a load-weighted average), lets a shrinking limit follow slowly and speeds
// the wheels up as the rear slides or yaws; the driver's target counter-steers when the
// rear's slip and yaw run past a limit, and then forbids braking for the step. Under the
// race-car handling (physics types 1 and 3) the player's target is the race-handling
// target.

#include "vehicle/Steering.h"

class CarChassis;

class RaceCarSteering : public Steering {
public:
    GV_OBJECT_CLASS(RaceCarSteering, Steering)

    static constexpr int32_t PRIORITY = 14010;

    RaceCarSteering();
    // Reads its scope (the reader stands after the "{"), then resets.
    explicit RaceCarSteering(ScriptReader& reader);

    void Reset() override;
    void Setup() override;
    void ReadScript(ScriptReader& reader) override;
    bool ReadKeyword(ScriptReader& reader) override;
    Steering* Clone() const override;
    float PlayerTarget(Axle* axle, float input, float* maxStep) override;
    float DriverTarget(Axle* axle, float input, float* maxStep) override;

    // The load-weighted mean slip angle S and peak slip angle P of the axle's tyres
    // (weights max(load, 1) ^ assistWeight); 0 and 0 for an axle without tyres.
    void AxleTyreAverages(const Axle* axle, float* slip, float* peak) const;
    // Narrows the limit and quickens the step while the car drifts (with driftGain 0, as
    // built, nothing changes).
    void DriftAdjust(float* limit, float* maxStep, float u, float rateFactor);
    float RaceHandlingTarget(Axle* axle, float input, float* maxStep);

    CarChassis* m_CarChassis = nullptr;
    float m_UnlimitedShare = 0.0f;
    bool m_DriftSteering = false;
    float m_DriftGain = 0.0f;
    float m_ReturnRate = 2.0f;
    float m_MaxSteerResponse = 0.1f;
    float m_TargetSmoothing = 0.95f;
    float m_AssistWeight = 2.0f;
    float m_SteerTarget = 0.7853982f;
    float m_DriftFactor = 0.0f;

protected:
    const char* ScopeName() const override { return "RaceCarSteering"; }

private:
    float Beta() const;
    float YawRate() const;
    float RateFactor() const;
};
