// Names of controller bindings for the controller screen: a keyboard binding is named
// through a table of key codes, any other device's binding through the button and axis
// names. Every name is a localised text of section 5.
#include "input/PCController.h"

#include "core/LString.h"
#include "core/Text.h"
#include "input/DirectInputAdapter.h"

namespace {

constexpr uint32_t kUnbound = 0x05000024;
constexpr uint32_t kFunctionKey = 0x05000034;   // formatted with the key's number
constexpr uint32_t kNumericPad = 0x0500002F;    // formatted with the key's character
constexpr uint32_t kOtherKey = 0x00000019;      // formatted with the adapter's key name
constexpr uint32_t kButton = 0x0500003E;        // formatted with the button's number
constexpr int kKeyNameCapacity = 260;

struct NamedKey {
    uint32_t code;
    uint32_t text;
};
const NamedKey kNamedKeys[] = {
    {14, 0x05000039},  {15, 0x05000038},  {28, 0x0500003A},  {29, 0x05000030},  {42, 0x05000035},
    {54, 0x05000036},  {56, 0x05000032},  {57, 0x0500003B},  {58, 0x05000037},  {70, 0x0500003C},
    {157, 0x05000031}, {184, 0x05000033}, {197, 0x0500003D}, {199, 0x05000029}, {200, 0x05000025},
    {201, 0x0500002D}, {203, 0x05000027}, {205, 0x05000028}, {207, 0x0500002A}, {208, 0x05000026},
    {209, 0x0500002E}, {210, 0x0500002B}, {211, 0x0500002C},
};

struct PadKey {
    uint32_t code;
    const char* character;
};
const PadKey kPadKeys[] = {
    {71, "7"}, {72, "8"}, {73, "9"}, {74, "-"}, {75, "4"}, {76, "5"}, {77, "6"}, {78, "+"},
    {79, "1"}, {80, "2"}, {81, "3"}, {82, "0"}, {83, "."}, {55, "*"}, {181, "/"},
};

// Texts of the axes, by axis: x, y, z, x rotation, y rotation, z rotation, the sliders.
const uint32_t kAxisTexts[8] = {0x0500003F, 0x05000040, 0x05000043, 0x05000041,
                                0x05000042, 0x05000044, 0x05000045, 0x05000046};

} // namespace

lstring* PCController::GetBindingText(int button) const {
    lstring* text = new lstring(false);
    if (!text) {
        return nullptr;
    }
    const BindingRecord* record = button >= 0 && button < BUTTON_COUNT ? &m_Active[button][0] : nullptr;
    if (!record || !record->bound) {
        text->Format(text::Get(kUnbound));
    } else if (record->device == GUID_SysKeyboard) {
        GetKeyNameText(record->code, text);
    } else {
        GetButtonNameText(record->code, text);
    }
    return text;
}

void PCController::GetKeyNameText(uint32_t code, lstring* destination) {
    if (!destination) {
        return;
    }
    for (const NamedKey& k : kNamedKeys) {
        if (k.code == code) {
            destination->Format(text::Get(k.text));
            return;
        }
    }
    if (code >= 59 && code <= 68) {
        destination->Format(text::Get(kFunctionKey), static_cast<int32_t>(code - 58));
        return;
    }
    if (code == 87 || code == 88) {
        destination->Format(text::Get(kFunctionKey), static_cast<int32_t>(code - 76));
        return;
    }
    for (const PadKey& k : kPadKeys) {
        if (k.code == code) {
            destination->Format(text::Get(kNumericPad), k.character);
            return;
        }
    }
    char name[kKeyNameCapacity];
    DirectInputAdapter::GetInstance()->GetKeyName(static_cast<int32_t>(code), name, sizeof(name));
    destination->Format(text::Get(kOtherKey), static_cast<const char*>(name));
}

void PCController::GetButtonNameText(uint32_t code, lstring* destination) {
    if (!destination) {
        return;
    }
    if (code < DirectInputAdapter::FIRST_AXIS_CODE) {
        destination->Format(text::Get(kButton), static_cast<int32_t>(code + 1));
    } else if (code < DirectInputAdapter::GAME_CONTROLLER_CODES) {
        const uint32_t axis = (code - DirectInputAdapter::FIRST_AXIS_CODE) / 2;
        destination->Format(text::Get(kAxisTexts[axis]), (code & 1) == 0 ? "+" : "-");
    }
    // Any other code names nothing: the text stays as it was.
}
