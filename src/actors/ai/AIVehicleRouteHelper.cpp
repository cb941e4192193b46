// The traffic route helper: gathering, assessment by closing time, following, side
// avoidance and passing beside.

#include "actors/ai/AIVehicleRouteHelper.h"

#include "actors/ai/AIMoverAxes.h"
#include "actors/ai/AIBrainHighLevel.h"
#include "actors/ai/AIMath.h"
#include "actors/ai/AIVehicleBrain.h"
#include "vehicle/Joint.h"
#include "vehicle/VehicleMover.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"
#include "world/paths/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// followSpeed and applyToGates test this same mode with a bare 1, so a change of the value has to
// be made there too.
constexpr int32_t kPlayerMode = 1;
constexpr float kOnLine = 0.01f;


// Takes the first match in the vehicle's cursor list and returns a pointer into that list, so the
// result is good only while the list stays unchanged. Null means the vehicle has no cursor on the
// path.
const PathCursor* CursorOn(const VehicleMover* v, const LandPath* path) {
    for (const PathCursor& c : v->m_PathCursors) {
        if (c.m_Path == path) return &c;
    }
    return nullptr;
}

// The ground-plane direction of a path's segment at a point, along its points.
Vec3 PathTangent(const LandPath* path, int32_t point) {
    const PathGeometry* g = path ? path->GetGeometry() : nullptr;
    // With fewer than two points there is no segment to measure. The zero vector then makes the
    // sideways and along speeds in Footprint zero as well.
    if (g == nullptr || g->GetPointCount() < 2) return Vec3{0.0f, 0.0f, 0.0f};
    // The last point starts no segment, so it borrows the one before it: with 5 points, point 4 is
    // clamped to 3 and gives the direction from 3 to 4.
    const int32_t i = std::clamp(point, 0, g->GetPointCount() - 2);
    return FlatUnit(g->centre[static_cast<size_t>(i) + 1] - g->centre[static_cast<size_t>(i)]);
}

// A vehicle's footprint and velocity on a path: {sideways, vertical, along}, taken in
// the direction of travel (mirrored for -1).
void Footprint(const VehicleMover* v, const PathCursor* c, const LandPath* path, int32_t direction, Vec3* lo,
               Vec3* hi, Vec3* velocity) {
    PathPosition a, b;
    // The first end is taken as the low corner and the second as the high one, with no sorting
    // here.
    AIBrainHighLevel::vehicleEnds(v, c, &a, &b);
    const Vec3 t = PathTangent(path, c->m_Point);
    // The tangent turned a quarter in the ground plane: a tangent of (0, 0, 1) gives (1, 0, 0).
    // The two dot products below split the velocity into its sideways and along parts.
    const Vec3 n{t.z, 0.0f, -t.x};
    const Vec3 vel = v->m_LinearVelocity;
    float aLo = a.distance, aHi = b.distance;
    float sLo = a.offset, sHi = b.offset;
    Vec3 pv{vel.x * n.x + vel.z * n.z, vel.y, vel.x * t.x + vel.z * t.z};
    // Mirroring swaps the ends as well as the signs, so that low stays below high. On a path 100
    // long, a span of 20 to 25 becomes 75 to 80, and offsets of -1 to 3 become -3 to 1. A growing
    // z then means further ahead for both directions.
    if (direction < 0) {
        const float L = path->m_Length;
        const float lo2 = L - aHi, hi2 = L - aLo;
        aLo = lo2;
        aHi = hi2;
        const float s1 = -sHi, s2 = -sLo;
        sLo = s1;
        sHi = s2;
        pv = Vec3{-pv.x, pv.y, -pv.z};
    }
    *lo = Vec3{sLo, v->GetPosition().y, aLo};
    *hi = Vec3{sHi, v->GetPosition().y, aHi};
    *velocity = pv;
}

// The length in x and z of a path's edge line (negative side, else positive) between
// two point indices, either way round.
float EdgeLength(const LandPath* path, bool negative, int32_t i, int32_t j) {
    const PathGeometry* g = path ? path->GetGeometry() : nullptr;
    if (g == nullptr) return 0.0f;
    const std::vector<Vec3>& edge = negative ? g->negativeEdge : g->positiveEdge;
    const int32_t n = static_cast<int32_t>(edge.size());
    // The inner max keeps the upper bound at 0 for an empty edge. Both indices then become 0, the
    // loop does not run and the length is 0.
    const int32_t a = std::clamp(std::min(i, j), 0, std::max(n - 1, 0));
    const int32_t b = std::clamp(std::max(i, j), 0, std::max(n - 1, 0));
    float length = 0.0f;
    for (int32_t k = a; k < b; ++k) {
        const float dx = edge[static_cast<size_t>(k) + 1].x - edge[static_cast<size_t>(k)].x;
        const float dz = edge[static_cast<size_t>(k) + 1].z - edge[static_cast<size_t>(k)].z;
        length += std::sqrt(dx * dx + dz * dz);
    }
    return length;
}

// Bounds-checked read: an index outside the list gives the fallback, so callers can pass a point
// number without testing it against the list first.
template <class T> T At(const std::vector<T>& values, int32_t i, T fallback) {
    return i >= 0 && i < static_cast<int32_t>(values.size()) ? values[static_cast<size_t>(i)] : fallback;
}


} // namespace

AIVehicleRouteHelper::AIVehicleRouteHelper(AIBrainHighLevel* owner) : AIRouteHelper(owner) {
    gapMargin = 2.0f;
    gapMarginFollowing = 6.0f;
    // Clears the per-step records and leaves the two margins set above untouched.
    reset();
}

