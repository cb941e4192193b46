// The sound device: creation and release, buffers, the listener distance and the ten
// settings words (the EAX half lives in SoundDeviceEax.cpp).
#include "sound/pc/SoundDevice.h"

#include "core/DebugPrint.h"
#include "shell/pc/PCSettings.h"
#include "sound/pc/EaxPresets.h"
#include "sound/pc/Sound3dSlot.h"

#include <cmath>
#include <cstring>

namespace {
// The values before a device exists; creation replaces them.
constexpr int32_t kConstructionSettings[SoundDevice::kSettingCount] = {13106, 16383, 16383, 0, 0, 50, 50, 85, 32, 0};

// Nulls the pointer after the release, so a second pass does nothing. Release relies on this,
// since the destructor calls it again after a Close.
template <class T>
void ReleaseInterface(T** p) {
    if (*p != nullptr) {
        (*p)->Release();
        *p = nullptr;
    }
}

// Picks the largest step that the hardware count covers: 40 buffers give 32, 128 give 64.
int32_t Default3dLimit(int32_t hardware) {
    for (int32_t limit : {64, 32, 16, 8}) {
        if (limit <= hardware) {
            return limit;
        }
    }
    // Reached for counts below 8. CreateDevice raises the count to at least 8, but it is 0 until
    // then, so defaults set earlier land here.
    return 8;
}
} // namespace

namespace {
SoundDevice* s_SoundDeviceInstance = nullptr;
} // namespace

SoundDevice* SoundDevice::GetInstance() {
    // Nothing locks here, so the first call has to be finished before other threads ask for the
    // instance.
    if (s_SoundDeviceInstance == nullptr) {
        s_SoundDeviceInstance = new SoundDevice;
    }
    return s_SoundDeviceInstance;
}

void SoundDevice::DestroyInstance() {
    // The destructor gives the DirectSound interfaces back. The pointer is cleared afterwards, so
    // a later GetInstance starts from a new object with construction values.
    delete s_SoundDeviceInstance;
    s_SoundDeviceInstance = nullptr;
}

SoundDevice::SoundDevice()
    : m_DeviceIndex(-1), m_Device(nullptr), m_Caps{}, m_PrimaryDescription{}, m_Window(nullptr), m_SpeakerDefault(4),
      m_SecondDeviceWord(2), m_Created(0), m_Hardware3dBuffers(0), m_Primary(nullptr), m_Listener(nullptr),
      m_EffectsVolume(0), m_Paused(0), m_PauseToggleRequest(0), m_EaxActive(0), m_EaxSupported(0),
      m_EaxProbe(nullptr), m_EaxProbe8(nullptr), m_EaxProbe3d(nullptr), m_EaxProperties(nullptr) {
    memcpy(m_Settings, kConstructionSettings, sizeof(m_Settings));
}

SoundDevice::~SoundDevice() { Release(); }

bool SoundDevice::Open(HWND window) {
    m_Window = window;
    // An existing device is kept and the stored flag returned. That includes a device left by a
    // creation that failed at a later step: Open then returns false without another try until
    // Release has cleared m_Device.
    if (m_Device == nullptr) {
        m_Created = CreateDevice(m_DeviceIndex) ? 1 : 0;
    }
    return m_Created != 0;
}

void SoundDevice::Close() {
    // Puts the fields below back to their constructor values. The settings words and the hardware
    // buffer count keep their last values until the next CreateDevice.
    Release();
    m_DeviceIndex = -1;
    m_Created = 0;
    m_Window = nullptr;
    m_SpeakerDefault = 4;
    m_SecondDeviceWord = 2;
    SetEffectsVolume(0);
}

void SoundDevice::Release() {
    // Interfaces go in reverse order of creation, with the device last because the others were
    // obtained through it. m_Created is not touched here; Close and Recreate set it themselves.
    CloseEax();
    ReleaseInterface(&m_Listener);
    ReleaseInterface(&m_Primary);
    ReleaseInterface(&m_Device);
    m_DeviceIndex = -1;
}

bool SoundDevice::Recreate() {
    // Release leaves m_Window alone, so the new device is tied to the same window. CreateDevice
    // also loads the settings again, which replaces the words held in m_Settings.
    Release();
    m_Created = CreateDevice(m_DeviceIndex) ? 1 : 0;
    return m_Created != 0;
}

