// The world's lookups on the demo world and small worlds: towns, traders, upgrades,
// starting statuses, jurors, barmen, missions, bonuses, re-visit versions and the towns'
// visit heat.
#include "Headless.h"
#include "TradeTestSupport.h"
#include "core/RandNum.h"

#include <gtest/gtest.h>

#include <cstring>

namespace world_queries_test {

// An index outside a table and an empty entry both answer null, so a caller has one thing to
// check. The searches by town or trader must also turn null away, because entries without a town
// hold null themselves and would match it.
TEST(WorldQueries, LookupsOnTheDemoWorld) {
    TradeWorld t;
    ASSERT_EQ(t.ReadDemo(), 0);
    GameWorld& w = t.world();
    Location* townA = &w.m_Locations[0];
    Location* townC = &w.m_Locations[2];
    Location* stop = &w.m_Locations[4];
    EXPECT_EQ(w.GetLocationCount(), 5);
    EXPECT_EQ(w.GetLocation(4), stop);
    EXPECT_EQ(w.GetLocation(5), nullptr);
    EXPECT_EQ(w.GetLocation(-1), nullptr);
    EXPECT_EQ(w.FindLocationByActionPoint(3), townC);
    EXPECT_EQ(w.FindLocationByActionPoint(9), nullptr);
    EXPECT_EQ(w.GetResourceCount(), 4);
    EXPECT_EQ(w.GetResource(3)->m_NameId, 603);
    EXPECT_EQ(w.GetResource(4), nullptr);
    EXPECT_EQ(w.GetTrader(10), &w.m_Traders[10]);
    EXPECT_EQ(w.GetTrader(11), nullptr);
    EXPECT_EQ(w.FindTraderAtLocation(townC), &w.m_Traders[2]);
    EXPECT_EQ(w.FindTraderAtLocation(nullptr), nullptr) << "not the traders standing nowhere";
    EXPECT_EQ(w.GetContainer(3)->m_NameId, 98);
    EXPECT_EQ(w.GetStdUpgrade(2)->m_NameId, 283);
    EXPECT_EQ(w.GetStdUpgrade(3), nullptr) << "an empty entry";
    EXPECT_EQ(w.FindStdUpgrade(STD_UPGRADE_COMPRESSOR), &w.m_StdUpgrades[1]);
    EXPECT_EQ(w.FindStdUpgrade(0), nullptr);
    EXPECT_EQ(w.FindStartingStatus(31), &w.m_StartingStatus[2]);
    EXPECT_EQ(w.FindStartingStatusById(803), &w.m_StartingStatus[3]);
    EXPECT_EQ(w.FindStartingStatusById(999), nullptr);
    EXPECT_EQ(w.FindJurorAtLocation(townA), &w.m_Jurors[0]);
    EXPECT_EQ(w.FindJurorAtLocation(nullptr), nullptr);
    EXPECT_EQ(w.FindJurorForSubTrader(&w.m_Traders[4]), &w.m_Jurors[0]);
    EXPECT_EQ(w.FindJurorForSubTrader(nullptr), nullptr);
    EXPECT_EQ(w.FindBarManAtLocation(townA), &w.m_barMen[0]);
    EXPECT_EQ(w.FindBarManAtLocation(townC), nullptr);
    int32_t cash = -1;
    float time = -1.0f;
    EXPECT_TRUE(w.GetSmashableBonus(2, &cash, &time));
    EXPECT_EQ(cash, 100);
    EXPECT_FLOAT_EQ(time, 2.5f);
    // cash and time still hold 100 and 2.5 from the call before, so the zeros below show that a
    // miss writes both outputs.
    EXPECT_FALSE(w.GetSmashableBonus(7, &cash, &time));
    EXPECT_EQ(cash, 0);
    EXPECT_FLOAT_EQ(time, 0.0f);

    // Towns and their traders.
    EXPECT_EQ(townA->CountTraders(), 2);
    EXPECT_EQ(townA->GetTrader(0), &w.m_Traders[0]);
    EXPECT_EQ(townA->GetTrader(1), &w.m_Traders[5]);
    EXPECT_EQ(townA->GetTrader(2), nullptr);
    EXPECT_FALSE(townA->HasSubTrader());
    EXPECT_TRUE(stop->HasSubTrader());
    EXPECT_TRUE(stop->HasLockedSubTrader());
    // Traders[4] is the stop's sub-trader. The lock follows its enabled flag at once, with no
    // refresh call between.
    w.m_Traders[4].enabled = 1;
    EXPECT_FALSE(stop->HasLockedSubTrader());
    EXPECT_EQ(townA->FindProducer(&w.m_Resources[1]), &townA->m_Production[1]);
    EXPECT_EQ(townA->FindProducer(&w.m_Resources[2]), nullptr);
    EXPECT_EQ(townA->FindProducer(nullptr), nullptr);
}

// A contract has a direction: A to B is in the table, B to A is not. A pair without an entry gets
// the world's one spare record, filled with that pair and default times. The next such lookup
// fills the same record again, so an earlier pointer to it then shows the new pair.
TEST(WorldQueries, DeliveryContractsAndTheSpareOne) {
    TradeWorld t;
    ASSERT_EQ(t.ReadDemo(), 0);
    GameWorld& w = t.world();
    Location* a = &w.m_Locations[0];
    Location* b = &w.m_Locations[1];
    DeliveryBonus* ab = w.FindDeliveryBonus(a, b);
    EXPECT_EQ(ab, &w.m_DeliveryBonus[0]);
    EXPECT_FLOAT_EQ(ab->m_Time[2], 30.0f);
    DeliveryBonus* ba = w.FindDeliveryBonus(b, a);
    ASSERT_NE(ba, nullptr);
    EXPECT_EQ(ba->m_Location, b);
    EXPECT_EQ(ba->m_Destination, a);
    EXPECT_FLOAT_EQ(ba->m_Time[0], 40.0f);
    // Option 2 and time 5 are left in the spare record on purpose: the next lookup must wipe both.
    ba->m_Option = 2;
    ba->m_Time[2] = 5.0f;
    EXPECT_FLOAT_EQ(ba->GetTime(), 5.0f);
    DeliveryBonus* ca = w.FindDeliveryBonus(&w.m_Locations[2], a);
    EXPECT_EQ(ca, ba) << "one spare record";
    EXPECT_EQ(ca->m_Option, -1) << "set back to its defaults";
    EXPECT_FLOAT_EQ(ca->m_Time[2], 20.0f);
    EXPECT_FLOAT_EQ(ca->GetTime(), 0.0f) << "no option chosen";
    ca->m_Option = 1;
    ca->m_KeptFirst = 4;
    // ResetChoice clears the option and m_KeptFirst but keeps the route, so the record still
    // serves the same pair.
    ca->ResetChoice();
    EXPECT_EQ(ca->m_Option, -1);
    EXPECT_EQ(ca->m_KeptFirst, 0);
    EXPECT_EQ(ca->m_Destination, a);
}

// Only entries 3, 4 and 6 are filled. An empty entry has number 0, no town and position 0, so a
// plain comparison of fields would find it; the lookups have to leave it out first.
TEST(WorldQueries, EmptyMissionEntriesCountAsAbsent) {
    TradeWorld t;
    ASSERT_EQ(t.Read(R"(
        m_Locations [ 0 ] { #REF TOWNA m_NameId 100 }
        m_Locations [ 1 ] { #REF TOWNB m_NameId 101 }
        m_Missions [ 3 ] { m_NameId 223 m_MissionNumber 1 m_location TOWNB m_TBTModePos 0 m_Enabled m_status 2 }
        m_Missions [ 4 ] { m_NameId 330 m_MissionNumber 2 m_location TOWNB m_TBTModePos 1 m_status 128 }
        m_Missions [ 6 ] { m_NameId 325 m_MissionNumber 3 m_location TOWNB m_TBTModePos 3 m_Enabled m_status 2 }
    )"),
              0);
    GameWorld& w = t.world();
    Location* b = &w.m_Locations[1];
    EXPECT_EQ(w.GetMission(0), &w.m_Missions[0]);
    EXPECT_EQ(w.GetMissionChecked(0), nullptr);
    EXPECT_EQ(w.GetMissionChecked(3), &w.m_Missions[3]);
    EXPECT_EQ(w.GetMissionChecked(12), nullptr);
    EXPECT_EQ(w.FindMission(0), nullptr) << "entry 0 is empty, not mission number 0";
    EXPECT_EQ(w.FindMission(2), &w.m_Missions[4]);
    EXPECT_EQ(w.FindMissionAt(nullptr, 0), nullptr) << "the empty entries stand nowhere at position 0";
    EXPECT_EQ(w.FindMissionAt(b, 1), &w.m_Missions[4]);
    EXPECT_TRUE(w.HasAvailableMissionAt(b));
    // A town's missions are walked by position from 0, and the walk ends at the first gap. With
    // entry 3 closed and entry 4 not available at position 1, entry 6 at position 3 does not
    // count, though it is enabled.
    w.m_Missions[3].m_status.bits = 0;
    EXPECT_FALSE(w.HasAvailableMissionAt(b)) << "position 2 is missing: position 3 is not reached";
    EXPECT_FALSE(w.HasAvailableMissionAt(&w.m_Locations[0]));
    // Reopened elsewhere: away from the player's town.
    t.career().SetCurrentLocation(b);
    EXPECT_EQ(w.FindReopenedMissionElsewhere(), nullptr);
    t.career().SetCurrentLocation(&w.m_Locations[0]);
    EXPECT_EQ(w.FindReopenedMissionElsewhere(), &w.m_Missions[4]);
}

// Only bribes above 0 compete, so -3 does not win. Of equal bribes the first is taken: 50 at both
// 1 and 3 gives 1. With nothing left to pay, the index is 5.
TEST(WorldQueries, TheActiveJurorHasTheSmallestBribeLeft) {
    TradeWorld t;
    GameWorld& w = t.world();
    struct Case {
        int32_t bribes[WORLD_JURORS];
        int active;
    };
    const Case cases[] = {
        {{300, 200, 0, 0, 0, 0}, 1}, {{0, 0, 0, 0, 0, 0}, 5}, // none active: the sixth
        {{0, 50, 0, 50, -3, 0}, 1},  {{0, 0, 0, 0, 0, 70}, 5}, {{900, 0, 0, 10, 0, 0}, 3},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < WORLD_JURORS; ++i) {
            w.m_Jurors[i].m_bribeRemaining = c.bribes[i];
        }
        w.SelectActiveJuror();
        EXPECT_EQ(w.GetCurrentJurorIndex(), c.active);
        EXPECT_EQ(w.GetCurrentJuror(), &w.m_Jurors[c.active]);
        int active = 0;
        for (const Juror& j : w.m_Jurors) {
            active += j.m_Active;
        }
        // At most one, not exactly one: with no bribe left, no juror is active although an index
        // is still given.
        EXPECT_LE(active, 1);
    }
}

// The cash must cover the bribe left plus the margin: 3000 + 500 = 3500. With the largest int32_t
// as margin that sum does not fit in 32 bits; wrapped to a negative number, it would let the
// payment through.
TEST(WorldQueries, JurorPaymentRuleAndJourneysBetween) {
    Juror j;
    j.m_bribeRemaining = 3000;
    j.m_moneyMargin = 500;
    EXPECT_FALSE(j.CanBePaid(3499));
    EXPECT_TRUE(j.CanBePaid(3500));
    j.m_moneyMargin = 2147483647;
    EXPECT_FALSE(j.CanBePaid(2147483647)) << "no overflow";
    j.m_bribeRemaining = 0;
    EXPECT_FALSE(j.CanBePaid(100000)) << "nothing left to pay";
    j.m_minJourneysBetweenRS = 2;
    j.m_maxJourneysBetweenRS = 5;
    // The upper bound is not included, so 2 and 5 give 2, 3 or 4. Fifty draws make a stray value
    // likely to show.
    for (int i = 0; i < 50; ++i) {
        const int32_t n = j.RandomJourneysBetween();
        EXPECT_GE(n, 2);
        EXPECT_LT(n, 5);
    }
    j.m_deliveryBonus[2] = 300;
    EXPECT_EQ(j.GetDeliveryBonus(2), 300);
    EXPECT_EQ(j.GetDeliveryBonus(3), 0);
    EXPECT_EQ(j.GetDeliveryBonus(-1), 0);
}

// Each digit is the number of versions for one index. The first call draws a start; later calls
// add one and wrap at the digit, so with 3 versions 1 is followed by 2, 0 and 1.
TEST(WorldQueries, ReVisitVersionsCycleFromARandomStart) {
    Trader trader;
    std::strcpy(trader.numReVisitVersions, "3");
    trader.m_LastVisitVersion = 1; // as if 1 had been drawn
    EXPECT_EQ(trader.NextVisitVersion(0), 2);
    EXPECT_EQ(trader.NextVisitVersion(0), 0);
    EXPECT_EQ(trader.NextVisitVersion(0), 1);
    EXPECT_EQ(trader.NextVisitVersion(1), 0) << "beyond the digits";
    EXPECT_EQ(trader.NextVisitVersion(-1), 0);
    Juror juror; // "1111": one version each
    EXPECT_EQ(juror.NextVisitVersion(2), 0);
    EXPECT_EQ(juror.m_LastVisitVersion, -1) << "nothing drawn below 2 versions";
    BarMan barman;
    std::strcpy(barman.numReVisitVersions, "14");
    // The start is random here, so only its range and the step after it can be checked; 3 would be
    // followed by 0.
    const int32_t first = barman.NextVisitVersion(1);
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 4);
    EXPECT_EQ(barman.NextVisitVersion(1), (first + 1) % 4);
}

// Journeys leave the player's town alone: its heat, its production drift and its trader's stock.
// The other town cools, but not below 5. Leaving a town warms it, here from 10 to 40.
TEST(WorldQueries, TownsCoolAwayFromThePlayerAndWarmWhenLeft) {
    TradeWorld t;
    ASSERT_EQ(t.ReadDemo(), 0);
    GameWorld& w = t.world();
    Location* a = &w.m_Locations[0];
    Location* b = &w.m_Locations[1];
    CareerState& career = t.career();
    career.SetCurrentLocation(a);
    EXPECT_FLOAT_EQ(a->m_VisitHeat, 10.0f) << "the first town is only set";
    // Cleared so that the later IsChanged answers only for what happens from here on.
    t.profile().ClearChanged();
    const float productionA = a->m_Production[0].m_ProdFluctuator.m_CurrValue;
    const int32_t stockA = w.m_Traders[0].m_Stock[0].m_CurrQuantity;
    w.AdvanceJourney();
    EXPECT_FLOAT_EQ(a->m_VisitHeat, 10.0f) << "the player's town stands still";
    EXPECT_FLOAT_EQ(a->m_Production[0].m_ProdFluctuator.m_CurrValue, productionA);
    EXPECT_EQ(w.m_Traders[0].m_Stock[0].m_CurrQuantity, stockA);
    EXPECT_FLOAT_EQ(b->m_VisitHeat, 5.0f);
    w.AdvanceJourney();
    EXPECT_FLOAT_EQ(b->m_VisitHeat, 5.0f) << "not below 5";
    EXPECT_EQ(w.m_JourneyCount, 2u);

    // Without a profit put in first, the 0 expected after the move would prove nothing.
    career.m_StopProfit = 40;
    career.SetCurrentLocation(b);
    EXPECT_FLOAT_EQ(a->m_VisitHeat, 40.0f);
    EXPECT_EQ(career.GetStopProfit(), 0);
    EXPECT_TRUE(t.profile().IsChanged());
    // Each round leaves town A once more, so its heat would go on rising from 40 if it were not
    // held at 100.
    for (int i = 0; i < 3; ++i) {
        career.SetCurrentLocation(a);
        career.SetCurrentLocation(b);
    }
    EXPECT_FLOAT_EQ(a->m_VisitHeat, 100.0f) << "at most 100";
    // A null town is ignored, and the career keeps the town it was in.
    career.SetCurrentLocation(nullptr);
    EXPECT_EQ(career.GetCurrentLocation(), b);
}

} // namespace world_queries_test
