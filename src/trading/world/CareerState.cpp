/*
 * Holds the state of a career and ties its parts together: cash, town, two cargo holds, upgrade
 * tables and statistics. StartCareer fills these from a starting status, and later calls either
 * change one part or answer questions across both holds. Changes of cash and town are reported to
 * the owning profile through MarkChanged, while sales and purchases are passed on to the
 * statistics. Upgrade questions go through m_CurrentTable, which points at either the career's
 * table or the mission's, so the same query serves both modes.
 */
#include "trading/world/CareerState.h"

#include "trading/world/CheatTable.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/TradeMath.h"

namespace {

// Offsets of the main cargo id by trailer type 1, 2 and 3.
constexpr int32_t MAIN_CARGO_OFFSET[TRAILER_TYPES] = {-17, -23, 1};

} // namespace

// --- Upgrade table -------------------------------------------------------------------------

void UpgradeTable::Init() {
    for (int32_t i = 0; i < WORLD_STD_UPGRADES; ++i) {
        m_Entries[i].upgrade = g_GameWorld->GetStdUpgrade(i);
        m_Entries[i].owned = 0;
    }
}

int32_t UpgradeTable::IndexOf(const StdUpgrade* upgrade) const {
    // Init leaves a null pointer in the entry of an undefined upgrade, so without this check a
    // null argument could match such an entry.
    if (upgrade == nullptr) {
        return -1;
    }
    for (int32_t i = 0; i < WORLD_STD_UPGRADES; ++i) {
        if (m_Entries[i].upgrade == upgrade) {
            return i;
        }
    }
    return -1;
}

bool UpgradeTable::IsOwned(const StdUpgrade* upgrade) const {
    const int32_t i = IndexOf(upgrade);
    return i >= 0 && m_Entries[i].owned != 0;
}

void UpgradeTable::SetOwned(const StdUpgrade* upgrade) {
    const int32_t i = IndexOf(upgrade);
    if (i >= 0) {
        m_Entries[i].owned = 1;
    }
}

int32_t UpgradeTable::ClearOwned(const StdUpgrade* upgrade) {
    const int32_t i = IndexOf(upgrade);
    if (i < 0) {
        // One past the last entry, so a caller has to compare with WORLD_STD_UPGRADES here and not
        // with the -1 that IndexOf gives.
        return WORLD_STD_UPGRADES;
    }
    m_Entries[i].owned = 0;
    return i;
}

// --- Career ---------------------------------------------------------------------------------

void CareerState::MarkChanged() {
    // A career without a profile has nobody to tell.
    if (m_Profile) {
        m_Profile->SetChanged();
    }
}

void CareerState::StartCareer(StartingStatus* status, bool resetStatistics) {
    m_CareerUpgrades.Init();
    m_MissionUpgrades.Init();
    // Without a status the cash, town, character and holds keep what they had, while the tables
    // above and the delivery and counters below are still reset.
    if (status) {
        m_Cash = status->m_Cash;
        m_CurrentLocation = status->m_Location;
        m_Character = status->m_CharacterNameId;
        m_StartingStatus = status;
        StartHold(m_TrailerHold, status->m_TrailerType, status->m_TrailerContent);
        m_CabHold.SetTruck(status->m_Truck);
        StartHold(m_CabHold, status->m_CabContainer, status->m_TruckContent);
    }
    if (resetStatistics) {
        m_Stats.Reset();
    }
    m_Delivery.Reset();
    m_FirstCounter = 0;
    m_SecondCounter = 0;
    m_StopProfit = 0;
}

