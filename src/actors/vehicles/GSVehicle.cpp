/*
 * Supplies what the road vehicles share on top of VehicleMover: script sections, player buttons,
 * control locks, damage, timed torque, lane choice and smoke. Reset looks up the smoke nodes and
 * particle definitions that the effect code later uses. Update then drives each step: buttons
 * first, then emitter upkeep, the base's own step, and last the effects, torque and gear timing.
 * Derived classes extend these slots and call back into them.
 */
#include "actors/vehicles/GSVehicle.h"

#include "actors/ai/AIVehicleBrain.h"
#include "camera/Camera.h"
#include "core/RandNum.h"
#include "input/Controllers.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "states/StateHooks.h"
#include "states/flash/GameplayServices.h"
#include "vehicle/Gearbox.h"
#include "vehicle/PlayerVehicleLink.h"
#include "world/Events.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathGeometry.h"
#include "world/rigidbody/PhysicsTypes.h"

#include <cstdio>

// Shared by all vehicles; it multiplies every amount that passes through ApplyDamage.
float GSVehicle::s_DamageFactor = Mover::DAMAGE_FACTOR;
void (*GSVehicle::s_ShowDrivingHud)(bool shown) = nullptr;

namespace {


// Each horizontal component by its own random factor of 0.9 to 1.1, then normalised
// unless it has no length.
Vec3 Jitter(Vec3 d) {
    d.x *= RandNum::RandFloatRange(0.9f, 1.1f);
    d.z *= RandNum::RandFloatRange(0.9f, 1.1f);
    return d.LengthSquared() > 0.0f ? d.Normalised() : d;
}

} // namespace

GSVehicle::GSVehicle(bool ownShadow, bool defaultBrain, int32_t kind) : VehicleMover(kind) {
    for (GSWheelEmitterGroup& group : wheelEffects) group.owner = this;
    if (defaultBrain) {
        auto* brain = new AIVehicleBrain(this);
        SetBrain(brain);
        brain->reset();
    }
    if (ownShadow) {
        m_ProjectorValue = 6.0f;
        CreateProjectors(1);
    } else {
        // Render uses this flag to decide whether it must update a shadow projector itself.
        noOwnShadow = true;
    }
}

GSVehicle::~GSVehicle() {
    GSParticleManager::UnregisterVehicle(this);
    HudRemoveMapIcons(this);
    ReleaseProjectors();
    for (GSWheelEmitterGroup& group : wheelEffects) {
        for (GSParticleEmitter& e : group.emitters) e.Clear();
    }
    for (GSParticleEmitter& e : exhaustEmitters) e.Clear();
    engineEmitter.Clear();
}

// ---- Script ----------------------------------------------------------------------------------

bool GSVehicle::OpenSection(ScriptReader& reader, const char* required, const char* className) {
    // On true the current token is the opening brace, ready for ReadSection. On false the section
    // is absent or malformed, and the callers simply return, leaving their defaults in place.
    const char* name = reader.NextToken();
    if (name == nullptr || name[0] == '\0') return false;
    if (reader.TokenIs("}")) {
        // The vehicle's entry ends here: the section is absent.
        reader.UngetToken();
        return false;
    }
    // A null `required` accepts a section of whatever name.
    if (required && !reader.TokenIs(required)) {
        DebugPrint("ERROR: %s Script: expected %s, found %s; the section is skipped\n", className, required,
                   reader.GetToken());
        reader.NextToken();
        return false;
    }
    reader.NextToken();
    if (!reader.TokenIs("{")) {
        DebugPrint("ERROR: %s Script: expected { after %s; the section is skipped\n", className, name);
        if (reader.HasToken()) reader.UngetToken();
        return false;
    }
    return true;
}

void GSVehicle::ReadScript(ScriptReader& reader) {
    VehicleMover::ReadScript(reader);
    if (!OpenSection(reader, nullptr, "GSVehicle")) return;
    ReadSection(reader, "GSVehicle", [this](ScriptReader& r) {
        if (!r.TokenIs("CRASHCASHBONUS")) return false;
        crashCashBonus = r.ReadInt() != 0;
        return true;
    });
}

