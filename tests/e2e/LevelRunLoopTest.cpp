// The level run: a test state under the top state sets the game world up again and
// loads the demo level as the in-game state's load does ("materials.ls",
// "physicsmaterials.ls", "track.ls", then the global physics archive
// "GlobalPhysics.arc"), each polled once a step, and then runs the in-game update's
// order every step with the focus in land block 0's region, then on its edge with
// block 1's, then in block 1's. The
// level's scripts make the land-block records and three disabled crates; the global
// file gives the road network and the regions; the loaded table follows the focus.

#include "GameLoop.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/movers/Mover.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Seen {
    bool loaded = false;
    int loadSteps = 0;
    int crates = 0;
    int enabledCrates = 0;
    int cratesWithShapes = 0;
    std::vector<int> inBlock0, onBorder, inBlock1; // the loaded table's numbers
    char names[2][32] = {};
    int paths = 0, junctions = 0, actionPoints = 0, regions = 0;
    int joinedAtMiddle = 0;
    bool culled = false;
    bool done = false;
};

std::vector<int> LoadedTable() {
    std::vector<int> numbers;
    for (int32_t e = 0; e < Land::LOADED_IN_USE; ++e) {
        LandBlock* block = Land::GetLoadedBlock(e);
        numbers.push_back(block ? block->m_BlockNumber : -1);
    }
    return numbers;
}

class LevelRunState : public States::BaseState {
public:
    explicit LevelRunState(Seen* seen) : m_Seen(seen) { SetName("LevelRun"); }

    int32_t Update() override {
        if (m_Step == 0) SetUpLevel();
        if (!m_Seen->loaded) {
            ++m_Seen->loadSteps;
            if (LoadStep()) {
                m_Seen->loaded = true;
                Observe();
            }
            return -1;
        }
        ++m_Step;
        // Block 0's region, then the junction where the blocks meet (on both regions'
        // edge), then block 1's.
        const float x = m_Step < 20 ? 64.0f : (m_Step < 30 ? 256.0f : 400.0f);
        Land::SetFocusPosition(Vec3{x, 0, 128}, 0);
        InGameStep();
        if (m_Step == 19) m_Seen->inBlock0 = LoadedTable();
        if (m_Step == 29) m_Seen->onBorder = LoadedTable();
        if (m_Step == 40) {
            m_Seen->inBlock1 = LoadedTable();
            m_Seen->done = true;
        }
        return -1;
    }

private:
    // The game world again, then the land as the in-game state's set-up makes it.
    void SetUpLevel() {
        ReleaseGameWorld();
        SetupGameWorld();
        Land::Init(57, 10);
        Land::SetupCollision(&g_World);
        GameLoadScript::Reset();
        m_Step = 1;
    }

    // One load step a call; true when the last is done.
    bool LoadStep() {
        switch (m_Load) {
        case 0: m_Load += GameLoadScript::RunScript("materials.ls", g_DataBank, -1) ? 1 : 0; return false;
        case 1: m_Load += GameLoadScript::RunScript("physicsmaterials.ls", g_DataBank, -1) ? 1 : 0; return false;
        case 2: m_Load += GameLoadScript::RunScript("track.ls", g_DataBank, -1) ? 1 : 0; return false;
        default: return Land::LoadGlobalPhyArc("GlobalPhysics.arc", g_FiddlerBank);
        }
    }

    // The in-game update's order.
    void InGameStep() {
        Land::ActivateLandBlock();
        GameClock::SetTimeSeconds(g_GameTimeSeconds + g_FixedStepLength);
        g_World.SetClock(static_cast<int32_t>(g_GameTimeMs));
        g_World.StepPhysics();
        const uint32_t n = static_cast<uint32_t>((1.0f / 3.0f) / g_FixedStepLength);
        GameClock::SetStepCount(n);
        GameClock::SetStepTime(static_cast<float>(n) * g_FixedStepLength);
        Land::Think();
        g_World.ThinkMovers();
        GameClock::SetStepTime(g_FixedStepLength);
        Land::Update();
        g_World.Update();
        Land::PostUpdateExtras();
        g_World.PreStepMovers();
        Events::EndFrame(0.02f);
    }

