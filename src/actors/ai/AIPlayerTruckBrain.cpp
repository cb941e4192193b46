/*
 * Keeps the route and the gates current for vehicles whose driving is done elsewhere. The shared
 * update() stops early for a parked vehicle or when the first route path is missing or disabled,
 * and works on the gates only for a simulated vehicle. For the player's truck, think() scores the
 * cursors by heading and restarts the route on the chosen path. The two meet in the route: think()
 * writes its entries, and update() reads entry 0.
 */
#include "actors/ai/AIPlayerTruckBrain.h"

#include "vehicle/VehicleMover.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"
#include "world/paths/PathGeometry.h"

#include <cmath>

void AITrackingBrain::update() {
    VehicleMover* v = mover;
    if (v == nullptr || v->m_ControlMode == VehicleMover::CONTROL_PARKED) return;
    updateCommon();
    LandPath* path = route.paths[0];
    if (path == nullptr || !path->IsEnabled()) return;
    if (v->m_PhysicsLevel == 0) {
        currentGate = -1;
    } else {
        updateGates();
        v->m_MoverCollisions = 1;
    }
}

AIPlayerTruckBrain::AIPlayerTruckBrain(VehicleMover* vehicle) : AITrackingBrain(vehicle) {
    if (vehicle) vehicle->SetControlMode(VehicleMover::CONTROL_PLAYER);
}

// Only the path's two ends count, so a curved path is judged by its chord. A path from (0,0,0) to
// (30,0,40) with forward (0,0,1) scores 40/50 = 0.8, or -0.8 when the cursor's direction is -1.
float AIPlayerTruckBrain::headingScore(const PathCursor& cursor, const Vec3& forward) {
    const PathGeometry* g = cursor.m_Path ? cursor.m_Path->GetGeometry() : nullptr;
    if (g == nullptr || g->centre.size() < 2) return 0.0f;
    Vec3 along = g->centre.back() - g->centre.front();
    if (cursor.m_Direction < 0) along = along * -1.0f;
    along.y = 0.0f;
    const float length = std::sqrt(along.x * along.x + along.z * along.z);
    if (!(length > 0.0f)) return 0.0f;
    return (along.x * forward.x + along.z * forward.z) / length;
}

void AIPlayerTruckBrain::think() {
    VehicleMover* v = mover;
    if (v == nullptr || pathFollow.waypointCount > 0) return;
    const Matrix4& m = v->GetMatrix();
    const Vec3 forward{m.m[8], m.m[9], m.m[10]};
    PathCursor* best = nullptr;
    float bestScore = 0.0f;
    int32_t onPath = 0;
    for (int32_t i = 0; i < Mover::PATH_CURSORS; ++i) {
        PathCursor* c = v->GetPathCursor(i);
        if (c == nullptr || c->m_Path == nullptr) continue;
        ++onPath;
        const float score = headingScore(*c, forward);
        if (best == nullptr) {
            best = c;
        } else if (score > bestScore) {
            best = c;
            bestScore = score;
        }
    }
    // At least two cursors on paths are needed for a choice; the test also ensures that best is
    // not null below.
    if (onPath < 2 || best == v->m_CurrentPathCursor) return;
    v->m_CurrentPathCursor = best;
    route.paths[0] = best->m_Path;
    route.directions[0] = best->m_Direction;
    int16_t types[VehicleMover::PATH_TYPES];
    for (int32_t i = 0; i < VehicleMover::PATH_TYPES; ++i) types[i] = static_cast<int16_t>(v->m_PathTypes[i]);
    int16_t nextDirection = 1;
    route.paths[1] = best->m_Path->PickContinuation(best->m_Direction, &nextDirection, VehicleMover::PATH_TYPES, types);
    route.directions[1] = nextDirection;
    // Entries from the third on belonged to the former route and must not follow the new start.
    for (int32_t i = 2; i < ROUTE; ++i) route.paths[i] = nullptr;
}

AITrailerBrain::AITrailerBrain(VehicleMover* vehicle) : AITrackingBrain(vehicle) {
    if (vehicle) vehicle->m_ControlMode = CONTROL_TOWED;
}
