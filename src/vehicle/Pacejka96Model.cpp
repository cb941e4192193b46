// The Pacejka 1996 tyre model: its DATA block and its evaluation (both variants), with
// the direction scales, the computer drivers' grip and the peak-slip lookup.

#include "vehicle/Pacejka96Model.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "vehicle/Chassis.h"
#include "vehicle/CarChassis.h"
#include "vehicle/Tyre.h"
#include "vehicle/VehicleMover.h"

#include <algorithm>
#include <cmath>

namespace {

// Loads the 55 numbers of a 1996 Magic Formula tyre and turns load, slip and camber into tyre
// forces. ReadScript splits the block into 4 model words, 4 loads and normalisations and 47
// coefficients, then picks the pure or the combined variant from them. Evaluate refreshes the
// coefficients cached in the tyre when load or camber has moved enough, computes each force from
// its own slip, weights it by the other slip, and scales it for direction and control mode.
// Results go into the tyre's fields, some of which the player's force feedback reads.
constexpr int32_t kDataValues = 55;
// A quarter turn less 0.001 rad (1.5707963 - 0.001).
constexpr float kMaxSlipAngle = 1.5697963f;

// One value of the block: its name (read, not checked) and the number. False at the
// block's "}" or the end of the script.
bool ReadValue(ScriptReader& reader, float* value) {
    // The first pass reads the name and the second leaves the number as the current token. Values
    // are placed by order alone, so a pair out of order lands in the wrong coefficient.
    for (int i = 0; i < 2; ++i) {
        reader.NextToken();
        if (!reader.HasToken() || reader.TokenIs("}")) return false;
    }
    *value = ParseDecimalFloat(reader.GetToken());
    return true;
}

// A zero denominator gives 0, which keeps infinities and NaN out of the forces.
float SafeRatio(float numerator, float denominator) { return denominator != 0.0f ? numerator / denominator : 0.0f; }

} // namespace

Pacejka96Model::Pacejka96Model() { m_ModelType = TYPE_PACEJKA_COMBINED; }

bool Pacejka96Model::ReadScript(ScriptReader& reader) {
    reader.NextToken();
    if (reader.TokenIs("PACEJKA96")) reader.NextToken();
    if (!reader.TokenIs("{")) {
        DebugPrint("VEH-ERROR: Pacejka96Model: DATA without \"{\" (%s)\n", reader.GetToken());
        if (reader.HasToken()) reader.UngetToken();
        return false;
    }
    m_RollingResistanceCoeff = 0.0f;
    // Values are gathered here first, so a short block leaves the loads and coefficients as they
    // were.
    float values[kDataValues];
    for (int32_t i = 0; i < kDataValues; ++i) {
        if (!ReadValue(reader, &values[i])) {
            DebugPrint("VEH-ERROR: Pacejka96Model: DATA holds %d of its %d values.\n", i, kDataValues);
            // At the block's "}" the definition goes on after it; at the end of the
            // script there is nothing more.
            return false;
        }
    }
    for (int32_t i = 0; i < 4; ++i) m_ModelWords[i] = values[i];
    const float scale = Chassis::GetTorqueScale();
    // Loads and normalisations that would divide by zero are refused.
    const char* names[4] = {"FZ0", "maxLoad", "frictionNormLat", "frictionNormLong"};
    float* fields[4] = {&m_NominalLoad, &m_MaxLoad, &m_FrictionNormLat, &m_FrictionNormLong};
    for (int32_t i = 0; i < 4; ++i) {
        if (values[4 + i] > 0.0f) {
            *fields[i] = values[4 + i];
        } else {
            DebugPrint("VEH-ERROR: Pacejka96Model: %s of %g refused; it stays %g\n", names[i], values[4 + i],
                       *fields[i]);
        }
    }
    for (int32_t c = 0; c < COEFFICIENT_COUNT; ++c) m_Coefficients[c] = values[8 + c];
    // The torque scale is built into the two main peak friction terms at load time; Evaluate does
    // not apply it again.
    m_Coefficients[PDX1] *= scale;
    m_Coefficients[PDY1] *= scale;
    const float* k = m_Coefficients;
    // One nonzero value among these twelve selects the combined variant. RVY5 need not be tested,
    // because it only multiplies an arctangent that is 0 when RVY6 is 0.
    const bool pure = k[PVX1] == 0.0f && k[PVX2] == 0.0f && k[RBX2] == 0.0f && k[PEX4] == 0.0f && k[RBY2] == 0.0f &&
                      k[RBY3] == 0.0f && k[RHY1] == 0.0f && k[RVY1] == 0.0f && k[RVY2] == 0.0f && k[RVY3] == 0.0f &&
                      k[RVY4] == 0.0f && k[RVY6] == 0.0f;
    if (pure) {
        m_ModelType = TYPE_PACEJKA_PURE;
    } else {
        m_ModelType = TYPE_PACEJKA_COMBINED;
        DebugPrint("VEH-INFO: Using Slower Pacejka Model.\n");
    }
    reader.NextToken();
    if (!reader.TokenIs("}")) {
        DebugPrint("VEH-ERROR: Pacejka96Model: Data terminated incorrectly.\n");
        if (reader.HasToken()) reader.UngetToken();
        return false;
    }
    return true;
}

