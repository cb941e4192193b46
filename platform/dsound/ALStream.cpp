// Streaming buffers over OpenAL: the buffer's notification positions split it into
// segments, each one OpenAL buffer. Segments are queued on the source in ring order
// as they are written while the buffer plays; a played segment is taken off the
// queue when the streaming thread asks for the next notification, and is queued
// again when it has been rewritten. A source that ran dry (every queued segment
// played before the next was written) starts again with the next segment written.
#include "platform/dsound/ALInternal.h"

#include "core/DebugPrint.h"
#include "platform/win32/Sync.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {
// The longest a waiting streaming thread goes without looking at the mixer.
constexpr auto kPollInterval = std::chrono::milliseconds(10);
} // namespace

// Takes over `source`: the buffer deletes it here on failure, later in Orphan or the destructor. A
// failed construction leaves the object dead rather than throwing, so the creator has to test
// dead(). No lock is taken here although the backend's list is changed, so the caller needs to
// hold it.
DsStreamBuffer::DsStreamBuffer(DWORD flags, const WAVEFORMATEX& format, DWORD bytes, ALuint source)
    : m_Refs(1), m_Flags(flags), m_Format(format), m_AlFormat(AL_FORMAT_MONO16), m_Source(source),
      m_Data(nullptr), m_Bytes(bytes), m_Locked(false), m_LockOffset(0), m_LockBytes(0), m_Dead(false),
      m_Playing(false), m_Volume(0), m_Frequency(format.nSamplesPerSec), m_SegmentCount(0), m_SegmentStart{},
      m_SegmentBytes{}, m_SegmentEvent{}, m_SegmentBuffer{}, m_Written{}, m_Queued{}, m_NextToQueue(0),
      m_NextToPlay(0), m_Notify(this) {
    // The initial AL_FORMAT_MONO16 stands for 16-bit mono; the branches replace it for 8-bit data
    // and for 16-bit stereo.
    if (format.wBitsPerSample == 8) {
        m_AlFormat = format.nChannels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
    } else if (format.nChannels == 2) {
        m_AlFormat = AL_FORMAT_STEREO16;
    }
    // Zeroed, so parts of a segment that were never written upload as zero bytes.
    m_Data = static_cast<uint8_t*>(calloc(m_Bytes, 1));
    // Clears an older error, so that the check below sees only what alGenBuffers did.
    alGetError();
    alGenBuffers(1, &m_SegmentBuffer[0]);
    if (m_Data == nullptr || alGetError() != AL_NO_ERROR) {
        DebugPrint("DirectSound/AL: no memory for a streaming buffer of %u bytes\n", m_Bytes);
        m_SegmentBuffer[0] = 0;
        alDeleteSources(1, &m_Source);
        m_Dead = true;
    } else {
        // Until positions are set the whole buffer is one segment.
        m_SegmentCount = 1;
        m_SegmentBytes[0] = m_Bytes;
        // A position of zero relative to the listener, with no rolloff, keeps the stream at the
        // same level wherever the listener moves.
        alSourcei(m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(m_Source, AL_ROLLOFF_FACTOR, 0.0f);
        alSource3f(m_Source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
    // A dead buffer is registered too; the destructor erases the entry in either case.
    Al().streams.push_back(this);
}

// The OpenAL names are deleted only while the buffer still has them and the backend is open. After
// Orphan just the memory and the list entry are left to clean up.
DsStreamBuffer::~DsStreamBuffer() {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    AlBackend& b = Al();
    if (!m_Dead && b.alive) {
        alSourceStop(m_Source);
        alSourcei(m_Source, AL_BUFFER, 0);
        alDeleteSources(1, &m_Source);
        deleteSegmentBuffers();
    }
    free(m_Data);
    b.streams.erase(std::remove(b.streams.begin(), b.streams.end(), this), b.streams.end());
}

// The source must have let go of the buffers first, since OpenAL refuses to delete a buffer that
// is still attached. Zeroed names make a second call harmless.
void DsStreamBuffer::deleteSegmentBuffers() {
    for (int k = 0; k < kMaxSegments; ++k) {
        if (m_SegmentBuffer[k] != 0) {
            alDeleteBuffers(1, &m_SegmentBuffer[k]);
            m_SegmentBuffer[k] = 0;
        }
    }
}

// Needs the context still open and takes no lock itself. m_Data stays allocated until the
// destructor, so pointers handed out by Lock remain valid, and the entry in the backend's list
// stays as well.
void DsStreamBuffer::Orphan() {
    if (m_Dead) {
        return;
    }
    alSourceStop(m_Source);
    // Detaching has to follow the stop: OpenAL rejects a change of AL_BUFFER on a playing or
    // paused source.
    alSourcei(m_Source, AL_BUFFER, 0);
    alDeleteSources(1, &m_Source);
    deleteSegmentBuffers();
    m_Dead = true;
}

HRESULT DsStreamBuffer::QueryInterface(const IID& iid, void** object) {
    if (object == nullptr) {
        return E_INVALIDARG;
    }
    *object = nullptr;
    if (iid == IID_IDirectSoundBuffer || iid == IID_IDirectSoundBuffer8) {
        AddRef();
        *object = static_cast<IDirectSoundBuffer8*>(this);
        return S_OK;
    }
    if (iid == IID_IDirectSoundNotify) {
        AddRef();
        *object = static_cast<IDirectSoundNotify*>(&m_Notify);
        return S_OK;
    }
    return E_NOINTERFACE;
}

// One count serves the buffer and its notification interface, so a reference to either keeps both
// alive.
ULONG DsStreamBuffer::AddRef() { return ++m_Refs; }

ULONG DsStreamBuffer::Release() {
    // The count is copied first because the members are gone after the delete.
    const ULONG left = --m_Refs;
    if (left == 0) {
        delete this;
    }
    return left;
}

// Empties the ring and puts both cursors on `nextSegment`. Equal cursors can mean an empty ring or
// a full one; m_Queued tells them apart. Written marks are cleared as well, so queueing resumes
// only once a segment is written again.
void DsStreamBuffer::dropQueue(int nextSegment) {
    alSourceStop(m_Source);
    alSourcei(m_Source, AL_BUFFER, 0);
    std::fill(m_Queued, m_Queued + kMaxSegments, false);
    std::fill(m_Written, m_Written + kMaxSegments, false);
    m_NextToQueue = nextSegment;
    m_NextToPlay = nextSegment;
    m_PlayedOff = 0;
}

// Runs with the lock held, from Play and from Unlock while playing. It first clears played buffers
// off a dry source, then queues from m_NextToQueue, then starts the source if it is not running.
void DsStreamBuffer::queueWritten() {
    // A source that ran dry starts again from the first buffer still on it: the played
    // ones the streaming thread has not taken back yet come off now (they are reported
    // as played all the same), or they would be heard twice.
    ALint state = AL_INITIAL;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
        ALint processed = 0;
        alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint played = 0;
            alSourceUnqueueBuffers(m_Source, 1, &played);
            // m_Queued stays true for these segments, so Unlock still refuses to rewrite them and
            // the loop below stops at them until waitForSegment has reported them.
            ++m_PlayedOff;
        }
    }
    // The segments up to the last one written, in ring order: as in a ring buffer, a
    // played segment that was not written again plays what it held before.
    int last = -1;
    // With four segments, m_NextToQueue at 1, segments 1 and 3 written, 2 taken back but not
    // rewritten and 0 still queued, the walk visits 1, 2, 3 and ends with last = 2. Segments 1, 2
    // and 3 are then queued, 2 with its old sound.
    for (int n = 0, k = m_NextToQueue; n < m_SegmentCount && !m_Queued[k]; ++n, k = (k + 1) % m_SegmentCount) {
        if (m_Written[k]) {
            last = n;
        }
    }
    bool queuedAny = false;
    for (int n = 0; n <= last; ++n) {
        const int k = m_NextToQueue;
        alSourceQueueBuffers(m_Source, 1, &m_SegmentBuffer[k]);
        m_Queued[k] = true;
        m_Written[k] = false;
        m_NextToQueue = (k + 1) % m_SegmentCount;
        queuedAny = true;
    }
    if (!queuedAny && !m_Playing) {
        return;
    }
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    ALint queued = 0;
    // Asked of the source, not of m_Queued, which also counts segments already taken off it.
    alGetSourcei(m_Source, AL_BUFFERS_QUEUED, &queued);
    // Covers a source that is new, paused by Stop or run dry. One already playing is left alone,
    // because alSourcePlay would restart it from the beginning of its queue.
    if (m_Playing && state != AL_PLAYING && queued > 0) {
        alSourcePlay(m_Source);
    }
}

// Hands out a pointer into m_Data, which OpenAL does not see until Unlock uploads it. The range is
// cut at the buffer's end instead of wrapping, so the second part stays empty. Only one lock can
// be held at a time.
HRESULT DsStreamBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                             DWORD flags) {
    if (!AlClearLockOutputs(part1, bytes1, part2, bytes2)) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!usable() || m_Locked) {
        return DSERR_INVALIDCALL;
    }
    const HRESULT range = AlLockRange(m_Bytes, flags, &offset, &bytes);
    if (FAILED(range)) {
        return range;
    }
    m_LockOffset = offset;
    m_LockBytes = bytes;
    *part1 = m_Data + offset;
    *bytes1 = bytes;
    m_Locked = true;
    return DS_OK;
}

