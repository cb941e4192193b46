#pragma once
// Answers a yes/no question box with keys, as a player does: "No" has the first focus,
// so left to "Yes", then select. One call a frame.

#include "VirtualPad.h"

#include "frontend/GSConfirmDialogState.h"
#include "platform/win32/WindowSDL.h"
#include "shell/CGVX.h"
#include "states/menu/MenuButton.h"

#include <SDL.h>

#include <cstdint>

enum class YesStep { Moving, Selected, Gone };

// `frame` counts the frames since the question came up. Keys go down on even frames and
// up on odd ones; Selected once select went down with "Yes" focused, Gone when there is
// no question any more.
inline YesStep StepTowardsYes(GSConfirmDialogState* box, uint32_t frame) {
    if (box == nullptr) return YesStep::Gone;
    if (frame % 2 == 1) {
        PushKey(SDL_SCANCODE_LEFT, false);
        PushKey(SDL_SCANCODE_RETURN, false);
    } else if (box->GetChoiceButton(0) && box->GetChoiceButton(0)->IsFocused()) {
        PushKey(SDL_SCANCODE_RETURN, true);
        return YesStep::Selected;
    } else if (frame < 40) {
        PushKey(SDL_SCANCODE_LEFT, true);
    }
    return YesStep::Moving;
}

// Alt+F4 as the game's window sees it (down, then up).
inline void AltF4() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F4;
    e.key.keysym.scancode = SDL_SCANCODE_F4;
    e.key.keysym.mod = KMOD_LALT;
    e.key.windowID = SDL_GetWindowID(Win32GetSDLWindow(static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle()));
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
}

// The window's close button pressed, as the game's window sees it.
inline void CloseWindow() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(Win32GetSDLWindow(static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle()));
    SDL_PushEvent(&e);
}
