#pragma once
// What the town screens remember from one start of the sat-nav to the next (each start
// clears or sets them): whether the juror's payment tip has been shown, whether a store
// tab has been closed since, and whether the next roadside sub-trader's store still owes
// the journey its auto-save.

#include <cstdint>

extern uint8_t g_JurorTipShown;
extern uint8_t g_StoreTabClosed;
// Set at each start of the sat-nav; the first store visit at a sub-trader after it
// auto-saves a changed profile and clears it, so that a journey saves there once.
extern uint8_t g_SubTraderAutoSave;

// The sat-nav's start.
inline void ResetTownFlags() {
    g_JurorTipShown = 0;
    g_StoreTabClosed = 0;
    g_SubTraderAutoSave = 1;
}
