/*
 * Opens the keyboard, the mouse and the attached game controllers through DirectInput, copies
 * their states on request and answers queries from those copies. Init fills the device table in a
 * fixed order, and a GUID lookup yields the table index that ValueOf uses to choose the state to
 * read. Poll has to run after Init and before the queries, which give the same answers until the
 * next Poll. Typed characters take a separate path through a ring queue that Poll does not touch.
 * Release puts everything back to the state before Init, so Init can run again.
 */
#include "input/DirectInputAdapter.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"

#include <cstring>

namespace {

// The keyboard's key names, filled from the keyboard's objects when it is created.
struct KeyNameEntry {
    // The entry's own index in the table, which is the key object's data offset used as a key
    // code.
    int32_t code;
    char name[DirectInputAdapter::KEY_NAME_LENGTH];
};
KeyNameEntry g_KeyNameTable[256];

// Game controllers' axes report -10000 to 10000 with a dead zone of 2500.
constexpr LONG kAxisRange = 10000;
// DirectInput measures the dead zone in ten-thousandths of the travel on either side of the
// centre, so with 2500 the first quarter of the way out still reads as centred.
constexpr DWORD kDeadZone = 2500;

// Passed through the enumeration's context pointer: the device going in, the count of
// force-feedback actuators coming out.
struct AxisContext {
    IDirectInputDevice8* device;
    int32_t actuators;
};

// GUIDs are compared for every binding every step: as bytes, inline.
bool SameGuid(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }

bool IsTakenTypedChar(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '@' || c == '.' ||
           c == '_' || c == '-' || c == '%';
}

// The gaps leave out, among others, 1 (Escape), 59 (F1) and 69 (Num Lock). Escape and F1 are fixed
// menu keys of the PC controller.
bool IsBindableKey(int code) {
    return (code >= 2 && code <= 58) || (code >= 60 && code <= 68) || (code >= 70 && code <= 88) ||
           (code >= 156 && code <= 157) || code == 181 || (code >= 184 && code <= 211);
}

} // namespace

namespace {
DirectInputAdapter* s_DirectInputAdapterInstance = nullptr;
} // namespace

DirectInputAdapter* DirectInputAdapter::GetInstance() {
    if (s_DirectInputAdapterInstance == nullptr) {
        s_DirectInputAdapterInstance = new DirectInputAdapter;
    }
    return s_DirectInputAdapterInstance;
}

void DirectInputAdapter::DestroyInstance() {
    delete s_DirectInputAdapterInstance;
    s_DirectInputAdapterInstance = nullptr;
}

DirectInputAdapter::DirectInputAdapter()
    : m_Devices{}, m_DeviceCount(0), m_DirectInput(nullptr), m_Initialised(0), m_Window(nullptr), m_Instance(nullptr),
      m_Keyboard{}, m_Mouse{}, m_GameControllers(nullptr), m_Typed{}, m_TypedFirst(0), m_TypedCount(0) {}

DirectInputAdapter::~DirectInputAdapter() { Release(); }

bool DirectInputAdapter::Init(HWND window, HINSTANCE instance) {
    m_Window = window;
    m_Instance = instance;
    // When the DirectInput object exists, only the handles are replaced and the earlier result is
    // returned. A failed CreateDevices can leave that object behind, so a new attempt needs
    // Release first, as InitInput and Reinit do.
    if (!m_DirectInput) {
        m_Initialised = CreateDevices() ? 1 : 0;
    }
    return m_Initialised != 0;
}

bool DirectInputAdapter::Reinit() {
    // Release clears both handles, so they are copied before it runs.
    HWND window = m_Window;
    HINSTANCE instance = m_Instance;
    Release();
    return Init(window, instance);
}

void DirectInputAdapter::Release() {
    // The devices are given back as well as the DirectInput object, so that the
    // game controllers and the mouse mode are let go at exit.
    for (int i = 0; i < MAX_DEVICES; ++i) {
        // The loop covers the whole table, and the null check skips entries that were never
        // filled, so Release also works after a partial start and when called twice.
        if (m_Devices[i].device) {
            m_Devices[i].device->Unacquire();
            m_Devices[i].device->Release();
        }
        m_Devices[i] = DeviceEntry{};
    }
    MemFree(m_GameControllers);
    m_GameControllers = nullptr;
    if (m_DirectInput) {
        // The DirectInput object goes last, after the devices that were made from it.
        m_DirectInput->Release();
        m_DirectInput = nullptr;
    }
    m_DeviceCount = 0;
    m_Initialised = 0;
    m_Window = nullptr;
    m_Instance = nullptr;
    memset(m_Keyboard, 0, sizeof(m_Keyboard));
    memset(&m_Mouse, 0, sizeof(m_Mouse));
    ClearTypedChars();
}

