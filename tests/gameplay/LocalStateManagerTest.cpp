// The local-state manager over a host state of the test's own: the queue's priority
// order, the duplicate and full-queue rules, the pruning pass, the side effects of
// queuing, the start of a state as the host's sub-state, requests whose state the game
// does not have (dropped with a log, the type left not running), what a chase and the
// trading post wait for (a boarded hobo, the sky's second bank).

#include "Headless.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "gameplay/encounters/GSHoboState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSLocalStateManager.h"
#include "gameplay/ingame/GSStagedState.h"
#include "gameplay/world/GSSkyBanks.h"
#include "trading/world/GameLaunchInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace local_state_manager_test {

namespace {

class Host : public States::BaseState, public LocalStateHost {
public:
    Host() { SetName("Host"); }
    int32_t Update() override { return -1; }
    States::BaseState* HostState() override { return this; }
    void LeaveRoad() override { ++leftRoad; }
    void ReturnToRoad() override {}
    void StartGame(const GameLaunchInfo& /*launch*/) override { ++started; }
    void FinishGame() override { ++finished; }
    void CreateModeBanks(bool, bool, bool, bool, bool) override {}
    void ReleaseBank(int32_t code) override { released.push_back(code); }
    // As the game state does: an ended state is no longer the running one.
    void OnChildEnded(States::BaseState* state, bool isSubState) override {
        if (isSubState && state != nullptr && locals != nullptr) locals->Forget(state, state->GetSubStateId());
    }
    int leftRoad = 0, started = 0, finished = 0;
    std::vector<int32_t> released;
    GSLocalStateManager* locals = nullptr;
};

// An event state of a kind, as the encounters are.
class Event : public GSStagedState {
public:
    explicit Event(int32_t kind) : GSStagedState(0) {
        SetName("Event");
        SetKind(kind);
    }
    int32_t UpdatePlay() override { return -1; }
};

GSLocalMessage Message(int32_t type, int32_t mode) {
    GSLocalMessage m;
    m.type = type;
    m.mode = mode;
    return m;
}

States::BaseState* MakeEvent(const GSLocalMessage& m) { return new Event(m.mode); }

// A hobo encounter waiting by the road with nothing of the game loaded: it stays loading
// until it is asked to leave (a staged state's leave waits for its start); the test makes
// him board.
class RoadsideHobo : public GSHoboState {
public:
    RoadsideHobo() : GSHoboState(LocalStateParams{}) {}
    void Setup() override { GSStagedState::Setup(); }
    int32_t Load() override { return AskedToLeave() ? 0 : -1; }
    void Stop() override {}
    int32_t Unload() override { return 0; }
    bool CanLeave() override { return true; }
    int32_t UpdatePlay() override { return GOING_ON; }
    bool AskedToLeave() const { return (GetStartFlags() & LeaveRequested) != 0; }
};

States::BaseState* MakeHobo(const GSLocalMessage&) { return new RoadsideHobo; }
States::BaseState* MakeNothing(const GSLocalMessage&) { return nullptr; }

struct LocalStates : ::testing::Test {
    void SetUp() override {
        manager.SetHost(&host);
        host.locals = &manager;
        for (int32_t t = 0; t < GSLocalStateManager::TYPES; ++t) GSLocalStateManager::SetMaker(t, nullptr);
        root.SpawnState(&host, false, false);
        root.Tick();
    }
    void TearDown() override {
        root.KillChildState();
        root.Shutdown();
        for (int32_t t = 0; t < GSLocalStateManager::TYPES; ++t) GSLocalStateManager::SetMaker(t, nullptr);
        g_BlockPause = 0;
    }
    std::vector<std::pair<int32_t, int32_t>> Queue() const {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t p = 0; p < GSLocalStateManager::SLOTS; ++p) {
            if (const GSLocalMessage* m = manager.GetQueued(p)) out.push_back({m->type, m->mode});
        }
        return out;
    }
    // One step: the manager, then the tree (the spawned state starts).
    void Step() {
        manager.Update();
        root.Tick();
    }

    class Root : public States::BaseState {
    public:
        int32_t Update() override { return -1; }
    } root;
    // The host lives in the tree (owned by the root from the spawn on).
    Host& host = *new Host;
    GSLocalStateManager manager;
};

