#pragma once
// The DirectInput 8 interface the input adapter is written against: the system
// keyboard, the system mouse, game controllers, their object enumeration, properties,
// device states and force-feedback effects. Declared here and backed by SDL2 (see
// DInputDevices.cpp).
//
// What the backend makes of it:
// - Keyboard: SDL scancodes turned into DirectInput key codes by a fixed table; key
//   names from SDL. Mouse: buttons in DirectInput's order (0 left, 1 right, 2 middle,
//   3 and 4 the side buttons, 5 to 7 always up), motion and wheel summed between reads
//   (the wheel in steps of 120 a notch).
// - Game controllers: SDL joysticks; raw axes 0 to 7 are x, y, z, rx, ry, rz and the
//   two sliders, buttons 0 to 31, hats 0 to 3 as point-of-view words (hundredths of a
//   degree clockwise from up, 0xFFFFFFFF when centred). Axes are scaled to the range
//   set with DIPROP_RANGE and the dead zone set with DIPROP_DEADZONE (inside it the
//   axis reads its centre, outside the rest of the travel is spread over the range).
//   Instance GUIDs come from SDL's joystick GUID and the device's rank among devices
//   with that GUID, so they stay the same from one run to the next.
// - State comes from the SDL events that the backend watches (SDL_AddEventWatch), so
//   events pushed with SDL_PushEvent and SDL's virtual joysticks drive it like real
//   devices. Joystick events come from SDL's joystick update, which pumping SDL's
//   events runs (the window's message loop does, once per pass); a game controller's
//   Poll has nothing left to do.
// - Foreground: while the cooperative level's window is in the background (it lost
//   the focus or was minimised) every device reads released. The mouse puts SDL into
//   relative mouse mode while it is acquired exclusively and the window is active.
// - Force feedback: a constant-force and a triangle effect play through SDL's haptic
//   interface where the device offers those effects, otherwise through SDL's joystick
//   rumble (the constant force on the low-frequency motor, periodic effects on the
//   high-frequency one).
// - Only a failure of SDL's event subsystem fails DirectInput8Create. Without
//   joystick or haptic support (logged once) the keyboard and mouse still work.
// - Devices are fixed when they are created: joysticks plugged in later are not seen.
//
// Main thread only, like the original.

#include "platform/com/Com.h"
#include "platform/win32/Sync.h"  // INFINITE, an effect's endless duration
#include "platform/win32/Win32Types.h"

#include <cstddef>
#include <cstdint>

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

// Results.
constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DI_NOEFFECT = S_FALSE;
constexpr HRESULT DIERR_GENERIC = E_FAIL;
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DIERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DIERR_NOINTERFACE = E_NOINTERFACE;
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
constexpr HRESULT DIERR_OBJECTNOTFOUND = static_cast<HRESULT>(0x80070002u);

// Enumeration callbacks answer one of these.
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

// Device classes and enumeration flags.
constexpr DWORD DI8DEVCLASS_ALL = 0;
constexpr DWORD DI8DEVCLASS_DEVICE = 1;
constexpr DWORD DI8DEVCLASS_POINTER = 2;
constexpr DWORD DI8DEVCLASS_KEYBOARD = 3;
constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
constexpr DWORD DIEDFL_ALLDEVICES = 0x0;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x1;

// Device types (low byte of dwDevType).
constexpr DWORD DI8DEVTYPE_MOUSE = 0x12;
constexpr DWORD DI8DEVTYPE_KEYBOARD = 0x13;
constexpr DWORD DI8DEVTYPE_JOYSTICK = 0x14;
constexpr DWORD DI8DEVTYPE_GAMEPAD = 0x15;

