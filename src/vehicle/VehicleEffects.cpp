// The vehicle's engine, gearbox and brake sound effects: their scopes, their per-step
// state and their sound updates.

#include "vehicle/VehicleEffects.h"

#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "sound/SampleArchive.h"
#include "vehicle/Axle.h"
#include "vehicle/Engine.h"
#include "vehicle/Gearbox.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"

#include <cmath>

namespace {

// A sample argument: SHARED name, or a name in the vehicle's own sample archive.
void ReadVoice(ScriptReader& reader, Sound3d& voice, VehicleMover* vehicle) {
    // Both archives may be null here, because an effect can be read with no vehicle set.
    voice.ReadSample(&reader, vehicle ? vehicle->m_SampleArchive : nullptr,
                     vehicle ? vehicle->GetSharedSampleArchive() : nullptr);
}

// The scope's opening: "{" (true). Without it the scope is reported and skipped up to
// its "}" (false).
bool OpenScope(ScriptReader& reader, const char* what) {
    // On failure the token that stood in place of the brace is already consumed. If it was "}",
    // the scope is already over, so nothing more is skipped; skipping there would eat into the
    // enclosing scope.
    reader.NextToken();
    if (reader.TokenIs("{")) return true;
    DebugPrint("VEH-ERROR: %s: expected \"{\", got %s; the scope is skipped\n", what, reader.GetToken());
    reader.Error("Expected openscope.");
    if (reader.HasToken() && !reader.TokenIs("}")) reader.SkipScope(0);
    return false;
}

// Reads a scope's words with the keyword reader up to "}". An unknown word is reported
// and the rest of the scope skipped, so that none of its words reach the vehicle's
// reader.
template <class Effects>
bool ReadEffectsScope(ScriptReader& reader, Effects& effects, const char* what, const char* unknown) {
    // A true result means the closing "}" was reached. A missing opening, the end of the script or
    // an unknown word each give false, and what was read before that stays in the effects.
    if (!OpenScope(reader, what)) return false;
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("Error: the script ends whilst reading %s\n", what);
            return false;
        }
        if (reader.TokenIs("}")) return true;
        if (reader.TokenIs("{")) continue;
        // ReadKeyword must consume all of its keyword's arguments, since the next token is taken
        // as a new keyword. It returns false only for a word it does not know, and the report
        // below still needs that word as the current token.
        if (effects.ReadKeyword(reader)) continue;
        DebugPrint("Error: Unrecognised token in script whilst reading %s (%s)\n", what, reader.GetToken());
        reader.Error(unknown);
        reader.SkipScope(0);
        return false;
    }
}

// Elements 8 to 10 of the matrix are the vehicle's forward axis, the same ones the drive step uses
// to tell rolling backwards from rolling forwards.
Vec3 EffectsForward(const VehicleMover* v) {
    const Matrix4& m = v->GetMatrix();
    return Vec3{m.m[8], m.m[9], m.m[10]};
}

} // namespace

// ---- Brake effects ---------------------------------------------------------------------------

bool BrakeEffects::ReadScript(ScriptReader& reader) {
    return ReadEffectsScope(reader, *this, "brake effects", "Unknown command: in BrakeEffects scope.\n");
}

bool BrakeEffects::ReadKeyword(ScriptReader& reader) {
    if (reader.TokenIs("AIR-BRAKES")) {
        airBrakes = 1;
        return true;
    }
    if (reader.TokenIs("AIR-RELEASE-SAMPLE")) {
        ReadVoice(reader, releaseVoice, vehicle);
        return true;
    }
    return false;
}

// Clears only the running state; the air brake switch and the sample come from the script and
// stay.
void BrakeEffects::Reset() {
    airLevel = 0.0f;
    releaseLevel = 0.0f;
    releaseVolume = 16383;
}

