/*
 * Switches a police car between a patrol brain and a chase brain aimed at the player's truck, and
 * runs its lights, siren and removal as a wreck. StartChase turns on `sirenOn`, which the lights
 * and the siren both follow at each Update; EndChase and Reset turn it off. UpdateWreck counts the
 * time since the car was wrecked, and the siren's volume fades by the same timer. Spawning and
 * unspawning are announced to "GSCopState" by name.
 */
#include "actors/vehicles/GSCopCar.h"

#include "actors/ai/AIMoverAxes.h"
#include "actors/ai/AIVehicleBrain.h"
#include "actors/ai/GSAIBrain.h"
#include "actors/vehicles/ChaseBrainSwap.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "states/StateHooks.h"
#include "states/flash/GameplayServices.h"
#include "vehicle/PlayerVehicleLink.h"

#include <algorithm>
#include <cstdio>

// UpdateLights relies on this order: entries 0 and 2 are blue, 1 and 3 red.
const char* const GSCopCar::kFlashNames[FLASH_PARTS] = {"fSpriteFlashB0", "fSpriteFlashR0", "GlowFlashB",
                                                        "GlowFlashR"};

namespace {


VehicleMover* CopsPlayerTruck() {
    GameStateLink* game = GameStateLink::GetRunning();
    return game ? game->PlayerTruck() : nullptr;
}

// Scales to 16383 and never falls silent: 0.5 gives 8191, and anything below 0.1 gives 1638.
int32_t Volume(float v) { return static_cast<int32_t>(std::clamp(v, 0.1f, 1.0f) * 16383.0f); }

} // namespace

GSCopCar::GSCopCar() : GSVehicle(false, false, 4) {
    auto* brain = new AIVehicleBrain(this);
    SetBrain(brain);
    brain->reset();
    GSVehicle::SetControlMode(kPatrolMode);
    onPatrol = true;
    m_Spawnable = 1;
    m_OwnSpeedLimit = 6.0f;
    BindSirens();
    sirenOn = false;
}

GSCopCar::~GSCopCar() {
    sirenVoice.Release();
    burstVoice.Release();
}

// The shared archive is tried before the car's own, and the search ends at the first that has
// "siren". Once bound, further calls return at once, so it can be called wherever an archive may
// have arrived.
void GSCopCar::BindSirens() {
    if (sirenVoice.GetSample() != nullptr) return;
    for (SampleArchive* bank : {GetSharedSampleArchive(), m_SampleArchive}) {
        if (bank == nullptr) continue;
        sirenVoice.SetSample(bank, "siren", false);
        burstVoice.SetSample(bank, "sirenburst", false);
        if (sirenVoice.GetSample() != nullptr) return;
    }
}

void GSCopCar::ReadScript(ScriptReader& reader) {
    GSVehicle::ReadScript(reader);
    if (!OpenSection(reader, "GSCOPCAR", "GSCopCar")) return;
    ReadSection(reader, "GSCopCar", [this](ScriptReader& r) {
        if (!r.TokenIs("LOADGLOWS")) return false;
        LoadGlows();
        return true;
    });
}

void GSCopCar::LoadGlows() {
    // Parts without a material are skipped by UpdateLights.
    for (int32_t i = 0; i < FLASH_PARTS; ++i) flashParts[i] = FindMaterial(kFlashNames[i], false);
}

GSAIBrain* GSCopCar::ChaseBrain() const { return onPatrol ? nullptr : dynamic_cast<GSAIBrain*>(m_Brain); }

// Index 0 has no offset. Index 1 is one gap back at -QUEUE_SIDE, index 2 two gaps back at
// +QUEUE_SIDE, and so on in a zigzag.
Vec3 GSCopCar::QueueOffset(int32_t index) {
    float x = 0.0f;
    if (index > 0) x = (index % 2 == 0) ? QUEUE_SIDE : -QUEUE_SIDE;
    return Vec3{x, 0.0f, -QUEUE_GAP * static_cast<float>(index)};
}

