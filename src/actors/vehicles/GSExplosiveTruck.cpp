/*
 * Adds an explosion to a traffic truck. TakeDamage decides when it goes off, and Explode then
 * pushes the neighbours, throws the truck up and arms timers that Update counts down over the
 * following steps. Reset clears the exploded flag and looks up the scene nodes by name, so they
 * are found only if the instance is there by then. In the timers a negative value means idle.
 */
#include "actors/vehicles/GSExplosiveTruck.h"

#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "states/flash/GameplayServices.h"
#include "world/Events.h"
#include "world/World.h"

#include <cmath>
#include <cstdio>

GSExplosiveTruck::GSExplosiveTruck(bool hiOctaneVariant, const char* beaconName)
    : GSTraffic(true, 0), hiOctane(hiOctaneVariant) {
    SetBeacon(beaconName);
}

void GSExplosiveTruck::Reset() {
    GSTraffic::Reset();
    exploded = false;
    explosionHeight = 0.0f;
    blastCooldown = -1.0f;
    for (int i = 0; i < 3; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "dummyexplode%d", i);
        dummyNodes[i] = m_Instance ? m_Instance->FindChild(name) : nullptr;
        dummyTimers[i] = -1.0f;
    }
    rocketNode = m_Instance ? m_Instance->FindChild("Rocket") : nullptr;
    rocketTimer = -1.0f;
}

// Health is read before the base call because that call may lower it. The hi-octane truck blows on
// the hit that takes health from above zero to zero or less, so 30 to -5 sets it off. The other
// kind needs one hit above 100 that leaves health below 1; a hit of exactly 100 does not count.
float GSExplosiveTruck::TakeDamage(Event* event, Mover* other, float amount, const Vec3& localPoint) {
    const float before = m_Health;
    const float d = GSTraffic::TakeDamage(event, other, amount, localPoint);
    if (!exploded) {
        const bool blows = hiOctane ? (before > 0.0f && m_Health <= 0.0f)
                                    : (amount > 100.0f && m_Health < 1.0f && blastCooldown < 0.0f);
        if (blows) Explode();
    }
    return d;
}

void GSExplosiveTruck::Blast() { BlastAround(this, hiOctane); }

void GSExplosiveTruck::BlastAround(Mover* source, bool spareRig) {
    World* world = source->m_World;
    if (world == nullptr) return;
    const GameStateLink* game = GameStateLink::GetRunning();
    const VehicleMover* truck = game ? game->PlayerTruck() : nullptr;
    const VehicleMover* trailer = game ? game->PlayerTrailer() : nullptr;
    const Vec3 p = source->GetPosition();
    for (int32_t s = 0; s < World::MAX_MOVERS; ++s) {
        Mover* m = world->GetMover(s);
        if (m == nullptr || m == source || !m->IsEnabled()) continue;
        if (spareRig) {
            const auto* v = ObjectCast<VehicleMover>(m);
            if (m == truck || m == trailer || (v && v->IsPlayerDriven(true))) continue;
        }
        const Vec3 d = m->GetPosition() - p;
        const float d2 = d.LengthSquared();
        // Written as a negated test so that a NaN distance is skipped too; a mover at exactly 10
        // units is outside.
        if (!(d2 < BLAST_RADIUS * BLAST_RADIUS)) continue;
        // The share falls with the squared distance but is held at 0.022 inside about 6.7 units,
        // which also covers a distance of zero without dividing by it. The push is thus 5.5
        // million near the source and about 3.1 million at 9 units (1/81 of 250 million).
        const float share = std::fmin(d2 > 0.0f ? 1.0f / d2 : 0.022f, 0.022f);
        // A mover on top of the source has no direction to be pushed in.
        const float distance = std::sqrt(d2);
        if (distance >= MIN_PUSH_DISTANCE) m->AddForce(d * (share * 250000000.0f / distance));
        // Damage reaches only movers within about 0.32 units, where the share is 0.022 and the
        // amount 33.
        if (d2 < 0.1f) {
            Event blast(source);
            m->TakeDamage(&blast, source, std::fmin(share * 1500.0f, 50.0f), m->ToLocal(p));
        }
    }
}

void GSExplosiveTruck::Explode() {
    Blast();
    HideBeacon(false);
    AddForce(Vec3{0.0f, 500000.0f, 0.0f});
    SetTimedTorque(0.0f, 10000.0f, 0.0f, 0.4f);
    const Vec3 up{0.0f, 1.0f, 0.0f};
    fireEmitter.EmitAlong(GSParticleManager::FindDefinition("explodeTruck"), GetPosition(), up, m_Matrix, 0);
    smokeEmitter.EmitAlong(GSParticleManager::FindDefinition("trucksmoke"), GetPosition(), up, m_Matrix, 0);
    dummyTimers[0] = 0.2f;
    dummyTimers[1] = 0.5f;
    dummyTimers[2] = 0.9f;
    rocketTimer = 0.5f;
    RemoveStabilizer(true);
    exploded = true;
    // The height at the moment of the blast is the base for Update, which disables the truck once
    // it is more than 20 units above it.
    explosionHeight = GetPosition().y;
    blastCooldown = 1.0f;
}

void GSExplosiveTruck::Update() {
    GSTraffic::Update();
    if (exploded && GetPosition().y - explosionHeight > 20.0f) Disable();
    if (blastCooldown >= 0.0f) blastCooldown -= g_StepTime;
    for (GSParticleEmitter* e : {&fireEmitter, &smokeEmitter}) {
        // A start is asked for on each step until an instance is linked. Follow sets the
        // definition to -1 when the effect fades, which ends the requests.
        if (e->definition >= 0 && e->LiveInstance() == nullptr) GSParticleManager::StartEmitter(e);
        e->Follow(m_Matrix);
    }
    for (int i = 0; i < 3; ++i) {
        if (dummyNodes[i] == nullptr) continue;
        dummyEmitters[i].Follow(m_Matrix);
        if (dummyTimers[i] > 0.0f) {
            dummyTimers[i] -= g_StepTime;
            if (dummyTimers[i] <= 0.0f) {
                // Back to idle, so the timer fires once. The node's position is read now and not
                // in Explode, since the truck has moved in between.
                dummyTimers[i] = -1.0f;
                Vec3 at{0.0f, 0.0f, 0.0f};
                dummyNodes[i]->GetWorldPosition(&at);
                dummyEmitters[i].EmitAlong(GSParticleManager::FindDefinition("explode0"), at, Vec3{0.0f, 1.0f, 0.0f},
                                           m_Matrix, 0);
            }
        }
    }
    if (rocketTimer > 0.0f) {
        rocketTimer -= g_StepTime;
        if (rocketTimer <= 0.0f) {
            rocketTimer = -1.0f;
            if (rocketNode) rocketNode->Disable();
        }
    }
}
