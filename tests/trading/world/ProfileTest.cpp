// The player profile beyond its save: a new profile, starting a career, the bonus
// tally and its pay-outs, the journey countdown, finished characters, and the cheat
// table with the money cheat and the one-shot cheats.
#include "Headless.h"
#include "TradeTestSupport.h"
#include "trading/world/CheatTable.h"

#include <gtest/gtest.h>

#include <climits>

namespace profile_test {

namespace {

// Each test gets its own TradeWorld with the demo read in, but no career: tests that depend on a
// starting status call StartCareer themselves, the others set the few fields they need. A failed
// read is a fatal failure in SetUp, so the test body is then skipped.
class ProfileLife : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(t.ReadDemo(), 0); }
    // The cheat table is reached through static calls and so outlives the fixture. Without this
    // reset, a cheat left on by a test that stopped early would carry over into the next one.
    void TearDown() override { CheatTable::Reset(); }
    PlayerProfile& p() { return t.profile(); }
    CareerState& c() { return t.career(); }
    GameWorld& w() { return t.world(); }
    TradeWorld t;
};

TEST_F(ProfileLife, ANewProfileHasItsDefaultsAndAsksForTheNameCheck) {
    // Fields are first moved off their defaults, so that the checks after NewProfile can't pass on
    // values that were there already.
    p().SetName("LongerThanEight");
    p().m_Vibration = 0;
    p().m_CareerLaunchValue = 9;
    p().m_GameMode = 2;
    p().m_NameCheck = 0;
    // Cleared last, after the edits above, so that the changed mark checked at the end comes from
    // NewProfile.
    p().ClearChanged();
    p().NewProfile();
    EXPECT_STREQ(p().m_PlayerName, "B-Gravo");
    EXPECT_EQ(p().m_StatusBytes[1], 1);
    EXPECT_EQ(p().m_Vibration, 1);
    EXPECT_EQ(p().m_AlternateVibration, 1);
    EXPECT_EQ(p().m_CareerLaunchValue, 5);
    EXPECT_EQ(p().m_MissionLaunchValue, 4);
    EXPECT_EQ(p().m_GameMode, 0);
    EXPECT_EQ(p().m_Unsaved, -1);
    EXPECT_EQ(p().m_NameCheck, 1);
    EXPECT_TRUE(p().IsChanged());

    LogCapture log;
    p().SetName("ABCDEFGHIJ");
    EXPECT_STREQ(p().m_PlayerName, "ABCDEFGH"); // 8 characters and the terminator
    EXPECT_NE(log.text().find("cut to 8"), std::string::npos);
}

TEST_F(ProfileLife, StartingACareerKeepsTheSettingsOnlyWhenAsked) {
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "settings kept" : "settings reset");
        // The inputs are written again in each pass, since the career start of the pass before has
        // altered them. Only the vibration and bribe flags depend on m_SettingsKept; the career
        // figures below must match in both passes.
        p().m_SettingsKept = kept ? 1 : 0;
        p().m_Vibration = 0;
        p().m_BribeFlags[3] = 1;
        p().m_IntroFlag = 1;
        // Puts a profit of 99 into the statistics, which the career start has to bring back to 0.
        c().GetStats().RecordSale(&w().m_Locations[0], &w().m_Resources[0], 99, 1);
        p().StartCareer(801);
        EXPECT_EQ(p().m_Vibration, kept ? 0 : 1);
        EXPECT_EQ(p().m_BribeFlags[3], kept ? 1 : 0);
        EXPECT_EQ(p().m_IntroFlag, 0); // Reset runs either way
        EXPECT_EQ(c().m_Character, 30);
        EXPECT_EQ(c().m_Cash, 4500);
        EXPECT_EQ(c().m_CurrentLocation, &w().m_Locations[1]);
        EXPECT_EQ(c().m_StartingStatus, &w().m_StartingStatus[1]);
        EXPECT_EQ(c().GetTrailerType(), 2);
        EXPECT_EQ(c().m_TrailerHold.GetUnits(&w().m_Resources[1]), 8);
        // The bought price is the total for the load, not the price of a unit: 8 units at 40 give
        // 320.
        EXPECT_EQ(c().m_TrailerHold.GetBoughtPrice(&w().m_Resources[1]), 40 * 8);
        EXPECT_EQ(c().GetTruckNumber(), 2);
        EXPECT_EQ(c().m_CabHold.CountOccupied(), 0);
        EXPECT_EQ(c().GetStats().GetTotalProfit(), 0);
    }
    // A status the world does not have leaves the career as it was, with a log.
    LogCapture log;
    // Character 30 is left from the last pass of the loop, which started status 801.
    p().StartCareer(12345);
    EXPECT_EQ(c().m_Character, 30);
    EXPECT_NE(log.text().find("no starting status 12345"), std::string::npos);
}

