#pragma once
// Shared set-up of the benchmarks that time widgets queuing into the renderer's screen
// batches: an 800 x 600 window with the renderer open on it (the offscreen driver's
// llvmpipe), and the drop of what one timed side queued, done between the sides.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/LString.h"
#include "platform/win32/Window.h"

#include <cstdint>

namespace screenbench {

inline GameRendererImpl* Renderer() { return GameRendererImpl::getInstance(); }

// Opens the window and the renderer, with `textSlots` display-string slots; false when
// either fails.
inline bool OpenRenderer(int32_t textSlots) {
    class NullHandler : public WindowMessageHandler {
    public:
        LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
    };
    static NullHandler handler;
    HWND window = CreateGameWindow("Gravonne benchmark", 0, 0, 800, 600, WS_POPUP | WS_VISIBLE, 0, &handler);
    if (!window) return false;
    lstring::InitSlots(textSlots);
    GameRendererImpl* r = Renderer();
    r->setup(true);
    r->setScreenWidth(800, true);
    GrOpen(0, window);
    return GrIsOpen();
}

inline void DropQueues() {
    Renderer()->resetQueues(true);
    Renderer()->pool32().newFrame();
    Renderer()->beginFrame(7);
}

} // namespace screenbench
