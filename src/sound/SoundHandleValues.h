#pragma once
// Values both sample handles (Sound, Sound3d) pass on to their voices.

#include <cstdint>

// Whole integers outside 0..16383 are clamped, never wrapped, with a warning that
// names the sample.
int32_t ClampHandleVolume(int32_t volume, const char* sampleName);
// rate x factor, truncated; 0 for a factor that is not positive, the largest
// frequency for one past it.
uint32_t ScaledRate(uint32_t rate, float factor);
