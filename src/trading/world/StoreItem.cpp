// One stock entry of a trader: its prices from stock and drift, its journey, and one
// purchase or sale by the player.
#include "trading/world/CareerState.h"
#include "trading/world/CargoHold.h"
#include "trading/world/GameWorld.h"
#include "trading/world/TradeMath.h"
#include "trading/world/TradeRecords.h"

#include <algorithm>
#include <limits>

namespace {

// Restocking adds this much per journey until the stock passes the middle of its limits.
constexpr int64_t RESTOCK_STEP = 100;
// The buy price is at least the sell price times this (a 32-bit float product).
constexpr float BUY_OVER_SELL = 1.05f;
constexpr float TREND_NEW = 0.25f;
constexpr float TREND_OLD = 0.75f;

// Clamped to [0, 1]; NaN gives 0.
float Unit(float value) {
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value > 1.0f ? 1.0f : value;
}

} // namespace

void StoreItem::OnRead() {
    m_PrevQuantity = m_CurrQuantity;
    UpdatePrices();
}

int32_t StoreItem::GetBuyPrice() const {
    return trade::Add(m_PriceFluctuator.GetValue(), m_CurrBuyPrice);
}

int32_t StoreItem::GetSellPrice() const {
    return trade::Add(m_PriceFluctuator.GetValue(), m_CurrSellPrice);
}

void StoreItem::UpdatePrices() {
    if (!HasPriceScale()) {
        return; // no price scale: the world's load reported the entry
    }
    const float quantitySpan = static_cast<float>(static_cast<int64_t>(m_MaxQuantity) - m_MinQuantity);
    const float priceSpan = static_cast<float>(static_cast<int64_t>(m_MaxPrice) - m_MinPrice);
    const float minQuantity = static_cast<float>(m_MinQuantity);
    const float minPrice = static_cast<float>(m_MinPrice);

    // The sell price falls from the maximum at the minimum stock to the minimum at the
    // maximum stock.
    const float stock = static_cast<float>(m_CurrQuantity) + m_Trend;
    const float f = Unit(1.0f - (stock - minQuantity) / quantitySpan);
    m_CurrSellPrice = trade::Truncate(priceSpan * f + minPrice);

    // The buy price is that of the stock left after the player took a full load.
    const ContainerDef* container = m_Definition ? m_Definition->m_ContainerType : nullptr;
    const int32_t capacity = container ? container->GetCapacity() : 0;
    float left = stock - static_cast<float>(std::min(capacity, m_CurrQuantity));
    if (left < 0.0f) {
        left = 0.0f;
    }
    const float g = Unit(1.0f - (left - minQuantity) / quantitySpan);
    m_CurrBuyPrice = trade::Truncate(priceSpan * g + minPrice);

    const int32_t floor = trade::Truncate(static_cast<float>(m_CurrSellPrice) * BUY_OVER_SELL);
    if (m_CurrBuyPrice < floor) {
        m_CurrBuyPrice = floor;
    }
    UpdateDealRating();
}

void StoreItem::UpdateDealRating() {
    if (m_Definition == nullptr || m_Owner == nullptr) {
        return;
    }
    const DealComparison d = g_GameWorld->CompareDeal(m_Definition, m_Owner);
    if (d.averageSell > 0.0f) {
        m_DealRatio = (static_cast<float>(GetBuyPrice()) - d.averageBuy) / d.averageSell;
        m_DealGrade = GameWorld::GradeDeal(d.payingMore, d.others);
    }
}

