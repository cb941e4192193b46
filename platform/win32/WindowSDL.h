#pragma once
// For other stand-ins only (the Direct3D and input layers): the SDL window behind a
// window handle. Game code never includes this file.

#include "platform/win32/Win32Types.h"

struct SDL_Window;

SDL_Window* Win32GetSDLWindow(HWND window);
// SDL's video subsystem is started once for the process; true when it is up.
bool Win32EnsureVideo();
