/*
 * Runs a Win32-style window and message loop on top of SDL2. Pump drains SDL's events into
 * Translate, which updates the key tables and posts messages to g_Queue; PeekMessageA and
 * GetMessageA take them from there, and DispatchMessageA hands them to the window's handler or to
 * DefWindowProcA. A quit request is a flag beside the queue, delivered once the queue is empty. A
 * handle counts as a window only while it is in g_Windows, so functions check IsLive before they
 * look inside it. The state is shared and unlocked, so the calls belong on one thread, and no SDL
 * event is read until Win32EnsureVideo has succeeded.
 */
#include "platform/win32/Window.h"
#include "platform/win32/WindowSDL.h"
#include "platform/win32/LeakCheck.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// What a window handle points to. CreateGameWindow allocates it and DestroyWindow deletes it; the
// handler is borrowed and has to outlive the window.
struct HWND__ {
    SDL_Window* sdl = nullptr;
    WindowMessageHandler* handler = nullptr;
    std::string title;
    DWORD style = 0;
    bool desktop = false;
    // The size the SDL window was made at (its GL surface's size where the driver never
    // resizes a surface).
    int madeWidth = 0;
    int madeHeight = 0;
};

namespace {
// Stays true after a failed start too, so SDL is tried once and later calls just report g_VideoUp.
bool g_VideoTried = false;
bool g_VideoUp = false;
// Is not in g_Windows, so IsLive is false for it and the window functions refuse it; GetDC
// recognises it by its address.
HWND__ g_Desktop;
// In order of creation: the front entry is the main window, and when it is destroyed the next one
// takes its place.
std::vector<HWND> g_Windows;
std::deque<MSG> g_Queue;
bool g_QuitPosted = false;
int g_QuitCode = 0;
int g_CursorCount = 0;
HCURSOR g_Cursor = nullptr;
// Only its address matters, as a handle that is not null.
int g_ArrowCursorToken = 0;
bool g_MessageBoxHeadless = false;
std::string g_LastMessageBox;
int g_DesktopDepthOverride = 0;
int g_DesktopDcToken = 0;
// SDL ids of windows made again at a new size: their last events are not the game's.
std::vector<Uint32> g_RetiredIds;

// Keys that are down, and keys pressed since the last GetAsyncKeyState query.
bool g_KeyDown[256];
// Remembers a press until it is queried, so a key tapped and released between two queries is not
// lost.
bool g_KeyPressed[256];

HWND MainWindow() { return g_Windows.empty() ? nullptr : g_Windows.front(); }

// An id that belongs to no window falls back to the main window, so its input still reaches the
// game; the result is null when there are no windows.
HWND FindWindow(Uint32 sdlId) {
    for (HWND w : g_Windows) {
        if (w->sdl && SDL_GetWindowID(w->sdl) == sdlId) {
            return w;
        }
    }
    return MainWindow();
}

// Compares addresses without following the pointer, so a handle whose window is already deleted
// can be tested.
bool IsLive(HWND window) {
    for (HWND w : g_Windows) {
        if (w == window) {
            return true;
        }
    }
    return false;
}

// The window may be null here; such a message still passes through the queue, but DispatchMessageA
// drops it.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_Queue.push_back(MSG{window, message, wParam, lParam, static_cast<DWORD>(SDL_GetTicks())});
}

// Maps SDL key codes to virtual keys, or to 0 for a key without a mapping. Letters, digits and F1
// to F12 are consecutive in both sets, so an offset is enough: SDLK_F4 gives 0x70 + 3 = 0x73,
// which is VK_F4.
int VirtualKey(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return 'A' + (key - SDLK_a);
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return '0' + (key - SDLK_0);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return VK_F1 + (key - SDLK_F1);
    }
    switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    // Left and right keys share one code, and so one entry in the key tables.
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    default: return 0;
    }
}

// Unicode to Windows-1252; 0 when the character has no code there.
int ToCodePage1252(uint32_t cp) {
    // These ranges have the same codes in Unicode and Windows-1252; only 0x80 to 0x9F need the
    // table.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<int>(cp);
    }
    static const uint16_t high[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                                      0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i) {
        // A 0 entry marks a code with no character. U+2019 is found at index 18 and returns 0x92.
        if (high[i] != 0 && high[i] == cp) {
            return 0x80 + i;
        }
    }
    return 0;
}

