// The cut-scene host (its hooks, its bar depth, and a hosted state that ends at once
// still passing through Play, Won and Outro) and the outro flashes over a hand-written
// movie: select cutting a flash short, the flashes in turn with the last one held, and
// menu button 0 going to the credits at once.

#include "BytesMovie.h"
#include "EncounterFixture.h"
#include "camera/cutscene/CutSceneRequest.h"
#include "gameplay/encounters/GSCutSceneState.h"
#include "gameplay/encounters/GSOutroFlashes.h"

#include <gtest/gtest.h>

#include <set>

namespace cut_scene_host_test {

namespace {

using encountertest::StateTree;

// A hosted state that is over on its first tick: Update answers 0, where the fixture's Root
// answers -1 to stay alive.
class Brief : public States::BaseState {
public:
    Brief() { SetName("Hosted"); }
    int32_t Update() override { return 0; }
};

class Host : public GSCutSceneState {
public:
    Host(bool loadScreen, std::vector<std::string>* seen) : GSCutSceneState(new Brief, loadScreen), m_Seen(seen) {}
    // Writes through m_Seen while the host is being destroyed, so the vector has to be alive then.
    // "deleted" is the entry the test waits for.
    ~Host() override { m_Seen->push_back("deleted"); }
    void OnStageChanged(uint8_t stage) override {
        static const char* names[] = {"Setup", "Intro", "Play", "Won", "Lost", "Outro", "Finished", "Leave Req"};
        // The stage number indexes the table directly; the bound keeps a value of 8 or more from
        // reading past its eight names.
        if (stage < 8) m_Seen->push_back(names[stage]);
    }

private:
    std::vector<std::string>* m_Seen;
};

struct CutSceneHost : StateTree {
    std::vector<std::string> seen; // outlives the hosts, which the tree deletes
    void TearDown() override {
        // The tree goes first: it kills a host that is still running, whose destructor writes to
        // `seen`. The hooks are globals, so they are cleared afterwards to keep them from reaching
        // the next test.
        StateTree::TearDown();
        g_CutSceneBeginHook = nullptr;
        g_CutSceneEndHook = nullptr;
    }
};

TEST_F(CutSceneHost, AHostedStateThatEndsAtOnceStillPassesPlayWonAndOutro) {
    // Zeroed first, so that the value expected below can only come from the spawn.
    g_CutSceneBarDepth = 0;
    root.SpawnState(new Host(true, &seen), false, false);
    EXPECT_EQ(g_CutSceneBarDepth, 65325);
    EXPECT_EQ(g_CutSceneBeginHook, &GSCutSceneState::BeginLoadScreenHook);
    EXPECT_EQ(g_CutSceneEndHook, &GSCutSceneState::EndLoadScreenHook);
    // Waits at most 60 steps, one second of game time. The empty check comes first because back()
    // on an empty vector is undefined.
    ASSERT_GE(StepUntil([&] { return !seen.empty() && seen.back() == "deleted"; }, 60), 0);
    const std::vector<std::string> order = {"Play", "Won", "Outro", "Finished"};
    size_t at = 0;
    // Matches `order` as a subsequence: `at` moves on when the next expected name turns up, and
    // other stages in between are passed over. Setup, Intro, Play, Won, Outro, Finished takes it
    // 0, 0, 1, 2, 3, 4; the bound then stops "deleted" from indexing past the end.
    for (const std::string& s : seen) {
        if (at < order.size() && s == order[at]) ++at;
    }
    EXPECT_EQ(at, order.size()) << "stages seen: " << ::testing::PrintToString(seen);

    // Same host without the load screen. The spawn alone has to swap both hooks; this host is left
    // for TearDown to kill.
    seen.clear();
    root.SpawnState(new Host(false, &seen), false, false);
    EXPECT_EQ(g_CutSceneBeginHook, &GSCutSceneState::BeginFadeHook);
    EXPECT_EQ(g_CutSceneEndHook, &GSCutSceneState::EndFadeHook);
}

// 20 frames at 4 per second (5 s), the outro from frame 8 (2 s).
const char* kFlash = "version 5\nfps 4\nbounds 0 100 0 50\nstage 100 50\ndisplay 0 0 100 50\nimages 0\n"
                     "label 8 outro_start\nframe\nrepeat 19\n";

// Replaces the character, the input and the credits with values the test controls, and feeds both
// players the same in-memory movie. The movie and the counter belong to the fixture, which
// outlives the state.
class Outro : public GSOutroFlashes {
public:
    Outro(FlashData* movie, int* credits) : GSOutroFlashes(nullptr), m_Credits(credits) {
        Player(0).UseMovie(movie);
        Player(1).UseMovie(movie);
    }
    // Buttons reported as down. They stay down until the set is cleared, so a one-tick press is
    // set, Step, clear.
    std::set<int32_t> pressed;

protected:
    int32_t CharacterNameId() override { return 30; } // a list of 8
    bool Pressed(int32_t button) override { return pressed.count(button) != 0; }
    void StartCredits() override { ++*m_Credits; }

private:
    int* m_Credits;
};

struct OutroFlashes : StateTree {
    BytesMovie movie{kFlash};
    int credits = 0;
    Outro* Start() {
        auto* o = new Outro(&movie, &credits);
        root.SpawnState(o, false, false);
        EXPECT_GE(StepUntil([&] { return o->Player(0).GetPhase() == OutroFlash::PLAYING; }, 30), 0);
        return o;
    }
};

TEST_F(OutroFlashes, SelectCutsTheFlashShortAndTheNextOneStarts) {
    Outro* o = Start();
    EXPECT_EQ(o->GetListLength(), 8);
    EXPECT_EQ(o->GetCurrent(), 0);
    Step();
    o->pressed = {28};
    Step();
    o->pressed.clear();
    EXPECT_EQ(o->Player(0).GetPhase(), OutroFlash::OUTRO) << "straight to its outro";
    // Ten steps are about 0.17 s, while the outro label at 2 s is 120 steps away. Waiting for the
    // label would therefore run out of steps.
    const int steps = StepUntil([&] { return o->GetCurrent() == 1 && o->Player(1).GetPhase() == OutroFlash::PLAYING; }, 10);
    EXPECT_GE(steps, 0) << "the next flash starts at once, long before the first's 2 s outro label";
    EXPECT_EQ(o->GetNextIndex(), 3);
}

TEST_F(OutroFlashes, TheFlashesPlayInTurnAndTheLastIsHeldUnderTheFade) {
    Outro* o = Start();
    int switches = 0;
    int32_t current = o->GetCurrent();
    // The limit allows 400 steps for each of the 8 flashes; a 5 s movie takes 300, which leaves
    // 100 for starting it.
    const int steps = StepUntil(
        [&] {
            if (o->GetCurrent() != current) {
                ++switches;
                current = o->GetCurrent();
            }
            return o->IsFinishing();
        },
        8 * 400);
    ASSERT_GE(steps, 0);
    // The first flash needs no switch, the second to the seventh make one each, and the eighth
    // makes none: 6.
    EXPECT_EQ(switches, 6) << "the last flash is loaded by the player that is not current";
    // XOR with 1 turns player 0 into 1 and 1 into 0, giving the player that is not current.
    OutroFlash& last = o->Player(o->GetCurrent() ^ 1);
    EXPECT_EQ(last.GetPhase(), OutroFlash::OUTRO);
    EXPECT_EQ(last.hold, 1);
    EXPECT_EQ(o->Player(o->GetCurrent()).GetPhase(), OutroFlash::DONE);
    EXPECT_EQ(o->CoverAlpha(), 0) << "the fade starts clear";
    // The screen goes black over 3 s; the credits start with 0.9 s left.
    ASSERT_GE(StepUntil([&] { return credits == 1; }, 200), 120);
    EXPECT_EQ(last.GetPhase(), OutroFlash::OUTRO) << "still held";
}

TEST_F(OutroFlashes, MenuButtonZeroGoesToTheCreditsOnTheNextTick) {
    Outro* o = Start();
    o->pressed = {0};
    Step();
    o->pressed.clear();
    EXPECT_TRUE(o->IsFinishing());
    // The button enters the fade near its end instead of at 3 s: with 0.9 s left, 2.1 of 3 s are
    // gone, and 0.7 * 255 = 178.5 is cut to 178.
    EXPECT_NEAR(o->GetFadeTimer(), 0.9f, 1e-6f);
    EXPECT_EQ(o->CoverAlpha(), 178) << "about 70 % black";
    // The tick that takes the button only sets the fade; the credits start on the one after, and
    // once.
    EXPECT_EQ(credits, 0);
    Step();
    EXPECT_EQ(credits, 1);
}

} // namespace

} // namespace cut_scene_host_test
