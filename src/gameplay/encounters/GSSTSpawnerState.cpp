// One visit at a roadside sub-trader: arrival, summary, trading scene, sat-nav.
#include "gameplay/encounters/GSSTSpawnerState.h"

#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "states/GSMessage.h"
#include "trading/towns/GSSubTraderCameraState.h"
#include "trading/world/WorldRecords.h"

#include <cstring>
#include <new>

namespace {

// Carries one visit through its steps: Load follows the summary and then makes the trading scene,
// Update waits for that child to end, Stop asks for the sat-nav and Unload polls until it has come
// and gone. The outside world is reached through three replaceable function pointers, so the steps
// themselves only test, make and post. Both step counters move on by polling, one stage per call
// at most, and a fade pushed in one stage is popped in a later one.
bool GameRunning(int32_t type) {
    GSGameState* game = GSGameState::GetInstance();
    return game != nullptr && game->GetLocalStates().IsRunning(type);
}

States::BaseState* MakeScene(Location* town, int32_t standPoint, int32_t character) {
    return new (std::nothrow) GSSubTraderCameraState(town, standPoint, character);
}

void PostSatNav(Location* town) {
    GSGameState* game = GSGameState::GetInstance();
    if (game == nullptr) return;
    GSLocalMessage m;
    m.type = GSSTSpawnerState::kSatNavType;
    m.mode = GSSTSpawnerState::kSatNavMode;
    m.extra = town != nullptr ? town->m_APointNumber : -1;
    game->PostLocalMessage(m);
}

GSSTSpawnerState::RunningTest s_Running = &GameRunning;
GSSTSpawnerState::SceneMaker s_Scene = &MakeScene;
GSSTSpawnerState::SatNavPoster s_SatNav = &PostSatNav;

} // namespace

void GSSTSpawnerState::SetHooks(RunningTest running, SceneMaker scene, SatNavPoster satNav) {
    s_Running = running ? running : &GameRunning;
    s_Scene = scene ? scene : &MakeScene;
    s_SatNav = satNav ? satNav : &PostSatNav;
}

GSSTSpawnerState::GSSTSpawnerState(Location* town, int32_t standPoint, int32_t character, bool returning)
    : m_Town(town), m_StandPoint(standPoint), m_Character(character), m_Returning(returning ? 1 : 0) {
    SetName(kStateName);
}

void GSSTSpawnerState::Setup() {
    RaiseBlock(g_BlockPause);
    m_LoadStep = 0;
    m_UnloadStep = 0;
    m_SatNavWait = 0;
    m_ExitNow = 0;
    // Without a town the driving state is still told, with -1 as the number.
    Broadcast("GSDrivingState", "REACHED", m_Town != nullptr ? m_Town->m_APointNumber : -1);
    // A game restarted at the spot has no journey and no summary to wait for.
    if (m_Returning) m_LoadStep = 2;
}

int32_t GSSTSpawnerState::Load() {
    switch (m_LoadStep) {
    case 0:
        // The start must be seen before the end is tested; otherwise a summary that has not come
        // up yet would count as finished.
        if (s_Running(kSummaryType)) m_LoadStep = 1;
        return -1;
    case 1:
        if (!s_Running(kSummaryType)) m_LoadStep = 2;
        return -1;
    case 2:
        if (States::BaseState* scene = s_Scene(m_Town, m_StandPoint, m_Character)) {
            SpawnState(scene, false, false);
        } else {
            DebugPrint("ERROR: GSSTSpawnerState: the trading scene could not be made\n");
        }
        // The step moves on even when no scene was made. Load can then finish, and Update finds no
        // child and ends the visit.
        m_LoadStep = 3;
        return -1;
    default:
        // Pops the extra fade pushed for SUMMARYFADE, one poll after the scene was spawned.
        if (m_PopFadePending) {
            if (GSTopState* top = GSTopState::Instance()) top->PopFade(true, false);
            m_PopFadePending = 0;
        }
        return 0;
    }
}

int32_t GSSTSpawnerState::Update() {
    if (HasActiveChild()) return -1;
    // This fade stays up through Stop and is popped in Unload, either when the sat-nav runs or
    // when the wait is given up.
    if (GSTopState* top = GSTopState::Instance()) top->PushFade(true, false);
    return 0;
}

void GSSTSpawnerState::Stop() {
    if (m_ExitNow) {
        // Step 2 makes Unload return 0 on its first poll, with no sat-nav asked for or awaited.
        m_UnloadStep = 2;
        return;
    }
    s_SatNav(m_Town);
}

int32_t GSSTSpawnerState::Unload() {
    switch (m_UnloadStep) {
    case 0:
        if (s_Running(kSatNavType)) {
            if (GSTopState* top = GSTopState::Instance()) top->PopFade(false, false);
            m_UnloadStep = 1;
        } else if (++m_SatNavWait >= kSatNavWaitPolls) {
            DebugPrint("WARNING: GSSTSpawnerState: the sat-nav did not start; the visit ends without it\n");
            if (GSTopState* top = GSTopState::Instance()) top->PopFade(false, false);
            m_UnloadStep = 2;
        }
        return -1;
    case 1:
        if (!s_Running(kSatNavType)) m_UnloadStep = 2;
        return -1;
    default: return 0;
    }
}

void GSSTSpawnerState::Cleanup() {
    LowerBlock(g_BlockPause);
    States::BaseState::Cleanup();
}

void GSSTSpawnerState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    if (std::strcmp(message->text, "SUMMARYFADE") == 0) {
        m_PopFadePending = 1;
        if (GSTopState* top = GSTopState::Instance()) top->PushFade(true, false);
    } else if (std::strcmp(message->text, "EXITNOW") == 0) {
        m_ExitNow = 1;
        LeaveState();
    }
}
