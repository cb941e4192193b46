// The World's own contact callbacks: a mover against an object (the land, a static
// model of the objects material) and a mover against a mover. They set each contact's
// friction, restitution, softness and penetration, post the collision events and run
// their damage and sound.
//
// The kit's contact normals point from the pair's second model towards its first, so an
// approach along the normal is an impact. A contact touches a mover's roof when the
// normal, seen from that mover, points to its up side.

#include "world/Events.h"
#include "world/PhysicsMaterials.h"
#include "world/World.h"
#include "world/damage/Damage2.h"
#include "world/movers/Mover.h"

#include <algorithm>
#include <cmath>

namespace {

// Gives null when the model's user data is no Mover, so each caller tests the result before using
// it.
Mover* MoverOf(McdModel* model) {
    return ObjectCast<Mover>(static_cast<Object*>(McdModelGetUserData(model)));
}

// The up direction in world space is the second row of the mover's matrix, elements 4 to 6.
Vec3 UpAxis(const Mover* m) { return Vec3{m->GetMatrix().m[4], m->GetMatrix().m[5], m->GetMatrix().m[6]}; }

Vec3 ToVec(const float v[3]) { return Vec3{v[0], v[1], v[2]}; }

// The uproot test: a mover with a damage model whose countdown has not started stays put
// when the other's momentum is below its minimum.
bool StaysPut(const Mover* m, const Mover* other) {
    // A negative countdown means it has not started. With a minimum of 5000, another mover of mass
    // 1000 at speed 4 brings 4000 and this one stays; at speed 5 the momentum equals the minimum
    // and it no longer does.
    const Damage2* d = m->m_DamageModel;
    return d && d->uprootCountdown < 0 && static_cast<float>(d->minUprootMomentum) > other->m_Mass * other->m_Speed;
}

} // namespace

int32_t World::ContactMaterial(McdIntersectResult* result, int32_t i, World* world) {
    if (Mover* m = MoverOf(result->models[0])) return m->m_PhysicsMaterial;
    // The index only matters for a first model that is not a mover, and it is checked because it
    // reads the contact array.
    if (world && world->elementMaterialHook && i >= 0 && i < result->contactCount) {
        return world->elementMaterialHook(result->models[0], result->contacts[i].element1);
    }
    return 0;
}

// The mover is the pair's second model and the surface is the first. The walk over the group sets
// the parameters of each contact and gathers the position and damage scale, which are then
// averaged for a single event per pair rather than one per contact.
bool World::OnObjectContact(McdIntersectResult* result, MdtContactGroup* group) {
    if (result->contactCount == 0) return true;
    Mover* m = MoverOf(result->models[1]);
    if (m == nullptr) return true;
    World* world = m->m_World;
    const Vec3 up = UpAxis(m);
    Vec3 positions{0.0f, 0.0f, 0.0f};
    float damageScales = 0.0f;
    int32_t material = 0;
    int32_t walked = 0;
    int32_t i = 0;
    for (MdtContact* c = MdtContactGroupGetFirstContact(group); c; c = MdtContactGroupGetNextContact(group, c), ++i) {
        float v[3];
        MdtContactGetPosition(c, v);
        positions += ToVec(v);
        // The group may hold more contacts than the result, so later ones reuse the last result
        // contact's element. The material left after the loop, that of the last contact walked, is
        // the one the event receives.
        material = World::ContactMaterial(result, std::min(i, result->contactCount - 1), world);
        const LandMaterial& p = PhysicsMaterials::Get(material);
        damageScales += p.damageGiven;
        float friction = m->m_Friction;
        MdtContactGetNormal(c, v);
        // The normal points away from this mover, so a dot product above 0.5 with its up axis
        // means the surface lies over the roof. A percentage of 40 then leaves 0.4 of the mover's
        // friction before the surface's own factor is applied.
        if (m->m_RoofFrictionPercent != 100 && ToVec(v).Dot(up) > 0.5f) {
            friction *= static_cast<float>(m->m_RoofFrictionPercent) * 0.01f;
        }
        MdtContactParams* params = MdtContactGetParams(c);
        MdtContactParamsSetFriction(params, friction * p.friction);
        MdtContactParamsSetRestitution(params, p.restitution);
        MdtContactParamsSetSoftness(params, p.softness);
        ++walked;
    }
    const int32_t clockMs = world ? world->GetClockMs() : 0;
    // An empty group still counts as a touch for the contact time, but must leave here because the
    // averages below divide by the count.
    if (walked == 0) {
        m->m_LastContactTime = clockMs;
        return true;
    }
    const Vec3 average = positions * (1.0f / static_cast<float>(walked));
    const float damageScale = damageScales / static_cast<float>(walked);
    const Vec3 n = ToVec(result->normal);
    const Vec3 velocity = m->m_LinearVelocity;
    const float speed = velocity.Length();
    const Vec3 direction = speed > 0.0f ? velocity * (1.0f / speed) : velocity;
    // Runs from 0 for a glide along the surface to 1 for a head-on hit. A mover at rest has a zero
    // direction and gives 0.
    const float slide = std::fabs(direction.Dot(n));
    const float d = n.Dot(velocity);
    // Only an approach is squared. A separating speed keeps its sign, since squaring it would turn
    // it into a false impact. Speed 10 with 0.6 of it along the normal gives d = 6 and impact 36.
    const float impact = d > 0.0f ? d * d : d;
    if (impact > 0.0f) {
        ObjectCollisionEvent* e = Events::Build<ObjectCollisionEvent>(m, impact, slide, average, velocity, material,
                                                                      m->m_PhysicsMaterial, damageScale,
                                                                      Vec3{0.0f, 0.0f, 0.0f});
        if (e) e->PlayImpactSound();
    }
    m->m_LastContactTime = clockMs;
    return true;
}