// Object types: the low byte the kind, bits 8-23 the instance, bit 24 an actuator.
constexpr DWORD DIDFT_ALL = 0x00000000;
constexpr DWORD DIDFT_RELAXIS = 0x00000001;
constexpr DWORD DIDFT_ABSAXIS = 0x00000002;
constexpr DWORD DIDFT_AXIS = 0x00000003;
constexpr DWORD DIDFT_PSHBUTTON = 0x00000004;
constexpr DWORD DIDFT_TGLBUTTON = 0x00000008;
constexpr DWORD DIDFT_BUTTON = 0x0000000C;
constexpr DWORD DIDFT_POV = 0x00000010;
constexpr DWORD DIDFT_FFACTUATOR = 0x01000000;
constexpr DWORD DIDFT_MAKEINSTANCE(DWORD n) { return (n & 0xFFFFu) << 8; }
constexpr DWORD DIDFT_GETINSTANCE(DWORD type) { return (type >> 8) & 0xFFFFu; }
constexpr DWORD DIDFT_GETTYPE(DWORD type) { return type & 0xFFu; }
// Object flags.
constexpr DWORD DIDOI_FFACTUATOR = 0x00000001;

// Cooperative levels.
constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;

// Properties (by number) and how a property header names its object.
using DIPROPID = int;
constexpr DIPROPID DIPROP_BUFFERSIZE = 1;
constexpr DIPROPID DIPROP_RANGE = 4;
constexpr DIPROPID DIPROP_DEADZONE = 5;
constexpr DIPROPID DIPROP_SATURATION = 6;
constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIPH_BYOFFSET = 1;
constexpr DWORD DIPH_BYID = 2;

struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};
struct DIPROPRANGE {
    DIPROPHEADER diph;
    LONG lMin;
    LONG lMax;
};

// Device states.
struct DIMOUSESTATE2 {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[8];
};
struct DIJOYSTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    LONG lRx;
    LONG lRy;
    LONG lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[32];
};
constexpr DWORD DIJOFS_X = offsetof(DIJOYSTATE, lX);
constexpr DWORD DIJOFS_Y = offsetof(DIJOYSTATE, lY);
constexpr DWORD DIJOFS_Z = offsetof(DIJOYSTATE, lZ);
constexpr DWORD DIJOFS_RX = offsetof(DIJOYSTATE, lRx);
constexpr DWORD DIJOFS_RY = offsetof(DIJOYSTATE, lRy);
constexpr DWORD DIJOFS_RZ = offsetof(DIJOYSTATE, lRz);
constexpr DWORD DIJOFS_SLIDER(int n) { return static_cast<DWORD>(offsetof(DIJOYSTATE, rglSlider) + 4 * n); }
constexpr DWORD DIJOFS_POV(int n) { return static_cast<DWORD>(offsetof(DIJOYSTATE, rgdwPOV) + 4 * n); }
constexpr DWORD DIJOFS_BUTTON(int n) { return static_cast<DWORD>(offsetof(DIJOYSTATE, rgbButtons) + n); }

// The data formats a device can be given; each fixes the layout GetDeviceState writes.
struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDataSize;
};
extern const DIDATAFORMAT c_dfDIKeyboard; // 256 bytes, one per key code, bit 7 = down
extern const DIDATAFORMAT c_dfDIMouse2;   // DIMOUSESTATE2
extern const DIDATAFORMAT c_dfDIJoystick; // DIJOYSTATE

// Well-known GUIDs. The system keyboard's and mouse's are stored in settings files
// and keep DirectInput's values.
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;
extern const GUID GUID_Key;
extern const GUID GUID_XAxis;
extern const GUID GUID_YAxis;
extern const GUID GUID_ZAxis;
extern const GUID GUID_RxAxis;
extern const GUID GUID_RyAxis;
extern const GUID GUID_RzAxis;
extern const GUID GUID_Slider;
extern const GUID GUID_Button;
extern const GUID GUID_POV;
extern const GUID GUID_ConstantForce;
extern const GUID GUID_Triangle;
extern const IID IID_IDirectInput8;

struct DIDEVICEINSTANCE {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    char tszInstanceName[MAX_PATH];
    char tszProductName[MAX_PATH];
};

struct DIDEVICEOBJECTINSTANCE {
    DWORD dwSize;
    GUID guidType;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
    char tszName[MAX_PATH];
};

