// The DirectSound device over OpenAL Soft: opening the device and its context, what
// the device offers, deferred settings, HRTF, the device object and its class
// registration, and the listener of the primary buffer.
#include "platform/dsound/ALInternal.h"

#include "core/DebugPrint.h"
#include "platform/dsound/DsCoordinates.h"
#include "platform/win32/LeakCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Class and interface ids are ours; nothing stores them.
const CLSID CLSID_DirectSound8 = {0x3901cc3f, 0x84b5, 0x4fa4, {0xba, 0x35, 0xaa, 0x81, 0x72, 0xb8, 0xa0, 0x9b}};
const CLSID CLSID_EAXDirectSound8 = {0xca503b60, 0xb176, 0x11d4, {0xa0, 0x94, 0xd0, 0xc0, 0xbf, 0x3a, 0x56, 0x0c}};
const IID IID_IDirectSound8 = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01}};
const IID IID_IDirectSoundBuffer = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02}};
const IID IID_IDirectSoundBuffer8 = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03}};
const IID IID_IDirectSound3DBuffer = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x01, 0x00, 0x00, 0x00, 0x00, 0x04}};
const IID IID_IDirectSound3DListener = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x01, 0x00, 0x00, 0x00, 0x00, 0x05}};
const IID IID_IKsPropertySet = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x01, 0x00, 0x00, 0x00, 0x00, 0x06}};
const IID IID_IDirectSoundNotify = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x01, 0x00, 0x00, 0x00, 0x00, 0x07}};
const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const GUID DS3DALG_NO_VIRTUALIZATION = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01}};
const GUID DS3DALG_HRTF_LIGHT = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x02, 0x00, 0x00, 0x00, 0x00, 0x02}};
const GUID DS3DALG_HRTF_FULL = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03}};

namespace {

AlBackend g_Backend;
AlOpenOptions g_Options;

// The context's attributes; the loopback device needs its render format each time.
void BuildAttributes(ALCint* attributes, bool hrtf) {
    int n = 0;
    if (g_Backend.loopback) {
        attributes[n++] = ALC_FORMAT_CHANNELS_SOFT;
        attributes[n++] = ALC_STEREO_SOFT;
        attributes[n++] = ALC_FORMAT_TYPE_SOFT;
        attributes[n++] = ALC_FLOAT_SOFT;
        attributes[n++] = ALC_FREQUENCY;
        attributes[n++] = g_Backend.loopbackFrequency;
    }
    if (g_Backend.hrtfExt) {
        attributes[n++] = ALC_HRTF_SOFT;
        attributes[n++] = hrtf ? ALC_TRUE : ALC_FALSE;
    }
    attributes[n++] = ALC_MAX_AUXILIARY_SENDS;
    attributes[n++] = 1;
    attributes[n] = 0;
}

void ProbeEfx() {
    g_Backend.efx = false;
    if (g_Options.disableEfx || !alcIsExtensionPresent(g_Backend.device, "ALC_EXT_EFX")) {
        DebugPrint("DirectSound/AL: the device has no EFX; EAX is not available\n");
        return;
    }
    alGetError();
    alGenEffects(1, &g_Backend.effect);
    if (alGetError() == AL_NO_ERROR) {
        alEffecti(g_Backend.effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
    }
    if (alGetError() != AL_NO_ERROR) {
        DebugPrint("DirectSound/AL: no EAX reverb effect; EAX is not available\n");
        if (alIsEffect(g_Backend.effect)) {
            alDeleteEffects(1, &g_Backend.effect);
        }
        g_Backend.effect = 0;
        return;
    }
    alGenAuxiliaryEffectSlots(1, &g_Backend.slot);
    if (alGetError() != AL_NO_ERROR) {
        DebugPrint("DirectSound/AL: no auxiliary effect slot; EAX is not available\n");
        alDeleteEffects(1, &g_Backend.effect);
        g_Backend.effect = 0;
        g_Backend.slot = 0;
        return;
    }
    g_Backend.efx = true;
}

} // namespace

AlBackend& Al() { return g_Backend; }
AlOpenOptions& AlOptions() { return g_Options; }

float AlGainFromVolume(LONG volume) {
    if (volume <= DSBVOLUME_MIN) {
        return 0.0f;
    }
    return std::pow(10.0f, static_cast<float>(volume) / 2000.0f);
}

bool AlClearLockOutputs(void** part1, DWORD* bytes1, void** part2, DWORD* bytes2) {
    if (part2) {
        *part2 = nullptr;
    }
    if (bytes2) {
        *bytes2 = 0;
    }
    if (part1 == nullptr || bytes1 == nullptr) {
        return false;
    }
    *part1 = nullptr;
    *bytes1 = 0;
    return true;
}

HRESULT AlLockRange(DWORD size, DWORD flags, DWORD* offset, DWORD* bytes) {
    if (flags & DSBLOCK_ENTIREBUFFER) {
        *offset = 0;
        *bytes = size;
    }
    if (*offset >= size || *bytes == 0) {
        return DSERR_INVALIDPARAM;
    }
    *bytes = std::min(*bytes, size - *offset);
    return DS_OK;
}

HRESULT AlCheckVolume(DWORD caps, LONG volume) {
    if (!(caps & DSBCAPS_CTRLVOLUME) || (caps & DSBCAPS_PRIMARYBUFFER)) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
        return DSERR_INVALIDPARAM;
    }
    return DS_OK;
}