// Builds device, primary buffer, capabilities, settings, listener and EAX in that order, each step
// using earlier ones. A false return can leave interfaces already made in the members; Release
// gives them back.
bool SoundDevice::CreateDevice(int32_t) {
    DirectSoundRegisterClasses();
    void* object = nullptr;
    // Both classes are asked for the same IDirectSound8 interface, so the rest of the code need
    // not know which one answered.
    if (FAILED(CoCreateInstance(CLSID_EAXDirectSound8, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound8, &object)) ||
        object == nullptr) {
        DebugPrint("DIRECT SOUND 9: FAILED TO CREATE EAX UNIFIED INSTANCE\n");
        if (FAILED(CoCreateInstance(CLSID_DirectSound8, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound8, &object)) ||
            object == nullptr) {
            DebugPrint("DIRECT SOUND 9: FAILED TO CREATE DIRECT SOUND 8 INSTANCE\n");
            return false;
        }
        DebugPrint("DIRECT SOUND 9: CREATED DIRECT SOUND 8 INSTANCE\n");
    } else {
        DebugPrint("DIRECT SOUND 9: CREATED EAX UNIFIED INSTANCE\n");
    }
    m_Device = static_cast<IDirectSound8*>(object);
    // An object made through CoCreateInstance has to be initialized before its other methods work;
    // null selects the default playback device.
    m_Device->Initialize(nullptr);
    if (FAILED(m_Device->SetCooperativeLevel(m_Window, DSSCL_PRIORITY))) {
        DebugPrint("DIRECT SOUND 9: FAILED TO SET COOPERATIVE LEVEL!!!\n");
    }
    DebugPrint("DIRECT SOUND 9: SET COOPERATIVE LEVEL\n");

    memset(&m_PrimaryDescription, 0, sizeof(m_PrimaryDescription));
    m_PrimaryDescription.dwSize = sizeof(DSBUFFERDESC);
    // The primary buffer needs 3D control for the listener query below to succeed. Its size and
    // format must stay zero, which the memset ensures.
    m_PrimaryDescription.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    if (m_Primary == nullptr) {
        if (FAILED(m_Device->CreateSoundBuffer(&m_PrimaryDescription, &m_Primary, nullptr))) {
            DebugPrint("DIRECT SOUND 9: FAILED TO CREATE SOUND BUFFER!!!\n");
        }
        DebugPrint("DIRECT SOUND 9: CREATED PRIMARY SOUND BUFFER\n");
    }
    // Creation errors above are only logged; this test is what ends the attempt.
    if (m_Primary == nullptr) {
        return false;
    }

    memset(&m_Caps, 0, sizeof(m_Caps));
    // GetCaps requires the structure size to be filled in first.
    m_Caps.dwSize = sizeof(DSCAPS);
    m_Device->GetCaps(&m_Caps);
    m_Hardware3dBuffers = static_cast<int32_t>(m_Caps.dwMaxHw3DAllBuffers);
    // A device reporting few or no hardware 3D buffers counts as 8, so a limit from 1 to 8 is
    // accepted by ApplySettings on every device.
    if (m_Hardware3dBuffers < 8) {
        m_Hardware3dBuffers = 8;
    }

    // Must follow the buffer count, which the defaults and the range check of word 8 use, and
    // precede InitEax, which reads word 4.
    LoadSettings();

    if (FAILED(m_Primary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&m_Listener))) ||
        m_Listener == nullptr) {
        DebugPrint("DIRECT SOUND 9: FAILED To Get Listener!!!\n");
        return false;
    }

    // The result is ignored on purpose of control flow: without EAX the device still opens and
    // plays plain DirectSound 3D.
    InitEax();

    // The three factors are deferred and take effect together at the commit below. A failure is
    // logged and does not fail the creation.
    if (FAILED(m_Listener->SetDistanceFactor(1.0f, DS3D_DEFERRED))) {
        DebugPrint("DIRECT SOUND 9: FAILED TO SET DISTANCE FACTOR!!!\n");
    }
    if (FAILED(m_Listener->SetDopplerFactor(1.0f, DS3D_DEFERRED))) {
        DebugPrint("DIRECT SOUND 9: FAILED TO SET DOPPLER FACTOR!!!\n");
    }
    if (FAILED(m_Listener->SetRolloffFactor(1.0f, DS3D_DEFERRED))) {
        DebugPrint("DIRECT SOUND 9: FAILED TO SET ROLLOFF FACTOR!!!\n");
    }
    if (FAILED(m_Listener->CommitDeferredSettings())) {
        DebugPrint("DIRECT SOUND 9: FAILED TO COMMIT DEFERRED SETTINGS!!!\n");
    }
    return true;
}