// ---- Slots -------------------------------------------------------------------------------------

bool GSVehicle::Render() {
    const bool drawn = VehicleMover::Render();
    // Once m_HasProjectors is set, only vehicles with a player link or a joint are still updated
    // here.
    if (noOwnShadow && g_InGameShadows && (!m_HasProjectors || m_PlayerLink != nullptr || m_JointCount > 0)) {
        UpdateShadowProjector(nullptr);
    }
    return drawn;
}

void GSVehicle::Reset() {
    VehicleMover::Reset();
    for (int i = 0; i < 2; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "exhaustsmoke%d", i);
        // Follows the base reset; without an instance or a matching child the node stays null, and
        // UpdateEngineSmoke tests its node for that.
        exhaustNodes[i] = m_Instance ? m_Instance->FindChild(name) : nullptr;
    }
    engineNode = m_Instance ? m_Instance->FindChild("enginesmoke") : nullptr;
    exhaustSmokeDef = GSParticleManager::FindDefinition("exhaustsmoke");
    damagedExhaustSmokeDef = GSParticleManager::FindDefinition("damexsmoke");
    damagedEngineSmokeDef = GSParticleManager::FindDefinition("damengsmoke");
    lastHitTime = 0.0f;
    throttleCut = -1.0f;
}

void GSVehicle::ResetDamage() {
    VehicleMover::ResetDamage();
    crashCashCooldown = 0.0f;
}

void GSVehicle::ReadPlayerButtons() {
    Controller* pad = g_Controllers[0];
    if (pad == nullptr) return;
    const float v = pad->GetValue(BUTTON_HORN);
    if (v > 0.1f) {
        // The horn level is a percentage of the button's travel: 0.5 gives 50.
        const int32_t level = static_cast<int32_t>(v * 100.0f);
        // Asked on each update while the horn is held, which overrides with timed horns rely on.
        if (CanSoundHorn(v)) SoundHorn(level, -1);
    }
    if (pad->IsPressed(BUTTON_TURBO)) {
        if (States::BaseState* top = GetRootState()) {
            top->Broadcast("GSDrivingState", "OnTurboPressed", 0);
            top->Broadcast("GSOutroMission", "OnTurboPressed", 0);
        }
    }
}

void GSVehicle::RefreshEmitters() {
    auto refresh = [](GSParticleEmitter& e) {
        // An emitter whose instance has gone gives up its definition, so it no longer stands for
        // an effect that has ended.
        if (!e.instance) e.definition = -1;
    };
    for (GSWheelEmitterGroup& group : wheelEffects) {
        for (GSParticleEmitter& e : group.emitters) refresh(e);
    }
    for (GSParticleEmitter& e : exhaustEmitters) refresh(e);
    refresh(engineEmitter);
}

void GSVehicle::Update() {
    if (m_ControlMode == CONTROL_PLAYER && controlLocks == 0) ReadPlayerButtons();
    RefreshEmitters();
    VehicleMover::Update();
    crashCashCooldown -= g_StepTime;
    // Parks an expired cooldown at -0.1 instead of letting it run ever further below zero.
    if (crashCashCooldown <= 0.0f) crashCashCooldown = -0.1f;
    UpdateWheelAndEngineEffects();
    if (torqueDuration > 0.0f) {
        // The torque fades linearly: with a duration of 0.5 s and steps of 0.1 s it is applied at
        // 1, 0.8, 0.6 and so on. A zero duration marks it as finished.
        AddTorque(torqueVector * (torqueTimeLeft / torqueDuration));
        torqueTimeLeft -= g_StepTime;
        if (torqueTimeLeft < 0.0f) torqueDuration = 0.0f;
    }
    if (Gearbox* gearbox = Gearbox::Of(this)) {
        // The step is added after the reset, so the update that sees a new gear already reads one
        // step.
        if (gearbox->m_Gear != lastGear) timeSinceGearChange = 0.0f;
        timeSinceGearChange += g_StepTime;
        lastGear = gearbox->m_Gear;
    }
}

