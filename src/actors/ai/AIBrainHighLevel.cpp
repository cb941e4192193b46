// The brain base: construction and reset, the control-mode pre-update, the route
// upkeep across junctions and along planned routes, stuck detection and reversing,
// off-line movement, targets and leaders.

#include "actors/ai/AIBrainHighLevel.h"

#include "actors/ai/AIMoverAxes.h"
#include "actors/ai/AIRouteHelper.h"
#include "core/DebugPrint.h"
#include "shell/GameClock.h"
#include "vehicle/Gearbox.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/PathGeometry.h"
#include "world/paths/LandPath.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {



// A path's sideways bounds at a point (the edge offsets; the alternate ones when asked).
void PathBounds(const LandPath* path, int32_t point, bool alternate, float* lo, float* hi) {
    *lo = -1e10f;
    *hi = 1e10f;
    // A path without geometry, a negative point or a point past the end of an offset list leaves
    // that side at its huge default, which in practice means unbounded.
    const PathGeometry* g = path ? path->GetGeometry() : nullptr;
    if (g == nullptr || point < 0) return;
    const std::vector<float>& neg = alternate ? g->spare[0] : g->negativeOffsets;
    const std::vector<float>& pos = alternate ? g->spare[1] : g->positiveOffsets;
    // The stored sign does not matter: a 4 or a -4 gives a lower bound of -4 here, and the upper
    // bound is made positive the same way, so the range includes the centre line at 0.
    if (point < static_cast<int32_t>(neg.size())) *lo = -std::fabs(neg[point]);
    if (point < static_cast<int32_t>(pos.size())) *hi = std::fabs(pos[point]);
}

} // namespace

AIBrainHighLevel::AIBrainHighLevel(VehicleMover* vehicle, int32_t gateCountWanted) : AIBrain(vehicle) {
    gateCapacity = gateCountWanted;
    if (gateCountWanted > 0) {
        // A failed allocation is survived: the pointer stays null and gateArrayCount becomes 0,
        // while gateCapacity still holds the wanted number.
        gates = new (std::nothrow) BrainGate[gateCountWanted];
        gateArrayCount = gates ? gateCountWanted : 0;
    }
    // The vehicle gets a pointer into this object, not a copy, so the destructor has to take it
    // back.
    if (mover) mover->m_BrainPaths = &route;
    // Cleared here because neither resetPathCursors nor reset touches targetPath.
    targetPath = nullptr;
    resetPathCursors();
    // A constructor cannot reach a derived class's override, so a derived brain's own reset does
    // not run here.
    AIBrainHighLevel::reset();
}

// The mover must still exist at this point, since its driver is deleted through it. Its route
// pointer is cleared only while it still points at this brain, so that a brain installed in the
// meantime keeps its own.
AIBrainHighLevel::~AIBrainHighLevel() {
    if (mover) {
        mover->DeleteDriver();
        if (mover->m_BrainPaths == &route) mover->m_BrainPaths = nullptr;
    }
    delete[] gates;
    gates = nullptr;
    leader.Set(nullptr);
}

// Returns the route, timers, limits and leader to their starting values. targetPath and pathFollow
// are left alone; setTarget with a null path clears those two. The desired speed is taken from
// cruiseSpeed, so a new cruise speed has to be set before the call to count.
void AIBrainHighLevel::reset() {
    for (int32_t i = 0; i < ROUTE; ++i) {
        route.paths[i] = nullptr;
        route.lanes[i] = 0;
        route.directions[i] = 0;
    }
    targetPathPos = PathPosition{};
    clearGates();
    desiredSpeed = cruiseSpeed;
    cornerWindowsValid = inTraffic = followBlocked = 0;
    creepTimer = creepWait = -1;
    leader.Set(nullptr);
    followOffset = Vec3{0.0f, 0.0f, 0.0f};
    reverseTime = -1;
    laneTolerance = 1.0f;
    arrivalSpeed = -1.0f;
    reverseWhenStuck = 1;
    stallTime = 0;
    cornerGateCount = 2;
    neverReverse = 0;
    useAlternateBounds = 0;
    boundMin = -1e10f;
    boundMax = 1e10f;
    placementSpeed = 112.0f / 3.0f;
    offCourseLimitSq = 7.29f;
    cursorDeviationLimit = 0.6f;
    raceHelperActive = 1;
    targetGatePinned = 0;
    // -1 means that no plan length is put aside; updateCommon restores only a count above 0.
    savedRouteCount = -1;
    if (routeHelper) routeHelper->reset();
}