void AIVehicleRouteHelper::reset() {
    nearbyCount = 0;
    sideConflict = 0;
    nearestVehicle = nullptr;
    // With both flags down, the next applyToGates pins the windows of the gates before the current
    // one to their targets.
    hasNearest = hadNearest = 0;
    nearestDist = 1e10f;
    for (NearbyVehicle& r : nearby) r = NearbyVehicle{};
}

// Gives the own vehicle's footprint and forward speed in the same frame as a NearbyVehicle record,
// so the two can be subtracted directly. On false the outputs are not written, so callers must
// test the result before reading them.
bool AIVehicleRouteHelper::ownSpan(const LandPath* path, int32_t direction, Vec3* lo, Vec3* hi, float* speed) const {
    const VehicleMover* v = brain->mover;
    const PathCursor* c = CursorOn(v, path);
    // Without a cursor on the path asked for, the current cursor stands in, and the footprint is
    // then measured on that cursor's own path.
    if (c == nullptr) c = v->m_CurrentPathCursor;
    if (c == nullptr || c->m_Path == nullptr) return false;
    Vec3 vel;
    Footprint(v, c, c->m_Path, direction, lo, hi, &vel);
    *speed = vel.z;
    return true;
}

// Rebuilds the list from nothing: collects vehicles from the own cursors' paths and then the route
// ahead, and lets assessNearby judge them. applyToGates and vehicleInTheWay read the result, so
// this has to run before them in a step.
void AIVehicleRouteHelper::gatherNearby() {
    // Last step's answer must be saved before it is cleared. assessNearby and applyToGates both
    // behave differently when a vehicle was being followed the step before.
    hadNearest = hasNearest;
    hasNearest = 0;
    nearestDist = 1e10f;
    nearbyCount = 0;
    brain->followBlocked = 0;
    VehicleMover* v = brain->mover;
    // Leaving here keeps the list empty and followBlocked at 0, so the later stages find no
    // vehicle to react to.
    if (v == nullptr || brain->currentGate < 0 || v->m_PhysicsLevel == 0 || v->m_CurrentPathCursor == nullptr ||
        !PathEnabled(v->m_CurrentPathCursor->m_Path)) {
        return;
    }
    auto gatherOn = [&](LandPath* path, int32_t direction) {
        PathCursorIterator it;
        it.Init(path);
        // The guard ends the walk after 256 objects even if the iterator has more, and a full list
        // ends it early.
        for (int32_t guard = 0; guard < 256 && nearbyCount < MAX_NEARBY; ++guard) {
            Object* owner = it.Step(1);
            if (owner == nullptr) break;
            if (VehicleMover* other = dynamic_cast<VehicleMover*>(owner)) addNearby(other, path, direction, 0.0f);
        }
    };
    const PathCursor* current = v->m_CurrentPathCursor;
    // The current path goes first because addNearby refuses a vehicle it already holds. One that
    // stands on several paths is thus recorded on the earliest gathered, in that path's direction.
    gatherOn(current->m_Path, current->m_Direction);
    for (const PathCursor& c : v->m_PathCursors) {
        if (&c != current && c.m_Path) gatherOn(c.m_Path, c.m_Direction);
    }
    for (int32_t k = 1; k < AIBrainHighLevel::ROUTE; ++k) {
        LandPath* path = brain->getRoutePath(k);
        // Stops instead of skipping: the route cannot be driven beyond a path that is not enabled,
        // so vehicles further along it do not matter.
        if (!PathEnabled(path)) break;
        gatherOn(path, brain->getRouteDir(k));
    }
    assessNearby();
}

// Adds one record and returns true, or returns false and leaves the list as it was. The record
// keeps a pointer to the other vehicle's cursor, which is one reason the list is rebuilt and not
// carried over.
bool AIVehicleRouteHelper::addNearby(VehicleMover* other, LandPath* path, int32_t direction, float sideways) {
    VehicleMover* own = brain->mover;
    if (nearbyCount >= MAX_NEARBY || other == nullptr || other == own) return false;
    // A mode 2 vehicle joined to the own one moves along with it. Treated as an obstacle, it would
    // make the vehicle brake or steer for its own load.
    if (other->m_ControlMode == 2 && (other->IsJoinedTo(own))) return false;
    VehicleMover* leader = brain->getLeader();
    // The same exemption for what is joined to the leader, but only while the target gate is
    // pinned.
    if (brain->targetGatePinned && leader && other->m_ControlMode == 2 && other->IsJoinedTo(leader)) return false;
    if (other->m_PhysicsLevel == 0) return false;
    for (int32_t i = 0; i < nearbyCount; ++i) {
        if (nearby[i].vehicle == other) return false;
    }
    const PathCursor* c = CursorOn(other, path);
    if (c == nullptr) return false;
    NearbyVehicle& r = nearby[nearbyCount];
    // Slots are reused from step to step, so the old contents are wiped before the new ones go in.
    r = NearbyVehicle{};
    r.vehicle = other;
    r.cursor = c;
    r.path = path;
    r.direction = direction < 0 ? -1 : 1;
    Footprint(other, c, path, r.direction, &r.footMin, &r.footMax, &r.velocity);
    r.footMin.z += sideways;
    r.footMax.z += sideways;
    // Both checks start on. assessNearby may switch off checkAhead but leaves checkSide alone, so
    // a vehicle that is no threat ahead can still be avoided sideways.
    r.checkAhead = r.checkSide = 1;
    // Undoes the mirroring of Footprint, to give a distance counted from the path's own start: on
    // a path 100 long driven backwards, a footMin.z of 75 is raw distance 25. assessNearby repeats
    // this after moving the footprint.
    const float raw = r.direction > 0 ? r.footMin.z : path->m_Length - r.footMin.z;
    r.gate = brain->gateAtDistance(path, raw);
    ++nearbyCount;
    return true;
}

