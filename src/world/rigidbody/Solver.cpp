#include "world/rigidbody/Solver.h"

#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/RigidBody.h"

#include <cmath>
#include <initializer_list>

namespace {

// How much of the depth the position correction removes in a step.
constexpr float kPenetrationCorrection = 1.0f;

// v / |v|, or v as it is when its length is 0.
Vec3 UnitOrSame(const Vec3& v) {
    const float length = v.Length();
    return length == 0.0f ? v : v * (1.0f / length);
}

// The velocity of a body's point at `arm` from its position.
Vec3 PointVelocity(const RigidBody* body, const Vec3& arm) {
    return body->GetLinearVelocity() + body->GetAngularVelocity().Cross(arm);
}

// The part of K that body X adds along the unit direction u: 1/m + u . ((I^-1 (r x u)) x r).
float MassTerm(const RigidBody* body, const Vec3& arm, const Vec3& u) {
    return body->GetInverseMass() + u.Dot(body->ApplyInverseInertia(arm.Cross(u)).Cross(arm));
}

// An impulse J at the body's point `arm` from its position.
void ApplyImpulse(RigidBody* body, const Vec3& arm, const Vec3& impulse) {
    body->LinearVelocity() += impulse * body->GetInverseMass();
    body->AngularVelocity() += body->ApplyInverseInertia(arm.Cross(impulse));
}

const ContactMaterial kDefaultMaterial{};

} // namespace

// --- Recording contacts -------------------------------------------------------------------

void Physics::AddCollision(CollisionGroup** slot, CollisionBody* a, CollisionBody* b, const Vec3& point,
                           const Vec3& normal, float depth, Collision** last) {
    CollisionGroup* group = *slot;
    if (group == nullptr) {
        group = AllocCollisionGroup();
        if (group == nullptr) {
            return;
        }
        group->collisionA = a;
        group->collisionB = b;
        group->bodyA = a->GetOwner();
        group->bodyB = b->GetOwner();
        group->first = nullptr;
        group->Object::Enable();
        for (RigidBody* owner : {group->bodyA, group->bodyB}) {
            if (owner) {
                owner->SetFlags(owner->GetFlags() | RB_IN_CONTACT);
            }
        }
        if (group->bodyB && group->bodyB->HasFlags(RB_FIXED)) {
            group->bodyB = nullptr;
        }
        const ContactMaterial* ma = a->GetDesc()->material;
        const ContactMaterial* mb = b->GetDesc()->material;
        if (ma == nullptr && mb == nullptr) {
            // Neither body has a material (its id was out of range): the defaults.
            ma = &kDefaultMaterial;
        }
        if (ma == nullptr || (mb != nullptr && ma == mb)) {
            const ContactMaterial* m = ma ? ma : mb;
            group->restitution = m->restitution;
            group->friction = m->friction;
            group->spare1 = m->spare1;
            group->spare2 = m->spare2;
            group->materialId = m->id;
        } else if (mb != nullptr) {
            group->restitution = (ma->restitution + mb->restitution) * 0.5f;
            group->friction = (ma->friction + mb->friction) * 0.5f;
            group->spare1 = (ma->spare1 + mb->spare1) * 0.5f;
            group->spare2 = (ma->spare2 + mb->spare2) * 0.5f;
        } else {
            group->restitution = ma->restitution;
            group->friction = ma->friction;
            group->spare1 = ma->spare1;
            group->spare2 = ma->spare2;
            group->materialId = ma->id;
        }
        group->impactSum = 0.0f;
        *slot = group;
        *last = nullptr;
    }
    Collision* c = AllocCollision();
    if (c == nullptr) {
        return;
    }
    c->SetPosition(point);
    c->normal = normal;
    c->depth = depth;
    c->group = group;
    c->next = nullptr;
    c->Object::Enable();
    c->tangent = Vec3{};
    c->tangentSpeed = 0.0f;
    c->turningArm = 0.0f;
    Vec3 u = PointVelocity(group->bodyA, point - group->bodyA->GetPosition());
    if (group->bodyB) {
        u = u - PointVelocity(group->bodyB, point - group->bodyB->GetPosition());
    }
    c->relativeVelocity = u;
    c->normalSpeed = u.Dot(normal);
    const Vec3 s = u - normal * c->normalSpeed;
    if (group->friction > 0.0f) {
        c->tangentSpeed = s.Length();
        c->tangent = UnitOrSame(s);
    }
    // Two bodies sliding across each other hold neither still: neither comes to rest in
    // this step (a body's own speed says so already against the land or a fixed body).
    if (group->bodyB && s.Length() >= RB_REST_LINEAR_SPEED) {
        group->bodyA->MarkSlidingContact();
        group->bodyB->MarkSlidingContact();
    }
    c->impact = -UnitOrSame(u).Dot(normal) * depth;
    if (c->impact < 0.0f) {
        c->impact = 0.0f;
    }
    group->impactSum += c->impact;
    if (*last) {
        (*last)->next = c;
    } else {
        group->first = c;
    }
    *last = c;
}

