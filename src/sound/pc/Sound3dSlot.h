#pragma once
// Positional (3D) voices: a fixed pool, created at start with 64 voices. A voice
// binds a Sound3d handle; it gets a DirectSound 3D buffer only when it is about to
// start and fewer 3D buffers live than settings word 8 of the device allows, taking
// one from a less important voice when needed. Volume, frequency, position and
// velocity are applied once per update, all 3D settings deferred (Sound::Update
// commits them once).
//
// A playing voice that the update skips (volume 0, or beyond its sample's maximum
// distance) is muted and keeps following its position; it sounds again at its own
// volume when it comes back.

#include "core/Maths.h"
#include "sound/pc/SoundVoice.h"

#include <cstdint>

class Sound3d;

class Sound3dSlot : public SoundVoice {
public:
    static constexpr float kUnmeasured = 32769.0f; // distances of 32768 or more are unmeasured

    static bool CreatePool(int count);
    // Stops every voice first, so that no handle keeps a pointer into the pool.
    static void FreePool();
    static int GetCount();
    static Sound3dSlot* GetSorted(int position);

    // Binds the handle (no buffer yet); a handle without a sample is refused (logged).
    void AssignSlot(Sound3d* handle);
    void Stop();
    // Returns the former handle.
    Sound3d* Unbind();
    // Gives the buffers back; the voice stays bound.
    void ReleaseBuffer();
    bool CreateBuffer();

    static void SortPool(int mode);
    static void UpdateAll(float frameTime);
    static void StopAll();
    static void PausePlaying();
    static void RestartBound();
    static void ReleaseAllBuffers();

    // Shared state of the pool.
    static int32_t GetLiveBufferCount();
    static void SetPriorityOverride(bool on, uint8_t priority);
    static void SetVolumeRefresh() { s_VolumeRefresh = 1; }
    static void SetFrequencyRefresh() { s_FrequencyRefresh = 1; }
    static bool IsVolumeRefreshSet() { return s_VolumeRefresh != 0; }
    static bool IsFrequencyRefreshSet() { return s_FrequencyRefresh != 0; }
    static void ClearRefreshFlags();

    Sound3d* GetHandle() const { return m_Handle; }
    float GetDistance() const { return m_Distance; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    const Vec3& GetPosition() const { return m_Position; }
    const Vec3& GetVelocity() const { return m_Velocity; }
    int8_t GetCategory() const { return m_Category; }
    bool IsLive() const { return m_Live != 0; }
    bool IsMuted() const { return m_Muted != 0; }

private:
    friend class Sound3d;

    void Bind(Sound3d* handle);
    bool Loops() const;
    int32_t Attenuation() const;
    void ApplyPosition();
    void ApplyVelocity();

    Sound3d* m_Handle = nullptr;
    uint8_t m_PositionDirty = 0;
    uint8_t m_VelocityDirty = 0;
    int16_t m_SecondIndex = -1;
    uint8_t m_RampFlag = 0;
    float m_Distance = 0.0f;
    float m_DopplerFactor = 1.0f;
    int32_t m_Ramp[2] = {0, 0};
    Vec3 m_Position{0, 0, 0};
    Vec3 m_Velocity{0, 0, 0};
    int8_t m_Category = 0;
    uint8_t m_Live = 0;
    uint8_t m_Muted = 0; // skipped while playing: silenced at the buffer
    DSBUFFERDESC m_Description{};
    WAVEFORMATEX m_Format{};

    static int32_t s_LiveBuffers;
    static uint8_t s_PriorityOverride;
    static uint8_t s_OverridePriority;
    static uint8_t s_VolumeRefresh;
    static uint8_t s_FrequencyRefresh;
};
