#pragma once
// The traffic paint colours of a level (its TRAFFIC-COLOURS scope) and the colour blend
// of the paint upgrades. A record's first five words come from the script (red, green,
// blue and two percentages 0..100 that the materials scale to 0..255); the other six
// belong to the materials' colour operation.

#include <cstdint>

class ScriptReader;

struct TrafficColour {
    int32_t words[11] = {};
};

constexpr int32_t MAX_TRAFFIC_COLOURS = 14;

// Reads "{" TRAFFIC-COLOUR r g b p1 p2 ... "}" in place of the table; a 15th record is
// read and not stored.
void LoadTrafficColours(ScriptReader& reader);
int32_t GetTrafficColourCount();
// Null outside the table.
const TrafficColour* GetTrafficColour(int32_t index);

namespace Vehicles {
// Moves the colour toward grey (percent below 100) or away from it (above 100); every
// division drops its fraction, each result is clamped to -255..255.
void BlendColour(int32_t r, int32_t g, int32_t b, int32_t percent, int32_t* outR, int32_t* outG, int32_t* outB);
} // namespace Vehicles
