// The steering: the per-step update by control mode, the rate limit, the Ackermann
// angles, the grip limit and the generic targets, and the scope.

#include "vehicle/Steering.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/Tyre.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"

#include <algorithm>
#include <cmath>

namespace {

// Works in two stages: a target method picks an angle and the largest change allowed for the step,
// then Update moves the axle angle towards it and derives each wheel's angle from the result. The
// generic targets weigh the axle's tyres by load and limit the angle by slip, body slip and yaw
// rate. The axle angle of the previous step feeds back into those limits, so it is state, while
// wheel angles are rebuilt each step. Update stores the input as m_LastInput only after its axle
// loop, because PlayerTarget averages the old and new inputs.
constexpr float kSteerDegrees = 0.01745329f;

// Zero counts with the negatives: (0, -1) gives true and (0, 1) gives false.
bool SteerSameSign(float a, float b) { return (a > 0.0f) == (b > 0.0f); }

// Load-weighted tyre figures over an axle's wheels.
struct AxleSums {
    float n = 0.0f;   // sum N
    float na = 0.0f;  // sum N a
    float np = 0.0f;  // sum N p
    float n2 = 0.0f;  // sum N^2
    float n2p = 0.0f; // sum N^2 p
};

// Wheels without a tyre add nothing, so n can be 0 and callers must test it before dividing. Loads
// 3000 and 1000 with peaks 0.1 and 0.2 give np / n = 0.125 but n2p / n2 = 0.11: squaring leans
// further towards the heavier tyre.
AxleSums Sum(const Axle* axle) {
    AxleSums s;
    const int32_t count = std::min(axle->m_WheelCount, Axle::MAX_WHEELS);
    for (int32_t i = 0; i < count; ++i) {
        const Wheel* wheel = axle->m_Wheels[i];
        const Tyre* tyre = wheel ? wheel->m_Tyre : nullptr;
        if (tyre == nullptr) continue;
        const float n = tyre->m_NormalLoad;
        s.n += n;
        s.na += n * tyre->m_SlipAngle;
        s.np += n * tyre->m_PeakSlipAngle;
        s.n2 += n * n;
        s.n2p += n * n * tyre->m_PeakSlipAngle;
    }
    return s;
}

} // namespace

// Only the rotation elements are read and no translation is taken off, so pass velocities and
// rates, not positions.
Vec3 WorldToVehicleFrame(const Matrix4& m, const Vec3& v) {
    return Vec3{v.x * m.m[0] + v.y * m.m[1] + v.z * m.m[2], v.x * m.m[4] + v.y * m.m[5] + v.z * m.m[6],
                v.x * m.m[8] + v.y * m.m[9] + v.z * m.m[10]};
}

// ---- Steering ---------------------------------------------------------------------------------

Steering::Steering() {
    SetTag("STEER");
    SetPriority(PRIORITY);
    Reset();
}

Steering::~Steering() {
    if (m_Vehicle && m_Vehicle->m_Steering == this) m_Vehicle->m_Steering = nullptr;
}

void Steering::Reset() {
    ControllerComponent::Reset();
    // The first player target after a reset therefore averages with zero: input 1 acts as 0.5.
    m_LastInput = 0.0f;
}

// m_Vehicle is not copied here. A new tuning field must be added to this list, or clones keep its
// default.
void Steering::CopySteeringFrom(const Steering& other) {
    m_Tag[0] = '\0';
    SetTag(other.GetTag());
    SetPriority(other.GetPriority());
    m_Gain = other.m_Gain;
    m_Acted = other.m_Acted;
    m_ControllerEnabled = other.m_ControllerEnabled;
    m_CastorAngle = other.m_CastorAngle;
    m_TurnSpeed = other.m_TurnSpeed;
    m_MaxSteeringAngle = other.m_MaxSteeringAngle;
    m_LastInput = other.m_LastInput;
    m_ControllerType = other.m_ControllerType;
}

