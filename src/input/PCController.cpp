// The PC controller: construction, devices and default bindings, the per-step read and
// the queries of gameplay and menus.
#include "input/PCController.h"

#include "core/DebugPrint.h"
#include "input/Controllers.h"
#include "input/DirectInputAdapter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

uint8_t g_ForceFeedbackOption = 0;

namespace {

// How many controllers Create has made since the last reset. The one that finds 0 gets the
// keyboard.
int g_CreatedControllers = 0;

// The pointer moves in a fixed 640 by 480 space: x from 0 to 639 and y from 0 to 479.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// One binding that every device selection puts back in column 0. Buttons 41 and 42 share the
// mouse's x movement, and 45 and 46 its y movement; ScaledValue gives each button one direction.
struct FixedBinding {
    int button;
    bool mouse;
    uint32_t code;
};
// The keyboard's menu keys and the mouse's look-around movements, on every device.
const FixedBinding kFixedBindings[] = {
    {0, false, DIK_RETURN},  {28, false, DIK_RETURN}, {34, false, DIK_RETURN}, {5, false, DIK_ESCAPE},
    {29, false, DIK_ESCAPE}, {24, false, DIK_UP},     {25, false, DIK_DOWN},   {26, false, DIK_LEFT},
    {27, false, DIK_RIGHT},  {30, false, DIK_SPACE},  {72, false, DIK_SPACE},  {31, false, DIK_BACK},
    {84, false, DIK_BACK},   {71, false, DIK_F1},     {82, false, DIK_F10},
    {41, true, DirectInputAdapter::MOUSE_X},          {42, true, DirectInputAdapter::MOUSE_X},
    {45, true, DirectInputAdapter::MOUSE_Y},          {46, true, DirectInputAdapter::MOUSE_Y},
};

struct KeyDefault {
    int button;
    uint32_t code;
};
const KeyDefault kKeyboardDefaults[] = {
    {1, DIK_C},  {4, DIK_W},   {7, DIK_LEFT}, {8, DIK_RIGHT}, {9, DIK_UP},  {11, DIK_SPACE}, {12, DIK_E},
    {13, DIK_DOWN}, {17, DIK_LCONTROL}, {19, DIK_A}, {20, DIK_D}, {77, DIK_R}, {82, DIK_F6}, {85, DIK_M},
};

// Column 1 is used for the buttons that already have a fixed keyboard key in column 0, so the key
// and the pad both work. The other buttons use column 0.
struct PadDefault {
    int button;
    int column;
    uint32_t code;
};
// Codes of the selected game controller: 0-31 buttons, 32/33 x axis +/-, 34/35 y axis +/-.
const PadDefault kPadDefaults[] = {
    {1, 0, 6},   {4, 0, 7},   {7, 0, 33},  {8, 0, 32},  {9, 0, 0},   {11, 0, 2},  {12, 0, 10}, {13, 0, 1},
    {17, 0, 5},  {19, 0, 3},  {20, 0, 4},  {21, 0, 8},  {77, 0, 9},  {0, 1, 0},   {24, 1, 35}, {25, 1, 34},
    {26, 1, 33}, {27, 1, 32}, {28, 1, 0},  {29, 1, 2},  {30, 1, 1},  {31, 1, 3},  {72, 1, 1},
};

// Several buttons may share a text, as 30 and 72 do, because they are bound to the same key.
struct TextCode {
    int button;
    uint32_t text;
};
// Texts of section 0 that name the fixed menu inputs in prompts.
const TextCode kTextCodes[] = {{28, 131}, {30, 132}, {72, 132}, {31, 133}, {5, 134},  {29, 134},
                               {24, 135}, {25, 136}, {27, 137}, {26, 138}, {71, 139}, {45, 140}};

} // namespace

PCController* PCController::Create() {
    PCController* controller = new PCController;
    if (!controller) {
        return nullptr;
    }
    const DirectInputAdapter* adapter = DirectInputAdapter::GetInstance();
    if (g_CreatedControllers++ == 0) {
        controller->SelectDevice(0, true);
    } else if (adapter->GetDeviceCount() > DirectInputAdapter::FIRST_GAME_CONTROLLER) {
        // The pad's defaults are kept in its stored set for when the player picks it.
        controller->SelectDevice(DirectInputAdapter::FIRST_GAME_CONTROLLER, true);
        // Leaving the pad is what stores its set: SelectDevice copies the active bindings away
        // before it unbinds column 0. With no game controller attached neither call is made, and
        // the second controller keeps an empty table.
        controller->SelectDevice(NO_DEVICE, false);
    }
    return controller;
}