void CareerState::StartHold(CargoHold& hold, ContainerDef* container, CargoItem* content) {
    // A status without the container leaves the hold empty and without one, rather
    // than with the cargo of the career before.
    hold.Clear();
    // Has to be set before the cargo goes in, because AddCargo takes just the resources whose
    // container type is the hold's container.
    hold.m_Container = container;
    for (int32_t i = 0; i < CARGO_SLOTS; ++i) {
        const CargoItem& item = content[i];
        if (item.m_Definition) {
            // The price in a starting item is per unit, whereas a slot records the total: 10 units
            // at 50 are stored as 500. AddCargo also cuts the units down to what fits, and its
            // result is not checked.
            hold.AddCargo(item.m_Definition, item.m_NumUnits, item.m_BoughtPrice);
        }
    }
}

int32_t CareerState::GetCash() const {
    return CheatTable::IsOn(CheatTable::MONEY) ? CheatTable::MONEY_CHEAT_CASH : m_Cash;
}

int32_t CareerState::AddCash(int64_t amount) {
    if (CheatTable::IsOn(CheatTable::MONEY)) {
        return 0;
    }
    const int32_t before = m_Cash;
    // Cash stops at the 32-bit limits. With 2147483600 in hand, adding 100 gives 2147483647.
    m_Cash = trade::ClampToInt32(static_cast<int64_t>(m_Cash) + amount);
    if (m_Cash != before) {
        MarkChanged();
    }
    // Reports the change that really happened, 47 in that case and not 100. It is worked out in 64
    // bits, since two 32-bit values can lie further apart than 32 bits can express.
    return trade::ClampToInt32(static_cast<int64_t>(m_Cash) - before);
}

void CareerState::SetCurrentLocation(Location* location) {
    if (location == nullptr) {
        return;
    }
    // Set back even when the town is the same one, so a repeated arrival also starts a new stop.
    m_StopProfit = 0;
    // The heat goes to the town being left, so m_CurrentLocation must still be the old one here.
    // The first town of a career, set while there is none, warms nothing and marks no change.
    if (location != m_CurrentLocation && m_CurrentLocation != nullptr) {
        m_CurrentLocation->WarmOnLeaving();
        MarkChanged();
    }
    m_CurrentLocation = location;
}

int32_t CareerState::GetCargoValue(const Trader* trader, bool withCab) const {
    // Held in 64 bits so that the sum with the trailer's value cannot overflow before it is
    // clamped.
    const int64_t cab = withCab ? m_CabHold.GetCargoValue(trader) : 0;
    return trade::ClampToInt32(m_TrailerHold.GetCargoValue(trader) + cab);
}

int32_t CareerState::GetCargoSpace(const ResourceDef* resource) const {
    const int32_t trailer = m_TrailerHold.GetUsedSpace(resource);
    // The cab counts just when the trailer has none of the resource; the two are not added.
    return trailer > 0 ? trailer : m_CabHold.GetUsedSpace(resource);
}

CargoHold* CareerState::FindHoldFor(const ResourceDef* resource) {
    if (m_CabHold.Accepts(resource)) {
        return &m_CabHold;
    }
    if (m_TrailerHold.Accepts(resource)) {
        return &m_TrailerHold;
    }
    return nullptr;
}

bool CareerState::CanCarry(const ResourceDef* resource) const {
    return m_CabHold.Accepts(resource) || m_TrailerHold.Accepts(resource);
}

bool CareerState::HasCargo() const {
    return m_CabHold.CountOccupied() > 0 || m_TrailerHold.CountOccupied() > 0;
}

bool CareerState::IsPlayerContainer(const ContainerDef* container) const {
    // The null check matters because a hold without a container has a null m_Container, which
    // would otherwise equal a null argument.
    return container && (container == m_CabHold.m_Container || container == m_TrailerHold.m_Container);
}