TEST_F(ProfileLife, ACareerBeginsWithTheJourneyToItsFirstDestination) {
    // Status 803 starts in TOWND for TOWNA, the demo's contract TOWND-TOWNA (60, 45 and
    // 30 s); status 801 in TOWNB for TOWNC (70, 55, 40 s). No time is chosen yet.
    struct Case {
        int32_t status;
        int from, to;
        float firstTime;
    };
    for (const Case& k : {Case{803, 3, 0, 60.0f}, Case{801, 1, 2, 70.0f}}) {
        SCOPED_TRACE(k.status);
        // An option left from earlier play; the new career must put it back to -1.
        c().GetDelivery().m_Option = 2;
        p().StartCareer(k.status);
        const DeliveryBonus& d = c().GetDelivery();
        EXPECT_EQ(d.m_Location, &w().m_Locations[k.from]);
        EXPECT_EQ(d.m_Destination, &w().m_Locations[k.to]);
        EXPECT_EQ(d.m_Time[0], k.firstTime);
        EXPECT_EQ(d.m_Option, -1);
        // The game's start takes the journey from the delivery.
        EXPECT_EQ(p().m_JourneyDestination, nullptr) << "not before a game begins it";
        // StartCareer fills only the delivery, and BeginJourney then copies its two towns to the
        // profile. In the second pass the null check before this call also shows that StartCareer
        // drops the journey begun in the first.
        p().BeginJourney();
        EXPECT_EQ(p().m_JourneyStart, &w().m_Locations[k.from]);
        EXPECT_EQ(p().m_JourneyDestination, &w().m_Locations[k.to]);
    }
    // A status without a first destination leaves the delivery empty.
    w().m_StartingStatus[0].m_IntroDestination = nullptr;
    p().StartCareer(800);
    EXPECT_EQ(c().GetDelivery().m_Destination, nullptr);
    p().BeginJourney();
    EXPECT_EQ(p().m_JourneyDestination, nullptr);
}

