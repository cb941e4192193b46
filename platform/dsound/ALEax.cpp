// The EAX 4.0 property sets over OpenAL's EFX.
//
// "Supported" means the device has EFX and gave an EAX reverb effect and an effect
// slot. While any buffer's property set interface is held, EAX is open: the slot
// holds the reverb and every 3D source feeds it; when the last one goes, the slot is
// emptied and the sources stop feeding it. The reverb block of the first effect slot
// is converted into OpenAL's EAX reverb parameters; the other slots, the context and
// the per-source properties are accepted and change nothing heard.
#include "platform/dsound/ALInternal.h"

#include "core/DebugPrint.h"

#include <cmath>
#include <cstring>

const GUID EAXPROPERTYID_EAX40_Context = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x03, 0, 0, 0, 0, 0x01}};
const GUID EAXPROPERTYID_EAX40_FXSlot0 = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x03, 0, 0, 0, 0, 0x02}};
const GUID EAXPROPERTYID_EAX40_FXSlot1 = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x03, 0, 0, 0, 0, 0x03}};
const GUID EAXPROPERTYID_EAX40_FXSlot2 = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x03, 0, 0, 0, 0, 0x04}};
const GUID EAXPROPERTYID_EAX40_FXSlot3 = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x03, 0, 0, 0, 0, 0x05}};
const GUID EAXPROPERTYID_EAX40_Source = {0x6a5a0c01, 0x1d1e, 0x4a4e, {0x9b, 0x21, 0x03, 0, 0, 0, 0, 0x06}};