void PCController::ResetCreationCount() { g_CreatedControllers = 0; }

PCController::PCController()
    : m_SelectedDevice(NO_DEVICE), m_StoredValid{}, m_ClearPending(0), m_SecondBinding(1),
      m_ForceFeedbackDevice(DirectInputAdapter::FIRST_GAME_CONTROLLER), m_EffectsStarted(0), m_EffectsCreated(0),
      m_ConstantEffect(nullptr), m_PeriodicEffect(nullptr), m_ConstantDescription{}, m_PeriodicDescription{},
      m_EffectAxes{}, m_EffectDirection{}, m_ConstantForce{}, m_Periodic{}, m_LastRumble(0),
      m_PointerX(kScreenWidth / 2), m_PointerY(kScreenHeight / 2), m_PointerMoved(0) {
    m_Bindings = &m_Table;
    ClearActive();
    memset(m_Stored, 0, sizeof(m_Stored));
}

PCController::~PCController() {
    // The effects are stopped by their owner first; any still held are given back here.
    ReleaseEffects();
}

// Zeroing unbinds every button and also forgets the current and previous values, so a key held
// across the change looks newly pressed at the next Update.
void PCController::ClearActive() { memset(m_Active, 0, sizeof(m_Active)); }

// Writes one binding and ignores a button or column outside the table. The current and previous
// values are left alone, so binding the same key again does not cause a false press.
void PCController::SetBinding(int button, int column, const GUID& device, uint32_t code, bool analog) {
    if (button < 0 || button >= BUTTON_COUNT || column < 0 || column >= COLUMNS) {
        return;
    }
    BindingRecord& r = m_Active[button][column];
    r.device = device;
    r.code = code;
    r.analog = analog ? 1 : 0;
    r.bound = 1;
    const bool mouseMovement = device == GUID_SysMouse && code >= DirectInputAdapter::MOUSE_X &&
                               code <= DirectInputAdapter::MOUSE_WHEEL;
    const bool axisHalf = !(device == GUID_SysKeyboard) && !(device == GUID_SysMouse) &&
                          code >= DirectInputAdapter::FIRST_AXIS_CODE &&
                          code < DirectInputAdapter::GAME_CONTROLLER_CODES;
    if (mouseMovement || axisHalf) {
        // Movements and axis halves are made analog whatever the caller passed. A digital binding
        // counts as down only above 0, so the negative half of an axis, say code 33 at -5000,
        // would never register.
        r.analog = 1;
    }
}

void PCController::SetFixedBindings() {
    for (const FixedBinding& f : kFixedBindings) {
        SetBinding(f.button, 0, f.mouse ? GUID_SysMouse : GUID_SysKeyboard, f.code, false);
    }
}

void PCController::SetKeyboardDefaults() {
    ClearActive();
    SetFixedBindings();
    for (const KeyDefault& d : kKeyboardDefaults) {
        SetBinding(d.button, 0, GUID_SysKeyboard, d.code, false);
    }
    StopEffects();
}

void PCController::SetGameDeviceDefaults(int device) {
    ClearActive();
    SetFixedBindings();
    const GUID pad = DeviceGuid(device);
    for (const PadDefault& d : kPadDefaults) {
        SetBinding(d.button, d.column, pad, d.code, d.code >= DirectInputAdapter::FIRST_AXIS_CODE);
    }
    SetBinding(5, 0, GUID_SysKeyboard, DIK_ESCAPE, false);
    // Running effects move to the new device.
    const bool running = m_EffectsStarted != 0;
    StopEffects();
    if (running) {
        StartEffects();
    }
}

// Only the keyboard and the first two game controllers, entries 2 and 3, have a stored set. The
// mouse and the remaining entries give -1.
int PCController::StoredSetOf(int device) {
    switch (device) {
    case 0: return 0;
    case 2: return 1;
    case 3: return 2;
    default: return -1;
    }
}