// Opens one device of any kind and fills its table entry. The entry is written only after the
// device exists, so a failure leaves it as it was. The caller raises m_DeviceCount.
bool DirectInputAdapter::CreateSystemDevice(const GUID& guid, const DIDATAFORMAT* format, DWORD cooperation,
                                            int entry) {
    IDirectInputDevice8* device = nullptr;
    if (FAILED(m_DirectInput->CreateDevice(guid, &device, nullptr)) || !device) {
        return false;
    }
    // Format and cooperative level have to be set before the device is first acquired, which
    // happens in Poll.
    device->SetDataFormat(format);
    device->SetCooperativeLevel(m_Window, cooperation);
    DeviceEntry& e = m_Devices[entry];
    e.index = entry;
    e.device = device;
    e.forceFeedbackAxes = 0;
    DIDEVICEINSTANCE info;
    memset(&info, 0, sizeof(info));
    info.dwSize = sizeof(info);
    if (SUCCEEDED(device->GetDeviceInfo(&info))) {
        e.instance = info.guidInstance;
        memcpy(e.productName, info.tszProductName, sizeof(e.productName));
        e.productName[sizeof(e.productName) - 1] = '\0';
    } else {
        // The GUID used for opening stands in for the missing information. For a game controller
        // it is the instance GUID from the enumeration, so FindIndex still finds the device.
        e.instance = guid;
    }
    return true;
}

// The order is fixed: the keyboard and mouse take entries 0 and 1, and the count must be 2 before
// game controllers are enumerated, because AddGameController uses the count as the next free
// entry. On failure, what was already made stays in place for Release to free.
bool DirectInputAdapter::CreateDevices() {
    void* object = nullptr;
    if (FAILED(DirectInput8Create(m_Instance, DIRECTINPUT_VERSION, IID_IDirectInput8, &object, nullptr)) || !object) {
        DebugPrint("DIRECT INPUT 9: FAILED TO CREATE DIRECT INPUT DEVICE!!!\n");
        return false;
    }
    m_DirectInput = static_cast<IDirectInput8*>(object);

    if (!CreateSystemDevice(GUID_SysKeyboard, &c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, KEYBOARD)) {
        DebugPrint("DIRECT INPUT 9: FAILED TO CREATE KEYBOARD!!!\n");
        return false;
    }
    DIPROPDWORD buffer;
    buffer.diph.dwSize = sizeof(DIPROPDWORD);
    buffer.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    buffer.diph.dwObj = 0;
    // DIPH_DEVICE with object 0 addresses the whole device. DirectInput refuses a new buffer size
    // on an acquired device, so this is done before the first Poll.
    buffer.diph.dwHow = DIPH_DEVICE;
    buffer.dwData = 256;
    m_Devices[KEYBOARD].device->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph);
    memset(g_KeyNameTable, 0, sizeof(g_KeyNameTable));
    EnumObjects(m_Devices[KEYBOARD].device, &DirectInputAdapter::OnKeyObject, nullptr, DIDFT_ALL);
    m_DeviceCount = 1;

    if (!CreateSystemDevice(GUID_SysMouse, &c_dfDIMouse2, DISCL_EXCLUSIVE | DISCL_FOREGROUND, MOUSE)) {
        DebugPrint("DIRECT INPUT 9: FAILED TO CREATE MOUSE!!!\n");
        return false;
    }
    m_DeviceCount = 2;

    m_DirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, &DirectInputAdapter::OnGameController, this,
                               DIEDFL_ATTACHEDONLY);
    // EnumDevices has finished its callbacks by the time it returns, so the count is final. Two
    // attached game controllers give a count of 4, hence 2 states.
    const int controllers = m_DeviceCount - FIRST_GAME_CONTROLLER;
    if (controllers > 0) {
        m_GameControllers = static_cast<DIJOYSTATE*>(MemAlloc(sizeof(DIJOYSTATE) * controllers));
        if (!m_GameControllers) {
            DebugPrint("DirectInputAdapter: no memory for the game controllers' states\n");
            return false;
        }
        memset(m_GameControllers, 0, sizeof(DIJOYSTATE) * controllers);
        for (int i = 0; i < controllers; ++i) {
            for (DWORD& pov : m_GameControllers[i].rgdwPOV) {
                // DirectInput reports a centred hat as all bits set. The zero left by memset would
                // mean the hat is pushed up until the first successful read.
                pov = 0xFFFFFFFFu;
            }
        }
    }
    return true;
}

