#pragma once
// Counters that screens raise and lower in pairs to hold off a game feature while
// they need to: the pause key is ignored while g_BlockPause is above 0, the camera
// button while g_BlockCameraChange is, and force feedback stays stopped while
// g_BlockForceFeedback is (its effects come back 60 steps after it returns to 0,
// counted by g_ForceFeedbackDelay).

#include <cstdint>

class Mover;

extern uint8_t g_BlockPause;
extern uint8_t g_BlockCameraChange;
extern uint8_t g_BlockForceFeedback;
extern uint8_t g_ForceFeedbackDelay;
// The player's truck as a mover (null before it exists).
extern Mover* g_PlayerMover;
// The land block kept active while the player is in a town (-1 none).
extern int32_t g_TownLandBlock;

// Raise and lower a counter; lowering never goes below 0.
inline void RaiseBlock(uint8_t& counter) {
    if (counter < 255) ++counter;
}
inline void LowerBlock(uint8_t& counter) {
    if (counter > 0) --counter;
}
