// The chase and biker brains: throttle rule, approach with arrival shaping, aiming at
// the target's line, spins and re-placing, and the biker's alongside ride.

#include "actors/ai/GSAIBrain.h"

#include "actors/ai/AIMoverAxes.h"
#include "actors/ai/AIMath.h"
#include "shell/GameClock.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"
#include "world/movers/CollisionGeometry.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"
#include "world/paths/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// This stands in when there is no vehicle, or one with neither an AI box nor collision geometry.
constexpr float kDefaultFront = 2.5f;

Vec3 Up(const VehicleMover* v) { return Vec3{v->GetMatrix().m[4], v->GetMatrix().m[5], v->GetMatrix().m[6]}; }

// A vector of no length comes back as zero, not as a division by zero, so its dot products with a
// standing vehicle's velocity are plain 0.
Vec3 Unit(const Vec3& v) {
    const float l = v.Length();
    return l > 0.0f ? v * (1.0f / l) : Vec3{0.0f, 0.0f, 0.0f};
}

// A position in a vehicle's frame: x right, y up, z forward.
Vec3 Local(const VehicleMover* frame, const Vec3& p) {
    const Vec3 d = p - MoverPosition(frame);
    return Vec3{d.Dot(MoverRight(frame)), d.Dot(Up(frame)), d.Dot(MoverForward(frame))};
}

// The square is kept to save a root, so callers compare it with squared metres: 225 is 15 m, 1600
// is 40 m, 8100 is 90 m.
float DistanceSquared(const VehicleMover* a, const VehicleMover* b) {
    const Vec3 d = MoverPosition(a) - MoverPosition(b);
    return d.Dot(d);
}

} // namespace

float VehicleFrontExtent(const VehicleMover* v) {
    if (v == nullptr) return kDefaultFront;
    if (v->m_Ai.hasBox) return v->m_Ai.boxMax.z;
    return v->m_Geometry ? v->m_Geometry->GetBoundsMax().z : kDefaultFront;
}

// ---- GSAIBrain ----------------------------------------------------------------------------------------

GSAIBrain::GSAIBrain(VehicleMover* vehicle) : AIGameRaceBrain(vehicle) {
    // The reset leaves chaseBias and spinEnabled alone, so these are set here and keep whatever a
    // subclass or setChaseBias later gives them.
    GSAIBrain::reset();
    chaseBias = Vec3{0.0f, 0.0f, 0.0f};
    targetGatePinned = 1;
    spinEnabled = 1;
    cornerGateCount = 2;
}

GSAIBrain::~GSAIBrain() {
    if (mover) mover->m_DisableSkids = 1;
}

void GSAIBrain::reset() {
    AIGameRaceBrain::reset();
    // A negative value means that a timer is not running; zero would still count as holding.
    spinLockTime = holdTime = -1.0f;
    lastSpinTime = 0;
    spinState = 0;
    spinPlanDir = 0;
    gentleThrottle = 0;
    if (mover) mover->m_DisableSkids = 0;
}

void GSAIBrain::thinkCommon() {
    // The flag is raised afresh each step before the chase update, because approachTarget only
    // ever lowers it.
    spinLockAllowed = true;
    if (mover->m_ControlMode != VehicleMover::CONTROL_PARKED) chaseUpdate();
}

void GSAIBrain::think() {
    VehicleMover* v = mover;
    if (v == nullptr) return;
    thinkCommon();
    const VehicleMover* target = getChaseTarget();
    // Without a target the distance is made huge, which selects the far case below: reversing
    // allowed and no easing of the throttle.
    const float d2 = target ? DistanceSquared(v, target) : 1e20f;
    if (d2 < 1600.0f) {
        neverReverse = 1;
        throttleRule(d2 < 225.0f ? 3 : 1);
    } else {
        neverReverse = 0;
        throttleRule(0);
    }
    AIGameRaceBrain::think();
    // throttleRule counts holdTime down earlier in the step, so the normal limit returns in the
    // very step in which the hold runs out. While either timer runs the limit is forced to zero
    // after the base think.
    if (spinLockTime < 0.0f && holdTime < 0.0f) {
        v->ApplySpeedLimit();
    } else {
        v->m_CurrentSpeedLimit = 0.0f;
        spinLockTime -= g_StepTime;
    }
}

