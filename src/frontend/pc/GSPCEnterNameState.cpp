// The name entry of a new career: the name's checks, the first auto-save and its
// outcome, the way back to the character select.

#include "frontend/pc/GSPCEnterNameState.h"

#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/pc/GSProfileMenuState.h"
#include "frontend/pc/PCQuestion.h"
#include "shell/FatalMessage.h"
#include "shell/InGame.h"
#include "states/StateHooks.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <cstring>

// Takes the name of a new career and leads on to the main menu. Load keeps the screen waiting
// until the trading world is there; Accept then trims and checks the name, stores it in the
// profile and starts the first auto-save. The save's end comes back through OnChildEnded, which
// opens the main menu or asks whether to try again, and OnMessage handles the answer. The flags
// leaving and waitingForSave, with the check for an active child, keep Accept and Cancel from
// acting twice or during a save or question.
GSPCEnterNameState::GSPCEnterNameState() : GSPCEnterStringState(NAME_BYTES) {
    SetName("GSPCEnterNameState");
    SetLogoName("ENTERNAMELOGO");
    SetText(PRESET_NAME);
    SetDrawInhibitor(false);
    SetControlInhibitor(true);
}

int32_t GSPCEnterNameState::Load() {
    if (GSPCEnterStringState::Load() == -1) return -1;
    // A world already waited for, or no world at all, needs no further wait.
    if (worldLoaded || g_GameWorld == nullptr) return 0;
    // Asked again on each call until it reports the end; the result is looked at only then, as
    // until then the status is Busy.
    const bool done = g_GameWorld->Load(false);
    const WaitStatus item = !done ? WaitStatus::Busy
                            : g_GameWorld->GetLoadResult() == WorldLoadResult::LOADED ? WaitStatus::Done
                                                                                        : WaitStatus::Failed;
    const WaitStatus status = worldWait.Poll(GameWorld::FILE_NAME, item);
    if (status == WaitStatus::Busy) return -1;
    // Set on failure too, so the wait is over either way and the fatal message is set once.
    worldLoaded = true;
    if (status == WaitStatus::Failed) {
        // As at start-up: without its trading world the game cannot go on.
        SetFatalMessage(FATAL_GAME_FILE, GameWorld::FILE_NAME);
        g_QuitFlag = 1;
    }
    return 0;
}

void GSPCEnterNameState::Start() {
    GSPCEnterStringState::Start();
    // Done after the base's own start, and left out when there is no world.
    if (g_GameWorld != nullptr) g_GameWorld->InitTraderStocks();
}

// Accepts capitals, digits, '-', '_' and inner spaces: "AB-1 C" passes, while "ab", " AB" and "AB
// " are refused. The longest name is NAME_BYTES - 1 characters, which leaves a byte for the
// closing zero.
bool GSPCEnterNameState::IsAcceptableName(const char* name) {
    // The empty name must be refused first: the check of the last character below reads at length
    // - 1.
    if (name == nullptr || name[0] == '\0' || name[0] == ' ') return false;
    const size_t length = std::strlen(name);
    if (length > size_t(NAME_BYTES - 1) || name[length - 1] == ' ') return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ' ';
        if (!ok) return false;
    }
    return true;
}

void GSPCEnterNameState::Accept() {
    if (leaving || waitingForSave || HasActiveChild()) return;
    // Trailing spaces are not part of the name.
    for (int32_t i = int32_t(std::strlen(text)) - 1; i >= 0 && text[i] == ' '; --i) text[i] = '\0';
    // Trimming may leave the caret beyond the end: "BOB  " with the caret at 5 becomes "BOB" with
    // the caret at 3. A text of spaces alone becomes empty and is refused next.
    caret = std::min(caret, int32_t(std::strlen(text)));
    if (!IsAcceptableName(text)) {
        DebugPrint("GSPCEnterNameState: the name \"%s\" is refused\n", text);
        PlayErrorSound();
        return;
    }
    if (g_PlayerProfile != nullptr) {
        // The name has to be in the profile before the auto-save below starts, since the career is
        // saved under it.
        g_PlayerProfile->SetName(text);
        g_PlayerProfile->m_NameSet = 1;
    }
    // With auto-saving off, or when the launcher does not take the request, the main menu opens at
    // once without a save.
    if (GetAutoSaveFlag() && CallLoadSaveLauncher(this, GAMESAVEMODE_AUTOSAVE, nullptr)) {
        waitingForSave = true;
        return;
    }
    OpenMainMenu();
}

void GSPCEnterNameState::OpenMainMenu() {
    if (leaving) return;
    // The main menu is spawned on the state two levels up, the parent of this screen's parent.
    States::BaseState* frontEnd = GetParent() != nullptr ? GetParent()->GetParent() : nullptr;
    if (frontEnd == nullptr) {
        DebugPrint("WARNING: GSPCEnterNameState: no front end to open the main menu on\n");
        return;
    }
    // Set only once the front end is found, so a failed attempt leaves the screen usable.
    leaving = true;
    frontEnd->SpawnState(new GSMainMenuState(false), true, false);
}

void GSPCEnterNameState::AskEnterAgain() {
    // OnMessage tells the answers apart by these letters, so a change here needs one there.
    const PCQuestionChoice choices[] = {{NO_TEXT, 'N', false}, {YES_TEXT, 'Y', false}};
    AskPCQuestion(this, GetName(), QUESTION, QUESTION_TITLE_TEXT, QUESTION_BODY_TEXT, choices, 2, true);
}

void GSPCEnterNameState::OnChildEnded(States::BaseState* state, bool isSubState) {
    GSPCEnterStringState::OnChildEnded(state, isSubState);
    // Other children, and an auto-save this screen did not wait for, are left to the base class
    // alone.
    if (!waitingForSave || state == nullptr || std::strcmp(state->GetName(), "AutoSaveState") != 0) return;
    waitingForSave = false;
    // The launcher minimised this screen for the save; it shows and takes input again
    // (a save that ended before the minimise was through cuts it short).
    EndMinimise();
    // A result of 4 is a failed save; it and the results 2 and 3 lead to the question instead of
    // the main menu.
    const int32_t result = TakeAutoSaveResult();
    if (result == 2 || result == 3 || result == 4) {
        AskEnterAgain();
    } else {
        // Written (1), or nothing to write (auto-saving was switched off meanwhile).
        OpenMainMenu();
    }
}

void GSPCEnterNameState::OnMessage(States::GSMessage* message) {
    // The prefix is 11 characters long, so the answer's letter is at index 11. A message with this
    // prefix is not passed on to the base, whatever its letter.
    if (message != nullptr && std::strncmp(message->text, "EnterAgain:", 11) == 0) {
        if (message->text[11] == 'Y') {
            // Yes only switches auto-saving on and stays on this screen, so the next accepted name
            // tries the save again. No goes on to the main menu without one.
            SetAutoSaveFlag(true);
        } else if (message->text[11] == 'N') {
            OpenMainMenu();
        }
        return;
    }
    GSPCEnterStringState::OnMessage(message);
}

void GSPCEnterNameState::Cancel() {
    if (leaving || waitingForSave || HasActiveChild()) return;
    // The cast gives null for a missing parent as well as for one of another kind.
    auto* profileMenu = dynamic_cast<GSProfileMenuState*>(GetParent());
    if (profileMenu == nullptr) {
        DebugPrint("WARNING: GSPCEnterNameState: no profile menu to go back to\n");
        return;
    }
    // Set before the profile menu takes over, so a further accept or cancel on this screen does
    // nothing.
    leaving = true;
    profileMenu->NewCareer();
}
