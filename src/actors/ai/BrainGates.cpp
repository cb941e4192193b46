// The brain's gate ring (one gate per path point ahead, each with the usable span of
// the road, a window, a lateral target and a speed) and the look-ahead list built from
// it for the driver.

#include "actors/ai/AIBrainHighLevel.h"

#include "actors/ai/AIMoverAxes.h"
#include "actors/ai/AIMath.h"
#include "vehicle/VehicleMover.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace {



// The gate's window from its span and the vehicle's margin, its target kept inside.
void NarrowToWindow(BrainGate* g, float margin) {
    // The full span goes in, not the earlier window. The target is clamped for good, though: a
    // wider window later does not bring its old value back.
    BrainGate::MarginWindow(g->lo, g->hi, margin, &g->windowLo, &g->windowHi);
    g->target = ClampFloat(g->target, g->windowLo, g->windowHi);
}

} // namespace

// ---- Ring ---------------------------------------------------------------------------------------------

int32_t AIBrainHighLevel::gateCount() const { return currentGate < 0 ? 0 : ringSize; }

BrainGate* AIBrainHighLevel::gateAt(int32_t position) {
    return const_cast<BrainGate*>(static_cast<const AIBrainHighLevel*>(this)->gateAt(position));
}

// Positions count from the ring's head, not from the array's start. While currentGate is negative
// the lookup gives null even if gates are stored, so it has to be set before gates are read back.
const BrainGate* AIBrainHighLevel::gateAt(int32_t position) const {
    if (currentGate < 0 || gates == nullptr || position < 0 || position >= ringSize || position >= gateArrayCount) {
        return nullptr;
    }
    int32_t slot = ringHead + position;
    // One subtraction is enough to wrap, as position is below the array size: with 10 slots and
    // the head at 8, position 3 is slot 1.
    if (slot >= gateArrayCount) slot -= gateArrayCount;
    return &gates[slot];
}

Vec3 AIBrainHighLevel::gatePoint(int32_t position) const {
    const BrainGate* g = gateAt(position);
    return g ? g->TargetPoint() : Vec3{0.0f, 0.0f, 0.0f};
}

// Takes the distance in the path's own coordinates, not in the direction of travel, and finds the
// first gate at or past it as travelled. With gates at 50, 40 and 30 going backwards, distance 42
// gives the one at 40. The search starts at position 1, so gate 0 is not reported.
int32_t AIBrainHighLevel::gateAtDistance(const LandPath* path, float distance) const {
    const PathGeometry* geo = path ? path->GetGeometry() : nullptr;
    if (geo == nullptr) return -1;
    for (int32_t i = 1; i < gateCount(); ++i) {
        const BrainGate* g = gateAt(i);
        if (g->path != path) continue;
        const int32_t point = g->Point();
        if (point >= static_cast<int32_t>(geo->distances.size())) continue;
        const float at = geo->distances[point];
        if (g->Direction() > 0 ? at >= distance : at <= distance) return i;
    }
    return -1;
}

// The slots keep their old contents; a currentGate of -1 is what marks the ring as unusable, and
// updateGates starts afresh from it.
void AIBrainHighLevel::clearGates() {
    ringHead = ringTail = 0;
    ringSize = 0;
    currentGate = -1;
    gatesBehind = 1;
}

// Keeps the gates before the position and drops the rest, so that appendNextGate can continue from
// the last one kept. currentGate is left as it is unless everything goes.
void AIBrainHighLevel::truncateGates(int32_t position) {
    if (position <= 0) {
        clearGates();
        return;
    }
    if (position >= ringSize) return;
    ringSize = position;
    ringTail = (ringHead + ringSize) % std::max(gateArrayCount, 1);
}

