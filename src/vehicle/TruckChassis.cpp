// The truck and trailer chassis, the yaw controllers, the truck's wheel-force applier
// and the truck tyre.

#include "vehicle/TruckChassis.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "input/Controller.h"
#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/Gearbox.h"
#include "vehicle/Joint.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/Steering.h"
#include "vehicle/TruckSteering.h"
#include "vehicle/VehicleMover.h"
#include "world/movers/CollisionGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Elements 8 to 10 are the matrix's third row, the vehicle's local z axis in world space.
Vec3 Forward(const VehicleMover* v) {
    const Matrix4& m = v->GetMatrix();
    return Vec3{m.m[8], m.m[9], m.m[10]};
}

// Transforms a point as a row vector: rows of four elements hold the axes, and elements 12 to 14
// the translation, which is added unscaled.
Vec3 Apply(const Matrix4& m, const Vec3& p) {
    return Vec3{p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12], p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]};
}

// The fixed step: the simulation integrates with it whatever the frame's length.
float Step() { return g_StepTime > 0.0f ? g_StepTime : g_FixedStepLength; }

} // namespace

int32_t TruckGear(const VehicleMover* vehicle) {
    // A truck without a gearbox is taken to be in a forward gear.
    const Gearbox* gearbox = Gearbox::Of(vehicle);
    return gearbox ? gearbox->m_Gear : 1;
}

// With unit axes this is the cosine of the angle between the headings. A missing vehicle counts as
// perfectly aligned, so callers see no jack-knife.
float HeadingDot(const VehicleMover* a, const VehicleMover* b) {
    if (a == nullptr || b == nullptr) return 1.0f;
    return Forward(a).Dot(Forward(b));
}

// ---- Truck chassis ---------------------------------------------------------------------------

void TruckChassis::FindTrailer(VehicleMover** trailer, Joint** joint) const {
    *trailer = nullptr;
    *joint = nullptr;
    const VehicleMover* v = GetVehicle();
    if (v == nullptr) return;
    for (Joint* j : v->m_Joints) {
        if (j && j->follower) {
            *trailer = j->follower;
            *joint = j;
            return;
        }
    }
}

VehicleMover* TruckChassis::GetTrailer() const {
    VehicleMover* trailer = nullptr;
    Joint* joint = nullptr;
    FindTrailer(&trailer, &joint);
    return trailer;
}

void TruckChassis::Setup() {
    // The test is for tag and type together: a plain YawController also carries "AYC" but fails
    // the cast, so it does not stand in for the truck's own.
    if (GetPhysicsType() == 2 && ObjectCast<TruckYawController>(FindComponent("AYC")) == nullptr) {
        AddComponent(new TruckYawController);
    }
    Chassis::Setup();
}

void TruckChassis::CheckPhysicsType() {
    if (GetPhysicsType() == 2) {
        if (auto* yaw = ObjectCast<TruckYawController>(FindComponent("AYC"))) {
            // The keyword reader stores the script's numbers on the chassis unclamped; the
            // controller works from its own copies, so a change to the chassis fields has no
            // effect on it until this runs.
            yaw->m_Gain = std::clamp(m_YawControl, 0.0f, 1.0f);
            yaw->m_Threshold = m_YawThreshold;
        }
    }
    Chassis::CheckPhysicsType();
}

