#pragma once
// Inside the DirectSound stand-in: the one OpenAL device and context (AlBackend) and
// the objects handed out above it. Only the files of this folder include it.
//
// One device may be open at a time. Buffers and samples are registered with the
// backend; when the device object goes, their OpenAL names are deleted with it and
// the objects answer DSERR_NODRIVER until their owners release them.

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include "platform/dsound/dsound.h"
#include "platform/dsound/eax.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

class DsBuffer;
class DsSample;
class DsStreamBuffer;

struct AlBackend {
    std::recursive_mutex lock;
    bool alive = false;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    int loopbackFrequency = 0;
    int monoSources = 0;
    bool deferredExt = false; // AL_SOFT_deferred_updates
    bool hrtfExt = false;     // ALC_SOFT_HRTF
    int hrtfOn = -1;          // -1 until a 3D buffer asks
    bool efx = false;         // ALC_EXT_EFX with an EAX reverb effect and a slot
    ALuint effect = 0;
    ALuint slot = 0;
    bool deferring = false;
    // Listener state in DirectSound's axes.
    float listenerPosition[3] = {0, 0, 0};
    float rolloff = 1.0f;
    // EAX: open while any property set interface is held.
    int propertySets = 0;
    bool eaxOn = false;
    int32_t lastEaxError = 0;
    EAXREVERBPROPERTIES eaxReverb{};
    EFXEAXREVERBPROPERTIES efxReverb{};
    std::vector<DsBuffer*> buffers;
    std::vector<DsSample*> samples;
    std::vector<DsStreamBuffer*> streams;
    IDirectSound8* owner = nullptr; // the device object that opened the backend
    DsBuffer* primary = nullptr;
    // Notified after each loopback mix, so that streaming threads waiting for a played
    // segment look at once rather than at their next poll.
    std::condition_variable_any mixed;
};

AlBackend& Al();

// Test hook state read at open.
struct AlOpenOptions {
    int loopbackFrequency = 0;
    bool failNextOpen = false;
    bool disableEfx = false;
    int hardware3dOverride = -1;
};
AlOpenOptions& AlOptions();

// Opens the device and context; DS_OK or the failure to report.
HRESULT AlOpen();
// Deletes every OpenAL object of the registered buffers and samples, then the
// context and device.
void AlClose();
// Starts holding settings back when the call is deferred.
void AlDefer(DWORD apply);
void AlCommit();
// Switches HRTF mixing as a 3D buffer's algorithm asks (GUID_NULL leaves it).
void AlSelectHrtf(const GUID& algorithm);
// Opens or closes EAX as property sets come and go.
void AlPropertySetAdded();
void AlPropertySetRemoved();
// Feeds the reverb slot from a 3D source, or stops doing so.
void AlSetSend(ALuint source, bool on);
// Converts the EAX reverb block; false (nothing written) when a value is out of range.
bool EaxReverbToEfx(const EAXREVERBPROPERTIES& eax, EFXEAXREVERBPROPERTIES* efx);
// The EAX generic environment, as the device starts with it.
EAXREVERBPROPERTIES EaxGenericReverb();
// Loads the backend's reverb into the effect and the slot (while EAX is open).
void AlLoadReverb();

// gain = 10^(hundredths of dB / 2000); the minimum is silence.
float AlGainFromVolume(LONG volume);

// The checks every buffer with data of its own makes. Lock: clears the outputs (false
// when the first two are not given); then, for a buffer of `size` bytes, the whole of
// it for DSBLOCK_ENTIREBUFFER or the range asked, cut to the buffer, refusing a range
// that starts outside it or is empty.
bool AlClearLockOutputs(void** part1, DWORD* bytes1, void** part2, DWORD* bytes2);
HRESULT AlLockRange(DWORD size, DWORD flags, DWORD* offset, DWORD* bytes);
// SetVolume and SetFrequency: the capability flag and the range (frequency 0 is the
// format's rate, written back).
HRESULT AlCheckVolume(DWORD caps, LONG volume);
HRESULT AlCheckFrequency(DWORD caps, DWORD formatRate, DWORD* frequency);

class DsSample final : public IDirectSoundSample {
public:
    DsSample(ALuint buffer, DWORD bytes);
    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    DWORD GetByteLength() override { return m_Bytes; }