// The air escapes at the second axle, found by moving from the vehicle's position along its
// forward axis by the axle's offset. With fewer than two axles the vehicle's own position is used.
// The vehicle must be set, which both callers check first.
Vec3 BrakeEffects::ReleasePosition() const {
    Vec3 at = vehicle->GetPosition();
    if (vehicle->m_AxleCount > 1 && vehicle->m_Axles[1]) at += EffectsForward(vehicle) * vehicle->m_Axles[1]->m_WheelBaseOffset;
    return at;
}

// Braking on the move charges the air level towards 100, and letting go of the pedal bleeds it
// off, which is what UpdateSound makes audible. The rates are for each step and are not scaled by
// the step's length.
void BrakeEffects::Step() {
    if (vehicle == nullptr || !airBrakes) return;
    const float b = vehicle->m_Brake;
    const float v = vehicle->m_Speed;
    if (b > 0.05f) {
        // The factor falls from 1 at standstill to 0.97 at speed 1 and above, so braking while
        // stopped adds no air. At full brake and speed, m is 0.97 and the gap to 100 shrinks by 3
        // percent a step: 0 becomes 3, then 5.91. Half brake gives m = 0.985.
        const float k = v < 1.0f ? 1.0f + v * -0.029999971f : 0.97f;
        const float m = (k - 1.0f) * b + 1.0f;
        releaseLevel = 0.0f;
        airLevel = 100.0f - (100.0f - airLevel) * m;
    } else {
        // The release level is taken before the air level decays: 50 gives a release of 0.5 and
        // leaves 48.5. Once the level is below 10 it drops straight to 0, which ends the tail
        // instead of letting it fade forever.
        releaseLevel = airLevel > 10.0f ? airLevel * 0.01f : 0.0f;
        airLevel = airLevel >= 10.0f ? airLevel * 0.97f : 0.0f;
    }
    if (airLevel > 100.0f) airLevel = 100.0f;
    releaseVoice.SetPosition(ReleasePosition());
    releaseVoice.SetVelocity(vehicle->m_LinearVelocity);
}

void BrakeEffects::UpdateSound() {
    // Step leaves the release level either at 0 or above 0.1, so the sound runs from letting go of
    // the brake until the air level has bled down to 10. The volume follows the level, so 0.5
    // plays at half of releaseVolume.
    if (vehicle == nullptr || !airBrakes || releaseLevel <= 0.1f) return;
    VehicleVoiceCall call = vehicle->VoiceCallHere(-1.0f, TruncToInt(static_cast<float>(releaseVolume) * releaseLevel));
    call.position = ReleasePosition();
    PlayVehicleVoice(releaseVoice, call);
}

// ---- Gearbox effects --------------------------------------------------------------------------

GearboxEffects::~GearboxEffects() {
    changeVoice.Release();
    grindVoice.Release();
    whineVoice.Release();
}

bool GearboxEffects::ReadScript(ScriptReader& reader) {
    return ReadEffectsScope(reader, *this, "gearbox effects", "Unknown command: in GearboxEffects scope.\n");
}

// Each sample keyword takes the sample first and then its numbers, in the order read here. A
// repeated keyword is only reported: its values still replace the earlier ones. The first number
// doubles as the "already read" mark, so a sample given with 0 there is not noticed as a
// duplicate.
bool GearboxEffects::ReadKeyword(ScriptReader& reader) {
    if (reader.TokenIs("CHANGE-SAMPLE")) {
        if (changeVolume != 0) DebugPrint("GearboxEffects in Gearbox: Gear change sound already exists!!!\n");
        ReadVoice(reader, changeVoice, vehicle);
        changeVolume = TruncToInt(reader.ReadFloat());
        changePitch = reader.ReadFloat();
        return true;
    }
    if (reader.TokenIs("GRIND-SAMPLE")) {
        if (grindVolume != 0) DebugPrint("Error in GearboxEffects: Gear grind sound already exists!!!\n");
        ReadVoice(reader, grindVoice, vehicle);
        grindVolume = TruncToInt(reader.ReadFloat());
        grindPitch = reader.ReadFloat();
        return true;
    }
    if (reader.TokenIs("WHINE-SAMPLE")) {
        if (whine[0] != 0.0f) DebugPrint("Error in GearboxEffects: Whine sound already exists!!!\n");
        ReadVoice(reader, whineVoice, vehicle);
        whine[0] = reader.ReadFloat();
        // Cut to a whole number but stored as a float beside the other whine values.
        whine[1] = static_cast<float>(TruncToInt(reader.ReadFloat()));
        whine[2] = reader.ReadFloat();
        whine[3] = reader.ReadFloat();
        return true;
    }
    return false;
}