// Fails before it writes anything, so a failed call leaves the caller's gate untouched.
bool AIBrainHighLevel::buildGate(BrainGate* gate, LandPath* path, int32_t i, int32_t direction) const {
    const PathGeometry* g = path ? path->GetGeometry() : nullptr;
    if (g == nullptr || i < 0 || i >= g->GetPointCount() || i >= static_cast<int32_t>(g->negativeEdge.size()) ||
        i >= static_cast<int32_t>(g->positiveEdge.size())) {
        return false;
    }
    *gate = BrainGate{};
    const int32_t dir = direction < 0 ? -1 : 1;
    gate->path = path;
    gate->centre = g->centre[i];
    // The edges swap with the direction, so across runs from the same side as seen by the driver.
    // Offsets are measured from the centre along it, which makes lo negative and hi positive at
    // first.
    Vec3 start = dir > 0 ? g->negativeEdge[i] : g->positiveEdge[i];
    Vec3 end = dir > 0 ? g->positiveEdge[i] : g->negativeEdge[i];
    // One is added before the sign goes on so that point 0 can carry a direction too: it becomes 1
    // forwards and -1 backwards.
    gate->pointIndex = (i + 1) * dir;
    gate->lo = -(start - gate->centre).Length();
    gate->hi = (end - gate->centre).Length();
    Vec3 across = end - start;
    const float len = across.Length();
    gate->across = len > 0.0f ? across * (1.0f / len) : Vec3{0.0f, 0.0f, 0.0f};
    if (useAlternateBounds && i < static_cast<int32_t>(g->spare[0].size()) &&
        i < static_cast<int32_t>(g->spare[1].size())) {
        const float aLo = g->spare[0][i], aHi = g->spare[1][i];
        // Going backwards mirrors the span: bounds of -3 and 5 become -5 and 3.
        gate->lo = dir > 0 ? aLo : -aHi;
        gate->hi = dir > 0 ? aHi : -aLo;
    }
    // The brain's own bounds cut whichever span was chosen. This has to come before start and end
    // are computed, as both are placed from lo and hi.
    gate->lo = std::max(gate->lo, boundMin);
    gate->hi = std::min(gate->hi, boundMax);
    gate->start = gate->centre + gate->across * gate->lo;
    gate->end = gate->centre + gate->across * gate->hi;
    // The way of travel at the point, for the passing test.
    const int32_t n = g->GetPointCount();
    const Vec3 tangent =
        FlatUnit(g->centre[std::min(i + 1, n - 1)] - g->centre[std::max(i - 1, 0)]) * static_cast<float>(dir);
    Vec3 normal{gate->across.z, 0.0f, -gate->across.x};
    normal = FlatUnit(normal);
    // A perpendicular to the gate line can point either way; the tangent settles which one looks
    // forward. advancePassedGates relies on this sign, since a flipped normal would count gates
    // ahead as passed.
    if (normal.x * tangent.x + normal.z * tangent.z < 0.0f) normal = normal * -1.0f;
    gate->along = normal;
    gate->windowLo = gate->lo;
    gate->windowHi = gate->hi;
    return true;
}

// Carries the previous target straight on, square to its gate, to where it meets the new gate's
// line, so the lateral course runs on smoothly from gate to gate. The result is an offset from the
// new centre, held within its span: 4.2 with hi at 3 gives 3. Without a crossing the centre is
// used.
float AIBrainHighLevel::projectTarget(const BrainGate& previous, const BrainGate& gate) const {
    const Vec3 from = previous.TargetPoint();
    const Vec3 ahead{previous.across.z, 0.0f, -previous.across.x};
    float t2 = 0.0f;
    if (!intersectLines(from, ahead, gate.centre, gate.across, nullptr, nullptr, &t2)) return 0.0f;
    return ClampFloat(t2, gate.lo, gate.hi);
}

bool AIBrainHighLevel::addFirstGate() {
    LandPath* path = route.paths[0];
    if (!PathEnabled(path) || gates == nullptr || gateArrayCount == 0) {
        currentGate = -1;
        return false;
    }
    const PathCursor* cursor = mover ? mover->m_CurrentPathCursor : nullptr;
    const int32_t dir = route.directions[0] < 0 ? -1 : 1;
    int32_t point = cursor ? cursor->m_Point : 0;
    // The cursor's point is the lower end of its segment. Going backwards the upper end lies
    // behind the vehicle, so the ring starts there: at point 6 it begins with 7 and then 6, while
    // going forwards it begins with 6 and then 7.
    if (dir < 0 && point + 1 < path->GetPointCount()) ++point;
    if (ringSize >= gateArrayCount) return false;
    BrainGate* gate = &gates[ringTail];
    if (!buildGate(gate, path, point, dir)) {
        currentGate = -1;
        return false;
    }
    // The cursor's direction turns the path offset into one in the direction of travel. It is not
    // clamped here; updateGates does that when it narrows the windows.
    gate->target = cursor ? static_cast<float>(cursor->m_Direction) * cursor->m_Position.offset : 0.0f;
    gate->speed = desiredSpeed;
    ringTail = (ringTail + 1) % gateArrayCount;
    ++ringSize;
    return true;
}

