/*
 * Defines the shared counters at 0, so nothing starts held off.
 */
#include "gameplay/ingame/BlockCounters.h"

uint8_t g_BlockPause = 0;
uint8_t g_BlockCameraChange = 0;
uint8_t g_BlockForceFeedback = 0;
uint8_t g_ForceFeedbackDelay = 0;
Mover* g_PlayerMover = nullptr;
int32_t g_TownLandBlock = -1;
