/*
 * Runs the pool of 3D voices that play Sound3d handles through DirectSound buffers. AssignSlot
 * ties a handle to a voice and fills in the buffer description, but the buffer itself is made by
 * UpdateAll, once the voice can be heard and the device's limit allows it. UpdateAll first drops
 * finished voices and measures distances, then sorts the pool and serves the voices from the back.
 * Several loops stop at the first free voice, so they depend on SortPool having gathered the bound
 * ones at the back. The 3D settings are written as deferred and wait for the listener's commit.
 */
#include "sound/pc/Sound3dSlot.h"

#include "core/DebugPrint.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/Sound3d.h"
#include "sound/pc/PCSampleArchive.h"
#include "sound/pc/VoicePool.h"

namespace {
VoicePool<Sound3dSlot> g_Pool;
} // namespace

// Counts the voices that hold a buffer: CreateBuffer raises it, ReleaseBuffer lowers it and
// UpdateAll checks it against the device's limit.
int32_t Sound3dSlot::s_LiveBuffers = 0;
uint8_t Sound3dSlot::s_PriorityOverride = 0;
uint8_t Sound3dSlot::s_OverridePriority = 0;
uint8_t Sound3dSlot::s_VolumeRefresh = 0;
uint8_t Sound3dSlot::s_FrequencyRefresh = 0;

bool Sound3dSlot::CreatePool(int count) {
    FreePool();
    return g_Pool.Create(count);
}

void Sound3dSlot::FreePool() {
    // Stopping first releases the buffers and clears the handles' pointers into the pool before
    // its memory goes.
    StopAll();
    g_Pool.Free();
}

int Sound3dSlot::GetCount() { return g_Pool.count; }
Sound3dSlot* Sound3dSlot::GetSorted(int position) { return g_Pool.Sorted(position); }

int32_t Sound3dSlot::GetLiveBufferCount() { return s_LiveBuffers; }

// Takes effect in AssignSlot, so voices already bound keep the priority they have.
void Sound3dSlot::SetPriorityOverride(bool on, uint8_t priority) {
    s_PriorityOverride = on ? 1 : 0;
    s_OverridePriority = priority;
}

// While a flag is set, UpdateAll rewrites that value on the sounding voices it serves, even if
// they have no change of their own. It clears both at its end, so a flag lasts for one update.
void Sound3dSlot::ClearRefreshFlags() {
    s_VolumeRefresh = 0;
    s_FrequencyRefresh = 0;
}

// The handle must have a sample, which AssignSlot checks. Stop comes first so that the former
// handle lets go; then handle and slot point at each other until Unbind clears both sides.
void Sound3dSlot::Bind(Sound3d* handle) {
    Stop();
    m_Handle = handle;
    handle->m_Slot = this;
    BindSample(*handle->GetSample());
    m_PositionDirty = 1;
    m_VelocityDirty = 1;
    m_Position = Vec3{0, 0, 0};
    m_Velocity = Vec3{0, 0, 0};
    m_DopplerFactor = 1.0f;
    m_Distance = kUnmeasured;
    m_Muted = 0;
}

void Sound3dSlot::AssignSlot(Sound3d* handle) {
    if (handle == nullptr || handle->GetSample() == nullptr) {
        DebugPrint("FAILED: Sound3dSlot::AssignSlot - NO SAMPLE\n");
        return;
    }
    Bind(handle);
    const SampleRecord* sample = handle->GetSample();
    // Kept in the voice because the description holds only its address and the buffer is created
    // in a later update.
    m_Format = Mono16Format(sample->rate);
    m_Description = DSBUFFERDESC{};
    m_Description.dwSize = sizeof(DSBUFFERDESC);
    m_Description.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME;
    m_Description.dwBufferBytes = sample->length;
    m_Description.lpwfxFormat = &m_Format;
    m_Description.guid3DAlgorithm = SoundDevice::GetInstance()->Get3dAlgorithm();
    if (s_PriorityOverride) {
        m_Priority = s_OverridePriority;
    }
}

