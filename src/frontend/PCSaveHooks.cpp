/*
 * Starts the save and load states that a game state asks for by mode, and answers the auto-check
 * state's questions about space and names from SaveFiles. The launcher sends an auto-save down its
 * own path, which can do without a calling state; the other modes are spawned on the caller.
 */
#include "frontend/PCSaveHooks.h"

#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "frontend/pc/AutoSaveState.h"
#include "frontend/pc/SaveFiles.h"

namespace {

// Mode 10: an auto-save, unless one runs.
void LaunchAutoSave(States::BaseState* state) {
    if (IsAutoSaveBusy()) {
        return;
    }
    DebugPrint("Starting Auto Save\n");
    AutoSaveState* save = new AutoSaveState;
    if (state != nullptr) {
        state->SpawnState(save, false, true);
        return;
    }
    // Without a calling state the auto-save runs under the top state instead.
    if (GSTopState* top = GSTopState::Instance()) {
        top->SpawnSubState(1, save, false, false);
        return;
    }
    DebugPrint("ERROR: GSPCLoadSaveState::Launcher: no top state to run the auto-save\n");
    // No state has taken the new object over, so it is still owned here and must be freed.
    delete save;
}

} // namespace

void GSPCLoadSaveState::Launcher(States::BaseState* state, GAMESAVEMODE mode, StateHookCallback) {
    if (mode == GAMESAVEMODE_AUTOSAVE) {
        LaunchAutoSave(state);
        return;
    }
    if (state == nullptr) {
        DebugPrint("GSPCLoadSaveState::Launcher: mode %d needs a calling state; nothing started\n",
                   static_cast<int>(mode));
        return;
    }
    if (mode == GAMESAVEMODE_CHECK) {
        state->SpawnState(new GSPCAutoCheckState, false, false);
    } else {
        state->SpawnState(new GSPCLoadSaveState(mode), false, false);
    }
}

bool GSPCAutoCheckState::verifySpaceFunction() {
    // The save count is refreshed on every space check, before the answer is given.
    SetSaveCount(SaveFiles::Count());
    return SaveFiles::HasSpace();
}

bool GSPCAutoCheckState::verifyName(const char* name, const char16_t*) {
    if (!SaveFiles::IsValidName(name)) {
        DebugPrint("WARNING: GSPCAutoCheckState::verifyName: \"%.40s\" is not a save name\n", name ? name : "(null)");
        return false;
    }
    // True means the name is valid and still free; an existing save of that name gives false.
    return !SaveFiles::Exists(name, SaveFiles::Kind::Save);
}