// --- The solver -------------------------------------------------------------------------------

void Physics::Solve() {
    int n = 0;
    constexpr int capacity = physics_limits::GROUPS + physics_limits::CONSTRAINTS;
    for (ListNode* node = m_Constraints.next; node != &m_Constraints && n < capacity; node = node->next) {
        PhysicsConstraint* entry = static_cast<PhysicsConstraint::Link*>(node)->entry;
        if (entry->IsEnabled()) {
            m_SolveEntries[n++] = entry;
            entry->Prepare();
        }
    }
    for (int i = 0; i < m_GroupCount && n < capacity; ++i) {
        m_Groups[i].Prepare();
        if (m_Groups[i].IsEnabled()) {
            m_SolveEntries[n++] = &m_Groups[i];
        }
    }
    for (int pick = 0; pick < 2 * n; ++pick) {
        PhysicsConstraint* worst = nullptr;
        float largest = 0.0f;
        for (int i = 0; i < n; ++i) {
            const float error = m_SolveEntries[i]->GetError();
            if (error > largest) {
                largest = error;
                worst = m_SolveEntries[i];
            }
        }
        if (worst == nullptr) {
            continue;
        }
        RigidBody* bodies[2] = {worst->bodyA, worst->bodyB};
        Vec3 savedV[2], savedW[2];
        for (int k = 0; k < 2; ++k) {
            savedV[k] = bodies[k] ? bodies[k]->GetLinearVelocity() : Vec3{};
            savedW[k] = bodies[k] ? bodies[k]->GetAngularVelocity() : Vec3{};
        }
        worst->Resolve();
        for (int k = 0; k < 2; ++k) {
            RigidBody* x = bodies[k];
            if (x == nullptr) {
                continue;
            }
            const Vec3 dv = x->GetLinearVelocity() - savedV[k];
            const Vec3 dw = x->GetAngularVelocity() - savedW[k];
            for (int j = 0; j < n; ++j) {
                PhysicsConstraint* entry = m_SolveEntries[j];
                if (entry->bodyA == x) {
                    entry->ApplyVelocityChange(dv, dw, false);
                } else if (entry->bodyB == x) {
                    entry->ApplyVelocityChange(dv, dw, true);
                }
            }
        }
    }
}

// --- Groups ----------------------------------------------------------------------------------

void CollisionGroup::Prepare() {
    for (Collision* c = first; c; c = c->next) {
        if (c->IsEnabled()) {
            c->Prepare();
        }
    }
}

void CollisionGroup::Resolve() {
    int count = 0;
    for (Collision* c = first; c; c = c->next) {
        count += c->IsEnabled() ? 1 : 0;
    }
    if (count > 1) {
        ResolveTogether();
        return;
    }
    for (Collision* c = first; c; c = c->next) {
        if (c->IsEnabled()) {
            c->Resolve();
        }
    }
}

