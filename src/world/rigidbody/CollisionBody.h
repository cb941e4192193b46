#pragma once
// Collision bodies: the shapes of the rigid-body world. One hangs on a chain below its
// owning RigidBody (or stands alone, as the land body does) and carries the filter data
// that decides which pairs meet (collision-group number and mask), a contact material
// and a placement relative to its owner. Three shapes: a convex hull (0), an oriented
// box (1; archive scenery and the movers' bridge boxes) and the land (2), which answers
// from the loaded land blocks' meshes. A class's type word is its shape number.
//
// Pairs: the interaction slot of the two group numbers must be enabled and each mask
// must hold the other's group; one of the two must belong to a moving body; the first
// body handed to a test is always a movable one. Tests: hull-hull (with a box
// pre-test), hull-land, box-box and box-land; a hull and a box never meet.

#include "core/Object.h"
#include "world/rigidbody/OrientedBox.h"
#include "world/rigidbody/PhysicsTypes.h"

#include <cstdint>

class Archive;
class LandMeshSource;
class LandTriangleSource;
class Physics;
class RigidBody;

enum CollisionShape : int16_t { SHAPE_HULL = 0, SHAPE_BOX = 1, SHAPE_LAND = 2 };

// The parameters of a collision body (an archive's 92-byte record, decoded).
struct CollisionBodyDesc {
    int16_t shape = SHAPE_BOX;
    uint8_t group = 0;  // collision-group number, 0 to 7
    uint8_t mask = 255; // bit n: may meet group n
    RigidBody* owner = nullptr;
    ContactMaterial* material = nullptr;
    CollisionBody* next = nullptr; // the owner's chain
    Vec3 size{};                  // full extents along the shape's x, y, z
    Matrix4 local = Matrix4::Identity(); // placement relative to the owner
};

class CollisionBody : public Object {
public:
    static inline uint32_t s_TypeWord = 0xFFFFFFFFu;
    static bool TypeChainHas(const uint32_t* tag) { return tag == &s_TypeWord || Object::TypeChainHas(tag); }
    bool IsA(const uint32_t* tag) const override { return TypeChainHas(tag); }
    uint32_t GetType() const override { return s_TypeWord; }
    uint32_t GetSize() const override { return static_cast<uint32_t>(sizeof(CollisionBody)); }

    // Joins `world`. With `desc` the descriptor is borrowed, else the body's own one is
    // used and InitDesc fills it.
    CollisionBody(Physics* world, CollisionBodyDesc* desc);
    ~CollisionBody() override;
    CollisionBody(const CollisionBody&) = delete;
    CollisionBody& operator=(const CollisionBody&) = delete;

    // Owner none, local matrix identity, next none, the world's material 0, group 0,
    // mask 255 (the shape is left as it is).
    virtual void InitDesc(Physics* world);
    // This step's box from the owner's matrix, and the axis-aligned bounds around its
    // world placement; clears the owner's in-contact bit. Nothing without an owner.
    virtual void UpdateBounds();
    virtual void UpdateWorldGeometry() {}
    // Tests the pair when the filters let it meet (see above).
    bool Collide(CollisionBody* other);
    // Runs the pre-test and the test of the two shapes; `a` is the movable one.
    static bool Dispatch(CollisionBody* a, CollisionBody* b);
    // Off the endpoint list, then off the world's list.
    void RemoveFromWorld();

    // --- Fields ------------------------------------------------------------------------
    CollisionBodyDesc* GetDesc() const { return m_Desc; }
    int16_t GetShape() const { return m_Desc->shape; }
    uint8_t GetGroup() const { return m_Desc->group; }
    RigidBody* GetOwner() const { return m_Desc->owner; }
    // The owner, with the owner-matrix pointer on its matrix (null: none).
    void SetOwner(RigidBody* owner);
    CollisionBody* GetNext() const { return m_Desc->next; }
    const OrientedBox& GetBox() const { return m_Box; }
    OrientedBox& Box() { return m_Box; }
    const float* GetOwnerMatrix() const { return m_OwnerMatrix; }
    Physics* GetWorld() const { return m_World; }
    const Vec3& GetBoundsMin() const { return m_BoundsMin; }
    const Vec3& GetBoundsMax() const { return m_BoundsMax; }
    // Local matrix x owner matrix.
    Matrix4 ComputeWorldMatrix() const;
    Archive* GetArchive() const { return m_Archive; }
    void SetArchive(Archive* archive) { m_Archive = archive; }
    bool IsOnSweep() const { return m_MinEndpoint.owner != nullptr; }

    struct Link : ListNode {
        CollisionBody* body = nullptr;
    };
    Link m_WorldLink;
    Link m_ArchiveLink;
    SweepEndpoint m_MinEndpoint;
    SweepEndpoint m_MaxEndpoint;

protected:
    // Half extents from the descriptor's size, the bounding radius, an identity box.
    void SetUpBox();

    Archive* m_Archive = nullptr;
    CollisionBodyDesc* m_Desc = nullptr;
    uint8_t m_OwnsDesc = 0; // m_Desc is m_OwnDesc
    CollisionBodyDesc m_OwnDesc;
    OrientedBox m_Box;
    const float* m_OwnerMatrix = nullptr;
    Physics* m_World = nullptr;
    Vec3 m_BoundsMin{};
    Vec3 m_BoundsMax{};
};