void GearboxEffects::UpdateSound() {
    if (gearbox == nullptr || vehicle == nullptr) return;
    // A gear change is an event the gearbox leaves in m_ChangeState. It is picked up here once the
    // progress is not negative; until then the state is left for a later update.
    if (gearbox->m_ChangeProgress >= 0.0f && gearbox->m_ChangeState != Gearbox::CHANGE_NONE) {
        if (gearbox->m_ChangeState == Gearbox::CHANGE_REFUSED) {
            // A volume of 0 means the script gave no such sample, so nothing is played.
            if (grindVolume >= 1) {
                VehicleVoiceCall call;
                call.volume = grindVolume & 0xFFFF;
                call.pitch = grindPitch;
                PlayVehicleVoice(grindVoice, call);
            }
        } else if (changeVolume >= 1) {
            PlayVehicleVoice(changeVoice, vehicle->VoiceCallHere(changePitch, changeVolume & 0xFFFF));
        }
        // Clearing the state makes each change sound once. It is cleared even when no sample was
        // played, so an old event cannot sound later.
        gearbox->m_ChangeState = Gearbox::CHANGE_NONE;
    }
    const Vec3 at = vehicle->GetPosition();
    // This runs on every update, not just on a change, so that a sound already playing moves with
    // the vehicle. Voices without a volume are left alone.
    for (Sound3d* voice : {grindVolume > 0 ? &grindVoice : nullptr, changeVolume > 0 ? &changeVoice : nullptr}) {
        if (voice == nullptr) continue;
        voice->SetPosition(at);
        voice->SetVelocity(vehicle->m_LinearVelocity);
        voice->SetOrientation(EffectsForward(vehicle));
    }
}

// ---- Engine effects ----------------------------------------------------------------------------

EngineEffects::~EngineEffects() {
    for (BackfireSound& b : backfires) b.voice.Release();
    for (EngineMultisample& m : multisamples) m.voice.Release();
    dumpVoice.Release();
    turboVoice.Release();
    startVoice.Release();
    nosTriggerVoice.Release();
    nosFireVoice.Release();
}

bool EngineEffects::ReadScript(ScriptReader& reader) {
    return ReadEffectsScope(reader, *this, "engine effects", "Unknown command: in EngineEffects scope.\n");
}

// Reads one engine sample in either of two forms. SAMPLE gives a width around the centre speed;
// SAMPLE2 (second) gives both limits and the pitch at each. Both forms end in the load weight.
void EngineEffects::ReadSampleLine(ScriptReader& reader, bool second) {
    EngineMultisample dropped;
    const bool kept = multisampleCount < MAX_MULTISAMPLES;
    if (!kept) DebugPrint("Error in Engine: Too many multisamples in engine script!!!\n");
    // When the table is full the line is still read in full, into a local that is thrown away, so
    // that the reader stands at the next keyword afterwards.
    EngineMultisample& s = kept ? multisamples[multisampleCount] : dropped;
    ReadVoice(reader, s.voice, vehicle);
    s.peakVolume = reader.ReadFloat();
    s.centreRpm = reader.ReadFloat();
    if (second) {
        s.lowerRpm = reader.ReadFloat();
        s.upperRpm = reader.ReadFloat();
        s.pitchAtLower = reader.ReadFloat();
        s.pitchAtUpper = reader.ReadFloat();
        // A limit of 0 is stored as the centre speed, which marks that side as open: UpdateSound
        // does not cut the sample off there and MultisampleCurve holds it at peak volume.
        if (s.lowerRpm == 0.0f) s.lowerRpm = s.centreRpm;
        if (s.upperRpm == 0.0f) s.upperRpm = s.centreRpm;
    } else {
        const float width = reader.ReadFloat();
        // These two numbers are part of the SAMPLE form but unused; they must still be read, or
        // the load weight would be taken from the wrong place.
        reader.ReadFloat();
        reader.ReadFloat();
        s.upperRpm = s.centreRpm + width;
        // Kept as the sound has always been tuned: the low side reaches down to minus
        // the width, not the centre minus the width.
        s.lowerRpm = s.centreRpm - s.upperRpm;
        // Pitches are in percent; MultisampleCurve scales them by 0.01.
        s.pitchAtLower = 100.0f;
        s.pitchAtUpper = 175.0f;
    }
    s.loadWeight = reader.ReadFloat();
    if (kept) {
        ++multisampleCount;
    } else {
        s.voice.Release();
    }
}

