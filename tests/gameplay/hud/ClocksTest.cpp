// The HUD's clocks and pop-in panels: time formats (65.5 s, 3725 s, a negative time),
// ticks from 12.5 s with a threshold of 10, a single expiry, added time, the pot timer's
// pot of 1000 less 300 every 2 s with its beeps, the mission clock's flash, the bonus
// clock's last seconds, and the slide panel's pop-in and fades.

#include "HudFixture.h"
#include "gameplay/hud/GSSlidePanel.h"
#include "gameplay/hud/GSTimeDisplay.h"

#include <cstring>

namespace clocks_test {

using namespace hudtest;

namespace {

// Sounds stand in as counts of what would play.
template <class Clock>
struct Heard : Clock {
    bool HasWarningSound() const override { return true; }
    bool HasExpirySound() const override { return true; }
    void PlayWarning() override { warnings.push_back(this->GetTime()); }
    void PlayExpiry() override { ++expiries; }
    std::vector<float> warnings;
    int expiries = 0;
};

int g_Expired = 0;
void OnExpired(GSTimeDisplay*, uint32_t argument) { g_Expired += int(argument); }

struct ClockTest : HudFixture {};

} // namespace

TEST_F(ClockTest, TimesAreWrittenInThreeFormats) {
    struct Case {
        float time;
        int32_t format;
        const char* text;
    };
    const Case cases[] = {
        {65.5f, 1, "01:05'50"}, {65.5f, 0, "65'50"},   {3725.0f, 2, "01:02:05"}, {0.0f, 1, "00:00'00"},
        {59.99f, 0, "59'99"},   {600.0f, 0, "600'00"}, {3599.5f, 1, "59:59'50"}, {36000.0f, 2, "10:00:00"},
    };
    for (const Case& c : cases) {
        char out[32];
        GSTimeDisplay::FormatTime(c.time, c.format, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.time << " in format " << c.format;
    }
    LogCapture log;
    char out[32];
    GSTimeDisplay::FormatTime(-3.0f, 1, out, sizeof out);
    EXPECT_STREQ(out, "00:00'00") << "a negative time shows as 0";
    EXPECT_TRUE(log.contains("Warning: time == -3.000000 in GetTimeComponents()")) << log.text();
}

TEST_F(ClockTest, ACountdownTicksEachSecondFromItsThresholdAndExpiresOnce) {
    Heard<GSTimeDisplay> clock;
    clock.SetTime(12.5f);
    clock.SetTickPoint(10);
    clock.SetRunning(true);
    clock.SetCallback(&OnExpired, 1);
    g_Expired = 0;
    for (int i = 0; i < 2000; ++i) clock.UpdateTime(0.05f);
    ASSERT_EQ(clock.warnings.size(), 11u) << "ticks at 10, 9, ..., 0";
    for (size_t i = 0; i < clock.warnings.size(); ++i) {
        EXPECT_NEAR(clock.warnings[i], 10.0f - float(i), 0.051f) << i;
    }
    EXPECT_TRUE(clock.IsExpired());
    EXPECT_FALSE(clock.IsRunning());
    EXPECT_EQ(clock.GetTime(), 0.0f);
    EXPECT_EQ(clock.expiries, 1);
    EXPECT_EQ(g_Expired, 1) << "the callback runs once";
    EXPECT_EQ(clock.GetTickPoint(), -1) << "the tick at 0 happened";
    // The tick flash: red at the tick, back to white within the second.
    Heard<GSTimeDisplay> flash;
    flash.SetTime(3.0f);
    flash.SetTickPoint(2);
    flash.SetRunning(true);
    while (flash.warnings.empty()) flash.UpdateTime(0.05f);
    EXPECT_NEAR(flash.GetTime(), 2.0f, 0.051f);
    EXPECT_EQ(flash.GetTextColourARGB(), 0xFFFF0000u) << "red at the tick";
    for (int i = 0; i < 10; ++i) flash.UpdateTime(0.05f);
    const uint32_t half = flash.GetTextColourARGB();
    EXPECT_EQ(half >> 24, 0xFFu);
    EXPECT_GT(half & 0xFF, 0x60u);
    EXPECT_LT(half & 0xFF, 0xA0u);
}

TEST_F(ClockTest, ACountUpExpiresAtItsLimitAndAddedTimeMovesTheTickPoint) {
    Heard<GSTimeDisplay> clock;
    clock.SetDirection(GSTimeDisplay::UP);
    clock.SetLimit(3);
    clock.SetTickPoint(1);
    clock.SetRunning(true);
    for (int i = 0; i < 100; ++i) clock.UpdateTime(0.1f);
    EXPECT_EQ(clock.warnings.size(), 3u) << "at 1, 2 and 3, the limit";
    EXPECT_EQ(clock.GetTime(), 3.0f);
    EXPECT_EQ(clock.expiries, 1);
    // Added time: the tick point is min(threshold, trunc(time - 1)).
    GSTimeDisplay d;
    d.SetTickPoint(10);
    d.SetTime(5.0f);
    d.AddTime(20.0f);
    EXPECT_EQ(d.GetTickPoint(), 10);
    d.SubTime(20.0f);
    EXPECT_EQ(d.GetTickPoint(), 4);
    d.SubTime(100.0f);
    EXPECT_EQ(d.GetTime(), 0.0f) << "never below 0";
    EXPECT_EQ(d.GetTickPoint(), -1);
    // Defaults after a reset.
    d.Reset();
    EXPECT_EQ(d.GetFormat(), 1);
    EXPECT_EQ(d.GetX(), 320.0f);
    EXPECT_EQ(d.GetY(), 25.0f);
    EXPECT_EQ(d.GetWidth(), 100.0f);
    EXPECT_EQ(d.GetDepth(), 65305u);
    EXPECT_FALSE(d.HasWarningSound());
}

TEST_F(ClockTest, ThePotShrinksEveryIntervalAfterExpiry) {
    Heard<GSPotTimer> pot;
    pot.Start(1.0f, 1000, 300, 2.0f);
    EXPECT_EQ(pot.GetTickPoint(), 1);
    pot.SetRunning(true);
    std::vector<int32_t> pots;
    std::vector<size_t> beepsAt;
    int step = 0;
    while (!pot.IsExpired()) {
        pot.UpdateTime(1.0f / 60.0f);
        ++step;
    }
    const size_t beforeExpiry = pot.warnings.size();
    for (int i = 0; i < 60 * 20; ++i) {
        const size_t heard = pot.warnings.size();
        pot.UpdateTime(1.0f / 60.0f);
        if (pot.warnings.size() > heard) beepsAt.push_back(size_t(i));
        if (i % 60 == 0) pots.push_back(pot.GetPot());
    }
    // The first step after expiry: 700; then 400, 100 and 0 at 2 s intervals, and 0 stays.
    EXPECT_EQ(pots[0], 700);
    EXPECT_EQ(pots[2], 400);
    EXPECT_EQ(pots[4], 100);
    EXPECT_EQ(pots[6], 0);
    EXPECT_EQ(pots[19], 0);
    // A beep on that first step, then every 8 s.
    ASSERT_EQ(beepsAt.size(), 3u);
    EXPECT_EQ(beepsAt[0], 0u);
    EXPECT_NEAR(double(beepsAt[1]), 480.0, 1.0);
    EXPECT_NEAR(double(beepsAt[2]), 960.0, 1.0);
    EXPECT_GE(beforeExpiry, 1u);
    pot.StopTicking();
    EXPECT_FALSE(pot.IsRunning());
    GSPotTimer negative;
    negative.Start(-5.0f, 100, 50, 1.0f);
    EXPECT_EQ(negative.GetTime(), 0.0f);
}

TEST_F(ClockTest, AddedTimeFlashesTheMissionClock) {
    GSMissionClock clock;
    clock.SetTime(30.0f);
    clock.SetTickPoint(10);
    clock.SetRunning(true);
    clock.UpdateTime(1.0f / 60.0f);
    EXPECT_EQ(clock.GetTextColourARGB(), 0xFFFFFFFFu);
    clock.AddTime(5.0f);
    EXPECT_FLOAT_EQ(clock.GetFlashTimer(), 1.0f);
    clock.UpdateTime(0.0f);
    EXPECT_EQ(clock.GetTextColourARGB(), 0xFF0000FFu) << "blue at the start of the flash";
    clock.UpdateTime(0.5f);
    const uint32_t c = clock.GetTextColourARGB();
    EXPECT_NEAR(double((c >> 16) & 0xFF), 127.0, 2.0);
    EXPECT_NEAR(double(c & 0xFF), 255.0, 1.0);
    clock.UpdateTime(0.6f);
    EXPECT_EQ(clock.GetFlashTimer(), 0.0f);
    EXPECT_EQ(clock.GetTextColourARGB(), 0xFFFFFFFFu);
    clock.AddTime(-1.0f); // taking time away does not flash
    EXPECT_EQ(clock.GetFlashTimer(), 0.0f);
}

TEST_F(ClockTest, TheMissionClocksFlashHoldsLowerHudMoviesOnlyWhileItPlays) {
    // The flash clip: 10 frames a second, "collect" the first five (half a second).
    WriteMovie("clockflash", MovieSource(10, 10, "0 collect_start;4 collect_end"));
    GSMissionClock clock;
    clock.LoadClip("clockflash", nullptr);
    for (int i = 0; i < 20; ++i) UpdateArchives();
    clock.SetTime(60.0f);
    clock.SetRunning(true);
    // A lower HUD movie (priority index 3, as a UFO's warning) that wants to play.
    BytesMovie other(MovieSource(40, 10, "0 a"));
    FlashDialog warning;
    warning.SetMovie(&other);
    warning.PlayAll();
    auto step = [&] {
        clock.UpdateTime(1.0f / 60.0f);
        g_Hud.GetFlashPriority().UpdatePriority(3, &warning);
        warning.Update();
        g_Hud.GetFlashPriority().EndFrame();
    };
    clock.AddTime(10.0f);
    for (int i = 0; i < 6; ++i) step();
    EXPECT_TRUE(warning.IsPaused()) << "the flash outranks it while it plays";
    // Two seconds on the flash has long been held at its end.
    for (int i = 0; i < 120; ++i) step();
    EXPECT_FALSE(warning.IsPaused()) << "a flash held at its end no longer holds the HUD";
    EXPECT_GT(warning.GetPlayhead(), 0.5f);
}

TEST_F(ClockTest, TheBonusClockWarnsInItsLastSecondsAndFadesOut) {
    GSBonusClock clock;
    clock.Start(12.0f);
    clock.SetRunning(true);
    EXPECT_EQ(clock.GetTickPoint(), 10);
    EXPECT_TRUE(clock.IsRunningBonus());
    clock.AddTime(5.0f);
    EXPECT_FLOAT_EQ(clock.GetScale(), 1.2f);
    clock.UpdateTime(0.1f);
    EXPECT_EQ(clock.GetTickPoint(), 10) << "held at 10 above ten seconds";
    EXPECT_LT(clock.GetScale(), 1.2f);
    EXPECT_NE(clock.Clip().GetClipState(), GSDeliveryClip::LOSE);
    while (clock.GetTime() >= 10.0f) clock.UpdateTime(0.1f);
    clock.UpdateTime(0.1f);
    EXPECT_EQ(clock.Clip().GetClipState(), GSDeliveryClip::LOSE) << "the lose clip under ten seconds";
    while (clock.GetTime() >= 0.5f) clock.UpdateTime(0.1f);
    clock.UpdateTime(0.1f);
    EXPECT_NEAR(clock.GetOpacity(), 2.0f * (clock.GetTime() + 0.1f), 0.21f);
    while (!clock.IsExpired()) clock.UpdateTime(0.1f);
    EXPECT_FALSE(clock.IsRunningBonus());
    clock.AddTime(5.0f);
    EXPECT_EQ(clock.GetTime(), 0.0f) << "no time is added once expired";
}

TEST_F(ClockTest, ASlidePanelPopsInFlashingWhiteAndFadesOut) {
    GSSlidePanel panel;
    panel.SetTextColour(0xFF204080u);
    panel.SetShadowColour(0xFF000000u);
    uint32_t colour = 0, shadow = 0;
    float scale = 0;
    panel.Show(false);
    EXPECT_TRUE(panel.IsSlidingIn());
    // At p = 0.6 (0.6 / 1.3 s): full size 1.6, white, opaque.
    int steps = 0;
    while (panel.GetProgress() < 0.6f) {
        panel.Update();
        ++steps;
    }
    panel.Look(&colour, &shadow, &scale);
    EXPECT_NEAR(scale, 1.6f, 0.03f);
    EXPECT_GE(colour >> 24, 0xF5u);
    EXPECT_GE((colour >> 16) & 0xFF, 0xF5u);
    // Half way to 0.6: half the size gained, half way to white, half seen.
    GSSlidePanel half;
    half.SetTextColour(0xFF000000u);
    half.Show(false);
    while (half.GetProgress() < 0.3f) half.Update();
    half.Look(&colour, &shadow, &scale);
    EXPECT_NEAR(scale, 1.3f, 0.03f);
    EXPECT_NEAR(double(colour >> 24), 127.0, 5.0);
    EXPECT_NEAR(double(colour & 0xFF), 127.0, 5.0);
    while (panel.IsSlidingIn()) panel.Update();
    EXPECT_EQ(panel.GetState(), GSSlidePanel::SHOWN);
    panel.Look(&colour, &shadow, &scale);
    EXPECT_EQ(colour, 0xFF204080u);
    EXPECT_EQ(scale, 1.0f);
    // Fading out: both alphas times the progress.
    panel.Hide(false);
    while (panel.GetProgress() > 0.5f) panel.Update();
    panel.Look(&colour, &shadow, &scale);
    EXPECT_NEAR(double(colour >> 24), 127.0, 6.0);
    EXPECT_NEAR(double(shadow >> 24), 127.0, 6.0);
    while (panel.IsVisible()) panel.Update();
    EXPECT_EQ(panel.GetState(), GSSlidePanel::HIDDEN);
    // Hidden at once from shown: no fade.
    panel.Show(true);
    EXPECT_EQ(panel.GetState(), GSSlidePanel::SHOWN);
    panel.Hide(true);
    EXPECT_EQ(panel.GetState(), GSSlidePanel::HIDDEN);
    EXPECT_FALSE(panel.IsSlidingOut());
}

} // namespace clocks_test
