/*
 * Answers the menus' button queries from the controller in slot 0, looking the slot up anew at
 * each call. While it is empty, presses, axis values and clearing go to the Controllers functions
 * instead, and ButtonCode gives a fixed code. SelectPressed goes through ButtonPressed, so it
 * always asks for the sound.
 */
#include "states/menu/MenuButtons.h"

#include "input/Controllers.h"
#include "states/menu/FESounds.h"

namespace MenuInput {
namespace {
constexpr uint32_t kNoControllerCode = 32;
}

bool ButtonPressed(int32_t button, bool playSound) {
    Controller* first = g_Controllers[0];
    const bool pressed = first != nullptr ? first->IsPressed(button) : Controllers::AnyPressed(button);
    if (pressed && playSound) {
        // Other buttons stay silent even with playSound, but their presses are still reported.
        if (button == 28 || button == 30 || button == 31) {
            FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
        } else if (button == 29) {
            FESounds::Play(FESounds::SOUND_CANCEL, 0.0f);
        }
    }
    return pressed;
}

bool SelectPressed() { return ButtonPressed(28, true); }

float AxisValue(int32_t button) {
    Controller* first = g_Controllers[0];
    return first != nullptr ? first->GetValue(button) : Controllers::MaxValue(button);
}

uint32_t ButtonCode(int32_t button) {
    Controller* first = g_Controllers[0];
    return first != nullptr ? first->GetTextCode(button) : kNoControllerCode;
}

void ClearPresses() {
    Controller* first = g_Controllers[0];
    if (first != nullptr) {
        first->ClearInput();
    } else {
        Controllers::ClearAll();
    }
}

} // namespace MenuInput
