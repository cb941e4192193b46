// The stage machine: validation and its report, event posting priorities, applying
// events, and how the tick, the leave request and the draw pass use the machine.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Headless.h"
#include "TestStates.h"

namespace stage_machine_test {

using States::BaseState;
using States::GSStage;
using StatesTest::Journal;
using StatesTest::ScriptedState;

namespace {

// Logs the calls made on a stage into the same journal as the state that owns it, so a test can
// compare the order of stage and state calls. Entries read "stage:Play.Enter". The journal is
// borrowed and has to outlive the stage.
class RecordingStage : public GSStage {
public:
    explicit RecordingStage(Journal* journal) : m_Journal(journal) {}
    void Update() override { Add("Update"); }
    void Draw() override { Add("Draw"); }
    void OnLeaveRequested() override { Add("OnLeaveRequested"); }
    void Enter() override { Add("Enter"); }

private:
    void Add(const char* what) { m_Journal->Add(std::string("stage:") + GetName() + "." + what); }
    Journal* m_Journal;
};

// The position is the slot number, so in the tests built on Staged, Intro is 0, Play 1, Outro 2
// and Done 3.
const char* const kStageNames[] = {"Intro", "Play", "Outro", "Done", "Extra", "S5", "S6", "S7"};

// A state with a machine of `count` stages (at most 8), built while it is starting.
struct Staged {
    // Declared first because the state and the stages keep its address; it is therefore also
    // destroyed last.
    Journal journal;
    ScriptedState state{&journal, "Staged"};
    std::vector<std::unique_ptr<RecordingStage>> stages;

