// The race brains: construction and reset, the race and chase steps, turning circles,
// the racing line, the reverse curve, crash lift-off, the chase offset, the pinned gate
// and the target-behind check.

#include "actors/ai/AIRaceBrain.h"

#include "actors/ai/AIMoverAxes.h"
#include "actors/ai/AIMath.h"
#include "actors/ai/AIRaceRouteHelper.h"
#include "actors/ai/VehicleDriver.h"
#include "core/DebugPrint.h"
#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/Chassis.h"
#include "vehicle/Joint.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"

#include <algorithm>
#include <cmath>

namespace {


float FlatLength(const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The body, axle and wheel masses and the tyres' lateral grip of a vehicle.
void AddMassAndGrip(const VehicleMover* v, float* mass, float* grip) {
    *mass += v->m_Mass;
    // Adds to the totals instead of setting them, so a truck and its trailer can be summed by two
    // calls.
    for (const Axle* axle : v->m_Axles) {
        if (axle == nullptr) continue;
        *mass += axle->m_Mass;
        for (const Wheel* wheel : axle->m_Wheels) {
            if (wheel == nullptr) continue;
            const Tyre* tyre = wheel->m_Tyre;
            if (tyre == nullptr) continue;
            // A wheel without a tyre adds neither mass nor grip. A tyre without a model adds the
            // grip of one tyre and no mass, while a model with m_NumTyres 2 doubles the grip but
            // adds its mass once.
            const TyreModel* model = tyre->m_Model;
            if (model) *mass += model->m_Mass;
            *grip += static_cast<float>(model ? std::max(1, model->m_NumTyres) : 1) * tyre->m_MaxForceLat;
        }
    }
}

} // namespace

// ---- AIRaceBrain ------------------------------------------------------------------------------------

AIRaceBrain::AIRaceBrain(VehicleMover* vehicle) : AIBrainHighLevel(vehicle, GATES) {
    // A driver that is already fitted is kept; the physics type decides only when there is none.
    if (mover && mover->m_Driver == nullptr) {
        const int32_t handling = Chassis::GetPhysicsType();
        if (handling == 1 || handling == 3) {
            mover->SetDriver(new AIRaceDriver(mover));
        } else {
            mover->SetDriver(new AIVehicleDriver(mover));
        }
    }
    // The helper slot belongs to the brain, so whatever the base put there is deleted before the
    // racing helper takes its place. Deleting null is harmless.
    delete routeHelper;
    routeHelper = new AIRaceRouteHelper(this);
    routeHelper->gapMargin = 1.5f;
    routeHelper->gapMarginFollowing = 2.0f;
    AIRaceBrain::reset();
}

AIRaceBrain::~AIRaceBrain() {
    delete routeHelper;
    // The base destructor runs after this one, so the pointer is cleared to keep it from seeing a
    // deleted helper.
    routeHelper = nullptr;
}

void AIRaceBrain::reset() {
    AIBrainHighLevel::reset();
    if (mover) mover->SetControlMode(kRaceMode);
    useAlternateBounds = 1;
    desiredSpeed = cruiseSpeed = 500.0f;
    // Compared as a square: 7.29 is a limit of 2.7.
    offCourseLimitSq = 7.29f;
    arrivalSpeed = 0.9f;
    lastSampleTime = liftOffTime = lastSampleSpeed = 0.0f;
}

void AIRaceBrain::clearGates() {
    AIBrainHighLevel::clearGates();
    // Clearing the gates also restores the default smoothing, so other values have to be set after
    // the clearing.
    smoothingPasses = 5;
    smoothingStrength = 2.0f;
}

// While the vehicle is still backing out no first gate is laid, and the caller is told that none
// was added.
bool AIRaceBrain::addFirstGate() { return reverseTime > 0 ? false : AIBrainHighLevel::addFirstGate(); }

void AIRaceBrain::narrowCornerWindows() {
    if (mover && mover->m_Speed > 10.0f) AIBrainHighLevel::narrowCornerWindows();
}

void AIRaceBrain::update() {
    VehicleMover* v = mover;
    if (v == nullptr || v->m_ControlMode == VehicleMover::CONTROL_PARKED) return;
    updateCommon();
    if (!PathEnabled(route.paths[0])) return;
    if (v->m_PhysicsLevel == 0) {
        currentGate = -1;
    } else if (v->m_CurrentPathCursor) {
        // Crash detection runs here, but the lift-off time it sets is counted down and applied in
        // think().
        v->EnableLandCollisions();
        detectCrash();
    }
}

void AIRaceBrain::think() {
    VehicleMover* v = mover;
    if (v == nullptr || v->m_ControlMode == VehicleMover::CONTROL_PARKED || !PathEnabled(route.paths[0])) return;
    if (v->m_PhysicsLevel == 0) {
        currentGate = -1;
        return;
    }
    // The order matters: gates are renewed first, then given their windows, and only then are they
    // adjusted and smoothed inside those windows.
    checkOffCourse();
    updateGates();
    // Under player control the gates are kept current, but windows, look-ahead and throttle are
    // left alone.
    if (v->m_ControlMode == VehicleMover::CONTROL_PLAYER) return;
    setGateWindows();
    computeTurningCircles();
    thinkTail();
    // Done last, so that the closed throttle overrides what the earlier steps chose. A lift-off of
    // 2.28 s at a step of 0.02 s lasts about 114 thinks. Clearing stallTime keeps the forced
    // coasting from adding to it.
    if (liftOffTime > 0.0f) {
        liftOffTime -= g_StepTime;
        v->m_MaxThrottle = 0.0f;
        stallTime = 0;
    }
}

void AIRaceBrain::thinkTail() {
    // The helper changes the gates before the corner windows are narrowed and before the line is
    // smoothed, because smoothing clamps its targets to the windows it finds.
    if (raceHelperActive && routeHelper) {
        routeHelper->gatherNearby();
        routeHelper->applyToGates();
    }
    narrowCornerWindows();
    aimStep();
    if (isReversing()) {
        computeReverseRacingPath();
    } else {
        buildRaceLookAhead();
    }
}

void AIRaceBrain::computeTurningCircles() {
    // Cleared first, so that every early return below leaves the circles marked as unusable.
    cornerWindowsValid = 0;
    VehicleMover* v = mover;
    if (v == nullptr || currentGate < 0 || v->m_Speed < 0.5f || gateCapacity < 2 || gateAt(1) == nullptr) return;
    float mass = 0.0f, grip = 0.0f;
    AddMassAndGrip(v, &mass, &grip);
    if (v->m_JointCount > 0 && v->m_Joints[0]) {
        const Joint* joint = v->m_Joints[0];
        // The joint may hold this vehicle at either end, so the trailer is whichever end is the
        // other one. Only the first joint is looked at.
        const VehicleMover* trailer = joint->follower != v ? joint->follower : joint->leader;
        if (trailer && trailer != v) AddMassAndGrip(trailer, &mass, &grip);
    }
    if (mass <= 0.0f) return;
    // The sideways acceleration the tyres can give sets the radius as speed squared over
    // acceleration. With grip 80000, effort 1 and mass 10000 it is 8, so at speed 20 the radius is
    // 400 / 8 = 50.
    const float accel = grip * v->m_Ai.turningEffort / mass;
    if (!(accel > 0.0f)) return;
    const float r = v->m_Speed * v->m_Speed / accel;
    const Vec3 p = MoverPosition(v);
    const Vec3 d = v->m_LinearVelocity;
    // The two calls differ only in the sign of the radius, which gives one circle for each way of
    // turning.
    const AICircle a = circleFromTangent(-r, p, d);
    const AICircle b = circleFromTangent(r, p, d);
    cornerCircleA[0] = a.centre.x;
    cornerCircleA[1] = a.centre.y;
    cornerCircleA[2] = a.centre.z;
    cornerCircleA[3] = a.radius;
    cornerCircleB[0] = b.centre.x;
    cornerCircleB[1] = b.centre.y;
    cornerCircleB[2] = b.centre.z;
    cornerCircleB[3] = b.radius;
    cornerWindowsValid = 1;
}

// Relaxes the line on local copies: at each bend the middle point is pushed inwards and its two
// neighbours outwards, which straightens the corner over several passes. The gates themselves are
// written only at the end. With fewer than three gates there is no inner point to move.
void AIRaceBrain::smoothRacingLine() {
    const int32_t n = std::min(ringSize, GATES);
    if (n < 3 || smoothingPasses <= 0) return;
    Vec3 points[GATES], shift[GATES], before[GATES];
    float targets[GATES];
    for (int32_t i = 0; i < n; ++i) {
        const BrainGate* g = gateAt(i);
        points[i] = g->TargetPoint();
        targets[i] = g->target;
        shift[i] = Vec3{0.0f, 0.0f, 0.0f};
    }
    for (int32_t k = smoothingPasses; k >= 1; --k) {
        // The push weakens from pass to pass, so the line settles. With 5 passes and strength 2
        // the factors are 2.0, 1.6, 1.2, 0.8 and 0.4.
        const float s = static_cast<float>(k) * smoothingStrength / static_cast<float>(smoothingPasses);
        for (int32_t i = 0; i < n; ++i) before[i] = points[i];
        for (int32_t i = 1; i + 1 < n; ++i) {
            const Vec3 a = FlatUnit(before[i + 1] - before[i]);
            const Vec3 b = FlatUnit(before[i - 1] - before[i]);
            const Vec3 m{a.x + b.x, 0.0f, a.z + b.z};
            Vec3 na, nb;
            // The sign test turns both normals to the outside of the bend. For a = (1,0) and b =
            // (0,-1) in x and z, nb is (-1,0) and na is (0,1); m is (1,-1), so both products are
            // -1. With s = 0.4 the gate's own push is (0.4,-0.4), into the corner, and the
            // neighbours get 0.4 outwards. On a straight line m is zero and nothing moves.
            if (b.z * a.x - a.z * b.x < 0.0f) {
                nb = Vec3{b.z, 0.0f, -b.x};
                na = Vec3{-a.z, 0.0f, a.x};
            } else {
                nb = Vec3{-b.z, 0.0f, b.x};
                na = Vec3{a.z, 0.0f, -a.x};
            }
            const float mb = m.Dot(nb), ma = m.Dot(na);
            shift[i - 1] = shift[i - 1] - nb * (s * mb);
            shift[i + 1] = shift[i + 1] - na * (s * ma);
            const Vec3 across = gateAt(i)->across;
            const Vec3 own = (nb * mb + na * ma) * s;
            shift[i] = shift[i] + across * own.Dot(across);
        }
        for (int32_t i = 1; i + 1 < n; ++i) {
            const BrainGate* g = gateAt(i);
            // A gate can move only along its own across line, so just that part of the push
            // counts. Clamping in each pass lets the next one start from points that the windows
            // allow.
            targets[i] = ClampFloat(targets[i] + shift[i].Dot(g->across), g->windowLo, g->windowHi);
            points[i] = g->centre + g->across * targets[i];
        }
        // Also drops the pushes collected by the first and last gates, which stay fixed.
        for (int32_t i = 0; i < n; ++i) shift[i] = Vec3{0.0f, 0.0f, 0.0f};
    }
    for (int32_t i = 1; i < n; ++i) gateAt(i)->target = targets[i];
}

void AIRaceBrain::buildRaceLookAhead() {
    // Without a gate after the current one there is no line to build, and the look-ahead list
    // stays as it was.
    if (gateAt(currentGate + 1) == nullptr) return;
    smoothRacingLine();
    buildLookAhead();
}

void AIRaceBrain::computeReverseRacingPath() {
    VehicleMover* v = mover;
    if (route.paths[0] == nullptr) {
        DebugPrint("AIRaceBrain::computeReverseRacingPath(), No PATHS !!\n");
        return;
    }
    if (v->m_PhysicsLevel == 0) {
        currentGate = -1;
        return;
    }
    // The curve is a cubic Bezier. It starts at the vehicle with its second control point 5
    // straight behind, so the vehicle backs off in line with its body before it bends. The last
    // two control points are read from reverseRoute and must have been set before.
    const Vec3 p0 = MoverPosition(v);
    const Vec3 p1 = p0 - MoverForward(v) * 5.0f;
    const Vec3 c[4] = {p0, p1, Vec3{reverseRoute[2][0], reverseRoute[2][1], reverseRoute[2][2]},
                       Vec3{reverseRoute[3][0], reverseRoute[3][1], reverseRoute[3][2]}};
    // Only the first two control points are stored again: they follow the vehicle on each call,
    // while the far end of the curve stays put.
    for (int32_t i = 0; i < 2; ++i) {
        reverseRoute[i][0] = c[i].x;
        reverseRoute[i][1] = c[i].y;
        reverseRoute[i][2] = c[i].z;
    }
    auto bezier = [&](float t) {
        const float u = 1.0f - t;
        return c[0] * (u * u * u) + c[1] * (3.0f * t * u * u) + c[2] * (3.0f * t * t * u) + c[3] * (t * t * t);
    };
    LookAheadList& list = v->m_Ai.lookAhead;
    int32_t count = 1;
    // Entry 0 gets a speed only; its point is not touched here.
    list.speeds[0] = desiredSpeed;
    // Gives t = 0.1 to 0.9, nine points. The bound of 0.95 absorbs the rounding of the repeated
    // addition, and stopping at MAX_POINTS - 1 leaves room for the exact end point. With enough
    // room the list ends with 11 entries.
    for (float t = 0.1f; t < 0.95f && count < LookAheadList::MAX_POINTS - 1; t += 0.1f) {
        list.SetPoint(count, bezier(t), 0.0f);
        list.speeds[count++] = desiredSpeed;
    }
    list.SetPoint(count, c[3], 0.0f);
    list.speeds[count++] = desiredSpeed;
    list.count = count;
}

void AIRaceBrain::detectCrash() {
    VehicleMover* v = mover;
    if (v->m_ControlMode != kRaceMode) return;
    const float now = g_GameTimeSeconds;
    // Speeds are compared over at least one second, so a drop is measured between samples and not
    // between single steps.
    if (now - lastSampleTime < 1.0f) return;
    const float speed = v->m_LinearVelocity.Dot(MoverForward(v));
    // A crash needs a large loss of speed, a low speed now and a hit since the last sample, so
    // hard braking alone does not count. A fall from 20 to 8 with a hit sets the lift-off; one
    // from 30 to 18 does not, as 18 is above the limit. The speed is signed along the forward
    // axis, so being thrown from 6 to -5 is a drop of 11.
    if (liftOffTime <= 0.0f && speed < 13.3333f && lastSampleSpeed - speed > 9.7778f &&
        v->m_LastHitTime > lastSampleTime) {
        liftOffTime = LIFT_OFF_TIME;
    }
    lastSampleSpeed = speed;
    lastSampleTime = now;
}

// ---- AIGameRaceBrain ------------------------------------------------------------------------------------

AIGameRaceBrain::AIGameRaceBrain(VehicleMover* vehicle) : AIRaceBrain(vehicle) {
    // The base constructor has already installed a plain race helper, which is replaced here. The
    // margins set on that one go with it; the new helper keeps those from its own constructor.
    delete routeHelper;
    routeHelper = new AIGameRaceRouteHelper(this);
    if (mover && mover->m_Driver == nullptr) mover->SetDriver(new AIVehicleDriver(mover));
    AIGameRaceBrain::reset();
}

void AIGameRaceBrain::reset() {
    AIRaceBrain::reset();
    // Must follow the base reset, which has just set the race mode. The limits below replace the
    // base's values too; the off-course limit becomes 2 instead of 2.7.
    if (mover) mover->SetControlMode(kChaseMode);
    useAlternateBounds = 1;
    desiredSpeed = cruiseSpeed = 500.0f;
    offCourseLimitSq = 4.0f;
    arrivalSpeed = 0.9f;
    chaseTarget.Set(nullptr);
    minChaseSpeed = MIN_CHASE_SPEED;
    chaseSpeed = 0.0f;
}

// The cast holds because setChaseTarget() accepts only vehicles.
VehicleMover* AIGameRaceBrain::getChaseTarget() const { return static_cast<VehicleMover*>(chaseTarget.Get()); }

void AIGameRaceBrain::setChaseTarget(VehicleMover* target) { chaseTarget.Set(target); }

void AIGameRaceBrain::clearChaseTarget() {
    chaseTarget.Set(nullptr);
    // The pin belongs to the old target, so it is dropped with it. setChaseTarget() leaves the pin
    // as it is.
    targetGatePinned = 0;
}

void AIGameRaceBrain::chaseUpdate() {
    VehicleMover* v = mover;
    VehicleMover* target = getChaseTarget();
    // Without a target only the land collisions are kept on; the route upkeep is skipped, and
    // chaseThink() returns early as well.
    if (target == nullptr) {
        v->EnableLandCollisions();
        return;
    }
    // The offset and the leader are set first, so that the common upkeep runs with this step's
    // values.
    updateChaseOffset();
    setLeader(target);
    updateCommon();
    if (!PathEnabled(route.paths[0])) return;
    if (v->m_PhysicsLevel == 0) {
        currentGate = -1;
    } else {
        v->EnableLandCollisions();
    }
}

void AIGameRaceBrain::update() {
    if (mover == nullptr || mover->m_ControlMode == VehicleMover::CONTROL_PARKED) return;
    chaseUpdate();
}

void AIGameRaceBrain::think() {
    VehicleMover* v = mover;
    if (v == nullptr) return;
    // Set before the target is checked, so it holds without a target too.
    v->m_AiParams.Set(AIParams::DRIVING_STYLE_4, 1.0f);
    chaseThink();
}

void AIGameRaceBrain::chaseThink() {
    VehicleMover* v = mover;
    if (v->m_ControlMode == VehicleMover::CONTROL_PARKED || getChaseTarget() == nullptr ||
        !PathEnabled(route.paths[0])) {
        return;
    }
    if (v->m_PhysicsLevel == 0) {
        currentGate = -1;
        return;
    }
    // Unlike the plain race think, this one runs the route helper without asking raceHelperActive
    // and has no crash lift-off.
    checkOffCourse();
    updateGates();
    checkTargetBehind();
    setGateWindows();
    computeTurningCircles();
    if (routeHelper) {
        routeHelper->gatherNearby();
        routeHelper->applyToGates();
    }
    narrowCornerWindows();
    // Refreshed just before the aim step, because pinTargetGate() gives its gate the chase speed
    // worked out here.
    updateChaseOffset();
    aimStep();
    if (isReversing()) {
        computeReverseRacingPath();
    } else {
        buildRaceLookAhead();
    }
}

void AIGameRaceBrain::updateChaseOffset() {
    const VehicleMover* v = mover;
    const VehicleMover* t = getChaseTarget();
    if (v == nullptr || t == nullptr) return;
    // The chaser's position is taken in the target's axes: x to its right, z ahead of it.
    const Vec3 d = MoverPosition(v) - MoverPosition(t);
    const float x = d.Dot(MoverRight(t));
    const float z = d.Dot(MoverForward(t));
    float side = 0.0f;
    // From 5 behind and further back, the aim goes to the side the chaser is already on; nearer or
    // ahead, it stays in line with the target.
    if (z <= -5.0f) side = x > 0.0f ? 1.0f : -1.0f;
    const float own = v->m_Speed;
    float targetSpeed = t->m_Speed;
    // A slow chaser aims a short way ahead in proportion to its speed, for example 7.5 at speed
    // 10; from minChaseSpeed on the distance starts at 30.
    float distance = own < minChaseSpeed ? own * 0.75f : 30.0f;
    float closingSpeed = targetSpeed;
    if (own > 1.0f) {
        const Vec3 a = FlatUnit(v->m_LinearVelocity), b = FlatUnit(t->m_LinearVelocity);
        // Headings more than about 136 degrees apart count as oncoming. The negative speed then
        // makes the extra distance below zero.
        if (a.x * b.x + a.z * b.z < -0.72f) closingSpeed = -closingSpeed;
    }
    // A faster target is led by ten times the speed difference, at most 200. With own speed 20 and
    // target speed 26 the distance is 30 + 60 = 90.
    distance += std::min(std::max(closingSpeed - own, 0.0f) * 10.0f, 200.0f);
    followOffset = Vec3{side, 0.0f, distance};
    chaseSpeed = std::max(targetSpeed, minChaseSpeed);
    if (chaseSpeed < 100.0f) chaseSpeed = 100.0f;
    // Alongside or ahead, a chaser faster than 95 percent of the target's speed drops to that 95
    // percent, so the target comes up to it. This overrides the floor of 100: a target at 20 and a
    // chaser at 19.5 give 19.
    if (distance > 0.0f && side == 0.0f && 0.95f * targetSpeed < own) chaseSpeed = 0.95f * targetSpeed;
}

int32_t AIGameRaceBrain::gateReaching(const LandPath* path, float distance) const {
    return gateAtDistance(path, distance);
}

void AIGameRaceBrain::pinTargetGate() {
    const VehicleMover* t = getChaseTarget();
    if (t == nullptr) return;
    const Vec3 d = MoverPosition(t) - MoverPosition(mover);
    // Beyond 50, measured flat, the pin is released, and this function does not set it again.
    if (FlatLength(d) > 50.0f) targetGatePinned = 0;
    const PathCursor* c = t->m_CurrentPathCursor;
    if (targetPath == nullptr || !targetGatePinned || c == nullptr || c->m_Path == nullptr) return;
    BrainGate* g = gateAt(gateReaching(c->m_Path, c->m_Position.distance));
    if (g == nullptr) return;
    // Half the vehicle's width plus the lane tolerance is kept from both gate edges; without a
    // known box there is no margin.
    const float margin = mover->m_Ai.hasBox ? std::fabs(mover->m_Ai.boxMin.x) + laneTolerance : 0.0f;
    float lo = 0.0f, hi = 0.0f;
    BrainGate::MarginWindow(g->lo, g->hi, margin, &lo, &hi);
    // The target's offset is measured along its path, so a gate laid against the path needs the
    // opposite sign: 1.5 becomes -1.5 when Direction() is -1.
    const float offset = ClampFloat(c->m_Position.offset * static_cast<float>(g->Direction()), lo, hi);
    // Closing the window to a single value holds the gate in place, since smoothRacingLine()
    // clamps every target to its window. The pin therefore has to come after the windows are set
    // and before the smoothing.
    g->target = g->windowLo = g->windowHi = offset;
    g->speed = chaseSpeed;
}

void AIGameRaceBrain::checkTargetBehind() {
    const VehicleMover* t = getChaseTarget();
    const PathCursor* c = t ? t->m_CurrentPathCursor : nullptr;
    AIPathFollow& plan = pathFollow;
    if (route.paths[0] == nullptr || c == nullptr || c->m_Path == nullptr || plan.routeCount <= 0) return;
    const int32_t last = plan.routeCount - 1;
    const int32_t targetDir = c->m_Direction < 0 ? -1 : 1;
    // The route is turned only when the target is on the plan's last path and runs against the
    // plan's direction there.
    if (AIPathFollow::getPath(plan.routePaths[last]) != c->m_Path) return;
    if ((plan.routeDirs[last] < 0 ? -1 : 1) == targetDir) return;
    const float along = static_cast<float>(targetDir) * c->m_FollowerValue;
    if (along <= 2.0f) return;
    // The clamp also covers a routeIndex of -1, which stands for no current entry.
    const int32_t index = std::clamp(plan.routeIndex, 0, last);
    route.directions[0] = static_cast<int16_t>(-plan.routeDirs[index]);
    // Cuts the look-ahead to one entry at speed zero, so that points laid for the old direction
    // are not kept. The look-ahead step later in the same think may fill the list again.
    LookAheadList& list = mover->m_Ai.lookAhead;
    list.count = 1;
    list.speeds[0] = 0.0f;
}

void AIGameRaceBrain::dropStaleGates() {
    int32_t k = 0;
    // Walks the gates and the route side by side. Each gate must lie on the current route path or
    // on the next one, in which case k moves on; a route path without a gate therefore counts as a
    // mismatch.
    for (int32_t i = std::max(currentGate, 0); i < ringSize; ++i) {
        const BrainGate* g = gateAt(i);
        if (g == nullptr) break;
        if (g->path == route.paths[k]) continue;
        if (k + 1 < ROUTE && g->path != nullptr && g->path == route.paths[k + 1]) {
            ++k;
            continue;
        }
        // A mismatch far enough ahead costs only the tail, a near one the whole ring. With route
        // A, B and gates A, A, B, B, C the stray gate is at 4 and truncateGates(4) is called; at 2
        // all gates would go.
        if (i >= 4) {
            truncateGates(i);
        } else {
            clearGates();
        }
        return;
    }
    // The ring ran out: a target on the own path going the other way means the gates
    // face the wrong way.
    const VehicleMover* t = getChaseTarget();
    const PathCursor* own = mover ? mover->m_CurrentPathCursor : nullptr;
    const PathCursor* theirs = t ? t->m_CurrentPathCursor : nullptr;
    // The walk above compares paths without their directions, so it cannot notice this case.
    if (own && theirs && own->m_Path && own->m_Path == theirs->m_Path &&
        (own->m_Direction < 0) != (theirs->m_Direction < 0)) {
        clearGates();
    }
}
