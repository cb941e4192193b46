#include "frontend/TopStates.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/RandNum.h"
#include "frontend/GlobalTopState.h"
#include "shell/GameClock.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "states/StateHooks.h"
#include "states/StateServices.h"

namespace TopStates {

void PreInit() {}

void Init() {
    Sound::Init(16, 64);
    States::SetStepTimeSource(&g_StepTime);
    RandNum::Initialise();
    GlobalTopState& root = GetGlobalTopState();
    root.Tick();
    CallStartHook(&root, 0, SpawnGSTopState);
}

void Update() {
    GetGlobalTopState().Tick();
    GameClock::SetInterfaceTime(g_StepTime + g_InterfaceTime);
    Sound::Update(g_StepTime);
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
    Sound::StopAllVoices();
    Sound::Shutdown();
    // The states that held sample archives are gone; what is left goes with them.
    SampleArchive::DeleteAll();
    // Twice, so that archives released by the states' unloads go.
    UpdateArchives();
    UpdateArchives();
    T_ARCBANK::ReleaseSlotPool();
}

} // namespace TopStates