// A convex hull: vertices, face planes (face k has plane k), edges and faces.
struct HullPlane {
    Vec3 normal;
    float distance;
};
struct HullEdge {
    uint8_t a, b;
};
struct HullFace {
    uint32_t count;
    const uint8_t* vertices;
};
struct HullShape {
    int32_t vertexCount = 0;
    const Vec3* vertices = nullptr;
    int32_t planeCount = 0;
    const HullPlane* planes = nullptr;
    int32_t edgeCount = 0;
    const HullEdge* edges = nullptr;
    int32_t faceCount = 0;
    const HullFace* faces = nullptr;
};

class HullCollisionBody : public CollisionBody {
public:
    static inline uint32_t s_TypeWord = SHAPE_HULL;
    static bool TypeChainHas(const uint32_t* tag) { return tag == &s_TypeWord || CollisionBody::TypeChainHas(tag); }
    bool IsA(const uint32_t* tag) const override { return TypeChainHas(tag); }
    uint32_t GetType() const override { return s_TypeWord; }
    uint32_t GetSize() const override { return static_cast<uint32_t>(sizeof(HullCollisionBody)); }

    HullCollisionBody(const Vec3& size, Physics* world, CollisionBodyDesc* desc);
    ~HullCollisionBody() override;

    // The hull's arrays (they stay the caller's); makes the world arrays.
    bool SetHull(const HullShape& hull);
    // Frees `block` with the body.
    void AdoptHullBlock(void* block) { m_HullBlock = block; }
    const HullShape& GetHull() const { return m_Hull; }
    // Clears the world-geometry-current byte, then the base's bounds.
    void UpdateBounds() override;
    // World vertices (v x local x owner) and planes (normals turned by the owner's
    // rotation, distances through each face's first vertex), once per step.
    void UpdateWorldGeometry() override;
    const Vec3* GetWorldVertices() const { return m_WorldVertices; }
    const HullPlane* GetWorldPlanes() const { return m_WorldPlanes; }

    static bool BoxesOverlap(CollisionBody* a, CollisionBody* b);
    static bool CollideHulls(CollisionBody* a, CollisionBody* b);
    static bool CollideLand(CollisionBody* hull, CollisionBody* land);

private:
    HullShape m_Hull;
    void* m_HullBlock = nullptr;
    uint8_t m_WorldCurrent = 0;
    Vec3* m_WorldVertices = nullptr;
    int32_t m_WorldVertexCapacity = 0;
    HullPlane* m_WorldPlanes = nullptr;
    int32_t m_WorldPlaneCapacity = 0;
};

class BoxCollisionBody : public CollisionBody {
public:
    static inline uint32_t s_TypeWord = SHAPE_BOX;
    static bool TypeChainHas(const uint32_t* tag) { return tag == &s_TypeWord || CollisionBody::TypeChainHas(tag); }
    bool IsA(const uint32_t* tag) const override { return TypeChainHas(tag); }
    uint32_t GetType() const override { return s_TypeWord; }
    uint32_t GetSize() const override { return static_cast<uint32_t>(sizeof(BoxCollisionBody)); }

    BoxCollisionBody(const Vec3& size, Physics* world, CollisionBodyDesc* desc);

    // Empties the twelve polygon caches.
    void Reset() override { ResetCaches(); }
    void ResetCaches();
    // The eight corners and twelve edges in world space (local x owner).
    void BuildEdges();

    // Corner k: (+hx,+hy,+hz) (+,-,+) (-,-,+) (-,+,+) (+,+,-) (+,-,-) (-,-,-) (-,+,-).
    static const uint8_t kEdges[12][2];
    const Vec3& GetEdgeStart(int i) const { return m_Edges[i][0]; }
    const Vec3& GetEdgeEnd(int i) const { return m_Edges[i][1]; }
    // The mesh a cache refers to (null when empty or when the mesh went away).
    LandTriangleSource* GetCacheMesh(int i) const;
    int32_t GetCachePolygon(int i) const { return m_Caches[i].polygon; }

    static bool CollideBoxes(CollisionBody* a, CollisionBody* b);
    static bool CollideLand(CollisionBody* box, CollisionBody* land);

private:
    struct PolygonCache {
        ObjectRef mesh; // clears itself when the mesh goes away
        int32_t node = -1;
        int32_t polygon = -1;
    };

    Vec3 m_Edges[12][2];
    PolygonCache m_Caches[12];
};

class LandCollisionBody : public CollisionBody {
public:
    static inline uint32_t s_TypeWord = SHAPE_LAND;
    static bool TypeChainHas(const uint32_t* tag) { return tag == &s_TypeWord || CollisionBody::TypeChainHas(tag); }
    bool IsA(const uint32_t* tag) const override { return TypeChainHas(tag); }
    uint32_t GetType() const override { return s_TypeWord; }
    uint32_t GetSize() const override { return static_cast<uint32_t>(sizeof(LandCollisionBody)); }

    // Group 7, mask 255, size 50000 on each axis, contact material 16.
    LandCollisionBody(Physics* world, LandMeshSource* land);

    LandMeshSource* GetLand() const { return m_Land; }

private:
    LandMeshSource* m_Land;
    Matrix4 m_Matrix = Matrix4::Identity();
};