// Force feedback.
constexpr DWORD DI_FFNOMINALMAX = 10000;
constexpr DWORD DI_SECONDS = 1000000;
constexpr DWORD DI_DEGREES = 100;
constexpr DWORD DIEB_NOTRIGGER = 0xFFFFFFFFu;

constexpr DWORD DIEFF_OBJECTIDS = 0x01;
constexpr DWORD DIEFF_OBJECTOFFSETS = 0x02;
constexpr DWORD DIEFF_CARTESIAN = 0x10;
constexpr DWORD DIEFF_POLAR = 0x20;
constexpr DWORD DIEFF_SPHERICAL = 0x40;

constexpr DWORD DIEP_DURATION = 0x001;
constexpr DWORD DIEP_SAMPLEPERIOD = 0x002;
constexpr DWORD DIEP_GAIN = 0x004;
constexpr DWORD DIEP_TRIGGERBUTTON = 0x008;
constexpr DWORD DIEP_TRIGGERREPEATINTERVAL = 0x010;
constexpr DWORD DIEP_AXES = 0x020;
constexpr DWORD DIEP_DIRECTION = 0x040;
constexpr DWORD DIEP_ENVELOPE = 0x080;
constexpr DWORD DIEP_TYPESPECIFICPARAMS = 0x100;
constexpr DWORD DIEP_STARTDELAY = 0x200;
constexpr DWORD DIEP_ALLPARAMS = 0x3FF;
constexpr DWORD DIEP_START = 0x20000000u;
constexpr DWORD DIEP_NORESTART = 0x40000000u;

constexpr DWORD DIES_SOLO = 0x1;
constexpr DWORD DIEGES_PLAYING = 0x1;

// Effect kinds (low byte of an effect's type).
constexpr DWORD DIEFT_CONSTANTFORCE = 0x01;
constexpr DWORD DIEFT_PERIODIC = 0x03;
constexpr DWORD DIEFT_ALL = 0x00;

struct DICONSTANTFORCE {
    LONG lMagnitude;
};
struct DIPERIODIC {
    DWORD dwMagnitude;
    LONG lOffset;
    DWORD dwPhase;  // hundredths of a degree
    DWORD dwPeriod; // microseconds
};
struct DIEFFECT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDuration; // microseconds
    DWORD dwSamplePeriod;
    DWORD dwGain;
    DWORD dwTriggerButton;
    DWORD dwTriggerRepeatInterval;
    DWORD cAxes;
    DWORD* rgdwAxes;
    LONG* rglDirection;
    void* lpEnvelope;
    DWORD cbTypeSpecificParams;
    void* lpvTypeSpecificParams;
    DWORD dwStartDelay;
};
struct DIEFFECTINFO {
    DWORD dwSize;
    GUID guid;
    DWORD dwEffType;
    DWORD dwStaticParams;
    DWORD dwDynamicParams;
    char tszName[MAX_PATH];
};
struct DIFILEEFFECT {
    DWORD dwSize;
    GUID GuidEffect;
    const DIEFFECT* lpDiEffect;
    char szFriendlyName[MAX_PATH];
};

class IDirectInputEffect;

using LPDIENUMDEVICESCALLBACK = BOOL (*)(const DIDEVICEINSTANCE* instance, void* context);
using LPDIENUMDEVICEOBJECTSCALLBACK = BOOL (*)(const DIDEVICEOBJECTINSTANCE* object, void* context);
using LPDIENUMEFFECTSCALLBACK = BOOL (*)(const DIEFFECTINFO* info, void* context);
using LPDIENUMCREATEDEFFECTOBJECTSCALLBACK = BOOL (*)(IDirectInputEffect* effect, void* context);
using LPDIENUMEFFECTSINFILECALLBACK = BOOL (*)(const DIFILEEFFECT* effect, void* context);

