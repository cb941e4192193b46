// The tyre part: its reset, its step (load and grip, slips, spin, the model's forces),
// the slip and spin rules, and the generated mesh's hooks.

#include "vehicle/Tyre.h"

#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/CarChassis.h"
#include "vehicle/Chassis.h"
#include "vehicle/RaceCarAssists.h"
#include "vehicle/RaceCarTyre.h"
#include "vehicle/Gearbox.h"
#include "vehicle/TruckChassis.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"
#include "world/PhysicsMaterials.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "scene/MeshGenerator.h"
#include "scene/PCMaterial.h"
#include "scene/T_INSTANCE.h"

#include <algorithm>
#include <cmath>

namespace {

// In radians, about 89.55 degrees: just short of the quarter turn, where the tangent of the angle
// has no finite value.
constexpr float kTyreMaxSlipAngle = 1.562981f;

// Zero counts with the negatives: 0 and -0.1 have the same sign, 0 and 0.1 do not. So the first
// positive slip after a reset is blended by the callers below, while a negative one passes as it
// is.
bool TyreSameSign(float a, float b) { return (a > 0.0f && b > 0.0f) || (a <= 0.0f && b <= 0.0f); }

// The simulation's step: every integration here uses the fixed step.
float TyreStepTime() { return g_FixedStepLength > 0.0f ? g_FixedStepLength : 1.0f / 60.0f; }

} // namespace

// The sign follows the sideways speed alone, because the forward speed enters by its size;
// reversing does not flip the angle. The tiny floor keeps a standing wheel from dividing by zero.
float SlipAngleFromVelocity(float longSpeed, float latSpeed) {
    return std::atan(latSpeed / std::max(std::fabs(longSpeed), 1e-7f));
}

// The caller owns the tyre that comes back. Wheel and chassis may both be null, as when a model
// probes itself for its peak tables.
Tyre* Tyre::Create(TyreModel* model, Wheel* wheel, Chassis* chassis) {
    if (model == nullptr) return nullptr;
    // Under the race-car handling every wheel has a race tyre; otherwise a truck's wheels
    // have truck tyres.
    const int32_t type = Chassis::GetPhysicsType();
    Tyre* tyre = nullptr;
    if (type == 1 || type == 3) {
        tyre = new RaceCarTyre(model);
    } else if (chassis && chassis->IsTruck()) {
        tyre = new TruckTyre(model);
    } else {
        tyre = new Tyre(model);
    }
    // The wheel has to be set before CreateMesh, which reaches the vehicle and its archives
    // through it.
    tyre->m_Wheel = wheel;
    tyre->CreateMesh();
    tyre->Reset();
    return tyre;
}

// The new tyre becomes the head of the list of living tyres, which ForgetModel walks, so its own
// back link stays null.
Tyre::Tyre(TyreModel* model) : m_Model(model) {
    m_NextLive = s_FirstLive;
    if (s_FirstLive) s_FirstLive->m_PrevLive = this;
    s_FirstLive = this;
    SetTag("TYRE");
    const int32_t number = model ? model->m_Number : 0;
    // The clamp keeps the sum within 0 and DEFAULT_PRIORITY however high the model's number runs.
    SetPriority(std::clamp(BASE_PRIORITY + number, 0, DEFAULT_PRIORITY));
}

// Puts the running state back to a lightly loaded tyre on the ground. The slip blends, the grip
// scales and the static load are not assigned here, so values set from outside outlive a reset.
void Tyre::Reset() {
    m_DrivelineInertia = 0.0f;
    m_FeedbackSlipAngle = m_FeedbackSlipRatio = m_FeedbackUsage = m_SlipLimited = m_FeedbackForceLat = 0.0f;
    std::fill(std::begin(m_MfCache), std::end(m_MfCache), 0.0f);
    m_SlipAngle = m_SlipRatio = 0.0f;
    m_MaxForceLat = m_MaxForceLong = 0.0f;
    m_Deflection = 0.0f;
    m_Grip = 1.0f;
    m_LongStiffnessPerDegree = 0.0f;
    m_InContact = 1;
    m_ForceLong = m_ForceLat = 0.0f;
    m_NormalLoad = 250.0f;
    m_RollingResistance = 1.0f;
    m_WheelSpeedLong = m_WheelSpeedLat = 0.0f;
    m_SpinRate = m_SpinAccel = m_SpinAccelFiltered = m_SpinAccelPrev = 0.0f;
    m_SignedCamber = 0.0f;
    m_LastForceLong = m_LastForceLat = m_LastLoad = 0.0f;
    m_CachedLoad = -1000.0f;
    // Negative means that no load is forced; Update takes a forced load from zero upwards.
    m_ForcedLoad = -1.0f;
    m_BrakeTorque = m_DriveTorque = m_MaxBrakeTorque = 0.0f;
    m_LastBrakeTorque = m_LastDriveTorque = 0.0f;
    m_LastSlipRatio = m_LastSlipAngle = 0.0f;
    m_ContactSaved = 0;
    // The evaluation comes last because it works on the fields set above, at zero slip. The model
    // can be null once ForgetModel has run.
    if (m_Model) m_Model->Evaluate(this, 0.0f, 0.0f, 0, -1.0f);
}

