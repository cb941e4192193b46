// The front-end backdrop: its layout and depths, the ornaments' and rows' timings after
// Show, the rows' spin and alternating pulse, the twinkle of one star, and the scatter
// on a seeded generator.

#include "WidgetFakes.h"
#include "core/RandNum.h"
#include "states/widgets/MenuBackdrop.h"

#include <gtest/gtest.h>

#include <cmath>

namespace menu_backdrop_test {

namespace {

using widgettest::FakePicture;

// Gives the backdrop pictures of known size that record their draws. They belong to the fixture,
// so they outlive the backdrop each test creates as a local.
struct BackdropTest : widgettest::StepTest {
    // A backdrop whose pictures are the test's: stars 16 x 16, strips 64 x 16,
    // diamonds 32 x 32.
    void Dress(MenuBackdrop& b) {
        b.Stars().SetMaterial(&twinkle);
        // Both rows share one picture, so its list holds the left row's stars first and then the
        // right row's.
        b.LeftRow().SetMaterial(&star);
        b.RightRow().SetMaterial(&star);
        b.TopStrip().SetImage(&strip, true);
        // With false the strip keeps its own 120 x 7 instead of taking the picture's 64 x 16.
        b.BottomStrip().SetImage(&strip, false);
        b.TopDiamonds().SetImage(&diamonds, true);
        b.BottomDiamonds().SetImage(&diamonds, true);
    }
    void ClearCalls() {
        for (FakePicture* p : {&twinkle, &star, &strip, &diamonds}) p->calls.clear();
    }
    FakePicture twinkle{16, 16}, star{16, 16}, strip{64, 16}, diamonds{32, 32};
};

TEST_F(BackdropTest, NothingIsUpdatedOrDrawnBeforeShow) {
    MenuBackdrop b;
    Dress(b);
    // A full second would be enough to start the strips and rows had Show been called, so
    // unchanged values prove that Update is idle before it.
    Run(1.0f, [&] { b.Update(); });
    b.DrawAll();
    EXPECT_TRUE(twinkle.calls.empty() && star.calls.empty() && strip.calls.empty() && diamonds.calls.empty());
    EXPECT_EQ(b.LeftRow().angle, 0.0f);
    EXPECT_EQ(b.TopStrip().scaleX, 0.0f);
    EXPECT_EQ(b.Stars().GetCount(), 0);
}

TEST_F(BackdropTest, ShowLaysOutAtTheDepthsAndRunsTheOrnamentsAndRowsOnTime) {
    // Show scatters the stars with random timings. Seeding before it makes the number of lit stars
    // the same on each run.
    RandNum::SetSeeds(1234, 5678);
    MenuBackdrop b(1000);
    Dress(b);
    b.Show();
    ASSERT_EQ(b.Stars().GetCount(), 30);
    EXPECT_EQ(b.Stars().GetStar(0).x, int(640 * 0.15f));
    // 480 x 0.552 is 264.96, and the position is truncated to 264, not rounded.
    EXPECT_EQ(b.Stars().GetStar(13).y, int(480 * 0.552f));
    EXPECT_EQ(b.Stars().GetStar(29).depth, 1002);
    EXPECT_EQ(b.LeftRow().GetDepth(), 1004u);
    EXPECT_EQ(b.LeftRow().GetX(), 10.0f);
    EXPECT_EQ(b.RightRow().GetX(), 595.0f);
    EXPECT_EQ(b.LeftRow().GetWidth(), 16.0f) << "one star wide";
    EXPECT_EQ(b.LeftRow().GetStarCount(), 24) << "384 pixels of 16-pixel stars";
    EXPECT_EQ(b.TopStrip().GetDepth(), 1004u);
    EXPECT_EQ(b.TopStrip().GetWidth(), 64.0f) << "sized to its picture";
    EXPECT_EQ(b.BottomStrip().GetWidth(), 120.0f);
    EXPECT_EQ(b.BottomStrip().GetHeight(), 7.0f);
    EXPECT_EQ(b.BottomDiamonds().GetY(), 460.0f);
    EXPECT_EQ(b.TopStrip().GetColourARGB(), 0xFF91ADB5u);
    EXPECT_EQ(b.BottomStrip().GetColourARGB(), 0xFF45180Bu);

    float t = 0.0f;
    auto runTo = [&](float until) {
        // t carries on between calls, so the times passed in must rise. Stopping half a step early
        // keeps the summed rounding of dt from adding an extra step.
        while (t < until - dt / 2) {
            b.Update();
            t += dt;
        }
    };
    // The top strip waits about 0.2 s and then grows over 0.5 s, so it is half grown at 0.45 and
    // full by 0.72. The bottom strip does the same 0.2 s later.
    runTo(0.19f);
    EXPECT_EQ(b.TopStrip().scaleX, 0.0f);
    EXPECT_EQ(b.TopStrip().scaleY, 1.0f);
    ClearCalls();
    b.Draw();
    EXPECT_TRUE(star.calls.empty()) << "the rows wait 0.3 s";
    runTo(0.39f);
    EXPECT_EQ(b.BottomStrip().scaleX, 0.0f);
    runTo(0.45f);
    EXPECT_NEAR(b.TopStrip().scaleX, 0.5f, 0.03f);
    runTo(0.65f);
    EXPECT_NEAR(b.BottomStrip().scaleX, 0.5f, 0.03f);
    EXPECT_LT(b.TopStrip().scaleX, 1.0f);
    runTo(0.72f);
    EXPECT_EQ(b.TopStrip().scaleX, 1.0f);
    EXPECT_EQ(b.TopStrip().scaleY, 1.0f) << "the bar grows sideways only";
    runTo(0.92f);
    EXPECT_EQ(b.BottomStrip().scaleX, 1.0f);
    // The checks at 1.27 and 1.33 bracket the moment the top diamonds become opaque; the bottom
    // ones follow by 1.43, about 0.1 s later.
    runTo(1.27f);
    EXPECT_LT(b.TopDiamonds().GetAlpha(), 1.0f);
    runTo(1.33f);
    EXPECT_FLOAT_EQ(b.TopDiamonds().GetAlpha(), 1.0f);
    EXPECT_LT(b.BottomDiamonds().GetAlpha(), 1.0f);
    runTo(1.43f);
    EXPECT_FLOAT_EQ(b.BottomDiamonds().GetAlpha(), 1.0f);

    // Drawn in order: the lit stars at base + 2 (the dark ones, resting, not at all),
    // then every other part at base + 4.
    ClearCalls();
    b.Draw();
    size_t lit = 0;
    // Pauses differ from star to star, between 0.5 and 2.5 s, so at 1.43 s some stars are lit and
    // others still rest. Hence the bounds instead of a fixed number.
    for (int32_t i = 0; i < b.Stars().GetCount(); ++i) lit += b.Stars().GetStar(i).brightness > 0.0f ? 1 : 0;
    EXPECT_GT(lit, 0u);
    EXPECT_LT(lit, 30u);
    EXPECT_EQ(twinkle.calls.size(), lit);
    for (const auto& c : twinkle.calls) EXPECT_EQ(c.depth, 1002u);
    ASSERT_EQ(star.calls.size(), 48u);
    for (const auto& c : star.calls) EXPECT_EQ(c.depth, 1004u);
    // Stars are drawn at the middle of the row's width, 10 + 8, and step down from y 47 by their
    // height of 16. Index 24 is the first star of the right row.
    EXPECT_EQ(star.calls[0].x, 10 + 8);
    EXPECT_EQ(star.calls[3].y, 47 + 3 * 16);
    EXPECT_EQ(star.calls[24].x, 595 + 8);
    EXPECT_EQ(strip.calls.size(), 2u);
    EXPECT_EQ(diamonds.calls.size(), 2u);
}

TEST_F(BackdropTest, RowsSpinBothWaysAndTheirHalvesTakeTurnsAtPulsing) {
    // With 64 exact steps to the second no rounding builds up, and each step turns a row by 50 /
    // 64 of a degree.
    dt = 1.0f / 64.0f; // exact in binary
    MenuBackdrop b;
    Dress(b);
    b.Show();
    Run(1.0f, [&] { b.Update(); });
    EXPECT_NEAR(b.LeftRow().angle, 50.0f, 1e-3f);
    EXPECT_NEAR(b.RightRow().angle, 310.0f, 1e-3f) << "the right row turns back through 0";
    Run(7.0f, [&] { b.Update(); });
    EXPECT_NEAR(b.LeftRow().angle, 40.0f, 1e-3f) << "400 degrees wrap to 40";
    // -400 degrees brought back into a full turn is 320.
    EXPECT_NEAR(b.RightRow().angle, 320.0f, 1e-3f);

    // A fresh row: fully faded in, pulse at a known point.
    MenuStarRow row;
    row.SetMaterial(&star);
    row.SetRect(100, 20, 50, 0, 64, true); // 4 stars
    row.fadeIn = 1.0f;
    // The pulse scales both size and alpha of the pulsing half: 16 x 0.5 = 8 pixels, and 255 x 0.5
    // = 127.5, cut to 0x7F.
    row.pulse = 0.5f;
    row.oddPulse = true;
    star.calls.clear();
    row.Draw();
    ASSERT_EQ(star.calls.size(), 4u);
    const size_t first = 0;
    // Odd stars pulse (8 x 8, half alpha), even ones burn steadily at full size.
    EXPECT_EQ(star.calls[first + 0].w, 16);
    EXPECT_EQ(star.calls[first + 0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(star.calls[first + 1].w, 8);
    EXPECT_EQ(star.calls[first + 1].colour, 0x7FFFFFFFu);
    EXPECT_EQ(star.calls[first + 2].y, 20 + 32);

    // Rising to the peak flips the halves.
    row.pulse = 0.99f;
    // One step from 0.99 would pass 1, so the pulse is held at 1, turns downwards and hands over
    // to the other half.
    row.pulseRising = true;
    row.Update();
    EXPECT_EQ(row.pulse, 1.0f);
    EXPECT_FALSE(row.pulseRising);
    EXPECT_FALSE(row.oddPulse);
    star.calls.clear();
    row.Draw();
    ASSERT_EQ(star.calls.size(), 4u);
    // At a pulse of 1 both halves look alike, so the handover causes no visible jump. It also
    // means these sizes cannot show which half pulses; the draw at 0.25 below does.
    EXPECT_EQ(star.calls[0].w, 16) << "even stars pulse now, at the full pulse";
    EXPECT_EQ(star.calls[1].w, 16);
    row.pulse = 0.25f;
    star.calls.clear();
    row.Draw();
    EXPECT_EQ(star.calls[0].w, 4);
    EXPECT_EQ(star.calls[1].w, 16);
    // Falling to 0 turns the pulse up again without flipping.
    row.pulse = 0.001f;
    row.Update();
    EXPECT_EQ(row.pulse, 0.0f);
    // Swapping at this end too would make a half that has just shrunk to nothing jump to full
    // size.
    EXPECT_TRUE(row.pulseRising);
    EXPECT_FALSE(row.oddPulse);
}

TEST_F(BackdropTest, AStarPictureOfNoHeightGivesARowOfNoStars) {
    // The count is the row's height over the picture's, so a height of 0 must be caught before
    // dividing.
    FakePicture flat(16, 0);
    MenuStarRow row;
    row.SetMaterial(&flat);
    row.SetRect(10, 47, 5, 0, 384, true);
    // Fully faded in, so an empty draw list can come only from the lack of stars.
    row.fadeIn = 1.0f;
    EXPECT_EQ(row.GetStarCount(), 0);
    row.Update();
    row.Draw();
    EXPECT_TRUE(flat.calls.empty());

    MenuStarRow none; // no shared archive: no picture
    none.SetRect(10, 47, 5, 0, 384, true);
    EXPECT_EQ(none.GetStarCount(), 0);
    none.Draw();
}

TEST_F(BackdropTest, AStarRestsForItsPauseThenRisesAndFallsInHalfItsDurationEach) {
    dt = 1.0f / 100.0f;
    TwinklyStars stars;
    stars.SetMaterial(&twinkle);
    const Vector2f at[1] = {{0.5f, 0.5f}};
    stars.Scatter(Rect{0, 0, 640, 480}, at, 1, 7);
    TwinklyStars::Star& s = stars.StarAt(0);
    // delay is what counts down and pause is what it is refilled from, so both are set to replace
    // the random values from Scatter.
    s.pause = s.delay = 2.5f;
    s.duration = 0.5f;
    s.peak = 1.0f;
    float t = 0.0f, darkUntil = -1.0f, peakAt = -1.0f, darkAgainAt = -1.0f;
    while (t < 3.2f) {
        stars.Update();
        t += dt;
        if (s.brightness == 0.0f && peakAt < 0.0f) darkUntil = t;
        // The exact comparison works because the brightness is held at the peak of 1 instead of
        // stepping past it.
        if (s.brightness == 1.0f && peakAt < 0.0f) peakAt = t;
        if (peakAt > 0.0f && s.brightness == 0.0f && darkAgainAt < 0.0f) darkAgainAt = t;
    }
    EXPECT_NEAR(darkUntil, 2.5f, 0.025f);
    // Half of the 0.5 s duration goes to the rise, so the peak comes at 2.5 + 0.25 and darkness
    // again at 3.0. The tolerance is two and a half steps.
    EXPECT_NEAR(peakAt, 2.75f, 0.025f);
    EXPECT_NEAR(darkAgainAt, 3.0f, 0.025f);
    // The delay was refilled when the star went dark and has been running down since then.
    EXPECT_NEAR(s.delay, 2.5f - (t - darkAgainAt), 0.025f) << "resting again";

    // At brightness b it is drawn int(16 x sqrt(b) x 1.3) wide with alpha int(b x 255).
    s.brightness = 0.25f;
    twinkle.calls.clear();
    stars.Draw();
    ASSERT_EQ(twinkle.calls.size(), 1u);
    EXPECT_EQ(twinkle.calls[0].x, 320);
    // The root of 0.25 is 0.5, so the width is 16 x 0.5 x 1.3 = 10.4, cut to 10, and the alpha is
    // 63.75, cut to 0x3F.
    EXPECT_EQ(twinkle.calls[0].w, int(16 * 0.5f * 1.3f));
    EXPECT_EQ(twinkle.calls[0].colour, 0x3FFFFFFFu);
    EXPECT_EQ(twinkle.calls[0].depth, 7u);

    // A screen's own star picture replaces the one of the stars in use.
    FakePicture own(32, 32);
    stars.SetMaterial(&own);
    stars.Draw();
    ASSERT_EQ(own.calls.size(), 1u);
    EXPECT_EQ(own.calls[0].w, int(32 * 0.5f * 1.3f));

    // Dark, it has no size and is not drawn at all.
    s.brightness = 0.0f;
    own.calls.clear();
    stars.Draw();
    EXPECT_TRUE(own.calls.empty());
}

TEST_F(BackdropTest, ScatterDrawsFourValuesPerStarInOrderAndHoldsAtMostThirty) {
    struct Case {
        int32_t count;
        int32_t expected;
    } cases[] = {{0, 0}, {-3, 0}, {5, 5}, {30, 30}, {45, 30}};
    // There are as many positions as the largest count, so the case of 45 tests the limit on stars
    // without reading past the array.
    Vector2f many[45];
    for (int i = 0; i < 45; ++i) many[i] = Vector2f(0.01f * float(i), 0.02f * float(i));
    for (const Case& c : cases) {
        TwinklyStars stars;
        stars.SetMaterial(&twinkle);
        RandNum::SetSeeds(77, 99);
        stars.Scatter(Rect{10, 20, 400, 300}, many, c.count, 3);
        EXPECT_EQ(stars.GetCount(), c.expected) << c.count;
        // The same seeds drawn by hand: peak, pause, duration, angle for each star.
        RandNum::SetSeeds(77, 99);
        // The order of these draws is part of what is tested: swapping two of them, or drawing one
        // more per star, shifts all later values in the sequence.
        for (int32_t i = 0; i < stars.GetCount(); ++i) {
            const TwinklyStars::Star& s = stars.GetStar(i);
            const float peak = RandNum::RandUnit(0) * 0.75f + 0.25f;
            const float pause = 2.0f * RandNum::RandUnit(0) + 0.5f;
            const float duration = RandNum::RandUnit(0) * 0.25f + 0.25f;
            const int32_t angle = RandNum::Rand(360);
            EXPECT_EQ(s.peak, peak);
            EXPECT_EQ(s.pause, pause);
            // The delay starts at the full pause, so a new star begins dark.
            EXPECT_EQ(s.delay, pause);
            EXPECT_EQ(s.duration, duration);
            EXPECT_EQ(s.angle, angle);
            EXPECT_GE(s.peak, 0.25f);
            EXPECT_LT(s.duration, 0.5f);
            // Positions are fractions of the rectangle, truncated before its corner is added: star
            // 25 at 0.25, 0.5 lands on 100 + 10 and 150 + 20.
            EXPECT_EQ(s.x, int(400.0f * many[i].x) + 10);
            EXPECT_EQ(s.y, int(300.0f * many[i].y) + 20);
            EXPECT_TRUE(s.rising);
        }
    }
}

} // namespace

} // namespace menu_backdrop_test
