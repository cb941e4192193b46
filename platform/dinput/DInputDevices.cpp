// The DirectInput object and its devices over SDL2: creation, enumeration,
// properties, acquisition and device states.
#include "platform/dinput/DInputInternal.h"

#include "core/DebugPrint.h"
#include "platform/win32/LeakCheck.h"
#include "platform/win32/WindowSDL.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

// The system devices' GUIDs are stored in settings files and keep DirectInput's values.
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The rest are only compared within the program.
#define GV_DINPUT_GUID(n) {0x47564449u, 0x0000, static_cast<uint16_t>(n), {0x9A, 0x31, 0x5E, 0x27, 0x00, 0x00, 0x00, 0x00}}
// Each name gets its own number, and the number is the only part of these GUIDs that varies. Two
// names sharing one would compare equal, so for instance a constant force and a triangle effect
// could no longer be told apart.
const GUID GUID_Key = GV_DINPUT_GUID(1);
const GUID GUID_XAxis = GV_DINPUT_GUID(2);
const GUID GUID_YAxis = GV_DINPUT_GUID(3);
const GUID GUID_ZAxis = GV_DINPUT_GUID(4);
const GUID GUID_RxAxis = GV_DINPUT_GUID(5);
const GUID GUID_RyAxis = GV_DINPUT_GUID(6);
const GUID GUID_RzAxis = GV_DINPUT_GUID(7);
const GUID GUID_Slider = GV_DINPUT_GUID(8);
const GUID GUID_Button = GV_DINPUT_GUID(9);
const GUID GUID_POV = GV_DINPUT_GUID(10);
const GUID GUID_ConstantForce = GV_DINPUT_GUID(11);
const GUID GUID_Triangle = GV_DINPUT_GUID(12);
const IID IID_IDirectInput8 = GV_DINPUT_GUID(13);
#undef GV_DINPUT_GUID

// These three objects serve as identities as much as descriptions: SetDataFormat compares the
// address it is given with them, so a caller's own copy with the same contents is refused. The
// last value is the state size that GetDeviceState insists on, here one byte for each of 256 keys.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 0, 256};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIDATAFORMAT), 0, sizeof(DIMOUSESTATE2)};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT), 0, sizeof(DIJOYSTATE)};

