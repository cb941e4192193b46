// The land's collision: a downward probe that finds the ground's height and material and
// keeps its polygon (and loses it with the block), the nearer of two blocks' hits, a box
// that falls onto a block and rests on it while its contacts name the polygons' material,
// the triangles the land hands the kit for each body, a wall record that stops a box
// while it is solid, and the movers a camera's probe stops at.

#include "BlockFixture.h"
#include "world/land/LandContact.h"
#include "world/land/WallRecords.h"

#include <cmath>

namespace land_collision_test {

namespace {

// Block 0 over cells (0, 0) to (1, 1), its ground raised to 3 everywhere, material 5;
// block 1 over (2, 0) to (3, 1) at height 0, material 1.
const char* kLevel = "block 0 blk00 cells 0 0 1 1 step 16 material 5\n"
                     "kerb 0 0 0 128 128 3\n"
                     "block 1 blk01 cells 2 0 3 1 step 16 material 1\n"
                     "region 0:0 vertices 0,0 128,0 128,128 0,128\n"
                     "region 0:1 vertices 128,0 256,0 256,128 128,128\n";

struct LandCollision : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        level = Level(kLevel);
        LoadLevel(level);
        WriteBlock(level, 0, "DRAW-DIST 300\n");
        WriteBlock(level, 1, "DRAW-DIST 300\n");
    }
    // Forces the blocks in, in this order of the loaded table.
    void Bring(std::initializer_list<int32_t> numbers) {
        int32_t entry = 0;
        for (int32_t n : numbers) {
            Land::SetForcedBlock(entry++, n);
            ASSERT_TRUE(Activate(n)->m_Activated);
        }
    }
    levelwriter::Level level;
};

// The material of every contact element the world's object callback saw.
std::vector<int32_t> g_Materials;
bool SpyObjectContact(McdIntersectResult* result, MdtContactGroup* group) {
    World* world = Land::GetWorld();
    for (int32_t i = 0; i < result->contactCount; ++i) {
        g_Materials.push_back(world->elementMaterialHook(result->models[0], result->contacts[i].element1));
    }
    return World::OnObjectContact(result, group);
}

TEST_F(LandCollision, ADownwardProbeFindsTheGroundAndKeepsItsPolygonUntilTheBlockGoes) {
    Bring({0});
    LandMesh* mesh = Land::GetBlockRecord(0)->GetMesh();
    LandContact contact;
    EXPECT_FALSE(contact.HasHit());
    ASSERT_TRUE(contact.TestSegment(Vec3{20, 10, 20}, Vec3{20, -10, 20}));
    EXPECT_NEAR(contact.GetHitPoint().y, 3.0f, 1e-5f);
    EXPECT_EQ(contact.GetMaterial(), 5);
    EXPECT_FLOAT_EQ(contact.GetPlane()[1], 1.0f);
    EXPECT_EQ(g_LandHit.mesh, mesh);
    EXPECT_EQ(g_LandHit.material, 5u);
    // The same polygon again: tested alone, without a walk of the tree (no new stamp).
    const uint8_t stamp = mesh->GetStamp();
    ASSERT_TRUE(contact.TestSegment(Vec3{21, 10, 21}, Vec3{21, -10, 21}));
    EXPECT_EQ(mesh->GetStamp(), stamp);
    // Its block goes: the contact lets go of the mesh and the next probe misses.
    Land::SetForcedBlock(0, Land::FORCED_NOTHING);
    for (int32_t e = 1; e < Land::FORCED_IN_USE; ++e) Land::SetForcedBlock(e, Land::FORCED_NOTHING);
    Land::ActivateLandBlock();
    EXPECT_FALSE(contact.HasHit());
    EXPECT_EQ(contact.GetMesh(), nullptr);
    EXPECT_FALSE(contact.TestSegment(Vec3{20, 10, 20}, Vec3{20, -10, 20}));
}

