#pragma once
// The PC save system's entry points that the application installs in the state hook
// table at start-up: the load/save launcher (GSPCLoadSaveState::Launcher), the save-name
// check (GSPCAutoCheckState::verifyName) and the free-space check
// (GSPCAutoCheckState::verifySpaceFunction).

#include "frontend/pc/GSPCAutoCheckState.h"
#include "frontend/pc/GSPCLoadSaveState.h"
#include "states/StateHooks.h"
