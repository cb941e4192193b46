// The computer drivers' numeric helpers.

#include "actors/ai/AIMath.h"

#include <cmath>

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.14159265f;

// sqrt(1 - |x|) times the cubic; |x| clamped to 1.
float AcosCore(float x) {
    // Only the magnitude is used, so the callers restore the sign. The clamp keeps the square
    // root's argument from going negative when rounding pushes a cosine just past 1.
    float a = std::fabs(x);
    if (a > 1.0f) a = 1.0f;
    const float poly = 1.5707288f - 0.2121144f * a + 0.0742610f * a * a - 0.0187293f * a * a * a;
    return std::sqrt(1.0f - a) * poly;
}

} // namespace

float fastAcos(float x) {
    const float q = AcosCore(x);
    // The core covers 0 to 1; acos(-x) = pi - acos(x) gives the rest. For x = -0.5 the core gives
    // about 1.047 and the result is about 2.094.
    return x >= 0.0f ? q : kPi - q;
}

float fastAsin(float x) {
    const float q = kHalfPi - AcosCore(x);
    return x < 0.0f ? -q : q;
}

float ClampFloat(float value, float low, float high) {
    const float v = value > low ? value : low;
    return v < high ? v : high;
}

bool intersectLines(const Vec3& p1, const Vec3& d1, const Vec3& p2, const Vec3& d2, Vec3* point, float* t1,
                    float* t2) {
    const float cross = d2.x * d1.z - d1.x * d2.z;
    // The cross product grows with the lengths of both directions, so short direction vectors
    // count as parallel sooner. On false the outputs are left untouched.
    if (cross == 0.0f || std::fabs(cross) < 0.01f) return false;
    const Vec3 w = p2 - p1;
    const float a = (w.z * d2.x - w.x * d2.z) / cross;
    const float b = (w.z * d1.x - w.x * d1.z) / cross;
    if (t1) *t1 = a;
    if (t2) *t2 = b;
    if (point) *point = p1 + d1 * a;
    return true;
}

int32_t intersectRayCircle(const AICircle& circle, const Vec3& origin, const Vec3& dir, float* t1, float* t2) {
    const Vec3 q = origin - circle.centre;
    const float a = dir.x * dir.x + dir.z * dir.z;
    if (a == 0.0f) return 0;
    const float b = 2.0f * (q.x * dir.x + q.z * dir.z);
    const float c = q.x * q.x + q.z * q.z - circle.radius * circle.radius;
    const float d = b * b - 4.0f * a * c;
    if (d < 0.0f) return 0;
    if (d == 0.0f) {
        if (t1) *t1 = -b / (2.0f * a);
        return 1;
    }
    const float root = std::sqrt(d);
    if (t1) *t1 = (-b - root) / (2.0f * a);
    if (t2) *t2 = (root - b) / (2.0f * a);
    return 2;
}

bool firstRayCircleHit(const AICircle& circle, const Vec3& origin, const Vec3& dir, float* t) {
    float a = 0.0f, b = 0.0f;
    const int32_t n = intersectRayCircle(circle, origin, dir, &a, &b);
    if (n == 0) return false;
    if (n == 1) {
        *t = a;
        return true;
    }
    if (a >= 0.0f) {
        *t = (b > 0.0f && b < a) ? b : a;
        return true;
    }
    // With the entry behind, the origin is inside the circle or on its edge, so the exit is the
    // first hit ahead.
    if (b >= 0.0f) {
        *t = b;
        return true;
    }
    return false;
}

AICircle circleFromTangent(float r, const Vec3& p, const Vec3& d) {
    Vec3 n{d.z, 0.0f, -d.x};
    const float len = std::sqrt(n.x * n.x + n.z * n.z);
    // A zero direction leaves n zero and the centre falls on p. With d along +z and r = 5, the
    // centre lies 5 towards -x.
    if (len > 0.0f) n = n * (1.0f / len);
    AICircle c;
    c.centre = p - n * r;
    c.radius = std::fabs(r);
    return c;
}

Vec3 FlatUnit(const Vec3& v) {
    Vec3 f{v.x, 0.0f, v.z};
    const float len = std::sqrt(f.x * f.x + f.z * f.z);
    return len > 0.0f ? f * (1.0f / len) : f;
}
