// Volumes 0..16383 to DirectSound attenuations (hundredths of a decibel) through one
// 17-point curve, and the effects volume, the master volume of every sample voice.
#include "sound/Sound.h"

#include "core/DebugPrint.h"
#include "sound/pc/SoundDevice.h"

#include <cmath>

namespace {
constexpr int32_t kCurve[17] = {-6000, -2400, -1800, -1449, -1200, -1006, -849, -715, -600,
                                -498,  -406,  -324,  -249,  -180,  -115,  -55,  0};
constexpr float kFullSquared = 16383.0f * 16383.0f;
} // namespace

int32_t Sound::LevelToAttenuation(float level) {
    if (std::isnan(level)) {
        level = 0.0f;
    }
    const float t = level * 16.0f;
    // Clamp before converting, so that no float is turned into an out-of-range integer.
    const int i = t <= 0.0f ? 0 : t >= 15.0f ? 15 : static_cast<int>(t);
    float f = (level - static_cast<float>(i) * 0.0625f) * 16.0f;
    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    return static_cast<int32_t>(static_cast<float>(kCurve[i]) + static_cast<float>(kCurve[i + 1] - kCurve[i]) * f);
}

int32_t Sound::VolumeToAttenuation(int32_t volume, int category) {
    const float effects = static_cast<float>(SoundDevice::GetInstance()->GetEffectsVolume());
    float level;
    if (category >= 0 && category < kCategoryCount) {
        level = effects * GetCategoryVolume(category) * static_cast<float>(volume) / kFullSquared;
    } else if (category >= -1) {
        // -1, and any category past the last, are scaled by the effects volume only.
        level = effects * static_cast<float>(volume) / kFullSquared;
    } else {
        level = static_cast<float>(volume) / static_cast<float>(kMaxVolume);
    }
    return LevelToAttenuation(level);
}

void Sound::SetEffectsVolume(int32_t volume) {
    if (volume < 0 || volume > kMaxVolume) {
        DebugPrint("WARNING effects volume %d clipped to 0..%d\n", volume, kMaxVolume);
        volume = volume < 0 ? 0 : kMaxVolume;
    }
    SoundDevice::GetInstance()->SetEffectsVolume(static_cast<uint32_t>(volume));
}

int32_t Sound::GetEffectsVolume() { return static_cast<int32_t>(SoundDevice::GetInstance()->GetEffectsVolume()); }
