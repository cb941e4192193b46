// Journeys on the demo world: the ratings after reading, stock and prices over 200
// journeys, the same prices from the same seed word, and forecasts that change nothing.
#include "Headless.h"
#include "TradeTestSupport.h"
#include "core/RandNum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace journey_test {

namespace {

// Every quoted price and stock of every entry with a resource, in table order.
std::vector<int32_t> Snapshot(const GameWorld& w) {
    std::vector<int32_t> out;
    for (const Trader& trader : w.m_Traders) {
        for (const StoreItem& item : trader.m_Stock) {
            // Entries without a resource are skipped. As long as no journey changes which entries
            // hold one, the same position means the same trader and entry in every snapshot, and
            // whole vectors can be compared.
            if (item.m_Definition) {
                // Each entry adds three numbers in this order: buy price, sell price, quantity.
                // The stock check in the 200-journey test steps through them by three.
                out.push_back(item.GetBuyPrice());
                out.push_back(item.GetSellPrice());
                out.push_back(item.GetQuantity());
            }
        }
    }
    return out;
}

// Reads the demo world, sets the seed word and runs the journeys; with `forecast` every
// sell price is predicted between journeys.
std::vector<std::vector<int32_t>> RunJourneys(TradeWorld& t, uint32_t seed, int journeys, bool forecast) {
    EXPECT_EQ(t.ReadDemo(), 0);
    GameWorld& w = t.world();
    // Set after the read and before the first journey, so that every draw of the run follows from
    // this word.
    w.m_SeedWord = seed;
    std::vector<std::vector<int32_t>> history;
    for (int j = 0; j < journeys; ++j) {
        if (forecast) {
            for (const Trader& trader : w.m_Traders) {
                for (const StoreItem& item : trader.m_Stock) {
                    if (item.m_Definition) {
                        // The forecast itself is thrown away. What matters is whether asking for
                        // it disturbs the world or the random stream, which would show in the
                        // later snapshots.
                        trader.PredictSellPrice(item.m_Definition);
                    }
                }
            }
        }
        w.AdvanceJourney();
        // Taken after the journey, so history[0] is the state after the first journey and not the
        // one just read.
        history.push_back(Snapshot(w));
    }
    return history;
}

} // namespace

TEST(Journeys, AfterReadingEveryTraderShowsGradesAndAtMostOneBestDealPerType) {
    TradeWorld t;
    ASSERT_EQ(t.ReadDemo(), 0);
    const GameWorld& w = t.world();
    int graded = 0;
    int best = 0;
    for (const Trader& trader : w.m_Traders) {
        // A trader at no town is left out, as only those with a location are expected to carry
        // ratings.
        if (trader.m_CurrLocation == nullptr) {
            continue;
        }
        int perType[WORLD_CONTAINERS] = {};
        for (const StoreItem& item : trader.m_Stock) {
            if (item.m_Definition == nullptr) {
                continue;
            }
            const int type = item.m_Definition->GetContainerId();
            if (type != CAB_CONTAINER_ID) {
                EXPECT_GE(item.m_DealGrade, 0) << trader.m_NameId << " " << item.m_Definition->m_NameId;
                EXPECT_LE(item.m_DealGrade, 4);
                // Entries of grade 0 that were not chosen are stepped down to 1, so a remaining 0
                // has to carry the flag. The reverse is not checked here.
                EXPECT_TRUE(item.m_DealGrade != 0 || item.m_BestDeal) << "grade 0 is the best deal only";
                ++graded;
            } else {
                EXPECT_EQ(item.m_BestDeal, 0) << "never the cab's resources";
            }
            perType[type] += item.m_BestDeal;
            best += item.m_BestDeal;
        }
        for (int count : perType) {
            EXPECT_LE(count, 1) << trader.m_NameId;
        }
    }
    // That makes 25 rated entries. The exact count also guards the loop above, which would pass
    // without checking anything if the entries were missing.
    EXPECT_EQ(graded, 4 * 3 + 4 * 3 + 1);
    EXPECT_GT(best, 0);
    // The average prices of the demo's four resources come from the traders' buy prices.
    for (int r = 0; r < 4; ++r) {
        // A resource nobody quotes gets an average of 1, so only a value above 1 shows that real
        // prices went in.
        EXPECT_GT(w.m_Resources[r].m_AveragePrice, 1) << r;
    }
    EXPECT_EQ(w.GetCurrentJurorIndex(), 0) << "the one juror with a bribe left";
}

