/*
 * Turns the state of one controller's menu buttons into press flags that last a single step.
 * Update rebuilds the flags from the controller and the step time, and IsPressed reads them
 * afterwards, so Update has to run once per step before any query. The timers, flags and current
 * intervals live per button, and changing the acceleration clears them.
 */
#include "states/menu/MenuKeyRepeat.h"

#include "input/Controllers.h"
#include "states/StateServices.h"

namespace {
constexpr float kHeldValue = 0.5f;
}

void MenuKeyRepeat::Init(float firstDelay, float repeatInterval) {
    m_FirstDelay = firstDelay;
    m_RepeatInterval = repeatInterval;
    // Keeps the address of the controller slot, not the controller, so a change in the slot is
    // seen at the next step.
    m_Controller = &g_Controllers[0];
    m_MinInterval = 0.0f;
    m_AccelTime = 0.0f;
    m_Accelerate = false;
    ResetButtons();
}

void MenuKeyRepeat::SetAcceleration(bool on, float minInterval, float accelTime) {
    m_Accelerate = on;
    m_MinInterval = minInterval;
    m_AccelTime = accelTime;
    ResetButtons();
}

void MenuKeyRepeat::ResetButtons() {
    for (Button& b : m_Buttons) {
        b = Button{false, m_RepeatInterval, 0.0f, false};
    }
}

void MenuKeyRepeat::Update() {
    Controller* controller = GetController();
    const float dt = States::GetStepTime();
    for (int k = 0; k < kButtonCount; ++k) {
        Button& b = m_Buttons[k];
        const int button = kFirstButton + k;
        b.pressed = false;
        if (controller == nullptr) {
            continue;
        }
        if (controller->IsPressed(button)) {
            b.heldTime = 0.0f;
            b.repeating = false;
            b.pressed = true;
            b.interval = m_RepeatInterval;
            continue;
        }
        // A release leaves heldTime and repeating as they were; the next fresh press clears both.
        if (!(controller->GetValue(button) > kHeldValue)) {
            continue;
        }
        b.heldTime += dt;
        if (b.repeating) {
            if (b.heldTime >= b.interval) {
                b.pressed = true;
                // The overshoot is dropped: an interval of 0.15 with steps of 0.1 fires every 0.2.
                b.heldTime = 0.0f;
            }
            // The interval shrinks over the acceleration time while the button repeats;
            // with no acceleration time it is the fastest interval at once.
            if (m_Accelerate) {
                if (m_AccelTime > 0.0f) {
                    // With a repeat of 0.15, a minimum of 0.05 and an acceleration time of 2, each
                    // second of repeating takes 0.05 off the interval.
                    b.interval += (m_MinInterval - m_RepeatInterval) * (dt / m_AccelTime);
                } else {
                    b.interval = m_MinInterval;
                }
                if (b.interval < m_MinInterval) {
                    b.interval = m_MinInterval;
                }
            }
        } else if (b.heldTime >= m_FirstDelay) {
            b.repeating = true;
            b.pressed = true;
            b.heldTime = 0.0f;
            b.interval = m_RepeatInterval;
        }
    }
}

bool MenuKeyRepeat::IsPressed(int32_t button) const {
    const int k = button - kFirstButton;
    if (k >= 0 && k < kButtonCount) {
        return m_Buttons[k].pressed;
    }
    Controller* controller = GetController();
    return controller != nullptr && controller->IsPressed(button);
}

float MenuKeyRepeat::GetInterval(int32_t button) const {
    const int k = button - kFirstButton;
    return (k >= 0 && k < kButtonCount) ? m_Buttons[k].interval : 0.0f;
}
