// The level run: a test state under the top state sets the game world up again and
// loads the demo level as the in-game state's load does ("materials.ls",
// "physicsmaterials.ls", "track.ls", then the global physics archive
// "GlobalPhysics.arc"), each polled once a step, and then runs the in-game update's
// order every step with a focus mover in land block 0's region, then on its edge with
// block 1's, then in block 1's, and draws the land from above each frame. The level's
// scripts make the land-block records and three disabled crates; the global file gives
// the road network and the regions; the loaded table follows the focus. Block 0 streams
// in (its graphics, physics and sound archives), its land script places two crates that
// fall onto its ground and rest, its animators swing the gate; a probe finds its
// ground's height and material; the frame shows its ground; then block 1 comes in and
// block 0 goes.

#include "GameLoop.h"
#include "TopView.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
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
#include "scene/T_INSTANCE.h"
#include "world/land/LandBlock.h"
#include "world/land/LandContact.h"
#include "world/movers/Mover.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
    // Block 0 while the focus stands in it.
    std::vector<std::pair<int, int>> blockEvents; // {block, what} in order
    int placedCrates = 0;
    float crateHeights[2] = {0, 0};
    bool cratesAtRest = false;
    bool gateMoved = false;
    float groundHeight = -1.0f, kerbHeight = -1.0f;
    int grassMaterial = -1, roadMaterial = -1;
    bool drawing = false; // block 0 is in and the frame should show its ground
    int stepsDrawn = 0; // frames drawn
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
        const float x = m_Step < 200 ? 64.0f : (m_Step < 230 ? 256.0f : 400.0f);
        m_Focus->SetPosition(Vec3{x, 0, 128});
        InGameStep();
        if (m_Step >= 150 && m_Step < 200) ObserveBlock0();
        if (m_Step == 199) m_Seen->inBlock0 = LoadedTable();
        if (m_Step == 229) m_Seen->onBorder = LoadedTable();
        if (m_Step == 260) {
            m_Seen->inBlock1 = LoadedTable();
            m_Seen->done = true;
        }
        return -1;
    }

    // The land from straight above: screen x is world x and screen up world z, block 0
    // (0 to 256 on both) filling the frame.
    void Draw() override {
        if (!m_Seen->loaded || m_Step < 150 || m_Step >= 200) return;
        SetTopView(2.0f / 256.0f, -1.0f, -1.0f, 50.0f);
        GrSetAmbientColour(255, 255, 255);
        Land::Render(nullptr);
        m_Seen->drawing = true;
        ++m_Seen->stepsDrawn;
    }

private:
    // The game world again, then the land as the in-game state's set-up makes it.
    void SetUpLevel() {
        ReleaseGameWorld();
        SetupGameWorld();
        Land::Init(57, 10);
        Land::SetupCollision(&g_World);
        GameLoadScript::Reset();
        // The focus: a mover of the world that the test moves along the road.
        m_Focus = new Mover;
        g_World.AddMover(m_Focus);
        m_Focus->SetName("FOCUS");
        m_Focus->SetPosition(Vec3{64, 0, 128});
        Land::SetFocusMover(m_Focus, 0);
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
        Events::ResetSearch();
        while (LandBlockEvent* e = Events::FindNextLandBlock()) m_Seen->blockEvents.push_back({e->m_Block, e->m_What});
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

    // Block 0's crates, gate and ground while the focus stands in it.
    void ObserveBlock0() {
        int n = 0;
        bool atRest = true;
        for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
            Mover* m = g_World.GetMover(s);
            if (m == nullptr || strcmp(m->GetName(), "CRATE") != 0 || !m->m_LandBlockOwned) continue;
            if (n < 2) m_Seen->crateHeights[n] = m->GetPosition().y;
            atRest = atRest && m->m_AtRest;
            ++n;
        }
        m_Seen->placedCrates = n;
        m_Seen->cratesAtRest = atRest;
        LandBlock* block = Land::GetBlockRecord(0);
        if (block->m_TrackInstance) {
            if (T_INSTANCE* arm = block->m_TrackInstance->FindChild("GATEARM")) {
                float m[16];
                arm->GetMatrix(m);
                m_Seen->gateMoved = m_Seen->gateMoved || m[0] < 0.999f; // GATESWING turns the arm
            }
        }
        LandContact probe;
        if (probe.TestSegment(Vec3{40, 10, 40}, Vec3{40, -10, 40})) {
            m_Seen->groundHeight = probe.GetHitPoint().y;
            m_Seen->grassMaterial = probe.GetMaterial();
        }
        if (probe.TestSegment(Vec3{40, 10, 128}, Vec3{40, -10, 128})) m_Seen->roadMaterial = probe.GetMaterial();
        if (probe.TestSegment(Vec3{128, 10, 148}, Vec3{128, -10, 148})) m_Seen->kerbHeight = probe.GetHitPoint().y;
    }

    Seen* m_Seen;
    int m_Step = 0;
    int m_Load = 0;
    Mover* m_Focus = nullptr;
};

struct LevelRunLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 600;
    }
};

} // namespace