void EngineEffects::BindLayerVoices(EngineProfile& profile) {
    SampleArchive* shared = vehicle ? vehicle->GetSharedSampleArchive() : nullptr;
    SampleArchive* local = vehicle ? vehicle->m_SampleArchive : nullptr;
    for (int32_t i = 0; i < profile.layerCount; ++i) {
        EngineProfileLayer& layer = profile.layers[i];
        // The shared archive is tried first, then the vehicle's own. A layer found in neither is
        // reported but stays in the profile.
        if (shared && layer.voice.SetSample(shared, layer.name, false)) continue;
        if (local && layer.voice.SetSample(local, layer.name, false)) continue;
        DebugPrint("!!!!!!!! Can't find sample %s\n", layer.name);
    }
}

void EngineEffects::ReadProfile(ScriptReader& reader) {
    // The first profile fills slot 0. Once that has layers, each further one goes to slot 1, so a
    // third replaces the second.
    EngineProfile& target = profiles[0].layerCount > 0 ? profiles[1] : profiles[0];
    // The old voices are released before loading, and the new ones are bound after it, since
    // binding looks samples up by the loaded layer names.
    for (EngineProfileLayer& layer : target.layers) layer.voice.Release();
    target.Load(&reader, nullptr);
    BindLayerVoices(target);
}

void EngineEffects::ReadBackfire(ScriptReader& reader) {
    BackfireSound dropped;
    const bool kept = backfireCount < MAX_BACKFIRES;
    if (!kept) DebugPrint("Error in Engine: Too many multisamples in exhaust pop script!!!\n");
    // As with engine samples, a line beyond the limit is read into a local and dropped to keep the
    // reader in step.
    BackfireSound& b = kept ? backfires[backfireCount] : dropped;
    ReadVoice(reader, b.voice, vehicle);
    b.minVolume = reader.ReadFloat();
    b.maxVolume = reader.ReadFloat();
    b.minPitch = reader.ReadFloat();
    b.maxPitch = reader.ReadFloat();
    b.duration = reader.ReadFloat();
    b.chance = reader.ReadFloat();
    if (kept) {
        ++backfireCount;
    } else {
        b.voice.Release();
    }
}

// Unlike the other scopes, a missing "{" does not skip anything: the token is put back and read as
// the first keyword. An unknown word is reported and reading goes on with the next word, so its
// arguments are reported one by one too.
void EngineEffects::ReadTurboDump(ScriptReader& reader) {
    reader.NextToken();
    if (!reader.TokenIs("{")) {
        DebugPrint("EXPECTED OPENSCOPE HALTING\n");
        if (!reader.HasToken()) return;
        reader.UngetToken();
    }
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            DebugPrint("UNEXPECTED EOF FOUND\n");
            return;
        }
        if (reader.TokenIs("}")) return;
        if (reader.TokenIs("TURBO-SAMPLE")) {
            ReadVoice(reader, turboVoice, vehicle);
            turboVolume = static_cast<int16_t>(reader.ReadInt());
        } else if (reader.TokenIs("DUMPVALVE-SAMPLE")) {
            ReadVoice(reader, dumpVoice, vehicle);
            dumpVolume = static_cast<int16_t>(reader.ReadInt());
        } else if (reader.TokenIs("TURBO-LAG")) {
            turboLag = reader.ReadFloat();
        } else if (reader.TokenIs("MAX-BOOST-AT-RPM")) {
            maxBoostAtRpm = static_cast<float>(reader.ReadInt());
        } else {
            DebugPrint("UNKNOWN COMMAND %s\n", reader.GetToken());
        }
    }
}

