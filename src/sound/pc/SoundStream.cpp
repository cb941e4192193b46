// The owner's side of a sound stream (open, play, pause, stop, volume, waiting for the
// worker) and the worker itself: building the buffer, filling it, and refilling each
// segment once it has been played.
#include "sound/pc/SoundStream.h"

#include "core/DebugPrint.h"
#include "platform/win32/Files.h"
#include "platform/win32/Time.h"
#include "sound/Sound.h"
#include "sound/pc/SoundDevice.h"

#include <cstring>

namespace {
// Holds the stream's lock for a scope, so that early returns release it too. Copying is barred
// because two copies would leave the section twice.
struct StreamLock {
    explicit StreamLock(CRITICAL_SECTION* section) : m_Section(section) { EnterCriticalSection(m_Section); }
    ~StreamLock() { LeaveCriticalSection(m_Section); }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;

private:
    CRITICAL_SECTION* m_Section;
};

// The worker looks at its state at least this often.
constexpr DWORD kWakeMs = 10;
constexpr DWORD kStreamBufferFlags =
    DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_LOCSOFTWARE;
} // namespace

SoundStream::SoundStream()
    : m_Started(0), m_State(STATE_IDLE), m_FirstByte(0), m_LastByte(0), m_Mode(MODE_FILE), m_Volume(0), m_Loop(0),
      m_Name{}, m_StopRequest(0), m_Opened(0), m_Abort(0), m_StartTime(0.0), m_StartTimePending(0),
      m_Failed(0), m_Buffer(nullptr), m_Notify(nullptr), m_Thread(nullptr), m_ThreadId(0), m_Ready(0), m_Format{},
      m_ActiveMode(MODE_FILE), m_ActiveFirstByte(0), m_EndOfData(0), m_EndCountdown(0),
      m_SegmentBytes(kFileSegmentBytes), m_OverflowCount(0), m_Info(nullptr), m_Decoder{}, m_DecoderOpen(false),
      m_Section(0), m_SegmentsWritten(0) {
    InitializeCriticalSection(&m_Lock);
    m_Format.wFormatTag = WAVE_FORMAT_PCM;
    m_Format.wBitsPerSample = 16;
}

SoundStream::~SoundStream() {
    // The worker uses the decoder and the buffer outside the lock, so it must be gone before
    // either is released. The lock goes last because ReleaseBuffers still takes it.
    if (HasWorker()) {
        WaitForStop();
    }
    CloseSource();
    ReleaseBuffers();
    DeleteCriticalSection(&m_Lock);
}

// --- the owner's side ----------------------------------------------------------------------

void SoundStream::Open(const char* name, uint32_t firstByte, uint32_t lastByte) {
    // The count stops at 64, so a longer name also gives 64 and is refused. 63 characters is the
    // longest that fits with its terminator.
    const size_t length = name ? strnlen(name, NAME_LENGTH) : 0;
    {
        StreamLock lock(&m_Lock);
        // The old worker keeps playing from its own copy of the name until it sees the abort. Play
        // starts no new worker while m_Thread is set, so the owner must let the old one end before
        // calling Play for the new source.
        if (m_Thread != nullptr) {
            m_Abort = 1;
            m_StopRequest = 1;
        }
        if (name == nullptr || length >= static_cast<size_t>(NAME_LENGTH)) {
            DebugPrint("ERROR: stream name %.40s%s is too long\n", name ? name : "(null)", name ? "..." : "");
            m_Name[0] = '\0';
            m_Opened = 0;
        } else {
            memcpy(m_Name, name, length);
            m_Name[length] = '\0';
            m_FirstByte = firstByte;
            m_LastByte = lastByte;
            m_Opened = 1;
            m_Failed = 0;
        }
    }
    m_Ready = 1;
}

void SoundStream::Play(int32_t mode, bool loop) {
    StreamLock lock(&m_Lock);
    // A running worker took its mode when it began, so a change here reaches only the next one.
    m_Mode = mode;
    if (!m_Ready || !m_Opened) {
        return;
    }
    m_Loop = loop ? 1 : 0;
    if (m_Thread == nullptr) {
        // The lock is held across the creation, so the new worker waits at its first lock until
        // m_Thread and the play state are both set.
        m_Thread = CreateThread(nullptr, 0, &SoundStream::ThreadEntry, this, 0, &m_ThreadId);
        if (m_Thread == nullptr) {
            DebugPrint("ERROR: no worker thread for stream %s\n", m_Name);
            return;
        }
    }
    m_State = STATE_PLAY;
}

void SoundStream::Stop() {
    StreamLock lock(&m_Lock);
    m_State = STATE_STOP;
    SilenceNow();
}