// Decodes UTF-8 and posts one WM_CHAR per character, dropping those that Windows-1252 lacks. The
// bytes C3 A9 give 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is posted as it is.
void PostText(HWND window, const char* utf8) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        uint32_t cp;
        int extra;
        if (*p < 0x80) {
            cp = *p;
            extra = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else {
            cp = *p & 0x07;
            extra = 3;
        }
        ++p;
        // Ends early at a byte that does not continue the sequence. The closing zero is such a
        // byte, so a cut-off character cannot carry the loop past the end of the string.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) {
            cp = (cp << 6) | (*p & 0x3F);
        }
        if (int ch = ToCodePage1252(cp)) {
            Post(window, WM_CHAR, static_cast<WPARAM>(ch), 1);
        }
    }
}

// Event types without a case are ignored, among them the SDL_USEREVENT that is pushed only to wake
// a waiting loop.
void Translate(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        // The program is asked to end from outside (a signal, the session ending):
        // nobody is there to answer a question, so the message loop ends.
        PostQuitMessage(0);
        break;
    case SDL_WINDOWEVENT: {
        // Has to come before FindWindow, whose fallback would pass a replaced window's late focus
        // or close events to the main window as if they were its own.
        if (std::find(g_RetiredIds.begin(), g_RetiredIds.end(), e.window.windowID) != g_RetiredIds.end()) {
            break;
        }
        HWND w = FindWindow(e.window.windowID);
        if (!w) {
            break;
        }
        switch (e.window.event) {
        // Posted as a system command, so the handler can refuse it; DefWindowProcA turns it into
        // WM_CLOSE.
        case SDL_WINDOWEVENT_CLOSE: Post(w, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED: Post(w, WM_ACTIVATEAPP, TRUE, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED: Post(w, WM_ACTIVATEAPP, FALSE, 0); break;
        default: break;
        }
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int vk = VirtualKey(e.key.keysym.sym);
        if (vk == 0) {
            break;
        }
        const bool down = e.type == SDL_KEYDOWN;
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        const bool repeat = e.key.repeat != 0;
        // Automatic repeats do not count as new presses for GetAsyncKeyState.
        if (down && !repeat) {
            g_KeyPressed[vk] = true;
        }
        g_KeyDown[vk] = down;
        // Repeat count 1 in the low word; bit 29 while Alt is held; bit 30 when the
        // key was down before; bit 31 on release.
        LPARAM lParam = 1;
        if (alt) {
            lParam |= LPARAM(1) << 29;
        }
        // A key being released was down before, so bit 30 is set then as well: a release without
        // Alt gives 0xC0000001, a first press just 1.
        if (repeat || !down) {
            lParam |= LPARAM(1) << 30;
        }
        if (!down) {
            lParam |= LPARAM(1) << 31;
        }
        // Alt and F10 are system keys by themselves, and any key is one while Alt is held.
        // TranslateMessage looks only at WM_KEYDOWN, so Alt+Enter types no character.
        const bool system = alt || vk == VK_F10 || vk == VK_MENU;
        UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
        Post(FindWindow(e.key.windowID), message, static_cast<WPARAM>(vk), lParam);
        break;
    }
    case SDL_TEXTINPUT: PostText(FindWindow(e.text.windowID), e.text.text); break;
    default: break;
    }
}

void Pump() {
    if (!g_VideoUp) {
        return;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        Translate(e);
    }
}

MessageWaitHook g_WaitHook = nullptr;
void* g_WaitHookContext = nullptr;

// Leaves the flag set, so a peek without PM_REMOVE does not use up the quit; callers that remove
// the message clear the flag themselves.
bool TakeQuit(MSG* msg) {
    if (!g_QuitPosted) {
        return false;
    }
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g_QuitCode), 0, 0};
    return true;
}
} // namespace

bool Win32EnsureVideo() {
    if (!g_VideoTried) {
        g_VideoTried = true;
        ScopedLeakCheckOff systemLibraries;
        // Closing the window is a request to the game, not the end of the program.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
            g_VideoUp = true;
            // Keep the GL library loaded for the whole run: SDL unloads it with the last
            // GL window otherwise, and the GL context (one per process, kept by the
            // Direct3D layer) would die with it when the window is made again.
            // SDL's video stays up until the process ends (its windows restore the
            // display's mode and gamma when they are destroyed).
            if (SDL_GL_LoadLibrary(nullptr) != 0) {
                fprintf(stderr, "WARNING: no GL library: %s\n", SDL_GetError());
            }
        } else {
            fprintf(stderr, "WARNING: no video: %s\n", SDL_GetError());
        }
    }
    return g_VideoUp;
}

// Ask again after Win32SizeWindow instead of keeping the pointer, since that call may destroy the
// SDL window and put another behind the handle.
SDL_Window* Win32GetSDLWindow(HWND window) { return IsLive(window) ? window->sdl : nullptr; }

