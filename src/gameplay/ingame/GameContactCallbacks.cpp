// The game's contact callbacks over the physics kit.
//
// The kit presents a pair with the model of the lower material first, so the land (the
// objects material) is always the first model of a land pair and the mover the second.
// Contact normals point from the second model towards the first: under a mover resting
// on the land they point down, against the mover's up axis.

#include "gameplay/ingame/GameContactCallbacks.h"

#include "core/DebugPrint.h"
#include "vehicle/VehicleMover.h"
#include "world/Events.h"
#include "world/PhysicsMaterials.h"
#include "world/World.h"
#include "world/damage/Damage2.h"
#include "world/movers/Mover.h"

#include <algorithm>
#include <cmath>

namespace {

Mover* MoverOf(McdModel* model) {
    return model ? ObjectCast<Mover>(static_cast<Object*>(McdModelGetUserData(model))) : nullptr;
}

Vec3 UpAxis(const Mover* m) { return Vec3{m->GetMatrix().m[4], m->GetMatrix().m[5], m->GetMatrix().m[6]}; }

Vec3 ToVec(const float v[3]) { return Vec3{v[0], v[1], v[2]}; }

float Clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

int32_t ClockOf(const Mover* m) { return m->m_World ? m->m_World->GetClockMs() : 0; }

// The surface lets movers through when its material says movers do not collide with it.
bool IsSolid(const LandMaterial& material) { return material.moverCollisions != 0; }

// What the land walk leaves for the event.
struct LandWalk {
    Vec3 positions{0.0f, 0.0f, 0.0f};
    float damage = 0.0f;
    int32_t solid = 0;
    int32_t material = 0;
    bool fallThrough = false;
};

// Walks a land pair's contacts and gives each its friction, restitution and softness.
// Loose objects keep the contacts on surfaces they fall through (the pair is dropped
// whole); movers lose those contacts one by one.
LandWalk WalkLandContacts(McdIntersectResult* result, MdtContactGroup* group, Mover* m, bool loose) {
    LandWalk walk;
    World* world = m->m_World;
    const Vec3 up = UpAxis(m);
    int32_t i = 0;
    MdtContact* next = nullptr;
    for (MdtContact* c = MdtContactGroupGetFirstContact(group); c; c = next, ++i) {
        next = MdtContactGroupGetNextContact(group, c);
        const int32_t material = World::ContactMaterial(result, i, world);
        const LandMaterial& p = PhysicsMaterials::Get(material);
        if (!IsSolid(p) || (loose && material == kFallThroughMaterial)) {
            if (!loose) {
                MdtContactGroupDestroyContact(group, c);
                continue;
            }
            walk.fallThrough = true;
        }
        float v[3];
        MdtContactGetPosition(c, v);
        walk.positions += ToVec(v);
        walk.damage += p.damageGiven;
        walk.material = material;
        ++walk.solid;
        MdtContactGetNormal(c, v);
        const bool ground = m->m_RoofFrictionPercent == 100 || ToVec(v).Dot(up) < -0.5f;
        float friction = m->m_Friction * p.friction;
        // A mover on its side or roof is held by the land whatever the surface. (The
        // truck chassis gives no value for a frictionless-land rule, so there is none.)
        if (!loose && up.y < 0.5f) friction = 1.0f;
        const float depth = MdtContactGetPenetration(c);
        if (!ground && depth > 0.1f) {
            const float blend = Clamp01((depth - 0.1f) * 2.0f);
            friction = Clamp01(friction + (1.0f - friction) * blend);
        }
        MdtContactParams* params = MdtContactGetParams(c);
        MdtContactParamsSetFriction(params, friction);
        MdtContactParamsSetRestitution(params, p.restitution);
        MdtContactParamsSetSoftness(params, p.softness * 0.1f);
        if (!ground) m->m_LandContact = 0;
    }
    return walk;
}

// Posts the land event and plays it when the post went through.
void PostLandEvent(Mover* m, const LandWalk& walk, const Vec3& mean, const Vec3& n, float impact, float glancing) {
    const float damage = walk.damage / static_cast<float>(walk.solid);
    ObjectCollisionEvent* e = Events::Build<ObjectCollisionEvent>(m, impact, glancing, mean, m->m_LinearVelocity,
                                                                  walk.material, m->m_PhysicsMaterial, damage, n);
    if (e) e->PlayImpactSound();
    m->m_LastContactTime = ClockOf(m);
}

bool HandleLandContact(McdIntersectResult* result, MdtContactGroup* group, bool loose) {
    if (result->contactCount == 0) return true;
    Mover* m = MoverOf(result->models[1]);
    if (m == nullptr) return true;
    m->m_LandContact = 1;
    const LandWalk walk = WalkLandContacts(result, group, m, loose);
    if (walk.solid == 0) return false;
    const Vec3 mean = walk.positions * (1.0f / static_cast<float>(walk.solid));
    const Vec3 n = ToVec(result->normal);
    const Vec3 v = m->m_LinearVelocity;
    const float along = n.Dot(v);
    const float impact = along * along;
    const float speed = v.Length();
    const float glancing = speed > 0.0f ? std::fabs(along / speed) : 0.0f;
    m->m_LandContactTime = ClockOf(m);
    m->m_ContactVector = n;
    if (loose && (walk.fallThrough || m->m_ReportAll)) {
        PostLandEvent(m, walk, mean, n, impact, glancing);
        return false;
    }
    if (m->m_ReportAll) return false;
    if (impact > 0.0f) PostLandEvent(m, walk, mean, n, impact, glancing);
    return true;
}

// A mover with a damage model that has not been uprooted stays put while the other's
// momentum is below its minimum (the default minimum of -1 never holds).
bool IsHeld(const Mover* m, const Mover* other) {
    const Damage2* d = m->m_DamageModel;
    return d && d->uprootCountdown < 0 && other->m_Mass * other->m_Speed < static_cast<float>(d->minUprootMomentum);
}

// The friction two movers start from: none between two vehicles, else the mean of their
// coefficients less what a reduced grip takes off where the contact presses on a
// mover's top or underside. Never below 0.
float BaseMoverFriction(const Mover* a, const Mover* b, bool bothVehicles, const Vec3& n) {
    if (bothVehicles) return 0.0f;
    float f = 0.5f * (a->m_Friction + b->m_Friction);
    if (a->m_RoofFrictionPercent != 100 && n.Dot(UpAxis(a)) > 0.2f) {
        f -= static_cast<float>(100 - a->m_RoofFrictionPercent) * 0.01f * a->m_Friction;
    }
    if (b->m_RoofFrictionPercent != 100 && n.Dot(UpAxis(b)) < -0.2f) {
        f -= static_cast<float>(100 - b->m_RoofFrictionPercent) * 0.01f * b->m_Friction;
    }
    return std::max(f, 0.0f);
}

} // namespace