// Prepares the controls and efforts that fit the vehicle's control mode. A mode without a case
// here keeps the values it has.
void AIBrainHighLevel::preUpdate() {
    VehicleMover* v = mover;
    if (v == nullptr) return;
    const AIParams& p = v->m_AiParams;
    switch (v->m_ControlMode) {
    case 0:
    case 2: v->m_Throttle = v->m_Brake = v->m_Handbrake = v->m_Steer = 0.0f; break;
    case 3:
        v->m_Throttle = v->m_Brake = v->m_Steer = 0.0f;
        v->m_Handbrake = 1.0f;
        break;
    case 4:
        v->m_Ai.brakingEffort = 0.2f;
        v->m_Ai.turningEffort = 0.3f;
        // While the brain reverses, the negative desired speed set by detectStuck must survive, so
        // the mode's own speed is written only when the reverse timer is not running. A
        // performance of 0.5 gives 15.
        if (reverseTime <= 0) desiredSpeed = v->m_Ai.performance * 30.0f;
        break;
    case 5:
        // This mode brakes more gently and steers harder than the vehicle's parameters say: 1.0
        // for both gives 0.8 and 1.2. Modes 6 and 8 take them unchanged.
        v->m_Ai.brakingEffort = p.Get(AIParams::BRAKING_EFFORT) * 0.8f;
        v->m_Ai.turningEffort = p.Get(AIParams::TURNING_EFFORT) * 1.2f;
        break;
    case 6:
    case 8:
        v->m_Ai.brakingEffort = p.Get(AIParams::BRAKING_EFFORT);
        v->m_Ai.turningEffort = p.Get(AIParams::TURNING_EFFORT);
        break;
    case 9:
    case 10:
        v->m_TargetSpeed = 100.0f;
        // The look-ahead is cut to a single point at the vehicle's own position, so nothing of an
        // earlier route remains in it.
        v->m_Ai.lookAhead.count = 1;
        v->m_Ai.lookAhead.SetPoint(0, MoverPosition(v), 0.0f);
        v->m_Ai.lookAhead.speeds[0] = 500.0f;
        v->m_Ai.brakingEffort = v->m_Ai.turningEffort = 1.0f;
        break;
    default: break;
    }
}

VehicleMover* AIBrainHighLevel::getLeader() const { return static_cast<VehicleMover*>(leader.Get()); }

// Moves the entries down by one. The last entry loses its path but keeps its old direction and
// lane, so readers must test the path before they use the other two.
void AIBrainHighLevel::advanceRoute() {
    for (int32_t i = 0; i + 1 < ROUTE; ++i) {
        route.paths[i] = route.paths[i + 1];
        route.directions[i] = route.directions[i + 1];
        route.lanes[i] = route.lanes[i + 1];
    }
    route.paths[ROUTE - 1] = nullptr;
}

// Clears the entries from the given one to the end: 1 keeps the current path, 0 or a negative
// number empties the route. The lane becomes -1, which clampLane later replaces with a real lane.
void AIBrainHighLevel::truncateRoute(int32_t from) {
    for (int32_t i = std::max(from, 0); i < ROUTE; ++i) {
        route.paths[i] = nullptr;
        route.lanes[i] = -1;
        route.directions[i] = 0;
    }
}

// Only entry 0 changes. The entries after it keep their former paths until updateCommon rebuilds
// them through extendRoute.
void AIBrainHighLevel::setRouteStart(LandPath* path, int16_t direction, int16_t lane) {
    route.paths[0] = path;
    route.directions[0] = direction;
    route.lanes[0] = lane;
}

// Compares addresses, so the cursor must be one of the mover's own; a copy with the same contents
// gives -1. The index also serves for m_PathTracks, which runs parallel to the cursors.
int32_t AIBrainHighLevel::cursorIndex(const PathCursor* cursor) const {
    if (mover == nullptr || cursor == nullptr) return -1;
    for (int32_t i = 0; i < VehicleMover::PATH_CURSORS; ++i) {
        if (&mover->m_PathCursors[i] == cursor) return i;
    }
    return -1;
}

bool AIBrainHighLevel::laneRange(const LandPath* path, int32_t direction, int32_t* lo, int32_t* hi) {
    *lo = *hi = -1;
    // The lane pairs hold the first and last lane of a direction, both included. A negative first
    // lane, or a first above the last, means no lanes that way; the result is then false with both
    // bounds at -1. A direction of 0 counts as along the path.
    if (path == nullptr) return false;
    const int8_t* against = path->m_LanesAgainst;
    const int8_t* along = path->m_LanesAlong;
    const bool hasAgainst = against[0] >= 0 && against[0] <= against[1];
    const bool hasAlong = along[0] >= 0 && along[0] <= along[1];
    if (direction < 0 && hasAgainst) {
        *lo = against[0];
        *hi = against[1];
        return true;
    }
    if (direction < 0) return false;
    if (!hasAlong) return false;
    *lo = along[0];
    *hi = along[1];
    return true;
}

