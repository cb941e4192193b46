#pragma once
// Small numeric helpers of the computer drivers: a fast arcsine and arccosine (a cubic
// polynomial, largest error about 6.8e-5 rad), a float clamp, and the horizontal
// geometry the brains, drivers and route helpers share. The geometry works on x and z
// only; y is carried along where a point is produced.

#include "core/Maths.h"

#include <cstdint>

float fastAsin(float x);
float fastAcos(float x);
// max(value, low), then min(that, high).
float ClampFloat(float value, float low, float high);
// The ground-plane unit vector of v; v flattened and left as it is when of no length.
Vec3 FlatUnit(const Vec3& v);

// A circle on the ground plane: its centre (y kept) and its radius.
struct AICircle {
    Vec3 centre{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

// The lines p1 + t1 d1 and p2 + t2 d2 on the ground plane: false when (almost) parallel
// (|cross| below 0.01); else the crossing point (x, y, z of line 1 at t1) and both
// parameters into the outputs given.
bool intersectLines(const Vec3& p1, const Vec3& d1, const Vec3& p2, const Vec3& d2, Vec3* point = nullptr,
                    float* t1 = nullptr, float* t2 = nullptr);
// The crossings of the ray origin + t dir with the circle: 0, 1 (a touching line) or 2,
// with their parameters (t1 the smaller when two).
int32_t intersectRayCircle(const AICircle& circle, const Vec3& origin, const Vec3& dir, float* t1 = nullptr,
                           float* t2 = nullptr);
// The first crossing at or ahead of the origin: false when the ray misses the circle
// or both crossings lie behind; a touching line answers its parameter whatever its sign.
bool firstRayCircleHit(const AICircle& circle, const Vec3& origin, const Vec3& dir, float* t);
// The circle of radius |r| that touches the direction d at p; the sign of r picks the
// side (the centre lies at p - r n with n = (d.z, 0, -d.x) made unit).
AICircle circleFromTangent(float r, const Vec3& p, const Vec3& d);
