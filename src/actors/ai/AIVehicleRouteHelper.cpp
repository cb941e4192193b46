// The traffic route helper: gathering, assessment by closing time, following, side
// avoidance and passing beside.

#include "actors/ai/AIVehicleRouteHelper.h"

#include "actors/ai/AIBrainHighLevel.h"
#include "actors/ai/AIMath.h"
#include "actors/ai/AIVehicleBrain.h"
#include "vehicle/Joint.h"
#include "vehicle/VehicleMover.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"
#include "world/paths/PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDefaultHalfLength = 2.5f;
constexpr float kDefaultHalfWidth = 1.0f;

bool Enabled(const LandPath* path) { return path != nullptr && path->IsEnabled(); }

const PathCursor* CursorOn(const VehicleMover* v, const LandPath* path) {
    for (const PathCursor& c : v->m_PathCursors) {
        if (c.m_Path == path) return &c;
    }
    return nullptr;
}

// The unit ground-plane direction of a path at a cursor's segment, along its points.
Vec3 PathTangent(const LandPath* path, int32_t point) {
    const PathGeometry* g = path ? path->GetGeometry() : nullptr;
    if (g == nullptr || g->GetPointCount() < 2) return Vec3{0.0f, 0.0f, 0.0f};
    const int32_t n = g->GetPointCount();
    const int32_t i = std::clamp(point, 0, n - 2);
    Vec3 t = g->centre[i + 1] - g->centre[i];
    t.y = 0.0f;
    const float len = t.Length();
    return len > 0.0f ? t * (1.0f / len) : Vec3{0.0f, 0.0f, 0.0f};
}

// A vehicle's footprint and velocity on a path: {sideways, vertical, along}, taken in
// the direction of travel (mirrored for -1).
void Footprint(const VehicleMover* v, const PathCursor* c, const LandPath* path, int32_t direction, Vec3* lo,
               Vec3* hi, Vec3* velocity) {
    const VehicleAIState& ai = v->m_Ai;
    const float rear = ai.hasBox ? ai.boxMin.z : -kDefaultHalfLength;
    const float front = ai.hasBox ? ai.boxMax.z : kDefaultHalfLength;
    const float left = ai.hasBox ? ai.boxMin.x : -kDefaultHalfWidth;
    const float right = ai.hasBox ? ai.boxMax.x : kDefaultHalfWidth;
    const float d = c->m_Position.distance, off = c->m_Position.offset;
    const Vec3 t = PathTangent(path, c->m_Point);
    const Vec3 n{t.z, 0.0f, -t.x};
    const Vec3 vel = v->m_LinearVelocity;
    // The vehicle's own facing along the path decides which end is its front.
    const Vec3 fwd{v->GetMatrix().m[8], 0.0f, v->GetMatrix().m[10]};
    const float facing = fwd.x * t.x + fwd.z * t.z >= 0.0f ? 1.0f : -1.0f;
    float aLo = d + facing * (facing > 0.0f ? rear : front);
    float aHi = d + facing * (facing > 0.0f ? front : rear);
    float sLo = off + left, sHi = off + right;
    Vec3 pv{vel.x * n.x + vel.z * n.z, vel.y, vel.x * t.x + vel.z * t.z};
    if (direction < 0) {
        const float L = path->m_Length;
        const float a = L - aHi, b = L - aLo;
        aLo = a;
        aHi = b;
        const float s1 = -sHi, s2 = -sLo;
        sLo = s1;
        sHi = s2;
        pv = Vec3{-pv.x, pv.y, -pv.z};
    }
    *lo = Vec3{sLo, v->GetPosition().y, aLo};
    *hi = Vec3{sHi, v->GetPosition().y, aHi};
    *velocity = pv;
}

} // namespace

AIVehicleRouteHelper::AIVehicleRouteHelper(AIBrainHighLevel* owner) : AIRouteHelper(owner) {
    gapMargin = 2.0f;
    gapMarginFollowing = 6.0f;
    reset();
}

void AIVehicleRouteHelper::reset() {
    nearbyCount = 0;
    sideConflict = 0;
    nearestVehicle = nullptr;
    hasNearest = hadNearest = 0;
    nearestDist = 1e10f;
    for (NearbyVehicle& r : nearby) r = NearbyVehicle{};
}