// Lengthens or shortens a gap measured along the centre line to suit the side of the road the two
// vehicles are on, since the outside of a bend is longer than the inside. It covers the first two
// route paths; beyond them the gap comes back unchanged.
float AIVehicleRouteHelper::bendCorrectedGap(const NearbyVehicle& r, float gap, float ownLo, float ownHi) const {
    const VehicleMover* v = brain->mover;
    LandPath* entry0 = brain->getRoutePath(0);
    LandPath* entry1 = brain->getRoutePath(1);
    const PathCursor* other = entry0 ? CursorOn(r.vehicle, entry0) : nullptr;
    const bool onNext = other == nullptr;
    if (onNext) other = entry1 ? CursorOn(r.vehicle, entry1) : nullptr;
    if (other == nullptr || entry0 == nullptr) return gap;
    const PathCursor* own = v->m_CurrentPathCursor;
    const PathGeometry* g0 = entry0->GetGeometry();
    const PathGeometry* gj = other->m_Path->GetGeometry();
    if (g0 == nullptr || gj == nullptr) return gap;
    int32_t i = own ? own->m_Point : 0;
    int32_t j = other->m_Point;
    // Two vehicles at the same point would give an edge length of 0. Moving the index of the one
    // further along the path by one makes the stretch a single segment.
    if (!onNext && own && i == j) {
        if (other->m_Position.distance > own->m_Position.distance) {
            ++j;
        } else {
            ++i;
        }
    }
    // The mean of the four sideways bounds, which is the line midway between the two vehicles. Own
    // bounds 1 to 3 and other bounds 2 to 4 give 2.5. Its sign picks the edge to measure.
    const float m = 0.25f * (ownLo + ownHi + r.footMin.x + r.footMax.x);
    const bool negative = m < 0.0f;
    const int32_t dir0 = brain->getRouteDir(0) < 0 ? -1 : 1;
    float L = 0.0f;
    int32_t entryDir = dir0;
    bool side = negative;
    if (!onNext) {
        L = EdgeLength(entry0, negative, i, j);
    } else {
        const int32_t dir1 = brain->getRouteDir(1) < 0 ? -1 : 1;
        entryDir = dir1;
        // The point where the first path is left and the one where the second is entered both
        // depend on the direction of travel: driven backwards, a path is left at point 0 and
        // entered at its last point.
        const int32_t end0 = dir0 > 0 ? g0->GetPointCount() - 1 : 0;
        const int32_t start1 = dir1 > 0 ? 0 : gj->GetPointCount() - 1;
        // When the two paths are driven in opposite directions, the negative edge of one continues
        // as the positive edge of the other.
        side = dir1 != dir0 ? !negative : negative;
        L = EdgeLength(entry0, negative, i, end0) + EdgeLength(entry1, side, start1, j);
    }
    // If the point has no stored distance, the vehicle's own distance takes its place and its part
    // of x below becomes 0.
    const float cumulativeJ = At(gj->distances, j, other->m_Position.distance);
    const float cumulativeI = At(g0->distances, i, own ? own->m_Position.distance : 0.0f);
    const int32_t ownDir = own && own->m_Direction < 0 ? -1 : 1;
    // Converts a distance between the vehicles into one between their path points, which is what L
    // measures. With the own vehicle at 12 past a point at 10, and the other at 33 past a point at
    // 30, x is -3 + 2 = -1, and the 21 between them becomes 20.
    const float x = (cumulativeJ - other->m_Position.distance) * static_cast<float>(entryDir) +
                    ((own ? own->m_Position.distance : 0.0f) - cumulativeI) * static_cast<float>(ownDir);
    const std::vector<float>& boundsI = negative ? g0->negativeOffsets : g0->positiveOffsets;
    const std::vector<float>& boundsJ = side ? gj->negativeOffsets : gj->positiveOffsets;
    const float w = 0.5f * (At(boundsI, i, 0.0f) + At(boundsJ, j, 0.0f));
    const Vec3 ci = At(g0->centre, i, Vec3{0.0f, 0.0f, 0.0f});
    const Vec3 cj = At(gj->centre, j, Vec3{0.0f, 0.0f, 0.0f});
    const float straight = std::sqrt((cj.x - ci.x) * (cj.x - ci.x) + (cj.z - ci.z) * (cj.z - ci.z));
    // A bend: the road between the two is clearly longer than the straight line. A
    // bound of 0 or a gap that would not be positive leaves the gap as it is.
    if (!(straight < 0.9f * L) || w == 0.0f || x + gap <= 0.0f) return gap;
    // The share says how far out towards the edge the vehicles are. At 0 the gap is unchanged; at
    // 1 it is scaled fully by L / (x + gap). With gap 20, x 0, L 30 and share 0.5, the result is
    // 20 * (0.5 + 0.5 * 1.5) = 25.
    const float share = m / w;
    return gap * ((1.0f - share) + share * L / (x + gap));
}

