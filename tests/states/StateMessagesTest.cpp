// Messages (queue, priorities, broadcast by name, the route cache, the engine's own
// texts) and spawning (children, queued children, sub-states, refusals).

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Headless.h"
#include "TestStates.h"

namespace state_messages_test {

using States::BaseState;
using States::GSMessage;
using StatesTest::Journal;
using StatesTest::ScriptedState;

namespace {

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        StatesTest::StartRoot(root);
        journal.Clear();
    }
    void TearDown() override { root.Shutdown(); }

    ScriptedState* Make(const char* name) { return new ScriptedState(&journal, name); }
    // Spawns a running child of the root.
    ScriptedState* RunningChild(const char* name) {
        ScriptedState* s = Make(name);
        root.SpawnState(s, false, false);
        root.Tick();
        journal.Clear();
        return s;
    }

    Journal journal;
    ScriptedState root{&journal, "Root"};
};

} // namespace

TEST_F(Messages, FullQueueDropsTheNewMessage) {
    ScriptedState* a = RunningChild("A");
    LogCapture log;
    for (int i = 0; i < 33; ++i) {
        EXPECT_EQ(root.Broadcast("A", "m", i), i < 32) << i;
    }
    EXPECT_TRUE(log.contains("STATE WARNING : dropped message on A, to many messages\n"));
    EXPECT_EQ(a->CountPendingMessages(), 32);
    root.Tick();
    auto handled = journal.With("A.Message:");
    ASSERT_EQ(handled.size(), 32u);
    EXPECT_EQ(handled.front(), "A.Message:m:0");
    EXPECT_EQ(handled.back(), "A.Message:m:31");
    EXPECT_EQ(a->CountPendingMessages(), 0);
}

TEST_F(Messages, PriorityOrderAndDroppedPriorities) {
    ScriptedState* a = RunningChild("A");
    a->priorityOf = [](GSMessage* m) {
        m->priority = static_cast<int8_t>(strcmp(m->text, "urgent") == 0 ? 1 : strcmp(m->text, "drop") == 0 ? -1 : 0);
    };
    for (const char* text : {"first", "drop", "second", "urgent", "third"}) {
        root.Broadcast("A", text, 0);
    }
    root.Tick();
    EXPECT_EQ(journal.With("A.Message:"),
              (std::vector<std::string>{"A.Message:urgent:0", "A.Message:first:0", "A.Message:second:0",
                                        "A.Message:third:0"}));
    root.Tick();
    EXPECT_EQ(journal.With("A.Message:").size(), 4u); // the dropped one never comes
}

TEST_F(Messages, AMessageAStateSendsItselfWhileHandlingOneArrivesAfterIt) {
    // The first slot's handler drops the rest of the queue and then sends one to the same
    // state, which takes the slot just handled: it is kept for the next pass, not cleared
    // with the handled one.
    ScriptedState* a = RunningChild("A");
    a->onMessage = [](ScriptedState* self, GSMessage* m) {
        if (strcmp(m->text, "press") != 0) return;
        self->ClearMessages();
        self->Broadcast("A", "again", 7);
    };
    root.Broadcast("A", "press", 0);
    root.Tick();
    root.Tick();
    EXPECT_EQ(journal.With("A.Message:"), (std::vector<std::string>{"A.Message:press:0", "A.Message:again:7"}));
    EXPECT_EQ(a->CountPendingMessages(), 0);
}

TEST_F(Messages, BroadcastReachesTheWholeTreeByNameAndTheEngineTextsAct) {
    ScriptedState* a = RunningChild("A");
    ScriptedState* side = Make("Side");
    a->SpawnSubState(1, side, false, false);
    ScriptedState* deep = Make("Deep");
    a->SpawnState(deep, false, false);
    root.Tick();
    journal.Clear();

    // From the deepest state the walk goes up and across.
    EXPECT_TRUE(deep->Broadcast("Side", "hi", 1));
    EXPECT_EQ(side->CountPendingMessages(), 1);
    EXPECT_FALSE(deep->Broadcast("Nobody", "hi", 1));
    // A null name reaches everyone, the sender included.
    EXPECT_TRUE(side->Broadcast(nullptr, "all", 2));
    for (BaseState* s : {static_cast<BaseState*>(&root), static_cast<BaseState*>(a), static_cast<BaseState*>(side),
                         static_cast<BaseState*>(deep)}) {
        EXPECT_GE(s->CountPendingMessages(), 1) << s->GetName();
    }
    EXPECT_EQ(side->GetMessageSlot(1).sender, side);
    EXPECT_EQ(side->GetMessageSlot(1).code, -1);
    EXPECT_FALSE(root.Broadcast("A", static_cast<GSMessage*>(nullptr)));
    root.Tick();
    root.ClearMessages();

    // The engine's own texts.
    root.Broadcast("Deep", "ST_LeaveState", 0);
    root.Tick();
    EXPECT_TRUE(journal.Has("Deep.Deleted"));
    root.Broadcast("A", "ST_Minimize", 0);
    root.Tick();
    EXPECT_TRUE(a->HasFlag(BaseState::Minimised));
    EXPECT_LT(journal.IndexOf("A.OnMinimize"), journal.IndexOf("A.OnMinimized"));
    root.Broadcast("A", "ST_Maximize", 0);
    root.Tick();
    EXPECT_FALSE(a->HasFlag(BaseState::Minimised));
    EXPECT_TRUE(journal.Has("A.OnMaximized"));
}

