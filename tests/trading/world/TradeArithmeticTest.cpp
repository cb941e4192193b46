// Trade arithmetic: the price scale, restocking, production, the drift and its random
// stream, and one purchase or sale with the cash, the hold and the statistics it moves.
#include "Headless.h"
#include "TradeTestSupport.h"
#include "core/RandNum.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace trade_arithmetic_test {

namespace {

// One town, one trader with one entry, a tanker (size 100, 130 compressed), a fridge of
// size 10 for a resource of unit size 2, and the compressor.
const char* kOneTrader = R"(
    m_Containers [ 0 ] { #REF TANKER m_NameId 95 m_Size 100 m_CompressedSize 130 m_NumSlots 4 }
    m_Containers [ 1 ] { #REF FRIDGE m_NameId 96 m_Size 10 m_CompressedSize 10 m_NumSlots 4 }
    m_StdUpgrades [ 1 ] { m_NameId 286 m_CashValue 3000 }
    m_Resources [ 0 ] { #REF FUEL m_NameId 600 m_UnitSize 1 m_ContainerType TANKER }
    m_Resources [ 1 ] { #REF FISH m_NameId 601 m_UnitSize 2 m_ContainerType FRIDGE }
    m_Locations [ 0 ] { #REF TOWNA m_NameId 100 m_Production [ 0 ] { m_Definition FUEL } }
    m_Locations [ 1 ] { #REF TOWNB m_NameId 101 }
    m_Traders [ 0 ] { #REF TRA m_NameId 110 m_CurrLocation TOWNA
        m_Stock [ 0 ] { m_Definition FUEL m_CurrQuantity 300 m_MinQuantity 100 m_MaxQuantity 500
                        m_MinPrice 10 m_MaxPrice 50 m_PlayerCanBuy m_PlayerCanSell }
        m_Stock [ 1 ] { m_Definition FISH m_CurrQuantity 100 m_MinQuantity 0 m_MaxQuantity 400
                        m_MinPrice 10 m_MaxPrice 20 m_PlayerCanBuy m_PlayerCanSell } }
)";

// Each test gets its own fixture object, so the world and profile behind t are set up and cleared
// around every test. Trailer and Price put the hold, the cash and the quotes at known values, so
// that a trade can be worked out by hand.
class Trade : public ::testing::Test {
public:
    // A read that reports anything fails here, and a fatal failure in SetUp keeps the test body
    // from running on a badly read world.
    void SetUp() override { ASSERT_EQ(t.Read(kOneTrader), 0); }

    StoreItem& Fuel() { return w().m_Traders[0].m_Stock[0]; }
    StoreItem& Fish() { return w().m_Traders[0].m_Stock[1]; }
    GameWorld& w() { return t.world(); }
    CareerState& career() { return t.career(); }
    // The career's trailer takes the container (emptied) and has the cash.
    CargoHold& Trailer(int container, int32_t cash) {
        // 0 is the tanker and 1 the fridge. Cargo must be added after this call, since a second
        // call drops what the hold had.
        career().m_TrailerHold.SetContainer(&w().m_Containers[container], true);
        career().m_Cash = cash;
        return career().m_TrailerHold;
    }
    // Quoted prices fixed at these values (no drift).
    static void Price(StoreItem& item, int32_t buy, int32_t sell) {
        // These are the fields that UpdatePrices fills, so a later UpdatePrices would replace the
        // values.
        item.m_CurrBuyPrice = buy;
        item.m_CurrSellPrice = sell;
    }

    TradeWorld t;
};

// The seed word's stream as the Part gives it: both generators start from the word and
// the second generator's state is kept.
float WorldDraw(uint32_t& seed) {
    // The push opens a level that the pop must close, or GetLevel would not return to 0. Run on a
    // copy of the world's word, once per expected draw, this keeps the copy in step with the world
    // and so lets a test count draws.
    RandNum::PushSeeds(seed, seed);
    const float r = RandNum::RandUnit(0);
    RandNum::PopSeeds(&seed, &seed);
    return r;
}

} // namespace

// The sell price falls in a straight line from the top price at the minimum stock to the bottom
// price at the maximum: 300 is half way through 100..500, so 10..50 gives 30. The buy price is
// read off the same line at the stock left after a full load: 300 - 100 = 200 gives 40. Outside
// the limits the line is held at its ends.
TEST_F(Trade, PricesFollowStockTrendAndTheFullLoadLeft) {
    // The last two columns hold sell before buy, the reverse of the argument order of Price.
    struct Case {
        const char* name;
        int32_t stock;
        float trend;
        int32_t minPrice, maxPrice;
        bool compressor;
        bool noContainer;
        int32_t sell, buy;
    };
    // With a trend of 40 the stock counts as 340: sell is 50 - 240/400 x 40 = 26, and buy, read at
    // 240, is 36. With capacity 130 buy is read at 170: 50 - 70/400 x 40 = 43. With capacity 0 the
    // line gives 30 for both, so the floor of sell x 1.05f applies: 31.5, cut to 31.
    const Case cases[] = {
        {"stock 300 of 100..500, capacity 100", 300, 0.0f, 10, 50, false, false, 30, 40},
        {"the trend counts as stock", 300, 40.0f, 10, 50, false, false, 26, 36},
        {"below the minimum: top prices, buy at least sell x 1.05f", 50, 0.0f, 10, 50, false, false, 50, 52},
        {"above the maximum: bottom prices", 600, 0.0f, 10, 50, false, false, 10, 10},
        {"the compressor's capacity 130", 300, 0.0f, 10, 50, true, false, 30, 43},
        {"no container: capacity 0", 300, 0.0f, 10, 50, false, true, 30, 31},
        {"sell 100 gives buy 104 (32-bit float), not 105", 300, 0.0f, 100, 100, false, false, 100, 104},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreItem& item = Fuel();
        item.m_CurrQuantity = c.stock;
        item.m_Trend = c.trend;
        item.m_MinPrice = c.minPrice;
        item.m_MaxPrice = c.maxPrice;
        // The rows share one world, so each row clears the upgrades and sets the container again.
        // Otherwise the compressor or the missing container would carry over to the rows after it.
        career().m_CareerUpgrades.Init();
        if (c.compressor) {
            career().m_CareerUpgrades.SetOwned(w().FindStdUpgrade(STD_UPGRADE_COMPRESSOR));
        }
        w().m_Resources[0].m_ContainerType = c.noContainer ? nullptr : &w().m_Containers[0];
        // Called directly, because a journey would also change the trend that the row has set.
        item.UpdatePrices();
        EXPECT_EQ(item.m_CurrSellPrice, c.sell);
        EXPECT_EQ(item.m_CurrBuyPrice, c.buy);
        EXPECT_EQ(item.GetSellPrice(), c.sell) << "no drift";
    }
}

// With minimum and maximum both 100 the price scale has no width, so no price can be read off it.
// The entry still loads, with one report, and its quotes are left alone.
TEST_F(Trade, EqualStockLimitsAreReportedAndKeepTheirPrices) {
    std::string log;
    const int reports = t.Read(R"(
        m_Containers [ 0 ] { #REF TANKER m_NameId 95 m_Size 100 m_NumSlots 4 }
        m_Resources [ 0 ] { #REF FUEL m_NameId 600 m_UnitSize 1 m_ContainerType TANKER }
        m_Locations [ 0 ] { #REF TOWNA m_NameId 100 }
        m_Traders [ 0 ] { m_NameId 110 m_CurrLocation TOWNA m_Stock [ 0 ] { m_Definition FUEL
            m_CurrQuantity 100 m_MinQuantity 100 m_MaxQuantity 100 m_MinPrice 10 m_MaxPrice 50 } }
    )",
                               &log);
    EXPECT_EQ(reports, 1) << log;
    EXPECT_NE(log.find("equal stock limits"), std::string::npos) << log;
    StoreItem& item = w().m_Traders[0].m_Stock[0];
    EXPECT_EQ(item.m_CurrSellPrice, 0);
    // 7 and 8 lie outside the price limits of 10 to 50, so a recalculation during the three
    // journeys would show.
    item.m_CurrSellPrice = 7;
    item.m_CurrBuyPrice = 8;
    for (int i = 0; i < 3; ++i) {
        w().AdvanceJourney();
    }
    EXPECT_EQ(item.m_CurrSellPrice, 7);
    EXPECT_EQ(item.m_CurrBuyPrice, 8);
}

// A stock equal to its minimum already counts as low; here both are 0. The middle is (0 + 500) / 2
// = 250, so the last delivery is cut from 100 to 50.
TEST_F(Trade, RestockingStartsAfterTheRestockTimeAndFillsToTheMiddle) {
    StoreItem& item = Fuel();
    item.m_CurrQuantity = 0;
    item.m_PrevQuantity = 0;
    item.m_MinQuantity = 0;
    item.m_MaxQuantity = 500;
    item.m_RestockTime = 2;
    // Journey by journey: the first counts 1, the second restocks and adds 100 at once,
    // then 100 a journey until the middle (250), where restocking ends.
    const int32_t expected[] = {0, 100, 200, 250, 250};
    for (int32_t stock : expected) {
        item.AdvanceJourney();
        EXPECT_EQ(item.m_CurrQuantity, stock);
    }
    EXPECT_EQ(item.m_Restocking, 0);
    EXPECT_EQ(item.m_RestockCount, 0) << "above the minimum the count starts again";
}

// The limit is compared with the stock before the rate is added, not after: 499 is below 500, so
// 499 + 20 = 519 stands. A negative rate does the same at the minimum, 101 - 15 = 86, but the
// result is held at 0: 10 - 15 gives 0, not -5.
TEST_F(Trade, ProductionAddsWithinTheLimitsItStartsFrom) {
    struct Case {
        int32_t rate;
        int32_t stock;
        int32_t minQ;
        int32_t after;
    };
    const Case cases[] = {
        {20, 500, 100, 500},                   // at the maximum: nothing
        {20, 499, 100, 519},                   // one below: the whole rate, past the maximum
        {-15, 100, 100, 100},                  // at the minimum: nothing
        {-15, 101, 100, 86},  {-15, 10, 0, 0}, // never below 0
    };
    Producer& producer = w().m_Locations[0].m_Production[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << " stock " << c.stock);
        StoreItem& item = Fuel();
        producer.m_ProductionRate = c.rate;
        item.m_CurrQuantity = c.stock;
        item.m_MinQuantity = c.minQ;
        // A stock at its minimum counts toward restocking. From a count of 0 and with a restock
        // time of 5, one journey cannot start it, so the change comes from production alone.
        item.m_RestockCount = 0;
        item.m_RestockTime = 5;
        item.AdvanceJourney();
        EXPECT_EQ(item.m_CurrQuantity, c.after);
        EXPECT_EQ(w().m_Locations[0].GetProductionRate(&w().m_Resources[0]), c.rate);
    }
    EXPECT_EQ(w().m_Locations[0].GetProductionRate(&w().m_Resources[1]), 0) << "no producer";
}

// A quarter of this journey's change joins three quarters of the old trend: 340 - 300 = 40, so 10
// + 6 = 16. The change is measured from m_PrevQuantity, which must then take the new stock, or the
// next journey would count the same 40 again.
TEST_F(Trade, TheTrendSmoothsTheChangeOfStock) {
    StoreItem& item = Fuel();
    w().m_Locations[0].m_Production[0].m_ProductionRate = 40;
    item.m_Trend = 8.0f;
    item.m_PrevQuantity = 300;
    item.AdvanceJourney();
    EXPECT_EQ(item.m_CurrQuantity, 340);
    EXPECT_FLOAT_EQ(item.m_Trend, 40 * 0.25f + 8.0f * 0.75f);
    EXPECT_EQ(item.m_PrevQuantity, 340);
}

// The drift holds its current value and the one it is heading for. A unit draw r becomes r x (max
// - min) + min, here r x 10 - 5, so 0.7 would give 2. With a step count of 1, each Update arrives
// at the value drawn before and draws the next.
TEST_F(Trade, TheDriftDrawsOneValueAheadFromTheWorldsSeedWord) {
    Fluctuator f;
    f.m_MinValue = -5.0f;
    f.m_MaxValue = 5.0f;
    f.m_CurrValue = 2.0f;
    f.m_Step = 1;
    // A copy of the world's word. Each WorldDraw on it stands for one draw the fluctuator must
    // have made, so the comparisons with m_SeedWord fail on a draw too many or too few.
    uint32_t seed = w().m_SeedWord;
    const float first = WorldDraw(seed) * 10.0f - 5.0f;
    f.OnRead();
    EXPECT_FLOAT_EQ(f.m_NextValue, first);
    EXPECT_FLOAT_EQ(f.m_Change, first - 2.0f) << "the set-up's change keeps its sign";
    EXPECT_EQ(w().m_SeedWord, seed);
    for (int i = 0; i < 4; ++i) {
        // Kept before Update, which overwrites m_NextValue with the new draw.
        const float previous = f.m_NextValue;
        const float next = WorldDraw(seed) * 10.0f - 5.0f;
        f.Update();
        EXPECT_FLOAT_EQ(f.m_CurrValue, previous);
        EXPECT_FLOAT_EQ(f.m_NextValue, next);
        EXPECT_GE(f.m_Change, 0.0f);
        EXPECT_GE(f.m_CurrValue, -5.0f);
        EXPECT_LT(f.m_CurrValue, 5.0f);
        EXPECT_EQ(w().m_SeedWord, seed);
    }
    EXPECT_EQ(RandNum::GetLevel(), 0) << "every level opened is closed";
    f.m_CurrValue = -2.7f;
    EXPECT_EQ(f.GetValue(), -2) << "truncated toward zero";
}

// 256 is not 0 but must act like it: the drift stays at 3 through OnRead and five updates. The
// seed word must not move either, since an extra draw would shift the later values drawn from it.
TEST_F(Trade, AStepCountOf0Or256KeepsTheValueAndDrawsNothing) {
    for (int32_t step : {0, 256}) {
        Fluctuator f;
        f.m_MinValue = -5.0f;
        f.m_MaxValue = 5.0f;
        f.m_CurrValue = 3.0f;
        f.m_Step = step;
        const uint32_t seed = w().m_SeedWord;
        f.OnRead();
        for (int i = 0; i < 5; ++i) {
            f.Update();
        }
        EXPECT_EQ(f.GetValue(), 3) << step;
        EXPECT_EQ(w().m_SeedWord, seed) << step;
    }
}

// Equal limits turn every draw into 4, so next minus current is 0. Update takes a change of 0 as a
// drift still to be set up and spends two draws instead of one, which the copy of the seed
// follows.
TEST_F(Trade, AZeroChangeSetsTheDriftUpAgainFirst) {
    Fluctuator f;
    f.m_MinValue = 4.0f;
    f.m_MaxValue = 4.0f;
    f.m_CurrValue = 4.0f;
    f.m_Step = 2;
    uint32_t seed = w().m_SeedWord;
    f.OnRead(); // next 4, change 0
    WorldDraw(seed);
    EXPECT_EQ(f.m_Change, 0.0f);
    f.Update(); // set up again (one draw), then the step (another)
    WorldDraw(seed);
    WorldDraw(seed);
    EXPECT_EQ(w().m_SeedWord, seed);
    EXPECT_FLOAT_EQ(f.m_CurrValue, 4.0f);
}

// Buy returns the units traded. Of 5 asked, 10 in stock and room for 5, the cash is the limit:
// 1000 / 300 gives 3 whole units, which cost 900 and leave 100. The hold keeps the total paid,
// 900, not the unit price.
TEST_F(Trade, BuyingTakesTheLeastOfAskedCashStockAndRoom) {
    // 1000 cash at price 300, stock 10, room for 5 units: 3 are bought.
    w().m_Containers[0].m_Size = 5;
    CargoHold& hold = Trailer(0, 1000);
    StoreItem& item = Fuel();
    Price(item, 300, 100);
    item.m_CurrQuantity = 10;
    // Cleared so that the largest purchase read below can only be this one.
    career().GetStats().Reset();
    EXPECT_EQ(item.MaxAffordable(career().GetCash(), &hold), 3);
    EXPECT_EQ(item.Buy(&career(), &hold, 5), 3);
    EXPECT_EQ(career().GetCash(), 100);
    EXPECT_EQ(item.m_CurrQuantity, 7);
    ASSERT_NE(hold.FindItem(&w().m_Resources[0]), nullptr);
    EXPECT_EQ(hold.FindItem(&w().m_Resources[0])->m_NumUnits, 3);
    EXPECT_EQ(hold.GetBoughtPrice(&w().m_Resources[0]), 900);
    const TradeRecord* largest = career().GetStats().GetLargestPurchase();
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(largest->amount, 900);
    EXPECT_EQ(largest->units, 3);
    EXPECT_EQ(largest->location, &w().m_Locations[0]);
    EXPECT_EQ(w().m_GalleryMap.m_Conditions[41].met, 1) << "condition 41 + the resource's index";
    EXPECT_TRUE(t.profile().IsChanged());
}

// Requests, stock and prices are in units; the unit size enters only in the space taken. The
// fridge takes 10 / 2 = 5 units, so cash goes to 1000 - 50 = 950 and, after the sale at 20, to
// 1050, a profit of 50.
TEST_F(Trade, UnitSize2TradesUnitsNotSpace) {
    CargoHold& hold = Trailer(1, 1000); // a fridge of size 10
    StoreItem& item = Fish();
    Price(item, 10, 20);
    const ResourceDef* fish = &w().m_Resources[1];
    EXPECT_EQ(item.MaxAffordable(1000, &hold), 5) << "10 space / unit size 2";
    EXPECT_EQ(item.Buy(&career(), &hold, 8), 5);
    EXPECT_EQ(hold.GetUsedSpace(fish), 10);
    EXPECT_EQ(hold.GetUnits(fish), 5);
    EXPECT_EQ(career().GetCash(), 950);
    EXPECT_EQ(item.m_CurrQuantity, 95);
    // Asking for 8 (more than the 5 held, fewer than the 10 space) sells the 5 held.
    EXPECT_EQ(item.Sell(&career(), &hold, 8), 5);
    EXPECT_EQ(hold.GetUnits(fish), 0);
    EXPECT_EQ(career().GetCash(), 1050);
    EXPECT_EQ(item.m_CurrQuantity, 100);
    EXPECT_EQ(career().GetStats().GetTotalProfit(), 50);
    // A part sale at unit size 2: 2 of 5 bought for 50.
    ASSERT_EQ(item.Buy(&career(), &hold, 5), 5);
    // Selling 2 of 5 takes 2/5 of the 50 paid, so 20, as their cost. The sale brings 40, which
    // leaves a profit of 20, and the 3 units kept carry the other 30.
    EXPECT_EQ(item.Sell(&career(), &hold, 2), 2);
    EXPECT_EQ(hold.GetUnits(fish), 3);
    EXPECT_EQ(hold.GetUsedSpace(fish), 6);
    EXPECT_EQ(hold.GetBoughtPrice(fish), 30);
    EXPECT_EQ(career().GetStats().GetTotalProfit(), 50 + 20);
}

TEST_F(Trade, APartSaleRecordsItsShareOfThePricePaid) {
    // 5 units bought for 50, sold 2 then 3 at 20: +20 then +30, with 3 units at 30 between.
    CargoHold& hold = Trailer(0, 100);
    StoreItem& item = Fuel();
    Price(item, 10, 20);
    career().GetStats().Reset();
    // The stop profit goes back to 0 when the career moves to another town, so the town is set
    // before the first sale.
    career().SetCurrentLocation(&w().m_Locations[0]);
    ASSERT_EQ(item.Buy(&career(), &hold, 5), 5);
    const ResourceDef* fuel = &w().m_Resources[0];
    EXPECT_EQ(hold.GetBoughtPrice(fuel), 50);

    EXPECT_EQ(item.Sell(&career(), &hold, 2), 2);
    EXPECT_EQ(hold.GetUnits(fuel), 3);
    EXPECT_EQ(hold.GetBoughtPrice(fuel), 30);
    EXPECT_EQ(career().GetStats().GetTotalProfit(), 20);

    EXPECT_EQ(item.Sell(&career(), &hold, 3), 3);
    EXPECT_EQ(hold.GetUnits(fuel), 0);
    const CareerStats& stats = career().GetStats();
    EXPECT_EQ(stats.GetTotalProfit(), 50);
    // Best and worst compare the profit of each sale, 40 - 20 = 20 and 60 - 30 = 30, not the money
    // received.
    EXPECT_EQ(stats.GetBestSale()->amount, 30);
    EXPECT_EQ(stats.GetWorstSale()->amount, 20);
    EXPECT_EQ(stats.GetResourceProfit(0).profit, 50);
    EXPECT_EQ(stats.GetResourceProfit(0).count, 2);
    EXPECT_EQ(career().GetStopProfit(), 50);
    EXPECT_EQ(career().GetCash(), 100 - 50 + 40 + 60);
}

// Each row starts from a trade that would go through and spoils one condition, so a failure points
// at the check for that condition.
TEST_F(Trade, TradesThatCannotHappenChangeNothing) {
    struct Case {
        const char* name;
        bool buy;
        // The hold and the career are passed as references to pointers so that a row can replace
        // them with null.
        std::function<void(Trade&, StoreItem&, CargoHold*&, CareerState*&)> setUp;
    };
    const Case cases[] = {
        {"the trader does not sell it", true,
         [](Trade&, StoreItem& i, CargoHold*&, CareerState*&) { i.m_PlayerCanBuy = 0; }},
        {"no career", true, [](Trade&, StoreItem&, CargoHold*&, CareerState*& c) { c = nullptr; }},
        {"no hold", true, [](Trade&, StoreItem&, CargoHold*& h, CareerState*&) { h = nullptr; }},
        {"no stock", true, [](Trade&, StoreItem& i, CargoHold*&, CareerState*&) { i.m_CurrQuantity = 0; }},
        {"price 0", true, [](Trade&, StoreItem& i, CargoHold*&, CareerState*&) { Price(i, 0, 20); }},
        {"a negative price", true,
         [](Trade&, StoreItem& i, CargoHold*&, CareerState*&) { Price(i, -4, 20); }},
        {"cash below the price", true,
         [](Trade&, StoreItem&, CargoHold*&, CareerState*& c) { c->m_Cash = 9; }},
        {"a hold that does not take it", true,
         [](Trade& t, StoreItem&, CargoHold*&, CareerState*&) { t.Trailer(1, 1000); }},
        {"the trader does not buy it", false,
         [](Trade&, StoreItem& i, CargoHold*&, CareerState*&) { i.m_PlayerCanSell = 0; }},
        {"nothing held", false, [](Trade&, StoreItem&, CargoHold*& h, CareerState*&) { h->Clear(); }},
        {"no hold to sell from", false,
         [](Trade&, StoreItem&, CargoHold*& h, CareerState*&) { h = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CargoHold* hold = &Trailer(0, 1000);
        StoreItem& item = Fuel();
        // The rows share one entry, and an earlier row may have changed a flag, the stock or the
        // prices, so all are put back. The 4 units added below give the sale rows something to
        // sell.
        item.m_PlayerCanBuy = 1;
        item.m_PlayerCanSell = 1;
        item.m_CurrQuantity = 300;
        Price(item, 10, 20);
        hold->AddCargo(&w().m_Resources[0], 4, 10);
        CareerState* who = &career();
        c.setUp(*this, item, hold, who);
        // Taken after the row's own change, since a row may set the cash or empty the trailer. It
        // goes through career() because who and hold may be null by now.
        const int32_t cash = career().GetCash();
        const int32_t units = career().m_TrailerHold.GetUnits(&w().m_Resources[0]);
        const int32_t traded = c.buy ? item.Buy(who, hold, 5) : item.Sell(who, hold, 5);
        // A refusal may be 0 or negative, so the sign is tested and not the exact value.
        EXPECT_LE(traded, 0);
        EXPECT_EQ(career().GetCash(), cash);
        EXPECT_EQ(career().m_TrailerHold.GetUnits(&w().m_Resources[0]), units);
        // c.name is a C string, so without std::string this would compare addresses instead of
        // text.
        EXPECT_EQ(item.m_CurrQuantity, c.name == std::string("no stock") ? 0 : 300);
    }
    // A transfer without a hold moves nothing and answers the units asked.
    EXPECT_EQ(Fuel().Transfer(nullptr, 7), 7);
    EXPECT_EQ(Fuel().m_CurrQuantity, 300);
}

// The Nth lookups count matching entries, not slots: with fuel's flag off, fish in slot 1 is
// sellable number 0. The flags are named from the player's side, so m_PlayerCanSell means that the
// trader buys.
TEST_F(Trade, TraderLookupsGoThroughItsEntries) {
    Trader& trader = w().m_Traders[0];
    const ResourceDef* fuel = &w().m_Resources[0];
    const ResourceDef* fish = &w().m_Resources[1];
    ResourceDef other;
    Price(Fuel(), 40, 30);
    Fuel().m_PlayerCanSell = 0;
    EXPECT_EQ(trader.GetQuantity(fuel), 300);
    EXPECT_EQ(trader.GetBuyPrice(fuel), 40);
    EXPECT_EQ(trader.GetSellPrice(fuel), 30);
    EXPECT_TRUE(trader.CanPlayerBuy(fuel));
    EXPECT_FALSE(trader.CanPlayerSell(fuel));
    EXPECT_EQ(trader.CountBuyable(), 2);
    EXPECT_EQ(trader.CountSellable(), 1);
    EXPECT_EQ(trader.GetNthSellable(0), fish);
    EXPECT_EQ(trader.GetNthBuyable(1), fish);
    EXPECT_EQ(trader.GetNthBuyable(2), nullptr);
    // A resource it does not stock.
    EXPECT_EQ(trader.GetQuantity(&other), 0);
    EXPECT_EQ(trader.GetBuyPrice(&other), 0);
    EXPECT_EQ(trader.GetDealGrade(&other), -1);
    EXPECT_FALSE(trader.IsBestDeal(&other));
    EXPECT_EQ(trader.GetQuantity(nullptr), 0) << "empty entries are not a resource";
    // The sellable cargo of a hold: the slots whose resource the trader buys.
    CargoHold& hold = Trailer(0, 0);
    hold.AddCargo(&w().m_Resources[0], 2, 10);
    EXPECT_EQ(trader.CountSellableCargo(&hold), 0);
    Fuel().m_PlayerCanSell = 1;
    EXPECT_EQ(trader.CountSellableCargo(&hold), 1);
    EXPECT_EQ(trader.GetNthSellableCargo(&hold, 0), fuel);
    EXPECT_EQ(trader.CountSellableCargo(nullptr), 0);
}

// Extreme numbers go through the read and then through trades on every filled entry and six
// journeys for each container. Most trade results are not compared; what must hold is the report
// count, the corrected sizes and slots, no negative stock or used space, and closed random levels.
TEST_F(Trade, HostileValuesLoadWithReportsAndTradeWithinRange) {
    std::string log;
    const int reports = t.Read(R"(
        m_Containers [ 0 ] { #REF TANKER m_NameId 95 m_Size 2147483647 m_CompressedSize -5 m_NumSlots 99 }
        m_Containers [ 1 ] { #REF FRIDGE m_NameId 96 m_Size -40 m_NumSlots -3 }
        m_Resources [ 0 ] { #REF FUEL m_NameId 600 m_UnitSize 0 m_ContainerType TANKER }
        m_Resources [ 1 ] { #REF FISH m_NameId 601 m_UnitSize -7 m_ContainerType FRIDGE }
        m_Resources [ 2 ] { #REF ORE m_NameId 602 m_UnitSize 2147483647 m_ContainerType TANKER }
        m_Locations [ 0 ] { #REF TOWNA m_NameId 100
            m_Production [ 0 ] { m_Definition FUEL m_ProductionRate 2147483647
                m_ProdFluctuator { m_MinValue -3e38 m_MaxValue 3e38 m_Step 1 } }
            m_Production [ 1 ] { m_Definition FISH m_ProductionRate -2147483648
                m_ProdFluctuator { m_MinValue nan m_MaxValue inf m_Step 3 } } }
        m_Locations [ 1 ] { #REF TOWNB m_NameId 101 }
        m_Traders [ 0 ] { m_NameId 110 m_CurrLocation TOWNA
            m_Stock [ 0 ] { m_Definition FUEL m_CurrQuantity 2147483647 m_MinQuantity -2147483648
                m_MaxQuantity 2147483647 m_MinPrice -2147483648 m_MaxPrice 2147483647 m_RestockTime -1
                m_PlayerCanBuy m_PlayerCanSell m_PriceFluctuator { m_MinValue -1e30 m_MaxValue 1e30 m_Step 1 } }
            m_Stock [ 1 ] { m_Definition FISH m_CurrQuantity -50 m_MinQuantity 400 m_MaxQuantity 100
                m_MinPrice 90 m_MaxPrice 30 m_PlayerCanBuy m_PlayerCanSell }
            m_Stock [ 2 ] { m_Definition ORE m_CurrQuantity 5 m_MinQuantity 7 m_MaxQuantity 7
                m_MinPrice 1 m_MaxPrice 2147483647 m_PlayerCanBuy m_PlayerCanSell } }
        m_Traders [ 1 ] { m_NameId 111 m_CurrLocation TOWNB
            m_Stock [ 0 ] { m_Definition FUEL m_CurrQuantity 10 m_MinQuantity 0 m_MaxQuantity 10
                m_MinPrice 2147483647 m_MaxPrice 2147483647 m_PlayerCanBuy m_PlayerCanSell } }
    )",
                               &log);
    // Unit sizes 0 and -7 (2), slots 99 and -3 (2), inverted stock and price limits and a
    // negative stock (3), equal limits (1), price limits from a negative minimum (1).
    EXPECT_EQ(reports, 9) << log;
    // Sizes 0 and -7 both become 1, so room can still be divided by the unit size.
    EXPECT_EQ(w().m_Resources[0].m_UnitSize, 1);
    EXPECT_EQ(w().m_Resources[1].m_UnitSize, 1);
    EXPECT_EQ(w().m_Containers[0].m_NumSlots, CARGO_SLOTS);
    EXPECT_EQ(w().m_Containers[1].m_NumSlots, 0);

    CareerState& c = career();
    c.m_CareerUpgrades.Init();
    for (int container : {0, 1}) {
        c.m_TrailerHold.SetContainer(&w().m_Containers[container], true);
        for (int journey = 0; journey < 6; ++journey) {
            // Cash switches between 1 and the largest int32_t, so the sums are tried both where
            // cash stops nearly everything and where it hardly limits at all.
            c.m_Cash = journey % 2 ? INT_MAX : 1;
            for (Trader& trader : w().m_Traders) {
                for (StoreItem& item : trader.m_Stock) {
                    if (item.m_Definition == nullptr) {
                        continue;
                    }
                    item.Buy(&c, &c.m_TrailerHold, INT_MAX);
                    // Journeys 0 and 3 ask to sell everything; the others ask for 1 unit, so that
                    // part sales and leftover cargo are met too.
                    item.Sell(&c, &c.m_TrailerHold, journey % 3 ? 1 : INT_MAX);
                    item.MaxAffordable(INT_MAX, &c.m_TrailerHold);
                    trader.PredictSellPrice(item.m_Definition);
                }
            }
            c.m_TrailerHold.RemoveSpace(INT_MAX / 2);
            w().AdvanceJourney();
            // Checked after the journey because production changes the stock there. Fish is the
            // hard case: a rate of -2147483648 must still end at 0 or above.
            for (const StoreItem& item : w().m_Traders[0].m_Stock) {
                EXPECT_GE(item.m_CurrQuantity, 0) << "a journey leaves no negative stock";
            }
        }
        EXPECT_GE(c.m_TrailerHold.GetUsedSpace(), 0);
    }
    EXPECT_EQ(RandNum::GetLevel(), 0);
}

} // namespace trade_arithmetic_test
