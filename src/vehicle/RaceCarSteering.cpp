// The race car's steering: its scope, the tyre averages, the drift adjustment, and the
// player's, driver's and race-handling targets.

#include "vehicle/RaceCarSteering.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "vehicle/Axle.h"
#include "vehicle/CarChassis.h"
#include "vehicle/Tyre.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The smallest positive float whose bit pattern is the integer 7: the floor inside the
// logarithm of the race-handling input shaping.
float TinyEpsilon() {
    // Copying the bytes gives the exact bit pattern without breaking the aliasing rules. The value
    // is denormal, about 1e-44, and its logarithm is near -101.
    const uint32_t bits = 7u;
    float f = 0.0f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

} // namespace

RaceCarSteering::RaceCarSteering() {
    SetPriority(PRIORITY);
    RaceCarSteering::Reset();
}

RaceCarSteering::RaceCarSteering(ScriptReader& reader) : RaceCarSteering() {
    ReadScript(reader);
    // Repeated so that the stored target starts from the maximum angle in the script and not from
    // the default.
    RaceCarSteering::Reset();
}

void RaceCarSteering::Reset() {
    Steering::Reset();
    m_SteerTarget = m_MaxSteeringAngle;
    m_DriftFactor = 0.0f;
}

void RaceCarSteering::Setup() {
    Steering::Setup();
    m_CarChassis = ObjectCast<CarChassis>(GetChassis());
}

Steering* RaceCarSteering::Clone() const {
    // The caller receives the copy by raw pointer; the chassis is shared and not copied. Fields of
    // this class are copied by hand, so a new one must be added here or the clone keeps its
    // default.
    RaceCarSteering* copy = new RaceCarSteering;
    copy->CopySteeringFrom(*this);
    copy->m_CarChassis = m_CarChassis;
    copy->m_UnlimitedShare = m_UnlimitedShare;
    copy->m_DriftSteering = m_DriftSteering;
    copy->m_DriftGain = m_DriftGain;
    copy->m_ReturnRate = m_ReturnRate;
    copy->m_MaxSteerResponse = m_MaxSteerResponse;
    copy->m_TargetSmoothing = m_TargetSmoothing;
    copy->m_AssistWeight = m_AssistWeight;
    copy->m_SteerTarget = m_SteerTarget;
    copy->m_DriftFactor = m_DriftFactor;
    return copy;
}

void RaceCarSteering::ReadScript(ScriptReader& reader) {
    do {
        reader.NextToken();
    } while (reader.HasToken() && ReadKeyword(reader));
    if (!reader.TokenIs("}")) {
        DebugPrint("VEH-ERROR: Unknown token in RaceCarSteering scope (%s)\n", reader.GetToken());
        reader.Error("RaceCarSteering: Unknown Command.");
        // The rest of the scope is passed over, so that none of its words reach the
        // vehicle's reader.
        if (reader.HasToken()) reader.SkipScope(0);
    }
    m_SteerTarget = m_MaxSteeringAngle;
}

bool RaceCarSteering::ReadKeyword(ScriptReader& reader) {
    if (reader.TokenIs("SENSITIVITY") || reader.TokenIs("YAW-STEER-ASSIST") || reader.TokenIs("RETURN-SPRING")) {
        // These words are accepted without effect. Their number must still be read, or it would be
        // taken for the next keyword.
        reader.ReadFloat();
    } else if (reader.TokenIs("MAX-STEER-RESPONSE")) {
        m_MaxSteerResponse = reader.ReadFloat();
    } else if (reader.TokenIs("DRIFT-STEERING")) {
        m_DriftSteering = true;
    } else if (reader.TokenIs("ASSIST-WEIGHT")) {
        m_AssistWeight = reader.ReadFloat();
    } else {
        return Steering::ReadKeyword(reader);
    }
    return true;
}

// Without a car chassis both measurements are 0, which turns off the drift corrections built on
// them.
float RaceCarSteering::Beta() const { return m_CarChassis ? m_CarChassis->m_RearSlipAngle : 0.0f; }
float RaceCarSteering::YawRate() const { return m_CarChassis ? m_CarChassis->m_YawRate : 0.0f; }

float RaceCarSteering::RateFactor() const {
    const float r = std::fabs(YawRate());
    // Never below 1, and large only when slip and rotation come together: a yaw rate of 2 at a
    // slip angle of 0.2 gives 1 + 1 * 0.2 * 5 = 2.
    return 1.0f + (0.5f * r) * (0.5f * r) * std::fabs(Beta()) * 5.0f;
}

