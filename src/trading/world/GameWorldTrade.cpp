// The trading world's simulation: comparisons between traders and the deal grades, the
// journeys, the active juror, the resources' average prices, the world's random stream
// and the check of the trade data after reading.
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/TradeMath.h"

#include <algorithm>

namespace {

// Located traders with a name that are not sub-traders: the ones average prices come from.
bool IsPricedElsewhere(const Trader& t, const Trader* here) {
    // A sub-trader is left out even when enabled, which is where this differs from IsActiveTrader.
    // A null `here` excludes no one.
    return &t != here && t.m_NameId != 0 && t.m_CurrLocation != nullptr && !t.m_IsSubTrader;
}

// The 64-bit sum leaves room for adding up many 32-bit prices, and a count of 0 gives 0 instead of
// a division by zero.
float Average(int64_t sum, int32_t count) {
    return count > 0 ? static_cast<float>(sum) / static_cast<float>(count) : 0.0f;
}

} // namespace

// --- The world's random stream -----------------------------------------------------------

WorldRandomScope::WorldRandomScope() : m_Pushed(g_GameWorld->PushSeeds()) {}

// Hands back the flag from the constructor, so that seeds are popped only if they were pushed. The
// scope works through g_GameWorld at both ends, so the world must exist for the whole life of the
// scope.
WorldRandomScope::~WorldRandomScope() {
    g_GameWorld->PopSeeds(m_Pushed);
}

bool GameWorld::PushSeeds() {
    // The one seed word starts both generators.
    return RandNum::PushSeeds(m_SeedWord, m_SeedWord);
}

void GameWorld::PopSeeds(bool pushed) {
    if (pushed) {
        // Both seeds land in the one word: the second generator's is the one kept.
        RandNum::PopSeeds(&m_SeedWord, &m_SeedWord);
    }
}

// --- Comparisons --------------------------------------------------------------------------

bool GameWorld::IsActiveTrader(const Trader& trader) {
    // A sub-trader takes part only once enabled; for other traders the enabled flag is not looked
    // at.
    return trader.m_NameId != 0 && trader.m_CurrLocation != nullptr &&
           (!trader.m_IsSubTrader || trader.enabled);
}

// One pass gathers the figures for the single-value methods below. It uses two groups of traders:
// the active ones feed `others` and `payingMore`, while the averages take only those accepted by
// IsPricedElsewhere. An enabled sub-trader is thus counted but does not move an average.
DealComparison GameWorld::CompareDeal(const ResourceDef* resource, const Trader* trader) const {
    DealComparison d;
    // Without a trader the price to beat is 0, so each active trader with a positive sell price
    // counts as paying more.
    const int32_t buyHere = trader ? trader->GetBuyPrice(resource) : 0;
    int64_t sellSum = 0;
    int64_t buySum = 0;
    int32_t sellCount = 0;
    int32_t buyCount = 0;
    for (const Trader& other : m_Traders) {
        if (&other == trader) {
            continue;
        }
        if (IsActiveTrader(other)) {
            ++d.others;
            // Strictly more: with a buy price of 100 here and sell prices of 90, 100 and 120
            // elsewhere, payingMore is 1.
            d.payingMore += other.GetSellPrice(resource) > buyHere ? 1 : 0;
        }
        if (IsPricedElsewhere(other, trader)) {
            const int32_t sell = other.GetSellPrice(resource);
            const int32_t buy = other.GetBuyPrice(resource);
            // Prices of 0 stay out of both the sum and the count, so they do not pull the average
            // down: 0, 40 and 60 average to 50. Sell and buy have separate counts because a trader
            // may have only one of the two prices.
            if (sell > 0) {
                sellSum += sell;
                ++sellCount;
            }
            if (buy > 0) {
                buySum += buy;
                ++buyCount;
            }
        }
    }
    d.averageSell = Average(sellSum, sellCount);
    d.averageBuy = Average(buySum, buyCount);
    return d;
}

int32_t GameWorld::CountTradersPayingMore(const ResourceDef* resource, const Trader* trader) const {
    return CompareDeal(resource, trader).payingMore;
}

