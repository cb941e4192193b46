// What an active block does with its contents: its cells' action points think in a
// rotating share, its ambience fades in and out, and what its land script gives it:
// water patches, lists of alternative instances, drifting block animations, a looping
// instance, and an extra whose animator list the script fills.

#include "BlockFixture.h"
#include "core/RandNum.h"
#include "scene/T_NODE.h"
#include "scene/anim/AnimatorList.h"
#include "world/land/BlockAnim.h"
#include "world/land/LandCell.h"
#include "world/movers/UserData.h"

#include <cmath>
#include <cstdlib>
#include <new>

namespace land_block_contents_test {

namespace {

// An action point that counts its thinks by its index (the place's order).
std::vector<int> g_Thinks;
struct Thinker : UserData {
    void Think() override { g_Thinks.push_back(m_Index); }
};
UserData* MakeThinker(int16_t, const uint8_t* record, int32_t size, void*, int32_t) {
    Thinker* t = new Thinker;
    t->ReadRecord(record, size);
    return t;
}
void DestroyThinker(UserData* data, bool) { delete data; }

// An instance that records what a block asks of it.
struct Recording : T_NODE {
    bool drawn = true;
    float parameters[3] = {-1, -1, -1};
    int applied = 0;
    void SetDrawChildren(bool draw) override { drawn = draw; }
    void SetParameter(int32_t index, float value) override { parameters[index] = value; }
    void ApplyParameters() override { ++applied; }
};

// A node that counts how a block draws it: whole (its children with it) or alone.
struct Drawn : T_NODE {
    int whole = 0, alone = 0;
    bool Draw() override { return ++whole > 0; }
    bool DrawOwn() override { return ++alone > 0; }
};

struct BlockContents : BlockFixture {
    // A block of `cells` cells in a row along x, a point of type 800 in each, in order.
    void BringBlock(int cells, const char* script = "DRAW-DIST 300\n") {
        std::string source = "block 0 blk00 cells 0 0 " + std::to_string(cells - 1) + " 0 step 64\n"
                             "region 0:0 vertices 0,0 " + std::to_string(64 * cells) + ",0 " +
                             std::to_string(64 * cells) + ",64 0,64\n";
        for (int c = 0; c < cells; ++c) source += "place p" + std::to_string(c) + " 800 " + std::to_string(64 * c + 10) + " 0 10\n";
        const levelwriter::Level level = Level(source);
        LoadLevel(level);
        WriteBlock(level, 0, script,  nullptr,
                   "node TRACK_blk00 - box=0,0,0,64,1,64\nnode WINDMILL TRACK_blk00 pos=10,0,10\n");
        Land::SetForcedBlock(0, 0);
        ASSERT_TRUE(Activate(0)->m_Activated);
    }
};

TEST_F(BlockContents, TheCellsThinkInARotatingShareOfTheSteps) {
    world.userDataFactory = MakeThinker;
    world.userDataRelease = DestroyThinker;
    struct Case {
        int cells;
        uint32_t steps;
        std::vector<std::vector<int>> calls; // the thinking cells of each call
    } cases[] = {
        // 10 cells, 2 steps in the frame: a stride of 5.
        {10, 2, {{1, 6}, {2, 7}, {3, 8}, {4, 9}, {0, 5}, {1, 6}}},
        // 1 cell, 3 steps: a stride of 3, so it thinks on one call of every three.
        {1, 3, {{}, {}, {0}, {}, {}, {0}}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        world.userDataFactory = MakeThinker;
        world.userDataRelease = DestroyThinker;
        BringBlock(c.cells);
        GameClock::SetStepCount(c.steps);
        LandBlock* block = Land::GetBlockRecord(0);
        for (const std::vector<int>& expected : c.calls) {
            g_Thinks.clear();
            block->Think();
            EXPECT_EQ(g_Thinks, expected) << c.cells << " cells";
        }
    }
}

TEST_F(BlockContents, TheAmbienceFadesOutOverThreeAndAThirdSecondsAfterLeavingAndBackIn) {
    BringBlock(1);
    LandBlock* block = Land::GetBlockRecord(0);
    Land::SetCurrentBlockOverride(5); // the player is in another block
    Land::ActivateLandBlock();
    block->m_AmbienceVolume = 1.0f;
    int steps = 0;
    while (block->m_AmbienceVolume > 0.0f && steps < 400) {
        block->UpdateAmbience();
        ++steps;
    }
    EXPECT_NEAR(steps, 200, 1) << "0.3 of full volume a second at 60 steps a second";
    EXPECT_EQ(block->m_AmbienceVolume, 0.0f);
    Land::SetCurrentBlockOverride(0);
    Land::ActivateLandBlock();
    for (int i = 0; i < 100; ++i) block->UpdateAmbience();
    EXPECT_NEAR(block->m_AmbienceVolume, 0.5f, 0.01f);
    for (int i = 0; i < 200; ++i) block->UpdateAmbience();
    EXPECT_EQ(block->m_AmbienceVolume, 1.0f) << "it stops at full volume";
}

TEST_F(BlockContents, WaterPatchesAreReadInFullAndOnlyTheCountedHandlesKept) {
    BringBlock(1, "WATERPATCHES\n"
                  "{\n"
                  "    NUMPATCHES 2\n"
                  "    WATERSETTINGS 0.2 0.1\n"
                  "    WATERCOLS 1 2 3 4 5 6\n"
                  "    WATERFRESNEL 0.5 0.5\n"
                  "    WATERPATCH { POS 1 2 3 LENGTH 5 }\n"
                  "    WATERPATCH { POS 4 5 6 WIDTH 7 ROT 1 }\n"
                  "    WATERPATCH { LENGTH 9 }\n"
                  "    WATERPATCH { POS 7 8 9 }\n"
                  "}\n"
                  "DRAW-DIST 123\n");
    LandBlock* block = Land::GetBlockRecord(0);
    EXPECT_EQ(block->m_DrawSettings[LandBlock::DRAW_DISTANCE], 123) << "the scope was read to its end";
    // Two handles and the end marker; the water service makes none on this platform.
    EXPECT_EQ(block->m_WaterPatches, (std::vector<int32_t>{-1, -1, -1}));
}

// The scenery is shown unless GV_NO_SCENERY is set to something other than "" or "0"
// when the land is made ready; a block without it draws its ground alone (not the nodes
// under it, its camera-facing instances or its cells' objects) and with it everything.
TEST_F(BlockContents, WithoutTheSceneryABlockDrawsItsGroundAlone) {
    struct Case {
        const char* value; // null: not set
        bool shown;
    } cases[] = {{nullptr, true}, {"", true}, {"0", true}, {"1", false}, {"yes", false}};
    for (const Case& c : cases) {
        if (c.value) {
            setenv("GV_NO_SCENERY", c.value, 1);
        } else {
            unsetenv("GV_NO_SCENERY");
        }
        TearDown();
        SetUp();
        EXPECT_EQ(Land::SceneryShown(), c.shown) << (c.value ? c.value : "not set");
    }
    unsetenv("GV_NO_SCENERY");
    TearDown();
    SetUp();
    BringBlock(1);
    LandBlock* block = Land::GetBlockRecord(0);
    T_INSTANCE* const track = block->m_TrackInstance;
    Drawn ground, billboard;
    block->m_TrackInstance = &ground;
    block->m_VObjects.push_back(&billboard);
    block->Render();
    EXPECT_EQ(ground.whole, 1);
    EXPECT_EQ(ground.alone, 0);
    EXPECT_EQ(billboard.whole, 1);
    Land::SetSceneryShown(false);
    block->Render();
    EXPECT_EQ(ground.whole, 1) << "not with the nodes under it";
    EXPECT_EQ(ground.alone, 1);
    EXPECT_EQ(billboard.whole, 1) << "no camera-facing instances";
    block->m_VObjects.pop_back();
    block->m_TrackInstance = track;
}

TEST_F(BlockContents, AnAlternativeListShowsOnlyItsChosenInstance) {
    BringBlock(1);
    LandBlock* block = Land::GetBlockRecord(0);
    Recording r[4];
    block->SetNumAltLists(2);
    EXPECT_EQ(block->FindFreeAltList(), 0);
    block->SetAltListSize(0, 4);
    for (Recording& i : r) EXPECT_TRUE(block->AddAltInstance(0, &i, 1));
    Recording extra;
    EXPECT_FALSE(block->AddAltInstance(0, &extra, 1)) << "the list is full";
    EXPECT_EQ(block->FindFreeAltList(), 1);
    block->ShowAltInstance(2, 0);
    EXPECT_FALSE(r[0].drawn);
    EXPECT_FALSE(r[1].drawn);
    EXPECT_TRUE(r[2].drawn);
    EXPECT_FALSE(r[3].drawn);
    block->ShowAltInstance(7, 0);
    EXPECT_FALSE(r[2].drawn) << "an alternative outside the list shows none";
    block->ShowAltInstance(0, 5); // no such list: nothing
    EXPECT_FALSE(r[0].drawn);
    // INST_ALT in a land script needs a free list; without one it builds nothing.
    LogCapture log;
    g_LoadingLandBlock = block;
    Run("INST_ALT flags 2 WINDMILL TRACK_blk00 END\nINST_ALT more 1 WINDMILL END\nNUM_ALT_LISTS 0\n"
        "INST_ALT none 1 WINDMILL END\n");
    g_LoadingLandBlock = nullptr;
    EXPECT_TRUE(log.contains("has no free list of alternatives"));
    EXPECT_TRUE(block->m_AltLists.empty());
}

TEST_F(BlockContents, ABlockAnimationDriftsTowardsGoalsDrawnAtRandom) {
    BringBlock(1);
    Recording target;
    BlockAnim anim;
    anim.target = &target;
    anim.from = 10.0f;
    anim.to = 20.0f;
    // A new animation: parameter and goal 0; its first update draws a goal and leaves the
    // value at "from".
    anim.Update(0.1f);
    EXPECT_EQ(anim.parameter, 0.0f);
    EXPECT_FLOAT_EQ(target.parameters[0], 10.0f);
    EXPECT_FLOAT_EQ(target.parameters[2], 10.0f);
    EXPECT_EQ(target.applied, 1);
    // At 0.2 with a goal of 0.9 and t = 0.5 (a climb of 1.0 passes the goal): it stays and
    // draws a new goal.
    anim.parameter = 0.2f;
    anim.goal = 0.9f;
    anim.Update(0.5f);
    EXPECT_FLOAT_EQ(anim.parameter, 0.2f);
    EXPECT_NE(anim.goal, 0.9f);
    EXPECT_FLOAT_EQ(target.parameters[1], 12.0f);
    // Climbing: 2 a second.
    anim.parameter = 0.2f;
    anim.goal = 0.9f;
    anim.Update(0.1f);
    EXPECT_FLOAT_EQ(anim.parameter, 0.4f);
    // Falling: 3 a second.
    anim.goal = 0.0f;
    anim.Update(0.1f);
    EXPECT_NEAR(anim.parameter, 0.1f, 1e-6f);
    // PARANIM in the land script puts a new animation at the head of the block's set.
    LandBlock* block = Land::GetBlockRecord(0);
    g_LoadingLandBlock = block;
    Run("PARANIM x 1 2 WINDMILL y\nMORPHANIM x 3 4 MISSING y\n");
    g_LoadingLandBlock = nullptr;
    ASSERT_EQ(block->m_BlockAnims.GetCount(), 2);
    EXPECT_EQ(block->m_BlockAnims.Get(0)->target, nullptr) << "the last read, an instance the block lacks";
    EXPECT_FLOAT_EQ(block->m_BlockAnims.Get(0)->from, 3.0f);
    EXPECT_NE(block->m_BlockAnims.Get(1)->target, nullptr);
}

TEST_F(BlockContents, ABlockAnimObjectNamingAMissingChildIsLoggedAndChangesNothing) {
    BringBlock(1);
    LogCapture log;
    g_LoadingLandBlock = Land::GetBlockRecord(0);
    Run("BLOCKANIM-OBJ { LOOPING INSTANCE-NAME NOTTHERE LOOP-END-FRAME 12 }\n"
        "BLOCKANIM-OBJ { LOOPING BOGUS }\n"
        "BLOCKANIM-OBJ LOOPING }\n");
    g_LoadingLandBlock = nullptr;
    EXPECT_TRUE(log.contains("CommandNewBlockAnimObj(ERROR): Invalid InstanceName"));
    EXPECT_TRUE(log.contains("CommandNewBlockAnimObj(ERROR): Unknown command BOGUS"));
    EXPECT_TRUE(log.contains("Expected openscope { when reading data for a blockanim object"));
}

TEST_F(BlockContents, AnExtraWithAnAnimatorTakesAListWhichTheLandScriptFills) {
    // Record 0's extra asks for an animator; record 1's does not.
    Run("LANDBLOCKEXTRA 0 0 { LANDBLOCKEXTRA { ANIMATOR { NUMANIMNODES 1 } } }\n"
        "LANDBLOCKEXTRA 0 1 { LANDBLOCKEXTRA { } }\n");
    BringBlock(1, "SUPERANIMATOR { INSTANCE WINDMILL 0 }\n");
    LandBlockExtra* extra = Land::GetBlockRecord(0)->m_Extra;
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(extra->m_HasAnimator);
    ASSERT_NE(extra->m_Animators, nullptr);
    EXPECT_EQ(extra->m_Animators->GetState(), AnimatorList::STATE_RUNNING) << "the block waited for it";
    EXPECT_EQ(extra->m_Animators->GetInstanceCount(), 1) << "the land script's SUPERANIMATOR filled it";
    LandBlockExtra* plain = Land::GetBlockRecord(1)->m_Extra;
    ASSERT_NE(plain, nullptr);
    plain->Start();
    EXPECT_EQ(plain->m_Animators, nullptr);
    EXPECT_TRUE(plain->IsReady()) << "no animator: always ready";
    // Every list taken: an extra with an animator goes without, once logged.
    LandBlockExtra hungry;
    hungry.m_HasAnimator = 1;
    std::vector<AnimatorList*> taken;
    while (AnimatorList* list = Land::GetFreeAnimatorList()) {
        list->SetBank(nullptr);
        taken.push_back(list);
    }
    LogCapture log;
    hungry.Start();
    hungry.Start();
    EXPECT_EQ(hungry.m_Animators, nullptr);
    EXPECT_TRUE(hungry.IsReady());
    EXPECT_TRUE(log.contains("animator lists are in use"));
    for (AnimatorList* list : taken) list->Clear();
    // The block goes: its extra gives its list back.
    Land::SetForcedBlock(0, Land::FORCED_NOTHING);
    for (int32_t e = 1; e < Land::FORCED_IN_USE; ++e) Land::SetForcedBlock(e, Land::FORCED_NOTHING);
    Land::ActivateLandBlock();
    EXPECT_EQ(extra->m_Animators, nullptr);
}

} // namespace

} // namespace land_block_contents_test
