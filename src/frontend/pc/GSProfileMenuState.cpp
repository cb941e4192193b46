// The profile menu and the state that loads a loaded career's front-end sounds.

#include "frontend/pc/GSProfileMenuState.h"

#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GSCharacterSelectState.h"
#include "frontend/GSLanguageSelectState.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/GlobalTopState.h"
#include "frontend/pc/PCQuestion.h"
#include "frontend/pc/SaveFiles.h"
#include "shell/InGame.h"
#include "states/StateHooks.h"
#include "states/gui/Focus.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuButtons.h"
#include "trading/world/PlayerProfile.h"

#include <cstring>

namespace {
// The saves in the folder, counted afresh (a save written or deleted since the last count
// counts), kept as the program's save count for the save list.
int32_t CountSaves() {
    SetSaveCount(SaveFiles::Count());
    return GetSaveCount();
}
} // namespace

// The strip, the buttons and the first focus wait for Setup; until then the button pointers are
// null and firstFocus is NEW_CAREER.
GSProfileMenuState::GSProfileMenuState() {
    SetName("GSProfileMenuState");
    SetLogoName("PROFILELOGO");
    // Not updated while a screen opened from it runs.
    SetControlInhibitor(true);
}

// Works with or without a button: Setup calls it first to fill the buffer that the new button is
// then given, and Reload calls it again to put fresh text into a button that already stands.
void GSProfileMenuState::SetLabel(int32_t button) {
    text::Get(kButtonTexts[button]).ToWide(labels[button], int32_t(sizeof labels[button] / sizeof(char16_t)));
    if (buttons[button] != nullptr) buttons[button]->SetLabel(labels[button]);
}

void GSProfileMenuState::Setup() {
    GSMenuState::Setup();
    GetLogo().SetPosition(198, int32_t(GetLogo().GetTargetY()), true);
    AttachDialog(&strip, 0);
    strip.SetAlignment(1, 1);
    strip.SetPosition(STRIP_X, STRIP_Y, true);
    strip.SetDepth(STRIP_DEPTH);
    strip.GetItemList().Resize(BUTTON_COUNT);
    for (int32_t b = 0; b < BUTTON_COUNT; ++b) {
        SetLabel(b);
        buttons[b] = new MenuButton(labels[b], true);
        itemIds[b] = strip.GetItemList().AddItem(buttons[b], false);
    }
    // One save or more makes LOAD the first focus, none makes it NEW_CAREER. The choice is kept in
    // firstFocus because Start and Update both give the same focus again.
    const bool saves = CountSaves() > 0;
    firstFocus = saves ? LOAD : NEW_CAREER;
    firstFocusPending = true;
    MenuButton* first = buttons[firstFocus];
    strip.GetFocusGroup().Add(&first->GetControl(), true);
    strip.GetFocusGroup().SetFocus(&first->GetControl());
    strip.ActivateFocusGroup();
    strip.SetOption(0, 1);
    strip.SetOption(1, 0);
    strip.Show();
    RefreshLoadButton();
}

// Runs at the end of Setup and again after a child ends, because the save list can delete saves
// while it is open. Before Setup and after Cleanup there is no button, and nothing happens.
void GSProfileMenuState::RefreshLoadButton() {
    if (buttons[LOAD] == nullptr) return;
    const bool saves = CountSaves() > 0;
    buttons[LOAD]->SetShown(saves);
    // When the last save has gone, the load button may still hold the focus as it is hidden; the
    // focus then moves to the new career, so the player is not left on a button that does not
    // show.
    if (!saves && buttons[LOAD]->GetControl().IsFocused() && buttons[NEW_CAREER] != nullptr) {
        strip.GetFocusGroup().SetFocus(&buttons[NEW_CAREER]->GetControl());
    }
}

void GSProfileMenuState::Start() {
    MenuButton* first = buttons[firstFocus];
    if (first != nullptr && first->IsShown()) {
        strip.GetFocusGroup().Add(&first->GetControl(), true);
        strip.GetFocusGroup().SetFocus(&first->GetControl());
    }
    GSMenuState::Start();
}

int32_t GSProfileMenuState::Update() {
    // Ignored while a child is active, so a cancel meant for the leave question does not ask it a
    // second time.
    if (!HasActiveChild() && MenuInput::ButtonPressed(29, false)) AskLeave();
    const int32_t result = GSMenuState::Update();
    // While the strip opens, its buttons leave and rejoin its focus group, and the first
    // to rejoin takes the focus: the first focus is given again once it has opened.
    if (firstFocusPending && strip.GetStep() == MenuStrip::STEP_OPEN) {
        // Cleared at the first open step, so a focus the player moves afterwards is not pulled
        // back.
        firstFocusPending = false;
        MenuButton* first = buttons[firstFocus];
        if (first != nullptr && first->IsShown()) strip.GetFocusGroup().SetFocus(&first->GetControl());
    }
    return result;
}

void GSProfileMenuState::AddDefaultButtons() {
    GSTopState* top = GSTopState::Instance();
    if (top != nullptr) top->AddButtonPrompt(28, kSelectTextId);
}

void GSProfileMenuState::NewCareer() {
    // Without a profile the reset is skipped and the character select opens all the same.
    if (g_PlayerProfile != nullptr) {
        g_PlayerProfile->NewProfile();
        g_PlayerProfile->GetCareer().m_Character = -1; // no character chosen yet
    }
    SpawnState(new GSCharacterSelectState(false), false, false);
}

