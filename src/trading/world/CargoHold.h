#pragma once
// The player's load: a hold of 36 cargo slots whose usable number, capacity and
// accepted resources come from the container set on it. The career owns two: the
// trailer's (TrailerHold) and the cab's (CabHold, which also carries the truck and its
// paint design).
//
// A slot uses unit size x units of space; one resource occupies at most one slot. A
// slot's recorded price is the total paid for its units: taking part of the units away
// takes the same share of that total with them (rounded down), so what stays keeps the
// price paid for it.

#include "trading/world/CargoItem.h"
#include "trading/world/ReflectedRecord.h"
#include "trading/world/WorldRecords.h"

#include <cstdint>

class CareerState;
class ContainerDef;
class ResourceDef;
class Trader;
class TruckDef;

class CargoHold : public ReflectedRecord {
public:
    CargoHold();
    CargoHold(const CargoHold&) = delete;
    CargoHold& operator=(const CargoHold&) = delete;
    const TypeDesc& GetTypeDesc() const override;

    // --- Queries (a null resource means every resource; without a container 0) ------
    // Unit size x units over the used slots.
    int32_t GetUsedSpace(const ResourceDef* resource = nullptr) const;
    // The recorded totals over the occupied slots.
    int32_t GetBoughtPrice(const ResourceDef* resource = nullptr) const;
    // Units held over the used slots.
    int32_t GetUnits(const ResourceDef* resource) const;
    // The capacity less the used space; for a resource, 0 when this hold does not take
    // it, or holds none of it and has no empty slot. Negative when the capacity shrank
    // below the load.
    int32_t GetFreeSpace(const ResourceDef* resource = nullptr) const;
    // The capacity of the container (0 without one).
    int32_t GetCapacity() const;
    int32_t CountOccupied() const;
    // The n-th occupied slot, null past the end.
    CargoItem* GetItem(int32_t n);
    // The slot that holds the resource, null when none.
    CargoItem* FindItem(const ResourceDef* resource);
    const CargoItem* FindItem(const ResourceDef* resource) const;
    bool Accepts(const ResourceDef* resource) const;
    bool IsCab() const;
    // The trader's sell price x units over the occupied slots (the recorded totals
    // without a trader).
    int32_t GetCargoValue(const Trader* trader) const;
    // The container's cash value plus the cargo at the trader's sell prices.
    int32_t GetValueAt(const Trader* trader) const;
    // The container's cash value plus the recorded totals.
    int32_t GetTotalValue() const;
    // The slots the container lets this hold use (0 to 36).
    int32_t GetUsedSlotCount() const;
    ContainerDef* GetContainer() const { return m_Container; }

    // --- Changes ----------------------------------------------------------------------
    // False for a null container; with `clear` the hold is emptied first.
    bool SetContainer(ContainerDef* container, bool clear);
    // Adds up to n units at the unit price and returns the units added (never below 0):
    // what the free space holds, merged into the resource's slot or the first empty one.
    int32_t AddCargo(ResourceDef* resource, int32_t n, int32_t unitPrice);
    // Removes up to n units of the resource and returns the units removed.
    int32_t RemoveUnits(const ResourceDef* resource, int32_t n);
    // Removes cargo worth `amount` space units, from a random slot on; returns the space
    // removed (whole units, so it may pass the amount when a unit is larger than 1).
    int32_t RemoveSpace(int32_t amount);
    // Every slot emptied.
    void Clear();
    // Sells to the trader every cargo it buys from the player. When the hold is then
    // empty its container is removed and the answer is true; cargo the trader refuses
    // stays (with the container) and the answer is false.
    bool SellAllTo(CareerState* career, Trader* trader);
    // SellAllTo; when everything sold, the new container is set on the emptied hold.
    bool SwapContainer(CareerState* career, Trader* trader, ContainerDef* container);
    // The used slots to or from a buffer laid out as the 36 slots; CopyFrom takes only
    // the buffer slots that hold a resource.
    void CopyTo(CargoItem* buffer) const;
    void CopyFrom(const CargoItem* buffer);
    // Saves or loads the container, the slot count (36) and that many slots; the slots
    // after a loaded count are emptied.
    virtual bool Serialize();

    // --- Random picks ---------------------------------------------------------------
    // The resource of an occupied slot from a random slot on; null below 2 space used.
    ResourceDef* PickRandomCargo();
    // Over the slots with at least that many units, the resource with the highest
    // average price (the first on a tie).
    ResourceDef* PickMostValuableCargo(int32_t minimumUnits);
    // From a random world resource on: the first carried in this hold's container type
    // (and, for the second, whose average price lies in [low, high]).
    ResourceDef* PickRandomResourceOfType();
    ResourceDef* PickRandomResource(int32_t lowAverage, int32_t highAverage);

    CargoItem m_Slots[CARGO_SLOTS];
    ContainerDef* m_Container = nullptr;

private:
    int32_t SpaceOf(const CargoItem& slot) const;
    // The 32-bit sum of value(slot) over the used slots holding the resource (any resource
    // for null).
    template <class Value> int32_t SumOver(const ResourceDef* resource, Value value) const;
    ResourceDef* PickWorldResource(bool priced, int32_t low, int32_t high) const;
};

// The trailer's hold.
class TrailerHold : public CargoHold {
public:
    const TypeDesc& GetTypeDesc() const override;
};

// The cab's hold, with the truck and the index of its design in use.
class CabHold : public CargoHold {
public:
    const TypeDesc& GetTypeDesc() const override;

    // The design index becomes the truck's default design.
    void SetTruck(TruckDef* truck);
    // The name id of the design in use (0 without a truck or design).
    int32_t GetDesignNameId() const;
    // The design with that name id; unchanged when the truck has none.
    void SetDesign(int32_t nameId);
    // The hold, then the truck and the design index (a load refuses an index outside
    // the truck's four designs).
    bool Serialize() override;

    TruckDef* m_Truck = nullptr;
    int32_t m_DesignIndex = 0;
};