BOOL DirectInputAdapter::OnKeyObject(const DIDEVICEOBJECTINSTANCE* object, void*) {
    // Offsets beyond the 256-entry table are skipped.
    if (object->dwOfs < 256) {
        KeyNameEntry& e = g_KeyNameTable[object->dwOfs];
        e.code = static_cast<int32_t>(object->dwOfs);
        // At most 63 characters are taken, leaving room for the terminator in the 64-byte name.
        const size_t length = strnlen(object->tszName, sizeof(e.name) - 1);
        memcpy(e.name, object->tszName, length);
        e.name[length] = '\0';
    }
    return DIENUM_CONTINUE;
}

BOOL DirectInputAdapter::OnGameController(const DIDEVICEINSTANCE* instance, void* context) {
    DirectInputAdapter* self = static_cast<DirectInputAdapter*>(context);
    self->AddGameController(instance->guidInstance);
    // Enumeration stops once the table is full: the fourth game controller raises the count from 5
    // to 6.
    return self->m_DeviceCount < MAX_DEVICES ? DIENUM_CONTINUE : DIENUM_STOP;
}

BOOL DirectInputAdapter::OnAxisObject(const DIDEVICEOBJECTINSTANCE* object, void* context) {
    AxisContext* axes = static_cast<AxisContext*>(context);
    DIPROPRANGE range;
    range.diph.dwSize = sizeof(DIPROPRANGE);
    range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    // The range is set for this one axis, named by its object id, so the callback has to run for
    // each axis.
    range.diph.dwHow = DIPH_BYID;
    range.diph.dwObj = object->dwType;
    range.lMin = -kAxisRange;
    range.lMax = kAxisRange;
    axes->device->SetProperty(DIPROP_RANGE, &range.diph);
    DIPROPDWORD deadZone;
    deadZone.diph.dwSize = sizeof(DIPROPDWORD);
    deadZone.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    // The dead zone is set for the whole device, so setting it again for a further axis gives the
    // same result.
    deadZone.diph.dwHow = DIPH_DEVICE;
    deadZone.diph.dwObj = 0;
    deadZone.dwData = kDeadZone;
    axes->device->SetProperty(DIPROP_DEADZONE, &deadZone.diph);
    if (object->dwFlags & DIDOI_FFACTUATOR) {
        ++axes->actuators;
    }
    return DIENUM_CONTINUE;
}

// Uses the count as the entry index and raises it only at the end, so a controller that fails to
// open leaves its entry free for the next one.
void DirectInputAdapter::AddGameController(const GUID& instance) {
    if (m_DeviceCount >= MAX_DEVICES) {
        return;
    }
    const int entry = m_DeviceCount;
    // DirectInput plays force feedback only on a device acquired in exclusive mode.
    if (!CreateSystemDevice(instance, &c_dfDIJoystick, DISCL_EXCLUSIVE | DISCL_FOREGROUND, entry)) {
        return; // this controller is skipped
    }
    AxisContext axes{m_Devices[entry].device, 0};
    EnumObjects(axes.device, &DirectInputAdapter::OnAxisObject, &axes, DIDFT_AXIS);
    m_Devices[entry].forceFeedbackAxes = axes.actuators;
    m_DeviceCount = entry + 1;
}

void DirectInputAdapter::Poll() {
    // The flag is set only when CreateDevices succeeded, so past this point the keyboard and mouse
    // pointers are valid and there is a state for each game controller.
    if (!m_Initialised) {
        return;
    }
    IDirectInputDevice8* keyboard = m_Devices[KEYBOARD].device;
    IDirectInputDevice8* mouse = m_Devices[MOUSE].device;
    // Foreground devices are lost when the window loses focus. Acquiring at every poll gets them
    // back, and does nothing to a device that is still held.
    keyboard->Acquire();
    keyboard->Poll();
    mouse->Acquire();
    mouse->Poll();
    for (int i = FIRST_GAME_CONTROLLER; i < m_DeviceCount; ++i) {
        m_Devices[i].device->Acquire();
        m_Devices[i].device->Poll();
    }
    // Failures leave a cleared keyboard and mouse (all up); a game controller that
    // fails keeps its last state.
    memset(m_Keyboard, 0, sizeof(m_Keyboard));
    keyboard->GetDeviceState(sizeof(m_Keyboard), m_Keyboard);
    memset(&m_Mouse, 0, sizeof(m_Mouse));
    mouse->GetDeviceState(sizeof(m_Mouse), &m_Mouse);
    for (int i = FIRST_GAME_CONTROLLER; i < m_DeviceCount; ++i) {
        // States are numbered from 0 while table entries start at 2, so entry 3 writes state 1.
        m_Devices[i].device->GetDeviceState(sizeof(DIJOYSTATE), &m_GameControllers[i - FIRST_GAME_CONTROLLER]);
    }
}

