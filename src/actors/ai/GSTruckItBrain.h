#pragma once
// GSTruckItBrain drives the truck-it and power-up trucks: it runs along the road a set
// distance ahead of the vehicle it leads (23 m unless told), keeps a sideways line near
// its target's and, in close mode (the power-up truck), turns and re-places itself like
// a chaser, reroutes slowly and reverses when stuck. It re-targets when its leader moves
// onto another path, but not twice within a second unless the leader took the path its
// own brain had announced. It neither spins nor pins a gate to the target.
//
// Its aim point (follow distance plus a quarter of the gap beyond it plus the speed it
// lacks) can lie behind it when it leads by more than that; it then slows down for its
// leader rather than turning back: outside close mode its route target never lies
// behind it, since a target behind would plan the route back along the road and leave
// a ring of gates facing the other way. Only close mode turns it round.

#include "actors/ai/GSAIBrain.h"

class LandPath;

class GSTruckItBrain : public GSAIBrain {
public:
    static constexpr float FOLLOW_DISTANCE = 23.0f;
    // Outside close mode the route's target is kept at least this far ahead of the
    // vehicle itself (metres along its leader's heading).
    static constexpr float ROUTE_LEAD = 5.0f;

    explicit GSTruckItBrain(VehicleMover* vehicle);

    void reset() override;
    int32_t turnAround(PathCursor* cursor) override;
    void followLeader() override;
    void aimStep() override {
        if (!closeMode) aimAtTarget(3, -1);
    }
    void updateChaseOffset() override;
    void aimAtTarget(int32_t maxAhead, int32_t examine) override;

    void setFollowDistance(float distance);
    void setFollowDistanceClose(float distance);
    // (1 - 0.00625 d)^3 within [0.03, 1], d the distance to the leader beyond 65x + 5 m.
    float distanceFactor(float x) const;
    // The hold of a re-target while the vehicle runs fast on its path (the position
    // against 50 m, component by component, and the path length less each component).
    bool holdsTarget() const;

    float followDistance = FOLLOW_DISTANCE;
    uint8_t closeMode = 0;
    LandPath* lastLeaderPath = nullptr;
    LandPath* nextLeaderPath = nullptr;
    float retargetTimer = 0.0f;
};
