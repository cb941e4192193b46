// The main menu's two ways into a game: the opening mission of a new career and the
// career itself. Each builds a fresh launch block and hands it to the game state, which
// takes the front end's place under the top state.
#include "frontend/GSMainMenuState.h"

#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSGameState.h"

#include "core/DebugPrint.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/PlayerProfile.h"

namespace {
constexpr int32_t kModeCareer = 1;
constexpr int32_t kModeMissions = 2;

void SetGameMode(PlayerProfile* profile, int32_t mode) {
    if (profile->m_GameMode == mode) return;
    profile->m_GameMode = mode;
    profile->SetChanged();
}
} // namespace

void GSMainMenuState::BuildOpeningMission(GameLaunchInfo* launch) {
    launch->Reset();
    if (g_PlayerProfile) SetGameMode(g_PlayerProfile, kModeMissions);
    GameLaunchInfo::SetupMission(launch, true, OPENING_MISSION, -1, false, -1, -1);
    // The career's truck and trailer, whoever the profile's character is.
    GameLaunchInfo::SetCharacterAndTrailer(launch, GameLaunchInfo::CHARACTER_CAREER, GameLaunchInfo::TRAILER_CAREER,
                                           -1);
}

void GSMainMenuState::BuildCareer(GameLaunchInfo* launch) {
    launch->Reset();
    PlayerProfile* profile = g_PlayerProfile;
    if (profile) SetGameMode(profile, kModeCareer);
    GameLaunchInfo::SetupCareer(launch, false, -1, -1, nullptr, -1, false, -1, -1);
    if (profile == nullptr) return;
    // A career saved in the middle of one of its missions: the stored block names the
    // mission (its code, mission number + 30, is 0 for none) as a career mission game.
    const MissionLaunch& stored = profile->m_LaunchInfo.m_Mission;
    if (stored.code != 0 && stored.missionGame != 0 && stored.outsideCareer == 0) profile->m_StatusBytes[0] = 1;
    if (profile->m_StatusBytes[0] != 0) g_MapPanelSkipLoadStep = 1;
}

bool GSMainMenuState::LaunchGame(const GameLaunchInfo& launch) {
    GSTopState* top = GSTopState::Instance();
    if (top == nullptr) {
        DebugPrint("GSMainMenuState: there is no top state to start the game under\n");
        return false;
    }
    // The game takes the front end's place: the front end leaves first.
    top->SpawnSubState(0, new GSGameState(launch), true, false);
    return true;
}

bool GSMainMenuState::StartOpeningMission() {
    GameLaunchInfo launch;
    BuildOpeningMission(&launch);
    return LaunchGame(launch);
}

bool GSMainMenuState::StartCareer() {
    GameLaunchInfo launch;
    BuildCareer(&launch);
    return LaunchGame(launch);
}
