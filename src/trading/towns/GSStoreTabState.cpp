// The store tabs' shared base and their panel.
#include "trading/towns/GSStoreTabState.h"

#include "core/Text.h"
#include "states/menu/FESounds.h"
#include "trading/towns/GSPickAmountState.h"
#include "trading/towns/StoreList.h"
#include "trading/towns/StoreUi.h"
#include "trading/world/CareerState.h"
#include "trading/world/PlayerProfile.h"

#include <algorithm>
#include <cstring>

// --- Panel -------------------------------------------------------------------------------

uint32_t StorePanel::Open(const char* ownerName, uint32_t argument) {
    // The panel reads its description while opening, so SetDescription has to come first. Without
    // one the tab id counts as 0, tabIndex keeps its earlier value and the gauge gets no archive
    // or hold.
    const uint32_t opened = MenuPanel::Open(ownerName, argument);
    itemList.Resize(2);
    const int32_t tabId = desc != nullptr ? desc->tabId : 0;
    // The frame goes by tabId, the state's sub-state id, while drawing and sounds go by tabIndex;
    // the two are separate numberings.
    SetFrameStyle(tabId == 1 ? FRAME_NONE : FRAME_OUTLINE);
    frame.ShapeStoreTab(tabId);
    if (desc != nullptr) {
        gauge.Init(desc->storeArchive, desc->trailerHold, 0);
        // Draw and FilterMessage use this copy, so a tabIndex changed in the description later has
        // no effect until the panel opens again.
        tabIndex = desc->tabIndex;
    }
    SetAutoLayout(false);
    stars.Restart();
    return opened;
}

void StorePanel::Arrange() {
    MenuPanel::Arrange();
    const Rect c = GetClientRect();
    // Positions are fractions of the client area, cut to whole pixels. In an area of 250 by 348
    // the gauge starts 12 in (12.5 cut) and 45 down (45.24 cut) and is 153 high (153.12 cut).
    gauge.SetRect(c.x + int32_t(0.05f * float(c.w)), c.y + int32_t(0.13f * float(c.h)), GetDepth() + 2,
                  int32_t(0.82f * float(c.w)), int32_t(0.44f * float(c.h)), true);
    gauge.SetOpacity(GetOpacity(), true);
    gauge.Update();
    stars.SetRect(c.x + int32_t(0.05f * float(c.w)), c.y + int32_t(0.05f * float(c.h)), GetDepth() + 6,
                  int32_t(0.1f * float(c.w)), int32_t(0.9f * float(c.h)), true);
    stars.Update();
}

void StorePanel::Draw() {
    // The sell tab returns before the base class draws, which also leaves out the gauge, its label
    // and the stars.
    if (tabIndex == 1) {
        return;
    }
    MenuPanel::Draw();
    gauge.Draw();
    const Rect c = GetClientRect();
    const uint32_t alpha = StoreUi::AlphaOf(GetOpacity());
    if (tabIndex == 0 || tabIndex == 2) {
        // The label is 16 high and starts 17 above the client area, so it ends one pixel over the
        // top edge. Only its horizontal start differs between the two tabs.
        const float share = tabIndex == 0 ? 0.22f : 0.32f;
        StoreUi::DrawText(StoreUi::MenuFont("smallFont"), text::Get(tabIndex == 0 ? 121 : 123),
                          Rect{c.x + int32_t(share * float(c.w)), c.y - 9 - 8, c.w, 16}, GetDepth() + 3,
                          StoreUi::WithAlpha(0xFFFFFF, alpha), 1.0f, 0);
    }
    stars.Draw();
}

bool StorePanel::FilterMessage(States::GSMessage* message) {
    switch (message->code) {
    case StoreList::CODE_SELECTION:
        StoreUi::PlaySound(FESounds::SOUND_ROTATE);
        return true;
    case StoreList::CODE_ALT:
        if (tabIndex == 0) StoreUi::PlaySound(FESounds::SOUND_SELECT);
        return true;
    case StoreList::CODE_SELECT: {
        // The message's value is the row number. With no list set, or no such row, the row counts
        // as not greyed and the select sound plays.
        const StoreListRow* row = list != nullptr ? list->GetRow(message->value) : nullptr;
        const bool greyed = row != nullptr && row->greyed;
        StoreUi::PlaySound(tabIndex == 2 && greyed ? FESounds::SOUND_ERROR : FESounds::SOUND_SELECT);
        return true;
    }
    default:
        return MenuPanel::FilterMessage(message);
    }
}

// --- Tab ---------------------------------------------------------------------------------

GSStoreTabState::GSStoreTabState(Archive* storeArchive, Trader* trader) : storeArchive(storeArchive), trader(trader) {}

// Null while there is no player profile, so callers have to check it, as Setup does for the hold.
CareerState* GSStoreTabState::Career() {
    return g_PlayerProfile != nullptr ? &g_PlayerProfile->GetCareer() : nullptr;
}

void GSStoreTabState::Sound(int32_t sound) { StoreUi::PlaySound(sound); }

