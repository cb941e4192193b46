#include "frontend/TopStates.h"

#include "shell/GameClock.h"

namespace {
bool g_Initialised = false;
bool g_FrontEndFlags[2] = {false, false};
} // namespace

namespace TopStates {

void PreInit() {}

void Init() { g_Initialised = true; }

void Update() { GameClock::SetInterfaceTime(g_StepTime + g_InterfaceTime); }

void DrawWithSavedSeeds() {}

void Draw() {}

void EndFrame() {}

void Exit() { g_Initialised = false; }

bool IsInitialised() { return g_Initialised; }

} // namespace TopStates

void SetFrontEndFlags(bool first, bool second) {
    g_FrontEndFlags[0] = first;
    g_FrontEndFlags[1] = second;
}

bool GetFrontEndFlag(int index) { return index >= 0 && index < 2 && g_FrontEndFlags[index]; }
