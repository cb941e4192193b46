#pragma once
// Steps the two traffic spawners (the route trackers and the world-wide spawn search)
// share when they walk the road network to a spawn point.

#include "core/Maths.h"

#include <cstdint>

class ActionPoint;
class LandPath;

namespace SpawnWalk {

// The bisection onto a spawn radius stops after this many rounds.
constexpr int32_t REFINE_ROUNDS = 32;

// Whether the walk follows the junction's turn order (else it takes a random exit): a
// junction of fewer than three exits always; otherwise with a chance of 1 / k (k the
// exits other than the way in) at or above the speed limit, raised towards 1 the slower
// the focus goes below it. A limit of 0 or below counts as exceeded.
bool ShouldFollowTurn(const ActionPoint* point, float speed, float limit);

// The distance along the path, between `lo` (inside the radius) and `hi` (outside), at
// which the centre line lies at the radius from the focus: a bisection that stops at the
// distance whose squared distance from the focus is within 1.0 of the squared radius, or
// after REFINE_ROUNDS.
float BisectOntoRadius(const LandPath* path, float lo, float hi, const Vec3& focus, float radiusSq);

// On a major link (not one-way), a drive of three junction exits from the action point
// ahead that loops back to the link turns the direction round; a loop that comes back
// on another link refuses the direction (false). A one-way path takes +1.
bool AdjustForLoops(const LandPath* path, int16_t* direction, int32_t typeCount, const int16_t* types);

} // namespace SpawnWalk