int32_t AIBrainHighLevel::clampLane(const LandPath* path, int32_t direction, int32_t lane) {
    int32_t lo = 0, hi = 0;
    // With lanes 2 to 3 in this direction, lane 0 becomes 2 and lane 5 becomes 3. Without lanes
    // that way a lane from 0 up passes unchanged, and a negative one becomes the path's last lane,
    // or -1 when there is no path.
    if (laneRange(path, direction, &lo, &hi)) lane = std::clamp(lane, lo, hi);
    if (lane < 0) lane = path ? path->m_LaneCount - 1 : -1;
    return lane;
}

// Makes the vehicle forget where it is: cursors, route and plan go together, because a route kept
// without a cursor would describe a place it may have left. Stopping the reverse timer this way
// does not run endReverse, so the desired speed stays as it is.
void AIBrainHighLevel::resetPathCursors() {
    if (mover) {
        for (PathCursor& c : mover->m_PathCursors) c.Reset();
        mover->m_CurrentPathCursor = nullptr;
        // The contact counts start again from none.
        mover->m_FrontHits = mover->m_RearHits = 0;
    }
    truncateRoute(0);
    reverseTime = -1;
    pathFollow.reset();
}

// ---- Route upkeep ----------------------------------------------------------------------------------

void AIBrainHighLevel::updateCommon() {
    VehicleMover* v = mover;
    if (v == nullptr) return;
    savedRouteCount = -1;
    // The leader comes first because following it can replace the waypoint that the planned-route
    // step below reads.
    followLeader();

    // 2. The current cursor and route entry 0.
    PathCursor* current = v->m_CurrentPathCursor;
    const bool onEntry0 = route.paths[0] && current && current->m_Path == route.paths[0];
    if (onEntry0) {
        const float d = current->m_Position.distance;
        LandPath* next = route.paths[1];
        // At either end of the current path the vehicle is handed to a cursor already on the next
        // one. If none qualifies, entry 0 stays and the test is made again at the next update.
        if ((d < 0.0001f || d >= route.paths[0]->m_Length) && PathEnabled(next) && next != route.paths[0]) {
            for (int32_t i = 0; i < VehicleMover::PATH_CURSORS; ++i) {
                PathCursor& c = v->m_PathCursors[i];
                if (c.m_Path != next) continue;
                float lo = 0.0f, hi = 0.0f;
                PathBounds(next, c.m_Point, useAlternateBounds != 0, &lo, &hi);
                const float off = c.m_Position.offset, dist = c.m_Position.distance;
                // The cursor must lie inside the path's sides, with 1 to spare, and more than 0.1
                // from both ends. On a path of length 50 a distance of 0.05 is refused and 0.2
                // accepted, which keeps the vehicle from being handed over right at an end.
                if (off >= lo - 1.0f && off <= hi + 1.0f && dist > 0.1f && dist < next->m_Length - 0.1f) {
                    v->m_CurrentPathCursor = &c;
                    route.paths[0] = c.m_Path;
                    // Entry 1's direction has to be read before truncateRoute(1) wipes it.
                    route.directions[0] = route.directions[1];
                    route.lanes[0] = v->m_PathTracks[i].lane;
                    truncateRoute(1);
                    break;
                }
            }
        }
    } else {
        int32_t chosen = -1;
        int16_t dir = 1;
        // The current cursor is not on entry 0, so a cursor on entry 0 or else on entry 1 is
        // looked for first. Such a match keeps the route's direction.
        for (int32_t e = 0; e < 2 && chosen < 0; ++e) {
            if (route.paths[e] == nullptr) continue;
            for (int32_t i = 0; i < VehicleMover::PATH_CURSORS; ++i) {
                if (v->m_PathCursors[i].m_Path == route.paths[e]) {
                    chosen = i;
                    dir = route.directions[e];
                    break;
                }
            }
        }
        // No cursor is on the route: the one nearest to the vehicle decides, with its own
        // direction. The test for chosen below 0 accepts the first cursor that has a path,
        // whatever its distance.
        if (chosen < 0) {
            float best = 1e10f;
            for (int32_t i = 0; i < VehicleMover::PATH_CURSORS; ++i) {
                if (v->m_PathCursors[i].m_Path == nullptr) continue;
                if (chosen < 0 || v->m_PathTracks[i].distanceToVehicle < best) {
                    best = v->m_PathTracks[i].distanceToVehicle;
                    chosen = i;
                    dir = v->m_PathCursors[i].m_Direction;
                }
            }
        }
        if (chosen >= 0) {
            v->m_CurrentPathCursor = &v->m_PathCursors[chosen];
            route.paths[0] = v->m_PathCursors[chosen].m_Path;
            route.lanes[0] = v->m_PathTracks[chosen].lane;
            // Later steps expect a way along the path, so a direction of 0 becomes 1.
            route.directions[0] = dir == 0 ? 1 : dir;
            truncateRoute(1);
        } else {
            route.paths[0] = nullptr;
        }
    }
    // 3.
    if (route.paths[0] == nullptr) {
        // Without a path there is nothing to plan, reverse along or extend, so the update ends
        // here and the stuck and reverse timers stand still for this step.
        truncateRoute(0);
        return;
    }
    // 4. The planned route.
    bool turned = false;
    if (pathFollow.waypointCount > 0) {
        PlanCursor cursors[VehicleMover::PATH_CURSORS];
        for (int32_t i = 0; i < VehicleMover::PATH_CURSORS; ++i) {
            cursors[i].path = v->m_PathCursors[i].m_Path;
            cursors[i].distance = v->m_PathCursors[i].m_Position.distance;
            cursors[i].fromVehicle = v->m_PathTracks[i].distanceToVehicle;
        }
        if (!pathFollow.update(cursors, VehicleMover::PATH_CURSORS)) {
            // The plan could not be kept up. Dropping the current cursor as well makes the next
            // update choose its position afresh.
            truncateRoute(0);
            v->m_CurrentPathCursor = nullptr;
            return;
        }
        AIWaypoint* w = pathFollow.currentWaypoint();
        if (w) {
            targetPath = AIPathFollow::getPath(w->pathId);
            targetPathPos = w->position;
        }
        const int32_t ri = pathFollow.routeIndex;
        LandPath* planned = (ri >= 0 && ri < pathFollow.routeCount) ? AIPathFollow::getPath(pathFollow.routePaths[ri])
                                                                   : nullptr;
        if (planned && (v->m_CurrentPathCursor == nullptr || v->m_CurrentPathCursor->m_Path != planned)) {
            // Read before the loop because the loop itself sets the current cursor. A vehicle that
            // had one moves only to a cursor strictly inside the planned path; a vehicle without
            // one takes a cursor at or beyond an end too.
            const bool hadCurrent = v->m_CurrentPathCursor != nullptr;
            for (int32_t i = 0; i < VehicleMover::PATH_CURSORS; ++i) {
                PathCursor& c = v->m_PathCursors[i];
                if (c.m_Path != planned) continue;
                const bool inside = c.m_Position.distance > 0.0f && c.m_Position.distance < planned->m_Length;
                if (!inside && hadCurrent) continue;
                v->m_CurrentPathCursor = &c;
                route.paths[0] = planned;
                route.directions[0] = pathFollow.routeDirs[ri];
                // The last lane is a provisional choice. Step 7 brings it into the lanes of the
                // planned direction: in a path with 4 lanes it starts as 3, and becomes 1 if that
                // direction has lanes 0 to 1.
                route.lanes[0] = static_cast<int16_t>(planned->m_LaneCount - 1);
                truncateRoute(1);
            }
        }
        if (v->m_PhysicsLevel > 0 && v->m_Ai.rerouteSpeed > -0.0001f && route.paths[0] && ri >= 0 &&
            ri < pathFollow.routeCount) {
            int32_t onEntry = -1;
            for (int32_t i = 0; i < VehicleMover::PATH_CURSORS; ++i) {
                if (v->m_PathCursors[i].m_Path == route.paths[0]) {
                    onEntry = i;
                    break;
                }
            }
            // The vehicle faces against the plan on its current path. turnAround may then put the
            // plan aside for this update, and a count above 0 tells the later steps that it did.
            if (onEntry >= 0 && v->m_PathTracks[onEntry].headingDirection != pathFollow.routeDirs[ri]) {
                savedRouteCount = turnAround(&v->m_PathCursors[onEntry]);
                turned = savedRouteCount > 0;
            } else {
                v->EnableSpeedLimit(false);
            }
        }
    }
    // 5.
    detectStuck();
    // 6. The direction on the planned route.
    if (reverseTime <= 0 && pathFollow.routeCount > 0 && v->m_CurrentPathCursor) {
        // Skipped after a successful turnAround, which set routeCount to 0, so the direction taken
        // from the vehicle's heading stands.
        const int32_t ri = pathFollow.routeIndex;
        if (targetPath && route.paths[0] == targetPath) {
            // On the target's own path the direction simply points at the target: with the target
            // at 80, a vehicle at 30 gets 1 and one at 95 gets -1. The plan's end entry is given
            // the same direction so that the two agree.
            const int16_t d = v->m_CurrentPathCursor->m_Position.distance < targetPathPos.distance ? 1 : -1;
            route.directions[0] = d;
            if (pathFollow.routeEnd >= 0 && pathFollow.routeEnd < AIPathFollow::MAX_ROUTE) {
                pathFollow.routeDirs[pathFollow.routeEnd] = d;
            }
        } else if (ri >= 0 && ri < pathFollow.routeCount) {
            route.directions[0] = pathFollow.routeDirs[ri];
        }
    }
    // 7. Entry 0's lane within its path's lanes that way.
    route.lanes[0] = static_cast<int16_t>(clampLane(route.paths[0], route.directions[0], route.lanes[0]));
    // 8.
    extendRoute(targetPath == nullptr || reverseTime > 0 || turned);
    // 9.
    if (savedRouteCount > 0) pathFollow.routeCount = savedRouteCount;
    savedRouteCount = -1;
    // 10.
    if (v->m_PhysicsLevel == 0) moveOffLine();
}