bool OnGameObjectContact(McdIntersectResult* result, MdtContactGroup* group) {
    return HandleLandContact(result, group, false);
}

bool OnGameLooseObjectContact(McdIntersectResult* result, MdtContactGroup* group) {
    return HandleLandContact(result, group, true);
}

bool OnGameMoverContact(McdIntersectResult* result, MdtContactGroup* group) {
    if (result->contactCount == 0) return true;
    Mover* a = MoverOf(result->models[0]);
    Mover* b = MoverOf(result->models[1]);
    if (a == nullptr || b == nullptr) return true;
    auto* vehicleA = ObjectCast<VehicleMover>(a);
    auto* vehicleB = ObjectCast<VehicleMover>(b);
    const bool bothVehicles = vehicleA && vehicleB;

    Vec3 p{0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < result->contactCount; ++i) p += ToVec(result->contacts[i].position);
    p = p * (1.0f / static_cast<float>(result->contactCount));
    const Vec3 r = a->GetPointVelocity(p) - b->GetPointVelocity(p);

    const bool aHeld = IsHeld(a, b);
    const bool bHeld = IsHeld(b, a);
    if (aHeld) MdtContactGroupTakeOutBody(group, 0);
    if (bHeld) MdtContactGroupTakeOutBody(group, 1);

    const Vec3 n = ToVec(result->normal);
    const float along = r.Dot(n);
    const float impact = along != 0.0f ? along * along : 0.0f;
    const float cap = std::min(a->m_MaxPenetration, b->m_MaxPenetration);
    float friction = BaseMoverFriction(a, b, bothVehicles, n);
    float speedTerm = 0.0f;
    if (bothVehicles) {
        const float closing = (a->m_LinearVelocity - b->m_LinearVelocity).Length();
        if (closing > 10.0f) speedTerm = std::min(1.0f, (closing - 10.0f) * 0.05f);
    }
    const bool bounce = (vehicleA && b->m_Bouncy) || (vehicleB && a->m_Bouncy);

    Vec3 positions{0.0f, 0.0f, 0.0f};
    int32_t count = 0;
    float depthTerm = 0.0f;
    for (MdtContact* c = MdtContactGroupGetFirstContact(group); c; c = MdtContactGroupGetNextContact(group, c)) {
        float v[3];
        MdtContactGetPosition(c, v);
        positions += ToVec(v);
        ++count;
        // A contact no deeper than 0.1 keeps the depth term of the one before it.
        const float depth = MdtContactGetPenetration(c);
        if (depth > 0.1f) depthTerm = Clamp01(friction + (1.0f - friction) * Clamp01((depth - 0.1f) * 10.0f));
        if (speedTerm != 0.0f || depthTerm != 0.0f) friction = std::max(speedTerm, depthTerm);
        MdtContactParams* params = MdtContactGetParams(c);
        MdtContactParamsSetFriction(params, friction);
        if (bounce) {
            MdtContactParamsSetSoftness(params, 0.00045f);
            MdtContactParamsSetRestitution(params, 1.0f);
        }
        if (depth > cap) MdtContactSetPenetration(c, cap);
    }
    const Vec3 mean = count > 0 ? positions * (1.0f / static_cast<float>(count)) : p;

    if (bothVehicles) {
        const float total = a->m_Mass + b->m_Mass;
        const float shareA = total > 0.0f ? a->m_Mass / total : 0.5f;
        vehicleA->NoteCollision(vehicleB, mean, r.Length(), shareA);
        vehicleB->NoteCollision(vehicleA, mean, r.Length(), 1.0f - shareA);
    }

    const bool always = a->m_AlwaysReport || b->m_AlwaysReport;
    if (always || (impact > 0.0f && !a->m_NoCollisionEvent && !b->m_NoCollisionEvent)) {
        MoverCollisionEvent* e = Events::Build<MoverCollisionEvent>(a, b, impact, 0.0f, mean, r, n * -1.0f);
        if (e) e->ApplyImpact();
        if (aHeld) a->m_DamageModel->uprootCountdown = -1;
        if (bHeld) b->m_DamageModel->uprootCountdown = -1;
        a->m_HitTimer = 250;
        b->m_HitTimer = 250;
        if (always) return false;
    }
    if (a->m_MoverCollisions && b->m_MoverCollisions) {
        a->m_LandContact = 0;
        b->m_LandContact = 0;
        return true;
    }
    return false;
}

