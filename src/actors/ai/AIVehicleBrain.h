#pragma once
// AIVehicleBrain: the brain of ordinary traffic. It drives its vehicle along the road
// network in its lane at each path's speed, queues behind the vehicle ahead, steps
// aside and round a stopped obstacle after a wait, creeps forward when held too long,
// sounds its horn and flashes its lights at a vehicle that blocks it (only while the
// program-wide horn permission is on) and turns about when it reverses.

#include "actors/ai/AIBrainHighLevel.h"

#include <cstdint>

// Cleared by the town screens while they run; the horn and the light flash of traffic
// need it.
extern uint8_t g_HornPermission;

class AIVehicleBrain : public AIBrainHighLevel {
public:
    static constexpr int32_t GATES = 6;
    static constexpr int32_t HOLD_STEPS = 120;

    explicit AIVehicleBrain(VehicleMover* vehicle);
    ~AIVehicleBrain() override;

    void reset() override;
    void think() override;
    void update() override;
    void startReverse() override;
    void endReverse() override;
    bool mayOvertake() const override { return swerveState == 0; }
    void setGateWindows() override;
    void updateGates() override;
    void setGateSpeeds() override;
    bool mayCutCorners() override;

    // The sideways target of a gate in its lane (0 when its path is not enabled).
    float laneTarget(const BrainGate& gate) const;
    void holdAndSwerve();
    void creep();
    void horn();

    uint8_t turnedRound = 0;
    int32_t waitSteps = 0;
    int32_t swerveState = 0;
    float returnTime = 0.0f;
};