// Returns the seconds until the gap shrinks to the margin, 0 when it already has, and -1 when the
// other vehicle is no threat. The conflict flag can become true only together with a result of 0.
float AIVehicleRouteHelper::closingTime(const NearbyVehicle& r, float gap, float relativeSpeed, float ownLo,
                                        float ownHi, bool* conflict) const {
    *conflict = false;
    const VehicleMover* v = brain->mover;
    const Vec3 a = v->GetPosition(), b = r.vehicle->GetPosition();
    const float dx = b.x - a.x, dz = b.z - a.z;
    // Within 10 on the ground but more than 5 apart in height, the other is on another level, such
    // as a bridge, and cannot be run into.
    if (dx * dx + dz * dz < 100.0f && std::fabs(b.y - a.y) > 5.0f) return -1.0f;
    if (gap < 50.0f) {
        gap = bendCorrectedGap(r, gap, ownLo, ownHi);
        const float ownFront = v->m_Ai.hasBox ? v->m_Ai.boxMax.z : kDefaultHalfLength;
        const float otherFront = r.vehicle->m_Ai.hasBox ? r.vehicle->m_Ai.boxMax.z : kDefaultHalfLength;
        const float straight = (b - a).Length() - ownFront - otherFront;
        // The path gap can overstate the room, so the smaller of it and the straight distance less
        // both front lengths is used.
        if (straight < gap) gap = straight;
    }
    // gatherNearby clears followBlocked and assessNearby may raise it part way through its loop,
    // so the wider margin applies to the records judged after the one that raised it.
    const float margin = (brain->followBlocked && brain->inTraffic) ? gapMarginFollowing : gapMargin;
    if (gap - margin <= 0.0f) {
        if (brain->inTraffic) {
            // The first two tests catch a bound of the other inside the own width and the last two
            // an own bound inside the other's. Both pairs are needed, because a narrow vehicle may
            // lie wholly within a wide one.
            const bool overlap = (r.footMin.x > ownLo && r.footMin.x < ownHi) ||
                                 (r.footMax.x > ownLo && r.footMax.x < ownHi) ||
                                 (ownLo > r.footMin.x && ownLo < r.footMax.x) ||
                                 (ownHi > r.footMin.x && ownHi < r.footMax.x);
            const BrainGate* g0 = brain->gateAt(brain->gatesBehind - 1);
            const BrainGate* g1 = brain->gateAt(brain->gatesBehind);
            if (g0 == nullptr || g1 == nullptr) {
                *conflict = true;
            } else if (overlap) {
                const Vec3 p = g0->TargetPoint(), q = g1->TargetPoint();
                const float lx = q.x - p.x, lz = q.z - p.z;
                const float len = std::sqrt(lx * lx + lz * lz);
                // Distance of the own vehicle from the line between the two gate targets. With
                // targets (0, 0) and (0, 10) and the vehicle at (1.5, 4), it is 15 / 10 = 1.5,
                // within 2, so the conflict stands. If the targets coincide there is no line to
                // divide by, and the plain distance to the point is used.
                const float dist = len > 0.0f ? std::fabs((a.x - p.x) * lz - (a.z - p.z) * lx) / len
                                              : std::sqrt((a.x - p.x) * (a.x - p.x) + (a.z - p.z) * (a.z - p.z));
                *conflict = dist <= 2.0f;
            }
        }
        return 0.0f;
    }
    // The closing speed is taken as 1 higher than it is, so a vehicle holding the same speed still
    // counts. With gap 20, margin 2 and relative speed -5, the time is 18 / 6 = 3. A relative
    // speed of 1 or more means no threat.
    const float denominator = relativeSpeed - 1.0f;
    // Not closing in (or exactly at the threshold): no threat.
    if (denominator >= 0.0f) return -1.0f;
    return -(gap - margin) / denominator;
}

void AIVehicleRouteHelper::assessNearby() {
    const VehicleMover* v = brain->mover;
    // Negative, being behind the vehicle's centre. As a lower limit for the gap it lets the
    // footprints overlap somewhat before the other stops counting as ahead.
    const float ownRear = v->m_Ai.hasBox ? v->m_Ai.boxMin.z : -kDefaultHalfLength;
    for (int32_t i = nearbyCount - 1; i >= 0; --i) {
        NearbyVehicle& r = nearby[i];
        Vec3 lo, hi;
        float speed = 0.0f;
        if (!ownSpan(r.path, r.direction, &lo, &hi, &speed)) {
            r.checkAhead = 0;
            continue;
        }
        // A standing or slow vehicle is judged as if it drove at 2.5, or it would see no threat in
        // a stopped one before it. With gap 9 and a stopped obstacle, the time is (9 - 2) / 3.5 =
        // 2.
        if (speed > -2.5f && speed < 2.5f) speed = 2.5f;
        const bool sideways = r.footMax.x > lo.x - 1.0f && r.footMin.x < hi.x + 1.0f;
        const float gap = r.footMin.z - hi.z;
        bool conflict = false;
        const float t = sideways && gap > ownRear ? closingTime(r, gap, r.velocity.z - speed, lo.x, hi.x, &conflict)
                                                  : -1.0f;
        bool keep = sideways && gap > ownRear && t >= 0.0f;
        if (keep) {
            const int32_t mode = r.vehicle->m_ControlMode;
            // While creeping, vehicles in modes 3 and 4 hold it back only on a real conflict, not
            // on closing time alone. Otherwise the creep would be stopped by the same vehicles
            // again.
            if (brain->creepTimer > 0 && (mode == 3 || mode == 4)) {
                keep = conflict;
            } else {
                keep = t <= 6.0f;
            }
        }
        r.checkAhead = keep ? 1 : 0;
        // A dropped record stays in the list with its present footprint and gate, and
        // avoidSideways can still use it.
        if (!keep) continue;
        // Carries the footprint to where it will be at the moment of meeting, so that the gates
        // near that place react: at z 30 with speed 5 and a time of 3 it moves to 45. The sideways
        // bounds stay as they are.
        r.footMin.y += t * r.velocity.y;
        r.footMax.y += t * r.velocity.y;
        r.footMin.z += t * r.velocity.z;
        r.footMax.z += t * r.velocity.z;
        const float raw = r.direction > 0 ? r.footMin.z : r.path->m_Length - r.footMin.z;
        r.gate = brain->gateAtDistance(r.path, raw);
        // Needs a vehicle already followed in the step before, so a conflict that has just
        // appeared does not widen the margin yet.
        if (conflict && hadNearest) brain->followBlocked = 1;
    }
}