namespace {

bool InRange(float v, float low, float high) { return v >= low && v <= high; } // false for NaN
bool InRange(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }
float GainFromLevel(int32_t hundredthsOfDb) { return std::pow(10.0f, static_cast<float>(hundredthsOfDb) / 2000.0f); }
bool Finite(const EAXVECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsSlot(const GUID& set) {
    return set == EAXPROPERTYID_EAX40_FXSlot0 || set == EAXPROPERTYID_EAX40_FXSlot1 ||
           set == EAXPROPERTYID_EAX40_FXSlot2 || set == EAXPROPERTYID_EAX40_FXSlot3;
}

bool Known(const GUID& set, ULONG id) {
    if (set == EAXPROPERTYID_EAX40_Context) {
        return id == EAXCONTEXT_ALLPARAMETERS || id == EAXCONTEXT_LASTERROR;
    }
    if (IsSlot(set)) {
        return id == EAXFXSLOT_ALLPARAMETERS || (set == EAXPROPERTYID_EAX40_FXSlot0 && id == EAXREVERB_ALLPARAMETERS);
    }
    return set == EAXPROPERTYID_EAX40_Source && id == EAXSOURCE_ALLPARAMETERS;
}

void LoadEffect(ALuint effect, const EFXEAXREVERBPROPERTIES& r) {
    alEffectf(effect, AL_EAXREVERB_DENSITY, r.flDensity);
    alEffectf(effect, AL_EAXREVERB_DIFFUSION, r.flDiffusion);
    alEffectf(effect, AL_EAXREVERB_GAIN, r.flGain);
    alEffectf(effect, AL_EAXREVERB_GAINHF, r.flGainHF);
    alEffectf(effect, AL_EAXREVERB_GAINLF, r.flGainLF);
    alEffectf(effect, AL_EAXREVERB_DECAY_TIME, r.flDecayTime);
    alEffectf(effect, AL_EAXREVERB_DECAY_HFRATIO, r.flDecayHFRatio);
    alEffectf(effect, AL_EAXREVERB_DECAY_LFRATIO, r.flDecayLFRatio);
    alEffectf(effect, AL_EAXREVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
    alEffectf(effect, AL_EAXREVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
    alEffectfv(effect, AL_EAXREVERB_REFLECTIONS_PAN, r.flReflectionsPan);
    alEffectf(effect, AL_EAXREVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
    alEffectf(effect, AL_EAXREVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
    alEffectfv(effect, AL_EAXREVERB_LATE_REVERB_PAN, r.flLateReverbPan);
    alEffectf(effect, AL_EAXREVERB_ECHO_TIME, r.flEchoTime);
    alEffectf(effect, AL_EAXREVERB_ECHO_DEPTH, r.flEchoDepth);
    alEffectf(effect, AL_EAXREVERB_MODULATION_TIME, r.flModulationTime);
    alEffectf(effect, AL_EAXREVERB_MODULATION_DEPTH, r.flModulationDepth);
    alEffectf(effect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
    alEffectf(effect, AL_EAXREVERB_HFREFERENCE, r.flHFReference);
    alEffectf(effect, AL_EAXREVERB_LFREFERENCE, r.flLFReference);
    alEffectf(effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
    alEffecti(effect, AL_EAXREVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
}

} // namespace

EAXREVERBPROPERTIES EaxGenericReverb() {
    EAXREVERBPROPERTIES r{};
    r.ulEnvironment = EAX_ENVIRONMENT_GENERIC;
    r.flEnvironmentSize = 7.5f;
    r.flEnvironmentDiffusion = 1.0f;
    r.lRoom = -1000;
    r.lRoomHF = -100;
    r.lRoomLF = 0;
    r.flDecayTime = 1.49f;
    r.flDecayHFRatio = 0.83f;
    r.flDecayLFRatio = 1.0f;
    r.lReflections = -2602;
    r.flReflectionsDelay = 0.007f;
    r.lReverb = 200;
    r.flReverbDelay = 0.011f;
    r.flEchoTime = 0.25f;
    r.flEchoDepth = 0.0f;
    r.flModulationTime = 0.25f;
    r.flModulationDepth = 0.0f;
    r.flAirAbsorptionHF = -5.0f;
    r.flHFReference = 5000.0f;
    r.flLFReference = 250.0f;
    r.flRoomRolloffFactor = 0.0f;
    r.ulFlags = 0x3F;
    return r;
}

bool EaxReverbToEfx(const EAXREVERBPROPERTIES& e, EFXEAXREVERBPROPERTIES* out) {
    // The EAX 4.0 ranges of each field.
    const bool valid = e.ulEnvironment <= EAX_ENVIRONMENT_UNDEFINED && InRange(e.flEnvironmentSize, 1.0f, 100.0f) &&
                       InRange(e.flEnvironmentDiffusion, 0.0f, 1.0f) && InRange(e.lRoom, -10000, 0) &&
                       InRange(e.lRoomHF, -10000, 0) && InRange(e.lRoomLF, -10000, 0) &&
                       InRange(e.flDecayTime, 0.1f, 20.0f) && InRange(e.flDecayHFRatio, 0.1f, 2.0f) &&
                       InRange(e.flDecayLFRatio, 0.1f, 2.0f) && InRange(e.lReflections, -10000, 1000) &&
                       InRange(e.flReflectionsDelay, 0.0f, 0.3f) && InRange(e.lReverb, -10000, 2000) &&
                       InRange(e.flReverbDelay, 0.0f, 0.1f) && InRange(e.flEchoTime, 0.075f, 0.25f) &&
                       InRange(e.flEchoDepth, 0.0f, 1.0f) && InRange(e.flModulationTime, 0.04f, 4.0f) &&
                       InRange(e.flModulationDepth, 0.0f, 1.0f) && InRange(e.flAirAbsorptionHF, -100.0f, 0.0f) &&
                       InRange(e.flHFReference, 1000.0f, 20000.0f) && InRange(e.flLFReference, 20.0f, 1000.0f) &&
                       InRange(e.flRoomRolloffFactor, 0.0f, 10.0f) && Finite(e.vReflectionsPan) &&
                       Finite(e.vReverbPan);
    if (!valid) {
        return false;
    }
    EFXEAXREVERBPROPERTIES r{};
    // The room's size gives the density (size cubed over 16, at most 1).
    const float size = e.flEnvironmentSize;
    r.flDensity = std::fmin(size * size * size / 16.0f, 1.0f);
    r.flDiffusion = e.flEnvironmentDiffusion;
    r.flGain = GainFromLevel(e.lRoom);
    r.flGainHF = GainFromLevel(e.lRoomHF);
    r.flGainLF = GainFromLevel(e.lRoomLF);
    r.flDecayTime = e.flDecayTime;
    r.flDecayHFRatio = e.flDecayHFRatio;
    r.flDecayLFRatio = e.flDecayLFRatio;
    r.flReflectionsGain = std::fmin(GainFromLevel(e.lReflections), AL_EAXREVERB_MAX_REFLECTIONS_GAIN);
    r.flReflectionsDelay = e.flReflectionsDelay;
    r.flReflectionsPan[0] = e.vReflectionsPan.x;
    r.flReflectionsPan[1] = e.vReflectionsPan.y;
    r.flReflectionsPan[2] = e.vReflectionsPan.z;
    r.flLateReverbGain = std::fmin(GainFromLevel(e.lReverb), AL_EAXREVERB_MAX_LATE_REVERB_GAIN);
    r.flLateReverbDelay = e.flReverbDelay;
    r.flLateReverbPan[0] = e.vReverbPan.x;
    r.flLateReverbPan[1] = e.vReverbPan.y;
    r.flLateReverbPan[2] = e.vReverbPan.z;
    r.flEchoTime = e.flEchoTime;
    r.flEchoDepth = e.flEchoDepth;
    r.flModulationTime = e.flModulationTime;
    r.flModulationDepth = e.flModulationDepth;
    r.flAirAbsorptionGainHF =
        std::fmax(std::pow(10.0f, e.flAirAbsorptionHF / 2000.0f), AL_EAXREVERB_MIN_AIR_ABSORPTION_GAINHF);
    r.flHFReference = e.flHFReference;
    r.flLFReference = e.flLFReference;
    r.flRoomRolloffFactor = e.flRoomRolloffFactor;
    r.iDecayHFLimit = (e.ulFlags & EAXREVERBFLAGS_DECAYHFLIMIT) ? AL_TRUE : AL_FALSE;
    *out = r;
    return true;
}

void AlLoadReverb() {
    AlBackend& b = Al();
    if (!b.efx || !b.alive) {
        return;
    }
    LoadEffect(b.effect, b.efxReverb);
    // The slot takes a copy of the effect's parameters when the effect is attached.
    alAuxiliaryEffectSloti(b.slot, AL_EFFECTSLOT_EFFECT, b.eaxOn ? static_cast<ALint>(b.effect) : AL_EFFECT_NULL);
}

void AlSetSend(ALuint source, bool on) {
    AlBackend& b = Al();
    alSource3i(source, AL_AUXILIARY_SEND_FILTER, on ? static_cast<ALint>(b.slot) : AL_EFFECTSLOT_NULL, 0,
               AL_FILTER_NULL);
}

void AlPropertySetAdded() {
    AlBackend& b = Al();
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    if (++b.propertySets != 1 || !b.efx || !b.alive) {
        return;
    }
    b.eaxOn = true;
    AlLoadReverb();
    for (DsBuffer* buffer : b.buffers) {
        buffer->setSend(true);
    }
}

void AlPropertySetRemoved() {
    AlBackend& b = Al();
    std::lock_guard<std::recursive_mutex> guard(b.lock);
    if (b.propertySets > 0) {
        --b.propertySets;
    }
    if (b.propertySets != 0 || !b.eaxOn) {
        return;
    }
    b.eaxOn = false;
    if (b.alive) {
        for (DsBuffer* buffer : b.buffers) {
            buffer->setSend(false);
        }
        alAuxiliaryEffectSloti(b.slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
    }
}

// --- the property set interface -----------------------------------------------------------

HRESULT DsPropertyFacet::QueryInterface(const IID& iid, void** object) {
    return m_Owner->QueryInterface(iid, object);
}

ULONG DsPropertyFacet::AddRef() {
    if (m_Refs++ == 0) {
        AlPropertySetAdded();
    }
    return m_Owner->AddRef();
}

ULONG DsPropertyFacet::Release() {
    if (m_Refs > 0 && --m_Refs == 0) {
        AlPropertySetRemoved();
    }
    return m_Owner->Release();
}

HRESULT DsPropertyFacet::QuerySupport(const GUID& set, ULONG id, ULONG* support) {
    if (support == nullptr) {
        return E_INVALIDARG;
    }
    *support = 0;
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    if (!Al().efx || !Known(set, id)) {
        return E_NOTIMPL;
    }
    *support = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
    return S_OK;
}

HRESULT DsPropertyFacet::Set(const GUID& set, ULONG id, void*, ULONG, void* data, ULONG dataLength) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    AlBackend& b = Al();
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    if (!b.efx || !Known(set, id) || id == EAXCONTEXT_LASTERROR) {
        b.lastEaxError = EAXERR_INVALID_OPERATION;
        return E_NOTIMPL;
    }
    if (set == EAXPROPERTYID_EAX40_FXSlot0 && id == EAXREVERB_ALLPARAMETERS) {
        if (data == nullptr || dataLength < sizeof(EAXREVERBPROPERTIES)) {
            b.lastEaxError = EAXERR_INVALID_VALUE;
            return E_INVALIDARG;
        }
        EAXREVERBPROPERTIES eax;
        memcpy(&eax, data, sizeof(eax));
        EFXEAXREVERBPROPERTIES efx;
        if (!EaxReverbToEfx(eax, &efx)) {
            b.lastEaxError = EAXERR_INVALID_VALUE;
            return E_INVALIDARG;
        }
        b.eaxReverb = eax;
        b.efxReverb = efx;
        if (b.eaxOn) {
            AlLoadReverb();
        }
        b.lastEaxError = EAX_OK;
        return S_OK;
    }
    // Slot, context and source parameters have nothing to act on here.
    static bool logged = false;
    if (!logged) {
        logged = true;
        DebugPrint("DirectSound/AL: EAX slot, context and source properties change nothing on this platform\n");
    }
    b.lastEaxError = EAX_OK;
    return S_OK;
}

HRESULT DsPropertyFacet::Get(const GUID& set, ULONG id, void*, ULONG, void* data, ULONG dataLength, ULONG* returned) {
    std::lock_guard<std::recursive_mutex> guard(Al().lock);
    AlBackend& b = Al();
    if (returned) {
        *returned = 0;
    }
    if (!m_Owner->usable()) {
        return DSERR_NODRIVER;
    }
    if (!b.efx || data == nullptr) {
        return E_NOTIMPL;
    }
    if (set == EAXPROPERTYID_EAX40_Context && id == EAXCONTEXT_LASTERROR && dataLength >= 4) {
        memcpy(data, &b.lastEaxError, 4);
        b.lastEaxError = EAX_OK;
        if (returned) {
            *returned = 4;
        }
        return S_OK;
    }
    if (set == EAXPROPERTYID_EAX40_FXSlot0 && id == EAXREVERB_ALLPARAMETERS &&
        dataLength >= sizeof(EAXREVERBPROPERTIES)) {
        memcpy(data, &b.eaxReverb, sizeof(EAXREVERBPROPERTIES));
        if (returned) {
            *returned = sizeof(EAXREVERBPROPERTIES);
        }
        return S_OK;
    }
    return E_NOTIMPL;
}
