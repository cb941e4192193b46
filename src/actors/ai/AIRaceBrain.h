#pragma once
// The race brains. AIRaceBrain drives fast along the road network: it lays a racing line
// through the gates (an iterative relaxation of their targets inside their windows),
// keeps it outside the circles the vehicle cannot turn inside at its speed, searches for
// racing gaps through its race route helper, backs out of trouble along a Bezier curve
// and lifts off the throttle for a while after a crash.
//
// AIGameRaceBrain chases a target vehicle: it aims at a point ahead of the target that
// depends on where it stands relative to it, pins one gate to the target's sideways
// line, turns its route round when the target passes it the other way, and keeps a
// stale-gate check that matches paths only. The chase target and the leader are weak
// references: a target that is destroyed leaves the brain driving on without one.

#include "actors/ai/AIBrainHighLevel.h"

#include <cstdint>

class AIRaceBrain : public AIBrainHighLevel {
public:
    static constexpr int32_t GATES = 20;
    static constexpr float LIFT_OFF_TIME = 2.28f;

    explicit AIRaceBrain(VehicleMover* vehicle);
    ~AIRaceBrain() override;

    void reset() override;
    void think() override;
    void update() override;
    void clearGates() override;
    bool addFirstGate() override;
    void narrowCornerWindows() override;

    // The two circles the vehicle cannot turn inside at its speed (cornerWindowsValid).
    void computeTurningCircles();
    void smoothRacingLine();
    void buildRaceLookAhead();
    void computeReverseRacingPath();
    void detectCrash();
    // Think step 7: the chase brains pin their target gate here.
    virtual void aimStep() {}

    int32_t smoothingPasses = 5;
    float smoothingStrength = 2.0f;
    float lastSampleTime = 0.0f;
    float lastSampleSpeed = 0.0f;
    float liftOffTime = 0.0f;

protected:
    // Think steps 5-9 shared by both kinds (route helper, corners, aim, look-ahead,
    // lift-off).
    void thinkTail();
};

class AIGameRaceBrain : public AIRaceBrain {
public:
    static constexpr float MIN_CHASE_SPEED = 13.8889f;

    explicit AIGameRaceBrain(VehicleMover* vehicle);

    void reset() override;
    void think() override;
    void update() override;
    void dropStaleGates() override;
    void aimStep() override { pinTargetGate(); }

    void setChaseTarget(VehicleMover* target);
    void clearChaseTarget();
    VehicleMover* getChaseTarget() const;
    void checkTargetBehind();
    // The aim point relative to the target (followOffset) and the chase speed.
    virtual void updateChaseOffset();
    void pinTargetGate();
    // The ring position of the gate that reaches a path position, -1 for none.
    int32_t gateReaching(const LandPath* path, float distance) const;

    ObjectRef chaseTarget;
    float minChaseSpeed = MIN_CHASE_SPEED;
    float chaseSpeed = 0.0f;

protected:
    // The chase update's steps (before the chase think's own).
    void chaseUpdate();
    // The chase think (without the vehicle's AI value it sets first).
    void chaseThink();
};
