// The rigid-body world's broad phase and detection: the X-sorted endpoint list, the
// detection by a trial step, and the activation by distance from the viewer.

#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/RigidBody.h"

namespace {

// Valid only for nodes that sit inside a body. The list head m_RigidBodies is a bare node, so
// callers must stop at it or step over it first.
RigidBody* SweepBodyOf(ListNode* node) { return static_cast<RigidBody::Link*>(node)->body; }

// A chain never holds more collision bodies than the world does; the bound stops a walk
// over a chain that loops.
constexpr int kChainBound = physics_limits::COLLISION_BODIES;

} // namespace

float SweepEndpoint::Value() const {
    // Read from the owner's current bounds, not stored, so a change of bounds can leave the list
    // out of order until it is resorted. The endpoint must have an owner.
    return IsMinimum() ? owner->GetBoundsMin().x : owner->GetBoundsMax().x;
}

// The endpoint is told apart by its address inside the owner, so endpoints have to be relinked in
// place; a copy would not be recognised as a minimum.
bool SweepEndpoint::IsMinimum() const { return owner != nullptr && this == &owner->m_MinEndpoint; }

// --- The endpoint list ---------------------------------------------------------------------

void Physics::Unlink(SweepEndpoint* e) {
    if (e->prev) {
        e->prev->next = e->next;
    } else if (m_FirstEndpoint == e) {
        // A node without a predecessor is either the head or not linked at all, and only the head
        // may move m_FirstEndpoint.
        m_FirstEndpoint = e->next;
    }
    if (e->next) {
        e->next->prev = e->prev;
    }
    e->prev = e->next = nullptr;
}

void Physics::InsertAfter(SweepEndpoint* at, SweepEndpoint* e) {
    // A null position means the front of the list.
    if (at == nullptr) {
        e->prev = nullptr;
        e->next = m_FirstEndpoint;
        if (m_FirstEndpoint) {
            m_FirstEndpoint->prev = e;
        }
        m_FirstEndpoint = e;
        return;
    }
    e->prev = at;
    e->next = at->next;
    if (at->next) {
        at->next->prev = e;
    }
    at->next = e;
}

void Physics::SwapWithNext(SweepEndpoint* e) {
    // The neighbour is read first because Unlink clears e->next. Needs a next node: with null,
    // InsertAfter would move e to the front. Swapping A in A, B, C gives B, A, C.
    SweepEndpoint* n = e->next;
    Unlink(e);
    InsertAfter(n, e);
}

// Moves one endpoint past its neighbours until neither side is out of order with it. Swapping the
// previous node forward moves e one place back. The comparisons are strict, so equal values never
// trade places and the loops end.
void Physics::ResortEndpoint(SweepEndpoint* e) {
    while (e->prev && e->prev->Value() > e->Value()) {
        SwapWithNext(e->prev);
    }
    while (e->next && e->next->Value() < e->Value()) {
        SwapWithNext(e);
    }
}

void Physics::InsertSweep(CollisionBody* body) {
    if (body->IsOnSweep()) {
        return;
    }
    SweepEndpoint* lo = &body->m_MinEndpoint;
    SweepEndpoint* hi = &body->m_MaxEndpoint;
    // Value and IsMinimum read the owner, so it is set before either endpoint can be met on the
    // list.
    lo->owner = hi->owner = body;
    if (m_FirstEndpoint == nullptr) {
        InsertAfter(nullptr, lo);
        InsertAfter(lo, hi);
        return;
    }
    body->UpdateBounds();
    const float low = body->GetBoundsMin().x;
    const float high = body->GetBoundsMax().x;
    // With endpoints at 1, 3 and 8, a body from 2 to 5 gets its minimum after 1. The search for
    // the maximum then starts at the minimum, passes 3 and stops before 8, giving 1, 2, 3, 5, 8.
    // Starting there also keeps the maximum behind its own minimum.
    if (m_FirstEndpoint->Value() > low) {
        InsertAfter(nullptr, lo);
    } else {
        SweepEndpoint* at = m_FirstEndpoint;
        while (at->next && at->next->Value() < low) {
            at = at->next;
        }
        InsertAfter(at, lo);
    }
    SweepEndpoint* at = lo;
    while (at->next && at->next->Value() < high) {
        at = at->next;
    }
    InsertAfter(at, hi);
}

