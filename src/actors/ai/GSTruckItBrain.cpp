// The truck-it brain: follow distance and close mode, the distance factor, aiming near
// the target's line, re-routing and re-targeting when the leader changes path.

#include "actors/ai/GSTruckItBrain.h"

#include "actors/ai/AIMoverAxes.h"
#include "actors/ai/AIMath.h"
#include "shell/GameClock.h"
#include "vehicle/VehicleMover.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"

#include <algorithm>
#include <cmath>

namespace {


// How far `v` lies ahead of `leader` along the leader's forward axis.
float AheadOf(const VehicleMover* leader, const VehicleMover* v) {
    const Matrix4& m = leader->GetMatrix();
    return (MoverPosition(v) - MoverPosition(leader)).Dot(Vec3{m.m[8], m.m[9], m.m[10]});
}

// a < b taken component by component, the first that differs deciding.
bool LexLess(const float a[3], float b) {
    // An equal component passes the decision on: {50, 40, 90} against 50 is less by its second
    // entry, while {60, 0, 0} is not less. All three equal gives false.
    for (int32_t i = 0; i < 3; ++i) {
        if (a[i] != b) return a[i] < b;
    }
    return false;
}

} // namespace

GSTruckItBrain::GSTruckItBrain(VehicleMover* vehicle) : GSAIBrain(vehicle) {
    // The base constructor could only run its own reset, so this class's fields are set up here.
    // The two flags follow because the base constructor turned both on.
    GSTruckItBrain::reset();
    targetGatePinned = 0;
    spinEnabled = 0;
}

void GSTruckItBrain::reset() {
    reverseWhenStuck = 0;
    retargetTimer = 0.0f;
    lastLeaderPath = nextLeaderPath = nullptr;
    // A reset also undoes setFollowDistance and setFollowDistanceClose, so a caller wanting
    // another distance or close mode must set it again afterwards.
    followDistance = FOLLOW_DISTANCE;
    closeMode = 0;
    GSAIBrain::reset();
}

void GSTruckItBrain::setFollowDistance(float distance) {
    // An unchanged distance returns at once, so repeated calls do not force a new route target.
    if (distance == followDistance) return;
    followDistance = distance;
    updateChaseOffset();
    // Forgetting the leader's path makes followLeader see a change and skip the wait on
    // retargetTimer; the offset is recomputed first because followLeader reads it.
    lastLeaderPath = nullptr;
    followLeader();
}

void GSTruckItBrain::setFollowDistanceClose(float distance) {
    setFollowDistance(distance);
    // The mode is set even when the distance was unchanged; only reset clears it.
    closeMode = 1;
}

float GSTruckItBrain::distanceFactor(float x) const {
    const VehicleMover* l = getLeader();
    if (l == nullptr) l = getChaseTarget();
    if (l == nullptr || mover == nullptr) return 1.0f;
    const Vec3 d = MoverPosition(l) - MoverPosition(mover);
    // With x = 1 the factor stays 1 up to 70 m. At 150 m, 80 m beyond that, f is 0.5 and the
    // result 0.125; the floor of 0.03 keeps it from reaching zero.
    const float beyond = d.Length() - (65.0f * x + 5.0f);
    if (beyond < 0.0f) return 1.0f;
    if (beyond > 160.0f) return 0.03f;
    const float f = 1.0f - 0.00625f * beyond;
    return std::max(f * f * f, 0.03f);
}

void GSTruckItBrain::updateChaseOffset() {
    VehicleMover* v = mover;
    if (v == nullptr) return;
    if (closeMode) v->m_Ai.rerouteSpeed = 6.0f;
    reverseWhenStuck = (v->m_FrontHits > 2 || closeMode) ? 1 : 0;
    // The lag gain of 10 moves the aim 10 m further ahead for each m/s the truck lacks, within the
    // 100 m cap of approachTarget.
    approachTarget(followDistance, 2.5f, 10.0f);
}