TEST_F(Messages, RouteCacheRemembersTheFirstReceiverAndForgetsDeletedStates) {
    root.SetControlInhibitor(false); // sub-states run fully beside the child
    ScriptedState* twinChild = RunningChild("Twin");
    ScriptedState* twinSub = Make("Twin");
    root.SpawnSubState(3, twinSub, false, false);
    root.Tick();

    EXPECT_TRUE(root.Broadcast("Twin", "ping", 1));
    EXPECT_EQ(twinSub->CountPendingMessages(), 1);
    EXPECT_EQ(twinChild->CountPendingMessages(), 1);
    // The entries are written in the order 0, 3, 2, 1.
    EXPECT_EQ(root.GetRoute(0).target, twinSub);
    EXPECT_EQ(root.GetRoute(3).target, twinChild);
    EXPECT_FALSE(root.GetRoute(2).valid);

    // The same broadcast again goes only to the remembered state.
    EXPECT_TRUE(root.Broadcast("Twin", "ping", 1));
    EXPECT_EQ(twinSub->CountPendingMessages(), 2);
    EXPECT_EQ(twinChild->CountPendingMessages(), 1);
    // A different value walks the tree again.
    EXPECT_TRUE(root.Broadcast("Twin", "ping", 2));
    EXPECT_EQ(twinChild->CountPendingMessages(), 2);

    // When the remembered state is gone, its entries are invalid and the walk finds the other.
    twinSub->LeaveState();
    root.Tick();
    ASSERT_EQ(root.GetSubState(3), nullptr);
    for (int i = 0; i < BaseState::RouteSlots; ++i) {
        EXPECT_TRUE(!root.GetRoute(i).valid || root.GetRoute(i).target == twinChild) << i;
    }
    int before = twinChild->CountPendingMessages();
    EXPECT_TRUE(root.Broadcast("Twin", "ping", 1));
    EXPECT_EQ(twinChild->CountPendingMessages(), before + 1);
}

TEST_F(Messages, SenderOfAPendingMessageIsClearedWhenTheSenderGoes) {
    ScriptedState* a = RunningChild("A");
    a->Broadcast("Root", "bye", 0);
    ASSERT_EQ(root.GetMessageSlot(0).sender, a);
    root.KillChildState();
    EXPECT_EQ(root.GetMessageSlot(0).sender, nullptr);
    EXPECT_TRUE(root.GetMessageSlot(0).pending);
}

TEST_F(Messages, LongTextsAreCutAndMessageFormsFillTheirFields) {
    ScriptedState* a = RunningChild("A");
    root.Broadcast("A", "0123456789012345678901234567890123456789", 5);
    EXPECT_STREQ(a->GetMessageSlot(0).text, "0123456789012345678901234567890");
    root.Broadcast("A", 259, 4);
    EXPECT_STREQ(a->GetMessageSlot(1).text, "");
    EXPECT_EQ(a->GetMessageSlot(1).code, 259);
    EXPECT_EQ(a->GetMessageSlot(1).value, 4);
    root.Broadcast("A", "EXIT:QUITGAME:Y", 7, 8);
    EXPECT_EQ(a->GetMessageSlot(2).code, 7);
    EXPECT_EQ(a->GetMessageSlot(2).value, 8);
}

TEST_F(Messages, SpawningQueuesAndReplacesChildren) {
    ScriptedState* a = RunningChild("A");
    ScriptedState* b = Make("B");
    ScriptedState* c = Make("C");
    a->canLeave = false; // keeps A until the test lets it go
    root.SpawnState(b, false, false);
    EXPECT_EQ(root.GetQueuedChild(), b);
    LogCapture log;
    root.SpawnState(c, false, true);
    EXPECT_TRUE(log.contains("STATE WARNING Attempted to spawn 2 states on Root\n"));
    EXPECT_TRUE(journal.Has("B.Deleted"));
    EXPECT_EQ(root.GetQueuedChild(), c);
    EXPECT_TRUE(journal.Has("Root.OnMinimize")); // minimise requested with the spawn
    a->canLeave = true;
    a->LeaveState();
    root.Tick();
    EXPECT_EQ(root.GetChild(), c);
    EXPECT_EQ(c->GetParent(), &root);

    // A null state asks the current child to leave.
    root.SpawnState(nullptr, false, false);
    EXPECT_EQ(c->GetPhase(), BaseState::PhaseLeaving);

    // The same state handed over twice is not adopted a second time.
    root.SpawnState(c, false, false);
    EXPECT_EQ(root.GetQueuedChild(), nullptr);
    root.Tick();
    EXPECT_EQ(root.GetChild(), nullptr);
}