// Returns the speed to follow at, and as a side effect may start the wait of an AIVehicleBrain. It
// is therefore not a plain query, and calling it for a vehicle that is not followed could start
// that wait.
float AIVehicleRouteHelper::followSpeed(const NearbyVehicle& r) {
    VehicleMover* v = brain->mover;
    const Vec3 vel = v->m_LinearVelocity;
    const Vec3 fwd{v->GetMatrix().m[8], v->GetMatrix().m[9], v->GetMatrix().m[10]};
    const float ownForward = vel.Dot(fwd);
    const int32_t mode = r.vehicle->m_ControlMode;
    const Vec3 d = r.vehicle->GetPosition() - v->GetPosition();
    if (auto* vehicleBrain = dynamic_cast<AIVehicleBrain*>(brain)) {
        // The wait starts when the own vehicle is slower than 7 and the other, in one of the
        // listed modes, is less than 12 away (144 is the square). The last test keeps a running
        // count from being set back to HOLD_STEPS in each step.
        if (std::fabs(ownForward) < 7.0f && (mode == 1 || mode == 2 || mode == 3 || mode == 6 || mode == 8) &&
            d.LengthSquared() < 144.0f && vehicleBrain->waitSteps < 1) {
            vehicleBrain->waitSteps = AIVehicleBrain::HOLD_STEPS;
        }
    }
    // Slightly slower than the other, so the gap opens instead of closing: behind a vehicle at 10
    // the result is 9. An oncoming one gives a negative value, which applyToGates turns into a
    // stop.
    return r.velocity.z * 0.9f;
}

// Narrows the window of gate i so the planned line keeps clear of a vehicle alongside, and passes
// the limit on to the two gates after it. Returns the side chosen, -1 or 1, or 0 when there is no
// such gate.
int32_t AIVehicleRouteHelper::avoidSideways(int32_t i, const NearbyVehicle& r) {
    BrainGate* g = brain->gateAt(i);
    if (g == nullptr) return 0;
    VehicleMover* v = brain->mover;
    const float speed = v->m_Speed;
    float m = std::max(v->m_AiParams.Get(AIParams::FEAR_OF_COLLISION_SIDE), sideMargin);
    if (v->m_ControlMode == kRaceMode) {
        if (r.vehicle->m_ControlMode == kPlayerMode) m = 1.0f - v->m_AiParams.Get(AIParams::DRIVING_STYLE_1) + m;
        m *= SpeedFactor(speed);
    } else if (speed > 4.0f) {
        // The margin grows with speed: at 5 it is multiplied by 1.25, at 10 by 2.25. At 4 or below
        // it is used as it is.
        m *= 0.2f * speed + 0.25f;
    }
    // Half the own width is included because gate targets and windows are positions of the
    // vehicle's centre, not of its flank.
    const float sideGap = v->m_Ai.hasBox ? std::fabs(v->m_Ai.boxMin.x) + m : 1.5f;
    const PathCursor* own = v->m_CurrentPathCursor;
    const float ownOff = own ? own->m_Position.offset : 0.0f;
    const float otherOff = r.cursor ? r.cursor->m_Position.offset : 0.0f;
    const int32_t side = ownOff - otherOff <= 0.0f ? -1 : 1;
    // The other's sideways extent by its two ends on its current cursor, carried on to
    // the moment the own vehicle reaches the gate.
    const PathPosition endA = AIBrainHighLevel::cursorEndA(r.vehicle);
    const PathPosition endB = AIBrainHighLevel::cursorEndB(r.vehicle);
    float e1 = std::min(endA.offset, endB.offset), e2 = std::max(endA.offset, endB.offset);
    const float s = static_cast<float>(g->Direction());
    if (own && own->m_Path) {
        const PathGeometry* gg = g->path ? g->path->GetGeometry() : nullptr;
        const float gatePoint = gg ? At(gg->distances, g->Point(), 0.0f) : 0.0f;
        // The factor s makes the distance to the gate positive in either direction: from 40 to a
        // gate at 55 going forward, or from 55 to one at 40 going backward, both give 15.
        float D = (gatePoint - own->m_Position.distance) * s;
        if (own->m_Path != g->path) {
            D += s * own->m_Path->m_Length;
            if (s < 0.0f && g->path) D += g->path->m_Length;
        }
        Vec3 ownVelocity;
        Vec3 lo, hi;
        Footprint(v, own, own->m_Path, own->m_Direction, &lo, &hi, &ownVelocity);
        const float alongSpeed = ownVelocity.z;
        const PathCursor* otherCursor = r.vehicle->m_CurrentPathCursor;
        // Demands real forward motion before dividing. A standing vehicle would otherwise give a
        // huge or undefined time, and the shift with it.
        if (alongSpeed > 0.01f && D / alongSpeed > 0.0f && otherCursor) {
            Vec3 olo, ohi, otherVelocity;
            // Direction 1 leaves the sideways speed unmirrored, in the same frame as the cursor
            // offsets in e1 and e2 to which the shift is added.
            Footprint(r.vehicle, otherCursor, otherCursor->m_Path, 1, &olo, &ohi, &otherVelocity);
            // Time to the gate times sideways speed: 15 ahead at a speed of 10 is 1.5 seconds, and
            // a drift of 0.4 moves the extent by 0.6.
            const float shift = D / alongSpeed * otherVelocity.x;
            e1 += shift;
            e2 += shift;
        }
    }
    if (s < 0.0f) {
        const float a = -e2, b = -e1;
        e1 = a;
        e2 = b;
    }
    if (side > 0) {
        // The inner max keeps a tighter limit set by an earlier vehicle, and the outer min stops
        // the window from turning inside out. With a window of -4 to 4 and sideGap 1.5, an e2 of 1
        // raises the low end to 2.5, while an e2 of 3.5 would ask for 5 and gets 4.
        g->windowLo = std::min(std::max(g->windowLo, e2 + sideGap), g->windowHi);
    } else {
        g->windowHi = std::max(std::min(g->windowHi, e1 - sideGap), g->windowLo);
    }
    g->target = ClampFloat(g->target, g->windowLo, g->windowHi);
    const BrainGate* prev = g;
    // Without this the line could swing back in front of the other vehicle right after gate i.
    // Each following gate takes the limit of the one before it, as far as its own window allows.
    for (int32_t k = 1; k <= 2; ++k) {
        BrainGate* n = brain->gateAt(i + k);
        if (n == nullptr) break;
        if (side > 0) {
            n->windowLo = std::min(std::max(n->windowLo, prev->windowLo), n->windowHi);
        } else {
            n->windowHi = std::max(std::min(n->windowHi, prev->windowHi), n->windowLo);
        }
        n->target = ClampFloat(n->target, n->windowLo, n->windowHi);
        prev = n;
    }
    return side;
}

