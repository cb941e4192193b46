// The mover's bridge bodies: boxes of the program's own rigid-body world that follow
// the mover, so that the movers push the land blocks' loose scenery about. They are
// infinitely heavy (contacts never move them) and in collision group 1.

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "scene/T_INSTANCE.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"
#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/Physics.h"
#include "world/movers/MoverBodyLinks.h"
#include "world/rigidbody/RigidBody.h"

#include <cmath>

// The script gives the box's size first and its offset second; the two reads must keep that order.
void Mover::ReadBridgePhysics() {
    ScriptReader& reader = *s_ScriptReader;
    const Vec3 size = ReadVectorZYX(reader);
    const Vec3 offset = ReadVectorZYX(reader);
    ReadBridgeBox(size, offset);
}

// Sizes the box from the instance's own bounds, scaled axis by axis: an extent of 4 with a scale
// of 0.5 gives 2. The scale is read before the instance is checked, so the reader has passed it
// even when no body is made. The offset is zero, which puts the body on the mover's origin even
// where the bounds are not centred there.
void Mover::ReadBridgePhysicsAuto() {
    const Vec3 scale = ReadVectorZYX(*s_ScriptReader);
    Vec3 lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
    if (m_Instance == nullptr || !m_Instance->GetSubtreeLocalBounds(&lo, &hi)) {
        DebugPrint("WARNING: Mover::ReadBridgePhysicsAuto: %s has no scene instance to measure; no bridge body\n",
                   m_Name);
        return;
    }
    const Vec3 extent = hi - lo;
    ReadBridgeBox(Vec3{extent.x * scale.x, extent.y * scale.y, extent.z * scale.z}, Vec3{0.0f, 0.0f, 0.0f});
}

void Mover::ReadBridgeBox(const Vec3& size, const Vec3& offset) {
    // One index serves both arrays, so a body and its box always share a slot.
    int32_t pair = 0;
    while (pair < 2 && m_BridgeBodies[pair]) ++pair;
    if (pair == 2) {
        DebugPrint("WARNING: Mover: %s has two bridge bodies; a third is not made\n", m_Name);
        return;
    }
    Physics* world = &g_PhysicsWorld;
    RigidBodyData data;
    data.flags = 0;
    data.linearDrag = 0.5f;
    data.angularDrag = 0.075f;
    data.lifetime = 0;
    data.blinkStart = 0;
    data.activationDistance = 255;
    data.instanceOffset = offset;
    // Infinitely heavy: contacts never move it.
    data.mass = INFINITY;
    RigidBody* body = new RigidBody(world, data);
    body->SetFlags(body->GetFlags() | RB_MOVING | RB_STARTS_MOVING);
    body->SetMatrix(Matrix4::Identity());
    body->SetInertia(Vec3{50000.0f, 50000.0f, 50000.0f});
    // The contact code finds the mover through the body's link.
    SetBodyUserObject(body, MoverBodyLinks::Add(this));
    BoxCollisionBody* box = new BoxCollisionBody(size, world, nullptr);
    CollisionBodyDesc* desc = box->GetDesc();
    desc->group = GROUP_BRIDGE;
    desc->mask = 255;
    desc->material = world->GetContactMaterial(0);
    // Body and box point at each other: the box names its owner and the body starts its list of
    // shapes with the box.
    box->SetOwner(body);
    body->SetFirstCollisionBody(box);
    world->InsertSweep(box);
    m_BridgeBodies[pair] = body;
    m_BridgeCollisionBodies[pair] = box;
    // Replaces the identity matrix set above with the mover's present place and velocity.
    SyncBridgeBodies();
}

void Mover::SyncBridgeBodies() {
    for (int32_t i = 0; i < 2; ++i) {
        RigidBody* body = m_BridgeBodies[i];
        if (body == nullptr) continue;
        // (Identity moved by the offset) x the mover's matrix.
        const Vec3 offset = body->GetData()->instanceOffset;
        // Elements 12 to 14 hold the translation. The offset matrix stands on the left, so the
        // offset is applied in the mover's own axes and turns with it: an offset of 2 along z
        // stays 2 along the mover's z, whichever way it faces.
        Matrix4 local = Matrix4::Identity();
        local.m[12] = offset.x;
        local.m[13] = offset.y;
        local.m[14] = offset.z;
        Matrix4 placed;
        g_MatrixMultiply(local.m, m_Matrix.m, placed.m);
        body->SetMatrix(placed);
        // A matrix alone says nothing of motion, so the body also gets the mover's velocities.
        body->SetLinearVelocity(m_LinearVelocity.x, m_LinearVelocity.y, m_LinearVelocity.z);
        body->SetAngularVelocity(m_AngularVelocity.x, m_AngularVelocity.y, m_AngularVelocity.z);
    }
}

// Going live first brings the bodies to where the mover is now, so they don't come back at an old
// place. Going off clears the velocities before the body is disabled.
void Mover::SetBridgeBodiesLive(bool live) {
    if (live) SyncBridgeBodies();
    for (int32_t i = 0; i < 2; ++i) {
        RigidBody* body = m_BridgeBodies[i];
        CollisionBody* box = m_BridgeCollisionBodies[i];
        if (body == nullptr) continue;
        Physics* world = body->GetWorld();
        if (live) {
            body->Enable();
            if (box) {
                // The qualified name calls Object's own version directly, without virtual
                // dispatch.
                box->Object::Enable();
                world->InsertSweep(box);
            }
        } else {
            body->SetLinearVelocity(0.0f, 0.0f, 0.0f);
            body->SetAngularVelocity(0.0f, 0.0f, 0.0f);
            body->Disable();
            if (box) {
                box->Object::Disable();
                world->RemoveSweep(box);
            }
        }
    }
}

// One Remove call frees the links of both bodies, since it clears every link that holds this
// mover. Each box is deleted before the body it names as owner, and the pointers are cleared so
// that a second call does nothing and ReadBridgeBox can fill the slots again.
void Mover::ReleaseBridgeBodies() {
    if (m_BridgeBodies[0] || m_BridgeBodies[1]) MoverBodyLinks::Remove(this);
    for (int32_t i = 0; i < 2; ++i) {
        delete m_BridgeCollisionBodies[i];
        delete m_BridgeBodies[i];
        m_BridgeCollisionBodies[i] = nullptr;
        m_BridgeBodies[i] = nullptr;
    }
}
