#include "frontend/PCSaveHooks.h"

#include "core/DebugPrint.h"

void GSPCLoadSaveState::Launcher(States::BaseState* state, GAMESAVEMODE mode, StateHookCallback) {
    if (mode == GAMESAVEMODE_AUTOSAVE) {
        DebugPrint("GSPCLoadSaveState::Launcher: no auto-save yet\n");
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

bool GSPCAutoCheckState::verifySpaceFunction() { return true; }

bool GSPCAutoCheckState::verifyName(const char* name, const char16_t*) { return name != nullptr && name[0] != '\0'; }