// Adds one gate a point further than the last, moving on to the next route path at the end of the
// current one. False means the ring is full or the route gives no further gate, which ends the
// filling loop in updateGates.
bool AIBrainHighLevel::appendNextGate() {
    if (gates == nullptr || ringSize >= gateArrayCount) return false;
    LandPath* path = nullptr;
    int32_t point = 0, dir = 1;
    const BrainGate* last = ringSize > 0 ? gateAt(ringSize - 1) : nullptr;
    if (last) {
        path = last->path;
        point = last->Point();
        dir = last->Direction();
    } else {
        const PathCursor* cursor = mover ? mover->m_CurrentPathCursor : nullptr;
        path = route.paths[0];
        dir = route.directions[0] < 0 ? -1 : 1;
        point = cursor ? cursor->m_Point : 0;
        if (path && dir < 0 && point + 1 < path->GetPointCount()) ++point;
    }
    if (path == nullptr) return false;
    int32_t k = -1;
    // The first entry with this path wins, and the search stops at a path that is not enabled.
    for (int32_t e = 0; e < ROUTE; ++e) {
        if (route.paths[e] == path) {
            k = e;
            break;
        }
        if (e + 1 >= ROUTE || !PathEnabled(route.paths[e + 1])) break;
    }
    if (k < 0) return false;
    int32_t next = point + dir;
    if (next < 0 || next >= path->GetPointCount()) {
        if (k + 1 >= ROUTE || route.paths[k + 1] == nullptr) return false;
        path = route.paths[k + 1];
        dir = route.directions[k + 1] < 0 ? -1 : 1;
        // Enters the new path at its second point as travelled, so no gate stands on its entry
        // point right after the one at the old path's end. With 10 points that is index 1 forwards
        // or 8 backwards.
        next = dir > 0 ? 1 : path->GetPointCount() - 2;
    }
    if (!PathEnabled(path)) return false;
    BrainGate* gate = &gates[ringTail];
    // Built aside first, so the ring changes only once the gate is complete.
    BrainGate built;
    if (!buildGate(&built, path, next, dir)) return false;
    if (last) {
        built.target = projectTarget(*last, built);
    } else {
        const PathCursor* cursor = mover ? mover->m_CurrentPathCursor : nullptr;
        built.target = cursor ? ClampFloat(static_cast<float>(cursor->m_Direction) * cursor->m_Position.offset,
                                           built.lo, built.hi)
                              : 0.0f;
    }
    built.speed = desiredSpeed;
    *gate = built;
    ringTail = (ringTail + 1) % gateArrayCount;
    ++ringSize;
    return true;
}

// Counts the gates the vehicle has crossed and frees the slots of those no longer needed. True
// means that the ring is empty and has to be started again.
bool AIBrainHighLevel::advancePassedGates() {
    if (currentGate < 0) {
        ringHead = ringTail = ringSize = 0;
        return true;
    }
    const Vec3 p = mover ? MoverPosition(mover) : Vec3{0.0f, 0.0f, 0.0f};
    int32_t passed = 0;
    for (int32_t i = currentGate; i < ringSize; ++i) {
        const BrainGate* g = gateAt(i);
        const Vec3 off = p - g->start;
        // The vehicle has passed a gate once it is in front of the gate's line. Counting stops at
        // the first gate not passed, so a later one on a winding road is not taken too early.
        if (off.x * g->along.x + off.z * g->along.z > 0.0f) {
            ++passed;
        } else {
            break;
        }
    }
    const int32_t moved = currentGate + passed;
    if (moved <= gatesBehind) {
        currentGate = moved;
        return false;
    }
    // Up to gatesBehind passed gates stay in the ring. With one kept, currentGate 1 and two more
    // passed, moved is 3: two gates go and currentGate stays 1.
    const int32_t remove = moved - gatesBehind;
    currentGate = gatesBehind;
    ringHead = (ringHead + remove) % std::max(gateArrayCount, 1);
    ringSize -= remove;
    if (ringSize <= 0) {
        ringSize = 0;
        ringHead = ringTail;
        return true;
    }
    return false;
}

