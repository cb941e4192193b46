#pragma once
// Inside the DirectInput stand-in only: the key table, the event watch that keeps the
// live state of every device, and what devices and effects share.

#include "platform/dinput/dinput.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace dinput {

// The reference count every object of the stand-in shares; it offers no further
// interfaces unless it answers QueryInterface itself.
template <class Interface>
class ComObject : public Interface {
public:
    HRESULT QueryInterface(const IID&, void** object) override {
        if (object) {
            *object = nullptr;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_Refs; }
    ULONG Release() override {
        const ULONG left = --m_Refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }

protected:
    ~ComObject() override = default;

private:
    std::atomic<ULONG> m_Refs{1};
};

// Key codes.
constexpr int KEY_COUNT = 256;
// The DirectInput key code of an SDL scancode; -1 for keys outside the table.
int KeyCodeFromScancode(SDL_Scancode scancode);
// The SDL scancode of a key code; SDL_SCANCODE_UNKNOWN when the table has none.
SDL_Scancode ScancodeFromKeyCode(int code);

// Game-controller limits of the standard joystick layout.
constexpr int JOY_AXES = 8;
constexpr int JOY_BUTTONS = 32;
constexpr int JOY_HATS = 4;
// Game controllers the watch follows at once (every one that has a device object).
constexpr int MAX_WATCHED_JOYSTICKS = 16;

// A game controller's raw state as SDL reports it.
struct JoystickLive {
    int16_t axes[JOY_AXES];
    uint8_t buttons[JOY_BUTTONS];
    uint8_t hats[JOY_HATS]; // SDL_HAT_* bits
};

// The process's one event watch and the live state it keeps. Every member is safe
// to call from any thread; the watch may run on whichever thread pushes an event.
class Hub {
public:
    static Hub& Get();

    // Reference-counted start: the event subsystem (false when it fails), then, once,
    // the joystick and haptic subsystems (logged when missing), and the event watch.
    bool Start();
    void Stop();
    bool JoysticksAvailable() const { return m_Joysticks; }
    bool HapticAvailable() const { return m_Haptic; }

    // The window whose focus decides the foreground (0: any window).
    void SetWindow(uint32_t sdlWindowId);
    bool IsForeground();

    void CopyKeyboard(uint8_t out[KEY_COUNT]);
    // The mouse's buttons and the motion and wheel summed since the last take.
    void TakeMouse(DIMOUSESTATE2* out);

    // Follows a joystick's events from now on, starting from `initial`.
    void WatchJoystick(SDL_JoystickID id, const JoystickLive& initial);
    void UnwatchJoystick(SDL_JoystickID id);
    bool CopyJoystick(SDL_JoystickID id, JoystickLive* out);

    // Relative mouse mode: on while `wanted` and the window is in the foreground.
    void SetRelativeMouse(bool wanted);
    // The mode last asked of SDL (whether or not SDL could provide it).
    bool RelativeMouseRequested() const { return m_RelativeOn; }

private:
    static int Watch(void* context, SDL_Event* event);
    void OnEvent(const SDL_Event& e);
    void ReleaseAllLocked();
    JoystickLive* FindLocked(SDL_JoystickID id);

    std::mutex m_Lock;
    int m_Starts = 0;
    bool m_Joysticks = false;
    bool m_Haptic = false;
    bool m_SubsystemsTried = false;
    uint32_t m_WindowId = 0;
    bool m_Foreground = true;
    uint8_t m_Keys[KEY_COUNT] = {};
    uint8_t m_MouseButtons[8] = {};
    int64_t m_MouseX = 0;
    int64_t m_MouseY = 0;
    int64_t m_Wheel = 0;
    struct Watched {
        bool used;
        SDL_JoystickID id;
        JoystickLive live;
    };
    Watched m_Watched[MAX_WATCHED_JOYSTICKS] = {};
    bool m_RelativeOn = false;
    bool m_RelativeFailedLogged = false;
};

// A stable instance GUID for the joystick of SDL device index `index`.
GUID JoystickInstanceGuid(int index);
// Whether enumeration should offer the joystick of this index (see the test hooks).
bool JoystickListed(int index);

// Force feedback of one opened game controller: SDL's haptic device when it has one,
// else the joystick's rumble. Effects keep a reference to it.
class ForceFeedback {
public:
    ForceFeedback(SDL_Joystick* joystick, bool hapticSubsystem);
    ~ForceFeedback();
    ForceFeedback(const ForceFeedback&) = delete;
    ForceFeedback& operator=(const ForceFeedback&) = delete;

    SDL_Haptic* haptic() const { return m_Haptic; }
    bool supports(unsigned int sdlEffect) const;
    bool hasRumble() const { return m_Rumble; }
    // Axes able to push (force-feedback actuators), at most 2.
    int actuatorAxes() const { return m_Actuators; }

    // The rumble path: the level of one motor (0 low frequency, 1 high frequency,
    // 0..65535) until `endTick`, then the motors are set again.
    void SetMotor(int motor, uint16_t level, uint32_t endTick);
    bool MotorPlaying(int motor, uint32_t now) const;

    // The effects made on this device that are still alive, in order of creation.
    static constexpr int MAX_EFFECTS = 16;
    void AddEffect(IDirectInputEffect* effect);
    void RemoveEffect(IDirectInputEffect* effect);
    int EffectCount() const { return m_EffectCount; }
    IDirectInputEffect* EffectAt(int i) const { return m_Effects[i]; }

private:
    void ApplyMotors(uint32_t now);

    SDL_Joystick* m_Joystick;
    SDL_Haptic* m_Haptic = nullptr;
    unsigned int m_HapticFeatures = 0;
    bool m_Rumble = false;
    int m_Actuators = 0;
    uint16_t m_Level[2] = {};
    uint32_t m_End[2] = {};
    IDirectInputEffect* m_Effects[MAX_EFFECTS] = {};
    int m_EffectCount = 0;
};

// Creates an effect of `kind` on a device's force feedback. The effect holds a
// reference to `owner` (the device) for as long as it lives.
HRESULT CreateEffectObject(IUnknown* owner, ForceFeedback* feedback, const GUID& kind, const DIEFFECT* parameters,
                           IDirectInputEffect** out);

} // namespace dinput