void SoundStream::Pause() {
    StreamLock lock(&m_Lock);
    m_State = STATE_PAUSE;
    SilenceNow();
}

void SoundStream::SilenceNow() {
    // The buffer stops at once rather than when the worker next wakes: the worker then
    // sees it not started and starts it again when the state returns to play.
    if (m_Buffer != nullptr && m_Started) {
        m_Buffer->Stop();
        m_Started = 0;
    }
}

void SoundStream::WaitForStop() {
    EnterCriticalSection(&m_Lock);
    if (m_Thread != nullptr) {
        m_Abort = 1;
        m_StopRequest = 1;
    }
    // The worker needs the lock to clear m_Thread, so it is released around each sleep; holding it
    // would make this wait endless.
    while (m_Thread != nullptr) {
        LeaveCriticalSection(&m_Lock);
        Sleep(kWakeMs);
        EnterCriticalSection(&m_Lock);
    }
    LeaveCriticalSection(&m_Lock);
    // An aborted worker can leave m_Opened set, so it is this flag that makes Play do nothing
    // until the next Open.
    m_Ready = 0;
}

void SoundStream::SetVolume(int32_t volume) {
    StreamLock lock(&m_Lock);
    // Kept even without a buffer: the worker applies the stored value when it starts playback.
    m_Volume = volume;
    if (m_Buffer != nullptr) {
        m_Buffer->SetVolume(Sound::VolumeToAttenuation(volume, -2));
    }
}

int32_t SoundStream::GetVolume() {
    StreamLock lock(&m_Lock);
    return m_Volume;
}

void SoundStream::SetStartTime(double seconds) {
    StreamLock lock(&m_Lock);
    m_StartTime = seconds;
    // A separate flag marks the waiting time, so that 0.0 can be requested as well.
    m_StartTimePending = 1;
}

bool SoundStream::IsStarted() {
    StreamLock lock(&m_Lock);
    return m_Started != 0;
}

int32_t SoundStream::GetState() {
    StreamLock lock(&m_Lock);
    return m_State;
}

bool SoundStream::HasFailed() {
    StreamLock lock(&m_Lock);
    return m_Failed != 0;
}

bool SoundStream::IsStopRequested() {
    StreamLock lock(&m_Lock);
    return m_StopRequest != 0;
}

bool SoundStream::HasWorker() {
    StreamLock lock(&m_Lock);
    return m_Thread != nullptr;
}

IDirectSoundBuffer8* SoundStream::GetBuffer() {
    StreamLock lock(&m_Lock);
    // The lock covers only this read and no reference is added. The pointer is good until
    // ReleaseBuffers runs, which a new worker also does when it has to build another buffer.
    return m_Buffer;
}

// --- the buffer ---------------------------------------------------------------------------

void SoundStream::CreateBuffer() {
    ReleaseBuffers();
    m_Format.wFormatTag = WAVE_FORMAT_PCM;
    m_Format.nChannels = static_cast<WORD>(m_Info->channels);
    m_Format.nSamplesPerSec = static_cast<DWORD>(m_Info->rate);
    m_Format.wBitsPerSample = 16;
    // For stereo this is 16 * 2 / 8 = 4 bytes per frame. At 44100 Hz that makes 176400 bytes per
    // second, so a segment of 29400 bytes lasts a sixth of a second and the whole buffer half a
    // second.
    m_Format.nBlockAlign = static_cast<WORD>(16 * m_Format.nChannels / 8);
    m_Format.nAvgBytesPerSec = m_Format.nBlockAlign * m_Format.nSamplesPerSec;
    DSBUFFERDESC description{};
    description.dwSize = 36;
    description.dwFlags = kStreamBufferFlags;
    description.dwBufferBytes = kSegments * m_SegmentBytes;
    description.lpwfxFormat = &m_Format;
    IDirectSoundBuffer8* buffer = nullptr;
    SoundDevice::GetInstance()->CreateBuffer(&description, &buffer);
    IDirectSoundNotify* notify = nullptr;
    if (buffer != nullptr &&
        FAILED(buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&notify)))) {
        notify = nullptr;
    }
    if (notify != nullptr) {
        // Each segment's last byte; the segments are reported as they are played.
        DSBPOSITIONNOTIFY positions[kSegments];
        for (uint32_t k = 0; k < kSegments; ++k) {
            // With segments of 29400 bytes the offsets are 29399, 58799 and 88199. No event is
            // attached, as the worker waits on the notify object itself.
            positions[k].dwOffset = m_SegmentBytes * (k + 1) - 1;
            positions[k].hEventNotify = nullptr;
        }
        if (FAILED(notify->SetNotificationPositions(kSegments, positions))) {
            DebugPrint("DIRECT SOUND 9: FAILED TO SET THE STREAM'S NOTIFICATION POSITIONS\n");
        }
    }
    if (buffer == nullptr || notify == nullptr) {
        if (notify != nullptr) {
            notify->Release();
        }
        if (buffer != nullptr) {
            buffer->Release();
        }
        // m_Buffer is still null after the release above, which tells ThreadMain that the build
        // failed. Zero channels also keeps this format from matching a later stream.
        m_Format.nChannels = 0;
        return;
    }
    // Both pointers are published together and only once complete, so the owner's calls never meet
    // a half-built pair.
    StreamLock lock(&m_Lock);
    m_Buffer = buffer;
    m_Notify = notify;
}