// On false the voice stays bound without a buffer, and a later UpdateAll can try again.
bool Sound3dSlot::CreateBuffer() {
    const SampleRecord* sample = m_Handle ? m_Handle->GetSample() : nullptr;
    PCSampleArchive* archive = m_Handle ? static_cast<PCSampleArchive*>(m_Handle->GetArchive()) : nullptr;
    IDirectSoundSample* pcm = archive ? archive->GetSampleBuffer(archive->IndexOf(sample)) : nullptr;
    if (pcm == nullptr) {
        return false;
    }
    // Every voice of the sample plays the archive's one copy of its PCM.
    m_Description.lpSample = pcm;
    m_Description.lpwfxFormat = &m_Format;
    SoundDevice* device = SoundDevice::GetInstance();
    device->Create3dBuffer(&m_Description, &m_Buffers);
    // The 3D interface decides whether the set is complete. ReleaseBuffer does nothing for a set
    // without it, so the parts that did arrive are released here.
    if (m_Buffers.buffer3d == nullptr) {
        if (m_Buffers.properties) {
            m_Buffers.properties->Release();
        }
        if (m_Buffers.buffer) {
            m_Buffers.buffer->Release();
        }
        m_Buffers = SoundBufferSet();
        return false;
    }
    m_Buffers.buffer3d->SetMinDistance(static_cast<float>(sample->minDistance), DS3D_DEFERRED);
    m_Buffers.buffer3d->SetMaxDistance(static_cast<float>(sample->maxDistance), DS3D_DEFERRED);
    IDirectSound3DListener* listener = device->GetListener();
    if (listener == nullptr || FAILED(listener->SetRolloffFactor(1.0f, DS3D_DEFERRED))) {
        DebugPrint("DIRECT SOUND 9: FAILED TO SET ROLLOFF FACTOR!!!\n");
    }
    m_Buffers.buffer3d->SetMode(DS3DMODE_NORMAL, DS3D_DEFERRED);
    // Stays -1 until UpdateAll starts the buffer, which is how RestartBound tells a started voice
    // from one that only has a buffer.
    m_Index = -1;
    ++s_LiveBuffers;
    m_Live = 1;
    m_Muted = 0;
    return true;
}

void Sound3dSlot::ReleaseBuffer() {
    // The count drops only with a real buffer, so a second call cannot lower it twice. The handle
    // stays bound, and the voice may get another buffer later.
    if (m_Buffers.buffer3d != nullptr) {
        if (m_Buffers.buffer) {
            m_Buffers.buffer->Stop();
        }
        if (m_Buffers.properties) {
            m_Buffers.properties->Release();
        }
        if (m_Buffers.buffer) {
            m_Buffers.buffer->Release();
        }
        m_Buffers.buffer3d->Release();
        m_Buffers = SoundBufferSet();
        --s_LiveBuffers;
    }
    m_Live = 0;
    m_Muted = 0;
}

void Sound3dSlot::Stop() {
    if (m_Live) {
        ReleaseBuffer();
    }
    Unbind();
}

// Breaks the link on both sides and returns the former handle, or null. It does not touch the
// buffer, so a live one has to be released beforehand.
Sound3d* Sound3dSlot::Unbind() {
    m_Index = -1;
    m_SecondIndex = -1;
    m_StartRequest = 0;
    Sound3d* former = m_Handle;
    if (former != nullptr) {
        former->m_Slot = nullptr;
    }
    m_Handle = nullptr;
    return former;
}

bool Sound3dSlot::Loops() const {
    const SampleRecord* sample = m_Handle ? m_Handle->GetSample() : nullptr;
    return sample != nullptr && sample->loop == 1;
}

int32_t Sound3dSlot::Attenuation() const { return Sound::VolumeToAttenuation(m_Volume, m_Category); }

// DirectSound's x axis points the other way: every position and velocity is handed
// over with its x negated.
void Sound3dSlot::ApplyPosition() {
    m_Buffers.buffer3d->SetPosition(-m_Position.x, m_Position.y, m_Position.z, DS3D_DEFERRED);
}

void Sound3dSlot::ApplyVelocity() {
    m_Buffers.buffer3d->SetVelocity(-m_Velocity.x, m_Velocity.y, m_Velocity.z, DS3D_DEFERRED);
}

void Sound3dSlot::SortPool(int mode) {
    // Free voices gather at the front; among bound ones the more important and the
    // nearer drift to the back.
    CocktailSortVoices(g_Pool.sorted, g_Pool.count, mode, [](const Sound3dSlot& a, const Sound3dSlot& b) {
        const bool aBound = a.m_Handle != nullptr;
        const bool bBound = b.m_Handle != nullptr;
        if (aBound && !bBound) {
            return true;
        }
        return aBound && bBound && (a.m_Priority > b.m_Priority || a.m_Distance < b.m_Distance);
    });
}