void CollisionGroup::HandOnChange(const Vec3 (&v)[2], const Vec3 (&w)[2]) {
    RigidBody* bodies[2] = {bodyA, bodyB};
    for (int k = 0; k < 2; ++k) {
        if (bodies[k] == nullptr) {
            continue;
        }
        const Vec3 dv = bodies[k]->GetLinearVelocity() - v[k];
        const Vec3 dw = bodies[k]->GetAngularVelocity() - w[k];
        for (Collision* c = first; c; c = c->next) {
            if (c->IsEnabled()) {
                c->ApplyVelocityChange(dv, dw, k == 1);
            }
        }
    }
}

void CollisionGroup::ResolveTogether() {
    // Several contacts of one pair (a hull's edges through a face, or through the ground
    // polygons of a leaf). Each resolved alone would take the whole approach away, and
    // together they would throw the body off several times as hard as it came and push
    // it out several times its depth; taken one after another once, the first would set
    // the body turning about it. So they are solved as one: sequential impulses over the
    // contacts, each contact's sum kept at or above 0, until the approaching contacts
    // leave at the restitution's speed; then friction up to each contact's share of the
    // normal impulse; then the penetration correction, each contact pushing out only what
    // the impulses and the contacts before it left. Every change is handed to the group's other contacts as it
    // is made; at the end their cached speeds go back to what they were, as the solver
    // then hands the group's whole change to every entry of the two bodies, this group's
    // contacts among them.
    constexpr int kPasses = 8;
    RigidBody* bodies[2] = {bodyA, bodyB};
    Vec3 v[2], w[2];
    auto keep = [&] {
        for (int k = 0; k < 2; ++k) {
            v[k] = bodies[k] ? bodies[k]->GetLinearVelocity() : Vec3{};
            w[k] = bodies[k] ? bodies[k]->GetAngularVelocity() : Vec3{};
        }
    };
    for (Collision* c = first; c; c = c->next) {
        c->SaveSpeeds();
    }
    for (int pass = 0; pass < kPasses; ++pass) {
        for (Collision* c = first; c; c = c->next) {
            if (!c->IsEnabled()) {
                continue;
            }
            keep();
            if (c->ApplyNormalStep(restitution)) {
                HandOnChange(v, w);
            }
        }
    }
    for (Collision* c = first; c; c = c->next) {
        if (c->IsEnabled() && c->GetSavedNormalSpeed() < 0.0f) {
            keep();
            c->ApplyFrictionCapped(friction * c->GetNormalSum() / (1.0f + restitution));
            HandOnChange(v, w);
        }
    }
    for (Collision* c = first; c; c = c->next) {
        if (c->IsEnabled() && c->depth > 0.0f) {
            keep();
            c->CorrectPenetration();
            HandOnChange(v, w);
        }
    }
    for (Collision* c = first; c; c = c->next) {
        c->RestoreSpeeds();
    }
}

void CollisionGroup::ApplyBodyChange(const RigidBody* body, const Vec3& dv, const Vec3& dw) {
    const bool isB = body == bodyB;
    if (!isB && body != bodyA) {
        return;
    }
    for (Collision* c = first; c; c = c->next) {
        if (c->IsEnabled()) {
            c->Shift(dv, dw, isB, c->GetPoint() - body->GetPosition());
        }
    }
}

float CollisionGroup::GetError() {
    float sum = 0.0f;
    for (Collision* c = first; c; c = c->next) {
        if (c->IsEnabled()) {
            sum += c->GetError();
        }
    }
    return sum;
}

void CollisionGroup::ApplyVelocityChange(const Vec3& dv, const Vec3& dw, bool isB) {
    for (Collision* c = first; c; c = c->next) {
        if (c->IsEnabled()) {
            c->ApplyVelocityChange(dv, dw, isB);
        }
    }
}

// --- Collisions --------------------------------------------------------------------------------