// Ignores its arguments and works from the range recorded by Lock. Each segment the range touches
// is uploaded whole: with segments of 1000 bytes, a lock of 200 bytes at 900 ends at 1100 and
// uploads segments 0 and 1.
HRESULT DsStreamBuffer::Unlock(void*, DWORD, void*, DWORD) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!m_Locked) {
        return DSERR_INVALIDCALL;
    }
    // Cleared before the device check, so a lock taken before the device went does not stay held.
    m_Locked = false;
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    HRESULT result = DS_OK;
    const DWORD end = m_LockOffset + m_LockBytes;
    for (int k = 0; k < m_SegmentCount; ++k) {
        const DWORD start = m_SegmentStart[k];
        if (start >= end || start + m_SegmentBytes[k] <= m_LockOffset) {
            continue;
        }
        if (m_Queued[k]) {
            // OpenAL cannot change a queued buffer: only played segments are rewritten.
            DebugPrint("DirectSound/AL: segment %d of a streaming buffer is written while still queued\n", k);
            result = DSERR_INVALIDCALL;
            // The other segments are still uploaded; the error tells the caller that at least one
            // was not.
            continue;
        }
        alGetError();
        alBufferData(m_SegmentBuffer[k], m_AlFormat, m_Data + start, static_cast<ALsizei>(m_SegmentBytes[k]),
                     static_cast<ALsizei>(m_Format.nSamplesPerSec));
        if (alGetError() != AL_NO_ERROR) {
            result = DSERR_INVALIDCALL;
            continue;
        }
        m_Written[k] = true;
    }
    if (m_Playing) {
        queueWritten();
    }
    return result;
}

