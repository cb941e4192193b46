#pragma once
// The nine EAX 4.0 reverb environments the game may select (Sound::SetEnvironment):
// 0 is EAX's generic environment, 1 to 8 the game's own rooms.

#include "platform/dsound/eax.h"

constexpr int kEaxPresetCount = 9;
extern const EAXREVERBPROPERTIES g_EaxPresets[kEaxPresetCount];
