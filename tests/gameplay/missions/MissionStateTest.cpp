// The mission base under a root state ticked as the game ticks it, over a trading world
// with one mission record: the outcome written into the record, the reward on the tally,
// the timer's warning and "Hurry" lines, a failure beating a completion, a mission left
// during play, the block counts at rest afterwards, a result movie that is missing, and
// the factory that makes the mission classes by name id.

#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/missions/DropOffMissions.h"
#include "gameplay/missions/GSMissionState.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "trading/world/CheatTable.h"

#include "TradeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace mission_state_test {

namespace {

class Root : public States::BaseState {
public:
    Root() { SetName("Root"); }
    int32_t Update() override { return -1; }
};

// A mission with tests of its own, no intro movie and a time of its own.
class TestMission : public GSMissionState {
public:
    explicit TestMission(std::vector<std::string>* lines) : m_Lines(lines) {
        SetName("TestMission");
        SetMissionNumber(8);
        SetIntroMovie("");
    }
    void Start() override { TimerPanel().SetTime(startTime); }
    bool IsMissionComplete() override { return complete; }
    bool IsMissionFailed() override { return failed; }
    void Say(const char* line) override { m_Lines->push_back(line); }
    VehicleMover* PlayerTruck() override { return nullptr; }

    bool complete = false;
    bool failed = false;
    float startTime = 60.0f;

private:
    std::vector<std::string>* m_Lines;
};

// One mission record (index 8, mission number 8) with the reward and bonus given.
std::string MissionRecord(int reward, int bonus) {
    return "m_Missions [ 8 ] { m_NameId 337 m_DescId 337 m_MissionNumber 8 m_Enabled m_cashReward " +
           std::to_string(reward) + " m_bonusTime " + std::to_string(bonus) + " m_status 2 }";
}

struct MissionState : ::testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(1.0f / 60.0f);
        CheatTable::Reset();
        g_BlockPause = g_BlockForceFeedback = g_BlockCameraChange = 0;
        g_InMission = 0;
        g_MissionEndFlag = 0;
        root.Tick();
    }
    void TearDown() override {
        root.KillChildState();
        root.Shutdown();
        GameClock::ResetAll();
    }
    void Begin(bool career, int reward = 500, int bonus = 5) {
        ASSERT_EQ(world.Read(MissionRecord(reward, bonus)), 0);
        MissionLaunch& launch = world.profile().m_LaunchInfo.m_Mission;
        launch.code = 38;
        launch.missionGame = 1;
        launch.outsideCareer = career ? 0 : 1;
        mission = new TestMission(&lines);
        root.SpawnState(mission, false, false);
    }
    MissionDef& Record() { return *world.world().GetMission(8); }
    // Ticks until the predicate holds (at most n ticks); the ticks taken, or -1.
    template <class F> int TickUntil(F done, int n) {
        for (int i = 0; i < n; ++i) {
            if (done()) return i;
            root.Tick();
        }
        return done() ? n : -1;
    }
    // Without the game's files each of the mission's loads ends at its backstop (1800
    // steps), so getting to play takes a few thousand steps.
    int TickToPlay() {
        return TickUntil([this] { return root.GetChild() == mission && mission->GetStage() == GSStagedState::PLAY; },
                         20000);
    }
    int TickToEnd() { return TickUntil([this] { return root.GetChild() == nullptr; }, 20000); }
    int Count(const std::string& line) const { return int(std::count(lines.begin(), lines.end(), line)); }

    TradeWorld world;
    Root root;
    TestMission* mission = nullptr;
    std::vector<std::string> lines;
};

