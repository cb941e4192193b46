#pragma once
// The one DirectSound 8 device of the program: the primary buffer and its 3D
// listener, the ten sound settings that travel in the settings file, the effects
// volume, the voices' pause flags and the way to the EAX 4.0 property sets. Every
// other sound class creates its buffers through it. A get-or-create singleton that
// lives until exit; InGame opens it at start-up and closes it at exit.

#include "platform/dsound/dsound.h"
#include "platform/dsound/eax.h"

#include <atomic>
#include <cstdint>

// The interfaces of one 3D buffer: the buffer, its 3D interface, and its property set
// (only while EAX is open).
struct SoundBufferSet {
    IDirectSoundBuffer8* buffer;
    IDirectSound3DBuffer* buffer3d;
    IKsPropertySet* properties;
    SoundBufferSet() : buffer(nullptr), buffer3d(nullptr), properties(nullptr) {}
};

// 16-bit mono PCM at a rate: the format of every sample.
inline WAVEFORMATEX Mono16Format(uint32_t rate) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = rate;
    format.nAvgBytesPerSec = rate * 2;
    format.nBlockAlign = 2;
    format.wBitsPerSample = 16;
    return format;
}

class SoundDeviceBase {
public:
    virtual ~SoundDeviceBase() = default;
};

class SoundDevice : public SoundDeviceBase {
public:
    static constexpr int kSettingCount = 10;
    enum SettingWord {
        SETTING_VOLUME_0 = 0, // words 0 to 2, 3 and 5 to 7 are stored and not used
        SETTING_SPEAKER = 3,
        SETTING_EAX = 4,      // 1 switches EAX on
        SETTING_3D_LIMIT = 8, // 3D voices that may hold a buffer at once
        SETTING_3D_ALGORITHM = 9,
    };
    static constexpr uint32_t kSoundBlobBytes = kSettingCount * 4;

    static SoundDevice* GetInstance();
    // Deletes the one object at exit, when it was made (the next GetInstance makes a new one).
    static void DestroyInstance();

    SoundDevice();
    ~SoundDevice() override;
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Creates the device unless one exists; the created flag.
    bool Open(HWND window);
    void Close();
    void Release();
    bool Recreate();

    // Buffers; on failure (logged) the out pointers stay null.
    void CreateBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer8** buffer);
    void Create3dBuffer(const DSBUFFERDESC* description, SoundBufferSet* set);
    // One sample's PCM, shared by every voice that plays it; null without a device.
    IDirectSoundSample* CreateSample(const WAVEFORMATEX& format, const void* data, uint32_t bytes);

    // Distance from the point to the listener (DirectSound's axes), at least 1.
    float GetListenerDistance(float x, float y, float z);
    const GUID& Get3dAlgorithm() const;

    void SetDefaultSettings();
    // Null: the defaults. Words 8 and 9 out of range take their defaults (logged).
    void ApplySettings(const int32_t* source);
    void LoadSettings();
    void SaveSettings();

    bool InitEax();
    void CloseEax();
    bool QueryEaxSupport(IKsPropertySet* properties, const GUID& set, ULONG id);
    bool SetEaxGlobalProperty(const GUID& set, ULONG id, void* data, ULONG size);
    bool GetEaxGlobalProperty(const GUID& set, ULONG id, void* data, ULONG size);
    bool SetEaxSourceProperty(const SoundBufferSet& buffers, const GUID& set, ULONG id, void* data, ULONG size);
    bool GetEaxSourceProperty(const SoundBufferSet& buffers, const GUID& set, ULONG id, void* data, ULONG size);

    int32_t GetSetting(int word) const { return (word >= 0 && word < kSettingCount) ? m_Settings[word] : 0; }
    const int32_t* GetSettings() const { return m_Settings; }
    bool IsCreated() const { return m_Created != 0; }
    IDirectSound8* GetDevice() const { return m_Device; }
    IDirectSound3DListener* GetListener() const { return m_Listener; }
    int32_t GetHardware3dBuffers() const { return m_Hardware3dBuffers; }
    HWND GetWindow() const { return m_Window; }

    // The master volume of every sample voice (0..16383); read on stream workers too.
    uint32_t GetEffectsVolume() const { return m_EffectsVolume.load(std::memory_order_relaxed); }
    void SetEffectsVolume(uint32_t volume) { m_EffectsVolume.store(volume, std::memory_order_relaxed); }

    bool IsPaused() const { return m_Paused != 0; }
    void SetPaused(bool paused) { m_Paused = paused ? 1 : 0; }
    bool IsPauseToggleRequested() const { return m_PauseToggleRequest != 0; }
    void SetPauseToggleRequest(bool request) { m_PauseToggleRequest = request ? 1 : 0; }
    bool IsEaxActive() const { return m_EaxActive != 0; }
    bool IsEaxSupported() const { return m_EaxSupported != 0; }

private:
    bool CreateDevice(int32_t deviceIndex);
    void LogEaxError(const char* first, const char* zeroText);

    int32_t m_Settings[kSettingCount];
    int32_t m_DeviceIndex;
    IDirectSound8* m_Device;
    DSCAPS m_Caps;
    DSBUFFERDESC m_PrimaryDescription;
    HWND m_Window;
    int32_t m_SpeakerDefault;
    int32_t m_SecondDeviceWord;
    uint8_t m_Created;
    int32_t m_Hardware3dBuffers;
    IDirectSoundBuffer* m_Primary;
    IDirectSound3DListener* m_Listener;
    std::atomic<uint32_t> m_EffectsVolume;
    uint8_t m_Paused;
    uint8_t m_PauseToggleRequest;
    uint8_t m_EaxActive;
    uint8_t m_EaxSupported;
    IDirectSoundBuffer* m_EaxProbe;
    IDirectSoundBuffer8* m_EaxProbe8;
    IDirectSound3DBuffer* m_EaxProbe3d;
    IKsPropertySet* m_EaxProperties;
};
