/*
 * Storage for the flags, all zero until ResetTownFlags first runs.
 */
#include "gameplay/ingame/TownFlags.h"

uint8_t g_JurorTipShown = 0;
uint8_t g_StoreTabClosed = 0;
uint8_t g_SubTraderAutoSave = 0;
