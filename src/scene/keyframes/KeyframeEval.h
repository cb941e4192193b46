#pragma once
// Key-frame evaluation: a KeyframeTracks block and an animation time become the 4 x 4
// matrix of a node (rows 0 to 2 the rotated and scaled axes, row 3 the translation),
// with every interpolation kind, the quaternion arithmetic under it and the ease curve
// of TCB tracks. Stateless: evaluations of different blocks may run concurrently.

#include "core/Maths.h"
#include "scene/keyframes/KeyframeTracks.h"
#include "scene/keyframes/Quaternion.h"

#include <cstdint>

// Track selectors of the evaluators: vector 0 position, 1 scale; rotation 0 rotation,
// 1 scale axis. Any other selector writes nothing.
constexpr int32_t SELECT_POSITION = 0;
constexpr int32_t SELECT_SCALE = 1;
constexpr int32_t SELECT_ROTATION = 0;
constexpr int32_t SELECT_SCALE_AXIS = 1;

// Writes the node matrix at `time`. A null block leaves `out` untouched; no rotation
// keys give identity axes, no scale keys no scaling, no position keys a zero translation.
void EvaluateKeyframes(float* out, const KeyframeTracks* block, float time);

// Segment evaluators between keys lo and hi at fraction f.
void LerpVector(const Vec3& a, const Vec3& b, float f, Vec3* out);
void EvalBezierVector(const KeyframeTracks* block, int32_t lo, int32_t hi, float f, int32_t selector, Vec3* out);
void EvalTcbVector(const KeyframeTracks* block, int32_t lo, int32_t hi, float f, int32_t selector, Vec3* out);
void EvalSmoothVector(const KeyframeTracks* block, int32_t lo, int32_t hi, float f, int32_t selector, Vec3* out);
void EvalTcbQuat(const KeyframeTracks* block, int32_t lo, int32_t hi, float f, Quat* out, int32_t selector);
void EvalSmoothQuat(const KeyframeTracks* block, int32_t lo, int32_t hi, float f, Quat* out, int32_t selector);

// The eased parameter of u with the ease length a at the segment's start and b at its end.
float EaseCurve(float u, float a, float b);

// Transforms a plane (normal x, y, z, distance) by a matrix in place; the normal is not
// renormalised.
void TransformPlane(const float* matrix, float* plane);