void EngineEffects::ReadNosSamples(ScriptReader& reader) {
    if (!OpenScope(reader, "NOS-SAMPLES")) return;
    for (;;) {
        reader.NextToken();
        // The end of the script closes this scope quietly, just as "}" does.
        if (!reader.HasToken() || reader.TokenIs("}")) return;
        if (reader.TokenIs("NOS-TRIGGER")) {
            ReadVoice(reader, nosTriggerVoice, vehicle);
        } else if (reader.TokenIs("NOS-FIRE")) {
            ReadVoice(reader, nosFireVoice, vehicle);
        } else {
            DebugPrint("Unknown command: %s in NOS Sound Scope\n", reader.GetToken());
            reader.Error("Unknown command: in NOS Sound Scope\n");
        }
    }
}

bool EngineEffects::ReadKeyword(ScriptReader& reader) {
    if (reader.TokenIs("SAMPLE")) {
        ReadSampleLine(reader, false);
    } else if (reader.TokenIs("SAMPLE2")) {
        ReadSampleLine(reader, true);
    } else if (reader.TokenIs("EngineProfile")) {
        ReadProfile(reader);
    } else if (reader.TokenIs("BACKFIRE")) {
        ReadBackfire(reader);
    } else if (reader.TokenIs("TURBO-DUMP")) {
        ReadTurboDump(reader);
    } else if (reader.TokenIs("NOS-SAMPLES")) {
        ReadNosSamples(reader);
    } else if (reader.TokenIs("STARTSAMPLE")) {
        ReadVoice(reader, startVoice, vehicle);
    } else if (reader.TokenIs("DAMAGED-PARTICLE") || reader.TokenIs("DEAD-PARTICLE") ||
               reader.TokenIs("EXHAUST-SMOKE") || reader.TokenIs("EXHAUST-BACKFIRE") ||
               reader.TokenIs("EXHAUST-NOS-BACKFIRE")) {
        // These keywords take one name, which is consumed and dropped so that it is not mistaken
        // for a keyword.
        reader.NextToken();
    } else if (!reader.TokenIs("EXHAUST")) {
        return false;
    }
    return true;
}

// Only the running state is cleared; the samples and profiles read from the script stay.
void EngineEffects::Reset() {
    turboBoost = 0.0f;
    throttleSmoothed = 0.0f;
    backfireTimer = 0.0f;
    for (float& r : rpmHistory) r = 0.0f;
}

void EngineEffects::Step() {
    // UpdateSound returns early at zero engine speed and so cannot bring the smoothed throttle
    // down; without this a restarted engine would begin with the old value.
    if (engine && engine->m_Rpm == 0.0f) throttleSmoothed = 0.0f;
}

void EngineEffects::PlayStart() {
    if (vehicle == nullptr) return;
    VehicleVoiceCall call;
    call.volume = 16383;
    call.loopTimeout = 3.0f;
    call.placed = true;
    call.position = vehicle->GetPosition();
    call.velocity = vehicle->m_LinearVelocity;
    call.forward = EffectsForward(vehicle);
    PlayVehicleVoice(startVoice, call);
}