void GSVehicle::SetControlMode(int32_t mode) {
    // Modes 3 and 9 hide the driving HUD and other modes show it; the hook may be unset.
    if (IsPlayerDriven(false) && s_ShowDrivingHud) s_ShowDrivingHud(mode != 3 && mode != 9);
    VehicleMover::SetControlMode(mode);
}

void GSVehicle::FilterControls(float& reverse, float& /*steerLeft*/, float& /*steerRight*/, bool& /*gearUp*/,
                               bool& /*gearDown*/) {
    // Locked controls hold the vehicle on full brake, not merely without throttle.
    if (controlLocks > 0) {
        m_Throttle = 0.0f;
        m_Brake = 1.0f;
        reverse = 0.0f;
    }
    if (throttleCut > 0.0f) {
        // A cut of 0.3 caps the throttle at 0.7; a throttle already below the cap is left alone.
        const float cap = 1.0f - throttleCut;
        if (m_Throttle > cap) m_Throttle = cap;
    }
    // The cut lasts for one call, so whoever wants it to continue must set it again before the
    // next.
    throttleCut = -1.0f;
}

bool GSVehicle::CanSoundHorn(float /*value*/) { return true; }

// ---- Operations -----------------------------------------------------------------------------------

void GSVehicle::LockControls(bool lock) {
    // Locks are counted: two locks need two releases, and a surplus release is clamped so that it
    // cannot cancel a later lock.
    controlLocks += lock ? 1 : -1;
    if (controlLocks < 0) controlLocks = 0;
}

void GSVehicle::ApplyDamage(float amount) {
    const float damage = s_DamageFactor * m_DamageTaken * amount;
    const float before = m_Health;
    m_LastDamage = damage;
    m_Health -= damage;
    if (m_Health <= 0.0f) {
        m_Health = 0.0f;
        // Raised only on the step from positive health to zero, so further hits on a wreck do not
        // report it again.
        if (before > 0.0f) Events::Build<MoverDestroyedEvent>(this);
    }
}

void GSVehicle::SetTimedTorque(float x, float y, float z, float duration) {
    // Replaces a torque still running; the two do not add up. Update applies nothing for a
    // duration of zero or less.
    torqueVector = Vec3{x, y, z};
    torqueTimeLeft = torqueDuration = duration;
}

// ---- The driving line of a spawned vehicle -------------------------------------------------------

float GSVehicle::ChooseSideOffset(LandPath* path, float distance, int16_t direction, int32_t* lane) {
    int32_t line = -1;
    if (path) {
        const int8_t* first = path->m_LanesAgainst;
        const int8_t* second = path->m_LanesAlong;
        // A negative direction prefers the lanes against the path and others the lanes along it,
        // each falling back to the other range. A negative first entry means the range is empty.
        const int8_t* range = direction < 0 ? (first[0] >= 0 ? first : second) : (second[0] >= 0 ? second : first);
        line = range[0] >= 0 ? RandNum::RandRange(range[0], range[1] + 1) : -1;
    }
    // Written before the geometry checks, so the caller gets the lane, or -1, even when the offset
    // returned is 0.
    if (lane) *lane = line;
    const PathGeometry* g = path ? path->GetGeometry() : nullptr;
    if (g == nullptr) return 0.0f;
    if (line < 0) {
        const int32_t s = path->FindSegmentAtDistance(distance, 1);
        if (s < 0 || static_cast<size_t>(s) >= g->negativeOffsets.size() || static_cast<size_t>(s) >= g->positiveOffsets.size()) {
            return 0.0f;
        }
        const float a = g->negativeOffsets[static_cast<size_t>(s)], b = g->positiveOffsets[static_cast<size_t>(s)];
        // Without lanes the car is placed a quarter of the width in from one edge. For edges at -8
        // and 8 a positive direction gives 4, others -4.
        return a + (b - a) * (direction > 0 ? 0.75f : 0.25f);
    }
    if (static_cast<size_t>(line) >= g->lanes.size()) return 0.0f;
    const std::vector<float>& offsets = g->lanes[static_cast<size_t>(line)].offsets;
    int32_t s = 0;
    const float f = path->GetSegmentFraction(distance, &s);
    if (s < 0 || static_cast<size_t>(s) >= offsets.size()) return 0.0f;
    // Blends the offsets of the two points around the distance: 2 and 4 at a fraction of 0.25 give
    // 2.5. At the last point there is no next one to blend with.
    if (f > 0.01f && static_cast<size_t>(s) + 1 < offsets.size()) {
        return (1.0f - f) * offsets[static_cast<size_t>(s)] + f * offsets[static_cast<size_t>(s) + 1];
    }
    return offsets[static_cast<size_t>(s)];
}

