/*
 * Keeps the world's bodies in linked lists, hands out groups and collisions from fixed arrays, and
 * advances everything by one step at a time. Update stores the step time and calls Step, which
 * applies forces, detects contacts, integrates velocities, solves, and only then moves bodies and
 * reviews activation. That order is essential, because contacts recorded by detection are
 * corrected and solved before any position changes. Bodies registered for an archive sit on a
 * second list, from which ReleaseArchive finds those to take out.
 */
#include "world/rigidbody/Physics.h"

#include "core/DebugPrint.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/RigidBody.h"

#include <cstdarg>
#include <initializer_list>
#include <cstdio>

Physics g_PhysicsWorld;

namespace {

void LogError(const char* text, int level) { DebugPrint("%s (level %d)\n", text, level); }

Physics::ErrorHook s_ErrorHook = &LogError;

// Valid only for a node that is a body's link. The list head is not one, so callers compare
// against it first.
RigidBody* BodyOf(ListNode* node) { return static_cast<RigidBody::Link*>(node)->body; }
CollisionBody* CollisionBodyOf(ListNode* node) { return static_cast<CollisionBody::Link*>(node)->body; }

} // namespace

// EnablePair stores this in place of a null callback, so a slot it has enabled holds something
// callable.
void NoImpact(CollisionGroup*) {}

Physics::Physics() : m_ActivationCursor(&m_RigidBodies) {
    for (int i = 0; i < physics_limits::MATERIALS; ++i) {
        m_ContactMaterials[i].id = static_cast<uint32_t>(i);
    }
    // The slots come up enabled; the world starts with every pair off.
    for (InteractionSlot& slot : m_Interactions) {
        slot.enabled = 0;
    }
    for (CollisionGroup& group : m_Groups) {
        group.world = this;
    }
    m_CurrentStep = 1.0f / 60.0f;
}

Physics::~Physics() {
    DestroyLandBody();
    // Members still alive leave the world quietly: nothing is left pointing back at it.
    for (SweepEndpoint* e = m_FirstEndpoint; e;) {
        // Read before the links are cleared, or the walk would stop after one endpoint.
        SweepEndpoint* next = e->next;
        e->owner = nullptr;
        e->prev = e->next = nullptr;
        e = next;
    }
    m_FirstEndpoint = nullptr;
    ListHead::Clear(&m_RigidBodies);
    ListHead::Clear(&m_CollisionBodies);
    ListHead::Clear(&m_Constraints);
    ListHead::Clear(&m_ArchiveBodies);
    ListHead::Clear(&m_ArchiveCollisionBodies);
}

// The hook is static, so it serves every world at once.
void Physics::SetErrorHook(ErrorHook hook) { s_ErrorHook = hook ? hook : &LogError; }

void Physics::ReportError(int level, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The prefix takes 19 characters and the text at most 255, so the message fits with its
    // terminator; longer text is cut by the first buffer.
    char message[300];
    snprintf(message, sizeof(message), "Error in Physics : %s", text);
    s_ErrorHook(message, level);
}

// --- Members -------------------------------------------------------------------------

bool Physics::AddRigidBody(RigidBody* body) {
    // Tested before anything changes, so a refused body is neither counted nor linked.
    if (m_RigidBodyCount >= physics_limits::RIGID_BODIES) {
        ReportError(3, "You have exceeded the rigid body limit for this world [ %d ]", physics_limits::RIGID_BODIES);
        return false;
    }
    ++m_RigidBodyCount;
    body->m_WorldLink.AppendTo(&m_RigidBodies);
    return true;
}

void Physics::RemoveRigidBody(RigidBody* body) {
    if (!body->m_WorldLink.IsLinked()) {
        return;
    }
    // The cursor moves on while the link still knows its neighbour. It may land on the list head,
    // which counts as a valid position.
    if (m_ActivationCursor == &body->m_WorldLink) {
        m_ActivationCursor = body->m_WorldLink.next;
    }
    body->m_WorldLink.Unlink();
    --m_RigidBodyCount;
}

bool Physics::AddCollisionBody(CollisionBody* body) {
    if (m_CollisionBodyCount >= physics_limits::COLLISION_BODIES) {
        ReportError(3, "You have exceeded the collision body limit for this world [ %d ]",
                    physics_limits::COLLISION_BODIES);
        return false;
    }
    ++m_CollisionBodyCount;
    body->m_WorldLink.AppendTo(&m_CollisionBodies);
    return true;
}

void Physics::RemoveCollisionBody(CollisionBody* body) {
    if (!body->m_WorldLink.IsLinked()) {
        return;
    }
    body->m_WorldLink.Unlink();
    --m_CollisionBodyCount;
}

