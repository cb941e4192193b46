#pragma once
// The upgrade tab: other trailers (a purchase is a trailer swap), other paint designs of
// the player's truck and the standard upgrades. A row selected asks for confirmation
// with the record's own title and text; "UPG:Y" buys it.

#include "core/LString.h"
#include "trading/towns/GSStoreTabState.h"

class StdUpgrade;

class GSUpgradeTruckState : public GSStoreTabState {
public:
    static constexpr const char* kStateName = "GSUpgradeTruckState";

    GSUpgradeTruckState(Archive* storeArchive, Trader* trader);
    ~GSUpgradeTruckState() override = default;

    void Setup() override;
    int32_t Update() override;
    void OnMessage(States::GSMessage* message) override;
    void FillTabDesc(StoreTabDesc* tabDesc) override { tabDesc->tabIndex = 2; }

    StdUpgrade* GetChosen() const { return chosen; }
    const lstring& GetConfirmText() const { return confirmText; }

private:
    StdUpgrade* chosen = nullptr;
    lstring confirmText;
    lstring titleText;
};
