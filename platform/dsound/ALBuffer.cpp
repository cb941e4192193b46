// Secondary buffers over OpenAL sources, their 3D interface, and shared samples.
//
// A buffer without CTRL3D plays relative to the listener at its position (no
// distance or direction); a 3D buffer is placed in the world with the inverse
// clamped distance law (minimum distance as OpenAL's reference distance, the
// listener's rolloff). Stop pauses the source, so that Play carries on from where it
// stopped; a buffer that played to its end starts again from the beginning.
#include "platform/dsound/ALInternal.h"

#include "core/DebugPrint.h"
#include "platform/dsound/DsCoordinates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// A real gain or pitch is not negative, so the first SetVolume or SetFrequency always differs from
// this and reaches OpenAL.
constexpr float kNoValue = -1.0f; // nothing applied yet

// Keeps NaN and infinity out of the stored vectors: a NaN there would compare unequal to
// everything, and the unchanged test in setPosition and setVelocity would never hold again.
bool Finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
} // namespace

// --- samples ------------------------------------------------------------------------------

DsSample::DsSample(ALuint buffer, DWORD bytes) : m_Refs(1), m_Buffer(buffer), m_Bytes(bytes), m_Dead(false) {
    // The list holds a bare pointer without a reference, so the destructor has to take it out
    // again.
    Al().samples.push_back(this);
}