// The pointer is null on a chassis that is no CarChassis, and LimitSlip then leaves out its yaw
// rule.
void Tyre::Setup() {
    m_RaceChassis = ObjectCast<CarChassis>(GetChassis());
    VehicleComponent::Setup();
}

// The order is fixed: the load first, then the spin from the torques gathered during the step,
// then the slips from the new spin, then their limits, and last the model's forces. The gathered
// torques are cleared only at the end, since ComputeSlipRatio still reads them.
void Tyre::Update() {
    VehicleMover* vehicle = GetVehicle();
    Wheel* w = m_Wheel;
    if (vehicle == nullptr || w == nullptr || m_Model == nullptr) return;
    // The filter's history is cleared with the spin, so a vehicle that wakes up does not start
    // with an old acceleration.
    if (vehicle->m_AtRest) {
        m_SpinRate = m_SpinAccel = m_SpinAccelFiltered = m_SpinAccelPrev = 0.0f;
        return;
    }
    const TyreModel& model = *m_Model;
    const LandMaterial* material = w->m_GroundMaterial;
    const Matrix4& m = vehicle->GetMatrix();
    // A wheel without a measured load estimates one from its depth in the ground.
    const WheelForceApplier* applier = w->m_ForceApplier;
    // Without an applier the speed stays negative, which switches off the fading by speed below.
    const float gainSpeed = applier ? applier->m_LoadGainSpeed : -1.0f;
    // The second condition asks for an upright vehicle: its up axis may lean less than 60 degrees,
    // whose cosine is 0.5.
    if ((w->m_Load < 1.0f || gainSpeed > 0.0f) && m.m[5] > 0.5f) {
        const float gain = applier ? applier->m_LoadGain : 10.0f;
        // The depth is capped at 0.07. With a mass of 1500 and a gain of 10, a depth of 0.05 gives
        // 750, and no depth gives more than 1050.
        float estimate = vehicle->m_Mass * gain * std::min(w->m_Penetration, 0.07f);
        const float s2 = w->m_GroundSpeedLong * w->m_GroundSpeedLong + w->m_GroundSpeedLat * w->m_GroundSpeedLat;
        // Below the gain speed the estimate falls with the square of the speed, down to a tenth.
        // With a gain speed of 10, a speed of 5 leaves a quarter; a speed of 2 would leave 0.04
        // and is held at 0.1.
        if (gainSpeed > 0.0f && s2 < gainSpeed * gainSpeed) estimate *= std::max(s2 / (gainSpeed * gainSpeed), 0.1f);
        // The estimate can raise a measured load but not lower it, and a negative depth ends at
        // zero.
        w->m_Load = std::max({0.0f, w->m_Load, estimate});
        w->m_ForwardDir = Vec3{m.m[8], m.m[9], m.m[10]};
        w->m_SideDir = Vec3{m.m[0], m.m[1], m.m[2]};
        // Without a material the branches below would take away grip and load again, and the
        // estimate would be lost.
        if (material == nullptr) material = &Wheel::DefaultMaterial();
    }
    Chassis* chassis = GetChassis();
    // This has to follow the estimate, which would otherwise give the wheel its load back in the
    // very step of the steep contact.
    if (chassis && chassis->m_SteepContactTime == static_cast<int32_t>(g_GameTimeMs)) w->m_Load = 0.0f;
    const float tyres = static_cast<float>(model.m_NumTyres);
    // The model turns its rolling-resistance input into the value; the input starts at
    // 1.0 on every evaluation, so that a forced load never compounds it.
    float rollingInput = 0.0f;
    // A forced load holds for one step and is then used up. It counts as the load of a single
    // tyre, so it is not divided, and the grip stays as it was.
    if (m_ForcedLoad >= 0.0f) {
        m_NormalLoad = m_ForcedLoad;
        m_ForcedLoad = -1.0f;
        rollingInput = 1.0f;
    } else if (material && material->friction > 0.0f) {
        m_Grip = material->friction;
        rollingInput = 1.0f;
        // The model works on one tyre, so the wheel's load is shared out: 20000 on twin tyres is
        // 10000 each. The results are multiplied back after the evaluation.
        m_NormalLoad = w->m_Load / tyres;
    } else {
        m_Grip = 0.0f;
        m_NormalLoad = 0.0f;
    }
    m_RollingResistance = rollingInput;
    // Mirrors the camber between the two sides; a wheel on neither side gets 0 and so no camber.
    const float sideSign = w->m_Side == 1 ? 1.0f : w->m_Side == 0 ? -1.0f : 0.0f;
    m_SignedCamber = sideSign * w->m_Camber;
    const float r = model.m_Radius;
    const float cs = std::cos(w->m_SteerAngle), sn = std::sin(w->m_SteerAngle);
    // Turns the ground speed into the steered wheel's frame. Steered by 0.1 at a forward speed of
    // 20, the wheel sees about 19.9 along and -2.0 across.
    m_WheelSpeedLong = cs * w->m_GroundSpeedLong + sn * w->m_GroundSpeedLat;
    m_WheelSpeedLat = cs * w->m_GroundSpeedLat - sn * w->m_GroundSpeedLong;
    const float inertia = tyres * model.m_Inertia + m_DrivelineInertia;
    // A tyre carrying 10 or less counts as off the ground and takes the other branch.
    if (m_NormalLoad > 10.0f) {
        // The gearbox's gear (a vehicle without one counts as 6).
        const Gearbox* gearbox = Gearbox::Of(GetVehicle());
        const int32_t gear = gearbox ? gearbox->m_Gear : 6;
        // The road's torque comes from the stored force of an earlier evaluation, since the new
        // force depends on the spin worked out here. That force is for one tyre, hence the factor.
        m_SpinRate = IntegrateSpin(m_BrakeTorque, m_DriveTorque, r * m_LastForceLong * tyres, m_SpinRate, inertia, gear);
        m_SlipAngle = ComputeSlipAngle(m_SlipAngle, m_WheelSpeedLong, m_WheelSpeedLat);
        m_SlipRatio = ComputeSlipRatio(std::cos(m_SlipAngle) * w->m_GroundSpeedLong, r, m_SpinRate);
        // The car's traction assist caps the slip ratio of the driven tyres.
        const RaceCarTractionAssist* limiter = w->m_SlipLimiter;
        if (limiter && limiter->m_Output > 0.0f && m_SlipRatio > limiter->m_Output) m_SlipRatio = limiter->m_Output;
        LimitSlip(&m_SlipAngle, &m_SlipRatio, m_WheelSpeedLong * m_WheelSpeedLong + m_WheelSpeedLat * m_WheelSpeedLat);
        m_RollingResistance = rollingInput;
        m_Model->Evaluate(this, m_SlipAngle, m_SlipRatio, static_cast<int32_t>(sideSign),
                          m_WheelSpeedLong * m_WheelSpeedLong + m_WheelSpeedLat * m_WheelSpeedLat);
        m_InContact = 1;
    } else {
        // Off the ground the spin still follows engine and brakes, only without a torque from the
        // road.
        m_SpinRate = IntegrateSpin(m_BrakeTorque, m_DriveTorque, 0.0f, m_SpinRate, inertia, 6);
        m_ForceLong = m_ForceLat = m_RollingResistance = 0.0f;
        m_LastForceLong = m_LastForceLat = m_LastLoad = 0.0f;
        m_SlipAngle = m_SlipRatio = 0.0f;
        m_MaxForceLat = m_MaxForceLong = m_Deflection = 0.0f;
        m_InContact = 0;
    }
    m_LastSlipRatio = m_SlipRatio;
    m_LastSlipAngle = m_SlipAngle;
    if (model.m_NumTyres > 1) {
        m_ForceLong *= tyres;
        m_ForceLat *= tyres;
        m_NormalLoad *= tyres;
        m_RollingResistance *= tyres;
    }
    const float fx = m_ForceLong, fy = m_ForceLat;
    // The inverse of the rotation applied to the speeds. The copies are needed because the first
    // assignment overwrites a value that the second one uses.
    m_ForceLong = cs * fx - sn * fy;
    m_ForceLat = cs * fy + sn * fx;
    if (std::fabs(m_BrakeTorque) > 100000.0f) m_BrakeTorque = m_DriveTorque = m_SpinRate = 0.0f;
    m_LastBrakeTorque = m_BrakeTorque;
    m_LastDriveTorque = m_DriveTorque;
    // The next step's brake torque starts with the rolling resistance, and other parts add to it.
    // The torques just used are therefore saved above before this line replaces them.
    m_BrakeTorque = r * m_RollingResistance;
    m_DriveTorque = 0.0f;
    m_DrivelineInertia = 0.0f;
    m_ContactSaved = m_InContact;
}