void SoundStream::ReleaseBuffers() {
    IDirectSoundBuffer8* buffer = nullptr;
    IDirectSoundNotify* notify = nullptr;
    {
        // The pointers are taken out under the lock, so SetVolume and SilenceNow, which use
        // m_Buffer under it, find either a live buffer or null. The release itself can then run
        // without the lock.
        StreamLock lock(&m_Lock);
        buffer = m_Buffer;
        notify = m_Notify;
        m_Buffer = nullptr;
        m_Notify = nullptr;
    }
    if (buffer != nullptr) {
        buffer->Stop();
    }
    if (notify != nullptr) {
        notify->Release();
    }
    if (buffer != nullptr) {
        buffer->Release();
    }
}

// Copies one segment into its place in the buffer, or writes silence when bytes is null. A segment
// never runs past the buffer's end, so the second part that Lock can return is not needed. If the
// lock fails, nothing is written or counted.
void SoundStream::WriteSegment(uint32_t segment, const uint8_t* bytes) {
    void* part = nullptr;
    DWORD partBytes = 0;
    if (m_Buffer == nullptr ||
        FAILED(m_Buffer->Lock(segment * m_SegmentBytes, m_SegmentBytes, &part, &partBytes, nullptr, nullptr, 0))) {
        return;
    }
    if (bytes != nullptr) {
        memcpy(part, bytes, partBytes);
    } else {
        memset(part, 0, partBytes);
    }
    m_Buffer->Unlock(part, partBytes, nullptr, 0);
    // Atomic because GetSegmentsWritten reads it without the stream's lock.
    m_SegmentsWritten.fetch_add(1, std::memory_order_acq_rel);
}

void SoundStream::FillBuffer() {
    // The worker prepares a full buffer before playback starts, from position 0. Clearing it first
    // keeps sound from an earlier track out of any segment whose write fails. The caller must have
    // checked that m_Buffer is not null.
    m_Buffer->SetCurrentPosition(0);
    void* whole = nullptr;
    DWORD wholeBytes = 0;
    if (SUCCEEDED(m_Buffer->Lock(0, 0, &whole, &wholeBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER))) {
        memset(whole, 0, wholeBytes);
        m_Buffer->Unlock(whole, wholeBytes, nullptr, 0);
    }
    for (uint32_t k = 0; k < kSegments; ++k) {
        Decode();
        WriteSegment(k, m_SegmentBuffer);
    }
}

// --- the worker ---------------------------------------------------------------------------

DWORD SoundStream::ThreadEntry(void* stream) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    static_cast<SoundStream*>(stream)->ThreadMain();
    return 0;
}

void SoundStream::Finish() {
    // Ends the worker's loop. The buffer is not stopped here but in the worker's closing steps,
    // which follow without the lock being let go, so the owner never sees the finished state while
    // m_Thread is still set.
    m_Abort = 1;
    m_EndOfData = 0;
    m_Opened = 0;
    m_State = STATE_FINISHED;
    m_EndCountdown = 0;
    m_Started = 0;
}