void GSStoreTabState::Setup() {
    GSDialogState::Setup();
    desc.tabId = GetSubStateId();
    desc.storeArchive = storeArchive;
    desc.trailerHold = Career() != nullptr ? &Career()->m_TrailerHold : nullptr;
    desc.trader = trader;
    // Runs after the defaults are set, so a derived tab can replace them; one that leaves tabIndex
    // alone counts as the buy tab.
    FillTabDesc(&desc);
    panel.SetAlignment(0, 0);
    panel.SetRect(5, 74, 65373, 250, 348, true);
    // The panel keeps this pointer and reads through it on opening, so desc must be complete by
    // then and outlive that use.
    panel.SetDescription(&desc);
    AttachDialog(&panel, 0);
    panel.ActivateFocusGroup();
    SetDrawInhibitor(false);
    SetPauseWithChild(false);
}

int32_t GSStoreTabState::Update() {
    GSDialogState::Update();
    return -1;
}

void GSStoreTabState::Cleanup() {
    GSDialogState::Cleanup();
    panel.DeactivateFocusGroup();
}

void GSStoreTabState::CreateList(int32_t type) {
    list = new StoreList(Career(), trader, type, storeArchive, type != StoreList::TYPE_UPGRADE);
    listId = panel.GetItemList().AddItem(list, false);
    // An id of 0 means the panel did not take the list, which is then freed here. The pointer goes
    // back to null because RefreshList, OnMaximize and ShowList test it.
    if (listId == 0) {
        delete list;
        list = nullptr;
        return;
    }
    panel.SetList(list);
    const Rect c = panel.GetClientRect();
    // With a client area starting at 5 and 250 wide, x is 5 + 100 - 40 = 65 and the width 640 - 5
    // - 65 = 570. The list then ends at 635, leaving the same margin of 5 on the right.
    const int32_t x = c.x + (2 * c.w) / 5 - 40;
    const int32_t y = c.y + int32_t(float(c.h) * 0.5f);
    list->SetAlignment(0, 0);
    list->SetRect(x, y, panel.GetDepth() + 8, 640 - c.x - x, int32_t(float(c.h) * 0.56f), true);
    list->SetOpacity(1.0f, true);
    // The first column holds the trader's stock on the buy tab and the player's load on
    // the sell tab; the list's title names what it lists. These are texts of their own:
    // the button prompts' and the store menu's words ("Other option", "Sell") would
    // misname the columns. The title starts right of the panel, clear of the trailer
    // gauge's label that stands over the list's left part.
    if (type == StoreList::TYPE_BUY) list->SetHeadings(kStockHeading, 197);
    else if (type == StoreList::TYPE_SELL) list->SetHeadings(kLoadHeading, 198);
    else list->SetHeadings(197, -1);
    // The title's offset counts from the list's left edge: with the numbers above it is 5 + 250 +
    // 8 - 65 = 198, and it is held to at least 4.
    list->SetTitle(type == StoreList::TYPE_UPGRADE ? kUpgradesTitle : kGoodsTitle,
                   std::max(4, c.x + c.w + 8 - x));
    // The rival flag is read at each refresh, so SetRival must come before this call to count in
    // the first filling.
    list->Refresh(false, nullptr, rival);
}

void GSStoreTabState::RefreshList(const void* record) {
    if (list != nullptr) list->Refresh(false, record, rival);
    panel.GetGauge().SetHold(desc.trailerHold);
}

void GSStoreTabState::OnMaximize() {
    // The gauge and list are brought up to date here because the career's hold may have changed
    // while the tab was minimised.
    panel.GetGauge().SetHold(desc.trailerHold);
    if (list != nullptr) list->Refresh(true, nullptr, rival);
}

void GSStoreTabState::OnChildEnded(States::BaseState* state, bool /*isSubState*/) {
    // Only the picker's own end clears the pointer; without this GetPicker would hand out a state
    // that has ended.
    if (state == picker) picker = nullptr;
}

void GSStoreTabState::OnMessage(States::GSMessage* message) {
    if (message->fromMenu != 0 && message->code == MENU_PRESSED && message->itemId == MenuPanel::ID_BACK) {
        // The broadcast gets its own copy, leaving the received message untouched, and the queue
        // is cleared only after the copy is made.
        States::GSMessage copy = *message;
        Broadcast(kStoreState, &copy);
        ClearMessages();
    }
}

// The preview is reset ahead of the dialogs' update, so an amount stays on the gauge only while it
// is set again each time.
void GSStoreTabState::BeforeDialogUpdate() { panel.GetGauge().SetPreview(0); }

bool GSStoreTabState::CanSwitchTab() { return !HasActiveChild(); }

void GSStoreTabState::ShowList(bool on) {
    if (list != nullptr) list->SetShown(on);
}

void GSStoreTabState::OpenPickAmount(int32_t capacity, int32_t maximum, int32_t reasonTextId,
                                     const ResourceDef* resource, int32_t price, int32_t extra, bool buying) {
    picker = new GSPickAmountState(GetName(), capacity, maximum, reasonTextId, storeArchive, resource, price, extra,
                                   list, buying);
    // The tab stays up (not minimised) so that its gauge previews the amount being picked.
    SpawnState(picker, false, false);
}