// Each unit of n takes a tenth off the full throttle: n = 3 gives 0.7 and n = 1 gives 0.9. During
// a hold the cap is 0, but it reaches m_MaxThrottle only with gentleThrottle on; otherwise the
// hold works through the zero speed limit alone.
void GSAIBrain::throttleRule(int32_t n) {
    VehicleMover* v = mover;
    float cap = 1.0f;
    if (holdTime >= 0.0f) {
        v->m_CurrentSpeedLimit = 0.0f;
        holdTime -= g_StepTime;
        cap = 0.0f;
    }
    if (gentleThrottle) v->m_MaxThrottle = std::min(cap, 1.0f - 0.1f * static_cast<float>(n));
}

float GSAIBrain::gapToTarget(const Vec3& offset, const Vec3&) const { return offset.Length(); }

void GSAIBrain::shapeArrival(float z, float aimDistance) {
    const VehicleMover* t = getChaseTarget();
    const float targetSpeed = t ? t->m_Speed : 0.0f;
    // The ramp is 0.9 m long for each m/s of closing speed, and at least 30 m, so a fast chaser
    // starts slowing earlier.
    const float m = std::max((mover->m_Speed - targetSpeed) * 0.9f, 30.0f);
    if (z <= aimDistance - (m + 5.0f)) {
        arrivalSpeed = std::max(100.0f, targetSpeed);
    } else if (z <= aimDistance - 5.0f) {
        // The speed falls in a straight line from 100 to the target's. With a target at 20 m/s,
        // aimDistance 8 and m = 30, the ramp runs from z = -27 to z = 3, and at z = -12 the share
        // is 0.5 and the speed 60.
        const float share = (z - (aimDistance - (m + 5.0f))) / m;
        arrivalSpeed = 100.0f + (targetSpeed - 100.0f) * share;
    } else {
        arrivalSpeed = targetSpeed;
        if (targetSpeed >= 5.0f) {
            // Past the aim by more than 10 m, each further metre takes off 1 m/s so that the
            // target catches up: 15 m past it, a target at 20 m/s gives 15.
            if (z > aimDistance + 10.0f) arrivalSpeed = std::max(targetSpeed - (z - aimDistance - 10.0f), 0.0f);
        } else if (std::fabs(z - aimDistance) > 5.0f) {
            arrivalSpeed = 5.0f;
        }
    }
}

