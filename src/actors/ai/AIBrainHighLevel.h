#pragma once
// AIBrainHighLevel: the base of every vehicle brain. It keeps the route ahead (six
// road paths with a direction and a lane each, entry 0 the one the vehicle is on) in
// step with the vehicle's path cursors and extends it across junctions, by a planned
// route (AIPathFollow) or by a choice at each junction; it lays a ring of gates across
// the road ahead (one per path point) and turns them into the look-ahead list the
// driver follows; it notices a stuck vehicle and reverses out; it moves a vehicle that
// is not simulated along its path without physics; it can be given a target on a path
// and a leader to follow at an offset. Subclasses supply think and update.
//
// Gates are addressed by position counted from ringHead; the ring is empty while
// currentGate is -1. Main thread only.

#include "actors/ai/AIBrain.h"
#include "actors/ai/AIPathFollow.h"
#include "core/Object.h"
#include "vehicle/VehiclePaths.h"

#include <cstdint>

class AIRouteHelper;
class PathCursor;

// One cross-section of the road ahead.
struct BrainGate {
    Vec3 start{0.0f, 0.0f, 0.0f};
    Vec3 end{0.0f, 0.0f, 0.0f};
    Vec3 centre{0.0f, 0.0f, 0.0f};
    Vec3 across{0.0f, 0.0f, 0.0f};
    float lo = 0.0f;
    float hi = 0.0f;
    // (path point index + 1) times the direction of travel.
    int32_t pointIndex = 0;
    LandPath* path = nullptr;
    float windowLo = 0.0f;
    float windowHi = 0.0f;
    float target = 0.0f;
    float spare[3] = {0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    // The lane and the lanes available on each side (-1 when none that way).
    int8_t lanes[3] = {0, 0, 0};
    float previousTarget = 0.0f;
    float extra = 0.0f;
    // Unit ground-plane normal of the gate line pointing the way of travel: a vehicle
    // whose offset from `start` has a positive share along it has passed the gate.
    Vec3 along{0.0f, 0.0f, 0.0f};

    int32_t Direction() const { return pointIndex < 0 ? -1 : 1; }
    int32_t Point() const { return (pointIndex < 0 ? -pointIndex : pointIndex) - 1; }
    Vec3 TargetPoint() const { return centre + across * target; }

    // The part of a span [lo, hi] that a vehicle needing `margin` on each side may use.
    // A span narrower than two margins would come out back to front: the vehicle then
    // keeps to the span's middle.
    static void MarginWindow(float lo, float hi, float margin, float* windowLo, float* windowHi) {
        *windowLo = lo + margin;
        *windowHi = hi - margin;
        if (*windowLo > *windowHi) *windowLo = *windowHi = 0.5f * (lo + hi);
    }
};

class AIBrainHighLevel : public AIBrain {
public:
    static constexpr int32_t ROUTE = BrainPathList::ENTRIES;
    static constexpr int16_t MAX_STALL_MS = 32767;

    AIBrainHighLevel(VehicleMover* vehicle, int32_t gateCount);
    ~AIBrainHighLevel() override;

    // ---- AIBrain -------------------------------------------------------------------------
    void reset() override;
    void preUpdate() override;
    void invalidateGates() override { clearGates(); }
    void startReverse() override;
    void endReverse() override;
    void setFollowOffset(const Vec3& offset) override { followOffset = offset; }
    Vec3 getFollowOffset() const override { return followOffset; }
    VehicleMover* getLeader() const override;
    LandPath* getRoutePath(int32_t i) const override { return route.GetPath(i); }
    int16_t getRouteDir(int32_t i) const override { return route.GetPathDirection(i); }
    int16_t getRouteLane(int32_t i) const override { return route.GetPathLane(i); }
    void advanceRoute() override;
    void truncateRoute(int32_t from) override;
    float getReverseTime() const override { return static_cast<float>(reverseTime); }
    bool isReversing() const override { return reverseTime > 0; }
    void setLeader(VehicleMover* leader) override;
    void setTarget(LandPath* path, const PathPosition& position) override;
    void setRouteStart(LandPath* path, int16_t direction, int16_t lane) override;
    void clearTargetPath() override { targetPath = nullptr; }
    void resetPathCursors() override;

    // ---- Brain operations ------------------------------------------------------------------
    AIPathFollow& getPathFollow() { return pathFollow; }
    bool addWaypoint(AIWaypoint* waypoint) { return pathFollow.addWaypoint(waypoint); }
    bool addPathFollowRecord(const PathFollowRecord& record) { return pathFollow.addRecord(record); }
    void copyPathFollow(const AIPathFollow& source) { pathFollow.copyFrom(source); }
    // The route upkeep every update runs (route entries, plan, stuck detection, lanes,
    // off-line movement).
    void updateCommon();
    // Turns this step's route round to the way the cursor faces; the saved plan count.
    virtual int32_t turnAround(PathCursor* cursor);
    virtual void followLeader();
    // Sets the target at the leader's path position moved by `ahead` (sideways, unused,
    // ahead along the leader's way), carried across junctions.
    void targetLeaderAt(const Vec3& ahead);
    virtual bool mayOvertake() const { return false; }