TEST_F(MissionState, ACareerWinWritesTheRecordPaysTheRewardAndLeavesTheBlocksAtRest) {
    Begin(true);
    const int32_t cashBefore = world.career().GetCash();
    ASSERT_GE(TickToPlay(), 0);
    EXPECT_EQ(g_InMission, 1);
    EXPECT_TRUE(mission->IsDrivingStarted());
    EXPECT_TRUE(mission->TimerPanel().IsRunning());
    EXPECT_EQ(Record().m_status.bits & MISSION_STARTED, MISSION_STARTED);
    mission->complete = true;
    root.Tick();
    EXPECT_EQ(Count("Pass"), 1);
    EXPECT_TRUE(mission->IsPlayEnded());
    EXPECT_EQ(g_BlockPause, 1);
    EXPECT_EQ(g_BlockCameraChange, 1);
    // A career win: the open bit gives way to the won bit; the reward shows and waits on
    // the tally's mission line.
    EXPECT_EQ(Record().m_status.bits & (MISSION_OPEN | MISSION_WON), MISSION_WON);
    EXPECT_TRUE(mission->RewardText().IsShown());
    EXPECT_EQ(mission->RewardText().GetAmount(), 500);
    EXPECT_EQ(world.career().GetBonusTally().GetExtraTotal(), 500);
    ASSERT_GE(TickToEnd(), 0);
    EXPECT_EQ(world.career().GetCash(), cashBefore + 500);
    EXPECT_EQ(g_InMission, 0);
    EXPECT_EQ(g_BlockPause, 0);
    EXPECT_EQ(g_BlockForceFeedback, 0);
    EXPECT_EQ(g_BlockCameraChange, 0);
    EXPECT_EQ(g_MissionEndFlag, 0);
}

TEST_F(MissionState, AWinFromTheMenusMarksItCompletedAndNamesItForTheMenuWithoutAReward) {
    Begin(false);
    ASSERT_GE(TickToPlay(), 0);
    mission->complete = true;
    ASSERT_GE(TickToEnd(), 0);
    EXPECT_EQ(Record().m_status.bits & MISSION_WON_OUTSIDE_CAREER, MISSION_WON_OUTSIDE_CAREER);
    EXPECT_EQ(Record().m_status.bits & MISSION_WON, 0);
    EXPECT_EQ(world.career().GetBonusTally().GetExtraTotal(), 0);
    EXPECT_EQ(world.profile().m_MissionMenuReturn, 8);
    EXPECT_EQ(g_MissionEndFlag, 1);
    EXPECT_EQ(world.world().m_GalleryMap.m_Conditions[8 + 89].met, 1);
}

TEST_F(MissionState, ARewardOfNothingShowsNoTextAndAddsNothing) {
    Begin(true, 0);
    ASSERT_GE(TickToPlay(), 0);
    mission->complete = true;
    root.Tick();
    EXPECT_FALSE(mission->RewardText().IsShown());
    EXPECT_EQ(world.career().GetBonusTally().GetExtraTotal(), 0);
}

TEST_F(MissionState, AFailureOrTheClockRunningOutBeatsACompletionOfTheSameTick) {
    for (const bool failureTest : {true, false}) {
        SCOPED_TRACE(failureTest ? "failure test" : "clock out");
        lines.clear();
        Begin(true);
        ASSERT_GE(TickToPlay(), 0);
        if (failureTest) {
            mission->failed = true;
        } else {
            mission->TimerPanel().Expire();
        }
        mission->complete = true;
        root.Tick();
        EXPECT_EQ(Count("Fail"), 1);
        EXPECT_EQ(Count("Pass"), 0);
        EXPECT_FALSE(mission->RewardText().IsShown());
        // A career mission lost closes for three journeys.
        EXPECT_EQ(Record().m_status.bits & MISSION_COOLING, MISSION_COOLING);
        EXPECT_EQ(Record().m_status.countdown, 3);
        ASSERT_GE(TickToEnd(), 0);
        EXPECT_EQ(Record().m_status.bits & MISSION_WON, 0);
    }
}

// Bonus time that lifts the clock back over 11 s (15 s here) takes the warning away: the
// next dip shows it again, as it says "Hurry" again.
TEST_F(MissionState, HurryIsSaidAndTheWarningShownOncePerDipBelowTenAndElevenSeconds) {
    Begin(true);
    ASSERT_GE(TickToPlay(), 0);
    const float times[] = {12.0f, 10.9f, 9.5f, 9.0f, 8.0f, 15.0f, 9.9f, 9.8f};
    int hurries[8];
    bool warned[8];
    for (int i = 0; i < 8; ++i) {
        mission->TimerPanel().SetTime(times[i]);
        root.Tick();
        hurries[i] = Count("Hurry");
        warned[i] = mission->IsWarningShown();
    }
    const int expectedHurries[] = {0, 0, 1, 1, 1, 1, 2, 2};
    const bool expectedWarned[] = {false, true, true, true, true, false, true, true};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(hurries[i], expectedHurries[i]) << "at " << times[i];
        EXPECT_EQ(warned[i], expectedWarned[i]) << "at " << times[i];
    }
}

