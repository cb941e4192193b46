/*
 * Switches a motorbike between a patrol brain and a chase brain and keeps its gang informed.
 * `onPatrol` tells which brain is fitted; StartChase and EndChase change both together and carry
 * the current route entry across. The gang is asked when the bike spawns and when it is to go, and
 * is told to dismount its riders when damage makes the bike explode. Update turns the handlebars
 * and keeps fire and smoke on the bike.
 */
#include "actors/vehicles/GSBiker.h"

#include "actors/ai/AIMoverAxes.h"
#include "actors/ai/AIVehicleBrain.h"
#include "actors/ai/GSAIBrain.h"
#include "actors/vehicles/ChaseBrainSwap.h"
#include "actors/vehicles/GSExplosiveTruck.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "states/flash/GameplayServices.h"

#include <algorithm>
#include <cmath>

namespace {


GameStateLink* Game() { return GameStateLink::GetRunning(); }

} // namespace

GSBiker::GSBiker() : GSVehicle(false, false, 1) {
    fireEmitter.Clear();
    smokeEmitter.Clear();
    auto* brain = new AIVehicleBrain(this);
    SetBrain(brain);
    brain->reset();
    SetControlMode(m_Health > 0.0f ? kPatrolMode : 0);
    onPatrol = true;
    m_Spawnable = 1;
    m_OwnSpeedLimit = 6.0f;
    CreateProjectors(1);
}

void GSBiker::ReadScript(ScriptReader& reader) {
    GSVehicle::ReadScript(reader);
    if (!OpenSection(reader, "GSBIKER", "GSBiker")) return;
    ReadSection(reader, "GSBiker", [](ScriptReader&) { return false; });
}

// Null on patrol, so the callers also use it as the test for a running chase.
GSBikerBrain* GSBiker::ChaseBrain() const { return onPatrol ? nullptr : dynamic_cast<GSBikerBrain*>(m_Brain); }

// Even places ride at +1.5 and odd ones at -1.5, so places 0 and 2 share a side. A negative index
// gives no offset.
Vec3 GSBiker::ChaseOffset(int32_t index) {
    if (index < 0) return Vec3{0.0f, 0.0f, 0.0f};
    return Vec3{index % 2 == 0 ? SIDE_OFFSET : -SIDE_OFFSET, 0.0f, 0.0f};
}

void GSBiker::StartChase(int32_t index) {
    // A bike already chasing keeps the offset it was given first.
    if (!onPatrol) return;
    // Must come before DropBrain, since the entry is read from the old brain.
    const SavedRouteEntry entry = SaveRouteEntry(this);
    DropBrain(this);
    auto* brain = new GSBikerBrain(this);
    SetBrain(brain);
    brain->reset();
    SetControlMode(kChaseMode);
    onPatrol = false;
    brain->setChaseTarget(Game() ? Game()->PlayerTrailer() : nullptr);
    brain->setChaseBias(ChaseOffset(index));
    brain->desiredSpeed = brain->cruiseSpeed;
    // Target, offset and speed are set before this, because the handover makes the new brain think
    // at once.
    HandOverRoute(this, entry);
    m_AiParams.Set(AIParams::FEAR_OF_COLLISION_FRONT, 0.4f);
    m_AiParams.Set(AIParams::FEAR_OF_COLLISION_SIDE, 0.25f);
    chaseWord = 1;
}

void GSBiker::EndChase() {
    if (onPatrol) return;
    SavedRouteEntry entry = SaveRouteEntry(this);
    // ChoosePath gets the addresses of path and direction and may change both; the lane stays the
    // one saved.
    if (entry.path) ChoosePath(&entry.path, &entry.direction);
    if (m_ControlMode == kChaseMode) {
        // Works only while `onPatrol` is still false, as ChaseBrain gives null otherwise.
        if (GSBikerBrain* chase = ChaseBrain()) chase->clearChaseTarget();
    }
    DropBrain(this);
    auto* brain = new AIVehicleBrain(this);
    SetBrain(brain);
    brain->reset();
    SetControlMode(kPatrolMode);
    onPatrol = true;
    HandOverRoute(this, entry);
    chaseWord = 0;
}

bool GSBiker::IsAlongsideTarget() {
    GSBikerBrain* brain = ChaseBrain();
    return brain != nullptr && brain->testAlongside();
}

