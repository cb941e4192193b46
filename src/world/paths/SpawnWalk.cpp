/*
 * Decides how a traffic spawner's walk over the road network picks exits, which way it sets out
 * and where on a path it stops. ShouldFollowTurn and AdjustForLoops deal with junctions, while
 * BisectOntoRadius narrows a stretch of one path down to a single distance. The functions keep no
 * state of their own; AdjustForLoops hands its result back through the caller's direction.
 */
#include "world/paths/SpawnWalk.h"

#include "core/RandNum.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"

#include <cmath>

namespace SpawnWalk {

bool ShouldFollowTurn(const ActionPoint* point, float speed, float limit) {
    const int32_t k = point ? point->m_JoinedCount - 1 : 0;
    if (k < 2) return true;
    const float v = std::fabs(speed);
    float probability = 1.0f / static_cast<float>(k);
    if (limit > 0.0f && v < limit) {
        // With k = 2 and a focus at rest, g is 2.2 and the chance 2.2 / 3.2, about 0.69 instead of
        // 0.5; at the limit g would be 1, which gives 1 / k again.
        const float g = (limit - v) / limit * 1.2f + 1.0f;
        probability = g / (static_cast<float>(k) + g - 1.0f);
    }
    return RandNum::RandPercent() < probability * 100.0f;
}

float BisectOntoRadius(const LandPath* path, float lo, float hi, const Vec3& focus, float radiusSq) {
    // The distance measured last is the answer: the one within 1.0 when the bisection
    // gets there (not the next half step beyond it).
    float mid = lo + (hi - lo) * 0.5f;
    for (int32_t round = 0; round < REFINE_ROUNDS; ++round) {
        const float q = (path->PathToWorld(PathPosition{0.0f, 0.0f, mid}) - focus).LengthSquared();
        if (std::fabs(q - radiusSq) <= 1.0f) break;
        if (q < radiusSq) {
            lo = mid;
        } else {
            hi = mid;
        }
        mid = lo + (hi - lo) * 0.5f;
    }
    return mid;
}

bool AdjustForLoops(const LandPath* start, int16_t* direction, int32_t typeCount, const int16_t* types) {
    if (start == nullptr) return false;
    if (start->m_OneWay) {
        *direction = 1;
        return true;
    }
    if (!start->IsMajorLink()) return true;
    const ActionPoint* a0 = start->GetNextActionPoint(*direction);
    const ActionPoint* point = a0;
    const ActionPoint* first = nullptr;
    const LandPath* path = start;
    // One junction further: path and point move on together, and a missing point, exit or next
    // point ends the drive.
    auto stepOn = [&]() {
        int16_t sign = 1;
        const LandPath* next = point ? point->ChooseExitPath(path, 1, &sign, typeCount, types, false, false) : nullptr;
        if (next == nullptr) return false;
        path = next;
        point = next->GetNextActionPoint(sign);
        return point != nullptr;
    };
    for (int32_t i = 0; i < 3; ++i) {
        if (!stepOn()) return false;
        if (i == 0) first = point;
    }
    if (point == a0) {
        if (path != start) return false;
        *direction = static_cast<int16_t>(-*direction);
        return true;
    }
    // A fourth step finds a loop that leaves out the starting point: a0, p1, p2, p3, then p1
    // again. If this step fails, the direction stands.
    if (stepOn() && point == first) *direction = static_cast<int16_t>(-*direction);
    return true;
}

} // namespace SpawnWalk
