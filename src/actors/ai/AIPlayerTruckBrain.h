#pragma once
// The brains of the player's truck and of trailers. Neither drives: they keep the
// route ahead and the gates up to date so that the rest of the game can ask any vehicle
// where it is on the road network. The player's truck's brain puts its vehicle under the
// player's control and picks the road path the truck is on by its heading; the trailer's
// keeps its vehicle in the towed mode, where the controls stay at zero.

#include "actors/ai/AIBrainHighLevel.h"

class AITrackingBrain : public AIBrainHighLevel {
public:
    static constexpr int32_t GATES = 16;
    explicit AITrackingBrain(VehicleMover* vehicle) : AIBrainHighLevel(vehicle, GATES) {}

    // Nothing while parked; otherwise the route upkeep, then the gates (a vehicle that is
    // not simulated has none) and the vehicle's collisions with objects on.
    void update() override;
};

class AIPlayerTruckBrain : public AITrackingBrain {
public:
    explicit AIPlayerTruckBrain(VehicleMover* vehicle);

    // While no waypoint is followed: of the vehicle's cursors on a path, the one whose
    // path runs most nearly along the truck's heading becomes current, and the route
    // starts on it.
    void think() override;
    // The heading score of a cursor: the horizontal unit vector from its path's end
    // behind to its end ahead, dotted with the forward axis.
    static float headingScore(const PathCursor& cursor, const Vec3& forward);
};

class AITrailerBrain : public AITrackingBrain {
public:
    static constexpr int32_t CONTROL_TOWED = 2;
    explicit AITrailerBrain(VehicleMover* vehicle);
    void think() override {}
};