// One step of a first-order lag that settles at target / |speed|. With a length of 0.5, a speed of
// 10, a target of 1 and a step of 1/60, the angle goes from 0 to 0.033 on its way to 0.1. A zero
// length leaves the value alone rather than divide by it.
float Tyre::RelaxSlipAngle(float current, float speed, float target, float length) const {
    if (length == 0.0f) return current;
    const float next = (target - std::fabs(speed) * current) / length * TyreStepTime() + current;
    return std::clamp(next, -kTyreMaxSlipAngle, kTyreMaxSlipAngle);
}

float Tyre::ComputeSlipAngle(float previous, float vLong, float vLat) const {
    const float u = std::fabs(vLong);
    float a = std::atan(vLat / std::max(u, 0.001f));
    if (u >= 7.0f) return a;
    // Below a speed of 7 the angle also shrinks with the sideways speed, which calms a nearly
    // standing wheel. At 3.5 forward and 0.7 sideways, atan(0.2) = 0.197 becomes 0.0197.
    a *= std::min(std::fabs(vLat) / 7.0f, 1.0f);
    // The bound grows from a fifth of the peak angle at a standstill to the full range at 7, so it
    // no longer binds where the low-speed rules end.
    const float limit = std::min(0.2f * m_PeakSlipAngle + kTyreMaxSlipAngle * u / 7.0f, kTyreMaxSlipAngle);
    a = std::clamp(a, -limit, limit);
    // A change of sign is softened with the last value, against flutter around zero: 0.1 after
    // -0.04 gives 0.045, and 0.02 after -0.1 stays negative at -0.06.
    if (!TyreSameSign(a, previous)) return (a + previous) * 0.75f;
    return a;
}

