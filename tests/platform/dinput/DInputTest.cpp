// The DirectInput stand-in: key codes from SDL scancodes, the mouse, joysticks with
// their range and dead zone, the background, stable instance GUIDs and force feedback
// through a virtual joystick's rumble.
#include "Headless.h"
#include "TestWindow.h"
#include "VirtualPad.h"
#include "platform/dinput/DInputTestHooks.h"
#include "platform/dinput/dinput.h"
#include "platform/win32/Time.h"
#include "platform/win32/WindowSDL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace d_input_test {

namespace {

// Time in nanoseconds handed out by FakeNow. It stands still unless a test adds to it, so effect
// durations can be checked exactly without waiting.
uint64_t g_FakeNs = 1'000'000'000ull;
uint64_t FakeNow() { return g_FakeNs; }

// Owns one DirectInput object per test and every device opened through Open. Helpers use EXPECT,
// so a failed call is recorded and the test goes on. Test bodies must check the returned device
// for null before using it.
class DInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before anything is enumerated, because the tests expect exact pad counts and a
        // physical joystick on the machine would change them.
        DInputSetVirtualJoysticksOnly(true);
        void* object = nullptr;
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8, &object, nullptr), DI_OK);
        di = static_cast<IDirectInput8*>(object);
    }
    // Runs after the test body has returned, so a VirtualPad local to the test is already
    // destroyed when its device is released here. It also runs when an assertion in SetUp fails,
    // hence the null check on di.
    void TearDown() override {
        for (IDirectInputDevice8* d : devices) {
            d->Release();
        }
        if (di) {
            di->Release();
        }
        DInputSetVirtualJoysticksOnly(false);
    }

    // Takes a device through the order DirectInput needs: data format and cooperative level first,
    // then Acquire. The fixture keeps the reference and releases it in TearDown, so callers must
    // not release the device themselves.
    IDirectInputDevice8* Open(const GUID& guid, const DIDATAFORMAT* format, DWORD cooperation, HWND window = nullptr) {
        IDirectInputDevice8* device = nullptr;
        EXPECT_EQ(di->CreateDevice(guid, &device, nullptr), DI_OK);
        if (!device) {
            return nullptr;
        }
        devices.push_back(device);
        EXPECT_EQ(device->SetDataFormat(format), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(window, cooperation), DI_OK);
        EXPECT_EQ(device->Acquire(), DI_OK);
        return device;
    }

    // The instance GUIDs of the game controllers, in enumeration order.
    std::vector<GUID> Pads() {
        std::vector<GUID> out;
        // The callback is a plain function pointer and its lambda cannot capture, so the output
        // vector travels through the context argument.
        di->EnumDevices(
            DI8DEVCLASS_GAMECTRL,
            [](const DIDEVICEINSTANCE* d, void* context) -> BOOL {
                static_cast<std::vector<GUID>*>(context)->push_back(d->guidInstance);
                return DIENUM_CONTINUE;
            },
            &out, DIEDFL_ATTACHEDONLY);
        return out;
    }

    // A pad opened with DirectInput's range of -10000..10000 and a dead zone of 2500.
    IDirectInputDevice8* OpenPad(const GUID& guid) {
        IDirectInputDevice8* pad = Open(guid, &c_dfDIJoystick, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
        if (!pad) {
            return nullptr;
        }
        // DIPH_DEVICE with object 0 addresses the whole device, so one call sets the range of
        // every axis. Open has already acquired the pad, so these calls also require SetProperty
        // to accept an acquired device.
        DIPROPRANGE range{{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, -10000, 10000};
        EXPECT_EQ(pad->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
        // The dead zone is in units of 1/10000 of the travel from the centre, so 2500 is 25 %.
        DIPROPDWORD dead{{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 2500};
        EXPECT_EQ(pad->SetProperty(DIPROP_DEADZONE, &dead.diph), DI_OK);
        return pad;
    }

    static DIJOYSTATE Read(IDirectInputDevice8* pad) {
        DIJOYSTATE s;
        // Filled with a pattern rather than zeros, so that a field GetDeviceState leaves unwritten
        // shows up as a wrong value instead of passing for a released button or a centred axis.
        memset(&s, 0x55, sizeof(s));
        EXPECT_EQ(pad->Poll(), DI_OK);
        EXPECT_EQ(pad->GetDeviceState(sizeof(s), &s), DI_OK);
        return s;
    }

    // Returns the indices of all pressed keys in ascending order. The index into the 256-byte
    // state is the DirectInput key code, and the high bit of the byte means pressed.
    static std::vector<int> KeysDown(IDirectInputDevice8* keyboard) {
        uint8_t keys[256];
        memset(keys, 0x55, sizeof(keys));
        EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
        std::vector<int> down;
        for (int i = 0; i < 256; ++i) {
            if (keys[i] & 0x80) {
                down.push_back(i);
            }
            // A byte the call did not write would still be 0x55. Its high bit is clear, so the
            // test above would take it for a released key; this check catches it.
            EXPECT_TRUE(keys[i] == 0 || keys[i] == 0x80) << i;
        }
        return down;
    }

    IDirectInput8* di = nullptr;
    std::vector<IDirectInputDevice8*> devices;
};

} // namespace

TEST_F(DInputTest, KeysReadTheirDirectInputCodes) {
    IDirectInputDevice8* keyboard = Open(GUID_SysKeyboard, &c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_NE(keyboard, nullptr);
    // Scan codes of the keyboard (0x80 added for the extended keys).
    const struct {
        // Each pair gives SDL's scancode and the index expected in the keyboard state. For example
        // Return is 28, and the extended Enter on the keypad is 28 + 128 = 156.
        SDL_Scancode scancode;
        int code;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},      {SDL_SCANCODE_1, 2},        {SDL_SCANCODE_0, 11},        {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_LCTRL, 29},      {SDL_SCANCODE_A, 30},       {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_SPACE, 57},
        {SDL_SCANCODE_F1, 59},         {SDL_SCANCODE_F10, 68},     {SDL_SCANCODE_KP_7, 71},     {SDL_SCANCODE_KP_PERIOD, 83},
        {SDL_SCANCODE_F11, 87},        {SDL_SCANCODE_F12, 88},     {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_RALT, 184},   {SDL_SCANCODE_PAUSE, 197},   {SDL_SCANCODE_HOME, 199},
        {SDL_SCANCODE_UP, 200},        {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_LEFT, 203},    {SDL_SCANCODE_RIGHT, 205},
        {SDL_SCANCODE_END, 207},       {SDL_SCANCODE_DOWN, 208},   {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_INSERT, 210},
        {SDL_SCANCODE_DELETE, 211},
    };
    for (const auto& c : cases) {
        PushKey(c.scancode, true);
        // Comparing with a one-element list proves both that the key sets its own code and that it
        // sets no other.
        EXPECT_EQ(KeysDown(keyboard), std::vector<int>{c.code}) << SDL_GetScancodeName(c.scancode);
        PushKey(c.scancode, false);
        EXPECT_TRUE(KeysDown(keyboard).empty()) << SDL_GetScancodeName(c.scancode);
    }
    // Keys outside the table change nothing.
    PushKey(SDL_SCANCODE_AC_BACK, true);
    PushKey(SDL_SCANCODE_UNKNOWN, true);
    // Lies past the end of SDL's scancode range, so a lookup without a bounds check would read
    // outside its table.
    PushKey(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 5), true);
    EXPECT_TRUE(KeysDown(keyboard).empty());

    // Each key object carries its code and SDL's name.
    std::vector<std::pair<DWORD, std::string>> objects;
    keyboard->EnumObjects(
        [](const DIDEVICEOBJECTINSTANCE* o, void* context) -> BOOL {
            // With the keyboard format, dwOfs is the key's byte offset in the state, which is the
            // same number as its code.
            static_cast<std::vector<std::pair<DWORD, std::string>>*>(context)->emplace_back(o->dwOfs, o->tszName);
            return DIENUM_CONTINUE;
        },
        &objects, DIDFT_ALL);
    std::string returnName, padEnterName;
    for (const auto& o : objects) {
        if (o.first == 28) {
            returnName = o.second;
        }
        if (o.first == 156) {
            padEnterName = o.second;
        }
    }
    EXPECT_EQ(returnName, "Return");
    EXPECT_EQ(padEnterName, "Keypad Enter");
}

// Buttons are read as levels that last until release, while motion and wheel are sums that a read
// returns and then resets to zero.
TEST_F(DInputTest, MouseButtonsComeInDirectInputOrderAndMotionIsSummedBetweenReads) {
    IDirectInputDevice8* mouse = Open(GUID_SysMouse, &c_dfDIMouse2, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_NE(mouse, nullptr);
    DIMOUSESTATE2 s;
    EXPECT_EQ(mouse->GetDeviceState(sizeof(s), &s), DI_OK); // whatever came before
    const struct {
        uint8_t sdl;
        int index;
    } buttons[] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2}, {SDL_BUTTON_X1, 3},
                   {SDL_BUTTON_X2, 4}};
    for (const auto& b : buttons) {
        PushMouseButton(b.sdl, true);
        ASSERT_EQ(mouse->GetDeviceState(sizeof(s), &s), DI_OK);
        for (int i = 0; i < 8; ++i) {
            // All eight slots are checked, so a button landing in a second slot fails. The release
            // at the end of each round has no read of its own: the next round finds that slot
            // cleared, and the check of all buttons further down covers the last one.
            EXPECT_EQ(s.rgbButtons[i], i == b.index ? 0x80 : 0) << int(b.sdl) << " " << i;
        }
        PushMouseButton(b.sdl, false);
    }
    PushMouseButton(7, true); // no such button in DirectInput's layout
    PushMouseMotion(3, -2);
    PushMouseMotion(4, 0);
    PushMouseWheel(1);
    // The second argument marks the wheel direction as flipped, so two notches count as -2. At 120
    // units a notch the sum is 120 - 240 = -120.
    PushMouseWheel(2, true);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(s), &s), DI_OK);
    EXPECT_EQ(s.lX, 7);
    EXPECT_EQ(s.lY, -2);
    EXPECT_EQ(s.lZ, 120 - 240);
    for (BYTE b : s.rgbButtons) {
        EXPECT_EQ(b, 0);
    }
    ASSERT_EQ(mouse->GetDeviceState(sizeof(s), &s), DI_OK);
    EXPECT_EQ(s.lX, 0) << "the motion was taken by the last read";
    EXPECT_EQ(s.lZ, 0);
    // A buffer size that does not match the data format is refused, even when it is short by a
    // single byte.
    EXPECT_EQ(mouse->GetDeviceState(sizeof(s) - 1, &s), DIERR_INVALIDPARAM);
}

