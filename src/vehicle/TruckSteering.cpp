// The truck's steering targets and the automatic handbrake.

#include "vehicle/TruckSteering.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "input/Controller.h"
#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/TruckChassis.h"
#include "vehicle/Tyre.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTruckSteerDegrees = 0.017453292f;

// Falls back to the fixed length when no step time is set; a zero here would give a zero maxStep
// and stop the wheels from turning.
float SteerStep() { return g_StepTime > 0.0f ? g_StepTime : g_FixedStepLength; }

// Zero counts with the negative side, so zero and a positive value are on different sides.
bool SameSide(float a, float b) { return (a > 0.0f) == (b > 0.0f); }

} // namespace

// ---- TruckSteering -----------------------------------------------------------------------------

TruckSteering::TruckSteering() {
    SetPriority(PRIORITY);
    Reset();
}

// The delegated constructor sets the defaults first, the script overwrites them, and the second
// Reset starts the running state afresh from what was read.
TruckSteering::TruckSteering(ScriptReader& reader) : TruckSteering() {
    ReadScript(reader);
    Reset();
}

void TruckSteering::Reset() {
    Steering::Reset();
    m_ReverseRate = 1.0f;
}

void TruckSteering::Setup() {
    Steering::Setup();
    m_TruckChassis = ObjectCast<TruckChassis>(GetChassis());
}

void TruckSteering::ReadScript(ScriptReader& reader) {
    Steering::ReadScript(reader);
    // MAX-STEERING-ANGLE goes to m_TruckMaxAngle, so the base field has to be filled from it.
    // UpdateLock later rewrites the base field and always starts from the untouched script value.
    m_MaxSteeringAngle = m_TruckMaxAngle;
}

bool TruckSteering::ReadKeyword(ScriptReader& reader) {
    // Tested before the base class, which would otherwise get the keyword first.
    if (reader.TokenIs("MAX-STEERING-ANGLE")) {
        m_TruckMaxAngle = reader.ReadFloat() * kTruckSteerDegrees;
        return true;
    }
    return Steering::ReadKeyword(reader);
}

Steering* TruckSteering::Clone() const {
    // The caller receives a new object. It shares the chassis pointer of the original until its
    // own Setup looks the chassis up again.
    TruckSteering* copy = new TruckSteering;
    copy->CopySteeringFrom(*this);
    copy->m_TruckChassis = m_TruckChassis;
    copy->m_TruckMaxAngle = m_TruckMaxAngle;
    copy->m_ReverseRate = m_ReverseRate;
    return copy;
}

// The mean slip is weighted by load and the mean peak by load squared, so the heavier tyre counts
// for more in the peak. With loads 1000 and 3000 and values 0.1 and 0.2 for both, the slip is
// 0.175 and the peak 0.19.
void TruckSteering::AxleSlip(const Axle* axle, float* meanSlip, float* meanPeak) {
    float n = 0.0f, na = 0.0f, n2 = 0.0f, n2p = 0.0f;
    const int32_t count = std::min(axle->m_WheelCount, Axle::MAX_WHEELS);
    for (int32_t i = 0; i < count; ++i) {
        const Tyre* tyre = axle->m_Wheels[i] ? axle->m_Wheels[i]->m_Tyre : nullptr;
        if (tyre == nullptr) continue;
        const float load = tyre->m_NormalLoad;
        n += load;
        na += load * tyre->m_SlipAngle;
        n2 += load * load;
        n2p += load * load * tyre->m_PeakSlipAngle;
    }
    // Tyres that carry nothing give no slip (and, through the limit, no angle).
    *meanSlip = n > 0.0f ? na / n : 0.0f;
    *meanPeak = n2 > 0.0f ? n2p / n2 : 0.0f;
}

void TruckSteering::UpdateLock() {
    const float spin = m_TruckChassis ? m_TruckChassis->m_StandSpin : 0.0f;
    // The stand spin widens the lock, to 1.2 radians at most: an angle of 0.6 with a spin of 0.5
    // becomes 0.9.
    m_MaxSteeringAngle = std::min(m_TruckMaxAngle * (1.0f + spin), 1.2f);
}