// True means the other need not be followed: its side is clear, the gates were moved aside, or the
// gates or route cannot be judged. False means no room was found, and applyToGates then slows down
// behind it. Apart from that, this may change windows and targets of the gates at r.gate and
// before it.
bool AIVehicleRouteHelper::tryPassBeside(const NearbyVehicle& r) {
    BrainGate* f = brain->gateAt(r.gate - 1);
    BrainGate* g = brain->gateAt(r.gate);
    if (f == nullptr || g == nullptr || !PathEnabled(f->path) || !PathEnabled(g->path)) return true;
    // Every route path up to the gates' must be there and open.
    bool reached = false;
    for (int32_t k = 0; k < AIBrainHighLevel::ROUTE && !reached; ++k) {
        LandPath* path = brain->getRoutePath(k);
        if (!PathEnabled(path)) return true;
        reached = path == g->path;
    }
    if (!reached) return true;

    VehicleMover* v = brain->mover;
    const int32_t otherMode = r.vehicle->m_ControlMode;
    float c = sideSlack;
    if (v->m_ControlMode == kRaceMode) {
        if (otherMode == kPlayerMode) c -= v->m_AiParams.Get(AIParams::DRIVING_STYLE_1);
        if (otherMode != kChaseMode && otherMode != kRaceMode) c += 0.5f;
    }
    // The own half width plus a slack scaled by the other's speed. Widening the other by this lets
    // the own vehicle be treated as a point, so a line that just touches the widened edge already
    // passes clear.
    c = v->m_Ai.hasBox ? std::fabs(v->m_Ai.boxMin.x) + SpeedFactor(r.vehicle->m_Speed) * c : 1.5f;

    // The other's footprint widened by c, its front no further than G's point, as world
    // points between the gates; each carried along the planned line (F's target to G's)
    // onto G's line and F's.
    const Vec3 ft = f->TargetPoint();
    const Vec3 planned = FlatUnit(g->TargetPoint() - ft);
    const float front = std::min(r.footMax.z, AIBrainHighLevel::gateDistance(*g));
    const float sides[2] = {r.footMin.x - c, r.footMax.x + c};
    const float ends[2] = {r.footMin.z, front};
    struct Corner {
        int32_t side = 0;       // of the planned line: -1, 0 or +1
        float distance = 0.0f;  // from the planned line
        bool onG = false, onF = false; // the crossing lies ahead
        float g = 0.0f, f = 0.0f;      // the crossings across each gate
    } corners[4];
    for (int32_t k = 0; k < 4; ++k) {
        Corner& corner = corners[k];
        // Bit 0 of k picks the side and bit 1 the end, so corners 0 and 1 are at the near end, 2
        // and 3 at the far one.
        const Vec3 p = brain->gateSegmentToWorld(r.gate - 1, sides[k & 1], ends[k >> 1]);
        // As planned has unit length, this is the signed distance from the planned line. With
        // planned (0, 0, 1) and a corner 2 in x and 5 in z from F's target, it is -2: side -1,
        // distance 2.
        const float cross = planned.x * (p.z - ft.z) - planned.z * (p.x - ft.x);
        // A corner within a centimetre of the planned line lies on it: a pass laid along
        // the widened edge touches that edge.
        corner.side = cross > kOnLine ? 1 : (cross < -kOnLine ? -1 : 0);
        corner.distance = std::fabs(cross);
        Vec3 at;
        float t = 0.0f;
        if (intersectLines(p, planned, g->centre, g->across, &at, &t)) {
            corner.onG = t > 0.0f;
            // Measured from the gate's centre along its across direction, so that it can be
            // compared with target, windowLo and windowHi.
            corner.g = (at - g->centre).Dot(g->across);
        }
        if (intersectLines(p, planned, f->centre, f->across, &at, &t)) {
            corner.onF = t > 0.0f;
            corner.f = (at - f->centre).Dot(f->across);
        }
    }
    auto relative = [](float crossing, float target) {
        const float d = crossing - target;
        // Differences under a hundredth count as exactly on the target, so rounding cannot decide
        // the side. The tie is settled below by lowerOnG.
        return d > -0.01f && d < 0.01f ? 0.0f : d;
    };

    // All of it on one side of the planned line (corners on the line count with either
    // side): keep the line clear of its nearest corner.
    int32_t side = 0;
    bool oneSide = true, anyAhead = false;
    for (const Corner& corner : corners) {
        // Corners whose crossing of G does not lie ahead take no part in the decision. If none
        // lies ahead, both this branch and the passing branch below are skipped.
        if (!corner.onG) continue;
        anyAhead = true;
        if (corner.side == 0) continue;
        if (side == 0) side = corner.side;
        if (corner.side != side) oneSide = false;
    }
    if (anyAhead && oneSide) {
        // Here the gates stay as they are, and true still spares the caller from following.
        // AIVehicleBrain answers true while swerveState is 0, so the traffic brain has its gates
        // narrowed here only during a swerve.
        if (brain->mayOvertake()) return true;
        const Corner* nearest = nullptr;
        bool lowerOnG = false; // some corner crosses G below its target
        for (const Corner& corner : corners) {
            if (!corner.onG) continue;
            if (nearest == nullptr || corner.distance < nearest->distance) nearest = &corner;
            if (relative(corner.g, g->target) < 0.0f) lowerOnG = true;
        }
        // The nearest corner on the line itself: the rest of the footprint says which
        // side it lies on.
        const float nearestAt = relative(nearest->g, g->target);
        if (nearestAt < 0.0f || (nearestAt == 0.0f && lowerOnG)) {
            // The crossing becomes the limit as it stands, since c already holds the clearance.
            // With target 0, window -4 to 4 and a crossing at -1.2, the window becomes -1.2 to 4
            // and the target need not move.
            g->windowLo = std::min(std::max(g->windowLo, nearest->g), g->windowHi);
            f->windowLo = std::min(std::max(f->windowLo, nearest->f), f->windowHi);
        } else {
            g->windowHi = std::max(std::min(g->windowHi, nearest->g), g->windowLo);
            f->windowHi = std::max(std::min(f->windowHi, nearest->f), f->windowLo);
        }
        g->target = ClampFloat(g->target, g->windowLo, g->windowHi);
        f->target = ClampFloat(f->target, f->windowLo, f->windowHi);
        return true;
    }

    // The planned line runs through it: its extent across each gate on either side.
    bool hasELo = false, hasEHi = false, hasFLo = false, hasFHi = false;
    float eLo = 0.0f, eHi = 0.0f, fLo = 0.0f, fHi = 0.0f;
    for (const Corner& corner : corners) {
        // For corners of side -1 the lowest crossing is kept, for side 1 the highest, so the whole
        // footprint is cleared and not just its nearest corner. A corner on the line counts for
        // neither.
        if (corner.side < 0) {
            if (corner.onG && (!hasELo || corner.g < eLo)) eLo = corner.g, hasELo = true;
            if (corner.onF && (!hasFLo || corner.f < fLo)) fLo = corner.f, hasFLo = true;
        } else if (corner.side > 0) {
            if (corner.onG && (!hasEHi || corner.g > eHi)) eHi = corner.g, hasEHi = true;
            if (corner.onF && (!hasFHi || corner.f > fHi)) fHi = corner.f, hasFHi = true;
        }
    }
    const bool belowOnG = hasELo && eLo >= g->windowLo;
    const bool aboveOnG = hasEHi && eHi <= g->windowHi;
    // Room at either gate is enough: if the extent does not fit at G, it may still fit within F's
    // window.
    const bool roomBelow = anyAhead && (belowOnG || (hasFLo && fLo >= f->windowLo && fLo <= f->windowHi));
    const bool roomAbove = anyAhead && (aboveOnG || (hasFHi && fHi >= f->windowLo && fHi <= f->windowHi));
    if (roomBelow || roomAbove) {
        bool below = roomBelow;
        if (roomBelow && roomAbove) {
            // Takes the smaller step aside: with target 0, eLo -3 and eHi 2, it passes above. If
            // one extent is missing at G there is nothing to compare, and the half of the window
            // that holds the target decides.
            below = hasELo && hasEHi ? std::fabs(eLo - g->target) < std::fabs(eHi - g->target)
                                     : g->target < 0.5f * (g->windowLo + g->windowHi);
        }
        if (brain->mayOvertake()) return true;
        if (below) {
            // When the room was found at F and not at G, G's window closes to its outermost value,
            // which is as far aside as that gate permits.
            g->windowHi = belowOnG ? eLo : g->windowLo;
            g->target = g->windowHi;
            f->windowHi = std::max(std::min(f->windowHi, g->target), f->windowLo);
        } else {
            g->windowLo = aboveOnG ? eHi : g->windowHi;
            g->target = g->windowLo;
            f->windowLo = std::min(std::max(f->windowLo, g->target), f->windowHi);
        }
        // F steps aside with G. Left in the lane, the next step's planned line would run
        // from F's target across the obstacle to G's, the corners carried along it would
        // cross G further out again, and the pass laid now would be taken back for
        // following: a car would never step round a stopped one.
        f->target = ClampFloat(f->target, f->windowLo, f->windowHi);
        return true;
    }

    // No room either side: follow. A racing vehicle notes the conflict and, unless the
    // other is the player's, opens the gates about it to their full span.
    if (v->m_ControlMode == kRaceMode || v->m_ControlMode == kChaseMode) {
        // Read by the side pass of the next applyToGates, which then avoids only mode 1 vehicles.
        // The side pass of the present call has already run.
        sideConflict = 1;
        if (otherMode != kPlayerMode) {
            for (int32_t p : {brain->gatesBehind - 1, brain->gatesBehind}) {
                if (BrainGate* w = brain->gateAt(p)) {
                    // Drops the limits set so far at these two gates, giving back the full lo to
                    // hi range.
                    w->windowLo = w->lo;
                    w->windowHi = w->hi;
                }
            }
        }
    }
    return false;
}