RigidBody* Physics::GetFirstRigidBody() const {
    return m_RigidBodies.IsEmpty() ? nullptr : BodyOf(m_RigidBodies.next);
}

RigidBody* Physics::GetNextRigidBody(const RigidBody* body) const {
    ListNode* next = body->m_WorldLink.next;
    // A body outside the list also answers null. To remove bodies during a walk, fetch the next
    // one before removing the current.
    return (next == &m_RigidBodies || !body->m_WorldLink.IsLinked()) ? nullptr : BodyOf(next);
}

// --- Pools, materials, interactions -------------------------------------------------

CollisionGroup* Physics::AllocCollisionGroup() {
    if (m_GroupCount >= physics_limits::GROUPS) {
        ReportError(3, "You have exceeded the limit for collision groups in this world [ %d ]",
                    physics_limits::GROUPS);
        return nullptr;
    }
    // Taking a slot only advances the count. Nothing is cleared here, so do not expect zeros in
    // it.
    return &m_Groups[m_GroupCount++];
}

Collision* Physics::AllocCollision() {
    if (m_CollisionCount >= physics_limits::COLLISIONS) {
        ReportError(3, "You have exceeded the limit for collisions in this world [ %d ]", physics_limits::COLLISIONS);
        return nullptr;
    }
    return &m_Collisions[m_CollisionCount++];
}

ContactMaterial* Physics::GetContactMaterial(int32_t id) {
    if (id < 0 || id >= physics_limits::MATERIALS) {
        ReportError(3, "MaterialId out of range [ %d out of %d]", id, physics_limits::MATERIALS);
        return nullptr;
    }
    return &m_ContactMaterials[id];
}

PhysicsMaterial* Physics::GetPhysicsMaterial(int32_t id) {
    if (id < 0 || id >= physics_limits::MATERIALS) {
        ReportError(3, "MaterialId out of range [ %d out of %d]", id, physics_limits::MATERIALS);
        return nullptr;
    }
    return &m_PhysicsMaterials[id];
}

// Each order has its own slot: groups 2 and 5 use 2 * 8 + 5 = 21 and 5 * 8 + 2 = 42. For equal
// numbers the same slot is simply written twice.
void Physics::EnablePair(int a, int b, ImpactCallback callback) {
    for (InteractionSlot* slot : {&Interaction(a, b), &Interaction(b, a)}) {
        slot->enabled = 1;
        slot->callback = callback ? callback : &NoImpact;
    }
}

void Physics::AddConstraint(PhysicsConstraint* constraint) {
    if (!constraint->link.IsLinked()) {
        constraint->link.AppendTo(&m_Constraints);
    }
}

void Physics::RemoveConstraint(PhysicsConstraint* constraint) {
    if (constraint->link.IsLinked()) {
        constraint->link.Unlink();
    }
}

// --- The step ------------------------------------------------------------------------

void Physics::Update(float dt) {
    // Stored even while paused, whereas the elapsed time stands still. Elapsed time also ignores
    // the time scale, which Step applies.
    m_StepTime = dt;
    if (g_GamePaused) {
        return;
    }
    m_Elapsed += dt;
    Step();
}