    // ---- Gates (BrainGates.cpp) ----------------------------------------------------------------
    virtual void clearGates();
    virtual bool addFirstGate();
    virtual void setGateWindows();
    virtual void dropStaleGates();
    virtual void updateGates();
    virtual void setGateSpeeds();
    virtual void narrowCornerWindows();
    virtual bool mayCutCorners();
    virtual void checkOffCourse();
    bool buildGate(BrainGate* gate, LandPath* path, int32_t point, int32_t direction) const;
    bool appendNextGate();
    // The previous gate's target carried straight ahead onto the new gate's line.
    float projectTarget(const BrainGate& previous, const BrainGate& gate) const;
    bool advancePassedGates();
    void truncateGates(int32_t position);
    void buildLookAhead();
    // The gate at a ring position (null when there is none there).
    BrainGate* gateAt(int32_t position);
    const BrainGate* gateAt(int32_t position) const;
    int32_t gateCount() const;
    Vec3 gatePoint(int32_t position) const;
    // The ring position of the first gate, from the second on, that reaches a distance
    // on a path in the gates' direction of travel; -1 when none does.
    int32_t gateAtDistance(const LandPath* path, float distance) const;
    // ---- Gate queries (BrainGateQueries.cpp) --------------------------------------------------
    // Another vehicle's ring position: the smaller of those of its two ends on its path
    // (its brain's route entry 0, else its current cursor's, else its first cursor's);
    // -1 without a path.
    int32_t gateOfVehicle(const VehicleMover* other) const;
    // The largest run of turning in one sense over the gates from the last passed one
    // until their centres have covered `distance`; 0 on a straight.
    float bendAhead(float distance) const;
    // The world point at a sideways offset and a distance (both as the gates count them,
    // in the way of travel) on the straight line between the centres of the gate at a
    // position and the next one; zero when either is missing.
    Vec3 gateSegmentToWorld(int32_t position, float sideways, float distance) const;
    // The distance of a gate's path point in the way of travel of the gate.
    static float gateDistance(const BrainGate& gate);
    // A vehicle's two ends as path positions {sideways offset, height, distance} on a
    // cursor's path, in the path's own direction: the low corner of its footprint (least
    // offset and distance) and the high one, by its collision box (else a 2 x 5 m box)
    // and the way it faces. False without a path.
    static bool vehicleEnds(const VehicleMover* v, const PathCursor* cursor, PathPosition* lo, PathPosition* hi);
    // The ends on the vehicle's current cursor (zero without one).
    static PathPosition cursorEndA(const VehicleMover* v);
    static PathPosition cursorEndB(const VehicleMover* v);

    // The window margin: the vehicle's half width plus the lane tolerance, or -1.5
    // without a collision box.
    float windowMargin() const;

    // ---- Fields -----------------------------------------------------------------------------------
    AIRouteHelper* routeHelper = nullptr;
    float offCourseLimitSq = 7.29f;
    float cursorDeviationLimit = 0.6f;
    uint8_t targetGatePinned = 0;
    int32_t cornerGateCount = 2;
    int32_t gateCapacity = 0;
    BrainGate* gates = nullptr;
    int32_t gateArrayCount = 0;
    int32_t ringHead = 0;
    int32_t ringTail = 0;
    // Gates held in the ring (tells a full ring from an empty one).
    int32_t ringSize = 0;
    int32_t currentGate = -1;
    float reverseRoute[4][4] = {};
    float arrivalSpeed = -1.0f;
    int32_t gatesBehind = 1;
    float laneTolerance = 1.0f;
    uint8_t reverseWhenStuck = 1;
    float cornerCircleA[4] = {};
    float cornerCircleB[4] = {};
    uint8_t cornerWindowsValid = 0;
    uint8_t useAlternateBounds = 0;
    float boundMin = -1e10f;
    float boundMax = 1e10f;
    uint8_t inTraffic = 0;
    uint8_t followBlocked = 0;
    int32_t creepTimer = -1;
    int32_t creepWait = -1;
    int16_t stallTime = 0;
    BrainPathList route;
    AIPathFollow pathFollow;
    AIWaypoint ownWaypoint;
    LandPath* targetPath = nullptr;
    PathPosition targetPathPos;
    ObjectRef leader;
    Vec3 followOffset{0.0f, 0.0f, 0.0f};
    uint8_t neverReverse = 0;
    int16_t reverseTime = -1;
    uint8_t raceHelperActive = 1;
    // Set for the rest of a step in which turnAround changed the route's direction.
    int32_t savedRouteCount = -1;

protected:
    // Stuck detection inside the route upkeep.
    void detectStuck();
    // Off-line movement of a vehicle that is not simulated.
    void moveOffLine();
    // Route entries 1 to 5 from entry 0.
    void extendRoute(bool chooseAtJunctions);
    // A path's lane range for a direction (false: no lanes that way).
    static bool laneRange(const LandPath* path, int32_t direction, int32_t* lo, int32_t* hi);
    static int32_t clampLane(const LandPath* path, int32_t direction, int32_t lane);
    // Index of the vehicle's cursor, -1 for none.
    int32_t cursorIndex(const PathCursor* cursor) const;
};