// Settles where the ratio is 1 - a * b / speed, so a speed of 10 and a product of 9 lead to 0.1.
// Unlike the angle's version it is not clamped.
float Tyre::RelaxSlipRatio(float current, float speed, float a, float b, float length) const {
    if (length == 0.0f) return current;
    const float sign = speed >= 0.0f ? 1.0f : -1.0f;
    return (std::fabs(speed) * (1.0f - current) - sign * a * b) / length * TyreStepTime() + current;
}

float Tyre::ComputeSlipRatio(float v, float r, float w) const {
    const float u = std::fabs(v);
    // With a radius of 0.3, a spin of 110 and a speed of 30 the ratio is (33 - 30) / 30 = 0.1.
    float k = (r * w - v) / std::max(u, 0.00001f);
    float limit = 100000.0f;
    if (u < 5.0f) {
        // Below a speed of 5 the ratio is scaled by a factor that reaches 1 exactly at 5, so there
        // is no jump. When the drive torque outweighs the brakes the factor is 1 at once, so that
        // a standing car can spin its wheels.
        const float f = std::fabs(m_DriveTorque) > std::fabs(m_BrakeTorque) ? 1.0f : std::max(0.2f * u, 1e-9f);
        // With a braking peak of 0.08 and a factor of 0.4 (speed 2, brakes stronger), the limit is
        // 1.2 * 0.4 = 0.48.
        limit = std::min((1.0f + 2.5f * std::min(m_PeakBrakingSlip, 0.2f)) * f, 1.0f);
        k = std::max(f * k, -limit);
        const float b = std::min(0.01f * std::fabs(m_DriveTorque), 1.0f);
        // Drive torque lifts the cap on positive slip: without any it is the limit, and from 100
        // upwards it is 100000, in effect none.
        k = std::min(k, limit * (1.0f - b) + 100000.0f * b);
        if (!TyreSameSign(k, m_SlipRatio)) k = (k + m_SlipRatio) * 0.75f;
    }
    const float c = std::clamp(0.001f * m_DriveTorque, 0.0f, 1.0f);
    // The part above the limit comes back in proportion to the drive torque, fully from 1000. A
    // limit of 0.5, a ratio of 2.5 and a torque of 500 give 1.5.
    return std::min(k, limit + c * (k - limit));
}

