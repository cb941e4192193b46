// The options menu: its places, the screens they open and switching auto-saving on.
#include "frontend/GSOptionsState.h"

#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GSCreditsState.h"
#include "frontend/GSFrontEndState.h"
#include "frontend/GSLanguageSelectState.h"
#include "frontend/GSSoundMenuState.h"
#include "frontend/GSStatsState.h"
#include "frontend/pc/GSPCControllerConfigState.h"
#include "frontend/pc/GSPCGraphicsMenuState.h"
#include "states/StateHooks.h"
#include "states/gui/Focus.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButton.h"

#include <cstring>

// Builds a strip of buttons for the places that apply at the moment and opens the screen behind
// the one pressed. The constructor rules places out by zeroing their text ids, and Setup makes
// buttons for the ids that remain. Presses return as messages whose item id OnChoice matches
// against the ids Setup stored. Switching auto-save on starts a save instead of a screen; when
// that save succeeds, a new options menu is spawned on the parent and builds its list afresh.
GSOptionsState::GSOptionsState() {
    SetName(kStateName);
    SetLogoName("MAINOPTSLOGO");
    // The controller's input is cleared whenever a screen opened from here ends, so the
    // press that closed it does not reach this menu.
    flags |= ClearInputAfterChild;
    inFrontEnd = GSFrontEndState::s_Active != nullptr;
    for (int32_t place = 0; place < PLACE_COUNT; ++place) placeTexts[place] = kPlaceTexts[place];
    if (!inFrontEnd) {
        placeTexts[PLACE_LANGUAGE] = 0;
        placeTexts[PLACE_CREDITS] = 0;
    }
    // The place is left out when auto-saving is already on or the space check fails; the check is
    // not run when the flag is set.
    if (GetAutoSaveFlag() || !CallVerifySpace()) placeTexts[PLACE_AUTOSAVE_ON] = 0;
}

GSOptionsState* GSOptionsState::OpenOn(States::BaseState* menu) {
    if (menu == nullptr) return nullptr;
    auto* options = new GSOptionsState;
    menu->SpawnState(options, false, false);
    return options;
}

void GSOptionsState::SetLabel(int32_t place) {
    // The capacity is counted in characters, not bytes, hence the division.
    text::Get(placeTexts[place]).ToWide(labels[place], int32_t(sizeof labels[place] / sizeof(char16_t)));
    // Setup fills the label before the button exists, while Reload comes here with the button in
    // place.
    if (buttons[place] != nullptr) buttons[place]->SetLabel(labels[place]);
}

void GSOptionsState::Setup() {
    GSMenuState::Setup();
    GetLogo().SetPosition(LOGO_X, int32_t(GetLogo().GetTargetY()), true);
    AttachDialog(&strip, 0);
    strip.SetItemSpacing(GetItemGap());
    strip.SetAlignment(1, 1);
    strip.SetPosition(STRIP_X, STRIP_Y, true);
    strip.SetDepth(STRIP_DEPTH);
    strip.GetItemList().Resize(PLACE_COUNT);
    bool first = true;
    for (int32_t place = 0; place < PLACE_COUNT; ++place) {
        if (placeTexts[place] == 0) continue;
        SetLabel(place);
        auto* button = new MenuButton(labels[place], true);
        itemIds[place] = strip.GetItemList().AddItem(button, false);
        // An id of 0 means the list refused the button, so it is still owned here and must be
        // deleted.
        if (itemIds[place] == 0) {
            delete button;
            continue;
        }
        buttons[place] = button;
        // Counts only buttons really added, so a place that was left out or refused does not use
        // up the first turn.
        if (first) {
            strip.GetFocusGroup().Add(&button->GetControl(), true);
            first = false;
        }
    }
    strip.ActivateFocusGroup();
    strip.SetOption(0, 1);
    strip.SetOption(1, 0);
    strip.Show();
}

int32_t GSOptionsState::Reload() {
    // The labels are read again by text id only after the base reload has finished; until then -1
    // is passed on.
    if (GSMenuState::Reload() == -1) return -1;
    for (int32_t place = 0; place < PLACE_COUNT; ++place) {
        if (buttons[place] != nullptr) SetLabel(place);
    }
    return 0;
}