void Physics::RemoveSweep(CollisionBody* body) {
    if (!body->IsOnSweep()) {
        return;
    }
    Unlink(&body->m_MinEndpoint);
    Unlink(&body->m_MaxEndpoint);
    // A null owner marks the endpoint as off the list, so the body can be inserted again later.
    body->m_MinEndpoint.owner = nullptr;
    body->m_MaxEndpoint.owner = nullptr;
}

// An insertion sort in place, cheap when the list is nearly in order. The next node is saved first
// because the swaps change e->next. The values 4, 1, 3 become 1, 4, 3 and then 1, 3, 4.
void Physics::SortSweep() {
    for (SweepEndpoint* e = m_FirstEndpoint; e;) {
        SweepEndpoint* next = e->next;
        while (e->prev && e->prev->Value() > e->Value()) {
            SwapWithNext(e->prev);
        }
        e = next;
    }
}

// --- Detection ---------------------------------------------------------------------------

void Physics::DetectCollisions() {
    // Collisions are looked for where the bodies would be after the step: movable bodies are
    // advanced by dt, the shapes are tested, and then the saved states are put back so the real
    // step starts from the old positions.
    m_GroupCount = 0;
    m_CollisionCount = 0;
    const float dt = m_CurrentStep;
    int bodies = 0;
    int shapes = 0;
    int saved = 0;
    for (ListNode* n = m_RigidBodies.next; n != &m_RigidBodies && bodies < physics_limits::RIGID_BODIES; n = n->next) {
        RigidBody* body = SweepBodyOf(n);
        if (!body->IsEnabled() || body->HasFlags(RB_OUT_OF_RANGE)) {
            continue;
        }
        m_DetectBodies[bodies++] = body;
        int chain = 0;
        for (CollisionBody* c = body->GetFirstCollisionBody(); c && chain < kChainBound; c = c->GetNext(), ++chain) {
            if (shapes < physics_limits::COLLISION_BODIES) {
                m_DetectCollisionBodies[shapes++] = c;
            }
            c->UpdateBounds();
        }
        if (body->IsMoving() && !body->HasFlags(RB_FIXED)) {
            // States are packed without gaps, only for bodies that take the trial step. The
            // restoring loop finds them again by repeating this condition in the same body order.
            body->SaveState(m_SavedStates[saved++]);
            body->ComputeAccelerations();
            body->IntegrateVelocity(dt);
            body->IntegratePosition(dt);
            chain = 0;
            for (CollisionBody* c = body->GetFirstCollisionBody(); c && chain < kChainBound;
                 c = c->GetNext(), ++chain) {
                if (c->IsOnSweep()) {
                    ResortEndpoint(&c->m_MinEndpoint);
                    ResortEndpoint(&c->m_MaxEndpoint);
                }
            }
        }
    }
    m_DetectedBodyCount = bodies;

    for (int i = 0; i < shapes; ++i) {
        CollisionBody* a = m_DetectCollisionBodies[i];
        // The land is tested before the sweep check, so a shape that is not on the list still
        // meets it.
        if (m_LandBody) {
            m_LandBody->Collide(a);
        }
        if (!a->IsOnSweep()) {
            continue;
        }
        const Vec3& aMin = a->GetBoundsMin();
        const Vec3& aMax = a->GetBoundsMax();
        // Only minimums that lie between a's two endpoints are taken, so a pair comes up once.
        // With a from 0 to 5 and b from 3 to 8, a's walk meets b's minimum at 3, while b's walk
        // meets only a's maximum at 5.
        for (SweepEndpoint* e = a->m_MinEndpoint.next; e && e != &a->m_MaxEndpoint; e = e->next) {
            if (!e->IsMinimum()) {
                continue;
            }
            CollisionBody* b = e->owner;
            if (b->GetOwner() == a->GetOwner()) {
                continue;
            }
            const Vec3& bMin = b->GetBoundsMin();
            const Vec3& bMax = b->GetBoundsMax();
            // The list already gives the overlap in x, so only y and z remain. Boxes that just
            // touch count as overlapping.
            if (bMax.y >= aMin.y && bMin.y <= aMax.y && bMax.z >= aMin.z && bMin.z <= aMax.z) {
                a->Collide(b);
            }
        }
    }

    saved = 0;
    for (int i = 0; i < bodies; ++i) {
        RigidBody* body = m_DetectBodies[i];
        // Must match the condition of the first loop. If a body's moving or fixed flag changed in
        // between, the index would slip and later bodies would get another body's state. That is
        // why the flags below are set only after this body's restore.
        if (body->IsMoving() && !body->HasFlags(RB_FIXED)) {
            body->RestoreState(m_SavedStates[saved++]);
        }
        // A body at rest that is in contact is set moving here, so it takes the trial step from
        // the next detection on unless it is fixed.
        if (body->HasFlags(RB_IN_CONTACT) && body->IsEnabled()) {
            body->SetFlags((body->GetFlags() & ~RB_UNHIT) | RB_MOVING | RB_TIMED);
        }
    }
}