// With nothing written yet this only sets m_Playing; the first Unlock that uploads a segment then
// starts the source.
HRESULT DsStreamBuffer::Play(DWORD, DWORD, DWORD) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    // The ring is kept by refilling the segments; the source itself never loops.
    m_Playing = true;
    queueWritten();
    return DS_OK;
}

HRESULT DsStreamBuffer::Stop() {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    m_Playing = false;
    ALint state = AL_INITIAL;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        // Paused rather than stopped, so the queue and the position within it survive and Play
        // carries on from there.
        alSourcePause(m_Source);
    }
    return DS_OK;
}

// Reports m_Playing, not the source's state, so a stream that ran dry and waits for data still
// reads as playing.
HRESULT DsStreamBuffer::GetStatus(DWORD* status) {
    if (status == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    *status = 0;
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    *status = (m_Playing ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0) | DSBSTATUS_LOCSOFTWARE;
    return DS_OK;
}

HRESULT DsStreamBuffer::SetCurrentPosition(DWORD bytes) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    if (bytes >= m_Bytes) {
        return DSERR_INVALIDPARAM;
    }
    int segment = 0;
    // Rounds down to a segment start: with starts 0, 1000 and 2000, position 1500 selects segment
    // 1 and the ring resumes at byte 1000.
    while (segment + 1 < m_SegmentCount && bytes >= m_SegmentStart[segment + 1]) {
        ++segment;
    }
    dropQueue(segment);
    return DS_OK;
}

