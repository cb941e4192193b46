#pragma once
// Test fixtures of the rigid-body world: a cube hull, a land of up to six meshes, and
// a world with bodies that go before it.

#include "FlatLandMesh.h"
#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/LandTriangleSource.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/RigidBody.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The arrays of a cube hull of half extent h centred on its body: faces -x, +x, -y, +y,
// -z, +z with outward planes, and its twelve edges.
struct CubeHull {
    Vec3 vertices[8];
    HullPlane planes[6];
    HullEdge edges[12];
    uint8_t faceVertices[24];
    HullFace faces[6];

    explicit CubeHull(float h) {
        for (int i = 0; i < 8; ++i) {
            vertices[i] = Vec3{(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h};
        }
        static const uint8_t kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                             {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        static const Vec3 kNormals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        for (int f = 0; f < 6; ++f) {
            planes[f] = HullPlane{kNormals[f], h};
            for (int k = 0; k < 4; ++k) {
                faceVertices[f * 4 + k] = kFaces[f][k];
            }
            faces[f] = HullFace{4, faceVertices + f * 4};
        }
        int n = 0;
        for (uint8_t a = 0; a < 8; ++a) {
            for (uint8_t bit = 1; bit < 8; bit <<= 1) {
                if (!(a & bit)) {
                    edges[n++] = HullEdge{a, static_cast<uint8_t>(a | bit)};
                }
            }
        }
    }
    HullShape Shape() const {
        HullShape shape;
        shape.vertexCount = 8;
        shape.vertices = vertices;
        shape.planeCount = 6;
        shape.planes = planes;
        shape.edgeCount = 12;
        shape.edges = edges;
        shape.faceCount = 6;
        shape.faces = faces;
        return shape;
    }
};

// The land's six slots, each empty or holding a mesh.
class TestLand : public LandMeshSource {
public:
    LandTriangleSource* slots[SLOTS] = {};
    LandTriangleSource* GetActiveMesh(int slot) override { return slot >= 0 && slot < SLOTS ? slots[slot] : nullptr; }
};

// A world (on the heap: it is large) and the bodies made on it, which go first.
class RigidWorldTest : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 60.0f;

    std::unique_ptr<Physics> world = std::make_unique<Physics>();

    ~RigidWorldTest() override {
        shapes.clear();
        bodies.clear();
    }

    // A body of the given mass at `position`, its inertia a solid box of `size`.
    RigidBody* MakeBody(const Vec3& position, float mass = 1.0f, const Vec3& size = Vec3{1, 1, 1},
                        uint32_t flags = RB_DEFAULT_FLAGS) {
        RigidBodyData data;
        data.flags = flags;
        data.mass = mass;
        data.inertia = Vec3{mass / 12.0f * (size.y * size.y + size.z * size.z),
                            mass / 12.0f * (size.x * size.x + size.z * size.z),
                            mass / 12.0f * (size.x * size.x + size.y * size.y)};
        bodies.push_back(std::make_unique<RigidBody>(world.get(), data));
        RigidBody* body = bodies.back().get();
        Matrix4 start = Matrix4::Identity();
        start.m[12] = position.x;
        start.m[13] = position.y;
        start.m[14] = position.z;
        body->SetStartMatrix(start);
        body->Reset();
        return body;
    }
    // A box of `size` on the body (group 0 unless given), on the endpoint list.
    BoxCollisionBody* MakeBox(RigidBody* owner, const Vec3& size, uint8_t group = 0) {
        return Attach(new BoxCollisionBody(size, world.get(), nullptr), owner, group);
    }
    // A cube hull of half extent `h` on the body.
    HullCollisionBody* MakeHull(RigidBody* owner, const CubeHull& cube, float h, uint8_t group = 0) {
        HullCollisionBody* hull = new HullCollisionBody(Vec3{2 * h, 2 * h, 2 * h}, world.get(), nullptr);
        EXPECT_TRUE(hull->SetHull(cube.Shape()));
        return Attach(hull, owner, group);
    }
    // Puts the shape first on the owner's chain and on the endpoint list.
    template <class Shape>
    Shape* Attach(Shape* shape, RigidBody* owner, uint8_t group) {
        shapes.emplace_back(shape);
        shape->GetDesc()->group = group;
        shape->SetOwner(owner);
        shape->GetDesc()->next = owner->GetFirstCollisionBody();
        owner->SetFirstCollisionBody(shape);
        world->InsertSweep(shape);
        return shape;
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            world->Update(kStep);
        }
    }

    std::vector<std::unique_ptr<CollisionBody>> shapes;
    std::vector<std::unique_ptr<RigidBody>> bodies;
};