bool AIVehicleRouteHelper::ownSpan(const LandPath* path, int32_t direction, Vec3* lo, Vec3* hi, float* speed) const {
    const VehicleMover* v = brain->mover;
    const PathCursor* c = CursorOn(v, path);
    if (c == nullptr) c = v->m_CurrentPathCursor;
    if (c == nullptr || c->m_Path == nullptr) return false;
    Vec3 vel;
    Footprint(v, c, c->m_Path, direction, lo, hi, &vel);
    *speed = vel.z;
    return true;
}

void AIVehicleRouteHelper::gatherNearby() {
    hadNearest = hasNearest;
    hasNearest = 0;
    nearestDist = 1e10f;
    nearbyCount = 0;
    brain->followBlocked = 0;
    VehicleMover* v = brain->mover;
    if (v == nullptr || brain->currentGate < 0 || v->m_PhysicsLevel == 0 || v->m_CurrentPathCursor == nullptr ||
        !Enabled(v->m_CurrentPathCursor->m_Path)) {
        return;
    }
    auto gatherOn = [&](LandPath* path, int32_t direction) {
        PathCursorIterator it;
        it.Init(path);
        for (int32_t guard = 0; guard < 256 && nearbyCount < MAX_NEARBY; ++guard) {
            Object* owner = it.Step(1);
            if (owner == nullptr) break;
            if (VehicleMover* other = dynamic_cast<VehicleMover*>(owner)) addNearby(other, path, direction, 0.0f);
        }
    };
    const PathCursor* current = v->m_CurrentPathCursor;
    gatherOn(current->m_Path, current->m_Direction);
    for (const PathCursor& c : v->m_PathCursors) {
        if (&c != current && c.m_Path) gatherOn(c.m_Path, c.m_Direction);
    }
    for (int32_t k = 1; k < AIBrainHighLevel::ROUTE; ++k) {
        LandPath* path = brain->getRoutePath(k);
        if (!Enabled(path)) break;
        gatherOn(path, brain->getRouteDir(k));
    }
    assessNearby();
}

bool AIVehicleRouteHelper::addNearby(VehicleMover* other, LandPath* path, int32_t direction, float sideways) {
    VehicleMover* own = brain->mover;
    if (nearbyCount >= MAX_NEARBY || other == nullptr || other == own) return false;
    if (other->m_ControlMode == 2 && (other->IsJoinedTo(own))) return false;
    VehicleMover* leader = brain->getLeader();
    if (brain->targetGatePinned && leader && other->m_ControlMode == 2 && other->IsJoinedTo(leader)) return false;
    if (other->m_PhysicsLevel == 0) return false;
    for (int32_t i = 0; i < nearbyCount; ++i) {
        if (nearby[i].vehicle == other) return false;
    }
    const PathCursor* c = CursorOn(other, path);
    if (c == nullptr) return false;
    NearbyVehicle& r = nearby[nearbyCount];
    r = NearbyVehicle{};
    r.vehicle = other;
    r.cursor = c;
    r.path = path;
    r.direction = direction < 0 ? -1 : 1;
    Footprint(other, c, path, r.direction, &r.footMin, &r.footMax, &r.velocity);
    r.footMin.z += sideways;
    r.footMax.z += sideways;
    r.checkAhead = r.checkSide = 1;
    const float raw = r.direction > 0 ? r.footMin.z : path->m_Length - r.footMin.z;
    r.gate = brain->gateAtDistance(path, raw);
    ++nearbyCount;
    return true;
}