void StoreItem::AdvanceJourney() {
    if (m_Owner == nullptr || m_Owner->m_CurrLocation == nullptr) {
        return;
    }
    // 1. Journeys at or below the minimum stock start restocking.
    if (m_CurrQuantity <= m_MinQuantity) {
        if (m_RestockCount < std::numeric_limits<int32_t>::max()) {
            ++m_RestockCount;
        }
        if (m_RestockCount >= m_RestockTime) {
            m_Restocking = 1;
        }
    } else {
        m_RestockCount = 0;
    }
    // 2. Restocking fills up to the middle of the limits.
    if (m_Restocking) {
        const int64_t level = static_cast<int64_t>(m_MinQuantity) +
                              ((static_cast<int64_t>(m_MaxQuantity) - m_MinQuantity) >> 1);
        int64_t stock = static_cast<int64_t>(m_CurrQuantity) + RESTOCK_STEP;
        if (stock > level) {
            stock = level;
            m_Restocking = 0;
        }
        m_CurrQuantity = trade::ClampToInt32(stock);
    }
    // 3. The drift.
    m_PriceFluctuator.Update();
    // 4. The town's production or consumption, within the limits it starts from.
    const int32_t rate = m_Owner->m_CurrLocation->GetProductionRate(m_Definition);
    if ((rate > 0 && m_CurrQuantity < m_MaxQuantity) || (rate < 0 && m_CurrQuantity > m_MinQuantity)) {
        m_CurrQuantity = trade::Add(m_CurrQuantity, rate);
    }
    if (m_CurrQuantity < 0) {
        m_CurrQuantity = 0;
    }
    // 5. Prices with the trend so far, 6. then the trend.
    UpdatePrices();
    const float change = static_cast<float>(static_cast<int64_t>(m_CurrQuantity) - m_PrevQuantity);
    m_Trend = change * TREND_NEW + m_Trend * TREND_OLD;
    m_PrevQuantity = m_CurrQuantity;
}

int32_t StoreItem::MaxAffordable(int32_t cash, const CargoHold* hold) const {
    const int32_t price = GetBuyPrice();
    if (m_CurrQuantity < 1 || price < 1 || cash < 1) {
        return 0;
    }
    int32_t n = std::min(m_CurrQuantity, cash / price);
    if (hold) {
        // The hold's free space counted in whole units.
        const int32_t space = std::max(0, hold->GetFreeSpace(m_Definition));
        const int32_t unitSize = m_Definition ? m_Definition->GetUnitSize() : 1;
        n = std::min(n, space / unitSize);
    }
    return n;
}

int32_t StoreItem::Transfer(CargoHold* hold, int32_t n) {
    if (hold == nullptr) {
        return n;
    }
    if (n > 0) {
        const int32_t added = hold->AddCargo(m_Definition, std::min(n, m_CurrQuantity), GetBuyPrice());
        if (added > 0) {
            m_CurrQuantity -= added;
        }
        return added;
    }
    if (n < 0) {
        const int32_t wanted =
            n == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -n;
        const int32_t removed = hold->RemoveUnits(m_Definition, wanted);
        m_CurrQuantity = trade::Add(m_CurrQuantity, removed);
        return removed;
    }
    return 0;
}

int32_t StoreItem::Buy(CareerState* career, CargoHold* hold, int32_t n) {
    // Without a hold there is nowhere to put the cargo: nothing is bought (or paid).
    if (!m_PlayerCanBuy || career == nullptr || hold == nullptr) {
        return 0;
    }
    const int32_t k = std::min(MaxAffordable(career->GetCash(), hold), n);
    if (k < 1) {
        return k;
    }
    const int32_t price = GetBuyPrice();
    const int32_t added = Transfer(hold, k);
    if (added < 1) {
        return added;
    }
    const int64_t cost = trade::Mul(price, added);
    career->AddCash(-cost);
    career->RecordPurchase(m_Owner ? m_Owner->m_CurrLocation : nullptr, m_Definition,
                           trade::ClampToInt32(cost), added);
    const int32_t index = m_Definition ? m_Definition->m_Index : -1;
    if (index >= 0 && index < WORLD_RESOURCES) {
        g_GameWorld->m_GalleryMap.SetConditionMet(GALLERY_CONDITION_FIRST_PURCHASE + index, true);
    }
    return added;
}

int32_t StoreItem::Sell(CareerState* career, CargoHold* hold, int32_t n) {
    if (!m_PlayerCanSell || career == nullptr || hold == nullptr) {
        return 0;
    }
    // Units, not space: a sale takes at most the units held.
    const int32_t held = hold->GetUnits(m_Definition);
    const int32_t paid = hold->GetBoughtPrice(m_Definition);
    const int32_t k = std::min(n, held);
    if (k < 1) {
        return k;
    }
    const int32_t price = GetSellPrice();
    const int32_t removed = Transfer(hold, -k);
    if (removed < 1) {
        return removed;
    }
    const int64_t income = trade::Mul(price, removed);
    career->AddCash(income);
    // The units sold cost their share of what was paid for the units held.
    const int32_t profit = trade::ClampToInt32(income - trade::Share(paid, removed, held));
    career->RecordSale(m_Owner ? m_Owner->m_CurrLocation : nullptr, m_Definition, profit, removed);
    career->AddStopProfit(profit);
    return removed;
}
