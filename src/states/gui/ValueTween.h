#pragma once
// Two small animation helpers advanced by the fixed step time: ValueTween, a float that
// moves toward a target at a fixed rate and lands exactly on it, and Pulse, a float that
// bounces between two bounds (a triangle wave) or settles onto a value and stays.

#include <cstdint>

struct ValueTween {
    float value = 0.0f;
    float target = 0.0f;
    float rate = 0.0f; // units per second
    bool paused = false;

    // One step of dt seconds; true when the value is at the target afterwards (also
    // when it already was), false while it moves or while paused.
    bool Update(float dt);
    // Update with the game's step time.
    bool UpdateFrame();
    // target - tolerance < value < target + tolerance.
    bool IsNear(float tolerance) const { return target - tolerance < value && value < target + tolerance; }
};

class Pulse {
public:
    // The unit pulse (0 to 1), or with `angle` the angle pulse (-pi/2 to pi/2); both
    // start at 0.5, rising, at 1 unit per second, with a settle target of 1.
    explicit Pulse(bool angle = false);
    virtual ~Pulse() = default;
    // One step of dt seconds (below).
    virtual void Update(float dt);
    // Update with the game's step time.
    virtual void UpdateFrame();

    float min;
    float max;
    float value = 0.5f;
    float rate = 1.0f;   // units per second
    int8_t paused = 0;   // above 0: nothing moves
    int8_t settling = 0; // above 0: move toward settleTarget instead of bouncing
    int8_t rising = 1;   // above 0: moving up
    int8_t wrap = 0;     // 0 reflects at the upper bound; otherwise jumps back below it
    float settleTarget = 1.0f;
};
