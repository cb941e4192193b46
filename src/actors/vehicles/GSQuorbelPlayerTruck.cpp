/*
 * Decides when the truck's horn may sound and, during a blast, shoves what lies ahead. The
 * vehicle's button code asks CanSoundHorn on each update while the horn is held, and the pulses
 * are fired from inside that check, so letting go stops them though the blast's time runs on.
 * lastBlastTime and blastReady carry the blast and cooldown from one call to the next.
 */
#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSTraffic.h"
#include "shell/GameClock.h"
#include "vehicle/Vehicles.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/RigidBody.h"

#include <cmath>

GSQuorbelPlayerTruck::GSQuorbelPlayerTruck() { engineAssistBase = 1.0f; }

bool GSQuorbelPlayerTruck::CanSoundHorn(float value) {
    if (!blastEnabled) return true;
    if (value < 0.025f) return false;
    const float now = g_GameTimeSeconds;
    if (blastReady) {
        // While blastReady is true lastBlastTime marks the start of the cooldown; once it is
        // false, the start of the blast.
        if (now - lastBlastTime < COOLDOWN_SECONDS) return false;
        blastReady = false;
        lastBlastTime = now;
    }
    if (now - lastBlastTime <= BLAST_SECONDS) {
        // With steps of 1/60 s the first call takes the timer from 0.01 to about -0.007, so every
        // later call in the blast pulses.
        if (blastTimer < 0.0f) {
            PushPulse();
            blastTimer = 0.01f;
        }
        blastTimer -= g_StepTime;
        return true;
    }
    blastReady = true;
    lastBlastTime = now;
    blastTimer = 0.01f;
    return false;
}

void GSQuorbelPlayerTruck::PushPulse() {
    const Vec3 p = GetPosition();
    const Vec3 row0 = MatrixRow(m_Matrix, 0), row1 = MatrixRow(m_Matrix, 1), row2 = MatrixRow(m_Matrix, 2);
    // The horizontal direction and distance to a target ahead within range; false for a
    // target behind, out of range, or too close to have a direction.
    auto aim = [&](const Vec3& at, Vec3* d, Vec3* u, float* r) {
        *d = at - p;
        if (d->Dot(row2) < 0.0f) return false;
        *r = std::sqrt(d->x * d->x + d->z * d->z);
        // The negated comparison also rejects a NaN distance, and the minimum keeps the divisions
        // by r bounded.
        if (!(*r * *r < PULSE_RANGE * PULSE_RANGE) || *r < MIN_PUSH_DISTANCE) return false;
        *u = Vec3{d->x / *r, 0.0f, d->z / *r};
        return true;
    };
    for (int32_t i = 0; i < VehicleRegistry::SIZE; ++i) {
        auto* traffic = ObjectCast<GSTraffic>(g_VehicleRegistry.Get(i));
        if (traffic == nullptr || traffic == static_cast<VehicleMover*>(this)) continue;
        Vec3 d, u;
        float r = 0.0f;
        if (!aim(traffic->GetPosition(), &d, &u, &r)) continue;
        const float side = d.Dot(row1) > 0.0f ? 1.0f : -1.0f;
        // The push falls with the square of the distance: 1,000,000 at 10 units, 250,000 at 20.
        traffic->AddForce(u * (100000000.0f / (r * r)) + row0 * (side * 2000.0f));
        if (traffic->m_AtRest) traffic->Unfreeze();
    }
    // Loose objects: the program's own rigid bodies that are neither fixed nor out of
    // range; sleeping ones are woken while the budget lasts.
    int32_t budget = WAKE_LIMIT - g_PhysicsWorld.GetDetectedBodyCount();
    for (RigidBody* body = g_PhysicsWorld.GetFirstRigidBody(); body; body = g_PhysicsWorld.GetNextRigidBody(body)) {
        if (body->HasFlags(RB_FIXED | RB_OUT_OF_RANGE)) continue;
        Vec3 d, u;
        float r = 0.0f;
        if (!aim(body->GetPosition(), &d, &u, &r)) continue;
        // Once the budget is spent, sleeping bodies still gain velocity below but are not woken
        // here.
        if (!body->HasFlags(RB_MOVING) && budget > 0) {
            body->SetFlags(body->GetFlags() | RB_MOVING | RB_TIMED);
            --budget;
        }
        body->LinearVelocity() += u * (1000000.0f / (r * r));
    }
}
