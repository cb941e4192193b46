// The opening mission over the demo world (a career of driver 29, whose starting town is
// TOWNA, action point 1) under a root state ticked as the game ticks it: the story's land
// blocks forced and given back, the drive's end by the town reached or by the police
// (tips 481, 482 and 483), the intro cheat winning at once, the career going on from the
// starting town whatever the outcome, and a mission left mid-story releasing everything.

#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/missions/GSIntroMission.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GameWorld.h"
#include "world/land/Land.h"

#include "TradeTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace intro_mission_test {

namespace {

// Runs the opening mission as the child of a bare root, so its story, drive, outro and removal all
// happen through ordinary ticks. The fixture loads the demo world, fills in the launch record and
// spawns a TestIntro, which counts cut-scenes and chases and collects tips. Tests steer it by
// setting the town it reports or by broadcasting messages, then read the profile, the forced land
// blocks and the block counters. Those counters, the cheats and the clock are shared between
// tests, so each test starts by resetting them.
class Root : public States::BaseState {
public:
    Root() { SetName("Root"); }
    int32_t Update() override { return -1; }
};

// The intro with the world's seams of its own: the town the truck is in, the tips shown,
// the cut-scene and the chase only counted.
class TestIntro : public GSIntroMission {
public:
    // The list is the caller's and must outlive the mission, since the tests read it after the
    // root has let the mission go.
    explicit TestIntro(std::vector<int32_t>* tipsShown) : tips(*tipsShown) {}
    VehicleMover* PlayerTruck() override { return nullptr; }
    void Say(const char* /*line*/) override {}
    // The return value says whether the truck is in a town and the pointer says which, so a town
    // can be reached with a null Location.
    bool TownReached(Location** town) override {
        *town = reached;
        return inTown;
    }
    void ShowTip(int32_t textId) override { tips.push_back(textId); }
    // Nothing plays here, so no end of the cut-scene arrives by itself; ToDrive broadcasts it.
    void StartCutScene() override { ++cutScenes; }
    void StartChase() override { ++chases; }

