#pragma once
// The EAX 4.0 property sets reached through IKsPropertySet (dsound.h). Here they are
// backed by OpenAL's EFX: the first effect slot holds an EAX reverb, fed by every 3D
// buffer while a property set is open. The ids of the property sets are ours.

#include "platform/com/Com.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>

extern const GUID EAXPROPERTYID_EAX40_Context;
extern const GUID EAXPROPERTYID_EAX40_FXSlot0;
extern const GUID EAXPROPERTYID_EAX40_FXSlot1;
extern const GUID EAXPROPERTYID_EAX40_FXSlot2;
extern const GUID EAXPROPERTYID_EAX40_FXSlot3;
extern const GUID EAXPROPERTYID_EAX40_Source;

// Context properties.
constexpr ULONG EAXCONTEXT_ALLPARAMETERS = 1;
constexpr ULONG EAXCONTEXT_LASTERROR = 6;
// Effect slot properties: all slot parameters, and the reverb's parameters of slot 0.
constexpr ULONG EAXFXSLOT_ALLPARAMETERS = 0x10001;
constexpr ULONG EAXREVERB_ALLPARAMETERS = 1;
// Source properties.
constexpr ULONG EAXSOURCE_ALLPARAMETERS = 1;

// The context's last error word.
constexpr int32_t EAX_OK = 0;
constexpr int32_t EAXERR_INVALID_OPERATION = -1;
constexpr int32_t EAXERR_INVALID_VALUE = -2;
constexpr int32_t EAXERR_NO_EFFECT_LOADED = -3;

constexpr uint32_t EAXREVERBFLAGS_DECAYHFLIMIT = 0x20;
constexpr uint32_t EAX_ENVIRONMENT_GENERIC = 0;
constexpr uint32_t EAX_ENVIRONMENT_UNDEFINED = 26;

struct EAXVECTOR {
    float x;
    float y;
    float z;
};

// The reverb block: 28 words, 112 bytes. Levels in hundredths of a decibel, times in
// seconds, frequencies in hertz.
struct EAXREVERBPROPERTIES {
    uint32_t ulEnvironment;
    float flEnvironmentSize;
    float flEnvironmentDiffusion;
    int32_t lRoom;
    int32_t lRoomHF;
    int32_t lRoomLF;
    float flDecayTime;
    float flDecayHFRatio;
    float flDecayLFRatio;
    int32_t lReflections;
    float flReflectionsDelay;
    EAXVECTOR vReflectionsPan;
    int32_t lReverb;
    float flReverbDelay;
    EAXVECTOR vReverbPan;
    float flEchoTime;
    float flEchoDepth;
    float flModulationTime;
    float flModulationDepth;
    float flAirAbsorptionHF;
    float flHFReference;
    float flLFReference;
    float flRoomRolloffFactor;
    uint32_t ulFlags;
};
static_assert(sizeof(EAXREVERBPROPERTIES) == 112, "the EAX reverb block is 112 bytes");