int DirectInputAdapter::FindIndex(const GUID& device) const {
    if (!m_Initialised) {
        return -1;
    }
    // The system devices are matched by their well-known GUIDs, which are the ones the bindings
    // use, and not by the instance GUID stored in the entry. Game controllers are matched by that
    // stored GUID.
    if (SameGuid(device, GUID_SysKeyboard)) {
        return KEYBOARD;
    }
    if (SameGuid(device, GUID_SysMouse)) {
        return MOUSE;
    }
    for (int i = FIRST_GAME_CONTROLLER; i < m_DeviceCount; ++i) {
        if (SameGuid(m_Devices[i].instance, device)) {
            return i;
        }
    }
    return -1;
}

// Turns one code into a value from the last read state. The index is not checked here: it has to
// be below the device count, which both callers make sure of.
float DirectInputAdapter::ValueOf(int index, uint32_t code) const {
    if (index == KEYBOARD) {
        if (code >= KEYBOARD_CODES) {
            return 0.0f;
        }
        // DirectInput sets the high bit of a key's or button's byte while it is down.
        bool down = (m_Keyboard[code] & 0x80) != 0;
        if (code == DIK_RETURN) {
            down = down || (m_Keyboard[DIK_NUMPADENTER] & 0x80) != 0;
        }
        return down ? 1.0f : 0.0f;
    }
    if (index == MOUSE) {
        if (code < 8) {
            return (m_Mouse.rgbButtons[code] & 0x80) ? 1.0f : 0.0f;
        }
        switch (code) {
        case MOUSE_X: return static_cast<float>(m_Mouse.lX);
        case MOUSE_Y: return static_cast<float>(m_Mouse.lY);
        case MOUSE_WHEEL: return static_cast<float>(m_Mouse.lZ);
        default: return 0.0f;
        }
    }
    if (code >= GAME_CONTROLLER_CODES) {
        return 0.0f;
    }
    const DIJOYSTATE& s = m_GameControllers[index - FIRST_GAME_CONTROLLER];
    if (code < FIRST_AXIS_CODE) {
        return (s.rgbButtons[code] & 0x80) ? 1.0f : 0.0f;
    }
    const LONG axes[8] = {s.lX, s.lY, s.lZ, s.lRx, s.lRy, s.lRz, s.rglSlider[0], s.rglSlider[1]};
    // Two codes share one axis. Code 35 gives (35 - 32) / 2 = 1, the y axis, and being odd it
    // reads the negative half: at -4000 it returns -4000 while code 34 returns 0. The sign is
    // kept, and PCController removes it when scaling.
    const LONG value = axes[(code - FIRST_AXIS_CODE) / 2];
    const bool positiveHalf = (code & 1) == 0;
    if (positiveHalf) {
        return value > 0 ? static_cast<float>(value) : 0.0f;
    }
    return value < 0 ? static_cast<float>(value) : 0.0f;
}

float DirectInputAdapter::GetInputValue(const GUID& device, uint32_t code) const {
    const int index = FindIndex(device);
    return index < 0 ? 0.0f : ValueOf(index, code);
}

const DirectInputAdapter::DeviceEntry* DirectInputAdapter::FindDevice(const GUID& device, bool* notFound) const {
    const int index = FindIndex(device);
    if (notFound) {
        *notFound = index < 0;
    }
    // The result is never null. Callers that must tell a real match from the keyboard fallback
    // have to pass notFound.
    return &m_Devices[index < 0 ? KEYBOARD : index];
}

const DirectInputAdapter::DeviceEntry* DirectInputAdapter::GetDeviceEntry(int index) const {
    return index >= 0 && index < MAX_DEVICES ? &m_Devices[index] : nullptr;
}

int32_t DirectInputAdapter::FirstPressedKey() const {
    // Looks at the keyboard as last read by Poll. With several keys down the lowest code wins, not
    // the one pressed first.
    for (int code = 0; code < 256; ++code) {
        if (IsBindableKey(code) && (m_Keyboard[code] & 0x80)) {
            return code;
        }
    }
    return -1;
}

