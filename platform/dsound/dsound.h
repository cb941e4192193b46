#pragma once
// The DirectSound 8 interface the sound code is written against, declared here and
// backed by OpenAL Soft (see ALDevice.cpp, ALBuffer.cpp). Numeric values are ours.
//
// Objects come from CoCreateInstance (CLSID_DirectSound8, or the EAX unified class,
// both registered by DirectSoundRegisterClasses) and from the device's creation
// calls; interfaces of one object are reached through QueryInterface and share its
// reference count.
//
// Conventions kept at this boundary: DirectSound's left-handed coordinates (x right,
// y up, z forward) and volumes in hundredths of a decibel (-10000 silent, 0 full).
// The OpenAL backend converts; nothing above this layer sees OpenAL.
//
// One extension of ours: IDirectSoundSample holds one sample's PCM once; buffers
// created with DSBUFFERDESC::lpSample play it without a copy of their own, so that
// every voice of a sample shares one OpenAL buffer.
//
// Streaming: a buffer created with DSBCAPS_CTRLPOSITIONNOTIFY is a streaming buffer.
// Its notification positions divide it into segments (each position the last byte of
// one); every segment is one OpenAL buffer, queued on the buffer's source in order.
// The mixer signals nothing by itself: the streaming thread waits for the next
// played segment with IDirectSoundNotify::WaitForNotification, then refills that
// segment with Lock and Unlock, which queues it again.

#include "platform/com/Com.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>

// Registers the two device classes with the component runtime (once; later calls do nothing).
void DirectSoundRegisterClasses();
class IDirectSound8;
// Ours: the device object that has the playback device open (a further reference), as
// a system's other sound users share the one output; DSERR_UNINITIALIZED when none.
HRESULT DirectSoundGetOpenDevice(IDirectSound8** device);

extern const CLSID CLSID_DirectSound8;
extern const CLSID CLSID_EAXDirectSound8; // the EAX unified object: the same device here
extern const IID IID_IDirectSound8;
extern const IID IID_IDirectSoundBuffer;
extern const IID IID_IDirectSoundBuffer8;
extern const IID IID_IDirectSound3DBuffer;
extern const IID IID_IDirectSound3DListener;
extern const IID IID_IKsPropertySet;
extern const IID IID_IDirectSoundNotify;
extern const GUID GUID_NULL;
// 3D algorithms: the two HRTF ones switch the device's HRTF mixing on, the first off.
extern const GUID DS3DALG_NO_VIRTUALIZATION;
extern const GUID DS3DALG_HRTF_LIGHT;
extern const GUID DS3DALG_HRTF_FULL;

// Results.
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000Au);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_UNINITIALIZED = static_cast<HRESULT>(0x887800AAu);
constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;

// Buffer capabilities.
constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr DWORD DSBCAPS_STATIC = 0x00000002;
constexpr DWORD DSBCAPS_LOCHARDWARE = 0x00000004;
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x00000008;
constexpr DWORD DSBCAPS_CTRL3D = 0x00000010;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;

constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;

constexpr DWORD DSBPLAY_LOOPING = 0x1;
constexpr DWORD DSBSTATUS_PLAYING = 0x1;
constexpr DWORD DSBSTATUS_LOOPING = 0x4;
constexpr DWORD DSBSTATUS_LOCHARDWARE = 0x8;
constexpr DWORD DSBSTATUS_LOCSOFTWARE = 0x10;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x2;

constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 200000;

constexpr DWORD DS3D_IMMEDIATE = 0;
constexpr DWORD DS3D_DEFERRED = 1;
constexpr DWORD DS3DMODE_NORMAL = 0;
constexpr DWORD DS3DMODE_HEADRELATIVE = 1;
constexpr DWORD DS3DMODE_DISABLE = 2;
constexpr float DS3D_DEFAULTMINDISTANCE = 1.0f;
constexpr float DS3D_DEFAULTMAXDISTANCE = 1e9f;

constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

class IDirectSoundSample;

struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;
    GUID guid3DAlgorithm;
    // Ours: a sample to play instead of data of the buffer's own (then dwBufferBytes
    // is ignored and the buffer cannot be locked).
    IDirectSoundSample* lpSample;
};

struct DSCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMinSecondarySampleRate;
    DWORD dwMaxSecondarySampleRate;
    DWORD dwPrimaryBuffers;
    DWORD dwMaxHwMixingAllBuffers;
    DWORD dwMaxHwMixingStaticBuffers;
    DWORD dwMaxHwMixingStreamingBuffers;
    DWORD dwFreeHwMixingAllBuffers;
    DWORD dwFreeHwMixingStaticBuffers;
    DWORD dwFreeHwMixingStreamingBuffers;
    DWORD dwMaxHw3DAllBuffers; // the device's mono source count
    DWORD dwMaxHw3DStaticBuffers;
    DWORD dwMaxHw3DStreamingBuffers;
    DWORD dwFreeHw3DAllBuffers;
    DWORD dwFreeHw3DStaticBuffers;
    DWORD dwFreeHw3DStreamingBuffers;
    DWORD dwTotalHwMemBytes;
    DWORD dwFreeHwMemBytes;
    DWORD dwMaxContigFreeHwMemBytes;
    DWORD dwUnlockTransferRateHwBuffers;
    DWORD dwPlayCpuOverheadSwBuffers;
    DWORD dwReserved1;
    DWORD dwReserved2;
};

