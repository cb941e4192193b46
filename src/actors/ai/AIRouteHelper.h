#pragma once
// The route helpers: what a brain knows of the vehicles around it. The base keeps
// nothing; AIVehicleRouteHelper gathers the vehicles near the route ahead (at most 20),
// rates each by the time to close on it, finds the one to follow and shapes the gates
// round what stands in the way.

#include "core/Maths.h"

#include <cstdint>

class AIBrainHighLevel;
class VehicleMover;

class AIRouteHelper {
public:
    explicit AIRouteHelper(AIBrainHighLevel* owner) : brain(owner) {}
    virtual ~AIRouteHelper() = default;
    AIRouteHelper(const AIRouteHelper&) = delete;
    AIRouteHelper& operator=(const AIRouteHelper&) = delete;

    virtual void reset() {}
    virtual void gatherNearby() {}
    virtual void applyToGates() {}
    virtual bool hasNearestVehicle() const { return false; }
    virtual VehicleMover* getNearestVehicle() const { return nullptr; }
    virtual float nearestDistance() const { return 1e10f; }
    // The vehicle a held brain waits behind: the nearest one followed, or, while the
    // hold keeps the gates from being shaped (so nothing is followed), the nearest one
    // still standing in the way ahead.
    virtual VehicleMover* vehicleInTheWay() const { return getNearestVehicle(); }

    AIBrainHighLevel* brain = nullptr;
    float gapMargin = 3.0f;
    float gapMarginFollowing = 5.0f;
};
