/*
 * Streams a clip's PCM into a looping DirectSound buffer used as a ring of kSegments equal
 * segments, and works out from it how much has been heard. Write gathers bytes in m_Pending and
 * queues each full segment; TakePlayed turns the device's notifications back into free segments
 * and moves m_Played on, from which Heard builds its time. The ring's counters are shared under
 * m_Lock, which methods ending in Locked need already held.
 */
#include "platform/dshow/SoundOutput.h"

#include "core/DebugPrint.h"
#include "platform/win32/Sync.h"

#include <algorithm>
#include <cstring>

std::unique_ptr<SoundOutput> SoundOutput::Open(int rate, int channels) {
    IDirectSound8* device = nullptr;
    if (FAILED(DirectSoundGetOpenDevice(&device))) return nullptr;
    std::unique_ptr<SoundOutput> out(new SoundOutput());
    out->m_Device = device;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(channels);
    format.nSamplesPerSec = DWORD(rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(2 * channels);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    // Segments of 1/20 s.
    out->m_SegmentBytes = DWORD(rate / 20) * format.nBlockAlign;
    out->m_BytesPerSecond = format.nAvgBytesPerSec;
    DSBUFFERDESC description{};
    description.dwSize = sizeof description;
    description.dwFlags = DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME;
    // At 44100 Hz stereo a segment is 44100 / 20 = 2205 frames of 4 bytes, so 8820 bytes, and the
    // ring is 35280. A rate under 20 gives 0 bytes and is refused below.
    description.dwBufferBytes = out->m_SegmentBytes * kSegments;
    description.lpwfxFormat = &format;
    if (out->m_SegmentBytes == 0 || FAILED(device->CreateSoundBuffer(&description, &out->m_Buffer, nullptr)) ||
        !out->m_Buffer ||
        FAILED(out->m_Buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&out->m_Notify))) ||
        !out->m_Notify) {
        DebugPrint("Video: no sound buffer for the clip's sound\n");
        return nullptr;
    }
    out->m_Pending.reserve(out->m_SegmentBytes);
    std::lock_guard<std::mutex> lock(out->m_Lock);
    out->ResetLocked();
    return out;
}

SoundOutput::~SoundOutput() {
    // Runs for a half-built object too, when Open gives up, so each pointer may still be null.
    if (m_Buffer) m_Buffer->Stop();
    if (m_Notify) m_Notify->Release();
    if (m_Buffer) m_Buffer->Release();
    if (m_Device) m_Device->Release();
}

void SoundOutput::ResetLocked() {
    m_Buffer->Stop();
    DSBPOSITIONNOTIFY positions[kSegments];
    for (int k = 0; k < kSegments; ++k) {
        // The last byte of each segment: 8819, 17639, 26459 and 35279 with segments of 8820 bytes.
        positions[k].dwOffset = m_SegmentBytes * DWORD(k + 1) - 1;
        positions[k].hEventNotify = nullptr;
    }
    m_Notify->SetNotificationPositions(kSegments, positions); // drops what was queued
    m_Free = kSegments;
    m_Next = 0;
    m_Played = 0;
    // Tells a TakePlayed that stands between its two locks that its notification belongs to the
    // dropped queue.
    ++m_Resets;
    m_Playing = false;
    m_Pending.clear();
}

void SoundOutput::TakePlayed() {
    // One notification is taken per round. The wait of 0 never blocks: a timeout or a failed wait
    // gives a value above the segment indexes and ends the loop.
    for (;;) {
        uint32_t resets = 0;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            if (m_Free >= kSegments) return;
            resets = m_Resets;
        }
        // Outside the lock: the device takes its own.
        if (m_Notify->WaitForNotification(0) >= WAIT_OBJECT_0 + kSegments) return;
        std::lock_guard<std::mutex> lock(m_Lock);
        // A segment of a queue that a reset dropped meanwhile counts for nothing.
        if (resets != m_Resets) return;
        m_Free = std::min(m_Free + 1, int(kSegments));
        ++m_Played;
    }
}

