/*
 * Defines the constant table of reverb settings, indexed by environment number. Entry 0 is written
 * out in full because its environment differs from the one Room fixes; the other entries pass
 * their varying values to Room, which adds the shared ones. Room is constexpr and its arguments
 * are constants, so the table is complete before any code runs.
 */
#include "sound/pc/EaxPresets.h"

namespace {
// Presets 1 to 8 share the undefined environment, zero pans, a modulation of 0.25 s
// and depth 0, and no room rolloff.
constexpr EAXREVERBPROPERTIES Room(float size, float diffusion, int32_t room, int32_t roomHF, int32_t roomLF,
                                   float decay, float decayHF, float decayLF, int32_t reflections,
                                   float reflectionsDelay, int32_t reverb, float reverbDelay, float echoTime,
                                   float echoDepth, float airAbsorptionHF, float hfReference, float lfReference,
                                   uint32_t flags) {
    // The values are matched to the structure's members by position alone. Many neighbours have
    // the same type, so two swapped arguments would still compile. In entry 1, for example, 3.89f,
    // 0.21f and 0.46f are decay, decayHF and decayLF.
    return EAXREVERBPROPERTIES{EAX_ENVIRONMENT_UNDEFINED,
                               size,
                               diffusion,
                               room,
                               roomHF,
                               roomLF,
                               decay,
                               decayHF,
                               decayLF,
                               reflections,
                               reflectionsDelay,
                               {0.0f, 0.0f, 0.0f},
                               reverb,
                               reverbDelay,
                               {0.0f, 0.0f, 0.0f},
                               echoTime,
                               echoDepth,
                               0.25f,
                               0.0f,
                               airAbsorptionHF,
                               hfReference,
                               lfReference,
                               0.0f,
                               flags};
}
} // namespace

// An entry's position is its environment number, so reordering changes what a number selects. An
// entry beyond kEaxPresetCount does not compile, while one too few leaves the last all zero. The
// whole-number levels are hundredths of a decibel: -1100 is -11 dB.
const EAXREVERBPROPERTIES g_EaxPresets[kEaxPresetCount] = {
    {EAX_ENVIRONMENT_GENERIC, 7.5f, 1.0f, -1000, -100, 0, 1.49f, 0.83f, 1.0f, -2602, 0.007f, {0.0f, 0.0f, 0.0f}, 200,
     0.011f, {0.0f, 0.0f, 0.0f}, 0.25f, 0.0f, 0.25f, 0.0f, -5.0f, 5000.0f, 250.0f, 0.0f, 0x3F},
    Room(80.3f, 0.74f, -1100, -1500, -400, 3.89f, 0.21f, 0.46f, -2000, 0.193f, -1100, 0.019f, 0.25f, 1.0f, -5.0f,
         4399.1f, 242.9f, 0),
    Room(80.3f, 0.45f, -1100, -1200, -600, 1.12f, 0.34f, 0.46f, -1100, 0.049f, -1300, 0.023f, 0.218f, 0.34f, -5.0f,
         4399.1f, 242.9f, 0),
    Room(80.3f, 0.0f, -1100, -3900, -400, 2.13f, 0.21f, 0.46f, -2000, 0.3f, -1500, 0.019f, 0.25f, 1.0f, -5.0f,
         4399.1f, 242.9f, 0),
    Room(3.0f, 0.78f, -1100, -300, -100, 1.79f, 1.12f, 0.91f, -1700, 0.046f, -2800, 0.028f, 0.25f, 0.2f, 0.0f,
         5000.0f, 250.0f, 0x20),
    Room(3.0f, 0.69f, -1100, -200, -100, 3.28f, 1.17f, 0.91f, -1400, 0.044f, -2400, 0.024f, 0.25f, 0.2f, 0.0f,
         5000.0f, 250.0f, 0x20),
    Room(3.1f, 0.81f, -1000, -800, -100, 3.42f, 0.94f, 1.31f, 300, 0.051f, 500, 0.047f, 0.214f, 0.05f, 0.0f, 5000.0f,
         155.3f, 0x20),
    Room(80.3f, 0.35f, -1100, -1500, -600, 2.13f, 0.21f, 0.46f, -1700, 0.115f, -1100, 0.031f, 0.218f, 0.34f, -5.0f,
         4399.1f, 242.9f, 0),
    Room(80.3f, 0.28f, -1100, -3100, -1600, 2.88f, 0.26f, 0.35f, -3200, 0.163f, -1000, 0.1f, 0.25f, 0.34f, 0.0f,
         2854.4f, 107.5f, 0),
};
