/*
 * Drives two trucks with a truck-it brain aimed at the player's truck and plays a start-and-close
 * action animation on each. Reset looks up the graph's nodes, Think decides when the action
 * starts, and Update advances the graph and then lets Step turn a finished animation into the next
 * state. One truck holds the action for as long as it is active, while the other drops something
 * as soon as the start has finished and closes again. RandomisePerformance sets the chase target
 * and adds the map icon; ResetDamage takes the icon away.
 */
#include "actors/vehicles/GSActionTrucks.h"

#include "actors/ai/GSTruckItBrain.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "scene/anim/AnimNode.h"
#include "shell/GameClock.h"
#include "states/BaseState.h"
#include "states/StateHooks.h"
#include "states/flash/GameplayServices.h"
#include "world/land/Land.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kStartMode = 1;
constexpr int32_t kCloseMode = 11;
constexpr int32_t kDropStretchKind = 7;

// Null when no game runs; the callers pass that on as the chase target.
VehicleMover* PlayerTruck() {
    GameStateLink* game = GameStateLink::GetRunning();
    return game ? game->PlayerTruck() : nullptr;
}

bool LandDropStretch(const Vec3& p) { return Land::FindRegion(p.x, p.y, p.z, kDropStretchKind, -1) != nullptr; }

// Reads "{ ANIMATOR <graph> }" of a truck's section.
template <class Truck> void ReadAnimatorSection(Truck* truck, ScriptReader& reader, const char* name, const char* cls) {
    if (GSVehicle::OpenSection(reader, name, cls)) {
        GSVehicle::ReadSection(reader, cls, [truck](ScriptReader& r) {
            if (!r.TokenIs("ANIMATOR")) return false;
            truck->animGraph.SetMainArchive(truck->m_GraphicsArchive);
            truck->animGraph.SetSharedArchive(nullptr);
            truck->animGraph.Read(r, truck->m_Instance);
            return true;
        });
    }
    // Runs whether or not the section was found, so a truck without an animator section is marked
    // as tracked too.
    truck->untracked = false;
}

} // namespace

// ---- The action animation -------------------------------------------------------------------------

void ActionAnimation::FindNodes() {
    // Both nodes stay null without a graph. The other methods touch the graph only after finding a
    // node, so an animation without one still goes through its states.
    idleNode = graph ? graph->FindNode(0) : nullptr;
    actionNode = graph ? graph->FindNode(1) : nullptr;
}

// The state moves on even without an action node; the next Step then goes straight to RUNNING.
void ActionAnimation::Start() {
    if (actionNode) {
        graph->SetRoot(actionNode);
        actionNode->SetTime(0.0f);
        actionNode->SetPlayMode(kStartMode);
    }
    state = STARTING;
}

// Closing starts from the action's end, even when the start was still under way. With `always` a
// close already in progress is set back to the end as well.
void ActionAnimation::Close(bool always) {
    if (!always && state != STARTING && state != RUNNING) return;
    if (actionNode) {
        graph->SetRoot(actionNode);
        actionNode->SetTime(actionNode->GetLength());
        actionNode->SetPlayMode(kCloseMode);
    }
    state = CLOSING;
}

// Moves at most one state per call and waits while the action node plays. RUNNING is not left
// here: it lasts until somebody calls Close.
void ActionAnimation::Step(bool idleOnAction, int32_t idleMode) {
    if (actionNode != nullptr && actionNode->IsPlaying()) return;
    if (state == STARTING) {
        state = RUNNING;
    } else if (state == CLOSING) {
        AnimNode* root = idleOnAction ? actionNode : idleNode;
        if (root) {
            graph->SetRoot(root);
            root->SetPlayMode(idleMode);
            root->SetTime(0.0f);
        }
        state = IDLE;
    }
}

// ---- The truck-it truck --------------------------------------------------------------------------------

GSTruckItTruck::GSTruckItTruck() : GSVehicle(false, false, 0) {
    anim.graph = &animGraph;
    auto* brain = new GSTruckItBrain(this);
    SetBrain(brain);
    brain->reset();
}

GSTruckItTruck::~GSTruckItTruck() { animGraph.ReleaseNodes(); }

// Null when the truck has no brain or one of another type, so the callers test it.
GSTruckItBrain* GSTruckItTruck::Brain() const { return dynamic_cast<GSTruckItBrain*>(m_Brain); }

void GSTruckItTruck::ReadScript(ScriptReader& reader) {
    GSVehicle::ReadScript(reader);
    ReadAnimatorSection(this, reader, "GSTRUCKITTRUCK", "GSTruckItTruck");
}