void RaceCarSteering::AxleTyreAverages(const Axle* axle, float* slip, float* peak) const {
    float weights = 0.0f, s = 0.0f, p = 0.0f;
    const int32_t count = axle ? std::min(axle->m_WheelCount, Axle::MAX_WHEELS) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const Wheel* wheel = axle->m_Wheels[i];
        const Tyre* tyre = wheel ? wheel->m_Tyre : nullptr;
        if (tyre == nullptr) continue;
        // An exponent of 0 gives the plain mean and 1 weights by load: slips of 0.1 and 0.2 under
        // loads of 3000 and 1000 then average 0.125. The load floor of 1 keeps the weight positive
        // for a tyre off the ground.
        const float g = std::pow(std::max(tyre->m_NormalLoad, 1.0f), m_AssistWeight);
        weights += g;
        s += g * tyre->m_SlipAngle;
        p += g * tyre->m_PeakSlipAngle;
    }
    // An axle without tyres has no averages: both are 0, which leaves the grip limit at
    // the steering angle itself.
    *slip = weights > 0.0f ? s / weights : 0.0f;
    *peak = weights > 0.0f ? p / weights : 0.0f;
}

void RaceCarSteering::DriftAdjust(float* limit, float* maxStep, float u, float rateFactor) {
    const float beta = Beta(), r = YawRate();
    float f = 0.0f;
    // Applies only to countersteering: the input has the sign of the slip angle and opposes the
    // yaw rate.
    if (m_CarChassis && u * beta > 0.0f && u * r < 0.0f) {
        const float ground = m_CarChassis->m_GroundSpeed;
        const float s = std::min(ground * 0.05f, 1.0f) * 1.5707964f;
        // Builds up smoothly with speed: half of the gain at a ground speed of 10 and all of it
        // from 20 on.
        f = std::sin(s) * std::sin(s) * m_DriftGain;
        // Small slides get little: a yaw rate and a slip angle of 0.1 each cap the factor at 0.5.
        f = std::min(f, std::fabs(r) * 50.0f * std::fabs(beta));
        if (ground * 0.2f < 1.0f) f *= (ground * 0.2f) * (ground * 0.2f);
        // Cuts off weak corrections, so the factor is either 0 or at least 0.1.
        if (f < 0.1f) f = 0.0f;
    }
    m_DriftFactor = f;
    if (f > 0.0f) {
        // The caller has already multiplied rateFactor into the step; dividing takes it out and
        // puts 2f + 1 in its place. Both callers must therefore pass exactly the factor they used.
        if (rateFactor != 0.0f) *maxStep = *maxStep * (2.0f * f + 1.0f) / rateFactor;
        *limit = std::clamp((1.0f - f) * *limit, 0.0f, m_MaxSteeringAngle);
    }
}

float RaceCarSteering::PlayerTarget(Axle* axle, float input, float* maxStep) {
    m_Acted = false;
    const int32_t type = Chassis::GetPhysicsType();
    // Two of the physics types use the race-handling law in place of everything below.
    if (type == 1 || type == 3) return RaceHandlingTarget(axle, input, maxStep);
    const VehicleMover* v = m_Vehicle;
    const float beta = Beta();
    // Raises the input to the power 2.5 with its sign kept, for finer control near the centre: 0.5
    // becomes 0.177.
    const float u = input * std::pow(std::fabs(input), 1.5f);
    const float ar = RateFactor();
    const float vz = v ? v->m_LinearVelocity.Dot(Vec3{v->GetMatrix().m[8], v->GetMatrix().m[9], v->GetMatrix().m[10]})
                       : 0.0f;
    // Steering slows with forward speed: the term is 1 at rest and 0.37 at 40.
    const float e = std::exp(-0.025f * vz);
    *maxStep = g_StepTime * m_TurnSpeed * (e + ar);
    float limit = m_MaxSteeringAngle;
    const float speed = v ? v->m_Speed : 0.0f;
    if (speed > 5.0f) {
        float s = 0.0f, p = 0.0f;
        AxleTyreAverages(axle, &s, &p);
        limit = GripLimit(u, axle->m_SteerAngle, s, p);
        DriftAdjust(&limit, maxStep, u, e + ar);
        m_Acted = m_DriftFactor > 0.0f;
    }
    if (m_DriftSteering && speed > 5.0f && std::fabs(beta) > 0.55f) {
        // Widens the limit in a deep slide, from 1.25 times at a slip angle of 0.55 to 1.5 times
        // at 1.1 and above.
        limit *= 1.0f + 0.5f * std::min(1.0f, std::fabs(beta) * 0.9090909f);
    }
    const float prev = m_SteerTarget;
    // A shrinking limit on the same side is followed only in part, a growing one at once. From 0.5
    // towards 0.3 with a response of 0.25, it moves to 0.45.
    if (std::fabs(limit) < std::fabs(prev) && limit * prev > 0.0f) limit = prev + (limit - prev) * m_MaxSteerResponse;
    m_SteerTarget = limit;
    const float x = (1.0f - m_UnlimitedShare) * limit * u + m_UnlimitedShare * m_MaxSteeringAngle * u;
    const float a = axle->m_SteerAngle;
    // Turning back towards the centre or across it uses the return rate.
    if (std::fabs(x) < std::fabs(a) || x * a < 0.0f) *maxStep *= m_ReturnRate;
    // std::clamp needs its lower bound first, so the limit's sign is dropped here.
    const float l = std::fabs(limit);
    return std::clamp(x, -l, l);
}

