// A land block's life: activation in stages as its archives stream in, its physics file
// made into cells, road geometry and collision mesh, its land script run with the block
// current, the events of its coming and going, deactivation in order; a damaged physics
// file and a missing land script; a tiled copy moved by whole cells; and the loose
// scenery of its graphics archive, which waits for the block's ground.

#include "BlockFixture.h"
#include "world/land/LandCell.h"
#include "world/movers/UserData.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/PhysicsArchiveChunks.h"

namespace land_block_test {

namespace {

// Block 0 over cells (0, 0) to (1, 1), a road through it from (4, 0, 100) to (120, 0,
// 100) and a spot of type 600 at (20, 0, 20); its region holds the 128-unit square.
const char* kLevel = "junction a 4 0 100\n"
                     "junction b 120 0 100\n"
                     "path road a b lanes 2 against 0 0 along 1 1\n"
                     "block 0 blk00 cells 0 0 1 1 step 16 material 3\n"
                     "place spot 600 20 0 20\n"
                     "region 0:0 vertices 0,0 128,0 128,128 0,128\n";

const char* kScript = "LANDAMBIENT 10 20 30\n"
                      "DRAW-DIST 300\n"
                      "MOVER { MOVER-TYPE GENERIC { MOVER { NAME BOX APOINT 600 } } }\n";

// The queued land-block events as {block, what}.
std::vector<std::pair<int, int>> BlockEvents() {
    std::vector<std::pair<int, int>> out;
    Events::ResetSearch();
    while (LandBlockEvent* e = Events::FindNextLandBlock()) out.push_back({e->m_Block, e->m_What});
    return out;
}

using BlockLife = BlockFixture;

TEST_F(BlockLife, ABlockComesInStageByStageAndGoesInOrder) {
    const levelwriter::Level level = Level(kLevel);
    LoadLevel(level);
    WriteBlock(level, 0, kScript);
    LandPath* road = Land::GetPath(0);
    ASSERT_NE(road, nullptr);
    EXPECT_FALSE(road->IsEnabled()) << "no geometry before its block";
    Land::SetFocusPosition(Vec3{50, 0, 50}, 0);
    LogCapture log;
    Land::ActivateLandBlock();
    LandBlock* block = Land::GetBlockRecord(0);
    EXPECT_TRUE(log.contains("LandBlock::Activate, loading landblock blk00"));
    EXPECT_FALSE(block->m_Activated) << "the graphics archive only asked for";
    ASSERT_NE(block->m_GraphicsArchive, nullptr);
    Activate(0);
    ASSERT_TRUE(block->m_Activated) << log.text();
    EXPECT_TRUE(log.contains(" >>>>       Activate   blk00    time  "));
    EXPECT_EQ(g_LoadingLandBlock, nullptr);
    EXPECT_TRUE(block->IsEnabled());
    EXPECT_TRUE(Land::IsReady());
    EXPECT_EQ(BlockEvents(), (std::vector<std::pair<int, int>>{{0, 0}}));
    // The land script ran with the block current.
    EXPECT_EQ(block->m_Ambient[1], 20);
    EXPECT_EQ(block->m_DrawSettings[LandBlock::DRAW_DISTANCE], 300);
    // The physics file: 4 cells, the road's geometry lent to its global path, the mesh.
    EXPECT_EQ(block->m_Cells.size(), 4u);
    ASSERT_NE(block->GetCell(1, 1), nullptr);
    EXPECT_EQ(block->GetCell(1, 1)->m_BlockNumber, 0);
    EXPECT_EQ(block->GetCell(2, 0), nullptr);
    EXPECT_TRUE(road->IsEnabled());
    ASSERT_NE(road->GetGeometry(), nullptr);
    EXPECT_FLOAT_EQ(road->GetGeometry()->centre[0].x, 4.0f);
    ASSERT_NE(block->GetMesh(), nullptr);
    EXPECT_EQ(block->GetMesh()->GetPolygonCount(), 64);
    // The mover stands on the spot: owned by the block, placed on its cell's point.
    std::vector<Mover*> boxes = Named("BOX");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0]->m_LandBlockOwned);
    EXPECT_EQ(boxes[0]->GetActionPoint(), block->FindActionPoint(600, -1, false, -1));
    EXPECT_FLOAT_EQ(boxes[0]->GetPosition().x, 20.0f);
    EXPECT_EQ(boxes[0]->m_CellBlock, 0) << "filed in the block's cell";