// Pitch runs in a straight line between the two limits, and volume is a tent: zero at each limit,
// peak at the centre. With limits 1000 and 3000, centre 2000 and both pitches 100, a speed of 1500
// gives pitch 0.75 and half the peak. The caller must drop speeds outside closed limits, where the
// volume would go negative.
void EngineEffects::MultisampleCurve(const EngineMultisample& s, float r, float tableFirst, float tableLast,
                                     float* pitch, float* volume) {
    // An open side has no limit of its own, so the pitch line ends at the torque table's first or
    // last speed instead.
    const float a = s.lowerRpm == s.centreRpm ? tableFirst : s.lowerRpm;
    const float b = s.upperRpm == s.centreRpm ? tableLast : s.upperRpm;
    const float c = s.centreRpm;
    // A curve without width or centre plays at its lower pitch.
    if (b == a || c == 0.0f) {
        *pitch = s.pitchAtLower * 0.01f;
    } else {
        const float p = a * s.pitchAtLower / c;
        *pitch = (p + (r - a) / (b - a) * (b * s.pitchAtUpper / c - p)) * 0.01f;
    }
    if (r < c) {
        *volume = s.lowerRpm == c ? s.peakVolume : s.peakVolume * (r - s.lowerRpm) / (c - s.lowerRpm);
    } else {
        *volume = s.upperRpm == c ? s.peakVolume : s.peakVolume * (s.upperRpm - r) / (s.upperRpm - c);
    }
}

// Measures how far the throttle has dropped below 0.85 of its smoothed value. Letting go from a
// smoothed 1 gives 0.85, while holding full throttle gives -0.15. A gear change scales the
// throttle down by its progress, so it can count as a lift with the pedal still down.
float EngineEffects::BackfireLift(float tableLast) const {
    const float x = 0.85f * throttleSmoothed;
    const float t = engine ? engine->m_ThrottleValue : 0.0f;
    const float rpm = engine ? engine->m_Rpm : 0.0f;
    if (rpm <= tableLast) {
        const Gearbox* gearbox = vehicle ? static_cast<const Gearbox*>(vehicle->m_Gearbox) : nullptr;
        return gearbox ? x - (1.0f - gearbox->m_ChangeProgress) * t : x - t;
    }
    return engine && engine->m_LimiterOn ? x - 1.1f * x : x - 0.85f * x;
}

void EngineEffects::UpdateBackfires(float tableLast) {
    const float dt = g_StepTime;
    for (int32_t i = 0; i < backfireCount; ++i) {
        BackfireSound& b = backfires[i];
        const float d = BackfireLift(tableLast);
        bool fire = false;
        // The timer is shared by all backfire sounds, so one that has fired holds the others back
        // until it runs out. The chance shrinks with the smoothed throttle: a chance of 0.5 at a
        // smoothed 0.6 fires on 0.3 of the tries.
        if (d > 0.35f && backfireTimer == 0.0f) fire = RandNum::RandUnit(0) < b.chance * throttleSmoothed;
        if (!fire) {
            // Stopping at exactly 0 matters, because the firing test above compares the timer with
            // 0.
            backfireTimer = backfireTimer > dt ? backfireTimer - dt : 0.0f;
            continue;
        }
        const float r2 = RandNum::RandUnit(0);
        // One random number feeds both volume and pitch, so louder pops tend to be higher as well.
        // The lift counts for 15 percent of the volume and 45 percent of the pitch: with 0.5 drawn
        // and a lift of 0.6 they stand at 0.515 and 0.545 of their ranges.
        const float volume = b.minVolume + (b.maxVolume - b.minVolume) * (0.85f * r2 + 0.15f * d);
        const float pitch = b.minPitch + (b.maxPitch - b.minPitch) * (0.55f * r2 + 0.45f * d);
        Vec3 at = vehicle ? vehicle->GetPosition() : Vec3{0.0f, 0.0f, 0.0f};
        // The pop is placed at a wheel of the last axle, the first or the last one by an even
        // draw. Without such a wheel it stays at the vehicle's position.
        Axle* last = vehicle && vehicle->m_AxleCount > 0 ? vehicle->m_Axles[vehicle->m_AxleCount - 1] : nullptr;
        if (last && last->m_WheelCount > 0) {
            Wheel* wheel = last->m_Wheels[0];
            if (last->m_WheelCount > 1 && RandNum::RandUnit(0) >= 0.5f) wheel = last->m_Wheels[last->m_WheelCount - 1];
            if (wheel) at = wheel->GetPosition();
        }
        if (vehicle) {
            VehicleVoiceCall call = vehicle->VoiceCallHere(pitch * 0.01f, TruncToInt(volume));
            call.position = at;
            PlayVehicleVoice(b.voice, call);
        }
        backfireTimer = b.duration - dt;
    }
}