void GSBiker::Reset() {
    GSVehicle::Reset();
    // A patrolling bike follows the player's trailer (the brain's reset let go of it); a
    // game without a trailer leaves the route the spawner gives alone.
    VehicleMover* trailer = Game() ? Game()->PlayerTrailer() : nullptr;
    if (onPatrol && m_Brain && trailer) m_Brain->setLeader(trailer);
    if (m_ControlMode == 11) SetControlMode(onPatrol ? kPatrolMode : kChaseMode);
    handlebars = m_Instance ? m_Instance->FindChild("HandleBars") : nullptr;
    // The middle of the animation is the straight position that Update steers around.
    if (handlebars) handlebars->SetAnimTime(0.5f * static_cast<float>(handlebars->GetAnimLength()));
}

void GSBiker::Update() {
    if (handlebars) {
        const float half = 0.5f * static_cast<float>(handlebars->GetAnimLength());
        // Full steer of -1 aims at the animation's end, 0 at the middle and 1 at the start. With a
        // length of 20, a steer of 0.5 aims at 5.
        const float target = half - half * std::clamp(m_Steer, -1.0f, 1.0f);
        const float now = handlebars->GetAnimTime();
        // Moves at most HANDLEBAR_STEP per call, whatever the frame time: from 10 to 5 takes ten
        // updates.
        handlebars->SetAnimTime(now + std::clamp(target - now, -HANDLEBAR_STEP, HANDLEBAR_STEP));
    }
    for (GSParticleEmitter* e : {&fireEmitter, &smokeEmitter}) {
        // An emitter that has a definition but no live instance is started again, so a wreck goes
        // on burning. Once the bike has health again, Clear ends this.
        if (e->definition >= 0 && e->LiveInstance() == nullptr) GSParticleManager::StartEmitter(e);
        e->Follow(m_Matrix);
        if (m_Health > 0.0f) e->Clear();
    }
    GSVehicle::Update();
}

void GSBiker::Blast() { GSExplosiveTruck::BlastAround(this, true); }

void GSBiker::Explode() {
    Blast();
    AddForce(Vec3{0.0f, 500000.0f, 0.0f});
    SetTimedTorque(0.0f, 10000.0f, 0.0f, 0.4f);
    const Vec3 up{0.0f, 1.0f, 0.0f};
    fireEmitter.EmitAlong(GSParticleManager::FindDefinition("explodeTruck"), GetPosition(), up, m_Matrix, 0);
    smokeEmitter.EmitAlong(GSParticleManager::FindDefinition("trucksmoke"), GetPosition(), up, m_Matrix, 0);
    RemoveStabilizer(false);
    if (gangState) gangState->DismountRiders(this);
    SetControlMode(0);
    exploded = true;
}

float GSBiker::TakeDamage(Event* event, Mover* other, float amount, const Vec3& localPoint) {
    const float before = m_Health;
    const float d = VehicleMover::TakeDamage(event, other, amount, localPoint);
    // Only the hit that takes the health from above zero to zero or below sets off the explosion;
    // later hits on the wreck do not.
    if (!exploded && before > 0.0f && m_Health <= 0.0f) Explode();
    return d;
}

void GSBiker::ApplySpeedLimit() {
    // The base works out the limit first, or it would overwrite the zero set below. A bike with
    // health 0.5 already stops, although it explodes only at 0.
    VehicleMover::ApplySpeedLimit();
    const GSBikerBrain* brain = ChaseBrain();
    if (m_Health < 1.0f || (brain && brain->isHolding())) m_CurrentSpeedLimit = 0.0f;
}

void GSBiker::RandomisePerformance() {
    VehicleMover::RandomisePerformance();
    HudAddMapIcon(this, kMapIconKind);
    // Lets a bike that is spawned again explode again.
    exploded = false;
    if (gangState && !gangState->TakeBike(this)) {
        Disable();
        // The base version is called because this class's own would ask the gang to release a bike
        // it never took.
        GSVehicle::ResetDamage();
        HudRemoveMapIcons(this);
    }
}

void GSBiker::ResetDamage() {
    // Without a gang, or when the gang refuses, the bike stays as it is, icon included.
    if (gangState == nullptr || !gangState->ReleaseBike(this)) return;
    GSVehicle::ResetDamage();
    HudRemoveMapIcons(this);
    // The flag keeps the bike from being untracked twice.
    if (!untracked) {
        if (GameStateLink* game = Game()) game->UntrackVehicle(this);
        untracked = true;
    }
}
