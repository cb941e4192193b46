// Deal ratings: the comparisons between traders, the grades and boundaries, the best
// deal per container type, the list of buyers and the resources' average prices.
#include "Headless.h"
#include "TradeTestSupport.h"
#include "core/RandNum.h"

#include <gtest/gtest.h>

#include <string>

namespace deal_rating_test {

namespace {

// Eight located traders (0 to 7) dealing in tanker resources A, B, C, fridge resource D
// and cab resource P; trader 8 is a locked sub-trader at town 0, trader 9 stands nowhere.
std::string DealWorld() {
    // #REF names a record so that other records can point to it, as m_ContainerType TANKER does.
    // Container 2 is left out, and the cab takes index 3.
    std::string text = R"(
        m_Containers [ 0 ] { #REF TANKER m_NameId 95 m_Size 100 m_NumSlots 4 }
        m_Containers [ 1 ] { #REF FRIDGE m_NameId 96 m_Size 100 m_NumSlots 4 }
        m_Containers [ 3 ] { #REF CAB m_NameId 98 m_Size 10 m_NumSlots 1 }
        m_Resources [ 0 ] { #REF A m_NameId 600 m_UnitSize 1 m_ContainerType TANKER }
        m_Resources [ 1 ] { #REF B m_NameId 601 m_UnitSize 1 m_ContainerType TANKER }
        m_Resources [ 2 ] { #REF C m_NameId 602 m_UnitSize 1 m_ContainerType TANKER }
        m_Resources [ 3 ] { #REF D m_NameId 603 m_UnitSize 1 m_ContainerType FRIDGE }
        m_Resources [ 4 ] { #REF P m_NameId 604 m_UnitSize 1 m_ContainerType CAB }
    )";
    // Every trader gets the same stock and trades both ways, so the tests differ only in what they
    // change themselves. The text ends with the brace that closes the stock entry.
    const char* stock = " m_CurrQuantity 10 m_MinQuantity 0 m_MaxQuantity 100 m_MinPrice 1 m_MaxPrice 2"
                        " m_PlayerCanBuy m_PlayerCanSell } ";
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        if (i < 8) {
            text +=
                "m_Locations [ " + n + " ] { #REF L" + n + " m_NameId " + std::to_string(100 + i) + " }\n";
        }
        text += "m_Traders [ " + n + " ] { m_NameId " + std::to_string(110 + i);
        text += i < 8 ? " m_CurrLocation L" + n : (i == 8 ? " m_CurrLocation L0 m_IsSubTrader" : "");
        // Stock entry r always holds resource r, as the letters follow the order of m_Resources.
        // The tests rely on this when they pair T(i).m_Stock[r] with R(r).
        for (int r = 0; r < 5; ++r) {
            text +=
                " m_Stock [ " + std::to_string(r) + " ] { m_Definition " + std::string(1, "ABCDP"[r]) + stock;
        }
        text += "}\n";
    }
    return text;
}

class Deals : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(t.Read(DealWorld()), 0);
        // Trader 0 sells cheaply (buy 10); traders 1-9 pay 20 + i (sell) and ask 30 + i.
        for (int i = 0; i < 10; ++i) {
            // The loop covers every entry and both inactive traders. Trader 7 ends up with buy 37
            // and sell 27, trader 8 with 38 and 28, trader 9 with 39 and 29.
            for (StoreItem& item : w().m_Traders[i].m_Stock) {
                item.m_CurrBuyPrice = i == 0 ? 10 : 30 + i;
                item.m_CurrSellPrice = i == 0 ? 5 : 20 + i;
            }
        }
    }
    GameWorld& w() { return t.world(); }
    Trader& T(int i) { return w().m_Traders[i]; }
    ResourceDef* R(int i) { return &w().m_Resources[i]; }

    TradeWorld t;
};

} // namespace

TEST(DealGrades, GradeDealByTradersPayingMoreAndOthers) {
    struct Case {
        int more, others, grade;
    };
    // The grade is not a plain share: 3 of 8 gives 2, while 4 of 11, a smaller share, gives 1.
    // More than half gives 0 in these rows, exactly half (5 of 10) gives 1, and a negative count
    // is graded like 0.
    const Case cases[] = {
        {3, 7, 1}, {3, 8, 2}, {0, 7, 4},  {0, 9, 4},  {0, 11, 4}, {4, 7, 0},  {2, 7, 2}, {1, 7, 3},
        {5, 8, 0}, {4, 9, 1}, {6, 10, 0}, {5, 10, 1}, {4, 11, 1}, {3, 11, 2}, {1, 3, 3}, {-2, 7, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameWorld::GradeDeal(c.more, c.others), c.grade) << c.more << " of " << c.others;
    }
}

TEST(DealGrades, TheFirstBoundaryTheValueIsBelow) {
    TradeWorld t;
    ASSERT_EQ(t.ReadDemo(), 0);
    // Grades rise with the value, and a value far beyond the boundaries still gets the last one,
    // as 7.0 gets 4.
    const struct {
        float value;
        int grade;
    } cases[] = {{-0.3f, 0}, {-0.2f, 1}, {-0.15f, 1}, {-0.05f, 2},
                 {0.0f, 3},  {0.05f, 3}, {0.1f, 4},   {7.0f, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(t.world().GetTradeDealGrade(c.value), c.grade) << c.value;
    }
}

TEST_F(Deals, ComparisonsCountActiveTradersAndAverageTheOthersPrices) {
    EXPECT_TRUE(GameWorld::IsActiveTrader(T(0)));
    EXPECT_FALSE(GameWorld::IsActiveTrader(T(8))) << "a locked sub-trader";
    EXPECT_FALSE(GameWorld::IsActiveTrader(T(9))) << "at no town";
    // Traders 0 to 7 are active; leaving out the asking trader makes 7.
    EXPECT_EQ(w().CountOtherActiveTraders(&T(0)), 7);
    EXPECT_EQ(w().CountTradersPayingMore(R(0), &T(0)), 7);
    // Traders 8 and 9 quote 38 and 39, above trader 7's 37, but neither is active, so the count
    // stays 0.
    EXPECT_EQ(w().CountTradersPayingMore(R(0), &T(7)), 0) << "nobody pays more than 37";
    // Averages over traders 1-7: sells 21..27, buys 31..37.
    EXPECT_FLOAT_EQ(w().AverageSellPriceElsewhere(R(0), &T(0)), 24.0f);
    // 31 to 37 add up to 238, and 238 / 7 = 34; the sell prices above add up to 168, and 168 / 7 =
    // 24.
    EXPECT_FLOAT_EQ(w().AverageBuyPriceElsewhere(R(0), &T(0)), 34.0f);
    // An unlocked sub-trader becomes active but stays out of the averages.
    T(8).enabled = 1;
    EXPECT_EQ(w().CountOtherActiveTraders(&T(0)), 8);
    // The unlocked trader quotes 38 against trader 0's 10, so this count rises too. Had its sell
    // price of 28 entered the average below, that would be 196 / 8 = 24.5.
    EXPECT_EQ(w().CountTradersPayingMore(R(0), &T(0)), 8);
    EXPECT_FLOAT_EQ(w().AverageSellPriceElsewhere(R(0), &T(0)), 24.0f);
    // Prices of 0 or below are left out; none at all gives 0.
    for (int i = 1; i < 8; ++i) {
        // Traders 1 to 3 quote 0 and traders 4 to 7 quote -3, which covers both kinds of unusable
        // price. Traders 8 and 9 still quote 28 and 29, so a result of 0 also shows that they are
        // left out.
        T(i).m_Stock[1].m_CurrSellPrice = i < 4 ? 0 : -3;
    }
    EXPECT_FLOAT_EQ(w().AverageSellPriceElsewhere(R(1), &T(0)), 0.0f);
}

TEST_F(Deals, TheDealRatingComparesThisBuyPriceWithTheOthers) {
    StoreItem& item = T(0).m_Stock[0];
    item.UpdateDealRating();
    EXPECT_EQ(item.m_DealGrade, 0);
    // The ratio is this buy price less the average buy price elsewhere, divided by the average
    // sell price elsewhere: -24 / 24 = -1. A negative ratio means cheaper than the others.
    EXPECT_FLOAT_EQ(item.m_DealRatio, (10.0f - 34.0f) / 24.0f);
    // Nobody else quotes a sell price: the rating stays as it was.
    for (int i = 1; i < 10; ++i) {
        // With no sell price left, the average that the ratio is divided by would be 0.
        T(i).m_Stock[0].m_CurrSellPrice = 0;
    }
    // The first rating gave 0, so 3 is planted to make any rewrite of the grade visible.
    item.m_DealGrade = 3;
    item.UpdateDealRating();
    EXPECT_EQ(item.m_DealGrade, 3);
}

TEST_F(Deals, EachTraderShowsAtMostOneBestDealPerContainerType) {
    T(0).m_Stock[2].m_CurrQuantity = 0; // C: grade 0 but out of stock
    int chosenA = 0;
    int chosenB = 0;
    int none = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        // Fixed seeds make the draw of each pass repeatable, so the counts after the loop do not
        // vary from run to run.
        RandNum::SetSeeds(seed, seed * 7919u);
        // Passing no hold rates the stock of all container types.
        T(0).RateStock(nullptr);
        const StoreItem* s = T(0).m_Stock;
        // The three tanker entries share one flag at most: the sum is 1 when A or B was drawn and
        // 0 when C was.
        EXPECT_EQ(s[0].m_BestDeal + s[1].m_BestDeal + s[2].m_BestDeal,
                  s[0].m_BestDeal || s[1].m_BestDeal ? 1 : 0);
        EXPECT_EQ(s[2].m_BestDeal, 0) << "never an entry out of stock";
        EXPECT_EQ(s[3].m_BestDeal, 1) << "the fridge's only grade-0 entry";
        EXPECT_EQ(s[4].m_BestDeal, 0) << "never the cab's";
        for (int r = 0; r < 4; ++r) {
            // Only the flagged entry keeps grade 0. The ones passed over go to 1, and so does C
            // even when the draw falls on it.
            EXPECT_EQ(s[r].m_DealGrade, s[r].m_BestDeal ? 0 : 1) << "the other grade-0 entries step down";
        }
        // The three counters show that every outcome occurs within 30 seeds. C must therefore take
        // part in the draw and be rejected afterwards; if it were dropped beforehand, A or B would
        // win each time and none would stay 0.
        chosenA += s[0].m_BestDeal;
        chosenB += s[1].m_BestDeal;
        none += !s[0].m_BestDeal && !s[1].m_BestDeal;
    }
    // One draw among the three grade-0 tanker entries: A, B, or the one out of stock (none).
    EXPECT_GT(chosenA, 0);
    EXPECT_GT(chosenB, 0);
    EXPECT_GT(none, 0);
}

TEST_F(Deals, RatingWithAHoldRatesOnlyItsContainerType) {
    T(0).RateStock(nullptr);
    ASSERT_EQ(T(0).m_Stock[3].m_BestDeal, 1);
    // Grade 2 differs from what the full rating leaves on this entry, 0 or 1, so it survives only
    // if the second call skips the entry.
    T(0).m_Stock[0].m_DealGrade = 2;
    TrailerHold fridge;
    fridge.SetContainer(&w().m_Containers[1], true);
    T(0).RateStock(&fridge);
    EXPECT_EQ(T(0).m_Stock[0].m_DealGrade, 2) << "a tanker resource is not rated";
    EXPECT_EQ(T(0).m_Stock[0].m_BestDeal, 0) << "but its flag is cleared";
    EXPECT_EQ(T(0).m_Stock[3].m_BestDeal, 1);
}

TEST_F(Deals, ListTradersBuyingStopsAtTheCapacityAndClearsWhatItPasses) {
    T(3).m_Stock[0].m_PlayerCanSell = 0;
    Trader* list[WORLD_TRADERS];
    for (Trader*& entry : list) {
        // The list starts out full of a non-null pointer, so an entry the call left alone can be
        // told from one it set to null.
        entry = &T(9);
    }
    EXPECT_EQ(w().ListTradersBuying(list, 2, R(0)), 2);
    EXPECT_EQ(list[0], &T(0));
    EXPECT_EQ(list[1], &T(1));
    EXPECT_EQ(list[2], &T(9)) << "beyond the capacity nothing is touched";
    // Eight traders stand at their own towns, and trader 3 no longer buys, which leaves 7. The
    // locked sub-trader and the trader at no town are not listed, and the entries after the
    // seventh are set to null.
    EXPECT_EQ(w().ListTradersBuying(list, WORLD_TRADERS, R(0)), 7);
    EXPECT_EQ(list[2], &T(2));
    EXPECT_EQ(list[3], &T(4)) << "trader 3 does not buy it";
    for (int i = 7; i < WORLD_TRADERS; ++i) {
        EXPECT_EQ(list[i], nullptr) << i;
    }
}

TEST_F(Deals, AveragePricesOfResourcesAndTheBestPlaceToSell) {
    // Resource A: trader 0 quotes 10, traders 1-9 (all, wherever they stand) 31..39.
    w().SetResourceAveragePrices();
    // The sum is 325, and the integer division drops the half: 325 / 10 = 32. Traders 8 and 9
    // count here, unlike in the averages used for the deal ratio.
    EXPECT_EQ(R(0)->m_AveragePrice, (10 + 31 + 32 + 33 + 34 + 35 + 36 + 37 + 38 + 39) / 10);
    for (int i = 0; i < 10; ++i) {
        // Only trader 2 quotes B, so its price of 7 is divided by one quote, not by ten traders.
        T(i).m_Stock[1].m_CurrBuyPrice = i == 2 ? 7 : 0;
    }
    w().SetResourceAveragePrices();
    EXPECT_EQ(R(1)->m_AveragePrice, 7) << "prices of 0 are left out";
    // The average falls back to 1 here, not to 0.
    EXPECT_EQ(w().m_Resources[20].m_AveragePrice, 1) << "a resource nobody quotes";

    CareerState& career = t.career();
    EXPECT_EQ(w().FindBestSellingLocation(nullptr), &w().m_Locations[0])
        << "an empty hold: the first wins a tie";
    career.m_TrailerHold.SetContainer(&w().m_Containers[0], true);
    career.m_TrailerHold.AddCargo(R(0), 3, 1);
    T(8).m_Stock[0].m_CurrSellPrice = 1;  // the sub-trader in town 0
    T(9).m_Stock[0].m_CurrSellPrice = 99; // stands nowhere: not a place to sell
    // Among the located traders, trader 7 pays most for A, 27. The 99 of trader 9 would win if a
    // trader without a town counted.
    EXPECT_EQ(w().FindBestSellingLocation(nullptr), &w().m_Locations[7]);
    // The town passed in is left out of the search, so the next best wins: town 6 at 26.
    EXPECT_EQ(w().FindBestSellingLocation(&w().m_Locations[7]), &w().m_Locations[6]);
}

} // namespace deal_rating_test
