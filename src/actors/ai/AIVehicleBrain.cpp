// The default vehicle brain: lanes and the lane band, hold and swerve, creeping, the
// horn and light flash, path speeds and turning about.

#include "actors/ai/AIVehicleBrain.h"

#include "actors/ai/AIMoverAxes.h"
#include "actors/ai/AIMath.h"
#include "actors/ai/AIVehicleRouteHelper.h"
#include "actors/ai/VehicleDriver.h"
#include "core/RandNum.h"
#include "shell/GameClock.h"
#include "vehicle/VehicleMover.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <algorithm>
#include <cmath>

// With this at 0, horn() still marks hornSounding for the step but starts no sound, timer or light
// flash.
uint8_t g_HornPermission = 1;

namespace {


// Any missing geometry, lane or point gives 0, which is the path's own line.
float LaneOffset(const LandPath* path, int32_t lane, int32_t point) {
    const PathGeometry* g = path ? path->GetGeometry() : nullptr;
    if (g == nullptr || lane < 0 || lane >= static_cast<int32_t>(g->lanes.size())) return 0.0f;
    const std::vector<float>& offsets = g->lanes[lane].offsets;
    if (point < 0 || point >= static_cast<int32_t>(offsets.size())) return 0.0f;
    return offsets[point];
}

} // namespace

AIVehicleBrain::AIVehicleBrain(VehicleMover* vehicle) : AIBrainHighLevel(vehicle, GATES) {
    if (mover && mover->m_Driver == nullptr) mover->SetDriver(new TrafficDriver(mover));
    // The base class holds the helper pointer, so whatever is there is deleted before the traffic
    // helper takes its place. The reset comes last because it writes the gap margins into the new
    // helper.
    delete routeHelper;
    routeHelper = new AIVehicleRouteHelper(this);
    AIVehicleBrain::reset();
}

AIVehicleBrain::~AIVehicleBrain() {
    delete routeHelper;
    // The pointer belongs to the base class, so it is cleared to keep a later delete there from
    // hitting the same helper.
    routeHelper = nullptr;
}

void AIVehicleBrain::reset() {
    AIBrainHighLevel::reset();
    waitSteps = 0;
    returnTime = 0.0f;
    swerveState = 0;
    useAlternateBounds = 0;
    reverseWhenStuck = 0;
    turnedRound = 0;
    inTraffic = 1;
    laneTolerance = 0.5f;
    if (mover) mover->SetControlMode(VehicleMover::CONTROL_TRAFFIC);
    offCourseLimitSq = 0.25f;
    if (routeHelper) {
        routeHelper->gapMargin = 3.0f;
        routeHelper->gapMarginFollowing = 5.0f;
    }
}

void AIVehicleBrain::update() {
    VehicleMover* v = mover;
    if (v == nullptr || v->m_ControlMode == VehicleMover::CONTROL_PARKED) return;
    AIParams& p = v->m_AiParams;
    // The fear of side collisions has a floor of 0.4 and the two efforts are fixed, set anew at
    // every update, so other values written elsewhere do not last for a traffic vehicle.
    if (p.Get(AIParams::FEAR_OF_COLLISION_SIDE) < 0.4f) p.Set(AIParams::FEAR_OF_COLLISION_SIDE, 0.4f);
    p.Set(AIParams::BRAKING_EFFORT, 0.4f);
    p.Set(AIParams::TURNING_EFFORT, 0.4f);
    updateCommon();
    if (PathEnabled(route.paths[0])) {
        if (v->m_PhysicsLevel == 0) {
            // Without physics no gate is current. updateGates later reads a negative currentGate
            // as an empty ring and lays the lane targets afresh.
            currentGate = -1;
        } else if (v->m_CurrentPathCursor) {
            updateGates();
            // A spawned vehicle starts without land collisions; driving on its route gives them back.
            v->EnableLandCollisions();
        }
    }
}