namespace dinput {

namespace {

// Fixed when a Device is constructed. It selects the accepted data format, the layout that
// GetDeviceState fills and whether axis properties and effects exist.
enum class Kind { Keyboard, Mouse, Joystick };

// The destination must have room for MAX_PATH characters. Longer names are cut and still
// NUL-terminated, and a null source gives an empty string.
void CopyName(char* destination, const char* source) {
    snprintf(destination, MAX_PATH, "%s", source ? source : "");
}

// This table and the next two are indexed by the SDL axis number, so their rows must stay in step.
// The two sliders share a GUID and are told apart by offset and instance number only.
const GUID* const kAxisGuids[JOY_AXES] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,  &GUID_RxAxis,
                                          &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
// AxesOf searches this table to turn a DIPH_BYOFFSET property back into an axis number. The order
// must also match the pointer list in GetDeviceState, or a range set for one axis would scale
// another.
const DWORD kAxisOffsets[JOY_AXES] = {DIJOFS_X,  DIJOFS_Y,  DIJOFS_Z,         DIJOFS_RX,
                                      DIJOFS_RY, DIJOFS_RZ, DIJOFS_SLIDER(0), DIJOFS_SLIDER(1)};
const char* const kAxisNames[JOY_AXES] = {"X Axis",     "Y Axis",     "Z Axis",   "X Rotation",
                                          "Y Rotation", "Z Rotation", "Slider 1", "Slider 2"};

// A raw SDL axis value as DirectInput reports it for the range [lo, hi]: inside the
// dead zone (in 1/10000 of the half travel) the centre; from there to the saturation
// point the travel is spread over the half range.
LONG ScaleAxis(int16_t raw, LONG lo, LONG hi, DWORD deadZone, DWORD saturation) {
    // The raw range is lopsided: -32768 / 32767 is slightly below -1, so the clamp on the next
    // line is what keeps full left travel from overshooting the low end of the range.
    double f = static_cast<double>(raw) / 32767.0;
    f = f < -1.0 ? -1.0 : (f > 1.0 ? 1.0 : f);
    const double a = std::fabs(f);
    const double dz = deadZone / 10000.0;
    const double sat = saturation / 10000.0;
    double t;
    // Testing the dead zone first also protects the division below. The last branch is reached
    // only when dz < a < sat, so sat - dz is positive there even if a caller sets a dead zone at
    // or above the saturation point.
    if (a <= dz) {
        t = 0.0;
    } else if (a >= sat) {
        t = 1.0;
    } else {
        // With a dead zone of 1000 and a saturation of 9000, a deflection of 0.5 gives (0.5 - 0.1)
        // / (0.9 - 0.1) = 0.5, while 0.3 gives 0.25. The value therefore starts from 0 at the edge
        // of the dead zone instead of jumping.
        t = (a - dz) / (sat - dz);
    }
    if (f < 0) {
        t = -t;
    }
    // The sum and the difference are taken in double because either could overflow a LONG for a
    // wide range. For 0 to 65535 both results are 32767.5, so a resting axis reads 32768 (lround
    // rounds halves away from zero), full left 0 and full right 65535.
    const double centre = (static_cast<double>(lo) + hi) / 2.0;
    const double half = (static_cast<double>(hi) - lo) / 2.0;
    return static_cast<LONG>(std::lround(centre + t * half));
}

// Directions are hundredths of a degree clockwise from up, so right is 9000. The centred hat, and
// any combination of bits that is not one of the eight directions, gives 0xFFFFFFFF.
DWORD PovFromHat(uint8_t hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

// One class serves keyboard, mouse and joystick. After construction, either SetSystem or
// OpenJoystick must fill in the identity. A caller then sets the data format, acquires the device
// and reads states. The destructor is private, so a device ends through its reference count and
// not through a plain delete.
class Device : public ComObject<IDirectInputDevice8> {
public:
    // Every axis slot gets defaults, including those a stick turns out not to have, because
    // GetDeviceState scales all JOY_AXES slots. The defaults are a range of 0 to 65535, no dead
    // zone and saturation at full travel.
    Device(Kind kind) : m_Kind(kind) {
        for (int i = 0; i < JOY_AXES; ++i) {
            m_RangeMin[i] = 0;
            m_RangeMax[i] = 65535;
            m_DeadZone[i] = 0;
            m_Saturation[i] = 10000;
        }
    }

    // Opens the joystick of SDL device index `index`; false when SDL refuses.
    bool OpenJoystick(int index) {
        {
            // The inner block ends the guard's lifetime right after SDL_JoystickOpen, so the rest
            // of this method runs without it.
            ScopedLeakCheckOff systemLibraries;
            m_Joystick = SDL_JoystickOpen(index);
        }
        // On failure m_Joystick stays null, which tells the destructor that there is nothing to
        // unwatch or close. The caller still has to release the object.
        if (!m_Joystick) {
            DebugPrint("DirectInput: joystick %d does not open: %s\n", index, SDL_GetError());
            return false;
        }
        // The index is only a position in SDL's current list and can shift when controllers come
        // and go. The instance ID stays with this opened joystick, so the hub is asked by ID from
        // here on.
        m_Id = SDL_JoystickInstanceID(m_Joystick);
        // EnumDevices derives the instance GUID with the same function and the product GUID from
        // the same SDL GUID, so GetDeviceInfo agrees with what the enumeration offered.
        m_Instance = JoystickInstanceGuid(index);
        const SDL_JoystickGUID sdl = SDL_JoystickGetGUID(m_Joystick);
        memcpy(&m_Product, sdl.data, sizeof(m_Product));
        CopyName(m_Name, SDL_JoystickName(m_Joystick) ? SDL_JoystickName(m_Joystick) : "Game controller");
        m_DevType = SDL_JoystickGetType(m_Joystick) == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? DI8DEVTYPE_GAMEPAD
                                                                                         : DI8DEVTYPE_JOYSTICK;
        m_Axes = SDL_JoystickNumAxes(m_Joystick);
        m_Buttons = SDL_JoystickNumButtons(m_Joystick);
        m_Hats = SDL_JoystickNumHats(m_Joystick);
        // SDL reports a failed count as a negative number, which becomes 0 here. The upper limits
        // keep each later loop inside the fixed arrays of JoystickLive and DIJOYSTATE; further
        // controls of a larger device are ignored.
        m_Axes = m_Axes < 0 ? 0 : (m_Axes > JOY_AXES ? JOY_AXES : m_Axes);
        m_Buttons = m_Buttons < 0 ? 0 : (m_Buttons > JOY_BUTTONS ? JOY_BUTTONS : m_Buttons);
        m_Hats = m_Hats < 0 ? 0 : (m_Hats > JOY_HATS ? JOY_HATS : m_Hats);
        // ForceFeedback works on the opened joystick but does not replace m_Joystick as its owner:
        // the destructor drops the feedback first and closes the joystick itself.
        m_Feedback = std::make_unique<ForceFeedback>(m_Joystick, Hub::Get().HapticAvailable());
        // SDL takes the first values a device reports after opening as its resting
        // state without an event: read them once, then follow the events.
        SDL_JoystickUpdate();
        JoystickLive initial;
        // Axes and buttons beyond the device's own counts stay at zero, since the two loops below
        // fill only those that exist.
        memset(&initial, 0, sizeof(initial));
        for (int i = 0; i < m_Axes; ++i) {
            initial.axes[i] = SDL_JoystickGetAxis(m_Joystick, i);
        }
        for (int i = 0; i < m_Buttons; ++i) {
            initial.buttons[i] = SDL_JoystickGetButton(m_Joystick, i);
        }
        // Unlike the loops above, this one covers all hat slots and sets the missing ones to
        // centred explicitly.
        for (int i = 0; i < JOY_HATS; ++i) {
            initial.hats[i] = i < m_Hats ? SDL_JoystickGetHat(m_Joystick, i) : SDL_HAT_CENTERED;
        }
        Hub::Get().WatchJoystick(m_Id, initial);
        return true;
    }

    // Offers each object of the device to the callback, filtered by the type bits in flags. A
    // single record is refilled for each call, so a callback that wants to keep the data must copy
    // it. Stopping early still returns DI_OK.
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACK callback, void* context, DWORD flags) override {
        if (!callback) {
            return DIERR_INVALIDPARAM;
        }
        DIDEVICEOBJECTINSTANCE o;
        auto offer = [&](const GUID& type, DWORD offset, DWORD objType, DWORD objFlags, const char* name) {
            // No type bits means everything is wanted. Otherwise one shared bit is enough, so a
            // request for both axis bits matches the mouse's relative axes as well as the
            // joystick's absolute ones.
            const DWORD kinds = DIDFT_GETTYPE(flags);
            if (kinds != 0 && (DIDFT_GETTYPE(objType) & kinds) == 0) {
                return true;
            }
            // Filtered objects return true, the same as an accepted callback, so that skipping one
            // does not end the enumeration.
            if ((flags & DIDFT_FFACTUATOR) && !(objType & DIDFT_FFACTUATOR)) {
                return true;
            }
            memset(&o, 0, sizeof(o));
            o.dwSize = sizeof(o);
            o.guidType = type;
            o.dwOfs = offset;
            o.dwType = objType;
            o.dwFlags = objFlags;
            CopyName(o.tszName, name);
            return callback(&o, context) != DIENUM_STOP;
        };
        char name[32];
        switch (m_Kind) {
        case Kind::Keyboard:
            for (int code = 0; code < KEY_COUNT; ++code) {
                // Codes without an SDL scancode, or whose scancode has no name, are left out. The
                // instance numbers therefore have gaps, but each still equals the key's code and
                // its byte offset in the keyboard state.
                const SDL_Scancode sc = ScancodeFromKeyCode(code);
                const char* keyName = sc != SDL_SCANCODE_UNKNOWN ? SDL_GetScancodeName(sc) : "";
                if (keyName[0] == '\0') {
                    continue;
                }
                if (!offer(GUID_Key, static_cast<DWORD>(code),
                           DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(static_cast<DWORD>(code)), 0, keyName)) {
                    // This leaves only the loop over the keys; the break after the loop leaves the
                    // switch.
                    break;
                }
            }
            break;
        case Kind::Mouse: {
            const char* const axisNames[3] = {"X Axis", "Y Axis", "Wheel"};
            const GUID* const axisGuids[3] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis};
            // Once the callback stops, go stays false, so the button loop is skipped as well. The
            // joystick case chains its three loops in the same way.
            bool go = true;
            for (DWORD i = 0; i < 3 && go; ++i) {
                // The three movement values are four bytes each at the start of the mouse state,
                // so the wheel, i = 2, is at offset 8.
                go = offer(*axisGuids[i], 4 * i, DIDFT_RELAXIS | DIDFT_MAKEINSTANCE(i), 0, axisNames[i]);
            }
            for (DWORD i = 0; i < 5 && go; ++i) {
                snprintf(name, sizeof(name), "Button %u", static_cast<unsigned>(i));
                go = offer(GUID_Button, static_cast<DWORD>(offsetof(DIMOUSESTATE2, rgbButtons)) + i,
                           DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(i), 0, name);
            }
            break;
        }
        case Kind::Joystick: {
            const int actuators = m_Feedback ? m_Feedback->actuatorAxes() : 0;
            bool go = true;
            for (int i = 0; i < m_Axes && go; ++i) {
                // Actuators are counted from the first axis: with two of them, the X and Y axes
                // carry the force feedback flags and the others do not.
                const bool ff = i < actuators;
                go = offer(*kAxisGuids[i], kAxisOffsets[i],
                           DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(static_cast<DWORD>(i)) | (ff ? DIDFT_FFACTUATOR : 0),
                           ff ? DIDOI_FFACTUATOR : 0, kAxisNames[i]);
            }
            for (int i = 0; i < m_Hats && go; ++i) {
                // Displayed names count from 1 while instance numbers count from 0, so "Hat 1" is
                // instance 0. The joystick buttons below do the same.
                snprintf(name, sizeof(name), "Hat %d", i + 1);
                go = offer(GUID_POV, DIJOFS_POV(i), DIDFT_POV | DIDFT_MAKEINSTANCE(static_cast<DWORD>(i)), 0, name);
            }
            for (int i = 0; i < m_Buttons && go; ++i) {
                snprintf(name, sizeof(name), "Button %d", i + 1);
                go = offer(GUID_Button, DIJOFS_BUTTON(i),
                           DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(static_cast<DWORD>(i)), 0, name);
            }
            break;
        }
        }
        return DI_OK;
    }