// Rebuilds the entries after entry 0, each from the one before it: by a choice at the junction,
// from the plan, or from the path's own continuation. The first entry without a path ends the
// route, and the rest are cleared. Entry 0 must therefore be set and have its lane clamped
// beforehand.
void AIBrainHighLevel::extendRoute(bool chooseAtJunctions) {
    VehicleMover* v = mover;
    int16_t types[VehicleMover::PATH_TYPES];
    for (int32_t i = 0; i < VehicleMover::PATH_TYPES; ++i) types[i] = static_cast<int16_t>(v->m_PathTypes[i]);
    bool choose = chooseAtJunctions;
    for (int32_t i = 1; i < ROUTE; ++i) {
        LandPath* prev = route.paths[i - 1];
        const int16_t prevDir = route.directions[i - 1] < 0 ? -1 : 1;
        LandPath* next = nullptr;
        int16_t nextDir = 1;
        // Entry 0 corresponds to the plan's routeIndex, so entry i is looked up i places further
        // on.
        const int32_t planIndex = pathFollow.routeIndex + i;
        if (prev == nullptr) {
            next = nullptr;
        } else if (choose) {
            const ActionPoint* junction = prev->GetNextActionPoint(prevDir);
            if (junction) {
                const bool reversing = reverseTime > 0;
                next = junction->ChooseExitPath(prev, 1, &nextDir, VehicleMover::PATH_TYPES, types, reversing, true);
                int32_t lo = 0, hi = 0, plo = 0, phi = 0;
                if (next && laneRange(next, nextDir, &lo, &hi) && laneRange(prev, prevDir, &plo, &phi)) {
                    // Checks whether the vehicle's lane exists on the chosen exit. From lanes 2 to
                    // 4, lane 4 is position 2; an exit with 2 lanes has only positions 0 and 1, so
                    // a second exit is asked for. It replaces the first only if it is a different
                    // path and has more lanes.
                    const int32_t exitLanes = hi - lo + 1, prevLanes = phi - plo + 1;
                    const int32_t position = prevDir < 0 ? phi - route.lanes[i - 1] : route.lanes[i - 1] - plo;
                    if (exitLanes < prevLanes && exitLanes >= 1 && position >= exitLanes) {
                        int16_t dir2 = 1;
                        LandPath* second =
                            junction->ChooseExitPath(prev, 2, &dir2, VehicleMover::PATH_TYPES, types, reversing, true);
                        int32_t lo2 = 0, hi2 = 0;
                        if (second && second != prev && second != next && laneRange(second, dir2, &lo2, &hi2) &&
                            hi2 - lo2 + 1 > exitLanes) {
                            next = second;
                            nextDir = dir2;
                        }
                    }
                }
            }
        } else if (planIndex >= 0 && planIndex < pathFollow.routeCount && planIndex < AIPathFollow::MAX_ROUTE) {
            next = AIPathFollow::getPath(pathFollow.routePaths[planIndex]);
            nextDir = pathFollow.routeDirs[planIndex];
        } else {
            next = prev->PickContinuation(prevDir, &nextDir, VehicleMover::PATH_TYPES, types);
            // Past the end of the plan a choice is made at each junction from here on.
        }
        route.paths[i] = next;
        if (next == nullptr) {
            truncateRoute(i);
            return;
        }
        route.directions[i] = nextDir < 0 ? -1 : 1;
        // The lane keeps its place counted from where the lanes start.
        int32_t plo = 0, phi = 0, lo = 0, hi = 0;
        laneRange(prev, prevDir, &plo, &phi);
        // Against the path lanes are counted down from the highest, along it up from the lowest.
        // Lane 3 of lanes 2 to 3 along is position 1; on a next path entered against its
        // direction, with lanes 0 to 1, that gives lane 0. clampLane then catches a position the
        // next path does not have.
        const int32_t position = prevDir < 0 ? phi - route.lanes[i - 1] : route.lanes[i - 1] - plo;
        int32_t lane = position;
        if (laneRange(next, route.directions[i], &lo, &hi)) lane = route.directions[i] < 0 ? hi - position : lo + position;
        route.lanes[i] = static_cast<int16_t>(clampLane(next, route.directions[i], lane));
    }
}

