// The career in a save: CareerState::Serialize and the serialisers of what it holds
// (the cargo holds, the statistics, the delivery and the career's upgrade table).
#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/SaveItems.h"

namespace {

constexpr float TRADE_RECORD_UNITS_VERSION = 0.06f;

} // namespace

bool CargoItem::Serialize() {
    // A loaded count goes into a local first, so that a negative one is refused before it reaches
    // m_NumUnits. When saving, the local just carries the current count out.
    int32_t units = m_NumUnits;
    if (!saveitem::Value(&units) || !saveitem::Value(&m_BoughtPrice) ||
        !g_GameWorld->SerializeResourceRef(&m_Definition)) {
        return false;
    }
    if (GFS::IsLoading()) {
        if (units < 0) {
            DebugPrint("ERROR: the save holds %d units in a cargo slot\n", units);
            return false;
        }
        m_NumUnits = units;
    }
    return true;
}

bool CargoHold::Serialize() {
    if (!g_GameWorld->SerializeContainerRef(&m_Container)) {
        return false;
    }
    // When saving, this is the full slot count. When loading, it becomes the number of slots the
    // save holds, which then drives the loop.
    int32_t count = CARGO_SLOTS;
    if (!saveitem::Count(&count, CARGO_SLOTS, "cargo slot")) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!m_Slots[i].Serialize()) {
            return false;
        }
    }
    if (GFS::IsLoading()) {
        // A save with fewer slots must not leave old cargo behind in the rest. If it holds 10, the
        // slots from index 10 on are emptied here.
        for (int32_t i = count; i < CARGO_SLOTS; ++i) {
            m_Slots[i].m_Definition = nullptr;
            m_Slots[i].m_NumUnits = 0;
            m_Slots[i].m_BoughtPrice = 0;
        }
    }
    return true;
}

bool CabHold::Serialize() {
    if (!CargoHold::Serialize() || !g_GameWorld->SerializeTruckRef(&m_Truck)) {
        return false;
    }
    int32_t design = m_DesignIndex;
    if (!saveitem::Value(&design)) {
        return false;
    }
    if (GFS::IsLoading()) {
        // GetDesignNameId and SetDesign work with indices 0 to TRUCK_DESIGNS - 1, so a save with
        // another value is refused and m_DesignIndex keeps its old value.
        if (design < 0 || design >= TRUCK_DESIGNS) {
            DebugPrint("ERROR: the save's truck design index %d is out of range (0 to %d)\n", design,
                       TRUCK_DESIGNS - 1);
            return false;
        }
        m_DesignIndex = design;
    }
    return true;
}

bool CareerStats::Serialize() {
    GameWorld& world = *g_GameWorld;
    // The three records are handled in the order of the Record enum, so renumbering the enum would
    // change what a saved record means.
    for (TradeRecord& r : m_Records) {
        if (!saveitem::Value(&r.amount) || !world.SerializeResourceRef(&r.resource) ||
            !world.SerializeLocationRef(&r.location) || !saveitem::Value(&r.units, TRADE_RECORD_UNITS_VERSION)) {
            return false;
        }
    }
    if (!saveitem::Value(&m_Visits) || !saveitem::Value(&m_TotalProfit)) {
        return false;
    }
    // Each record is saved with its own resource reference, so a load takes the pairing of
    // resource and profit from the save and not from the order that Reset sets up.
    for (ResourceProfit& r : m_PerResource) {
        if (!saveitem::Value(&r.profit) || !world.SerializeResourceRef(&r.resource) || !saveitem::Value(&r.count)) {
            return false;
        }
    }
    return true;
}

bool DeliveryBonus::Serialize() {
    GameWorld& world = *g_GameWorld;
    if (!saveitem::Value(&m_Option) || !world.SerializeLocationRef(&m_Location) ||
        !world.SerializeLocationRef(&m_Destination) || !saveitem::Value(&m_KeptSecond) ||
        !saveitem::Value(&m_KeptFirst) || !saveitem::Value(&isRight)) {
        return false;
    }
    int32_t count = DELIVERY_TIMES;
    if (!saveitem::Count(&count, DELIVERY_TIMES, "delivery time")) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!saveitem::Float(&m_Time[i], "delivery time")) {
            return false;
        }
    }
    return true;
}

bool UpgradeTable::Serialize() {
    // The save holds just the owned bytes, so Init first ties each entry to its upgrade. The bytes
    // are matched by position: the fourth byte belongs to standard upgrade 3.
    if (GFS::IsLoading()) {
        Init();
    }
    for (Entry& entry : m_Entries) {
        if (!saveitem::Value(&entry.owned)) {
            return false;
        }
    }
    return true;
}

bool CareerState::Serialize() {
    {
        // The block keeps the scope alive for the parts that refer to world objects (locations,
        // resources, containers, the truck) and ends it before the tally and the upgrade table,
        // which hold no such references in the save.
        WorldSerialScope scope;
        if (!scope.IsActive()) {
            return false;
        }
        if (!saveitem::Value(&m_Cash) || !saveitem::Value(&m_Character) || !saveitem::Value(&m_FirstCounter) ||
            !g_GameWorld->SerializeLocationRef(&m_CurrentLocation) || !m_CabHold.Serialize() ||
            !m_TrailerHold.Serialize() || !m_Stats.Serialize() || !m_Delivery.Serialize()) {
            return false;
        }
    }
    if (!m_BonusTally.Serialize() || !m_CareerUpgrades.Serialize()) {
        return false;
    }
    if (GFS::IsLoading()) {
        // The starting status is not saved but looked up from the character, so this has to follow
        // the loading of m_Character above.
        m_StartingStatus = g_GameWorld->FindStartingStatus(m_Character);
    }
    // Stays the last item, apart from m_FirstCounter near the start. Moving it would change the
    // order in which a save is read.
    return saveitem::Value(&m_SecondCounter);
}