HRESULT AlCheckFrequency(DWORD caps, DWORD formatRate, DWORD* frequency) {
    if (!(caps & DSBCAPS_CTRLFREQUENCY) || (caps & DSBCAPS_PRIMARYBUFFER)) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (*frequency == DSBFREQUENCY_ORIGINAL) {
        *frequency = formatRate;
    }
    if (*frequency < DSBFREQUENCY_MIN || *frequency > DSBFREQUENCY_MAX) {
        return DSERR_INVALIDPARAM;
    }
    return DS_OK;
}

HRESULT AlOpen() {
    AlBackend& b = g_Backend;
    if (b.alive) {
        DebugPrint("DirectSound/AL: a device is open already\n");
        return DSERR_ALLOCATED;
    }
    if (g_Options.failNextOpen) {
        g_Options.failNextOpen = false;
        DebugPrint("DirectSound/AL: no playback device could be opened\n");
        return DSERR_NODRIVER;
    }
    {
        // The sound server's client library keeps blocks of its own until exit.
        ScopedLeakCheckOff systemLibraries;
        b.loopback = g_Options.loopbackFrequency > 0;
        b.loopbackFrequency = g_Options.loopbackFrequency;
        b.device = b.loopback ? alcLoopbackOpenDeviceSOFT(nullptr) : alcOpenDevice(nullptr);
        if (b.device == nullptr) {
            DebugPrint("DirectSound/AL: no playback device could be opened\n");
            return DSERR_NODRIVER;
        }
        b.hrtfExt = alcIsExtensionPresent(b.device, "ALC_SOFT_HRTF") == ALC_TRUE;
        ALCint attributes[16];
        BuildAttributes(attributes, false);
        b.context = alcCreateContext(b.device, attributes);
        if (b.context == nullptr || !alcMakeContextCurrent(b.context)) {
            DebugPrint("DirectSound/AL: the device refused a context\n");
            if (b.context) {
                alcDestroyContext(b.context);
            }
            alcCloseDevice(b.device);
            b.device = nullptr;
            b.context = nullptr;
            return DSERR_NODRIVER;
        }
    }
    b.alive = true;
    b.hrtfOn = -1;
    b.deferring = false;
    b.deferredExt = alIsExtensionPresent("AL_SOFT_deferred_updates") == AL_TRUE;
    if (!b.deferredExt) {
        DebugPrint("DirectSound/AL: no deferred updates; deferred settings apply at once\n");
    }
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    ALCint mono = 0;
    alcGetIntegerv(b.device, ALC_MONO_SOURCES, 1, &mono);
    b.monoSources = mono;
    std::fill(b.listenerPosition, b.listenerPosition + 3, 0.0f);
    b.rolloff = 1.0f;
    b.propertySets = 0;
    b.eaxOn = false;
    b.lastEaxError = EAX_OK;
    b.eaxReverb = EaxGenericReverb();
    EaxReverbToEfx(b.eaxReverb, &b.efxReverb);
    ProbeEfx();
    DebugPrint("DirectSound/AL: opened \"%s\"%s, %d mono sources, EFX %s, HRTF %s\n",
               alcGetString(b.device, ALC_DEVICE_SPECIFIER), b.loopback ? " (loopback)" : "", mono,
               b.efx ? "yes" : "no", b.hrtfExt ? "available" : "not available");
    return DS_OK;
}

