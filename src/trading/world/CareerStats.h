#pragma once
// The career's trading statistics: the best and worst sale, the largest purchase, the
// profit per resource, the store visits with a sale and the total profit, and what the
// current store visit has done while the store tracks it.

#include <cstdint>

class Location;
class ResourceDef;

constexpr int32_t CAREER_STAT_RESOURCES = 36;
// Above this many store visits with a sale, gallery condition 21 is met.
constexpr int32_t CAREER_VISITS_FOR_GALLERY = 10;
constexpr int32_t GALLERY_CONDITION_VISITS = 21;

struct TradeRecord {
    int32_t amount = 0;
    ResourceDef* resource = nullptr; // none: the record is empty
    Location* location = nullptr;
    int32_t units = 0;
};

struct ResourceProfit {
    int32_t profit = 0;
    ResourceDef* resource = nullptr;
    int32_t count = 0;
};

class CareerStats {
public:
    enum Record : int32_t { BEST_SALE = 0, WORST_SALE = 1, LARGEST_PURCHASE = 2, RECORDS = 3 };

    // Every value 0 and the per-resource records set to the world's resources in table
    // order.
    void Reset();
    // A sale's profit: total profit, visits, the current visit's figures, the per-resource
    // record and the best and worst sale. Nothing without a location and a resource.
    void RecordSale(Location* location, ResourceDef* resource, int32_t profit, int32_t units);
    // A purchase's amount: the current visit's count and the largest purchase. Nothing
    // without a location and a resource.
    void RecordPurchase(Location* location, ResourceDef* resource, int32_t amount, int32_t units);
    // A store visit begins (the tracked figures start from 0) or ends.
    void StartTracking();
    void StopTracking() { m_Tracking = 0; }
    // A purchase the store visit counts without a trade record (an upgrade).
    void CountTrackedPurchase();
    // Saves or loads the three trade records, the visit count, the total profit and the
    // 36 per-resource records (the tracked figures of a store visit are not saved).
    bool Serialize();

    // The record while it holds a resource, else null.
    const TradeRecord* GetRecord(Record which) const;
    const TradeRecord* GetBestSale() const { return GetRecord(BEST_SALE); }
    const TradeRecord* GetWorstSale() const { return GetRecord(WORST_SALE); }
    const TradeRecord* GetLargestPurchase() const { return GetRecord(LARGEST_PURCHASE); }
    const ResourceProfit& GetResourceProfit(int32_t index) const;
    int32_t GetVisitCount() const { return m_Visits; }
    int32_t GetTotalProfit() const { return m_TotalProfit; }
    bool IsTracking() const { return m_Tracking != 0; }
    int32_t GetTrackedProfit() const { return m_TrackedProfit; }
    int32_t GetTrackedPurchases() const { return m_TrackedPurchases; }
    int32_t GetTrackedSales() const { return m_TrackedSales; }

    TradeRecord m_Records[RECORDS];
    ResourceProfit m_PerResource[CAREER_STAT_RESOURCES];
    int32_t m_Visits = 0; // store visits with a sale
    int32_t m_TotalProfit = 0;
    uint8_t m_Tracking = 0;
    int32_t m_TrackedProfit = 0;
    int32_t m_TrackedPurchases = 0;
    int32_t m_TrackedSales = 0;
};