// `active` is left as it is: a truck that was active before the reset starts its action again at
// the next Think, because the state is back at IDLE.
void GSTruckItTruck::Reset() {
    GSVehicle::Reset();
    anim.FindNodes();
    if (anim.idleNode) {
        animGraph.SetRoot(anim.idleNode);
        anim.idleNode->SetPlayMode(3);
        anim.idleNode->SetTime(0.0f);
    }
    anim.state = ActionAnimation::IDLE;
    m_OwnSpeedLimit = 80.0f;
    effortTimer = 0.0f;
}

void GSTruckItTruck::Think() {
    VehicleMover::Think();
    // Starting from IDLE only keeps a running action from being rewound at each Think. A truck
    // activated again during its close waits until Step has made it idle.
    if (active && anim.state == ActionAnimation::IDLE) anim.Start();
}

void GSTruckItTruck::Update() {
    GSVehicle::Update();
    animGraph.Update(g_StepTime);
    anim.Step(false, 3);
}

void GSTruckItTruck::Deactivate() {
    anim.Close(false);
    active = false;
}

// The limits are squared distances: the other mover must be between about 7.1 and 223.6 units
// away, and this truck faster than 20.
bool GSTruckItTruck::IsInRange(const Mover* other) const {
    if (other == nullptr || !(m_Speed > 20.0f)) return false;
    const Vec3 d = other->GetPosition() - GetPosition();
    const float d2 = d.LengthSquared();
    return d2 > 50.0f && d2 < 50000.0f;
}

void GSTruckItTruck::UpdateEffort() {
    GSTruckItBrain* brain = Brain();
    if (brain == nullptr) return;
    brain->setFollowDistance(800.0f);
    // Falls from 1 to 0 over the cycle: 1 at the start, 0.5 after 9 seconds. The timer may pass
    // the cycle's end by a part of a step before it wraps, hence the floor at 0.
    const float v = std::max(0.0f, 1.0f - effortTimer / EFFORT_CYCLE);
    m_SpeedScale = brain->distanceFactor(v);
    effortTimer += g_StepTime;
    if (effortTimer > EFFORT_CYCLE) effortTimer = 0.0f;
}

float GSTruckItTruck::TakeDamage(Event* event, Mover* other, float amount, const Vec3& localPoint) {
    // Traffic must be tested before GSVehicle, its base class; otherwise a bump from traffic would
    // restart the effort cycle. Other vehicles do no damage but set the effort back to its start,
    // and only the remaining movers really hurt the truck.
    if (other == nullptr || ObjectCast<GSTraffic>(other) != nullptr) return 0.0f;
    if (ObjectCast<GSVehicle>(other) != nullptr) {
        effortTimer = 0.0f;
        return 0.0f;
    }
    return VehicleMover::TakeDamage(event, other, amount, localPoint);
}

void GSTruckItTruck::RandomisePerformance() {
    VehicleMover::RandomisePerformance();
    SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
    if (GSTruckItBrain* brain = Brain()) brain->setChaseTarget(PlayerTruck());
    HudAddMapIcon(this, kMapIconKind);
}

void GSTruckItTruck::ResetDamage() {
    HudRemoveMapIcons(this);
    GSVehicle::ResetDamage();
    crashCashCooldown = 0.0f;
}

// ---- The power-up truck --------------------------------------------------------------------------------

bool (*GSPowerupTruck::s_OnDropStretch)(const Vec3& position) = &LandDropStretch;

GSPowerupTruck::GSPowerupTruck() : GSTraffic(false, 4) {
    anim.graph = &animGraph;
    auto* brain = new GSTruckItBrain(this);
    SetBrain(brain);
    brain->reset();
    // The first Step that finds no action playing turns this into IDLE, the state Think needs for
    // a drop.
    anim.state = ActionAnimation::CLOSING;
}

GSPowerupTruck::~GSPowerupTruck() { animGraph.ReleaseNodes(); }

GSTruckItBrain* GSPowerupTruck::Brain() const { return dynamic_cast<GSTruckItBrain*>(m_Brain); }

void GSPowerupTruck::ReadScript(ScriptReader& reader) {
    GSTraffic::ReadScript(reader);
    ReadAnimatorSection(this, reader, "GSPOWERUPTRUCK", "GSPowerupTruck");
}

