// The upgrade tab.
#include "trading/towns/GSUpgradeTruckState.h"

#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "trading/towns/StoreList.h"
#include "trading/towns/StoreUi.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"

#include <cstring>

// Runs the upgrade tab's purchase in two stages: selecting a list row stores its record in chosen
// and spawns a yes/no dialog, and the answer is matched by its text in a later message. The stages
// are joined only by chosen, so it must stay valid until the answer is handled. Messages that
// neither stage takes go on to the base tab.
GSUpgradeTruckState::GSUpgradeTruckState(Archive* storeArchive, Trader* trader)
    : GSStoreTabState(storeArchive, trader) {
    SetName(kStateName);
}

void GSUpgradeTruckState::Setup() {
    GSStoreTabState::Setup();
    CreateList(StoreList::TYPE_UPGRADE);
}

int32_t GSUpgradeTruckState::Update() {
    StoreUi::Prompt(29, 56);
    StoreUi::Prompt(28, 123);
    return GSStoreTabState::Update();
}

void GSUpgradeTruckState::OnMessage(States::GSMessage* message) {
    if (message->fromMenu != 0 && message->itemId == listId && list != nullptr) {
        if (message->code == StoreList::CODE_SELECTION || message->code == StoreList::CODE_ALT) {
            ClearMessages();
            return;
        }
        if (message->code == StoreList::CODE_SELECT) {
            const StoreListRow* row = list->GetRow(message->value);
            ClearMessages();
            // A greyed row, or one without an upgrade record, opens no dialog and leaves chosen as
            // it was.
            if (row == nullptr || row->greyed || row->upgrade == nullptr) return;
            chosen = row->upgrade;
            titleText.Assign(text::Get(uint32_t(chosen->GetLabelId())));
            chosen->FormatDescription(&confirmText, trader);
            // The two texts are passed by address, so they are members: locals would be gone once
            // this method returns.
            auto* ask = new GSConfirmDialogState(&confirmText, &titleText, GetName(), "UPG");
            SpawnState(ask, false, false);
            ask->AddChoice(21, 'Y', false);
            ask->AddChoice(22, 'N', true);
            return;
        }
    }
    if (std::strcmp(message->text, "UPG:Y") == 0) {
        if (chosen != nullptr && g_PlayerProfile != nullptr) {
            chosen->Buy(g_PlayerProfile, trader, nullptr);
        }
        // The list is refreshed after the yes answer even if the null checks above skipped the
        // purchase.
        if (list != nullptr) list->Refresh(true, nullptr, false);
        panel.GetGauge().SetHold(desc.trailerHold);
        return;
    }
    // Takes the remaining answers, such as "UPG:N", so the base tab doesn't see them.
    if (std::strncmp(message->text, "UPG:", 4) == 0) {
        return;
    }
    GSStoreTabState::OnMessage(message);
}