// The sideways place to aim for at a gate, in the direction of travel. The lane comes from the
// first route entry on the gate's path, or from the gate itself when that entry names none.
// Offsets are stored along the path, so backward travel flips the sign: 3 becomes -3.
float AIVehicleBrain::laneTarget(const BrainGate& gate) const {
    if (!PathEnabled(gate.path)) return 0.0f;
    const float sign = static_cast<float>(gate.Direction());
    if (mover && mover->m_Ai.keepToSide && gate.lanes[2] < 0) {
        // On a road without lanes a vehicle that keeps to its side aims three quarters of the way
        // across: 3 on a road from -6 to 6, whichever way it drives. The margin is applied only if
        // the road is wide enough for it.
        float t = gate.Direction() > 0 ? gate.lo + 0.75f * (gate.hi - gate.lo) : -gate.lo - 0.25f * (gate.hi - gate.lo);
        const float margin = windowMargin();
        if (gate.lo + margin <= gate.hi - margin) t = ClampFloat(t, gate.lo + margin, gate.hi - margin);
        return t;
    }
    int32_t lane = gate.lanes[0];
    for (int32_t k = 0; k < ROUTE; ++k) {
        if (route.paths[k] == gate.path) {
            if (route.lanes[k] >= 0) lane = route.lanes[k];
            break;
        }
    }
    return sign * LaneOffset(gate.path, lane, gate.Point());
}

void AIVehicleBrain::updateGates() {
    // Read before the base call, which may fill the ring and so hide that it was empty.
    const bool wasEmpty = currentGate < 0;
    AIBrainHighLevel::updateGates();
    VehicleMover* v = mover;
    for (int32_t i = 0; i < ringSize; ++i) {
        BrainGate* g = gateAt(i);
        if (g == nullptr) break;
        int32_t lo = 0, hi = 0;
        if (!laneRange(g->path, g->Direction(), &lo, &hi)) {
            if (v && v->m_Ai.keepToSide) {
                // The -1 in lanes[2] is what laneTarget looks for when it picks the place at the
                // side.
                g->lanes[0] = g->lanes[1] = g->lanes[2] = -1;
                continue;
            }
            // No lanes this way: the ring ends before the gate (or goes, once passed).
            if (i < currentGate) {
                clearGates();
            } else {
                truncateGates(i);
            }
            return;
        }
        int32_t lane = 0;
        if (i < currentGate) {
            const PathCursor* c = v ? v->m_CurrentPathCursor : nullptr;
            int32_t cursorLane = 0;
            if (c && v) {
                for (int32_t s = 0; s < VehicleMover::PATH_CURSORS; ++s) {
                    // For passed gates the lane is the one the vehicle's current cursor tracks,
                    // found by comparing addresses and then held within the lanes that exist in
                    // this direction.
                    if (&v->m_PathCursors[s] == c) cursorLane = v->m_PathTracks[s].lane;
                }
            }
            lane = std::clamp(cursorLane, lo, hi);
        } else {
            lane = lo;
            for (int32_t k = 0; k < ROUTE; ++k) {
                if (route.paths[k] == g->path) {
                    lane = route.lanes[k];
                    break;
                }
            }
        }
        // The gate holds its lane and, seen along the direction of travel, how many lanes lie to
        // either side. With lanes 0 to 2 and the vehicle in lane 2, that is -2 and 0 going
        // forward, 0 and 2 going backward.
        g->lanes[0] = static_cast<int8_t>(lane);
        if (g->Direction() > 0) {
            g->lanes[1] = static_cast<int8_t>(lo - lane);
            g->lanes[2] = static_cast<int8_t>(hi - lane);
        } else {
            g->lanes[1] = static_cast<int8_t>(lane - hi);
            g->lanes[2] = static_cast<int8_t>(lane - lo);
        }
    }
    // A ring laid afresh takes the lane targets, except while stepping aside or returning:
    // then it keeps the line laid from where the vehicle stands, or the off-course check
    // would find the vehicle off the lane's line at once and clear the ring again every
    // step, leaving the driver no look-ahead.
    if (wasEmpty && swerveState == 0) {
        for (int32_t i = 0; i < ringSize; ++i) {
            BrainGate* g = gateAt(i);
            g->target = laneTarget(*g);
        }
    }
}