GUID PCController::DeviceGuid(int device) const {
    if (device == DirectInputAdapter::KEYBOARD) {
        return GUID_SysKeyboard;
    }
    const DirectInputAdapter* adapter = DirectInputAdapter::GetInstance();
    // The count never exceeds the table's size, so the entry pointer used below cannot be null.
    if (device >= 0 && device < adapter->GetDeviceCount()) {
        return adapter->GetDeviceEntry(device)->instance;
    }
    return GUID{};
}

// Saves the bindings of the device being left, then builds those of the new one: defaults if asked
// for, the stored set over them if there is one, and the fixed bindings last.
void PCController::SelectDevice(int device, bool loadDefaults) {
    const int oldSet = StoredSetOf(m_SelectedDevice);
    if (oldSet >= 0) {
        memcpy(m_Stored[oldSet], m_Active, sizeof(m_Active));
        m_StoredValid[oldSet] = 1;
    }
    m_SelectedDevice = device;
    if (device == NO_DEVICE) {
        for (auto& button : m_Active) {
            // Only column 0 is unbound. Pad bindings in column 1, such as button 28 on code 0,
            // stay active.
            button[0].bound = 0;
        }
        SetFixedBindings();
        return;
    }
    const int set = StoredSetOf(device);
    if (device == DirectInputAdapter::KEYBOARD) {
        if (loadDefaults) {
            SetKeyboardDefaults();
        }
    } else if (set >= 0) {
        m_ForceFeedbackDevice = device;
        if (loadDefaults) {
            SetGameDeviceDefaults(device);
        }
    } else {
        // A device without a stored set becomes the selected one, but the active bindings stay as
        // they were.
        return;
    }
    // The set index is 0 or more here. A set saved earlier replaces the defaults just loaded, so
    // those remain only the first time a device is selected.
    if (m_StoredValid[set]) {
        memcpy(m_Active, m_Stored[set], sizeof(m_Active));
    }
    // Done last so that no stored set can take away the menu keys.
    SetFixedBindings();
}

void PCController::Update() {
    DirectInputAdapter* adapter = DirectInputAdapter::GetInstance();
    adapter->Poll();
    bool anyInput = false;
    for (int button = 0; button < BUTTON_COUNT; ++button) {
        for (int column = 0; column < COLUMNS; ++column) {
            BindingRecord& r = m_Active[button][column];
            if (!r.bound) {
                continue;
            }
            // Presses and releases come from this pair. A key going down gives 0 then 1, a press;
            // held it gives 1 and 1, neither; let go it gives 1 then 0, a release.
            r.previous = r.current;
            // With the second binding switched off, button 29 ignores its column 1. The previous
            // value has already moved, so an input that was down is still seen as released, and it
            // does not count as activity for the idle clock.
            if (!m_SecondBinding && button == 29 && column == 1) {
                r.current = 0.0f;
                continue;
            }
            r.current = adapter->GetInputValue(r.device, r.code);
            anyInput = anyInput || r.current != 0.0f;
        }
    }
    UpdatePointer();
    if (anyInput) {
        Controllers::ResetIdleTime();
    }
    if (m_ClearPending != 0) {
        // Counted down after the read, so the 1 set by ClearInput lasts through the next Update.
        --m_ClearPending;
    }
}

void PCController::UpdatePointer() {
    // Each axis moves by its own movement, so a purely horizontal or vertical move
    // moves the pointer too.
    const DirectInputAdapter* adapter = DirectInputAdapter::GetInstance();
    const float dx = adapter->GetInputValue(GUID_SysMouse, DirectInputAdapter::MOUSE_X);
    const float dy = adapter->GetInputValue(GUID_SysMouse, DirectInputAdapter::MOUSE_Y);
    if (dx == 0.0f && dy == 0.0f) {
        // With this flag at 0, GetPointer returns -1, -1 unless the caller asks for the position
        // regardless.
        m_PointerMoved = 0;
        return;
    }
    const long x = m_PointerX + std::lround(dx);
    const long y = m_PointerY + std::lround(dy);
    // Movement past an edge is lost: from x 630 a move of 25 gives 655, which is held at 639.
    m_PointerX = static_cast<int32_t>(std::clamp<long>(x, 0, kScreenWidth - 1));
    m_PointerY = static_cast<int32_t>(std::clamp<long>(y, 0, kScreenHeight - 1));
    m_PointerMoved = 1;
}