// Compares the gates from the current one on with the route, stepping k to the next entry where
// the path changes. Gates already passed are not checked.
void AIBrainHighLevel::dropStaleGates() {
    int32_t k = 0;
    for (int32_t i = std::max(currentGate, 0); i < ringSize; ++i) {
        const BrainGate* g = gateAt(i);
        if (g == nullptr) break;
        const bool fits = g->path == route.paths[k] && g->Direction() == (route.directions[k] < 0 ? -1 : 1);
        if (fits) continue;
        const bool fitsNext = k + 1 < ROUTE && g->path == route.paths[k + 1] && g->path != nullptr &&
                              g->Direction() == (route.directions[k + 1] < 0 ? -1 : 1);
        if (fitsNext) {
            ++k;
            continue;
        }
        // With at least four good gates the ring keeps them and is refilled from there; with fewer
        // it is cleared and rebuilt from the cursor.
        if (i >= 4) {
            truncateGates(i);
        } else {
            clearGates();
        }
        return;
    }
}

float AIBrainHighLevel::windowMargin() const {
    if (mover == nullptr || !mover->m_Ai.hasBox) return -1.5f;
    return std::fabs(mover->m_Ai.boxMin.x) + laneTolerance;
}

// The order matters: passed gates go first to free slots, stale ones next so that new gates are
// not chained to an old route, and only then is the ring filled.
void AIBrainHighLevel::updateGates() {
    const bool emptied = advancePassedGates();
    dropStaleGates();
    // A full ring gains no gates, so its windows and targets stay as they are and only the speeds
    // are renewed.
    if (currentGate >= 0 && ringSize >= gateArrayCount && gateArrayCount > 0) {
        setGateSpeeds();
        return;
    }
    if (ringSize == 0) {
        if (!emptied && currentGate >= 0) {
            setGateSpeeds();
            return;
        }
        // Has to be non-negative before any gate is added, because appendNextGate reads the last
        // gate through gateAt.
        currentGate = 0;
        if (!addFirstGate()) return;
        appendNextGate();
    }
    while (ringSize < gateArrayCount && appendNextGate()) {
    }
    const float margin = windowMargin();
    for (int32_t i = 0; i < ringSize; ++i) NarrowToWindow(gateAt(i), margin);
    setGateSpeeds();
}

void AIBrainHighLevel::setGateWindows() {
    const float margin = windowMargin();
    for (int32_t i = 0; i < ringSize; ++i) {
        BrainGate* g = gateAt(i);
        if (g == nullptr) break;
        NarrowToWindow(g, margin);
        // Starts from the middle of the window: -1 to 3 gives 1.
        g->previousTarget = 0.5f * (g->windowLo + g->windowHi);
        g->extra = 0.0f;
    }
}