void Collision::Prepare() {
    CollisionGroup* g = group;
    Physics* world = g->world;
    if (-normalSpeed > world->GetImpactThreshold()) {
        const InteractionSlot& slot = world->Interaction(g->collisionA->GetGroup(), g->collisionB->GetGroup());
        slot.callback(g);
    }
    const Vec3 point = GetPoint();
    armA = point - g->bodyA->GetPosition();
    massTerm = MassTerm(g->bodyA, armA, normal);
    if (g->bodyB) {
        armB = point - g->bodyB->GetPosition();
        massTerm += MassTerm(g->bodyB, armB, normal);
    }
}

float Collision::GetError() {
    float e = -normalSpeed;
    if (depth > 0.0f) {
        e += depth / group->world->GetCurrentStep();
    }
    return e >= 0.0f ? e : 0.0f;
}

void Collision::Resolve() {
    // The correction pushes out only the depth that the impulses leave: the depth was
    // measured at the trial step's position, which the approach the impulse takes away
    // would have reached. Pushing out the whole of it as well lifted a body clear of the
    // ground by its approach, so that it hovered and met the ground only every few steps.
    float left = depth;
    if (normalSpeed < 0.0f) {
        CollisionGroup* g = group;
        const Vec3 vA = g->bodyA->GetLinearVelocity(), wA = g->bodyA->GetAngularVelocity();
        const Vec3 vB = g->bodyB ? g->bodyB->GetLinearVelocity() : Vec3{};
        const Vec3 wB = g->bodyB ? g->bodyB->GetAngularVelocity() : Vec3{};
        ApplyNormalImpulse();
        ApplyFriction();
        Vec3 change = (g->bodyA->GetLinearVelocity() - vA) + (g->bodyA->GetAngularVelocity() - wA).Cross(armA);
        if (g->bodyB) {
            change = change - (g->bodyB->GetLinearVelocity() - vB) - (g->bodyB->GetAngularVelocity() - wB).Cross(armB);
        }
        left -= change.Dot(normal) * g->world->GetCurrentStep();
    }
    if (left > 0.0f) {
        CorrectPenetration(left);
    }
}

void Collision::ApplyNormalImpulse() {
    if (normalSpeed > 0.0f || massTerm == 0.0f) {
        return;
    }
    CollisionGroup* g = group;
    const float j = -(1.0f + g->restitution) * normalSpeed / massTerm;
    const Vec3 impulse = normal * j;
    const Vec3 point = GetPoint();
    ApplyImpulse(g->bodyA, point - g->bodyA->GetPosition(), impulse);
    if (g->bodyB) {
        ApplyImpulse(g->bodyB, point - g->bodyB->GetPosition(), impulse * -1.0f);
    }
}

bool Collision::ApplyNormalStep(float restitution) {
    if (!(m_Saved.normalSpeed < 0.0f) || massTerm == 0.0f) {
        return false;
    }
    const float target = -restitution * m_Saved.normalSpeed;
    const float sum = std::fmax(0.0f, m_NormalSum + (target - normalSpeed) / massTerm);
    const float j = sum - m_NormalSum;
    m_NormalSum = sum;
    if (j == 0.0f) {
        return false;
    }
    CollisionGroup* g = group;
    const Vec3 impulse = normal * j;
    const Vec3 point = GetPoint();
    ApplyImpulse(g->bodyA, point - g->bodyA->GetPosition(), impulse);
    if (g->bodyB) {
        ApplyImpulse(g->bodyB, point - g->bodyB->GetPosition(), impulse * -1.0f);
    }
    return true;
}

void Collision::ApplyFriction() {
    if (massTerm == 0.0f) {
        return;
    }
    ApplyFrictionCapped(group->friction * -normalSpeed / massTerm);
}