TEST_F(ProfileLife, TheTallyKeepsTheLargestOrAddsAndPaysByTheDeliveryOption) {
    BonusTally& tally = c().m_BonusTally;
    // The order matters: 60 comes after 80, so a line that kept the latest amount would show 60
    // instead of 80. The adding line gets 50 + 80 + 60 = 190.
    for (int amount : {50, 80, 60}) {
        tally.AddEvent(0, amount); // kind 0
        tally.AddEvent(1, amount); // kind 1
    }
    EXPECT_EQ(tally.GetLineValue(0), 80);
    EXPECT_EQ(tally.GetLineValue(1), 190);
    EXPECT_EQ(tally.GetLineLabel(0), 419);
    EXPECT_EQ(tally.GetLineLabel(9), 422);
    EXPECT_EQ(tally.CountShownLines(), 8); // all but lines 2 and 3
    tally.ShowSecondPair();
    EXPECT_TRUE(tally.GetLineShown(2));
    EXPECT_FALSE(tally.GetLineShown(0));
    {
        LogCapture log;
        // Lines run from 0 to 9, so 10 is the first number past the end; it is logged and ignored.
        tally.AddEvent(10, 5);
        EXPECT_NE(log.text().find("no line 10"), std::string::npos);
    }

    struct Case {
        int32_t option;
        int32_t paid;
    };
    // Each tally is 400 + 350 + 250 = 1000. The pay-out is the total times the option plus one:
    // option 2 pays 3000, option 0 pays 1000, and -1, no time chosen, pays nothing.
    for (const Case& k : {Case{2, 3000}, Case{0, 1000}, Case{-1, 0}}) {
        SCOPED_TRACE(k.option);
        tally.Reset();
        tally.AddEvent(2, 400);
        tally.AddEvent(7, 350);
        tally.AddEvent(BonusTally::EXTRA_LINE, 250);
        tally.m_GalleryNews = 1;
        ASSERT_EQ(tally.GetTotal(), 1000);
        c().m_Cash = 100;
        c().m_Delivery.m_Option = k.option;
        p().PayBonusTally();
        EXPECT_EQ(c().m_Cash, 100 + k.paid);
        EXPECT_EQ(tally.GetTotal(), 0); // reset either way
        EXPECT_EQ(tally.m_GalleryNews, 0);
    }

    // Large figures pay what the cash can hold, without overflow.
    tally.AddEvent(BonusTally::EXTRA_LINE, 2000000000);
    // Both the option plus one and the product go beyond 32 bits here, so the sum has to be worked
    // out in a wider type and capped before it reaches the cash.
    c().m_Delivery.m_Option = INT_MAX;
    c().m_Cash = 0;
    p().PayBonusTally();
    EXPECT_EQ(c().m_Cash, INT_MAX);
    c().m_Cash = 100;

    tally.AddEvent(BonusTally::EXTRA_LINE, 700);
    tally.AddEvent(4, 30);
    p().PayMissionTally();
    EXPECT_EQ(c().m_Cash, 800);
    EXPECT_EQ(tally.GetExtraTotal(), 0);
    EXPECT_EQ(tally.GetTotal(), 30);
}

TEST_F(ProfileLife, JourneyCountdownFinishedCharactersAndBribeFlags) {
    p().m_JourneyCountdown = 2;
    p().ClearChanged();
    p().CountDownJourneys();
    EXPECT_EQ(p().m_JourneyCountdown, 1);
    EXPECT_TRUE(p().IsChanged());
    // Reaching 0 doesn't restart the countdown; that happens on the next call, which finds it at
    // 0.
    p().CountDownJourneys();
    EXPECT_EQ(p().m_JourneyCountdown, 0);
    // At 0 it restarts from the current juror's range, 2 to 5 journeys.
    for (int i = 0; i < 20; ++i) {
        // Set back to 0 in each pass, as the call would otherwise just count down by one. The
        // restart value varies, so only its bounds are checked, over 20 draws.
        p().m_JourneyCountdown = 0;
        p().CountDownJourneys();
        EXPECT_GE(p().m_JourneyCountdown, 2);
        EXPECT_LE(p().m_JourneyCountdown, 5);
    }

    struct Case {
        int32_t character;
        int finished; // index of the flag set, -1 for none
    };
    // The flag index is the character less 29, so 31 sets flag 2. Character -1 sets no flag, yet
    // the career still counts as finished and the profile as changed.
    for (const Case& k : {Case{29, 0}, Case{31, 2}, Case{32, 3}, Case{-1, -1}}) {
        SCOPED_TRACE(k.character);
        // Exactly one flag may be set per case, so the one from the case before has to be gone.
        p().ResetSettings();
        p().m_CareerFinished = 0;
        p().ClearChanged();
        c().m_Character = k.character;
        p().SetCharacterFinished();
        EXPECT_EQ(p().m_CareerFinished, 1);
        EXPECT_TRUE(p().IsChanged());
        for (int i = 0; i < PROFILE_CHARACTERS; ++i) {
            EXPECT_EQ(p().m_CharacterFinished[i], i == k.finished ? 1 : 0);
        }
    }

    p().m_BribeFlags[0] = p().m_BribeFlags[11] = 1;
    p().ClearChanged();
    p().ClearBribeFlags();
    EXPECT_EQ(p().m_BribeFlags[0] + p().m_BribeFlags[11], 0);
    EXPECT_TRUE(p().IsChanged());
}