// Lays a window round the lane line as wide as laneTolerance allows. swerveState is 0 in the lane,
// 1 while stepping aside and -1 while returning. Stepping aside widens the tolerance by 0.01 a
// step until the vehicle gets above a speed of 3; then the return begins.
void AIVehicleBrain::setGateWindows() {
    VehicleMover* v = mover;
    if (swerveState == 1) {
        if (v && v->m_Speed > 3.0f) {
            swerveState = -1;
            returnTime = 0.0f;
        } else {
            laneTolerance += 0.01f;
        }
    } else if (swerveState == 0) {
        laneTolerance = 0.5f;
    }
    const float half = (v && v->m_Ai.hasBox) ? std::fabs(v->m_Ai.boxMax.x) : 1.5f;
    // These are kept from gate to gate and only shrink, so one tight gate also narrows the windows
    // after it.
    float left = laneTolerance, right = laneTolerance;
    for (int32_t i = 0; i < ringSize; ++i) {
        BrainGate* g = gateAt(i);
        if (g == nullptr) break;
        const float c = laneTarget(*g);
        if (c >= 0.0f) {
            // The body may reach neither the middle of the road at 0 nor the edge. With the lane
            // line at 3, a half width of 1, the edge at 6 and a tolerance of 2.5, both sides are
            // cut to 2 and the window is 1 to 5. Below 0 the limits are mirrored.
            if (c - laneTolerance - half < 0.0f) left = std::min(left, c - half);
            if (c + half + laneTolerance > g->hi) right = std::min(right, g->hi - c - half);
        } else {
            if (c + half + laneTolerance > 0.0f) right = std::min(right, -c - half);
            if (c - laneTolerance - half < g->lo) left = std::min(left, c - g->lo - half);
        }
        g->windowLo = c - left;
        g->windowHi = c + right;
        // Where the vehicle does not fit, the window shuts to the lane line itself.
        if (g->windowLo > g->windowHi) g->windowLo = g->windowHi = c;
        g->target = ClampFloat(g->target, g->windowLo, g->windowHi);
        // The tolerance is cut back to what the first gate really allowed, so it cannot keep
        // growing beyond the road while stepping aside.
        if (i == 0) laneTolerance = std::max(left, right);
    }
}

void AIVehicleBrain::setGateSpeeds() {
    // While the vehicle is held, the zero speeds set by holdAndSwerve must stand; writing the path
    // limits here would set it moving again.
    if (waitSteps > 0 && swerveState != 1) return;
    const float performance = mover ? mover->m_Ai.performance : 1.0f;
    for (int32_t i = 0; i < ringSize; ++i) {
        BrainGate* g = gateAt(i);
        if (g == nullptr) break;
        const float limit = g->path ? static_cast<float>(g->path->m_SpeedLimit) : 0.0f;
        // A path without a limit counts as 10; a limit of 20 with a performance of 0.9 gives 18.
        g->speed = limit != 0.0f ? limit * performance : 10.0f;
    }
}

bool AIVehicleBrain::mayCutCorners() { return swerveState == 0 && AIBrainHighLevel::mayCutCorners(); }