// Splits the mass by the lever rule, then derives each wheel's static load and each axle's spring
// deflection from it. With measure false it relies on distances kept from an earlier measuring
// call.
void TruckChassis::DistributeLoad(bool measure) {
    VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr) return;
    Axle* axles[3] = {vehicle->m_Axles[0], vehicle->m_Axles[1], vehicle->m_AxleCount >= 3 ? vehicle->m_Axles[2] : nullptr};
    if (axles[0] == nullptr || axles[1] == nullptr) {
        DebugPrint("VEH-WARN: DistributeLoad: %s has fewer than two axles; no load split\n", vehicle->GetName());
        return;
    }
    const float comZ = vehicle->m_CenterOfMass.z;
    if (measure) {
        m_AxleDistances[0] = std::fabs(axles[0]->m_WheelBaseOffset - comZ);
        m_AxleDistances[1] = std::fabs(axles[1]->m_WheelBaseOffset - comZ);
        // Two rear axles act as one lever at their mean distance, matching the equal split of the
        // rear load below.
        if (axles[2]) m_AxleDistances[1] = (m_AxleDistances[1] + std::fabs(axles[2]->m_WheelBaseOffset - comZ)) * 0.5f;
    }
    const float d0 = m_AxleDistances[0], d1 = m_AxleDistances[1];
    // Written as a negated comparison so that a NaN is caught too; the sum is the divisor of the
    // load split.
    if (!(d0 + d1 > 0.0f)) {
        // Distances are measured only when the script asks for ride heights to be worked out.
        DebugPrint("VEH-WARN: DistributeLoad: %s has no axle distances from its centre of mass (measured with "
                   "UPDATE-RIDE-HEIGHTS); no load split\n",
                   vehicle->GetName());
        return;
    }
    const float mass = vehicle->m_Mass;
    // Each end carries the share given by the other end's distance. With d0 = 2, d1 = 4 and a mass
    // of 9000 the front takes 6000 and the rear 3000, or 1500 for each of two rear axles.
    float loads[3] = {d1 * mass / (d0 + d1), d0 * mass / (d0 + d1), 0.0f};
    if (axles[2]) loads[2] = loads[1] = loads[1] * 0.5f;
    for (int i = 0; i < 3; ++i) {
        Axle* axle = axles[i];
        if (axle == nullptr) continue;
        // Both values are divisors below, so an axle without them is skipped and the others are
        // still set up. Its share is not handed to them.
        if (axle->m_WheelCount <= 0 || !(axle->m_SpringStiffness > 0.0f)) {
            DebugPrint("VEH-WARN: DistributeLoad: %s: axle %d has no wheels or no spring rate; it takes no load\n",
                       vehicle->GetName(), i);
            continue;
        }
        const float wheels = static_cast<float>(axle->m_WheelCount);
        for (Wheel* wheel : axle->m_Wheels) {
            if (wheel) wheel->m_StaticLoad = loads[i] / wheels;
        }
        // The loads are masses; 9.8 turns them into a force, shared by the springs of all the
        // axle's wheels. A load of 6000 on two wheels of stiffness 300000 gives 58800 / 600000 =
        // 0.098.
        axle->m_StaticDeflection = loads[i] * 9.8f / (wheels * axle->m_SpringStiffness);
        axle->m_RideHeight = axle->m_ScriptRideHeight + 0.01f;
        vehicle->AddAxleWheels(axle);
    }
}

void TruckChassis::PostSyncFromBody() {
    VehicleMover* vehicle = GetVehicle();
    if (vehicle == nullptr) return;
    if (VehicleMover* trailer = GetTrailer()) {
        // Stored before the base call, because TrailerChassis::PreSyncFromBody puts the trailer
        // back on this matrix when it finds the truck's m_Rescued set.
        if (auto* chassis = ObjectCast<TrailerChassis>(trailer->m_Chassis)) chassis->m_SavedMatrix = trailer->GetMatrix();
    }
    Chassis::PostSyncFromBody();
    // A truck already rescued by the first pass needs no second one, and without geometry there
    // are no bounds to place the probe by.
    if (m_Rescued || vehicle->m_Geometry == nullptr) return;
    // Again above the cab's front, from where it stood before the step.
    const Vec3 saved = m_ProbePoint;
    const Vec3 savedWorld = m_ProbeWorld;
    const Vec3 hi = vehicle->m_Geometry->GetBoundsMax();
    // One unit above and one ahead of the top front edge of the bounds, on the vehicle's centre
    // line.
    m_ProbePoint = Vec3{0.0f, hi.y + 1.0f, hi.z + 1.0f};
    Matrix4 before = Matrix4::Identity();
    // The pose before the step is put together from the saved rotation rows and the previous
    // position, so the probe's world point is where it stood then, not where the body has just
    // moved it.
    for (int i = 0; i < 12; ++i) before.m[i] = m_SavedRotation[i];
    before.m[12] = vehicle->m_PreviousPosition.x;
    before.m[13] = vehicle->m_PreviousPosition.y;
    before.m[14] = vehicle->m_PreviousPosition.z;
    m_ProbeWorld = Apply(before, m_ProbePoint);
    Chassis::PostSyncFromBody();
    // The second pass only borrows the two probe fields. Left changed, they would make the next
    // step's first pass start from the cab point.
    m_ProbePoint = saved;
    m_ProbeWorld = savedWorld;
}