// The extended style is ignored. Returns null when there is no video or SDL cannot make the
// window. Width and height fall back separately, so 800 x 0 becomes 800 x 480.
HWND CreateGameWindow(const char* title, int x, int y, int width, int height, DWORD style, DWORD,
                      WindowMessageHandler* handler) {
    if (!Win32EnsureVideo()) {
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= (style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (style & WS_POPUP) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    ScopedLeakCheckOff systemLibraries;
    SDL_Window* sdl = SDL_CreateWindow(title ? title : "", x, y, width > 0 ? width : 640,
                                       height > 0 ? height : 480, flags);
    if (!sdl) {
        fprintf(stderr, "WARNING: window not created: %s\n", SDL_GetError());
        return nullptr;
    }
    HWND window = new HWND__;
    if (!window) {
        SDL_DestroyWindow(sdl);
        return nullptr;
    }
    window->sdl = sdl;
    window->handler = handler;
    window->title = title ? title : "";
    window->style = style;
    // Reads back the size SDL really gave, which may differ from the request; Win32SizeWindow
    // compares against it.
    SDL_GetWindowSize(sdl, &window->madeWidth, &window->madeHeight);
    g_Windows.push_back(window);
    return window;
}

namespace {
// Whether the video driver keeps a window's GL surface at the size the window was made
// with. SDL's offscreen driver makes its surface once, when the window is made, and never
// resizes it, while the window (and the drawable size SDL reports) takes the new size.
bool SurfaceKeepsFirstSize() {
    // Worked out once and kept. The first call comes with a live window, so the video driver is
    // already chosen.
    static const bool keeps = [] {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver != nullptr && strcmp(driver, "offscreen") == 0;
    }();
    return keeps;
}
} // namespace

SDL_Window* Win32SizeWindow(HWND window, int width, int height, bool fullScreen) {
    if (!IsLive(window)) {
        return nullptr;
    }
    SDL_Window* sdl = window->sdl;
    if (fullScreen) {
        SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // Full screen is left first, because a size set during desktop full screen would not
        // change the window on display.
        SDL_SetWindowFullscreen(sdl, 0);
        SDL_SetWindowSize(sdl, width, height);
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    // Compares the size read back, since in full screen the display decides it. With a fixed
    // surface made at 640 x 480, a change to 800 x 600 goes on to make a new window, and 800 x 600
    // becomes the size to compare with next time.
    if (!SurfaceKeepsFirstSize() || (w == window->madeWidth && h == window->madeHeight)) {
        return sdl;
    }
    // The surface cannot follow: the window is made again at its new size, with its title,
    // flags and position, under the same handle.
    const Uint32 kept = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS |
                        SDL_WINDOW_FULLSCREEN_DESKTOP;
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdl, &x, &y);
    ScopedLeakCheckOff systemLibraries;
    // The mask keeps only flags that make sense at creation and drops passing state such as input
    // focus. The old window is destroyed only after this succeeds, so a failure leaves a usable
    // window behind the handle.
    SDL_Window* made = SDL_CreateWindow(window->title.c_str(), x, y, w, h, SDL_GetWindowFlags(sdl) & kept);
    if (!made) {
        fprintf(stderr, "WARNING: the window could not be made again at %d x %d: %s\n", w, h, SDL_GetError());
        return sdl;
    }
    // Retired before the window goes, because its events may still wait in SDL's queue.
    g_RetiredIds.push_back(SDL_GetWindowID(sdl));
    SDL_DestroyWindow(sdl);
    window->sdl = made;
    SDL_GetWindowSize(made, &window->madeWidth, &window->madeHeight);
    return made;
}

// Sends the handler no message. The handle leaves g_Windows first, so from then on IsLive rejects
// it.
BOOL DestroyWindow(HWND window) {
    if (!IsLive(window)) {
        return FALSE;
    }
    for (auto it = g_Windows.begin(); it != g_Windows.end(); ++it) {
        if (*it == window) {
            g_Windows.erase(it);
            // The erase invalidates the iterator, so the loop cannot go on.
            break;
        }
    }
    // Messages still queued for it go nowhere.
    for (MSG& m : g_Queue) {
        if (m.hwnd == window) {
            m.hwnd = nullptr;
            m.message = WM_NULL;
        }
    }
    SDL_DestroyWindow(window->sdl);
    delete window;
    return TRUE;
}

BOOL IsWindow(HWND window) { return IsLive(window) ? TRUE : FALSE; }

// The result says whether the handle is a window, not whether it was visible before.
BOOL ShowWindow(HWND window, int command) {
    if (!IsLive(window)) {
        return FALSE;
    }
    switch (command) {
    case SW_HIDE: SDL_HideWindow(window->sdl); break;
    case SW_MINIMIZE: SDL_MinimizeWindow(window->sdl); break;
    case SW_RESTORE: SDL_RestoreWindow(window->sdl); break;
    default: SDL_ShowWindow(window->sdl); break;
    }
    return TRUE;
}

BOOL UpdateWindow(HWND window) { return IsLive(window) ? TRUE : FALSE; }

BOOL SetWindowTextA(HWND window, const char* text) {
    if (!IsLive(window)) {
        return FALSE;
    }
    // The copy serves GetWindowTextA and names the new window if Win32SizeWindow has to make one.
    window->title = text ? text : "";
    SDL_SetWindowTitle(window->sdl, window->title.c_str());
    return TRUE;
}

// Cuts the title to fit and returns the length of the cut copy: "Editor" with a capacity of 4
// gives "Edi" and 3. When the handle or capacity is refused, the buffer is left untouched.
int GetWindowTextA(HWND window, char* text, int capacity) {
    if (!IsLive(window) || capacity <= 0) {
        return 0;
    }
    snprintf(text, static_cast<size_t>(capacity), "%s", window->title.c_str());
    return static_cast<int>(strlen(text));
}

BOOL IsIconic(HWND window) {
    return IsLive(window) && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED) ? TRUE : FALSE;
}

HWND GetDesktopWindow() {
    if (!Win32EnsureVideo() || SDL_GetNumVideoDisplays() <= 0) {
        return nullptr;
    }
    g_Desktop.desktop = true;
    return &g_Desktop;
}

// Gives the main window whether or not it has the focus.
HWND GetActiveWindow() { return MainWindow(); }

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_SYSCOMMAND:
        // Windows keeps the low four bits of a system command for itself, so they are masked off
        // before the comparison.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            // Sent through the handler, which can answer WM_CLOSE itself before the default
            // closing applies.
            SendMessageA(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_CLOSE:
        // Closing the main window ends the message loop; its owner destroys it.
        if (window == MainWindow()) {
            PostQuitMessage(0);
        } else {
            DestroyWindow(window);
        }
        return 0;
    default: return 0;
    }
}

