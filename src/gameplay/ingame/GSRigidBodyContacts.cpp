#include "gameplay/ingame/GSRigidBodyContacts.h"

#include "world/Events.h"
#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/RigidBody.h"
#include "world/rigidbody/Solver.h"

namespace {

// The velocity of the body's point p (zero without a body).
Vec3 PointVelocity(const RigidBody* body, const Vec3& p) {
    if (body == nullptr) return Vec3{};
    return body->GetLinearVelocity() + body->GetAngularVelocity().Cross(p - body->GetPosition());
}

// The contact of the group that closes fastest, and its closing speed (the negated
// normal speed of A's point against B's); null when the group has none.
const Collision* FastestClosing(const CollisionGroup* group, float* closing) {
    const RigidBody* a = group->collisionA ? group->collisionA->GetOwner() : nullptr;
    const RigidBody* b = group->collisionB ? group->collisionB->GetOwner() : nullptr;
    const Collision* best = nullptr;
    *closing = 0.0f;
    int guard = 0;
    for (const Collision* c = group->first; c && guard < physics_limits::COLLISIONS; c = c->next, ++guard) {
        const Vec3 p = c->GetPoint();
        const float speed = -(PointVelocity(a, p) - PointVelocity(b, p)).Dot(c->normal);
        if (best == nullptr || speed > *closing) {
            best = c;
            *closing = speed;
        }
    }
    return best;
}

} // namespace

void GSSetupRigidBodyContacts(Physics& world) {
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
    float closing = 0.0f;
    const Collision* contact = FastestClosing(group, &closing);
    if (contact == nullptr || !(closing > 0.0f)) return;
    // The strike is found; the smash itself (the SmashEvent and the group set free) comes
    // with the smashable scenery's user data. Until then the contact only wakes the body.
    (void)contact;
}

void GSLandContactCallback(CollisionGroup*) {}
