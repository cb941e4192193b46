#include "frontend/TopStates.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/LString.h"
#include "core/RandNum.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MemoryBanks.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "shell/GameClock.h"
#include "sound/Music.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "states/StateHooks.h"
#include "states/StateServices.h"
#include "states/gui/Focus.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/MoverMgr.h"

namespace {
// A finished language change makes every screen rebuild its texts.
void ReloadStateTree() { GetGlobalTopState().RequestReload(); }
} // namespace

uint8_t g_FrontEndEnabled = 0;

namespace TopStates {

void PreInit() {
    lstring::InitSlots(200);
    g_FrontEndEnabled = 1;
    GrSetRendererMode(2);
    text::SetReloadHook(ReloadStateTree);
}

void Init() {
    Sound::Init(16, 64);
    States::SetStepTimeSource(&g_StepTime);
    RandNum::Initialise();
    speech::Init();
    Music::Init();
    GlobalTopState& root = GetGlobalTopState();
    root.Tick();
    CallStartHook(&root, 0, SpawnGSTopState);
    GrSetPostFilterKind(1);
}

void Update() {
    // The focus groups are rebuilt around the tick: the widgets on screen add their
    // controls again during it, and the ones that did not leave at its end.
    FocusManager::BeginFrame(800, 600);
    GlobalTopState& root = GetGlobalTopState();
    root.SetPaused(g_GamePaused != 0);
    root.UpdateFade();
    root.Tick();
    GameClock::SetInterfaceTime(g_StepTime + g_InterfaceTime);
    Sound::Update(g_StepTime);
    // The mover managers go on loading and releasing in every state.
    ManagerBanks::UpdateAll();
    FocusManager::EndFrame();
}

void DrawWithSavedSeeds() {
    const bool saved = RandNum::PushSavedSeeds();
    GetGlobalTopState().PreRender();
    if (saved) {
        RandNum::PopAndSaveSeeds();
    }
}

void Draw() {
    GlobalTopState& root = GetGlobalTopState();
    GrBeginOverlayPhase();
    GrSetOverlayDepth(65535);
    root.Render(false);
    // The fade covers everything the tree drew.
    GrBeginStateDraw();
    root.DrawFade();
    GrEndStateDraw();
}

void EndFrame() {}

void Exit() {
    GlobalTopState& root = GetGlobalTopState();
    root.KillChildState();
    // Speech and music stop at once: their stream workers end before the voices go.
    speech::Shutdown();
    Music::StopNow();
    Sound::StopAllVoices();
    Sound::Shutdown();
    // The states that held sample archives are gone; what is left goes with them, giving
    // its bank slots back before the banks go.
    SampleArchive::DeleteAll();
    SpeechBank::DeleteAll();
    MusicTrackList::DeleteAll();
    // Every archive goes now, released or not: a release alone takes three upkeeps,
    // and nothing runs after this to finish it. The banks go with them, before the
    // slot records they use.
    UnloadAllArchives();
    // The states are gone, so every manager left is an orphan: one whose owner deletes it
    // (an encounter's own) outlives a game that quit in the middle of the encounter, and a
    // released one waits for upkeeps that no longer come. Each goes now that its archives
    // have, before the banks it points at.
    for (int32_t i = 0; i < ManagerBanks::BANK_SIZE; ++i) {
        delete ManagerBanks::GetManager(i);
        delete ManagerBanks::GetRegionalManager(i);
    }
    ManagerBanks::Reset();
    T_ARCBANK::DeleteAllBanks();
    ForgetMemoryBanks();
    T_ARCBANK::ReleaseSlotPool();
    lstring::Release();
    root.ResetFade();
}

} // namespace TopStates