// Resets the speeds first, which also undoes the lowering buildLookAhead writes into the gates,
// then puts the arrival speed on gates past the final waypoint.
void AIBrainHighLevel::setGateSpeeds() {
    for (int32_t i = 0; i < ringSize; ++i) {
        if (BrainGate* g = gateAt(i)) g->speed = desiredSpeed;
    }
    // The arrival speed counts only when the current waypoint is the last one; a negative value
    // means there is none.
    const AIWaypoint* w = pathFollow.currentWaypoint();
    if (w == nullptr || pathFollow.waypointIndex != pathFollow.waypointCount - 1 || arrivalSpeed < 0.0f ||
        route.paths[0] == nullptr) {
        return;
    }
    LandPath* wPath = AIPathFollow::getPath(w->pathId);
    if (wPath == nullptr || (route.paths[0] != wPath && route.paths[1] != wPath)) return;
    int32_t d = 0;
    for (int32_t i = 0; i < pathFollow.routeCount && i < AIPathFollow::MAX_ROUTE; ++i) {
        if (pathFollow.routePaths[i] == w->pathId) d = pathFollow.routeDirs[i];
    }
    if (d == 0) return;
    const PathGeometry* geo = wPath->GetGeometry();
    bool beyond = false;
    for (int32_t i = 0; i < ringSize; ++i) {
        BrainGate* g = gateAt(i);
        if (!PathEnabled(g->path)) break;
        if (!beyond && g->path == wPath && geo) {
            const int32_t point = g->Point();
            const float at = point < static_cast<int32_t>(geo->distances.size()) ? geo->distances[point] : 0.0f;
            // Once set, beyond stays set, so gates on later paths slow down as well. With the
            // waypoint at 60 going forwards, a gate at 60 keeps its speed and one at 70 gets the
            // arrival speed.
            beyond = d > 0 ? at > w->position.distance : at < w->position.distance;
        }
        if (beyond) g->speed = arrivalSpeed;
    }
}

// Circle a pushes the lower window edge up and circle b pulls the upper one down, neither past the
// gate's target, so the target stays inside the window.
void AIBrainHighLevel::narrowCornerWindows() {
    if (!cornerWindowsValid || currentGate < 0 || gateCapacity <= 1) return;
    const AICircle a{Vec3{cornerCircleA[0], cornerCircleA[1], cornerCircleA[2]}, cornerCircleA[3]};
    const AICircle b{Vec3{cornerCircleB[0], cornerCircleB[1], cornerCircleB[2]}, cornerCircleB[3]};
    for (int32_t i = 1; i <= cornerGateCount; ++i) {
        BrainGate* g = gateAt(i);
        if (g == nullptr) break;
        const Vec3 from = g->centre + g->across * g->windowLo;
        // Both rays start at the window's original lower edge, so the base is kept for circle b
        // even after circle a has raised windowLo.
        const float base = g->windowLo;
        float t1 = 0.0f, t2 = 0.0f;
        const int32_t na = intersectRayCircle(a, from, g->across, &t1, &t2);
        if (na > 0) {
            // The far hit is where the gate line leaves the circle. From a base of -3, hits at 1
            // and 2.5 raise the edge to -0.5, or just to -1 if the target is there.
            const float t = na == 2 ? std::max(t1, t2) : t1;
            const float raised = base + t;
            if (raised > g->windowLo) g->windowLo = std::min(raised, g->target);
        }
        const int32_t nb = intersectRayCircle(b, from, g->across, &t1, &t2);
        if (nb > 0) {
            // Here the near hit counts, where the line enters the circle from the inside of the
            // window.
            const float t = nb == 2 ? std::min(t1, t2) : t1;
            const float lowered = base + t;
            if (lowered < g->windowHi) g->windowHi = std::max(lowered, g->target);
        }
    }
}

// Long vehicles may cut corners, as may those in the first lane of their direction and those with
// less than 0.7 throttle.
bool AIBrainHighLevel::mayCutCorners() {
    if (mover == nullptr) return false;
    if (mover->m_Ai.hasBox && mover->m_Ai.boxMax.z > 3.0f) return true;
    LandPath* path = route.paths[0];
    int32_t lo = 0, hi = 0;
    const int32_t dir = route.directions[0] < 0 ? -1 : 1;
    if (path && laneRange(path, dir, &lo, &hi)) {
        int32_t lane = route.lanes[0];
        if (lane < 0) lane = path->m_LaneCount - 1;
        // Lanes count from opposite ends for the two directions: with a range of 2 to 3, lane 3 is
        // position 0 backwards and lane 2 is position 0 forwards.
        const int32_t position = dir < 0 ? hi - lane : lane - lo;
        if (position == 0) return true;
    }
    return mover->m_Throttle < 0.7f;
}

