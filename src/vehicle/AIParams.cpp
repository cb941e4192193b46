// The computer drivers' settings of a vehicle and its AI-PARAMS scope.

#include "vehicle/AIParams.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"

namespace {
// Holds a vehicle's computer-driver settings as pairs of a value in force and its base, both
// seeded from this table, which runs in the order of AIParams::Value. ReadScript writes both
// halves of a pair, so what the script gives survives Reset, while a value changed through Set
// alone goes back to its base.
constexpr float kDefaults[AIParams::COUNT] = {1.0f, 0.6f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f,
                                              1.0f, 0.5f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f};
} // namespace

AIParams::AIParams() {
    for (int32_t i = 0; i < COUNT; ++i) values[i] = Pair{kDefaults[i], kDefaults[i]};
}

void AIParams::Reset() {
    for (Pair& pair : values) pair.current = pair.base;
}

bool AIParams::ReadScript(ScriptReader& reader) {
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) return false;
        if (reader.TokenIs("}")) return true;
        if (reader.TokenIs("{")) continue;
        if (reader.TokenIs("EFFORT-LEVEL")) {
            // The one number feeds both efforts, so a later BRAKING-EFFORT or TURNING-EFFORT in
            // the same scope overrides its half.
            const float e = reader.ReadFloat();
            SetBoth(BRAKING_EFFORT, e);
            SetBoth(TURNING_EFFORT, e);
        } else if (reader.TokenIs("BRAKING-EFFORT")) {
            SetBoth(BRAKING_EFFORT, reader.ReadFloat());
        } else if (reader.TokenIs("TURNING-EFFORT")) {
            SetBoth(TURNING_EFFORT, reader.ReadFloat());
        } else if (reader.TokenIs("LOOK-AHEAD")) {
            SetBoth(LOOK_AHEAD_BASE, reader.ReadFloat());
            SetBoth(LOOK_AHEAD_PER_SPEED, reader.ReadFloat());
            SetBoth(LOOK_AHEAD_PER_SPEED_SQUARED, reader.ReadFloat());
        } else if (reader.TokenIs("FEAR-OF-COLLISION")) {
            const float f = reader.ReadFloat();
            // Up to 0.5 the number sets the front fear alone; above that the front gets 1.0 and
            // the excess goes to the side, so 0.8 gives front 1.0 and side 0.3.
            if (f <= 0.5f) {
                SetBoth(FEAR_OF_COLLISION_FRONT, f);
                values[FEAR_OF_COLLISION_SIDE].base = values[FEAR_OF_COLLISION_SIDE].current;
            } else {
                SetBoth(FEAR_OF_COLLISION_FRONT, 1.0f);
                SetBoth(FEAR_OF_COLLISION_SIDE, f - 0.5f);
            }
        } else if (reader.TokenIs("FEAR-OF-COLLISION-FRONT")) {
            SetBoth(FEAR_OF_COLLISION_FRONT, reader.ReadFloat());
        } else if (reader.TokenIs("FEAR-OF-COLLISION-SIDE")) {
            SetBoth(FEAR_OF_COLLISION_SIDE, reader.ReadFloat());
        } else {
            DebugPrint("Error in VehicleMover(AIParams): Unknown command : %s\n", reader.GetToken());
        }
    }
}
