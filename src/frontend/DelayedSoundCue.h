#pragma once
// A sound that plays once, a set time after its screen began: the title screen gives
// each popping picture its own cue. The cue counts its delay down by the step time and
// plays when it runs out; a cue that finds no free voice counts as played and stays
// silent (it does not try again).

#include "sound/Sound.h"

#include <cstdint>

class SampleArchive;

class DelayedSoundCue {
public:
    static constexpr int32_t DEFAULT_VOLUME = 16383;

    DelayedSoundCue() = default;
    DelayedSoundCue(const DelayedSoundCue&) = delete;
    DelayedSoundCue& operator=(const DelayedSoundCue&) = delete;

    // Seconds before the cue plays; a negative delay is ignored.
    void SetDelay(float seconds);
    // Binds the named sample of the bank; nothing when either is missing.
    void SetSample(SampleArchive* bank, const char* sampleName);
    bool HasSample() const { return m_Sound.GetSample() != nullptr; }
    // One step: counts the delay down and plays the sample once it has run out.
    void Update();
    // Stops the sample and lets go of it.
    void Stop();

    bool HasPlayed() const { return m_Played != 0; }
    float GetDelay() const { return m_Delay; }
    int32_t GetVolume() const { return m_Volume; }
    const Sound& GetSound() const { return m_Sound; }

private:
    Sound m_Sound; // its destructor releases the voice
    uint8_t m_Played = 0;
    float m_Delay = 0.0f;
    int32_t m_Volume = DEFAULT_VOLUME;
};
