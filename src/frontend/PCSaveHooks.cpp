#include "frontend/PCSaveHooks.h"

#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "frontend/pc/AutoSaveState.h"
#include "frontend/pc/SaveFiles.h"

void GSPCLoadSaveState::Launcher(States::BaseState* state, GAMESAVEMODE mode, StateHookCallback) {
    if (mode != GAMESAVEMODE_AUTOSAVE) {
        DebugPrint("GSPCLoadSaveState::Launcher: no save list yet (mode %d)\n", static_cast<int>(mode));
        return;
    }
    if (IsAutoSaveBusy()) {
        return;
    }
    DebugPrint("Starting Auto Save\n");
    AutoSaveState* save = new AutoSaveState;
    if (state != nullptr) {
        state->SpawnState(save, false, true);
        return;
    }
    if (GSTopState* top = GSTopState::Instance()) {
        top->SpawnSubState(1, save, false, false);
        return;
    }
    DebugPrint("ERROR: GSPCLoadSaveState::Launcher: no top state to run the auto-save\n");
    delete save;
}

bool GSPCAutoCheckState::verifySpaceFunction() {
    SetSaveCount(SaveFiles::Count());
    return SaveFiles::HasSpace();
}

bool GSPCAutoCheckState::verifyName(const char* name, const char16_t*) {
    if (!SaveFiles::IsValidName(name)) {
        DebugPrint("WARNING: GSPCAutoCheckState::verifyName: \"%.40s\" is not a save name\n", name ? name : "(null)");
        return false;
    }
    return !SaveFiles::Exists(name, SaveFiles::Kind::Save);
}
