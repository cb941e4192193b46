#pragma once
// The crash effects of the in-game event pass. Each step the game state hands the
// world's collision, smash and destroyed-mover events to these handlers, which turn
// them into the game's reactions: spark streaks and trails, crash dust, crash bits and
// glass for vehicle hits, the stun of hit traffic, the repair truck's touch, the
// "SMASHTIME" bonus and the thrown bits (its material's particles) of scenery the player
// smashed, the impact sounds of hits on the bodies of smashable scenery (at a sixth of
// the impulse), and the "CollectedATurbo" message for the turbo truck.
//
// The strength of a hit is |v|^2 x max(1 - c, 0.02), with v the vehicle's velocity and c
// the event's glancing value (0 for two movers). Thresholds: sparks on an object from
// 150, on another vehicle from 175; crash bits above 325 head-on (the contact normal
// within 45 degrees of the vehicle's forward axis) or above 1300 otherwise, at most once
// every 0.25 s of game time per vehicle.
//
// Particles go to the renderer's particle lists through a sink, so that the recipes can
// be checked without a renderer. Main thread only.

#include "core/Maths.h"

#include <cstdint>

class GSVehicle;
class Mover;
class MoverCollisionEvent;
class ObjectCollisionEvent;
class RigidBodyHitEvent;

// Where the recipes put their particles (the renderer's lists by default).
class CrashParticleSink {
public:
    virtual ~CrashParticleSink() = default;
    // A streak (motion-stretched) particle of a system.
    virtual void AddStreak(int32_t system, const Vec3& position, const Vec3& velocity, float lifetime, float size);
    // A plain particle of a system, with a start rotation.
    virtual void AddParticle(int32_t system, const Vec3& position, const Vec3& velocity, float lifetime, float size,
                             float angle);
    // A definition of the game's particle manager at a point, along a direction.
    virtual void SpawnEffect(int32_t definition, const Vec3& position, const Vec3& direction, float lifetime);
};

class CrashEffects {
public:
    static constexpr float kObjectSparkStrength = 150.0f;
    static constexpr float kMoverSparkStrength = 175.0f;
    static constexpr float kHeadOnCrashBits = 325.0f;
    static constexpr float kGlancingCrashBits = 1300.0f;
    static constexpr float kHeadOnDot = 0.707f;
    static constexpr float kCrashBitsInterval = 0.25f;
    static constexpr float kStunSeconds = 2.0f;
    static constexpr float kStunDistanceSq = 10000.0f;
    static constexpr int32_t kTurboTruckId = 157;
    static constexpr float kImpactSoundScale = 0.16666667f;

    CrashEffects();

    // The six particle indices of the loaded particle manager ("spark", "crashdust",
    // "SparksStreak", "SparksTrail", "CrashBits", "GlassPA"); -1 for those not found.
    void FindEffectDefinitions();
    void ClearDefinitions();
    // Tests and tools name the indices directly.
    void SetIndices(int32_t spark, int32_t crashDust, int32_t streak, int32_t trail, int32_t bits, int32_t glass);
    void SetSink(CrashParticleSink* sink) { m_Sink = sink ? sink : &m_DefaultSink; }
    // The renderer's particle systems of the spark streaks and their trails (-1: none).
    int32_t GetStreakSystem() const { return m_Streak; }
    int32_t GetTrailSystem() const { return m_Trail; }

    // The handlers of the event pass, in their order.
    void HandleObjectCollisions();
    void HandleMoverCollisions();
    void HandleSmashes();
    // The impact sound of each body hit of the step; the number that sounded.
    int32_t PlayImpactSounds();
    void HandleDestroyedMovers();

    // One event each (what the handlers run per event).
    void OnObjectCollision(ObjectCollisionEvent& event);
    void OnMoverCollision(MoverCollisionEvent& event);
    // The struck body's smashable plays its material's impact sound at the event's
    // impulse / 6 (at most 1, silent at 0.05 or less); false when nothing sounded.
    bool OnBodyHit(RigidBodyHitEvent& event);

    void EmitSparks(const Vec3& position, const Vec3& normal, GSVehicle& vehicle, float strength);
    // False when the vehicle's last burst is under 0.25 s old.
    bool EmitCrashBits(const Vec3& position, GSVehicle& vehicle, float strength);

    // The particle definition a smashed body of the rigid-body world's material throws
    // (its bit particle, bound when the particle manager loaded); -1 for none.
    static int32_t SmashDefinition(int32_t material);
    static float ImpactStrength(const Vec3& velocity, float alignment);
    // Whether a vehicle hit of that strength makes crash bits (head-on or glancing).
    static bool MakesCrashBits(float strength, bool headOn);
    // A point moved into the mover's box (its instance's box in its own frame).
    static Vec3 ClampToBounds(Mover& mover, const Vec3& point);
    // A vehicle left without its rider (a biker whose bike blew up).
    static bool IsLoose(const GSVehicle& vehicle);

protected:
    // A draw in [0, n); the tests fix it.
    virtual int32_t Roll(int32_t n);
    virtual float RollRange(float a, float b);

private:
    bool IsPlayerVehicle(const Mover* mover) const;
    bool Chance(const Mover* striker);

    int32_t m_Spark = -1;
    int32_t m_CrashDust = -1;
    int32_t m_Streak = -1;
    int32_t m_Trail = -1;
    int32_t m_Bits = -1;
    int32_t m_Glass = -1;
    CrashParticleSink m_DefaultSink;
    CrashParticleSink* m_Sink;
};