// ---- Effects ----------------------------------------------------------------------------------------

void GSVehicle::UpdateEffects(const Vec3& point, const Vec3& direction, float strength,
                              const PhysicsParticle* effect, int32_t axle, int32_t side) {
    if (effect == nullptr || axle < 0 || axle > 2 || side < 0 || side > 1) return;
    const int32_t def = effect->extra;
    // Three axles with two sides each map to groups 0 to 5; axle 2, side 1 is group 5.
    GSParticleEmitter* e = wheelEffects[axle * 2 + side].FindInGroup(def);
    if (e == nullptr) return;
    if (GSParticleInstance* live = e->LiveInstance()) {
        live->SetStrength(strength < 0.0f ? 0.0f : strength > 1.0f ? 1.0f : strength);
    }
    const Vec3 r = MatrixRow(m_Matrix, 2);
    // Adds the part of the vehicle's velocity that lies along its forward axis, so the direction
    // follows its travel.
    const Vec3 d = Jitter(direction + r * r.Dot(m_LinearVelocity));
    e->EmitAlong(def, point, d, m_Matrix, 0);
    // The instance is fetched again because the one seen before EmitAlong need not be the current
    // one.
    if (GSParticleInstance* live = e->instance.Get()) live->SetTime(m_Speed * 0.25f, false);
}

void GSVehicle::UpdateWheelAndEngineEffects() {
    if (m_ControlMode == CONTROL_PARKED) return;
    for (GSWheelEmitterGroup& group : wheelEffects) group.FollowGroup();
    if (damagedEngineSmokeDef >= 0) UpdateEngineSmoke();
}

void GSVehicle::UpdateEngineSmoke() {
    const float h = GetCondition(0, 0.5f);
    const Camera* camera = m_PlayerLink ? m_PlayerLink->m_Camera : nullptr;
    // Smoke needs a condition below 25 and a smoke node, and is left out in camera mode 8. The
    // negated test also stops on NaN.
    if ((camera && camera->GetMode() == 8) || engineNode == nullptr || !(h < 25.0f)) return;
    Matrix4 m;
    engineNode->GetWorldMatrix(m.m);
    const Vec3 row2 = MatrixRow(m, 2);
    const float v = row2.Dot(m_LinearVelocity);
    const Vec3 d = Jitter(MatrixRow(m, 1) + row2 * (2.0f * v));
    engineEmitter.EmitAlong(damagedEngineSmokeDef, MatrixRow(m, 3), d, m_Matrix, 0);
    engineEmitter.Follow(m_Matrix);
    if (GSParticleInstance* live = engineEmitter.instance.Get()) {
        // A condition of 11 gives a time of 12 and shifts the smoke back by 2 times its horizontal
        // direction; the worse the condition, the smaller both become.
        const float a = (h < 0.0f ? -h : h) + 1.0f;
        live->SetTime(a, false);
        const float s = a / 6.0f;
        live->SetOffsetPosition(Vec3{-d.x * s, 0.0f, -d.z * s});
        // The rate is full up to a speed of 10 and then falls linearly: 45 gives 0.5.
        live->ScaleRate(m_Speed <= 10.0f ? 1.0f : (80.0f - m_Speed) / 70.0f);
    }
}