void Collision::ApplyFrictionCapped(float cap) {
    CollisionGroup* g = group;
    const Vec3 s = relativeVelocity - normal * relativeVelocity.Dot(normal);
    tangentSpeed = s.Length();
    if (tangentSpeed != 0.0f) {
        tangent = s * (1.0f / tangentSpeed);
    }
    if (!(g->friction > 0.0f) || massTerm == 0.0f) {
        return;
    }
    if (tangentSpeed > 0.0f) {
        const Vec3 point = GetPoint();
        const Vec3 rA = point - g->bodyA->GetPosition();
        float kt = MassTerm(g->bodyA, rA, tangent);
        Vec3 rB{};
        if (g->bodyB) {
            rB = point - g->bodyB->GetPosition();
            kt += MassTerm(g->bodyB, rB, tangent);
        }
        if (kt > 0.0f) {
            float jt = tangentSpeed / kt;
            if (cap < jt) {
                jt = cap;
            }
            ApplyImpulse(g->bodyA, rA, tangent * -jt);
            if (g->bodyB) {
                ApplyImpulse(g->bodyB, rB, tangent * jt);
            }
        }
    }
    ApplyTurningFriction(cap);
}

void Collision::SetContactPatch(const Vec3* points, int count) {
    turningArm = 0.0f;
    if (count < 2) {
        return;
    }
    const Vec3 centre = GetPoint();
    float sum = 0.0f;
    for (int i = 0; i < count; ++i) {
        const Vec3 d = points[i] - centre;
        sum += (d - normal * d.Dot(normal)).Length();
    }
    turningArm = 2.0f / 3.0f * sum / static_cast<float>(count);
}

void Collision::ApplyTurningFriction(float cap) {
    if (!(turningArm > 0.0f) || !(cap > 0.0f)) {
        return;
    }
    CollisionGroup* g = group;
    float spin = g->bodyA->GetAngularVelocity().Dot(normal);
    float k = normal.Dot(g->bodyA->ApplyInverseInertia(normal));
    if (g->bodyB) {
        spin -= g->bodyB->GetAngularVelocity().Dot(normal);
        k += normal.Dot(g->bodyB->ApplyInverseInertia(normal));
    }
    if (spin == 0.0f || !(k > 0.0f)) {
        return;
    }
    // The angular impulse that stops the relative spin, within the friction's reach.
    const float stop = std::fabs(spin) / k;
    const float amount = std::fmin(stop, cap * turningArm);
    const Vec3 impulse = normal * (spin > 0.0f ? -amount : amount);
    g->bodyA->AngularVelocity() += g->bodyA->ApplyInverseInertia(impulse);
    if (g->bodyB) {
        g->bodyB->AngularVelocity() += g->bodyB->ApplyInverseInertia(impulse * -1.0f);
    }
}

void Collision::CorrectPenetration() { CorrectPenetration(depth); }

void Collision::CorrectPenetration(float amount) {
    if (!(kPenetrationCorrection > 0.0f)) {
        return;
    }
    CollisionGroup* g = group;
    Vec3 push = normal * (amount / g->world->GetCurrentStep() * kPenetrationCorrection);
    if (g->bodyB) {
        push = push * 0.5f;
        const Vec3 change = push * -g->bodyB->GetInverseMass();
        g->bodyB->LinearVelocity() += change;
        g->bodyB->LinearCorrection() += change;
    }
    const Vec3 change = push * g->bodyA->GetInverseMass();
    g->bodyA->LinearVelocity() += change;
    g->bodyA->LinearCorrection() += change;
}

void Collision::SaveSpeeds() {
    m_Saved.relativeVelocity = relativeVelocity;
    m_Saved.normalSpeed = normalSpeed;
    m_Saved.depth = depth;
    m_NormalSum = 0.0f;
}

void Collision::RestoreSpeeds() {
    relativeVelocity = m_Saved.relativeVelocity;
    normalSpeed = m_Saved.normalSpeed;
    depth = m_Saved.depth;
}

void Collision::ApplyVelocityChange(const Vec3& dv, const Vec3& dw, bool isB) {
    Shift(dv, dw, isB, isB ? armB : armA);
}

void Collision::Shift(const Vec3& dv, const Vec3& dw, bool isB, const Vec3& r) {
    Vec3 d = dv + dw.Cross(r);
    if (isB) {
        d = d * -1.0f;
    }
    relativeVelocity += d;
    const float along = d.Dot(normal);
    normalSpeed += along;
    depth -= along * group->world->GetCurrentStep();
}