int32_t AIBrainHighLevel::turnAround(PathCursor* cursor) {
    VehicleMover* v = mover;
    const int32_t index = cursorIndex(cursor);
    // A vehicle too fast to obey the plan at once is routed the way it is heading: with a reroute
    // speed of 10 this needs more than 12, while a reroute speed of exactly 0 does it at any
    // speed. The plan's length is set to 0 and returned for updateCommon to restore.
    if (reverseTime <= 0 && v && index >= 0 &&
        (v->m_Speed > v->m_Ai.rerouteSpeed + 2.0f || v->m_Ai.rerouteSpeed == 0.0f)) {
        const int32_t saved = pathFollow.routeCount;
        pathFollow.routeCount = 0;
        v->EnableSpeedLimit(true);
        route.directions[0] = v->m_PathTracks[index].headingDirection < 0 ? -1 : 1;
        clearGates();
        return saved;
    }
    // No turn was prepared: 0 tells the caller that the plan still stands, although the gates are
    // dropped in this case as well.
    clearGates();
    return 0;
}

// ---- Stuck detection and reversing ---------------------------------------------------------------------

void AIBrainHighLevel::detectStuck() {
    VehicleMover* v = mover;
    const int32_t step = static_cast<int32_t>(g_StepTimeMs);
    const int32_t mode = v->m_ControlMode;
    // Marks that reversing began in this very step, so that the new timer is not counted down at
    // once and startReverse runs one time.
    bool stall = false;
    if (reverseTime > 0) {
        stallTime = 0;
    } else if (!neverReverse) {
        const bool racing = mode == 6 || mode == 8;
        // More than two front contacts start a reverse of 5000 ms without waiting for the stall
        // timer.
        if (reverseWhenStuck && v->m_FrontHits > 2) {
            stall = true;
            reverseTime = 5000;
        } else if (v->m_Speed * v->m_Speed < 4.0f && v->m_Throttle < 0.1f &&
                   (v->m_CurrentSpeedLimit < 0.0f || v->m_CurrentSpeedLimit > 2.1f) &&
                   (mode == 4 || mode == 5 || racing)) {
            // Saturates rather than wrapping after half a minute.
            stallTime = static_cast<int16_t>(std::min<int32_t>(static_cast<int32_t>(stallTime) + step, MAX_STALL_MS));
            // Standing still starts a reverse in modes 6 and 8 only; modes 4 and 5 just build up
            // the stall time. With steps of 50 ms, 2000 is not yet enough and the reverse starts
            // at 2050.
            if (racing && reverseWhenStuck && stallTime > 2000) {
                stall = true;
                reverseTime = 3500;
                stallTime = 0;
            }
        } else {
            stallTime = 0;
        }
    }
    if (reverseTime > 0 && !stall) {
        // Capping the step keeps the difference within 16 bits, however long the frame took.
        reverseTime = static_cast<int16_t>(reverseTime - std::min(step, 32767));
        if (reverseTime <= 0) {
            endReverse();
            return;
        }
    }
    if (reverseTime > step) {
        // Contacts at the rear end the reverse early while more than 2500 ms remain: during the
        // first 2500 ms of a 5000 ms reverse, or the first 1000 ms of a 3500 ms one. Later
        // contacts are ignored and the timer runs out.
        if (reverseTime > 2500 && v->m_RearHits > 2) {
            reverseTime = -1;
            endReverse();
        } else if (stall) {
            // The negative speed means backwards and stays until endReverse puts cruiseSpeed back.
            desiredSpeed = -6.0f;
            startReverse();
        }
    }
}