void AIVehicleBrain::think() {
    VehicleMover* v = mover;
    if (v == nullptr || v->m_ControlMode == VehicleMover::CONTROL_PARKED || !PathEnabled(route.paths[0])) return;
    if (v->m_PhysicsLevel == 0) {
        currentGate = -1;
        return;
    }
    // A vehicle on a path without lanes takes the first path with lanes under it.
    const PathCursor* current = v->m_CurrentPathCursor ? v->m_CurrentPathCursor : &v->m_PathCursors[0];
    if (current->m_Path == nullptr || current->m_Path->m_LaneCount < 1) {
        for (int32_t i = 0; i < VehicleMover::PATH_CURSORS; ++i) {
            PathCursor& c = v->m_PathCursors[i];
            if (c.m_Path == nullptr || c.m_Path->m_LaneCount < 1) continue;
            v->m_CurrentPathCursor = &c;
            LandPath* path = c.m_Path;
            int16_t dir = c.m_Direction;
            // ChoosePath may change both path and direction, so the route is filled from what it
            // hands back, with the direction reduced to 1 or -1. The old gates no longer fit and
            // are laid again by update().
            v->ChoosePath(&path, &dir);
            route.paths[0] = path;
            route.directions[0] = dir < 0 ? -1 : 1;
            clearGates();
            update();
            break;
        }
    }
    // The gates ahead go back to the lane line before the windows and the helper move them, so an
    // evasion does not outlast its cause. Off the lane the targets are kept, as the vehicle is
    // meant to be elsewhere.
    for (int32_t i = std::max(currentGate, 0) + 1; i < ringSize; ++i) {
        BrainGate* g = gateAt(i);
        g->previousTarget = g->target;
        if (swerveState == 0) g->target = laneTarget(*g);
    }
    // Off the line between the gates while stepping aside or returning: the gates are
    // laid again from where the vehicle stands. Not while a vehicle ahead is still in
    // the route helper's reach: then the gates are laid round it on purpose, and laying
    // them again from the vehicle would take the pass back.
    if (swerveState != 0 && (routeHelper == nullptr || routeHelper->vehicleInTheWay() == nullptr)) checkOffCourse();
    advancePassedGates();
    // The order counts: the records are gathered against the advanced gates, holdAndSwerve shapes
    // the gates from those records, and the look-ahead points are then taken from the shaped
    // gates.
    if (routeHelper) routeHelper->gatherNearby();
    if (currentGate >= 0 && gateAt(currentGate + 1)) {
        holdAndSwerve();
        buildLookAhead();
    } else {
        // Out of gates: the driver stops for want of look-ahead points.
        v->m_Ai.lookAhead.count = 0;
    }
    if (g_GameTimeSeconds - v->m_LastHitTime < 1.0f) {
        const Vec3 forward{v->GetMatrix().m[8], v->GetMatrix().m[9], v->GetMatrix().m[10]};
        // The hit is in front when the vector from our position to it points along the forward
        // axis. For one second after the hit every step adds to a counter, so the counters measure
        // steps, not separate blows.
        if ((v->m_LastHitPoint - v->GetPosition()).Dot(forward) > 0.0f) {
            ++v->m_FrontHits;
        } else {
            ++v->m_RearHits;
        }
        if (BrainGate* g = gateAt(gatesBehind)) g->speed = 0.0f;
        if (BrainGate* g = gateAt(gatesBehind - 1)) g->speed = 0.0f;
    }
    creep();
    horn();
}

// Runs the hold, the step aside and the return. A hold keeps the gates at speed 0 until its last
// 60 steps; from then on a vehicle standing ahead lets us through to step round it, while a moving
// one or none keeps the hold to its end.
void AIVehicleBrain::holdAndSwerve() {
    VehicleMover* v = mover;
    bool skipSwerve = false;
    if (swerveState >= 1) {
        waitSteps = 0;
        skipSwerve = true; // straight on to the windows
    } else if (waitSteps != 0) {
        --waitSteps;
        swerveState = 0;
        stallTime = 0;
        // While held the gates are not shaped, so nothing is followed and the helper
        // has no nearest vehicle: the one standing in the way is asked for instead, or
        // the hold would run out and start again behind a stopped car for ever.
        VehicleMover* ahead = routeHelper ? routeHelper->vehicleInTheWay() : nullptr;
        if (waitSteps > 60 || ahead == nullptr || ahead->m_Speed > 0.5f) {
            for (int32_t i = 0; i < ringSize; ++i) gateAt(i)->speed = 0.0f;
            return;
        }
    }
    // Starts stepping aside when we are at a standstill after a stall of over 1200, or when the
    // hold lets us by. The hold zeroes stallTime, so waitSteps is what counts in the second case.
    if (!skipSwerve && v->m_Speed < 0.3f && (stallTime > 1200 || waitSteps > 0)) swerveState = 1;
    setGateWindows();
    // The helper works inside the windows just set, so it must run after them.
    if (routeHelper) routeHelper->applyToGates();
    if (swerveState != -1) return;
    if (laneTolerance <= 0.5f) {
        swerveState = 0;
        laneTolerance = 0.5f;
        return;
    }
    // The wide windows are kept for four seconds of returning, then they are drawn in step by
    // step.
    returnTime += g_StepTime;
    if (returnTime < 4.0f) return;
    const BrainGate* first = gateAt(0);
    if (first == nullptr) return;
    const float c0 = laneTarget(*first);
    const bool inside = first->target > c0 - laneTolerance && first->target < c0 + laneTolerance;
    // The tolerance shrinks to how far the first target still is from the lane line, and by 0.005
    // more once that target sits on the window's edge. With the line at 3, a tolerance of 2 and
    // the target at 5, the next value is 1.995, so the vehicle is led back gently until 0.5 ends
    // the return.
    laneTolerance = std::fabs(first->target - c0);
    if (!inside) laneTolerance -= 0.005f;
    for (int32_t i = 0; i < ringSize; ++i) {
        BrainGate* g = gateAt(i);
        const float c = laneTarget(*g);
        g->windowLo = std::max(c - laneTolerance, g->lo);
        g->windowHi = std::min(c + laneTolerance, g->hi);
        if (g->windowLo > g->windowHi) g->windowLo = g->windowHi = c;
        g->target = ClampFloat(g->target, g->windowLo, g->windowHi);
    }
}