bool TruckChassis::ReadKeyword(ScriptReader& reader) {
    if (reader.TokenIs("CONTROLS-TAKE-OFF")) {
        m_ControlsTakeOff = true;
        return true;
    }
    if (reader.TokenIs("YAW-CONTROL")) {
        // The gain comes first, then the threshold. CheckPhysicsType hands both on.
        m_YawControl = reader.ReadFloat();
        m_YawThreshold = reader.ReadFloat();
        return true;
    }
    if (reader.TokenIs("AUTOHANDBRAKE")) {
        // The constructor itself reads the three numbers that follow the keyword. The script gives
        // no gain, so it is set here; HandbrakeController uses it as the largest handbrake value
        // it applies.
        HandbrakeController* handbrake = new HandbrakeController(reader);
        handbrake->m_Gain = 1.0f;
        AddComponent(handbrake);
        return true;
    }
    return Chassis::ReadKeyword(reader);
}

Steering* TruckChassis::MakeSteering(ScriptReader& reader) { return new TruckSteering(reader); }

// ---- Trailer chassis --------------------------------------------------------------------------

TrailerChassis::TrailerChassis(VehicleMover* vehicle) : Chassis(vehicle) {}

// A load factor of 1 means the full tail load. The saved matrix stays the identity until the
// truck's PostSyncFromBody stores a real one.
void TrailerChassis::Reset() {
    Chassis::Reset();
    m_SwingTarget = 0.0f;
    m_LoadFactor = 1.0f;
    m_SwingInput = 0.0f;
    m_BrakeAssist = 0.0f;
    m_SavedMatrix = Matrix4::Identity();
}

VehicleMover* TrailerChassis::GetTruck() const {
    const VehicleMover* v = GetVehicle();
    if (v == nullptr) return nullptr;
    for (const Joint* j : v->m_Joints) {
        if (j && j->leader) return j->leader;
    }
    return nullptr;
}

void TrailerChassis::Setup() {
    Chassis::Setup();
    VehicleMover* v = GetVehicle();
    // Cleared before the early return, so a repeated set-up cannot leave wheels of a former axle
    // behind.
    m_RearWheels[0] = m_RearWheels[1] = nullptr;
    if (v == nullptr || v->m_AxleCount <= 0) return;
    if (Axle* last = v->m_Axles[v->m_AxleCount - 1]) {
        m_RearWheels[0] = last->m_Wheels[0];
        m_RearWheels[1] = last->m_Wheels[1];
    }
    if (v->m_Geometry && v->m_Axles[0]) {
        // The probe sits at roof height, straight above the first axle.
        m_ProbePoint = Vec3{0.0f, v->m_Geometry->GetBoundsMax().y, v->m_Axles[0]->m_WheelBaseOffset};
    }
}

// Unlike the truck's version this needs no distances: a mass of 12000 on four wheels gives each a
// static load of 3000.
void TrailerChassis::DistributeLoad(bool /*measure*/) {
    VehicleMover* v = GetVehicle();
    Axle* axle = v ? v->m_Axles[0] : nullptr;
    if (axle == nullptr || axle->m_WheelCount <= 0 || !(axle->m_SpringStiffness > 0.0f)) {
        if (v) DebugPrint("VEH-WARN: DistributeLoad: trailer %s has no sprung first axle; no load split\n", v->GetName());
        return;
    }
    const float wheels = static_cast<float>(axle->m_WheelCount);
    for (Wheel* wheel : axle->m_Wheels) {
        if (wheel) wheel->m_StaticLoad = v->m_Mass / wheels;
    }
    axle->m_StaticDeflection = v->m_Mass * 9.8f / (wheels * axle->m_SpringStiffness);
    axle->m_RideHeight = axle->m_ScriptRideHeight + 0.01f;
    v->AddAxleWheels(axle);
}

void TrailerChassis::PreSyncFromBody() {
    VehicleMover* truck = GetTruck();
    VehicleMover* v = GetVehicle();
    // The matrix has to be put back before the base call, which then works from the restored pose.
    if (v && truck && truck->m_Chassis && truck->m_Chassis->m_Rescued) v->SetMatrix(m_SavedMatrix);
    Chassis::PreSyncFromBody();
}

