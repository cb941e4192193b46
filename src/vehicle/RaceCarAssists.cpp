// The car's stability assist (a yaw torque against a spin) and traction assist (a
// slip-ratio cap for the driven tyres while the car slides).

#include "vehicle/RaceCarAssists.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "vehicle/CarChassis.h"
#include "vehicle/VehicleMover.h"

#include <algorithm>
#include <cmath>

// ---- Stability assist ---------------------------------------------------------------------------

RaceCarStabilityAssist::RaceCarStabilityAssist() {
    SetTag("AYC");
    SetPriority(PRIORITY);
    // The later script constructor delegates here, so this Reset runs on the default tunables
    // first.
    RaceCarStabilityAssist::Reset();
}

RaceCarStabilityAssist::RaceCarStabilityAssist(ScriptReader& reader) : RaceCarStabilityAssist() {
    ReadScript(reader);
    // Runs a second time because Reset copies m_BetaMax, m_BetaDotS and the two speed scales into
    // the working values, which would otherwise still hold the defaults from before the scope was
    // read.
    RaceCarStabilityAssist::Reset();
}

void RaceCarStabilityAssist::Reset() {
    ControllerComponent::Reset();
    m_MvEffective = m_BetaMaxMv;
    m_DvEffective = m_BetaDotMv;
    m_SpeedTerm = -100.0f;
    m_BetaLimit = m_BetaMax;
    m_YawRateLimit = m_BetaDotS;
    m_LetOff = 0.0f;
    m_LastTorque = 0.0f;
}

void RaceCarStabilityAssist::Setup() {
    ControllerComponent::Setup();
    m_CarChassis = ObjectCast<CarChassis>(GetChassis());
}

void RaceCarStabilityAssist::ReadScript(ScriptReader& reader) {
    for (;;) {
        reader.NextToken();
        // Without this test a script that stops inside the scope would keep the loop running for
        // ever.
        if (!reader.HasToken()) {
            DebugPrint("VEH-ERROR: RaceCarStabilityAssist: the script ends inside its scope\n");
            return;
        }
        if (reader.TokenIs("}")) return;
        if (reader.TokenIs("{")) continue;
        if (reader.TokenIs("BETA-MAX")) {
            m_BetaMax = reader.ReadFloat();
        } else if (reader.TokenIs("BETA-DOT-S")) {
            m_BetaDotS = reader.ReadFloat();
        } else if (reader.TokenIs("VTHRES")) {
            m_VThreshold = reader.ReadFloat();
        } else if (reader.TokenIs("BETA-MAX-MV")) {
            m_BetaMaxMv = reader.ReadFloat();
        } else if (reader.TokenIs("BETA-DOT-MV")) {
            m_BetaDotMv = reader.ReadFloat();
        } else if (reader.TokenIs("LOW-SPEED-ADJUST")) {
            m_LowSpeedAdjust = reader.ReadFloat();
        } else if (reader.TokenIs("BRAKE-LETOFF")) {
            m_BrakeLetOff = reader.ReadFloat();
        } else if (reader.TokenIs("THROTTLE-LETOFF")) {
            m_ThrottleLetOff = reader.ReadFloat();
        } else {
            DebugPrint("VEH-ERROR: Unknown token in RaceCarStabilityAssist scope (%s)\n", reader.GetToken());
            reader.Error("RaceCarStabilityAssist: Unknown Command.");
        }
    }
}

float RaceCarStabilityAssist::ComputeTorque(float v, float beta, float r, float brake, float handbrake) {
    // The gain is measured from 0.5, so a gain of 0.5 leaves both speed scales as the script gave
    // them, and so do offsets of 0.
    const float g = m_Gain - 0.5f;
    m_MvEffective = g * m_GainOffsets[1] + m_BetaMaxMv;
    m_DvEffective = g * m_GainOffsets[2] + m_BetaDotMv;
    const float e = v - m_VThreshold;
    // The power term below counts only under the threshold speed, where h is 1.
    const float h = v < m_VThreshold ? 1.0f : 0.0f;
    float vv = v;
    // Keeps the divisor at least 5 away from zero with its sign kept. With the defaults a standing
    // car gives 50 / 5 = 10, squared 100, and a speed term near -3580, so both limits become huge
    // and m_YawRateCap decides.
    if (std::fabs(v) < 5.0f) vv = v < 0.0f ? -5.0f : 5.0f;
    // At the threshold speed the term is 0 and both limits stand at their maxima. At 85 with the
    // defaults it is 50 * (1 - 1/e) = 31.6, which brings the slip limit from 1.3 to 0.95 and the
    // yaw-rate limit to 1.15.
    const float x = m_SpeedGain *
                    (1.0f - std::exp((h * std::pow(m_VThreshold / vv, m_LowSpeedAdjust) - e) / m_SpeedFalloff));
    m_SpeedTerm = x;
    // A zero speed scale would divide by zero: the limit then stays at its maximum.
    m_BetaLimit = (m_MvEffective != 0.0f ? std::exp(-x / m_MvEffective) : 1.0f) * m_BetaMax;
    m_YawRateLimit = (m_DvEffective != 0.0f ? std::exp(-x / m_DvEffective) : 1.0f) * m_BetaDotS;
    // Weight of the relaxed limits: 0 as soon as either let-off is 1, as the default throttle
    // let-off is, and 1 when both are 0.
    const float w = (1.0f - m_LetOff) * (1.0f - m_ThrottleLetOff);
    m_BetaLimit += (m_RelaxedBetaMax - m_BetaLimit) * w;
    m_YawRateLimit += (m_RelaxedBetaDot - m_YawRateLimit) * w;
    // A zero slip limit counts as fully used, which makes the allowed rate 0 instead of dividing
    // by zero.
    const float q = m_BetaLimit != 0.0f ? beta / m_BetaLimit : 1.0f;
    // An ellipse: at 0.6 of the slip limit 0.8 of the yaw rate is left, and past the limit none.
    // The inner max keeps the root's argument from going negative.
    const float allowed = std::min(m_YawRateLimit * std::sqrt(std::max(0.0f, 1.0f - q * q)), m_YawRateCap);
    // Grows with the whole yaw rate, not with its excess over the allowed one. With the default
    // power and scale of 2, a rate of 1 gives (4 - 1) / 2 * 2 = 3, a torque of 30000 before the
    // factors below.
    float k = (std::pow(1.0f + std::fabs(r), m_ExcessPower) - 1.0f) / m_ExcessPower * m_ExcessScale;
    if (r * beta > 0.0f) k = std::max(k, m_SameSignFloor);
    float t = std::fabs(r) > allowed ? k * m_TorqueScale : 0.0f;
    // The torque takes the sign of the yaw rate; a rate next to zero counts as positive.
    const float rs = std::fabs(r) < 0.00001f ? 0.00001f : r;
    t = std::copysign(t, rs);
    // The brake works in proportion, the handbrake as a switch. With the defaults full braking
    // leaves 0.6, and handbrake input above 0 leaves 0.3 of that.
    t *= (handbrake > 0.0f ? m_HandbrakeShare : 1.0f) * (1.0f + (m_BrakeLetOff - 1.0f) * brake) *
         (1.0f - (1.0f - m_ThrottleLetOff) * m_GainOffsets[0] * (1.0f - m_LetOff)) * m_Gain;
    const float limit = m_TorqueLimitFactor * m_TorqueScale;
    // The absolute values keep the lower bound below the upper one, as std::clamp requires, even
    // when a factor is negative.
    t = std::clamp(t, -std::fabs(limit), std::fabs(limit));
    // Tested last, so the limits stored above stay current while the assist is switched off.
    if (!IsEnabled() || !m_ControllerEnabled) t = 0.0f;
    return t;
}