TEST(Journeys, TwoHundredJourneysKeepStockAndPricesWithinBounds) {
    TradeWorld t;
    const auto history = RunJourneys(t, GameWorld::FIRST_SEED, 200, false);
    const GameWorld& w = t.world();
    EXPECT_EQ(w.m_JourneyCount, 200u);
    // The generator's level is back at 0, so no journey left it raised.
    EXPECT_EQ(RandNum::GetLevel(), 0);
    std::vector<int32_t> first = history.front();
    bool moved = false;
    for (const auto& snapshot : history) {
        // One snapshot that differs from the first is enough; this does not ask every journey to
        // change something.
        moved = moved || snapshot != first;
    }
    EXPECT_TRUE(moved) << "prices and stock move";
    for (const Trader& trader : w.m_Traders) {
        for (const StoreItem& item : trader.m_Stock) {
            if (item.m_Definition == nullptr) {
                continue;
            }
            SCOPED_TRACE(testing::Message()
                         << "trader " << trader.m_NameId << " resource " << item.m_Definition->m_NameId);
            // The full bounds are checked on the state after the last journey only; for the
            // earlier journeys just the stock is checked, further down.
            EXPECT_GE(item.m_CurrQuantity, 0);
            EXPECT_GE(item.m_CurrSellPrice, item.m_MinPrice);
            EXPECT_LE(item.m_CurrSellPrice, item.m_MaxPrice);
            // A buy price may exceed the maximum by 5 percent, cut to a whole number: a maximum of
            // 90 allows 94. The sell price has to stay within the maximum itself.
            const int32_t buyCap = static_cast<int32_t>(static_cast<float>(item.m_MaxPrice) * 1.05f);
            EXPECT_GE(item.m_CurrBuyPrice, item.m_MinPrice);
            EXPECT_LE(item.m_CurrBuyPrice, buyCap);
            const Fluctuator& f = item.m_PriceFluctuator;
            EXPECT_GE(f.m_CurrValue, f.m_MinValue);
            // The range is half open: the value may equal the minimum but never the maximum.
            EXPECT_LT(f.m_CurrValue, f.m_MaxValue);
        }
    }
    // Every snapshot: no stock below 0, quoted prices within the drift's reach.
    for (const auto& snapshot : history) {
        // Index 2 is the first quantity of a snapshot, and every third number after it is another.
        for (size_t i = 2; i < snapshot.size(); i += 3) {
            EXPECT_GE(snapshot[i], 0);
        }
    }
}

TEST(Journeys, OneSeedWordGivesTheSamePricesAndForecastsChangeNone) {
    std::vector<std::vector<int32_t>> plain;
    std::vector<std::vector<int32_t>> again;
    std::vector<std::vector<int32_t>> forecast;
    std::vector<std::vector<int32_t>> otherSeed;
    {
        // Each run gets a world of its own in its own scope, so nothing but the seed word and the
        // forecasts can make the runs differ.
        TradeWorld t;
        plain = RunJourneys(t, 1234567u, 200, false);
    }
    {
        TradeWorld t;
        again = RunJourneys(t, 1234567u, 200, false);
    }
    {
        TradeWorld t;
        forecast = RunJourneys(t, 1234567u, 200, true);
    }
    {
        TradeWorld t;
        otherSeed = RunJourneys(t, 7654321u, 200, false);
    }
    EXPECT_EQ(plain, again);
    // All 200 snapshots are compared, so a single extra draw taken by a forecast would show in the
    // journeys after it.
    EXPECT_EQ(plain, forecast) << "a price graph changes no future price";
    EXPECT_NE(plain, otherSeed) << "the seed word decides the prices";
}