TEST_F(LandCollision, TheHitNearerToTheStartWinsWhicheverBlockComesFirst) {
    Bring({1, 0}); // block 1 first in the loaded table
    // y = 6 - 7.2 t, x = 240 t at z 32: height 3 at x 100 (block 0), height 0 at x 200
    // (block 1). Block 1 reports first; block 0's nearer hit replaces it.
    ASSERT_TRUE(Land::IntersectSegment(Vec3{0, 6, 32}, Vec3{240, -1.2f, 32}));
    EXPECT_NEAR(g_LandHit.point.x, 100.0f, 1e-3f);
    EXPECT_NEAR(g_LandHit.point.y, 3.0f, 1e-4f);
    EXPECT_EQ(g_LandHit.mesh, Land::GetBlockRecord(0)->GetMesh());
    EXPECT_EQ(g_LandHit.material, 5u);
    // Over block 1 alone.
    ASSERT_TRUE(Land::IntersectSegment(Vec3{200, 10, 32}, Vec3{200, -10, 32}));
    EXPECT_EQ(g_LandHit.mesh, Land::GetBlockRecord(1)->GetMesh());
    EXPECT_EQ(g_LandHit.material, 1u);
}

TEST_F(LandCollision, ABoxDroppedOnABlockRestsOnItsGroundAndItsContactsSeeTheMaterial) {
    Bring({0});
    g_Materials.clear();
    MstBridgeSetPerPairCallback(world.GetBridge(), world.GetMaterialId(0), world.GetMaterialId(1), SpyObjectContact);
    Mover* box = Box(1.0f, Vec3{20, 8, 20}, 1.0f);
    for (int i = 0; i < 240; ++i) {
        world.StepPhysics();
        Events::EndFrame(0.02f);
    }
    EXPECT_NEAR(box->GetPosition().y, 3.5f, 0.02f) << "its ground's height plus half its size";
    EXPECT_TRUE(box->m_AtRest);
    ASSERT_FALSE(g_Materials.empty());
    for (int32_t m : g_Materials) EXPECT_EQ(m, 5);
}

TEST_F(LandCollision, TheLandHandsTheKitTheTrianglesAroundAMoverWithLandCollisions) {
    Bring({0, 1});
    Mover* box = Box(8.0f, Vec3{127, 2, 64}, 0.0f);
    McdModelUpdate(box->m_Model); // the kit places a model without a body when it steps
    McdUserTriangle buffer[256];
    McdModelPair pair{box->m_Model, box->m_Model};
    // The box spans x 123-131 and heights -2 to 6: squares of both blocks.
    const int32_t count = Land::GenerateTriangles(&pair, buffer, nullptr, 0.0f, 128);
    ASSERT_GT(count, 0);
    bool fromEach[2] = {false, false};
    for (int32_t i = 0; i < count; ++i) fromEach[buffer[i].element >> 16] = true;
    EXPECT_TRUE(fromEach[0] && fromEach[1]);
    EXPECT_EQ(Land::ContactMaterial(nullptr, buffer[0].element), buffer[0].element >> 16 == 0 ? 5 : 1);
    // Without land collisions nothing; a body that is no mover is logged.
    box->DisableLandCollisions();
    EXPECT_EQ(Land::GenerateTriangles(&pair, buffer, nullptr, 0.0f, 128), 0);
    McdModelSetUserData(box->m_Model, nullptr);
    LogCapture log;
    EXPECT_EQ(Land::GenerateTriangles(&pair, buffer, nullptr, 0.0f, 128), 0);
    EXPECT_TRUE(log.contains("Collison but no know type to get boundary from!"));
    McdModelSetUserData(box->m_Model, box);
    // A box over most of both blocks: 64 quads each would be 256 records; 128 at most.
    box->EnableLandCollisions();
    box->m_Geometry->ResizeBox(0, 240.0f, 2.0f, 120.0f);
    box->SetPosition(Vec3{128, 3, 64});
    McdModelUpdate(box->m_Model);
    EXPECT_EQ(Land::GenerateTriangles(&pair, buffer, nullptr, 0.0f, 128), 128);
}