void TrailerChassis::PostSyncFromBody() {
    VehicleMover* truck = GetTruck();
    VehicleMover* v = GetVehicle();
    if (v == nullptr) return;
    // The decision rests on the truck's flag, not the trailer's own, so the truck's rescue must
    // already be settled when this runs.
    if (!(truck && truck->m_Chassis && truck->m_Chassis->m_Rescued)) {
        Chassis::PostSyncFromBody();
        return;
    }
    // Upright, keeping its heading, back on the truck's joint.
    const Matrix4& m = v->GetMatrix();
    // Dropping the y part of the forward axis removes the pitch. A trailer standing exactly on its
    // nose or tail has no heading left, and the next lines fall back to world z rather than divide
    // by zero.
    Vec3 f{m.m[8], 0.0f, m.m[10]};
    const float length = f.Length();
    f = length > 1e-6f ? f * (1.0f / length) : Vec3{0.0f, 0.0f, 1.0f};
    const Vec3 up{0.0f, 1.0f, 0.0f};
    // Up crossed with forward gives the right-hand axis in this row order: forward (0, 0, 1) gives
    // (1, 0, 0), so the rows stay a proper rotation.
    const Vec3 right = up.Cross(f);
    const float rotation[12] = {right.x, right.y, right.z, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, f.x, f.y, f.z, 0.0f};
    // The rotation is set before the snap, so the trailer is placed on the joint in its upright
    // pose.
    v->SetRotation(rotation);
    for (Joint* j : v->m_Joints) {
        if (j && j->leader == truck) v->SnapToJoint(j);
    }
    m_Rescued = true;
}

bool TrailerChassis::ReadKeyword(ScriptReader& reader) {
    if (!reader.TokenIs("ANTI-ROLL-BAR")) return Chassis::ReadKeyword(reader);
    reader.NextToken();
    if (!reader.TokenIs("{")) {
        DebugPrint("VEH-ERROR: ANTI-ROLL-BAR: expected openscope, got %s\n", reader.GetToken());
        // True even on a syntax error: the keyword was recognised, so it is not offered to the
        // base class.
        return true;
    }
    TrailerAntiRollBar* bar = new TrailerAntiRollBar(reader);
    // A second ANTI-ROLL-BAR scope replaces the first. The old bar is removed while the member
    // still points to it.
    if (m_AntiRollBar) RemoveComponent(m_AntiRollBar);
    m_AntiRollBar = bar;
    AddComponent(bar);
    return true;
}