// Turns the chaser's place in the target's frame into followOffset and arrivalSpeed, and may start
// a spin lock. The aim point moves ahead with the gap and with the speed the chaser lacks.
void GSAIBrain::approachTarget(float aimDistance, float sideOffset, float lagGain) {
    VehicleMover* v = mover;
    const VehicleMover* t = getChaseTarget();
    if (v == nullptr || t == nullptr) return;
    const Vec3 offset = MoverPosition(v) - MoverPosition(t);
    const Vec3 local = Local(t, MoverPosition(v));
    const float z = local.z;
    const float base = aimDistance + chaseBias.z;
    const float gap = gapToTarget(offset, local);
    // The gap is measured to the aim point, not to the target. With a base of 8 m, a chaser 20 m
    // behind has e = 28 and one 20 m ahead has e = 12.
    const float e = z <= 0.0f ? std::fabs(gap + base) : std::fabs(gap - base);

    const float targetSpeed = t->m_Speed;
    // Below 1 m/s the velocity gives no dependable direction, so the target's heading is used
    // instead.
    const Vec3 u = targetSpeed < 1.0f ? MoverForward(t) : Unit(t->m_LinearVelocity);
    Vec3 f = MoverForward(v);
    if (isReversing()) f = f * -1.0f;
    const float facing = f.Dot(u);
    // The speed is signed by whether the chaser travels with or against the target, so an oncoming
    // chaser at 20 m/s lacks 40 against a target at 20.
    const float s = facing < 0.0f ? -v->m_Speed : v->m_Speed;
    const Vec3 toTarget = Unit(MoverPosition(t) - MoverPosition(v));
    float lag = 0.0f;
    if (toTarget.Dot(u) > 0.0f || s >= 0.0f) {
        lag = targetSpeed - s;
    } else {
        lag = targetSpeed >= 4.0f ? targetSpeed : 0.0f;
    }
    lag = std::max(lag, 0.0f);
    // With e = 28, a lag of 5, a gain of 6 and a base of 8, the aim is 7 + 30 + 8 = 45 m ahead.
    // The cap of 100 applies before the base is added.
    const float aim = std::min(e * 0.25f + lag * lagGain, 100.0f) + base;
    if (facing < 0.71f) spinLockAllowed = false;

    float sideways = chaseBias.x;
    // From 16 m behind up to 10 m short of the aim, the chaser passes on the side it is already
    // on, which replaces the sideways bias; dead centre counts as left.
    if (z > -16.0f && z < aim - 10.0f) sideways = local.x <= 0.0f ? -sideOffset : sideOffset;
    followOffset = Vec3{sideways, 0.0f, aim};
    shapeArrival(z, aim);

    if (!spinEnabled || spinLockTime >= 0.0f || !spinLockAllowed) return;
    const PathCursor* c = v->m_CurrentPathCursor;
    if (c == nullptr || !PathEnabled(c->m_Path)) return;
    const float depth = VehicleFrontExtent(t);
    // The gap and lag terms add nothing negative, so the aim can be this small only when base is
    // at most 1.9. With the 8 m of this class's own updateChaseOffset that takes a chaseBias.z of
    // -6.1 or less.
    if (std::fabs(aim) > 1.9f || z < 3.0f || z > depth + base + 22.0f) return;
    // The target must lie within 30 degrees of straight behind the chaser (the cosine of 150
    // degrees is -0.866).
    if (toTarget.Dot(MoverForward(v)) > -0.866f) return;
    const PathGeometry* g = c->m_Path->GetGeometry();
    if (g == nullptr || g->GetPointCount() < 2) return;
    // The index stops at the last but one point, since the segment also reads the point after it.
    const int32_t i = std::clamp<int32_t>(c->m_Point, 0, g->GetPointCount() - 2);
    const Vec3 along = FlatUnit(g->centre[static_cast<size_t>(i) + 1] - g->centre[static_cast<size_t>(i)]);
    // The chaser must also point along the road, either way, within 30 degrees. The timer then
    // makes think hold the speed limit at zero.
    if (std::fabs(along.Dot(MoverForward(v))) >= 0.866f) spinLockTime = SPIN_LOCK_TIME;
}

int32_t GSAIBrain::targetAimGate(int32_t maxAhead, int32_t examine, float* offset) const {
    const VehicleMover* t = getChaseTarget();
    const PathCursor* c = t ? t->m_CurrentPathCursor : nullptr;
    if (targetPath == nullptr || c == nullptr || c->m_Path == nullptr || currentGate < 0) return -1;
    int32_t at = gateReaching(c->m_Path, c->m_Position.distance);
    if (at < 0) return -1;
    // A target level with or behind the current gate is aimed at through the next one: with
    // currentGate 4, a result of 3 becomes 5.
    if (at <= currentGate) at = currentGate + 1;
    if (at - currentGate > maxAhead) return -1;
    const int32_t count = examine < 0 ? 6 : examine;
    // The look starts at the current gate itself and ends early, without refusing, where the ring
    // runs out.
    for (int32_t i = 0; i < count; ++i) {
        const BrainGate* g = gateAt(currentGate + i);
        if (g == nullptr) break;
        if (g->extra > 0.0f) return -1;
    }
    const BrainGate* g = gateAt(at);
    if (g == nullptr) return -1;
    *offset = c->m_Position.offset * static_cast<float>(g->Direction());
    return at;
}

void GSAIBrain::aimAtTarget(int32_t maxAhead, int32_t examine) {
    float offset = 0.0f;
    const int32_t at = targetAimGate(maxAhead, examine, &offset);
    BrainGate* g = gateAt(at);
    if (g == nullptr) return;
    // With two or more gates still to go, a spinning brain shifts only the gate before the
    // target's and leaves the windows as they are.
    if (spinEnabled && at - currentGate >= 2) {
        if (BrainGate* before = gateAt(at - 1)) {
            before->target = ClampFloat(offset - chaseBias.x, before->windowLo, before->windowHi);
        }
        return;
    }
    // Gate offsets grow towards the target's left.
    const float aim = ClampFloat(offset - sideOfTarget(), g->windowLo, g->windowHi);
    g->target = g->previousTarget = aim;
    // The window shrinks to 1.5 m either side of the aim but never widens: -5 to 5 with an aim of
    // 4.5 becomes 3 to 5. The aim was clamped into the old window first, so the two ends cannot
    // cross.
    g->windowLo = std::max(g->windowLo, aim - 1.5f);
    g->windowHi = std::min(g->windowHi, aim + 1.5f);
    // The line is carried on through the later gates, each clamp feeding the next. An aim of 4.5
    // meeting a window of -3 to 3 becomes 3 and stays 3 after it, even where the road widens
    // again.
    float previous = aim;
    for (int32_t p = at + 1; BrainGate* n = gateAt(p); ++p) {
        previous = ClampFloat(previous, n->windowLo, n->windowHi);
        n->target = n->previousTarget = previous;
    }
}

