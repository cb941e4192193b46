// The sound device's EAX 4.0 half: probing and opening the property sets through a
// small 3D buffer, global and per-source properties with their error reports, and
// the reverb presets.
#include "sound/pc/SoundDevice.h"

#include "core/DebugPrint.h"
#include "sound/Sound.h"
#include "sound/pc/EaxPresets.h"

namespace {
// Nulling the pointer makes CloseEax repeatable, and InitEax calls it after a failure at any step,
// when only some of the pointers are set.
template <class T>
void ReleaseEaxInterface(T** p) {
    if (*p != nullptr) {
        (*p)->Release();
        *p = nullptr;
    }
}
} // namespace

// Makes a small probe buffer, walks its interfaces to the property set and queries what the driver
// supports. True means EAX is open and the probe stays alive, because the global properties go
// through it.
bool SoundDevice::InitEax() {
    if (m_Device == nullptr) {
        return false;
    }
    // The probe only carries the property set and is not played here, so 64 bytes, or 32 samples,
    // are enough. It asks for a hardware buffer, so creation fails where none is available and EAX
    // stays closed.
    WAVEFORMATEX format = Mono16Format(22050);
    DSBUFFERDESC description{};
    description.dwSize = sizeof(DSBUFFERDESC);
    description.dwFlags = DSBCAPS_CTRL3D | DSBCAPS_LOCHARDWARE;
    description.dwBufferBytes = 64;
    description.lpwfxFormat = &format;
    description.guid3DAlgorithm = GUID_NULL;
    m_EaxActive = 0;
    // Any step that fails leaves EAX closed (what was made so far is given back).
    if ((m_EaxProbe == nullptr && FAILED(m_Device->CreateSoundBuffer(&description, &m_EaxProbe, nullptr))) ||
        m_EaxProbe == nullptr ||
        FAILED(m_EaxProbe->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&m_EaxProbe8))) ||
        FAILED(m_EaxProbe8->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&m_EaxProbe3d))) ||
        FAILED(m_EaxProbe3d->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&m_EaxProperties)))) {
        CloseEax();
        return false;
    }
    // The context, all four effect slots and the source must each be readable and writable; one
    // gap leaves EAX inactive.
    if (QueryEaxSupport(m_EaxProperties, EAXPROPERTYID_EAX40_Context, EAXCONTEXT_ALLPARAMETERS) &&
        QueryEaxSupport(m_EaxProperties, EAXPROPERTYID_EAX40_FXSlot0, EAXFXSLOT_ALLPARAMETERS) &&
        QueryEaxSupport(m_EaxProperties, EAXPROPERTYID_EAX40_FXSlot1, EAXFXSLOT_ALLPARAMETERS) &&
        QueryEaxSupport(m_EaxProperties, EAXPROPERTYID_EAX40_FXSlot2, EAXFXSLOT_ALLPARAMETERS) &&
        QueryEaxSupport(m_EaxProperties, EAXPROPERTYID_EAX40_FXSlot3, EAXFXSLOT_ALLPARAMETERS) &&
        QueryEaxSupport(m_EaxProperties, EAXPROPERTYID_EAX40_Source, EAXSOURCE_ALLPARAMETERS)) {
        // Active describes the present state and CloseEax clears it. Supported outlasts a close,
        // which lets ApplySettings open EAX later when word 4 becomes 1.
        m_EaxActive = 1;
        m_EaxSupported = 1;
    }
    // With the setting off the probe has still recorded the support; everything is then closed
    // again.
    if (m_EaxActive && m_Settings[SETTING_EAX] != 0) {
        DebugPrint("DIRECT SOUND 9: EAX 4.0 Initialized \n");
        return true;
    }
    CloseEax();
    return false;
}

// Releases in reverse order of the queries in InitEax. It may be called when nothing is open; only
// the log line then appears.
void SoundDevice::CloseEax() {
    ReleaseEaxInterface(&m_EaxProperties);
    ReleaseEaxInterface(&m_EaxProbe3d);
    ReleaseEaxInterface(&m_EaxProbe8);
    ReleaseEaxInterface(&m_EaxProbe);
    m_EaxActive = 0;
    DebugPrint("DIRECT SOUND 9: EAX 4.0 Closed \n");
}

bool SoundDevice::QueryEaxSupport(IKsPropertySet* properties, const GUID& set, ULONG id) {
    ULONG support = 0;
    if (properties == nullptr || FAILED(properties->QuerySupport(set, id, &support))) {
        return false;
    }
    // Both bits are required: a set that can only be read gives 1 against a mask of 3 and is
    // refused.
    const ULONG both = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
    return (support & both) == both;
}

