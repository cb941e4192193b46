#pragma once
// A cash amount that fades in, then out, centred on the screen: the reward a mission or
// the parking challenge pays. Its row places it (y = row x 4.65 + 5); its level is the
// text's alpha (0..255), rising by the rate each step until it reaches the target, then
// falling back by the same rate; at 0 the text is gone.

#include <cstdint>

class CashRewardText {
public:
    static constexpr uint32_t kDepth = 65423;
    static constexpr float kFullLevel = 255.0f;

    void Reset() { amount = -1; }
    // Shows the amount: level 0, rising.
    void Start(int32_t newAmount);
    // The row for a screen position, the rate for a whole show lasting that long (half
    // rising, half falling, at 60 steps a second), then Start.
    void Show(int32_t newAmount, float seconds, int32_t y);
    void Update();
    void Draw() const;

    bool IsShown() const { return amount >= 0; }
    int32_t GetAmount() const { return amount; }
    float GetLevel() const { return level; }
    int32_t GetY() const { return int32_t(float(row) * 4.65f + 5.0f); }

    int32_t row = 0;
    float target = kFullLevel;
    float rate = 0.0f;
    float level = 0.0f;
    int32_t amount = -1;
    bool rising = false;
};