void GSCopCar::StartChase(int32_t index) {
    chaseWord = 1;
    // The car's sample archive comes with its script, after the constructor's binding.
    BindSirens();
    // Only a siren that was off starts its pattern anew; a repeated call leaves the rhythm alone.
    // A burst timer of 0 makes the burst sound first.
    if (!sirenOn) {
        flashTimer = burstTimer = 0.0f;
        flashPhase = false;
    }
    sirenOn = true;
    // A car already chasing has its siren turned on again but keeps its brain and its place in the
    // queue.
    if (!onPatrol) return;
    // Read from the old brain, so it must come before DropBrain.
    const SavedRouteEntry entry = SaveRouteEntry(this);
    DropBrain(this);
    auto* brain = new GSAIBrain(this);
    SetBrain(brain);
    brain->reset();
    GSVehicle::SetControlMode(kChaseMode);
    onPatrol = false;
    brain->setChaseTarget(CopsPlayerTruck());
    brain->setChaseBias(QueueOffset(index));
    brain->desiredSpeed = brain->cruiseSpeed;
    // Comes after target, offset and speed, since the new brain thinks during the handover.
    HandOverRoute(this, entry);
    m_AiParams.Set(AIParams::FEAR_OF_COLLISION_FRONT, 0.4f);
    m_AiParams.Set(AIParams::FEAR_OF_COLLISION_SIDE, 0.25f);
}

void GSCopCar::EndChase() {
    if (onPatrol) return;
    SavedRouteEntry entry = SaveRouteEntry(this);
    // May change the path and direction for the patrol; the saved lane is kept.
    if (entry.path) ChoosePath(&entry.path, &entry.direction);
    if (m_ControlMode == kChaseMode) {
        if (GSAIBrain* chase = ChaseBrain()) chase->clearChaseTarget();
    }
    DropBrain(this);
    auto* brain = new AIVehicleBrain(this);
    SetBrain(brain);
    brain->reset();
    GSVehicle::SetControlMode(kPatrolMode);
    onPatrol = true;
    HandOverRoute(this, entry);
    chaseWord = 0;
    // The next Update stops both voices and puts the lights out.
    sirenOn = false;
}

void GSCopCar::SetGentleThrottle(bool gentle) {
    // Has no effect on patrol, where there is no chase brain.
    if (GSAIBrain* brain = ChaseBrain()) brain->gentleThrottle = gentle ? 1 : 0;
}

void GSCopCar::Reset() {
    GSVehicle::Reset();
    BindSirens();
    // A patrolling car follows the vehicle its player link holds, when it holds one (an
    // empty link leaves the route the spawner gave alone).
    if (onPatrol && m_Brain && m_PlayerLink && m_PlayerLink->GetVehicle()) m_Brain->setLeader(m_PlayerLink->GetVehicle());
    sirenOn = false;
    wreckTimer = 0.0f;
}

void GSCopCar::Update() {
    GSVehicle::Update();
    UpdateLights();
    UpdateSiren();
    UpdateWreck();
}

void GSCopCar::UpdateLights() {
    bool shown[FLASH_PARTS] = {false, false, false, false};
    // A wreck's lights go dark even while its siren still sounds.
    if (sirenOn && m_Health > 0.0f) {
        flashTimer += g_StepTime;
        if (flashTimer > FLASH_TIME) {
            flashTimer = 0.0f;
            flashPhase = !flashPhase;
        }
        // Blue (sprite and glow) in one phase, red in the other.
        shown[0] = shown[2] = !flashPhase;
        shown[1] = shown[3] = flashPhase;
    }
    for (int32_t i = 0; i < FLASH_PARTS; ++i) {
        flashShown[i] = shown[i];
        if (flashParts[i]) DrawWithMode(flashParts[i], shown[i] ? 1 : 0);
    }
}

