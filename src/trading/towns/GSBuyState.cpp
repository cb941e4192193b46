// The buy tab.
#include "trading/towns/GSBuyState.h"

#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButtons.h"
#include "trading/towns/GSPickAmountState.h"
#include "trading/towns/GSPriceGraphState.h"
#include "trading/towns/StoreList.h"
#include "trading/towns/StoreUi.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/WorldRecords.h"

#include <algorithm>
#include <cstring>

namespace {
// The question before a trailer is bought for the resource (its name formatted in).
constexpr uint32_t kTrailerPromptText = 186;
// The tips: more room in the cab (with the cab upgrade's name), and the price chart's button.
constexpr int32_t kCabRoomTip = 653;
// The number serves twice in OnPicked: HasUpgrade is asked for it, and it is the text id that puts
// the upgrade's name into the tip, so both uses must keep matching.
constexpr int32_t kCabUpgrade = 288;
constexpr int32_t kChartTip = 664;
constexpr int32_t kChartButton = 30;
} // namespace

GSBuyState::GSBuyState(Archive* storeArchive, Trader* trader) : GSStoreTabState(storeArchive, trader) {
    SetName(kStateName);
}

// After the two tests cash is strictly the smallest limit, so it needs no test of its own. Cash
// 1000 at price 30 allows 33; with space 20 and stock 50 the result is 20 for space. At price 200
// cash allows only 5, and 5 is returned with the cash reason.
PickOffer GSBuyState::OfferMaximum(int32_t cash, int32_t price, int32_t spaceUnits, int32_t stock, bool cab) {
    // A price below 1 counts as 0 affordable units, which also keeps the division away from zero;
    // negative cash counts as none.
    const int32_t byCash = price < 1 ? 0 : std::max(0, cash) / price;
    const int32_t space = std::max(0, spaceUnits);
    stock = std::max(0, stock);
    if (byCash >= stock && stock <= space) {
        return PickOffer{stock, kStockReason};
    }
    if (space <= byCash) {
        return PickOffer{space, cab ? kCabSpaceReason : kSpaceReason};
    }
    return PickOffer{byCash, kCashReason};
}

void GSBuyState::Setup() {
    GSStoreTabState::Setup();
    selected = nullptr;
    CreateList(StoreList::TYPE_BUY);
}

// The prompts are given again on each update, so they change with the chart as soon as it opens or
// closes.
int32_t GSBuyState::Update() {
    if (GetPriceGraph() == nullptr) {
        StoreUi::Prompt(29, 56);
        StoreUi::Prompt(28, 121);
        StoreUi::Prompt(30, 663);
    } else {
        StoreUi::Prompt(29, 667);
        StoreUi::Prompt(28, 667);
        StoreUi::Prompt(30, 666);
    }
    return GSStoreTabState::Update();
}

// The cast relies on CODE_ALT in OnMessage being what fills this sub-state id; a different state
// spawned under the same id would be misread here. Null means no chart is open.
GSPriceGraphState* GSBuyState::GetPriceGraph() const {
    return static_cast<GSPriceGraphState*>(GetSubState(GSPriceGraphState::kSubStateId));
}

bool GSBuyState::CanSwitchTab() { return GSStoreTabState::CanSwitchTab() && GetPriceGraph() == nullptr; }

void GSBuyState::CloseOverlays() {
    if (GSPriceGraphState* graph = GetPriceGraph()) graph->Close();
}

void GSBuyState::OnMaximized() {
    lstring tip;
    text::Format(&tip, text::Get(uint32_t(kChartTip)), MenuInput::ButtonCode(kChartButton));
    StoreUi::ShowTip(kChartTip, &tip, this);
}

// The child can also be a confirm dialog, so its name is checked before the cast. The preview
// starts at 0, which clears the gauge once the picker has gone, and stays 0 for a resource that
// travels in the cab.
void GSBuyState::BeforeDialogUpdate() {
    int32_t preview = 0;
    States::BaseState* child = GetChild();
    if (child != nullptr && std::strcmp(child->GetName(), GSPickAmountState::kStateName) == 0) {
        picker = static_cast<GSPickAmountState*>(child);
        const bool cab = selected != nullptr && selected->TravelsInCab();
        if (!cab) preview = picker->GetCurrentAmount();
    }
    panel.GetGauge().SetPreview(preview);
}

// List messages carry the row index in value. Codes other than the three handled fall through to
// the text tests and then to the base tab.
void GSBuyState::OnMessage(States::GSMessage* message) {
    if (message->fromMenu != 0 && message->itemId == listId && list != nullptr) {
        const StoreListRow* row = list->GetRow(message->value);
        switch (message->code) {
        case StoreList::CODE_SELECTION:
            // An open chart follows the highlighted row.
            if (GSPriceGraphState* graph = GetPriceGraph(); graph != nullptr && row != nullptr) {
                graph->SetResource(row->resource);
            }
            ClearMessages();
            return;
        case StoreList::CODE_ALT:
            if (GSPriceGraphState* graph = GetPriceGraph()) {
                graph->Toggle();
            } else if (row != nullptr) {
                SpawnSubState(GSPriceGraphState::kSubStateId, new GSPriceGraphState(row->resource, trader, storeArchive),
                              false, false);
            }
            return;
        case StoreList::CODE_SELECT:
            // With the chart open, a select only closes it; a further select is needed to reach
            // the purchase.
            if (GSPriceGraphState* graph = GetPriceGraph()) {
                graph->Close();
                return;
            }
            ClearMessages();
            if (row != nullptr) OnRowSelected(row->resource);
            return;
        default:
            break;
        }
    }
    // The text is the dialog's tag and the chosen letter. Notices that only inform offer 'C', so
    // just the real trailer question can lead here. The parent gets the index of the resource
    // stored by OnRowSelected.
    if (std::strcmp(message->text, "CONFIRM:Y") == 0) {
        if (GetParent() != nullptr && selected != nullptr) {
            Broadcast(GetParent()->GetName(), "PROMPTTRAILER", selected->m_Index);
        }
        return;
    }
    if (std::strcmp(message->text, GSPickAmountState::kResultMessage) == 0) {
        OnPicked(message->value);
        return;
    }
    GSStoreTabState::OnMessage(message);
}

