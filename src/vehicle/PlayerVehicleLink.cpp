// The player's link to the vehicle the player drives.

#include "vehicle/PlayerVehicleLink.h"

#include "input/Controller.h"
#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/Tyre.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"
#include "world/PhysicsMaterials.h"

#include <algorithm>
#include <cmath>

// Ties the player's controller to the vehicle being driven and turns that vehicle's motion into
// force feedback. Attach moves the link from one vehicle to another, and Reset lets go without
// telling the vehicle. UpdateForceFeedback combines the tyre feedback fields, the ground under the
// wheels and the speed lost since its previous call, kept in m_PreviousSpeed, so its jolts depend
// on being run once a step.
PlayerVehicleLink g_PlayerVehicleLink;

VehicleMover* PlayerVehicleLink::GetVehicle() const { return static_cast<VehicleMover*>(m_VehicleRef.Get()); }

void PlayerVehicleLink::Reset() {
    m_VehicleRef.Set(nullptr);
    m_LastJoltTime = 0;
    m_PreviousSpeed = 0.0f;
}

bool PlayerVehicleLink::Attach(VehicleMover* vehicle) {
    if (Controller* controller = GetController()) controller->StopEffects();
    // The old vehicle has to be unlinked before the reference is overwritten, since GetVehicle
    // reads that reference.
    if (VehicleMover* old = GetVehicle()) old->SetPlayerLink(nullptr);
    m_VehicleRef.Set(vehicle);
    if (vehicle == nullptr) return false;
    vehicle->SetPlayerLink(this);
    return true;
}

PlayerVehicleLink::~PlayerVehicleLink() {
    // The vehicle keeps no pointer to a link that has gone.
    if (VehicleMover* vehicle = GetVehicle()) {
        // The vehicle may have been given another link since, and that one must stay.
        if (vehicle->m_PlayerLink == this) vehicle->m_PlayerLink = nullptr;
    }
    m_VehicleRef.Set(nullptr);
    for (ReplayChannel& channel : m_Channels) channel.Unlink();
}

void PlayerVehicleLink::UpdateForceFeedback() {
    VehicleMover* vehicle = GetVehicle();
    Controller* controller = GetController();
    if (vehicle == nullptr || controller == nullptr || vehicle->m_ControlMode != VehicleMover::CONTROL_PLAYER) return;
    const float v = vehicle->m_LinearVelocity.Length();
    const float mass = vehicle->m_Mass;
    // The steering load over the steered wheels' tyres.
    float sum = 0.0f;
    int32_t count = 0;
    for (const Axle* axle : vehicle->m_Axles) {
        if (axle == nullptr || !axle->m_Steered) continue;
        for (const Wheel* wheel : axle->m_Wheels) {
            const Tyre* tyre = wheel ? wheel->m_Tyre : nullptr;
            if (tyre == nullptr) continue;
            const float used = std::max(tyre->m_SlipLimited * tyre->m_FeedbackUsage, 0.0f);
            // The wheel goes light as a tyre nears its limit: a use of 0 passes the whole side
            // force, 0.5 about 3.4 percent of it, and 1 none.
            sum += (1.0f - std::pow(used, 0.05f)) * tyre->m_FeedbackForceLat;
            ++count;
        }
    }
    const float d = count > 0 ? static_cast<float>(count) : 1.0f;
    // Mean side force per tyre as a fraction of the vehicle's weight. The signed square root then
    // lifts small loads: 0.04 becomes 0.2.
    const float value = mass > 0.0f ? sum / (d * mass * 9.8f) : 0.0f;
    const float f = value <= 0.0f ? -std::sqrt(std::fabs(value)) : std::sqrt(value);
    float magnitude = std::min(std::fabs(f), 1.0f);
    const float direction = f < 0.0f ? 90.0f : 270.0f;
    if (v < 20.0f) {
        // Fades the steering force out at low speed: full at 20, half at 14, none at 8 and below.
        const float k = std::min((20.0f - v) / 12.0f, 1.0f);
        magnitude *= 1.0f - k;
    }
    // The roughest ground under a wheel that touches it.
    float best = -1.0f;
    float frequency = 1.0f;
    int32_t material = -1;
    for (const Axle* axle : vehicle->m_Axles) {
        if (axle == nullptr) continue;
        for (const Wheel* wheel : axle->m_Wheels) {
            if (wheel == nullptr || wheel->m_Tyre == nullptr || !wheel->m_Tyre->m_InContact) continue;
            const LandMaterial* ground = wheel->m_GroundMaterial;
            // Starting from -1 lets ground of roughness 0 count; on a tie the first wheel found
            // wins.
            if (ground == nullptr || wheel->m_GroundMaterialIndex < 0 || !(ground->roughness > best)) continue;
            best = ground->roughness;
            frequency = ground->roughnessFrequency;
            if (wheel->m_GroundProbe.HasHit()) material = wheel->m_GroundProbe.GetMaterial();
        }
    }
    if (material != -1) controller->SetSurfaceEffect(material, frequency, static_cast<int32_t>(v));
    controller->SetCentringForce(magnitude, 0.0f, direction, -1);
    // Damping falls with speed from 1 at rest to 0.5 at 10 and 0.2 from 16 on, but not below the
    // steering force. Material 0 has none.
    const float damper = material == 0 ? 0.0f : std::max({1.0f - std::fabs(v) * 0.05f, 0.2f, magnitude});
    controller->SetDamper(damper);
    if (v > 0.0f) {
        controller->SetRumble(std::min(std::sqrt(v * 0.05f), 1.0f), 0.0f);
    } else {
        controller->SetRumble(0.0f, 0.0f);
    }
    const float drop = m_PreviousSpeed - v;
    // A jolt needs a loss of more than 5 in one step and over 150 ms since the last. A loss of 10
    // gives half strength, 16383; 16 or more gives the full 32767.
    if (drop > 5.0f && m_LastJoltTime + 150u < g_GameTimeMs) {
        controller->PlayJolt(static_cast<int32_t>(std::min((drop - 4.0f) / 12.0f, 1.0f) * 32767.0f));
        m_LastJoltTime = g_GameTimeMs;
    }
    m_PreviousSpeed = v;
}
