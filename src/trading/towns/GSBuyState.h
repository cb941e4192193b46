#pragma once
// The buy tab: a row selected opens the amount picker with the largest amount the cash,
// the hold's space and the stock allow (or offers the trailer the resource needs); the
// picked amount is bought. Button 30 opens, pages and toggles the price chart.

#include "core/LString.h"
#include "trading/towns/GSStoreTabState.h"

#include <cstdint>

class GSPriceGraphState;

// The picker's maximum and the text that says why it is what it is.
struct PickOffer {
    int32_t maximum = 0;
    int32_t reasonTextId = 0;
};

class GSBuyState : public GSStoreTabState {
public:
    static constexpr const char* kStateName = "GSBuyState";
    static constexpr int32_t kStockReason = 169;
    static constexpr int32_t kSpaceReason = 168;
    static constexpr int32_t kCabSpaceReason = 641;
    static constexpr int32_t kCashReason = 167;

    GSBuyState(Archive* storeArchive, Trader* trader);
    ~GSBuyState() override = default;

    void Setup() override;
    int32_t Update() override;
    void OnMessage(States::GSMessage* message) override;
    void BeforeDialogUpdate() override;
    bool CanSwitchTab() override;
    void FillTabDesc(StoreTabDesc* tabDesc) override { tabDesc->tabIndex = 0; }
    void CloseOverlays() override;
    // Opening the tab shows the price chart's tip.
    void OnMaximized() override;

    // The largest purchase: cash / price (0 for a price below 1), the free space in
    // whole units and the stock; ties go to the stock, then to the space.
    static PickOffer OfferMaximum(int32_t cash, int32_t price, int32_t spaceUnits, int32_t stock, bool cab);

    GSPriceGraphState* GetPriceGraph() const;
    const ResourceDef* GetSelectedResource() const { return selected; }
    void SetTipSeen(bool on) { tipSeen = on; }

private:
    void OnRowSelected(const ResourceDef* resource);
    void OfferTrailer(const ResourceDef* resource);
    void OnPicked(int32_t amount);

    bool tipSeen = false;
    lstring prompt;
    const ResourceDef* selected = nullptr;
};