    // The axes a property header names: a bit per axis; 0 when it names none.
    unsigned AxesOf(const DIPROPHEADER* header) const {
        const unsigned all = (1u << JOY_AXES) - 1;
        switch (header->dwHow) {
        // A device-wide header covers every axis slot, even those the stick lacks, whereas the two
        // cases below accept only axes below m_Axes. An object number other than 0 makes the
        // header invalid.
        case DIPH_DEVICE: return header->dwObj == 0 ? all : 0;
        case DIPH_BYID: {
            const DWORD i = DIDFT_GETINSTANCE(header->dwObj);
            // The type bits have to be checked along with the number, because buttons and hats are
            // numbered from 0 too: button 0 would otherwise pass for the X axis. Axis instance 2
            // gives 1 << 2, the bit of the Z axis.
            return (DIDFT_GETTYPE(header->dwObj) & DIDFT_AXIS) && i < static_cast<DWORD>(m_Axes) ? 1u << i : 0;
        }
        case DIPH_BYOFFSET:
            for (int i = 0; i < m_Axes; ++i) {
                if (kAxisOffsets[i] == header->dwObj) {
                    return 1u << i;
                }
            }
            return 0;
        default: return 0;
        }
    }

    HRESULT GetProperty(DIPROPID property, DIPROPHEADER* header) override {
        if (!header) {
            return DIERR_INVALIDPARAM;
        }
        // The buffer size belongs to every kind of device, so it is answered before the joystick
        // check. The size test matters for the cast: the header is only the beginning of the
        // larger structure, and dwSize tells which one the caller supplied.
        if (property == DIPROP_BUFFERSIZE && header->dwSize == sizeof(DIPROPDWORD)) {
            reinterpret_cast<DIPROPDWORD*>(header)->dwData = m_BufferSize;
            return DI_OK;
        }
        if (m_Kind != Kind::Joystick) {
            return DIERR_UNSUPPORTED;
        }
        const unsigned axes = AxesOf(header);
        // One value can be returned, so the lowest named axis answers. A device-wide query reports
        // the X axis, whatever the other axes were set to one by one.
        int first = 0;
        while (first < JOY_AXES && !(axes & (1u << first))) {
            ++first;
        }
        if (first == JOY_AXES) {
            return DIERR_OBJECTNOTFOUND;
        }
        if (property == DIPROP_RANGE && header->dwSize == sizeof(DIPROPRANGE)) {
            reinterpret_cast<DIPROPRANGE*>(header)->lMin = m_RangeMin[first];
            reinterpret_cast<DIPROPRANGE*>(header)->lMax = m_RangeMax[first];
            return DI_OK;
        }
        if ((property == DIPROP_DEADZONE || property == DIPROP_SATURATION) && header->dwSize == sizeof(DIPROPDWORD)) {
            reinterpret_cast<DIPROPDWORD*>(header)->dwData =
                property == DIPROP_DEADZONE ? m_DeadZone[first] : m_Saturation[first];
            return DI_OK;
        }
        return DIERR_INVALIDPARAM;
    }

    HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) override {
        // Only the header size is checked here. Each property then checks dwSize before its cast,
        // since a range and a single DWORD have different layouts behind the same header.
        if (!header || header->dwHeaderSize != sizeof(DIPROPHEADER)) {
            return DIERR_INVALIDPARAM;
        }
        if (property == DIPROP_BUFFERSIZE) {
            if (header->dwSize != sizeof(DIPROPDWORD) || header->dwHow != DIPH_DEVICE) {
                return DIERR_INVALIDPARAM;
            }
            // Kept per device and handed back by GetProperty.
            m_BufferSize = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
            return DI_OK;
        }
        if (m_Kind != Kind::Joystick) {
            return DIERR_UNSUPPORTED;
        }
        // The axes are resolved before the property is identified, so a header that names no axis
        // gives DIERR_OBJECTNOTFOUND even for an unknown property.
        const unsigned axes = AxesOf(header);
        if (axes == 0) {
            return DIERR_OBJECTNOTFOUND;
        }
        if (property == DIPROP_RANGE) {
            if (header->dwSize != sizeof(DIPROPRANGE)) {
                return DIERR_INVALIDPARAM;
            }
            const DIPROPRANGE* range = reinterpret_cast<const DIPROPRANGE*>(header);
            // An empty or reversed range is refused, so the half range in ScaleAxis is always
            // positive and the axis keeps its direction.
            if (range->lMin >= range->lMax) {
                return DIERR_INVALIDPARAM;
            }
            for (int i = 0; i < JOY_AXES; ++i) {
                if (axes & (1u << i)) {
                    m_RangeMin[i] = range->lMin;
                    m_RangeMax[i] = range->lMax;
                }
            }
            return DI_OK;
        }
        if (property == DIPROP_DEADZONE || property == DIPROP_SATURATION) {
            if (header->dwSize != sizeof(DIPROPDWORD)) {
                return DIERR_INVALIDPARAM;
            }
            const DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
            // 10000 stands for the full half travel. The limit keeps both fractions in ScaleAxis
            // between 0 and 1; the two values are not checked against each other, because
            // ScaleAxis copes with any order.
            if (value > 10000) {
                return DIERR_INVALIDPARAM;
            }
            for (int i = 0; i < JOY_AXES; ++i) {
                if (axes & (1u << i)) {
                    (property == DIPROP_DEADZONE ? m_DeadZone : m_Saturation)[i] = value;
                }
            }
            return DI_OK;
        }
        return DIERR_UNSUPPORTED;
    }