float AIVehicleRouteHelper::closingTime(const NearbyVehicle& r, float gap, float relativeSpeed, float ownLo,
                                        float ownHi, bool* conflict) const {
    *conflict = false;
    const VehicleMover* v = brain->mover;
    const Vec3 a = v->GetPosition(), b = r.vehicle->GetPosition();
    const float dx = b.x - a.x, dz = b.z - a.z;
    if (dx * dx + dz * dz < 100.0f && std::fabs(b.y - a.y) > 5.0f) return -1.0f;
    if (gap < 50.0f) {
        const float ownFront = v->m_Ai.hasBox ? v->m_Ai.boxMax.z : kDefaultHalfLength;
        const float otherFront = r.vehicle->m_Ai.hasBox ? r.vehicle->m_Ai.boxMax.z : kDefaultHalfLength;
        const float straight = (b - a).Length() - ownFront - otherFront;
        if (straight < gap) gap = straight;
    }
    const float margin = (brain->followBlocked && brain->inTraffic) ? gapMarginFollowing : gapMargin;
    if (gap - margin <= 0.0f) {
        if (brain->inTraffic) {
            const bool overlap = (r.footMin.x > ownLo && r.footMin.x < ownHi) ||
                                 (r.footMax.x > ownLo && r.footMax.x < ownHi) ||
                                 (ownLo > r.footMin.x && ownLo < r.footMax.x) ||
                                 (ownHi > r.footMin.x && ownHi < r.footMax.x);
            const BrainGate* g0 = brain->gateAt(brain->gatesBehind - 1);
            const BrainGate* g1 = brain->gateAt(brain->gatesBehind);
            if (g0 == nullptr || g1 == nullptr) {
                *conflict = true;
            } else if (overlap) {
                const Vec3 p = g0->TargetPoint(), q = g1->TargetPoint();
                const float lx = q.x - p.x, lz = q.z - p.z;
                const float len = std::sqrt(lx * lx + lz * lz);
                const float dist = len > 0.0f ? std::fabs((a.x - p.x) * lz - (a.z - p.z) * lx) / len
                                              : std::sqrt((a.x - p.x) * (a.x - p.x) + (a.z - p.z) * (a.z - p.z));
                *conflict = dist <= 2.0f;
            }
        }
        return 0.0f;
    }
    const float denominator = relativeSpeed - 1.0f;
    // Not closing in (or exactly at the threshold): no threat.
    if (denominator >= 0.0f) return -1.0f;
    return -(gap - margin) / denominator;
}

void AIVehicleRouteHelper::assessNearby() {
    const VehicleMover* v = brain->mover;
    const float ownRear = v->m_Ai.hasBox ? v->m_Ai.boxMin.z : -kDefaultHalfLength;
    for (int32_t i = nearbyCount - 1; i >= 0; --i) {
        NearbyVehicle& r = nearby[i];
        Vec3 lo, hi;
        float speed = 0.0f;
        if (!ownSpan(r.path, r.direction, &lo, &hi, &speed)) {
            r.checkAhead = 0;
            continue;
        }
        if (speed > -2.5f && speed < 2.5f) speed = 2.5f;
        const bool sideways = r.footMax.x > lo.x - 1.0f && r.footMin.x < hi.x + 1.0f;
        const float gap = r.footMin.z - hi.z;
        bool conflict = false;
        const float t = sideways && gap > ownRear ? closingTime(r, gap, r.velocity.z - speed, lo.x, hi.x, &conflict)
                                                  : -1.0f;
        bool keep = sideways && gap > ownRear && t >= 0.0f;
        if (keep) {
            const int32_t mode = r.vehicle->m_ControlMode;
            if (brain->creepTimer > 0 && (mode == 3 || mode == 4)) {
                keep = conflict;
            } else {
                keep = t <= 6.0f;
            }
        }
        r.checkAhead = keep ? 1 : 0;
        if (!keep) continue;
        r.footMin.y += t * r.velocity.y;
        r.footMax.y += t * r.velocity.y;
        r.footMin.z += t * r.velocity.z;
        r.footMax.z += t * r.velocity.z;
        const float raw = r.direction > 0 ? r.footMin.z : r.path->m_Length - r.footMin.z;
        r.gate = brain->gateAtDistance(r.path, raw);
        if (conflict && hadNearest) brain->followBlocked = 1;
    }
}