// The window and filter arguments are ignored: messages come strictly in queue order. A pending
// quit is reported only when the queue is empty, and stays pending unless PM_REMOVE is given.
BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeFlags) {
    Pump();
    if (g_Queue.empty()) {
        if (TakeQuit(msg)) {
            if (removeFlags & PM_REMOVE) {
                g_QuitPosted = false;
            }
            return TRUE;
        }
        return FALSE;
    }
    *msg = g_Queue.front();
    if (removeFlags & PM_REMOVE) {
        g_Queue.pop_front();
    }
    return TRUE;
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
    for (;;) {
        Pump();
        if (!g_Queue.empty()) {
            *msg = g_Queue.front();
            g_Queue.pop_front();
            // A WM_QUIT queued through PostMessageA ends the loop just as PostQuitMessage does.
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        if (TakeQuit(msg)) {
            g_QuitPosted = false;
            return FALSE;
        }
        WaitMessage();
    }
}

BOOL TranslateMessage(const MSG* msg) {
    // Typed characters come from the text input events; the keys that type control
    // characters get their WM_CHAR here, as on the original platform.
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
        case VK_BACK: case VK_TAB: case VK_RETURN: case VK_ESCAPE:
            // Goes to the front so that the character directly follows its key press, ahead of
            // keys already queued. The key message must have been removed from the queue by then.
            g_Queue.push_front(MSG{msg->hwnd, WM_CHAR, msg->wParam, 1, msg->time});
            return TRUE;
        default: break;
        }
    }
    return FALSE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    // The IsLive test protects the handler access below, as the window may have been destroyed
    // after the message was taken.
    if (msg->message == WM_NULL || !msg->hwnd || !IsLive(msg->hwnd)) {
        return 0;
    }
    if (msg->hwnd->handler) {
        return msg->hwnd->handler->WindowProc(msg->message, msg->wParam, msg->lParam);
    }
    return DefWindowProcA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Returns TRUE once a message or a quit is pending, without removing it.
BOOL WaitMessage() {
    Pump();
    // The hook runs at most once per call; the Pump after it collects whatever the hook pushed to
    // SDL.
    if (g_Queue.empty() && !g_QuitPosted && g_WaitHook) {
        g_WaitHook(g_WaitHookContext);
        Pump();
    }
    while (g_Queue.empty() && !g_QuitPosted) {
        if (!g_VideoUp) {
            return FALSE; // nothing could ever arrive
        }
        SDL_Event e;
        // SDL_WaitEvent removes the event it returns, so that one is translated here and Pump
        // takes the rest. If nothing was queued by them, the loop waits again.
        if (SDL_WaitEvent(&e)) {
            Translate(e);
            Pump();
        }
    }
    return TRUE;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !IsLive(window)) {
        return FALSE;
    }
    // Queued before the wake-up event is pushed, so a woken loop finds the message there.
    Post(window, message, wParam, lParam);
    // Wake a loop that waits for SDL events.
    if (g_VideoUp) {
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
    }
    return TRUE;
}