void AlClose() {
    AlBackend& b = g_Backend;
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    if (!b.alive) {
        return;
    }
    for (DsBuffer* buffer : b.buffers) {
        buffer->Orphan();
    }
    for (DsSample* sample : b.samples) {
        sample->Orphan();
    }
    for (DsStreamBuffer* stream : b.streams) {
        stream->Orphan();
    }
    if (b.slot) {
        alDeleteAuxiliaryEffectSlots(1, &b.slot);
    }
    if (b.effect) {
        alDeleteEffects(1, &b.effect);
    }
    b.slot = 0;
    b.effect = 0;
    b.efx = false;
    b.eaxOn = false;
    b.primary = nullptr;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(b.context);
    alcCloseDevice(b.device);
    b.context = nullptr;
    b.device = nullptr;
    b.alive = false;
    b.deferring = false;
    DebugPrint("DirectSound/AL: closed the device\n");
}

void AlDefer(DWORD apply) {
    AlBackend& b = g_Backend;
    if ((apply & DS3D_DEFERRED) && !b.deferring && b.deferredExt) {
        alDeferUpdatesSOFT();
        b.deferring = true;
    }
}

void AlCommit() {
    AlBackend& b = g_Backend;
    if (b.deferring) {
        alProcessUpdatesSOFT();
        b.deferring = false;
    }
}

void AlSelectHrtf(const GUID& algorithm) {
    AlBackend& b = g_Backend;
    if (algorithm == GUID_NULL || !b.alive) {
        return;
    }
    const int want = (algorithm == DS3DALG_HRTF_LIGHT || algorithm == DS3DALG_HRTF_FULL) ? 1 : 0;
    if (want == b.hrtfOn) {
        return;
    }
    b.hrtfOn = want;
    if (!b.hrtfExt) {
        if (want) {
            DebugPrint("DirectSound/AL: the device offers no HRTF; 3D sound stays plain\n");
        }
        return;
    }
    ALCint attributes[16];
    BuildAttributes(attributes, want != 0);
    if (!alcResetDeviceSOFT(b.device, attributes)) {
        DebugPrint("DirectSound/AL: switching HRTF %s failed\n", want ? "on" : "off");
        return;
    }
    ALCint status = 0;
    alcGetIntegerv(b.device, ALC_HRTF_STATUS_SOFT, 1, &status);
    DebugPrint("DirectSound/AL: HRTF %s (status %d)\n", want ? "requested" : "off", status);
}

// --- the device object -------------------------------------------------------------------

DsDevice::DsDevice() : m_Refs(1), m_Open(false) {}

DsDevice::~DsDevice() {
    if (m_Open) {
        std::lock_guard<std::recursive_mutex> guard(Al().lock);
        Al().owner = nullptr;
        AlClose();
    }
}