    HRESULT Acquire() override {
        // GetDeviceState reads m_Format without a null check and relies on this test.
        // SetDataFormat stores only non-null formats, so the pointer cannot become null again
        // later.
        if (!m_Format) {
            return DIERR_INVALIDPARAM;
        }
        m_Acquired = true;
        // The cooperative level is looked at here only. A change made while the mouse is acquired
        // takes effect at the next Acquire.
        if (m_Kind == Kind::Mouse) {
            Hub::Get().SetRelativeMouse((m_Cooperation & DISCL_EXCLUSIVE) != 0);
        }
        return DI_OK;
    }

    HRESULT Unacquire() override {
        // Releasing a device that is not acquired returns a success code and leaves the mouse mode
        // alone, so an idle mouse device cannot switch off the mode another one set.
        if (!m_Acquired) {
            return DI_NOEFFECT;
        }
        m_Acquired = false;
        if (m_Kind == Kind::Mouse) {
            Hub::Get().SetRelativeMouse(false);
        }
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD size, void* data) override {
        if (!m_Acquired) {
            return DIERR_NOTACQUIRED;
        }
        // The format was matched to the kind in SetDataFormat, so an exact size match here is what
        // makes the casts below fit the caller's buffer.
        if (!data || size != m_Format->dwDataSize) {
            return DIERR_INVALIDPARAM;
        }
        switch (m_Kind) {
        case Kind::Keyboard: Hub::Get().CopyKeyboard(static_cast<uint8_t*>(data)); break;
        case Kind::Mouse: Hub::Get().TakeMouse(static_cast<DIMOUSESTATE2*>(data)); break;
        case Kind::Joystick: {
            JoystickLive live;
            // The hub has no state for this ID. The caller gets the same code as for a device
            // never acquired, but m_Acquired stays set, so the next call asks the hub again.
            if (!Hub::Get().CopyJoystick(m_Id, &live)) {
                return DIERR_NOTACQUIRED;
            }
            DIJOYSTATE* s = static_cast<DIJOYSTATE*>(data);
            // In the order of kAxisOffsets, which lets the loop pair each field with the SDL axis
            // and settings of the same number.
            LONG* const axes[JOY_AXES] = {&s->lX, &s->lY, &s->lZ, &s->lRx, &s->lRy, &s->lRz,
                                          &s->rglSlider[0], &s->rglSlider[1]};
            for (int i = 0; i < JOY_AXES; ++i) {
                // A missing axis counts as resting and reads as the centre of its range, not as 0:
                // with the default range that is 32768.
                const int16_t raw = i < m_Axes ? live.axes[i] : 0;
                *axes[i] = ScaleAxis(raw, m_RangeMin[i], m_RangeMax[i], m_DeadZone[i], m_Saturation[i]);
            }
            for (int i = 0; i < JOY_HATS; ++i) {
                s->rgdwPOV[i] = PovFromHat(i < m_Hats ? live.hats[i] : SDL_HAT_CENTERED);
            }
            for (int i = 0; i < JOY_BUTTONS; ++i) {
                // A pressed button is reported in the high bit of its byte; buttons the device
                // lacks read as released.
                s->rgbButtons[i] = i < m_Buttons && live.buttons[i] ? 0x80 : 0;
            }
            break;
        }
        }
        return DI_OK;
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        const DIDATAFORMAT* expected = m_Kind == Kind::Keyboard ? &c_dfDIKeyboard
                                       : m_Kind == Kind::Mouse  ? &c_dfDIMouse2
                                                                : &c_dfDIJoystick;
        // The format cannot change while acquired, since GetDeviceState checks buffers against it.
        // This test comes first, so even setting the same format again fails until Unacquire.
        if (m_Acquired) {
            return DIERR_GENERIC;
        }
        if (format != expected) {
            return DIERR_INVALIDPARAM;
        }
        m_Format = format;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        // Comparing the two tests for inequality demands exactly one flag of each pair.
        // DISCL_EXCLUSIVE with DISCL_FOREGROUND passes; adding DISCL_NONEXCLUSIVE makes both sides
        // true and the call fails, as does leaving out both flags of a pair.
        const bool oneExclusive = ((flags & DISCL_EXCLUSIVE) != 0) != ((flags & DISCL_NONEXCLUSIVE) != 0);
        const bool oneGround = ((flags & DISCL_FOREGROUND) != 0) != ((flags & DISCL_BACKGROUND) != 0);
        if (!oneExclusive || !oneGround) {
            return DIERR_INVALIDPARAM;
        }
        m_Cooperation = flags;
        // Without a window the flags are still stored and the hub keeps the window it had. The hub
        // is shared, so a window set through one device replaces the one set through another. A
        // handle without an SDL window is passed on as ID 0.
        if (window) {
            SDL_Window* sdl = Win32GetSDLWindow(window);
            Hub::Get().SetWindow(sdl ? SDL_GetWindowID(sdl) : 0);
        }
        return DI_OK;
    }

