// The staged gameplay state's eight stages under a root state ticked as the game ticks
// it: the stage operations in their order, the result rules (results 0 and 1 win, 2
// loses, others are ignored), results handed in before play, and leave requests, which
// beat every result.

#include "gameplay/ingame/GSStagedState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace staged_state_test {

namespace {

// Ticks a scripted GSStagedState under a root and checks which of its operations ran and in what
// order. Spawn hangs a Scripted state under the root, each tick lets the current stage answer from
// its counters, and each operation leaves an entry in the shared journal. A stage's answer only
// queues an event; the move to the next stage happens on the following tick. The root's tree
// deletes the state when it ends, so a test may use the spawned pointer only while the state is
// still running.
class Root : public States::BaseState {
public:
    Root() { SetName("Root"); }
    int32_t Update() override { return -1; }
};

// Each stage answers -1 (busy) for as many ticks as its count says, then done; Play
// answers `playResult` once its count has run out.
class Scripted : public GSStagedState {
public:
    explicit Scripted(std::vector<std::string>* journal) : GSStagedState(7), m_Journal(journal) { SetName("Staged"); }
    // The journal shows the deletion itself, so a test can tell that the state was really
    // destroyed and not just detached.
    ~Scripted() override { m_Journal->push_back("deleted"); }

    int busy[6] = {0, 0, 0, 0, 0, 0}; // setup, intro, play, won, lost, outro
    // With -1 left in place Play stays busy for good, so a test has to set a result, call
    // SetResult or leave.
    int32_t playResult = -1;