float AIVehicleRouteHelper::followSpeed(const NearbyVehicle& r) {
    VehicleMover* v = brain->mover;
    const Vec3 vel = v->m_LinearVelocity;
    const Vec3 fwd{v->GetMatrix().m[8], v->GetMatrix().m[9], v->GetMatrix().m[10]};
    const float ownForward = vel.Dot(fwd);
    const int32_t mode = r.vehicle->m_ControlMode;
    const Vec3 d = r.vehicle->GetPosition() - v->GetPosition();
    if (auto* vehicleBrain = dynamic_cast<AIVehicleBrain*>(brain)) {
        if (std::fabs(ownForward) < 7.0f && (mode == 1 || mode == 2 || mode == 3 || mode == 6 || mode == 8) &&
            d.LengthSquared() < 144.0f && vehicleBrain->waitSteps < 1) {
            vehicleBrain->waitSteps = AIVehicleBrain::HOLD_STEPS;
        }
    }
    return r.velocity.z * 0.9f;
}

int32_t AIVehicleRouteHelper::avoidSideways(int32_t i, const NearbyVehicle& r) {
    BrainGate* g = brain->gateAt(i);
    if (g == nullptr) return 0;
    VehicleMover* v = brain->mover;
    float m = std::max(v->m_AiParams.Get(AIParams::FEAR_OF_COLLISION_SIDE), sideMargin);
    if (v->m_Speed > 4.0f) m *= 0.2f * v->m_Speed + 0.25f;
    const float sideGap = v->m_Ai.hasBox ? std::fabs(v->m_Ai.boxMin.x) + m : 1.5f;
    const PathCursor* own = v->m_CurrentPathCursor;
    const float ownOff = own ? own->m_Position.offset : 0.0f;
    const float otherOff = r.cursor ? r.cursor->m_Position.offset : 0.0f;
    const int32_t side = ownOff - otherOff <= 0.0f ? -1 : 1;
    float e1 = r.cursor ? r.cursor->m_Position.offset - kDefaultHalfWidth : r.footMin.x;
    float e2 = r.cursor ? r.cursor->m_Position.offset + kDefaultHalfWidth : r.footMax.x;
    if (r.vehicle->m_Ai.hasBox && r.cursor) {
        e1 = r.cursor->m_Position.offset + r.vehicle->m_Ai.boxMin.x;
        e2 = r.cursor->m_Position.offset + r.vehicle->m_Ai.boxMax.x;
    }
    if (g->Direction() < 0) {
        const float a = -e2, b = -e1;
        e1 = a;
        e2 = b;
    }
    if (side > 0) {
        g->windowLo = std::min(std::max(g->windowLo, e2 + sideGap), g->windowHi);
    } else {
        g->windowHi = std::max(std::min(g->windowHi, e1 - sideGap), g->windowLo);
    }
    g->target = ClampFloat(g->target, g->windowLo, g->windowHi);
    const BrainGate* prev = g;
    for (int32_t k = 1; k <= 2; ++k) {
        BrainGate* n = brain->gateAt(i + k);
        if (n == nullptr) break;
        if (side > 0) {
            n->windowLo = std::min(std::max(n->windowLo, prev->windowLo), n->windowHi);
        } else {
            n->windowHi = std::max(std::min(n->windowHi, prev->windowHi), n->windowLo);
        }
        n->target = ClampFloat(n->target, n->windowLo, n->windowHi);
        prev = n;
    }
    return side;
}

