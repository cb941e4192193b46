// A trader's lookups by resource, its trade operations, its journey and the rating of
// its stock against the other traders.
#include "core/RandNum.h"
#include "trading/world/CargoHold.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"

// Runs the const search and casts the constness away again, so both overloads share one search and
// one remembered entry. The cast is sound because this overload is called on a trader that is not
// const.
StoreItem* Trader::FindEntry(const ResourceDef* resource) {
    return const_cast<StoreItem*>(static_cast<const Trader*>(this)->FindEntry(resource));
}

const StoreItem* Trader::FindEntry(const ResourceDef* resource) const {
    if (resource == nullptr) {
        return nullptr;
    }
    // The remembered entry counts only while it still holds the resource asked for. An entry that
    // has since been given another resource fails this test, and the table is searched again.
    if (m_LastLookup && m_LastLookup->m_Definition == resource) {
        return m_LastLookup;
    }
    for (const StoreItem& item : m_Stock) {
        if (item.m_Definition == resource) {
            // Even a const lookup writes this mutable pointer, so calls that look read-only still
            // change the trader. A search that finds nothing leaves the pointer as it was.
            m_LastLookup = const_cast<StoreItem*>(&item);
            return &item;
        }
    }
    return nullptr;
}

int32_t Trader::GetQuantity(const ResourceDef* resource) const {
    const StoreItem* item = FindEntry(resource);
    return item ? item->GetQuantity() : 0;
}

int32_t Trader::GetBuyPrice(const ResourceDef* resource) const {
    const StoreItem* item = FindEntry(resource);
    return item ? item->GetBuyPrice() : 0;
}

int32_t Trader::GetSellPrice(const ResourceDef* resource) const {
    const StoreItem* item = FindEntry(resource);
    return item ? item->GetSellPrice() : 0;
}

bool Trader::CanPlayerBuy(const ResourceDef* resource) const {
    const StoreItem* item = FindEntry(resource);
    return item && item->m_PlayerCanBuy;
}

bool Trader::CanPlayerSell(const ResourceDef* resource) const {
    const StoreItem* item = FindEntry(resource);
    return item && item->m_PlayerCanSell;
}

// An answer of -1 has two meanings: the trader does not stock the resource, or the entry has not
// been rated yet.
int32_t Trader::GetDealGrade(const ResourceDef* resource) const {
    const StoreItem* item = FindEntry(resource);
    return item ? item->m_DealGrade : -1;
}

bool Trader::IsBestDeal(const ResourceDef* resource) const {
    const StoreItem* item = FindEntry(resource);
    return item && item->m_BestDeal;
}

namespace {

// The entries with a resource and the flag set, and the resource of the n-th of them.
int32_t CountFlagged(const StoreItem (&stock)[STOCK_PER_TRADER], uint8_t StoreItem::*flag) {
    int32_t count = 0;
    for (const StoreItem& item : stock) {
        count += item.m_Definition && item.*flag ? 1 : 0;
    }
    return count;
}

// n counts from 0 and goes down only at entries that pass both tests, because && stops before n--
// at the others. With matches at entries 2, 5 and 9 and n = 1, entry 2 lowers n to 0 and entry 5
// is returned. A negative n, or one at or past the count, gives null.
ResourceDef* NthFlagged(const StoreItem (&stock)[STOCK_PER_TRADER], uint8_t StoreItem::*flag, int32_t n) {
    for (const StoreItem& item : stock) {
        if (item.m_Definition && item.*flag && n-- == 0) {
            return item.m_Definition;
        }
    }
    return nullptr;
}

} // namespace

int32_t Trader::CountBuyable() const {
    return CountFlagged(m_Stock, &StoreItem::m_PlayerCanBuy);
}

ResourceDef* Trader::GetNthBuyable(int32_t n) const {
    return NthFlagged(m_Stock, &StoreItem::m_PlayerCanBuy, n);
}

int32_t Trader::CountSellable() const {
    return CountFlagged(m_Stock, &StoreItem::m_PlayerCanSell);
}

ResourceDef* Trader::GetNthSellable(int32_t n) const {
    return NthFlagged(m_Stock, &StoreItem::m_PlayerCanSell, n);
}

// Counts slots, not units, so that ContainerDef::Buy can compare the result with the number of
// occupied slots.
int32_t Trader::CountSellableCargo(const CargoHold* hold) const {
    if (hold == nullptr) {
        return 0;
    }
    int32_t count = 0;
    const int32_t slots = hold->GetUsedSlotCount();
    for (int32_t i = 0; i < slots; ++i) {
        const ResourceDef* resource = hold->m_Slots[i].m_Definition;
        count += resource && CanPlayerSell(resource) ? 1 : 0;
    }
    return count;
}

// Walks the slots with the same test and in the same order as CountSellableCargo, so while the
// hold is unchanged, n from 0 to that count less 1 gives a resource.
ResourceDef* Trader::GetNthSellableCargo(const CargoHold* hold, int32_t n) const {
    if (hold == nullptr) {
        return nullptr;
    }
    const int32_t slots = hold->GetUsedSlotCount();
    for (int32_t i = 0; i < slots; ++i) {
        ResourceDef* resource = hold->m_Slots[i].m_Definition;
        if (resource && CanPlayerSell(resource) && n-- == 0) {
            return resource;
        }
    }
    return nullptr;
}