TEST_F(MissionState, ALeaveDuringPlayWritesNoWinPaysNothingAndClosesACareerMission) {
    Begin(true);
    ASSERT_GE(TickToPlay(), 0);
    const uint8_t pauseBlock = g_BlockPause;
    mission->LeaveState();
    ASSERT_GE(TickToEnd(), 0);
    EXPECT_EQ(Record().m_status.bits & (MISSION_WON | MISSION_WON_OUTSIDE_CAREER), 0);
    EXPECT_EQ(Record().m_status.bits & MISSION_COOLING, MISSION_COOLING);
    EXPECT_EQ(Record().m_status.countdown, 3);
    EXPECT_EQ(world.career().GetBonusTally().GetExtraTotal(), 0);
    // The blocks the result would have raised were never raised, and none is lowered.
    EXPECT_EQ(g_BlockPause, pauseBlock);
    EXPECT_EQ(g_InMission, 0);
}

TEST_F(MissionState, AMissionWithoutItsRecordStillPlaysAndEndsWithoutAnOutcome) {
    ASSERT_EQ(world.Read(""), 0);
    mission = new TestMission(&lines);
    root.SpawnState(mission, false, false);
    ASSERT_GE(TickToPlay(), 0);
    EXPECT_EQ(mission->GetRecord(), nullptr);
    mission->complete = true;
    ASSERT_GE(TickToEnd(), 0);
    EXPECT_EQ(g_BlockPause, 0);
}

TEST_F(MissionState, AMissingResultMovieIsDroppedAndTheOutroEndsByItsHoldTime) {
    Begin(true);
    mission->SetWinMovie("NoSuchResultMovie");
    ASSERT_GE(TickToPlay(), 0);
    mission->complete = true;
    root.Tick();
    EXPECT_STREQ(mission->GetPendingMovie(), "");
    // The hold time of 1 s runs out within a little more than 60 steps.
    const int ticks = TickUntil([this] { return mission->IsOutroDone(); }, 400);
    ASSERT_GE(ticks, 0);
    EXPECT_LE(ticks, 120);
    EXPECT_GE(ticks, 55);
    ASSERT_GE(TickToEnd(), 0);
}

TEST(MissionFactory, MakesTheBuiltMissionsByNameIdAndNothingForTheOthers) {
    MissionFactory::Install();
    struct Case {
        int32_t nameId;
        const char* name;
        int32_t number;
    };
    const Case built[] = {{337, "SchoolBusMiss", 8},      {342, "DownhillMiss", 5},   {325, "GSCensorMission", 3},
                          {339, "GSMonkeyMission", 6},    {350, "GSBananaMenMission", 10},
                          {330, "GSIntroMission", 0},     {334, "GSOutroMission", 11},
                          {326, "GSColdBeerMission", 7},  {333, "GSSpecialGuestsMission", 1},
                          {223, "GSPublicityTourMission", 2}, {233, "GSColdBeerMission", 4},
                          {328, "GSMedicalMission", 9}};
    for (const Case& c : built) {
        std::unique_ptr<States::BaseState> state(MissionFactory::Create(c.nameId, c.name));
        ASSERT_NE(state, nullptr) << c.name;
        EXPECT_STREQ(state->GetName(), c.name);
        auto* mission = dynamic_cast<GSMissionState*>(state.get());
        ASSERT_NE(mission, nullptr);
        EXPECT_EQ(mission->GetMissionNumber(), c.number);
    }
    for (const int32_t id : {999, 0}) EXPECT_EQ(MissionFactory::Create(id, "x"), nullptr) << id;
    MissionDef record;
    record.m_NameId = 337;
    std::unique_ptr<States::BaseState> made(record.CreateState());
    EXPECT_NE(made, nullptr);
    MissionDef::SetStateFactory(nullptr);
}

TEST(MissionFactory, TheDropOffMissionsNameTheirPhysicsAndTheirVehicle) {
    struct Case {
        std::unique_ptr<GSMissionState> mission;
        const char* physics;
        int32_t mode;
    };
    Case cases[] = {{std::make_unique<SchoolBusMiss>(), "missionphy8", 11}, {std::make_unique<DownhillMiss>(), "missionphy5", 13}};
    for (Case& c : cases) {
        GameLaunchInfo launch;
        c.mission->LoadMissionPhysics(&launch);
        EXPECT_STREQ(launch.m_SecondName, c.physics);
        EXPECT_EQ(launch.m_Mode, c.mode);
        EXPECT_EQ(launch.m_TrailerType, 0);
    }
}

} // namespace

} // namespace mission_state_test
