#include "sound/pc/SoundSlot.h"

#include "core/DebugPrint.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/pc/PCSampleArchive.h"
#include "sound/pc/VoiceSort.h"

namespace {

struct Pool {
    int count = 0;
    SoundSlot* voices = nullptr;
    SoundSlot** sorted = nullptr;
};
Pool g_Pool;

constexpr float kLoopTimeout = 0.04f;

} // namespace

SoundSlot::SoundSlot()
    : m_Handle(nullptr), m_Priority(0), m_Index(-1), m_Volume(0), m_Frequency(0), m_LoopTimeout(0.0f),
      m_Countdown(0.0f), m_StartRequest(0), m_VolumeDirty(0), m_FrequencyDirty(0), m_UserWord(0) {}

bool SoundSlot::CreatePool(int count) {
    FreePool();
    if (count <= 0) {
        return false;
    }
    g_Pool.voices = new SoundSlot[static_cast<size_t>(count)];
    g_Pool.sorted = new SoundSlot*[static_cast<size_t>(count)];
    if (g_Pool.voices == nullptr || g_Pool.sorted == nullptr) {
        DebugPrint("ERROR: no memory for %d sound voices\n", count);
        delete[] g_Pool.voices;
        delete[] g_Pool.sorted;
        g_Pool = Pool{};
        return false;
    }
    g_Pool.count = count;
    for (int i = 0; i < count; ++i) {
        g_Pool.sorted[i] = &g_Pool.voices[i];
    }
    return true;
}

void SoundSlot::FreePool() {
    // No handle may keep a pointer into the freed voices.
    StopAll();
    delete[] g_Pool.voices;
    delete[] g_Pool.sorted;
    g_Pool = Pool{};
}

int SoundSlot::GetCount() { return g_Pool.count; }

SoundSlot* SoundSlot::GetSorted(int position) {
    return (position >= 0 && position < g_Pool.count) ? g_Pool.sorted[position] : nullptr;
}

void SoundSlot::Bind(Sound* handle) {
    Stop();
    m_Handle = handle;
    handle->m_Slot = this;
    const SampleRecord* sample = handle->GetSample();
    m_Priority = sample->priority;
    m_Volume = Sound::kMaxVolume;
    m_Frequency = sample->rate;
    m_Countdown = 0.0f;
    m_StartRequest = 0;
    m_VolumeDirty = 0;
    m_FrequencyDirty = 0;
    m_LoopTimeout = kLoopTimeout;
    m_UserWord = sample->userWord;
}

