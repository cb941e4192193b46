// The rival's upgrade shop.
#include "trading/towns/GSOutroUpgradeState.h"

#include "core/RandNum.h"
#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "sound/Speech.h"
#include "states/gui/MenuItem.h"
#include "states/menu/FESounds.h"
#include "trading/towns/StoreList.h"
#include "trading/towns/StoreUi.h"
#include "trading/towns/TownLocalMessages.h"
#include "trading/world/CareerState.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"

#include <cstring>

// Sells mission upgrades in a store tab and ends in one of two ways. Selecting a row asks for
// confirmation, and a yes buys into the career's current upgrade table; when the list runs empty,
// or the player confirms leaving, HandOver launches the mission. Going back instead runs Refund,
// which returns the money and tells the bar. Dialog answers come back to OnMessage as text, so the
// chosen upgrade is kept in m_Chosen between question and answer.
GSOutroUpgradeState::GSOutroUpgradeState(Archive* storeArchive, Trader* trader)
    : GSStoreTabState(storeArchive, trader) {
    SetName(kStateName);
    SetRival(true);
    m_Career = Career();
}

void GSOutroUpgradeState::Start() {
    GSStoreTabState::Start();
    // Done before the list is created, so the list is built with the mission upgrades already in
    // use.
    if (m_Career != nullptr) m_Career->UseMissionUpgrades();
    panel.GetGauge().SetShown(false);
    CreateList(StoreList::TYPE_UPGRADE);
}

int32_t GSOutroUpgradeState::Update() {
    StoreUi::Prompt(30, 379);
    StoreUi::Prompt(29, 57);
    // Calls the dialog's Update directly and so bypasses the one in GSStoreTabState.
    GSDialogState::Update();
    return -1;
}

void GSOutroUpgradeState::Cleanup() { panel.DeactivateFocusGroup(); }

void GSOutroUpgradeState::BeforeDialogUpdate() { panel.GetGauge().SetPreview(0); }

void GSOutroUpgradeState::HandOver() {
    // Both the last purchase and the confirmed question can lead here; the flag lets only the
    // first launch the mission.
    if (m_HandedOver) return;
    m_HandedOver = true;
    // The game state's local states replace the town: the shop does not leave by itself.
    LaunchTownMission(-1, kOutroMissionWord);
}

// Each owned entry is credited once at its cash value: two upgrades of 500 and 1200 return 1700.
// The table is reset only after the loop, which still needs its entries. Without a career the shop
// still closes.
void GSOutroUpgradeState::Refund() {
    if (m_Career != nullptr) {
        UpgradeTable* table = m_Career->GetCurrentTable();
        for (UpgradeTable::Entry& entry : table->m_Entries) {
            if (entry.owned == 0 || entry.upgrade == nullptr) continue;
            entry.owned = 0;
            m_Career->AddCash(entry.upgrade->m_CashValue);
        }
        m_Career->ResetUpgradeTable();
    }
    speech::Stop(true);
    Broadcast(kBarState, "CANCELUPGRADE", 0);
    LeaveState();
}

void GSOutroUpgradeState::OnMessage(States::GSMessage* message) {
    if (message == nullptr || GetPhase() != PhaseRunning) return;
    if (message->fromMenu != 0 && message->itemId == listId && list != nullptr) {
        if (message->code == StoreList::CODE_SELECTION || message->code == StoreList::CODE_ALT) {
            ClearMessages();
            return;
        }
        if (message->code == StoreList::CODE_SELECT) {
            const StoreListRow* row = list->GetRow(message->value);
            ClearMessages();
            // A greyed row opens no question.
            if (row == nullptr || row->greyed || row->upgrade == nullptr) return;
            m_Chosen = row->upgrade;
            m_TitleText.Assign(text::Get(uint32_t(m_Chosen->GetLabelId())));
            m_Chosen->FormatDescription(&m_ConfirmText, trader);
            auto* ask = new GSConfirmDialogState(&m_ConfirmText, &m_TitleText, kStateName, "UPG");
            ask->AddChoice(21, 'Y', false);
            ask->AddChoice(22, 'C', true);
            SpawnState(ask, false, false);
            return;
        }
    }
    if (message->fromMenu != 0 && message->code == MENU_PRESSED) {
        if (message->itemId == MenuPanel::ID_BACK) {
            // Going back cancels at once, without asking.
            Refund();
        } else if (message->itemId == MenuPanel::ID_ALT1) {
            FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
            auto* ask = new GSConfirmDialogState(&text::Get(kOutroBodyText), &text::Get(kOutroTitleText), kStateName,
                                                 "OutroMission");
            ask->AddChoice(21, 'Y', false);
            ask->AddChoice(22, 'C', true);
            SpawnState(ask, false, false);
        }
        return;
    }
    if (std::strcmp(message->text, "UPG:Y") == 0) {
        if (m_Chosen != nullptr && g_PlayerProfile != nullptr && m_Career != nullptr) {
            m_Chosen->Buy(g_PlayerProfile, trader, m_Career->GetCurrentTable());
        }
        // Refreshed before the row count is read below, so buying the last upgrade is seen as an
        // empty list and starts the mission.
        if (list != nullptr) list->Refresh(true, nullptr, true);
        panel.GetGauge().SetHold(desc.trailerHold);
        // Adds 0, 256 or 512 to the line number, which picks one of three variants without
        // changing its low byte.
        Broadcast(kCutSceneState, "CHANGELINE", kPurchaseLine + 256 * RandNum::Rand(3), 0);
        if (list == nullptr || list->GetRowCount() == 0) HandOver();
        return;
    }
    if (std::strcmp(message->text, "OutroMission:Y") == 0) HandOver();
}