// The device hands out the older interface, which serves only to query the version 8 one. The
// caller owns the reference it receives.
void SoundDevice::CreateBuffer(const DSBUFFERDESC* description, IDirectSoundBuffer8** buffer) {
    *buffer = nullptr;
    IDirectSoundBuffer* first = nullptr;
    if (m_Device == nullptr || FAILED(m_Device->CreateSoundBuffer(description, &first, nullptr)) || first == nullptr) {
        DebugPrint("DIRECT SOUND 9: FAILED TO CREATE SOUND BUFFER!!!\n");
        return;
    }
    if (FAILED(first->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(buffer)))) {
        DebugPrint("DIRECT SOUND 9: FAILED TO CREATE SECONDRY SOUND BUFFER\n");
        *buffer = nullptr;
    }
    // Drops only the first reference; the queried interface holds its own and keeps the buffer
    // alive.
    first->Release();
}

// Each query depends on the one before, so a failure can leave a set with a buffer but no 3D
// interface; callers must check each pointer. The set is not cleared on entry and has to come in
// empty. The caller owns whatever references it ends up with.
void SoundDevice::Create3dBuffer(const DSBUFFERDESC* description, SoundBufferSet* set) {
    IDirectSoundBuffer* first = nullptr;
    if (m_Device == nullptr || FAILED(m_Device->CreateSoundBuffer(description, &first, nullptr)) || first == nullptr) {
        DebugPrint("DIRECT SOUND 9: FAILED TO CREATE SOUND BUFFER!!!\n");
        return;
    }
    if (FAILED(first->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&set->buffer)))) {
        DebugPrint("DIRECT SOUND 9: FAILED TO CREATE SECONDEY SOUND BUFFER 8\n");
        set->buffer = nullptr;
    }
    if (set->buffer != nullptr &&
        FAILED(set->buffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&set->buffer3d)))) {
        DebugPrint("DIRECT SOUND 9: FAILED TO CREATE SECONDRY SOUND BUFFER 3D\n");
        set->buffer3d = nullptr;
    }
    // A missing property set does not spoil the buffer: it still plays, and the EAX source calls
    // return false for it.
    if (m_EaxActive && set->buffer3d != nullptr &&
        FAILED(set->buffer3d->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&set->properties)))) {
        DebugPrint("DIRECT SOUND 9: FAILED TO CREATE EAX PROPERTY SET!!!\n");
        set->properties = nullptr;
    }
    first->Release();
}

IDirectSoundSample* SoundDevice::CreateSample(const WAVEFORMATEX& format, const void* data, uint32_t bytes) {
    IDirectSoundSample* sample = nullptr;
    // m_Created is tested as well because m_Device can be set although its creation failed later,
    // at the primary buffer or listener.
    if (m_Device == nullptr || !m_Created || FAILED(m_Device->CreateSample(&format, data, bytes, &sample))) {
        return nullptr;
    }
    return sample;
}

// Without a listener the distance is measured from the origin. With the listener there, (3, 4, 0)
// gives 5, while (0.3, 0, 0.4) measures 0.5 and is raised to 1.
float SoundDevice::GetListenerDistance(float x, float y, float z) {
    DSVECTOR at{0.0f, 0.0f, 0.0f};
    if (m_Listener != nullptr) {
        m_Listener->GetPosition(&at);
    }
    const float dx = x - at.x;
    const float dy = y - at.y;
    const float dz = z - at.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    return distance >= 1.0f ? distance : 1.0f;
}

const GUID& SoundDevice::Get3dAlgorithm() const {
    // Word 9 is range-checked only from settings version 6 on, so the default branch serves 0 and
    // any stray value.
    switch (m_Settings[SETTING_3D_ALGORITHM]) {
    case 1: return DS3DALG_HRTF_LIGHT;
    case 2: return DS3DALG_HRTF_FULL;
    default: return DS3DALG_NO_VIRTUALIZATION;
    }
}

// --- settings ----------------------------------------------------------------------------

void SoundDevice::SetDefaultSettings() {
    m_Settings[0] = 8192;  // one half of 16383, rounded
    m_Settings[1] = 14745; // nine tenths
    m_Settings[2] = 11468; // seven tenths
    m_Settings[SETTING_SPEAKER] = m_SpeakerDefault;
    m_Settings[SETTING_EAX] = 0;
    m_Settings[5] = 85;
    m_Settings[6] = 100;
    m_Settings[7] = 85;
    // Both words follow the hardware count: 64 gives limit 64 and algorithm 2, 32 gives 32 and 0.
    // Before a device exists the count 0 gives 8 and 0.
    m_Settings[SETTING_3D_LIMIT] = Default3dLimit(m_Hardware3dBuffers);
    m_Settings[SETTING_3D_ALGORITHM] = m_Hardware3dBuffers == 64 ? 2 : 0;
}