// Gives the same number as `others` in CompareDeal, without needing a resource or asking for
// prices.
int32_t GameWorld::CountOtherActiveTraders(const Trader* trader) const {
    int32_t count = 0;
    for (const Trader& other : m_Traders) {
        count += &other != trader && IsActiveTrader(other) ? 1 : 0;
    }
    return count;
}

float GameWorld::AverageSellPriceElsewhere(const ResourceDef* resource, const Trader* trader) const {
    return CompareDeal(resource, trader).averageSell;
}

float GameWorld::AverageBuyPriceElsewhere(const ResourceDef* resource, const Trader* trader) const {
    return CompareDeal(resource, trader).averageBuy;
}

// Fills the list from the front in table order and returns how many traders were stored. The list
// must have room for `capacity` pointers.
int32_t GameWorld::ListTradersBuying(Trader** list, int32_t capacity, const ResourceDef* resource) {
    if (list == nullptr || capacity < 1) {
        return 0;
    }
    int32_t count = 0;
    for (int32_t i = 0; i < WORLD_TRADERS; ++i) {
        // Clears the slots as the loop goes, so those after the last stored trader end up null.
        // Since count never exceeds i here, a trader already stored is not wiped.
        if (i < capacity) {
            list[i] = nullptr;
        }
        Trader& trader = m_Traders[i];
        if (IsActiveTrader(trader) && trader.CanPlayerSell(resource)) {
            list[count++] = &trader;
            // Leaving as soon as the list is full keeps the next write inside it.
            if (count == capacity) {
                return capacity;
            }
        }
    }
    return count;
}

// Grade 0 is the best deal and 4 means no other trader pays more. With 8 others, 5 or more paying
// more give grade 0, 4 give 1, 2 or 3 give 2, and 1 gives 3. With 7 others, 4 are already enough
// for grade 0.
int32_t GameWorld::GradeDeal(int32_t payingMore, int32_t others) {
    // Thresholds of grades 0 and 1 by the number of other traders; 2 from two traders on.
    int32_t best = 6;
    int32_t good = 4;
    if (others == 7) {
        best = 4;
        good = 3;
    } else if (others == 8 || others == 9) {
        best = 5;
        good = 4;
    }
    if (payingMore >= best) {
        return 0;
    }
    if (payingMore >= good) {
        return 1;
    }
    if (payingMore >= 2) {
        return 2;
    }
    return payingMore == 1 ? 3 : 4;
}

// Returns the index of the first boundary above the value, so the boundaries must be in ascending
// order. A value equal to a boundary falls in the next grade: with boundaries starting 10, 20, a
// value of 10 gives 1. A value below none of them gives WORLD_DEAL_BOUNDARIES.
int32_t GameWorld::GetTradeDealGrade(float value) const {
    for (int32_t i = 0; i < WORLD_DEAL_BOUNDARIES; ++i) {
        if (value < m_TradeDealBourdries[i]) {
            return i;
        }
    }
    return WORLD_DEAL_BOUNDARIES;
}

// --- Journeys ---------------------------------------------------------------------------

void GameWorld::InitTraderStocks() {
    CareerState* career = PlayerProfile::GetCareerState();
    // Without a career the hold is null, and RateStock is still called for each trader with that
    // null.
    const CargoHold* hold = career ? &career->m_TrailerHold : nullptr;
    for (Trader& trader : m_Traders) {
        trader.RateStock(hold);
    }
}

void GameWorld::AdvanceJourney() {
    // The order of the draws decides the prices: locations first, then traders.
    for (Location& location : m_Locations) {
        location.AdvanceJourney();
    }
    for (Trader& trader : m_Traders) {
        trader.AdvanceJourney();
    }
    SelectActiveJuror();
    // Raised last, so code that reads the count during the steps above still gets the old number.
    ++m_JourneyCount;
}