void GSTruckItBrain::aimAtTarget(int32_t maxAhead, int32_t examine) {
    float offset = 0.0f;
    const int32_t at = targetAimGate(maxAhead, examine, &offset);
    BrainGate* g = gateAt(at);
    if (g == nullptr) return;
    const int32_t ahead = at - currentGate;
    const float aim = ClampFloat(offset, g->windowLo, g->windowHi);
    // The clamped aim lies inside the old window, so cutting the window to 2 m either side leaves
    // it in order.
    g->windowLo = std::max(g->windowLo, aim - 2.0f);
    g->windowHi = std::min(g->windowHi, aim + 2.0f);
    if (ahead < 2) {
        // Close by: halfway between the line so far and the target's, this gate and the next.
        for (int32_t p = at; p <= at + 1; ++p) {
            BrainGate* n = gateAt(p);
            if (n == nullptr) break;
            // Half the remaining distance is taken on each call, since the result is stored as the
            // next previousTarget: from 0 towards an offset of 3 it gives 1.5, then 2.25, windows
            // permitting.
            n->target = n->previousTarget = ClampFloat(0.5f * (n->previousTarget + offset), n->windowLo, n->windowHi);
        }
        return;
    }
    g->target = g->previousTarget = aim;
    float previous = aim;
    for (int32_t p = at + 1; BrainGate* n = gateAt(p); ++p) {
        previous = ClampFloat(previous, n->windowLo, n->windowHi);
        n->target = n->previousTarget = previous;
    }
}

int32_t GSTruckItBrain::turnAround(PathCursor* cursor) {
    if (getLeader() == nullptr) return 0;
    if (closeMode) return GSAIBrain::turnAround(cursor);
    VehicleMover* v = mover;
    const int32_t saved = pathFollow.routeCount;
    // Outside close mode nothing turns the truck itself: the route is dropped, its direction taken
    // from the way the truck heads on its track, and the gates cleared. The old route count is
    // returned, so 0 means there was none.
    pathFollow.routeCount = 0;
    const int32_t index = cursorIndex(cursor);
    // A cursor that is not among the vehicle's own leaves the route direction unchanged.
    if (index >= 0) route.directions[0] = v->m_PathTracks[index].headingDirection < 0 ? -1 : 1;
    clearGates();
    v->EnableSpeedLimit(true);
    return saved;
}

bool GSTruckItBrain::holdsTarget() const {
    const PathCursor* c = mover->m_CurrentPathCursor;
    if (c == nullptr || c->m_Path == nullptr) return false;
    const PathPosition& p = c->m_Position;
    const float position[3] = {p.offset, p.height, p.distance};
    const float length = c->m_Path->m_Length;
    const float fromEnd[3] = {length - p.offset, length - p.height, length - p.distance};
    return LexLess(position, 50.0f) || LexLess(fromEnd, 50.0f);
}

// Records the leader's change of path and then hands on a new target offset. The timer loses one
// step for each call.
void GSTruckItBrain::followLeader() {
    VehicleMover* l = getLeader();
    if (l == nullptr || l->m_CurrentPathCursor == nullptr || l->m_CurrentPathCursor->m_Path == nullptr) return;
    if (retargetTimer >= 0.0f) retargetTimer -= g_StepTime;
    LandPath* leaderPath = l->m_CurrentPathCursor->m_Path;

    bool nearWaypoint = false;
    const AIWaypoint* w = pathFollow.currentWaypoint();
    if (route.paths[0] && route.paths[1] && w != nullptr) {
        LandPath* wp = AIPathFollow::getPath(w->pathId);
        if (wp == route.paths[0] || wp == route.paths[1]) {
            const Vec3 d = w->world - MoverPosition(mover);
            // The square limit of 1000 is about 31.6 m; a waypoint without a valid position counts
            // as near.
            nearWaypoint = !w->positionValid || d.Dot(d) < 1000.0f;
        }
    }

    if (leaderPath != lastLeaderPath) {
        const PathCursor* own = mover->m_CurrentPathCursor;
        // Returning before lastLeaderPath is stored leaves the change pending, so the next call
        // tries it again.
        if (!nearWaypoint && own && own->m_Path && mover->m_Speed > 10.0f && holdsTarget()) return;
        if (retargetTimer >= 0.0f && lastLeaderPath != nullptr) return;
        // An unannounced change starts a wait of 1 s. The first path, or the one announced, gets
        // 0, which the next call's countdown takes below zero, so another change can follow at
        // once.
        retargetTimer = (lastLeaderPath != nullptr && leaderPath != nextLeaderPath) ? 1.0f : 0.0f;
        lastLeaderPath = leaderPath;
        nextLeaderPath = l->m_Brain ? l->m_Brain->getRoutePath(1) : nullptr;
    }
    // The path bookkeeping above is done in close mode too, but its route target moves only near a
    // waypoint.
    if (closeMode && !nearWaypoint) return;
    Vec3 offset = followOffset;
    // A truck 40 m ahead of its leader with an aim of 30 m gets 45, so the target stays 5 m in
    // front of it.
    if (!closeMode) offset.z = std::max(offset.z, AheadOf(l, mover) + ROUTE_LEAD);
    targetLeaderAt(offset);
}