TEST_F(DInputTest, JoystickAxesButtonsAndHatsInTheStandardLayout) {
    VirtualPad pad;
    const std::vector<GUID> pads = Pads();
    ASSERT_EQ(pads.size(), 1u);
    IDirectInputDevice8* device = OpenPad(pads[0]);
    ASSERT_NE(device, nullptr);
    // DirectInput's dead zone: the inner 25 % of each half reads the centre, the rest
    // of the travel is spread over 0..10000.
    const struct {
        // Worked example: 20479 of 32767 is about 6250 of 10000. Taking off the dead zone leaves
        // 3750 of the remaining 7500, which is half the travel, so 5000 is expected. 8191 is just
        // under 25 % and reads 0.
        int16_t raw;
        LONG expected;
    } travel[] = {{0, 0},         {8191, 0},       {-8191, 0},     {32767, 10000}, {-32768, -10000},
                  {20479, 5000},  {-20479, -5000}, {15564, 3000},  {-15564, -3000}};
    for (int axis = 0; axis < 8; ++axis) {
        for (const auto& t : travel) {
            pad.setAxis(axis, t.raw);
            const DIJOYSTATE s = Read(device);
            // Listed in the order of the pad's axis numbers, so index 3 is lRx and index 6 the
            // first slider.
            const LONG values[8] = {s.lX, s.lY, s.lZ, s.lRx, s.lRy, s.lRz, s.rglSlider[0], s.rglSlider[1]};
            for (int other = 0; other < 8; ++other) {
                EXPECT_EQ(values[other], other == axis ? t.expected : 0) << "axis " << axis << " raw " << t.raw;
            }
        }
        // Centres the axis again, because the next round expects every axis but its own to read 0.
        pad.setAxis(axis, 0);
    }
    pad.setButton(0, true);
    pad.setButton(31, true);
    pad.setHat(0, SDL_HAT_RIGHTUP);
    pad.setHat(3, SDL_HAT_LEFT);
    DIJOYSTATE s = Read(device);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(s.rgbButtons[i], i == 0 || i == 31 ? 0x80 : 0) << i;
    }
    // Hats read in hundredths of a degree clockwise from up: up-right is 45 degrees or 4500, left
    // is 270 degrees or 27000, and a centred hat is 0xFFFFFFFF.
    EXPECT_EQ(s.rgdwPOV[0], 4500u);
    EXPECT_EQ(s.rgdwPOV[1], 0xFFFFFFFFu);
    EXPECT_EQ(s.rgdwPOV[3], 27000u);
    pad.setButton(0, false);
    pad.setHat(0, SDL_HAT_CENTERED);
    // This reading, with button 31 and hat 3 still held, is the baseline for the comparison after
    // the ignored events.
    s = Read(device);
    EXPECT_EQ(s.rgbButtons[0], 0);
    EXPECT_EQ(s.rgdwPOV[0], 0xFFFFFFFFu);

    // Events beyond the standard layout are ignored: axes from 8, buttons from 32, hats from 4.
    SDL_Event e;
    memset(&e, 0, sizeof(e));
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.which = pad.id();
    e.jaxis.axis = 8;
    e.jaxis.value = 32767;
    SDL_PushEvent(&e);
    e.type = SDL_JOYBUTTONDOWN;
    e.jbutton.which = pad.id();
    e.jbutton.button = 32;
    e.jbutton.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    e.type = SDL_JOYHATMOTION;
    e.jhat.which = pad.id();
    e.jhat.hat = 4;
    e.jhat.value = SDL_HAT_UP;
    SDL_PushEvent(&e);
    const DIJOYSTATE after = Read(device);
    // Comparing the whole structure shows that an index past the end did not spill into a
    // neighbouring field, such as button 32 into the bytes after rgbButtons or hat 4 into the
    // buttons.
    EXPECT_EQ(memcmp(&after, &s, sizeof(s)), 0);
    // Pushed events inside the layout count like the device's own.
    e.type = SDL_JOYAXISMOTION;
    // The pad's id needs no new assignment: SDL_Event is a union, and SDL's joystick events keep
    // `which` at the same offset.
    e.jaxis.axis = 1;
    e.jaxis.value = -32768;
    SDL_PushEvent(&e);
    EXPECT_EQ(Read(device).lY, -10000);
}

