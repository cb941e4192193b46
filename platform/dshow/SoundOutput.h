#pragma once
// A clip's sound through the open DirectSound device: 16-bit PCM written into a
// streaming buffer of four short segments, each queued as soon as it is full. Nothing
// here waits for the device: the caller writes what fits and comes back when a segment
// has been played. What has been heard so far is the clock a clip with sound keeps.

#include "platform/dsound/dsound.h"

#include <cstddef>
#include <cstdint>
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

    // Takes as much of the PCM as fits without waiting: whole segments are queued while
    // the device has room, and up to one segment's worth is held back for the next
    // write. Returns the bytes taken.
    size_t Write(const uint8_t* data, size_t size);
    // Queues the part-filled segment held back (filled out with silence) when the
    // device has room; true once nothing is held back.
    bool Drain();
    // Whether a segment can be queued now (takes back the segments played).
    bool HasRoom();
    // Playing follows the graph: paused and resumed with it; Stop and Flush drop what
    // is queued and start the count of what was heard again.
    void Pause();
    void Resume();
    void Stop();
    void Flush();
    // Seconds of sound heard since the output was opened, stopped or flushed, to the
    // byte the device's play cursor has reached. False while nothing plays (paused, or
    // nothing queued yet since then).
    bool Heard(double* seconds);

private:
    SoundOutput() = default;
    void QueueSegmentLocked(const uint8_t* bytes);
    // Takes back the segments the device has played.
    void TakePlayed();
    void ResetLocked();

    static constexpr int kSegments = 4;
    IDirectSound8* m_Device = nullptr;
    IDirectSoundBuffer* m_Buffer = nullptr;
    IDirectSoundNotify* m_Notify = nullptr;
    DWORD m_SegmentBytes = 0;
    DWORD m_BytesPerSecond = 0;
    std::mutex m_Lock;          // everything below; taken before the buffer's own lock
    int m_Free = kSegments;     // segments not waiting to be played
    int m_Next = 0;             // the next segment to write
    int64_t m_Played = 0;       // segments played since the last reset (the ring from segment 0)
    uint32_t m_Resets = 0;      // resets so far
    bool m_Running = false;     // the graph runs
    bool m_Playing = false;     // the buffer was told to play
    std::vector<uint8_t> m_Pending; // less than a segment, held back
};