// The play cursor comes from the source's offset; the write cursor is the start of the next
// segment to be queued.
HRESULT DsStreamBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
    if (play == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    *play = 0;
    if (write != nullptr) {
        *write = 0;
    }
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    if (m_SegmentCount == 0) {
        return DS_OK;
    }
    // The queue runs in ring order from the oldest segment not yet taken back, and the
    // source's offset counts from the first segment still on the source, played
    // segments included.
    DWORD cursor = m_SegmentStart[(m_NextToPlay + m_PlayedOff) % m_SegmentCount];
    if (m_Queued[m_NextToPlay]) {
        ALint state = AL_INITIAL;
        alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) {
            // Ran dry: everything queued has been heard.
            cursor = m_SegmentStart[m_NextToQueue];
        } else {
            ALint offset = 0;
            alGetSourcei(m_Source, AL_BYTE_OFFSET, &offset);
            // The offset can run past the buffer's end: with four segments of 1000 bytes and the
            // oldest on the source being 3, an offset of 1500 gives 4500, which wraps to 500.
            cursor = (cursor + static_cast<DWORD>(std::max<ALint>(offset, 0))) % m_Bytes;
        }
    }
    *play = cursor;
    if (write != nullptr) {
        *write = m_SegmentStart[m_NextToQueue];
    }
    return DS_OK;
}

HRESULT DsStreamBuffer::SetVolume(LONG volume) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    const HRESULT check = AlCheckVolume(m_Flags, volume);
    if (FAILED(check)) {
        return check;
    }
    m_Volume = volume;
    // The volume is in hundredths of a decibel, so -2000 becomes a gain of 0.1.
    alSourcef(m_Source, AL_GAIN, AlGainFromVolume(volume));
    return DS_OK;
}

HRESULT DsStreamBuffer::GetVolume(LONG* volume) {
    if (volume == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    *volume = m_Volume;
    return usable() ? DS_OK : DSERR_NODRIVER;
}

HRESULT DsStreamBuffer::SetFrequency(DWORD frequency) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    // May change `frequency`: 0 comes back as the format's rate, and that is what gets stored.
    const HRESULT check = AlCheckFrequency(m_Flags, m_Format.nSamplesPerSec, &frequency);
    if (FAILED(check)) {
        return check;
    }
    m_Frequency = frequency;
    // Segments are uploaded at the format's rate, so the pitch carries the change: 44100 on a
    // 22050 Hz format gives 2.0.
    alSourcef(m_Source, AL_PITCH, static_cast<float>(frequency) / static_cast<float>(m_Format.nSamplesPerSec));
    return DS_OK;
}

HRESULT DsStreamBuffer::GetFrequency(DWORD* frequency) {
    if (frequency == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    *frequency = m_Frequency;
    return usable() ? DS_OK : DSERR_NODRIVER;
}

// Counts what is on the source now; played segments that queueWritten took off are in neither
// number.
void DsStreamBuffer::queueState(int* queued, int* processed, int* segmentBytes) {
    ALint q = 0;
    ALint p = 0;
    if (!m_Dead) {
        alGetSourcei(m_Source, AL_BUFFERS_QUEUED, &q);
        alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &p);
    }
    *queued = q;
    *processed = p;
    *segmentBytes = m_SegmentCount > 0 ? static_cast<int>(m_SegmentBytes[0]) : 0;
}

