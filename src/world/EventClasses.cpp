// The event classes and what the two collision events do once per collision: damage to
// the movers and the impact sound.

#include "world/Events.h"

#include "core/DebugPrint.h"
#include "world/PhysicsMaterials.h"
#include "world/movers/Mover.h"
#include "world/movers/SmashableUserData.h"

#include <algorithm>
#include <cstring>

namespace {

// The third row of the mover's matrix, handed to Place as the orientation of a voice.
Vec3 ZAxis(const Mover* m) { return Vec3{m->GetMatrix().m[8], m->GetMatrix().m[9], m->GetMatrix().m[10]}; }

// 0 when either mover present has its damageable flag clear.
uint8_t Damageable(const Mover* a, const Mover* b) {
    // A missing mover never blocks damage, so for a collision with an object, whose second mover
    // is null, the first mover's flag decides alone.
    return (a && !a->m_Damageable) || (b && !b->m_Damageable) ? 0 : 1;
}

// Acquires a voice and places it; false when no voice is had.
bool Place(Sound3d& voice, const Vec3& position, const Vec3& velocity, const Vec3& orientation, int32_t volume) {
    // The settings come after the slot is had; on false the voice is left as it was, and the
    // callers skip Play.
    if (!voice.AcquireSlot()) return false;
    voice.SetPosition(position);
    voice.SetVelocity(velocity);
    voice.SetOrientation(orientation);
    voice.SetVolume(volume);
    return true;
}

} // namespace

// The damage flag is taken from both movers here, once: a mover whose m_Damageable changes between
// construction and the damage step is still treated as it was at the collision.
CollisionEvent::CollisionEvent(Mover* first, Mover* second, float impact, float slide, const Vec3& position,
                               const Vec3& velocity, const Vec3& direction, int32_t kind)
    : Event(first), m_Second(second), m_Impact(impact), m_Slide(slide), m_Position(position), m_Velocity(velocity),
      m_Direction(direction), m_Kind(kind), m_Damageable(Damageable(first, second)) {}

Mover* CollisionEvent::GetFirst() const { return static_cast<Mover*>(GetSubject()); }

Mover* CollisionEvent::GetSecond() const { return static_cast<Mover*>(m_Second.Get()); }

// Kind 1 marks two movers, kind 0 a mover and an object. The sound flag is 0 just when both movers
// exist and both hit timers are still running; one running timer leaves it at 1. It is fixed at
// construction, while ApplyImpact reads the timers again.
MoverCollisionEvent::MoverCollisionEvent(Mover* a, Mover* b, float impact, float slide, const Vec3& position,
                                         const Vec3& relativeVelocity, const Vec3& direction)
    : CollisionEvent(a, b, impact, slide, position, relativeVelocity, direction, 1),
      m_SoundAllowed(a && b && a->m_HitTimer > 0 && b->m_HitTimer > 0 ? 0 : 1) {}

// Builds an event to search with, not to post: FindNextMoverCollision reads its movers and its
// search index and ignores the zeroed impact and vectors. A null mover stands for any.
MoverCollisionEvent MoverCollisionEvent::InitFilter(Mover* a, Mover* b) {
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    return MoverCollisionEvent(a, b, 0.0f, 0.0f, zero, zero, zero);
}

// The second mover is null, so what was hit is known by its material key alone.
ObjectCollisionEvent::ObjectCollisionEvent(Mover* mover, float impact, float slide, const Vec3& position,
                                           const Vec3& velocity, int32_t materialKey, int32_t secondKey,
                                           float damageScale, const Vec3& direction)
    : CollisionEvent(mover, nullptr, impact, slide, position, velocity, direction, 0) {
    m_MaterialKey = materialKey;
    m_SecondKey = secondKey;
    m_DamageScale = damageScale;
}

// A search filter: a null mover or a materialKey of -1 matches any. FindNextObjectCollision does
// not compare secondKey.
ObjectCollisionEvent ObjectCollisionEvent::InitFilter(Mover* mover, int32_t materialKey, int32_t secondKey) {
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    return ObjectCollisionEvent(mover, 0.0f, 0.0f, zero, zero, materialKey, secondKey, 0.0f, zero);
}

// The smashable travels as an untyped pointer that GetSmashable casts back, so it must point to a
// SmashableUserData or be null. A null `extra` gives three zeros.
SmashEvent::SmashEvent(Object* striker, void* smashable, float impact, const Vec3& position, const Vec3& velocity,
                       const float extra[3], int32_t codeA, int32_t codeB)
    : Event(striker), m_Smashable(smashable), m_Impact(impact), m_ImpactAgain(impact), m_Position(position),
      m_Velocity(velocity), m_Codes{codeA, codeB} {
    for (int i = 0; i < 3; ++i) m_Extra[i] = extra ? extra[i] : 0.0f;
}

SmashableUserData* SmashEvent::GetSmashable() const { return static_cast<SmashableUserData*>(m_Smashable); }

// This getter and the three below read through the smashable on each call, so it must still exist
// when they are used. Without one they return null or 0.
T_INSTANCE* SmashEvent::GetInstance() const { return m_Smashable ? GetSmashable()->m_Group : nullptr; }

Archive* SmashEvent::GetArchive() const { return m_Smashable ? GetSmashable()->m_Owner : nullptr; }

int32_t SmashEvent::GetKind() const { return m_Smashable ? GetSmashable()->m_Type : 0; }

uint8_t SmashEvent::GetBonus() const { return m_Smashable ? GetSmashable()->m_FlagA : 0; }

TriggerEvent::TriggerEvent(Mover* mover, Object* trigger, int32_t triggerId, int32_t triggerIndex, int32_t side)
    : Event(mover), m_Trigger(trigger), m_TriggerId(triggerId), m_TriggerIndex(triggerIndex), m_Side(side) {}