void SoundSlot::AssignSlot(Sound* handle) {
    if (handle == nullptr || handle->GetSample() == nullptr) {
        return;
    }
    Bind(handle);
    const SampleRecord* sample = handle->GetSample();
    PCSampleArchive* archive = static_cast<PCSampleArchive*>(handle->GetArchive());
    IDirectSoundSample* pcm = archive ? archive->GetSampleBuffer(archive->IndexOf(sample)) : nullptr;
    if (pcm == nullptr) {
        return; // no device or no data: the voice goes without a buffer
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = sample->rate;
    format.nAvgBytesPerSec = sample->rate * 2;
    format.nBlockAlign = 2;
    format.wBitsPerSample = 16;
    DSBUFFERDESC description{};
    description.dwSize = sizeof(DSBUFFERDESC);
    description.dwFlags = DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    description.dwBufferBytes = sample->length;
    description.lpwfxFormat = &format;
    description.guid3DAlgorithm = GUID_NULL;
    // Every voice of the sample plays the archive's one copy of its PCM.
    description.lpSample = pcm;
    SoundDevice::GetInstance()->CreateBuffer(&description, &m_Buffers.buffer);
}

void SoundSlot::ReleaseBuffer() {
    if (m_Buffers.buffer != nullptr) {
        m_Buffers.buffer->Release();
        m_Buffers.buffer = nullptr;
    }
}

void SoundSlot::Stop() {
    if (m_Buffers.buffer != nullptr) {
        m_Buffers.buffer->Stop();
        ReleaseBuffer();
    }
    Unbind();
}

void SoundSlot::Unbind() {
    if (m_Index >= 0) {
        m_Index = -1;
    }
    if (m_Handle != nullptr) {
        m_Handle->m_Slot = nullptr;
    }
    m_Handle = nullptr;
}

bool SoundSlot::IsPlaying() const {
    DWORD status = 0;
    return m_Buffers.buffer != nullptr && SUCCEEDED(m_Buffers.buffer->GetStatus(&status)) &&
           (status & DSBSTATUS_PLAYING) != 0;
}

int32_t SoundSlot::Attenuation() const {
    const float effects = static_cast<float>(SoundDevice::GetInstance()->GetEffectsVolume());
    return Sound::LevelToAttenuation(effects * static_cast<float>(m_Volume) / (16383.0f * 16383.0f));
}

void SoundSlot::SortPool(int mode) {
    // Free voices gather at the front, more important ones at the back.
    CocktailSortVoices(g_Pool.sorted, g_Pool.count, mode, [](const SoundSlot& a, const SoundSlot& b) {
        const bool aBound = a.m_Handle != nullptr;
        const bool bBound = b.m_Handle != nullptr;
        return (aBound && !bBound) || (aBound == bBound && a.m_Priority > b.m_Priority);
    });
}

void SoundSlot::UpdateAll(float frameTime) {
    for (int i = g_Pool.count - 1; i >= 0; --i) {
        SoundSlot& v = *g_Pool.sorted[i];
        IDirectSoundBuffer8* buffer = v.m_Buffers.buffer;
        if (v.m_VolumeDirty) {
            if (buffer) {
                buffer->SetVolume(v.Attenuation());
            }
            v.m_VolumeDirty = 0;
        }
        if (v.m_Handle == nullptr) {
            break;
        }
        const SampleRecord* sample = v.m_Handle->GetSample();
        const bool loops = sample != nullptr && sample->loop == 1;
        if (v.m_StartRequest && buffer) {
            if (!v.IsPlaying() || (sample != nullptr && sample->restart)) {
                buffer->SetCurrentPosition(0);
                buffer->SetVolume(v.Attenuation());
                buffer->SetFrequency(v.m_Frequency);
                buffer->Play(0, 0, loops ? DSBPLAY_LOOPING : 0);
                v.m_Index = static_cast<int16_t>(i);
            }
            v.m_StartRequest = 0;
            v.m_VolumeDirty = 0;
            v.m_FrequencyDirty = 0;
        }
        if (v.m_VolumeDirty) {
            if (buffer) {
                buffer->SetVolume(v.Attenuation());
            }
            v.m_VolumeDirty = 0;
        }
        if (v.m_FrequencyDirty) {
            if (buffer) {
                buffer->SetFrequency(v.m_Frequency);
            }
            v.m_FrequencyDirty = 0;
        }
        v.m_Countdown -= frameTime;
        if (v.m_Countdown <= 0.0f) {
            v.m_Countdown = -1.0f;
            if (loops) {
                // A loop that Play stopped keeping alive.
                v.Stop();
                continue;
            }
        }
        if (v.m_Buffers.buffer != nullptr) {
            if (!v.IsPlaying()) {
                v.Stop();
            } else {
                v.m_Buffers.buffer->SetVolume(v.Attenuation());
            }
        }
    }
    SortPool(SORT_BACKWARD | SORT_REPEAT);
}

void SoundSlot::StopAll() {
    for (int i = 0; i < g_Pool.count; ++i) {
        SoundSlot& v = g_Pool.voices[i];
        v.Stop();
        v = SoundSlot();
    }
}

void SoundSlot::PausePlaying() {
    for (int i = 0; i < g_Pool.count; ++i) {
        SoundSlot& v = g_Pool.voices[i];
        if (v.IsPlaying()) {
            v.m_Buffers.buffer->Stop();
        }
    }
}

void SoundSlot::RestartBound() {
    for (int i = 0; i < g_Pool.count; ++i) {
        SoundSlot& v = g_Pool.voices[i];
        if (v.m_Buffers.buffer != nullptr && v.m_Index >= 0) {
            const SampleRecord* sample = v.m_Handle ? v.m_Handle->GetSample() : nullptr;
            v.m_Buffers.buffer->Play(0, 0, (sample && sample->loop == 1) ? DSBPLAY_LOOPING : 0);
        }
    }
}
