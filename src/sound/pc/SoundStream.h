#pragma once
// One Ogg Vorbis stream played through a DirectSound buffer of three segments, decoded
// on a worker thread of its own that refills each segment once it has been played.
//
// File mode reads an ".ogg" file through a Cfile (music); memory mode first reads a
// byte range of a file into memory and decodes from there (one spoken take out of a
// ".spd" file). The owner drives the stream from the main thread through its state
// word (Play, Pause, Stop) and Open; the worker does every decoder and buffer call
// while it runs. Everything the two share is read and written under the stream's
// lock; decoding runs outside it, and the main thread never waits on the worker while
// holding it.
//
// Worker life: Play creates it; it ends on abort, which a new Open, WaitForStop, the
// end of the data (after three silent segments: state 5, finished), a memory-mode
// stream that has stopped, or a source that cannot be decoded sets. Damaged data
// (not Vorbis, truncated headers, more than two channels, a rate the device cannot
// play) finishes the stream at once, with a log.

#include "core/Cfile.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/Sync.h"

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstdint>

class SoundStream {
public:
    enum State : int32_t {
        STATE_IDLE = 0,
        STATE_STOP = 2,
        STATE_PAUSE = 3,
        STATE_PLAY = 4,
        STATE_FINISHED = 5,
    };
    enum Mode : int32_t {
        MODE_FILE = 0,
        MODE_MEMORY = 1,
    };
    static constexpr uint32_t kSegments = 3;
    static constexpr uint32_t kFileSegmentBytes = 29400;
    static constexpr uint32_t kMemorySegmentBytes = 14700;
    static constexpr uint32_t kAreaBytes = 65536;
    static constexpr int NAME_LENGTH = 64;

    SoundStream();
    // Ends a worker that still runs, then releases the buffer.
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // Sets the source: a file name, and for memory mode the range [firstByte,
    // lastByte] of it; in file mode firstByte is where decoding starts and loops back
    // to. A running worker is asked to end. A name of NAME_LENGTH characters or more
    // is refused (logged) and nothing can play.
    void Open(const char* name, uint32_t firstByte, uint32_t lastByte);
    // Plays once a name is set: starts a worker when none runs, state 4. A paused
    // stream plays on.
    void Play(int32_t mode, bool loop);
    // Both silence the buffer at once; the worker keeps running (a memory-mode worker
    // ends when it sees the stop).
    void Stop();
    void Pause();
    // Asks a running worker to end and waits until it has (without holding the lock);
    // afterwards the stream needs a new Open.
    void WaitForStop();
    // 0..16383; not scaled by the effects volume.
    void SetVolume(int32_t volume);
    int32_t GetVolume();
    // Seconds into the track, taken by the next decoded segment (file mode); a time
    // at or past the track's length is wrapped by the length.
    void SetStartTime(double seconds);

    bool IsStarted();
    int32_t GetState();
    // Finished because the source could not be played (not at the end of its data).
    bool HasFailed();
    bool IsStopRequested();
    bool HasWorker();
    bool IsReady() const { return m_Ready != 0; }
    // The buffer the stream plays through (null until a worker made it).
    IDirectSoundBuffer8* GetBuffer();
    // Gives the buffer back to the device (no worker may run); the next worker makes
    // a new one. Done before the device closes.
    void ReleaseBuffers();

    // Reads bytes [firstByte, lastByte] of the named file into the stream's memory
    // source. False (logged, nothing held) when the range is empty, reversed or not
    // inside the file, or the memory or the read fails.
    bool LoadMemoryRange(Cfile* file, const char* name, uint32_t firstByte, uint32_t lastByte);

    // Decoding on the calling thread, as the worker does it: tests and benchmarks.
    // OpenSource opens the source of the last Open in a mode (false, logged, when it
    // cannot be decoded); Decode fills the next segment; CloseSource ends it.
    bool OpenSource(int32_t mode);
    void Decode();
    void CloseSource();
    const uint8_t* GetSegment() const { return m_SegmentBuffer; }
    uint32_t GetSegmentBytes() const { return m_SegmentBytes; }
    bool IsEndOfData() const { return m_EndOfData != 0; }
    int GetChannels() const { return m_Info ? m_Info->channels : 0; }
    long GetRate() const { return m_Info ? m_Info->rate : 0; }
    // Segments written into the buffer so far (tests wait on it).
    uint64_t GetSegmentsWritten() const { return m_SegmentsWritten.load(std::memory_order_acquire); }

private:
    struct MemorySource {
        uint8_t* data = nullptr;
        size_t position = 0;
        size_t size = 0;
    };

    static DWORD ThreadEntry(void* stream);
    void ThreadMain();
    // Opens the source of a snapshot of the name and range; false when it cannot play.
    bool OpenSourceOf(int32_t mode, const char* name, uint32_t firstByte, uint32_t lastByte);
    void CreateBuffer();
    // The three segments of a new track: the buffer cleared, then three decodes.
    void FillBuffer();
    void WriteSegment(uint32_t segment, const uint8_t* bytes);
    // The end of a track: state 5, nothing more to play (lock held).
    void Finish();
    // Stops a started buffer at once (lock held).
    void SilenceNow();

    static size_t MemoryRead(void* buffer, size_t elementSize, size_t count, void* source);
    static int MemorySeek(void* source, int64_t offset, int origin);
    static int MemoryClose(void* source);
    static long MemoryTell(void* source);

    // Shared with the worker, under m_Lock.
    CRITICAL_SECTION m_Lock;
    uint8_t m_Started;
    int32_t m_State;
    uint32_t m_FirstByte;
    uint32_t m_LastByte;
    int32_t m_Mode;
    int32_t m_Volume;
    uint8_t m_Loop;
    char m_Name[NAME_LENGTH];
    uint8_t m_StopRequest;
    uint8_t m_Opened;
    uint8_t m_Abort;
    double m_StartTime;
    uint8_t m_StartTimePending;
    uint8_t m_Failed;
    IDirectSoundBuffer8* m_Buffer;
    IDirectSoundNotify* m_Notify;
    HANDLE m_Thread;
    DWORD m_ThreadId;

    // The owner's (main thread).
    uint8_t m_Ready;

    // The worker's (or the decoding caller's).
    WAVEFORMATEX m_Format;
    int32_t m_ActiveMode;
    uint32_t m_ActiveFirstByte;
    uint8_t m_EndOfData;
    int32_t m_EndCountdown;
    uint32_t m_SegmentBytes;
    uint32_t m_OverflowCount;
    vorbis_info* m_Info;
    OggVorbis_File m_Decoder;
    bool m_DecoderOpen;
    int m_Section;
    Cfile m_File;
    Cfile m_RangeFile;
    MemorySource m_Memory;
    std::atomic<uint64_t> m_SegmentsWritten;
    uint8_t m_DecodeArea[kAreaBytes];
    uint8_t m_SegmentBuffer[kAreaBytes];
    uint8_t m_OverflowBuffer[kAreaBytes];
};
