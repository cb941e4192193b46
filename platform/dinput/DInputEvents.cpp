// The event watch: every SDL event passes here when it is pushed, and the live state
// of the keyboard, the mouse, the watched joysticks and the window's focus follows it.
#include "platform/dinput/DInputInternal.h"
#include "platform/dinput/DInputTestHooks.h"

#include "core/DebugPrint.h"
#include "platform/win32/LeakCheck.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace dinput {

namespace {
// Keeps the live state of keyboard, mouse and joysticks by listening to SDL events, and lets the
// devices read it. Hub::Start brings up SDL's subsystems, clears the state and installs the watch;
// OnEvent then changes the state under m_Lock, and the copy and take methods read it under the
// same lock. While the window is in the background those reads give released input. The functions
// after the Hub derive a joystick's instance GUID and filter enumeration, and the last ones set or
// read the state for tests, including these two flags.
bool g_FailCreate = false;
bool g_VirtualOnly = false;

// Mouse buttons in DirectInput's order: left, right, middle, then the two side buttons.
int MouseButtonIndex(uint8_t sdlButton) {
    // SDL numbers the middle button before the right one, so the order is mapped by hand. Other
    // buttons give -1, which OnEvent skips.
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
    }
}

// The sums are kept in 64 bits and cut only here, so a long gap between reads saturates instead of
// wrapping.
LONG Clamp32(int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

void ReleasedJoystick(JoystickLive* out) {
    memset(out, 0, sizeof(*out));
    for (uint8_t& h : out->hats) {
        h = SDL_HAT_CENTERED;
    }
}
} // namespace

Hub& Hub::Get() {
    static Hub hub;
    return hub;
}

// Each Start that returns true needs one Stop. Only the first does the work; later ones just raise
// the count.
bool Hub::Start() {
    // Checked before the count, so a forced failure also holds while the hub is already running,
    // and the count stays as it was.
    if (g_FailCreate) {
        DebugPrint("DirectInput: the event subsystem is not available (test)\n");
        return false;
    }
    if (m_Starts > 0) {
        ++m_Starts;
        return true;
    }
    {
        ScopedLeakCheckOff systemLibraries;
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
            DebugPrint("DirectInput: SDL's event subsystem did not start: %s\n", SDL_GetError());
            return false;
        }
        // The game decides itself what a window in the background reads; SDL must not
        // drop joystick events for it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // Neither a joystick nor a haptic failure fails Start. The flags record what came up, and
        // Stop quits only those subsystems.
        m_Joysticks = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        if (m_Joysticks) {
            SDL_JoystickEventState(SDL_ENABLE);
        }
        m_Haptic = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    }
    // Logged at the first start only, not again when the hub is stopped and restarted.
    if (!m_SubsystemsTried) {
        m_SubsystemsTried = true;
        if (!m_Joysticks) {
            DebugPrint("DirectInput: no game controller support (%s); keyboard and mouse only\n", SDL_GetError());
        } else if (!m_Haptic) {
            DebugPrint("DirectInput: no haptic support (%s); force feedback through rumble only\n", SDL_GetError());
        }
    }
    {
        // Clears whatever an earlier run left, before the watch is added, so that no new event is
        // wiped out. Window id 0 accepts focus events from every window.
        std::lock_guard<std::mutex> lock(m_Lock);
        ReleaseAllLocked();
        m_Foreground = true;
        m_WindowId = 0;
        for (Watched& w : m_Watched) {
            w.used = false;
        }
    }
    m_RelativeOn = false;
    SDL_AddEventWatch(&Hub::Watch, this);
    m_Starts = 1;
    return true;
}

