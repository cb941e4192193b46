#pragma once
// The store's tabs (buy, sell, upgrade): each a dialog state owning one framed panel
// that holds the store list and the trailer gauge. The store spawns all three minimised
// and shows one at a time by maximising it; a tab never leaves by itself. The tab drives
// the amount picker from its list and forwards a back press to the store.

#include "states/gui/DialogState.h"
#include "states/menu/MenuPanel.h"
#include "trading/towns/TrailerGauge.h"

#include <cstdint>

class Archive;
class CargoHold;
class CareerState;
class GSPickAmountState;
class ResourceDef;
class StoreList;
class Trader;

struct StoreTabDesc {
    int32_t tabId = 0;    // the tab's sub-state id, which also picks the frame outline
    int32_t tabIndex = 0; // 0 buy, 1 sell, 2 upgrade
    Archive* storeArchive = nullptr;
    CargoHold* trailerHold = nullptr;
    Trader* trader = nullptr;
};

class StorePanel : public MenuPanel {
public:
    void SetDescription(const StoreTabDesc* newDesc) { desc = newDesc; }
    void Draw() override;
    uint32_t Open(const char* ownerName, uint32_t argument) override;
    void Arrange() override;
    // The list's sounds: 256 "rotate"; 258 "select" on the buy tab only; 257 "error" on
    // a greyed upgrade row, else "select". Every such message goes on to the tab.
    bool FilterMessage(States::GSMessage* message) override;

    TrailerGauge& GetGauge() { return gauge; }
    void SetList(StoreList* newList) { list = newList; }

private:
    const StoreTabDesc* desc = nullptr;
    int32_t tabIndex = 0;
    TrailerGauge gauge;
    MenuStarStrip stars;
    StoreList* list = nullptr;
};

class GSStoreTabState : public GSDialogState {
public:
    static constexpr const char* kStoreState = "GSStoreState";
    // The list's first column headings (buy: the stock, sell: the load) and its titles.
    static constexpr int32_t kStockHeading = 1604;
    static constexpr int32_t kLoadHeading = 1606;
    static constexpr int32_t kGoodsTitle = 1605;
    static constexpr int32_t kUpgradesTitle = 281;

    GSStoreTabState(Archive* storeArchive, Trader* trader);
    ~GSStoreTabState() override = default;

    void Setup() override;
    int32_t Update() override;
    void Cleanup() override;
    void OnMaximize() override;
    void OnChildEnded(States::BaseState* state, bool isSubState) override;
    // A back press (code 1 from id 3) goes to the store; everything else is dropped.
    void OnMessage(States::GSMessage* message) override;
    void BeforeDialogUpdate() override;

    virtual bool CanSwitchTab();
    virtual void FillTabDesc(StoreTabDesc* /*desc*/) {}
    virtual void CloseOverlays() {}

    // The list of the type, added to the panel, placed and filled.
    void CreateList(int32_t type);
    // Refills the list selecting the record's row, and refreshes the gauge.
    void RefreshList(const void* record);
    void OpenPickAmount(int32_t capacity, int32_t maximum, int32_t reasonTextId, const ResourceDef* resource,
                        int32_t price, int32_t extra, bool buying);

    StoreList* GetList() const { return list; }
    StorePanel& GetPanel() { return panel; }
    GSPickAmountState* GetPicker() const { return picker; }
    const StoreTabDesc& GetDesc() const { return desc; }
    Trader* GetTrader() const { return trader; }
    void SetRival(bool on) { rival = on; }
    static CareerState* Career();

protected:
    // A front-end sound by number.
    static void Sound(int32_t sound);
    // The list's rows shown again after the picker (or hidden for it).
    void ShowList(bool on);

    uint32_t listId = 0;
    Archive* storeArchive;
    StorePanel panel;
    StoreTabDesc desc;
    Trader* trader;
    GSPickAmountState* picker = nullptr;
    StoreList* list = nullptr;
    bool rival = false;
};