TEST_F(LandCollision, ASolidWallRecordStopsABoxSlidingAtItAndAnOpenOneLetsItThrough) {
    Bring({0});
    struct Case {
        bool solid;
        bool wall;
        bool through;
    };
    for (const Case& c : {Case{true, true, false}, Case{false, true, true}, Case{true, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.solid << " " << c.wall);
        WallRecords::Reset();
        // A wall across the block at x 40-41, from the ground (3) up to 8, material 7.
        if (c.wall) WallRecords::SetWall(25, Vec3{40, 3, 0}, Vec3{41, 8, 128}, 7);
        WallRecords::SetSolid(25, c.solid);
        Mover* box = Box(1.0f, Vec3{30, 3.6f, 32}, 1.0f);
        for (int i = 0; i < 120; ++i) {
            box->SetLinearVelocity(Vec3{8.0f, 0.0f, 0.0f});
            world.StepPhysics();
            Events::EndFrame(0.02f);
        }
        // 2.4 s at 8 a second would take it to x 49.
        if (c.through) {
            EXPECT_GT(box->GetPosition().x, 45.0f);
        } else {
            EXPECT_LT(box->GetPosition().x, 40.0f);
            EXPECT_GT(box->GetPosition().x, 38.5f) << "stopped at the wall's face, half its size away";
        }
        box->Disable();
    }
    // The kit's triangles of the wall: its four sides and its top, facing out, in the
    // wall's material, only while the box meets it.
    WallRecords::Reset();
    WallRecords::SetWall(26, Vec3{40, 3, 0}, Vec3{41, 8, 128}, 7);
    WallRecords::SetSolid(26, true);
    Mover* probe = Box(2.0f, Vec3{39.5f, 4, 64}, 0.0f);
    McdModelUpdate(probe->m_Model);
    McdModelPair pair{probe->m_Model, probe->m_Model};
    McdUserTriangle buffer[256];
    const int32_t count = Land::GenerateTriangles(&pair, buffer, nullptr, 0.0f, 128);
    int32_t walls = 0;
    for (int32_t i = 0; i < count; ++i) {
        if ((buffer[i].element >> 16) != Land::LOADED_ENTRIES) continue;
        ++walls;
        EXPECT_EQ(Land::ContactMaterial(nullptr, buffer[i].element), 7);
        const float* v0 = buffer[i].vertices[0];
        const float* v1 = buffer[i].vertices[1];
        const float* v2 = buffer[i].vertices[2];
        const Vec3 a{v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]}, b{v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
        const Vec3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        const Vec3 out{v0[0] - 40.5f, v0[1] - 5.5f, v0[2] - 64.0f};
        EXPECT_GT(n.x * out.x + n.y * out.y + n.z * out.z, 0.0f) << "wound to face out of the wall";
    }
    EXPECT_EQ(walls, WallRecords::TRIANGLES);
    probe->SetPosition(Vec3{30, 4, 64});
    McdModelUpdate(probe->m_Model);
    const int32_t away = Land::GenerateTriangles(&pair, buffer, nullptr, 0.0f, 128);
    for (int32_t i = 0; i < away; ++i) EXPECT_NE(buffer[i].element >> 16, Land::LOADED_ENTRIES);
    WallRecords::Reset();
}

TEST_F(LandCollision, ACamerasProbeStopsAtAMoverButPassesItsOwnVehicleAndWhatItOwns) {
    Bring({0});
    Mover* own = Box(2.0f, Vec3{20, 10, 20}, 0.0f);
    Mover* trailer = Box(2.0f, Vec3{20, 10, 30}, 0.0f);
    trailer->m_Owner = own;
    Mover* other = Box(2.0f, Vec3{20, 10, 40}, 0.0f);
    LandContact contact;
    // The kit reports the two nearest movers: the own vehicle and its trailer are both
    // passed, so the probe goes on to the ground (which a level probe never meets).
    EXPECT_FALSE(contact.TestSegmentAll(&world, Vec3{20, 10, 15}, Vec3{20, 10, 45}, own));
    // From behind the own vehicle: its trailer is passed, the other mover stops the probe.
    ASSERT_TRUE(contact.TestSegmentAll(&world, Vec3{20, 10, 25}, Vec3{20, 10, 45}, own));
    EXPECT_EQ(contact.GetHitMover(), other);
    EXPECT_NEAR(contact.GetHitPoint().z, 39.0f, 1e-4f);
    EXPECT_NEAR(g_LandHit.localPoint.z, -1.0f, 1e-4f) << "in the mover's own frame";
    // Ignoring nothing, the first mover stops it.
    ASSERT_TRUE(contact.TestSegmentAll(&world, Vec3{20, 10, 15}, Vec3{20, 10, 45}, nullptr));
    EXPECT_EQ(contact.GetHitMover(), own);
    // Down through nothing but the ground.
    ASSERT_TRUE(contact.TestSegmentAll(&world, Vec3{60, 10, 60}, Vec3{60, -10, 60}, own));
    EXPECT_EQ(contact.GetHitMover(), nullptr);
    EXPECT_EQ(g_LandHit.mover, nullptr);
    EXPECT_NEAR(contact.GetHitPoint().y, 3.0f, 1e-5f);
}

} // namespace

} // namespace land_collision_test
