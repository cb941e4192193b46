#pragma once
// A clip's sound through the open DirectSound device: 16-bit PCM written into a
// streaming buffer of four short segments, each queued as soon as it is full.

#include "platform/dsound/dsound.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class SoundOutput {
public:
    // Null when no sound device is open, or it refuses the buffer.
    static std::unique_ptr<SoundOutput> Open(int rate, int channels);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Queues PCM; while every segment waits to be played it waits, until one is free or
    // `abort` answers true (then the rest is dropped).
    void Write(const uint8_t* data, size_t size, const std::function<bool()>& abort);
    // Queues what is left of a part-filled segment (filled out with silence).
    void Drain(const std::function<bool()>& abort);
    // Playing follows the graph: paused and resumed with it; Stop and Flush drop what
    // is queued.
    void Pause();
    void Resume();
    void Stop();
    void Flush();

private:
    SoundOutput() = default;
    bool QueueSegment(const uint8_t* bytes, const std::function<bool()>& abort);
    void ResetLocked();

    static constexpr int kSegments = 4;
    IDirectSound8* m_Device = nullptr;
    IDirectSoundBuffer* m_Buffer = nullptr;
    IDirectSoundNotify* m_Notify = nullptr;
    DWORD m_SegmentBytes = 0;
    std::mutex m_Lock;          // the flags below; the buffer locks itself
    int m_Free = kSegments;     // segments not waiting to be played
    int m_Next = 0;             // the next segment to write
    bool m_Running = false;     // the graph runs
    bool m_Playing = false;     // the buffer was told to play
    std::vector<uint8_t> m_Pending;
};