// Calls the handler at once, ahead of anything queued, and returns its result; 0 for a handle that
// is no window.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsLive(window)) {
        return 0;
    }
    if (window->handler) {
        return window->handler->WindowProc(message, wParam, lParam);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Only sets the flag, so messages already queued are still delivered first. A second call before
// delivery replaces the exit code.
void PostQuitMessage(int exitCode) {
    g_QuitPosted = true;
    g_QuitCode = exitCode;
    if (g_VideoUp) {
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
    }
}

// Reading clears the pressed bit: a new key still held gives 0x8001, then 0x8000. The result is
// signed, so a held key reads as negative. The Pump also queues the messages of the events it
// reads.
int16_t GetAsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) {
        return 0;
    }
    Pump();
    int16_t state = 0;
    if (g_KeyDown[virtualKey]) {
        state = static_cast<int16_t>(state | static_cast<int16_t>(0x8000));
    }
    if (g_KeyPressed[virtualKey]) {
        state = static_cast<int16_t>(state | 1);
        g_KeyPressed[virtualKey] = false;
    }
    return state;
}

// Calls have to balance: from 0, two hides give -2, and the cursor shows again only after two
// shows.
int ShowCursor(BOOL show) {
    g_CursorCount += show ? 1 : -1;
    if (g_VideoUp) {
        SDL_ShowCursor(g_CursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    }
    return g_CursorCount;
}

// Only remembers the handle; SDL's cursor stays as it is.
HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = g_Cursor;
    g_Cursor = cursor;
    return previous;
}

HCURSOR LoadArrowCursor() { return &g_ArrowCursorToken; }

void SetMessageWaitHook(MessageWaitHook hook, void* context) {
    g_WaitHook = hook;
    g_WaitHookContext = context;
}

void SetMessageBoxHeadless(bool headless) { g_MessageBoxHeadless = headless; }
// The pointer holds only until the next message box or clear changes the string.
const char* GetLastMessageBoxText() { return g_LastMessageBox.c_str(); }
void ClearLastMessageBoxText() { g_LastMessageBox.clear(); }

int MessageBoxA(HWND window, const char* text, const char* caption, UINT type) {
    // Recorded before the mode is checked, so the text can be read back however the box was shown.
    g_LastMessageBox = text ? text : "";
    const char* title = caption ? caption : "Gravonne";
    if (g_MessageBoxHeadless) {
        fprintf(stderr, "MESSAGE BOX: %s: %s\n", title, g_LastMessageBox.c_str());
        return IDOK;
    }
    Uint32 flags = (type & MB_ICONERROR) ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
    SDL_Window* parent = IsLive(window) ? window->sdl : nullptr;
    if (!g_VideoUp || SDL_ShowSimpleMessageBox(flags, title, g_LastMessageBox.c_str(), parent) != 0) {
        fprintf(stderr, "%s: %s\n", title, g_LastMessageBox.c_str());
    }
    return IDOK;
}

HDC GetDC(HWND window) {
    if (window == &g_Desktop || IsLive(window)) {
        return &g_DesktopDcToken;
    }
    return nullptr;
}

int ReleaseDC(HWND, HDC) { return 1; }

// Answers only BITSPIXEL and gives 0 for other queries. The override comes first, so it works
// without a display; 32 is assumed when the mode cannot be read.
int GetDeviceCaps(HDC dc, int index) {
    if (!dc || index != BITSPIXEL) {
        return 0;
    }
    if (g_DesktopDepthOverride > 0) {
        return g_DesktopDepthOverride;
    }
    SDL_DisplayMode mode;
    if (!g_VideoUp || SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return 32;
    }
    // Counts the bits in use, not the storage size: a format with 8 bits each for red, green and
    // blue in a 4-byte pixel gives 24.
    int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    return bits > 0 ? bits : 32;
}

void SetDesktopBitsPerPixelOverride(int bitsPerPixel) { g_DesktopDepthOverride = bitsPerPixel; }

// Has no effect before the video is up, so it belongs after the window's creation.
void DisableScreenSaver() {
    if (g_VideoUp) {
        SDL_DisableScreenSaver();
    }
}

