#pragma once
// GSExplosiveTruck: a traffic truck that blows up once ("GSEXPLOSIVETRUCK", and the
// hi-octane variant "HIOCTANETRUCK"): a blast that pushes the movers within 10 units
// away, a fireball and smoke, three secondary explosions from its dummy nodes and a
// rocket that leaves. The hi-octane blast spares the player's truck and trailer.

#include "actors/vehicles/GSTraffic.h"

class GSExplosiveTruck : public GSTraffic {
public:
    GV_OBJECT_CLASS(GSExplosiveTruck, GSTraffic)

    static constexpr float BLAST_RADIUS = 10.0f;
    // Below this distance a mover is too close for a direction: no push.
    static constexpr float MIN_PUSH_DISTANCE = 0.01f;

    GSExplosiveTruck(bool hiOctane, const char* beaconName);

    void Reset() override;
    void Update() override;
    float TakeDamage(Event* event, Mover* other, float amount, const Vec3& localPoint) override;

    // The explosion: the blast, the beacon gone, the truck thrown up and spun, the
    // fire and smoke, the timers armed.
    void Explode();
    // The blast on the world's movers.
    void Blast();
    // A blast from a mover on every other enabled mover of its world within 10 units: a
    // push away from it (none closer than 0.01, where there is no direction) and, right
    // on top of it, damage. With `spareRig` the player's truck and trailer are left out.
    static void BlastAround(Mover* source, bool spareRig);

    bool exploded = false;
    float explosionHeight = 0.0f;
    float blastCooldown = -1.0f;
    GSParticleEmitter fireEmitter;
    GSParticleEmitter smokeEmitter;
    GSParticleEmitter dummyEmitters[3];
    T_INSTANCE* dummyNodes[3] = {nullptr, nullptr, nullptr};
    T_INSTANCE* rocketNode = nullptr;
    float dummyTimers[3] = {-1.0f, -1.0f, -1.0f};
    float rocketTimer = -1.0f;
    bool hiOctane = false;
};