// Tells whether a record is still worth following or passing. applyToGates and vehicleInTheWay
// share it, so both work from the same set of vehicles.
bool AIVehicleRouteHelper::inFollowReach(const NearbyVehicle& r, float ownFront) const {
    if (!r.checkAhead) return false;
    // Both ends of the other lie behind the own front, so it is alongside or passed already. The
    // test is limited to the first route path, where the two distances share one origin.
    if (r.path == brain->getRoutePath(0) && ownFront >= r.footMin.z && ownFront >= r.footMax.z) return false;
    const int32_t g = brain->currentGate;
    // From two gates before the current one to nine after it: with current gate 3, gates 1 to 12.
    // A negative gate is refused first, as the range alone would let -1 through for a low current
    // gate.
    return r.gate >= 0 && r.gate >= g - 2 && r.gate <= g + 9;
}

VehicleMover* AIVehicleRouteHelper::vehicleInTheWay() const {
    // The vehicle chosen by the last applyToGates comes first. Failing that, the nearest one in
    // reach is searched for, which may be one that tryPassBeside found no need to follow. Null
    // means nothing is in reach.
    if (hasNearest) return nearestVehicle;
    const VehicleMover* v = brain->mover;
    Vec3 lo, hi;
    float ownSpeed = 0.0f;
    if (v == nullptr || !ownSpan(brain->getRoutePath(0), brain->getRouteDir(0), &lo, &hi, &ownSpeed)) return nullptr;
    VehicleMover* found = nullptr;
    float nearestSq = 0.0f;
    for (int32_t i = 0; i < nearbyCount; ++i) {
        const NearbyVehicle& r = nearby[i];
        if (!inFollowReach(r, hi.z)) continue;
        // Squared distances keep the same order, so no root is needed to find the nearest.
        const float d = (r.vehicle->GetPosition() - v->GetPosition()).LengthSquared();
        if (found == nullptr || d < nearestSq) {
            found = r.vehicle;
            nearestSq = d;
        }
    }
    return found;
}