    // Fills the slots but adds no transitions, exit or initial stage. The machine is not valid
    // until a test adds them and calls SetInitialStage.
    explicit Staged(int count) {
        state.CreateMachine(static_cast<uint8_t>(count));
        for (int i = 0; i < count; ++i) {
            stages.push_back(std::make_unique<RecordingStage>(&journal));
            state.AddStage(static_cast<uint8_t>(i), kStageNames[i], stages.back().get());
        }
    }
    // Members are destroyed in reverse order, which puts the stages before the state. Shutting the
    // state down here happens while the stages it points to still exist.
    ~Staged() { state.Shutdown(); }
    // Intro -1-> Play -2-> Outro, leave event 9 takes Play to Done (exit).
    void BuildLinear() {
        // The arguments are source slot, target slot, event and priority, where a lower number is
        // more urgent. The leave event has 0 against 5 for the others.
        state.AddTransition(0, 1, 1, 5);
        state.AddTransition(1, 2, 2, 5);
        // This link makes Done two steps from Intro, 0 to 1 to 3, instead of the three through
        // Outro. The "linear" case looks for that shorter distance in the report.
        state.AddTransition(1, 3, 9, 0);
        state.AddTransition(2, 3, 3, 5);
        state.SetExitStage(3);
        state.SetLeaveRequestEvent(9);
        // Has to come last: this call checks the machine and writes the report, so it must find
        // the transitions, exit and leave event already in place.
        state.SetInitialStage(0);
    }
};

} // namespace

// Each case builds a fresh machine of four stages and, apart from the valid ones, breaks a single
// rule, so that the verdict and the report line can be traced to it.
TEST(StageMachine, ValidationCases) {
    struct Case {
        const char* what;
        void (*build)(Staged&);
        bool valid;
        // Null when no report is expected, which also skips the checks of the verdict and the
        // heading.
        const char* reportLine;
    };
    const Case cases[] = {
        {"linear", [](Staged& s) { s.BuildLinear(); }, true, "Exit stage \"Done\" is 2 steps from the initial state\n"},
        {"no initial stage",
         [](Staged& s) {
             s.state.AddTransition(0, 1, 1, 0);
             s.state.SetExitStage(1);
             s.state.SetInitialStage(200); // refused: no report, stays invalid
         },
         false, nullptr},
        {"leave event without a transition",
         [](Staged& s) {
             // The chain 0, 1, 2, 3 is complete and ends in an exit, so event 77 is the only thing
             // that can make this machine invalid.
             s.state.AddTransition(0, 1, 1, 0);
             s.state.AddTransition(1, 2, 2, 0);
             s.state.AddTransition(2, 3, 3, 0);
             s.state.SetExitStage(3);
             s.state.SetLeaveRequestEvent(77);
             s.state.SetInitialStage(0);
         },
         false, "LeaveRequestEvent 77 does not corespond to any existing Transitions\n"},
        {"no exit",
         [](Staged& s) {
             // Every stage can be reached, but none is marked as an exit.
             s.state.AddTransition(0, 1, 1, 0);
             s.state.AddTransition(1, 2, 2, 0);
             s.state.AddTransition(2, 3, 3, 0);
             s.state.SetInitialStage(0);
         },
         false, "-O- CRITICAL     - There are no exit paths\n"},
        {"unreachable stage",
         [](Staged& s) {
             // Play is entered only from Outro, and nothing leads to Outro. Done is one step from
             // Intro, so the missing exit path of the previous case plays no part here.
             s.state.AddTransition(0, 3, 1, 0);
             s.state.AddTransition(2, 1, 2, 0);
             s.state.SetExitStage(3);
             s.state.SetInitialStage(0);
         },
         false, "No path exists from initial stage to stage \"Play\"\n"},
        {"reached through a default target",
         [](Staged& s) {
             s.state.AddTransition(0, 1, 1, 0);
             s.state.AddTransition(1, 3, 2, 0);
             // No transition leads to Outro; only this default of Play does. Defaults therefore
             // count as links in the search, which gives 0 to 1 to 2, two steps.
             s.state.SetStageDefault(1, 2);
             s.state.SetExitStage(3);
             s.state.SetInitialStage(0);
         },
         true, "Stage      \"Outro\" is 2 steps from the initial state\n"},
    };
    for (const Case& c : cases) {
        // Made before the machine, so it catches the whole build, and made anew per case, so an
        // earlier case's report can't satisfy a later check.
        LogCapture log;
        Staged s(4);
        c.build(s);
        EXPECT_EQ(s.state.IsMachineValid(), c.valid) << c.what;
        if (c.reportLine) {
            EXPECT_TRUE(log.contains(c.reportLine)) << c.what << "\n" << log.text();
            EXPECT_TRUE(log.contains(c.valid ? "\nMACHINE IS VALID\n" : "\nMACHINE IS INVALID\n")) << c.what;
            EXPECT_TRUE(log.contains("Staged : Internal State Machine Report\n")) << c.what;
        }
    }
}

// The link from 0 to 2 gives a real path to the exit, which leaves the link to the empty slot 1 as
// the reason for the verdict.
TEST(StageMachine, TransitionToAnEmptySlotMakesTheMachineInvalid) {
    LogCapture log;
    Journal journal;
    ScriptedState state(&journal, "Gap");
    RecordingStage a(&journal), b(&journal);
    state.CreateMachine(3);
    state.AddStage(0, "A", &a);
    state.AddStage(2, "B", &b);
    state.AddTransition(0, 2, 1, 0);
    state.AddTransition(0, 1, 2, 0); // slot 1 holds no stage
    state.SetExitStage(2);
    state.SetInitialStage(0);
    EXPECT_FALSE(state.IsMachineValid());
    EXPECT_TRUE(log.contains("Transition for event 2 goes to non-existant stage 1\n"));
    state.Shutdown();
}

// Shows that a large number of events brings a warning about the cost but doesn't cut the check
// short. If checking stopped after 1024 events, the chain to the exit could be missed and the
// machine wrongly called invalid.
TEST(StageMachine, EveryDistinctEventIsCheckedHoweverManyThereAre) {
    // 50 stages in a chain (event 5000 + i from stage i to i + 1); every backward or
    // self transition carries an event of its own, more than 1024 of them, and they come
    // before the chain's last link in the table.
    Journal journal;
    ScriptedState state(&journal, "Wide");
    const int n = 50;
    std::vector<std::unique_ptr<RecordingStage>> stages;
    // Sized up front and not resized later, so the c_str pointers given to AddStage hold until the
    // test ends.
    std::vector<std::string> names(n);
    state.CreateMachine(n);
    for (int i = 0; i < n; ++i) {
        names[i] = std::string("S").append(std::to_string(i));
        stages.push_back(std::make_unique<RecordingStage>(&journal));
        ASSERT_TRUE(state.AddStage(static_cast<uint8_t>(i), names[i].c_str(), stages.back().get()));
    }
    // Stage i contributes i + 1 links, so the loops add 1 + 2 + ... + 50 = 1275 events, numbered
    // 10000 to 11274 and clear of the chain's 5000 to 5048.
    int fillers = 0;
    for (int from = 0; from < n; ++from) {
        for (int to = 0; to <= from; ++to) {
            state.AddTransition(static_cast<uint8_t>(from), static_cast<uint8_t>(to),
                                static_cast<uint16_t>(10000 + fillers++), 0);
        }
    }
    for (int i = 0; i + 1 < n; ++i) {
        state.AddTransition(static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1), static_cast<uint16_t>(5000 + i), 0);
    }
    state.SetExitStage(n - 1);
    // Capturing starts after the build, so the text comes from the check that SetInitialStage
    // runs.
    LogCapture log;
    state.SetInitialStage(0);
    EXPECT_GT(fillers, 1024);
    EXPECT_TRUE(state.IsMachineValid());
    // The filler links lead only backward or to the same stage and can't shorten the way, so the
    // exit stays 49 links off.
    EXPECT_TRUE(log.contains("Exit stage \"S49\" is 49 steps from the initial state\n"));
    // The warning comes together with a valid verdict: it is advice, not a failure.
    EXPECT_TRUE(log.contains("too inefficient to check properly"));
    state.Shutdown();
}