// The trigger object is left null because FindNextTrigger compares only the mover, the id, the
// index and the side. A null mover, -1 for either number and 0 for the side match any.
TriggerEvent TriggerEvent::InitFilter(Mover* mover, int32_t triggerId, int32_t triggerIndex, int32_t side) {
    return TriggerEvent(mover, nullptr, triggerId, triggerIndex, side);
}

MoverDestroyedEvent::MoverDestroyedEvent(Mover* mover) : Event(mover) {}

// Damages both movers, then plays one sound for the pair. Damage comes before the hit timer test,
// so movers in lasting contact go on taking damage while the sound is held back.
void MoverCollisionEvent::ApplyImpact() {
    Mover* a = GetFirst();
    Mover* b = GetSecond();
    if (a == nullptr || b == nullptr) return;
    // Each mover takes the impact scaled by the other's m_DamageGiven, or the whole impact once
    // its own m_DamageTaken is above 100. With an impact of 40 and b giving 0.5, a takes 20, or 40
    // when past 100. Both factors are read before either TakeDamage call, so the first call cannot
    // change the second's factor.
    const float factorA = a->m_DamageTaken > 100.0f ? 1.0f : b->m_DamageGiven;
    const float factorB = b->m_DamageTaken > 100.0f ? 1.0f : a->m_DamageGiven;
    if (m_Damageable) {
        // The one world position is turned into each mover's own frame.
        m_DamageFirst = a->TakeDamage(this, b, m_Impact * factorA, a->ToLocal(m_Position));
        m_DamageSecond = b->TakeDamage(this, a, m_Impact * factorB, b->ToLocal(m_Position));
    }
    if (a->m_HitTimer > 0 && b->m_HitTimer > 0) return;
    // An impact of 60 gives 80. From 100 up the value passes 100; only the material sample below
    // caps it, PlayCollisionSound gets it uncapped.
    const int32_t loudness = 50 + static_cast<int32_t>(m_Impact * 0.5f);
    // The higher sound rank is heard, then the faster mover; b when both are equal.
    Mover* sounding = b;
    if (a->m_CollisionSoundRank != b->m_CollisionSoundRank) {
        sounding = a->m_CollisionSoundRank > b->m_CollisionSoundRank ? a : b;
    } else if (a->m_Speed != b->m_Speed) {
        sounding = a->m_Speed > b->m_Speed ? a : b;
    }
    // With no interaction table loaded the mover's own collision sound is used. With a table, a
    // pair that has no entry stays silent.
    if (!PhysicsMaterials::HasInteractions()) {
        sounding->PlayCollisionSound(static_cast<float>(loudness));
        return;
    }
    MaterialInteraction* interaction = PhysicsMaterials::GetInteraction(a->m_PhysicsMaterial, b->m_PhysicsMaterial);
    if (interaction == nullptr) return;
    Sound3d& voice = interaction->collisionSample;
    // The interaction's own sample is placed and played, not a copy, so a later hit between the
    // same materials uses the same voice. The factor 163 takes loudness 80 to 13040 and the cap of
    // 100 to 16300, just inside the 16383 used as full volume in PlayImpactSound.
    if (Place(voice, sounding->GetPosition(), sounding->m_LinearVelocity, ZAxis(sounding), std::min(loudness, 100) * 163)) {
        voice.Play();
    }
}

void ObjectCollisionEvent::PlayImpactSound() {
    Mover* m = GetFirst();
    if (m == nullptr) return;
    LandMaterial& other = PhysicsMaterials::Get(m_MaterialKey);
    // A material that takes no mover collisions stops the damage as well as the sound.
    if (!other.moverCollisions) return;
    if (m_Damageable) {
        m_DamageFirst = m->TakeDamage(this, nullptr, m_Impact * m_DamageScale, m->ToLocal(m_Position));
    }
    // The damage is already done here: a slow mover is hurt but makes no sound.
    if (m->m_Speed <= 1.0f) return;
    const Sound3d* sample = nullptr;
    Sound3d* voice = nullptr;
    // An impact of 1 or less leaves `sample` null, which ends the method below before the null
    // voice is touched.
    if (m_Impact > 1.0f) {
        const bool contact = m_Slide < 0.5f;
        voice = contact ? &m->m_SecondVoice : &m->m_CollisionVoice; // the second voice is the contact voice
        if (PhysicsMaterials::HasInteractions()) {
            // A pair with no entry leaves `sample` null and is silent; the other material's own
            // samples serve only when there is no table at all.
            if (MaterialInteraction* i = PhysicsMaterials::GetInteraction(m->m_PhysicsMaterial, m_MaterialKey)) {
                sample = contact ? &i->contactSample : &i->collisionSample;
            }
        } else {
            sample = contact ? &other.contactSample : &other.collisionSample;
        }
    }
    // Speed adds at most a fifth: 50 gives 0.9 of 16383, cut to 14744, and 100 or more gives the
    // full 16383.
    const float volume = std::clamp((m->m_Speed / 100.0f * 0.2f + 0.8f) * 16383.0f, 0.0f, 16383.0f);
    if (sample == nullptr) return;
    *voice = *sample;
    // The pitch follows the speed up to 100; the mover's own speed stays as it is.
    const float speed = std::min(m->m_Speed, 100.0f);
    // The sound stays at the point of impact, hence the zero velocity, though it takes the mover's
    // orientation.
    if (Place(*voice, m_Position, Vec3{0.0f, 0.0f, 0.0f}, ZAxis(m), static_cast<int32_t>(volume))) {
        // From just above 0.51 at the lowest speed heard, through 1.0 at 50, to 1.5 at 100 and
        // beyond.
        voice->SetPitch(speed / 100.0f + 0.5f);
        voice->Play();
    }
}