TEST_F(LocalStates, MessagesQueueByTypePriorityThenTypeSevenByModeInArrivalOrderOtherwise) {
    // Type priorities: 2 -> 5, 3 -> 6, 15 -> 12, 12 -> 25; type 7: parking (2) 50, hobo (15) 0.
    for (auto [type, mode] : std::vector<std::pair<int32_t, int32_t>>{{2, 1}, {7, 15}, {3, 18}, {7, 2}, {15, 1},
                                                                       {9, 1}}) {
        EXPECT_TRUE(manager.Enqueue(Message(type, mode)));
    }
    const std::vector<std::pair<int32_t, int32_t>> expected = {{15, 1}, {7, 2}, {7, 15}, {3, 18}, {2, 1}, {9, 1}};
    EXPECT_EQ(Queue(), expected);
    for (int32_t p = 0; p < manager.GetCount(); ++p) EXPECT_EQ(manager.GetQueued(p)->position, p);
    // Full: the seventh is dropped; so is a duplicate.
    EXPECT_FALSE(manager.Enqueue(Message(17, 1)));
    EXPECT_EQ(manager.GetCount(), 6);
}

TEST_F(LocalStates, ADuplicateBehindAHoleLeftByARemovalIsStillFound) {
    manager.Enqueue(Message(3, 18));
    manager.Enqueue(Message(2, 1));
    manager.Enqueue(Message(15, 1));
    manager.RemoveAt(1); // the train's slot (the first) is free now
    EXPECT_FALSE(manager.Enqueue(Message(2, 1))) << "the driving request is still queued";
    EXPECT_FALSE(manager.Enqueue(Message(15, 1)));
    EXPECT_TRUE(manager.Enqueue(Message(2, 2)));
    EXPECT_EQ(manager.GetCount(), 3);
}

TEST_F(LocalStates, AParkingRequestAfterAHoboGoesFirstAndThePruningDropsTheHobo) {
    GSLocalStateManager::SetMaker(7, &MakeEvent);
    manager.Enqueue(Message(7, 15));
    manager.Enqueue(Message(7, 2));
    EXPECT_EQ(Queue(), (std::vector<std::pair<int32_t, int32_t>>{{7, 2}, {7, 15}}));
    Step();
    EXPECT_TRUE(manager.IsRunning(7));
    EXPECT_EQ(manager.GetStaged(7)->GetKind(), 2);
    EXPECT_EQ(manager.GetCount(), 0) << "only the first type-7 request survives the pruning";
    EXPECT_EQ(host.GetSubState(7), manager.GetRunning(7));
    EXPECT_EQ(host.released, (std::vector<int32_t>{6})) << "parking lets the roaming banks go";
}

TEST_F(LocalStates, ATradingPostForwardRemovesTheQueuedDrivingRequestAndLeavesTheRoad) {
    GSLocalMessage forward = Message(12, 4);
    forward.SetPayloadWord(0, 17);
    forward.SetPayloadWord(1, 4);
    forward.extra = 3;
    manager.Enqueue(forward);
    manager.Enqueue(Message(2, 1));
    EXPECT_TRUE(manager.IsLoadScreenPushed());
    Step(); // the forward: posts type 17, which removes the driving request
    EXPECT_EQ(Queue(), (std::vector<std::pair<int32_t, int32_t>>{{17, 4}}));
    EXPECT_EQ(manager.GetQueued(0)->extra, 3);
    EXPECT_EQ(host.leftRoad, 1);
}

TEST_F(LocalStates, ARequestWhoseStateIsNotInTheGameIsDroppedAndLeavesTheTypeNotRunning) {
    struct Case {
        int32_t type, mode;
        GSLocalStateManager::Maker maker;
        const char* log;
    };
    const Case cases[] = {
        {6, 11, nullptr, "type 6 mode 11 is not in the game yet"},
        {7, 13, &MakeNothing, "type 7 mode 13 is not in the game yet"},
        {2, 1, nullptr, "type 2 mode 1 is not in the game yet"},
        {4, 1, &MakeEvent, " UNKWOWN MESSAGE"},
        {16, 1, &MakeEvent, " UNKWOWN MESSAGE"},
    };
    for (const Case& c : cases) {
        GSLocalStateManager::SetMaker(c.type, c.maker);
        manager.Enqueue(Message(c.type, c.mode));
        manager.Enqueue(Message(3, 18)); // the other request must not starve beside it
        LogCapture log;
        Step();
        EXPECT_EQ(manager.GetCount(), 1) << c.type;
        Step(); // the train: not in the game either
        EXPECT_TRUE(log.contains(c.log)) << c.type << ": " << log.text();
        EXPECT_FALSE(manager.IsRunning(c.type)) << c.type;
        EXPECT_EQ(manager.GetCount(), 0) << c.type;
        GSLocalStateManager::SetMaker(c.type, nullptr);
    }
}

