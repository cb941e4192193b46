#include "frontend/PCSaveHooks.h"

#include "core/DebugPrint.h"

void GSPCLoadSaveState::Launcher(States::BaseState*, GAMESAVEMODE mode, StateHookCallback) {
    DebugPrint("GSPCLoadSaveState::Launcher: no save screens yet (mode %d)\n", static_cast<int>(mode));
}

bool GSPCAutoCheckState::verifySpaceFunction() { return true; }

bool GSPCAutoCheckState::verifyName(const char* name, const char16_t*) { return name != nullptr && name[0] != '\0'; }