// Walks one window through focus loss, focus gain, minimizing and restoring. Keyboard and mouse
// are driven by pushed events and the pad by its own state, which is why they differ once the
// window comes back.
TEST_F(DInputTest, EveryDeviceReadsReleasedWhileTheWindowIsInTheBackground) {
    HWND window = TestWindow();
    ASSERT_NE(window, nullptr);
    const uint32_t id = SDL_GetWindowID(Win32GetSDLWindow(window));
    VirtualPad pad;
    IDirectInputDevice8* keyboard =
        Open(GUID_SysKeyboard, &c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, window);
    IDirectInputDevice8* mouse = Open(GUID_SysMouse, &c_dfDIMouse2, DISCL_EXCLUSIVE | DISCL_FOREGROUND, window);
    IDirectInputDevice8* device = OpenPad(Pads().at(0));
    ASSERT_TRUE(keyboard && mouse && device);
    ASSERT_TRUE(DInputIsForeground());
    EXPECT_TRUE(DInputRelativeMouseRequested()) << "an exclusive mouse asks for relative mode while active";

    PushKey(SDL_SCANCODE_W, true);
    pad.setButton(2, true);
    pad.setAxis(0, 32767);
    EXPECT_EQ(Read(device).rgbButtons[2], 0x80);
    // Focus events carry a window id, and one for a different window must not put the devices in
    // the background.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, id + 1000); // another window
    EXPECT_TRUE(DInputIsForeground());
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, id);
    EXPECT_FALSE(DInputIsForeground());
    // Acquiring in the background must not bring the request for relative mode back.
    mouse->Acquire();
    EXPECT_FALSE(DInputRelativeMouseRequested());

    PushKey(SDL_SCANCODE_S, true);
    PushMouseMotion(5, 5);
    PushMouseButton(SDL_BUTTON_LEFT, true);
    // Covers W, pressed before the focus went, as well as S, pressed while it was away.
    EXPECT_TRUE(KeysDown(keyboard).empty());
    DIMOUSESTATE2 m;
    ASSERT_EQ(mouse->GetDeviceState(sizeof(m), &m), DI_OK);
    EXPECT_EQ(m.lX, 0);
    EXPECT_EQ(m.rgbButtons[0], 0);
    DIJOYSTATE s = Read(device);
    EXPECT_EQ(s.lX, 0);
    EXPECT_EQ(s.rgbButtons[2], 0);
    EXPECT_EQ(s.rgdwPOV[0], 0xFFFFFFFFu);

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, id);
    EXPECT_TRUE(DInputIsForeground());
    // The keys held when the window went are let go; the pad reads as it is now.
    EXPECT_TRUE(KeysDown(keyboard).empty());
    // The pad was never released, so its held button and full axis must reappear without any new
    // event from it.
    s = Read(device);
    EXPECT_EQ(s.lX, 10000);
    EXPECT_EQ(s.rgbButtons[2], 0x80);
    mouse->Acquire();
    EXPECT_TRUE(DInputRelativeMouseRequested());
    // Minimizing alone counts as going to the background, with no focus event sent beside it.
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED, id);
    EXPECT_FALSE(DInputIsForeground());
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED, id);
    EXPECT_TRUE(DInputIsForeground());
    mouse->Unacquire();
    EXPECT_FALSE(DInputRelativeMouseRequested());
}

