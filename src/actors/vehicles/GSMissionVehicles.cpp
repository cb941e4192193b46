/*
 * Builds the special mission traffic on a common base whose Reset registers the vehicle and then
 * calls FindParts, where a subclass caches the scene nodes and materials it animates. ReadScript
 * goes from base to subclass, each reading its own section after the one before. The Update
 * methods then drive the cached parts from the step time or the game clock, and skip parts that
 * were not found.
 */
#include "actors/vehicles/GSMissionVehicles.h"

#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "scene/T_INSTANCE.h"
#include "scene/anim/AnimNode.h"
#include "shell/GameClock.h"

#include <cmath>

namespace {

// Shared by all monkey trucks: the first one built sets it and its destructor clears it. Trucks
// that already exist are not promoted then; the next one built becomes the leader.
bool g_MonkeyLeader = false;

} // namespace

// ---- The mission vehicle --------------------------------------------------------------------------------

GSMissionVehicle::GSMissionVehicle() : GSVehicle(true, true, 4) {}

void GSMissionVehicle::Reset() {
    GSVehicle::Reset();
    GSParticleManager::RegisterVehicle(this);
    // Last, so that a subclass looks for its parts after the base reset has run.
    FindParts();
}

void GSMissionVehicle::ReadScript(ScriptReader& reader) {
    GSVehicle::ReadScript(reader);
    if (!OpenSection(reader, "GSMISSIONVEHICLE", "GSMissionVehicle")) return;
    ReadSection(reader, "GSMissionVehicle", [](ScriptReader& r) { return r.TokenIs("---"); });
}

// ---- The school bus -----------------------------------------------------------------------------------------

GSSchoolBus::~GSSchoolBus() { animGraph.ReleaseNodes(); }

void GSSchoolBus::ReadScript(ScriptReader& reader) {
    GSMissionVehicle::ReadScript(reader);
    if (!OpenSection(reader, "GSSCHOOLBUS", "GSSchoolBus")) return;
    ReadSection(reader, "GSSchoolBus", [this](ScriptReader& r) {
        if (!r.TokenIs("ANIMATOR")) return false;
        // The archives are set before Read, which is handed the bus's own instance to work on.
        animGraph.SetMainArchive(m_GraphicsArchive);
        animGraph.SetSharedArchive(nullptr);
        animGraph.Read(r, m_Instance);
        return true;
    });
}

void GSSchoolBus::Reset() {
    GSMissionVehicle::Reset();
    // Stays null when the graph has no node 0; the play and query methods test for that, so a bus
    // without animations still drives.
    animRoot = animGraph.FindNode(0);
    if (animRoot) {
        animGraph.SetRoot(animRoot);
        animRoot->SetPlayMode(DRIVE_STATE);
        animRoot->SetTime(0.0f);
    }
}

void GSSchoolBus::Update() {
    GSVehicle::Update();
    animGraph.Update(g_StepTime);
}

// With toEnd the bus takes the stopped pose at once, by jumping to the end of the animation;
// without it this method leaves the time alone. The play mode is set before the length is read.
void GSSchoolBus::PlayStopAnimation(bool toEnd) {
    if (animRoot == nullptr) return;
    animRoot->SetPlayMode(STOP_STATE);
    if (toEnd) animRoot->SetTime(animRoot->GetLength());
}

void GSSchoolBus::PlayDriveAnimation(bool toStart) {
    if (animRoot == nullptr) return;
    animRoot->SetPlayMode(DRIVE_STATE);
    if (toStart) animRoot->SetTime(0.0f);
}

// The margin of 0.01 allows for a time that stops just short of the end: with a length of 3.0, a
// time of 2.995 counts as done. Without an animation root the answer is false, so a caller that
// waits for it needs another way out.
bool GSSchoolBus::IsAnimationDone() const {
    return animRoot != nullptr && animRoot->GetTime() >= animRoot->GetLength() - 0.01f;
}