void AIBrainHighLevel::startReverse() {
    VehicleMover* v = mover;
    PathCursor* c = v ? v->m_CurrentPathCursor : nullptr;
    if (route.paths[0] == nullptr || c == nullptr || c->m_Path == nullptr) {
        DebugPrint("AIBrainHighLevel::startReverse(), No PATHS !!\n");
        return;
    }
    // Without physics moveOffLine places the vehicle, so no reverse points are needed; only the
    // current gate is dropped.
    if (v->m_PhysicsLevel == 0) {
        currentGate = -1;
        return;
    }
    const Vec3 p0 = MoverPosition(v);
    const Vec3 p1 = p0 - MoverForward(v) * 5.0f;
    LandPath* path = c->m_Path;
    const PathGeometry* g = path->GetGeometry();
    const int32_t count = path->GetPointCount();
    // The cursor lies between m_Point and the point after it, so which of the two is behind
    // depends on its direction. The clamping below keeps both inside the list; on a path of one
    // point they coincide.
    int32_t behind = c->m_Direction >= 0 ? c->m_Point : c->m_Point + 1;
    int32_t ahead = c->m_Direction >= 0 ? c->m_Point + 1 : c->m_Point;
    behind = std::clamp(behind, 0, std::max(count - 1, 0));
    ahead = std::clamp(ahead, 0, std::max(count - 1, 0));
    // These defaults hold when the path has no centre points: the last three points are then the
    // same spot, 5 behind the vehicle.
    Vec3 p2 = p1, p3 = p1;
    if (g && count > 0) {
        p2 = g->centre[behind];
        Vec3 away = p2 - g->centre[ahead];
        const float len = away.Length();
        p3 = len > 0.0f ? p2 + away * (8.0f / len) : p2;
    }
    const Vec3 pts[4] = {p0, p1, p2, p3};
    for (int32_t i = 0; i < 4; ++i) {
        reverseRoute[i][0] = pts[i].x;
        reverseRoute[i][1] = pts[i].y;
        reverseRoute[i][2] = pts[i].z;
    }
}