TEST_F(DInputTest, InstanceGuidsAreDistinctAndStableAcrossRuns) {
    VirtualPad first, second; // the same product: told apart by their rank
    VirtualPad::Shape other;
    // A different product id makes this a different model, so the set covers both two equal pads
    // and an unequal one.
    other.product = 0x0202;
    VirtualPad third(other);
    const std::vector<GUID> pads = Pads();
    ASSERT_EQ(pads.size(), 3u);
    const GUID zero{};
    for (size_t i = 0; i < pads.size(); ++i) {
        EXPECT_FALSE(pads[i] == zero || pads[i] == GUID_SysKeyboard || pads[i] == GUID_SysMouse);
        for (size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(pads[i] == pads[j]) << i << " " << j;
        }
    }
    // A new DirectInput object (a new run) finds the same GUIDs and opens the devices by them.
    di->Release();
    // Cleared at once, so that TearDown does not release the old object a second time if the
    // creation below fails.
    di = nullptr;
    void* object = nullptr;
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8, &object, nullptr), DI_OK);
    di = static_cast<IDirectInput8*>(object);
    const std::vector<GUID> again = Pads();
    ASSERT_EQ(again.size(), 3u);
    for (size_t i = 0; i < pads.size(); ++i) {
        EXPECT_TRUE(again[i] == pads[i]) << i;
    }
    IDirectInputDevice8* device = OpenPad(again[1]);
    ASSERT_NE(device, nullptr);
    // Pressing the button on the second pad only shows that the GUID selects that very pad and not
    // its twin of the same product.
    second.setButton(4, true);
    EXPECT_EQ(Read(device).rgbButtons[4], 0x80) << "the GUID opened the second pad";
    DIDEVICEINSTANCE info;
    memset(&info, 0, sizeof(info));
    info.dwSize = sizeof(info);
    ASSERT_EQ(device->GetDeviceInfo(&info), DI_OK);
    EXPECT_TRUE(info.guidInstance == again[1]);
    EXPECT_STREQ(info.tszProductName, "Test pad");

    IDirectInputDevice8* missing = nullptr;
    GUID unknown = again[0];
    // Changing one bit gives a GUID that belongs to no device, while the rest still looks like a
    // pad's.
    unknown.Data1 ^= 1;
    EXPECT_EQ(di->CreateDevice(unknown, &missing, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(missing, nullptr);
}

TEST_F(DInputTest, EffectsPlayOnTheRumbleMotorsOfAPadWithoutHaptics) {
    // Installed before any effect exists, so that start and end times are both measured on the
    // fake clock.
    SetFakeClock(FakeNow);
    VirtualPad pad;
    VirtualPad::Shape still;
    still.rumble = false;
    still.product = 0x0303;
    VirtualPad plain(still);
    const std::vector<GUID> pads = Pads();
    ASSERT_EQ(pads.size(), 2u);
    IDirectInputDevice8* device = OpenPad(pads[0]);
    IDirectInputDevice8* noRumble = OpenPad(pads[1]);
    ASSERT_TRUE(device && noRumble);

    // Collects the offsets of the axes flagged as force feedback actuators. A pad with rumble
    // reports X and Y, a pad without reports none.
    auto actuators = [](IDirectInputDevice8* d) {
        std::vector<DWORD> offsets;
        d->EnumObjects(
            [](const DIDEVICEOBJECTINSTANCE* o, void* context) -> BOOL {
                if (o->dwFlags & DIDOI_FFACTUATOR) {
                    static_cast<std::vector<DWORD>*>(context)->push_back(o->dwOfs);
                }
                return DIENUM_CONTINUE;
            },
            &offsets, DIDFT_AXIS);
        return offsets;
    };
    EXPECT_EQ(actuators(device), (std::vector<DWORD>{DIJOFS_X, DIJOFS_Y}));
    EXPECT_TRUE(actuators(noRumble).empty());

    DWORD axes[2] = {DIJOFS_X, DIJOFS_Y};
    // The effect description stores pointers to these arrays and to the force parameters, so
    // changing them later changes what the next SetParameters call reads. They must outlive every
    // use of the description.
    LONG direction[2] = {0, 0};
    DICONSTANTFORCE constant{0};
    DIEFFECT effect;
    memset(&effect, 0, sizeof(effect));
    effect.dwSize = sizeof(effect);
    effect.dwFlags = DIEFF_CARTESIAN | DIEFF_OBJECTOFFSETS;
    // Durations are in microseconds, so this is 40 ms. The gain of 10000 is full strength.
    effect.dwDuration = 40000;
    effect.dwGain = 10000;
    effect.dwTriggerButton = DIEB_NOTRIGGER;
    effect.cAxes = 2;
    effect.rgdwAxes = axes;
    effect.rglDirection = direction;
    effect.cbTypeSpecificParams = sizeof(constant);
    effect.lpvTypeSpecificParams = &constant;
    IDirectInputEffect* force = nullptr;
    IDirectInputEffect* none = nullptr;
    EXPECT_EQ(noRumble->CreateEffect(GUID_ConstantForce, &effect, &none, nullptr), DIERR_UNSUPPORTED);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(device->CreateEffect(GUID_ConstantForce, &effect, &force, nullptr), DI_OK);
    EXPECT_TRUE(pad.rumbles.empty()) << "creating an effect plays nothing";

    // Half strength for 40 ms on the low-frequency motor.
    constant.lMagnitude = 5000;
    direction[0] = 30;
    // The flags name only the direction and the magnitude as changed, so the duration stays as
    // given at creation. DIEP_START plays the effect in the same call.
    ASSERT_EQ(force->SetParameters(&effect, DIEP_DIRECTION | DIEP_TYPESPECIFICPARAMS | DIEP_START), DI_OK);
    ASSERT_EQ(pad.rumbles.size(), 1u);
    // A magnitude of 5000 out of 10000 is half of the motor's 65535, rounded up to 32768.
    EXPECT_EQ(pad.rumbles[0].low, 32768);
    EXPECT_EQ(pad.rumbles[0].high, 0);
    DWORD status = 0;
    force->GetEffectStatus(&status);
    EXPECT_EQ(status, DIEGES_PLAYING);
    // One millisecond past the 40 ms duration. The status is worked out from the clock, so no
    // event or update call is needed in between.
    g_FakeNs += 41'000'000ull;
    force->GetEffectStatus(&status);
    EXPECT_EQ(status, 0u) << "40 ms later it has ended";

    // A triangle of full strength on the other motor; stopping it silences the pad.
    DIPERIODIC periodic{10000, 0, 9000, 40000};
    effect.dwDuration = 1000000;
    effect.cbTypeSpecificParams = sizeof(periodic);
    effect.lpvTypeSpecificParams = &periodic;
    IDirectInputEffect* rumble = nullptr;
    ASSERT_EQ(device->CreateEffect(GUID_Triangle, &effect, &rumble, nullptr), DI_OK);
    ASSERT_EQ(rumble->Start(1, 0), DI_OK);
    // Second entry in the log: the constant force running out added none. The direction is
    // unchanged from that force, yet the other motor turns, so the kind of effect decides the
    // motor here.
    ASSERT_EQ(pad.rumbles.size(), 2u);
    EXPECT_EQ(pad.rumbles[1].low, 0);
    EXPECT_EQ(pad.rumbles[1].high, 65535);
    int created = 0;
    device->EnumCreatedEffectObjects(
        [](IDirectInputEffect*, void* context) -> BOOL {
            ++*static_cast<int*>(context);
            return DIENUM_CONTINUE;
        },
        &created, 0);
    // The constant force has finished playing but still counts, since an effect belongs to the
    // device until it is released.
    EXPECT_EQ(created, 2);
    ASSERT_EQ(rumble->Stop(), DI_OK);
    // Stopping is a rumble call of its own with both motors at zero, and it comes long before the
    // effect's one second is over.
    ASSERT_EQ(pad.rumbles.size(), 3u);
    EXPECT_EQ(pad.rumbles[2].low, 0);
    EXPECT_EQ(pad.rumbles[2].high, 0);
    rumble->Release();
    force->Release();
    EXPECT_EQ(device->EnumEffectsInFile("effects.ffe", nullptr, nullptr, 0), DIERR_UNSUPPORTED);
    SetFakeClock(nullptr);
}

TEST_F(DInputTest, OnlyAFailedEventSubsystemFailsCreation) {
    DInputSetFailCreate(true);
    // Starts as a non-null value, so the check below proves that a failed creation clears the
    // pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_NE(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8, &object, nullptr), DI_OK);
    EXPECT_EQ(object, nullptr);
    // Switched off before the next call, so that only the older version number can be the reason
    // for that failure.
    DInputSetFailCreate(false);
    EXPECT_NE(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8, &object, nullptr), DI_OK);
}

} // namespace d_input_test