void Steering::Update() {
    VehicleMover* v = m_Vehicle;
    if (v == nullptr) return;
    for (int32_t a = 0; a < v->m_AxleCount && a < VehicleMover::MAX_AXLES; ++a) {
        Axle* axle = v->m_Axles[a];
        if (axle == nullptr) continue;
        if (!axle->m_Steered) {
            for (Wheel* wheel : axle->m_Wheels) {
                if (wheel) wheel->m_SteerAngle = 0.0f;
            }
            continue;
        }
        // Modes that leave m alone can still move by at most the maximum angle per step, so a
        // swing from full lock to full lock takes two steps.
        float m = m_MaxSteeringAngle;
        float target;
        switch (v->m_ControlMode) {
        case 0:
        case 2: target = v->m_Steer * m_MaxSteeringAngle; break;
        case 1:
        case 11: target = PlayerTarget(axle, v->m_Steer, &m); break;
        case 3: target = axle->m_SteerAngle; break;
        default: target = DriverTarget(axle, v->m_Steer, &m); break;
        }
        // A NaN stored in the axle angle would carry into every later step, so a target that is
        // not finite holds the present angle instead.
        if (!std::isfinite(target)) target = axle->m_SteerAngle;
        // The target methods must hand back a step of zero or more, since std::clamp needs its
        // lower bound no higher than its upper.
        const float delta = std::clamp(target - axle->m_SteerAngle, -m, m);
        axle->m_SteerAngle += delta;
        for (Wheel* wheel : axle->m_Wheels) {
            if (wheel == nullptr) continue;
            wheel->m_SteerAngle = m_ControllerType == DEFAULT ? axle->m_SteerAngle
                                                              : AckermannAngle(axle->m_SteerAngle, wheel->m_LateralOffset);
        }
    }
    m_LastInput = v->m_Steer;
    // Counts down one per step and stops at exactly zero, so it has to be set to a whole,
    // non-negative number.
    if (v->m_HitRating != 0.0f) v->m_HitRating -= 1.0f;
}

float Steering::DriverTarget(Axle* /*axle*/, float input, float* maxStep) {
    *maxStep = m_TurnSpeed * g_StepTime;
    return std::clamp(input * m_MaxSteeringAngle, -m_MaxSteeringAngle, m_MaxSteeringAngle);
}

float Steering::AckermannAngle(float angle, float x) const {
    const VehicleMover* v = m_Vehicle;
    float length = 1.0f;
    if (v && v->m_AxleCount > 0 && v->m_Axles[0] && v->m_Axles[v->m_AxleCount - 1]) {
        length = v->m_Axles[0]->m_WheelBaseOffset - v->m_Axles[v->m_AxleCount - 1]->m_WheelBaseOffset;
    }
    // Axles at one place give no wheelbase: every wheel takes the axle angle.
    if (std::fabs(length) < 1e-6f) return angle;
    const float t = std::tan(angle);
    // With t = 0.5, length 3 and x = 1.5, d is 0.875 and the wheel turns 0.519 for an axle angle
    // of 0.464; at x = -1.5 it turns 0.418.
    const float d = 1.0f - (t / length) * x * 0.5f;
    if (std::fabs(d) > 0.001f) {
        float r = std::atan(t / d);
        // A negative d puts atan in the wrong quadrant; half a turn in the direction of t corrects
        // it. For t = 1, d = -1, -0.785 becomes 2.356.
        if (d < 0.0f) r += t >= 0.0f ? 3.14159265f : -3.14159265f;
        return r;
    }
    // Near d = 0 the quotient would blow up, whereas atan2 settles near a quarter turn.
    return std::atan2(t, d);
}

float Steering::GripLimit(float input, float angle, float slip, float peak) const {
    float r;
    if (input >= 0.0f) {
        // The two input signs mirror each other: angle 0.1, slip -0.05 and peak 0.12 allow 0.17 to
        // the positive side, as -0.1 and 0.05 do to the negative. A wheel still turned the other
        // way takes the magnitude instead of a floor at zero.
        r = angle > 0.0f ? std::max(angle + slip + peak, 0.0f) : std::fabs(angle + slip + peak);
    } else {
        r = angle >= 0.0f ? std::fabs(angle + slip - peak) : std::max(peak - angle - slip, 0.0f);
    }
    return std::min(r, m_MaxSteeringAngle);
}