void TrailerChassis::Update() {
    VehicleMover* v = GetVehicle();
    if (v == nullptr) return;
    const float step = Step();
    if (v->m_AtRest && v->m_Throttle > 0.01f) v->Unfreeze();
    // The absolute value keeps the angle's sign that of the sideways speed, forwards and in
    // reverse; the small floor avoids dividing by zero at a standstill.
    m_SlipAngle = std::atan(m_LocalVelocity.x / std::max(std::fabs(m_LocalVelocity.z), 1e-7f));
    // The player swings the trailer with two buttons of the truck's controller.
    m_SwingInput = 0.0f;
    VehicleMover* truck = GetTruck();
    Controller* controller = truck && truck->m_PlayerLink ? truck->m_PlayerLink->GetController() : nullptr;
    if (controller && v->m_ControlMode != VehicleMover::CONTROL_PARKED && TruckGear(v) != TRUCK_REVERSE_GEAR) {
        const float a = std::clamp(controller->GetValue(19), 0.0f, 1.0f);
        const float b = std::clamp(controller->GetValue(20), 0.0f, 1.0f);
        // The two buttons pull in opposite directions, so pressing both equally cancels out.
        const float input = std::clamp(a - b, -1.0f, 1.0f);
        if (m_GroundSpeed > 10.0f) {
            // The swing is off up to a ground speed of 10, then grows with the square of the speed
            // to full strength at 25. At 15, s is 0.6 and the input is scaled by 0.36.
            const float s = 0.04f * m_GroundSpeed;
            m_SwingInput = input * std::min(s * s, 1.0f);
        }
    }
    // The target is tested as well as the input, so a swing runs on after the button is let go,
    // until its target has decayed.
    if (!v->m_AtRest && (std::fabs(m_SwingInput) > 0.1f || std::fabs(m_SwingTarget) > 0.1f)) {
        const Vec3 spin = WorldToVehicleFrame(v->GetMatrix(), v->m_AngularVelocity);
        SwingStep(spin.y, step);
    } else {
        m_SwingTarget = 0.0f;
        m_LoadFactor = 1.0f;
    }
    for (Wheel* wheel : m_RearWheels) {
        // A lowered load factor takes grip from the tail: a factor of 0.5 with the default tail
        // load of 20000 forces 10000 on each rear tyre.
        if (wheel && wheel->m_Tyre) wheel->m_Tyre->m_ForcedLoad = m_LoadFactor * m_TailLoad;
    }
    if (m_AntiRollBar) {
        // The offset grows with the square of the speed up to 10. At speed 5 and a slip angle of
        // 0.4 it is 0.4 * 0.25 * -0.25 = -0.025.
        const float g = std::min(0.1f * m_GroundSpeed, 1.0f);
        m_AntiRollBar->m_RollOffset = std::min(m_SlipAngle, 0.8f) * g * g * -0.25f;
    }
    if (!v->m_AtRest) {
        float f1 = 0.0f, f2 = 0.0f;
        if (m_RearWheels[0] && m_RearWheels[0]->m_Tyre) f1 = m_RearWheels[0]->m_Tyre->m_LastForceLong;
        if (m_RearWheels[1] && m_RearWheels[1]->m_Tyre) f2 = m_RearWheels[1]->m_Tyre->m_LastForceLong;
        // Only negative, braking forces of the rear tyres count; a driving force is cut to zero.
        // The sum is scaled by the brake pedal and applied along the trailer's forward axis.
        const float assist = (std::min(f1, 0.0f) + std::min(f2, 0.0f)) * m_BrakeAssist * v->m_Brake;
        if (assist != 0.0f) v->AddForce(Forward(v) * assist);
    }
    m_BrakeAssist = 0.0f;
    Chassis::Update();
}

void TrailerChassis::SwingStep(float yawRate, float step) {
    VehicleMover* v = GetVehicle();
    // Raising to 60 * step makes the factor one of each sixtieth of a second, whatever the step:
    // 0.95 for 1/60 s, 0.9025 for 1/30 s. The load factor below uses the same form.
    m_SwingTarget *= std::pow(0.95f, 60.0f * step);
    if (m_SwingInput > 0.1f) {
        // Input can raise a target on its own side but not lower it. With a gain of 1, input 0.5
        // leaves a target of 0.8 alone but turns one of -0.8 into 0.5.
        m_SwingTarget = std::max(m_SwingGain * m_SwingInput, m_SwingTarget);
    } else if (m_SwingInput < -0.1f) {
        m_SwingTarget = std::min(m_SwingGain * m_SwingInput, m_SwingTarget);
    }
    // The clamp stops just short of 1 so that the square root below never sees a negative number,
    // even when the slip is past the target.
    const float r = m_SwingTarget != 0.0f ? std::clamp(std::fabs(m_SlipAngle) / m_SwingTarget, -0.999999f, 0.999999f)
                                          : 0.999999f;
    // The yaw rate asked for shrinks as the slip nears the target. Slip 0.3 with target 0.5 gives
    // r = 0.6 and w = 0.8 * 1.3 = 1.04.
    const float w = std::sqrt(1.0f - r * r) * 1.3f;
    const float s = m_SwingTarget > 0.0f ? 1.0f : -1.0f;
    // While the trailer yaws towards the target slower than w, the tail loses a tenth of its load
    // per sixtieth of a second; once fast enough it regains a twentieth.
    m_LoadFactor *= std::pow(yawRate * s - w < 0.0f ? 0.9f : 1.05f, 60.0f * step);
    // The floor rises with speed, so a fast trailer keeps more grip: with the default minimum of
    // 0.2 it is 0.34 at speed 25 and 0.48 from 50 on.
    const float floor = std::min(0.02f * m_GroundSpeed, 1.0f) * 0.28f + m_MinLoadFactor;
    // A tail that has its full load back ends the swing.
    if (m_LoadFactor >= 1.0f) {
        m_LoadFactor = 1.0f;
        m_SwingTarget = 0.0f;
    } else {
        m_LoadFactor = std::max(m_LoadFactor, floor);
    }
    if (v && !v->m_AtRest) v->AddLocalForce(Vec3{m_SwingInput * 200000.0f, 0.0f, 0.0f});
}