// Each offset names the last byte of a segment. In a 4000-byte mono 16-bit buffer, offsets 1999
// and 3999 make two segments of 2000 bytes starting at 0 and 2000. Refused while playing, since
// the queue is thrown away.
HRESULT DsStreamBuffer::setPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    if (m_Playing) {
        return DSERR_INVALIDCALL;
    }
    if (positions == nullptr || count == 0 || count > static_cast<DWORD>(kMaxSegments)) {
        return DSERR_INVALIDPARAM;
    }
    const DWORD frame = static_cast<DWORD>(m_Format.nChannels) * (m_Format.wBitsPerSample / 8u);
    DWORD start = 0;
    // The whole list is checked before anything is changed, so a refused one leaves the old
    // segments in place. Comparing with `start` rejects unsorted and repeated offsets.
    for (DWORD k = 0; k < count; ++k) {
        const DWORD last = positions[k].dwOffset;
        const bool lastOne = k + 1 == count;
        if (last < start || last >= m_Bytes || (lastOne && last != m_Bytes - 1) || (last + 1 - start) % frame != 0) {
            DebugPrint("DirectSound/AL: notification positions must end whole-frame segments that fill the "
                       "buffer\n");
            return DSERR_INVALIDPARAM;
        }
        start = last + 1;
    }
    alSourceStop(m_Source);
    alSourcei(m_Source, AL_BUFFER, 0);
    deleteSegmentBuffers();
    alGetError();
    alGenBuffers(static_cast<ALsizei>(count), m_SegmentBuffer);
    if (alGetError() != AL_NO_ERROR) {
        std::fill(m_SegmentBuffer, m_SegmentBuffer + kMaxSegments, 0u);
        // With no segments, waits time out, Unlock uploads nothing and the play cursor reads 0,
        // until positions are set successfully.
        m_SegmentCount = 0;
        DebugPrint("DirectSound/AL: no buffers for the segments of a streaming buffer\n");
        return DSERR_OUTOFMEMORY;
    }
    start = 0;
    for (DWORD k = 0; k < count; ++k) {
        m_SegmentStart[k] = start;
        m_SegmentBytes[k] = positions[k].dwOffset + 1 - start;
        // The handle is kept for SetEvent and is not closed by this class.
        m_SegmentEvent[k] = positions[k].hEventNotify;
        // Every segment holds the buffer's bytes from the start, as a ring buffer would.
        alBufferData(m_SegmentBuffer[k], m_AlFormat, m_Data + start, static_cast<ALsizei>(m_SegmentBytes[k]),
                     static_cast<ALsizei>(m_Format.nSamplesPerSec));
        start = positions[k].dwOffset + 1;
    }
    m_SegmentCount = static_cast<int>(count);
    dropQueue(0);
    return DS_OK;
}

// Reports one played segment per call, oldest first, and frees it for rewriting. A thread that
// fell behind collects the rest through further calls. The caller must not already hold the
// backend's lock: the wait gives up one level of the recursive mutex, and the mixer would stay
// shut out.
DWORD DsStreamBuffer::waitForSegment(DWORD milliseconds) {
    AlBackend& b = Al();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::recursive_mutex> lock(b.lock);
    for (;;) {
        // Tested again on each turn, because the device or the queue may have gone while the lock
        // was released.
        if (usable() && m_SegmentCount > 0 && m_Queued[m_NextToPlay]) {
            ALint processed = 0;
            // Segments already taken off are older than those still on the source, so they are
            // reported first.
            if (m_PlayedOff > 0) {
                --m_PlayedOff;
                processed = 1;
            } else {
                alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
                if (processed > 0) {
                    ALuint played = 0;
                    // OpenAL gives back the front of the queue, which is the segment m_NextToPlay
                    // stands for.
                    alSourceUnqueueBuffers(m_Source, 1, &played);
                }
            }
            if (processed > 0) {
                const int k = m_NextToPlay;
                m_Queued[k] = false;
                m_NextToPlay = (k + 1) % m_SegmentCount;
                if (m_SegmentEvent[k] != nullptr) {
                    SetEvent(m_SegmentEvent[k]);
                }
                return WAIT_OBJECT_0 + static_cast<DWORD>(k);
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // Checked after the look at the queue, so a timeout of 0 still collects a segment that is
        // ready.
        if (now >= deadline) {
            return WAIT_TIMEOUT;
        }
        // With 3 ms left the wait is 3 ms, otherwise at most the poll interval.
        b.mixed.wait_for(lock, std::min<std::chrono::steady_clock::duration>(deadline - now, kPollInterval));
    }
}

// --- the notification interface ---------------------------------------------------------

HRESULT DsNotifyFacet::QueryInterface(const IID& iid, void** object) { return m_Owner->QueryInterface(iid, object); }
// The facet is a member of the buffer and keeps no count of its own.
ULONG DsNotifyFacet::AddRef() { return m_Owner->AddRef(); }
ULONG DsNotifyFacet::Release() { return m_Owner->Release(); }

HRESULT DsNotifyFacet::SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) {
    return m_Owner->setPositions(count, positions);
}

DWORD DsNotifyFacet::WaitForNotification(DWORD milliseconds) { return m_Owner->waitForSegment(milliseconds); }