void Steering::ReadScript(ScriptReader& reader) {
    do {
        reader.NextToken();
    } while (reader.HasToken() && ReadKeyword(reader));
    if (reader.TokenIs("}")) return;
    DebugPrint("VEH-ERROR: Unknown token in %s scope (%s)\n", ScopeName(), reader.GetToken());
    reader.ErrorFormat("%s: Unknown Command.", ScopeName());
}

bool Steering::ReadKeyword(ScriptReader& reader) {
    if (reader.TokenIs("NAME") || reader.TokenIs("ASSIST-TYPE")) {
        reader.NextToken();
    } else if (reader.TokenIs("TURN-SPEED")) {
        // Script values are in degrees and stored in radians: 130 becomes 2.2689.
        m_TurnSpeed = reader.ReadFloat() * kSteerDegrees;
    } else if (reader.TokenIs("CONTROLLER")) {
        reader.NextToken();
        if (reader.TokenIs("DEFAULT")) {
            m_ControllerType = DEFAULT;
        } else if (reader.TokenIs("ACKERMAN")) {
            m_ControllerType = ACKERMAN;
        } else {
            // The previous type stays, and the word still counts as accepted, so the scope reads
            // on.
            DebugPrint("VEH-ERROR: Steering: unknown controller type - %s!!!\n", reader.GetToken());
        }
    } else if (reader.TokenIs("MAX-STEERING-ANGLE")) {
        m_MaxSteeringAngle = reader.ReadFloat() * kSteerDegrees;
    } else if (reader.TokenIs("CASTOR-ANGLE")) {
        m_CastorAngle = reader.ReadFloat() * kSteerDegrees;
    } else if (reader.TokenIs("ASSIST-WEIGHT")) {
        // The value is read and dropped to keep the reader in step with the next keyword.
        reader.ReadFloat();
    } else if (!reader.TokenIs("{")) {
        return false;
    }
    return true;
}

// ---- GenericSteering ----------------------------------------------------------------------------

GenericSteering::GenericSteering(ScriptReader& reader) { ReadScript(reader); }

Steering* GenericSteering::Clone() const {
    GenericSteering* copy = new GenericSteering;
    copy->CopySteeringFrom(*this);
    return copy;
}

Tyre* GenericSteering::FindSlidingTyre() const {
    const VehicleMover* v = m_Vehicle;
    if (v == nullptr) return nullptr;
    Tyre* best = nullptr;
    for (const Axle* axle : v->m_Axles) {
        if (axle == nullptr || axle->m_Steered) continue;
        for (const Wheel* wheel : axle->m_Wheels) {
            Tyre* tyre = wheel ? wheel->m_Tyre : nullptr;
            // Magnitudes are compared, but the tyre itself is returned, so PlayerTarget can still
            // test the sign of its slip.
            if (tyre && (best == nullptr || std::fabs(tyre->m_SlipAngle) >= std::fabs(best->m_SlipAngle))) best = tyre;
        }
    }
    return best;
}

float GenericSteering::PlayerTarget(Axle* axle, float input, float* maxStep) {
    VehicleMover* v = m_Vehicle;
    const Vec3 velocity = WorldToVehicleFrame(v->GetMatrix(), v->m_LinearVelocity);
    const Vec3 spin = WorldToVehicleFrame(v->GetMatrix(), v->m_AngularVelocity);
    const float b = SlipAngleFromVelocity(velocity.z, velocity.x);
    const float r = spin.y;
    const float u = (input + m_LastInput) * 0.5f;
    *maxStep = m_TurnSpeed * g_StepTime;
    const AxleSums s = Sum(axle);
    // An almost unloaded axle steers back to straight at a fifth of the rate; leaving here also
    // keeps the divisions below away from a zero load.
    if (s.n <= 10.0f) {
        *maxStep *= 0.2f;
        return 0.0f;
    }
    m_Acted = false;
    const float slip = s.na / s.n;
    const float peak = s.np / s.n;
    float limit = m_MaxSteeringAngle;
    const float speed = v->m_Speed;
    if (speed > 5.0f) {
        limit = GripLimit(u, axle->m_SteerAngle, slip, peak);
        const Tyre* sliding = FindSlidingTyre();
        // The yaw-rate threshold falls with speed, from about 0.1 to 0.01 once speed squared
        // reaches 1000; at speed 20 it is 0.064.
        const float h = 0.1f - 0.09f * std::min(speed * speed * 0.001f, 1.0f);
        if (sliding && SteerSameSign(u, r) && SteerSameSign(axle->m_SteerAngle, b) && SteerSameSign(b, sliding->m_SlipAngle) &&
            std::fabs(axle->m_SteerAngle) > std::fabs(b) && std::fabs(r) > h) {
            // The limit shrinks towards the body slip angle as yaw grows, while the step grows to
            // get there sooner. With h = 0.064, r = 0.32, peak 0.1 and b = 0.05 the limit is 0.07
            // and the step five times larger.
            limit = std::fabs(b) + h * peak / std::fabs(r);
            *maxStep *= std::fabs(r) / h;
            m_Acted = true;
        }
    }
    limit = std::clamp(limit, 0.0f, m_MaxSteeringAngle);
    const float x = limit * u;
    const float a = axle->m_SteerAngle;
    // Turning further in is slowed for small inputs; returning or crossing over is quickened, up
    // to 2.5 times at full angle.
    if (SteerSameSign(x, a) && std::fabs(a) < std::fabs(x)) {
        *maxStep *= std::max(std::fabs(u), 0.05f);
    } else {
        *maxStep *= m_MaxSteeringAngle > 0.0f ? std::fabs(a) / m_MaxSteeringAngle * 1.5f + 1.0f : 1.0f;
    }
    return x;
}

