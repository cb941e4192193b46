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
    DSBUFFERDESC description{};
    description.dwSize = sizeof description;
    description.dwFlags = DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME;
    description.dwBufferBytes = out->m_SegmentBytes * kSegments;
    description.lpwfxFormat = &format;
    if (FAILED(device->CreateSoundBuffer(&description, &out->m_Buffer, nullptr)) || !out->m_Buffer ||
        FAILED(out->m_Buffer->QueryInterface(IID_IDirectSoundNotify, reinterpret_cast<void**>(&out->m_Notify))) ||
        !out->m_Notify) {
        DebugPrint("Video: no sound buffer for the clip's sound\n");
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(out->m_Lock);
    out->ResetLocked();
    return out;
}

SoundOutput::~SoundOutput() {
    if (m_Buffer) m_Buffer->Stop();
    if (m_Notify) m_Notify->Release();
    if (m_Buffer) m_Buffer->Release();
    if (m_Device) m_Device->Release();
}

void SoundOutput::ResetLocked() {
    m_Buffer->Stop();
    DSBPOSITIONNOTIFY positions[kSegments];
    for (int k = 0; k < kSegments; ++k) {
        positions[k].dwOffset = m_SegmentBytes * DWORD(k + 1) - 1;
        positions[k].hEventNotify = nullptr;
    }
    m_Notify->SetNotificationPositions(kSegments, positions); // drops what was queued
    m_Free = kSegments;
    m_Next = 0;
    m_Playing = false;
    m_Pending.clear();
}

bool SoundOutput::QueueSegment(const uint8_t* bytes, const std::function<bool()>& abort) {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            if (m_Free > 0) break;
        }
        if (abort && abort()) return false;
        const DWORD woke = m_Notify->WaitForNotification(10);
        if (woke < WAIT_OBJECT_0 + kSegments) {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Free = std::min(m_Free + 1, int(kSegments));
        }
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    void* part = nullptr;
    DWORD partBytes = 0;
    if (SUCCEEDED(m_Buffer->Lock(DWORD(m_Next) * m_SegmentBytes, m_SegmentBytes, &part, &partBytes, nullptr, nullptr,
                                 0))) {
        std::memcpy(part, bytes, std::min(partBytes, m_SegmentBytes));
        m_Buffer->Unlock(part, partBytes, nullptr, 0);
    }
    m_Next = (m_Next + 1) % kSegments;
    --m_Free;
    if (m_Running && !m_Playing) {
        m_Buffer->Play(0, 0, DSBPLAY_LOOPING);
        m_Playing = true;
    }
    return true;
}

void SoundOutput::Write(const uint8_t* data, size_t size, const std::function<bool()>& abort) {
    m_Pending.insert(m_Pending.end(), data, data + size);
    size_t used = 0;
    while (m_Pending.size() - used >= m_SegmentBytes) {
        if (!QueueSegment(m_Pending.data() + used, abort)) {
            m_Pending.clear();
            return;
        }
        used += m_SegmentBytes;
    }
    m_Pending.erase(m_Pending.begin(), m_Pending.begin() + ptrdiff_t(used));
}

void SoundOutput::Drain(const std::function<bool()>& abort) {
    if (m_Pending.empty()) return;
    m_Pending.resize(m_SegmentBytes, 0);
    std::vector<uint8_t> last;
    last.swap(m_Pending);
    QueueSegment(last.data(), abort);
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
