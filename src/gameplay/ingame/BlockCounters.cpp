#include "gameplay/ingame/BlockCounters.h"

uint8_t g_BlockPause = 0;
uint8_t g_BlockCameraChange = 0;