int32_t DirectInputAdapter::FirstActiveInput(int index) const {
    if (!m_Initialised || index < 0 || index >= m_DeviceCount) {
        return -1;
    }
    // The same 48 codes are tried on every device, so on the keyboard only keys 0 to 47 are seen.
    // Buttons come before axes: with button 3 down and the x axis at 5000 the result is 3.
    for (uint32_t code = 0; code < GAME_CONTROLLER_CODES; ++code) {
        if (ValueOf(index, code) != 0.0f) {
            return static_cast<int32_t>(code);
        }
    }
    return -1;
}

bool DirectInputAdapter::HasForceFeedbackDevice() const {
    for (int i = FIRST_GAME_CONTROLLER; i < m_DeviceCount; ++i) {
        if (m_Devices[i].forceFeedbackAxes > 0) {
            return true;
        }
    }
    return false;
}

void DirectInputAdapter::GetKeyName(int32_t code, char* buffer, int32_t length) const {
    if (!buffer || length <= 0) {
        return;
    }
    buffer[0] = '\0';
    if (code < 0 || code >= 256) {
        return;
    }
    // strncpy writes no terminator when the name fills the space, so the last byte is set
    // afterwards. A length of 1 copies nothing and gives an empty string.
    strncpy(buffer, g_KeyNameTable[code].name, static_cast<size_t>(length) - 1);
    buffer[length - 1] = '\0';
}

void DirectInputAdapter::PutTypedChar(uint8_t character) {
    if (m_TypedCount >= TYPED_QUEUE) return;
    // The free slot follows the last waiting character and wraps round: with the first at 30 and 5
    // waiting, the new one goes to 35 % 32 = 3.
    m_Typed[(m_TypedFirst + m_TypedCount) % TYPED_QUEUE] = character;
    ++m_TypedCount;
}

uint8_t DirectInputAdapter::TakeTypedChar() {
    if (m_TypedCount == 0) return 0;
    const uint8_t c = m_Typed[m_TypedFirst];
    m_TypedFirst = (m_TypedFirst + 1) % TYPED_QUEUE;
    --m_TypedCount;
    // The character has already left the queue, so one that is not accepted is dropped. A result
    // of 0 therefore does not mean the queue is empty; HasTypedChar tells that.
    return IsTakenTypedChar(c) ? c : 0;
}

// DirectInput makes the callbacks before EnumObjects returns, so the context may point to a local
// variable, as in AddGameController.
HRESULT DirectInputAdapter::EnumObjects(IDirectInputDevice8* device, LPDIENUMDEVICEOBJECTSCALLBACK callback,
                                        void* context, DWORD flags) {
    const HRESULT hr = device->EnumObjects(callback, context, flags);
    if (FAILED(hr)) {
        DebugPrint("DIRECT INPUT ADAPTER 9 : FAILED TO ENUMERATE OBJECTS!!!\n");
    }
    return hr;
}

HRESULT DirectInputAdapter::EnumCreatedEffectObjects(IDirectInputDevice8* device,
                                                     LPDIENUMCREATEDEFFECTOBJECTSCALLBACK callback, void* context) {
    // DirectInput defines no flags for this call and requires 0.
    const HRESULT hr = device->EnumCreatedEffectObjects(callback, context, 0);
    if (FAILED(hr)) {
        DebugPrint("DIRECT INPUT ADAPTER 9 : FAILED TO ENUMERATE CREATED EFFECT OBJECTS!!!\n");
    }
    return hr;
}

HRESULT DirectInputAdapter::EnumEffects(IDirectInputDevice8* device, LPDIENUMEFFECTSCALLBACK callback, void* context,
                                        DWORD type) {
    const HRESULT hr = device->EnumEffects(callback, context, type);
    if (FAILED(hr)) {
        DebugPrint("DIRECT INPUT ADAPTER 9 : FAILED TO ENUMERATE EFFECTS!!!\n");
    }
    return hr;
}

HRESULT DirectInputAdapter::EnumEffectsInFile(IDirectInputDevice8* device, const char* fileName,
                                              LPDIENUMEFFECTSINFILECALLBACK callback, void* context) {
    // The flag 0 is DirectInput's default, which enumerates only standard effects.
    const HRESULT hr = device->EnumEffectsInFile(fileName, callback, context, 0);
    if (FAILED(hr)) {
        DebugPrint("DIRECT INPUT ADAPTER 9 : FAILED TO ENUMERATE EFFECTS IN FILE!!!\n");
    }
    return hr;
}