float GenericSteering::DriverTarget(Axle* axle, float input, float* maxStep) {
    VehicleMover* v = m_Vehicle;
    const Vec3 velocity = WorldToVehicleFrame(v->GetMatrix(), v->m_LinearVelocity);
    const Vec3 spin = WorldToVehicleFrame(v->GetMatrix(), v->m_AngularVelocity);
    const float r = spin.y;
    float rate;
    if (v->m_ControlMode == 4 && v->m_Speed > 13.333333f) {
        rate = 1.0f;
    } else {
        // A non-zero hit rating halves the rate here, and the step is cut again at the end.
        rate = v->m_HitRating == 0.0f ? 2.0f * m_TurnSpeed : m_TurnSpeed;
    }
    const float m0 = 2.0f * rate * g_StepTime;
    *maxStep = m0;
    const AxleSums s = Sum(axle);
    if (s.n <= 10.0f) {
        *maxStep = m0 * 0.1f;
        return 0.0f;
    }
    const float slip = s.na / s.n;
    const float peak = s.n2 > 0.0f ? s.n2p / s.n2 : 0.0f;
    const float d = axle->m_WheelBaseOffset - v->m_CenterOfMass.z;
    // An axle behind the centre of mass when moving forwards, or ahead of it otherwise, steers
    // opposite to the input.
    const float u = ((velocity.z > 0.0f && d <= 0.0f) || (velocity.z <= 0.0f && d > 0.0f)) ? -input : input;
    // Slip opposing the input's sign is added to the peak, so the target reaches past it.
    float extra = ((u >= 0.0f && slip < 0.0f) || (u < 0.0f && slip > 0.0f)) ? peak + std::fabs(slip) : peak;
    // Fades the addition for small inputs, avoiding a jump around zero: u = 0.05 turns 0.1 into
    // 0.005.
    if (std::fabs(u) < extra) extra *= std::fabs(u);
    const float t = u >= 0.0f ? u * m_MaxSteeringAngle + extra : u * m_MaxSteeringAngle - extra;
    const float limit = GripLimit(u, axle->m_SteerAngle, slip, peak);
    const float x = std::clamp(t, -limit, limit);
    // Yaw already going the way of the input widens the step: a yaw rate of 1.5 triples it, while
    // 0.5 or less leaves it unchanged.
    if ((u > 0.0f && r > 0.0f) || (u <= 0.0f && r <= 0.0f)) *maxStep = m0 * std::max(2.0f * std::fabs(r), 1.0f);
    const float a = axle->m_SteerAngle;
    if (SteerSameSign(x, a) && std::fabs(a) < std::fabs(x)) {
        *maxStep *= std::max(std::fabs(u), 0.1f);
    } else {
        *maxStep *= 1.5f;
    }
    if (v->m_HitRating != 0.0f) *maxStep *= 0.025f;
    return x;
}