    ALuint buffer() const { return m_Dead ? 0 : m_Buffer; }
    // The device went: the OpenAL buffer is gone.
    void Orphan();

private:
    ~DsSample() override;
    std::atomic<ULONG> m_Refs;
    ALuint m_Buffer;
    DWORD m_Bytes;
    bool m_Dead;
};

class DsBuffer;

class Ds3dFacet final : public IDirectSound3DBuffer {
public:
    explicit Ds3dFacet(DsBuffer* owner) : m_Owner(owner) {}
    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT SetMinDistance(float distance, DWORD apply) override;
    HRESULT SetMaxDistance(float distance, DWORD apply) override;
    HRESULT SetMode(DWORD mode, DWORD apply) override;
    HRESULT SetConeAngles(DWORD inside, DWORD outside, DWORD apply) override;
    HRESULT SetPosition(float x, float y, float z, DWORD apply) override;
    HRESULT SetVelocity(float x, float y, float z, DWORD apply) override;
    HRESULT GetPosition(DSVECTOR* position) override;

private:
    DsBuffer* m_Owner;
};

class DsPropertyFacet final : public IKsPropertySet {
public:
    explicit DsPropertyFacet(DsBuffer* owner) : m_Owner(owner), m_Refs(0) {}
    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Get(const GUID& set, ULONG id, void* instanceData, ULONG instanceLength, void* data, ULONG dataLength,
                ULONG* returned) override;
    HRESULT Set(const GUID& set, ULONG id, void* instanceData, ULONG instanceLength, void* data,
                ULONG dataLength) override;
    HRESULT QuerySupport(const GUID& set, ULONG id, ULONG* support) override;

private:
    DsBuffer* m_Owner;
    ULONG m_Refs; // references to this interface alone
};

class DsListenerFacet final : public IDirectSound3DListener {
public:
    explicit DsListenerFacet(DsBuffer* owner) : m_Owner(owner) {}
    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT SetPosition(float x, float y, float z, DWORD apply) override;
    HRESULT SetVelocity(float x, float y, float z, DWORD apply) override;
    HRESULT SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                           DWORD apply) override;
    HRESULT SetDistanceFactor(float metresPerUnit, DWORD apply) override;
    HRESULT SetDopplerFactor(float factor, DWORD apply) override;
    HRESULT SetRolloffFactor(float factor, DWORD apply) override;
    HRESULT GetPosition(DSVECTOR* position) override;
    HRESULT CommitDeferredSettings() override;

private:
    DsBuffer* m_Owner;
};

// A secondary buffer (one OpenAL source) or the primary buffer (the listener).
class DsBuffer final : public IDirectSoundBuffer8 {
public:
    // Secondary: `sample` (referenced) or `bytes` of data of its own.
    DsBuffer(DWORD flags, const WAVEFORMATEX& format, DsSample* sample, DWORD bytes, ALuint source);
    // Primary.
    explicit DsBuffer(DWORD flags);

    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                 DWORD flags) override;
    HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT Stop() override;
    HRESULT GetStatus(DWORD* status) override;
    HRESULT SetCurrentPosition(DWORD bytes) override;
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT GetFrequency(DWORD* frequency) override;

    bool isPrimary() const { return (m_Flags & DSBCAPS_PRIMARYBUFFER) != 0; }
    bool is3d() const { return (m_Flags & DSBCAPS_CTRL3D) != 0; }
    bool dead() const { return m_Dead; }
    ALuint source() const { return m_Dead ? 0 : m_Source; }
    bool usable() const { return !m_Dead && Al().alive; }
    DsSample* sample() const { return m_Sample; }
    DWORD rate() const { return m_Format.nSamplesPerSec; }
    void setSend(bool on);
    bool sendOn() const { return m_SendOn; }
    // The device went: the source and the buffer's own OpenAL buffer are gone.
    void Orphan();
    // Sets a 3D parameter unless it holds that value already.
    void setPosition(const float v[3], DWORD apply);
    void setVelocity(const float v[3], DWORD apply);
    float* dsPosition() { return m_Position; }

