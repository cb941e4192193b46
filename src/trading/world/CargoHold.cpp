/*
 * Manages the cargo slots of a hold: what fits, what it is worth, and how cargo is added, removed,
 * sold or picked at random. The container decides which resources are accepted, how much space
 * there is and how many slots count, so a hold without one behaves as empty and full at once. A
 * slot is free when its m_Definition is null, and its m_BoughtPrice is the total paid for its
 * units, not a unit price. Amounts come in two measures, units and space, linked by the resource's
 * unit size. Changes go straight to the slots, and sums are worked out again on each call.
 */
#include "trading/world/CargoHold.h"

#include "core/RandNum.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/TradeMath.h"

#include <algorithm>

CargoHold::CargoHold() {
    for (CargoItem& slot : m_Slots) {
        // Lets an item find its hold. Emptying a slot does not touch this link, so it is set just
        // once.
        slot.m_Hold = this;
    }
}

int32_t CargoHold::GetUsedSlotCount() const {
    if (m_Container == nullptr) {
        return 0;
    }
    // The container's own number is limited to the array, which makes the result usable as a loop
    // bound over m_Slots.
    return std::clamp(m_Container->m_NumSlots, 0, CARGO_SLOTS);
}

int32_t CargoHold::GetCapacity() const {
    return m_Container ? m_Container->GetCapacity() : 0;
}

int32_t CargoHold::SpaceOf(const CargoItem& slot) const {
    if (slot.m_Definition == nullptr) {
        return 0;
    }
    return trade::ClampToInt32(trade::Mul(slot.m_Definition->GetUnitSize(), slot.m_NumUnits));
}

// Adds up value(slot) over the occupied slots in use, for one resource or, with null, for all of
// them. The space, price and unit queries share it, so they agree on which slots count.
template <class Value> int32_t CargoHold::SumOver(const ResourceDef* resource, Value value) const {
    int64_t sum = 0;
    const int32_t slots = GetUsedSlotCount();
    for (int32_t i = 0; i < slots; ++i) {
        const CargoItem& slot = m_Slots[i];
        if (slot.m_Definition && (resource == nullptr || slot.m_Definition == resource)) {
            sum += value(slot);
        }
    }
    return trade::ClampToInt32(sum);
}

int32_t CargoHold::GetUsedSpace(const ResourceDef* resource) const {
    return SumOver(resource, [this](const CargoItem& slot) { return SpaceOf(slot); });
}

int32_t CargoHold::GetBoughtPrice(const ResourceDef* resource) const {
    return SumOver(resource, [](const CargoItem& slot) { return slot.m_BoughtPrice; });
}

int32_t CargoHold::GetUnits(const ResourceDef* resource) const {
    return SumOver(resource, [](const CargoItem& slot) { return slot.m_NumUnits; });
}

int32_t CargoHold::GetFreeSpace(const ResourceDef* resource) const {
    if (m_Container == nullptr) {
        return 0;
    }
    if (resource) {
        if (resource->m_ContainerType != m_Container) {
            return 0;
        }
        // A resource that already has a slot can be topped up even when the slots are all taken.
        if (FindItem(resource) == nullptr && CountOccupied() >= GetUsedSlotCount()) {
            return 0; // no slot to put it in
        }
    }
    // Takes off everything carried, not just this resource. The result is negative when the hold
    // is loaded beyond its capacity.
    return trade::ClampToInt32(static_cast<int64_t>(GetCapacity()) - GetUsedSpace(nullptr));
}

int32_t CargoHold::CountOccupied() const {
    int32_t count = 0;
    const int32_t slots = GetUsedSlotCount();
    for (int32_t i = 0; i < slots; ++i) {
        count += m_Slots[i].m_Definition ? 1 : 0;
    }
    return count;
}

CargoItem* CargoHold::GetItem(int32_t n) {
    const int32_t slots = GetUsedSlotCount();
    for (int32_t i = 0; i < slots; ++i) {
        // n goes down just at occupied slots, since the test of m_Definition comes first. With
        // slots 1 and 3 occupied, n = 1 gives slot 3. A negative n finds nothing.
        if (m_Slots[i].m_Definition && n-- == 0) {
            return &m_Slots[i];
        }
    }
    return nullptr;
}

CargoItem* CargoHold::FindItem(const ResourceDef* resource) {
    // Casting const away is sound because this overload is called on a hold that is not const.
    return const_cast<CargoItem*>(static_cast<const CargoHold*>(this)->FindItem(resource));
}