TEST_F(LocalStates, ATypeTenRequestWaitsForTheHudsSpeedometerToGo) {
    GSHud::Build();
    // A speedometer archive named but not listed: letting it go takes three polls.
    std::snprintf(g_Hud.GetSpeedo().name, sizeof g_Hud.GetSpeedo().name, "%s", "DIAL1.arc");
    GSLocalStateManager::SetMaker(10, &MakeEvent);
    manager.Enqueue(Message(10, 1));
    Step();
    Step();
    EXPECT_EQ(manager.GetCount(), 1) << "held while the speedometer goes";
    EXPECT_EQ(g_Hud.GetSpeedoStep(), 2);
    Step();
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_STREQ(g_Hud.GetSpeedo().name, "");
    EXPECT_EQ(g_Hud.GetSpeedoStep(), 0);
    GSHud::Destroy();
}

TEST_F(LocalStates, TheDrivingRequestsPauseBlockGoesWithItWhenThereIsNoDrivingState) {
    RaiseBlock(g_BlockPause);
    manager.Enqueue(Message(2, 1));
    Step();
    EXPECT_EQ(g_BlockPause, 0);
}

TEST_F(LocalStates, ARunningTypeIsPrunedAndEndTypeAsksItToLeave) {
    GSLocalStateManager::SetMaker(7, &MakeEvent);
    manager.Enqueue(Message(7, 9));
    Step();
    ASSERT_TRUE(manager.IsRunning(7));
    // The same event again is pruned; another event waits ("New Local").
    manager.Enqueue(Message(7, 9));
    Step();
    EXPECT_EQ(manager.GetCount(), 0);
    manager.Enqueue(Message(7, 10));
    LogCapture log;
    manager.Update();
    EXPECT_TRUE(log.contains(" New  Local "));
    States::BaseState* event = manager.GetRunning(7);
    EXPECT_FALSE(manager.EndType(7)) << "a state of the type runs";
    EXPECT_EQ(manager.GetCount(), 0) << "its queued requests go";
    for (int i = 0; i < 4; ++i) root.Tick();
    EXPECT_EQ(host.GetSubState(7), nullptr) << "the event has left";
    manager.Forget(event, 7);
    EXPECT_FALSE(manager.IsRunning(7));
    EXPECT_TRUE(manager.EndType(7));
}

TEST_F(LocalStates, AFadeIsPushedOnceAndItsPopIsPendingAfterTheStateStarted) {
    GSLocalStateManager::SetMaker(7, &MakeEvent);
    GSLocalMessage m = Message(7, 9);
    m.fade = 1;
    manager.Enqueue(m);
    manager.Update();
    EXPECT_TRUE(manager.IsPopFadePending());
    EXPECT_EQ(manager.GetCount(), 0);
    manager.Update();
    EXPECT_FALSE(manager.IsPopFadePending());
}

TEST_F(LocalStates, ALoadScreenPushedByQueuingIsPoppedTheStepAfterTheFirstOtherStateStarts) {
    GSLocalStateManager::SetMaker(15, &MakeEvent);
    GSLocalMessage forward = Message(12, 4);
    forward.SetPayloadWord(0, 15);
    forward.SetPayloadWord(1, 1);
    manager.Enqueue(forward);
    ASSERT_TRUE(manager.IsLoadScreenPushed());
    manager.Update(); // the forward itself keeps the screen
    EXPECT_TRUE(manager.IsLoadScreenPushed());
    EXPECT_FALSE(manager.IsPopLoadScreenPending());
    manager.Update(); // the summary starts
    EXPECT_TRUE(manager.IsRunning(15));
    EXPECT_TRUE(manager.IsPopLoadScreenPending());
    manager.Update();
    EXPECT_FALSE(manager.IsPopLoadScreenPending());
}

