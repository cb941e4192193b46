#pragma once
// The PC save system's entry points that the application installs in the state hook
// table at start-up: the load/save launcher, the save-name check and the free-space
// check.

#include "states/StateHooks.h"

class GSPCLoadSaveState {
public:
    // Mode 10 starts an auto-save (unless one runs): as the calling state's child, the
    // caller minimised, or without a caller as the top state's sub-state 1. The
    // callback is not used.
    static void Launcher(States::BaseState* state, GAMESAVEMODE mode, StateHookCallback callback);
};

class GSPCAutoCheckState {
public:
    // Counts the saves into the save count; false when the save folder's disk has too
    // little room for a few more saves.
    static bool verifySpaceFunction();
    // True when the name is free: a good save name with no save of that name (in any
    // case) in the save folder. A refused name is not free (logged). The wide name is
    // not used.
    static bool verifyName(const char* name, const char16_t* wideName);
};
