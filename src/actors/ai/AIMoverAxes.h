#pragma once
// What the brains, drivers and route helpers share of a vehicle and a path: the vehicle's
// position and its right and forward axes (rows of its row-vector matrix) and whether a
// path may be driven; a vehicle's default extents, the drivers' modes and the speed factor of
// the side clearances.

#include "core/Maths.h"
#include "vehicle/VehicleMover.h"
#include "world/paths/LandPath.h"

#include <cstdint>

inline Vec3 MoverPosition(const VehicleMover* v) {
    return Vec3{v->GetMatrix().m[12], v->GetMatrix().m[13], v->GetMatrix().m[14]};
}
inline Vec3 MoverRight(const VehicleMover* v) { return Vec3{v->GetMatrix().m[0], v->GetMatrix().m[1], v->GetMatrix().m[2]}; }
inline Vec3 MoverForward(const VehicleMover* v) {
    return Vec3{v->GetMatrix().m[8], v->GetMatrix().m[9], v->GetMatrix().m[10]};
}
inline bool PathEnabled(const LandPath* path) { return path != nullptr && path->IsEnabled(); }

// A vehicle's half extents on the ground when it has no collision box of its own.
constexpr float kDefaultHalfLength = 2.5f;
constexpr float kDefaultHalfWidth = 1.0f;
// The drivers' modes that the brains and the game's vehicles set and compare.
constexpr int32_t kPatrolMode = 4;
constexpr int32_t kChaseMode = 6;
constexpr int32_t kRaceMode = 8;
// The speed factor of the side clearances: 0.5 at a standstill up to 1 from 14 m/s.
inline float SpeedFactor(float speed) { return speed < 14.0f ? 0.5f + speed / 28.0f : 1.0f; }
