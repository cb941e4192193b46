#pragma once
// The stock records of the trading world: a trader's stock entry (StoreItem), the
// random drift of prices and production (Fluctuator) and a town's production of one
// resource (Producer): their data as the world's text gives it, and the arithmetic of
// prices, stock, production and of one purchase or sale.
//
// Every random draw here comes from the world's own random stream (GameWorld::PushSeeds
// and PopSeeds around each draw), so prices depend only on the world's saved seed word
// and on the order of the draws: locations before traders, entries in table order.

#include "trading/world/ReflectedRecord.h"

#include <cstdint>

class CareerState;
class CargoHold;
class ResourceDef;
class Trader;

// A bounded random drift: one new value in [min, max) per update, drawn one step ahead.
class Fluctuator : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;
    // Setup with the text's values as whole numbers and the low 8 bits of m_Step.
    void OnRead() override;

    // Stores the range, the current value and the step count; with steps above 0 draws
    // the next value and the change per step toward it.
    void Setup(int32_t min, int32_t max, int32_t current, uint8_t steps);
    // One step (with a step count of 1 or more): the drawn value becomes current and the
    // next one is drawn.
    void Update();
    // The current value truncated toward zero.
    int32_t GetValue() const;
    // Saves or loads the current value, the next value and the change size.
    bool Serialize();

    float m_CurrValue = 0.0f;
    float m_NextValue = 0.0f;
    float m_MinValue = 0.0f;
    float m_MaxValue = 0.0f;
    float m_Change = 0.0f; // size of the next change per step (absolute)
    int32_t m_Step = 0;    // steps a change spans (its low 8 bits); 0 keeps the value
};

// A town's production (positive rate) or consumption (negative) of one resource.
class Producer : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;

    // The current rate: the fluctuator's value plus m_ProductionRate.
    int32_t GetRate() const;
    void Update() { m_ProdFluctuator.Update(); }
    bool Serialize() { return m_ProdFluctuator.Serialize(); }

    ResourceDef* m_Definition = nullptr;
    int32_t m_ProductionRate = 0; // units per journey
    Fluctuator m_ProdFluctuator;
};

// One stock entry of a trader.
class StoreItem : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;
    // The previous stock becomes the stock, then the prices are computed.
    void OnRead() override;

    // Prices as quoted: the fluctuator's value plus the base price.
    int32_t GetBuyPrice() const;
    int32_t GetSellPrice() const;
    int32_t GetQuantity() const { return m_CurrQuantity; }
    // Equal quantity limits give no price scale: such an entry keeps its prices.
    bool HasPriceScale() const { return m_MaxQuantity != m_MinQuantity; }

    // The base prices from stock, trend, limits and the resource's container capacity,
    // then the deal rating.
    void UpdatePrices();
    // Grade and deal ratio against the other traders; unchanged when no other trader
    // quotes a sell price for the resource.
    void UpdateDealRating();
    // One journey: restocking, drift, the town's production, prices, trend.
    void AdvanceJourney();

    // Units the cash and the hold allow (0 when nothing can be bought).
    int32_t MaxAffordable(int32_t cash, const CargoHold* hold) const;
    // Moves units to the hold (n > 0) or back from it (n < 0); returns the units moved.
    // Without a hold nothing moves and n is returned.
    int32_t Transfer(CargoHold* hold, int32_t n);
    // A purchase and a sale by the player; each returns the units traded (0 or less when
    // nothing could be traded, and then nothing changed).
    int32_t Buy(CareerState* career, CargoHold* hold, int32_t n);
    int32_t Sell(CareerState* career, CargoHold* hold, int32_t n);
    // Saves or loads the resource, both base prices, the stock, the previous stock and
    // the trend (the drift, restocking and ratings come from the world's text).
    bool Serialize();

    float m_DealRatio = 0.0f;     // (buy here - average buy elsewhere) / average sell elsewhere
    uint8_t m_BestDeal = 0;       // this trader's best deal for the container type
    int32_t m_DealGrade = -1;     // 0 best .. 4, -1 before the first rating
    int32_t m_CurrBuyPrice = 0;   // base price the player pays per unit (computed)
    int32_t m_CurrSellPrice = 0;  // base price the player receives per unit (computed)
    int32_t m_CurrQuantity = 0;   // units in stock
    int32_t m_PrevQuantity = 0;   // stock after the previous journey
    float m_Trend = 0.0f;         // smoothed change of stock per journey
    Fluctuator m_PriceFluctuator; // random part added to both prices
    int32_t m_RestockTime = 2;    // journeys at or below the minimum before restocking
    int32_t m_RestockCount = 0;   // journeys spent at or below the minimum
    uint8_t m_Restocking = 0;
    int32_t m_MaxQuantity = 0; // stock at which prices reach their minimum
    int32_t m_MinQuantity = 0; // stock at which prices reach their maximum
    int32_t m_MaxPrice = 0;
    int32_t m_MinPrice = 0;
    ResourceDef* m_Definition = nullptr; // null: the entry is empty
    Trader* m_Owner = nullptr;           // set by the trader's constructor
    uint8_t m_PlayerCanSell = 0;         // the trader buys this resource from the player
    uint8_t m_PlayerCanBuy = 0;          // the trader sells it to the player
};