bool AIVehicleRouteHelper::tryPassBeside(const NearbyVehicle& r) {
    BrainGate* f = brain->gateAt(r.gate - 1);
    BrainGate* g = brain->gateAt(r.gate);
    if (f == nullptr || g == nullptr || !Enabled(f->path) || !Enabled(g->path)) return true;
    VehicleMover* v = brain->mover;
    const float c = v->m_Ai.hasBox ? std::fabs(v->m_Ai.boxMin.x) + sideSlack : 1.5f;
    // The other vehicle's extent across G, widened by the clearance, in G's frame.
    const Vec3 pos = r.vehicle->GetPosition();
    const float centreAcross = (pos - g->centre).Dot(g->across);
    const float half = r.vehicle->m_Ai.hasBox ? 0.5f * (r.vehicle->m_Ai.boxMax.x - r.vehicle->m_Ai.boxMin.x)
                                              : kDefaultHalfWidth;
    const float eLo = centreAcross - half - c, eHi = centreAcross + half + c;
    const bool roomBelow = eLo >= g->windowLo;
    const bool roomAbove = eHi <= g->windowHi;
    if (!roomBelow && !roomAbove) {
        const int32_t mode = v->m_ControlMode;
        if (mode == 8 || mode == 6) {
            sideConflict = 1;
            if (r.vehicle->m_ControlMode != 1) {
                for (int32_t p : {brain->gatesBehind - 1, brain->gatesBehind}) {
                    if (BrainGate* w = brain->gateAt(p)) {
                        w->windowLo = w->lo;
                        w->windowHi = w->hi;
                    }
                }
            }
        }
        return false;
    }
    bool below = roomBelow && !roomAbove;
    if (roomBelow && roomAbove) below = std::fabs(eLo - g->target) < std::fabs(eHi - g->target);
    if (brain->mayOvertake()) return true;
    if (below) {
        g->windowHi = std::max(eLo, g->windowLo);
        g->target = g->windowHi;
    } else {
        g->windowLo = std::min(eHi, g->windowHi);
        g->target = g->windowLo;
    }
    (void)f;
    return true;
}

void AIVehicleRouteHelper::applyToGates() {
    VehicleMover* v = brain->mover;
    const int32_t g = brain->currentGate;
    for (int32_t i = 0; i < g; ++i) {
        BrainGate* gate = brain->gateAt(i);
        if (gate == nullptr) break;
        if (!hadNearest) {
            gate->windowLo = gate->windowHi = gate->target;
        } else {
            const PathCursor* c = v->m_CurrentPathCursor;
            const float at = c ? c->m_Position.offset * static_cast<float>(c->m_Direction) : 0.0f;
            gate->windowLo = at - brain->offCourseLimitSq;
            gate->windowHi = at + brain->offCourseLimitSq;
            gate->target = ClampFloat(gate->target, gate->windowLo, gate->windowHi);
        }
    }
    const PathCursor* current = v->m_CurrentPathCursor;
    if (current == nullptr || !Enabled(current->m_Path)) return;
    Vec3 lo, hi;
    float ownSpeed = 0.0f;
    if (!ownSpan(brain->getRoutePath(0), brain->getRouteDir(0), &lo, &hi, &ownSpeed)) return;
    if (v->m_AiParams.Get(AIParams::FEAR_OF_COLLISION_SIDE) > 0.0f) {
        for (int32_t i = 0; i < nearbyCount; ++i) {
            const NearbyVehicle& r = nearby[i];
            if (!r.checkSide || (sideConflict && r.vehicle->m_ControlMode != 1)) continue;
            if (r.path != brain->getRoutePath(0)) continue;
            const float a = lo.z, b = hi.z;
            const bool overlap = (a < r.footMin.z && r.footMin.z < b) || (a < r.footMax.z && r.footMax.z < b) ||
                                 (r.footMin.z < b && b < r.footMax.z);
            if (overlap) avoidSideways(g, r);
        }
    }
    sideConflict = 0;
    if (v->m_AiParams.Get(AIParams::FEAR_OF_COLLISION_FRONT) <= 0.0f) return;
    for (int32_t i = 0; i < nearbyCount; ++i) {
        const NearbyVehicle& r = nearby[i];
        if (!r.checkAhead) continue;
        if (r.path == brain->getRoutePath(0) && hi.z >= r.footMin.z && hi.z >= r.footMax.z) continue;
        if (r.gate < g - 2 || r.gate > g + 9 || r.gate < 0) continue;
        if (tryPassBeside(r)) continue;
        const float d = (r.vehicle->GetPosition() - v->GetPosition()).Length();
        const bool close = v->m_ControlMode != 8 || d <= std::max(1.5f * v->m_Speed, 15.0f);
        if (d < nearestDist || !hasNearest) {
            nearestVehicle = r.vehicle;
            nearestDist = d;
            hasNearest = 1;
        }
        if (!close) continue;
        float s = followSpeed(r);
        if (d > 15.0f) s += 2.0f;
        if (s < 0.5f) s = 0.0f;
        for (int32_t p : {r.gate, r.gate - 1}) {
            if (BrainGate* gate = brain->gateAt(p)) gate->speed = s;
        }
    }
}