float Tyre::IntegrateSpin(float tb, float td, float troad, float w, float inertia, int32_t gear) {
    const float radius = m_Model && m_Model->m_Radius > 0.0f ? m_Model->m_Radius : 1.0f;
    // The spin of a wheel rolling at a speed of 5; for a radius of 0.5 that is 10 radians per
    // second.
    const float w5 = 5.0f / radius;
    const float vl = std::fabs(m_WheelSpeedLong);
    float b = tb * (m_Model ? m_Model->m_BrakeForceCoeff : 1.0f);
    // The brake works against the direction of turning. When the wheel hardly turns at low speed
    // and the road acts on it, the ground speed gives that direction instead.
    const float x = vl < 10.0f && std::fabs(w) < w5 && troad != 0.0f ? m_WheelSpeedLong : w;
    if (x < 0.0f) b = -b;
    m_SpinAccel = inertia > 0.0f ? (td - (b + troad)) / inertia : 0.0f;
    // The weights belong to the filtered accelerations of two steps ago and of the last step, and
    // to the new raw one. They add up to 1, here and after the change below, so a steady
    // acceleration passes unaltered.
    float c0 = 0.7f, c1 = 0.18f, c2 = 0.12f;
    if (vl < 10.0f && std::fabs(w) < 1000.0f && gear != 14) {
        // Up to a speed of 3.5 the factor is 0 and the raw acceleration is used directly. At 7.5
        // it is 0.54, which gives weights of 0.378, 0.097 and 0.525.
        const float g = std::max(0.135f * (vl - 3.5f), 0.0f);
        c0 = 0.7f * g;
        c1 = 0.18f * g;
        c2 = 1.0f - 0.88f * g;
    }
    const float oldPrev = m_SpinAccelPrev, oldFiltered = m_SpinAccelFiltered;
    m_SpinAccelFiltered = c0 * oldPrev + c1 * oldFiltered + c2 * m_SpinAccel;
    m_SpinAccelPrev = oldFiltered;
    float next = w + m_SpinAccelFiltered * TyreStepTime();
    // A brake may stop the wheel but not drive it backwards: a spin of 2 that would become -3 ends
    // at -0.001.
    if (w * next < 0.0f && b > 1.0f && td < 1.0f && troad < 1.0f) next = w > 0.0f ? -0.001f : 0.001f;
    if (std::fabs(next) > 500.0f) next = 0.0f;
    // When the ground moves fast and the brake outweighs both drive and road, a slow wheel is
    // pulled towards lock. With a radius of 0.5, a spin of 4 scales the result by 0.4.
    if (std::fabs(w) < w5 && vl > 10.0f && std::fabs(td) <= b && std::fabs(troad) < b) next *= std::fabs(w) / w5;
    return next;
}

