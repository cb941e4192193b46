#include "states/gui/MenuInput.h"

#include "input/Controllers.h"
#include "states/StateServices.h"
#include "states/gui/Focus.h"

#include <algorithm>

namespace {

constexpr float kThreshold = 0.6f;
constexpr float kPressStep = 0.6f;
constexpr float kHoldValue = 0.8f;
constexpr float kSelectDown = 0.01f;
constexpr int32_t kHoldLimit = 8;

enum { RIGHT, DOWN, LEFT, UP, DIRECTIONS };
constexpr int kButtons[DIRECTIONS] = {MenuInput::BUTTON_RIGHT, MenuInput::BUTTON_DOWN, MenuInput::BUTTON_LEFT,
                                      MenuInput::BUTTON_UP};

// The buttons as one controller or both together.
struct Source {
    Controller* controller;
    bool IsPressed(int button) const {
        return controller ? controller->IsPressed(button) : Controllers::AnyPressed(button);
    }
    float GetValue(int button) const {
        return controller ? controller->GetValue(button) : Controllers::MaxValue(button);
    }
};

struct Driver {
    float accumulator[DIRECTIONS] = {};
    int32_t hold[DIRECTIONS] = {};
    // The group that was current when the direction last went down: a held direction
    // repeats only in that group, so a key held from the road (or from another menu)
    // does nothing on a new menu until it is let go and pressed again.
    const ControlGroup* pressedIn[DIRECTIONS] = {};

    // Counts this step's direction input, moves the focus and returns whether any
    // direction was counted.
    bool Directions(const Source& source, bool allowHold) {
        bool input = false;
        const float dt = States::GetStepTime();
        const ControlGroup* current = FocusManager::GetCurrentGroup();
        for (int i = 0; i < DIRECTIONS; ++i) {
            if (source.IsPressed(kButtons[i])) {
                hold[i] = 0;
                accumulator[i] += kPressStep;
                pressedIn[i] = current;
                input = true;
            } else if (allowHold && source.GetValue(kButtons[i]) > kHoldValue) {
                if (pressedIn[i] != nullptr && pressedIn[i] == current) {
                    accumulator[i] += float(hold[i]) * dt;
                    hold[i] = std::min(hold[i] + 1, kHoldLimit);
                }
                input = true;
            } else if (source.GetValue(kButtons[i]) <= 0.0f) {
                pressedIn[i] = nullptr;
            }
        }
        const bool right = accumulator[RIGHT] >= kThreshold, down = accumulator[DOWN] >= kThreshold;
        const bool left = accumulator[LEFT] >= kThreshold, up = accumulator[UP] >= kThreshold;
        float dx = 0.0f, dy = 0.0f;
        if (right && down) {
            dx = 1.0f, dy = 1.0f;
        } else if (left && down) {
            dx = -1.0f, dy = 1.0f;
        } else if (left && up) {
            dx = -1.0f, dy = -1.0f;
        } else if (right && up) {
            dx = 1.0f, dy = -1.0f;
        } else if (right) {
            dx = 1.0f;
        } else if (left) {
            dx = -1.0f;
        } else if (up) {
            dy = -1.0f;
        } else if (down) {
            dy = 1.0f;
        }
        if (dx != 0.0f || dy != 0.0f) FocusManager::MoveFocus(dx, dy);
        for (float& a : accumulator) {
            if (a >= kThreshold) a = 0.0f;
        }
        return input;
    }
};

Driver s_Single;   // the given controller or the first player's
Driver s_Combined; // both controllers together, when the first slot is empty

}  // namespace

namespace MenuInput {

bool NavigateFocus(bool allowHold, Controller* controller) {
    Controller* c = controller ? controller : g_Controllers[0];
    if (c) {
        const Source source{c};
        const bool input = s_Single.Directions(source, allowHold);
        if (source.IsPressed(BUTTON_SELECT)) {
            FocusManager::PressFocused();
            return true;
        }
        return source.IsPressed(BUTTON_BACK) || input;
    }
    const Source both{nullptr};
    if (both.GetValue(BUTTON_SELECT) >= kSelectDown) {
        if (both.IsPressed(BUTTON_SELECT)) {
            FocusManager::PressFocused();
            return true;
        }
        return both.IsPressed(BUTTON_BACK);
    }
    const bool input = s_Combined.Directions(both, allowHold);
    if (both.IsPressed(BUTTON_SELECT)) {
        FocusManager::PressFocused();
        return true;
    }
    return both.IsPressed(BUTTON_BACK) || input;
}

void ResetNavigation() {
    s_Single = Driver{};
    s_Combined = Driver{};
}

} // namespace MenuInput