void Physics::Step() {
    // The scaled step length holds only during the step. It is put back at the end, so readers
    // between steps get the earlier value.
    const float savedStep = m_CurrentStep;
    m_CurrentStep = m_TimeScale * m_StepTime;
    const float dt = m_CurrentStep;

    // External forces, the most recently added body first.
    for (ListNode* n = m_RigidBodies.prev; n != &m_RigidBodies; n = n->prev) {
        RigidBody* body = BodyOf(n);
        if (body->IsMoving() && !body->HasFlags(RB_FIXED)) {
            body->ApplyExternalForces();
            body->AccumulateLocal();
        }
    }
    DetectCollisions();
    for (ListNode* n = m_RigidBodies.prev; n != &m_RigidBodies; n = n->prev) {
        RigidBody* body = BodyOf(n);
        if (body->IsMoving() && !body->HasFlags(RB_FIXED)) {
            body->ComputeAccelerations();
            body->IntegrateVelocity(dt);
            // Only after the accelerations and velocity have been taken from them; forces serve a
            // single step.
            body->ClearForces();
            if (body->RestedInVelocityStep()) {
                // The contacts were detected with the velocities the rest dropped.
                for (int i = 0; i < m_GroupCount; ++i) {
                    // Stopping a body changes its velocity by minus what it had: a dropped speed
                    // of 0.02 is passed on as -0.02. Every group is told, so the solver works with
                    // the body at rest.
                    m_Groups[i].ApplyBodyChange(body, body->DroppedLinear() * -1.0f, body->DroppedAngular() * -1.0f);
                }
            }
        }
    }
    Solve();
    // Alternates between 0 and 1, which makes expiring bodies blink on every other step.
    m_Parity ^= 1;
    for (ListNode* n = m_RigidBodies.next; n != &m_RigidBodies; n = n->next) {
        RigidBody* body = BodyOf(n);
        RigidBodyData* data = body->GetData();
        if (data->flags & RB_FIXED) {
            continue;
        }
        body->ReviewRest();
        // A lifetime of 0 means no limit. With lifetime 10 and blinkStart 8, a timer at 9 blinks
        // the instance, and past 10 the body is disabled and hidden. Clearing RB_TIMED then keeps
        // this from running again.
        if ((data->flags & RB_TIMED) && data->lifetime != 0) {
            body->SetTimer(body->GetTimer() + dt);
            if (body->GetTimer() > static_cast<float>(data->lifetime)) {
                body->Disable();
                data->flags &= ~RB_TIMED;
                if (data->firstCollisionBody) {
                    // The qualified call runs Object's own version, bypassing any override in the
                    // derived class.
                    data->firstCollisionBody->Object::Disable();
                }
                if (data->instance) {
                    data->instance->SetDrawChildren(false);
                }
            } else if (body->GetTimer() > static_cast<float>(data->blinkStart) && data->instance) {
                data->instance->SetDrawChildren(m_Parity != 0);
            }
        }
        // Both flags are compared at once: the body must be moving and must not be out of range.
        if ((data->flags & (RB_MOVING | RB_OUT_OF_RANGE)) == RB_MOVING) {
            body->IntegratePosition(dt);
            body->UpdateDerived();
            body->SyncInstance();
        }
        body->RestAfterContacts();
    }
    // Comes after the loop, so activation works from the positions of this step.
    UpdateActivation();
    m_CurrentStep = savedStep;
}

// --- The land -------------------------------------------------------------------------

void Physics::CreateLandBody(LandMeshSource* land) {
    // At most one land body exists; the world owns it and deletes it in DestroyLandBody, which
    // does nothing when there is none.
    DestroyLandBody();
    // Every detected body meets the land through the detection's own land test, so the
    // land body stays off the endpoint list.
    m_LandBody = new LandCollisionBody(this, land);
}

void Physics::DestroyLandBody() {
    if (m_LandBody == nullptr) {
        return;
    }
    m_LandBody->RemoveFromWorld();
    delete m_LandBody;
    m_LandBody = nullptr;
}

// --- Archive bodies -------------------------------------------------------------------

void Physics::RegisterArchiveBody(Archive* archive, RigidBody* body) {
    // The archive is set even for a body already on the list, so registering again reassigns it
    // without linking it twice.
    body->SetArchive(archive);
    if (!body->m_ArchiveLink.IsLinked()) {
        body->m_ArchiveLink.AppendTo(&m_ArchiveBodies);
    }
}

void Physics::RegisterArchiveCollisionBody(Archive* archive, CollisionBody* body) {
    body->SetArchive(archive);
    if (!body->m_ArchiveLink.IsLinked()) {
        body->m_ArchiveLink.AppendTo(&m_ArchiveCollisionBodies);
    }
}

bool Physics::IsRegistered(const RigidBody* body) const { return body->m_ArchiveLink.IsLinked(); }

bool Physics::IsRegistered(const CollisionBody* body) const { return body->m_ArchiveLink.IsLinked(); }

void Physics::ReleaseArchive(Archive* archive) {
    for (ListNode* n = m_ArchiveBodies.next; n != &m_ArchiveBodies;) {
        // Saved first, because unlinking the node loses its neighbour.
        ListNode* next = n->next;
        RigidBody* body = BodyOf(n);
        if (body->GetArchive() == archive) {
            // The world list and the archive list use separate links, so both must be undone. A
            // body not in the world passes through here unharmed.
            RemoveRigidBody(body);
            n->Unlink();
        }
        n = next;
    }
    // Activation restarts at the first remaining body, or at the head when the list is empty.
    m_ActivationCursor = m_RigidBodies.next;
    for (ListNode* n = m_ArchiveCollisionBodies.next; n != &m_ArchiveCollisionBodies;) {
        ListNode* next = n->next;
        CollisionBody* body = CollisionBodyOf(n);
        if (body->GetArchive() == archive) {
            body->RemoveFromWorld();
            body->Reset();
            n->Unlink();
        }
        n = next;
    }
}