DsSample::~DsSample() {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    // After Orphan the name is already deleted and OpenAL may have given it to another buffer, so
    // it must not be deleted twice.
    if (!m_Dead && Al().alive) {
        alDeleteBuffers(1, &m_Buffer);
    }
    auto& list = Al().samples;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Gives up the OpenAL buffer while the object lives on for whoever still holds a reference. OpenAL
// refuses to delete a buffer attached to a source, so the sources playing this sample have to be
// gone first.
void DsSample::Orphan() {
    if (!m_Dead) {
        alDeleteBuffers(1, &m_Buffer);
        m_Dead = true;
    }
}

// Answers no interface at all, not even IUnknown.
HRESULT DsSample::QueryInterface(const IID&, void** object) {
    if (object) {
        *object = nullptr;
    }
    return E_NOINTERFACE;
}

ULONG DsSample::AddRef() { return ++m_Refs; }

ULONG DsSample::Release() {
    // The count is copied because the member no longer exists once the object has deleted itself.
    const ULONG left = --m_Refs;
    if (left == 0) {
        delete this;
    }
    return left;
}

// --- buffers --------------------------------------------------------------------------------

DsBuffer::DsBuffer(DWORD flags, const WAVEFORMATEX& format, DsSample* sample, DWORD bytes, ALuint source)
    : m_Refs(1), m_Flags(flags), m_Format(format), m_Sample(sample), m_Source(source), m_OwnBuffer(0),
      m_Data(nullptr), m_Bytes(sample ? sample->GetByteLength() : bytes), m_Locked(false), m_Dead(false),
      m_Volume(0), m_Frequency(format.nSamplesPerSec), m_Gain(kNoValue), m_Pitch(kNoValue), m_Looping(false),
      m_SendOn(false), m_Position{0, 0, 0}, m_Velocity{0, 0, 0}, m_3d(this), m_Properties(this), m_Listener(this) {
    AlBackend& b = Al();
    // A buffer either shares a sample, whose data is attached at once and which it keeps alive by
    // a reference, or owns m_Data, which reaches OpenAL only in Unlock.
    if (m_Sample) {
        m_Sample->AddRef();
        alSourcei(m_Source, AL_BUFFER, static_cast<ALint>(m_Sample->buffer()));
    } else {
        m_Data = static_cast<uint8_t*>(calloc(m_Bytes, 1));
        // Clears any older error, so that the check below sees only that of alGenBuffers.
        alGetError();
        alGenBuffers(1, &m_OwnBuffer);
        if (m_Data == nullptr || alGetError() != AL_NO_ERROR) {
            DebugPrint("DirectSound/AL: no memory for a buffer of %u bytes\n", m_Bytes);
            m_OwnBuffer = 0;
            alDeleteSources(1, &m_Source);
            // A constructor cannot return a failure, so the object is left dead instead. The
            // source is already deleted here, and the flag keeps the destructor and Orphan from
            // deleting it again.
            m_Dead = true;
        }
    }
    if (!m_Dead) {
        if (is3d()) {
            alSourcei(m_Source, AL_SOURCE_RELATIVE, AL_FALSE);
            // The rolloff is the backend's value at this moment; SetMode reads it again when it
            // turns 3D processing back on.
            alSourcef(m_Source, AL_ROLLOFF_FACTOR, b.rolloff);
            alSourcef(m_Source, AL_REFERENCE_DISTANCE, DS3D_DEFAULTMINDISTANCE);
            alSourcef(m_Source, AL_MAX_DISTANCE, DS3D_DEFAULTMAXDISTANCE);
            if (b.eaxOn) {
                setSend(true);
            }
        } else {
            alSourcei(m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(m_Source, AL_ROLLOFF_FACTOR, 0.0f);
        }
        alSource3f(m_Source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
    // Dead buffers are listed as well; the destructor removes the entry in either case.
    b.buffers.push_back(this);
}

// Makes a buffer from its flags alone, with no source, sample or data. The zero names make the
// destructor and Orphan skip their OpenAL deletes.
DsBuffer::DsBuffer(DWORD flags)
    : m_Refs(1), m_Flags(flags), m_Format{}, m_Sample(nullptr), m_Source(0), m_OwnBuffer(0), m_Data(nullptr),
      m_Bytes(0), m_Locked(false), m_Dead(false), m_Volume(0), m_Frequency(0), m_Gain(kNoValue), m_Pitch(kNoValue),
      m_Looping(false), m_SendOn(false), m_Position{0, 0, 0}, m_Velocity{0, 0, 0}, m_3d(this), m_Properties(this),
      m_Listener(this) {
    Al().buffers.push_back(this);
}

DsBuffer::~DsBuffer() {
    // The lock has to be recursive: releasing the last reference to the sample below runs its
    // destructor, which takes the same lock again.
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    AlBackend& b = Al();
    if (!m_Dead && b.alive) {
        // The source goes before the buffer and before the sample is released, since OpenAL does
        // not delete a buffer that a source still has attached.
        if (m_Source) {
            alSourceStop(m_Source);
            alDeleteSources(1, &m_Source);
        }
        if (m_OwnBuffer) {
            alDeleteBuffers(1, &m_OwnBuffer);
        }
    }
    if (m_Sample) {
        m_Sample->Release();
    }
    free(m_Data);
    b.buffers.erase(std::remove(b.buffers.begin(), b.buffers.end(), this), b.buffers.end());
    // The backend's pointer to the primary buffer holds no reference and would otherwise dangle.
    if (b.primary == this) {
        b.primary = nullptr;
    }
}

// Frees the OpenAL objects but leaves the object to its holders. Its memory and its reference to
// the sample stay until the destructor, and m_Dead keeps both names from being deleted a second
// time.
void DsBuffer::Orphan() {
    if (m_Dead) {
        return;
    }
    if (m_Source) {
        alSourceStop(m_Source);
        alDeleteSources(1, &m_Source);
    }
    if (m_OwnBuffer) {
        alDeleteBuffers(1, &m_OwnBuffer);
    }
    m_Dead = true;
}

HRESULT DsBuffer::QueryInterface(const IID& iid, void** object) {
    if (object == nullptr) {
        return E_INVALIDARG;
    }
    *object = nullptr;
    if (iid == IID_IDirectSoundBuffer || iid == IID_IDirectSoundBuffer8) {
        AddRef();
        *object = static_cast<IDirectSoundBuffer8*>(this);
        return S_OK;
    }
    if (isPrimary()) {
        if (iid == IID_IDirectSound3DListener && is3d()) {
            AddRef();
            *object = static_cast<IDirectSound3DListener*>(&m_Listener);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // The 3D interface is a member of the buffer and passes its AddRef and Release on to it.
    // Counting on the buffer here therefore matches a later Release through the facet, and holding
    // the facet keeps the whole buffer alive.
    if (iid == IID_IDirectSound3DBuffer && is3d()) {
        AddRef();
        *object = static_cast<IDirectSound3DBuffer*>(&m_3d);
        return S_OK;
    }
    if (iid == IID_IKsPropertySet && is3d()) {
        m_Properties.AddRef();
        *object = static_cast<IKsPropertySet*>(&m_Properties);
        return S_OK;
    }
    return E_NOINTERFACE;
}

ULONG DsBuffer::AddRef() { return ++m_Refs; }

ULONG DsBuffer::Release() {
    const ULONG left = --m_Refs;
    if (left == 0) {
        delete this;
    }
    return left;
}

void DsBuffer::setSend(bool on) {
    // The switch is remembered, so asking for the state already set costs no OpenAL call; a new
    // buffer starts with it off.
    if (m_Dead || !m_Source || !is3d() || !Al().efx || on == m_SendOn) {
        return;
    }
    AlSetSend(m_Source, on);
    m_SendOn = on;
}

HRESULT DsBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                       DWORD flags) {
    if (!AlClearLockOutputs(part1, bytes1, part2, bytes2)) {
        return DSERR_INVALIDPARAM;
    }
    // A buffer that shares a sample has no m_Data and so cannot be locked: its data belongs to
    // every buffer using the sample. A second Lock before Unlock is refused too.
    if (!usable() || isPrimary() || m_Data == nullptr || m_Locked) {
        return DSERR_INVALIDCALL;
    }
    // The check gets the offset and the length by address and may adjust both. What is handed out
    // is one continuous part; the second part stays as cleared above.
    const HRESULT range = AlLockRange(m_Bytes, flags, &offset, &bytes);
    if (FAILED(range)) {
        return range;
    }
    *part1 = m_Data + offset;
    *bytes1 = bytes;
    m_Locked = true;
    return DS_OK;
}

// Gives OpenAL the whole of m_Data, whatever range was locked, which is why the arguments are
// ignored.
HRESULT DsBuffer::Unlock(void*, DWORD, void*, DWORD) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    if (!m_Locked) {
        return DSERR_INVALIDCALL;
    }
    // Cleared before the checks that follow, so a failed Unlock still ends the lock and the next
    // Lock is not refused for it.
    m_Locked = false;
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    ALint state = AL_INITIAL;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    // A paused source counts as well, and Stop only pauses: after Stop in mid-sound new data is
    // still refused, while a buffer that played to its end takes it.
    if (state == AL_PLAYING || state == AL_PAUSED) {
        // OpenAL cannot change a buffer that a source holds in play; the data of a
        // buffer is given once, before it first plays.
        DebugPrint("DirectSound/AL: data written into a playing buffer is not heard\n");
        return DSERR_INVALIDCALL;
    }
    const DWORD frame = static_cast<DWORD>(m_Format.nChannels) * (m_Format.wBitsPerSample / 8u);
    // Only whole frames are handed over: in 16-bit stereo a frame is 4 bytes, so 1003 bytes become
    // 1000.
    const DWORD usableBytes = m_Bytes - m_Bytes % frame;
    ALenum format = AL_FORMAT_MONO16;
    if (m_Format.wBitsPerSample == 8) {
        format = m_Format.nChannels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
    } else if (m_Format.nChannels == 2) {
        format = AL_FORMAT_STEREO16;
    }
    alGetError();
    // The buffer is detached first because OpenAL does not let alBufferData change one that is
    // attached to a source.
    alSourcei(m_Source, AL_BUFFER, 0);
    alBufferData(m_OwnBuffer, format, m_Data, static_cast<ALsizei>(usableBytes),
                 static_cast<ALsizei>(m_Format.nSamplesPerSec));
    alSourcei(m_Source, AL_BUFFER, static_cast<ALint>(m_OwnBuffer));
    // OpenAL keeps the first error until it is read, so this one check covers all three calls
    // since the reset.
    return alGetError() == AL_NO_ERROR ? DS_OK : DSERR_INVALIDCALL;
}

HRESULT DsBuffer::Play(DWORD, DWORD, DWORD flags) {
    if (isPrimary()) {
        // The primary buffer has no source to start; success only says that the device is usable.
        return usable() ? DS_OK : DSERR_NODRIVER;
    }
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    const bool loop = (flags & DSBPLAY_LOOPING) != 0;
    if (loop != m_Looping) {
        alSourcei(m_Source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        m_Looping = loop;
    }
    ALint state = AL_INITIAL;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    // Play on a playing buffer only changes its looping.
    if (state != AL_PLAYING) {
        // Resumes a paused source where it stood and starts any other from its beginning. On a
        // playing source the call would restart the sound, hence the test.
        alSourcePlay(m_Source);
    }
    return DS_OK;
}

HRESULT DsBuffer::Stop() {
    if (isPrimary()) {
        return usable() ? DS_OK : DSERR_NODRIVER;
    }
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    // OpenAL ignores a pause on a source that is not playing, so stopping twice, or before the
    // first Play, does no harm.
    alSourcePause(m_Source);
    return DS_OK;
}

HRESULT DsBuffer::GetStatus(DWORD* status) {
    if (status == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *status = 0;
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    if (isPrimary()) {
        *status = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
        return DS_OK;
    }
    // The state is asked of OpenAL rather than remembered, because a sound that does not loop ends
    // by itself.
    ALint state = AL_INITIAL;
    alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        *status = DSBSTATUS_PLAYING | (m_Looping ? DSBSTATUS_LOOPING : 0);
    }
    *status |= (m_Flags & DSBCAPS_LOCHARDWARE) ? DSBSTATUS_LOCHARDWARE : DSBSTATUS_LOCSOFTWARE;
    return DS_OK;
}

HRESULT DsBuffer::SetCurrentPosition(DWORD bytes) {
    if (!usable() || isPrimary()) {
        return usable() ? DSERR_INVALIDCALL : DSERR_NODRIVER;
    }
    if (bytes >= m_Bytes) {
        return DSERR_INVALIDPARAM;
    }
    // The position is rounded down to a whole frame: 1001 becomes 1000 with the 4-byte frames of
    // 16-bit stereo, so that playing does not start in the middle of a sample.
    const DWORD frame = static_cast<DWORD>(m_Format.nChannels) * (m_Format.wBitsPerSample / 8u);
    alSourcei(m_Source, AL_BYTE_OFFSET, static_cast<ALint>(bytes - bytes % frame));
    return DS_OK;
}

HRESULT DsBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
    if (play == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *play = 0;
    if (write != nullptr) {
        *write = 0;
    }
    if (!usable() || isPrimary()) {
        return usable() ? DSERR_INVALIDCALL : DSERR_NODRIVER;
    }
    ALint offset = 0;
    // OpenAL gives one offset only, so the write position is reported as equal to the play
    // position.
    alGetSourcei(m_Source, AL_BYTE_OFFSET, &offset);
    *play = offset > 0 ? std::min(static_cast<DWORD>(offset), m_Bytes) : 0;
    if (write != nullptr) {
        *write = *play;
    }
    return DS_OK;
}

HRESULT DsBuffer::SetVolume(LONG volume) {
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    const HRESULT check = AlCheckVolume(m_Flags, volume);
    if (FAILED(check)) {
        return check;
    }
    // The volume is kept as it was given, in DirectSound's hundredths of a decibel, so GetVolume
    // returns it exactly and not a value worked back from the gain.
    m_Volume = volume;
    const float gain = AlGainFromVolume(volume);
    if (gain != m_Gain) {
        alSourcef(m_Source, AL_GAIN, gain);
        m_Gain = gain;
    }
    return DS_OK;
}

HRESULT DsBuffer::GetVolume(LONG* volume) {
    if (volume == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *volume = m_Volume;
    return usable() ? DS_OK : DSERR_NODRIVER;
}

HRESULT DsBuffer::SetFrequency(DWORD frequency) {
    if (!usable()) {
        return DSERR_NODRIVER;
    }
    // The check receives the frequency by address and may replace it; what is stored and turned
    // into a pitch is the value after the check.
    const HRESULT check = AlCheckFrequency(m_Flags, m_Format.nSamplesPerSec, &frequency);
    if (FAILED(check)) {
        return check;
    }
    m_Frequency = frequency;
    // OpenAL has no playing rate, only a factor on the data's own rate: 44100 asked of a 22050 Hz
    // buffer gives 2.0, and 11025 gives 0.5.
    const float pitch = static_cast<float>(frequency) / static_cast<float>(m_Format.nSamplesPerSec);
    if (pitch != m_Pitch) {
        alSourcef(m_Source, AL_PITCH, pitch);
        m_Pitch = pitch;
    }
    return DS_OK;
}

HRESULT DsBuffer::GetFrequency(DWORD* frequency) {
    if (frequency == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *frequency = m_Frequency;
    return usable() ? DS_OK : DSERR_NODRIVER;
}

// Checks neither that the buffer is usable nor that the numbers are finite; the callers do so
// first. An unchanged position returns before AlDefer, so it has no effect at all.
void DsBuffer::setPosition(const float v[3], DWORD apply) {
    if (v[0] == m_Position[0] && v[1] == m_Position[1] && v[2] == m_Position[2]) {
        return;
    }
    AlDefer(apply);
    // Stored in DirectSound's coordinates, as GetPosition returns them; the conversion is for
    // OpenAL alone.
    std::copy(v, v + 3, m_Position);
    const DsAlVector a = DsToAl(v[0], v[1], v[2]);
    alSource3f(m_Source, AL_POSITION, a.x, a.y, a.z);
}

// Works as setPosition does, with the same demands on its caller.
void DsBuffer::setVelocity(const float v[3], DWORD apply) {
    if (v[0] == m_Velocity[0] && v[1] == m_Velocity[1] && v[2] == m_Velocity[2]) {
        return;
    }
    AlDefer(apply);
    std::copy(v, v + 3, m_Velocity);
    const DsAlVector a = DsToAl(v[0], v[1], v[2]);
    alSource3f(m_Source, AL_VELOCITY, a.x, a.y, a.z);
}

// --- the 3D interface -------------------------------------------------------------------------

HRESULT Ds3dFacet::QueryInterface(const IID& iid, void** object) { return m_Owner->QueryInterface(iid, object); }
ULONG Ds3dFacet::AddRef() { return m_Owner->AddRef(); }
ULONG Ds3dFacet::Release() { return m_Owner->Release(); }

HRESULT Ds3dFacet::SetMinDistance(float distance, DWORD apply) {
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // along with zero and negative distances.
    if (!(distance > 0.0f) || !std::isfinite(distance)) {
        return DSERR_INVALIDPARAM;
    }
    AlDefer(apply);
    // Up to this distance the sound is at full gain. With a distance of 2 and a rolloff of 1, a
    // source 4 away has the gain 2 / (2 + 1 * (4 - 2)) = 0.5.
    alSourcef(m_Owner->m_Source, AL_REFERENCE_DISTANCE, distance);
    return DS_OK;
}

HRESULT Ds3dFacet::SetMaxDistance(float distance, DWORD apply) {
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    if (!(distance > 0.0f) || !std::isfinite(distance)) {
        return DSERR_INVALIDPARAM;
    }
    AlDefer(apply);
    // Beyond this distance the sound gets no quieter, but it does not fall silent: with a minimum
    // of 1, a maximum of 10 and a rolloff of 1 the gain stays at 0.1.
    alSourcef(m_Owner->m_Source, AL_MAX_DISTANCE, distance);
    return DS_OK;
}

HRESULT Ds3dFacet::SetMode(DWORD mode, DWORD apply) {
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    if (mode > DS3DMODE_DISABLE) {
        return DSERR_INVALIDPARAM;
    }
    AlDefer(apply);
    const ALuint source = m_Owner->m_Source;
    alSourcei(source, AL_SOURCE_RELATIVE, mode == DS3DMODE_NORMAL ? AL_FALSE : AL_TRUE);
    if (mode == DS3DMODE_DISABLE) {
        // No 3D processing: heard at the listener.
        const float origin[3] = {0, 0, 0};
        m_Owner->setPosition(origin, apply);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    } else {
        // Puts back the rolloff that the disabled mode sets to 0.
        alSourcef(source, AL_ROLLOFF_FACTOR, Al().rolloff);
    }
    return DS_OK;
}

HRESULT Ds3dFacet::SetConeAngles(DWORD inside, DWORD outside, DWORD apply) {
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    // Equal angles are allowed and leave no zone of transition between the two cones.
    if (inside > 360 || outside > 360 || inside > outside) {
        return DSERR_INVALIDPARAM;
    }
    AlDefer(apply);
    // The volume outside the cone stays at full, so the angles change nothing heard.
    alSourcef(m_Owner->m_Source, AL_CONE_INNER_ANGLE, static_cast<float>(inside));
    alSourcef(m_Owner->m_Source, AL_CONE_OUTER_ANGLE, static_cast<float>(outside));
    return DS_OK;
}

HRESULT Ds3dFacet::SetPosition(float x, float y, float z, DWORD apply) {
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    // Refused before anything is stored, so a bad vector leaves the last good position in force.
    if (!Finite3(x, y, z)) {
        return DSERR_INVALIDPARAM;
    }
    const float v[3] = {x, y, z};
    m_Owner->setPosition(v, apply);
    return DS_OK;
}

HRESULT Ds3dFacet::SetVelocity(float x, float y, float z, DWORD apply) {
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    if (!Finite3(x, y, z)) {
        return DSERR_INVALIDPARAM;
    }
    const float v[3] = {x, y, z};
    m_Owner->setVelocity(v, apply);
    return DS_OK;
}

HRESULT Ds3dFacet::GetPosition(DSVECTOR* position) {
    if (position == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    // Read from the stored copy rather than from OpenAL, so it gives back exactly the numbers last
    // set, without a conversion.
    position->x = m_Owner->m_Position[0];
    position->y = m_Owner->m_Position[1];
    position->z = m_Owner->m_Position[2];
    return m_Owner->usable() ? DS_OK : DSERR_NODRIVER;
}
