/*
 * Runs a road car from spawn to removal. Think judges whether the car is on its road or has
 * stalled, and Update turns that verdict into a timed sequence of stopping, blinking and
 * unspawning. Both work through stuck, stuckTime, stallTime and the health value, which doubles as
 * a marker for whether recovery is still allowed. Damage can start the same sequence or a short
 * hold. RandomisePerformance sets up the icon, paint and beacon at spawn, and ResetDamage takes
 * the icon and beacon away again.
 */
#include "actors/vehicles/GSTraffic.h"

#include "actors/ai/AIBrain.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSTrailer.h"
#include "core/Archive.h"
#include "core/RandNum.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "states/flash/GameplayServices.h"
#include "vehicle/TrafficColours.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"
#include "world/paths/PathGeometry.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr float kPi = 3.14159265f;
} // namespace

GSTraffic::GSTraffic(bool defaultBrain, int32_t kind) : GSVehicle(false, defaultBrain, kind) {
    beaconScale.value = 0.0f;
    beaconScale.target = 1.0f;
    beaconScale.rate = 2.0f;
    // The in-game state's route tracker places the car on the roads around the player.
    if (GameStateLink* game = GameStateLink::GetRunning()) game->TrackVehicle(this);
}

GSTraffic::~GSTraffic() {
    // The beacon comes from the graphics archive, so the pointer is only dropped, not deleted.
    beacon = nullptr;
    if (GameStateLink* game = GameStateLink::GetRunning()) game->UntrackVehicle(this);
}

void GSTraffic::ReadScript(ScriptReader& reader) {
    GSVehicle::ReadScript(reader);
    if (!OpenSection(reader, "GSTRAFFIC", "GSTraffic")) return;
    ReadSection(reader, "GSTraffic", [](ScriptReader& r) { return r.TokenIs("---"); });
}

// Only the name is stored; the instance is looked up at the next spawn, in RandomisePerformance.
void GSTraffic::SetBeacon(const char* name) { snprintf(beaconName, sizeof(beaconName), "%s", name ? name : ""); }

void GSTraffic::HideBeacon(bool now) {
    // Without `now` only the target changes, and the tween in Update shrinks the beacon.
    beaconScale.target = 0.0f;
    if (now) beaconScale.value = 0.0f;
}

void GSTraffic::ShowBeacon(bool now) {
    beaconScale.target = 1.0f;
    if (now) beaconScale.value = 1.0f;
    beaconAngle = 0.0f;
}

// ---- The road ----------------------------------------------------------------------------------

bool GSTraffic::IsOnItsRoad() {
    const PathCursor* cursor = m_CurrentPathCursor;
    LandPath* path = cursor ? cursor->m_Path : nullptr;
    if (path == nullptr || !path->IsEnabled() || path->GetPointCount() <= 2) return false;
    const PathGeometry* g = path->GetGeometry();
    const size_t point = static_cast<size_t>(cursor->m_Point < 0 ? 0 : cursor->m_Point);
    if (g == nullptr || point >= g->negativeOffsets.size() || point >= g->positiveOffsets.size()) return false;
    // The two edge offsets may come in either order, hence the min and max. Edges at -6 and 6
    // accept offsets from -10 to 10.
    const float lo = std::fmin(g->negativeOffsets[point], g->positiveOffsets[point]) - ROAD_MARGIN;
    const float hi = std::fmax(g->negativeOffsets[point], g->positiveOffsets[point]) + ROAD_MARGIN;
    const float offset = cursor->m_Position.offset;
    if (!(offset >= lo && offset <= hi)) return false;
    return m_Brain && m_Brain->getRoutePath(0) == path;
}

void GSTraffic::Think() {
    VehicleMover::Think();
    if (aiHold) return;
    CheckRoadAndStall();
}

void GSTraffic::CheckRoadAndStall() {
    if (!IsOnItsRoad()) {
        stuck = true;
        return;
    }
    // Update lowers health to 6 once the car has been stuck for DISABLE_TIME, which is below this
    // 6.5. A car back on its road therefore recovers only if it returns before then, or if its
    // health is raised later.
    if (stuck && m_Health > 6.5f) {
        stuck = false;
        stuckTime = 0.0f;
        m_CurrentSpeedLimit = -1.0f;
        return;
    }
    const bool stands = m_LinearVelocity.LengthSquared() < 0.25f;
    // Standing still counts as a stall only without a reason for it: a zero speed limit, a stop
    // line, a hold after a hit and being parked are all excused.
    if (stands && m_Throttle < 0.1f && m_CurrentSpeedLimit != 0.0f && !m_HeldAtStopLine && holdTimer < 0.001f &&
        m_ControlMode != CONTROL_PARKED) {
        stallTime += g_StepTime;
    } else {
        stallTime = 0.0f;
    }
}

