// The press-start prompt's cycle: pop-in after the start delay, the glow, the shrink at
// five seconds and the next pop-in three seconds after the shrink began.

#include "WidgetFakes.h"
#include "states/widgets/PressStartPrompt.h"

#include <gtest/gtest.h>

namespace press_start_prompt_test {

namespace {

using widgettest::FakePicture;

struct PressStartTest : widgettest::StepTest {};

TEST_F(PressStartTest, StartAfterOneSecondPopsAt136ShrinksFrom6To64AndReturnsAt9) {
    FakePicture a(100, 20), b(120, 24);
    PressStartPrompt prompt;
    prompt.SetImages(&a, &b);
    prompt.Place(320, 400, 500, true);
    EXPECT_EQ(prompt.Second().GetDepth(), 502u);
    EXPECT_EQ(prompt.First().GetWidth(), 100.0f) << "sized to its picture";
    prompt.Start(1.0f);
    const uint32_t before = 0xFFFF0032u; // (255, 0, 50) until the glow starts

    // The first time (after the step that ends at it) each event is seen.
    float firstFull = -1, secondFull = -1, visibleFrom = -1, visibleUntil = -1, shrunk = -1, back = -1,
          colourSwing = -1, lastDark = -1;
    bool seenVisibleDuringPop = false;
    float t = 0.0f;
    while (t < 9.5f) {
        prompt.Update();
        t += dt;
        const MenuAnimImage &f = prompt.First(), &s = prompt.Second();
        const bool popping = t < 1.35f - dt / 2;
        if (popping && prompt.IsVisible()) seenVisibleDuringPop = true;
        if (t < 1.0f - dt / 2 && (f.scaleX != 0.0f || s.scaleX != 0.0f)) lastDark = t;
        if (firstFull < 0 && f.scaleX == 1.0f && !(f.GetAnimFlags() & MenuAnimImage::STAGE2_RUNNING)) firstFull = t;
        if (secondFull < 0 && s.scaleX == 1.0f && !(s.GetAnimFlags() & MenuAnimImage::STAGE2_RUNNING))
            secondFull = t;
        if (colourSwing < 0 && s.GetCurrentColour() != before) colourSwing = t;
        if (visibleFrom < 0 && prompt.IsVisible()) visibleFrom = t;
        if (visibleFrom > 0 && visibleUntil < 0 && !prompt.IsVisible()) visibleUntil = t;
        if (visibleUntil > 0 && shrunk < 0 && s.scaleX == 0.0f && f.scaleX == 0.0f) shrunk = t;
        if (shrunk > 0 && back < 0 && s.scaleX > 0.0f) back = t;
    }
    EXPECT_LT(lastDark, 0.0f) << "nothing shows before the delay";
    EXPECT_FALSE(seenVisibleDuringPop);
    // Each stage ends on the step after its time is up: up to two steps late here.
    const float late = 2.5f * dt;
    EXPECT_NEAR(secondFull, 1.35f + late / 2, late / 2);
    EXPECT_NEAR(firstFull, 1.36f + late / 2, late / 2);
    EXPECT_LT(secondFull, firstFull);
    EXPECT_NEAR(colourSwing, 1.42f + late / 2, late / 2);
    EXPECT_EQ(visibleFrom, secondFull);
    EXPECT_NEAR(visibleUntil, 6.0f, 1.5f * dt) << "hidden as soon as the shrink begins";
    EXPECT_NEAR(shrunk, 6.4f + late / 2, late / 2);
    EXPECT_NEAR(back, 9.0f + late / 2, late / 2 + dt);
    EXPECT_GE(prompt.GetHideTimer(), 4.0f) << "the new round stands for five seconds";
}

TEST_F(PressStartTest, APromptNeverStartedStaysInvisibleAndItsTimersNeverRun) {
    FakePicture a(100, 20), b(120, 24);
    PressStartPrompt prompt;
    prompt.SetImages(&a, &b);
    Run(12.0f, [&] { prompt.Update(); });
    EXPECT_FALSE(prompt.IsVisible());
    EXPECT_EQ(prompt.First().scaleX, 0.0f);
    EXPECT_EQ(prompt.Second().scaleY, 0.0f);
    EXPECT_EQ(prompt.GetHideTimer(), -1.0f);
    EXPECT_EQ(prompt.GetRestartTimer(), -1.0f);
}

} // namespace

} // namespace press_start_prompt_test
