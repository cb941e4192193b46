#pragma once
// The game's chase brains over the chase race brain. GSAIBrain hunts a target vehicle
// (the police cars' brain during a chase): it aims at a point ahead of or beside its
// target that grows with the lag behind it, slows down behind it, pins its line to the
// target's, spins round with a burst of yaw when it faces the wrong way at speed, and,
// far from its target, puts itself back onto the road facing the right way. It can hold
// still briefly (after a heavy hit) and, with the gentle throttle on, eases off near the
// target. GSBikerBrain rides up beside its target (the player's trailer) instead of
// ahead of it, never reverses while alongside and does not spin.

#include "actors/ai/AIRaceBrain.h"

#include <cstdint>

class GSAIBrain : public AIGameRaceBrain {
public:
    static constexpr float HOLD_TIME = 1.2f;
    static constexpr float SPIN_LOCK_TIME = 1.5f;
    static constexpr int32_t SPIN_GAP_MS = 4000;

    explicit GSAIBrain(VehicleMover* vehicle);
    ~GSAIBrain() override;

    void reset() override;
    void think() override;
    void update() override {}
    int32_t turnAround(PathCursor* cursor) override;
    void aimStep() override { aimAtTarget(2, -1); }
    void updateChaseOffset() override { approachTarget(8.0f, 1.5f, 6.0f); }

    void setChaseBias(const Vec3& bias) { chaseBias = bias; }
    void holdBriefly() { holdTime = HOLD_TIME; }
    bool isHolding() const { return holdTime >= 0.0f || spinLockTime >= 0.0f; }

    // The throttle cap near the target (n = 3 within 15 m, 1 within 40 m, else 0).
    void throttleRule(int32_t n);
    virtual void approachTarget(float aimDistance, float sideOffset, float lagGain);
    // Steers the gates at the target's gate to its line: at most `maxAhead` gates ahead
    // of the current one; `examine` gates (6 when negative) must carry no positive extra.
    virtual void aimAtTarget(int32_t maxAhead, int32_t examine);
    // How far to the target's right of its line the gate at the target is pinned (0: on
    // its line).
    virtual float sideOfTarget() const { return 0.0f; }
    // The ring position of the gate at the target, when it lies at most `maxAhead` gates
    // ahead (one at or before the current gate counts as the next) and none of the
    // `examine` gates from the current one (6 when negative) carries a positive extra;
    // -1 otherwise. `offset`: the target's sideways offset as that gate counts it.
    int32_t targetAimGate(int32_t maxAhead, int32_t examine, float* offset) const;
    virtual float gapToTarget(const Vec3& offset, const Vec3& local) const;
    // How far the vehicle lies outside the current gate's window (0 inside).
    float windowExcess() const;
    // The arrival speed from the chaser's forward place relative to the aim distance.
    void shapeArrival(float z, float aimDistance);

    Vec3 chaseBias{0.0f, 0.0f, 0.0f};
    int32_t lastSpinTime = 0;
    int16_t spinPlanDir = 0;
    int8_t spinState = 0;
    uint8_t spinEnabled = 1;
    float spinLockTime = -1.0f;
    float holdTime = -1.0f;
    uint8_t gentleThrottle = 0;

protected:
    // Whether a spin lock may start in this step (the chaser faces along the target).
    bool spinLockAllowed = true;
    // Step 1 of the think: the chase update with this class's approach.
    void thinkCommon();
};

class GSBikerBrain : public GSAIBrain {
public:
    explicit GSBikerBrain(VehicleMover* vehicle);

    void reset() override;
    void think() override;
    void aimStep() override { aimAtTarget(3, 4); }
    void updateChaseOffset() override;
    float gapToTarget(const Vec3&, const Vec3& local) const override { return -local.z; }
    // A gang bike rides beside the trailer at its chase offset, its side by its place in
    // the gang.
    float sideOfTarget() const override { return chaseBias.x; }
    // The alongside test; sets `alongside`.
    bool testAlongside();

    uint8_t alongside = 0;
};

// The front extent of a vehicle: its AI box's largest forward coordinate, else its
// collision geometry's, else 2.5.
float VehicleFrontExtent(const VehicleMover* v);