// Turns a raw value into a size that is never negative, except for buttons 67 to 69, which get it
// unscaled. An axis at 5000 or at -5000 both give 0.5. Buttons 41 and 45 respond only to positive
// values, 42 and 46 only to negative ones.
float PCController::ScaledValue(int button, const BindingRecord& record) const {
    const float raw = record.current;
    if (raw == 0.0f || button == 67 || button == 68 || button == 69) {
        return raw;
    }
    if (raw > 0.0f) {
        return button == 42 || button == 46 ? 0.0f : raw * 0.0001f;
    }
    return button == 41 || button == 45 ? 0.0f : raw * -0.0001f;
}

bool PCController::IsPressed(int button) {
    if (Gated()) {
        return false;
    }
    // For presses, 78 and 79 stand for buttons 7 and 8 and use their bindings.
    if (button == 78) {
        button = 7;
    } else if (button == 79) {
        button = 8;
    }
    if (button == 70) {
        // Asking does not take the character, so this stays true until GetValue(70) has emptied
        // the queue.
        return DirectInputAdapter::GetInstance()->HasTypedChar();
    }
    if (button < 0 || button >= BUTTON_COUNT) {
        return false;
    }
    for (const BindingRecord& r : m_Active[button]) {
        if (!r.bound) {
            continue;
        }
        const bool down = r.analog ? r.current != 0.0f : r.current > 0.0f;
        // Each binding is judged by itself, so a new press in one column counts even while the
        // other is held down.
        if (down && r.previous == 0.0f) {
            return true;
        }
    }
    return false;
}

bool PCController::IsReleased(int button) {
    if (Gated() || button < 0 || button >= BUTTON_COUNT) {
        return false;
    }
    for (const BindingRecord& r : m_Active[button]) {
        if (!r.bound) {
            continue;
        }
        const bool wasDown = r.analog ? r.previous != 0.0f : r.previous > 0.0f;
        // One binding returning to 0 is enough, even if another binding of the same button is
        // still down.
        if (wasDown && r.current == 0.0f) {
            return true;
        }
    }
    return false;
}

float PCController::GetValue(int button) {
    if (Gated()) {
        return 0.0f;
    }
    if (button == 70) {
        // Each call takes one character from the queue, so the result has to be kept by the
        // caller. It is 0 for a character that is not accepted.
        return static_cast<float>(DirectInputAdapter::GetInstance()->TakeTypedChar());
    }
    if (button < 0 || button >= BUTTON_COUNT) {
        return 0.0f;
    }
    // The first binding in column order with a usable value wins, not the largest. A digital key
    // returns its 1.0 without scaling.
    for (const BindingRecord& r : m_Active[button]) {
        if (!r.bound) {
            continue;
        }
        if (r.analog) {
            const float scaled = ScaledValue(button, r);
            if (scaled != 0.0f) {
                return scaled;
            }
        } else if (r.current > 0.0f) {
            return r.current;
        }
    }
    return 0.0f;
}

bool PCController::IsAnalog(int button) {
    // Only column 0 is looked at. With the pad defaults, button 24 has the Up key there and an
    // axis in column 1, so it is reported as not analog.
    return button >= 0 && button < BUTTON_COUNT && m_Active[button][0].analog != 0;
}

// No stored value is erased. A key held through the clear therefore has a non-zero previous value
// after the next Update and is not taken for a new press.
void PCController::ClearInput() { m_ClearPending = 1; }

void PCController::GetPointer(POINT* point, bool always) {
    if (!point) {
        return;
    }
    if (always || m_PointerMoved) {
        point->x = m_PointerX;
        point->y = m_PointerY;
    } else {
        // Tells the caller that the mouse did not move in the last Update. Clamping keeps real
        // positions at 0 or above, so -1 cannot be mistaken for one.
        point->x = -1;
        point->y = -1;
    }
}

uint32_t PCController::GetTextCode(int button) {
    for (const TextCode& t : kTextCodes) {
        if (t.button == button) {
            return t.text;
        }
    }
    DebugPrint("PCController::GetTextCode: Unhandled button %d\n", button);
    // An unlisted button is logged and gets the same text as button 28.
    return 131;
}