    bool inTown = false;
    Location* reached = nullptr;
    std::vector<int32_t>& tips;
    int cutScenes = 0;
    int chases = 0;
};

int32_t ForcedBlock(int32_t entry) { return Land::GetForcedBlock(entry); }

struct IntroMission : ::testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(1.0f / 60.0f);
        CheatTable::Reset();
        g_BlockPause = g_BlockForceFeedback = g_BlockCameraChange = 0;
        g_InMission = 0;
        g_MissionEndFlag = 0;
        // Forced blocks outlast a mission, so they are cleared here for the later checks to start
        // from a known state.
        for (int32_t entry = 0; entry < GSIntroMission::kForcedEntries; ++entry) {
            Land::SetForcedBlock(entry, Land::FORCED_NONE);
        }
        ASSERT_EQ(world.ReadDemo(), 0);
        world.profile().StartCareer(800);
        MissionLaunch& launch = world.profile().m_LaunchInfo.m_Mission;
        launch.code = 30;
        launch.missionGame = 1;
        launch.outsideCareer = 0;
        townA = world.world().FindLocationByActionPoint(1);
        townB = world.world().FindLocationByActionPoint(2);
        root.Tick();
    }
    void TearDown() override {
        // A test that stops at a failed ASSERT can leave the intro running, so the child is ended
        // before the root shuts down and the shared state is reset.
        root.KillChildState();
        root.Shutdown();
        CheatTable::Reset();
        GameClock::ResetAll();
    }
    void Begin() {
        tips.clear();
        // The pointer is for looking in while the mission runs. Once the root has no child it must
        // not be used, and the tests then read the tips and the profile instead.
        intro = new TestIntro(&tips);
        root.SpawnState(intro, false, false);
    }
    // Gives the ticks taken, 0 if the condition already holds, or -1 if it still fails after n
    // ticks. The condition is checked before each tick and once after the last, so callers test
    // for >= 0.
    template <class F> int TickUntil(F done, int n) {
        for (int i = 0; i < n; ++i) {
            if (done()) return i;
            root.Tick();
        }
        return done() ? n : -1;
    }
    // Through the story (its cut-scene's end heard) into the drive.
    void ToDrive() {
        ASSERT_GE(TickUntil([this] { return intro->GetIntroStep() == GSIntroMission::STEP_WAIT; }, 20000), 0);
        EXPECT_EQ(intro->cutScenes, 1);
        for (int32_t entry = 0; entry < GSIntroMission::kForcedEntries; ++entry) {
            EXPECT_EQ(ForcedBlock(entry), GSIntroMission::kStoryBlocks[entry]) << "entry " << entry;
        }
        EXPECT_EQ(g_BlockCameraChange, 1) << "held while the story runs";
        // The message goes out under the mission's state name and stands for the end of the
        // cut-scene that StartCutScene only counted. Without it the story would stay at STEP_WAIT.
        root.Broadcast(GSIntroMission::kStateName, GSIntroMission::kEndCutScene, 0);
        ASSERT_GE(TickUntil([this] { return intro->GetStage() == GSStagedState::PLAY; }, 100), 0);
        EXPECT_EQ(intro->chases, 1);
        EXPECT_FALSE(intro->AreBlocksForced());
    }
    void ExpectAtRest() {
        for (int32_t entry = 0; entry < GSIntroMission::kForcedEntries; ++entry) {
            EXPECT_EQ(ForcedBlock(entry), Land::FORCED_NONE) << "entry " << entry;
        }
        // Zero means that each raise of a counter was matched by one lowering.
        EXPECT_EQ(g_BlockPause, 0);
        EXPECT_EQ(g_BlockForceFeedback, 0);
        EXPECT_EQ(g_BlockCameraChange, 0);
    }

    TradeWorld world;
    Root root;
    TestIntro* intro = nullptr;
    // Members are destroyed last to first, so this list goes before the root; TearDown has by then
    // ended the mission that refers to it.
    std::vector<int32_t> tips;
    Location* townA = nullptr;
    Location* townB = nullptr;
};

TEST_F(IntroMission, TheDriveEndsByTheTownReachedOrByThePoliceAndTheCareerGoesOnFromTheStartingTown) {
    ASSERT_NE(townA, nullptr);
    ASSERT_NE(townB, nullptr);
    enum Ending { START_TOWN, OTHER_TOWN, UNKNOWN_TOWN, BUSTED };
    struct Case {
        const char* name;
        Ending ending;
        bool won;
        int32_t tip;
    };
    const Case cases[] = {
        {"the starting town", START_TOWN, true, 481},
        {"another town", OTHER_TOWN, false, 482},
        {"a town region the world does not know", UNKNOWN_TOWN, false, 482},
        {"caught by the police", BUSTED, false, 483},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The career is put at the wrong town and the flags are cleared for each case, so the
        // values checked at the end must have been written by this run and not left by the one
        // before.
        world.profile().GetCareer().SetCurrentLocation(townB);
        world.profile().m_StatusBytes[0] = 0;
        world.profile().m_IntroFlag = 0;
        world.profile().m_CareerBegun = 0;
        Begin();
        ToDrive();
        EXPECT_EQ(intro->GetStartLocation(), townA);
        for (int i = 0; i < 5; ++i) root.Tick();
        EXPECT_EQ(intro->GetStage(), GSStagedState::PLAY) << "outside every town the drive goes on";
        if (c.ending == BUSTED) {
            root.Broadcast(GSIntroMission::kStateName, "Busted", 0);
        } else {
            intro->inTown = true;
            // For the unknown town inTown is true with a null Location: the drive must still end,
            // and as a loss, because null is not the starting town.
            intro->reached = c.ending == START_TOWN ? townA : c.ending == OTHER_TOWN ? townB : nullptr;
        }
        ASSERT_GE(TickUntil([this] { return intro->GetStage() != GSStagedState::PLAY; }, 3), 0);
        EXPECT_EQ(intro->HasWon(), c.won);
        EXPECT_EQ(intro->GetEndTip(), c.tip);
        // Set as soon as the drive ends, before the outro has run, and for a loss as well as a
        // win.
        EXPECT_EQ(world.profile().m_IntroFlag, 1);
        ASSERT_GE(TickUntil([this] { return root.GetChild() == nullptr; }, 20000), 0);
        const std::vector<int32_t> expectedTips = {345, c.tip};
        EXPECT_EQ(tips, expectedTips) << "the drive's tip, then the end tip once the outro is done";
        // The starting town is expected even when the truck reached townB or was caught, and
        // although the career stood at townB before.
        EXPECT_EQ(world.profile().GetCareer().m_CurrentLocation, townA);
        EXPECT_EQ(world.profile().m_StatusBytes[0], 1) << "the career goes on at the starting town";
        EXPECT_EQ(world.profile().m_CareerBegun, 1) << "the next \"Play\" goes on with the career";
        EXPECT_EQ(world.profile().m_LaunchInfo.m_Mission.missionGame, 1);
        EXPECT_EQ(world.profile().m_LaunchInfo.m_Mission.outsideCareer, 0);
        ExpectAtRest();
    }
}