    // Away from its region it goes: its mover, its road, its cells and mesh, its archives.
    Events::EndFrame(0.02f);
    log.clear();
    Land::SetFocusPosition(Vec3{500, 0, 500}, 0);
    Land::ActivateLandBlock();
    EXPECT_TRUE(log.contains("Land::ActivateLandBlock, LandBlock number 0 deactived.  from slot 0"));
    EXPECT_EQ(BlockEvents(), (std::vector<std::pair<int, int>>{{0, 3}}));
    EXPECT_TRUE(Named("BOX").empty());
    EXPECT_FALSE(road->IsEnabled());
    EXPECT_EQ(road->GetGeometry(), nullptr);
    EXPECT_TRUE(block->m_Cells.empty());
    EXPECT_EQ(block->GetCell(1, 1), nullptr);
    EXPECT_EQ(block->GetMesh(), nullptr);
    EXPECT_EQ(block->m_GraphicsArchive, nullptr);
    EXPECT_EQ(block->m_PhysicsArchive, nullptr);
    EXPECT_FALSE(block->m_Activated);
}

TEST_F(BlockLife, ADamagedPhysicsFileLeavesTheBlockUnfinished) {
    const levelwriter::Level level = Level(kLevel);
    LoadLevel(level);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(levelwriter::BuildBlock(level, 0, &bytes, &error));
    bytes[16] = 7; // a grid wider than its cell range
    WriteBlock(level, 0, kScript, &bytes);
    Land::SetForcedBlock(0, 0);
    LogCapture log;
    LandBlock* block = Activate(0);
    EXPECT_FALSE(block->m_Activated);
    EXPECT_TRUE(block->HasFailed());
    EXPECT_TRUE(log.contains("\"phybin\" of blk00 is damaged"));
    EXPECT_EQ(g_LoadingLandBlock, nullptr);
    EXPECT_TRUE(block->m_Cells.empty());
    EXPECT_TRUE(Named("BOX").empty()) << "its land script never ran";
    EXPECT_TRUE(BlockEvents().empty());
    EXPECT_TRUE(Land::IsReady()) << "a block given up is not waited for";
}

TEST_F(BlockLife, AMissingLandScriptIsAskedForAFewTimesThenTheBlockIsGivenUp) {
    const levelwriter::Level level = Level(kLevel);
    LoadLevel(level);
    WriteBlock(level, 0, nullptr);
    Land::SetForcedBlock(0, 0);
    LogCapture log;
    LandBlock* block = Land::GetBlockRecord(0);
    for (int i = 0; i < 60 && !block->HasFailed(); ++i) {
        Step();
        EXPECT_EQ(g_LoadingLandBlock, nullptr);
    }
    EXPECT_TRUE(block->HasFailed());
    EXPECT_FALSE(block->m_Activated);
    size_t asked = 0;
    for (size_t at = log.text().find("lsfile load from physicsArchive failed"); at != std::string::npos;
         at = log.text().find("lsfile load from physicsArchive failed", at + 1)) {
        ++asked;
    }
    EXPECT_EQ(asked, static_cast<size_t>(LandBlock::SCRIPT_TRIES));
    EXPECT_TRUE(log.contains("has no land script blk00ls; the block is given up"));
    // The file was read once: one mesh, its cells made once.
    EXPECT_EQ(block->m_Cells.size(), 4u);
    ASSERT_NE(block->GetMesh(), nullptr);
}