void EngineEffects::UpdateTurbo() {
    // A lag of 0 means no turbo was scripted, and it would also divide by zero below.
    if (!(turboLag > 0.0f) || engine == nullptr) return;
    const float dt = g_StepTime;
    const Gearbox* gearbox = vehicle ? static_cast<const Gearbox*>(vehicle->m_Gearbox) : nullptr;
    const float g = gearbox ? gearbox->m_ChangeProgress : 0.0f;
    const float s = (turboLag - dt) / turboLag;
    // The boost closes dt / turboLag of its gap to the throttle on each update. With a lag of 0.5
    // and a step of 0.01, s is 0.98, so full throttle lifts the boost from 0 to 0.02. A gear
    // change pulls the target towards 0.
    turboBoost = (1.0f - g) * (1.0f - s) * engine->m_ThrottleValue + s * turboBoost;
    if (turboBoost > 0.0f && engine->m_Rpm > 2800.0f && vehicle) {
        float f = maxBoostAtRpm != 0.0f ? engine->m_Rpm / maxBoostAtRpm : 1.0f;
        if (f > 1.0f) f = 1.0f;
        // Squaring keeps the whistle quiet until both boost and speed are high: boost 0.8 at half
        // of maxBoostAtRpm gives 0.64 * 0.25 = 0.16, and a pitch of 1.08.
        const float level = turboBoost * turboBoost * f * f;
        float volume = static_cast<float>(turboVolume) * level;
        if (volume >= 16383.0f) volume = 16383.0f;
        PlayVehicleVoice(turboVoice, vehicle->VoiceCallHere(1.0f + 0.5f * level, TruncToInt(volume)));
    } else {
        turboVoice.SetVolume(0);
    }
}