HRESULT DsDevice::QueryInterface(const IID& iid, void** object) {
    if (object == nullptr) {
        return E_INVALIDARG;
    }
    if (iid == IID_IDirectSound8) {
        AddRef();
        *object = static_cast<IDirectSound8*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DsDevice::AddRef() { return ++m_Refs; }

ULONG DsDevice::Release() {
    const ULONG left = --m_Refs;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT DsDevice::Initialize(const GUID*) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (m_Open) {
        return DSERR_ALLOCATED;
    }
    const HRESULT result = AlOpen();
    m_Open = SUCCEEDED(result);
    if (m_Open) {
        Al().owner = this;
    }
    return result;
}

HRESULT DsDevice::SetCooperativeLevel(HWND window, DWORD level) {
    // One program owns the output here; the level changes nothing.
    if (window == nullptr || (level != DSSCL_NORMAL && level != DSSCL_PRIORITY)) {
        return DSERR_INVALIDPARAM;
    }
    return m_Open ? DS_OK : DSERR_UNINITIALIZED;
}

HRESULT DsDevice::GetCaps(DSCAPS* caps) {
    if (caps == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    if (!m_Open) {
        return DSERR_UNINITIALIZED;
    }
    const DWORD size = caps->dwSize;
    memset(caps, 0, sizeof(*caps));
    caps->dwSize = size;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    const int hardware = g_Options.hardware3dOverride >= 0 ? g_Options.hardware3dOverride : Al().monoSources;
    caps->dwMaxHw3DAllBuffers = static_cast<DWORD>(hardware);
    caps->dwFreeHw3DAllBuffers = static_cast<DWORD>(hardware);
    caps->dwMaxHwMixingAllBuffers = static_cast<DWORD>(Al().monoSources);
    return DS_OK;
}

HRESULT DsDevice::CreateSample(const WAVEFORMATEX* format, const void* data, DWORD bytes,
                               IDirectSoundSample** sample) {
    if (sample == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *sample = nullptr;
    if (format == nullptr || data == nullptr || format->wFormatTag != WAVE_FORMAT_PCM ||
        format->wBitsPerSample != 16 || (format->nChannels != 1 && format->nChannels != 2) ||
        format->nSamplesPerSec < DSBFREQUENCY_MIN || format->nSamplesPerSec > DSBFREQUENCY_MAX) {
        DebugPrint("DirectSound/AL: a sample needs 16-bit PCM, mono or stereo, at 100 to 200000 Hz\n");
        return DSERR_INVALIDPARAM;
    }
    const DWORD frame = 2u * format->nChannels;
    const DWORD usable = bytes - bytes % frame;
    if (usable == 0 || usable > 0x7FFFFFFFu) {
        DebugPrint("DirectSound/AL: a sample of %u bytes is refused\n", bytes);
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!m_Open || !Al().alive) {
        return DSERR_UNINITIALIZED;
    }
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        DebugPrint("DirectSound/AL: no buffer for a sample\n");
        return DSERR_OUTOFMEMORY;
    }
    alBufferData(buffer, format->nChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data,
                 static_cast<ALsizei>(usable), static_cast<ALsizei>(format->nSamplesPerSec));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        DebugPrint("DirectSound/AL: the sample's data was refused\n");
        return DSERR_OUTOFMEMORY;
    }
    DsSample* created = new DsSample(buffer, usable);
    if (created == nullptr) {
        alDeleteBuffers(1, &buffer);
        return DSERR_OUTOFMEMORY;
    }
    *sample = created;
    return DS_OK;
}

HRESULT DsDevice::CreateSoundBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer** buffer, IUnknown*) {
    if (buffer == nullptr || description == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *buffer = nullptr;
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!m_Open || !Al().alive) {
        return DSERR_UNINITIALIZED;
    }
    AlBackend& b = Al();
    const DWORD flags = description->dwFlags;
    if (flags & DSBCAPS_PRIMARYBUFFER) {
        if (b.primary != nullptr) {
            b.primary->AddRef();
            *buffer = b.primary;
            return DS_OK;
        }
        DsBuffer* primary = new DsBuffer(flags);
        if (primary == nullptr) {
            return DSERR_OUTOFMEMORY;
        }
        b.primary = primary;
        *buffer = primary;
        return DS_OK;
    }
    const WAVEFORMATEX* format = description->lpwfxFormat;
    if (format == nullptr || format->wFormatTag != WAVE_FORMAT_PCM ||
        (format->wBitsPerSample != 16 && format->wBitsPerSample != 8) ||
        (format->nChannels != 1 && format->nChannels != 2) || format->nSamplesPerSec < DSBFREQUENCY_MIN ||
        format->nSamplesPerSec > DSBFREQUENCY_MAX || ((flags & DSBCAPS_CTRL3D) && format->nChannels != 1)) {
        DebugPrint("DirectSound/AL: a buffer of an unsupported format is refused\n");
        return DSERR_INVALIDPARAM;
    }
    DsSample* sample = static_cast<DsSample*>(description->lpSample);
    if (sample == nullptr && (description->dwBufferBytes < 4 || description->dwBufferBytes > 0x0FFFFFFFu)) {
        return DSERR_INVALIDPARAM;
    }
    if (sample != nullptr && sample->buffer() == 0) {
        return DSERR_INVALIDPARAM;
    }
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        DebugPrint("DirectSound/AL: no source left for a buffer\n");
        return DSERR_OUTOFMEMORY;
    }
    if ((flags & DSBCAPS_CTRLPOSITIONNOTIFY) && !(flags & DSBCAPS_CTRL3D) && sample == nullptr) {
        DsStreamBuffer* stream = new DsStreamBuffer(flags, *format, description->dwBufferBytes, source);
        if (stream == nullptr) {
            alDeleteSources(1, &source);
            return DSERR_OUTOFMEMORY;
        }
        if (stream->dead()) {
            stream->Release();
            return DSERR_OUTOFMEMORY;
        }
        *buffer = stream;
        return DS_OK;
    }
    if (flags & DSBCAPS_CTRL3D) {
        AlSelectHrtf(description->guid3DAlgorithm);
    }
    DsBuffer* created = new DsBuffer(flags, *format, sample, description->dwBufferBytes, source);
    if (created == nullptr) {
        alDeleteSources(1, &source);
        return DSERR_OUTOFMEMORY;
    }
    if (created->dead()) {
        created->Release();
        return DSERR_OUTOFMEMORY;
    }
    *buffer = created;
    return DS_OK;
}