// ---- Yaw controllers ----------------------------------------------------------------------------

YawController::YawController() {
    SetTag("AYC");
    SetPriority(PRIORITY);
    // During construction this reaches YawController's Reset even for a derived controller;
    // TruckYawController's own fields start from their initialisers.
    Reset();
}

void YawController::Update() {
    m_Acted = false;
    VehicleMover* v = GetVehicle();
    Chassis* chassis = GetChassis();
    if (v == nullptr || chassis == nullptr || v->m_ControlMode != VehicleMover::CONTROL_PLAYER) return;
    const float s = chassis->m_StandSpin;
    // The torque grows with the stand spin only up to 0.5. At that value, mass 8000, full
    // throttle, steer 0.5 and gain 0.5 it is 0.5 * 177.6 * 8000 * 0.25 = 177600.
    const float tau = std::min(s, 0.5f) * 177.6f * v->m_Mass * v->m_Throttle * v->m_Steer * m_Gain;
    if (s > 0.25f && !v->m_AtRest) {
        v->AddLocalTorque(Vec3{0.0f, tau, 0.0f});
        if (std::fabs(tau) > 1.0f) m_Acted = true;
    }
}

void TruckYawController::Reset() {
    YawController::Reset();
    m_YawRateFiltered = 0.0f;
    m_YawMemory = 0.0f;
}

void TruckYawController::Update() {
    VehicleMover* v = GetVehicle();
    Chassis* chassis = GetChassis();
    if (v == nullptr || chassis == nullptr) return;
    const float step = Step();
    const float k = std::pow(0.9f, 60.0f * step);
    const float yaw = WorldToVehicleFrame(v->GetMatrix(), v->m_AngularVelocity).y;
    // A slow average of the yaw rate. Its difference from the present rate is the sudden part, so
    // a steady turn fades out of the error and is not resisted.
    m_YawRateFiltered = (1.0f - k) * yaw + k * m_YawRateFiltered;
    float e = std::clamp(yaw - m_YawRateFiltered, -1.0f, 1.0f);
    // An error against the remembered one is the rebound of the same disturbance, so the memory
    // cancels it, at most to zero: 0.3 with a memory of -0.2 leaves 0.1, with -0.5 leaves 0.
    if (e * m_YawMemory < 0.0f) e += std::clamp(m_YawMemory, -std::fabs(e), std::fabs(e));
    if (chassis->m_GroundSpeed < 10.0f) e *= 0.1f * chassis->m_GroundSpeed;
    const bool acting = std::fabs(e) > m_Threshold;
    m_YawMemory = std::fabs(m_YawMemory) < 1e-5f ? 0.0f : m_YawMemory * std::pow(0.99f, 60.0f * step);
    // The memory takes an error only when it is larger than what remains of the last one, so it
    // follows peaks and decays in between.
    if (acting && std::fabs(m_YawMemory) < std::fabs(e)) m_YawMemory = e;
    // The sign opposes the error: 0.6 at gain 0.5 gives a torque of -600000.
    if (!v->m_AtRest && acting) v->AddLocalTorque(Vec3{0.0f, e * m_Gain * -2000000.0f, 0.0f});
    // The base update clears m_Acted, so this controller's own result can only be merged in
    // afterwards.
    YawController::Update();
    m_Acted = m_Acted || acting;
}

// ---- Truck wheel-force applier ------------------------------------------------------------------

void TruckWheelForceApplier::Setup() {
    WheelForceApplier::Setup();
    m_TruckChassis = ObjectCast<TruckChassis>(GetChassis());
}

float TruckWheelForceApplier::GetTorqueFadeSpeed() const {
    const float base = WheelForceApplier::GetTorqueFadeSpeed();
    VehicleMover* trailer = m_TruckChassis ? m_TruckChassis->GetTrailer() : nullptr;
    if (trailer == nullptr) return base;
    const float d = HeadingDot(m_TruckChassis->GetVehicle(), trailer);
    if (d >= 0.97f) return base;
    // Runs from 0 at a dot product of 0.97 to 1 at 0.87. At 0.92 it is 0.5, and a base of 1.0
    // becomes 0.55.
    const float t = (0.97f - d) * 10.0f;
    return t >= 1.0f ? 0.1f : base + (0.1f - base) * t;
}