bool World::OnMoverContact(McdIntersectResult* result, MdtContactGroup* group) {
    if (result->contactCount == 0) return true;
    Mover* a = MoverOf(result->models[0]);
    Mover* b = MoverOf(result->models[1]);
    if (a == nullptr || b == nullptr) return true;
    Vec3 p{0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < result->contactCount; ++i) p += ToVec(result->contacts[i].position);
    p = p * (1.0f / static_cast<float>(result->contactCount));
    // Velocities are taken at the mean contact point, so spin counts too. The normal points
    // towards a, so a positive component of b's velocity relative to a means that the two are
    // closing.
    const Vec3 rel = b->GetPointVelocity(p) - a->GetPointVelocity(p);
    // Both answers are found before either body is taken out, and they are kept because the
    // countdowns are put back after the impact. Body indices 0 and 1 follow the model order.
    const bool aStays = StaysPut(a, b);
    const bool bStays = StaysPut(b, a);
    if (aStays) MdtContactGroupTakeOutBody(group, 0);
    if (bStays) MdtContactGroupTakeOutBody(group, 1);
    const Vec3 n = ToVec(result->normal);
    float impact = rel.Dot(n);
    if (impact > 0.0f) impact *= impact;
    const float cap = std::min(a->m_MaxPenetration, b->m_MaxPenetration);
    float friction = a->m_Friction + b->m_Friction;
    // The normal points into a and out of b, hence the opposite signs in the two roof tests. Each
    // removes the lost share of that mover's own friction from the sum before it is halved. With
    // frictions 0.8 and 0.6 and a roof percentage of 25 on a, 1.4 - 0.6 = 0.8, which gives 0.4.
    if (a->m_RoofFrictionPercent != 100 && n.Dot(UpAxis(a)) < -0.2f) {
        friction -= static_cast<float>(100 - a->m_RoofFrictionPercent) * 0.01f * a->m_Friction;
    }
    if (b->m_RoofFrictionPercent != 100 && n.Dot(UpAxis(b)) > 0.2f) {
        friction -= static_cast<float>(100 - b->m_RoofFrictionPercent) * 0.01f * b->m_Friction;
    }
    friction *= 0.5f;
    for (MdtContact* c = MdtContactGroupGetFirstContact(group); c; c = MdtContactGroupGetNextContact(group, c)) {
        MdtContactParams* params = MdtContactGetParams(c);
        MdtContactParamsSetFriction(params, friction);
        MdtContactParamsSetSoftness(params, 0.0f);
        // Penetration is only ever lowered, to the smaller of the two movers' limits.
        if (MdtContactGetPenetration(c) > cap) MdtContactSetPenetration(c, cap);
    }
    if (impact > 0.0f && !a->m_NoCollisionEvent && !b->m_NoCollisionEvent) {
        MoverCollisionEvent* e = Events::Build<MoverCollisionEvent>(a, b, impact, 0.0f, p, rel, n * -1.0f);
        if (e) e->ApplyImpact();
        // A mover that stayed put has a damage model and had no countdown running. Setting -1
        // again cancels any start made while the impact was applied.
        if (aStays) a->m_DamageModel->uprootCountdown = -1;
        if (bStays) b->m_DamageModel->uprootCountdown = -1;
        a->m_HitTimer = 250;
        b->m_HitTimer = 250;
    }
    // Both movers must accept mover collisions for a true result and a new contact time. The event
    // and the contact parameters above are handled even when this returns false.
    if (a->m_MoverCollisions && b->m_MoverCollisions) {
        const int32_t clockMs = a->m_World ? a->m_World->GetClockMs() : 0;
        a->m_LastContactTime = clockMs;
        b->m_LastContactTime = clockMs;
        return true;
    }
    return false;
}
