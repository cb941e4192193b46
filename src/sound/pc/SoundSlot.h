#pragma once
// Plain (2D) voices: a fixed pool, created at start with 16 voices. A voice binds a
// Sound handle to a DirectSound buffer that plays the handle's sample, and applies
// the handle's volume and frequency to it once per update.
//
// The pool keeps an array of pointers to its voices, sorted so that the voice to be
// given away next stands first: free voices at the front, the most important at the
// back. Updates walk from the back and stop at the first free voice.

#include "sound/pc/SoundVoice.h"

#include <cstdint>

class Sound;

class SoundSlot : public SoundVoice {
public:
    static bool CreatePool(int count);
    // Stops every voice first, so that no handle keeps a pointer into the pool.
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
    IDirectSoundBuffer8* GetBuffer() const { return m_Buffers.buffer; }

private:
    void Bind(Sound* handle);
    void ReleaseBuffer();
    bool Loops() const;
    int32_t Attenuation() const;

    Sound* m_Handle = nullptr;
};
