// The sell tab.
#include "trading/towns/GSSellState.h"

#include "core/LString.h"
#include "core/Text.h"
#include "states/menu/FESounds.h"
#include "trading/towns/GSPickAmountState.h"
#include "trading/towns/StoreList.h"
#include "trading/towns/StoreUi.h"
#include "trading/world/CareerState.h"
#include "trading/world/WorldRecords.h"

#include <cstring>

namespace {
// The tip when the trader does not take the resource (the trader's and the resource's names).
constexpr int32_t kRefusedTip = 671;
} // namespace

GSSellState::GSSellState(Archive* storeArchive, Trader* trader) : GSStoreTabState(storeArchive, trader) {
    SetName(kStateName);
}

int32_t GSSellState::UnitsHeld(const CareerState* career, const ResourceDef* resource) {
    if (career == nullptr || resource == nullptr) return 0;
    // The two holds are not added up: with 5 units in the trailer and 3 in the cab the result is
    // 5, and with none in the trailer it is 3.
    const int32_t trailer = career->m_TrailerHold.GetUnits(resource);
    return trailer > 0 ? trailer : career->m_CabHold.GetUnits(resource);
}

void GSSellState::Setup() {
    GSStoreTabState::Setup();
    CreateList(StoreList::TYPE_SELL);
}

int32_t GSSellState::Update() {
    StoreUi::Prompt(29, 56);
    StoreUi::Prompt(28, 122);
    return GSStoreTabState::Update();
}

void GSSellState::OnMessage(States::GSMessage* message) {
    if (message->fromMenu != 0 && message->itemId == listId && list != nullptr) {
        if (message->code == StoreList::CODE_SELECTION) {
            ClearMessages();
            return;
        }
        if (message->code == StoreList::CODE_SELECT) {
            const StoreListRow* row = list->GetRow(message->value);
            ClearMessages();
            if (row == nullptr || row->resource == nullptr) return;
            // The resource is remembered here because the picker's answer carries just an amount,
            // and OnPicked needs to know what it belongs to. It is set before the trader is asked,
            // so a refused resource also becomes the selected one.
            selected = row->resource;
            if (trader == nullptr || !trader->CanPlayerSell(selected)) {
                lstring tip;
                tip.Format(text::Get(kRefusedTip), text::Get(uint32_t(trader != nullptr ? trader->m_NameId : 0)),
                           text::Get(uint32_t(selected->m_NameId)));
                StoreUi::ShowTip(kRefusedTip, &tip, this);
                return;
            }
            const int32_t units = UnitsHeld(Career(), selected);
            // The list stays hidden while the picker is open, and OnPicked shows it again whatever
            // the answer. Capacity and maximum are both the units held, so 12 units give a picker
            // with 12 for each.
            ShowList(false);
            OpenPickAmount(units, units, kReason, selected, trader->GetSellPrice(selected), row->secondNumber, false);
            return;
        }
        if (message->code == StoreList::CODE_ALT) {
            return;
        }
    }
    // The picker's answer is known by its text, since it comes from the child state and not from
    // the list.
    if (std::strcmp(message->text, GSPickAmountState::kResultMessage) == 0) {
        OnPicked(message->value);
        return;
    }
    GSStoreTabState::OnMessage(message);
}

void GSSellState::OnPicked(int32_t amount) {
    // The list comes back before the checks below, so an early return cannot leave the tab without
    // it.
    ShowList(true);
    CareerState* career = Career();
    CargoHold* hold = career != nullptr && selected != nullptr ? career->FindHoldFor(selected) : nullptr;
    if (hold == nullptr) {
        return;
    }
    // This stays 0 after a cancel or a failed sale, which is what holds back the trailer message
    // at the end.
    int32_t sold = 0;
    if (amount <= 0) {
        Sound(FESounds::SOUND_CANCEL);
    } else {
        sold = trader != nullptr ? trader->Sell(career, hold, selected, amount) : 0;
        Sound(sold > 0 ? FESounds::SOUND_KERCHING : FESounds::SOUND_ERROR);
    }
    // The refresh also runs after a cancel. When no rows are left, or there is no list, the count
    // is 0 and the store is asked to close the tab.
    const int32_t rows = list != nullptr ? list->Refresh(true, nullptr, false) : 0;
    if (rows == 0) {
        Broadcast(kStoreState, "CLOSEBUYSELLUPGRADE", 0);
    }
    if (sold > 0) {
        Broadcast(kStoreState, "TRAILERSWAP", 0);
    }
}