// Pass 1 walks last update's order and may free voices in the middle of it. The sort that follows
// moves those to the front, so pass 2 can again stop at the first free voice and serve the
// important and near ones first.
void Sound3dSlot::UpdateAll(float frameTime) {
    SoundDevice* device = SoundDevice::GetInstance();

    // Pass 1: time-outs, ended one-shots and distances.
    for (int i = g_Pool.count - 1; i >= 0; --i) {
        Sound3dSlot& v = *g_Pool.sorted[i];
        if (v.m_Handle == nullptr) {
            break;
        }
        const bool loops = v.Loops();
        // The time limit matters only to loops and takes two updates to end one. With 0.05 s left
        // and frames of 0.033 s, the first leaves 0.017, the second gives -0.016 and stops the
        // buffer, and the third finds it stopped and frees the voice.
        v.m_Countdown -= frameTime;
        if (v.m_Countdown <= 0.0f) {
            v.m_Countdown = -1.0f;
            if (loops) {
                if (v.IsBufferPlaying()) {
                    v.m_Buffers.buffer->Stop();
                } else {
                    if (v.m_Live) {
                        v.ReleaseBuffer();
                    }
                    v.Unbind();
                    continue;
                }
            }
        }
        // A one-shot that has played out gives up its voice. One without a buffer is kept, as it
        // may still be waiting for room or for the listener to come near.
        if (v.m_Buffers.buffer3d != nullptr && !loops && !v.IsBufferPlaying()) {
            v.ReleaseBuffer();
            v.Unbind();
            continue;
        }
        // The x is negated as in ApplyPosition, so the distance is taken in DirectSound's axes.
        v.m_Distance = device->GetListenerDistance(-v.m_Position.x, v.m_Position.y, v.m_Position.z);
    }
    SortPool(Sound3dSlot::SORT_BACKWARD | Sound3dSlot::SORT_REPEAT);

    // Pass 2: buffers, starts and changes.
    const int32_t limit = device->GetSetting(SoundDevice::SETTING_3D_LIMIT);
    for (int i = g_Pool.count - 1; i >= 0; --i) {
        Sound3dSlot& v = *g_Pool.sorted[i];
        if (v.m_Handle == nullptr) {
            break;
        }
        const SampleRecord* sample = v.m_Handle->GetSample();
        if (sample == nullptr) {
            continue;
        }
        // Such a voice gets no new buffer, but its start request stays set, so it can still start
        // when it becomes audible.
        if (v.m_Volume == 0 || v.m_Distance > static_cast<float>(sample->maxDistance) ||
            sample->length == SampleArchive::kNeverStarts) {
            if (v.m_Live) {
                // Not left sounding at its old volume: silent, but still following.
                if (!v.m_Muted && v.IsBufferPlaying()) {
                    v.m_Buffers.buffer->SetVolume(DSBVOLUME_MIN);
                    v.m_Muted = 1;
                }
                if (v.m_PositionDirty) {
                    v.ApplyPosition();
                    v.m_PositionDirty = 0;
                }
                if (v.m_VelocityDirty) {
                    v.ApplyVelocity();
                    v.m_VelocityDirty = 0;
                }
            }
            continue;
        }
        if (!v.m_Live) {
            if (s_LiveBuffers < limit) {
                v.CreateBuffer();
            }
            if (!v.m_Live) {
                // Makes room by taking one buffer, searching from the front where the less
                // important voices gather. The loser stays bound. Equal priority does not count,
                // so equals do not keep taking buffers from each other. With a limit of 16 all in
                // use, a voice of priority 5 takes the buffer of one with 3: the count falls to 15
                // and CreateBuffer brings it back to 16.
                for (int j = 0; j < i; ++j) {
                    Sound3dSlot& other = *g_Pool.sorted[j];
                    if (other.m_Live && other.m_Priority < v.m_Priority) {
                        other.ReleaseBuffer();
                        break;
                    }
                }
                if (s_LiveBuffers < limit) {
                    v.CreateBuffer();
                }
            }
            if (!v.m_Live) {
                // The changes can be dropped because a start writes all four values afresh;
                // m_StartRequest is kept for the next update.
                v.m_PositionDirty = 0;
                v.m_VelocityDirty = 0;
                v.m_VolumeDirty = 0;
                v.m_FrequencyDirty = 0;
                continue;
            }
        }
        IDirectSoundBuffer8* buffer = v.m_Buffers.buffer;
        IDirectSound3DBuffer* buffer3d = v.m_Buffers.buffer3d;
        bool started = false;
        if (v.m_StartRequest) {
            // A request for a voice that still plays starts it over only if the sample says so;
            // otherwise the request is dropped and the sound goes on.
            if (!v.IsBufferPlaying() || sample->restart) {
                buffer3d->SetConeAngles(0, 0, DS3D_DEFERRED);
                v.ApplyPosition();
                v.ApplyVelocity();
                buffer->SetCurrentPosition(0);
                // Volume and frequency are set before Play, so the first sound heard already has
                // them.
                buffer->SetVolume(v.Attenuation());
                buffer->SetFrequency(v.m_Frequency);
                IDirectSound3DListener* listener = device->GetListener();
                // In DirectSound this factor belongs to the listener, so the value of the last
                // voice started applies to all voices.
                if (listener == nullptr || FAILED(listener->SetDopplerFactor(v.m_DopplerFactor, DS3D_DEFERRED))) {
                    DebugPrint("DIRECT SOUND 9: FAILED TO SET DOPPLER FACTOR!!!\n");
                }
                buffer->Play(0, 0, sample->loop == 1 ? DSBPLAY_LOOPING : 0);
                v.m_Index = static_cast<int16_t>(i);
                v.m_Muted = 0;
                started = true;
            }
            v.m_StartRequest = 0;
        }
        if (!started) {
            if (v.m_PositionDirty) {
                v.ApplyPosition();
            }
            if (v.m_VelocityDirty) {
                v.ApplyVelocity();
            }
            // m_Muted is tested so that a voice silenced above gets its volume back when it can be
            // heard again, even if nothing else changed.
            if (v.m_VolumeDirty || v.m_FrequencyDirty || s_VolumeRefresh || v.m_Muted) {
                buffer->SetVolume(v.Attenuation());
                v.m_Muted = 0;
            }
            if (v.m_FrequencyDirty || s_FrequencyRefresh) {
                buffer->SetFrequency(v.m_Frequency);
            }
        }
        v.m_FrequencyDirty = 0;
        v.m_VolumeDirty = 0;
        v.m_PositionDirty = 0;
        v.m_VelocityDirty = 0;
    }
    ClearRefreshFlags();
}

