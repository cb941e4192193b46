/*
 * Plays samples on voices from one shared pool. AssignSlot ties a handle to a voice and builds its
 * buffer; UpdateAll then starts, adjusts and frees voices according to the requests and values
 * stored in them. Bind and Unbind set and clear the links on both sides together. UpdateAll relies
 * on the sorted order and restores it at its end. After AssignSlot the start request must be set
 * before the next update, because an update frees a voice whose buffer is not playing.
 */
#include "sound/pc/SoundSlot.h"

#include "core/DebugPrint.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/pc/PCSampleArchive.h"
#include "sound/pc/VoicePool.h"

namespace {
VoicePool<SoundSlot> g_SlotPool;
} // namespace

bool SoundSlot::CreatePool(int count) {
    FreePool();
    return g_SlotPool.Create(count);
}

void SoundSlot::FreePool() {
    StopAll();
    g_SlotPool.Free();
}

int SoundSlot::GetCount() { return g_SlotPool.count; }
SoundSlot* SoundSlot::GetSorted(int position) { return g_SlotPool.Sorted(position); }

void SoundSlot::Bind(Sound* handle) {
    // Stop has to come first: it clears m_Handle and the old handle's m_Slot, so run later it
    // would cut the link just made.
    Stop();
    m_Handle = handle;
    handle->m_Slot = this;
    BindSample(*handle->GetSample());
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
    WAVEFORMATEX format = Mono16Format(sample->rate);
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
    // Runs without a buffer too, so a voice that never got one still lets go of its handle.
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

bool SoundSlot::Loops() const {
    const SampleRecord* sample = m_Handle ? m_Handle->GetSample() : nullptr;
    return sample != nullptr && sample->loop == 1;
}

int32_t SoundSlot::Attenuation() const {
    const float effects = static_cast<float>(SoundDevice::GetInstance()->GetEffectsVolume());
    // The level is 1 when both volumes are 16383; effects 16383 with voice 8192 gives about 0.5.
    return Sound::LevelToAttenuation(effects * static_cast<float>(m_Volume) / (16383.0f * 16383.0f));
}

void SoundSlot::SortPool(int mode) {
    // Free voices gather at the front, more important ones at the back.
    CocktailSortVoices(g_SlotPool.sorted, g_SlotPool.count, mode, [](const SoundSlot& a, const SoundSlot& b) {
        const bool aBound = a.m_Handle != nullptr;
        const bool bBound = b.m_Handle != nullptr;
        // True when a belongs behind b: bound with priority 0 against free with priority 9, or 5
        // against 3 when both are bound. Equal voices give false.
        return (aBound && !bBound) || (aBound == bBound && a.m_Priority > b.m_Priority);
    });
}

void SoundSlot::UpdateAll(float frameTime) {
    for (int i = g_SlotPool.count - 1; i >= 0; --i) {
        SoundSlot& v = *g_SlotPool.sorted[i];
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
        const bool loops = v.Loops();
        if (v.m_StartRequest && buffer) {
            // A voice already playing goes back to the start only if its sample has restart set;
            // otherwise the request is dropped and the sound plays on.
            if (!v.IsBufferPlaying() || (sample != nullptr && sample->restart)) {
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
        // With 0.1 left and updates of 0.04, the third update gets here. A sound that does not
        // loop still plays to its end.
        if (v.m_Countdown <= 0.0f) {
            v.m_Countdown = -1.0f;
            if (loops) {
                // A loop that Play stopped keeping alive.
                v.Stop();
                continue;
            }
        }
        if (v.m_Buffers.buffer != nullptr) {
            if (!v.IsBufferPlaying()) {
                v.Stop();
            } else {
                v.m_Buffers.buffer->SetVolume(v.Attenuation());
            }
        }
    }
    // Sorting waits until the walk is over, since it moves the pointers that the loop index counts
    // through.
    SortPool(SORT_BACKWARD | SORT_REPEAT);
}

void SoundSlot::StopAll() {
    for (int i = 0; i < g_SlotPool.count; ++i) {
        SoundSlot& v = g_SlotPool.voices[i];
        // Stop must come before the reset, which would otherwise overwrite the buffer pointer
        // without releasing it.
        v.Stop();
        v = SoundSlot();
    }
}

void SoundSlot::PausePlaying() {
    for (int i = 0; i < g_SlotPool.count; ++i) {
        SoundSlot& v = g_SlotPool.voices[i];
        // m_Index stays set, which is how RestartBound finds the voice again. An UpdateAll in
        // between would see a silent buffer and free the voice.
        if (v.IsBufferPlaying()) {
            v.m_Buffers.buffer->Stop();
        }
    }
}

void SoundSlot::RestartBound() {
    for (int i = 0; i < g_SlotPool.count; ++i) {
        SoundSlot& v = g_SlotPool.voices[i];
        if (v.m_Buffers.buffer != nullptr && v.m_Index >= 0) {
            v.m_Buffers.buffer->Play(0, 0, v.Loops() ? DSBPLAY_LOOPING : 0);
        }
    }
}