    HRESULT GetDeviceInfo(DIDEVICEINSTANCE* instance) override {
        // The caller must fill in dwSize beforehand; it is the only field read, and the rest is
        // overwritten.
        if (!instance || instance->dwSize != sizeof(DIDEVICEINSTANCE)) {
            return DIERR_INVALIDPARAM;
        }
        instance->guidInstance = m_Instance;
        instance->guidProduct = m_Product;
        instance->dwDevType = m_DevType;
        CopyName(instance->tszInstanceName, m_Name);
        CopyName(instance->tszProductName, m_Name);
        return DI_OK;
    }

    HRESULT CreateEffect(const GUID& kind, const DIEFFECT* effect, IDirectInputEffect** out, IUnknown*) override {
        if (!out) {
            return DIERR_INVALIDPARAM;
        }
        *out = nullptr;
        if (m_Kind != Kind::Joystick || !m_Feedback || m_Feedback->actuatorAxes() == 0) {
            return DIERR_UNSUPPORTED;
        }
        // The effect code borrows the ForceFeedback pointer; ownership stays with this device,
        // whose destructor destroys it.
        return CreateEffectObject(this, m_Feedback.get(), kind, effect, out);
    }

    HRESULT EnumEffects(LPDIENUMEFFECTSCALLBACK callback, void* context, DWORD type) override {
        if (!callback) {
            return DIERR_INVALIDPARAM;
        }
        // Having no force feedback is an empty list here and not an error, whereas CreateEffect
        // refuses the same device with DIERR_UNSUPPORTED.
        if (m_Kind != Kind::Joystick || !m_Feedback || m_Feedback->actuatorAxes() == 0) {
            return DI_OK;
        }
        struct Offered {
            const GUID* guid;
            DWORD kind;
            unsigned sdl;
            const char* name;
        };
        const Offered offered[2] = {{&GUID_ConstantForce, DIEFT_CONSTANTFORCE, SDL_HAPTIC_CONSTANT, "Constant Force"},
                                    {&GUID_Triangle, DIEFT_PERIODIC, SDL_HAPTIC_TRIANGLE, "Triangle"}};
        for (const Offered& o : offered) {
            if (DIDFT_GETTYPE(type) != DIEFT_ALL && DIDFT_GETTYPE(type) != o.kind) {
                continue;
            }
            // Rumble alone is enough for both effects to be offered, even if the device supports
            // neither waveform itself.
            if (!m_Feedback->supports(o.sdl) && !m_Feedback->hasRumble()) {
                continue;
            }
            DIEFFECTINFO info;
            memset(&info, 0, sizeof(info));
            info.dwSize = sizeof(info);
            info.guid = *o.guid;
            info.dwEffType = o.kind;
            info.dwDynamicParams = DIEP_DIRECTION | DIEP_TYPESPECIFICPARAMS | DIEP_GAIN | DIEP_DURATION;
            // The axes are the one parameter listed as static but not dynamic: they can be chosen
            // for an effect but not changed while it plays.
            info.dwStaticParams = info.dwDynamicParams | DIEP_AXES;
            CopyName(info.tszName, o.name);
            if (callback(&info, context) == DIENUM_STOP) {
                break;
            }
        }
        return DI_OK;
    }

