// Silencing the world's sounds while a screen shows over the game.
#pragma once

#include <cstdint>

// Stops (or starts again) the action-point sounds of the first `blocks` loaded land
// blocks, mutes (or unmutes) the movers and scales the smashable objects' sounds to 0
// (or back to 1).
void MuteWorldSounds(bool mute, int32_t blocks);
