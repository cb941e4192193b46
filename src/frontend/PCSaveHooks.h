#pragma once
// The PC save system's entry points that the application installs in the state hook
// table at start-up. The save screens come later; until then a launch does nothing,
// there is always room and every name is accepted.

#include "states/StateHooks.h"

class GSPCLoadSaveState {
public:
    static void Launcher(States::BaseState* state, GAMESAVEMODE mode, StateHookCallback callback);
};

class GSPCAutoCheckState {
public:
    static bool verifySpaceFunction();
    static bool verifyName(const char* name, const char16_t* wideName);
};
