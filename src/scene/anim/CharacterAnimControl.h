#pragma once
// A character's cross-fade between two weight channels (0 to 10) of its mesh instance:
// the first channel gets 1 - weight, the second the weight, the others of 0 to 10 get
// 0. Channels above 10 (the eyelids' among them) are left alone.

#include <cstdint>

class T_INSTANCE;

class CharacterAnimControl {
public:
    static constexpr int32_t BLEND_CHANNELS = 11;

    void Update();
    // Weight 1, both channels none, then Update.
    void Reset();

    T_INSTANCE* model = nullptr;
    float weight = 0.0f;
    int32_t first = -1;
    int32_t second = -1;
};