void GSOptionsState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    // What arrives while a screen opened from here runs is not for this menu.
    if (HasActiveChild()) return;
    // OnChoice runs only for a press that came from a menu, and any result but -1 makes this menu
    // leave. The base class gets the message either way.
    if (message->fromMenu != 0 && message->code == MENU_PRESSED && OnChoice(message->itemId) != -1) LeaveState();
    GSMenuState::OnMessage(message);
}

int32_t GSOptionsState::OnChoice(uint32_t itemId) {
    if (itemId == LEAVE_ITEM_ID) return 0;
    // A refused button leaves 0 stored as its place's id, so an item id of 0 must not reach the
    // search.
    if (itemId == 0) return -1;
    for (int32_t place = 0; place < PLACE_COUNT; ++place) {
        if (itemIds[place] != itemId) continue;
        if (place == PLACE_AUTOSAVE_ON) {
            SwitchAutoSaveOn();
        } else {
            OpenPlace(place);
        }
        break;
    }
    // Opening a place also ends here: the menu stays, with the new screen as its child.
    return -1;
}

void GSOptionsState::OpenPlace(int32_t place) {
    // The language screen belongs to the front end only.
    if (place == PLACE_LANGUAGE && GSFrontEndState::s_Active == nullptr) return;
    States::BaseState* screen = nullptr;
    switch (place) {
    case PLACE_SOUND: screen = new GSSoundMenuState; break;
    case PLACE_CONTROLS: screen = new GSPCControllerConfigState(1); break;
    case PLACE_GRAPHICS: screen = new GSPCGraphicsMenuState(1); break;
    case PLACE_LANGUAGE: screen = new GSLanguageSelectState; break;
    case PLACE_STATS: screen = new GSStatsState; break;
    case PLACE_CREDITS: screen = new GSCreditsState(true); break;
    // An unknown place returns before the focus is dropped or a sound is played.
    default: return;
    }
    FocusManager::SetCurrentGroup(nullptr);
    FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
    SpawnState(screen, false, false);
}

void GSOptionsState::SwitchAutoSaveOn() {
    FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
    // Set before the save is tried and left set if the launcher refuses, so only the immediate
    // save is lost.
    SetAutoSaveFlag(true);
    if (!CallLoadSaveLauncher(this, GAMESAVEMODE_AUTOSAVE, nullptr)) {
        DebugPrint("GSOptionsState: the auto-save could not be started now; auto-saving is on again\n");
    }
}

void GSOptionsState::OnChildEnded(States::BaseState* state, bool isSubState) {
    GSMenuState::OnChildEnded(state, isSubState);
    ReopenOptionsAfterAutoSave(state);
}

void GSOptionsState::ReopenOptionsAfterAutoSave(States::BaseState* ended) {
    // The ended state is recognised by its name, and the reopened flag lets the replacement menu
    // be spawned just once.
    if (ended == nullptr || reopened || std::strcmp(ended->GetName(), "AutoSaveState") != 0) return;
    // The launcher minimised the menu for the save: it shows again.
    EndMinimise();
    // Tested after the minimise has ended, so this menu shows again even when the save did not
    // succeed.
    if (TakeAutoSaveResult() != AUTOSAVE_SAVED) return;
    States::BaseState* parent = GetParent();
    if (parent == nullptr) return;
    reopened = true;
    // Spawned on the parent rather than on this menu. The new constructor reads the auto-save flag
    // again, so with the flag on that button is gone.
    parent->SpawnState(new GSOptionsState, false, false);
}

void GSOptionsState::Cleanup() {
    GSMenuState::Cleanup();
    // The focus group is shut down while its button's control still exists, before the list is
    // emptied.
    strip.DeactivateFocusGroup();
    strip.GetItemList().Clear(true);
    // Nulled once the list is cleared, since SetLabel and Reload take a non-null pointer to mean a
    // live button.
    for (MenuButton*& button : buttons) button = nullptr;
    DetachDialog();
}
