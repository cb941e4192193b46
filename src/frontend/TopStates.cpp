#include "frontend/TopStates.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/RandNum.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MemoryBanks.h"
#include "shell/GameClock.h"
#include "states/StateHooks.h"
#include "states/StateServices.h"

namespace TopStates {

void PreInit() {}

void Init() {
    States::SetStepTimeSource(&g_StepTime);
    RandNum::Initialise();
    GlobalTopState& root = GetGlobalTopState();
    root.Tick();
    CallStartHook(&root, 0, SpawnGSTopState);
}

void Update() {
    GetGlobalTopState().Tick();
    GameClock::SetInterfaceTime(g_StepTime + g_InterfaceTime);
}

void DrawWithSavedSeeds() {
    const bool saved = RandNum::PushSavedSeeds();
    GetGlobalTopState().PreRender();
    if (saved) {
        RandNum::PopAndSaveSeeds();
    }
}

void Draw() { GetGlobalTopState().Render(false); }

void EndFrame() {}

void Exit() {
    GlobalTopState& root = GetGlobalTopState();
    root.KillChildState();
    ReleaseMemoryBanks();
    // Twice, so that archives released by the states' unloads go (and the banks with them).
    UpdateArchives();
    UpdateArchives();
    T_ARCBANK::ReleaseSlotPool();
}

} // namespace TopStates