// Works in two stages: slip beyond the peak is first scaled, then everything is held within
// multiples of the peaks.
void Tyre::LimitSlip(float* alpha, float* kappa, float s2) {
    const TyreModel& m = *m_Model;
    m_SlipLimited = 0.0f;
    float a = m_SlipScaleBlend;
    float bAdjusted = m_SlipLimitBlend;
    // The square of 20: the fraction below runs from 1 at a standstill to 0 there. A negative
    // value skips the speed rules.
    if (s2 >= 0.0f && s2 < 400.0f) {
        const float f = 1.0f - 0.0025f * s2;
        a = a + (1.0f - a) * f;
        // The blend may go far below zero, so the angle limit later runs past its table maximum.
        // From 0 it becomes -7.5 at a speed of 10, and the span between the limits then counts 8.5
        // times.
        bAdjusted = bAdjusted + (-10.0f - bAdjusted) * f;
    }
    const float sA = m.m_MinSlipAngleScale + (m.m_MaxSlipAngleScale - m.m_MinSlipAngleScale) * a;
    const float sT = m.m_MinSlipTractionScale + (m.m_MaxSlipTractionScale - m.m_MinSlipTractionScale) * a;
    const float sB = m.m_MinSlipBrakingScale + (m.m_MaxSlipBrakingScale - m.m_MinSlipBrakingScale) * a;
    const float peak = m_PeakSlipAngle;
    const float before = *alpha;
    // With a peak of 0.1 and a scale of 0.5, an angle of 0.16 becomes 0.13 and m_SlipLimited 0.3,
    // the remaining excess as a share of the peak.
    if (*alpha > peak) {
        *alpha = (*alpha - peak) * sA + peak;
        if (peak > 0.0f) m_SlipLimited = std::min((before - peak) * sA / peak, 1.0f);
    } else if (*alpha < -peak) {
        *alpha = (*alpha + peak) * sA - peak;
        if (peak > 0.0f) m_SlipLimited = std::min(-(before + peak) * sA / peak, 1.0f);
    }
    // Positive slip is scaled from the braking peak and negative from the traction
    // peak, as the tables name them.
    if (*kappa > m_PeakBrakingSlip) {
        *kappa = (*kappa - m_PeakBrakingSlip) * sT + m_PeakBrakingSlip;
    } else if (*kappa < -m_PeakTractionSlip) {
        *kappa = (*kappa + m_PeakTractionSlip) * sB - m_PeakTractionSlip;
    }
    // The ratio limits use the blend without the speed adjustment: 1 selects the minimum limits, 0
    // the maximum ones.
    const float b = m_SlipLimitBlend;
    const VehicleMover* vehicle = GetVehicle();
    const float handbrake = vehicle ? vehicle->m_Handbrake : 0.0f;
    float tractionLimit = m.m_MinSlipTractionLimit + (m.m_MaxSlipTractionLimit - m.m_MinSlipTractionLimit) * (1.0f - b);
    // Near a standstill the limit moves towards 1.5 and reaches it at zero speed; at a squared
    // speed of 5 it is halfway.
    if (s2 >= 0.0f && s2 < 400.0f && s2 < 10.0f) tractionLimit += (1.5f - tractionLimit) * (1.0f - 0.1f * s2);
    // While the car yaws against its steering the driven slip may grow further.
    if (s2 >= 0.0f && s2 < 400.0f && m_RaceChassis && vehicle && m_RaceChassis->m_YawRate * vehicle->m_Steer < 0.0f) {
        tractionLimit += (10.0f - tractionLimit) * (1.0f - 0.0025f * s2);
    }
    // A fully pulled handbrake doubles the maximum braking limit, so the wheel may slip further
    // towards lock.
    const float brakingLimit =
        m.m_MinSlipBrakingLimit + ((handbrake + 1.0f) * m.m_MaxSlipBrakingLimit - m.m_MinSlipBrakingLimit) * (1.0f - b);
    const float angleLimit =
        (m.m_MinSlipAngleLimit + (m.m_MaxSlipAngleLimit - m.m_MinSlipAngleLimit) * (1.0f - bAdjusted)) * peak;
    if (*alpha > angleLimit || *alpha < -angleLimit) {
        *alpha = std::clamp(*alpha, -angleLimit, angleLimit);
        m_SlipLimited = 1.0f;
    }
    *kappa = std::min(*kappa, tractionLimit * m_PeakBrakingSlip);
    *kappa = std::max(*kappa, -brakingLimit * m_PeakTractionSlip);
}

// The neighbours are joined and the head moves on, so that ForgetModel does not walk into a
// deleted tyre.
Tyre::~Tyre() {
    delete m_Mesh;
    m_Mesh = nullptr;
    if (m_PrevLive) {
        m_PrevLive->m_NextLive = m_NextLive;
    } else if (s_FirstLive == this) {
        s_FirstLive = m_NextLive;
    }
    if (m_NextLive) m_NextLive->m_PrevLive = m_PrevLive;
}