class IDirectInputEffect : public IUnknown {
public:
    virtual HRESULT GetEffectGuid(GUID* guid) = 0;
    // Changes the parameters named by `flags`; with DIEP_START the effect also starts
    // (once).
    virtual HRESULT SetParameters(const DIEFFECT* effect, DWORD flags) = 0;
    virtual HRESULT Start(DWORD iterations, DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
    // DIEGES_PLAYING while it plays.
    virtual HRESULT GetEffectStatus(DWORD* status) = 0;
};

class IDirectInputDevice8 : public IUnknown {
public:
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACK callback, void* context, DWORD flags) = 0;
    virtual HRESULT GetProperty(DIPROPID property, DIPROPHEADER* header) = 0;
    virtual HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // Copies the state in the layout of the data format; `size` must be that layout's size.
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT GetDeviceInfo(DIDEVICEINSTANCE* instance) = 0;
    virtual HRESULT CreateEffect(const GUID& kind, const DIEFFECT* effect, IDirectInputEffect** out,
                                 IUnknown* outer) = 0;
    virtual HRESULT EnumEffects(LPDIENUMEFFECTSCALLBACK callback, void* context, DWORD type) = 0;
    virtual HRESULT EnumCreatedEffectObjects(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK callback, void* context,
                                             DWORD flags) = 0;
    // Effect files are not supported: answers DIERR_UNSUPPORTED.
    virtual HRESULT EnumEffectsInFile(const char* fileName, LPDIENUMEFFECTSINFILECALLBACK callback, void* context,
                                      DWORD flags) = 0;
    virtual HRESULT Poll() = 0;
};

class IDirectInput8 : public IUnknown {
public:
    virtual HRESULT CreateDevice(const GUID& guid, IDirectInputDevice8** device, IUnknown* outer) = 0;
    virtual HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACK callback, void* context,
                                DWORD flags) = 0;
};

// Creates the DirectInput object (`iid` IID_IDirectInput8, version 0x0800).
HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, const IID& iid, void** out, IUnknown* outer);

// DirectInput key codes the game names.
constexpr int DIK_ESCAPE = 0x01;
constexpr int DIK_BACK = 0x0E;
constexpr int DIK_TAB = 0x0F;
constexpr int DIK_W = 0x11;
constexpr int DIK_E = 0x12;
constexpr int DIK_R = 0x13;
constexpr int DIK_RETURN = 0x1C;
constexpr int DIK_LCONTROL = 0x1D;
constexpr int DIK_A = 0x1E;
constexpr int DIK_D = 0x20;
constexpr int DIK_LSHIFT = 0x2A;
constexpr int DIK_C = 0x2E;
constexpr int DIK_M = 0x32;
constexpr int DIK_RSHIFT = 0x36;
constexpr int DIK_MULTIPLY = 0x37;
constexpr int DIK_LMENU = 0x38;
constexpr int DIK_SPACE = 0x39;
constexpr int DIK_CAPITAL = 0x3A;
constexpr int DIK_F1 = 0x3B;
constexpr int DIK_F6 = 0x40;
constexpr int DIK_F10 = 0x44;
constexpr int DIK_SCROLL = 0x46;
constexpr int DIK_NUMPAD7 = 0x47;
constexpr int DIK_DECIMAL = 0x53;
constexpr int DIK_F11 = 0x57;
constexpr int DIK_F12 = 0x58;
constexpr int DIK_NUMPADENTER = 0x9C;
constexpr int DIK_RCONTROL = 0x9D;
constexpr int DIK_DIVIDE = 0xB5;
constexpr int DIK_RMENU = 0xB8;
constexpr int DIK_PAUSE = 0xC5;
constexpr int DIK_HOME = 0xC7;
constexpr int DIK_UP = 0xC8;
constexpr int DIK_PRIOR = 0xC9;
constexpr int DIK_LEFT = 0xCB;
constexpr int DIK_RIGHT = 0xCD;
constexpr int DIK_END = 0xCF;
constexpr int DIK_DOWN = 0xD0;
constexpr int DIK_NEXT = 0xD1;
constexpr int DIK_INSERT = 0xD2;
constexpr int DIK_DELETE = 0xD3;