private:
    friend class Ds3dFacet;
    friend class DsPropertyFacet;
    ~DsBuffer() override;

    std::atomic<ULONG> m_Refs;
    DWORD m_Flags;
    WAVEFORMATEX m_Format;
    DsSample* m_Sample;
    ALuint m_Source;
    ALuint m_OwnBuffer;
    uint8_t* m_Data; // data of its own (Lock/Unlock)
    DWORD m_Bytes;
    bool m_Locked;
    bool m_Dead;
    LONG m_Volume;
    DWORD m_Frequency;
    float m_Gain;
    float m_Pitch;
    bool m_Looping;
    bool m_SendOn;
    float m_Position[3];
    float m_Velocity[3];
    Ds3dFacet m_3d;
    DsPropertyFacet m_Properties;
    DsListenerFacet m_Listener;
};

class DsDevice final : public IDirectSound8 {
public:
    DsDevice();
    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Initialize(const GUID* device) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override;
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer, IUnknown* outer) override;
    HRESULT GetCaps(DSCAPS* caps) override;
    HRESULT CreateSample(const WAVEFORMATEX* format, const void* data, DWORD bytes,
                         IDirectSoundSample** sample) override;

private:
    ~DsDevice() override;
    std::atomic<ULONG> m_Refs;
    bool m_Open; // this object opened the backend
};

class DsStreamBuffer;

class DsNotifyFacet final : public IDirectSoundNotify {
public:
    explicit DsNotifyFacet(DsStreamBuffer* owner) : m_Owner(owner) {}
    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) override;
    DWORD WaitForNotification(DWORD milliseconds) override;

private:
    DsStreamBuffer* m_Owner;
};

// A streaming buffer (DSBCAPS_CTRLPOSITIONNOTIFY): one source, one OpenAL buffer per
// segment, queued in ring order. Every call takes the backend's lock, so the streaming
// thread and the main thread may both use it.
class DsStreamBuffer final : public IDirectSoundBuffer8 {
public:
    static constexpr int kMaxSegments = 8;

    DsStreamBuffer(DWORD flags, const WAVEFORMATEX& format, DWORD bytes, ALuint source);

    HRESULT QueryInterface(const IID& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                 DWORD flags) override;
    HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT Stop() override;
    HRESULT GetStatus(DWORD* status) override;
    // Drops every queued segment; the next segment queued is the one holding `bytes`.
    HRESULT SetCurrentPosition(DWORD bytes) override;
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT GetVolume(LONG* volume) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT GetFrequency(DWORD* frequency) override;

    bool dead() const { return m_Dead; }
    ALuint source() const { return m_Dead ? 0 : m_Source; }
    void Orphan();
    // Segments queued on the source, of those the ones already played, and the first
    // segment's size.
    void queueState(int* queued, int* processed, int* segmentBytes);

private:
    friend class DsNotifyFacet;
    ~DsStreamBuffer() override;
    bool usable() const { return !m_Dead && Al().alive; }
    HRESULT setPositions(DWORD count, const DSBPOSITIONNOTIFY* positions);
    DWORD waitForSegment(DWORD milliseconds);
    // Queues the written segments that are next in ring order; restarts a starved source.
    void queueWritten();
    void dropQueue(int nextSegment);
    void deleteSegmentBuffers();

    std::atomic<ULONG> m_Refs;
    DWORD m_Flags;
    WAVEFORMATEX m_Format;
    ALenum m_AlFormat;
    ALuint m_Source;
    uint8_t* m_Data;
    DWORD m_Bytes;
    bool m_Locked;
    DWORD m_LockOffset;
    DWORD m_LockBytes;
    bool m_Dead;
    bool m_Playing; // Play was called and Stop was not
    LONG m_Volume;
    DWORD m_Frequency;
    int m_SegmentCount;
    DWORD m_SegmentStart[kMaxSegments];
    DWORD m_SegmentBytes[kMaxSegments];
    HANDLE m_SegmentEvent[kMaxSegments];
    ALuint m_SegmentBuffer[kMaxSegments];
    bool m_Written[kMaxSegments]; // holds data not yet queued
    bool m_Queued[kMaxSegments];
    int m_NextToQueue;
    int m_NextToPlay;
    // Segments from m_NextToPlay on that were played and already taken off the source
    // (see queueWritten), not yet reported by waitForSegment.
    int m_PlayedOff = 0;
    DsNotifyFacet m_Notify;
};