TEST_F(IntroMission, TheIntroCheatSkipsTheStoryAndTheFirstPlayTickWins) {
    // Toggle switches the cheat on because SetUp has just reset the table. It is done before the
    // mission is spawned, since one tick later the mission is already skipping.
    CheatTable::Toggle(CheatTable::INTRO);
    ASSERT_TRUE(CheatTable::IsOn(CheatTable::INTRO));
    Begin();
    root.Tick();
    EXPECT_TRUE(intro->IsSkipping());
    for (int32_t entry = 0; entry < GSIntroMission::kForcedEntries; ++entry) {
        EXPECT_EQ(ForcedBlock(entry), Land::FORCED_NONE) << "no story blocks when skipping";
    }
    // The test is >= because the win comes so early that the stage may already be past PLAY when
    // it is looked at.
    ASSERT_GE(TickUntil([this] { return intro->GetStage() >= GSStagedState::PLAY; }, 20000), 0);
    root.Tick();
    EXPECT_GE(intro->GetStage(), GSStagedState::WON);
    EXPECT_TRUE(intro->HasWon());
    EXPECT_EQ(intro->cutScenes, 0);
    EXPECT_EQ(intro->GetEndTip(), 0);
    ASSERT_GE(TickUntil([this] { return root.GetChild() == nullptr; }, 20000), 0);
    EXPECT_EQ(tips, std::vector<int32_t>{345}) << "the drive's tip only: no end tip when skipped";
    EXPECT_EQ(world.profile().m_IntroFlag, 1);
    EXPECT_EQ(world.profile().m_CareerBegun, 1);
    EXPECT_EQ(world.profile().GetCareer().m_CurrentLocation, townA);
    ExpectAtRest();
}

TEST_F(IntroMission, LeftMidStoryItLeavesNoBlockForcedAndTheCountsAtRest) {
    Begin();
    ASSERT_GE(TickUntil([this] { return intro->GetIntroStep() == GSIntroMission::STEP_WAIT; }, 20000), 0);
    // Shows that blocks really are forced at this point; otherwise the check at the end would pass
    // without anything having been released.
    ASSERT_EQ(ForcedBlock(0), 54);
    ASSERT_EQ(ForcedBlock(3), 31);
    // A restart or a quit ends the mission from above while its story still runs.
    root.KillChildState();
    // No tick follows the kill, so the blocks and counters must be given back while the mission is
    // being ended, not by a later update.
    EXPECT_EQ(root.GetChild(), nullptr);
    ExpectAtRest();
}

} // namespace

} // namespace intro_mission_test