// Returns the angle to steer for and, through maxStep, the furthest the axle may turn in this
// step. UpdateLock runs first because the reverse limit below reads the lock.
float TruckSteering::PlayerTarget(Axle* axle, float input, float* maxStep) {
    VehicleMover* v = m_Vehicle;
    UpdateLock();
    const float a = axle->m_SteerAngle;
    float slip = 0.0f, peak = 0.0f;
    AxleSlip(axle, &slip, &peak);
    float limit = 0.0f;
    {
        float load = 0.0f;
        for (const Wheel* w : axle->m_Wheels) load += w && w->m_Tyre ? w->m_Tyre->m_NormalLoad : 0.0f;
        // An axle whose tyres carry nothing gets no limit.
        if (load > 0.0f) limit = GripLimit(input, a, slip, peak);
    }
    Controller* controller = v && v->m_PlayerLink ? v->m_PlayerLink->GetController() : nullptr;
    // Cubing makes small inputs finer, 0.5 becoming 0.125, and keeps the sign. A direct steering
    // device is taken as it is.
    const float shaped =
        controller && controller->HasDirectSteering() ? input : std::copysign(std::fabs(input * input * input), input);
    const float groundSpeed = m_TruckChassis ? m_TruckChassis->m_GroundSpeed : (v ? v->m_Speed : 0.0f);
    const float g = groundSpeed / 35.0f;
    const int32_t gear = TruckGear(v);
    const bool reverse = gear == TRUCK_REVERSE_GEAR;
    // In reverse the grip limit gives way to the full lock at low speed. At 7, g is 0.2 and the
    // limit is four fifths lock and one fifth grip.
    if (g < 1.0f && reverse) limit = (1.0f - g) * m_MaxSteeringAngle + g * limit;
    const float target = shaped * limit;
    // Reversing with a trailer: slower while steered into the trailer's angle.
    VehicleMover* trailer = m_TruckChassis ? m_TruckChassis->GetTrailer() : nullptr;
    if (reverse && trailer && v && v->m_AxleCount >= 2 && v->m_Axles[0] && v->m_Axles[1]) {
        const Matrix4& tm = v->GetMatrix();
        const Matrix4& rm = trailer->GetMatrix();
        const float d = std::clamp(HeadingDot(v, trailer), -1.0f, 1.0f);
        float theta = std::acos(d);
        // The arc cosine has no sign; the cross product of the two headings in the ground plane
        // tells which side the trailer is on.
        if (tm.m[8] * rm.m[10] - tm.m[10] * rm.m[8] < 0.0f) theta = -theta;
        const float k = (v->m_Axles[0]->m_WheelBaseOffset - v->m_Axles[1]->m_WheelBaseOffset) * theta * 0.083333336f;
        // Half a radian is added away from zero. A distance of 6 between the axles and an angle of
        // 0.4 give k = 0.2 and j = 0.7.
        const float j = k >= 0.0f ? k + 0.5f : k - 0.5f;
        if (a * j > 0.0f) {
            float r = 0.0f;
            bool set = true;
            // Steered past j, the rate follows the overshoot; while the wheels unwind, it follows
            // k. When steering further in, it stays at full rate.
            if (std::fabs(a) > std::fabs(j)) {
                r = j - a;
            } else if (std::fabs(target) < std::fabs(a)) {
                r = k;
            } else {
                m_ReverseRate = 1.0f;
                set = false;
            }
            if (set) m_ReverseRate = std::clamp(std::fabs(r), 0.1f, 1.0f);
        } else {
            m_ReverseRate = 1.0f;
        }
    } else {
        m_ReverseRate = 1.0f;
    }
    float rate;
    if (gear >= 1 && gear <= 13) {
        const float spin = m_TruckChassis ? m_TruckChassis->m_StandSpin : 0.0f;
        const float f = m_TruckChassis ? std::clamp(2.0f * spin, 1.0f, 5.0f) : 1.0f;
        // The part of the input not yet reached by the wheels sets the speed: full input at half
        // the limit gives 0.5. The floor of 0.35 lets the last stretch finish.
        const float used = limit != 0.0f ? std::max(std::fabs(input) - std::fabs(a / limit), 0.35f) : 0.35f;
        rate = m_TurnSpeed * used * std::min(1.0f + 2.0f / std::max(std::fabs(groundSpeed), 1.0f), 2.0f) * f;
    } else {
        // Neutral and reverse turn faster at low speed: the last factor is 4 at a standstill and 1
        // from a speed of 35.
        rate = m_TurnSpeed * 2.5f * m_ReverseRate * (1.0f + 3.0f * (1.0f - std::min(g, 1.0f)));
    }
    // Turning back towards the centre, or across it, is ten times as fast as steering in.
    if (std::fabs(a) > std::fabs(target) || target * a < 0.0f) rate *= 10.0f;
    *maxStep = rate * SteerStep();
    return target;
}