// Reads the context's last error through the probe's property set, for source failures too. It
// should run straight after the failed call, before another EAX call can change that error.
// zeroText is printed when the context reports no error.
void SoundDevice::LogEaxError(const char* first, const char* zeroText) {
    DebugPrint("%s", first);
    int32_t error = 0;
    ULONG returned = 0;
    if (m_EaxProperties == nullptr ||
        FAILED(m_EaxProperties->Get(EAXPROPERTYID_EAX40_Context, EAXCONTEXT_LASTERROR, nullptr, 0, &error,
                                    sizeof(error), &returned))) {
        DebugPrint("EAX 4 : FAILED TO GET GLOBAL PROPERTY!!!\n");
        return;
    }
    switch (error) {
    case EAXERR_INVALID_OPERATION: DebugPrint("EAX ERROR : THE SLOT IS ALREADY LOCKED !!! \n"); break;
    case 0: DebugPrint("%s", zeroText); break;
    case EAXERR_NO_EFFECT_LOADED: DebugPrint("EAX 4 : NO EFFECT LOADED !!! \n"); break;
    case EAXERR_INVALID_VALUE: DebugPrint("EAX 4 : OUT OF RANGE VALUE !!! \n"); break;
    default: DebugPrint("EAX 4 : UNKNOWN ERROR !!! \n"); break;
    }
}

// Returns false without a log line while EAX is closed, so callers need not check first. Only a
// Set that the driver rejects is reported.
bool SoundDevice::SetEaxGlobalProperty(const GUID& set, ULONG id, void* data, ULONG size) {
    if (!m_EaxActive || m_EaxProperties == nullptr) {
        return false;
    }
    if (SUCCEEDED(m_EaxProperties->Set(set, id, nullptr, 0, data, size))) {
        return true;
    }
    LogEaxError("EAX 4 : FAILED TO SET GLOBAL PROPERTY!!!\n", "EAX 4 : SET FAILED !!! \n");
    return false;
}

bool SoundDevice::GetEaxGlobalProperty(const GUID& set, ULONG id, void* data, ULONG size) {
    if (!m_EaxActive || m_EaxProperties == nullptr) {
        return false;
    }
    ULONG returned = 0;
    // The caller's data is meaningful only when this returns true.
    if (SUCCEEDED(m_EaxProperties->Get(set, id, nullptr, 0, data, size, &returned))) {
        return true;
    }
    DebugPrint("EAX 4 : FAILED TO GET GLOBAL PROPERTY!!!\n");
    return false;
}

bool SoundDevice::SetEaxSourceProperty(const SoundBufferSet& buffers, const GUID& set, ULONG id, void* data,
                                       ULONG size) {
    // The set is null for buffers that Create3dBuffer made while EAX was inactive. Such buffers
    // are skipped until they are made again with EAX open.
    if (!m_EaxActive || buffers.properties == nullptr) {
        return false;
    }
    if (SUCCEEDED(buffers.properties->Set(set, id, nullptr, 0, data, size))) {
        return true;
    }
    // The cause comes from the probe's context, not from this buffer's own property set.
    LogEaxError("EAX 4 : FAILED TO SET SOURCE PROPERTY!!!\n", "EAX 4 : SET FAILED IS IT A SOFTWARE BUFFER !!! \n");
    return false;
}

bool SoundDevice::GetEaxSourceProperty(const SoundBufferSet& buffers, const GUID& set, ULONG id, void* data,
                                       ULONG size) {
    // Same conditions as for setting: EAX open and a buffer that carries a property set.
    if (!m_EaxActive || buffers.properties == nullptr) {
        return false;
    }
    ULONG returned = 0;
    if (SUCCEEDED(buffers.properties->Get(set, id, nullptr, 0, data, size, &returned))) {
        return true;
    }
    DebugPrint("EAX4 : FAILED TO GET SOURCE PROPERTY!!!\n");
    return false;
}

void Sound::SetEnvironment(int preset) {
    // Logged before the range check, so refused numbers show up too.
    DebugPrint("EAX : Environment Change %d \n", preset);
    if (preset < 0 || preset >= kEaxPresetCount) {
        return;
    }
    // Set takes a non-const pointer, so it gets a local copy and the preset table stays untouched.
    EAXREVERBPROPERTIES reverb = g_EaxPresets[preset];
    // Loads the reverb into effect slot 0. With EAX closed this does nothing, and the preset is
    // not stored here, so it has to be set again after EAX opens.
    SoundDevice::GetInstance()->SetEaxGlobalProperty(EAXPROPERTYID_EAX40_FXSlot0, EAXREVERB_ALLPARAMETERS, &reverb,
                                                     sizeof(reverb));
}