bool SoundOutput::HasRoom() {
    TakePlayed();
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Free > 0;
}

void SoundOutput::QueueSegmentLocked(const uint8_t* bytes) {
    void* part = nullptr;
    DWORD partBytes = 0;
    if (SUCCEEDED(m_Buffer->Lock(DWORD(m_Next) * m_SegmentBytes, m_SegmentBytes, &part, &partBytes, nullptr, nullptr,
                                 0))) {
        std::memcpy(part, bytes, std::min(partBytes, m_SegmentBytes));
        m_Buffer->Unlock(part, partBytes, nullptr, 0);
    }
    m_Next = (m_Next + 1) % kSegments;
    --m_Free;
    // The first segment queued after a reset starts the buffer; while paused it waits for Resume.
    if (m_Running && !m_Playing) {
        m_Buffer->Play(0, 0, DSBPLAY_LOOPING);
        m_Playing = true;
    }
}

size_t SoundOutput::Write(const uint8_t* data, size_t size) {
    TakePlayed();
    std::lock_guard<std::mutex> lock(m_Lock);
    size_t taken = 0;
    for (;;) {
        const size_t n = std::min(size - taken, size_t(m_SegmentBytes) - m_Pending.size());
        m_Pending.insert(m_Pending.end(), data + taken, data + taken + n);
        taken += n;
        // A full segment that finds no room stays in m_Pending, and later calls take 0 bytes until
        // it can be queued. With an empty ring, 20000 bytes at 8820 a segment queue two and hold
        // back 2360.
        if (m_Pending.size() < m_SegmentBytes || m_Free == 0) return taken;
        QueueSegmentLocked(m_Pending.data());
        m_Pending.clear();
    }
}

bool SoundOutput::Drain() {
    TakePlayed();
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Pending.empty()) return true;
    if (m_Free == 0) return false;
    // Zeros are silence in 16-bit PCM; the ring takes whole segments only.
    m_Pending.resize(m_SegmentBytes, 0);
    QueueSegmentLocked(m_Pending.data());
    m_Pending.clear();
    return true;
}

void SoundOutput::Pause() {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Running = false;
    if (m_Playing) m_Buffer->Stop();
    m_Playing = false;
}

void SoundOutput::Resume() {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Running = true;
    if (m_Free < kSegments && !m_Playing) {
        m_Buffer->Play(0, 0, DSBPLAY_LOOPING);
        m_Playing = true;
    }
}

void SoundOutput::Stop() {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Running = false;
    ResetLocked();
}

void SoundOutput::Flush() {
    std::lock_guard<std::mutex> lock(m_Lock);
    const bool running = m_Running;
    ResetLocked();
    m_Running = running;
}

bool SoundOutput::Heard(double* seconds) {
    // Played segments are taken back first, so that the play cursor lies in the oldest
    // segment still queued, segment m_Played of the ring.
    TakePlayed();
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Playing || m_BytesPerSecond == 0) return false;
    DWORD into = 0;
    if (m_Free < kSegments) {
        DWORD cursor = 0;
        if (FAILED(m_Buffer->GetCurrentPosition(&cursor, nullptr))) return false;
        const DWORD ring = m_SegmentBytes * kSegments;
        // With segments of 8820 bytes, 5 played and the cursor at 10000, start is 8820 and into is
        // 1180. With 3 played and the cursor wrapped to 100, (100 + 35280 - 26460) % 35280 is
        // 8920, cut to 8820.
        const DWORD start = DWORD(m_Played % kSegments) * m_SegmentBytes;
        // Past the segment's end only when it was played since it was taken back.
        into = std::min((cursor % ring + ring - start) % ring, m_SegmentBytes);
    }
    *seconds = (double(m_Played) * m_SegmentBytes + into) / m_BytesPerSecond;
    return true;
}
