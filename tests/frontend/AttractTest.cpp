// The attract runs over the title screen: the 30 s count on the interface clock, the
// music messages around each run, the count starting again after a run, the buttons
// that skip the clip, and a start press that only skips a running clip. The clip file
// is missing here, so each run ends in its first update, as a damaged clip does.

#include "TitleFixture.h"
#include "frontend/GSAttractLauncherState.h"
#include "frontend/GSAttractState.h"
#include "frontend/PlayVideoState.h"

#include <cstring>

namespace attract_test {

using namespace titletest;

namespace {

struct Attract : TitleFixture {
    // The title built and waiting for start, the clock at `now`.
    GSPressStartState* TitleWaiting(float now) {
        WriteEverything();
        GameClock::SetInterfaceTime(now);
        GSPressStartState* title = SpawnAndBuild();
        EXPECT_TRUE(FramesUntil([&] { return title->GetPrompt().IsVisible(); }));
        return title;
    }
    static GSAttractLauncherState* Launcher(GSPressStartState* title) {
        return dynamic_cast<GSAttractLauncherState*>(title->GetChild());
    }
};

TEST_F(Attract, ThirtySecondsOnTheInterfaceClockStartTheClipAndEachRunStartsTheCountAgain) {
    GSPressStartState* title = TitleWaiting(100.0f);
    GSAttractLauncherState* launcher = Launcher(title);
    ASSERT_NE(launcher, nullptr);
    EXPECT_EQ(launcher->GetStartTime(), 100.0f) << "the clock when the title started";
    EXPECT_FALSE(launcher->HasFlag(States::BaseState::ControlInhibitor)) << "it runs beside the title's input";

    GameClock::SetInterfaceTime(129.9f);
    Frame();
    EXPECT_FALSE(launcher->IsAttractRunning());
    EXPECT_EQ(launcher->GetChild(), nullptr);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_FALSE(Music::IsFading()) << "the music's first ramp is over";

    // The clip cannot be opened: the run ends in its first update, and the title starts
    // again from step 0 with its music ramping back up.
    LogCapture log;
    GameClock::SetInterfaceTime(130.0f);
    Frame();
    EXPECT_TRUE(log.contains("attract.mpg")) << "the clip was asked for\n" << log.text();
    ASSERT_TRUE(FramesUntil([&] { return !launcher->IsAttractRunning() && launcher->GetChild() == nullptr; }, 60));
    EXPECT_EQ(launcher->GetStartTime(), 130.0f) << "the count starts again when the run has ended";
    ASSERT_TRUE(FramesUntil([&] { return title->GetStep() < GSPressStartState::STEP_WAIT_START; }, 10));
    EXPECT_TRUE(Music::IsFading()) << "RESETMAIN: the music ramps up again";
    EXPECT_EQ(PlayVideoState::GetRunningCount(), 0);
    ASSERT_TRUE(FramesUntil([&] { return title->GetStep() == GSPressStartState::STEP_WAIT_START; }, 10));

    // The next run comes 30 s after the last one ended.
    log.clear();
    GameClock::SetInterfaceTime(159.9f);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_FALSE(log.contains("attract.mpg"));
    GameClock::SetInterfaceTime(160.0f);
    Frame();
    EXPECT_TRUE(log.contains("attract.mpg"));
}

TEST_F(Attract, TheClipIsSkippedByAnyOfSixButtonsOnEitherController) {
    menutest::FakeController second;
    Controller* saved = g_Controllers[1];
    g_Controllers[1] = &second;
    for (int button = 0; button < 80; ++button) {
        const bool skips = button == 28 || button == 29 || button == 30 || button == 31 || button == 9 || button == 10;
        for (menutest::FakeController* pad : {&this->pad, &second}) {
            pad->Press(button);
            EXPECT_EQ(GSAttractState::SkipPressed(nullptr), skips ? 1 : 0) << "button " << button;
            pad->NextStep();
        }
    }
    EXPECT_EQ(GSAttractState::SkipPressed(nullptr), 0);
    g_Controllers[1] = saved;
}

TEST_F(Attract, TheClipTakesItsNameTheGraphicsBankAndTheOverlay) {
    WriteArchive("attractOverlay", {"overlay"});
    auto* clip = new GSAttractState();
    EXPECT_EQ(clip->GetElement().GetDepth(), 0xFF8Du);
    root.SpawnState(clip, false, false);
    Frame();
    EXPECT_STREQ(clip->GetClipName(), "attract");
    EXPECT_STREQ(clip->GetFileName(), "attract.mpg");
    ASSERT_NE(clip->GetOverlayArchive(), nullptr) << "streamed at the set-up";
    EXPECT_TRUE(IsArchiveListed("attractOverlay.arc"));
    // The clip is missing: it ends at once, and its overlay goes with it.
    ASSERT_TRUE(FramesUntil([&] { return root.GetChild() == nullptr; }, 60));
    EXPECT_FALSE(IsArchiveListed("attractOverlay.arc"));

    // Without the overlay archive the clip still runs (and ends).
    std::remove((dir.path() + "/attractOverlay.arc").c_str());
    LogCapture log;
    root.SpawnState(new GSAttractState(), false, false);
    ASSERT_TRUE(FramesUntil([&] { return root.GetChild() == nullptr; }, 60));
    EXPECT_TRUE(log.contains("attractOverlay.arc could not be streamed")) << log.text();
}

TEST_F(Attract, AStartPressInTheFrameTheClipComesUpGoesToTheClip) {
    GSPressStartState* title = TitleWaiting(0.0f);
    ASSERT_NE(Launcher(title), nullptr);
    GameClock::SetInterfaceTime(30.0f);
    pad.Press(28);
    Frame();
    EXPECT_LT(title->GetStep(), GSPressStartState::STEP_SAVE_CHECK) << "the press skipped the clip";
    EXPECT_TRUE(calls.empty()) << "no save check";
    // Back at the prompt, start counts again.
    ASSERT_TRUE(FramesUntil([&] { return title->GetStep() == GSPressStartState::STEP_WAIT_START; }, 60));
    pad.Press(28);
    Frame();
    EXPECT_EQ(title->GetStep(), GSPressStartState::STEP_SAVE_CHECK);
    // The launcher leaves: no further runs while the title goes on to the front end's step.
    GameClock::SetInterfaceTime(90.0f);
    ASSERT_TRUE(FramesUntil([&] { return title->GetStep() == GSPressStartState::STEP_FRONT_END; }, 200));
    EXPECT_EQ(title->GetChild(), nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].mode, GAMESAVEMODE_CHECK);
}

} // namespace

} // namespace attract_test
