// libFuzzer target for the rigid-body world's archive records (entry types 57 and 64).
// The first byte picks the decoder (even: a rigid body, odd: a collision body), the next
// three give the archive's counts of rigid bodies, collision bodies and scene objects,
// and the rest is the record. A record that decodes is built into a world: a body steps
// once; a collision body goes on a moving body and on a resting one in the same place,
// and the world steps twice with their pair enabled.

#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/PhysicsArchiveChunks.h"
#include "world/rigidbody/RigidBody.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

Physics& World() {
    static Physics* world = new Physics();
    return *world;
}

std::unique_ptr<CollisionBody> MakeShape(const CollisionBodyChunk& chunk, RigidBody* owner) {
    std::unique_ptr<CollisionBody> shape;
    if (chunk.shape == SHAPE_HULL) {
        auto hull = std::make_unique<HullCollisionBody>(chunk.size, &World(), nullptr);
        if (!hull->SetHull(chunk.hull)) {
            return nullptr;
        }
        shape = std::move(hull);
    } else if (chunk.shape == SHAPE_BOX) {
        shape = std::make_unique<BoxCollisionBody>(chunk.size, &World(), nullptr);
    } else {
        return nullptr;
    }
    shape->GetDesc()->group = chunk.group;
    shape->GetDesc()->mask = chunk.mask;
    shape->GetDesc()->local = chunk.local;
    shape->GetDesc()->material = World().GetContactMaterial(static_cast<int32_t>(chunk.material & 0x1FF));
    shape->SetOwner(owner);
    owner->SetFirstCollisionBody(shape.get());
    World().InsertSweep(shape.get());
    return shape;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    ChunkReferenceLimits limits;
    limits.rigidBodies = data[1];
    limits.collisionBodies = data[2];
    limits.sceneObjects = data[3];
    const uint8_t* record = data + 4;
    const uint32_t length = static_cast<uint32_t>(size - 4);
    const char* why = "";
    Physics& world = World();
    if ((data[0] & 1) == 0) {
        RigidBodyChunk chunk;
        if (DecodeRigidBodyChunk(record, length, limits, &chunk, &why)) {
            RigidBody body(&world, chunk.data);
            world.Update(1.0f / 60.0f);
        }
        return 0;
    }
    CollisionBodyChunk chunk;
    if (!DecodeCollisionBodyChunk(record, length, limits, &chunk, &why)) {
        return 0;
    }
    {
        RigidBody mover(&world, nullptr, false);
        RigidBody other(&world, nullptr, false);
        mover.SetLinearVelocity(0.0f, -1.0f, 0.5f);
        std::unique_ptr<CollisionBody> a = MakeShape(chunk, &mover);
        std::unique_ptr<CollisionBody> b = MakeShape(chunk, &other);
        if (a && b) {
            world.EnablePair(chunk.group, chunk.group);
            world.Update(1.0f / 60.0f);
            world.Update(1.0f / 60.0f);
        }
    }
    operator delete(chunk.hullBlock);
    return 0;
}
