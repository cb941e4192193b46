// Crash cash and quad damage without their movies (the demo has none: the clips finish
// at once): the combo window and its growth, the cap of 6, chain hits, the juror's
// combo bonus on tally line 4 with its movie, the 18-second quad window with a restart,
// and the quad icons' swell. A counter movie of the test's own holds a combo's outro
// while the truck arrives.

#include "gameplay/hud/CrashCash.h"
#include "gameplay/hud/QuadDamage.h"

#include "BytesMovie.h"
#include "TradeTestSupport.h"
#include "actors/vehicles/GSVehicle.h"
#include "core/Archive.h"
#include "gameplay/hud/GSHud.h"
#include "shell/GameClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace crash_cash_quad_test {

namespace {

struct CrashCashFixture : ::testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(dt);
        ASSERT_EQ(trade.ReadDemo(), 0);
        // The HUD's flash priority lets the counter's clips play.
        GSHud::Build();
        g_HudVisible = 1;
        for (int i = 0; i < 10; ++i) cars.push_back(std::make_unique<GSVehicle>(false, false, 0));
        truck = std::make_unique<GSVehicle>(false, false, 2);
        cash.Load(truck.get(), nullptr, nullptr);
        // The counter's movie is not in the test's data: it settles as an empty movie.
        while (!cash.IsReady()) UpdateArchives();
    }
    void TearDown() override {
        cash.Stop();
        GSHud::Destroy();
        g_HudVisible = 0;
        GameClock::ResetAll();
    }
    // Steps the tracker (and the HUD's flash priority) for a number of seconds.
    void Wait(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / dt + 0.5f); ++i) {
            cash.Update(dt);
            g_Hud.GetFlashPriority().EndFrame();
        }
    }
    void Hit(int car) { cash.OnCollision(truck.get(), cars[static_cast<size_t>(car)].get(), 5.0f, 0.0f); }
    int32_t Line(int32_t line) { return trade.career().GetBonusTally().GetLineValue(line); }

    const float dt = 1.0f / 60.0f;
    TradeWorld trade;
    std::vector<std::unique_ptr<GSVehicle>> cars;
    std::unique_ptr<GSVehicle> truck;
    GSCrashCash cash;
};