void GSProfileMenuState::LoadCareer() {
    // Cleared before the list opens: a flag left from an earlier load would make OnChildEnded take
    // a list the player backed out of for a successful load.
    SetSaveLoadedFlag(false);
    CallLoadSaveLauncher(this, GAMESAVEMODE_LOAD, nullptr);
}

void GSProfileMenuState::ChooseLanguage() {
    FocusManager::SetCurrentGroup(nullptr);
    SpawnState(new GSLanguageSelectState, false, false);
}

void GSProfileMenuState::AskLeave() {
    MenuInput::ClearPresses();
    // The answer comes back as the message word, a colon and the character: 'Y' gives
    // "EXIT:WINDOWS:Y", which OnMessage looks for, while 'N' matches no branch there. The count
    // passed below has to agree with this array.
    const PCQuestionChoice choices[] = {{21, 'Y', false}, {22, 'N', true}};
    AskPCQuestion(this, "GSProfileMenuState", LEAVE_QUESTION, LEAVE_TITLE_TEXT, LEAVE_BODY_TEXT, choices, 2, false);
}

void GSProfileMenuState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    // Tested ahead of the button presses and without asking for an active child, since the answer
    // comes from the question that is this menu's child. The message goes no further.
    if (std::strcmp(message->text, "EXIT:WINDOWS:Y") == 0) {
        g_QuitFlag = 1;
        return;
    }
    if (message->fromMenu != 0 && message->code == MENU_PRESSED && !HasActiveChild()) {
        // An id of 0 belongs to a button without an item, so the second test keeps a message with
        // id 0 from choosing it.
        if (message->itemId == itemIds[NEW_CAREER] && itemIds[NEW_CAREER] != 0) {
            NewCareer();
        } else if (message->itemId == itemIds[LOAD] && itemIds[LOAD] != 0 && CountSaves() > 0) {
            // Reached only when a fresh count still finds a save; if the folder has emptied since
            // the button was shown, the press starts no load.
            LoadCareer();
        } else if (message->itemId == itemIds[LANGUAGE] && itemIds[LANGUAGE] != 0) {
            ChooseLanguage();
        } else if (message->itemId == itemIds[LEAVE] && itemIds[LEAVE] != 0) {
            AskLeave();
        }
    }
    GSMenuState::OnMessage(message);
}

void GSProfileMenuState::OnChildEnded(States::BaseState* state, bool isSubState) {
    GSMenuState::OnChildEnded(state, isSubState);
    RefreshLoadButton();
    // Without the flag the child ended without a load, and the menu simply goes on.
    if (state == nullptr || !GetSaveLoadedFlag()) return;
    const char* name = state->GetName();
    // The flag alone is not enough: this menu clears it only in LoadCareer and Cleanup, so it is
    // still set when the sound state itself ends. The name test keeps that end from starting
    // another sound load.
    if (std::strcmp(name, "GSPCLoadSaveState") == 0 || std::strcmp(name, "GSListAllSaves") == 0 ||
        std::strcmp(name, "GSPS2FileState") == 0) {
        SpawnState(new GSCharSoundLoadState, false, false);
    }
}

int32_t GSProfileMenuState::Reload() {
    // A result of -1 is passed on before the labels are touched; they are fetched again only once
    // the base reload gives another result.
    if (GSMenuState::Reload() == -1) return -1;
    for (int32_t b = 0; b < BUTTON_COUNT; ++b) {
        if (buttons[b] != nullptr) SetLabel(b);
    }
    return 0;
}

void GSProfileMenuState::Cleanup() {
    GSMenuState::Cleanup();
    SetSaveLoadedFlag(false);
    strip.DeactivateFocusGroup();
    strip.GetItemList().Clear(true);
    // The strip's items are gone by now, so the pointers are nulled; SetLabel, Start and
    // RefreshLoadButton test them before use.
    for (MenuButton*& b : buttons) b = nullptr;
    DetachDialog();
}

GSCharSoundLoadState::GSCharSoundLoadState() {
    SetName("GSCharSoundLoadState");
    SetControlInhibitor(true);
}

int32_t GSCharSoundLoadState::Update() {
    // Character -1 asks for the bank of no character, used after a failed load and when there is
    // no profile.
    const int32_t character =
        fallingBack || g_PlayerProfile == nullptr ? -1 : g_PlayerProfile->GetCareer().m_Character;
    const WaitStatus status = wait.Poll(FESounds::BankName(character), WaitStatusOf(FESounds::LoadForCharacter(character)));
    if (status == WaitStatus::Busy) return -1;
    // The first failure starts over with character -1 and a fresh wait. A second failure is not
    // retried: it falls through and the main menu opens anyway, so a lost bank cannot hold the
    // player here.
    if (status == WaitStatus::Failed && !fallingBack) {
        fallingBack = true;
        wait.Reset();
        return -1;
    }
    // This state is a child of the profile menu, which is a child of the front end. The main menu
    // is spawned two levels up so that it takes the profile menu's place instead of running
    // beneath it.
    States::BaseState* profileMenu = GetParent();
    States::BaseState* frontEnd = profileMenu != nullptr ? profileMenu->GetParent() : nullptr;
    if (frontEnd != nullptr) {
        frontEnd->SpawnState(new GSMainMenuState(false), true, false);
    } else {
        DebugPrint("WARNING: GSCharSoundLoadState: no front end to open the main menu on\n");
    }
    return 0;
}