bool GSSchoolBus::IsInStopState() const { return animRoot != nullptr && animRoot->GetPlayMode() == STOP_STATE; }
bool GSSchoolBus::IsInDriveState() const { return animRoot != nullptr && animRoot->GetPlayMode() == DRIVE_STATE; }

// ---- The banana van -------------------------------------------------------------------------------------------

void GSBananaTruck::FindParts() {
    // Looked up until found, then kept across later resets.
    if (spinObject == nullptr && m_Instance) spinObject = m_Instance->FindChild("object1");
}

void GSBananaTruck::Update() {
    GSVehicle::Update();
    spinAngle += g_StepTime;
    if (spinObject) {
        const float c = std::cos(spinAngle), s = std::sin(spinAngle);
        float m[16];
        spinObject->GetMatrix(m);
        // A turn about the vertical axis, built from the whole angle on each step so that rounding
        // does not pile up in the matrix. At a quarter turn the first row is (0, 0, -1) and the
        // third (1, 0, 0).
        const float r[9] = {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c};
        for (int i = 0; i < 3; ++i) {
            // Just the 3 x 3 part is replaced, elements 0-2, 4-6 and 8-10; the position in
            // elements 12-14 stays as read. A scale held in the rows would be lost.
            for (int j = 0; j < 3; ++j) m[i * 4 + j] = r[i * 3 + j];
        }
        spinObject->SetMatrix(m);
    }
}

// ---- The monkey truck -----------------------------------------------------------------------------------------

GSMonkeyTruck::GSMonkeyTruck() {
    if (!g_MonkeyLeader) {
        isLeader = true;
        g_MonkeyLeader = true;
    }
}

GSMonkeyTruck::~GSMonkeyTruck() {
    if (isLeader) g_MonkeyLeader = false;
}

bool GSMonkeyTruck::LeaderExists() { return g_MonkeyLeader; }

// Opens both eyes. On a truck that is not the leader they stay that way, since Update returns
// before the blinking.
void GSMonkeyTruck::FindParts() {
    const char* names[2] = {"monkeyblink1", "monkeyblink2"};
    for (int i = 0; i < 2; ++i) {
        eyes[i] = FindMaterial(names[i], false);
        if (eyes[i]) {
            eyeState[i] = 1;
            DrawWithMode(eyes[i], 1);
        }
    }
    bananaEmitter = m_Instance ? m_Instance->FindChild("bananaEmitter ") : nullptr;
}

void GSMonkeyTruck::Update() {
    GSVehicle::Update();
    if (!isLeader) return;
    const float now = g_GameTimeSeconds;
    for (int i = 0; i < 2; ++i) {
        if (eyes[i] == nullptr) continue;
        // The two eyes have separate timers and may blink apart. An open eye closes once its time
        // has passed; the start value of 0 makes the first blink come as soon as the clock is
        // above zero.
        if (eyeState[i] == 1 && now > nextChange[i]) {
            eyeState[i] = 0;
            lastClosed[i] = now;
        } else if (eyeState[i] == 0 && now - lastClosed[i] > blinkGap) {
            eyeState[i] = 1;
            // One time in five the eye closes again after 0.2 s, a double blink. Otherwise the
            // wait is 2 s plus up to 8 s: a draw of 0 gives 2 s, a draw of 999 gives 10 s.
            nextChange[i] = RandNum::Rand(100) < 20 ? now + 0.2f
                                                    : now + 2.0f + 8.0f * static_cast<float>(RandNum::Rand(1000)) / 999.0f;
        }
        DrawWithMode(eyes[i], eyeState[i]);
    }
}

// ---- The ambulance ----------------------------------------------------------------------------------------------

GSMissionAmbulance::GSMissionAmbulance() { BindSirens(); }

GSMissionAmbulance::~GSMissionAmbulance() {
    shortVoice.Release();
    longVoice.Release();
}