float RaceCarSteering::DriverTarget(Axle* axle, float input, float* maxStep) {
    m_Acted = false;
    VehicleMover* v = m_Vehicle;
    if (v == nullptr) return Steering::DriverTarget(axle, input, maxStep);
    const Matrix4& m = v->GetMatrix();
    const float vz = v->m_LinearVelocity.Dot(Vec3{m.m[8], m.m[9], m.m[10]});
    const float d = axle->m_WheelBaseOffset - v->m_CenterOfMass.z;
    // Reverses the input for an axle that trails in the direction of travel: one behind the centre
    // of mass going forwards, or one ahead of it going backwards.
    const float u = ((vz > 0.0f && d <= 0.0f) || (vz <= 0.0f && d > 0.0f)) ? -input : input;
    const float ar = RateFactor();
    *maxStep = m_TurnSpeed * g_StepTime * ar;
    float limit = m_MaxSteeringAngle;
    if (v->m_Speed > 5.0f) {
        float s = 0.0f, p = 0.0f;
        AxleTyreAverages(axle, &s, &p);
        limit = GripLimit(u, axle->m_SteerAngle, s, p);
        DriftAdjust(&limit, maxStep, u, ar);
        m_Acted = m_DriftFactor > 0.0f;
    }
    const float t = u * m_MaxSteeringAngle;
    float c = 0.0f;
    if (m_CarChassis) {
        // A slip angle of 0.3 uses up the allowance; the clamp keeps the root below real and above
        // zero.
        const float q = std::clamp(Beta() * 3.3333333f, -0.999999f, 0.999999f);
        const float r = YawRate();
        // How far the yaw rate exceeds the allowed one. At a slip angle of 0.18 and a rate of 1.2,
        // that is 1.2 - 0.9 * 0.8 = 0.48, which adds 0.24 to the target with the sign of the yaw
        // rate.
        const float dd = std::fabs(r) - 0.9f * std::sqrt(1.0f - q * q);
        if (dd >= 0.0f) {
            m_Acted = true;
            c = r >= 0.0f ? 0.5f * dd : -0.5f * dd;
        }
    }
    float x = t + c;
    // Corrections above 0.3 also speed the steering up, in proportion: 0.45 gives 1.5 times the
    // step.
    if (std::fabs(c * 3.3333333f) > 1.0f) {
        *maxStep *= std::fabs(c * 3.3333333f);
        m_Acted = true;
    }
    const float l = std::fabs(limit);
    x = std::clamp(x, -l, l);
    const float a = axle->m_SteerAngle;
    if (std::fabs(x) < std::fabs(a) || x * a < 0.0f) *maxStep *= m_ReturnRate;
    // While the hit rating is not 0, the steering moves at a fortieth of its speed.
    if (v->m_HitRating != 0.0f) *maxStep *= 0.025f;
    m_SteerTarget = limit;
    // Reaches beyond the steering: whenever a correction acted, the vehicle's brake maximum is set
    // to 0.
    if (m_Acted) v->m_MaxBrake = 0.0f;
    return x;
}