const CargoItem* CargoHold::FindItem(const ResourceDef* resource) const {
    // Free slots have a null definition, so a null resource would otherwise find the first free
    // slot.
    if (resource == nullptr) {
        return nullptr;
    }
    const int32_t slots = GetUsedSlotCount();
    for (int32_t i = 0; i < slots; ++i) {
        if (m_Slots[i].m_Definition == resource) {
            return &m_Slots[i];
        }
    }
    return nullptr;
}

bool CargoHold::Accepts(const ResourceDef* resource) const {
    return resource && m_Container && resource->m_ContainerType == m_Container;
}

bool CargoHold::IsCab() const {
    return m_Container && m_Container->m_Id == CAB_CONTAINER_ID;
}

int32_t CargoHold::GetCargoValue(const Trader* trader) const {
    int64_t value = 0;
    const int32_t slots = GetUsedSlotCount();
    for (int32_t i = 0; i < slots; ++i) {
        const CargoItem& slot = m_Slots[i];
        // With a trader a slot counts at his sell price for its units; without one the recorded
        // total paid is used.
        if (slot.m_Definition == nullptr) {
            continue;
        }
        // Each term within 32 bits, so that 36 of them cannot leave 64.
        value +=
            trader ? trade::ClampToInt32(trade::Mul(trader->GetSellPrice(slot.m_Definition), slot.m_NumUnits))
                   : slot.m_BoughtPrice;
    }
    return trade::ClampToInt32(value);
}

int32_t CargoHold::GetValueAt(const Trader* trader) const {
    // The trader is checked here because GetCargoValue answers null with the prices paid, and this
    // value should then leave the cargo out.
    const int32_t cargo = trader ? GetCargoValue(trader) : 0;
    return trade::Add(m_Container ? m_Container->m_CashValue : 0, cargo);
}

int32_t CargoHold::GetTotalValue() const {
    return trade::Add(m_Container ? m_Container->m_CashValue : 0, GetBoughtPrice(nullptr));
}

bool CargoHold::SetContainer(ContainerDef* container, bool clear) {
    if (container == nullptr) {
        return false;
    }
    if (clear) {
        // Without clear the cargo stays in its slots, although the new container may use fewer of
        // them.
        Clear();
    }
    m_Container = container;
    return true;
}

int32_t CargoHold::AddCargo(ResourceDef* resource, int32_t n, int32_t unitPrice) {
    if (resource == nullptr) {
        return 0;
    }
    // A hold loaded beyond a capacity that shrank has no room at all.
    const int32_t free = std::max(0, GetFreeSpace(resource));
    const int32_t unitSize = resource->GetUnitSize();
    // Cuts the request down to whole units that fit: with 25 free and a unit size of 10, a request
    // for 4 becomes 2. A unit size of 0 needs no space, and free is at least 0, so the division is
    // not reached with it.
    if (free < trade::Mul(unitSize, n)) {
        n = free / unitSize;
    }
    // Covers both a full hold and a request below one unit.
    if (n < 1) {
        return 0;
    }
    CargoItem* slot = FindItem(resource);
    if (slot == nullptr) {
        const int32_t slots = GetUsedSlotCount();
        for (int32_t i = 0; i < slots && slot == nullptr; ++i) {
            if (m_Slots[i].m_Definition == nullptr) {
                slot = &m_Slots[i];
                slot->m_Definition = resource;
                slot->m_NumUnits = 0;
                slot->m_BoughtPrice = 0;
            }
        }
        if (slot == nullptr) {
            return 0;
        }
    }
    slot->m_NumUnits = trade::Add(slot->m_NumUnits, n);
    // Grows by the price of all units added. Purchases at different prices merge into one total,
    // so the price of a single purchase can no longer be told.
    slot->m_BoughtPrice = trade::Add(slot->m_BoughtPrice, trade::Mul(n, unitPrice));
    return n;
}

int32_t CargoHold::RemoveUnits(const ResourceDef* resource, int32_t n) {
    if (resource == nullptr || n < 1) {
        return 0;
    }
    int32_t removed = 0;
    const int32_t slots = GetUsedSlotCount();
    for (int32_t i = 0; i < slots && n > 0; ++i) {
        CargoItem& slot = m_Slots[i];
        if (slot.m_Definition != resource) {
            continue;
        }
        if (n >= slot.m_NumUnits) {
            // A count below 0 is taken as 0, otherwise n would grow and too much would be taken
            // from later slots.
            const int32_t units = std::max(0, slot.m_NumUnits);
            removed += units;
            n -= units;
            slot.m_Definition = nullptr;
            slot.m_NumUnits = 0;
            slot.m_BoughtPrice = 0;
        } else {
            // The units taken take their share of the recorded total with them.
            slot.m_BoughtPrice = trade::ClampToInt32(slot.m_BoughtPrice -
                                                     trade::Share(slot.m_BoughtPrice, n, slot.m_NumUnits));
            // Comes after the share, which needs the old unit count. Taking 4 of 10 units recorded
            // at 500 removes 200 and leaves 6 units at 300.
            slot.m_NumUnits -= n;
            removed += n;
            n = 0;
        }
    }
    return removed;
}

