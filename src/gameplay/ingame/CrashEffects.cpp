// The crash effects of the in-game event pass: sparks, dust, crash bits and glass for
// vehicle hits, stunned traffic, the repair truck, the smash bonus and the turbo truck.
#include "gameplay/ingame/CrashEffects.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "actors/vehicles/GSBiker.h"
#include "actors/vehicles/GSTraffic.h"
#include "actors/vehicles/GSVehicle.h"
#include "core/RandNum.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/ParticleManager.h"
#include "shell/GameClock.h"
#include "states/StateHooks.h"
#include "world/Events.h"
#include "world/PhysicsMaterials.h"
#include "world/movers/Mover.h"
#include "world/movers/MoverBodyLinks.h"
#include "world/movers/SmashableUserData.h"
#include "world/rigidbody/Physics.h"

#include <algorithm>
#include <cmath>

namespace {

// EmitSparks applies this to a fifth of the vehicle's speed, so the cap is reached at 150 units
// per second.
constexpr float kSparkSpeedCap = 30.0f;
constexpr float kCrashTwoPi = 6.2831855f;

// A name the manager doesn't know gives -1, which the default sink takes as "draw nothing".
int32_t SystemIndex(const char* name) {
    const auto* system = static_cast<const ArchiveParticleSystem*>(g_ParticleManager.GetSystemId(name));
    return system ? system->system : -1;
}

void ToArray(const Vec3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The third axis of the mover's matrix, which OnMoverCollision compares with the hit direction to
// tell a head-on crash.
Vec3 ForwardAxis(const Mover& m) {
    const float* r = m.GetMatrix().m;
    return Vec3{r[8], r[9], r[10]};
}

} // namespace

// ---- The default sink: the renderer's particle lists and the particle manager ----------

void CrashParticleSink::AddStreak(int32_t system, const Vec3& position, const Vec3& velocity, float lifetime,
                                  float size) {
    if (system < 0) return;
    float p[3], v[3];
    ToArray(position, p);
    ToArray(velocity, v);
    // The recipe's negative lifetime is the particle's fall: its downward pull.
    const float a[3] = {0.0f, lifetime, 0.0f};
    spAddStreakParticle(system, p, v, a, 0.25f, size);
}

void CrashParticleSink::AddParticle(int32_t system, const Vec3& position, const Vec3& velocity, float lifetime,
                                    float size, float angle) {
    if (system < 0) return;
    float p[3], v[3];
    ToArray(position, p);
    ToArray(velocity, v);
    // A longer lifetime means a gentler fall: 2.5 gives about -3.9 and 6.25 about -1.6. The floor
    // of 0.1 keeps a zero lifetime from dividing by zero and limits the pull to 98.1.
    const float a[3] = {0.0f, -9.81f / std::max(lifetime, 0.1f), 0.0f};
    spAddParticleEx(system, p, v, a, 0xFFFFFFFFu, angle, size, size);
}

void CrashParticleSink::SpawnEffect(int32_t definition, const Vec3& position, const Vec3& direction,
                                    float lifetime) {
    g_ParticleManager.Spawn(definition, position, direction, 0, lifetime, -1, 0.0f);
}

// ---- Set-up ---------------------------------------------------------------------------

CrashEffects::CrashEffects() : m_Sink(&m_DefaultSink) {}

// The first two are effect definitions for SpawnEffect; the other four are particle system indices
// for AddStreak and AddParticle. The two kinds of number aren't interchangeable.
void CrashEffects::FindEffectDefinitions() {
    m_Spark = g_ParticleManager.Find("spark");
    m_CrashDust = g_ParticleManager.Find("crashdust");
    m_Streak = SystemIndex("SparksStreak");
    m_Trail = SystemIndex("SparksTrail");
    m_Bits = SystemIndex("CrashBits");
    m_Glass = SystemIndex("GlassPA");
}

// At -1 the dust is skipped by OnObjectCollision and the default sink drops the streaks, bits and
// glass. Smash effects don't depend on these indices, as they come from the struck body's
// material.
void CrashEffects::ClearDefinitions() { SetIndices(-1, -1, -1, -1, -1, -1); }

void CrashEffects::SetIndices(int32_t spark, int32_t crashDust, int32_t streak, int32_t trail, int32_t bits,
                              int32_t glass) {
    m_Spark = spark;
    m_CrashDust = crashDust;
    m_Streak = streak;
    m_Trail = trail;
    m_Bits = bits;
    m_Glass = glass;
}

// ---- Helpers ------------------------------------------------------------------------------

float CrashEffects::ImpactStrength(const Vec3& velocity, float alignment) {
    // Squared speed, scaled down as the alignment nears 1: at speed 20 an alignment of 0.9 gives
    // 400 * 0.1 = 40. The floor of 0.02 leaves a fully aligned hit with 8 rather than nothing.
    return velocity.LengthSquared() * std::max(1.0f - alignment, 0.02f);
}

bool CrashEffects::MakesCrashBits(float strength, bool headOn) {
    return strength > (headOn ? kHeadOnCrashBits : kGlancingCrashBits);
}

// The point goes into the mover's own space, is held inside the instance's box there, and comes
// back to world space, so effects start on or in the vehicle even when the contact lies off it.
// Without an instance or bounds the point is returned unchanged.
Vec3 CrashEffects::ClampToBounds(Mover& mover, const Vec3& point) {
    Vec3 lo, hi;
    if (mover.m_Instance == nullptr || !mover.ComputeInstanceBounds(mover.m_Instance, true, &lo, &hi)) return point;
    Vec3 local = mover.ToLocal(point);
    local.x = std::clamp(local.x, lo.x, hi.x);
    local.y = std::clamp(local.y, lo.y, hi.y);
    local.z = std::clamp(local.z, lo.z, hi.z);
    return mover.GetPosition() + mover.ToWorld(local);
}

bool CrashEffects::IsLoose(const GSVehicle& vehicle) {
    const auto* biker = ObjectCast<GSBiker>(const_cast<GSVehicle*>(&vehicle));
    return biker != nullptr && biker->exploded;
}

int32_t CrashEffects::Roll(int32_t n) { return RandNum::Rand(n); }
float CrashEffects::RollRange(float a, float b) { return RandNum::RandFloatRange(a, b); }

bool CrashEffects::IsPlayerVehicle(const Mover* mover) const {
    // This test has to come first: the player's mover, truck or trailer can be null, and a null
    // mover would then count as the player's.
    if (mover == nullptr) return false;
    return mover == g_PlayerMover || mover == GSGameState::GetPlayerTruck() || mover == GSGameState::GetPlayerTrailer();
}

// The player's own hits always show; anyone else's one time in three.
bool CrashEffects::Chance(const Mover* striker) { return IsPlayerVehicle(striker) || Roll(3) == 0; }

// ---- The handlers -----------------------------------------------------------------------

void CrashEffects::HandleObjectCollisions() {
    ObjectCollisionEvent filter = ObjectCollisionEvent::InitFilter(nullptr, -1, -1);
    while (ObjectCollisionEvent* e = Events::FindNextObjectCollision(filter)) OnObjectCollision(*e);
}

void CrashEffects::OnObjectCollision(ObjectCollisionEvent& e) {
    auto* vehicle = ObjectCast<GSVehicle>(e.GetFirst());
    if (vehicle == nullptr) return;
    if (ObjectCast<GSBiker>(vehicle) != nullptr && IsLoose(*vehicle)) return;
    const float strength = ImpactStrength(vehicle->m_LinearVelocity, e.m_Slide);
    // The key is checked before it is used to look up the material below.
    if (strength < kObjectSparkStrength || e.m_MaterialKey < 0) return;
    const int32_t kind = PhysicsMaterials::Get(e.m_MaterialKey).simpleParticleEffect;
    if (kind < 0) return;
    // Sparks need a material whose effect is the spark itself, while the dust below goes with any
    // material that has an effect. As kind is at least 0 here, an unset spark index of -1 can't
    // match.
    if (kind == m_Spark) EmitSparks(e.m_Position, e.m_Direction, *vehicle, strength);
    if (m_CrashDust >= 0 && Chance(vehicle)) {
        // The dust is put one and a half steps ahead along the vehicle's motion: at 30 units per
        // second and a step of 0.02 s, that is 0.9 units on from the contact.
        const Vec3 at = e.m_Position + vehicle->m_LinearVelocity * (1.5f * g_StepTime);
        m_Sink->SpawnEffect(m_CrashDust, at, e.m_Direction, 0.4f);
    }
}

void CrashEffects::HandleMoverCollisions() {
    MoverCollisionEvent filter = MoverCollisionEvent::InitFilter(nullptr, nullptr);
    while (MoverCollisionEvent* e = Events::FindNextMoverCollision(filter)) OnMoverCollision(*e);
}

void CrashEffects::OnMoverCollision(MoverCollisionEvent& e) {
    auto* a = ObjectCast<GSVehicle>(e.GetFirst());
    auto* b = ObjectCast<GSVehicle>(e.GetSecond());
    if (a == nullptr || b == nullptr) return;
    // The truck against its own trailer is no crash.
    Mover* truck = GSGameState::GetPlayerTruck();
    Mover* trailer = GSGameState::GetPlayerTrailer();
    // Without a truck from the game state the player's mover takes its place, so the trailer test
    // still works.
    if (truck == nullptr) truck = g_PlayerMover;
    if (trailer != nullptr && ((a == truck && b == trailer) || (a == trailer && b == truck))) return;
    // Vehicles of which one owns the other are left out in the same way, before any stun, sparks
    // or repair.
    if (b->m_Owner == a || a->m_Owner == b) return;

    for (GSVehicle* v : {a, b}) {
        auto* traffic = ObjectCast<GSTraffic>(v);
        // The nearness is compared with a squared distance, so it must be squared as well. Taking
        // the larger time means a new contact can lengthen a hold but never cut it short.
        if (traffic != nullptr && traffic->m_Nearness < kStunDistanceSq) {
            traffic->holdTimer = std::max(traffic->holdTimer, kStunSeconds);
        }
    }
    // The player's vehicle reacts if just one of the two is the player's; otherwise the first
    // does. Strength, sparks and bits all use this vehicle's own velocity, so a standing player
    // hit by fast traffic gets a strength of 0.
    GSVehicle* reacting = IsPlayerVehicle(b) && !IsPlayerVehicle(a) ? b : a;
    const float strength = ImpactStrength(reacting->m_LinearVelocity, e.m_Slide);
    if (strength >= kMoverSparkStrength) EmitSparks(e.m_Position, e.m_Direction, *reacting, strength);
    const bool headOn = e.m_Direction.Dot(ForwardAxis(*reacting)) >= kHeadOnDot;
    if (MakesCrashBits(strength, headOn)) EmitCrashBits(e.m_Position, *reacting, strength);
    // Either side of the pair may be the repair truck, so both orders are tried.
    if (auto* repair = ObjectCast<GSRepairTruck>(a)) repair->RepairOnContact(b);
    if (auto* repair = ObjectCast<GSRepairTruck>(b)) repair->RepairOnContact(a);
}

void CrashEffects::HandleSmashes() {
    if (g_PlayerMover == nullptr) return;
    SmashEvent filter(nullptr, nullptr, 0.0f, Vec3{}, Vec3{}, nullptr, 0, 0);
    while (SmashEvent* e = Events::FindNextSmash(filter)) {
        Mover* striker = ObjectCast<Mover>(e->GetSubject());
        // Smashes by anyone else are passed over: they send no message and throw no bits.
        if (!IsPlayerVehicle(striker)) continue;
        const auto* smashable = static_cast<SmashableUserData*>(e->m_Smashable);
        if (smashable == nullptr) continue;
        if (States::BaseState* root = GetRootState()) root->Broadcast("GSDrivingState", "SMASHTIME", smashable->m_Type);
        // The struck body's material throws its bits up from the contact, for the
        // definition's own lifetime.
        const int32_t definition = SmashDefinition(e->m_BodyMaterial);
        if (definition >= 0) m_Sink->SpawnEffect(definition, e->m_Position, Vec3{0.0f, 1.0f, 0.0f}, -1.0f);
    }
}

// The range is tested before the physics world is asked. A material out of range or without a
// record gives -1, on which HandleSmashes spawns nothing.
int32_t CrashEffects::SmashDefinition(int32_t material) {
    const PhysicsMaterial* record =
        material >= 0 && material < physics_limits::MATERIALS ? g_PhysicsWorld.GetPhysicsMaterial(material) : nullptr;
    return record != nullptr ? record->bitParticle.extra : -1;
}

// Returns how many hits really made a sound, not how many events were read.
int32_t CrashEffects::PlayImpactSounds() {
    RigidBodyHitEvent filter;
    int32_t sounded = 0;
    while (RigidBodyHitEvent* e = Events::FindNextRigidBodyHit(filter)) sounded += OnBodyHit(*e) ? 1 : 0;
    return sounded;
}

bool CrashEffects::OnBodyHit(RigidBodyHitEvent& e) {
    // A hit without a body, or on a body without smashable data, stays silent and isn't counted.
    SmashableUserData* smashable = e.m_Body != nullptr ? GetBodySmashable(e.m_Body) : nullptr;
    if (smashable == nullptr) return false;
    return smashable->PlayImpactSound(e.m_Body, e.m_Position, e.m_Vector, e.m_Impulse * kImpactSoundScale);
}

void CrashEffects::HandleDestroyedMovers() {
    const MoverDestroyedEvent filter(nullptr);
    while (MoverDestroyedEvent* e = Events::FindNextMoverDestroyed(filter)) {
        const auto* mover = ObjectCast<Mover>(e->GetSubject());
        // Only the mover with the turbo truck's id counts as a collected turbo; other destroyed
        // movers are ignored.
        if (mover == nullptr || mover->m_Id != kTurboTruckId) continue;
        if (States::BaseState* root = GetRootState()) {
            root->Broadcast("GSDrivingState", "CollectedATurbo", 0);
            root->Broadcast("GSOutroMission", "CollectedATurbo", 0);
        }
    }
}

// ---- The recipes --------------------------------------------------------------------------

void CrashEffects::EmitSparks(const Vec3& position, const Vec3& normal, GSVehicle& vehicle, float strength) {
    // Three parts follow: a single streak for strong hits, the trails, and the shower. Each makes
    // its own Chance roll, so a hit by other vehicles may show some parts and not others, while
    // the player's pass each roll.
    const bool loose = IsLoose(vehicle);
    const bool player = IsPlayerVehicle(&vehicle);
    const Vec3 velocity = vehicle.m_LinearVelocity;
    const Vec3 stepMotion = velocity * (1.5f * g_StepTime);
    Vec3 point = ClampToBounds(vehicle, position);
    // The sparks fly back against the motion at a fifth of its speed. A vehicle at 50 gives a
    // speed of 10, a fall of -6.6 - 2.5 = -9.1 and a size of 0.25.
    Vec3 base = velocity * -0.2f;
    // Up to 0.15 up or down, added after the clamp, so the point may end slightly outside the box.
    // An exploded biker gets no such shift.
    if (!loose) point.y += RollRange(-0.3f, 0.3f) * 0.5f;
    point += stepMotion;
    const float speed = std::min(base.Length(), kSparkSpeedCap);
    const float fall = std::min(-6.6f - 0.25f * speed, -1.0f);
    const float size = 0.01f * speed + 0.15f;
    if (strength > 300.0f && Chance(player ? &vehicle : nullptr)) m_Sink->AddStreak(m_Streak, point, base, fall, size);

    // The trails: back half a step, up a little, thrown upward and off the surface.
    Vec3 trailPoint = point - stepMotion * 0.5f + Vec3{0.0f, RollRange(0.0f, 0.2f), 0.0f} - normal * 0.1f;
    Vec3 trailVelocity = base - normal * (0.05f * speed);
    // The upward throw grows with speed but is at least 2, which holds for speeds up to about 9; a
    // speed of 10 gives 2.222.
    trailVelocity.y += std::max(0.2222f * speed, 2.0f);
    const float trailSize = 0.004f * speed + 0.15f;
    if (!loose && Chance(player ? &vehicle : nullptr)) {
        // Whole-number division: a speed under 3 gives one trail, 3 to just under 6 gives two, and
        // anything faster is held at three.
        const int32_t count = std::min(3, 1 + static_cast<int32_t>(speed) / 3);
        for (int32_t i = 0; i < count; ++i) {
            const Vec3 v{trailVelocity.x * RollRange(0.85f, 1.15f), trailVelocity.y * RollRange(0.85f, 1.15f),
                         trailVelocity.z * RollRange(0.85f, 1.15f)};
            m_Sink->AddStreak(m_Trail, trailPoint + stepMotion * RollRange(0.0f, 0.375f), v, -4.0f, trailSize);
        }
    }

    // The shower of streaks along the hit.
    if (!Chance(player ? &vehicle : nullptr)) return;
    // At a speed of 10, low is 4 and high is 7, doubled to 14 unless the biker is loose, so 4 to
    // 14 streaks are drawn. Taking the larger of low and high keeps the range for Roll from being
    // empty.
    const int32_t low = static_cast<int32_t>(speed / 4.0f) + 2;
    int32_t high = std::max(low, static_cast<int32_t>(speed / 2.0f) + 2);
    if (!loose) high *= 2;
    const int32_t count = low + Roll(high - low + 1);
    Vec3 direction = (normal * (-0.2f * speed) + velocity) * 0.25f;
    // The lift tilts the shower upward and gives a standing vehicle a direction of (0, 2, 0),
    // where there would otherwise be no length to normalise.
    direction.y += 2.0f;
    direction = direction.Normalised();
    for (int32_t i = 0; i < count; ++i) {
        // The jitter is added after normalising and not normalised again, so the streaks differ in
        // speed as well as direction.
        const Vec3 jitter{direction.x + RollRange(-0.25f, 0.25f), direction.y + RollRange(-0.25f, 0.25f),
                          direction.z + RollRange(-0.25f, 0.25f)};
        m_Sink->AddStreak(m_Streak, point + stepMotion * RollRange(0.0f, 0.75f), jitter * speed, fall, size);
    }
}

// Limits bits to one attempt per vehicle in each interval; a negative last time means there has
// been none yet. The time is taken before the rolls, so an attempt that throws nothing still uses
// up the interval and returns true. False means only that it came too soon.
bool CrashEffects::EmitCrashBits(const Vec3& position, GSVehicle& vehicle, float /*strength*/) {
    const float now = g_GameTimeSeconds;
    if (vehicle.lastCrashBitsTime >= 0.0f && now - vehicle.lastCrashBitsTime < kCrashBitsInterval) return false;
    vehicle.lastCrashBitsTime = now;
    const Vec3 velocity = vehicle.m_LinearVelocity;
    auto burst = [&](int32_t system, int32_t count) {
        // Each particle keeps half the vehicle's velocity plus a small random push, whose vertical
        // part leans upward, from -0.0625 to 0.25.
        for (int32_t i = 0; i < count; ++i) {
            const Vec3 v = velocity * 0.5f +
                           Vec3{RollRange(-0.5f, 0.5f), RollRange(-0.0625f, 0.25f), RollRange(-0.5f, 0.5f)};
            m_Sink->AddParticle(system, position, v, RollRange(2.5f, 6.25f), RollRange(0.0f, 3.0f),
                                RollRange(0.0f, kCrashTwoPi));
        }
    };
    // Bits and glass are rolled apart, one time in four each, so 9 attempts in 16 on average show
    // neither. A burst has 3 to 8 bits or 2 to 4 pieces of glass.
    if (Roll(4) == 0) burst(m_Bits, 3 + Roll(6));
    if (Roll(4) == 0) burst(m_Glass, 2 + Roll(3));
    return true;
}