// ---- Truck tyre ----------------------------------------------------------------------------------

void TruckTyre::Reset() {
    m_TrailerFactor = 1.0f;
    Tyre::Reset();
}

void TruckTyre::Setup() {
    m_TruckChassis = ObjectCast<TruckChassis>(GetChassis());
    Tyre::Setup();
}

void TruckTyre::Update() {
    VehicleMover* trailer = m_TruckChassis ? m_TruckChassis->GetTrailer() : nullptr;
    if (m_TruckChassis == nullptr) {
        m_TrailerFactor = 1.0f;
    } else if (trailer) {
        const VehicleMover* truck = m_TruckChassis->GetVehicle();
        // Below 0.6, about 53 degrees apart, the factor drops to zero at once, which switches off
        // the low-speed softening in ComputeSlipAngle.
        if (HeadingDot(truck, trailer) < 0.6f) {
            m_TrailerFactor = 0.0f;
        } else if (m_TrailerFactor < 0.99f && truck && truck->m_Throttle > 0.5f) {
            // Under throttle the gap to 1 closes by 2 percent an update: 0, 0.02, 0.0396. Off the
            // throttle the factor returns to 1 in one go.
            m_TrailerFactor = 1.0f - (1.0f - m_TrailerFactor) * 0.98f;
        } else {
            m_TrailerFactor = 1.0f;
        }
    }
    Tyre::Update();
}

float TruckTyre::ComputeSlipAngle(float previous, float speedLong, float speedLat) const {
    const float u = std::fabs(speedLong);
    float a = std::atan(speedLat / std::max(u, 0.001f));
    if (u >= 17.0f) return a;
    const float w = std::fabs(speedLat) / 17.0f;
    // With factor 1 the angle is scaled by w, with factor 0 not at all. A sideways speed of 3.4
    // gives w = 0.2, so a factor of 0.5 scales the angle by 0.6.
    if (w < 1.0f) a *= 1.0f + (w - 1.0f) * m_TrailerFactor;
    // The largest angle allowed widens with speed, from a fifth of the peak slip angle at a
    // standstill towards just under 90 degrees.
    const float limit = std::min(0.2f * m_PeakSlipAngle + 1.5629815f * u / 17.0f, 1.5629815f);
    a = std::clamp(a, -limit, limit);
    // A change of sign is blended with the previous value to damp flicker at low speed: 0.2
    // followed by -0.1 gives 0.075.
    return a * previous < 0.0f ? (a + previous) * 0.75f : a;
}

float TruckTyre::ComputeSlipRatio(float v, float r, float spin) const {
    const float u = std::fabs(v);
    float k = (r * spin - v) / std::max(u, 1e-5f);
    float lim = 100000.0f;
    if (u < 5.0f) {
        // When the brake torque outweighs the drive torque, slip fades with speed so that a
        // stopping wheel does not jerk back and forth. At speed 2.5, f is 0.5.
        const float f = std::fabs(m_DriveTorque) >= std::fabs(m_BrakeTorque) ? 1.0f : std::max(0.2f * u, 1e-9f);
        // With a peak of 0.1 and f = 0.5 the limit is 1.25 * 0.5 = 0.625; it is never above 1
        // here.
        lim = std::min((std::min(m_PeakBrakingSlip, 0.2f) * 2.5f + 1.0f) * f, 1.0f);
        k = std::max(k * f, -lim);
        const float b = std::min(0.01f * std::fabs(m_DriveTorque), 1.0f);
        // Only the upper bound opens with drive torque, fully at 100, so a driven wheel may spin
        // up while the braking side stays at -lim.
        k = std::min(k, lim * (1.0f - b) + 100000.0f * b);
        if (k * m_SlipRatio < 0.0f) k = (k + m_SlipRatio) * 0.75f;
    }
    const float t = std::clamp(0.001f * m_DriveTorque, 0.0f, 1.0f);
    // Slip over the limit is let through in proportion to t: k = 3, lim = 1 and a drive torque of
    // 500 give 2. Slip below the limit passes unchanged.
    return std::min(k, lim + (k - lim) * t);
}
