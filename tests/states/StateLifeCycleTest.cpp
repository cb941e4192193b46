// The state base's small operations, the tick's phase order, child passes, the reduced
// tick, leave requests and teardown.

#include <gtest/gtest.h>

#include "Headless.h"
#include "TestStates.h"
#include "states/StateServices.h"

namespace state_life_cycle_test {

using States::BaseState;
using StatesTest::Journal;
using StatesTest::ScriptedState;

namespace {

class LifeCycle : public ::testing::Test {
protected:
    void SetUp() override {
        root.recordControl = false;
        StatesTest::StartRoot(root);
        journal.Clear();
    }
    void TearDown() override { root.Shutdown(); }

    ScriptedState* Make(const char* name) { return new ScriptedState(&journal, name); }

    Journal journal;
    ScriptedState root{&journal, "Root"};
};

int g_ClearInputCalls = 0;
void CountClearInput() { ++g_ClearInputCalls; }

} // namespace

TEST(StateBase, NameLayersInhibitorsAndMinimise) {
    Journal journal;
    ScriptedState s(&journal, "");
    s.SetName("0123456789012345678901234567890"); // 31 characters: refused
    EXPECT_STREQ(s.GetName(), "");
    s.SetName("012345678901234567890123456789"); // 30 characters
    EXPECT_STREQ(s.GetName(), "012345678901234567890123456789");
    s.SetName(nullptr);
    EXPECT_STREQ(s.GetName(), "012345678901234567890123456789");

    EXPECT_EQ(s.GetLayerAt(BaseState::LayerMiddle, 0), 32767u);
    s.SetLayerRange(70000, 80000);
    EXPECT_EQ(s.GetLayerMin(), 65535u);
    EXPECT_EQ(s.GetLayerMax(), 65535u);
    s.SetLayerRange(100, 200);
    EXPECT_EQ(s.GetLayerAt(BaseState::LayerBottom, -5), 100u);
    EXPECT_EQ(s.GetLayerAt(BaseState::LayerTop, 7), 200u);
    EXPECT_EQ(s.GetLayerAt(BaseState::LayerMiddle, 3), 153u);

    // Default flags: control inhibitor set; setting it again records no change.
    EXPECT_TRUE(s.HasFlag(BaseState::ControlInhibitor));
    s.SetControlInhibitor(true);
    EXPECT_FALSE(s.HasFlag(BaseState::ControlInhibitorChanged));
    s.SetControlInhibitor(false);
    EXPECT_TRUE(s.HasFlag(BaseState::ControlInhibitorChanged));
    s.SetDrawInhibitor(false);
    EXPECT_FALSE(s.HasFlag(BaseState::DrawInhibitorChanged));

    // Maximising a state that is not minimised does nothing; minimising twice once.
    s.SetName("S");
    s.SetMinimized(false);
    EXPECT_FALSE(journal.Has("S.OnMaximize"));
    s.SetMinimized(true);
    s.SetMinimized(true);
    EXPECT_EQ(journal.With("S.OnMinimize").size(), 1u);
    EXPECT_TRUE(s.HasFlag(BaseState::Minimising));
}

TEST_F(LifeCycle, PhasesRunInOrderAndAnEndingChildIsDeletedInTheSameTick) {
    ScriptedState* a = Make("A");
    a->recordControl = true;
    root.SpawnState(a, false, false);
    root.Tick();
    // Tick 1: set-up, load, start, first update (child spawned from outside is ticked at once).
    EXPECT_EQ(journal.With("A."),
              (std::vector<std::string>{"A.Setup", "A.Load", "A.Start", "A.Update"}));
    EXPECT_TRUE(journal.Has("Root.OnChildSetup"));
    EXPECT_EQ(a->GetPhase(), BaseState::PhaseRunning);

    journal.Clear();
    a->updateResult = 0;
    root.Tick();
    // Tick 2: Control first, then Update asks to leave; Stop, Unload and Cleanup run in the
    // same tick, and the parent deletes it right after with childResult 0.
    EXPECT_EQ(journal.With("A."), (std::vector<std::string>{"A.Control", "A.Update", "A.Stop", "A.Unload",
                                                            "A.Cleanup", "A.Deleted"}));
    EXPECT_LT(journal.IndexOf("Root.OnChildCleanup"), journal.IndexOf("A.Cleanup"));
    EXPECT_LT(journal.IndexOf("Root.OnChildEnded:A:child"), journal.IndexOf("A.Deleted"));
    EXPECT_EQ(root.GetChild(), nullptr);
    EXPECT_EQ(root.GetChildResult(), 0);
    EXPECT_TRUE(root.HasFlag(BaseState::ChildEnded));
}

TEST_F(LifeCycle, FinalValueAndBusyPolls) {
    // Load busy for two ticks, then the state runs; Unload busy once.
    ScriptedState* a = Make("A");
    a->loadResult = -1;
    a->overrideUnload = true;
    a->unloadResult = -1;
    root.SpawnState(a, false, false);
    root.Tick();
    root.Tick();
    EXPECT_EQ(a->GetPhase(), BaseState::PhaseStarting);
    EXPECT_EQ(journal.With("A.Load").size(), 2u);
    a->loadResult = 0;
    a->updateResult = 7;
    root.Tick();
    EXPECT_EQ(a->GetPhase(), BaseState::PhaseLeaving);
    a->unloadResult = 5;
    EXPECT_EQ(root.Tick(), -1);
    EXPECT_EQ(root.GetChild(), nullptr);
    EXPECT_EQ(root.GetChildResult(), 5); // Unload set a value: it is the final one
}

TEST_F(LifeCycle, ChildSpawnedFromUpdateIsTickedTheSameFrameUnlessDeferred) {
    ScriptedState* a = Make("A");
    root.SpawnState(a, false, false);
    root.Tick();
    for (bool defer : {false, true}) {
        journal.Clear();
        ScriptedState* b = Make(defer ? "Deferred" : "Now");
        a->SetControlInhibitor(false);
        a->onUpdate = [b, defer, spawned = false](ScriptedState* self) mutable {
            if (!spawned) {
                spawned = true;
                self->SpawnState(b, defer, false);
            }
        };
        root.Tick();
        EXPECT_EQ(journal.Has(std::string(b->GetName()) + ".Setup"), !defer) << b->GetName();
        root.Tick();
        EXPECT_TRUE(journal.Has(std::string(b->GetName()) + ".Setup"));
        b->updateResult = 0;
        root.Tick();
        root.Tick();
        EXPECT_EQ(a->GetChild(), nullptr);
    }
}

TEST_F(LifeCycle, QueuedChildReplacesEndedChildAndInputIsClearedBeforeParentUpdates) {
    States::SetClearInputHook(CountClearInput);
    g_ClearInputCalls = 0;
    ScriptedState* a = Make("A");
    root.SpawnState(a, false, false);
    root.Tick();
    ScriptedState* b = Make("B");
    root.SpawnState(b, false, false); // A is asked to leave, B queued
    EXPECT_EQ(root.GetQueuedChild(), b);
    EXPECT_EQ(a->GetPhase(), BaseState::PhaseLeaving);
    journal.Clear();
    root.Tick();
    // A ends and is deleted; B becomes the child and is ticked in the same frame.
    EXPECT_EQ(root.GetChild(), b);
    EXPECT_LT(journal.IndexOf("A.Deleted"), journal.IndexOf("B.Setup"));
    EXPECT_TRUE(journal.Has("B.Update"));
    // The root has a child again, so it does not update; no input is cleared.
    EXPECT_EQ(g_ClearInputCalls, 0);

    // Without a queued child, ChildEnded is set and the input is cleared before the
    // parent's own Update.
    b->updateResult = 0;
    journal.Clear();
    root.Tick();
    EXPECT_EQ(root.GetChild(), nullptr);
    EXPECT_EQ(g_ClearInputCalls, 1);
    EXPECT_LT(journal.IndexOf("B.Deleted"), journal.IndexOf("Root.Update"));
    States::SetClearInputHook(nullptr);
}

TEST_F(LifeCycle, ControlInhibitorGivesSubStatesTheReducedTick) {
    ScriptedState* sub = Make("Sub");
    sub->recordControl = true;
    root.SpawnSubState(1, sub, false, false);
    root.Tick();
    ScriptedState* a = Make("A");
    root.SpawnState(a, false, false);
    root.Tick();
    journal.Clear();
    root.Tick();
    // The root has a child: no root Update, the sub-state gets Control but no Update.
    EXPECT_FALSE(journal.Has("Root.Update"));
    EXPECT_TRUE(journal.Has("Sub.Control"));
    EXPECT_FALSE(journal.Has("Sub.Update"));
    EXPECT_TRUE(journal.Has("A.Update"));
    // Messages are still processed in the reduced tick.
    root.Broadcast("Sub", "hello", 3);
    root.Tick();
    EXPECT_TRUE(journal.Has("Sub.Message:hello:3"));
    // Without the inhibitor both update.
    root.SetControlInhibitor(false);
    journal.Clear();
    root.Tick();
    EXPECT_TRUE(journal.Has("Root.Update"));
    EXPECT_TRUE(journal.Has("Sub.Update"));
}

TEST_F(LifeCycle, LeaveRequestVariants) {
    // A starting state with LeaveWhileStarting leaves at once; without Setup, Stop and
    // Unload are skipped but the parent still gets OnChildCleanup.
    ScriptedState* a = Make("A");
    root.SpawnState(a, false, false);
    a->LeaveState();
    EXPECT_EQ(a->GetPhase(), BaseState::PhaseLeaving);
    root.Tick();
    EXPECT_FALSE(journal.Has("A.Setup"));
    EXPECT_FALSE(journal.Has("A.Stop"));
    EXPECT_FALSE(journal.Has("A.Unload"));
    EXPECT_TRUE(journal.Has("Root.OnChildCleanup"));
    EXPECT_TRUE(journal.Has("A.Deleted"));

    // Without LeaveWhileStarting it only records the request and leaves once loaded,
    // without ever starting.
    journal.Clear();
    ScriptedState* b = Make("B");
    b->startFlags &= ~BaseState::LeaveWhileStarting;
    b->loadResult = -1;
    root.SpawnState(b, false, false);
    root.Tick();
    b->LeaveState();
    EXPECT_EQ(b->GetPhase(), BaseState::PhaseStarting);
    EXPECT_TRUE(b->GetStartFlags() & BaseState::LeaveRequested);
    b->loadResult = 0;
    root.Tick();
    EXPECT_FALSE(journal.Has("B.Start"));
    EXPECT_TRUE(journal.Has("B.Deleted"));

    // CanLeave false keeps a running state.
    ScriptedState* c = Make("C");
    c->canLeave = false;
    root.SpawnState(c, false, false);
    root.Tick();
    c->LeaveState();
    root.Tick();
    EXPECT_EQ(c->GetPhase(), BaseState::PhaseRunning);
    c->canLeave = true;
    c->updateResult = 1;
    root.Tick();
    EXPECT_EQ(root.GetChild(), nullptr);
    EXPECT_EQ(root.GetChildResult(), 1);
}

TEST_F(LifeCycle, LeaveOnRootReachesEveryStateButTheRootStays) {
    ScriptedState* a = Make("A");
    ScriptedState* sub = Make("Sub");
    root.SpawnState(a, false, false);
    root.SpawnSubState(2, sub, false, false);
    root.Tick();
    ScriptedState* grand = Make("Grand");
    a->SpawnState(grand, false, false);
    root.Tick();
    root.LeaveState();
    EXPECT_EQ(root.GetPhase(), BaseState::PhaseRunning);
    EXPECT_EQ(a->GetPhase(), BaseState::PhaseLeaving);
    EXPECT_EQ(grand->GetPhase(), BaseState::PhaseLeaving);
    EXPECT_EQ(sub->GetPhase(), BaseState::PhaseLeaving);
    root.Tick();
    root.Tick();
    EXPECT_EQ(root.GetChild(), nullptr);
    EXPECT_EQ(root.GetSubStateCount(), 0);
    EXPECT_EQ(journal.deleted, 3);
    // A's last tick returned -1 (no value of its own): the parent receives 0.
    EXPECT_EQ(root.GetChildResult(), 0);
    // The parent waited for its child before stopping.
    EXPECT_LT(journal.IndexOf("Grand.Cleanup"), journal.IndexOf("A.Stop"));
}

TEST_F(LifeCycle, KillChildStateAndDiscardPendingStates) {
    ScriptedState* a = Make("A");
    root.SpawnState(a, false, false);
    root.Tick();
    ScriptedState* queued = Make("Queued");
    root.keepChildOnSpawn = true;
    root.SpawnState(queued, false, false);
    root.keepChildOnSpawn = false;
    EXPECT_EQ(a->GetPhase(), BaseState::PhaseRunning); // kept
    ScriptedState* cascade = Make("Cascade");
    root.SetCascadeChild(cascade, false);
    journal.Clear();
    root.KillChildState();
    EXPECT_EQ(journal.IndexOf("Queued.Deleted"), 0);
    EXPECT_LT(journal.IndexOf("Cascade.Deleted"), journal.IndexOf("A.Deleted"));
    EXPECT_TRUE(journal.Has("A.Cleanup")); // it had set up: teardown cleans it up
    EXPECT_EQ(root.GetChild(), nullptr);
    EXPECT_EQ(root.GetQueuedChild(), nullptr);
    EXPECT_FALSE(root.DiscardPendingStates());

    // A starting state's cascade child and cascaded sub-states are pending states.
    ScriptedState* parent = Make("Parent");
    parent->loadResult = -1;
    root.SpawnState(parent, false, false);
    root.Tick();
    parent->SpawnState(Make("C1"), false, false);
    parent->SpawnSubState(4, Make("S1"), false, false);
    EXPECT_NE(parent->GetCascadeChild(), nullptr);
    EXPECT_NE(parent->GetCascadedSubStateSlot(0), nullptr);
    EXPECT_TRUE(parent->DiscardPendingStates());
    EXPECT_TRUE(journal.Has("C1.Deleted"));
    EXPECT_TRUE(journal.Has("S1.Deleted"));
    EXPECT_FALSE(parent->DiscardPendingStates());
}

TEST_F(LifeCycle, CascadeChildAndSubStatesStartWithTheParent) {
    ScriptedState* parent = Make("Parent");
    parent->loadResult = -1;
    root.SpawnState(parent, false, false);
    root.Tick();
    parent->SpawnState(Make("Kid"), false, false);
    parent->SpawnState(Make("Kid2"), false, false); // a second cascade child is deleted
    EXPECT_TRUE(journal.Has("Kid2.Deleted"));
    parent->CascadeSubState(3, Make("Side"));
    parent->SetControlInhibitor(false); // so that the sub-state is not held back by the child
    journal.Clear();
    parent->loadResult = 0;
    root.Tick();
    // The cascade child and the cascaded sub-state run in the frame the parent starts.
    ASSERT_NE(parent->GetChild(), nullptr);
    EXPECT_STREQ(parent->GetChild()->GetName(), "Kid");
    ASSERT_NE(parent->GetSubState(3), nullptr);
    EXPECT_TRUE(journal.Has("Kid.Setup"));
    EXPECT_TRUE(journal.Has("Side.Setup"));
}

TEST_F(LifeCycle, SubStateEndsAndTheWaitingOneRunsInTheSameFrame) {
    ScriptedState* first = Make("First");
    root.SpawnSubState(5, first, false, false);
    root.Tick();
    ScriptedState* second = Make("Second");
    root.SpawnSubState(5, second, false, false); // waits; First is asked to leave
    EXPECT_EQ(root.GetWaitingSubStateSlot(0), second);
    EXPECT_EQ(first->GetPhase(), BaseState::PhaseLeaving);
    journal.Clear();
    root.Tick();
    EXPECT_TRUE(journal.Has("Root.OnChildEnded:First:sub"));
    EXPECT_LT(journal.IndexOf("First.Deleted"), journal.IndexOf("Second.Setup"));
    EXPECT_EQ(root.GetSubState(5), second);
    EXPECT_EQ(root.GetSubStateSlot(7), second); // the highest free slot
    EXPECT_EQ(root.GetSubStateCount(), 1);
    EXPECT_EQ(journal.With("Second.Setup").size(), 1u);
}

TEST_F(LifeCycle, ExcessiveControlInhibitorChangesAreLogged) {
    ScriptedState* a = Make("Flipper");
    root.SpawnState(a, false, false);
    LogCapture log;
    bool on = true; // the default
    for (int i = 0; i < 31; ++i) {
        a->SetControlInhibitor(on = !on);
        root.Tick();
    }
    EXPECT_FALSE(log.contains("Exccessive calls to contol inhibitor for Flipper"));
    a->SetControlInhibitor(on = !on);
    root.Tick();
    EXPECT_TRUE(log.contains("STATE WARNING : Exccessive calls to contol inhibitor for Flipper\n"));
}

TEST_F(LifeCycle, TimerCountsByStepTimeAndResetsOnPhaseChange) {
    float step = 0.25f;
    States::SetStepTimeSource(&step);
    ScriptedState* a = Make("A");
    a->loadResult = -1;
    root.SpawnState(a, false, false);
    root.Tick();
    root.Tick();
    EXPECT_FLOAT_EQ(a->GetTimer(), 0.5f);
    a->loadResult = 0;
    root.Tick(); // starts: the timer is reset at the phase change
    EXPECT_FLOAT_EQ(a->GetTimer(), 0.0f);
    root.Tick();
    EXPECT_FLOAT_EQ(a->GetTimer(), 0.25f);
    States::SetStepTimeSource(nullptr);
}

TEST_F(LifeCycle, ThePausedFlagHoldsOnlyPausableTimers) {
    float step = 0.25f;
    States::SetStepTimeSource(&step);
    ScriptedState* pausable = Make("Pausable");
    ScriptedState* plain = Make("Plain");
    pausable->loadResult = -1;
    plain->loadResult = -1;
    pausable->SetTimerPausable(true);
    root.SpawnSubState(1, pausable, false, false);
    root.SpawnSubState(2, plain, false, false);
    root.Tick();
    States::SetTimersPaused(true);
    root.Tick();
    root.Tick();
    States::SetTimersPaused(false);
    root.Tick();
    EXPECT_FLOAT_EQ(pausable->GetTimer(), 0.5f);
    EXPECT_FLOAT_EQ(plain->GetTimer(), 1.0f);
    States::SetStepTimeSource(nullptr);
}

TEST_F(LifeCycle, KeepChildOnSpawnIsTheParentsChoice) {
    // Set on the child itself, the flag speaks only for the child's own children: the
    // child still leaves when its parent spawns another.
    ScriptedState* a = Make("A");
    root.SpawnState(a, false, false);
    root.Tick();
    a->keepChildOnSpawn = true;
    ScriptedState* b = Make("B");
    root.SpawnState(b, false, false);
    EXPECT_EQ(a->GetPhase(), BaseState::PhaseLeaving);
    EXPECT_EQ(root.GetQueuedChild(), b);
    for (int i = 0; i < 8 && root.GetChild() != b; ++i) {
        root.Tick();
    }
    ASSERT_EQ(root.GetChild(), b);

    // Set on the parent, the running child stays while the new one waits in the queue.
    root.keepChildOnSpawn = true;
    ScriptedState* c = Make("C");
    root.SpawnState(c, false, false);
    EXPECT_EQ(b->GetPhase(), BaseState::PhaseRunning);
    EXPECT_EQ(root.GetQueuedChild(), c);
    root.keepChildOnSpawn = false;
}

TEST_F(LifeCycle, GetSubStatePrefersTheLowestPhaseThenTheLowestSlot) {
    // Three running sub-states, all given id 3 afterwards.
    ScriptedState* made[3] = {Make("A"), Make("B"), Make("C")};
    root.SpawnSubState(1, made[0], false, false);
    root.SpawnSubState(2, made[1], false, false);
    root.SpawnSubState(4, made[2], false, false);
    root.Tick();
    std::vector<ScriptedState*> bySlot; // lowest slot first
    for (int slot = 0; slot < 8; ++slot) {
        for (ScriptedState* s : made) {
            if (root.GetSubStateSlot(slot) == s) {
                bySlot.push_back(s);
                s->subStateId = 3;
            }
        }
    }
    ASSERT_EQ(bySlot.size(), 3u);
    // All running: the lowest slot.
    EXPECT_EQ(root.GetSubState(3), bySlot[0]);
    bySlot[0]->LeaveState();
    ASSERT_EQ(bySlot[0]->GetPhase(), BaseState::PhaseLeaving);
    EXPECT_EQ(root.GetSubState(3), bySlot[1]);
    // A fourth, still starting, comes before the running ones.
    ScriptedState* d = Make("D");
    root.SpawnSubState(9, d, false, false);
    ASSERT_EQ(d->GetPhase(), BaseState::PhaseStarting);
    d->subStateId = 3;
    EXPECT_EQ(root.GetSubState(3), d);
    EXPECT_EQ(root.GetSubState(9), nullptr);
}

} // namespace state_life_cycle_test