// Turns the gathered records into gate windows, targets and speeds. Side avoidance runs first, so
// tryPassBeside works within the windows it has already narrowed.
void AIVehicleRouteHelper::applyToGates() {
    VehicleMover* v = brain->mover;
    const int32_t g = brain->currentGate;
    for (int32_t i = 0; i < g; ++i) {
        BrainGate* gate = brain->gateAt(i);
        if (gate == nullptr) break;
        // The gates before the current one are frozen at their targets unless a vehicle was
        // followed the step before. In that case their windows are centred on where the vehicle
        // really is, and the targets are pulled towards it.
        if (!hadNearest) {
            gate->windowLo = gate->windowHi = gate->target;
        } else {
            const PathCursor* c = v->m_CurrentPathCursor;
            // The cursor's offset is in the path's own frame; its direction turns it into the
            // frame of travel used by the gates.
            const float at = c ? c->m_Position.offset * static_cast<float>(c->m_Direction) : 0.0f;
            gate->windowLo = at - brain->offCourseLimitSq;
            gate->windowHi = at + brain->offCourseLimitSq;
            gate->target = ClampFloat(gate->target, gate->windowLo, gate->windowHi);
        }
    }
    const PathCursor* current = v->m_CurrentPathCursor;
    if (current == nullptr || !PathEnabled(current->m_Path)) return;
    Vec3 lo, hi;
    float ownSpeed = 0.0f;
    if (!ownSpan(brain->getRoutePath(0), brain->getRouteDir(0), &lo, &hi, &ownSpeed)) return;
    if (v->m_AiParams.Get(AIParams::FEAR_OF_COLLISION_SIDE) > 0.0f) {
        for (int32_t i = 0; i < nearbyCount; ++i) {
            const NearbyVehicle& r = nearby[i];
            if (!r.checkSide || (sideConflict && r.vehicle->m_ControlMode != 1)) continue;
            // The own span was taken on the first route path, so only records on that path have
            // distances comparable with it.
            if (r.path != brain->getRoutePath(0)) continue;
            const float a = lo.z, b = hi.z;
            // True when either end of the other lies within the own length, or the own front lies
            // within the other's. The last case covers a vehicle long enough to reach past both
            // own ends.
            const bool overlap = (a < r.footMin.z && r.footMin.z < b) || (a < r.footMax.z && r.footMax.z < b) ||
                                 (r.footMin.z < b && b < r.footMax.z);
            if (overlap) avoidSideways(g, r);
        }
    }
    // Cleared after the side pass has read it and before the front pass may set it again, so that
    // a conflict lasts for one further call.
    sideConflict = 0;
    if (v->m_AiParams.Get(AIParams::FEAR_OF_COLLISION_FRONT) <= 0.0f) return;
    for (int32_t i = 0; i < nearbyCount; ++i) {
        const NearbyVehicle& r = nearby[i];
        // The order matters: tryPassBeside changes gates, so it must not run for a vehicle out of
        // reach.
        if (!inFollowReach(r, hi.z) || tryPassBeside(r)) continue;
        const float d = (r.vehicle->GetPosition() - v->GetPosition()).Length();
        // Mode 8 slows down only within 1.5 seconds of travel, and at least within 15: at speed 20
        // the limit is 30. Other modes react at whatever distance the record was kept.
        const bool close = v->m_ControlMode != 8 || d <= std::max(1.5f * v->m_Speed, 15.0f);
        // Noted even when the vehicle is not close enough to slow for. hasNearest becomes
        // hadNearest at the next gatherNearby.
        if (d < nearestDist || !hasNearest) {
            nearestVehicle = r.vehicle;
            nearestDist = d;
            hasNearest = 1;
        }
        if (!close) continue;
        float s = followSpeed(r);
        // Far behind, a little extra speed closes the gap that the factor of 0.9 would otherwise
        // keep opening: behind a vehicle at 5 and 20 away, the speed is 4.5 + 2 = 6.5.
        if (d > 15.0f) s += 2.0f;
        // Below 0.5 the vehicle stops fully instead of crawling, and the negative speed from an
        // oncoming vehicle becomes 0 too.
        if (s < 0.5f) s = 0.0f;
        // The gate before the meeting place gets the speed as well, so the vehicle has slowed
        // before it gets there. gateAt gives null for a gate that does not exist, and that one is
        // skipped.
        for (int32_t p : {r.gate, r.gate - 1}) {
            if (BrainGate* gate = brain->gateAt(p)) gate->speed = s;
        }
    }
}