// The reverse timer is not touched here. detectStuck brings it to 0 or below before it calls;
// another caller with the timer still running would leave it counting.
void AIBrainHighLevel::endReverse() {
    clearGates();
    desiredSpeed = cruiseSpeed;
}

// ---- Off-line movement ----------------------------------------------------------------------------------

void AIBrainHighLevel::moveOffLine() {
    VehicleMover* v = mover;
    PathCursor* c = v->m_CurrentPathCursor;
    LandPath* path = route.paths[0];
    if (c == nullptr || path == nullptr) return;
    const int32_t dir = route.directions[0] < 0 ? -1 : 1;
    const float cruise = v->m_BrainSpeed;
    // The distance still to go, positive while the target lies ahead: target at 80, vehicle at 30,
    // direction 1 gives 50. A target on another path counts as 0.
    const float remaining =
        targetPath == path ? (targetPathPos.distance - c->m_Position.distance) * static_cast<float>(dir) : 0.0f;
    if (targetPath == nullptr || c->m_Path != targetPath || remaining < 1.0f) {
        c->m_FollowerValue = static_cast<float>(dir) * cruise;
        c->m_Direction = static_cast<int16_t>(dir);
    }
    float distance = c->m_Position.distance;
    const AIWaypoint* w = pathFollow.currentWaypoint();
    if (w && pathFollow.waypointIndex == pathFollow.waypointCount - 1 && AIPathFollow::getPath(w->pathId) == path) {
        // On the last waypoint's path the vehicle is held a third of its speed short of it. With
        // the waypoint at 90, a speed of 30 and direction 1 the limit is 80, so a distance of 85
        // goes back to 80, in the cursor too. In the other direction the limit is 100.
        const float hold = w->position.distance - static_cast<float>(dir) * cruise / 3.0f;
        if ((dir > 0 && distance > hold) || (dir < 0 && distance < hold)) distance = hold;
        c->m_Position.distance = distance;
    }
    // The path's ends come from its two action points; if either is absent, the first and last
    // centre points serve instead.
    const UserData* a = path->m_StartPoint >= 0 ? Land::GetActionPoint(path->m_StartPoint) : nullptr;
    const UserData* b = path->m_EndPoint >= 0 ? Land::GetActionPoint(path->m_EndPoint) : nullptr;
    Vec3 pa, pb;
    if (a && b) {
        pa = a->GetPosition();
        pb = b->GetPosition();
    } else if (path->GetPointCount() > 0) {
        pa = path->GetGeometry()->centre.front();
        pb = path->GetGeometry()->centre.back();
    } else {
        return;
    }
    // A path of no length puts the vehicle at its start.
    const float length = path->m_Length;
    const float t = length > 0.0f ? std::clamp(distance / length, 0.0f, 1.0f) : 0.0f;
    // The vehicle is placed on the straight line between the ends, not along the bends: distance
    // 50 on a length of 200 puts it a quarter of the way across. Clamping keeps it between the
    // ends when the cursor has run past one.
    v->SetPosition(pa + (pb - pa) * t);
    Vec3 fwd = (dir > 0 ? pb - pa : pa - pb);
    // Without its height the forward direction is level, so the vehicle stays upright even when
    // the ends differ in height.
    fwd.y = 0.0f;
    const float len = fwd.Length();
    // Ends directly above each other give no heading. The new position stands and the old rotation
    // is kept.
    if (len <= 0.0f) return;
    fwd = fwd * (1.0f / len);
    // Rows of four: right (up x forward), up, forward.
    const float rotation[12] = {fwd.z, 0.0f, -fwd.x, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, fwd.x, 0.0f, fwd.z, 0.0f};
    v->SetRotation(rotation);
}

