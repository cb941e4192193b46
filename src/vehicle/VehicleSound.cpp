// A vehicle's answer to collisions (damage, the hit counters, the stabilizer's break and
// the controller's collision effect), its per-step sound update, its horn and reversing
// sound, and the material look-up over its archives.

#include "vehicle/VehicleMover.h"

#include "camera/Camera.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/StringUtils.h"
#include "input/Controller.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/VehicleEffects.h"
#include "world/Events.h"
#include "world/damage/Damage2.h"
#include "world/movers/CollisionGeometry.h"

// Turns what happens to a vehicle into damage, controller force and sound. TakeDamage lets the
// base class settle the amount first and works on from that result. Horn and reversing sounds are
// described in a VehicleVoiceCall, filled by VoiceCallHere and carried out by PlayVehicleVoice,
// which also copies each call to g_VehicleVoiceLog when a log is set. Muting stops the horn, the
// reversing sound and the vehicle's own sound updates, while the base class update goes on.
std::vector<VehicleVoiceCall>* g_VehicleVoiceLog = nullptr;

// Negative pitch, volume or doppler, or a loop timeout of zero or less, leaves that setting of the
// voice alone. Settings go in after a slot is acquired and before Play. The result is false when
// no slot was to be had.
bool PlayVehicleVoice(Sound3d& voice, const VehicleVoiceCall& call) {
    const bool acquired = voice.AcquireSlot();
    if (g_VehicleVoiceLog) {
        // Logged before the early return, so that calls refused a slot show up as well.
        VehicleVoiceCall logged = call;
        logged.voice = &voice;
        logged.acquired = acquired;
        g_VehicleVoiceLog->push_back(logged);
    }
    if (!acquired) return false;
    if (call.loopTimeout > 0.0f) voice.SetLoopTimeout(call.loopTimeout);
    if (call.pitch >= 0.0f) voice.SetPitch(call.pitch);
    if (call.volume >= 0) voice.SetVolume(call.volume);
    if (call.doppler >= 0.0f) voice.SetDopplerFactor(call.doppler);
    if (call.placed) {
        voice.SetPosition(call.position);
        voice.SetVelocity(call.velocity);
        voice.SetOrientation(call.forward);
    }
    voice.Play();
    return true;
}

// Takes position, velocity and forward axis (the third matrix row) as they are now; the call does
// not follow the vehicle afterwards.
VehicleVoiceCall VehicleMover::VoiceCallHere(float pitch, int32_t volume) const {
    VehicleVoiceCall call;
    call.pitch = pitch;
    call.volume = volume;
    call.placed = true;
    call.position = GetPosition();
    call.velocity = m_LinearVelocity;
    call.forward = Vec3{m_Matrix.m[8], m_Matrix.m[9], m_Matrix.m[10]};
    return call;
}

// ---- Damage -------------------------------------------------------------------------------------

void VehicleMover::PlayCollisionEffect(const Vec3& direction, float mass) {
    Controller* controller = m_PlayerLink ? m_PlayerLink->GetController() : nullptr;
    if (controller) controller->SetConstantForce(direction.x, direction.y, direction.z, mass, 0);
}

// An amount of zero or less skips the base class and the collision note but still reaches the
// steps below. The value returned is the one the base class gave back, if it was asked.
float VehicleMover::TakeDamage(Event* event, Mover* source, float amount, const Vec3& point) {
    if (event == nullptr) return 0.0f;
    if (amount > 0.0f) {
        amount = Mover::TakeDamage(event, source, amount, point);
        if (auto* other = ObjectCast<VehicleMover>(source)) {
            const float total = m_Mass + other->m_Mass;
            const float closing = (other->m_LinearVelocity - m_LinearVelocity).Length();
            // The last argument is this vehicle's share of the joint mass: 1500 against 500 gives
            // 0.75. The test on the total avoids dividing by zero.
            NoteCollision(other, point, closing, total > 0.0f ? m_Mass / total : 0.0f);
        }
    }
    // Any hit gives the vehicle its land collisions back: a spawned vehicle starts
    // without them, and one hit before its brain drives it would pass through the land.
    EnableLandCollisions();
    auto* collision = ObjectCast<CollisionEvent>(event);
    const int32_t kind = collision ? collision->m_Kind : -1;
    // In control modes 0 to 2 neither the stabilizer's break nor the hit counters apply.
    if (m_ControlMode < 0 || m_ControlMode > 2) {
        if (m_Stabilizer && m_StabilizerBreakDamage > 0.0f && amount > m_StabilizerBreakDamage) {
            RemoveStabilizer(false);
            SetControlMode(CONTROL_NONE);
        }
        // Hits are counted only when the vehicle is nearly at rest, and only in the outer quarter
        // at either end: with the box reaching z = 2.4, beyond 1.8 counts as front.
        if (m_Speed < 1.0f && (kind == 0 || kind == 1) && m_Geometry) {
            if (point.z > 0.75f * m_Geometry->GetBoundsMax().z) {
                ++m_FrontHits;
            } else if (point.z < 0.75f * m_Geometry->GetBoundsMin().z) {
                ++m_RearHits;
            }
        }
    }
    if (collision && m_PlayerLink && m_PlayerLink->HoldsController()) {
        const float first = collision->m_Impact;
        const float second = collision->m_Slide;
        if (kind == 0) {
            // Slide goes to x and impact to z, scaled by mass: at a mass of 1500 the factor is 30,
            // so a slide of 0.5 gives 15.
            const float m = m_Mass * 0.02f;
            PlayCollisionEffect(Vec3{second * m, 0.0f, first * m}, m_Mass);
        } else if (kind == 1 && amount > 1.0f && source) {
            const float m = source->m_Mass * 0.023526f;
            PlayCollisionEffect(Vec3{second * m, 0.0f, first * m}, m_Mass);
        }
    }
    return amount;
}