// Works in the vehicle's frame and reads m_Vehicle without a test, so it must be set before the
// call.
float TruckSteering::DriverTarget(Axle* axle, float input, float* maxStep) {
    VehicleMover* v = m_Vehicle;
    const Vec3 spin = WorldToVehicleFrame(v->GetMatrix(), v->m_AngularVelocity);
    const Vec3 velocity = WorldToVehicleFrame(v->GetMatrix(), v->m_LinearVelocity);
    float load = 0.0f;
    for (const Wheel* w : axle->m_Wheels) load += w && w->m_Tyre ? w->m_Tyre->m_NormalLoad : 0.0f;
    UpdateLock();
    float rate = 2.0f * SteerStep() * 5.0f * m_TurnSpeed;
    if (v->m_HitRating == 0.0f) rate *= 2.0f;
    // An axle with next to no load is brought back to straight ahead, at a tenth of the rate.
    if (load <= 10.0f) {
        *maxStep = rate * 0.1f;
        return 0.0f;
    }
    float slip = 0.0f, peak = 0.0f;
    AxleSlip(axle, &slip, &peak);
    const float a = axle->m_SteerAngle;
    const float d = axle->m_WheelBaseOffset - v->m_CenterOfMass.z;
    // The input is reversed for an axle behind the centre of mass when driving forwards, and for
    // one ahead of it otherwise, so both kinds turn the vehicle the same way.
    if ((velocity.z > 0.0f && d <= 0.0f) || (velocity.z <= 0.0f && d > 0.0f)) input = -input;
    float p = peak;
    if (input >= 0.0f && slip < 0.0f) {
        // Slip against the input adds to the allowance: a peak of 0.1 and a slip of -0.05 give
        // 0.15.
        p = peak - slip;
    } else if (input < 0.0f && slip > 0.0f) {
        p = peak + slip;
    }
    // A small input shrinks the allowance, so the target does not jump by the whole peak around
    // the centre: 0.1 turns 0.15 into 0.015.
    if (std::fabs(input) < p) p *= std::fabs(input);
    const float u = input >= 0.0f ? input * m_MaxSteeringAngle + p : input * m_MaxSteeringAngle - p;
    const float t = GripLimit(input, a, slip, peak);
    // The clamp needs t to be zero or more, which GripLimit has to provide.
    const float result = std::clamp(u, -t, t);
    if (SameSide(input, spin.y)) rate *= std::max(2.0f * std::fabs(spin.y), 1.0f);
    if (SameSide(result, a) && std::fabs(a) < std::fabs(result)) {
        rate *= std::max(std::fabs(input), 0.1f);
    } else {
        rate *= 1.5f;
    }
    // Any hit rating other than zero slows the steering to a fortieth, and it has also missed the
    // doubling above.
    if (v->m_HitRating != 0.0f) rate *= 0.025f;
    *maxStep = rate;
    return result;
}

// ---- HandbrakeController --------------------------------------------------------------------------

HandbrakeController::HandbrakeController() {
    SetTag("HBRKC");
    SetPriority(PRIORITY);
    Reset();
}

HandbrakeController::HandbrakeController(ScriptReader& reader) : HandbrakeController() {
    ReadScript(reader);
    Reset();
}

void HandbrakeController::ReadScript(ScriptReader& reader) {
    // The order is fixed by the script: speed threshold, ramp time, hold delay.
    m_SpeedThreshold = reader.ReadFloat();
    m_RampTime = reader.ReadFloat();
    m_HoldDelay = reader.ReadFloat();
}

void HandbrakeController::Reset() {
    ControllerComponent::Reset();
    // Zero means the delay has run out, so a vehicle standing untouched after a reset gets the
    // handbrake without waiting.
    m_HoldTimer = 0.0f;
}

void HandbrakeController::Update() {
    m_Acted = false;
    VehicleMover* v = GetVehicle();
    if (v == nullptr) return;
    if (v->m_Speed >= m_SpeedThreshold || v->m_Throttle >= 0.01f || v->m_Brake >= 0.01f ||
        std::fabs(v->m_Steer) >= 0.01f || v->m_AtRest) {
        // Movement, a pedal or steering reloads the full delay, so the wait starts again after
        // each of them.
        m_HoldTimer = m_HoldDelay;
        return;
    }
    if (m_HoldTimer < m_RampTime) {
        // The handbrake rises as the timer falls through the ramp: gain 1, ramp 2 and 0.5 left
        // give 0.75. Without a ramp time the division is skipped.
        const float h = m_HoldTimer <= 0.0f || m_RampTime <= 0.0f ? m_Gain : m_Gain - m_Gain * m_HoldTimer / m_RampTime;
        // Only ever raises the value, so a stronger handbrake set elsewhere stays.
        if (h > v->m_Handbrake) {
            v->m_Handbrake = h;
            m_Acted = true;
        }
        // Only a vehicle on its wheels is frozen: one still falling (as just placed) would
        // hang in the air.
        const Chassis* chassis = GetChassis();
        if (m_HoldTimer < 0.0f && chassis && chassis->m_GroundSpeed < 0.05f && v->m_WheelsOnGroundPrev > 0) {
            v->Freeze();
        }
    }
    // The floor just below zero lets the freeze test see that the time is up, without the timer
    // running on.
    m_HoldTimer = std::max(-0.001f, m_HoldTimer - SteerStep());
}
