#pragma once
// The rigid-body world's archive entries: type 57 (a rigid body, 56 bytes) and type 64
// (a collision body: a 92-byte header, followed for a hull by its vertices, planes,
// edges and faces). The loader makes a world body of each, maps their cross references
// (0-based numbers among the archive's entries of one kind, -1 none) once the archive
// has loaded, places each body at its scene instance out of range, and takes them out
// of the world before the archive goes.
//
// A chunk that does not hold together (a record too short for its counts, a vertex
// number beyond the hull's vertices, a face without its plane, a reference that names
// no entry of its kind, a group number above 7, a non-finite number, a movable body
// without a positive mass and inertia, chains that loop) fails its archive.
//
// Record 57: u32 flags, f32 mass, f32 linear drag, f32 angular drag, i32 first collision
// body, i32 scene instance, u8 lifetime, u8 blink start, u8 activation distance, u8
// unused, u32 user word, 3 f32 inertia, 3 f32 instance offset.
// Record 64: i16 shape (0 hull, 1 box), u8 group, u8 mask, i32 owner rigid body, u32
// material id, i32 next collision body, 3 f32 size, 16 f32 local matrix; a hull adds
// u32 V + V x 3 f32, u32 N + N x 4 f32 planes, u32 E + E x 2 u8 edges, u32 F + F x
// {u32 count, u32 unused}, then each face's vertex numbers (u8 each); face k has plane k.

#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/RigidBody.h"

#include <cstdint>

class ArchivePC;

constexpr uint8_t ARCHIVE_TYPE_RIGID_BODY = 57;
constexpr uint8_t ARCHIVE_TYPE_COLLISION_BODY = 64;
constexpr uint32_t RIGID_BODY_RECORD_SIZE = 56;
constexpr uint32_t COLLISION_BODY_HEADER_SIZE = 92;

// How many entries of each kind the archive holds: a reference must name one of them.
struct ChunkReferenceLimits {
    int32_t rigidBodies = 0;
    int32_t collisionBodies = 0;
    int32_t sceneObjects = 0;
};

struct RigidBodyChunk {
    RigidBodyData data;
    int32_t firstCollisionBody = -1;
    int32_t instance = -1;
};

struct CollisionBodyChunk {
    int16_t shape = SHAPE_BOX;
    uint8_t group = 0;
    uint8_t mask = 255;
    int32_t owner = -1;
    uint32_t material = 0;
    int32_t next = -1;
    Vec3 size{};
    Matrix4 local = Matrix4::Identity();
    // A hull's arrays, all in one block (operator new) that the caller frees or hands on.
    HullShape hull;
    void* hullBlock = nullptr;
};

// The scene-object entry types a rigid body's instance number counts.
bool IsRigidBodySceneType(int type);

// Decode and check one record; false with the reason in *why.
bool DecodeRigidBodyChunk(const uint8_t* bytes, uint32_t size, const ChunkReferenceLimits& limits, RigidBodyChunk* out,
                          const char** why);
bool DecodeCollisionBodyChunk(const uint8_t* bytes, uint32_t size, const ChunkReferenceLimits& limits,
                              CollisionBodyChunk* out, const char** why);

// Registers types 57 and 64 and their mapping pass with the archive loader (after the
// scene's types, whose pass links the instances first).
void RegisterRigidBodyArchiveTypes();
