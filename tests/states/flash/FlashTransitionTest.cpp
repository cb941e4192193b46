// The transition overlay over the demo movies: the request flag drives loading,
// running and unloading; the progress movie follows the progress and prints the
// percentage; the hint movie goes intro, ambient loop, outro.

#include "DemoMovies.h"
#include "Headless.h"
#include "states/flash/FlashTransition.h"
#include "FakeGameLink.h"
#include "states/flash/GameplayServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flash_transition_test {

namespace {

struct NullCanvas : FlashCanvas {
    int images = 0;
    void DrawImage(PCMaterial*, const PCMaterial::ScreenVertex*, int32_t) override { ++images; }
    void SetBlendMode(int32_t) override {}
    void SetMaskPass(uint32_t) override {}
    void DrawTriangles(const GrScreenVertex*, int32_t) override {}
};

// The HUD's slots as the overlay sees them: the elements registered, in order.
struct Slots : HudDialogSlots {
    std::vector<GUIElement*> shown;
    bool SetHudDialog(GUIElement* element) override {
        for (GUIElement* e : shown) {
            if (e == element) return true;
        }
        shown.push_back(element);
        return true;
    }
    void RemoveHudDialog(GUIElement* element) override { std::erase(shown, element); }
    GUIElement* At(size_t i) const { return i < shown.size() ? shown[i] : nullptr; }
};

struct Transition : DemoMovies {
    Slots slots;
    FlashTransition overlay;
    void SetUp() override {
        DemoMovies::SetUp();
        SetHudDialogSlots(&slots);
    }
    void TearDown() override {
        SetHudDialogSlots(nullptr);
        g_TransitionZone = false;
        GameStateLink::SetRunning(nullptr);
        DemoMovies::TearDown();
    }
    // One game step: the archive upkeep, then the overlay.
    void Step() {
        UpdateArchives();
        overlay.Update();
    }
    void StepUntilRunning() {
        g_TransitionZone = true;
        while (overlay.GetState() != 1) {
            Step();
        }
    }
    void StepUntilIdle() {
        g_TransitionZone = false;
        while (overlay.GetState() != 0) {
            Step();
        }
    }
};

TEST_F(Transition, ClearingTheRequestWhileLoadingWaitsForBothMoviesThenUnloads) {
    overlay.SetProgress(0.5f, 50);  // not running: nothing changes
    EXPECT_EQ(overlay.GetProgress(), -1.0f);
    g_TransitionZone = true;
    overlay.Update();
    EXPECT_EQ(overlay.GetState(), 2);
    g_TransitionZone = false;
    while (overlay.GetState() == 2) {
        Step();
    }
    EXPECT_EQ(overlay.GetState(), 1);  // both ready: running for one step
    EXPECT_EQ(slots.At(0), &overlay.ProgressDialog());
    EXPECT_EQ(slots.At(1), &overlay.HintDialog());
    overlay.Update();
    EXPECT_EQ(overlay.GetState(), 3);
    StepUntilIdle();
    EXPECT_EQ(slots.At(0), nullptr);
    EXPECT_TRUE(overlay.ProgressData().IsIdle());
    EXPECT_FALSE(IsArchiveListed("transflash"));
    EXPECT_FALSE(IsArchiveListed("transhint"));
}

TEST_F(Transition, ProgressFollowsTheGameAndThePercentageIsPrinted) {
    FakeGameLink game;
    GameStateLink::SetRunning(&game);
    StepUntilRunning();
    FlashDialog& progress = overlay.ProgressDialog();
    EXPECT_EQ(progress.GetMode(), FlashDialog::MODE_STOPPED);
    // Placed centred on x 320 from y 51, the hint's bottom on y 446.
    int32_t left = 0, top = 0, w = 0, h = 0;
    progress.GetOuterArea(&left, &top, &w, &h);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 51);
    overlay.HintDialog().GetOuterArea(&left, &top, &w, &h);
    EXPECT_EQ(top + h, 446);
    EXPECT_EQ(left + w / 2, 320);

    overlay.BeginIntro();
    EXPECT_EQ(overlay.GetProgressState(), 1);
    EXPECT_EQ(overlay.GetHintState(), 1);
    while (overlay.GetProgressState() == 1) {
        Step();
    }
    EXPECT_EQ(game.GetHoldOff(), 4);
    // Held at "movement_start" (frame 15 at 30 frames a second) until progress comes.
    EXPECT_EQ(progress.GetMode(), FlashDialog::MODE_HELD);
    EXPECT_FLOAT_EQ(progress.GetPlayhead(), 0.5f);
    overlay.SetProgress(1.5f, 80);
    EXPECT_FLOAT_EQ(progress.GetPlayhead(), 44.0f / 30.0f);  // "movement_end"
    Step();
    EXPECT_EQ(progress.GetCurrentFrame(), 44);

    LogCapture log;
    NullCanvas canvas;
    progress.SetCanvas(&canvas);
    progress.Draw();
    EXPECT_STREQ(overlay.GetPercentText(), "80%");
    EXPECT_TRUE(log.contains("Called back variable percent"));
    EXPECT_TRUE(log.contains("Called back variable bar"));
    overlay.SetProgress(0.05f, 5);
    progress.Draw();
    EXPECT_STREQ(overlay.GetPercentText(), "05%");
    EXPECT_FLOAT_EQ(progress.GetPlayhead(), 0.5f + (44.0f / 30.0f - 0.5f) * 0.05f);

    // The hint loops its ambient part until the finish.
    while (overlay.GetHintState() == 1) {
        Step();
    }
    EXPECT_EQ(overlay.GetHintState(), 2);
    overlay.Finish();
    EXPECT_EQ(overlay.GetPercent(), 100);
    EXPECT_EQ(overlay.GetHintState(), 3);
    overlay.PlayOutroThenFinish();
    while (overlay.GetProgressState() != 4 || overlay.GetHintState() != 4) {
        Step();
    }
    EXPECT_EQ(progress.GetMode(), FlashDialog::MODE_STOPPED);
    EXPECT_EQ(overlay.HintDialog().GetMode(), FlashDialog::MODE_STOPPED);
    StepUntilIdle();
}

TEST_F(Transition, TheHintComesBackAfterTwentySecondsWithoutAGame) {
    StepUntilRunning();
    overlay.BeginIntro();
    overlay.Finish();                // the hint leaves at once
    overlay.BeginOutro();            // the progress movie runs again (state 1)
    while (overlay.GetHintState() != 4) {
        Step();
    }
    EXPECT_LT(overlay.GetTimer(), 20.0f);
    while (overlay.GetHintState() == 4) {
        Step();
    }
    EXPECT_EQ(overlay.GetHintState(), 1);
    EXPECT_GT(overlay.GetTimer(), 20.0f);
    StepUntilIdle();
}

}  // namespace

} // namespace flash_transition_test