void RaceCarStabilityAssist::Update() {
    m_Acted = false;
    VehicleMover* vehicle = GetVehicle();
    if (m_CarChassis == nullptr || vehicle == nullptr) return;
    const float t = ComputeTorque(m_CarChassis->m_GroundSpeed, m_CarChassis->m_RearSlipAngle, m_CarChassis->m_YawRate,
                                  vehicle->m_Brake, vehicle->m_Handbrake);
    // Marks only torques above 100 as acting; smaller ones are still applied below.
    m_Acted = std::fabs(t) > 100.0f;
    if (t != 0.0f) vehicle->AddLocalTorque(Vec3{0.0f, t, 0.0f});
    m_LastTorque = t;
}

// ---- Traction assist ------------------------------------------------------------------------------

RaceCarTractionAssist::RaceCarTractionAssist() {
    SetTag("TCRL");
    SetPriority(PRIORITY);
    RaceCarTractionAssist::Reset();
}

// No second Reset is needed for the script's values, since the output does not depend on them.
RaceCarTractionAssist::RaceCarTractionAssist(ScriptReader& reader) : RaceCarTractionAssist() { ReadScript(reader); }

void RaceCarTractionAssist::Reset() {
    ControllerComponent::Reset();
    m_Output = -1.0f;
}

void RaceCarTractionAssist::Setup() {
    ControllerComponent::Setup();
    m_CarChassis = ObjectCast<CarChassis>(GetChassis());
}

void RaceCarTractionAssist::ReadScript(ScriptReader& reader) {
    reader.NextToken();
    if (reader.TokenIs("DRIFT")) {
        m_Mode = MODE_DRIFT;
        // Evaluate multiplies this by 0.3, so DRIFT 2 starts the cap at a rear slip angle of 0.6.
        m_SlipScale = reader.ReadFloat();
        m_YawThreshold = 1.35f;
    } else if (reader.TokenIs("YAW")) {
        m_Mode = MODE_YAW;
        m_SlipScale = 0.2f;
        m_YawThreshold = 1.3f;
    } else if (reader.TokenIs("FULL")) {
        m_Mode = MODE_FULL;
        // With both values 0, a slip angle other than 0 brings the cap in, and a yaw rate other
        // than 0 counts as acting.
        m_SlipScale = 0.0f;
        m_YawThreshold = 0.0f;
    } else {
        DebugPrint("VEH-ERROR: Unknown script entry in RaceCarTractionAssist: (%s)\n", reader.GetToken());
        // A word that closes the vehicle's scope is left for its reader.
        if (reader.TokenIs("}")) reader.UngetToken();
    }
}

void RaceCarTractionAssist::Evaluate(float beta, float r) {
    m_Acted = false;
    m_Output = -1.0f;
    if (m_Mode == MODE_YAW) return;
    if (std::fabs(beta) > 0.3f * m_SlipScale) {
        m_Acted = std::fabs(r) > m_YawThreshold;
        // Above the yaw threshold the cap is the loose 5.0; below it the gain tightens it, so a
        // gain of 0.8 gives 1.0 and a gain of 1 gives 0.
        m_Output = 5.0f - 5.0f * m_Gain * (m_Acted ? 0.0f : 1.0f);
    }
}

void RaceCarTractionAssist::Update() {
    m_Acted = false;
    m_Output = -1.0f;
    if (m_CarChassis == nullptr) return;
    Evaluate(m_CarChassis->m_RearSlipAngle, m_CarChassis->m_YawRate);
}