void Hub::Stop() {
    // A Stop without a matching Start is ignored, so the count does not go below 0.
    if (m_Starts <= 0) {
        return;
    }
    if (--m_Starts > 0) {
        return;
    }
    // Relative mode is given up while SDL is still running, and the watch goes before the
    // subsystems that feed it.
    SetRelativeMouse(false);
    SDL_DelEventWatch(&Hub::Watch, this);
    if (m_Haptic) {
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
        m_Haptic = false;
    }
    if (m_Joysticks) {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        m_Joysticks = false;
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Leaves m_Foreground as it is; the next focus event of the new window changes it.
void Hub::SetWindow(uint32_t sdlWindowId) {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_WindowId = sdlWindowId;
}

bool Hub::IsForeground() {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Foreground;
}

// The caller must hold m_Lock, which is not recursive. Joysticks are left out: their state goes on
// being followed in the background and CopyJoystick hides it.
void Hub::ReleaseAllLocked() {
    memset(m_Keys, 0, sizeof(m_Keys));
    memset(m_MouseButtons, 0, sizeof(m_MouseButtons));
    m_MouseX = m_MouseY = m_Wheel = 0;
}

// SDL calls back through a plain function pointer, so the hub travels as the context. SDL ignores
// the result of an event watch.
int Hub::Watch(void* context, SDL_Event* event) {
    static_cast<Hub*>(context)->OnEvent(*event);
    return 0;
}

// The caller must hold m_Lock, and the pointer may be used only while it does, since the slot can
// be freed and reused afterwards.
JoystickLive* Hub::FindLocked(SDL_JoystickID id) {
    for (Watched& w : m_Watched) {
        if (w.used && w.id == id) {
            return &w.live;
        }
    }
    return nullptr;
}

void Hub::OnEvent(const SDL_Event& e) {
    // Held for the whole event, so nothing called from here may take the lock again.
    std::lock_guard<std::mutex> lock(m_Lock);
    switch (e.type) {
    case SDL_WINDOWEVENT:
        // With a window set, focus changes of other windows are ignored. The input events below
        // are not filtered by window.
        if (m_WindowId != 0 && e.window.windowID != m_WindowId) {
            break;
        }
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED: m_Foreground = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            // Keys and buttons held when the window goes are let go, so that none is
            // left down when it comes back.
            m_Foreground = false;
            ReleaseAllLocked();
            break;
        default: break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int code = KeyCodeFromScancode(e.key.keysym.scancode);
        // A press counts only in the foreground, but a release counts everywhere, so a key let go
        // in the background cannot stay down. The mouse buttons below follow the same rule.
        if (code < 0 || (e.type == SDL_KEYDOWN && !m_Foreground)) {
            break;
        }
        m_Keys[code] = e.type == SDL_KEYDOWN ? 0x80 : 0;
        break;
    }
    case SDL_MOUSEMOTION:
        if (m_Foreground) {
            m_MouseX += e.motion.xrel;
            m_MouseY += e.motion.yrel;
        }
        break;
    case SDL_MOUSEWHEEL:
        if (m_Foreground) {
            // A flipped wheel reports reversed values, so negating y gives the physical direction
            // back: -1 flipped becomes one notch, or 120.
            const int64_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            m_Wheel += notches * 120;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int index = MouseButtonIndex(e.button.button);
        if (index < 0 || (e.type == SDL_MOUSEBUTTONDOWN && !m_Foreground)) {
            break;
        }
        m_MouseButtons[index] = e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
        break;
    }
    case SDL_JOYAXISMOTION:
        // The index comes from the device and may exceed the standard layout; such axes, and
        // likewise buttons and hats, are dropped before the arrays are written.
        if (e.jaxis.axis < JOY_AXES) {
            if (JoystickLive* live = FindLocked(e.jaxis.which)) {
                live->axes[e.jaxis.axis] = e.jaxis.value;
            }
        }
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (e.jbutton.button < JOY_BUTTONS) {
            if (JoystickLive* live = FindLocked(e.jbutton.which)) {
                live->buttons[e.jbutton.button] = e.type == SDL_JOYBUTTONDOWN ? 1 : 0;
            }
        }
        break;
    case SDL_JOYHATMOTION:
        if (e.jhat.hat < JOY_HATS) {
            if (JoystickLive* live = FindLocked(e.jhat.which)) {
                live->hats[e.jhat.hat] = e.jhat.value;
            }
        }
        break;
    default: break;
    }
}

void Hub::CopyKeyboard(uint8_t out[KEY_COUNT]) {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Foreground) {
        memcpy(out, m_Keys, KEY_COUNT);
    } else {
        memset(out, 0, KEY_COUNT);
    }
}

// Reading empties the sums: motions of 5 and -2 give 3, and the next read gives 0 if nothing
// moved. A second reader would therefore miss motion the first one took.
void Hub::TakeMouse(DIMOUSESTATE2* out) {
    std::lock_guard<std::mutex> lock(m_Lock);
    memset(out, 0, sizeof(*out));
    if (m_Foreground) {
        out->lX = Clamp32(m_MouseX);
        out->lY = Clamp32(m_MouseY);
        out->lZ = Clamp32(m_Wheel);
        memcpy(out->rgbButtons, m_MouseButtons, sizeof(out->rgbButtons));
    }
    // Cleared in the background as well, so no old motion appears when the window returns. Buttons
    // are states, not sums, and stay.
    m_MouseX = m_MouseY = m_Wheel = 0;
}

void Hub::WatchJoystick(SDL_JoystickID id, const JoystickLive& initial) {
    std::lock_guard<std::mutex> lock(m_Lock);
    // A joystick already followed gets its state replaced in place, so an id does not take two
    // slots.
    if (JoystickLive* live = FindLocked(id)) {
        *live = initial;
        return;
    }
    for (Watched& w : m_Watched) {
        if (!w.used) {
            w.used = true;
            w.id = id;
            w.live = initial;
            return;
        }
    }
    // With all slots taken the joystick gets no state, and CopyJoystick returns false for it.
    DebugPrint("DirectInput: too many game controllers open; joystick %d is not followed\n", static_cast<int>(id));
}