void Sound3dSlot::StopAll() {
    for (int i = 0; i < g_Pool.count; ++i) {
        Sound3dSlot& v = g_Pool.voices[i];
        // Must precede the reset: overwriting a live voice would lose its buffer and leave its
        // handle pointing at a slot that no longer knows it.
        v.Stop();
        v = Sound3dSlot();
    }
    ClearRefreshFlags();
}

// Stops the buffers but keeps them, their play positions and their handles for RestartBound. An
// UpdateAll in between would take a stopped one-shot for a finished one and free it.
void Sound3dSlot::PausePlaying() {
    for (int i = g_Pool.count - 1; i >= 0; --i) {
        Sound3dSlot& v = *g_Pool.sorted[i];
        if (v.m_Handle == nullptr) {
            break;
        }
        if (v.IsBufferPlaying()) {
            v.m_Buffers.buffer->Stop();
        }
    }
}

void Sound3dSlot::RestartBound() {
    for (int i = g_Pool.count - 1; i >= 0; --i) {
        Sound3dSlot& v = *g_Pool.sorted[i];
        if (v.m_Handle == nullptr) {
            break;
        }
        // An index of 0 or more means the buffer has been started since it was made. Play goes on
        // from where Stop left it, as the position is not reset.
        if (v.m_Buffers.buffer != nullptr && v.m_Index >= 0) {
            v.m_Buffers.buffer->Play(0, 0, v.Loops() ? DSBPLAY_LOOPING : 0);
        }
    }
}

void Sound3dSlot::ReleaseAllBuffers() {
    for (int i = g_Pool.count - 1; i >= 0; --i) {
        Sound3dSlot& v = *g_Pool.sorted[i];
        // Free voices are skipped instead of ending the loop, so this works in whatever order the
        // pool is. Handles stay bound, and UpdateAll can make new buffers for them.
        if (v.m_Handle != nullptr && v.m_Live) {
            v.ReleaseBuffer();
        }
    }
}
