#pragma once
// For the runs whose subject is the road, not the story: they start a new career's opening
// game as a plain drive. The world's opening mission is taken out first, so that the game
// starts the drive without it, as it does for a world that has none (" NO MISSION 0 ").

#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSGameState.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

inline void LeaveOutOpeningStory() {
    if (g_GameWorld != nullptr) g_GameWorld->m_Missions[0].m_NameId = 0;
}

// As the main menu's "Play" of a new career of the driver (its character name id): the
// opening game as a plain drive without its story, with the career's truck and trailer;
// with `noChase`, the journey's chase (its police or bikes) is suppressed.
inline void StartPlainCareer(int32_t driver, bool noChase = false) {
    const StartingStatus* status = g_GameWorld->FindStartingStatus(driver);
    g_PlayerProfile->StartCareer(status != nullptr ? status->m_NameId : driver);
    g_PlayerProfile->GetCareer().m_Character = driver;
    if (noChase) g_PlayerProfile->m_ChaseSuppressed = 1;
    GameLaunchInfo launch;
    LeaveOutOpeningStory();
    GameLaunchInfo::SetupMission(&launch, true, 0, -1, false, -1, -1);
    GameLaunchInfo::SetCharacterAndTrailer(&launch, GameLaunchInfo::CHARACTER_CAREER, GameLaunchInfo::TRAILER_CAREER,
                                           -1);
    GSTopState::Instance()->SpawnSubState(0, new GSGameState(launch), true, false);
}