int32_t Trader::MaxAffordable(const ResourceDef* resource, int32_t cash, const CargoHold* hold) const {
    const StoreItem* item = FindEntry(resource);
    return item ? item->MaxAffordable(cash, hold) : 0;
}

int32_t Trader::Buy(CareerState* career, CargoHold* hold, const ResourceDef* resource, int32_t units) {
    StoreItem* item = FindEntry(resource);
    return item ? item->Buy(career, hold, units) : 0;
}

int32_t Trader::Sell(CareerState* career, CargoHold* hold, const ResourceDef* resource, int32_t units) {
    StoreItem* item = FindEntry(resource);
    return item ? item->Sell(career, hold, units) : 0;
}

int32_t Trader::Transfer(CargoHold* hold, const ResourceDef* resource, int32_t units) {
    StoreItem* item = FindEntry(resource);
    return item ? item->Transfer(hold, units) : 0;
}

int32_t Trader::PredictSellPrice(const ResourceDef* resource) const {
    const StoreItem* item = FindEntry(resource);
    if (item == nullptr) {
        return 0;
    }
    // A copy makes the journey, drawing from the world's stream as a real one would;
    // the stream is put back afterwards so that the forecast changes no future price.
    StoreItem copy(*item);
    // The copy's m_Owner still points to this trader, so the trial journey works with the real
    // owner. It draws from the stream's present position, while a real journey may come after
    // other draws, so the forecast can differ from the later price. Both seed words are saved and
    // put back together.
    const uint32_t seed = g_GameWorld->m_SeedWord;
    const uint32_t secondSeed = g_GameWorld->m_SecondSeedWord;
    copy.AdvanceJourney();
    g_GameWorld->m_SeedWord = seed;
    g_GameWorld->m_SecondSeedWord = secondSeed;
    return copy.GetSellPrice();
}

void Trader::AdvanceJourney() {
    if (m_CurrLocation == nullptr) {
        return;
    }
    CareerState* career = PlayerProfile::GetCareerState();
    if (career && career->m_CurrentLocation == m_CurrLocation) {
        return; // the player's town stands still while the player is there
    }
    // The stock is rated only after this loop, so that the rating sees the new prices and
    // quantities of the whole table.
    for (StoreItem& item : m_Stock) {
        if (item.m_Definition && item.m_Owner) {
            item.AdvanceJourney();
        }
    }
    // Without a career the null hold means no filter, and the entries of all trailer types are
    // rated.
    RateStock(career ? &career->m_TrailerHold : nullptr);
}

void Trader::RateStock(const CargoHold* hold) {
    // Stays null for a missing hold and also for a hold without a container; both mean that no
    // type is filtered out.
    const ContainerDef* filter = hold ? hold->m_Container : nullptr;
    bool eligible[STOCK_PER_TRADER] = {};
    int32_t count[WORLD_CONTAINERS] = {};

    // 1. Rate every entry of the filter's type (never the cab's) and count the grade 0s.
    for (int32_t i = 0; i < STOCK_PER_TRADER; ++i) {
        StoreItem& item = m_Stock[i];
        if (item.m_Definition == nullptr || item.m_Owner == nullptr) {
            continue;
        }
        // Cleared before the filter is applied, so entries of other container types lose an old
        // best-deal mark too, though they keep their grade.
        item.m_BestDeal = 0;
        const int32_t type = item.m_Definition->GetContainerId();
        // The range test also protects the arrays indexed by type below: a resource without a
        // container has type -1.
        if ((filter && item.m_Definition->m_ContainerType != filter) || type < 0 ||
            type >= WORLD_CONTAINERS || type == CAB_CONTAINER_ID) {
            continue;
        }
        // The later passes rely on this flag instead of repeating the tests, so a set flag must
        // mean a non-null definition and a valid type.
        eligible[i] = true;
        item.UpdateDealRating();
        if (item.m_DealGrade == 0) {
            ++count[type];
        }
    }
    // 2. One draw per container type.
    int32_t pick[WORLD_CONTAINERS];
    // For a type with no grade-0 entry the pick is never used, since the next pass skips
    // everything of that type.
    for (int32_t type = 0; type < WORLD_CONTAINERS; ++type) {
        pick[type] = RandNum::Rand(count[type]);
    }
    // 3.-4. The pick-th grade-0 entry in stock of each type is the best deal.
    StoreItem* chosen[WORLD_CONTAINERS] = {};
    // The counts include sold-out entries but this pass skips them, so a type can end without a
    // best deal. With three grade-0 entries, the middle one sold out, and a pick of 2, the first
    // lowers the pick to 1, the last lowers it to 0, and nothing is chosen.
    for (int32_t i = 0; i < STOCK_PER_TRADER; ++i) {
        StoreItem& item = m_Stock[i];
        if (!eligible[i] || item.m_CurrQuantity <= 0 || item.m_DealGrade != 0) {
            continue;
        }
        const int32_t type = item.m_Definition->GetContainerId();
        if (chosen[type] == nullptr) {
            if (pick[type] == 0) {
                chosen[type] = &item;
            } else {
                --pick[type];
            }
        }
    }
    for (StoreItem* item : chosen) {
        if (item) {
            item->m_BestDeal = 1;
        }
    }
    // 5. The other grade-0 entries step down to grade 1.
    for (int32_t i = 0; i < STOCK_PER_TRADER; ++i) {
        StoreItem& item = m_Stock[i];
        if (eligible[i] && item.m_DealGrade == 0 && !item.m_BestDeal) {
            item.m_DealGrade = 1;
        }
    }
}
