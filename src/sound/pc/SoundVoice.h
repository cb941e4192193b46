#pragma once
// What plain and positional voices share: the values their handle sets (volume,
// frequency, loop time-out, user word, the start request) and the update applies
// to the voice's DirectSound buffer.

#include "sound/SampleArchive.h"
#include "sound/pc/SoundDevice.h"

#include <cstdint>

class SoundVoice {
public:
    static constexpr float kLoopTimeout = 0.04f;
    // Sort modes of the pools: forward part, backward part, repeat until settled.
    static constexpr int SORT_FORWARD = 1;
    static constexpr int SORT_BACKWARD = 2;
    static constexpr int SORT_REPEAT = 4;

    virtual ~SoundVoice() = default;
    virtual void SetPriority(uint8_t priority) { m_Priority = priority; }

    // Play: start at the next update, and sound for the loop time-out from now.
    void RequestStart() {
        m_StartRequest = 1;
        m_Countdown = m_LoopTimeout;
    }
    void SetVolume(int32_t volume) {
        if (volume != m_Volume) {
            m_Volume = volume;
            m_VolumeDirty = 1;
        }
    }
    void SetFrequency(uint32_t frequency) {
        if (frequency != m_Frequency) {
            m_Frequency = frequency;
            m_FrequencyDirty = 1;
        }
    }
    void SetLoopTimeout(float seconds) { m_LoopTimeout = seconds; }
    void SetUserWord(uint16_t word) { m_UserWord = word; }

    uint8_t GetPriority() const { return m_Priority; }
    int16_t GetIndex() const { return m_Index; }
    int32_t GetVolume() const { return m_Volume; }
    uint32_t GetFrequency() const { return m_Frequency; }
    float GetLoopTimeout() const { return m_LoopTimeout; }
    float GetCountdown() const { return m_Countdown; }
    bool IsStartRequested() const { return m_StartRequest != 0; }
    uint16_t GetUserWord() const { return m_UserWord; }
    const SoundBufferSet& GetBuffers() const { return m_Buffers; }

protected:
    // A new binding: the sample's priority, rate and user word, full volume, the
    // default loop time-out, nothing requested.
    void BindSample(const SampleRecord& sample) {
        m_Priority = sample.priority;
        m_Volume = 16383;
        m_Frequency = sample.rate;
        m_Countdown = 0.0f;
        m_StartRequest = 0;
        m_VolumeDirty = 0;
        m_FrequencyDirty = 0;
        m_LoopTimeout = kLoopTimeout;
        m_UserWord = sample.userWord;
    }
    bool IsBufferPlaying() const {
        DWORD status = 0;
        return m_Buffers.buffer != nullptr && SUCCEEDED(m_Buffers.buffer->GetStatus(&status)) &&
               (status & DSBSTATUS_PLAYING) != 0;
    }

    uint8_t m_Priority = 0;
    int16_t m_Index = -1;
    int32_t m_Volume = 0;
    uint32_t m_Frequency = 0;
    float m_LoopTimeout = 0.0f;
    float m_Countdown = 0.0f;
    uint8_t m_StartRequest = 0;
    uint8_t m_VolumeDirty = 0;
    uint8_t m_FrequencyDirty = 0;
    uint16_t m_UserWord = 0;
    SoundBufferSet m_Buffers;
};
