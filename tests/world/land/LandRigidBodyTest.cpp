// The rigid-body world's land body over a land block's own collision mesh: a box and a
// hull dropped on a hand-laid LandMesh come to rest at their half heights, the box's
// polygon caches point at the mesh, and a mesh that goes (a block leaving) clears them.

#include "MeshBytes.h"
#include "tests/world/rigidbody/RigidBodyFixture.h"
#include "world/land/LandMesh.h"

#include <gtest/gtest.h>

#include <memory>

namespace land_rigid_body_test {

namespace {

// A 16 x 16 square of ground at height y over (-8, -8)-(8, 8), in four by four quads of
// 4 units whose corner order faces up, under one split on x and a leaf each side.
MeshBytes Ground(float y) {
    MeshBytes m;
    const uint16_t plane = m.Record(0, 1, 0, 1); // record 0: the plane, facing up
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            const float x0 = -8.0f + 4.0f * static_cast<float>(col), z0 = -8.0f + 4.0f * static_cast<float>(row);
            const uint16_t a = m.Record(x0, y, z0, 0), b = m.Record(x0, y, z0 + 4, 0), c = m.Record(x0 + 4, y, z0 + 4, 0),
                           d = m.Record(x0 + 4, y, z0, 0);
            m.polygons.push_back({{MeshBytes::Ref(a), MeshBytes::Ref(b), MeshBytes::Ref(c), MeshBytes::Ref(d)}, plane, 0, y});
        }
    }
    // Leaf list: the left half's eight quads, then the right half's.
    for (uint16_t p = 0; p < 16; ++p) {
        if (p % 4 < 2) m.leaves.push_back(p);
    }
    for (uint16_t p = 0; p < 16; ++p) {
        if (p % 4 >= 2) m.leaves.push_back(p);
    }
    m.Split(0, 1, 2, 0.0f);
    m.Leaf(0, 8);
    m.Leaf(8, 16);
    m.box[1] = y - 1.0f;
    m.box[4] = y + 1.0f;
    return m;
}

class LandRigidBodyTest : public RigidWorldTest {
protected:
    void SetUp() override {
        bytes = Ground(1.5f).Build();
        mesh = std::make_unique<LandMesh>();
        const char* reason = nullptr;
        ASSERT_TRUE(mesh->Attach(bytes.data(), bytes.size(), &reason)) << (reason ? reason : "");
        land.slots[1] = mesh.get();
        world->EnablePair(0, 7);
        world->CreateLandBody(&land);
    }
    void TearDown() override { land.slots[1] = nullptr; }

    std::vector<uint8_t> bytes;
    std::unique_ptr<LandMesh> mesh;
    TestLand land;
};

TEST_F(LandRigidBodyTest, ABoxAndAHullDroppedOnTheMeshRestAtTheirHalfHeights) {
    RigidBody* crate = MakeBody(Vec3{-2.3f, 4.0f, 1.7f}, 20.0f);
    BoxCollisionBody* box = MakeBox(crate, Vec3{1, 1, 1});
    // In the other leaf of the tree.
    const CubeHull cube(0.4f);
    RigidBody* barrel = MakeBody(Vec3{4.1f, 3.0f, -5.0f}, 10.0f, Vec3{0.8f, 0.8f, 0.8f});
    MakeHull(barrel, cube, 0.4f);
    Steps(600);
    // Both at rest and still.
    for (RigidBody* body : {crate, barrel}) {
        EXPECT_FALSE(body->HasFlags(RB_MOVING));
        EXPECT_EQ(body->GetLinearVelocity(), Vec3{});
        EXPECT_EQ(body->GetAngularVelocity(), Vec3{});
    }
    EXPECT_NEAR(crate->GetPosition().y, 1.5f + 0.5f, 0.01f);
    EXPECT_NEAR(crate->GetPosition().x, -2.3f, 0.01f);
    EXPECT_NEAR(crate->GetPosition().z, 1.7f, 0.01f);
    EXPECT_NEAR(barrel->GetPosition().y, 1.5f + 0.4f, 0.03f);
    EXPECT_NEAR(barrel->GetPosition().x, 4.1f, 0.01f);
    EXPECT_NEAR(barrel->GetPosition().z, -5.0f, 0.01f);
    // The box's lower edges keep the polygons they last met, through the mesh.
    int cached = 0;
    for (int i = 0; i < 12; ++i) {
        if (box->GetCacheMesh(i) == nullptr) continue;
        EXPECT_EQ(box->GetCacheMesh(i), mesh.get()) << i;
        EXPECT_GE(box->GetCachePolygon(i), 0);
        EXPECT_LT(box->GetCachePolygon(i), 16);
        ++cached;
    }
    EXPECT_GE(cached, 1);

    // The block goes: its mesh with it. The caches forget it, and the crate, woken, falls
    // with nothing under it.
    land.slots[1] = nullptr;
    mesh.reset();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(box->GetCacheMesh(i), nullptr) << i;
    crate->Enable();
    Steps(30);
    EXPECT_LT(crate->GetPosition().y, 1.5f);
}

} // namespace

} // namespace land_rigid_body_test
