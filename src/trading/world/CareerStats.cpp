/*
 * Keeps the running figures of a career's trade. RecordSale and RecordPurchase take finished
 * amounts and update the totals and the extreme records. Between StartTracking and StopTracking
 * they also feed a second set of figures for one store visit. The count of tracked sales also
 * decides whether a sale counts as a new visit, so the order of the steps in RecordSale matters.
 */
#include "trading/world/CareerStats.h"

#include "trading/world/GameWorld.h"
#include "trading/world/TradeMath.h"

#include <limits>

namespace {

// Stays at the largest value, since going past it would be undefined for a signed integer.
int32_t Increment(int32_t value) {
    return value < std::numeric_limits<int32_t>::max() ? value + 1 : value;
}

void Replace(TradeRecord& record, int32_t amount, ResourceDef* resource, Location* location, int32_t units) {
    record.amount = amount;
    record.resource = resource;
    record.location = location;
    record.units = units;
}

} // namespace

void CareerStats::Reset() {
    *this = CareerStats();
    // Bounded by both sizes, as the record array and the world's table are sized separately. A
    // record beyond the world's table keeps a null resource and so matches no sale.
    for (int32_t i = 0; i < CAREER_STAT_RESOURCES && i < WORLD_RESOURCES; ++i) {
        m_PerResource[i].resource = &g_GameWorld->m_Resources[i];
    }
}

void CareerStats::RecordSale(Location* location, ResourceDef* resource, int32_t profit, int32_t units) {
    if (location == nullptr || resource == nullptr) {
        return;
    }
    m_TotalProfit = trade::Add(m_TotalProfit, profit);
    // A sale counts a store visit unless the tracked visit has already had one.
    if (m_TrackedSales == 0) {
        // Has to come before m_TrackedSales goes up below, or the first sale of a tracked visit
        // would not find 0 and the visit would not be counted.
        m_Visits = Increment(m_Visits);
    }
    // First true at the eleventh visit, then set again on each later sale.
    if (m_Visits > CAREER_VISITS_FOR_GALLERY) {
        g_GameWorld->m_GalleryMap.SetConditionMet(GALLERY_CONDITION_VISITS, true);
    }
    if (m_Tracking) {
        m_TrackedProfit = trade::Add(m_TrackedProfit, profit);
        m_TrackedSales = Increment(m_TrackedSales);
    }
    for (ResourceProfit& record : m_PerResource) {
        if (record.resource == resource) {
            record.profit = trade::Add(record.profit, profit);
            record.count = Increment(record.count);
        }
    }
    TradeRecord& best = m_Records[BEST_SALE];
    // An empty record has amount 0, so the resource is what tells it apart. A first sale at -50
    // thus becomes both the best and the worst.
    if (best.resource == nullptr || profit > best.amount) {
        Replace(best, profit, resource, location, units);
    }
    TradeRecord& worst = m_Records[WORST_SALE];
    if (worst.resource == nullptr || profit < worst.amount) {
        Replace(worst, profit, resource, location, units);
    }
}

void CareerStats::RecordPurchase(Location* location, ResourceDef* resource, int32_t amount, int32_t units) {
    if (location == nullptr || resource == nullptr) {
        return;
    }
    if (m_Tracking) {
        CountTrackedPurchase();
    }
    TradeRecord& largest = m_Records[LARGEST_PURCHASE];
    if (largest.resource == nullptr || amount > largest.amount) {
        Replace(largest, amount, resource, location, units);
    }
}

void CareerStats::StartTracking() {
    m_Tracking = 1;
    m_TrackedProfit = 0;
    m_TrackedPurchases = 0;
    m_TrackedSales = 0;
}

void CareerStats::CountTrackedPurchase() {
    m_TrackedPurchases = Increment(m_TrackedPurchases);
}

const TradeRecord* CareerStats::GetRecord(Record which) const {
    if (which < 0 || which >= RECORDS) {
        return nullptr;
    }
    return m_Records[which].resource ? &m_Records[which] : nullptr;
}

const ResourceProfit& CareerStats::GetResourceProfit(int32_t index) const {
    // Shared by all calls with an index out of range, so that a reference can be returned and the
    // caller reads zeros.
    static const ResourceProfit none;
    return index >= 0 && index < CAREER_STAT_RESOURCES ? m_PerResource[index] : none;
}