void GSBuyState::OnRowSelected(const ResourceDef* resource) {
    // Stored before any early return, because the answers to the trailer question and the picker
    // arrive as later messages and refer back to it.
    selected = resource;
    CareerState* career = Career();
    if (career == nullptr || resource == nullptr) return;
    CargoHold* hold = career->FindHoldFor(resource);
    // No hold for the resource means the player is offered a trailer instead of an amount.
    if (hold == nullptr) {
        OfferTrailer(resource);
        return;
    }
    const int32_t price = trader != nullptr ? trader->GetBuyPrice(resource) : 0;
    // Whole units only: free space 25 with a unit size of 10 gives 2.
    const int32_t spaceUnits = std::max(0, hold->GetFreeSpace(resource)) / resource->GetUnitSize();
    const int32_t stock = trader != nullptr ? trader->GetQuantity(resource) : 0;
    const PickOffer offer = OfferMaximum(career->GetCash(), price, spaceUnits, stock, hold->IsCab());
    // Hidden while the picker is open; OnPicked shows the list again whatever the outcome.
    ShowList(false);
    const int32_t capacity = hold->GetContainer() != nullptr ? hold->GetContainer()->GetCapacity() : 0;
    OpenPickAmount(capacity, offer.maximum, offer.reasonTextId, resource, price, 0, true);
}

void GSBuyState::OfferTrailer(const ResourceDef* resource) {
    const ContainerDef* needed = resource->m_ContainerType;
    CareerState* career = Career();
    if (needed == nullptr || career == nullptr) return;
    const lstring& name = text::Get(uint32_t(resource->m_NameId));
    GSConfirmDialogState* ask = nullptr;
    // A sub-trader gets a notice with the single choice 'C', so no purchase can follow from it.
    if (trader != nullptr && trader->m_IsSubTrader) {
        ask = new GSConfirmDialogState(&text::Get(649), &text::Get(650), GetName(), "CONFIRM");
        SpawnState(ask, false, false);
        ask->AddChoice(23, 'C', true);
        return;
    }
    // The trailer's present cargo counts towards the price at this trader's valuation. Cargo worth
    // 3000 and cash 2000 make 5000: a container at 5000 is still offered, one at 6000 is refused.
    // The sum is 64-bit so that two large values cannot overflow, and is capped only for the
    // message.
    const int64_t means = int64_t(career->m_TrailerHold.GetCargoValue(trader)) + career->GetCash();
    if (needed->m_CashValue > means) {
        prompt.Format(text::Get(465), needed->m_CashValue, name, int32_t(std::min<int64_t>(means, INT32_MAX)));
        ask = new GSConfirmDialogState(&prompt, &text::Get(650), GetName(), "CONFIRM");
        SpawnState(ask, false, false);
        ask->AddChoice(23, 'C', true);
        return;
    }
    // Text 185 is the trailers' heading (the upgrade tab's title for a trailer): the
    // question that names the resource has a text of its own.
    prompt.Format(text::Get(kTrailerPromptText), name);
    ask = new GSConfirmDialogState(&prompt, &text::Get(235), GetName(), "CONFIRM");
    SpawnState(ask, false, false);
    ask->AddChoice(21, 'Y', false);
    ask->AddChoice(22, 'N', true);
}

// An amount of 0 or less is a cancel. The hold is looked up afresh, since the picker's answer
// comes in a later message than the selection.
void GSBuyState::OnPicked(int32_t amount) {
    ShowList(true);
    panel.SetOption(4, 0);
    CareerState* career = Career();
    CargoHold* hold = career != nullptr && selected != nullptr ? career->FindHoldFor(selected) : nullptr;
    if (hold == nullptr) {
        Sound(FESounds::SOUND_ERROR);
        return;
    }
    int32_t bought = 0;
    if (amount <= 0) {
        Sound(FESounds::SOUND_CANCEL);
    } else {
        bought = trader != nullptr ? trader->Buy(career, hold, selected, amount) : 0;
        // Only a purchase that moved units rings the till and swaps the trailer's load.
        Sound(bought > 0 ? FESounds::SOUND_KERCHING : FESounds::SOUND_ERROR);
    }
    // Refreshed after the purchase so the rows are brought up to date with what was bought.
    if (list != nullptr) list->Refresh(true, nullptr, false);
    // A positive count proves that career and selected are set, as a null in either would have
    // left no hold and returned above. The tip is for cab goods while the cab upgrade is still
    // missing.
    if (bought > 0 && selected->TravelsInCab() && !career->HasUpgrade(kCabUpgrade)) {
        lstring tip;
        tip.Format(text::Get(kCabRoomTip), text::Get(uint32_t(kCabUpgrade)));
        StoreUi::ShowTip(kCabRoomTip, &tip, this);
    }
    if (bought > 0) {
        Broadcast(kStoreState, "TRAILERSWAP", 0);
        // Tip 477 is marked as shown only when SetTipSeen was set and a purchase went through.
        if (tipSeen && g_GameWorld != nullptr) g_GameWorld->m_TipControl.MarkTipShown(477);
    }
}