TEST_F(CrashCashFixture, HitsWithinTheWindowBuildTheComboAndTheWindowGrowsByAQuarterSecond) {
    struct Case {
        const char* name;
        float gap; // seconds between hits
        int hits;
        int32_t count; // the combo after the last hit
    };
    const Case cases[] = {
        {"2.9 s apart keep a combo alive", 2.9f, 2, 2},
        {"3.1 s apart start again", 3.1f, 2, 1},
        {"five quick hits", 0.5f, 5, 5},
        {"never above 6", 0.5f, 9, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cash.Load(truck.get(), nullptr, nullptr);
        for (auto& car : cars) car->crashCashCooldown = 0.0f;
        for (int i = 0; i < c.hits; ++i) {
            if (i > 0) Wait(c.gap);
            Hit(i);
        }
        EXPECT_EQ(cash.GetCount(), c.count);
        // The window set by the last hit: 3.0 s plus 0.25 s for each level before it.
        const int32_t before = c.hits > GSCrashCash::kMaxCombo ? GSCrashCash::kMaxCombo : c.count - 1;
        EXPECT_FLOAT_EQ(cash.GetTimer(), static_cast<float>(before) * 0.25f + 3.0f);
    }
    // A combo of 5 waits 4.0 s: 3.95 s later a hit makes it 6.
    cash.Load(truck.get(), nullptr, nullptr);
    for (auto& car : cars) car->crashCashCooldown = 0.0f;
    for (int i = 0; i < 5; ++i) Hit(i);
    Wait(3.95f);
    Hit(5);
    EXPECT_EQ(cash.GetCount(), 6);
}

TEST_F(CrashCashFixture, EachHitPaysFiveAndAChainHitCounts) {
    Hit(0);
    EXPECT_EQ(Line(5), 5);
    EXPECT_EQ(cash.GetLastHit(), cars[0].get());
    EXPECT_FLOAT_EQ(cars[0]->crashCashCooldown, 2.0f);
    // The same vehicle again: nothing.
    Hit(0);
    EXPECT_EQ(Line(5), 5);
    // The last vehicle hit knocks into another: a chain hit.
    cash.OnCollision(cars[0].get(), cars[1].get(), 3.0f, 0.0f);
    EXPECT_EQ(cash.GetCount(), 2);
    EXPECT_EQ(Line(5), 10);
    // Two vehicles neither of which is the player's nor the last hit: nothing.
    cash.OnCollision(cars[2].get(), cars[3].get(), 3.0f, 0.0f);
    EXPECT_EQ(cash.GetCount(), 2);
    // A vehicle whose crash-cash timer still runs pays nothing.
    cars[4]->crashCashCooldown = 1.0f;
    Hit(4);
    EXPECT_EQ(cash.GetCount(), 2);
    // A glancing touch (no impact) counts only with no combo running.
    cash.OnCollision(truck.get(), cars[5].get(), 0.0f, 0.0f);
    EXPECT_EQ(cash.GetCount(), 2);
}

TEST_F(CrashCashFixture, AnEndedComboPaysTheJurorsBonusAndQueuesItsMovieButOneHitPaysNothing) {
    const Juror* juror = trade.world().GetCurrentJuror();
    ASSERT_NE(juror, nullptr);
    Hit(0);
    Wait(3.2f); // the outro (no movie) finishes and the combo of 1 is paid
    EXPECT_EQ(cash.GetBestCombo(), 1);
    EXPECT_EQ(Line(4), 0);
    EXPECT_EQ(cash.GetQueuedMovie(), nullptr);
    for (int i = 1; i <= 3; ++i) Hit(i);
    Wait(3.7f);
    EXPECT_EQ(Line(4), juror->m_crashCar_Bonus_3);
    EXPECT_EQ(cash.GetBestCombo(), 3);
    EXPECT_STREQ(GSCrashCash::ComboMovie(3), "hickhell");
    EXPECT_STREQ(GSCrashCash::ComboMovie(9), "badgravo");
    EXPECT_EQ(GSCrashCash::ComboBonus(9), juror->m_crashCar_Bonus_6);
    EXPECT_EQ(GSCrashCash::ComboBonus(1), 0);
}

TEST_F(CrashCashFixture, ArrivalBanksARunningComboAtOnce) {
    const Juror* juror = trade.world().GetCurrentJuror();
    ASSERT_NE(juror, nullptr);
    Hit(0);
    Hit(1);
    cash.BankCombo();
    EXPECT_EQ(Line(4), juror->m_crashCar_Bonus_2);
    EXPECT_EQ(cash.GetCount(), 0);
    EXPECT_EQ(cash.Counter().GetShown(), 0);
}

// A combo that has just ended plays its outro (a second here) and is paid when the outro
// finishes. Arriving meanwhile banks it at once, and it is not paid a second time.
TEST_F(CrashCashFixture, ArrivalDuringAComboOutroPaysItOnceAtOnce) {
    const Juror* juror = trade.world().GetCurrentJuror();
    ASSERT_NE(juror, nullptr);
    ASSERT_GT(juror->m_crashCar_Bonus_2, 0);
    // 10 frames a second: the counter's clips, the outro of a combo of 2 lasting 1 s.
    BytesMovie counter("version 5\nfps 10\nbounds 0 100 0 100\nstage 100 100\ndisplay 0 0 100 100\nimages 0\n"
                       "label 0 intro_start\nlabel 2 intro_end\nlabel 3 x2_start\nlabel 5 x2_end\n"
                       "label 6 x2_outro_start\nlabel 16 x2_outro_end\nframe\nrepeat 19\n");
    cash.Counter().Dialog().SetMovie(&counter);
    Hit(0);
    Hit(1);
    Wait(3.3f); // the window of 3.25 s has run out: the outro plays
    ASSERT_EQ(cash.GetCount(), 0);
    ASSERT_EQ(cash.Counter().GetPending(), 2) << "the combo waits for its outro";
    ASSERT_EQ(Line(4), 0);
    cash.BankCombo();
    EXPECT_EQ(Line(4), juror->m_crashCar_Bonus_2) << "the arrival pays the combo";
    EXPECT_EQ(cash.GetBestCombo(), 2);
    Wait(2.0f);
    EXPECT_EQ(Line(4), juror->m_crashCar_Bonus_2) << "paid once";
    EXPECT_EQ(cash.GetQueuedMovie(), nullptr) << "no movie on arrival";
    cash.Counter().Dialog().Detach();
}

TEST(QuadDamage, APickupLastsEighteenSecondsAndASecondOneRestartsTheWindow) {
    GameClock::ResetAll();
    GSQuadDamage quad;
    GameClock::SetTimeSeconds(10.0f);
    EXPECT_FALSE(quad.IsActive());
    quad.Start();
    GameClock::SetTimeSeconds(27.9f);
    EXPECT_TRUE(quad.IsActive());
    GameClock::SetTimeSeconds(20.0f);
    quad.Start();
    GameClock::SetTimeSeconds(30.0f);
    EXPECT_TRUE(quad.IsActive());
    GameClock::SetTimeSeconds(38.1f);
    EXPECT_FALSE(quad.IsActive());
    GameClock::ResetAll();
}

TEST(QuadDamage, AnIconSwellsForAFifthOfASecondThenFallsToTheFirstValueAtMostOne) {
    const float dt = 1.0f / 60.0f;
    GSQuadDisplay::Icon icon;
    GSQuadDisplay::UpdateSwell(icon, 5.0f, dt);
    EXPECT_EQ(icon.swell, 0.0f) << "never lit: no swell";
    icon.lightTime = 5.0f;
    float now = 5.0f;
    for (int i = 0; i < 12; ++i, now += dt) GSQuadDisplay::UpdateSwell(icon, now, dt);
    EXPECT_NEAR(icon.swell, 7.0f * 12 * dt, 1e-4f); // 1.4 after 0.2 s
    float previous = icon.swell;
    for (int i = 0; i < 30; ++i, now += dt) {
        GSQuadDisplay::UpdateSwell(icon, now, dt);
        if (previous <= 1.0f) {
            EXPECT_EQ(icon.swell, previous) << "stays once at or below 1";
        }
        previous = icon.swell;
    }
    EXPECT_LE(icon.swell, 1.0f);
    EXPECT_GT(icon.swell, 1.0f - 10.0f * dt);
    icon.fading = 1;
    for (int i = 0; i < 10; ++i, now += dt) GSQuadDisplay::UpdateSwell(icon, now, dt);
    EXPECT_EQ(icon.swell, 0.0f);
}

} // namespace

} // namespace crash_cash_quad_test
