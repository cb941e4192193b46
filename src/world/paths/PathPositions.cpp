// A path's positions: the segment at a distance, conversions between path and world
// positions, lanes, and a mover's box in a segment's frame.

#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// a.x b.z - a.z b.x on the ground plane.
float Cross(const Vec3& a, const Vec3& b) { return a.x * b.z - a.z * b.x; }

Vec3 FlatPosition(const Vec3& v) { return Vec3{v.x, 0.0f, v.z}; }

} // namespace

// Normalises in place. A vector of no length is left as it is and reported by false, and `out`
// receives the vector in both cases.
bool NormaliseCopy(Vec3* v, Vec3* out) {
    const float l = v->Length();
    // Written as a negation so that a length that is not a number fails too.
    if (!(l > 0.0f)) {
        if (out) *out = *v;
        return false;
    }
    *v = *v * (1.0f / l);
    if (out) *out = *v;
    return true;
}

// Takes the dot product with each of the matrix's first three rows, its axes. The translation
// plays no part, so this suits directions and differences, not positions.
Vec3 RotateIntoFrame(const Matrix4& m, const Vec3& v) {
    return Vec3{m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[4] * v.x + m.m[5] * v.y + m.m[6] * v.z,
                m.m[8] * v.x + m.m[9] * v.y + m.m[10] * v.z};
}

// Bisects the cumulative distances for the segment holding x and returns its first point for a
// side of 0 or more, otherwise its second. With two or more points the first never exceeds n - 2,
// even for x beyond the end, so callers may read the point after it.
int32_t LandPath::FindSegmentAtDistance(float x, int32_t side) const {
    const int32_t n = m_Geometry ? m_Geometry->GetPointCount() : 0;
    if (n - 1 < 2) return side >= 0 ? 0 : std::max(n - 1, 0);
    const std::vector<float>& d = m_Geometry->distances;
    int32_t lo = 0, hi = n - 1;
    do {
        const int32_t mid = (lo + hi) / 2;
        if (d[static_cast<size_t>(mid)] <= x) {
            lo = mid;
            // Closes on the segment as soon as mid starts it. For distances 0, 10, 20, 30, 40 and
            // x 25, mid is 2, lo becomes 2 and hi 3, and the loop ends.
            if (x < d[static_cast<size_t>(mid) + 1]) hi = mid + 1;
        } else {
            hi = mid;
        }
    } while (hi - lo > 1);
    return side >= 0 ? lo : hi;
}

float LandPath::GetSegmentFraction(float x, int32_t* segment) const {
    const int32_t s = FindSegmentAtDistance(x, 1);
    if (segment) *segment = s;
    const int32_t n = m_Geometry ? m_Geometry->GetPointCount() : 0;
    if (s >= n - 1) return 0.0f;
    const std::vector<float>& d = m_Geometry->distances;
    const float span = d[static_cast<size_t>(s) + 1] - d[static_cast<size_t>(s)];
    if (!(span > 0.0f)) return 0.0f;
    const float t = (x - d[static_cast<size_t>(s)]) / span;
    // Held at 0 from below but not at 1 from above: 110 on a last segment from 90 to 100 gives 2.
    return t < 0.0f ? 0.0f : t;
}

// Interpolates the centre line and the edge on the offset's side at the same fraction, then moves
// from one towards the other. The world height comes from these lines, not from p.height.
// Distances outside the path extend its first or last segment.
Vec3 LandPath::PathToWorld(const PathPosition& p) const {
    const int32_t n = m_Geometry ? m_Geometry->GetPointCount() : 0;
    if (n == 0) return Vec3{0.0f, 0.0f, 0.0f};
    const PathGeometry& g = *m_Geometry;
    if (n == 1) return g.centre[0];
    const size_t s = static_cast<size_t>(FindSegmentAtDistance(p.distance, 1));
    const float span = g.distances[s + 1] - g.distances[s];
    const float t = span > 0.0f ? (p.distance - g.distances[s]) / span : 0.0f;
    const Vec3 q = g.centre[s] + (g.centre[s + 1] - g.centre[s]) * t;
    const std::vector<Vec3>& edge = p.offset < 0.0f ? g.negativeEdge : g.positiveEdge;
    const Vec3 e = edge[s] + (edge[s + 1] - edge[s]) * t;
    Vec3 u = e - q;
    const float l = u.Length();
    if (l > 0.0f) u = u * (1.0f / l);
    // The direction already holds the side, so only the size of the offset counts, and it stops at
    // the edge: offset -3 with the negative edge 2 away moves 2.
    return q + u * std::min(std::fabs(p.offset), l);
}

