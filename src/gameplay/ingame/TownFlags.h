#pragma once
// What the town screens remember from one start of the sat-nav to the next (each start
// clears them): whether the juror's payment tip has been shown, and whether a store tab
// has been closed since.

#include <cstdint>

extern uint8_t g_JurorTipShown;
extern uint8_t g_StoreTabClosed;

// The sat-nav's start.
inline void ClearTownFlags() {
    g_JurorTipShown = 0;
    g_StoreTabClosed = 0;
}
