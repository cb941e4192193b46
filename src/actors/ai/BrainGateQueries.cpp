// What the route helpers ask of the gate ring: where another vehicle stands among the
// gates, how much the road bends ahead, world points between two gates, and the ends of
// a vehicle on its path.

#include "actors/ai/AIBrainHighLevel.h"

#include "actors/ai/AIMoverAxes.h"
#include "actors/ai/AIBrain.h"
#include "actors/ai/AIMath.h"
#include "vehicle/VehicleMover.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"
#include "world/paths/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace {


// The result points into the vehicle's own cursors, so it is good only while the vehicle lives.
// Null means no cursor stands on the path; gateOfVehicle passes that on to vehicleEnds, which then
// fails.
const PathCursor* GateCursorOn(const VehicleMover* v, const LandPath* path) {
    for (const PathCursor& c : v->m_PathCursors) {
        if (c.m_Path == path) return &c;
    }
    return nullptr;
}

// The ground-plane direction of a path's segment at a point, along its points.
Vec3 SegmentDirection(const LandPath* path, int32_t point) {
    const PathGeometry* g = path ? path->GetGeometry() : nullptr;
    if (g == nullptr || g->GetPointCount() < 2) return Vec3{0.0f, 0.0f, 0.0f};
    // The last point has no segment of its own, so it borrows the one leading to it: with 5
    // points, point 4 gives the segment from 3 to 4.
    const int32_t i = std::clamp(point, 0, g->GetPointCount() - 2);
    return FlatUnit(g->centre[static_cast<size_t>(i) + 1] - g->centre[static_cast<size_t>(i)]);
}

} // namespace

// The ends come out in the path's own coordinates, whichever way the vehicle faces. On failure
// both keep their default values, so callers that ignore the result still read something defined.
bool AIBrainHighLevel::vehicleEnds(const VehicleMover* v, const PathCursor* c, PathPosition* lo, PathPosition* hi) {
    *lo = *hi = PathPosition{};
    if (v == nullptr || c == nullptr || c->m_Path == nullptr) return false;
    const VehicleAIState& ai = v->m_Ai;
    const float rear = ai.hasBox ? ai.boxMin.z : -kDefaultHalfLength;
    const float front = ai.hasBox ? ai.boxMax.z : kDefaultHalfLength;
    const float left = ai.hasBox ? ai.boxMin.x : -kDefaultHalfWidth;
    const float right = ai.hasBox ? ai.boxMax.x : kDefaultHalfWidth;
    const Vec3 t = SegmentDirection(c->m_Path, c->m_Point);
    const Vec3 forward{v->GetMatrix().m[8], 0.0f, v->GetMatrix().m[10]};
    // Facing against the path swaps and negates the box sides so that lo stays below hi. With rear
    // -2, front 3 and the cursor at 50, a vehicle facing along spans 48 to 53, one facing against
    // 47 to 52.
    const bool along = forward.x * t.x + forward.z * t.z >= 0.0f;
    const PathPosition& p = c->m_Position;
    lo->offset = p.offset + (along ? left : -right);
    hi->offset = p.offset + (along ? right : -left);
    lo->distance = p.distance + (along ? rear : -front);
    hi->distance = p.distance + (along ? front : -rear);
    lo->height = hi->height = p.height;
    return true;
}

PathPosition AIBrainHighLevel::cursorEndA(const VehicleMover* v) {
    PathPosition lo, hi;
    if (v) vehicleEnds(v, v->m_CurrentPathCursor, &lo, &hi);
    return lo;
}

PathPosition AIBrainHighLevel::cursorEndB(const VehicleMover* v) {
    PathPosition lo, hi;
    if (v) vehicleEnds(v, v->m_CurrentPathCursor, &lo, &hi);
    return hi;
}

// The first path of the other brain's route comes first, since a vehicle may have cursors on
// several paths; the cursor paths are fallbacks.
int32_t AIBrainHighLevel::gateOfVehicle(const VehicleMover* other) const {
    if (other == nullptr) return -1;
    LandPath* path = nullptr;
    if (other->m_Brain) path = other->m_Brain->getRoutePath(0);
    if (path == nullptr && other->m_CurrentPathCursor) path = other->m_CurrentPathCursor->m_Path;
    if (path == nullptr) path = other->m_PathCursors[0].m_Path;
    if (path == nullptr) return -1;
    PathPosition lo, hi;
    if (!vehicleEnds(other, GateCursorOn(other, path), &lo, &hi)) return -1;
    // The smaller position is taken, so -1 wins whenever either end lies beyond the gates: 6 and 7
    // give 6, but 6 and -1 give -1.
    return std::min(gateAtDistance(path, lo.distance), gateAtDistance(path, hi.distance));
}

// Adds up the sines of the angles between successive gate lines while the road turns one way, and
// returns the largest such sum. Turns of 0.1, 0.2, -0.3 and -0.1 give runs of 0.3 and 0.4, so the
// result is 0.4.
float AIBrainHighLevel::bendAhead(float distance) const {
    float best = 0.0f, run = 0.0f, covered = 0.0f;
    int32_t sense = 0;
    for (int32_t i = std::max(currentGate - 1, 0); covered < distance; ++i) {
        const BrainGate* a = gateAt(i);
        const BrainGate* b = gateAt(i + 1);
        if (a == nullptr || b == nullptr) break;
        const float dx = b->centre.x - a->centre.x, dz = b->centre.z - a->centre.z;
        covered += std::sqrt(dx * dx + dz * dz);
        const float cross = a->across.x * b->across.z - a->across.z * b->across.x;
        const int32_t s = cross > 0.0f ? 1 : (cross < 0.0f ? -1 : 0);
        if (s == 0 || s != sense) run = 0.0f;
        sense = s;
        run += std::fabs(cross);
        best = std::max(best, run);
    }
    return best;
}

float AIBrainHighLevel::gateDistance(const BrainGate& gate) {
    const PathGeometry* g = gate.path ? gate.path->GetGeometry() : nullptr;
    const int32_t point = gate.Point();
    if (g == nullptr || point >= static_cast<int32_t>(g->distances.size())) return 0.0f;
    const float d = g->distances[static_cast<size_t>(point)];
    // Measured in the gate's direction of travel: a point 30 along a path of length 100 gives 70
    // when travelled backwards.
    return gate.Direction() > 0 ? d : gate.path->m_Length - d;
}

Vec3 AIBrainHighLevel::gateSegmentToWorld(int32_t position, float sideways, float distance) const {
    const BrainGate* a = gateAt(position);
    const BrainGate* b = gateAt(position + 1);
    if (a == nullptr || b == nullptr) return Vec3{0.0f, 0.0f, 0.0f};
    const Vec3 line = b->centre - a->centre;
    const float length = line.Length();
    if (length <= 0.0f) return a->centre + a->across * sideways;
    // Along the same path the distances of the two points say how far the line runs;
    // across a junction the line's own length does.
    const float da = gateDistance(*a);
    const float span = b->path == a->path ? gateDistance(*b) - da : length;
    // Not clamped, so a distance outside the segment extrapolates the line. On one path, gates at
    // 20 and 30 put distance 25 at f = 0.5.
    const float f = span != 0.0f ? (distance - da) / span : 0.0f;
    return a->centre + line * f + a->across * sideways;
}