// Runs one source from opening to close: copies the request, opens and prefills without the lock,
// then waits for played segments and refills them until m_Abort is set. From the loop on, the lock
// is held except while waiting and decoding.
void SoundStream::ThreadMain() {
    char name[NAME_LENGTH];
    int32_t mode = MODE_FILE;
    uint32_t first = 0;
    uint32_t last = 0;
    {
        // Open may rewrite the name and range at any time, so the slow opening below works from
        // this copy.
        StreamLock lock(&m_Lock);
        memcpy(name, m_Name, sizeof(name));
        mode = m_Mode;
        first = m_FirstByte;
        last = m_LastByte;
    }
    bool playable = OpenSourceOf(mode, name, first, last);
    if (playable) {
        if (m_Buffer == nullptr || m_Format.nChannels != m_Info->channels ||
            m_Format.nSamplesPerSec != static_cast<DWORD>(m_Info->rate)) {
            CreateBuffer();
        }
        if (m_Buffer == nullptr) {
            DebugPrint("ERROR: stream %s has no sound buffer to play through\n", name);
            playable = false;
        } else {
            FillBuffer();
        }
    }

    EnterCriticalSection(&m_Lock);
    // If Open has already asked this worker to end, the failure belongs to the old source. Calling
    // Finish then would clear m_Opened for the new name, and m_Failed would blame it.
    if (!playable && !m_Abort) {
        // Nothing can be heard: the stream finishes at once.
        Finish();
        m_Failed = 1;
    }
    while (!m_Abort) {
        LeaveCriticalSection(&m_Lock);
        const DWORD woke = m_Notify->WaitForNotification(kWakeMs);
        // A wake value of 1 means segment 1 was played; a timeout (258) becomes -1.
        const int segment = woke < WAIT_OBJECT_0 + kSegments ? static_cast<int>(woke - WAIT_OBJECT_0) : -1;
        EnterCriticalSection(&m_Lock);
        // Checked again because the owner may have acted during the wait. As the lock is then
        // kept, clearing m_Opened further down cannot undo a newer Open.
        if (m_Abort) {
            break;
        }
        // A timeout with play requested but the buffer not started passes this test, which is how
        // playback first begins and how it resumes after a pause.
        if (segment < 0 && (m_Started || m_State != STATE_PLAY)) {
            // Nothing played; a stopped or finished memory stream ends its worker, and
            // its range must be opened again.
            if (m_ActiveMode == MODE_MEMORY && (m_State == STATE_FINISHED || m_State == STATE_STOP)) {
                m_Abort = 1;
                m_Opened = 0;
            }
            continue;
        }
        bool decode = false;
        switch (m_State) {
        case STATE_PLAY:
            if (!m_Started) {
                m_Buffer->SetVolume(Sound::VolumeToAttenuation(m_Volume, -2));
                // The buffer always loops because it is used as a ring of segments; whether the
                // track repeats is held separately in m_Loop. Play goes on from where the buffer
                // stopped.
                m_Buffer->Play(0, 0, DSBPLAY_LOOPING);
                m_Started = 1;
            }
            if (segment >= 0) {
                if (!m_EndOfData) {
                    decode = true;
                } else {
                    // The last audio plays out through three silent segments.
                    WriteSegment(static_cast<uint32_t>(segment), nullptr);
                    // If the last audio went into segment 1, segments 2 and 0 are reported first
                    // and raise the count to 1 and 2. The next report is segment 1 itself, so its
                    // audio has been heard when the stream finishes.
                    if (m_EndCountdown == 2) {
                        Finish();
                    } else {
                        ++m_EndCountdown;
                    }
                }
            }
            break;
        case STATE_PAUSE:
        case STATE_STOP:
        case STATE_FINISHED:
            if (m_State != STATE_PAUSE && m_ActiveMode == MODE_MEMORY) {
                m_Opened = 0;
            }
            m_Buffer->Stop();
            m_Started = 0;
            // The segment that played is refilled all the same, so that a stream played
            // on later never repeats it.
            if (segment >= 0 && m_State != STATE_FINISHED) {
                if (!m_EndOfData) {
                    decode = true;
                } else {
                    WriteSegment(static_cast<uint32_t>(segment), nullptr);
                }
            }
            break;
        default:
            break;
        }
        if (decode) {
            // Decoding may take long, and the owner's calls would block on the lock meanwhile.
            // They can change the state here, so the loop tests m_Abort again once the lock is
            // back.
            LeaveCriticalSection(&m_Lock);
            Decode();
            WriteSegment(static_cast<uint32_t>(segment), m_SegmentBuffer);
            EnterCriticalSection(&m_Lock);
        }
    }

    // The end of the worker, under the lock.
    if (m_Buffer != nullptr) {
        // A looping buffer would go on repeating its last segments with no worker to refill them.
        // It is stopped but kept, so the next worker can use it again.
        m_Buffer->Stop();
    }
    m_Started = 0;
    // Left set, this would end the next worker before it played anything.
    m_Abort = 0;
    m_StopRequest = 0;
    m_EndOfData = 0;
    // The source must be closed before m_Thread is cleared, since from then on the owner may start
    // another worker on the same decoder.
    CloseSource();
    HANDLE self = m_Thread;
    m_Thread = nullptr;
    // Closing the handle does not end the thread, which still has to release the lock.
    CloseHandle(self);
    // The owner may delete the stream as soon as the lock is free: nothing of it is
    // touched after this.
    LeaveCriticalSection(&m_Lock);
}
