/*
 * Counts a delay down by the step time and starts the bound sample once, so the delay and sample
 * should be set before the first Update.
 */
#include "frontend/DelayedSoundCue.h"

#include "states/StateServices.h"

void DelayedSoundCue::SetDelay(float seconds) {
    if (seconds >= 0.0f) {
        m_Delay = seconds;
    }
}

void DelayedSoundCue::SetSample(SampleArchive* bank, const char* sampleName) {
    if (bank != nullptr && sampleName != nullptr) {
        m_Sound.SetSample(bank, sampleName, true);
    }
}

void DelayedSoundCue::Update() {
    m_Delay -= States::GetStepTime();
    // The delay keeps falling below zero, so m_Played is what stops a second start.
    if (m_Delay > 0.0f || m_Played != 0) {
        return;
    }
    if (m_Sound.AcquireSlot()) {
        m_Sound.SetVolume(m_Volume);
        m_Sound.Play();
    }
    m_Played = 1; // also without a voice: a cue never plays late
}

void DelayedSoundCue::Stop() {
    m_Sound.Stop();
    m_Sound.ClearSample();
}