    HRESULT EnumCreatedEffectObjects(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK callback, void* context, DWORD) override {
        if (!callback) {
            return DIERR_INVALIDPARAM;
        }
        // Keyboards and mice never get a ForceFeedback object, so they report no effects and
        // succeed.
        if (!m_Feedback) {
            return DI_OK;
        }
        for (int i = 0; i < m_Feedback->EffectCount(); ++i) {
            if (callback(m_Feedback->EffectAt(i), context) == DIENUM_STOP) {
                break;
            }
        }
        return DI_OK;
    }

    HRESULT EnumEffectsInFile(const char* fileName, LPDIENUMEFFECTSINFILECALLBACK, void*, DWORD) override {
        DebugPrint("DirectInput: effect files are not supported (%s)\n", fileName ? fileName : "");
        return DIERR_UNSUPPORTED;
    }

    // The joysticks' state arrives with SDL's events, which the message loop pumps
    // (SDL's joystick update runs there): nothing is left to poll here.
    HRESULT Poll() override {
        if (!m_Acquired) {
            return DIERR_NOTACQUIRED;
        }
        // Both results are success codes; DI_NOEFFECT tells keyboard and mouse callers that
        // polling was not needed.
        return m_Kind == Kind::Joystick ? DI_OK : DI_NOEFFECT;
    }

    // Keyboard and mouse.
    void SetSystem(const GUID& guid, DWORD devType, const char* name) {
        m_Instance = guid;
        m_Product = guid;
        m_DevType = devType;
        CopyName(m_Name, name);
    }

private:
    ~Device() override {
        // Gives the mouse back its normal mode when the last reference goes without an Unacquire.
        if (m_Acquired) {
            Unacquire();
        }
        // Must come before SDL_JoystickClose, because the feedback object was built on this
        // joystick. Left to the member's own destruction, it would go only after this body, when
        // the joystick is already closed.
        m_Feedback.reset();
        if (m_Joystick) {
            Hub::Get().UnwatchJoystick(m_Id);
            SDL_JoystickClose(m_Joystick);
        }
        // Balances the Start in CreateDevice. It comes last because the steps above still use the
        // hub and SDL.
        Hub::Get().Stop();
    }

    Kind m_Kind;
    // Points at one of the global formats and is not owned; null until SetDataFormat succeeds.
    const DIDATAFORMAT* m_Format = nullptr;
    DWORD m_Cooperation = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool m_Acquired = false;
    DWORD m_BufferSize = 0;
    GUID m_Instance{};
    GUID m_Product{};
    DWORD m_DevType = 0;
    char m_Name[MAX_PATH] = {};
    // Game controllers.
    SDL_Joystick* m_Joystick = nullptr;
    // Set when a joystick opens; the key under which the hub watches this device.
    SDL_JoystickID m_Id = -1;
    // The three counts are already limited to the JOY_ sizes, so they can bound array loops
    // directly.
    int m_Axes = 0;
    int m_Buttons = 0;
    int m_Hats = 0;
    // The four arrays are indexed by axis number. SetProperty keeps each minimum below its
    // maximum, and the dead zone and saturation within 0 to 10000.
    LONG m_RangeMin[JOY_AXES];
    LONG m_RangeMax[JOY_AXES];
    DWORD m_DeadZone[JOY_AXES];
    DWORD m_Saturation[JOY_AXES];
    std::unique_ptr<ForceFeedback> m_Feedback;
};

