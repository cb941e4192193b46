/*
 * Decides which collision groups of the rigid-body world meet, and turns a closing contact on an
 * unsmashed smashable into an event and a smash. Setup first closes the whole pair table and then
 * opens single pairs, some with a callback that receives the contact group. That callback picks
 * the struck body and the striker, measures how fast they close at their contacts, posts the event
 * and only then smashes.
 */
#include "gameplay/ingame/GSRigidBodyContacts.h"

#include "world/Events.h"
#include "world/movers/MoverBodyLinks.h"
#include "world/movers/Mover.h"
#include "world/movers/SmashableUserData.h"
#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/RigidBody.h"
#include "world/rigidbody/Solver.h"

namespace {

// The velocity of the body's point p (zero without a body).
Vec3 PointVelocity(const RigidBody* body, const Vec3& p) {
    if (body == nullptr) return Vec3{};
    // Spin adds to the linear part: an angular velocity of (0, 2, 0) at an arm of (3, 0, 0) from
    // the body's position adds (0, 0, -6).
    return body->GetLinearVelocity() + body->GetAngularVelocity().Cross(p - body->GetPosition());
}

// The contact of the group that closes fastest, and its closing speed (the negated
// normal speed of A's point against B's); null when the group has none.
const Collision* FastestClosing(const CollisionGroup* group, float* closing) {
    const RigidBody* a = group->collisionA ? group->collisionA->GetOwner() : nullptr;
    const RigidBody* b = group->collisionB ? group->collisionB->GetOwner() : nullptr;
    const Collision* best = nullptr;
    *closing = 0.0f;
    // The walk ends after COLLISIONS steps even if the linked list never reaches null.
    int guard = 0;
    for (const Collision* c = group->first; c && guard < physics_limits::COLLISIONS; c = c->next, ++guard) {
        const Vec3 p = c->GetPoint();
        // The normal points from B to A, so approach gives a negative dot product. A moving at (0,
        // -3, 0) onto a still B with normal (0, 1, 0) closes at 3.
        const float speed = -(PointVelocity(a, p) - PointVelocity(b, p)).Dot(c->normal);
        // The null test takes the first contact whatever its speed, so a group that is only
        // separating yields a contact with a negative closing speed; the caller has to check the
        // sign.
        if (best == nullptr || speed > *closing) {
            best = c;
            *closing = speed;
        }
    }
    return best;
}

} // namespace

void GSSetupRigidBodyContacts(Physics& world) {
    // This must run before the EnablePair calls, because it would wipe their flags and callbacks.
    for (int a = 0; a < physics_limits::GROUP_NUMBERS; ++a) {
        for (int b = 0; b < physics_limits::GROUP_NUMBERS; ++b) {
            world.Interaction(a, b).enabled = 0;
            world.Interaction(a, b).callback = &NoImpact;
        }
    }
    world.EnablePair(GROUP_SCENERY, GROUP_SCENERY);
    world.EnablePair(GROUP_SCENERY, GROUP_BRIDGE);
    world.EnablePair(GROUP_SCENERY, GROUP_SCENERY_2);
    world.EnablePair(GROUP_SCENERY, GROUP_LAND);
    world.EnablePair(GROUP_BRIDGE, GROUP_SCENERY_2, &GSContactCallback);
    world.EnablePair(GROUP_SCENERY_2, GROUP_SCENERY_2);
    world.EnablePair(GROUP_SCENERY_2, GROUP_LAND, &GSLandContactCallback);
}

void GSContactCallback(CollisionGroup* group) {
    if (group == nullptr || group->collisionA == nullptr || group->collisionB == nullptr) return;
    CollisionBody* shapes[2] = {group->collisionA, group->collisionB};
    RigidBody* bodies[2] = {shapes[0]->GetOwner(), shapes[1]->GetOwner()};
    int struck = -1;
    SmashableUserData* smashable = nullptr;
    for (int k = 0; k < 2 && struck < 0; ++k) {
        if (bodies[k] == nullptr || bodies[k]->HasFlags(RB_FIXED)) continue;
        SmashableUserData* s = GetBodySmashable(bodies[k]);
        if (s != nullptr && s->m_Smashed == 0) {
            struck = k;
            smashable = s;
        }
    }
    if (struck < 0) return;
    RigidBody* striker = bodies[1 - struck];
    // A missing striker is accepted: it counts as standing still and the event then has a null
    // subject.
    if (striker != nullptr && striker->HasFlags(RB_FIXED)) return;
    float closing = 0.0f;
    const Collision* contact = FastestClosing(group, &closing);
    // Written as a negation so that a NaN speed is turned away too.
    if (contact == nullptr || !(closing > 0.0f)) return;
    const Vec3 point = contact->GetPoint();
    // The group's normal points from B towards A.
    const Vec3 normal = struck == 0 ? contact->normal : contact->normal * -1.0f;
    const float extra[3] = {normal.x, normal.y, normal.z};
    MoverBodyLink* link = striker ? GetBodyMoverLink(striker) : nullptr;
    Object* subject = link ? link->mover : nullptr;
    SmashEvent* posted =
        Events::Build<SmashEvent>(subject, static_cast<void*>(smashable), closing * closing, point,
                                  PointVelocity(striker, point), extra, static_cast<int32_t>(shapes[struck]->GetGroup()),
                                  static_cast<int32_t>(shapes[1 - struck]->GetGroup()));
    if (posted == nullptr) return;
    // The struck body's material names the particles its smash throws.
    const CollisionBodyDesc* desc = shapes[struck]->GetDesc();
    if (desc != nullptr && desc->material != nullptr) posted->m_BodyMaterial = static_cast<int32_t>(desc->material->id);
    smashable->Smash(true);
}

void GSLandContactCallback(CollisionGroup*) {}
