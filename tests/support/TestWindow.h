#pragma once
// One 640 x 480 window for a whole test program (the GL context lives on it);
// its messages are ignored.

#include "platform/win32/Window.h"

HWND TestWindow();