void RegisterGameContactCallbacks(World& world) {
    MstBridge* bridge = world.GetBridge();
    const MstMaterialID land = world.GetMaterialId(0);
    const MstMaterialID mover = world.GetMaterialId(1);
    const MstMaterialID loose = world.GetMaterialId(2);
    struct PairSetting {
        MstMaterialID a, b;
        float restitution;
        bool setSoftness;
        MstPerPairCallback callback;
    };
    const PairSetting pairs[] = {
        {mover, land, 0.2f, false, &OnGameObjectContact},
        {mover, mover, 0.3f, true, &OnGameMoverContact},
        {loose, land, 0.2f, false, &OnGameLooseObjectContact},
        {mover, loose, 0.2f, false, &OnGameMoverContact},
    };
    for (const PairSetting& pair : pairs) {
        MdtContactParams* params = MstBridgeGetContactParams(bridge, pair.a, pair.b);
        if (params == nullptr) {
            DebugPrint("ERROR: RegisterGameContactCallbacks: the world has no material pair %d/%d\n", pair.a, pair.b);
            continue;
        }
        MdtContactParamsSetFrictionModel(params, 0, 1);
        MdtContactParamsSetFrictionModel(params, 1, 1);
        MdtContactParamsSetType(params, 2);
        MdtContactParamsSetFriction(params, 1.0f);
        MdtContactParamsSetRestitution(params, pair.restitution);
        if (pair.setSoftness) MdtContactParamsSetSoftness(params, 0.0f);
        MstBridgeSetPerPairCallback(bridge, pair.a, pair.b, pair.callback);
    }
}