TEST_F(ProfileLife, TheMoneyCheatShowsAHundredMillionAndFreezesTheCash) {
    c().m_Cash = 5000;
    // No career was started, so the upgrades and the container the purchase relies on are set up
    // by hand.
    c().m_CareerUpgrades.Init();
    c().m_TrailerHold.SetContainer(&w().m_Containers[0], true);
    EXPECT_TRUE(CheatTable::Toggle(CheatTable::MONEY));
    EXPECT_EQ(CheatTable::GetState(CheatTable::MONEY), CheatTable::ON);
    EXPECT_EQ(c().GetCash(), 100000000);
    // The result is the amount really applied, which is 0 while the cheat is on.
    EXPECT_EQ(c().AddCash(-700), 0);
    // Buying fuel takes no money.
    StoreItem* fuel = w().m_Traders[0].FindEntry(&w().m_Resources[0]);
    ASSERT_NE(fuel, nullptr);
    EXPECT_GT(fuel->Buy(&c(), &c().m_TrailerHold, 10), 0);
    EXPECT_EQ(c().m_TrailerHold.GetUnits(&w().m_Resources[0]), 10);
    EXPECT_FALSE(CheatTable::Toggle(CheatTable::MONEY));
    // The 5000 was kept underneath all along: neither the -700 nor the fuel came off it.
    EXPECT_EQ(c().GetCash(), 5000);
}

TEST_F(ProfileLife, OneShotCheatsActEachTimeAndStayOneShots) {
    c().m_Cash = 10;
    EXPECT_TRUE(CheatTable::Toggle(CheatTable::CASH_BONUS));
    EXPECT_TRUE(CheatTable::Toggle(CheatTable::CASH_BONUS));
    // 10 plus 100000 for each of the two calls; a one-shot acts again instead of switching off.
    EXPECT_EQ(c().m_Cash, 200010);
    EXPECT_EQ(CheatTable::GetState(CheatTable::CASH_BONUS), CheatTable::ONE_SHOT);

    // Entry 7 pays the current juror off (the demo's only one: 3000).
    Juror& juror = w().m_Jurors[0];
    ASSERT_EQ(w().GetCurrentJuror(), &juror);
    EXPECT_TRUE(CheatTable::Toggle(CheatTable::PAY_JUROR));
    EXPECT_EQ(juror.m_bribeRemaining, 0);
    EXPECT_TRUE(w().m_GalleryMap.m_Conditions[0].met);
    EXPECT_TRUE(CheatTable::Toggle(CheatTable::PAY_ALL_JURORS)); // nothing left: no harm

    // Reset: every toggle off, the one-shots 4, 7 and 8, the labels.
    CheatTable::Toggle(CheatTable::GALLERY);
    CheatTable::Reset();
    // One label per entry, in table order. A new cheat needs its label here too, or the loop reads
    // past the array.
    const int32_t labels[] = {415, 412, 413, 410, 104, 411, 414, 416, 416, 466, 467, 590, 611};
    for (int32_t i = 0; i < CheatTable::ENTRIES; ++i) {
        const bool oneShot = i == 4 || i == 7 || i == 8;
        EXPECT_EQ(CheatTable::GetState(i), oneShot ? CheatTable::ONE_SHOT : CheatTable::OFF) << i;
        EXPECT_EQ(CheatTable::GetLabel(i), labels[i]) << i;
    }
    LogCapture log;
    // False is also what switching a cheat off returns, so callers can't tell a bad index from the
    // result alone.
    EXPECT_FALSE(CheatTable::Toggle(13));
    EXPECT_FALSE(CheatTable::Toggle(-1));
}

TEST_F(ProfileLife, ALoadedProfileIsUnchangedUntilTheCashOrTownChanges) {
    p().StartCareer(800);
    p().ClearChanged();
    // Adding nothing, or setting the town already current, must not mark the profile as changed.
    c().AddCash(0);
    c().SetCurrentLocation(c().m_CurrentLocation);
    EXPECT_FALSE(p().IsChanged());
    c().SetCurrentLocation(&w().m_Locations[2]);
    EXPECT_TRUE(p().IsChanged());
    // Cleared again so that the cash is tested apart from the town change.
    p().ClearChanged();
    c().AddCash(5);
    EXPECT_TRUE(p().IsChanged());
}

} // namespace

} // namespace profile_test