void Hub::UnwatchJoystick(SDL_JoystickID id) {
    std::lock_guard<std::mutex> lock(m_Lock);
    for (Watched& w : m_Watched) {
        if (w.used && w.id == id) {
            w.used = false;
        }
    }
}

// Returns false and leaves `out` alone when the joystick is not followed. In the background it
// succeeds with centred axes and released buttons.
bool Hub::CopyJoystick(SDL_JoystickID id, JoystickLive* out) {
    std::lock_guard<std::mutex> lock(m_Lock);
    const JoystickLive* live = FindLocked(id);
    if (!live) {
        return false;
    }
    if (m_Foreground) {
        *out = *live;
    } else {
        ReleasedJoystick(out);
    }
    return true;
}

void Hub::SetRelativeMouse(bool wanted) {
    // IsForeground takes the lock and lets it go before SDL is called, since SDL may push events
    // during the call and the watch needs the lock. A focus change takes effect here only when
    // this is called again.
    const bool on = wanted && IsForeground() && SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (on == m_RelativeOn) {
        return;
    }
    if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0) {
        m_RelativeOn = on;
        return;
    }
    if (!m_RelativeFailedLogged) {
        m_RelativeFailedLogged = true;
        DebugPrint("DirectInput: no relative mouse mode (%s); the mouse reads plain motion\n", SDL_GetError());
    }
    // Not asked again until the wish changes: the failed state counts as reached.
    m_RelativeOn = on;
}

// Takes an SDL device index, not the instance id that the watch uses.
bool JoystickListed(int index) { return !g_VirtualOnly || SDL_JoystickIsVirtual(index) == SDL_TRUE; }

GUID JoystickInstanceGuid(int index) {
    const SDL_JoystickGUID sdl = SDL_JoystickGetDeviceGUID(index);
    uint32_t rank = 0;
    // Counts the equal GUIDs at lower indexes, which tells identical controllers apart: two of
    // them at indexes 0 and 2 get ranks 0 and 1.
    for (int j = 0; j < index; ++j) {
        const SDL_JoystickGUID other = SDL_JoystickGetDeviceGUID(j);
        if (memcmp(other.data, sdl.data, sizeof(sdl.data)) == 0) {
            ++rank;
        }
    }
    // Two 64-bit FNV-1a hashes of the SDL GUID and the rank, from different bases.
    uint8_t bytes[20];
    memcpy(bytes, sdl.data, 16);
    for (int i = 0; i < 4; ++i) {
        // The rank goes in lowest byte first on every machine; rank 1 adds 01 00 00 00.
        bytes[16 + i] = static_cast<uint8_t>(rank >> (8 * i));
    }
    // The product wraps at 64 bits, as the hash needs. Changing the bases, the multiplier or the
    // byte order would change every joystick's GUID.
    auto fnv = [&](uint64_t h) {
        for (uint8_t b : bytes) {
            h = (h ^ b) * 0x100000001B3ull;
        }
        return h;
    };
    const uint64_t a = fnv(0xCBF29CE484222325ull);
    const uint64_t b = fnv(0x84222325CBF29CE4ull);
    GUID g{};
    // The first hash fills the first three fields, 32, 16 and 16 bits of it, and the second fills
    // the eight bytes of Data4.
    g.Data1 = static_cast<uint32_t>(a);
    g.Data2 = static_cast<uint16_t>(a >> 32);
    g.Data3 = static_cast<uint16_t>(a >> 48);
    for (int i = 0; i < 8; ++i) {
        g.Data4[i] = static_cast<uint8_t>(b >> (8 * i));
    }
    // Never the zero GUID (no device) nor a system device's.
    const GUID zero{};
    if (g == zero || g == GUID_SysKeyboard || g == GUID_SysMouse) {
        // Flipping bits in one byte is enough to differ from the GUID just matched, and gives the
        // same result on each run.
        g.Data4[7] ^= 0x5A;
    }
    return g;
}

} // namespace dinput

// Takes effect at the next Hub::Start; a hub already running is not stopped.
void DInputSetFailCreate(bool fail) { dinput::g_FailCreate = fail; }
void DInputSetVirtualJoysticksOnly(bool only) { dinput::g_VirtualOnly = only; }
bool DInputIsForeground() { return dinput::Hub::Get().IsForeground(); }
bool DInputRelativeMouseRequested() { return dinput::Hub::Get().RelativeMouseRequested(); }