void AIBrainHighLevel::checkOffCourse() {
    if (currentGate < gatesBehind || currentGate < 1 || mover == nullptr) return;
    const BrainGate* passed = gateAt(currentGate - 1);
    const BrainGate* next = gateAt(currentGate);
    if (passed == nullptr || next == nullptr) return;
    const Vec3 a = passed->TargetPoint(), b = next->TargetPoint(), p = MoverPosition(mover);
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float len2 = dx * dx + dz * dz;
    float distSq = (p.x - a.x) * (p.x - a.x) + (p.z - a.z) * (p.z - a.z);
    if (len2 > 0.0f) {
        // The squared cross product over the squared length is the squared distance to the line,
        // without a root. For a line from (0, 0) to (0, 10) and a vehicle at (2, 5), 400 / 100
        // gives 4. If both targets coincide, the distance to that point is used instead.
        const float cross = (p.x - a.x) * dz - (p.z - a.z) * dx;
        distSq = cross * cross / len2;
    }
    // The cursors here keep no deviation of their own: a present cursor counts as on it.
    if (distSq > offCourseLimitSq && mover->m_CurrentPathCursor && 0.0f < cursorDeviationLimit) invalidateGates();
}

// ---- Look-ahead ------------------------------------------------------------------------------------------

void AIBrainHighLevel::buildLookAhead() {
    if (mover == nullptr) return;
    LookAheadList& list = mover->m_Ai.lookAhead;
    const bool blocked = inTraffic && followBlocked;
    float running = blocked ? 0.0f : desiredSpeed;
    const float limit = mover->m_CurrentSpeedLimit;
    // A negative limit means no limit, while zero is a real one and stops the vehicle.
    if (limit > -0.0001f && limit < running) running = limit;
    for (int32_t i = std::max(currentGate, 0); i < ringSize; ++i) {
        BrainGate* g = gateAt(i);
        // The speed carried along can only fall from gate to gate: 20, 12, 20 becomes 20, 12, 12.
        // A speed below 1 becomes a full stop for that gate and those after it.
        if (g->speed > running) g->speed = running;
        if (g->speed < running) running = g->speed;
        if (g->speed > 0.0f && g->speed < 1.0f) {
            g->speed = 0.0f;
            running = 0.0f;
        }
    }
    // Cleared before the early returns, so a blocked vehicle or one without gates gets an empty
    // list rather than the last one.
    list.count = 0;
    if (blocked || currentGate < 0) return;
    const BrainGate* first = gateAt(gatesBehind);
    if (first == nullptr) return;
    list.SetPoint(0, MoverPosition(mover), first->extra);
    list.speeds[0] = first->speed;
    int32_t n = 1;
    for (int32_t i = gatesBehind; i < ringSize && n < LookAheadList::MAX_POINTS; ++i) {
        const BrainGate* g = gateAt(i);
        list.SetPoint(n, g->TargetPoint(), g->extra);
        list.speeds[n] = g->speed;
        ++n;
    }
    list.count = n;
    if (mover->m_ControlMode != VehicleMover::CONTROL_TRAFFIC) return;
    // Corners are looked for in the first five points at most, and j + 1 stays inside the list: 8
    // points give j up to 3, 2 points give none.
    const int32_t last = std::min(n, 5) - 2;
    for (int32_t j = 1; j <= last; ++j) {
        const Vec3 p = list.Point(j);
        Vec3 a = list.Point(j - 1) - p, b = list.Point(j + 1) - p;
        const float la = a.Length(), lb = b.Length();
        if (la <= 0.0f || lb <= 0.0f) continue;
        a = a * (1.0f / la);
        b = b * (1.0f / lb);
        // Both vectors point away from the corner, so a straight road gives about -1. Only angles
        // between 60 and 120 degrees get past this test.
        if (std::fabs(a.Dot(b)) >= 0.5f) continue;
        if (mayCutCorners()) {
            Vec3 bisector = a + b;
            const float lbis = bisector.Length();
            // Moves the point 2 units towards the inside of the corner. The next corner is then
            // measured from the moved point.
            if (lbis > 0.0f) list.SetPoint(j, p + bisector * (2.0f / lbis), list.points[j][3]);
        }
        // Slows for the corner and the point after it. Neighbouring corners multiply: a point
        // already halved as the follower drops to 0.165 of its speed if it is a corner itself.
        list.speeds[j] *= 0.33f;
        list.speeds[j + 1] *= 0.5f;
    }
}
