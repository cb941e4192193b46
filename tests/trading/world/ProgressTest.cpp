// Progress through the career: paying and meeting jurors, meeting barmen, the missions'
// life and which of them open, the gallery's unlocks and the tips marked shown.
#include "Headless.h"
#include "TradeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace progress_test {

namespace {

// Six jurors (name ids 900 + i, bribes of 100 except juror 5's 0) in two towns, the
// sub-trader juror 2 unlocks, a barman, missions 1 to 5 (juror 900 + number - 1), and
// gallery items 400 (conditions 0-5), 438 (83-87, all at once), 447 (none) and 436.
const char* const kWorld = R"(
    m_Locations [ 0 ] { #REF TA m_NameId 100 m_ShortId 120 m_APointNumber 1 m_Tag "AA" }
    m_Locations [ 1 ] { #REF TB m_NameId 101 m_APointNumber 2 m_Tag "BB" }
    m_Traders [ 0 ] { #REF SUBT m_NameId 114 m_CurrLocation TB m_IsSubTrader }
    m_Jurors [ 0 ] { m_nameId 900 m_currLocation TA m_bribeRemaining 100 }
    m_Jurors [ 1 ] { m_nameId 901 m_currLocation TA m_bribeRemaining 100 }
    m_Jurors [ 2 ] { m_nameId 902 m_currLocation TB m_bribeRemaining 100 m_unlockSubT SUBT m_paidString 77 }
    m_Jurors [ 3 ] { m_nameId 903 m_currLocation TB m_bribeRemaining 100 }
    m_Jurors [ 4 ] { m_nameId 904 m_currLocation TB m_bribeRemaining 100 }
    m_Jurors [ 5 ] { m_nameId 905 m_currLocation TB m_bribeRemaining 0 }
    m_barMen [ 0 ] { currLocation TA m_nameId 950 }
    m_Missions [ 0 ] { m_NameId 223 m_MissionNumber 1 m_jurorNameId 900 m_barManNameId 950 m_Enabled m_location TB }
    m_Missions [ 1 ] { m_NameId 233 m_MissionNumber 2 m_jurorNameId 901 m_barManNameId 951 m_Enabled m_location TB }
    m_Missions [ 2 ] { m_NameId 325 m_MissionNumber 3 m_jurorNameId 902 m_Enabled m_location TB }
    m_Missions [ 3 ] { m_NameId 326 m_MissionNumber 4 m_jurorNameId 903 m_Enabled m_location TB }
    m_Missions [ 4 ] { m_NameId 999 m_MissionNumber 5 m_jurorNameId 904 m_location TB }
    GalleryMap {
        Items [ 0 ] { NameId 400 }
        Items [ 1 ] { NameId 438 }
        Items [ 2 ] { NameId 447 }
        Items [ 3 ] { NameId 436 }
    }
    TipControl {
        tips [ 0 ] { TextId 476 }
        tips [ 1 ] { TextId 476 }
        tips [ 2 ] { TextId 485 Conditional }
        tips [ 3 ] { TextId 485 }
    }
)";

class Progress : public ::testing::Test {
protected:
    void SetUp() override {
        std::string log;
        ASSERT_EQ(t.Read(kWorld, &log), 0) << log;
        ASSERT_EQ(w().FindMission(3), &w().m_Missions[2]);
    }
    GameWorld& w() { return t.world(); }
    GalleryMap& g() { return w().m_GalleryMap; }
    uint8_t Bits(int number) { return w().FindMission(number)->m_status.bits; }
    TradeWorld t;
};

TEST_F(Progress, PayingOffAJurorMeetsItsConditionsMissionsAndSubTrader) {
    Juror& juror = w().m_Jurors[2];
    ASSERT_EQ(juror.m_Index, 2);
    t.profile().m_BribeFlags[5] = 1;
    t.profile().ClearChanged();

    // A part payment meets the juror and marks the tips, nothing more.
    EXPECT_EQ(juror.Pay(40), 60);
    EXPECT_EQ(juror.m_Met, 1);
    EXPECT_EQ(w().m_TipControl.tips[0].m_Shown, 1);
    EXPECT_EQ(w().m_TipControl.tips[1].m_Shown, 0); // only the first tip 476
    EXPECT_EQ(w().m_TipControl.tips[2].m_Shown, 0); // conditional
    EXPECT_EQ(w().m_TipControl.tips[3].m_Shown, 1);
    EXPECT_FALSE(g().m_Conditions[2].met);
    EXPECT_EQ(t.profile().m_BribeFlags[5], 1);
    EXPECT_EQ(juror.Pay(-500), 60); // a negative amount pays nothing

    // More than what remains pays off exactly that.
    EXPECT_EQ(juror.Pay(1000), 0);
    EXPECT_TRUE(g().m_Conditions[2].met);
    EXPECT_TRUE(g().m_Conditions[31].met);
    EXPECT_EQ(t.profile().m_BribeFlags[5], 0);
    EXPECT_TRUE(t.profile().IsChanged());
    EXPECT_TRUE(w().m_Traders[0].enabled);
    EXPECT_EQ(Bits(3), MISSION_JUROR_MET); // mission 3 is not among the first two unwon
    EXPECT_EQ(juror.Pay(10), 0);

    // Item 400 unlocks only once conditions 0 to 5 are all met.
    g().CheckUnlocks(0);
    EXPECT_EQ(g().Items[0].m_New, 0);
    for (int i : {0, 1, 3, 4}) {
        w().m_Jurors[i].PayAll();
    }
    g().CheckUnlocks(0);
    EXPECT_EQ(g().Items[0].m_New, 0);
    // Juror 5 owes nothing: paying it meets no condition.
    w().m_Jurors[5].PayAll();
    EXPECT_FALSE(g().m_Conditions[5].met);
    g().SetConditionMet(5, true);
    g().CheckUnlocks(0);
    EXPECT_EQ(g().Items[0].m_New, 1);
}

TEST_F(Progress, OnlyTheFirstTwoUnwonMissionsOpenOnceTheirJurorIsMet) {
    struct Step {
        const char* what;
        void (*act)(GameWorld&);
        uint8_t bits[5]; // missions 1 to 5 afterwards
    };
    constexpr uint8_t M = MISSION_JUROR_MET, O = MISSION_OPEN | MISSION_REOPENED;
    const Step steps[] = {
        {"juror of 2 met", [](GameWorld& w) { w.SetJurorMet(901); }, {0, M | O, 0, 0, 0}},
        {"juror of 1 met", [](GameWorld& w) { w.SetJurorMet(900); }, {M | O, M | O, 0, 0, 0}},
        {"jurors of 3-5 met",
         [](GameWorld& w) {
             for (int32_t juror : {902, 903, 904}) {
                 w.SetJurorMet(juror);
             }
         },
         {M | O, M | O, M, M, M}},
        // 1 and 2 won: 3 and 4 are considered, 5 is not.
        {"1 and 2 won",
         [](GameWorld& w) {
             w.FindMission(1)->m_status.bits = MISSION_WON;
             w.FindMission(2)->m_status.bits = MISSION_WON;
             w.UnlockMissions();
         },
         {MISSION_WON, MISSION_WON, M | O, M | O, M}},
        {"barman 950 met", [](GameWorld& w) { w.m_barMen[0].Meet(); },
         {MISSION_WON | MISSION_BARMAN_MET, MISSION_WON, M | O, M | O, M}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(w());
        for (int n = 1; n <= 5; ++n) {
            EXPECT_EQ(Bits(n), s.bits[n - 1]) << "mission " << n;
        }
    }
    EXPECT_EQ(w().m_barMen[0].m_Met, 1);

    // Mission 3 done: it cools down for two journeys and is not opened meanwhile.
    MissionDef& three = *w().FindMission(3);
    three.SetCompleted(2);
    EXPECT_EQ(three.m_status.bits, M | MISSION_COOLING);
    EXPECT_EQ(three.m_status.countdown, 2);
    w().TickMissions();
    EXPECT_EQ(three.m_status.bits, M | MISSION_COOLING);
    EXPECT_EQ(three.m_status.countdown, 1);
    w().TickMissions();
    EXPECT_EQ(three.m_status.bits, M | O);
    EXPECT_EQ(three.m_status.countdown, 0);
    // A disabled mission does not cool down.
    MissionDef& five = *w().FindMission(5);
    five.SetCompleted(1);
    w().TickMissions();
    EXPECT_EQ(five.m_status.countdown, 1);
}

TEST_F(Progress, GalleryUnlocksAllAtOnceSetsAndAcknowledgement) {
    t.profile().ClearChanged();
    // 447: no condition names it, so it is new at its first check.
    g().CheckUnlocks(2);
    EXPECT_EQ(g().Items[2].m_New, 1);
    EXPECT_EQ(t.career().m_BonusTally.m_GalleryNews, 1);
    EXPECT_TRUE(t.profile().IsChanged());

    // 83-87 must be met at once: a gap clears the ones met.
    g().SetConditionMet(83, true);
    g().SetConditionMet(84, true);
    g().CheckUnlocks(-1);
    EXPECT_FALSE(g().m_Conditions[83].met);
    EXPECT_FALSE(g().m_Conditions[84].met);
    EXPECT_EQ(g().Items[1].m_New, 0);
    for (int c = 83; c <= 87; ++c) {
        g().SetConditionMet(c, true);
    }
    g().CheckUnlocks(1);
    EXPECT_EQ(g().Items[1].m_New, 1);
    // An ordinary set keeps what is met.
    g().SetConditionMet(41, true);
    g().CheckUnlocks(3);
    EXPECT_TRUE(g().m_Conditions[41].met);
    EXPECT_EQ(g().Items[3].m_New, 0);

    // Acknowledging: a new item becomes unlocked and seen; others are left alone.
    g().AcknowledgeItem(1);
    EXPECT_EQ(g().Items[1].m_New, 0);
    EXPECT_EQ(g().Items[1].Unlocked, 1);
    EXPECT_EQ(g().Items[1].m_Seen, 1);
    g().AcknowledgeItem(3);
    EXPECT_EQ(g().Items[3].Unlocked, 0);
    EXPECT_EQ(g().Items[3].m_Seen, 0);
    // An unlocked item is not announced again.
    t.career().m_BonusTally.m_GalleryNews = 0;
    g().CheckUnlocks(1);
    EXPECT_EQ(g().Items[1].m_New, 0);
    EXPECT_EQ(t.career().m_BonusTally.m_GalleryNews, 0);

    g().ResetConditions(1);
    EXPECT_FALSE(g().m_Conditions[85].met);
    LogCapture log;
    g().CheckUnlocks(22);
    g().AcknowledgeItem(-2);
    EXPECT_NE(log.text().find("no item 22"), std::string::npos);
}

TEST_F(Progress, MissionStatesComeFromTheInstalledFactory) {
    EXPECT_STREQ(MissionDef::GetStateName(326), "GSColdBeerMission");
    EXPECT_STREQ(MissionDef::GetStateName(337), "SchoolBusMiss");
    EXPECT_EQ(MissionDef::GetStateName(999), nullptr);
    {
        LogCapture log;
        EXPECT_EQ(w().FindMission(1)->CreateState(), nullptr);
        EXPECT_NE(log.text().find("no mission states to make GSPublicityTourMission"), std::string::npos);
    }
    static States::BaseState* made = reinterpret_cast<States::BaseState*>(&made);
    static int32_t askedFor = 0;
    MissionDef::SetStateFactory([](int32_t nameId, const char*) {
        askedFor = nameId;
        return made;
    });
    EXPECT_EQ(w().FindMission(2)->CreateState(), made);
    EXPECT_EQ(askedFor, 233);
    EXPECT_EQ(w().FindMission(5)->CreateState(), nullptr);
    MissionDef::SetStateFactory(nullptr);
}

} // namespace

} // namespace progress_test