// A refused call must leave things as they were: the count stays 0 after bad sizes, and slot 0 is
// still free after the bad AddStage calls. Of the sizes tried, 0 and 255 are refused and 2 is
// accepted.
TEST(StageMachine, SetUpIsRefusedOutsideItsLimits) {
    Journal journal;
    ScriptedState state(&journal, "Limits");
    state.CreateMachine(0);
    EXPECT_EQ(state.GetStageCount(), 0);
    state.CreateMachine(255);
    EXPECT_EQ(state.GetStageCount(), 0);
    RecordingStage a(&journal);
    EXPECT_FALSE(state.AddStage(0, "A", &a)); // no machine yet
    state.CreateMachine(2);
    // Slots run from 0, so 2 is one past the end of a machine of two.
    EXPECT_FALSE(state.AddStage(2, "A", &a));
    EXPECT_FALSE(state.AddStage(0, nullptr, &a));
    EXPECT_FALSE(state.AddStage(0, "A", nullptr));
    EXPECT_TRUE(state.AddStage(0, "A", &a));
    EXPECT_FALSE(state.AddStage(0, "A", &a)); // slot in use
    // The accepted call ties the stage to its state and slot, which is where the stage gets its
    // owner and index from.
    EXPECT_EQ(a.GetOwner(), &state);
    EXPECT_EQ(a.GetIndex(), 0);
    state.Shutdown();
}