void SoundDevice::ApplySettings(const int32_t* source) {
    if (source == nullptr) {
        SetDefaultSettings();
        return;
    }
    // Works on a copy because LoadSettings passes m_Settings itself as the source. The source must
    // hold all ten words; the speaker word is not taken from it.
    int32_t words[kSettingCount];
    memcpy(words, source, sizeof(words));
    m_Settings[0] = words[0];
    m_Settings[1] = words[1];
    m_Settings[2] = words[2];
    m_Settings[SETTING_EAX] = words[SETTING_EAX];
    const uint32_t version = PCSettings::GetInstance()->GetVersion();
    // With an older settings version these words stay as they stand.
    if (version >= 4) {
        m_Settings[5] = words[5];
        m_Settings[6] = words[6];
        m_Settings[7] = words[7];
    }
    if (version >= 6) {
        // Live buffers were made under the old limit and algorithm, so they are given back before
        // either changes.
        Sound3dSlot::ReleaseAllBuffers();
        const int32_t limit = words[SETTING_3D_LIMIT];
        // With 32 hardware buffers, 12 is taken as it is, while 0 or 40 falls back to 32.
        if (limit >= 1 && limit <= m_Hardware3dBuffers) {
            m_Settings[SETTING_3D_LIMIT] = limit;
        } else {
            m_Settings[SETTING_3D_LIMIT] = Default3dLimit(m_Hardware3dBuffers);
            DebugPrint("WARNING: sound setting 8 (3D buffer limit %d) is out of range; %d is used\n", limit,
                       m_Settings[SETTING_3D_LIMIT]);
        }
        Sound3dSlot::ReleaseAllBuffers();
        const int32_t algorithm = words[SETTING_3D_ALGORITHM];
        if (algorithm >= 0 && algorithm <= 2) {
            m_Settings[SETTING_3D_ALGORITHM] = algorithm;
        } else {
            m_Settings[SETTING_3D_ALGORITHM] = m_Hardware3dBuffers == 64 ? 2 : 0;
            DebugPrint("WARNING: sound setting 9 (3D algorithm %d) is out of range; %d is used\n", algorithm,
                       m_Settings[SETTING_3D_ALGORITHM]);
        }
    }
    if (m_Settings[SETTING_EAX] == 1) {
        // m_EaxSupported is still 0 during the first load, so that opening is left to
        // CreateDevice.
        if (!m_EaxActive && m_EaxSupported) {
            InitEax();
        }
    } else if (m_EaxActive) {
        // Voices stop before their effects go away. The reverb reset has to come before CloseEax,
        // since SetEaxGlobalProperty refuses once EAX is inactive.
        Sound3dSlot::StopAll();
        EAXREVERBPROPERTIES generic = g_EaxPresets[0];
        SetEaxGlobalProperty(EAXPROPERTYID_EAX40_FXSlot0, EAXREVERB_ALLPARAMETERS, &generic, sizeof(generic));
        CloseEax();
    }
}

void SoundDevice::LoadSettings() {
    // Defaults go in first so that words missing from a short blob keep them: 20 stored bytes
    // replace words 0 to 4 only.
    SetDefaultSettings();
    uint8_t blob[kSoundBlobBytes] = {};
    uint32_t size = 0;
    PCSettings::GetInstance()->GetSoundData(blob, &size, sizeof(blob));
    if (size == 0) {
        return;
    }
    // Counts whole words and caps them at ten; 18 bytes give 4 words and the last two bytes are
    // ignored.
    const uint32_t words = size / 4 < kSettingCount ? size / 4 : kSettingCount;
    for (uint32_t i = 0; i < words; ++i) {
        int32_t value;
        memcpy(&value, blob + 4 * i, 4);
        m_Settings[i] = value;
    }
    // Runs the raw words through the version and range checks and acts on the EAX word.
    ApplySettings(m_Settings);
}

void SoundDevice::SaveSettings() {
    uint8_t blob[kSoundBlobBytes];
    // Writes the words in the order and byte layout that LoadSettings reads back.
    for (int i = 0; i < kSettingCount; ++i) {
        memcpy(blob + 4 * i, &m_Settings[i], 4);
    }
    // The blob must be handed over before PCSettings saves.
    PCSettings::GetInstance()->SetSoundData(blob, sizeof(blob));
    PCSettings::GetInstance()->SaveSettings();
}