TEST_F(LevelRunLoop, TheDemoLevelLoadsItsScriptsAndGlobalFileAndTheFocusChoosesTheBlocks) {
    Seen seen;
    bool spawned = false;
    TestImage ground;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new LevelRunState(&seen), false, false);
            spawned = true;
        }
        // A frame drawn a few frames into block 0's drawing time.
        if (ground.width == 0 && seen.stepsDrawn > 4) ground = Presented();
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
    // The global file: three roads, four junctions (the crate spots are block 0's), three
    // regions.
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 'GlobalPhysics.arc'."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 3 paths."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 4 global actionpoints."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 4 path nodes."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalPhyArc, loading 3 regions."));
    EXPECT_TRUE(log.contains("Land::LoadGlobalFidBin, finished loading GlobalPhysics.arc'."));
    EXPECT_EQ(seen.paths, 3);
    EXPECT_EQ(seen.junctions, 4);
    EXPECT_EQ(seen.actionPoints, 4);
    EXPECT_EQ(seen.regions, 3);
    EXPECT_EQ(seen.joinedAtMiddle, 3) << "the two halves of the main road and the side road";
    // Block 0 came in stage by stage and activated with its sound and land script.
    EXPECT_TRUE(log.contains("LandBlock::Activate, loading landblock blk00"));
    EXPECT_TRUE(log.contains(" >>>>       Activate   blk00    time  "));
    EXPECT_TRUE(log.contains("Loading block ambience, samplename is AMB_blk00"));
    EXPECT_TRUE(log.contains("Loaded ambience."));
    EXPECT_FALSE(log.contains("didn't find")) << "every instance its land script names";
    EXPECT_FALSE(log.contains("Could not find")) << log.text();
    EXPECT_TRUE(log.contains("WARNING TRAFFIC not found skipping over script")) << "no regional manager reads it";
    // Its crates fell from 2 units onto the ground and rest there (a 1-unit cube: 0.5).
    EXPECT_EQ(seen.placedCrates, 2);
    EXPECT_NEAR(seen.crateHeights[0], 0.5f, 0.03f);
    EXPECT_NEAR(seen.crateHeights[1], 0.5f, 0.05f) << "at the foot of the kerb";
    EXPECT_TRUE(seen.cratesAtRest);
    EXPECT_TRUE(seen.gateMoved) << "the block's animators play GATESWING";
    // The probe: grass (material 1) at height 0, asphalt (0) on the road, the kerb at 0.25.
    EXPECT_NEAR(seen.groundHeight, 0.0f, 1e-4f);
    EXPECT_EQ(seen.grassMaterial, 1);
    EXPECT_EQ(seen.roadMaterial, 0);
    EXPECT_NEAR(seen.kerbHeight, 0.25f, 1e-4f);
    // The frame shows the block's ground drawn by the land: grass green in the frame's
    // corners (world (30, 30) and (220, 220)), the road's grey across its middle.
    ASSERT_TRUE(seen.drawing);
    ASSERT_NE(ground.width, 0);
    auto at = [&](float x, float z) {
        return ground.at(static_cast<int>(x / 256.0f * static_cast<float>(ground.width)),
                         static_cast<int>((1.0f - z / 256.0f) * static_cast<float>(ground.height)));
    };
    for (uint32_t grass : {at(30, 30), at(220, 220)}) {
        const int r = (grass >> 16) & 0xFF, g = (grass >> 8) & 0xFF, b = grass & 0xFF;
        EXPECT_GT(g, r + 40) << std::hex << grass;
        EXPECT_GT(g, b + 40) << std::hex << grass;
    }
    const uint32_t road = at(30, 128);
    const int rr = (road >> 16) & 0xFF, rg = (road >> 8) & 0xFF, rb = road & 0xFF;
    EXPECT_LT(std::abs(rr - rg), 30) << std::hex << road;
    EXPECT_LT(std::abs(rg - rb), 30) << std::hex << road;
    EXPECT_GT(rg, 60) << std::hex << road;
    // The loaded table follows the focus mover from block 0's region into block 1's; each
    // block's coming posts its event (0), block 0's going its event (3).
    EXPECT_EQ(seen.inBlock0, (std::vector<int>{0, -1, -1, -1}));
    EXPECT_EQ(seen.onBorder, (std::vector<int>{0, 1, -1, -1}));
    EXPECT_EQ(seen.inBlock1, (std::vector<int>{-1, 1, -1, -1}));
    EXPECT_TRUE(log.contains("LandBlock::Activate, loading landblock blk01"));
    EXPECT_TRUE(log.contains(" >>>>       Activate   blk01    time  "));
    EXPECT_TRUE(log.contains("Land::ActivateLandBlock, LandBlock number 0 deactived.  from slot 0"));
    EXPECT_EQ(seen.blockEvents, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 3}}));
    // The exit released the land and the world.
    EXPECT_TRUE(log.contains("Land::Release"));
    EXPECT_FALSE(log.contains("Failed to destroy all geometries"));
    EXPECT_FALSE(g_World.IsInitialised());
    EXPECT_EQ(GetFirstArchive(), nullptr) << "the level's archives were released";
}
