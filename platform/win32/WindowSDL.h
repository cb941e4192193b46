#pragma once
// For other stand-ins only (the Direct3D and input layers): the SDL window behind a
// window handle. Game code never includes this file.

#include "platform/win32/Win32Types.h"

struct SDL_Window;

SDL_Window* Win32GetSDLWindow(HWND window);
// Puts the window full screen on its display, or makes it a window of width x height,
// and keeps the GL surface it shows at the window's size: where the video driver cannot
// resize a window's surface, the window is made again at its new size under the same
// handle. Returns the SDL window now behind the handle (null when the handle is no window).
SDL_Window* Win32SizeWindow(HWND window, int width, int height, bool fullScreen);
// SDL's video subsystem is started once for the process; true when it is up.
bool Win32EnsureVideo();