// Disarms the drop and forgets the aim, but keeps `launched` and the count of drops.
void GSPowerupTruck::Reset() {
    GSTraffic::Reset();
    aimTimer = dropNear = dropFar = targetDistance = 0.0f;
    m_OwnSpeedLimit = 0.0f;
    anim.FindNodes();
    dropArmed = false;
    anim.state = ActionAnimation::CLOSING;
}

void GSPowerupTruck::Launch(bool untrackedFlag) {
    // A second launch changes nothing while `launched` is set, not even the untracked flag.
    if (launched) return;
    launched = true;
    m_Spawnable = 20;
    m_SpawnReady = 1;
    chaseWord = -1;
    untracked = untrackedFlag;
}

void GSPowerupTruck::SetCloseFollow(float) {
    // `active` is set by RandomisePerformance and cleared by ResetDamage, so this works only in
    // between.
    if (!active) return;
    if (GSTruckItBrain* brain = Brain()) brain->setFollowDistanceClose(1000.0f);
}

void GSPowerupTruck::RandomisePerformance() {
    VehicleMover::RandomisePerformance();
    SetLinearVelocity(Vec3{0.0f, 0.0f, 0.0f});
    if (GSTruckItBrain* brain = Brain()) brain->setChaseTarget(PlayerTruck());
    HudAddMapIcon(this, kMapIconKind);
    active = true;
}

void GSPowerupTruck::ResetDamage() {
    active = false;
    HudRemoveMapIcons(this);
    GSVehicle::ResetDamage();
    crashCashCooldown = 0.0f;
}

// Both distances grow linearly without an upper limit: at speed 35, f is 0.5 and the window is 35
// to 80. At 20 or below the outputs are left untouched.
bool GSPowerupTruck::DropWindow(float speed, float* nearDistance, float* farDistance) {
    if (!(speed > 20.0f)) return false;
    const float f = (speed - 20.0f) / 30.0f;
    *nearDistance = 10.0f * f + 30.0f;
    *farDistance = 40.0f * f + 60.0f;
    return true;
}

void GSPowerupTruck::Think() {
    GSTraffic::Think();
    const GSTruckItBrain* brain = Brain();
    const VehicleMover* target = brain ? brain->getChaseTarget() : nullptr;
    Vec3 u{0.0f, 0.0f, 0.0f};
    float d = 0.0f;
    if (target) {
        const Vec3 to = target->GetPosition() - GetPosition();
        d = std::sqrt(to.x * to.x + to.z * to.z);
        // Flat direction to the target. It stays zero without a target or at distance 0, and then
        // fails the test for being behind.
        if (d > 0.0f) u = Vec3{to.x / d, 0.0f, to.z / d};
    }
    if (s_OnDropStretch == nullptr || !s_OnDropStretch(GetPosition())) {
        // Repeated at each Think away from a drop stretch, which breaks off a drop that is still
        // starting.
        anim.Close(true);
        targetDistance = d;
        return;
    }
    if (target && anim.state == ActionAnimation::IDLE && dropArmed && DropWindow(m_Speed, &dropNear, &dropFar)) {
        Vec3 w{m_Matrix.m[8], 0.0f, m_Matrix.m[10]};
        const float len = std::sqrt(w.x * w.x + w.z * w.z);
        if (len > 0.0f) w = w * (1.0f / len);
        // The target must be inside the window and within about 37 degrees (cosine 0.8) of
        // straight behind the truck, measured on the ground plane.
        if (d >= dropNear && d <= dropFar && -(w.x * u.x + w.z * u.z) >= 0.8f) {
            // Only some steps count, by chance, so aiming can take longer than AIM_TIME.
            if (RandNum::Rand(10) > 2) aimTimer += g_StepTime;
        } else {
            // Leaving the window or the angle loses all the aim gathered so far.
            aimTimer = 0.0f;
        }
    }
    if (aimTimer > AIM_TIME && anim.state == ActionAnimation::IDLE) {
        aimTimer = 0.0f;
        anim.Start();
    }
    targetDistance = d;
}

void GSPowerupTruck::Update() {
    GSTraffic::Update();
    animGraph.Update(g_StepTime);
    anim.Step(true, 0);
    // Close leaves RUNNING within the same Update, so each start gives one drop. The next one
    // needs `dropArmed` set again from outside.
    if (anim.state == ActionAnimation::RUNNING) {
        dropArmed = false;
        ++drops;
        if (States::BaseState* top = GetRootState()) top->Broadcast("GSPowerupTruckState", "CREATE_COLLECTABLE", 0);
        anim.Close(true);
    }
}