float GSAIBrain::windowExcess() const {
    const BrainGate* g = gateAt(currentGate);
    // With no gate the excess is 100, which is over the 5 m limit in turnAround and so keeps it
    // from acting.
    if (g == nullptr) return 100.0f;
    const VehicleMover* v = mover;
    for (const PathCursor& c : v->m_PathCursors) {
        if (c.m_Path == nullptr) continue;
        // A cursor on a disabled path or beyond either end of its path makes the vehicle count as
        // inside the window.
        if (!PathEnabled(c.m_Path) || c.m_Position.distance < 0.0f || c.m_Position.distance > c.m_Path->m_Length) return 0.0f;
    }
    const float across = (MoverPosition(v) - g->centre).Dot(g->across);
    if (across < g->windowLo) return g->windowLo - across;
    if (across > g->windowHi) return across - g->windowHi;
    return 0.0f;
}

int32_t GSAIBrain::turnAround(PathCursor* cursor) {
    VehicleMover* v = mover;
    VehicleMover* t = getChaseTarget();
    if (t == nullptr || v == nullptr || windowExcess() > 5.0f) return 0;
    const float d2 = DistanceSquared(v, t);
    const Vec3 fv = FlatUnit(MoverForward(v)), ft = FlatUnit(MoverForward(t));
    // This is the cosine between the two flat headings; beyond 0.866 in size they are within 30
    // degrees of parallel, the same way or opposed.
    const float headings = fv.x * ft.x + fv.z * ft.z;
    const bool ahead = Local(t, MoverPosition(v)).z > 0.0f;

    // Far from the target along its line: back onto the road facing the plan's way.
    if (d2 > 4900.0f && std::fabs(headings) > 0.866f &&
        (!ahead || (std::fabs(headings) > 0.9f && d2 > 12000.0f))) {
        // Another vehicle at this spot prevents the re-placing, but the target itself does not.
        // When prevented, control falls through to the spin.
        const Mover* near = v->FindOverlappingVehicle(MoverPosition(v), 3.0f);
        if ((near == nullptr || near == t) && cursor && cursor->m_Path) {
            if (PathEnabled(cursor->m_Path)) {
                const int32_t dir = route.directions[0] < 0 ? -1 : 1;
                v->PlaceOnPath(cursor->m_Path, cursor->m_Position, dir, false);
                // The gates were planned for the old pose, so they go before the vehicle sets off
                // again: at 20 m/s when behind the target, at 5 when ahead so that the target can
                // close up.
                clearGates();
                v->SetLinearVelocity(MoverForward(v) * (ahead ? 5.0f : 20.0f));
            } else {
                cursor->m_Direction = static_cast<int16_t>(-cursor->m_Direction);
            }
            return 0;
        }
    }

    // A spin: a burst of yaw that turns a fast chaser facing the wrong way.
    const int32_t now = static_cast<int32_t>(g_GameTimeMs);
    // A spin already under way skips the starting tests and goes on until the conditions further
    // down fail.
    bool allowed = spinState != 0;
    if (!allowed) {
        spinPlanDir = route.directions[0];
        const AIWaypoint* w = pathFollow.currentWaypoint();
        if (v->m_Speed >= 6.22f && now - lastSpinTime > SPIN_GAP_MS && d2 <= 8100.0f && w != nullptr) {
            allowed = true;
            // Within 50 m of a valid waypoint, no spin starts while both vehicles move within 60
            // degrees of the same direction.
            const Vec3 dw = w->world - MoverPosition(v);
            if (w->positionValid && dw.Dot(dw) < 2500.0f &&
                Unit(v->m_LinearVelocity).Dot(Unit(t->m_LinearVelocity)) > 0.5f) {
                allowed = false;
            }
            if (allowed) {
                const Mover* near = v->FindOverlappingVehicle(MoverPosition(v), 3.0f);
                allowed = near == nullptr || near == t;
            }
        }
    }
    const float forwardSpeed = v->m_LinearVelocity.Dot(MoverForward(v));
    if (allowed && g_GameTimeSeconds - v->m_LastHitTime > 1.0f && forwardSpeed > 0.0f &&
        spinPlanDir == route.directions[0] && !isReversing()) {
        // The time is renewed on every spinning step, so the 4 s gap runs from the end of a spin,
        // not from its start.
        lastSpinTime = now;
        const float yaw = v->m_AngularVelocity.y;
        float toGate = 1.0f;
        if (const BrainGate* next = gateAt(currentGate + 1)) toGate = std::fabs(fv.Dot(FlatUnit(next->centre - MoverPosition(v))));
        // Until yaw reaches 15 the first factor is 1, and only then does the direction of the next
        // gate lower it. At 20 m/s the rate is 1.2 * 3.138, about 3.77.
        const float rate = std::max(toGate, yaw >= 15.0f ? 0.5f : 1.0f) * (std::fabs(v->m_Speed) * 0.01f + 1.0f) * 3.138f;
        // The side is chosen once and kept for the whole spin; choosing again each step could
        // reverse it midway.
        if (spinState == 0) {
            const BrainGate* g = gateAt(currentGate);
            spinState = ((g && g->target >= 0.0f) || yaw >= 0.75f) ? 1 : -1;
        }
        const float wanted = rate * static_cast<float>(spinState);
        // Yaw is only pushed up to the wanted rate; a vehicle already turning faster that way is
        // not slowed.
        if ((spinState > 0 && yaw < wanted) || (spinState < 0 && yaw > wanted)) {
            v->SetAngularVelocity(Vec3{v->m_AngularVelocity.x, wanted, v->m_AngularVelocity.z});
        }
    } else {
        spinState = 0;
    }
    return AIGameRaceBrain::turnAround(cursor);
}