void Pacejka96Model::Evaluate(Tyre* t, float alpha, float kappa, int32_t /*side*/, float s2) {
    if (t == nullptr || (m_ModelType != TYPE_PACEJKA_COMBINED && m_ModelType != TYPE_PACEJKA_PURE)) return;
    const float* p = m_Coefficients;
    float* c = t->m_MfCache;
    const bool combined = m_ModelType == TYPE_PACEJKA_COMBINED;
    VehicleMover* vehicle = t->GetVehicle();
    // Above m_MaxLoad the tyre gains no more force; the uncapped load is still what goes into
    // m_LastLoad.
    const float fz = std::min(t->m_NormalLoad, m_MaxLoad);
    // C_GAMMA holds the negated camber, so the sum is the change since the last refresh: a cached
    // camber of 0.02 is stored as -0.02, and a new one of 0.0215 gives 0.0015, enough to
    // recompute. A cached load of 0 or less, as when the tyre was off the ground, forces a
    // refresh.
    const bool recompute = std::fabs(fz - t->m_CachedLoad) >= 50.0f ||
                           std::fabs(t->m_SignedCamber + c[C_GAMMA]) >= 0.001f || t->m_CachedLoad <= 0.0f ||
                           m_AlwaysRecompute;
    // The load's relative distance from nominal: 5000 on a nominal 4000 gives 0.25.
    const float dfz = (fz - m_NominalLoad) / m_NominalLoad;
    float k = std::max(kappa, -0.999f);
    const float a = std::clamp(alpha, -kMaxSlipAngle, kMaxSlipAngle);
    // Slip ratio is held at least 0.001 away from zero with its sign kept; exactly 0 becomes
    // positive.
    if (std::fabs(k) < 0.001f) k = k >= 0.0f ? 0.001f : -0.001f;
    if (recompute) {
        const float gamma = -t->m_SignedCamber;
        c[C_GAMMA] = gamma;
        c[C_SHX] = p[PHX1] + p[PHX2] * dfz;
        c[C_SVX] = combined ? fz * (p[PVX1] + p[PVX2] * dfz) : 0.0f;
        c[C_MUX] = p[PDX2] * dfz + t->m_GripScaleLong * p[PDX1];
        c[C_DX] = c[C_MUX] * fz;
        c[C_CX] = p[PCX1];
        const float ex = p[PEX1] + p[PEX2] * dfz + p[PEX3] * dfz * dfz;
        c[C_EX] = combined ? ex * (1.0f - (k + c[C_SHX] > 0.0f ? 1.0f : 0.0f) * p[PEX4]) : ex;
        c[C_KX] = fz * (p[PKX1] + p[PKX2] * dfz) * std::exp(-p[PKX3] * dfz);
        // No peak force (Dx or Cx of 0): no stiffness to spread, and no force.
        c[C_BX] = SafeRatio(c[C_KX], c[C_CX] * c[C_DX]);
        t->m_LongStiffnessPerDegree = c[C_KX] * 3.14159265f / 180.0f;
        // Physics type 2 drops both lateral shifts, so a slip angle of 0 then gives a base side
        // force of 0 even with camber.
        const float lateralShifts = Chassis::GetPhysicsType() == 2 ? 0.0f : 1.0f;
        c[C_SHY] = (p[PHY1] + p[PHY2] * dfz + p[PHY3] * gamma) * lateralShifts;
        c[C_SVY] = fz * (p[PVY1] + p[PVY2] * dfz + (p[PVY3] + p[PVY4] * dfz) * gamma) * lateralShifts;
        c[C_MUY] = (1.0f - p[PDY3] * gamma * gamma) * (p[PDY2] * dfz + t->m_GripScaleLat * p[PDY1]);
        c[C_CY] = p[PCY1];
        c[C_DY] = fz * c[C_MUY];
        c[C_EY] = (p[PEY1] + p[PEY2] * dfz) * (1.0f - (p[PEY3] + p[PEY4] * gamma) * (a + c[C_SHY] > 0.0f ? 1.0f : 0.0f));
        // With positive coefficients the cornering stiffness peaks where the load equals PKY2
        // times nominal, since sin(2 atan 1) is 1. At twice that load the sine has fallen to 0.8.
        c[C_KY] = p[PKY1] * m_NominalLoad * std::sin(2.0f * std::atan(SafeRatio(fz, p[PKY2] * m_NominalLoad))) *
                  (1.0f - p[PKY3] * std::fabs(gamma));
        c[C_BY] = SafeRatio(c[C_KY], c[C_CY] * c[C_DY]);
        // The capped load is stored, so changes wholly above m_MaxLoad cause no refresh.
        t->m_CachedLoad = fz;
    }
    const float x = c[C_BX] * (k + c[C_SHX]);
    // The curve shapes fx0 and fy0 lie between -1 and 1; the peak forces C_DX and C_DY give them
    // their size further down.
    const float fx0 = std::sin(c[C_CX] * std::atan(x - c[C_EX] * (x - std::atan(x))));
    const float y = c[C_BY] * (a + c[C_SHY]);
    const float fy0 = std::sin(c[C_CY] * std::atan(y - c[C_EY] * (y - std::atan(y))));
    const float g = t->m_Grip;
    t->m_MaxForceLong = std::fabs(g * c[C_DX]);
    t->m_MaxForceLat = std::fabs(g * c[C_DY]);
    float fx = 0.0f;
    float fy = 0.0f;
    if (combined) {
        const float bxa = p[RBX1] * std::cos(std::atan(p[RBX2] * k));
        // Dividing by the value at zero slip angle makes the weight 1 there, so straight-line slip
        // keeps its full longitudinal force. The lateral weight gyk does the same for slip ratio.
        const float gxa = SafeRatio(std::cos(p[RCX1] * std::atan(bxa * (a + p[RHX1]))),
                                    std::cos(p[RCX1] * std::atan(bxa * p[RHX1])));
        fx = gxa * (c[C_DX] * fx0 + c[C_SVX]) / m_FrictionNormLong * g;
        const float byk = p[RBY1] * std::cos(std::atan(p[RBY2] * (a - p[RBY3])));
        const float gyk = SafeRatio(std::cos(p[RCY1] * std::atan(byk * (k + p[RHY1]))),
                                    std::cos(p[RCY1] * std::atan(byk * p[RHY1])));
        // Side force caused by slip ratio itself. It is added after the weighting, so gyk does not
        // reduce it.
        const float svyk = std::sin(p[RVY5] * std::atan(p[RVY6] * k)) *
                           (p[RVY1] + p[RVY2] * dfz + p[RVY3] * t->m_SignedCamber) / m_FrictionNormLat *
                           std::cos(std::atan(p[RVY4] * a)) * c[C_MUY] * fz * g;
        fy = gyk * (c[C_DY] * fy0 + c[C_SVY]) / m_FrictionNormLat * g + svyk;
    } else {
        // C_SVX is 0 for this variant and is left out; the friction normalisations are not used
        // here.
        fx = std::cos(p[RCX1] * std::atan(p[RBX1] * a)) * c[C_DX] * fx0 * g;
        fy = std::cos(p[RCY1] * std::atan(p[RBY1] * (k + p[RHY1]))) * (c[C_DY] * fy0 + c[C_SVY]) * g;
    }
    t->m_RollingResistance = m_RollingResistanceCoeff * t->m_RollingResistance * fz + 0.013f;
    if (vehicle) {
        // The feedback values are taken before the direction scales and control mode factors
        // below, so those do not reach the player's steering feel.
        const ControllerComponent* steering = ObjectCast<ControllerComponent>(vehicle->m_Steering);
        if (steering && !steering->m_Acted) {
            t->m_FeedbackSlipRatio = k;
            t->m_FeedbackSlipAngle = a;
            t->m_FeedbackForceLat = fy;
            const float dy2 = c[C_DY] * c[C_DY];
            // Share of the squared lateral peak in use, capped at 1: with a peak of 4000, forces
            // of 2000 each way give 0.5.
            t->m_FeedbackUsage = dy2 > 0.0f ? std::min((fx * fx + fy * fy) / dy2, 1.0f) : 0.0f;
        }
    }
    float sx = fx <= 0.0f ? m_BrakingForceScale : m_DrivingForceScale;
    float sy = m_LateralForceScale;
    // Blends the scales in from 1 as s2 rises to 1: a scale of 1.2 at s2 0.25 becomes 1.05. An s2
    // of 0 or less leaves them in full.
    if (s2 > 0.0f) {
        const float w = std::min(s2, 1.0f);
        sx = 1.0f + (sx - 1.0f) * w;
        sy = 1.0f + (sy - 1.0f) * w;
    }
    // A rear-driven player car in a held oversteer keeps a little more side grip.
    if (t->m_RaceChassis && t->m_RaceChassis->m_DriveLayout == CarChassis::DRIVE_REAR &&
        t->m_RaceChassis->m_OversteerTimer > 0.55f) {
        // Replaces the lateral scale worked out above, blend included.
        sy = 1.05f;
    }
    fx *= sx;
    fy *= sy;
    t->m_MaxForceLong *= sx;
    t->m_MaxForceLat *= sy;
    if (vehicle) {
        // These factors raise only the forces; the maximum forces keep the direction scales alone.
        // A grip factor below 1 does not reduce fx.
        if (vehicle->m_ControlMode == 8) {
            if (vehicle->m_GripFactor != 1.0f) fx *= std::max(vehicle->m_GripFactor, 1.0f);
            fy *= vehicle->m_HitRating != 0.0f ? 1.5f : 1.3f;
        } else if (vehicle->m_ControlMode == 6) {
            fx *= 1.15f;
            fy *= 1.41f;
        }
    }
    t->m_ForceLong = fx;
    t->m_ForceLat = fy;
    t->m_LastForceLong = fx;
    t->m_LastForceLat = fy;
    t->m_LastLoad = t->m_NormalLoad;
    const int32_t i = PeakIndex(fz);
    t->m_PeakSlipAngle = m_PeakSlipAngleTable[i];
    t->m_PeakTractionSlip = m_PeakDrivingSlipTable[i];
    t->m_PeakBrakingSlip = m_PeakBrakingSlipTable[i];
}