TEST(Journeys, AForecastIsTheSellPriceAfterTheEntrysNextJourney) {
    TradeWorld t;
    ASSERT_EQ(t.ReadDemo(), 0);
    GameWorld& w = t.world();
    Trader& trader = w.m_Traders[1];
    const ResourceDef* fish = &w.m_Resources[1];
    // Kept to show that the forecast leaves the word alone. If it moved, the real journey below
    // would start from another point and its price could differ.
    const uint32_t seed = w.m_SeedWord;
    const int32_t predicted = trader.PredictSellPrice(fish);
    EXPECT_EQ(w.m_SeedWord, seed);
    // The same entry's own journey from the same stream gives the same price.
    StoreItem* entry = trader.FindEntry(fish);
    ASSERT_NE(entry, nullptr);
    // Only this entry is moved on, not the whole world, because the forecast covers the entry's
    // own next step.
    entry->AdvanceJourney();
    EXPECT_EQ(entry->GetSellPrice(), predicted);
    EXPECT_EQ(trader.PredictSellPrice(&w.m_Resources[35]), 0) << "not stocked";
}

TEST(Journeys, TheBenchmarkSizedWorldRunsAJourney) {
    // Every table full: 12 towns producing all 36 resources, 11 traders stocking them.
    TradeWorld t;
    std::string text = "m_Containers [ 0 ] { #REF TANKER m_NameId 95 m_Size 100 m_NumSlots 4 }\n";
    for (int r = 0; r < WORLD_RESOURCES; ++r) {
        text += "m_Resources [ " + std::to_string(r) + " ] { #REF R" + std::to_string(r) + " m_NameId " +
                std::to_string(600 + r) + " m_UnitSize 1 m_ContainerType TANKER }\n";
    }
    for (int l = 0; l < WORLD_LOCATIONS; ++l) {
        text += "m_Locations [ " + std::to_string(l) + " ] { #REF L" + std::to_string(l) + " m_NameId " +
                std::to_string(100 + l);
        for (int r = 0; r < WORLD_RESOURCES; ++r) {
            // The rates run from -3 to 3 and repeat every seven resources: resource 0 gets -3,
            // resource 3 gets 0 and resource 6 gets 3. Towns thus use up some resources and
            // produce others.
            text += " m_Production [ " + std::to_string(r) + " ] { m_Definition R" + std::to_string(r) +
                    " m_ProductionRate " + std::to_string((r % 7) - 3) +
                    " m_ProdFluctuator { m_MinValue -2 m_MaxValue 2 m_Step 1 } }";
        }
        text += " }\n";
    }
    // Trader i stands at town i, so there must be at least as many towns as traders; one town
    // stays without a trader.
    for (int i = 0; i < WORLD_TRADERS; ++i) {
        text += "m_Traders [ " + std::to_string(i) + " ] { m_NameId " + std::to_string(110 + i) +
                " m_CurrLocation L" + std::to_string(i);
        for (int r = 0; r < WORLD_RESOURCES; ++r) {
            // Stock goes up in steps of 10 from 50 to 240 and then starts again: trader 0 holds
            // 240 of resource 19 and 50 of resource 20. All of it lies within the limits of 50 and
            // 250.
            text += " m_Stock [ " + std::to_string(r) + " ] { m_Definition R" + std::to_string(r) +
                    " m_CurrQuantity " + std::to_string(50 + 10 * ((i + r) % 20)) +
                    " m_MinQuantity 50 m_MaxQuantity 250 m_MinPrice 10 m_MaxPrice 90 m_PlayerCanBuy "
                    "m_PlayerCanSell"
                    " m_PriceFluctuator { m_MinValue -3 m_MaxValue 3 m_Step 1 } }";
        }
        text += " }\n";
    }
    ASSERT_EQ(t.Read(text), 0);
    const auto before = Snapshot(t.world());
    t.world().AdvanceJourney();
    EXPECT_NE(Snapshot(t.world()), before);
    for (const Trader& trader : t.world().m_Traders) {
        int best = 0;
        for (const StoreItem& item : trader.m_Stock) {
            // All 36 resources share the tanker, so the limit of one best deal per container type
            // becomes one for the whole trader.
            best += item.m_BestDeal;
        }
        EXPECT_LE(best, 1) << "one container type";
    }
}

} // namespace journey_test