    int32_t UpdateSetup() override { return Step(0, "UpdateSetup"); }
    int32_t UpdateIntro() override { return Step(1, "UpdateIntro"); }
    int32_t UpdatePlay() override {
        m_Journal->push_back("UpdatePlay");
        // The count is tested before it drops: with busy[2] at 1 the first tick answers -1 and the
        // second answers playResult.
        return busy[2]-- > 0 ? -1 : playResult;
    }
    int32_t UpdateWon() override { return Step(3, "UpdateWon"); }
    int32_t UpdateLost() override { return Step(4, "UpdateLost"); }
    int32_t UpdateOutro() override { return Step(5, "UpdateOutro"); }
    void OnSetupDone() override { m_Journal->push_back("OnSetupDone"); }
    void OnIntroDone() override { m_Journal->push_back("OnIntroDone"); }
    void OnWon() override { m_Journal->push_back("OnWon"); }
    void OnLost() override { m_Journal->push_back("OnLost"); }
    // The flag is written down as it stands during the callback, which shows whether it is set
    // before or after OnResultDone.
    void OnResultDone() override { m_Journal->push_back("OnResultDone:won=" + std::to_string(HasWon())); }

private:
    int32_t Step(int i, const char* what) {
        // The entry is made before the answer, so busy ticks show up too: a count of 2 gives three
        // entries, answered -1, -1 and 0.
        m_Journal->push_back(what);
        return busy[i]-- > 0 ? -1 : 0;
    }
    std::vector<std::string>* m_Journal;
};

struct StagedState : ::testing::Test {
    Scripted* Spawn() {
        auto* s = new Scripted(&journal);
        root.SpawnState(s, false, false);
        return s;
    }
    // Ticks until the state has gone (at most n ticks); the number of ticks taken.
    int RunToEnd(int n = 40) {
        // The limit keeps a state that never ends from hanging the test; -1 then fails the
        // callers' check for a number above 0.
        for (int i = 1; i <= n; ++i) {
            root.Tick();
            if (root.GetChild() == nullptr) return i;
        }
        return -1;
    }
    bool Has(const std::string& entry) const {
        for (const std::string& e : journal) {
            if (e == entry) return true;
        }
        return false;
    }
    // The journal is declared before the root so that it is destroyed after it: the destructor of
    // Scripted still writes to it.
    std::vector<std::string> journal;
    Root root;
};

TEST_F(StagedState, AWonRunPassesEveryStageInOrderAndEndsOneTickAfterTheOutro) {
    Scripted* s = Spawn();
    s->busy[3] = 2; // Won takes three ticks
    s->playResult = 1;
    root.Tick();
    EXPECT_EQ(s->GetArgument(), 7u);
    // UpdateSetup has already answered done in this tick, but the stage changes only when the next
    // tick handles the event.
    EXPECT_EQ(s->GetStage(), GSStagedState::SETUP);
    // Ticks 2-5: Intro done, Play reports the win, Won busy twice.
    for (int i = 0; i < 4; ++i) root.Tick();
    EXPECT_EQ(s->GetStage(), GSStagedState::WON);
    EXPECT_FALSE(s->HasWon()) << "the won flag waits for the Won stage to finish";
    // The sixth tick is the third for Won, whose count of 2 has run out, so the result is settled
    // here.
    root.Tick();
    EXPECT_TRUE(s->HasWon());
    root.Tick();
    EXPECT_TRUE(s->IsInOutro());
    EXPECT_NE(root.GetChild(), nullptr) << "the tick in which Outro finishes still updates";
    EXPECT_GT(RunToEnd(), 0);
    // won=0 is right for a won run: OnResultDone is called before the won flag is set.
    const std::vector<std::string> expected = {"UpdateSetup", "OnSetupDone", "UpdateIntro", "OnIntroDone",
                                               "UpdatePlay",  "OnWon",       "UpdateWon",   "UpdateWon",
                                               "UpdateWon",   "OnResultDone:won=0", "UpdateOutro", "deleted"};
    EXPECT_EQ(journal, expected);
}

TEST_F(StagedState, PlayResultsZeroAndOneWinTwoLosesOthersAreIgnored) {
    struct Case {
        int32_t result;
        bool won, lost;
    };
    for (const Case& c : {Case{0, true, false}, Case{1, true, false}, Case{2, false, true}, Case{5, false, false}}) {
        journal.clear();
        Scripted* s = Spawn();
        s->playResult = c.result;
        // Six ticks are enough for a decided run to pass its outro and perhaps be gone, so s is
        // used below only for the unknown result, where the state still plays.
        for (int i = 0; i < 6; ++i) root.Tick();
        EXPECT_EQ(Has("OnWon"), c.won) << c.result;
        EXPECT_EQ(Has("OnLost"), c.lost) << c.result;
        if (!c.won && !c.lost) {
            EXPECT_EQ(s->GetStage(), GSStagedState::PLAY) << "an unknown result keeps playing";
            // Nothing else would end this run, because Play would go on answering 5.
            s->LeaveState();
        }
        EXPECT_GT(RunToEnd(), 0) << c.result;
        if (c.lost) {
            EXPECT_TRUE(Has("OnResultDone:won=0"));
        }
    }
}

TEST_F(StagedState, ALeaveRequestBeforePlayGoesStraightToLeaveReq) {
    for (int stage = 0; stage < 2; ++stage) {
        journal.clear();
        Scripted* s = Spawn();
        // The counts of 100 lie far above the 40 ticks of RunToEnd, so the state can end in time
        // only if the leave request does not wait for the stage to finish.
        s->busy[0] = s->busy[1] = 100;
        root.Tick();
        if (stage == 1) {
            s->busy[0] = 0;
            root.Tick();
            root.Tick();
            ASSERT_EQ(s->GetStage(), GSStagedState::INTRO);
        }
        s->LeaveState();
        EXPECT_GT(RunToEnd(), 0);
        for (const char* never : {"UpdatePlay", "OnWon", "OnLost", "UpdateOutro"}) EXPECT_FALSE(Has(never)) << never;
        EXPECT_FALSE(Has("OnResultDone:won=0"));
    }
}

TEST_F(StagedState, ALeaveRequestInTheTickOfAResultWins) {
    Scripted* s = Spawn();
    s->busy[2] = 1;
    s->playResult = 0;
    for (int i = 0; i < 3; ++i) root.Tick(); // Setup, Intro, one busy Play tick
    ASSERT_EQ(s->GetStage(), GSStagedState::PLAY);
    root.Tick(); // Play reports the win: its event waits for the next tick
    ASSERT_TRUE(Has("OnWon"));
    s->LeaveState();
    // The request replaces the queued win. OnWon has already run by then, but the Won stage is
    // never entered.
    EXPECT_EQ(s->GetPendingEvent(), GSStagedState::TO_LEAVE);
    EXPECT_GT(RunToEnd(), 0);
    EXPECT_FALSE(Has("UpdateWon"));
}

TEST_F(StagedState, AResultSetBeforePlayIsAppliedOnTheFirstPlayTickWithoutUpdatePlay) {
    for (const int32_t result : {1, 2}) {
        journal.clear();
        Scripted* s = Spawn();
        s->busy[1] = 3;
        root.Tick();
        root.Tick();
        ASSERT_EQ(s->GetStage(), GSStagedState::INTRO);
        // Before Play an accepted result is returned and kept pending; OnWon or OnLost waits for
        // the first Play tick.
        EXPECT_EQ(s->SetResult(result, 9), result);
        EXPECT_EQ(s->GetPendingResult(), result);
        EXPECT_GT(RunToEnd(), 0);
        EXPECT_FALSE(Has("UpdatePlay")) << result;
        EXPECT_EQ(Has("OnWon"), result == 1);
        EXPECT_EQ(Has("OnLost"), result == 2);
    }
}

TEST_F(StagedState, SetResultInPlayEndsPlayAndAfterPlayChangesNothing) {
    Scripted* s = Spawn();
    s->busy[2] = 100;
    // The long outro holds the state in OUTRO so that a late result can be tried on a state that
    // still exists.
    s->busy[5] = 100;
    for (int i = 0; i < 3; ++i) root.Tick();
    ASSERT_EQ(s->GetStage(), GSStagedState::PLAY);
    // In Play the result takes effect inside the call: OnLost is in the journal before another
    // tick runs.
    EXPECT_EQ(s->SetResult(2, 4), 2);
    EXPECT_EQ(s->GetResultArgument(), 4u);
    EXPECT_TRUE(Has("OnLost"));
    root.Tick(); // Lost
    root.Tick(); // Outro
    ASSERT_EQ(s->GetStage(), GSStagedState::OUTRO);
    journal.clear();
    // After Play the call answers with the current stage instead of the result, which is how a
    // caller can tell that it was ignored.
    EXPECT_EQ(s->SetResult(0, 1), GSStagedState::OUTRO);
    EXPECT_FALSE(Has("OnWon"));
    EXPECT_FALSE(s->HasWon());
    s->LeaveState();
    EXPECT_GT(RunToEnd(), 0);
}

} // namespace

} // namespace staged_state_test