// Picks the juror with the smallest bribe remaining above zero; on a tie the earlier one stays.
// With 0, 3, 2 and 2 remaining, the third juror becomes active. The old flags are cleared in the
// same loop, so at most one is set afterwards. If no bribe remains none is set, and
// GetCurrentJurorIndex uses its fallback.
void GameWorld::SelectActiveJuror() {
    Juror* active = nullptr;
    for (Juror& juror : m_Jurors) {
        juror.m_Active = 0;
        if (juror.m_bribeRemaining > 0 &&
            (active == nullptr || juror.m_bribeRemaining < active->m_bribeRemaining)) {
            active = &juror;
        }
    }
    if (active) {
        active->m_Active = 1;
    }
}

// Averages the buy price over the traders that have one, without asking whether they are active.
// The division drops the fraction: prices 10, 0 and 15 give 25 / 2 = 12. A resource that no trader
// prices gets 1, not 0.
void GameWorld::SetResourceAveragePrices() {
    for (ResourceDef& resource : m_Resources) {
        int64_t sum = 0;
        int32_t count = 0;
        for (const Trader& trader : m_Traders) {
            const int32_t price = trader.GetBuyPrice(&resource);
            if (price != 0) {
                sum += price;
                ++count;
            }
        }
        resource.m_AveragePrice = count > 0 ? trade::ClampToInt32(sum / count) : 1;
    }
}

// --- The check after reading ----------------------------------------------------------------

int32_t GameWorld::CheckTradeData() {
    int32_t reports = 0;
    for (ResourceDef& resource : m_Resources) {
        if (resource.IsDefined() && resource.m_UnitSize < 1) {
            DebugPrint("ERROR: GameWorld: resource %d has unit size %d; 1 is used\n", resource.m_NameId,
                       resource.m_UnitSize);
            resource.m_UnitSize = 1;
            ++reports;
        }
    }
    for (ContainerDef& container : m_Containers) {
        if (container.m_NumSlots < 0 || container.m_NumSlots > CARGO_SLOTS) {
            DebugPrint("ERROR: GameWorld: container %d has %d slots; a hold has 0 to %d\n",
                       container.m_NameId, container.m_NumSlots, CARGO_SLOTS);
            // Brings the count to the nearest allowed value, so -2 becomes 0 and anything above
            // CARGO_SLOTS becomes CARGO_SLOTS.
            container.m_NumSlots = std::clamp(container.m_NumSlots, 0, CARGO_SLOTS);
            ++reports;
        }
    }
    for (const Trader& trader : m_Traders) {
        for (const StoreItem& item : trader.m_Stock) {
            // A stock slot without a definition is empty, and the lines below need the definition
            // for its name id.
            if (item.m_Definition == nullptr) {
                continue;
            }
            const int32_t traderId = trader.m_NameId;
            const int32_t resource = item.m_Definition->m_NameId;
            // Equal and inverted limits exclude each other, but price limits and current stock are
            // checked separately, so one item can add up to three reports.
            if (item.m_MinQuantity == item.m_MaxQuantity) {
                DebugPrint(
                    "ERROR: GameWorld: trader %d, resource %d: equal stock limits (%d); its prices do not "
                    "move\n",
                    traderId, resource, item.m_MinQuantity);
                ++reports;
            } else if (item.m_MinQuantity > item.m_MaxQuantity) {
                DebugPrint("ERROR: GameWorld: trader %d, resource %d: stock limits inverted (%d above %d)\n",
                           traderId, resource, item.m_MinQuantity, item.m_MaxQuantity);
                ++reports;
            }
            if (item.m_MinPrice > item.m_MaxPrice || item.m_MinPrice < 0) {
                DebugPrint("ERROR: GameWorld: trader %d, resource %d: price limits %d to %d\n", traderId,
                           resource, item.m_MinPrice, item.m_MaxPrice);
                ++reports;
            }
            if (item.m_CurrQuantity < 0) {
                DebugPrint("ERROR: GameWorld: trader %d, resource %d: negative stock %d\n", traderId,
                           resource, item.m_CurrQuantity);
                ++reports;
            }
        }
    }
    return reports;
}
