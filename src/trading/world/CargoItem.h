#pragma once
// One cargo slot: a resource, its units and the price recorded for them. The player's
// holds are made of these, and a starting status lists its starting cargo with them.

#include "trading/world/ReflectedRecord.h"

#include <cstdint>

class CargoHold;
class ResourceDef;

class CargoItem : public ReflectedRecord {
public:
    const TypeDesc& GetTypeDesc() const override;
    // Saves or loads the units, the total and the resource; a load refuses negative units.
    bool Serialize();

    ResourceDef* m_Definition = nullptr; // null: the slot is empty
    CargoHold* m_Hold = nullptr;         // the hold the slot belongs to
    int32_t m_NumUnits = 0;
    // In a hold: the total paid for the units in the slot. In a starting status: the
    // price per unit.
    int32_t m_BoughtPrice = 0;
};
