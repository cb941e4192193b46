#pragma once
// A vehicle's sound effects, each made by its own scope of the vehicle script and owned
// by the vehicle:
//   EngineEffects (ENGINE-EFFECTS): the running sound from an engine profile (or up to
//     12 multisamples), the start sound, exhaust backfire pops and the turbo whistle;
//   GearboxEffects (GEARBOX-EFFECTS): the clunk of a gear change and the grind of a
//     refused change;
//   BrakeEffects (BRAKE-EFFECTS): the hiss of air brakes being released.
// Each steps once per simulation step (after the parts) and plays once per sound update
// through 3D voices (volumes 0..16383, pitches as factors of the sample's own rate).
//
// Also the vehicles' voice helper: every vehicle sound goes through PlayVehicleVoice,
// which a test may record through g_VehicleVoiceLog.
//
// Main thread only.

#include "core/Maths.h"
#include "sound/Sound3d.h"
#include "vehicle/EngineProfile.h"

#include <cstdint>
#include <vector>

class Engine;
class Gearbox;
class ScriptReader;
class VehicleMover;

// One play of a vehicle voice: what is set before Play (a negative pitch, volume,
// Doppler factor or loop time-out leaves that value; `placed` sets position, velocity
// and orientation).
struct VehicleVoiceCall {
    const Sound3d* voice = nullptr;
    bool acquired = false;
    float pitch = -1.0f;
    int32_t volume = -1;
    float doppler = -1.0f;
    float loopTimeout = -1.0f;
    bool placed = false;
    Vec3 position{0.0f, 0.0f, 0.0f};
    Vec3 velocity{0.0f, 0.0f, 0.0f};
    Vec3 forward{0.0f, 0.0f, 1.0f};
};

// The calls are appended here while it is set (tests).
extern std::vector<VehicleVoiceCall>* g_VehicleVoiceLog;
// Acquires the voice's slot and, when it gets one, applies the call and plays; false
// without a slot (a voice without a sample).
bool PlayVehicleVoice(Sound3d& voice, const VehicleVoiceCall& call);

class BrakeEffects {
public:
    BrakeEffects() { Reset(); }
    ~BrakeEffects() { releaseVoice.Release(); }
    BrakeEffects(const BrakeEffects&) = delete;
    BrakeEffects& operator=(const BrakeEffects&) = delete;

    // The scope after its keyword (the reader stands on BRAKE-EFFECTS).
    bool ReadScript(ScriptReader& reader);
    bool ReadKeyword(ScriptReader& reader);
    void Reset();
    void Step();
    void UpdateSound();
    // Where the hiss sounds: the vehicle's position moved along its forward axis by the
    // second axle's wheel-base offset.
    Vec3 ReleasePosition() const;

    VehicleMover* vehicle = nullptr;
    uint8_t airBrakes = 0;
    float airLevel = 0.0f;
    float releaseLevel = 0.0f;
    int32_t releaseVolume = 16383;
    Sound3d releaseVoice;
};

class GearboxEffects {
public:
    GearboxEffects() = default;
    ~GearboxEffects();
    GearboxEffects(const GearboxEffects&) = delete;
    GearboxEffects& operator=(const GearboxEffects&) = delete;

    bool ReadScript(ScriptReader& reader);
    bool ReadKeyword(ScriptReader& reader);
    void UpdateSound();

    Gearbox* gearbox = nullptr;
    VehicleMover* vehicle = nullptr;
    int32_t changeVolume = 0;
    float changePitch = 1.0f;
    Sound3d changeVoice;
    int32_t grindVolume = 0;
    float grindPitch = 1.0f;
    Sound3d grindVoice;
    float whine[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Sound3d whineVoice;
};

struct BackfireSound {
    float minVolume = 0.0f;
    float maxVolume = 0.0f;
    float minPitch = 100.0f;
    float maxPitch = 100.0f;
    float duration = 0.0f;
    float chance = 0.0f;
    Sound3d voice;
};

struct EngineMultisample {
    float pitchAtLower = 100.0f;
    float pitchAtUpper = 175.0f;
    float centreRpm = 0.0f;
    float upperRpm = 0.0f;
    float lowerRpm = 0.0f;
    float peakVolume = 0.0f;
    float loadWeight = 0.0f;
    Sound3d voice;
};

class EngineEffects {
public:
    static constexpr int32_t MAX_BACKFIRES = 12;
    static constexpr int32_t MAX_MULTISAMPLES = 12;
    static constexpr int32_t RPM_HISTORY = 5;

    EngineEffects() { Reset(); }
    ~EngineEffects();
    EngineEffects(const EngineEffects&) = delete;
    EngineEffects& operator=(const EngineEffects&) = delete;

    bool ReadScript(ScriptReader& reader);
    bool ReadKeyword(ScriptReader& reader);
    void Reset();
    void Step();
    // profile 1: the in-cab sound (falls back to 0 without layers).
    void UpdateSound(int32_t profile);
    void PlayStart();

    // The pieces of the sound update (public for their tests).
    // A multisample's pitch factor and volume (before the load and backfire factors) at
    // engine speed r, with the torque table's first and last rpm.
    static void MultisampleCurve(const EngineMultisample& s, float r, float tableFirst, float tableLast,
                                 float* pitch, float* volume);
    // The backfire lift value d.
    float BackfireLift(float tableLast) const;
    void UpdateBackfires(float tableLast);
    void UpdateTurbo();

    Engine* engine = nullptr;
    VehicleMover* vehicle = nullptr;
    BackfireSound backfires[MAX_BACKFIRES];
    int32_t backfireCount = 0;
    float maxBoostAtRpm = 0.0f;
    float turboLag = 1.0f;
    int16_t turboVolume = 0;
    int16_t dumpVolume = 0;
    Sound3d dumpVoice;
    Sound3d turboVoice;
    float turboBoost = 0.0f;
    float backfireTimer = 0.0f;
    EngineProfile profiles[2];
    float rpmHistory[RPM_HISTORY] = {};
    float throttleSmoothed = 0.0f;
    EngineMultisample multisamples[MAX_MULTISAMPLES];
    int32_t multisampleCount = 0;
    Sound3d startVoice;
    Sound3d nosTriggerVoice;
    Sound3d nosFireVoice;

private:
    void ReadSampleLine(ScriptReader& reader, bool second);
    void ReadProfile(ScriptReader& reader);
    void ReadBackfire(ScriptReader& reader);
    void ReadTurboDump(ScriptReader& reader);
    void ReadNosSamples(ScriptReader& reader);
    void BindLayerVoices(EngineProfile& profile);
};
