// The local-state manager over a host state of the test's own: the queue's priority
// order, the duplicate and full-queue rules, the pruning pass, the side effects of
// queuing, the start of a state as the host's sub-state, and requests whose state the
// game does not have (dropped with a log, the type left not running).

#include "Headless.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSLocalStateManager.h"
#include "gameplay/ingame/GSStagedState.h"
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
    int leftRoad = 0, started = 0, finished = 0;
    std::vector<int32_t> released;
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
States::BaseState* MakeNothing(const GSLocalMessage&) { return nullptr; }

struct LocalStates : ::testing::Test {
    void SetUp() override {
        manager.SetHost(&host);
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