int32_t CargoHold::RemoveSpace(int32_t amount) {
    if (amount < 1) {
        return 0;
    }
    const int32_t used = GetUsedSpace(nullptr);
    const int32_t slots = GetUsedSlotCount();
    // Besides taking everything, this handles a hold without usable slots, where used is 0, so the
    // random start and the remainder below are not reached with zero slots.
    if (used <= amount) {
        for (int32_t i = 0; i < slots; ++i) {
            m_Slots[i].m_Definition = nullptr;
            m_Slots[i].m_NumUnits = 0;
            m_Slots[i].m_BoughtPrice = 0;
        }
        return used;
    }
    // From a random slot on, wrapping, until the amount is taken: whole slots while they
    // fit in what is left, then the whole units that cover the rest.
    int64_t left = amount;
    int64_t removed = 0;
    const int32_t start = RandNum::Rand(slots);
    for (int32_t step = 0; step < slots && left > 0; ++step) {
        CargoItem& slot = m_Slots[(start + step) % slots];
        if (slot.m_Definition == nullptr) {
            continue;
        }
        const int32_t space = SpaceOf(slot);
        // A whole slot goes when it fits exactly or with room to spare, and the search goes on
        // with what is left.
        if (space <= left) {
            left -= space;
            removed += space;
            slot.m_Definition = nullptr;
            slot.m_NumUnits = 0;
            slot.m_BoughtPrice = 0;
            continue;
        }
        // Cannot be 0 here, as the slot's space is larger than left, which is above 0.
        const int32_t unitSize = slot.m_Definition->GetUnitSize();
        // Rounded up to whole units: with 25 left and a unit size of 10, (25 + 9) / 10 gives 3
        // units. That removes 30, so the result can be larger than the amount asked for.
        const int32_t units =
            static_cast<int32_t>(std::min<int64_t>(slot.m_NumUnits, (left + unitSize - 1) / unitSize));
        // RemoveUnits starts at the first slot with this resource and also lowers the recorded
        // price. The unit size was read beforehand, since the slot may be empty afterwards.
        removed += trade::Mul(RemoveUnits(slot.m_Definition, units), unitSize);
        left = 0;
    }
    return trade::ClampToInt32(removed);
}

void CargoHold::Clear() {
    for (CargoItem& slot : m_Slots) {
        slot.m_Definition = nullptr;
        slot.m_NumUnits = 0;
        slot.m_BoughtPrice = 0;
    }
}

bool CargoHold::SellAllTo(CareerState* career, Trader* trader) {
    if (m_Container == nullptr || career == nullptr || trader == nullptr) {
        return false;
    }
    const int32_t slots = GetUsedSlotCount();
    for (int32_t i = 0; i < slots; ++i) {
        CargoItem& slot = m_Slots[i];
        if (slot.m_Definition && trader->CanPlayerSell(slot.m_Definition)) {
            trader->Sell(career, this, slot.m_Definition, slot.m_NumUnits);
        }
    }
    // Sales already made stay made when this returns false. The container is given up just when no
    // used slot holds cargo.
    if (CountOccupied() > 0) {
        return false; // what the trader does not take stays in the hold
    }
    Clear();
    m_Container = nullptr;
    return true;
}

bool CargoHold::SwapContainer(CareerState* career, Trader* trader, ContainerDef* container) {
    // With cargo left over, the old container stays and the swap does not happen.
    if (!SellAllTo(career, trader)) {
        return false;
    }
    return SetContainer(container, true);
}

void CargoHold::CopyTo(CargoItem* buffer) const {
    if (buffer == nullptr) {
        return;
    }
    // The buffer needs room for as many items as the container has usable slots; entries beyond
    // that are not written.
    const int32_t slots = GetUsedSlotCount();
    for (int32_t i = 0; i < slots; ++i) {
        const CargoItem& slot = m_Slots[i];
        CargoItem& out = buffer[i];
        out.m_Definition = slot.m_Definition;
        // A free slot is written as a blank item, so old contents of the buffer do not survive.
        out.m_Hold = slot.m_Definition ? slot.m_Hold : nullptr;
        out.m_NumUnits = slot.m_Definition ? slot.m_NumUnits : 0;
        out.m_BoughtPrice = slot.m_Definition ? slot.m_BoughtPrice : 0;
    }
}