float RaceCarSteering::RaceHandlingTarget(Axle* axle, float input, float* maxStep) {
    const float beta = Beta(), r = YawRate();
    const float ground = m_CarChassis ? m_CarChassis->m_GroundSpeed : 0.0f;
    // Fades the grip-based terms in up to a ground speed of 5; without a chassis they count in
    // full.
    const float k = m_CarChassis ? std::min(ground * 0.2f, 1.0f) : 1.0f;
    const float k2 = k * k;
    const float b7 = 0.7142857f * beta;
    // The yaw margin, negative when the car turns faster than its slip allows. At full weight with
    // no slip, a rate of 0.5 gives 0.3 - 0.5 = -0.2; at a standstill it is minus twice the rate.
    const float g = k2 * (0.3f * std::sqrt(std::max(1.0f - b7 * b7, 0.0f)) - std::fabs(r)) + 2.0f * (k2 - 1.0f) * std::fabs(r);
    const float sg = m_CarChassis ? ground : 50.0f;
    const float mm = std::min(sg * 0.02f, 1.0f);
    const float bigM = mm * 4.5f + 0.5f;
    float q = 0.0f;
    if (std::fabs(input) > 0.05f) {
        const float y = std::max(0.95f - std::fabs(input), 0.0f);
        const float z = std::min(std::log(y + TinyEpsilon()), 0.0f);
        // Flattens the response as speed rises. An input of 0.5 gives about 0.62 at a standstill
        // and 0.14 from a speed of 50. Inputs of 0.95 and more make y zero, where the tiny epsilon
        // keeps the logarithm finite.
        q = 1.0f - bigM / (bigM - z);
        if (input < 0.0f) q = -q;
    }
    float s = 0.0f, p = 0.0f;
    AxleTyreAverages(axle, &s, &p);
    const float a = axle->m_SteerAngle;
    float limit = GripLimit(q, a, s, p);
    const float prev = m_SteerTarget;
    if (std::fabs(limit) < std::fabs(prev) && limit * prev > 0.0f) {
        limit = prev + (limit - prev) * m_MaxSteerResponse;
    } else if (std::fabs(limit) > std::fabs(prev)) {
        // Scaling the exponent by the step time makes the smoothing independent of the step
        // length: two steps of 1/120 s weigh the old target like one of 1/60 s.
        const float h = std::pow(m_TargetSmoothing, g_StepTime * 60.0f);
        limit = h * prev + (1.0f - h) * limit;
    }
    m_SteerTarget = limit;
    const float yy = std::clamp(a - k2 * beta - 0.5f * r * std::min(g, 0.0f), -0.1f, 0.1f);
    const float w = g < 0.0f && r * input > 0.0f ? 3.0f : 0.0f;
    const float vv = std::clamp(-g, 0.0f, 1.0f);
    // Up to four times as fast when the input turns with a rotation that is already past the
    // margin; yy is held to 0.1, so its factor of 10 reaches at most 1.
    float rr = 1.0f + vv * w * std::fabs(yy) * 10.0f * std::fabs(input);
    const float l = std::fabs(limit);
    // At low speed the full steering angle replaces the grip limit in the blend, but the clamp
    // still holds the result to the limit.
    const float x = std::clamp(k2 * limit * q + (1.0f - k2) * m_MaxSteeringAngle * q, -l, l);
    const float hh = std::fabs(x) < std::fabs(a) || x * a < 0.0f ? 3.0f : 0.0f;
    // A similar boost, again at most four times, for returning the wheels; it fades as the shaped
    // input grows.
    const float kk = 1.0f + 10.0f * hh * std::fabs(yy) * vv * (1.0f - std::fabs(q));
    const float sg2 = m_CarChassis ? ground : 10.0f;
    const float e2 = std::exp(-0.005f * sg2);
    float rv = 1.0f;
    if (m_CarChassis && m_CarChassis->m_LocalVelocity.z < -2.0f) {
        // Reversing faster than 2 quickens the steering, 1.5 times at a ground speed of 3 and at
        // most twice, and the earlier boost is capped at 2 in return.
        rv = std::min(1.0f + 0.5f * (ground - 2.0f), 2.0f);
        rr = std::min(rr, 2.0f);
    }
    *maxStep = 0.5f * e2 * rr * kk * rv * m_TurnSpeed * g_StepTime;
    return x;
}