// ---- GSBikerBrain -------------------------------------------------------------------------------------

GSBikerBrain::GSBikerBrain(VehicleMover* vehicle) : GSAIBrain(vehicle) {
    // The base constructor has just switched spins on, so this must follow it. It also makes
    // aimAtTarget pin the target's gate however far ahead that is.
    spinEnabled = 0;
    alongside = 0;
}

void GSBikerBrain::reset() {
    GSAIBrain::reset();
    alongside = 0;
}

// This goes past GSAIBrain::think straight to the race brain, so the throttle rule and the hold
// and spin timers do not run for a biker.
void GSBikerBrain::think() {
    VehicleMover* v = mover;
    if (v == nullptr) return;
    thinkCommon();
    neverReverse = alongside;
    AIGameRaceBrain::think();
    const VehicleMover* t = getChaseTarget();
    if (t && t->m_Health <= 0.0f) arrivalSpeed = 0.0f;
}

bool GSBikerBrain::testAlongside() {
    alongside = 0;
    const VehicleMover* t = getChaseTarget();
    if (t == nullptr || Land::FindActiveRegion(10, -1) != nullptr) return false;
    const Vec3 local = Local(t, MoverPosition(mover));
    // The target's front extent is mirrored to mark its tail, and s is the distance behind that.
    // With an extent of 5 m, the bike is alongside for z from -11.5 to -3.5.
    const float s = -(local.z + VehicleFrontExtent(t));
    if (s >= -1.5f && s <= 6.5f && std::fabs(local.x) <= 2.9f) alongside = 1;
    return alongside != 0;
}

void GSBikerBrain::updateChaseOffset() {
    const VehicleMover* t = getChaseTarget();
    if (t == nullptr) return;
    // The aim lies behind the target's centre by its front extent less half a metre: -4.5 m for an
    // extent of 5, before lag and bias.
    approachTarget(0.5f - VehicleFrontExtent(t), 0.0f, 6.0f);
    arrivalSpeed *= 0.97f;
    // The floor of 2 m/s keeps the bike creeping up until the test finds it alongside.
    if (arrivalSpeed < 2.0f) arrivalSpeed = testAlongside() ? std::min(arrivalSpeed, t->m_LinearVelocity.z) : 2.0f;
}