class DirectInputObject : public ComObject<IDirectInput8> {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) {
            return E_INVALIDARG;
        }
        if (iid == IID_IDirectInput8) {
            // The pointer handed out counts as a new reference, which the caller must release
            // separately.
            AddRef();
            *object = static_cast<IDirectInput8*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT CreateDevice(const GUID& guid, IDirectInputDevice8** out, IUnknown*) override {
        if (!out) {
            return DIERR_INVALIDPARAM;
        }
        *out = nullptr;
        const bool system = guid == GUID_SysKeyboard || guid == GUID_SysMouse;
        // Joysticks are looked up before the hub is started for the device, so an unknown GUID
        // returns without a Start that would need undoing.
        const int index = system ? -1 : FindJoystick(guid);
        if (!system && index < 0) {
            return DIERR_DEVICENOTREG;
        }
        // Every device holds the event watch; its destructor lets go of it.
        if (!Hub::Get().Start()) {
            return DIERR_NOTINITIALIZED;
        }
        const bool keyboard = guid == GUID_SysKeyboard;
        Device* device = new Device(!system ? Kind::Joystick : keyboard ? Kind::Keyboard : Kind::Mouse);
        if (!device) {
            Hub::Get().Stop();
            return DIERR_OUTOFMEMORY;
        }
        if (system) {
            device->SetSystem(guid, keyboard ? DI8DEVTYPE_KEYBOARD : DI8DEVTYPE_MOUSE, keyboard ? "Keyboard" : "Mouse");
        } else if (!device->OpenJoystick(index)) {
            // Releasing the half-built device runs its destructor, which also calls Stop. A second
            // Stop here would unbalance the count.
            device->Release();
            return DIERR_DEVICENOTREG;
        }
        *out = device;
        return DI_OK;
    }

    HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACK callback, void* context, DWORD) override {
        if (!callback) {
            return DIERR_INVALIDPARAM;
        }
        DIDEVICEINSTANCE d;
        // Refills the same record for each device and returns false once the callback asks to
        // stop. In the two system checks below, that false ends the whole enumeration, joysticks
        // included.
        auto offer = [&](const GUID& instance, const GUID& product, DWORD type, const char* name) {
            memset(&d, 0, sizeof(d));
            d.dwSize = sizeof(d);
            d.guidInstance = instance;
            d.guidProduct = product;
            d.dwDevType = type;
            CopyName(d.tszInstanceName, name);
            CopyName(d.tszProductName, name);
            return callback(&d, context) != DIENUM_STOP;
        };
        if ((deviceClass == DI8DEVCLASS_ALL || deviceClass == DI8DEVCLASS_KEYBOARD) &&
            !offer(GUID_SysKeyboard, GUID_SysKeyboard, DI8DEVTYPE_KEYBOARD, "Keyboard")) {
            return DI_OK;
        }
        if ((deviceClass == DI8DEVCLASS_ALL || deviceClass == DI8DEVCLASS_POINTER) &&
            !offer(GUID_SysMouse, GUID_SysMouse, DI8DEVTYPE_MOUSE, "Mouse")) {
            return DI_OK;
        }
        if ((deviceClass == DI8DEVCLASS_ALL || deviceClass == DI8DEVCLASS_GAMECTRL) && Hub::Get().JoysticksAvailable()) {
            const int count = SDL_NumJoysticks();
            for (int i = 0; i < count; ++i) {
                // FindJoystick applies the same filter, so a device left out here cannot be
                // created by its GUID either.
                if (!JoystickListed(i)) {
                    continue;
                }
                const SDL_JoystickGUID sdl = SDL_JoystickGetDeviceGUID(i);
                GUID product;
                memcpy(&product, sdl.data, sizeof(product));
                const char* name = SDL_JoystickNameForIndex(i);
                const DWORD type = SDL_JoystickGetDeviceType(i) == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? DI8DEVTYPE_GAMEPAD
                                                                                                    : DI8DEVTYPE_JOYSTICK;
                if (!offer(JoystickInstanceGuid(i), product, type, name ? name : "Game controller")) {
                    break;
                }
            }
        }
        return DI_OK;
    }

private:
    // The object holds the event watch from its creation on.
    ~DirectInputObject() override { Hub::Get().Stop(); }

    // Searches SDL's current list each time, since an index remembered from an earlier enumeration
    // may by now belong to another controller. Returns -1 when joysticks are unavailable or none
    // matches.
    static int FindJoystick(const GUID& guid) {
        if (!Hub::Get().JoysticksAvailable()) {
            return -1;
        }
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            if (JoystickListed(i) && JoystickInstanceGuid(i) == guid) {
                return i;
            }
        }
        return -1;
    }
};

} // namespace

} // namespace dinput

HRESULT DirectInput8Create(HINSTANCE, DWORD version, const IID& iid, void** out, IUnknown* outer) {
    if (!out) {
        return DIERR_INVALIDPARAM;
    }
    *out = nullptr;
    // Aggregation is not offered, so an outer object is refused; the result pointer has already
    // been cleared by then.
    if (outer) {
        return DIERR_NOINTERFACE;
    }
    if (version != DIRECTINPUT_VERSION || !(iid == IID_IDirectInput8)) {
        return DIERR_INVALIDPARAM;
    }
    // This Start belongs to the new object, whose destructor makes the matching Stop. Each device
    // adds its own pair, so a device may outlive the object that created it.
    if (!dinput::Hub::Get().Start()) {
        return DIERR_NOTINITIALIZED;
    }
    dinput::DirectInputObject* object = new dinput::DirectInputObject;
    if (!object) {
        dinput::Hub::Get().Stop();
        return DIERR_OUTOFMEMORY;
    }
    *out = static_cast<IDirectInput8*>(object);
    return DI_OK;
}
