#pragma once
// The settings with which the computer drivers drive a vehicle (how far they look ahead,
// how hard they brake and steer, how much they fear collisions, a few driving-style
// values that missions change at run time). Each value is held twice, the value in force
// and the value the script gave, so that a vehicle's reset undoes run-time changes.

#include <cstdint>

class ScriptReader;

struct AIParams {
    enum Value : int32_t {
        LOOK_AHEAD_BASE = 0,
        LOOK_AHEAD_PER_SPEED,
        LOOK_AHEAD_PER_SPEED_SQUARED,
        VALUE_4,
        BRAKING_EFFORT,
        TURNING_EFFORT,
        DRIVING_STYLE_1,
        DRIVING_STYLE_2,
        DRIVING_STYLE_3,
        VALUE_10,
        VALUE_11,
        FEAR_OF_COLLISION_FRONT,
        FEAR_OF_COLLISION_SIDE,
        DRIVING_STYLE_4,
        COUNT
    };
    struct Pair {
        float current;
        float base;
    };

    // Every value at its default, current and base.
    AIParams();
    // Every current value back to its base.
    void Reset();
    // Sets both values of one pair (the script's way).
    void SetBoth(Value which, float value) { values[which] = Pair{value, value}; }
    float Get(Value which) const { return values[which].current; }
    float GetBase(Value which) const { return values[which].base; }
    void Set(Value which, float value) { values[which].current = value; }

    // Reads an AI-PARAMS scope up to its "}" (the reader's next token is its "{" or its
    // first word); true when it ended at "}", false at the end of the script. An unknown
    // word is logged and reading goes on.
    bool ReadScript(ScriptReader& reader);

    Pair values[COUNT];
};
