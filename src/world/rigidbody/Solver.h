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
    // Body A's or B's velocities changed by dv and dw before the solver prepared the
    // group (its arms are not there yet): its collisions' speeds and depths follow.
    void ApplyBodyChange(const RigidBody* body, const Vec3& dv, const Vec3& dw);
    // Resolve of a group with more than one enabled collision (see Solver.cpp).
    void ResolveTogether();
    // The change of the two bodies' velocities since v and w (A's, B's) to every enabled
    // collision of the group.
    void HandOnChange(const Vec3 (&v)[2], const Vec3 (&w)[2]);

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
    // Pushes the bodies apart by the depth (or by `amount`) over one position step.
    void CorrectPenetration();
    void CorrectPenetration(float amount);
    Vec3 GetPoint() const { return GetPosition(); }
    // ApplyVelocityChange about the arm r of the changed body.
    void Shift(const Vec3& dv, const Vec3& dw, bool isB, const Vec3& r);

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

    // --- A group of several collisions resolves them together ---------------------------
    // The speeds and depth that ApplyVelocityChange moves, kept while the group resolves
    // (the normal impulse summed so far starts at 0).
    void SaveSpeeds();
    void RestoreSpeeds();
    float GetSavedNormalSpeed() const { return m_Saved.normalSpeed; }
    float GetNormalSum() const { return m_NormalSum; }
    // When the collision approached as saved: the impulse that brings its normal speed to
    // restitution x the saved approach, the sum over the passes kept at or above 0. True
    // when the bodies changed.
    bool ApplyNormalStep(float restitution);
    // The friction of ApplyFriction with the given cap on the impulse.
    void ApplyFrictionCapped(float cap);

    // --- Turning friction ----------------------------------------------------------------
    // One contact point stands for the whole patch where two bodies touch (the box
    // against the land puts it at the mean of its edges' hits: a flat crate's is the
    // centre of its base). A body spinning about the contact normal slides nothing at
    // that point, so its friction would never brake the spin. The patch's points give
    // the contact a turning arm instead: the pressure spread evenly over the patch the
    // points bound, which for a disc is two thirds of the distance to its rim, here two
    // thirds of the points' mean distance from the contact point across the normal.
    // Friction then also opposes the two bodies' relative spin about the normal, with an
    // angular impulse of at most the arm times the friction's own cap. A single point
    // (a box standing on a corner) has no arm.
    void SetContactPatch(const Vec3* points, int count);
    void ApplyTurningFriction(float cap);
    float turningArm = 0.0f;

private:
    struct Speeds {
        Vec3 relativeVelocity{};
        float normalSpeed = 0.0f;
        float depth = 0.0f;
    };
    Speeds m_Saved;
    float m_NormalSum = 0.0f;
};
