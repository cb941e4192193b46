// The land blocks' lights: a block's point lights become a light set while the block is
// in (its rectangle from the first light's reach capped at 20 and the others' full
// reach), a mover on the rectangle's edge considers it, a light's reach counts to 20 at
// most, and three lights that each beat the first slot leave the slots in order.

#include "BlockFixture.h"
#include "world/movers/Lights.h"
#include "world/movers/Mover.h"

namespace block_lights_test {

namespace {

const char* kLevel = "block 0 blk00 cells 0 0 1 1 step 16\n"
                     "region 0:0 vertices 0,0 128,0 128,128 0,128\n";

struct BlockLights : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        Lights::Reset();
        level = Level(kLevel);
        LoadLevel(level);
        // White lamps at x = 50, 60 and 70 on z = 50; the first reaches 25, the others 10.
        WriteBlock(level, 0, "DRAW-DIST 300\n", nullptr,
                   "node TRACK_blk00 - box=0,0,0,1,1,1\n"
                   "light LAMP_A TRACK_blk00 pos=50,0,50 colour=1,1,1 falloff=1 range=25\n"
                   "light LAMP_B TRACK_blk00 pos=60,0,50 colour=1,1,1 falloff=1 range=10\n"
                   "light LAMP_C TRACK_blk00 pos=70,0,50 colour=1,1,1 falloff=1 range=10\n");
        Land::SetForcedBlock(0, 0);
        ASSERT_TRUE(Activate(0)->m_Activated);
    }
    void TearDown() override {
        BlockFixture::TearDown();
        Lights::Reset();
    }
    levelwriter::Level level;
};

TEST_F(BlockLights, ABlocksLampsLightTheMoversNearThemWhileItIsIn) {
    ASSERT_EQ(Lights::GetBlockLightCount(0), 3);
    EXPECT_EQ(Lights::GetBlockSetOwner(0), Land::GetBlockRecord(0)->m_GraphicsArchive);
    float bounds[4];
    Lights::GetBlockSetBounds(0, bounds);
    // The first lamp with its reach capped at 20 (30 to 70), the third's full 10 (to 80).
    EXPECT_FLOAT_EQ(bounds[0], 30.0f);
    EXPECT_FLOAT_EQ(bounds[1], 80.0f);
    EXPECT_FLOAT_EQ(bounds[2], 30.0f);
    EXPECT_FLOAT_EQ(bounds[3], 70.0f);

    LightSlot first, second, third;
    // On the rectangle's edge (x = 30): lamp A is 20 away, just out of its capped reach.
    Mover::ChooseLights(Vec3{30, 0, 50}, &first, &second, &third, nullptr);
    EXPECT_EQ(first.score, 0.0f) << "a reach of 25 counts to 20";
    Mover::ChooseLights(Vec3{31, 0, 50}, &first, &second, &third, nullptr);
    EXPECT_GT(first.score, 0.0f) << "19 away, and the edge is inside";

    // At x = 68, in the lamps' order: A (18 away, weakest) takes first; B (8) beats it and
    // moves it to second; C (2) beats B and moves B to second and A on to third.
    Mover::ChooseLights(Vec3{68, 0, 50}, &first, &second, &third, nullptr);
    EXPECT_NEAR(first.direction.x, -1.0f, 1e-5f) << "C, at 70";
    EXPECT_NEAR(first.score, (1.0f - 4.0f / 100.0f) * (1.0f - 4.0f / 100.0f), 1e-4f);
    EXPECT_NEAR(first.brightness, first.score, 1e-4f) << "white";
    EXPECT_NEAR(second.direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(second.score, (1.0f - 64.0f / 100.0f) * (1.0f - 64.0f / 100.0f), 1e-4f) << "B";
    EXPECT_NEAR(third.score, (1.0f - 324.0f / 400.0f) * (1.0f - 324.0f / 400.0f), 1e-4f) << "A, moved down twice";
    EXPECT_NEAR(third.direction.Length(), 1.0f, 1e-5f);

    // The block goes: its set with it.
    Land::DeactivateAll();
    EXPECT_EQ(Lights::GetBlockSetOwner(0), nullptr);
    Mover::ChooseLights(Vec3{68, 0, 50}, &first, &second, &third, nullptr);
    EXPECT_EQ(first.score, 0.0f);
}

} // namespace

} // namespace block_lights_test