int32_t CareerState::GetMainCargoId() const {
    if (!HasCargo()) {
        return 0;
    }
    const int32_t type = GetTrailerType();
    // Also protects the lookup at the end, where type - 1 indexes the offset table.
    if (type < 1) {
        return 0;
    }
    const int32_t nameId = FIRST_TRAILER_NAME_ID + type - 1;
    const ResourceDef* resources = g_GameWorld->m_Resources;
    auto carriedIn = [nameId](const ResourceDef& r) {
        return r.m_ContainerType && r.m_ContainerType->m_NameId == nameId;
    };
    int32_t first = 0;
    // Finds where the run of this trailer type's resources begins. This relies on resources of one
    // type standing next to each other in the world's table, because the loop below stops at the
    // first one of another type. If none matches, first ends at WORLD_RESOURCES and the result is
    // 0.
    while (first < WORLD_RESOURCES && !carriedIn(resources[first])) {
        ++first;
    }
    // Over the run of that trailer type's resources: the one of which most is carried.
    int32_t best = -1;
    int32_t bestSpace = 0;
    for (int32_t i = first; i < WORLD_RESOURCES && carriedIn(resources[i]); ++i) {
        if (resources[i].TravelsInCab()) {
            continue;
        }
        int32_t space = m_TrailerHold.GetUsedSpace(&resources[i]);
        if (space == 0) {
            space = m_CabHold.GetUsedSpace(&resources[i]);
        }
        // Strictly greater, so on a tie the resource that comes first in the table wins, and one
        // that is not carried at all is not chosen.
        if (space > bestSpace) {
            bestSpace = space;
            best = i;
        }
    }
    // For example, trailer type 2 with the resource of index 25 gives 25 - 23 = 2.
    return best < 0 ? 0 : resources[best].m_Index + MAIN_CARGO_OFFSET[type - 1];
}

int32_t CareerState::GetTruckNumber() const {
    const int32_t id = m_CabHold.m_Truck ? m_CabHold.m_Truck->m_NameId : 0;
    return id >= FIRST_CHARACTER_NAME_ID && id < FIRST_CHARACTER_NAME_ID + CHARACTERS
               ? id - FIRST_CHARACTER_NAME_ID + 1
               : 0;
}

int32_t CareerState::GetTrailerType() const {
    const int32_t id = m_TrailerHold.m_Container ? m_TrailerHold.m_Container->m_NameId : 0;
    return id >= FIRST_TRAILER_NAME_ID && id < FIRST_TRAILER_NAME_ID + TRAILER_TYPES
               ? id - FIRST_TRAILER_NAME_ID + 1
               : 0;
}

int32_t CareerState::GetCharacterIndex() const {
    // The lower bound is exclusive, unlike the one in GetTruckNumber: id 31 gives 2 here but 3
    // there. The first character therefore gives 0, the same answer as an id that is no character.
    return m_Character > FIRST_CHARACTER_NAME_ID && m_Character < FIRST_CHARACTER_NAME_ID + CHARACTERS
               ? m_Character - FIRST_CHARACTER_NAME_ID
               : 0;
}

const char* CareerState::GetCharacterCutSceneId() const {
    return m_StartingStatus ? m_StartingStatus->m_charCSID : nullptr;
}

bool CareerState::HasUpgrade(int32_t nameId) const {
    const StdUpgrade* upgrade = g_GameWorld->FindStdUpgrade(nameId);
    return upgrade && m_CurrentTable && m_CurrentTable->IsOwned(upgrade);
}

void CareerState::UseMissionUpgrades() {
    // Cleared on each call, so a mission starts with no upgrades owned and the career's own table
    // stays untouched until ResetUpgradeTable makes it current again.
    m_MissionUpgrades.Init();
    m_CurrentTable = &m_MissionUpgrades;
}

void CareerState::RecordSale(Location* location, ResourceDef* resource, int32_t profit, int32_t units) {
    m_Stats.RecordSale(location, resource, profit, units);
}

void CareerState::RecordPurchase(Location* location, ResourceDef* resource, int32_t amount, int32_t units) {
    m_Stats.RecordPurchase(location, resource, amount, units);
}

void CareerState::AddStopProfit(int32_t profit) {
    m_StopProfit = trade::Add(m_StopProfit, profit);
}