// ---- Targets and leaders ------------------------------------------------------------------------------------

void AIBrainHighLevel::setTarget(LandPath* path, const PathPosition& position) {
    // A null path cancels everything that leads somewhere: target, leader, route and plan.
    if (path == nullptr) {
        targetPath = nullptr;
        leader.Set(nullptr);
        truncateRoute(0);
        pathFollow.reset();
        return;
    }
    // The target becomes the single waypoint of the plan. targetPath is not set here: updateCommon
    // takes it from pathFollow's current waypoint. What is passed on is the address of a member,
    // so ownWaypoint is overwritten by the next target.
    ownWaypoint.pathId = path->m_Index;
    ownWaypoint.position = position;
    ownWaypoint.positionValid = 0;
    pathFollow.waypointCount = 0;
    pathFollow.waypointIndex = 0;
    pathFollow.addWaypoint(&ownWaypoint);
}

void AIBrainHighLevel::setLeader(VehicleMover* vehicle) {
    if (vehicle == nullptr) {
        // Dropping the leader goes through setTarget so that the target last derived from it goes
        // too. Setting one only stores it; the target follows at the next updateCommon.
        setTarget(nullptr, PathPosition{});
        return;
    }
    leader.Set(vehicle);
}

void AIBrainHighLevel::followLeader() { targetLeaderAt(followOffset); }

void AIBrainHighLevel::targetLeaderAt(const Vec3& ahead) {
    VehicleMover* l = getLeader();
    // If the leader is gone or is on no path, the last target stays in force.
    if (l == nullptr || l->m_CurrentPathCursor == nullptr || l->m_CurrentPathCursor->m_Path == nullptr) return;
    const PathCursor* lc = l->m_CurrentPathCursor;
    LandPath* path = lc->m_Path;
    const int32_t ldir = lc->m_Direction < 0 ? -1 : 1;
    // The offset is given as the leader sees it, so both parts change sign when it drives against
    // its path. A leader at 40 in direction -1 with 10 ahead gives a distance of 30.
    float offset = lc->m_Position.offset + static_cast<float>(ldir) * ahead.x;
    float distance = lc->m_Position.distance + static_cast<float>(ldir) * ahead.z;
    int16_t dir = static_cast<int16_t>(ldir);
    int16_t types[VehicleMover::PATH_TYPES];
    // The follower's own path types are used, since it is the one that must be able to drive
    // there.
    for (int32_t i = 0; i < VehicleMover::PATH_TYPES; ++i) types[i] = static_cast<int16_t>(mover->m_PathTypes[i]);
    // Across junctions until the distance fits a path (a few hops at most).
    for (int32_t hop = 0; hop < 8 && path && (distance < 0.0f || distance > path->m_Length); ++hop) {
        const int16_t way = distance > path->m_Length ? 1 : -1;
        const float over = way > 0 ? distance - path->m_Length : -distance;
        int16_t out = 1;
        LandPath* next = path->PickContinuation(way, &out, VehicleMover::PATH_TYPES, types);
        if (next == nullptr || next == path) {
            // The way ends here or leads back onto the same path, so the target stops at the end
            // that was overrun.
            distance = std::clamp(distance, 0.0f, path->m_Length);
            break;
        }
        // Sideways is measured relative to the path's own direction, so the side flips when the
        // next path runs opposite to the way of travel.
        if (out != way) offset = -offset;
        // With 130 on a path of length 100, 30 carries over. Entering the next path along its
        // direction gives 30; entering one of length 80 from its far end gives 50.
        distance = out > 0 ? over : next->m_Length - over;
        dir = out;
        path = next;
    }
    (void)dir;
    if (path) setTarget(path, PathPosition{offset, 0.0f, distance});
}