// First looks up transitions that share a source and event, then posts events of differing
// priority. The machine holds one pending event, so posting a second either replaces the first or
// is dropped.
TEST(StageMachine, LowestTargetWinsAndPostingFollowsPriorities) {
    Staged s(8);
    // Target 5 is added before 3 with the same event and priority, so the lookup must pick by
    // target number and not by order of adding.
    s.state.AddTransition(2, 5, 7, 3);
    s.state.AddTransition(2, 3, 7, 3);
    EXPECT_EQ(s.state.FindTransition(2, 7)->target, 3);
    // 65535 is the value GetPendingEvent gives when nothing is pending, so it can't serve as an
    // event; stage 9 lies outside the eight slots. Both lookups give null.
    EXPECT_EQ(s.state.FindTransition(2, 65535), nullptr);
    EXPECT_EQ(s.state.FindTransition(9, 7), nullptr);

    // Stage 0: event 4 (priority 2) to 1, event 9 (priority 1) to 2, event 6 (priority 2) to 3.
    Staged m(4);
    m.state.AddTransition(0, 1, 4, 2);
    m.state.AddTransition(0, 2, 9, 1);
    m.state.AddTransition(0, 3, 6, 2);
    // Events 11 and 12 lead back to Intro, so that the test can return there and post from it
    // again.
    m.state.AddTransition(1, 0, 11, 0);
    m.state.AddTransition(2, 0, 12, 0);
    m.state.SetLeaveRequestEvent(6);
    m.state.SetExitStage(3);
    m.state.SetInitialStage(0);
    ASSERT_TRUE(m.state.IsMachineValid());

    EXPECT_TRUE(m.state.SpawnEvent(4));
    // The result doesn't say whether the event was taken: false comes back here, where 9 replaces
    // 4, and also below, where 4 is dropped. The pending event has to be read to tell them apart.
    EXPECT_FALSE(m.state.SpawnEvent(9)); // replaces: lower priority number
    EXPECT_EQ(m.state.GetPendingEvent(), 9);
    m.state.ApplyEvent();
    EXPECT_EQ(m.state.GetCurrentStage(), 2);
    // Back from stage 2 to Intro with nothing pending, ready for the opposite order of posting.
    m.state.SpawnEvent(12);
    m.state.ApplyEvent();

    EXPECT_TRUE(m.state.SpawnEvent(9));
    EXPECT_FALSE(m.state.SpawnEvent(4)); // priority 2 does not replace priority 1
    EXPECT_EQ(m.state.GetPendingEvent(), 9);
    // The leave-request event always wins and then cannot be replaced.
    EXPECT_TRUE(m.state.SpawnEvent(6));
    EXPECT_FALSE(m.state.SpawnEvent(9));
    EXPECT_EQ(m.state.GetPendingEvent(), 6);

    LogCapture log;
    m.state.ApplyEvent();
    EXPECT_FALSE(m.state.SpawnEvent(65535));
    EXPECT_TRUE(log.contains("STATE WARNING : attempt to issus an invalid event Staged\n"));
}

// Posting and applying treat a missing transition separately: SpawnEvent warns but still keeps the
// event, and ApplyEvent then uses the current stage's default or, without one, drops the event.
TEST(StageMachine, ApplyingEventsEntersStagesAndFallsBackToDefaults) {
    Staged s(4);
    s.BuildLinear();
    // Added after the machine was checked; the assertion below makes sure that it is still valid.
    s.state.SetStageDefault(0, 2);
    ASSERT_TRUE(s.state.IsMachineValid());
    LogCapture log;
    // An event without a transition from Intro goes to its default target (Outro) with
    // Enter but without a stage change notice.
    EXPECT_TRUE(s.state.SpawnEvent(3));
    EXPECT_TRUE(log.contains("STATE WARNING : Spawned an event for which no transition exists in Staged\n"));
    s.state.ApplyEvent();
    EXPECT_EQ(s.state.GetCurrentStage(), 2);
    EXPECT_TRUE(s.journal.Has("stage:Outro.Enter"));
    // Outro has no default: an unknown event is dropped with a warning.
    s.state.SpawnEvent(1);
    s.state.ApplyEvent();
    EXPECT_EQ(s.state.GetCurrentStage(), 2);
    EXPECT_TRUE(log.contains("STATE WARNING : no state transition exists from stage \"Outro\" for event 1 in state Staged\n"));
    // The dropped event is cleared as well, otherwise it would be tried again on the next apply.
    EXPECT_EQ(s.state.GetPendingEvent(), 65535);
}