// --- Activation by distance ------------------------------------------------------------------

void Physics::UpdateActivation() {
    if (m_RigidBodies.IsEmpty()) {
        return;
    }
    const Vec3 focus = GetPosition();
    // Four steps per call, continuing where the last call stopped, spread the work over several
    // calls. With 12 bodies each one is looked at every third call.
    for (int taken = 0; taken < 4; ++taken) {
        // The cursor can rest on the list head, which is not a body, so it is moved on before the
        // cast.
        if (m_ActivationCursor == &m_RigidBodies) {
            m_ActivationCursor = m_RigidBodies.next;
        }
        RigidBody* body = SweepBodyOf(m_ActivationCursor);
        m_ActivationCursor = m_ActivationCursor->next;
        CollisionBody* first = body->GetFirstCollisionBody();
        // The first collision body's group speaks for the whole chain. Bodies outside the two
        // scenery groups keep their range flag as it is.
        if (first == nullptr || (first->GetGroup() != GROUP_SCENERY && first->GetGroup() != GROUP_SCENERY_2)) {
            continue;
        }
        const Vec3 d = body->GetPosition() - focus;
        const float d2 = d.LengthSquared();
        const bool moving = (body->GetFlags() & (RB_MOVING | RB_FIXED)) == RB_MOVING;
        // The thresholds are compared with a squared distance, so they are squares too. Entries 0
        // and 2 serve bodies beside or behind the view direction, 1 and 3 those ahead.
        float threshold = moving ? m_ActivationDistances[0] : m_ActivationDistances[2];
        if (d.Dot(m_ViewDirection) > 0.0f) {
            if (moving) {
                threshold = m_ActivationDistances[1];
            } else {
                const float own = static_cast<float>(body->GetData()->activationDistance);
                threshold = m_ActivationDistances[3];
                // A resting body ahead may shorten the range but not extend it. With its own
                // distance 30 and a general threshold of 2500, the limit is 900: at 25 units (625)
                // it is in range, at 40 (1600) it is not.
                if (own * own < threshold) {
                    threshold = own * own;
                }
            }
        }
        int chain = 0;
        if (d2 <= threshold) {
            // The chain is put on or taken off the list only when the flag changes, so a body that
            // stays on one side of its threshold costs no list work.
            if (body->HasFlags(RB_OUT_OF_RANGE)) {
                body->SetFlags(body->GetFlags() & ~RB_OUT_OF_RANGE);
                for (CollisionBody* c = first; c && chain < kChainBound; c = c->GetNext(), ++chain) {
                    InsertSweep(c);
                }
            }
        } else if (!body->HasFlags(RB_OUT_OF_RANGE)) {
            body->SetFlags(body->GetFlags() | RB_OUT_OF_RANGE);
            for (CollisionBody* c = first; c && chain < kChainBound; c = c->GetNext(), ++chain) {
                RemoveSweep(c);
            }
        }
    }
}
