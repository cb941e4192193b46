#pragma once
// Counters that screens raise and lower in pairs to hold off a game feature while
// they need to: the pause key is ignored while g_BlockPause is above 0, the camera
// button while g_BlockCameraChange is.

#include <cstdint>

extern uint8_t g_BlockPause;
extern uint8_t g_BlockCameraChange;

// Raise and lower a counter; lowering never goes below 0.
inline void RaiseBlock(uint8_t& counter) {
    if (counter < 255) ++counter;
}
inline void LowerBlock(uint8_t& counter) {
    if (counter > 0) --counter;
}