// Follows one state from its first tick to its removal, with the stage and state calls in a shared
// journal. Clearing the journal before each step keeps the comparisons to the calls of that step.
TEST(StageMachine, TheTickRunsStagesAndLeavesOnlyFromAnExit) {
    Journal journal;
    ScriptedState root(&journal, "Root");
    StatesTest::StartRoot(root);
    // Created with new and not deleted here: the root takes it over in SpawnState and deletes it
    // when it leaves.
    auto* state = new ScriptedState(&journal, "Staged");
    RecordingStage intro(&journal), play(&journal), done(&journal);
    state->CreateMachine(3);
    state->AddStage(0, "Intro", &intro);
    state->AddStage(1, "Play", &play);
    state->AddStage(2, "Done", &done);
    state->AddTransition(0, 1, 1, 0);
    state->AddTransition(1, 2, 9, 0);
    state->SetLeaveRequestEvent(9);
    state->SetExitStage(2);
    state->SetInitialStage(0);
    ASSERT_TRUE(state->IsMachineValid());
    state->updateResult = 0; // asks to leave every tick: refused outside an exit stage
    root.SpawnState(state, false, false);
    // Cleared after spawning, so the Setup, Load and Start found below must have run in the tick
    // and not in SpawnState.
    journal.Clear();
    root.Tick();
    EXPECT_EQ(journal.With("Staged."), (std::vector<std::string>{"Staged.Setup", "Staged.Load", "Staged.Start",
                                                                  "Staged.OnStageChanged:0", "Staged.Update"}));
    EXPECT_LT(journal.IndexOf("stage:Intro.Update"), journal.IndexOf("Staged.Update"));
    // The update asked to leave, but Intro is not an exit, so the state keeps running.
    EXPECT_EQ(state->GetPhase(), BaseState::PhaseRunning);

    state->SpawnEvent(1);
    journal.Clear();
    root.Tick();
    // The posted event is applied at the start of the tick: the stage is entered, then the state
    // is told, and only then do the two updates run, so Play already gets its update in this tick.
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"stage:Play.Enter", "Staged.OnStageChanged:1",
                                                         "stage:Play.Update", "Staged.Update"}));
    // Draw: the current stage draws after the state.
    journal.Clear();
    root.Render(false);
    EXPECT_EQ(journal.With("Staged."), (std::vector<std::string>{"Staged.Draw"}));
    EXPECT_LT(journal.IndexOf("Staged.Draw"), journal.IndexOf("stage:Play.Draw"));

    // A leave request goes through the stage and the leave-request event.
    journal.Clear();
    // Only notifies the stage and posts event 9. The move to Done waits for the next tick, which
    // is why the journal holds a single entry.
    state->LeaveState();
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"stage:Play.OnLeaveRequested"}));
    EXPECT_EQ(state->GetPendingEvent(), 9);
    // The state is deleted during this tick, so its pointer must not be used below; the checks
    // read only the journal and the root.
    root.Tick();
    // Done is an exit: the state's own Update is skipped and it leaves in that tick.
    EXPECT_TRUE(journal.Has("stage:Done.Enter"));
    EXPECT_TRUE(journal.Has("stage:Done.Update"));
    EXPECT_FALSE(journal.Has("Staged.Update"));
    EXPECT_TRUE(journal.Has("Staged.Deleted"));
    EXPECT_EQ(root.GetChild(), nullptr);
    root.Shutdown();
}

// With a machine that failed its check, the state acts as if it had none: events are refused,
// stages are not updated, and its own update result decides when it leaves.
TEST(StageMachine, AnInvalidMachineIsIgnored) {
    Journal journal;
    ScriptedState root(&journal, "Root");
    StatesTest::StartRoot(root);
    auto* state = new ScriptedState(&journal, "Loose");
    RecordingStage a(&journal), b(&journal);
    state->CreateMachine(2);
    state->AddStage(0, "A", &a);
    state->AddStage(1, "B", &b);
    state->AddTransition(0, 1, 1, 0);
    state->SetExitStage(1);
    state->SetLeaveRequestEvent(5); // carried by no transition
    state->SetInitialStage(0);
    EXPECT_FALSE(state->IsMachineValid());
    // Event 1 does have a transition from stage 0; it is refused because the machine as a whole is
    // invalid.
    EXPECT_FALSE(state->SpawnEvent(1));
    // With a valid machine a result outside an exit stage would be held back, as the test above
    // shows. Here it takes effect in the first tick, and the parent reads 3 as the child's result.
    state->updateResult = 3;
    root.SpawnState(state, false, false);
    root.Tick();
    EXPECT_FALSE(journal.Has("stage:A.Update"));
    EXPECT_EQ(root.GetChild(), nullptr);
    EXPECT_EQ(root.GetChildResult(), 3);
    root.Shutdown();
}

} // namespace stage_machine_test
