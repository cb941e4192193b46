#pragma once
// An SDL virtual joystick for input tests: its axes, buttons and hats are set by the
// test and reach the input layer at once (each change runs SDL's joystick update, as
// the game's message loop does); its rumble requests are recorded.

#include <SDL.h>

#include <cstdint>
#include <vector>

struct RumbleRequest {
    uint16_t low;
    uint16_t high;
};

class VirtualPad {
public:
    struct Shape {
        int axes = 8;
        int buttons = 32;
        int hats = 4;
        bool rumble = true;
        uint16_t product = 0x0101;
        const char* name = "Test pad";
    };
    VirtualPad() : VirtualPad(Shape{}) {}
    explicit VirtualPad(const Shape& shape);
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool attached() const { return m_Joystick != nullptr; }
    SDL_JoystickID id() const { return m_Id; }
    // The device's current index among SDL's joysticks, or -1.
    int deviceIndex() const;

    void setAxis(int axis, int16_t value);
    void setButton(int button, bool down);
    void setHat(int hat, uint8_t value);

    std::vector<RumbleRequest> rumbles;

private:
    static int Rumble(void* context, Uint16 low, Uint16 high);
    SDL_Joystick* m_Joystick = nullptr;
    SDL_JoystickID m_Id = -1;
};

// Pushes one SDL event (the input layer's event watch sees it at once).
void PushKey(SDL_Scancode scancode, bool down);
void PushMouseMotion(int dx, int dy);
void PushMouseButton(uint8_t button, bool down);
void PushMouseWheel(int notches, bool flipped = false);
void PushText(const char* utf8);
void PushWindowEvent(uint8_t event, uint32_t windowId);
