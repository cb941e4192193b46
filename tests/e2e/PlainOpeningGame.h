#pragma once
// For the runs whose subject is the road, not the story: they start a new career's opening
// game as a plain drive. The world's opening mission is taken out first, so that the game
// starts the drive without it, as it does for a world that has none (" NO MISSION 0 ").

#include "trading/world/GameWorld.h"

inline void LeaveOutOpeningStory() {
    if (g_GameWorld != nullptr) g_GameWorld->m_Missions[0].m_NameId = 0;
}
