// Buying the truck's improvements: standard upgrades, trailers (the trailer swap) and
// paint designs.
#include "core/DebugPrint.h"
#include "states/StateHooks.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"

namespace {

constexpr const char* STORE_STATE = "GSStoreState";

UpgradeTable* TableOrCurrent(CareerState& career, UpgradeTable* table) {
    return table ? table : career.GetCurrentTable();
}

} // namespace

// The common purchase step, which the trailer and paint overrides also call. The price is not
// compared with the cash here, so a caller that needs it covered has to check beforehand.
bool StdUpgrade::Buy(PlayerProfile* profile, Trader* /*trader*/, UpgradeTable* table) {
    if (profile == nullptr) {
        return false;
    }
    CareerState& career = profile->GetCareer();
    // Widened before the minus sign, because the negative of the lowest 32-bit value does not fit
    // in 32 bits.
    career.AddCash(-static_cast<int64_t>(m_CashValue));
    if (career.GetStats().IsTracking()) {
        career.GetStats().CountTrackedPurchase();
    }
    TableOrCurrent(career, table)->SetOwned(this);
    profile->SetChanged();
    return true;
}

// With neither a table nor a running career there is nothing to clear, and the call does nothing.
void StdUpgrade::Remove(UpgradeTable* table) {
    if (table == nullptr) {
        CareerState* career = PlayerProfile::GetCareerState();
        table = career ? career->GetCurrentTable() : nullptr;
    }
    if (table) {
        table->ClearOwned(this);
    }
}

int32_t ContainerDef::GetCapacity() const {
    const CareerState* career = PlayerProfile::GetCareerState();
    return career && career->HasUpgrade(STD_UPGRADE_COMPRESSOR) ? m_CompressedSize : m_Size;
}

bool ContainerDef::Buy(PlayerProfile* profile, Trader* trader, UpgradeTable* table) {
    if (profile == nullptr) {
        return false;
    }
    CareerState& career = profile->GetCareer();
    TrailerHold& hold = career.m_TrailerHold;
    // The old trailer's cargo goes to the trader with it: all of it, or no swap.
    const int32_t occupied = hold.CountOccupied();
    if (occupied > 0) {
        // Equal counts mean that every occupied slot holds something the trader buys. With 5
        // occupied slots and 4 sellable ones the swap is refused before anything is sold.
        if (trader == nullptr || trader->CountSellableCargo(&hold) != occupied) {
            DebugPrint("ContainerDef::Buy: the trader does not take the whole trailer cargo; no swap\n");
            return false;
        }
        if (!hold.SellAllTo(&career, trader)) {
            DebugPrint("ContainerDef::Buy: the trailer cargo could not be sold; no swap\n");
            return false;
        }
    }
    UpgradeTable* owned = TableOrCurrent(career, table);
    // Leaves this container as the only one flagged as owned in the table once the purchase below
    // sets its flag.
    for (ContainerDef& other : g_GameWorld->m_Containers) {
        if (&other != this) {
            owned->ClearOwned(&other);
        }
    }
    // The qualified name calls the base version directly; a plain Buy would call this override
    // again without end.
    StdUpgrade::Buy(profile, trader, table);
    hold.SetContainer(this, true);
    // Read after the owned flags and the hold have changed, so that the launch parameters get the
    // new trailer's type and not the old one's.
    profile->m_LaunchInfo.m_TrailerType = career.GetTrailerType();
    BroadcastFromRoot(STORE_STATE, "TRAILERSWAP", 0);
    return true;
}

bool TruckDesign::Buy(PlayerProfile* profile, Trader* trader, UpgradeTable* table) {
    if (profile == nullptr) {
        return false;
    }
    CareerState& career = profile->GetCareer();
    UpgradeTable* owned = TableOrCurrent(career, table);
    // TruckDef::OnRead sets the owner for named designs only. Without one the sister designs are
    // unknown, and their flags stay as they are.
    if (m_Owner) {
        for (TruckDesign& other : m_Owner->m_Designs) {
            if (&other != this) {
                owned->ClearOwned(&other);
            }
        }
    }
    StdUpgrade::Buy(profile, trader, table);
    career.m_CabHold.SetDesign(m_NameId);
    BroadcastFromRoot(STORE_STATE, "TRUCKSWAP", 0);
    return true;
}