// Converts against the given segment only; finding the right one is up to the caller. Height is
// ignored and comes back as 0.
PathPosition LandPath::WorldToPath(const Vec3& p, int32_t segment, bool clamp) const {
    const int32_t n = m_Geometry ? m_Geometry->GetPointCount() : 0;
    if (n < 2) return PathPosition{};
    const PathGeometry& g = *m_Geometry;
    const size_t s = static_cast<size_t>(std::clamp(segment, 0, n - 2));
    const Vec3 a = g.centre[s];
    const Vec3 d = FlatPosition(g.centre[s + 1] - a);
    const Vec3 v = FlatPosition(p - a);
    const float dd = d.Dot(d);
    // A segment of no length measures from its point.
    float t = dd > 0.0f ? v.Dot(d) / dd : 0.0f;
    // Picks the side: on a segment heading along +z, a point towards +x gives a positive term and
    // so a negative offset.
    const float sign = d.z * v.x - d.x * v.z > 0.0f ? -1.0f : 1.0f;
    const float offset = sign * (v - d * t).Length();
    const std::vector<Vec3>& edge = offset <= 0.0f ? g.negativeEdge : g.positiveEdge;
    const Vec3 e0 = FlatPosition(edge[s] - a), e1 = FlatPosition(edge[s + 1] - a);
    // Replaces the plain projection by a fraction that follows the slanted ends of the segment. It
    // is 0 at both corners of the near end and 1 at both corners of the far end: at the far centre
    // point s1 is 1 and s2 is 0, and at the far edge point s1 is ca and s2 is cb, which also gives
    // 1. Where a divisor would be 0 the projection stands.
    if (dd > 0.0f && !(e0.x == 0.0f && e0.z == 0.0f)) {
        const float de0 = Cross(d, e0), e0d = Cross(e0, d);
        if (de0 != 0.0f && e0d != 0.0f) {
            const float ca = Cross(e1, e0) / de0, cb = Cross(e1, d) / e0d;
            const float s1 = Cross(v, e0) / de0, s2 = Cross(v, d) / e0d;
            if (ca != 0.0f && cb != 0.0f) t = s1 * ((1.0f - ca) / (ca * cb) * s2 + 1.0f);
        }
    }
    // Unclamped, the distance may fall before or after the segment, which tells the caller that
    // the point lies outside it.
    if (clamp) t = std::clamp(t, 0.0f, 1.0f);
    return PathPosition{offset, 0.0f, g.distances[s] + (g.distances[s + 1] - g.distances[s]) * t};
}

int32_t LandPath::OffsetPointIndex(int32_t point, int32_t step) const {
    const int32_t k = point + step;
    return k >= 0 && k < GetPointCount() ? k : -1;
}

int32_t LandPath::FindLaneNearOffset(float offset, int32_t point) const {
    if (m_Geometry == nullptr || point < 0) return -1;
    const int32_t lanes = static_cast<int32_t>(m_Geometry->lanes.size());
    float best = 1e11f;
    int32_t result = -1;
    auto consider = [&](int32_t lane) {
        if (lane < 0 || lane >= lanes) return;
        const std::vector<float>& offsets = m_Geometry->lanes[static_cast<size_t>(lane)].offsets;
        if (static_cast<size_t>(point) >= offsets.size()) return;
        const float gap = std::fabs(offsets[static_cast<size_t>(point)] - offset);
        // Only a smaller gap replaces the best, so on a tie the lane looked at first wins: lanes
        // along from the highest index down, then lanes against from the lowest up.
        if (gap < best) {
            best = gap;
            result = lane;
        }
    };
    // A negative first index means the path has no lanes in that direction.
    if (m_LanesAlong[0] >= 0) {
        for (int32_t l = m_LanesAlong[1]; l >= m_LanesAlong[0]; --l) consider(l);
    }
    if (m_LanesAgainst[0] >= 0) {
        for (int32_t l = m_LanesAgainst[0]; l <= m_LanesAgainst[1]; ++l) consider(l);
    }
    return result;
}

// Measures the mover's box as sideways offset in x, height above the segment's start in y and path
// distance in z. On an early return the outputs are left untouched, so callers must preset them.
void LandPath::GetMoverBoundsInSegmentFrame(const Mover& mover, int32_t s, Vec3* outMin, Vec3* outMax,
                                            Vec3* outVelocity) const {
    const int32_t n = m_Geometry ? m_Geometry->GetPointCount() : 0;
    if (!IsEnabled() || s < 0 || s + 1 >= n) return;
    const PathGeometry& g = *m_Geometry;
    const Vec3 start = g.centre[static_cast<size_t>(s)];
    const Vec3 d = FlatPosition(g.centre[static_cast<size_t>(s) + 1] - start);
    const float l = d.Length();
    if (!(l > 0.0f)) return; // a segment of no length has no frame
    const Vec3 side{-d.z / l, 0.0f, d.x / l}, up{0.0f, 1.0f, 0.0f}, along{d.x / l, 0.0f, d.z / l};
    // A mover without geometry is taken as a box reaching 1 unit each way from its position.
    Vec3 lo{-1.0f, -1.0f, -1.0f}, hi{1.0f, 1.0f, 1.0f};
    if (mover.m_Geometry) {
        lo = mover.m_Geometry->GetBoundsMin();
        hi = mover.m_Geometry->GetBoundsMax();
    }
    Vec3 mn{9999.0f, 9999.0f, 9999.0f}, mx{-9999.0f, -9999.0f, -9999.0f};
    const Vec3 position = mover.GetPosition();
    for (int corner = 0; corner < 8; ++corner) {
        // The three bits of the corner number choose high or low for x, y and z: corner 5 is high
        // x, low y, high z.
        const Vec3 c{corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z};
        const Vec3 r = position + mover.ToWorld(c) - start;
        const Vec3 f{side.Dot(r), up.Dot(r), along.Dot(r)};
        mn = Vec3{std::min(mn.x, f.x), std::min(mn.y, f.y), std::min(mn.z, f.z)};
        mx = Vec3{std::max(mx.x, f.x), std::max(mx.y, f.y), std::max(mx.z, f.z)};
    }
    const float at = g.distances[static_cast<size_t>(s)];
    // Moves z from the segment's start to the path's, so that the box compares directly with a
    // PathPosition's distance.
    mn.z += at;
    mx.z += at;
    if (outMin) *outMin = mn;
    if (outMax) *outMax = mx;
    const Vec3 v = mover.m_LinearVelocity;
    if (outVelocity) *outVelocity = Vec3{side.Dot(v), up.Dot(v), along.Dot(v)};
}
