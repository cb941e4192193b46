/*
 * Creates the window on the first call and returns the same handle from then on.
 */
#include "TestWindow.h"

namespace {
class NullHandler : public WindowMessageHandler {
public:
    LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return 0; }
};
} // namespace

HWND TestWindow() {
    static NullHandler handler;
    static HWND window = CreateGameWindow("Gravonne test", 0, 0, 640, 480, WS_POPUP | WS_VISIBLE, 0, &handler);
    return window;
}