// Tries the shared archive first and the vehicle's own second, and stops at the first that yields
// the short siren. The constructor and Reset both call it, so a siren that could not be bound at
// first gets another try; once bound, the call does nothing.
void GSMissionAmbulance::BindSirens() {
    if (shortVoice.GetSample() != nullptr) return;
    for (SampleArchive* bank : {GetSharedSampleArchive(), m_SampleArchive}) {
        if (bank == nullptr) continue;
        shortVoice.SetSample(bank, "sirenShort", false);
        longVoice.SetSample(bank, "sirenLong", false);
        if (shortVoice.GetSample() != nullptr) return;
    }
}

void GSMissionAmbulance::Reset() {
    GSMissionVehicle::Reset();
    BindSirens();
}

void GSMissionAmbulance::ReadScript(ScriptReader& reader) {
    GSMissionVehicle::ReadScript(reader);
    if (!OpenSection(reader, "GSMISSIONAMBULANCE", "GSMissionAmbulance")) return;
    ReadSection(reader, "GSMissionAmbulance", [this](ScriptReader& r) {
        // The order must match the Light values, because the index of the word is also the index
        // into lights.
        static const char* const kWords[LIGHTS] = {"GLOWBLUE", "GLOWRED", "EMERGENCYBLUE", "EMERGENCYRED"};
        for (int32_t i = 0; i < LIGHTS; ++i) {
            if (!r.TokenIs(kWords[i])) continue;
            const char* name = r.NextToken();
            if (name == nullptr) return true;
            lights[i] = FindMaterial(name, false);
            if (lights[i] == nullptr) DebugPrint("*** FAILED TO FIND: %s\n", name);
            return true;
        }
        return false;
    });
}

// Flash and siren restart only on the change from off to on, so repeated calls with true do not
// disturb a running cycle.
void GSMissionAmbulance::SetLightsOn(bool on) {
    if (on && !lightsOn) {
        flashTimer = sirenTimer = 0.0f;
        flashPhase = false;
    }
    lightsOn = on;
}

void GSMissionAmbulance::Update() {
    bool shown[LIGHTS] = {false, false, false, false};
    if (lightsOn) {
        flashTimer += g_StepTime;
        if (flashTimer > FLASH_TIME) {
            flashTimer = 0.0f;
            flashPhase = !flashPhase;
        }
        // Blue shows while the phase is false, so it comes first after switching on; red takes the
        // other half.
        shown[GLOW_BLUE] = shown[EMERGENCY_BLUE] = !flashPhase;
        shown[GLOW_RED] = shown[EMERGENCY_RED] = flashPhase;
    }
    for (int32_t i = 0; i < LIGHTS; ++i) {
        lightShown[i] = shown[i];
        if (lights[i]) DrawWithMode(lights[i], shown[i] ? 1 : 0);
    }
    // One timer runs the whole siren cycle: above 0 the short voice, from 0 down to -2 the long
    // one, then a new time is drawn. It starts at 0, so the long voice sounds first for 2 s. A
    // draw of 3 gives 5 s of short and 2 s of long.
    sirenTimer -= g_StepTime;
    playing = 0;
    if (lightsOn) {
        Sound3d* voice = nullptr;
        if (sirenTimer > 0.0f) {
            voice = &shortVoice;
            playing = 1;
        } else if (sirenTimer > -2.0f) {
            voice = &longVoice;
            playing = 2;
        } else {
            // On this step no voice is chosen and none is stopped, so playing is 0 for one step.
            sirenTimer = 2.0f + static_cast<float>(RandNum::Rand(8));
        }
        if (voice) {
            (voice == &shortVoice ? longVoice : shortVoice).Stop();
        }
        // A stopped voice gave its slot back; a sounding one takes a slot first.
        if (voice && (voice->GetSlot() != nullptr || voice->AcquireSlot())) {
            voice->SetPosition(GetPosition());
            voice->SetVelocity(m_LinearVelocity);
            voice->Play();
        }
    } else {
        shortVoice.Stop();
        longVoice.Stop();
    }
    GSVehicle::Update();
}
