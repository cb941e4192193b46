// The sub-trader visit: the spawner's hand-overs (summary, trading scene, sat-nav), its
// messages, a restarted game that skips the summary, a sat-nav that never starts; the
// encounter's visit rules (speed, chase, distance) and the 25 m before the spot is
// offered again; a locked sub-trader has no trader at its stand.

#include "EncounterFixture.h"
#include "TradeTestSupport.h"
#include "gameplay/encounters/GSSTSpawnerState.h"
#include "gameplay/encounters/GSSubTraderState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "states/GSMessage.h"
#include "trading/world/GameWorld.h"
#include "world/movers/UserData.h"

#include <cstring>
#include <set>
#include <string>

namespace sub_trader_test {

namespace {

std::set<int32_t> g_Running;
int g_SatNavPosts = 0;
int g_ScenesMade = 0;

class Scene : public States::BaseState {
public:
    Scene() { SetName("Scene"); }
    int32_t Update() override { return finish ? 0 : -1; }
    static inline bool finish = false;
};

struct Spawner : encountertest::StateTree {
    void SetUp() override {
        StateTree::SetUp();
        g_Running.clear();
        g_SatNavPosts = 0;
        g_ScenesMade = 0;
        Scene::finish = false;
        g_BlockPause = 0;
        GSSTSpawnerState::SetHooks([](int32_t type) { return g_Running.count(type) != 0; },
                                   [](Location*, int32_t, int32_t) -> States::BaseState* {
                                       ++g_ScenesMade;
                                       return new Scene;
                                   },
                                   [](Location*) { ++g_SatNavPosts; });
    }
    void TearDown() override {
        GSSTSpawnerState::SetHooks(nullptr, nullptr, nullptr);
        StateTree::TearDown();
        g_BlockPause = 0;
    }
    GSSTSpawnerState* Start(bool returning) {
        auto* s = new GSSTSpawnerState(nullptr, 3, 19, returning);
        root.SpawnState(s, false, false);
        Step();
        return s;
    }
    static void Send(States::BaseState* to, const char* text) {
        States::GSMessage m;
        m.SetText(text);
        to->OnMessage(&m);
    }
};

TEST_F(Spawner, AVisitWaitsForTheSummaryRunsTheSceneAndAsksForTheSatNavOnce) {
    GSSTSpawnerState* s = Start(false);
    EXPECT_EQ(g_BlockPause, 1) << "no pause during the visit";
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(s->GetLoadStep(), 0) << "waiting for the summary to start";
    EXPECT_EQ(g_ScenesMade, 0);
    g_Running.insert(15);
    Step();
    Step();
    EXPECT_EQ(s->GetLoadStep(), 1);
    Send(s, "ST_LeaveState"); // any other text is ignored
    Send(s, "SUMMARYFADE");
    EXPECT_TRUE(s->IsPopFadePending());
    g_Running.erase(15);
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_EQ(g_ScenesMade, 1);
    EXPECT_FALSE(s->IsPopFadePending()) << "the scene is up: the summary's fade goes";
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(g_SatNavPosts, 0) << "not while the scene runs";
    Scene::finish = true;
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(g_SatNavPosts, 1);
    EXPECT_EQ(g_BlockPause, 1) << "alive until the sat-nav has run";
    g_Running.insert(5);
    Step();
    Step();
    g_Running.erase(5);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(g_BlockPause, 0);
    EXPECT_EQ(g_SatNavPosts, 1);
    EXPECT_EQ(g_ScenesMade, 1);
}

TEST_F(Spawner, AReturningVisitSkipsTheSummaryAndExitNowLeavesWithoutTheSatNav) {
    GSSTSpawnerState* s = Start(true);
    Step();
    Step();
    EXPECT_EQ(g_ScenesMade, 1) << "no summary to wait for";
    Send(s, "EXITNOW");
    EXPECT_TRUE(s->IsExiting());
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(g_SatNavPosts, 0);
    EXPECT_EQ(g_BlockPause, 0) << "the state has gone";
}

TEST_F(Spawner, ASatNavThatNeverStartsIsGivenUpAndTheVisitEnds) {
    LogCapture log;
    Start(true);
    Step();
    Step();
    Scene::finish = true;
    for (int i = 0; i < 5; ++i) Step();
    ASSERT_EQ(g_SatNavPosts, 1);
    // The request was lost: the state waits a while, then leaves all the same.
    for (int i = 0; i < GSSTSpawnerState::kSatNavWaitPolls - 20; ++i) Step();
    EXPECT_EQ(g_BlockPause, 1) << "still waiting";
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_EQ(g_BlockPause, 0) << "the state has gone";
    EXPECT_TRUE(log.contains("the sat-nav did not start"));
    EXPECT_EQ(g_SatNavPosts, 1);
}

// The encounter's visit rules, over a spot placed by the test.
struct Visit : GSSubTraderState {
    Visit() : GSSubTraderState(Params()) {}
    static LocalStateParams Params() {
        LocalStateParams p;
        p.regionId = 0;
        p.regionKind = 6;
        return p;
    }
    void StartVisit() override { ++visits; }
    using GSSubTraderState::SetPoints;
    int32_t Tick(Vec3 truck, float speed, bool chase = false) { return PlayTick(truck, speed, chase); }
    int visits = 0;
};

TEST(SubTraderVisit, ATownWhoseFirstTraderIsALockedSubTraderHasNoTraderAtTheStandAndNoVisit) {
    struct Case {
        const char* name;
        const char* traderFlags;
        bool present;
    };
    const Case cases[] = {{"locked", "m_IsSubTrader", false},
                          {"unlocked", "m_IsSubTrader enabled", true},
                          {"an ordinary trader", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TradeWorld trade;
        ASSERT_EQ(trade.Read(std::string("m_Locations [ 0 ] { #REF STAND m_NameId 105 m_APointNumber 7 }\n"
                                         "m_Traders [ 0 ] { #REF SUBT m_NameId 114 m_CurrLocation STAND ") +
                             c.traderFlags + " }"),
                  0);
        // Region 0's town is at action point 7.
        Visit state;
        EXPECT_EQ(state.HasTrader(), c.present);
        // Stopped on the spot: only a town with a trader is visited.
        UserData stand, spot;
        state.SetPoints(&stand, &spot);
        state.Tick(Vec3{0.0f, 0.0f, 0.0f}, 0.0f);
        EXPECT_EQ(state.visits, c.present ? 1 : 0);
        EXPECT_EQ(state.IsVisiting(), c.present);
    }
}

TEST(SubTraderVisit, NoSpotNoStandMeansNoVisitAndTheStateKeepsPlaying) {
    Visit v;
    EXPECT_EQ(v.Tick(Vec3{}, 0.0f), GSStagedState::GOING_ON);
    EXPECT_EQ(v.visits, 0) << "nowhere to stop";
}

TEST(SubTraderVisit, AVisitNeedsTheSpotWithinTenAtTenOrSlowerWithoutAChaseAndComesBackAfterTwentyFive) {
    Visit v;
    UserData stand, spot;
    stand.SetPosition(Vec3{5.0f, 0.0f, 0.0f});
    spot.SetPosition(Vec3{0.0f, 0.0f, 0.0f});
    v.SetPoints(&stand, &spot);
    struct Case {
        float x;
        float speed;
        bool chase;
        int visits; // after the tick
        bool visiting;
    };
    const Case cases[] = {
        {0.0f, 12.0f, false, 0, false}, // too fast
        {0.0f, 5.0f, true, 0, false},   // a police chase runs
        {10.5f, 5.0f, false, 0, false}, // 10.5 m away
        {9.9f, 10.0f, false, 1, true},  // stopped on the spot
        {0.0f, 0.0f, false, 1, true},   // the visit runs (or has just run)
        {24.9f, 30.0f, false, 1, true}, // not yet 25 m away
        {25.0f, 30.0f, false, 1, false}, // offered again
        {1.0f, 3.0f, false, 2, true},   // and taken again
    };
    for (const Case& c : cases) {
        v.Tick(Vec3{c.x, 0.0f, 0.0f}, c.speed, c.chase);
        EXPECT_EQ(v.visits, c.visits) << c.x << " at " << c.speed;
        EXPECT_EQ(v.IsVisiting(), c.visiting) << c.x << " at " << c.speed;
    }
}

} // namespace

} // namespace sub_trader_test
