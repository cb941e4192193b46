#pragma once
// The display's widescreen flag: set while the picture is shown in a 16:9 mode, so that
// 2D screens laid out for 4:3 (videos, cut-scene bars) can fill the wider screen.

#include <cstdint>

extern uint8_t g_WideScreen; // 0 at start: a 4:3 display