    void Observe() {
        for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
            Mover* m = g_World.GetMover(s);
            if (m == nullptr || strcmp(m->GetName(), "CRATE") != 0) continue;
            ++m_Seen->crates;
            m_Seen->enabledCrates += m->IsEnabled() ? 1 : 0;
            m_Seen->cratesWithShapes += m->m_Model && m->m_Body ? 1 : 0;
        }
        for (int i = 0; i < 2; ++i) strcpy(m_Seen->names[i], Land::GetBlockRecord(i)->m_Name);
        m_Seen->paths = Land::GetPathCount();
        m_Seen->junctions = Land::GetJunctionCount();
        m_Seen->actionPoints = Land::GetActionPointCount();
        m_Seen->regions = Land::GetRegionCount();
        if (ActionPoint* middle = Land::GetJunction(1)) m_Seen->joinedAtMiddle = middle->m_JoinedCount;
        m_Seen->culled = World::IsCullPair(g_World.GetCullTable(), 2, 0);
    }

    Seen* m_Seen;
    int m_Step = 0;
    int m_Load = 0;
};

struct LevelRunLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 400;
    }
};

} // namespace

TEST_F(LevelRunLoop, TheDemoLevelLoadsItsScriptsAndGlobalFileAndTheFocusChoosesTheBlocks) {
    Seen seen;
    bool spawned = false;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new LevelRunState(&seen), false, false);
            spawned = true;
        }
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded) << log.text();
    // Each polled step takes at least three calls; the file a fourth.
    EXPECT_GE(seen.loadSteps, 10);
    // The scripts: the records, the culling pair and the disabled crates.
    EXPECT_STREQ(seen.names[0], "blk00");
    EXPECT_STREQ(seen.names[1], "blk01");
    EXPECT_TRUE(seen.culled);
    EXPECT_EQ(seen.crates, 3);
    EXPECT_EQ(seen.enabledCrates, 0) << "they wait disabled for the gameplay";
    EXPECT_EQ(seen.cratesWithShapes, 3) << "each with its body and the shape of CRATE_PHY.ARC";
    EXPECT_FALSE(log.contains("unknown command")) << log.text();
    EXPECT_TRUE(log.contains("GameLoadScript::ParseCommand: NUM-MATERIALS is not read yet"));
    EXPECT_TRUE(log.contains("GameLoadScript::ParseCommand: PHYSICS-MATERIAL is not read yet"));
    // The global file: three roads, four junctions and two crate spots, three regions.
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 'GlobalPhysics.arc'."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 3 paths."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 6 global actionpoints."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 4 path nodes."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 3 regions."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalFidBin, finished loading GlobalPhysics.arc'."));
    EXPECT_EQ(seen.paths, 3);
    EXPECT_EQ(seen.junctions, 4);
    EXPECT_EQ(seen.actionPoints, 6);
    EXPECT_EQ(seen.regions, 3);
    EXPECT_EQ(seen.joinedAtMiddle, 3) << "the two halves of the main road and the side road";
    // The loaded table follows the focus from block 0's region into block 1's.
    EXPECT_EQ(seen.inBlock0, (std::vector<int>{0, -1, -1, -1}));
    EXPECT_EQ(seen.onBorder, (std::vector<int>{0, 1, -1, -1}));
    EXPECT_EQ(seen.inBlock1, (std::vector<int>{-1, 1, -1, -1}));
    EXPECT_TRUE(log.contains("LandBlock::Activate, loading landblock blk00"));
    EXPECT_TRUE(log.contains("LandBlock::Activate, loading landblock blk01"));
    EXPECT_TRUE(log.contains("Land::ActivateLandBlock, LandBlock number 0 deactived.  from slot 0"));
    // The exit released the land and the world.
    EXPECT_TRUE(log.contains("Land::Release"));
    EXPECT_FALSE(log.contains("Failed to destroy all geometries"));
    EXPECT_FALSE(g_World.IsInitialised());
    EXPECT_EQ(GetFirstArchive(), nullptr) << "the level's archives were released";
}
