// The traffic paint colours, a vehicle's paint and the colour blend.

#include "vehicle/TrafficColours.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "scene/T_INSTANCE.h"
#include "vehicle/VehicleMover.h"

namespace {
// LoadTrafficColours fills this table from the front. Slots at or past g_ColourCount can hold
// records of an earlier load, which is why GetTrafficColour tests the index against the count and
// not against the array's size.
TrafficColour g_Colours[MAX_TRAFFIC_COLOURS];
int32_t g_ColourCount = 0;

int32_t Clamp(int32_t v) { return v < -255 ? -255 : (v > 255 ? 255 : v); }
} // namespace

void LoadTrafficColours(ScriptReader& reader) {
    reader.NextToken();
    if (!reader.TokenIs("{")) reader.Error("Expected open scope in LoadTrafficColours");
    g_ColourCount = 0;
    // The loop stops at the first token that is not TRAFFIC-COLOUR, and the check below then needs
    // that token to be the closing brace.
    for (reader.NextToken(); reader.TokenIs("TRAFFIC-COLOUR"); reader.NextToken()) {
        TrafficColour record;
        for (int32_t i = 0; i < 5; ++i) record.words[i] = reader.ReadInt();
        if (g_ColourCount < MAX_TRAFFIC_COLOURS) {
            g_Colours[g_ColourCount++] = record;
        } else {
            DebugPrint("WARNING: LoadTrafficColours: the table holds %d colours; the next is not stored\n",
                       MAX_TRAFFIC_COLOURS);
        }
    }
    if (!reader.TokenIs("}")) reader.Error("Expected close scope in LoadTrafficColours");
}

int32_t GetTrafficColourCount() { return g_ColourCount; }

const TrafficColour* GetTrafficColour(int32_t index) {
    return index >= 0 && index < g_ColourCount ? &g_Colours[index] : nullptr;
}

void VehicleMover::SetPaint(const TrafficColour* colour, int32_t flag) {
    if (m_Instance) m_Instance->ApplyMaterialColour(colour, flag);
}

void Vehicles::BlendColour(int32_t r, int32_t g, int32_t b, int32_t p, int32_t* outR, int32_t* outG,
                           int32_t* outB) {
    if (p < 100) {
        // Each channel becomes p parts of itself and 100 - p parts of the mean. For (200, 100, 0)
        // at p = 50, a is 300 * 50 / 3 = 5000 and the result is (150, 100, 50).
        const int32_t a = (r + g + b) * (100 - p) / 3;
        r = (r * p + a) / 100;
        g = (g * p + a) / 100;
        b = (b * p + a) / 100;
    } else if (p > 100) {
        // The weights 2 * (100 - p) and 2 * q add up to 100, so a grey stays as it is: 100 in each
        // channel at p = 150 gives (200 * -50 + 200 * 100) / 100 = 100.
        const int32_t q = p - 50;
        r = ((g + b) * (100 - p) + 2 * r * q) / 100;
        g = ((b + r) * (100 - p) + 2 * g * q) / 100;
        b = ((r + g) * (100 - p) + 2 * b * q) / 100;
    }
    *outR = Clamp(r);
    *outG = Clamp(g);
    *outB = Clamp(b);
}
