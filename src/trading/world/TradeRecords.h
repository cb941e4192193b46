#pragma once
// The stock records of the trading world: a trader's stock entry (StoreItem), the
// random drift of prices and production (Fluctuator) and a town's production of one
// resource (Producer). This file holds their data as the world's text gives it; the
// price, stock and production arithmetic works on these fields.

#include "trading/world/ReflectedRecord.h"

#include <cstdint>

class ResourceDef;
class Trader;

// A bounded random drift: one new value in [min, max) per update, drawn one step ahead.
class Fluctuator : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;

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

    ResourceDef* m_Definition = nullptr;
    int32_t m_ProductionRate = 0; // units per journey
    Fluctuator m_ProdFluctuator;
};

// One stock entry of a trader.
class StoreItem : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;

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