void Tyre::ForgetModel(const TyreModel* model) {
    for (Tyre* t = s_FirstLive; t != nullptr; t = t->m_NextLive) {
        if (t->m_Model != model) continue;
        // Reset, Update and CreateMesh test for this null.
        t->m_Model = nullptr;
        // The wheel's axle builds its wheels again from the model on a reset.
        Axle* axle = t->m_Wheel ? t->m_Wheel->m_Axle : nullptr;
        if (axle && axle->m_TyreModel == model) axle->m_TyreModel = nullptr;
    }
}

// Builds at most once per tyre; the ready flag turns later calls away.
void Tyre::CreateMesh() {
    if (m_Model == nullptr || m_Model->m_MeshGenerator == nullptr || m_MeshReady) return;
    // A tyre on no vehicle (the model's peak-table probe) or on a vehicle without art
    // (no archive to draw from) has no mesh to draw.
    VehicleMover* owner = m_Wheel ? m_Wheel->GetVehicle() : nullptr;
    if (owner == nullptr) return;
    // (An archive that did not open is a plain archive with no materials.)
    bool hasArt = dynamic_cast<ArchivePC*>(owner->m_GraphicsArchive) != nullptr;
    for (Archive* a : owner->m_Archives) hasArt |= a != nullptr;
    if (!hasArt) return;
    m_Mesh = m_Model->m_MeshGenerator->Clone();
    if (m_Mesh == nullptr) return;
    m_Mesh->SetColour(m_Model->m_MeshColour);
    const float* dims = m_Model->m_MeshDims;
    m_Mesh->SetSize(dims[0], dims[1], dims[2]);
    if (!m_Model->m_MeshMaterialsSet) {
        // The materials by name: the vehicle's archives hold the tyre's art.
        VehicleMover* vehicle = m_Wheel ? m_Wheel->GetVehicle() : nullptr;
        auto* tread = vehicle ? static_cast<PCMaterial*>(vehicle->FindMaterial(m_Model->m_MeshMaterials[0], false)) : nullptr;
        auto* side = vehicle ? static_cast<PCMaterial*>(vehicle->FindMaterial(m_Model->m_MeshMaterials[1], false)) : nullptr;
        // Both materials are needed; with one missing neither is set, yet the mesh is still built
        // and marked ready.
        if (tread && side) {
            m_Mesh->SetTreadMaterial(tread, m_Model->m_MeshMaterialValues[0]);
            m_Mesh->SetSidewallMaterial(side, m_Model->m_MeshMaterialValues[1], m_Model->m_MeshMaterialValues[2]);
        } else {
            DebugPrint("VEH-WARN: TYREGEN of %s: material %s or %s not found; the tyre is not drawn\n", m_Model->GetName(),
                       m_Model->m_MeshMaterials[0], m_Model->m_MeshMaterials[1]);
        }
    }
    m_MeshReady = 1;
    m_Mesh->BuildInstance();
}

// The factors fit the wheel's box to the generated tyre: x takes the width, y and z the diameter.
// A width of 0.2 over an extent of 0.25 gives 1.025 * 0.8 = 0.82. Whatever is missing on the way
// leaves the scale at 1.
void Tyre::GetMeshScale(T_INSTANCE* wheelInstance, float scale[3]) const {
    scale[0] = scale[1] = scale[2] = 1.0f;
    if (!m_MeshReady || m_Mesh == nullptr || m_Mesh->GetInstance() == nullptr || wheelInstance == nullptr) return;
    Vec3 lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
    float width = 0.0f, diameter = 0.0f;
    if (!wheelInstance->GetSubtreeLocalBounds(&lo, &hi) || !m_Mesh->GetSize(&width, &diameter)) return;
    const Vec3 extent = hi - lo;
    // An axis the wheel's box has no extent along keeps its scale.
    if (extent.x > 0.0f) scale[0] = 1.025f * width / extent.x;
    if (extent.y > 0.0f) scale[1] = 1.025f * diameter / extent.y;
    if (extent.z > 0.0f) scale[2] = 1.025f * diameter / extent.z;
}

// Besides placing the mesh this also draws it, so the matrix has to be set first.
void Tyre::SetMeshParam(const Matrix4& matrix) {
    T_INSTANCE* instance = m_MeshReady && m_Mesh ? m_Mesh->GetInstance() : nullptr;
    if (instance == nullptr) return;
    instance->SetMatrix(matrix.m);
    instance->AdvanceAnim(0.0f);
    instance->Draw();
}