void GSTraffic::Update() {
    GSVehicle::Update();
    if (holdTimer > 0.0f) {
        holdTimer -= g_StepTime;
        m_CurrentSpeedLimit = holdTimer > 0.0f ? 0.0f : -1.0f;
    }
    if (startDelay > 0.0f) startDelay -= g_StepTime;
    if (startDelay <= 0.0f) started = true;
    if (stallTime > STALL_LIMIT && !stuck && !aiHold) {
        stuck = true;
        // Starting just short of DISABLE_TIME lets a step of 0.01 s or more reach it below and
        // lower the health at once. Otherwise the next think would find the car on its road and
        // clear stuck.
        stuckTime = DISABLE_TIME - 0.01f;
    }
    if (stuck) {
        // Comes after the hold timer, whose expiry sets the limit to -1, so a stuck car stays
        // stopped.
        m_CurrentSpeedLimit = 0.0f;
        stuckTime += g_StepTime;
        if (stuckTime >= DISABLE_TIME && m_Health > 6.0f) m_Health = 6.0f;
        if (stuckTime >= REMOVE_AT) {
            // Blinking may have left the car hidden, so it is shown again before it is taken away.
            SetVisible(true);
            Unspawn();
            return;
        }
        // Hidden in the first half of each second and shown in the second: 20.2 hides the car,
        // 20.7 shows it.
        if (stuckTime >= BLINK_FROM) SetVisible(stuckTime - std::floor(stuckTime) >= 0.5f);
    }
    if (beacon) {
        const float s = beaconScale.value * 0.8f;
        const float c = std::cos(beaconAngle) * s, n = std::sin(beaconAngle) * s;
        const Vec3 at = GetPosition();
        // A turn about the vertical axis, scaled uniformly, with the position in the last row, 4
        // units above the car.
        const float m[16] = {c, 0, -n, 0, 0, s, 0, 0, n, 0, c, 0, at.x, at.y + 4.0f, at.z, 1};
        beacon->SetMatrix(m);
        beacon->AdvanceAnim(g_StepTime);
        beaconAngle += g_StepTime * 5.0f;
        // Keeps the angle between -pi and pi, so it does not grow without limit.
        if (beaconAngle >= kPi) beaconAngle -= 2.0f * kPi;
        beaconScale.Update(g_StepTime);
    }
}

void GSTraffic::Unspawn() {
    Disable();
    ResetDamage();
}

void GSTraffic::ApplySpeedLimit() {
    VehicleMover::ApplySpeedLimit();
    // Runs after the base so that a held or stuck car stays at zero whatever limit the base chose.
    if (holdTimer > 0.0f || stuck) m_CurrentSpeedLimit = 0.0f;
}

float GSTraffic::TakeDamage(Event* event, Mover* other, float amount, const Vec3& localPoint) {
    const float d = VehicleMover::TakeDamage(event, other, amount, localPoint);
    // A wreck gets zero health, which also rules out the recovery in CheckRoadAndStall.
    if (m_Health < 5.0f || d > 50.0f) {
        stuck = true;
        m_Health = 0.0f;
    }
    const bool forwards = m_Brain == nullptr || !m_Brain->isReversing();
    const float z = localPoint.z;
    // Only a hit on the end the car is moving towards counts: positive z when driving forwards,
    // negative when reversing.
    if (d > 5.0f && ((z > 0.0f && forwards) || (z < 0.0f && !forwards))) {
        if (std::fabs(z) > 1.5f) IndicatorsOff();
        const auto* vehicle = ObjectCast<VehicleMover>(other);
        if (vehicle && vehicle->IsPlayerDriven(true)) {
            m_CurrentSpeedLimit = 0.0f;
            holdTimer = HOLD_AFTER_HIT;
        }
    }
    return d;
}

// ---- Spawning ---------------------------------------------------------------------------------

void GSTraffic::RandomisePerformance() {
    GSParticleManager::RegisterVehicle(this);
    VehicleMover::RandomisePerformance();
    HudAddMapIcon(this, kMapIconKind);
    const int32_t colours = GetTrafficColourCount();
    if (colours > 0) SetPaint(GetTrafficColour(RandNum::Rand(colours)), 0);
    if (beaconName[0] != '\0' && m_GraphicsArchive) {
        beacon = static_cast<T_INSTANCE*>(m_GraphicsArchive->GetInstance(beaconName, false));
        if (beacon) {
            beaconScale.value = 1.0f;
            beaconAngle = 0.0f;
        }
    }
}

void GSTraffic::ResetDamage() {
    beacon = nullptr;
    GSParticleManager::UnregisterVehicle(this);
    GSVehicle::ResetDamage();
    HudRemoveMapIcons(this);
}

bool GSTraffic::Render() {
    if (beacon) beacon->Draw();
    return GSVehicle::Render();
}

// ---- The repair truck -------------------------------------------------------------------------

GSRepairTruck::GSRepairTruck() : GSTraffic(true, 0) {}

void GSRepairTruck::RepairOnContact(Mover* other) {
    if (used || other == nullptr) return;
    if (ObjectCast<GSPlayerTruck>(other)) {
        // The beacon shrinks away through its tween instead of vanishing at once.
        HideBeacon(false);
        other->m_Health = 100.0f;
        used = true;
    } else if (auto* trailer = ObjectCast<GSTrailer>(other)) {
        HideBeacon(false);
        if (VehicleMover* truck = trailer->GetTowingTruck()) truck->m_Health = 100.0f;
        used = true;
    }
}