TEST_F(BlockLife, ATiledCopyMovesByWholeCellsAndKeepsItsOwnArchives) {
    // Tile index 2 with the tile vector (0, 0, 100): an offset of 200 in z, three whole
    // cells (192 units).
    const levelwriter::Level level = Level(kLevel);
    LoadLevel(level);
    WriteBlock(level, 0, kScript);
    Run("LANDBLOCK 0 TILE blk00\nTILE 0 0 100\n");
    LandBlock* block = Land::GetBlockRecord(0);
    Land::SetForcedBlock(0, 0);
    Land::ActivateLandBlock();
    block->m_TileIndex = 2;
    Activate(0);
    ASSERT_TRUE(block->m_Activated);
    EXPECT_EQ(block->m_GridMinZ, 3);
    EXPECT_EQ(block->m_GridMaxZ, 4);
    EXPECT_EQ(block->m_GridMinX, 0);
    ASSERT_NE(block->GetCell(0, 3), nullptr);
    EXPECT_FLOAT_EQ(block->GetCell(0, 3)->m_Origin.z, 192.0f);
    EXPECT_FLOAT_EQ(block->FindActionPoint(600, -1, false, -1)->GetPosition().z, 212.0f);
    Vec3 hit;
    EXPECT_GE(block->GetMesh()->TestSegment(Vec3{20, 5, 212}, Vec3{20, -5, 212}, &hit), 0);
    EXPECT_EQ(block->GetMesh()->TestSegment(Vec3{20, 5, 20}, Vec3{20, -5, 20}, &hit), -1);
    // No other request shares the copy's archives.
    EXPECT_FALSE(block->m_GraphicsArchive->IsValid());
    EXPECT_FALSE(block->m_PhysicsArchive->IsValid());
    Archive* other = StreamArchive("blk00a.arc", -1);
    EXPECT_NE(other, block->m_GraphicsArchive);
    ReleaseArchive(&other);
}

TEST_F(BlockLife, ItsLooseSceneryWaitsForItsGroundThenFallsOntoIt) {
    RegisterRigidBodyArchiveTypes();
    const levelwriter::Level level = Level(kLevel);
    LoadLevel(level);
    WriteBlock(level, 0, kScript, nullptr,
               "node TRACK_blk00 - box=0,0,0,128,1,128\n"
               "node CRATEPOS TRACK_blk00 pos=30,2,30\n"
               "body CRATE instance=CRATEPOS mass=20\n"
               "box  CRATEBOX CRATE size=1,1,1\n");
    g_PhysicsWorld.EnablePair(0, 7);
    g_PhysicsWorld.SetPosition(Vec3{30, 0, 40});
    const int32_t before = g_PhysicsWorld.GetRigidBodyCount();
    Land::SetFocusPosition(Vec3{50, 0, 50}, 0);
    LandBlock* block = Land::GetBlockRecord(0);
    RigidBody* crate = nullptr;
    int stillSteps = 0;
    // Stage by stage, a world step after each: once the block has taken up its graphics
    // archive, and until its mesh is in, the crate stays still (wherever the world's
    // steps before that took it).
    for (int i = 0; i < 40; ++i) {
        Step();
        if (block->m_Activated) break;
        if (crate == nullptr && block->m_TrackInstance) {
            crate = static_cast<RigidBody*>(block->m_GraphicsArchive->GetNthOfType(0, ARCHIVE_TYPE_RIGID_BODY));
        }
        const float y = crate ? crate->GetPosition().y : 0.0f;
        g_PhysicsWorld.Update(1.0f / 60.0f);
        if (crate) {
            EXPECT_FALSE(crate->IsMoving()) << i;
            EXPECT_EQ(crate->GetPosition().y, y) << i;
            ++stillSteps;
        }
    }
    ASSERT_TRUE(block->m_Activated);
    ASSERT_NE(crate, nullptr);
    EXPECT_GE(stillSteps, 1);
    EXPECT_EQ(g_PhysicsWorld.GetRigidBodyCount(), before + 1);
    // Then it starts from where its archive put it, 2 units up, falls onto the block's
    // ground and rests at its half height.
    EXPECT_EQ(crate->GetPosition().y, 2.0f);
    EXPECT_TRUE(crate->IsMoving());
    EXPECT_TRUE(crate->GetFirstCollisionBody()->IsOnSweep());
    for (int i = 0; i < 300; ++i) g_PhysicsWorld.Update(1.0f / 60.0f);
    EXPECT_NEAR(crate->GetPosition().y, 0.5f, 0.01f);
    EXPECT_LT(crate->GetLinearVelocity().Length(), 0.1f);
    // The block goes, and its body with it.
    Land::SetFocusPosition(Vec3{500, 0, 500}, 0);
    Land::ActivateLandBlock();
    for (int i = 0; i < 8; ++i) UpdateArchives();
    EXPECT_EQ(g_PhysicsWorld.GetRigidBodyCount(), before);
    g_PhysicsWorld.Update(1.0f / 60.0f);
    g_PhysicsWorld.Interaction(0, 7).enabled = 0;
    g_PhysicsWorld.Interaction(7, 0).enabled = 0;
    g_PhysicsWorld.SetPosition(Vec3{});
}

} // namespace

} // namespace land_block_test
