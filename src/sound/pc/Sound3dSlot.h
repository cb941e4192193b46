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
#include "sound/pc/SoundDevice.h"

#include <cstdint>

class Sound3d;

class Sound3dSlot {
public:
    static constexpr float kUnmeasured = 32769.0f; // distances of 32768 or more are unmeasured

    Sound3dSlot();
    virtual ~Sound3dSlot() = default;
    virtual void SetPriority(uint8_t priority) { m_Priority = priority; }

    static bool CreatePool(int count);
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
    uint8_t GetPriority() const { return m_Priority; }
    int16_t GetIndex() const { return m_Index; }
    int32_t GetVolume() const { return m_Volume; }
    uint32_t GetFrequency() const { return m_Frequency; }
    float GetDistance() const { return m_Distance; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    float GetLoopTimeout() const { return m_LoopTimeout; }
    float GetCountdown() const { return m_Countdown; }
    const Vec3& GetPosition() const { return m_Position; }
    const Vec3& GetVelocity() const { return m_Velocity; }
    int8_t GetCategory() const { return m_Category; }
    uint16_t GetUserWord() const { return m_UserWord; }
    bool IsLive() const { return m_Live != 0; }
    bool IsMuted() const { return m_Muted != 0; }
    bool IsStartRequested() const { return m_StartRequest != 0; }
    const SoundBufferSet& GetBuffers() const { return m_Buffers; }

private:
    friend class Sound3d;

    void Bind(Sound3d* handle);
    bool IsPlaying() const;
    bool Loops() const;
    int32_t Attenuation() const;
    void ApplyPosition();
    void ApplyVelocity();

    Sound3d* m_Handle;
    uint8_t m_Priority;
    uint8_t m_PositionDirty;
    uint8_t m_VelocityDirty;
    int16_t m_Index;
    int16_t m_SecondIndex;
    int32_t m_Volume;
    uint32_t m_Frequency;
    uint8_t m_StartRequest;
    uint8_t m_VolumeDirty;
    uint8_t m_FrequencyDirty;
    uint8_t m_RampFlag;
    float m_Distance;
    float m_DopplerFactor;
    int32_t m_Ramp[2];
    float m_LoopTimeout;
    float m_Countdown;
    Vec3 m_Position;
    Vec3 m_Velocity;
    int8_t m_Category;
    uint16_t m_UserWord;
    SoundBufferSet m_Buffers;
    uint8_t m_Live;
    uint8_t m_Muted; // skipped while playing: silenced at the buffer
    DSBUFFERDESC m_Description;
    WAVEFORMATEX m_Format;

    static int32_t s_LiveBuffers;
    static uint8_t s_PriorityOverride;
    static uint8_t s_OverridePriority;
    static uint8_t s_VolumeRefresh;
    static uint8_t s_FrequencyRefresh;
};