void CargoHold::CopyFrom(const CargoItem* buffer) {
    if (buffer == nullptr) {
        return;
    }
    const int32_t slots = GetUsedSlotCount();
    for (int32_t i = 0; i < slots; ++i) {
        const CargoItem& in = buffer[i];
        // An empty entry leaves its slot as it is, so the buffer is laid over the present cargo.
        // m_Hold is not copied, which keeps the slots tied to this hold.
        if (in.m_Definition) {
            m_Slots[i].m_Definition = in.m_Definition;
            m_Slots[i].m_NumUnits = in.m_NumUnits;
            m_Slots[i].m_BoughtPrice = in.m_BoughtPrice;
        }
    }
}

ResourceDef* CargoHold::PickRandomCargo() {
    // Goes by space, not units, and also returns early for a hold without slots, before Rand and
    // the remainder need a count above 0.
    if (GetUsedSpace(nullptr) < 2) {
        return nullptr;
    }
    const int32_t slots = GetUsedSlotCount();
    const int32_t start = RandNum::Rand(slots);
    for (int32_t step = 0; step < slots; ++step) {
        const CargoItem& slot = m_Slots[(start + step) % slots];
        if (slot.m_Definition && slot.m_NumUnits >= 1) {
            return slot.m_Definition;
        }
    }
    return nullptr;
}

ResourceDef* CargoHold::PickMostValuableCargo(int32_t minimumUnits) {
    ResourceDef* best = nullptr;
    const int32_t slots = GetUsedSlotCount();
    for (int32_t i = 0; i < slots; ++i) {
        const CargoItem& slot = m_Slots[i];
        // Compares the average price of the resource, not the worth of the whole slot, so a few
        // expensive units beat many cheap ones. On a tie the lower slot wins.
        if (slot.m_Definition && slot.m_NumUnits >= minimumUnits &&
            (best == nullptr || slot.m_Definition->m_AveragePrice > best->m_AveragePrice)) {
            best = slot.m_Definition;
        }
    }
    return best;
}

ResourceDef* CargoHold::PickWorldResource(bool priced, int32_t low, int32_t high) const {
    const int32_t count = g_GameWorld->GetResourceCount();
    if (count < 1 || m_Container == nullptr) {
        return nullptr;
    }
    const int32_t start = RandNum::Rand(count);
    for (int32_t step = 0; step < count; ++step) {
        // Walks the whole table once from the random start: with 10 resources and start 8 the
        // order is 8, 9, 0, 1 and so on. Null therefore means that no resource matches.
        ResourceDef* resource = g_GameWorld->GetResource((start + step) % count);
        if (resource == nullptr || resource->m_ContainerType != m_Container) {
            continue;
        }
        // Both bounds are included, and they are ignored when priced is false.
        if (priced && (resource->m_AveragePrice < low || resource->m_AveragePrice > high)) {
            continue;
        }
        return resource;
    }
    return nullptr;
}

ResourceDef* CargoHold::PickRandomResourceOfType() {
    return PickWorldResource(false, 0, 0);
}

ResourceDef* CargoHold::PickRandomResource(int32_t lowAverage, int32_t highAverage) {
    return PickWorldResource(true, lowAverage, highAverage);
}

// --- The cab -----------------------------------------------------------------------------

void CabHold::SetTruck(TruckDef* truck) {
    m_Truck = truck;
    // The index refers to the designs of one truck, so a new truck starts with its own default.
    m_DesignIndex = truck ? truck->m_defaultDesignIndex : 0;
}

int32_t CabHold::GetDesignNameId() const {
    if (m_Truck == nullptr || m_DesignIndex < 0 || m_DesignIndex >= TRUCK_DESIGNS) {
        return 0;
    }
    return m_Truck->m_Designs[m_DesignIndex].m_NameId;
}

void CabHold::SetDesign(int32_t nameId) {
    if (m_Truck == nullptr) {
        return;
    }
    for (int32_t i = 0; i < TRUCK_DESIGNS; ++i) {
        // An id that the truck does not have leaves the present design in place.
        if (m_Truck->m_Designs[i].m_NameId == nameId) {
            m_DesignIndex = i;
            return;
        }
    }
}
