#pragma once
// Held menu buttons as repeated presses: the first press counts at once, a held button
// (analogue value above 0.5) counts again after a first delay and then at a fixed
// interval, optionally shrinking toward a minimum interval. Buttons 24..29 (up, down,
// left, right, select, back) repeat; any other button is asked of the controller.

#include <cstdint>

class Controller;

class MenuKeyRepeat {
public:
    static constexpr int32_t kFirstButton = 24;
    static constexpr int kButtonCount = 6;

    MenuKeyRepeat() { Init(0.6f, 0.15f); }
    // Also: the first player's controller, no acceleration, every button reset.
    void Init(float firstDelay, float repeatInterval);
    // Also resets every button. An acceleration time of 0 or less goes to the minimum
    // interval at the first repeat.
    void SetAcceleration(bool on, float minInterval, float accelTime);
    // Where the controller is read (null: nothing is pressed).
    void SetController(Controller** controller) { m_Controller = controller; }
    // One step (the step time).
    void Update();
    bool IsPressed(int32_t button) const;

    float GetInterval(int32_t button) const;

private:
    struct Button {
        bool repeating;
        float interval;
        float heldTime;
        bool pressed;
    };
    void ResetButtons();
    Controller* GetController() const { return m_Controller ? *m_Controller : nullptr; }

    float m_FirstDelay = 0.6f;
    float m_RepeatInterval = 0.15f;
    float m_MinInterval = 0.0f;
    float m_AccelTime = 0.0f;
    bool m_Accelerate = false;
    Controller** m_Controller = nullptr;
    Button m_Buttons[kButtonCount] = {};
};
