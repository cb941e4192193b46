#pragma once
// AIBrain: what a vehicle knows of its computer brain. The vehicle calls preUpdate and
// update from its think, think from its drive step and when it is placed, and reads the
// route ahead (six entries: path, direction, lane; entry 0 the path it is on) and the
// reverse state. The brain owns nothing of the vehicle; the vehicle owns the brain.
// Every operation is virtual, so the vehicle needs only this header.

#include "core/Maths.h"

#include <cstdint>

class LandPath;
class VehicleMover;
struct PathPosition;

class AIBrain {
public:
    explicit AIBrain(VehicleMover* vehicle) : mover(vehicle) {}
    virtual ~AIBrain() = default;
    AIBrain(const AIBrain&) = delete;
    AIBrain& operator=(const AIBrain&) = delete;

    virtual void reset() = 0;
    virtual void think() = 0;
    virtual void update() = 0;
    virtual void preUpdate() = 0;
    virtual void invalidateGates() = 0;
    virtual void startReverse() = 0;
    virtual void endReverse() = 0;
    virtual void setFollowOffset(const Vec3& offset) = 0;
    virtual Vec3 getFollowOffset() const = 0;
    virtual VehicleMover* getLeader() const = 0;
    virtual LandPath* getRoutePath(int32_t i) const = 0;
    virtual int16_t getRouteDir(int32_t i) const = 0;
    virtual int16_t getRouteLane(int32_t i) const = 0;
    virtual void advanceRoute() = 0;
    virtual void truncateRoute(int32_t from) = 0;
    virtual float getReverseTime() const = 0;
    virtual bool isReversing() const = 0;
    virtual void setLeader(VehicleMover* leader) = 0;
    virtual void setTarget(LandPath* path, const PathPosition& position) = 0;
    virtual void setRouteStart(LandPath* path, int16_t direction, int16_t lane) = 0;
    virtual void clearTargetPath() = 0;
    virtual void resetPathCursors() = 0;

    VehicleMover* mover = nullptr;
    float desiredSpeed = 0.0f;
    float cruiseSpeed = 0.0f;
    // The target speed of a vehicle in control mode 5, 6 or 8 put onto a path.
    float placementSpeed = 112.0f / 3.0f;
};
