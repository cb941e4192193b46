/*
 * Quaternion arithmetic for blending rotation keys and turning the result into matrix rows.
 * QuatSlerp is the base of QuatSquad, while QuatLog and QuatExp convert between rotations and pure
 * quaternions. The functions share no state, and blends come out unnormalised, so a caller
 * normalises before QuatToRows.
 */
#include "scene/keyframes/Quaternion.h"

#include <cmath>

namespace {
constexpr float kQuaternionPi = 3.14159265358979323846f;

Quat Scale(const Quat& q, float s) { return Quat{q.x * s, q.y * s, q.z * s, q.w * s}; }
Quat Add(const Quat& a, const Quat& b) { return Quat{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
} // namespace

float QuatDot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quat QuatNormaliseOrIdentity(const Quat& q) {
    const float length = std::sqrt(QuatDot(q, q));
    // Written as a negated test so that a NaN length also yields the identity.
    if (!(length > 0.0f)) {
        return Quat::Identity();
    }
    return Scale(q, 1.0f / length);
}

Quat QuatSlerp(const Quat& p, const Quat& q, float f) {
    if (f == 0.0f) {
        return p;
    }
    if (f == 1.0f) {
        return q;
    }
    Quat from = p;
    float d = QuatDot(p, q);
    // q and -q are the same rotation, so negating p when the dot product is negative picks the
    // shorter way round.
    if (d < 0.0f) {
        from = -p;
        d = -d;
    }
    float w0, w1;
    // Near-parallel keys would divide by a sine close to 0. A dot product above 1 also lands here,
    // which keeps it away from acos.
    if (1.0f - d <= 0.001f) {
        w0 = 1.0f - f;
        w1 = f;
    } else {
        const float arc = std::acos(d);
        const float s = std::sin(arc);
        w0 = std::sin((1.0f - f) * arc) / s;
        w1 = std::sin(f * arc) / s;
    }
    return Add(Scale(from, w0), Scale(q, w1));
}

Quat QuatSquad(const Quat& p, const Quat& a, const Quat& b, const Quat& q, float h) {
    const Quat u = QuatNormaliseOrIdentity(QuatSlerp(p, q, h));
    const Quat v = QuatNormaliseOrIdentity(QuatSlerp(a, b, h));
    // The weight is 0 at h = 0 and h = 1 and peaks at 0.5 for h = 0.5, so the curve starts at p
    // and ends at q, and the controls bend it in between.
    return QuatSlerp(u, v, 2.0f * h * (1.0f - h));
}

Quat QuatMultiply(const Quat& a, const Quat& b) {
    return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat QuatInverse(const Quat& q) {
    float n = QuatDot(q, q);
    if (n == 0.0f) {
        n = 1.0f;
    }
    return Quat{-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quat QuatInverseMultiply(const Quat& a, const Quat& b) { return QuatMultiply(QuatInverse(b), a); }

Quat QuatLog(const Quat& q) {
    const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (s == 0.0f) {
        return Quat{0.0f, 0.0f, 0.0f, 0.0f};
    }
    float angle;
    // Close to w = 0 the quotient s / w blows up, so atan2 takes over. Elsewhere pi is added for
    // negative w: s = 0.6, w = -0.8 gives -0.6435 + pi = 2.498.
    if (std::fabs(q.w) <= 0.001f) {
        angle = std::atan2(s, q.w);
    } else {
        angle = std::atan(s / q.w) + (q.w < 0.0f ? kQuaternionPi : 0.0f);
    }
    const float k = angle / s;
    return Quat{q.x * k, q.y * k, q.z * k, 0.0f};
}

Quat QuatLogDifference(const Quat& a, const Quat& b) { return QuatLog(QuatMultiply(QuatInverse(a), b)); }

Quat QuatExp(const Quat& v) {
    const float angle = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // sin(angle) / angle tends to 1, so small angles skip the division, which would be 0 / 0 at
    // angle 0.
    const float k = angle > 0.0001f ? std::sin(angle) / angle : 1.0f;
    return Quat{v.x * k, v.y * k, v.z * k, std::cos(angle)};
}

// The formulas assume unit length; any other length distorts the rows. For (0, 0, 0.7071, 0.7071)
// row 0 is about (0, -1, 0) and row 1 about (1, 0, 0).
void QuatToRows(const Quat& q, float rows[3][3]) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    rows[0][0] = 1.0f - 2.0f * (y * y + z * z);
    rows[0][1] = 2.0f * (x * y - w * z);
    rows[0][2] = 2.0f * (x * z + w * y);
    rows[1][0] = 2.0f * (x * y + w * z);
    rows[1][1] = 1.0f - 2.0f * (x * x + z * z);
    rows[1][2] = 2.0f * (y * z - w * x);
    rows[2][0] = 2.0f * (x * z - w * y);
    rows[2][1] = 2.0f * (y * z + w * x);
    rows[2][2] = 1.0f - 2.0f * (x * x + y * y);
}