// A police or biker chase asks the hobo encounter to leave only when the hobo has boarded
// (he gets off first and the chase waits); a hobo still waiting by the road stays, and the
// chase starts beside him.
TEST_F(LocalStates, AChaseSendsAwayOnlyAHoboWhoHasBoarded) {
    GSLocalStateManager::SetMaker(7, &MakeHobo);
    GSLocalStateManager::SetMaker(6, &MakeEvent);
    for (const int32_t chaseMode : {11, 12}) {
        for (const bool boarded : {false, true}) {
            SCOPED_TRACE(std::string(chaseMode == 11 ? "police" : "bikers") + (boarded ? ", boarded" : ", waiting"));
            manager.Enqueue(Message(7, 15));
            Step();
            auto* hobo = dynamic_cast<RoadsideHobo*>(manager.GetRunning(7));
            ASSERT_NE(hobo, nullptr);
            if (boarded) hobo->StartEncounter();
            GSLocalMessage chase = Message(6, chaseMode);
            chase.SetPayloadWord(0, chaseMode == 11 ? 1 : 3);
            manager.Enqueue(chase);
            manager.Update();
            EXPECT_EQ(hobo->AskedToLeave(), boarded);
            root.Tick();
            EXPECT_EQ(manager.IsRunning(6), !boarded) << "the chase waits only for a boarded hobo";
            if (!boarded) {
                EXPECT_EQ(host.GetSubState(7), hobo) << "a hobo by the road stays";
            }
            // Both go, ready for the next case (a chase still waiting goes from the queue).
            manager.RemoveType(6);
            manager.EndType(6);
            manager.EndType(7);
            for (int i = 0; i < 6; ++i) root.Tick();
            ASSERT_EQ(host.GetSubState(7), nullptr);
            ASSERT_EQ(host.GetSubState(6), nullptr);
            ASSERT_EQ(manager.GetCount(), 0);
        }
    }
}

// The trading post starts only once the sky has let go of its second bank whole (a few
// polled steps), so that the post's release of the bank's memory finds it gone.
TEST_F(LocalStates, ATradingPostStartsOnlyOnceTheSecondSkyBankIsGone) {
    T_ARCBANK* parent = T_ARCBANK::CreateSubBank("Sky test parent");
    ASSERT_NE(parent, nullptr);
    parent->SetMemoryKind(2);
    ASSERT_TRUE(parent->Allocate(64, 32768, 0));
    SkyBanks::Reset();
    SkyBanks::CreateArcBanks(19, 32768, parent, parent, nullptr);
    ASSERT_NE(SkyBanks::GetBank(1), nullptr);
    GSLocalStateManager::SetMaker(17, &MakeEvent);
    manager.Enqueue(Message(17, 4));
    bool bankThereAtStart = true;
    for (int i = 0; i < 10 && !manager.IsRunning(17); ++i) {
        Step();
        if (manager.IsRunning(17)) bankThereAtStart = SkyBanks::GetBank(1) != nullptr;
    }
    ASSERT_TRUE(manager.IsRunning(17));
    EXPECT_FALSE(bankThereAtStart) << "the second sky bank was still there when the post started";
    EXPECT_EQ(SkyBanks::GetBank(0) != nullptr, true) << "the first stays";
    for (int i = 0; i < 100 && !SkyBanks::ReleaseArcBanks(); ++i) UpdateArchives();
    EXPECT_EQ(SkyBanks::GetBank(0), nullptr);
    SkyBanks::Reset();
    T_ARCBANK::Release(&parent);
}

TEST_F(LocalStates, ATypeElevenRestartResetsTheBlocksAndATypeTwelveOfOneFinishesTheGame) {
    g_BlockPause = 2;
    g_BlockCameraChange = 1;
    g_BlockForceFeedback = 3;
    GSLocalMessage restart = Message(11, 1);
    restart.SetPayloadWord(0, 4);
    manager.Enqueue(restart);
    manager.Update();
    EXPECT_EQ(g_BlockPause + g_BlockCameraChange + g_BlockForceFeedback, 0);
    EXPECT_EQ(host.started, 1);
    GSLocalMessage finish = Message(12, 1);
    finish.SetPayloadWord(0, 1);
    manager.Enqueue(finish);
    EXPECT_FALSE(manager.IsLoadScreenPushed()) << "the finish pushes no load screen";
    manager.Update();
    EXPECT_EQ(host.finished, 1);
    EXPECT_EQ(manager.GetCount(), 0);
}

} // namespace

} // namespace local_state_manager_test
