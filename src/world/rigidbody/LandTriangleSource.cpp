#include "world/rigidbody/LandTriangleSource.h"

namespace {

// The segment from `from` along `dir` against the triangle (v0, q1, q2): only a segment
// running against the corner-order normal can hit. The hit's parameter into *t.
bool HitTriangle(const Vec3& from, const Vec3& dir, const Vec3& v0, const Vec3& q1, const Vec3& q2, float* t) {
    const Vec3 e1 = q1 - v0;
    const Vec3 e2 = q2 - v0;
    const Vec3 p = dir.Cross(e2);
    const float det = e1.Dot(p);
    if (!(det > 0.00001f)) {
        return false;
    }
    const Vec3 s = from - v0;
    const float u = s.Dot(p);
    const Vec3 q = s.Cross(e1);
    const float v = dir.Dot(q);
    if (u < 0.0f || v < 0.0f || u + v > det) {
        return false;
    }
    *t = e2.Dot(q) / det;
    return true;
}

} // namespace

bool LandTriangleSource::TestPolygonDepth(int32_t polygon, const Vec3& a, const Vec3& b, Vec3* hit, float* depth) {
    Vec3 corners[4];
    const int32_t count = GetPolygonCorners(polygon, corners);
    if (count < 3) {
        return false;
    }
    const Vec3 n = GetPolygonNormal(polygon);
    const float d = GetPolygonDistance(polygon);
    const float da = n.Dot(a) - d;
    const float db = n.Dot(b) - d;
    if (!((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f))) {
        return false;
    }
    if (!HasLineCollision(polygon)) {
        return false;
    }
    // From the end above the plane to the one below.
    const Vec3& above = da > 0.0f ? a : b;
    const Vec3& below = da > 0.0f ? b : a;
    const float belowDistance = da > 0.0f ? db : da;
    const Vec3 dir = below - above;
    float t = 0.0f;
    if (!HitTriangle(above, dir, corners[0], corners[1], corners[2], &t) &&
        !(count == 4 && HitTriangle(above, dir, corners[0], corners[2], corners[3], &t))) {
        return false;
    }
    if (hit) {
        *hit = above + dir * t;
    }
    if (depth) {
        *depth = -belowDistance;
    }
    return true;
}
