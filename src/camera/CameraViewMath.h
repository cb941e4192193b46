#pragma once
// Small helpers the game camera's views share: definition values with their defaults
// for a missing definition, safe normalising and the frame time.

#include "camera/CameraDefinition.h"
#include "core/Maths.h"
#include "shell/GameClock.h"

#include <cmath>

namespace camview {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
constexpr float kPi = 3.14159265358979f;

inline Vec3 Zero() { return Vec3{0.0f, 0.0f, 0.0f}; }

inline bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The unit vector; a zero (or non-finite) vector stays as zero.
inline Vec3 Unit(const Vec3& v) {
    const float l2 = v.LengthSquared();
    if (!(l2 > 0.0f) || !std::isfinite(l2)) return Zero();
    return v * (1.0f / std::sqrt(l2));
}

inline Vec3 Vector(const CameraDefinition* d, int32_t index) {
    return d ? d->m_Vectors[index] : Zero();
}

inline const ExternalCamera* External(const CameraDefinition* d) { return dynamic_cast<const ExternalCamera*>(d); }

// A float of an outside definition (index into its table), or `fallback`.
inline float ExternalFloat(const CameraDefinition* d, int32_t index, float fallback) {
    const ExternalCamera* e = External(d);
    return e ? e->m_Floats[index] : fallback;
}

inline Vec3 ExternalVector(const CameraDefinition* d, int32_t index, const Vec3& fallback) {
    const ExternalCamera* e = External(d);
    return e ? Vec3{e->m_Floats[index], e->m_Floats[index + 1], e->m_Floats[index + 2]} : fallback;
}

inline float StepTime() { return g_StepTime; }

} // namespace camview
