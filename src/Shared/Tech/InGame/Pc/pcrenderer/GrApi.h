#pragma once
// The render API's opening, closing and brightness calls.

#include "platform/win32/Win32Types.h"

#include <cstdint>

// Opens the renderer on the window (`windowed` 0: full screen); on success the near
// and far clip become 1.0 and 65535.0.
void GrOpen(int32_t windowed, HWND window);
// Releases the renderer's device resources and the device.
void GrClose();
bool GrIsOpen();
// The brightness setting (the graphics menu shows it x 100); kept within the range
// where the gamma ramp is well defined.
void GrSetBrightness(float brightness);
float GrGetBrightness();