// Lets a vehicle stuck behind another edge forward now and then. During the 4000 ms of creepTimer
// the speed limit is held to 2.5 at most; afterwards, or with nobody in front, the normal limit is
// put back.
void AIVehicleBrain::creep() {
    VehicleMover* v = mover;
    if (routeHelper == nullptr) return;
    if (!routeHelper->hasNearestVehicle()) {
        creepTimer = -1;
        v->ApplySpeedLimit();
        return;
    }
    if (creepTimer >= 0) {
        if (v->m_CurrentSpeedLimit < 0.0f || v->m_CurrentSpeedLimit > 2.5f) v->m_CurrentSpeedLimit = 2.5f;
        creepTimer -= static_cast<int32_t>(g_StepTimeMs);
    }
    if (creepTimer < 0 && v->m_CurrentSpeedLimit > 0.1f) v->ApplySpeedLimit();
    if (stallTime <= 2500) {
        creepWait = -1;
        return;
    }
    // Drawn once for each stall, so vehicles that stopped together start creeping at different
    // times. A draw of 1000 means creeping starts after a stall of 3000.
    if (creepWait < 0) creepWait = RandNum::Rand(4000);
    if (stallTime > creepWait + 2000 && creepTimer < 0) {
        creepTimer = 4000;
        // Restarting the stall clock also clears creepWait on the next step, so another creep
        // needs a new stall and a new draw.
        stallTime = -1;
    }
}

void AIVehicleBrain::horn() {
    VehicleMover* v = mover;
    if (routeHelper == nullptr) return;
    VehicleAIState& ai = v->m_Ai;
    if (ai.hornTimer > 0) ai.hornTimer -= static_cast<int32_t>(g_StepTimeMs);
    ai.hornSounding = ai.hornTimer > 0 ? 1 : 0;
    // While the timer runs the horn is not started again, and vehicles more than 40 away are
    // ignored.
    if (ai.hornSounding || !routeHelper->hasNearestVehicle() || routeHelper->nearestDistance() > 40.0f) return;
    VehicleMover* other = routeHelper->getNearestVehicle();
    if (other == nullptr) return;
    ai.hornSounding = 1;
    if (!g_HornPermission) return;
    ai.hornTimer = 800 + RandNum::Rand(1200);
    // The player gets a louder horn, 100 against 50, and a shorter one of about 500 to 1000 ms
    // when driving faster than 20, measured without the vertical part.
    if (other->IsPlayerDriven(true)) {
        v->SoundHorn(100, -1);
        const float flat = std::sqrt(other->m_LinearVelocity.x * other->m_LinearVelocity.x +
                                     other->m_LinearVelocity.z * other->m_LinearVelocity.z);
        if (flat > 20.0f) ai.hornTimer = 500 + RandNum::Rand(500);
    } else {
        v->SoundHorn(50, -1);
    }
    if (ai.mayFlash) {
        v->m_ForcedLights = 1;
        ai.flashTime = 400.0f + static_cast<float>(RandNum::Rand(100));
        // One flash uses up the permission, so later horns stay without light until mayFlash is
        // set again.
        ai.mayFlash = 0;
        ai.lightState = VehicleAIState::LIGHTS_FLASHING;
    }
}

// Turns the route about on the same path. The following path and the gates were chosen for the old
// direction, so they are dropped before updateCommon runs again.
void AIVehicleBrain::startReverse() {
    route.paths[1] = nullptr;
    route.directions[0] = static_cast<int16_t>(-route.directions[0]);
    clearGates();
    turnedRound = 1;
    updateCommon();
}

void AIVehicleBrain::endReverse() {
    // Flipping the direction a second time is what restores it, so without this test a call with
    // no reverse under way would turn the vehicle round.
    if (!turnedRound) return;
    turnedRound = 0;
    route.paths[1] = nullptr;
    route.directions[0] = static_cast<int16_t>(-route.directions[0]);
    clearGates();
    desiredSpeed = cruiseSpeed;
    updateCommon();
}
