/*
 * Plays a movie's sound commands on a ring of voices and lowers sound category 0 meanwhile.
 * Commands arrive through the unsigned overloads, which drop numbers too large for the signed ones
 * and pass the rest on, Play adding the bank given to SetBank. BeginFrame, run ahead of each
 * frame's commands, restores the category once no voice holds a slot.
 */
#include "FlashSfx.h"

#include <climits>
#include <cstdio>

float g_FlashSoundVolume = 1.0f;

FlashSfx::FlashSfx() = default;

FlashSfx::~FlashSfx() {
    for (VoiceRecord& v : m_Voices) {
        v.handle.Release();
    }
}

bool FlashSfx::IsPlaying() const {
    for (const VoiceRecord& v : m_Voices) {
        if (v.handle.GetSlot()) {
            return true;
        }
    }
    return false;
}

void FlashSfx::Play(SampleArchive* archive, int32_t n, bool loop) {
    // INT_MAX is refused because the sample name is made from n + 1, which would overflow.
    if (!archive || n < 0 || n >= INT_MAX) {
        return;
    }
    // The search begins after the voice taken last, so voices rotate: after voice 2, voice 3 is
    // tried first and voice 2 last.
    const int32_t start = m_NextVoice;
    for (int i = 0; i < kVoices; ++i) {
        m_NextVoice = (m_NextVoice + 1) % kVoices;
        if (!m_Voices[m_NextVoice].handle.GetSlot()) {
            break;
        }
        if (i == kVoices - 1) {
            m_NextVoice = start;  // all busy: take over the voice of the last call
        }
    }
    VoiceRecord& v = m_Voices[m_NextVoice];
    char name[16];
    snprintf(name, sizeof(name), "%03d", n + 1);
    v.handle.ClearSample();
    v.handle.SetSample(archive, name, true);
    v.handle.AcquireSlot();
    if (g_FlashSoundVolume < 1.0f) {
        Sound::SetCategoryVolume(0, g_FlashSoundVolume);
    }
    if (loop) {
        v.handle.SetLoopTimeout(999999.875f);
    }
    v.handle.SetVolume(Sound::kMaxVolume);
    v.handle.Play();
    v.sound = n;
    m_Played = true;
}

void FlashSfx::Stop(int32_t n) {
    for (VoiceRecord& v : m_Voices) {
        if (v.sound == n) {
            v.handle.Stop();
        }
    }
}

void FlashSfx::StopAll() {
    for (VoiceRecord& v : m_Voices) {
        // A voice that has never played still holds -1 and has nothing to stop.
        if (v.sound >= 0) {
            v.handle.Stop();
            v.handle.ClearSample();
        }
    }
}

void FlashSfx::BeginFrame() {
    // Until a first sound has played, the category volume is left untouched.
    if (m_Played && !IsPlaying()) {
        Sound::SetCategoryVolume(0, 1.0f);
    }
}

void FlashSfx::Play(uint32_t sound, bool loop) {
    if (sound < static_cast<uint32_t>(INT_MAX)) {
        Play(m_Bank, static_cast<int32_t>(sound), loop);
    }
}

void FlashSfx::Stop(uint32_t sound) {
    if (sound < static_cast<uint32_t>(INT_MAX)) {
        Stop(static_cast<int32_t>(sound));
    }
}