void VehicleMover::ResetDamage() {
    if (m_DamageModel) m_DamageModel->ResetBits();
}

// ---- Sounds ----------------------------------------------------------------------------------------

void VehicleMover::UpdateSound() {
    if (m_Muted) {
        Mover::UpdateSound();
        return;
    }
    Camera* camera = s_ListeningCamera;
    if (camera && m_Engine && m_EngineEffects) {
        const int32_t mode = camera->GetMode();
        // Looking back counts as outside, even in the two interior modes.
        const bool interior = (mode == 8 || mode == 9) && !camera->IsLookingBack();
        m_EngineEffects->UpdateSound(interior ? 1 : 0);
    }
    // Gearbox, rolling and brake sounds are updated only for a vehicle with a player link; skids
    // are updated for others too.
    if (m_PlayerLink) {
        if (m_GearboxEffects) m_GearboxEffects->UpdateSound();
        UpdateRollingSound();
        if (m_BrakeEffects) m_BrakeEffects->UpdateSound();
    }
    if (!m_DisableSkids) UpdateSkidSounds();
    Mover::UpdateSound();
}

float VehicleMover::HornPitchFactor(float factor, int32_t percent) {
    // Kept as the horn has always sounded: a factor at or above 100 % plays at the
    // sample's own rate.
    const float product = factor * static_cast<float>(percent);
    // A factor of 1.0 at 90 percent gives 0.9, while 1.2 at 90 percent makes 108 and is cut to 1.
    return product >= 100.0f ? 1.0f : product * 0.01f;
}

void VehicleMover::SoundHorn(int32_t volumePercent, int32_t choice) {
    if (m_Muted) return;
    // Without an audible second horn the first is used whatever was asked. A negative choice picks
    // at random: above 0.5 it becomes 2, otherwise it stays negative and means the first horn.
    if (m_Horn2Volume < 1) {
        choice = 0;
    } else if (choice < 0 && RandNum::RandUnit(0) > 0.5f) {
        choice = 2;
    }
    const bool second = choice > 1;
    Sound3d& voice = second ? m_Horn2Voice : m_HornVoice;
    const int32_t pitch = second ? m_Horn2Pitch : m_HornPitch;
    const int32_t volume = second ? m_Horn2Volume : m_HornVolume;
    // Integer arithmetic drops the fraction: a volume of 75 at 50 percent gives 37.
    VehicleVoiceCall call = VoiceCallHere(HornPitchFactor(m_HornPitchFactor, pitch), volume * volumePercent / 100);
    PlayVehicleVoice(voice, call);
}

void VehicleMover::PlayReverseSound(int32_t volumePercent) {
    if (m_Muted) return;
    VehicleVoiceCall call =
        VoiceCallHere(static_cast<float>(m_ReversePitch) * 0.01f, m_ReverseVolume * volumePercent / 100);
    // Zero is a real setting here and switches the doppler shift off; a negative value would leave
    // the voice as it was.
    call.doppler = 0.0f;
    PlayVehicleVoice(m_ReverseVoice, call);
}

// ---- Materials --------------------------------------------------------------------------------------

void* VehicleMover::FindMaterial(const char* name, bool exact) {
    // The base class is asked first, then the archives in slot order, and the first match wins.
    // With exact set the case has to match too.
    if (void* found = Mover::FindMaterial(name, exact)) return found;
    if (name == nullptr) return nullptr;
    for (Archive* a : m_Archives) {
        auto* archive = static_cast<ArchivePC*>(a);
        if (archive == nullptr) continue;
        const int32_t count = archive->GetMaterialCount();
        for (int32_t k = 0; k < count; ++k) {
            const char* candidate = archive->GetMaterialName(k);
            if (candidate && (exact ? StrEqual(candidate, name) : StrEqualNoCase(candidate, name))) {
                return archive->GetMaterialByIndex(k);
            }
        }
    }
    return nullptr;
}

void VehicleMover::PrintMaterials() {
    for (int32_t a = 0; a < MAX_ARCHIVES; ++a) {
        auto* archive = static_cast<ArchivePC*>(m_Archives[a]);
        if (archive == nullptr) continue;
        const int32_t count = archive->GetMaterialCount();
        for (int32_t k = 0; k < count; ++k) {
            const char* name = archive->GetMaterialName(k);
            DebugPrint("Archive %d Material %d Name = %s\n", a, k, name ? name : "(null)");
        }
    }
}