TEST_F(Messages, RefusedStatesAreDeletedByTheEngine) {
    LogCapture log;
    // Nine sub-states: the ninth finds no slot.
    for (int id = 0; id < 9; ++id) {
        root.SpawnSubState(id, Make(("Sub" + std::to_string(id)).c_str()), false, false);
    }
    EXPECT_EQ(root.GetSubStateCount(), 8);
    EXPECT_TRUE(log.contains("STATE WARNING Failed to spawn sub-state on Root\n"));
    EXPECT_TRUE(journal.Has("Sub8.Deleted"));

    // A second sub-state under an id in use waits; a third under that id replaces the
    // waiting one.
    root.SpawnSubState(0, Make("Wait0"), false, false);
    root.SpawnSubState(0, Make("Wait0b"), false, false);
    EXPECT_TRUE(log.contains("STATE WARNING Attempted to spawn 2 sub-states on Root ---- oldest deleted\n"));
    EXPECT_TRUE(journal.Has("Wait0.Deleted"));

    // A leaving parent adopts nothing.
    ScriptedState* leaving = RunningChild("Leaving");
    leaving->canLeave = true;
    ScriptedState* holder = Make("Holder");
    leaving->SpawnState(holder, false, false);
    leaving->LeaveState();
    ASSERT_EQ(leaving->GetPhase(), BaseState::PhaseLeaving);
    leaving->SpawnState(Make("Late"), false, false);
    leaving->SpawnSubState(1, Make("LateSub"), false, false);
    EXPECT_TRUE(journal.Has("Late.Deleted"));
    EXPECT_TRUE(journal.Has("LateSub.Deleted"));
    EXPECT_EQ(leaving->GetQueuedChild(), nullptr);
    EXPECT_EQ(leaving->GetSubStateCount(), 0);

    // A cascaded sub-state under an id that is already cascaded.
    ScriptedState starting(&journal, "Starting");
    starting.CascadeSubState(2, Make("C1"));
    starting.CascadeSubState(2, Make("C2"));
    EXPECT_TRUE(log.contains("STATE WARNING Failed to cascade spawn sub-state on Starting\n"));
    EXPECT_TRUE(journal.Has("C2.Deleted"));
    EXPECT_FALSE(journal.Has("C1.Deleted"));
    starting.Shutdown();
    EXPECT_TRUE(journal.Has("C1.Deleted"));

    // Null states are logged and nothing happens.
    root.SpawnSubState(1, nullptr, false, false);
    EXPECT_TRUE(log.contains("Null pointer passed to 'SpawnSubState' : possible allocation failure in Root"));
}

TEST_F(Messages, ExclusiveSubStateAndLookupById) {
    ScriptedState* a = Make("A");
    ScriptedState* b = Make("B");
    root.SpawnSubState(1, a, false, false);
    root.SpawnSubState(2, b, false, false);
    root.Tick();
    ScriptedState* a2 = Make("A2");
    root.SpawnSubState(1, a2, false, false); // waits for A
    ScriptedState* only = Make("Only");
    root.SpawnSubState(3, only, false, true); // exclusive: the others leave, waiting ones go
    EXPECT_EQ(a->GetPhase(), BaseState::PhaseLeaving);
    EXPECT_EQ(b->GetPhase(), BaseState::PhaseLeaving);
    EXPECT_TRUE(journal.Has("A2.Deleted"));
    EXPECT_EQ(root.GetSubState(3), only);
    root.Tick();
    EXPECT_EQ(root.GetSubStateCount(), 1);
    EXPECT_EQ(root.GetSubState(1), nullptr);

    // Among sub-states of one id the one in the lowest phase is found.
    ScriptedState* starting = Make("Starting");
    starting->loadResult = -1;
    root.SpawnStateWithId(9, Make("Kid"), false, false);
    EXPECT_EQ(root.GetChild()->GetSubStateId(), 9);
    root.KillChildState();
    root.SpawnSubState(4, starting, false, false);
    EXPECT_EQ(root.GetSubState(4), starting);
}

} // namespace state_messages_test
