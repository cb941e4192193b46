#pragma once
// Plain (2D) voices: a fixed pool, created at start with 16 voices. A voice binds a
// Sound handle to a DirectSound buffer that plays the handle's sample, and applies
// the handle's volume and frequency to it once per update.
//
// The pool keeps an array of pointers to its voices, sorted so that the voice to be
// given away next stands first: free voices at the front, the most important at the
// back. Updates walk from the back and stop at the first free voice.

#include "sound/pc/SoundDevice.h"

#include <cstdint>

class Sound;

class SoundSlot {
public:
    // Sort modes: forward part, backward part, repeat until settled.
    static constexpr int SORT_FORWARD = 1;
    static constexpr int SORT_BACKWARD = 2;
    static constexpr int SORT_REPEAT = 4;

    SoundSlot();
    virtual ~SoundSlot() = default;
    virtual void SetPriority(uint8_t priority) { m_Priority = priority; }

    static bool CreatePool(int count);
    static void FreePool();
    static int GetCount();
    // Entry `position` of the sorted array (0 is the front).
    static SoundSlot* GetSorted(int position);

    // Binds the handle: stops whatever the voice played, then builds its buffer.
    void AssignSlot(Sound* handle);
    // Stops and releases the buffer, then unbinds.
    void Stop();
    void Unbind();

    static void SortPool(int mode);
    static void UpdateAll(float frameTime);
    static void StopAll();
    static void PausePlaying();
    static void RestartBound();

    Sound* GetHandle() const { return m_Handle; }
    uint8_t GetPriority() const { return m_Priority; }
    int16_t GetIndex() const { return m_Index; }
    int32_t GetVolume() const { return m_Volume; }
    uint32_t GetFrequency() const { return m_Frequency; }
    float GetLoopTimeout() const { return m_LoopTimeout; }
    float GetCountdown() const { return m_Countdown; }
    bool IsStartRequested() const { return m_StartRequest != 0; }
    uint16_t GetUserWord() const { return m_UserWord; }
    IDirectSoundBuffer8* GetBuffer() const { return m_Buffers.buffer; }

private:
    friend class Sound;

    void Bind(Sound* handle);
    void ReleaseBuffer();
    bool IsPlaying() const;
    int32_t Attenuation() const;

    Sound* m_Handle;
    uint8_t m_Priority;
    int16_t m_Index;
    int32_t m_Volume;
    uint32_t m_Frequency;
    float m_LoopTimeout;
    float m_Countdown;
    uint8_t m_StartRequest;
    uint8_t m_VolumeDirty;
    uint8_t m_FrequencyDirty;
    uint16_t m_UserWord;
    SoundBufferSet m_Buffers;
};