// The timer runs down through one cycle: above 0 the siren sounds, from 0 to -2 the burst, and at
// -2 a new siren time of 2 plus a random number is drawn. A draw of 3 gives 5 seconds of siren,
// then 2 of burst.
void GSCopCar::UpdateSiren() {
    burstTimer -= g_StepTime;
    playing = 0;
    if (!sirenOn) {
        sirenVoice.Stop();
        burstVoice.Stop();
        return;
    }
    // Fades over 4 seconds after the wreck: at 2 seconds the factor is 0.5. Later values go
    // negative, and Volume holds them at its lower limit.
    const float v = wreckTimer > 0.0f ? (4.0f - wreckTimer) * 0.25f : 1.0f;
    Sound3d* voice = nullptr;
    if (burstTimer > 0.0f) {
        voice = &sirenVoice;
        playing = 1;
    } else if (burstTimer <= -2.0f) {
        burstTimer = 2.0f + static_cast<float>(RandNum::Rand(8));
        // This step leaves the voices as they are; the change to the siren comes with the next
        // one.
        return;
    } else {
        voice = &burstVoice;
        playing = 2;
    }
    (voice == &sirenVoice ? burstVoice : sirenVoice).Stop();
    // A stopped voice gave its slot back; a sounding one takes a slot first.
    if (voice->GetSlot() == nullptr && !voice->AcquireSlot()) return;
    voice->SetPosition(GetPosition());
    voice->SetVelocity(m_LinearVelocity);
    voice->SetVolume(Volume(v));
    voice->Play();
}

void GSCopCar::UpdateWreck() {
    // Health below 1 counts as wrecked, the same limit as in ApplySpeedLimit.
    if (!IsEnabled() || !(m_Health < 1.0f)) return;
    m_CurrentSpeedLimit = 0.0f;
    if (wreckTimer > WRECK_WAIT) {
        VehicleMover* player = CopsPlayerTruck();
        if (player == nullptr) {
            Disable();
            return;
        }
        const Vec3 d = player->GetPosition() - GetPosition();
        // Compared as squares. While the player is nearer, the wreck stays and is tested again at
        // each Update, so it does not vanish close to him.
        if (d.LengthSquared() > REMOVE_DISTANCE_SQ) {
            Disable();
            ResetDamage();
            return;
        }
    }
    wreckTimer += g_StepTime;
}

void GSCopCar::ApplySpeedLimit() {
    // The base sets the limit first, so that the zero for a wrecked or holding car is the one that
    // stays.
    VehicleMover::ApplySpeedLimit();
    const GSAIBrain* brain = ChaseBrain();
    if (m_Health < 1.0f || (brain && brain->isHolding())) m_CurrentSpeedLimit = 0.0f;
}

float GSCopCar::TakeDamage(Event* event, Mover* other, float amount, const Vec3& localPoint) {
    const float d = VehicleMover::TakeDamage(event, other, amount, localPoint);
    // A hard hit makes a chasing car hold; while the brain reports holding, ApplySpeedLimit keeps
    // its limit at zero.
    if (GSAIBrain* brain = ChaseBrain(); brain && d > HOLD_DAMAGE) brain->holdBriefly();
    return d;
}

void GSCopCar::Announce(const char* what) {
    char text[64];
    // The text is cut at 63 characters, so "Unspawned:" leaves 53 for the name.
    snprintf(text, sizeof(text), "%s%s", what, GetName());
    if (States::BaseState* top = GetRootState()) top->Broadcast("GSCopState", text, 0);
}

void GSCopCar::RandomisePerformance() {
    VehicleMover::RandomisePerformance();
    HudAddMapIcon(this, kMapIconKind);
    GSParticleManager::RegisterVehicle(this);
    // Comes last, when the icon and the particle registration are already in place.
    Announce("Spawned:");
}

// Undoes what RandomisePerformance set up; each step there has its counterpart here.
void GSCopCar::ResetDamage() {
    GSParticleManager::UnregisterVehicle(this);
    GSVehicle::ResetDamage();
    HudRemoveMapIcons(this);
    Announce("Unspawned:");
}
