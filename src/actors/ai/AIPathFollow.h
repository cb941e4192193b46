#pragma once
// AIPathFollow: where a computer-driven vehicle is meant to go. It keeps up to 19
// waypoints (positions on road paths) and, for the current one, a planned route: the
// road paths with a direction each (+1 along the points, -1 against them) that lead
// from the vehicle to the waypoint and on to the next. Plans come from an A* search
// over the road network's junctions (edges: the paths between them, by length). Each
// step the brain hands over its vehicle's cursors; the state notices a passed waypoint,
// moves on, checks that the vehicle is still on its plan and plans again when not.
//
// The plan holds at most 100 entries: a route that would need more, or a path end that
// names no junction of the network, fails the plan with a log.

#include "core/Maths.h"
#include "world/paths/PathCursor.h"

#include <cstdint>

class LandPath;

// A target on a road path: the path's index in the land's path table and a position
// on it; its world position is set when it is added to a plan.
struct AIWaypoint {
    int16_t pathId = -1;
    PathPosition position;
    Vec3 world{0.0f, 0.0f, 0.0f};
    uint8_t positionValid = 0;
    void SetPosition(const Vec3& p) {
        world = p;
        positionValid = 1;
    }
};

// Kept and copied with the state; the planner does not read it.
struct PathFollowRecord {
    int16_t waypointIndex = -1;
    AIWaypoint first;
    AIWaypoint second;
    uint8_t flag = 0;
};

// What the planner needs of a cursor: a path, a distance along it, the distance from
// the vehicle and whether the vehicle may not use the path.
struct PlanCursor {
    LandPath* path = nullptr;
    float distance = 0.0f;
    float fromVehicle = 1e10f;
    uint8_t excluded = 0;
};

class AIPathFollow {
public:
    static constexpr int32_t MAX_ROUTE = 100;
    static constexpr int32_t MAX_WAYPOINTS = 20;
    static constexpr int32_t USABLE_WAYPOINTS = 19;
    static constexpr int32_t MAX_RECORDS = 5;
    static constexpr int32_t USABLE_RECORDS = 4;
    static constexpr float OVERSHOOT_LIMIT = 35.555557f;

    AIPathFollow() { reset(); }

    void reset();
    void copyFrom(const AIPathFollow& other) { *this = other; }
    // Appends the waypoint (not owned), its world position set from its path when that
    // path is enabled; false when 19 are held.
    bool addWaypoint(AIWaypoint* waypoint);
    bool addRecord(const PathFollowRecord& record);
    static LandPath* getPath(int32_t pathId);
    // A path on the global road network.
    static bool isUsable(const LandPath* path);
    // The per-step upkeep; false when there is no usable plan.
    bool update(const PlanCursor* cursors, int32_t count);
    // 0 when no route was found, else 1 + the index of the goal reached.
    int32_t planRoute(const PlanCursor* starts, int32_t startCount, const PlanCursor* goals, int32_t goalCount,
                      bool skipExcluded);
    void advanceWaypoint();
    AIWaypoint* currentWaypoint() const {
        return waypointIndex >= 0 && waypointIndex < waypointCount ? waypoints[waypointIndex] : nullptr;
    }

    int32_t routeCount = 0;
    int32_t routeIndex = -1;
    int16_t routePaths[MAX_ROUTE] = {};
    int16_t routeDirs[MAX_ROUTE] = {};
    int32_t waypointCount = 0;
    int32_t recordCount = 0;
    int32_t waypointIndex = 0;
    AIWaypoint* waypoints[MAX_WAYPOINTS] = {};
    PathFollowRecord records[MAX_RECORDS];
    int32_t routeEnd = 0;
};