// A stopped engine plays nothing and leaves the history, backfire timer and boost untouched.
// Otherwise a profile with layers replaces the single samples, then come backfires and turbo, and
// the smoothed throttle moves last.
void EngineEffects::UpdateSound(int32_t profile) {
    if (engine == nullptr || vehicle == nullptr || engine->m_Rpm == 0.0f) return;
    for (int32_t i = 0; i + 1 < RPM_HISTORY; ++i) rpmHistory[i] = rpmHistory[i + 1];
    rpmHistory[RPM_HISTORY - 1] = engine->m_Rpm;
    float sum = 0.0f;
    for (float r : rpmHistory) sum += r;
    // Without a torque curve the sound runs over the engine's own speed.
    const bool noTable = engine->m_TorqueTable.IsEmpty();
    const float tableFirst = noTable ? 0.0f : engine->m_TorqueTable.FirstX();
    const float tableLast = noTable ? engine->m_Rpm : engine->m_TorqueTable.LastX();
    // The speed is averaged over the history to smooth the sound; 0.2 gives the mean only for five
    // entries, so it must change together with RPM_HISTORY. After Reset the zeros pull the mean
    // down at first, and the next line lifts it to the table's start.
    float r = sum * 0.2f;
    if (r < tableFirst) r = tableFirst;
    EngineProfile* chosen = &profiles[profile == 1 ? 1 : 0];
    // Profile 1 without layers falls back to profile 0; if that is empty too, the single samples
    // play.
    if (profile == 1 && chosen->layerCount == 0) chosen = &profiles[0];
    const Vec3 ahead = vehicle->GetPosition() + EffectsForward(vehicle);
    if (chosen->layerCount > 0) {
        for (int32_t i = 0; i < chosen->layerCount; ++i) {
            EngineProfileLayer& layer = chosen->layers[i];
            float pitch = 0.0f, volume = 0.0f;
            if (!layer.Evaluate(r, engine->m_ThrottleValue, g_StepTime, &pitch, &volume)) continue;
            if (pitch < 0.0f) pitch = 0.0f;
            // The two constants all but cancel out (16383 times about 1/16383), so the layer's
            // volume passes through nearly unchanged.
            VehicleVoiceCall call = vehicle->VoiceCallHere(pitch, TruncToInt(16383.0f * volume * 6.103888154029846e-05f));
            call.position = ahead;
            PlayVehicleVoice(layer.voice, call);
        }
    } else {
        for (int32_t i = 0; i < multisampleCount; ++i) {
            EngineMultisample& s = multisamples[i];
            // A closed limit silences the sample at and beyond it; an open side, where the limit
            // equals the centre, never does.
            if (r >= s.upperRpm && s.upperRpm != s.centreRpm) continue;
            if (r <= s.lowerRpm && s.lowerRpm != s.centreRpm) continue;
            float pitch = 0.0f, curve = 0.0f;
            MultisampleCurve(s, r, tableFirst, tableLast, &pitch, &curve);
            int32_t volume = TruncToInt(curve);
            // The load weight sets how much of the volume depends on the throttle: 0 ignores it,
            // while 0.6 at a smoothed throttle of 0.5 gives 0.4 + 0.3 = 0.7.
            volume = TruncToInt(static_cast<float>(volume) *
                                (1.0f - s.loadWeight + s.loadWeight * throttleSmoothed));
            if (backfireTimer > 0.0f) {
                // The engine dips while a backfire sounds: 0.05 left on the timer gives 0.75, and
                // from 0.08 upwards the floor of 0.6 holds.
                volume = TruncToInt(static_cast<float>(volume) * std::fmax(1.0f - 5.0f * backfireTimer, 0.6f));
            }
            PlayVehicleVoice(s.voice, vehicle->VoiceCallHere(pitch, volume));
        }
    }
    // Backfires compare the engine's throttle with the smoothed value, so they must run before
    // that value catches up below.
    UpdateBackfires(tableLast);
    UpdateTurbo();
    // The smoothed throttle moves by at most 0.05 an update, about 20 updates from 0 to 1. This
    // lag is what BackfireLift detects as a lifted pedal.
    const float d = vehicle->m_Throttle - throttleSmoothed;
    if (d > 0.05f) {
        throttleSmoothed += 0.05f;
    } else if (d < -0.05f) {
        throttleSmoothed -= 0.05f;
    } else {
        throttleSmoothed = vehicle->m_Throttle;
    }
}

// ---- The vehicle's side -----------------------------------------------------------------------

void VehicleMover::BindEffects() {
    // Effects live only as long as the part they belong to: without it they are deleted and the
    // pointer cleared, which the checks in StepEffects rely on. The links set here do not own the
    // engine, gearbox or vehicle.
    if (m_EngineEffects) {
        if (m_Engine) {
            m_EngineEffects->engine = static_cast<Engine*>(m_Engine);
            m_EngineEffects->vehicle = this;
        } else {
            delete m_EngineEffects;
            m_EngineEffects = nullptr;
        }
    }
    if (m_GearboxEffects) {
        if (m_Gearbox) {
            m_GearboxEffects->gearbox = static_cast<Gearbox*>(m_Gearbox);
            m_GearboxEffects->vehicle = this;
        } else {
            delete m_GearboxEffects;
            m_GearboxEffects = nullptr;
        }
    }
    if (m_BrakeEffects) {
        if (m_Brakes) {
            m_BrakeEffects->vehicle = this;
        } else {
            delete m_BrakeEffects;
            m_BrakeEffects = nullptr;
        }
    }
}

// The gearbox effects have no step of their own; they work entirely from the gearbox's state in
// their sound update.
void VehicleMover::StepEffects() {
    if (m_EngineEffects) m_EngineEffects->Step();
    if (m_BrakeEffects) m_BrakeEffects->Step();
}
