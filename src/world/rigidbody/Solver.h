#pragma once
// The solver entries of the rigid-body world. A contact test hands each point it finds
// to Physics::AddCollision, which records it as a Collision inside a CollisionGroup
// (one group per pair of collision bodies and test call). After the velocity step the
// world's Solve works on whole entries, the one with the largest error first, for twice
// as many picks as there are entries: restitution, Coulomb friction capped by the normal
// impulse, and a penetration correction held as a pseudo-velocity for one position step.

#include "core/Object.h"

#include <cstdint>

class CollisionBody;
class Collision;
class Physics;
class RigidBody;

// The base of every solver entry: the two bodies (B null for an immovable partner)
// and the solver's four operations.
class PhysicsConstraint : public PositionedObject {
public:
    GV_OBJECT_CLASS(PhysicsConstraint, PositionedObject)

    virtual void Prepare() {}
    virtual void Resolve() {}
    virtual float GetError() { return 0.0f; }
    // Another entry changed body A's (or, with isB, body B's) velocities by dv and dw.
    virtual void ApplyVelocityChange(const Vec3& /*dv*/, const Vec3& /*dw*/, bool /*isB*/) {}

    PhysicsConstraint() { link.entry = this; }

    RigidBody* bodyA = nullptr;
    RigidBody* bodyB = nullptr;
    // The world's constraint list.
    struct Link : ListNode {
        PhysicsConstraint* entry = nullptr;
    };
    Link link;
};

// The contacts of one pair of collision bodies in one test call.
class CollisionGroup : public PhysicsConstraint {
public:
    GV_OBJECT_CLASS(CollisionGroup, PhysicsConstraint)

    // Each operation runs on the group's enabled collisions in order.
    void Prepare() override;
    void Resolve() override;
    // The sum of the collisions' errors.
    float GetError() override;
    void ApplyVelocityChange(const Vec3& dv, const Vec3& dw, bool isB) override;

    Physics* world = nullptr;
    CollisionBody* collisionA = nullptr; // the movable one
    CollisionBody* collisionB = nullptr;
    Collision* first = nullptr;
    float restitution = 0.0f;
    float friction = 0.0f;
    float spare1 = 0.0f;
    float spare2 = 0.0f;
    uint32_t materialId = 0;
    float impactSum = 0.0f;
};

// One contact point: its matrix's translation is the point.
class Collision : public PhysicsConstraint {
public:
    GV_OBJECT_CLASS(Collision, PhysicsConstraint)

    // The impact callback (when approaching faster than the threshold), the arms and K.
    void Prepare() override;
    void Resolve() override;
    // -(normal speed), plus depth / dt when penetrating; never below 0.
    float GetError() override;
    void ApplyVelocityChange(const Vec3& dv, const Vec3& dw, bool isB) override;

    void ApplyNormalImpulse();
    void ApplyFriction();
    void CorrectPenetration();
    Vec3 GetPoint() const { return GetPosition(); }

    CollisionGroup* group = nullptr;
    Collision* next = nullptr;
    Vec3 normal{};   // unit, from body B's side towards body A
    Vec3 tangent{};  // unit direction of the sliding velocity
    Vec3 relativeVelocity{}; // A's point minus B's point
    float normalSpeed = 0.0f;  // negative: approaching
    float tangentSpeed = 0.0f;
    float depth = 0.0f;
    float impact = 0.0f;
    float massTerm = 0.0f;     // K, the inverse mass along the normal
    Vec3 armA{};
    Vec3 armB{};
};
