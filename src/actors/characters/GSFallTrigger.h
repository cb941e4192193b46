#pragma once
// GSFallTrigger: turns how hard the player's truck swings into messages for a character
// that rides on it. The chase states arm one with their name and two thresholds and
// update it every frame: it broadcasts "FALL:LEFT", "FALL:RIGHT", "STUMBLE:LEFT" or
// "STUMBLE:RIGHT" (value 0) to that state. The hobo uses only the balance meter, whose
// value (the energy field) decides to which side he falls.
//
// The swing is the player truck's sway reading (its acceleration in its own axes: x
// sideways, y forward). The owner switches the trigger on and off through `active` and
// clears the history and energy when it switches it off.

#include <cstdint>

struct Vec3;

class GSFallTrigger {
public:
    static constexpr float MIN_STEP = 0.001f;
    static constexpr float DECAY_PER_SECOND = 850.0f;
    static constexpr float BALANCE_DRIFT = 25.0f;
    static constexpr float BALANCE_PULL = -10.0f;
    static constexpr int16_t FALL_REGION_KIND = 10;

    virtual ~GSFallTrigger() = default;

    virtual void Arm(const char* stateName, float stumbleThreshold, float fallThreshold);
    virtual void Update();
    // Called by the biker chase state when it restarts; nothing to do.
    virtual void Restart() {}
    // The hobo's balance meter; returns 0.
    float UpdateBalance();
    // Sway history and energy back to 0.
    void ClearHistory() { sway = previousSway = rate = energy = 0.0f; }

    // Where the sway reading comes from: the player's truck of the running game; tests
    // put in their own. False when there is no reading.
    using SwaySource = bool (*)(Vec3* out);
    static void SetSwaySource(SwaySource source);
    static bool ReadSway(Vec3* out);

    float sway = 0.0f;
    float previousSway = 0.0f;
    float rate = 0.0f;
    float energy = 0.0f;
    float stumbleThreshold = 0.0f;
    float fallThreshold = 0.0f;
    const char* stateName = nullptr;
    uint8_t active = 0;

private:
    void Tell(const char* text) const;
};