// --- the listener of the primary buffer --------------------------------------------------

HRESULT DsListenerFacet::QueryInterface(const IID& iid, void** object) { return m_Owner->QueryInterface(iid, object); }
ULONG DsListenerFacet::AddRef() { return m_Owner->AddRef(); }
ULONG DsListenerFacet::Release() { return m_Owner->Release(); }

HRESULT DsListenerFacet::SetPosition(float x, float y, float z, DWORD apply) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    AlDefer(apply);
    AlBackend& b = Al();
    b.listenerPosition[0] = x;
    b.listenerPosition[1] = y;
    b.listenerPosition[2] = z;
    const DsAlVector v = DsToAl(x, y, z);
    alListener3f(AL_POSITION, v.x, v.y, v.z);
    return DS_OK;
}

HRESULT DsListenerFacet::SetVelocity(float x, float y, float z, DWORD apply) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    AlDefer(apply);
    const DsAlVector v = DsToAl(x, y, z);
    alListener3f(AL_VELOCITY, v.x, v.y, v.z);
    return DS_OK;
}

HRESULT DsListenerFacet::SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                                        DWORD apply) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    const float front = frontX * frontX + frontY * frontY + frontZ * frontZ;
    const float top = topX * topX + topY * topY + topZ * topZ;
    if (!(front > 0.0f) || !(top > 0.0f)) {
        return DSERR_INVALIDPARAM;
    }
    AlDefer(apply);
    const DsAlVector at = DsToAl(frontX, frontY, frontZ);
    const DsAlVector up = DsToAl(topX, topY, topZ);
    const ALfloat orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
    alListenerfv(AL_ORIENTATION, orientation);
    return DS_OK;
}

HRESULT DsListenerFacet::SetDistanceFactor(float metresPerUnit, DWORD apply) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    if (!(metresPerUnit > 0.0f) || !std::isfinite(metresPerUnit)) {
        return DSERR_INVALIDPARAM;
    }
    AlDefer(apply);
    // Doppler shifts use the speed of sound in the game's units.
    alSpeedOfSound(343.3f / metresPerUnit);
    return DS_OK;
}

HRESULT DsListenerFacet::SetDopplerFactor(float factor, DWORD apply) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    if (!(factor >= 0.0f && factor <= 10.0f)) {
        return DSERR_INVALIDPARAM;
    }
    AlDefer(apply);
    alDopplerFactor(factor);
    return DS_OK;
}

HRESULT DsListenerFacet::SetRolloffFactor(float factor, DWORD apply) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    if (!(factor >= 0.0f && factor <= 10.0f)) {
        return DSERR_INVALIDPARAM;
    }
    AlDefer(apply);
    // One factor for the listener here; OpenAL keeps it per source.
    AlBackend& b = Al();
    b.rolloff = factor;
    for (DsBuffer* buffer : b.buffers) {
        if (buffer->is3d() && buffer->source()) {
            alSourcef(buffer->source(), AL_ROLLOFF_FACTOR, factor);
        }
    }
    return DS_OK;
}

HRESULT DsListenerFacet::GetPosition(DSVECTOR* position) {
    if (position == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    position->x = Al().listenerPosition[0];
    position->y = Al().listenerPosition[1];
    position->z = Al().listenerPosition[2];
    return DS_OK;
}

HRESULT DsListenerFacet::CommitDeferredSettings() {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    AlCommit();
    return DS_OK;
}

// --- class registration --------------------------------------------------------------------

namespace {
HRESULT CreateDevice(const IID& iid, void** object) {
    if (!(iid == IID_IDirectSound8)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    DsDevice* device = new DsDevice;
    if (device == nullptr) {
        *object = nullptr;
        return E_OUTOFMEMORY;
    }
    *object = static_cast<IDirectSound8*>(device);
    return S_OK;
}
} // namespace

void DirectSoundRegisterClasses() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    CoRegisterClassFactory(CLSID_EAXDirectSound8, CreateDevice);
    CoRegisterClassFactory(CLSID_DirectSound8, CreateDevice);
}

HRESULT DirectSoundGetOpenDevice(IDirectSound8** device) {
    if (device == nullptr) {
        return E_INVALIDARG;
    }
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    *device = Al().alive ? Al().owner : nullptr;
    if (*device == nullptr) {
        return DSERR_UNINITIALIZED;
    }
    (*device)->AddRef();
    return DS_OK;
}