// A 3D vector of the interface (Direct3D's vector, named apart from the renderer's).
struct DSVECTOR {
    float x;
    float y;
    float z;
};

// One sample's 16-bit PCM, uploaded once (ours).
class IDirectSoundSample : public IUnknown {
public:
    virtual DWORD GetByteLength() = 0;
};

class IDirectSoundBuffer : public IUnknown {
public:
    // Whole-buffer or ranged locks of a buffer with data of its own; the second part is
    // always empty (the buffer is not a ring here). Unlock hands the data to the mixer.
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                         DWORD flags) = 0;
    virtual HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    // Stops; the play position stays, so that Play carries on from it.
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetStatus(DWORD* status) = 0;
    virtual HRESULT SetCurrentPosition(DWORD bytes) = 0;
    // The play cursor (`play`: the offset of the next byte to be heard) and the write
    // cursor (`write`, may be null: where data not yet handed to the mixer starts). A
    // streaming buffer's play cursor stands at the end of what was queued once every
    // queued segment has been played.
    virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
    virtual HRESULT SetVolume(LONG hundredthsOfDb) = 0;
    virtual HRESULT GetVolume(LONG* hundredthsOfDb) = 0;
    virtual HRESULT SetFrequency(DWORD samplesPerSecond) = 0;
    virtual HRESULT GetFrequency(DWORD* samplesPerSecond) = 0;
};

class IDirectSoundBuffer8 : public IDirectSoundBuffer {};

struct DSBPOSITIONNOTIFY {
    DWORD dwOffset;      // the last byte of a segment
    HANDLE hEventNotify; // set when the segment has been played; may be null
};

// The position notification of a streaming buffer (see above).
class IDirectSoundNotify : public IUnknown {
public:
    // Refused while the buffer plays. The positions must rise and the last must be the
    // buffer's last byte; each segment holds whole sample frames. Up to 8 positions.
    // Any data queued so far is dropped.
    virtual HRESULT SetNotificationPositions(DWORD count, const DSBPOSITIONNOTIFY* positions) = 0;
    // Ours, in place of the events firing by themselves: waits at most `milliseconds`
    // for the buffer to play past its next notification position, looking at the mixer
    // at least every 10 ms. WAIT_OBJECT_0 + k when segment k has been played (its
    // event, when given, is set too); WAIT_TIMEOUT otherwise. Segments are reported
    // once each, in the order they were queued; a played segment is silent until it is
    // written again. A source that ran out of queued segments starts again when the
    // next one is written.
    virtual DWORD WaitForNotification(DWORD milliseconds) = 0;
};

class IDirectSound3DBuffer : public IUnknown {
public:
    virtual HRESULT SetMinDistance(float distance, DWORD apply) = 0;
    virtual HRESULT SetMaxDistance(float distance, DWORD apply) = 0;
    virtual HRESULT SetMode(DWORD mode, DWORD apply) = 0;
    virtual HRESULT SetConeAngles(DWORD inside, DWORD outside, DWORD apply) = 0;
    virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetVelocity(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT GetPosition(DSVECTOR* position) = 0;
};

class IDirectSound3DListener : public IUnknown {
public:
    virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetVelocity(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                                   DWORD apply) = 0;
    virtual HRESULT SetDistanceFactor(float metresPerUnit, DWORD apply) = 0;
    virtual HRESULT SetDopplerFactor(float factor, DWORD apply) = 0;
    virtual HRESULT SetRolloffFactor(float factor, DWORD apply) = 0;
    // The position as last set (deferred or not).
    virtual HRESULT GetPosition(DSVECTOR* position) = 0;
    // Applies every deferred setting at once.
    virtual HRESULT CommitDeferredSettings() = 0;
};

constexpr ULONG KSPROPERTY_SUPPORT_GET = 1;
constexpr ULONG KSPROPERTY_SUPPORT_SET = 2;

// Property sets of a 3D buffer: the EAX 4.0 sets of eax.h.
class IKsPropertySet : public IUnknown {
public:
    virtual HRESULT Get(const GUID& set, ULONG id, void* instanceData, ULONG instanceLength, void* data,
                        ULONG dataLength, ULONG* returned) = 0;
    virtual HRESULT Set(const GUID& set, ULONG id, void* instanceData, ULONG instanceLength, void* data,
                        ULONG dataLength) = 0;
    virtual HRESULT QuerySupport(const GUID& set, ULONG id, ULONG* support) = 0;
};

class IDirectSound8 : public IUnknown {
public:
    // Opens the device (null: the default playback device).
    virtual HRESULT Initialize(const GUID* device) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer,
                                      IUnknown* outer) = 0;
    virtual HRESULT GetCaps(DSCAPS* caps) = 0;
    // Ours: copies 16-bit PCM of the format (mono or stereo) into a sample that
    // buffers can share. An odd byte count loses its last byte; fewer than 2 bytes fail.
    virtual HRESULT CreateSample(const WAVEFORMATEX* format, const void* data, DWORD bytes,
                                 IDirectSoundSample** sample) = 0;
};
