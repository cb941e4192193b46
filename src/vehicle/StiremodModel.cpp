// The composite-slip tyre model: its DATA block and its force evaluation.

#include "vehicle/StiremodModel.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "vehicle/Tyre.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kToModel = 2.2f / 9.8f;        // newtons to the model's load unit
constexpr float kToNewtons = 9.8f * 0.4545454f; // and back
constexpr float kMaxAngle = 1.5697963f;

float Square(float x) { return x * x; }

} // namespace

StiremodModel::StiremodModel() {
    m_ModelType = TYPE_STIREMOD;
    m_FrictionNormLat = 0.85f;
    m_FrictionNormLong = 0.85f;
    m_NominalLoad = 1400.0f;
    m_MaxLoad = 2000.0f;
}

float* StiremodModel::DataSlot(int32_t i) {
    float* const slots[DATA_COUNT] = {
        &m_ModelWords[0], &m_ModelWords[1], &m_ModelWords[2], &m_ModelWords[3], &m_PatchWidth, &m_CorneringK0,
        &m_CorneringK1, &m_CorneringK2, &m_CamberK1, &m_CamberK2, &m_PatchForceShrink, &m_CorneringSlipK,
        &m_LatFrictionDrop, &m_LongFrictionDrop, &m_PatchPressure, &m_LatFriction[0], &m_LatFriction[1],
        &m_LatFriction[2], &m_LongFriction[0], &m_LongFriction[1], &m_LongFriction[2], &m_CamberSaturation,
        &m_LongStiffnessK, &m_FrictionNormLat, &m_FrictionNormLong, &m_NominalLoad, &m_AlignK, &m_SatC1, &m_SatC2,
        &m_SatC3, &m_SatC4, &m_SatLinear, &m_AlignSigmaK, &m_AlignSlipK, &m_UnusedWords[0], &m_UnusedWords[1],
        &m_UnusedWords[2], &m_RollingResistanceCoeff, &m_MaxLoad, &m_LongFrictionScale, &m_LatFrictionScale,
        &m_FrictionDivisor,
    };
    return i >= 0 && i < DATA_COUNT ? slots[i] : nullptr;
}

bool StiremodModel::ReadScript(ScriptReader& reader) {
    reader.NextToken();
    if (reader.TokenIs("STIREMOD")) reader.NextToken();
    if (!reader.TokenIs("{")) {
        DebugPrint("VEH-ERROR: StiremodModel: expected \"{\" before its data, got (%s)\n", reader.GetToken());
        if (reader.HasToken()) reader.UngetToken();
        return false;
    }
    for (int32_t i = 0; i < DATA_COUNT; ++i) {
        reader.NextToken();
        // A block that closes (or a script that ends) early keeps the values read so far.
        if (!reader.HasToken() || reader.TokenIs("}")) {
            DebugPrint("VEH-ERROR: StiremodModel: Data terminated incorrectly.\n");
            DebugPrint("VEH-ERROR: StiremodModel: %d of its %d values were given\n", i, DATA_COUNT);
            return false;
        }
        *DataSlot(i) = reader.ReadFloat();
    }
    reader.NextToken();
    if (!reader.TokenIs("}")) {
        DebugPrint("VEH-ERROR: StiremodModel: Data terminated incorrectly.\n");
        // The rest of the block is passed over, so that the definition reads on after it.
        if (reader.HasToken()) reader.SkipScope(0);
        return false;
    }
    return true;
}

void StiremodModel::Evaluate(Tyre* t, float alpha, float kappa, int32_t /*side*/, float s2) {
    // 1. The load in the model's unit, capped.
    const float fz = std::min(kToModel * t->m_NormalLoad, m_MaxLoad);
    t->m_NormalLoad = fz;
    const float fxPrev = kToModel * t->m_LastForceLong;
    t->m_LastForceLong = fxPrev;
    t->m_LastForceLat *= kToModel;
    // 2. The slips.
    float s = std::clamp(-kappa / std::max(1.0f + kappa, 1.0f), -0.999f, 0.999f);
    if (std::fabs(s) < 0.001f) s = s >= 0.0f ? 0.001f : -0.001f;
    const float a = std::clamp(alpha, -kMaxAngle, kMaxAngle);
    const float ta = std::tan(a);
    // 3. The composite slip.
    const float bigS = std::sqrt(Square(std::sin(a)) + s * s * Square(std::cos(a)));
    // 4-5. The friction coefficients.
    const float divisor = m_FrictionDivisor;
    const float mux0 = divisor != 0.0f && m_FrictionNormLong != 0.0f
                           ? (m_LongFriction[2] * fz * fz + m_LongFriction[0] * fz + m_LongFriction[1]) *
                                 t->m_GripScaleLong * m_LongFrictionScale / divisor / m_FrictionNormLong * t->m_Grip
                           : 0.0f;
    const float muy0 = divisor != 0.0f && m_FrictionNormLat != 0.0f
                           ? (m_LatFriction[2] * fz * fz + m_LatFriction[0] * fz + m_LatFriction[1]) *
                                 t->m_GripScaleLat * m_LatFrictionScale / divisor / m_FrictionNormLat * t->m_Grip
                           : 0.0f;
    const float mux = (1.0f - m_LongFrictionDrop * bigS) * mux0;
    const float muy = (1.0f - m_LatFrictionDrop * bigS) * muy0;
    float fx = 0.0f, fy = 0.0f;
    const float patch = m_PatchPressure * m_PatchWidth;
    const float l0 = fz > 0.0f && m_NominalLoad > 0.0f && patch != 0.0f ? std::sqrt(fz * m_NominalLoad) / patch : 0.0f;
    float kc = 0.0f;
    // With no load, no friction or no contact patch the tyre gives no force (every
    // quotient below needs all three).
    if (fz > 0.0f && mux0 != 0.0f && muy0 != 0.0f && l0 > 0.0f) {
        // 6-7. The patch length and the stiffnesses.
        const float len = (1.0f - m_PatchForceShrink / fz * fxPrev) * l0;
        const float ks = fz * m_LongStiffnessK * 2.0f / (l0 * l0);
        const float k1OverK2 = m_CorneringK2 != 0.0f ? m_CorneringK1 / m_CorneringK2 : 0.0f;
        kc = (m_CorneringK1 * fz + m_CorneringK0 - k1OverK2 * fz * fz + std::fabs(s) * m_CorneringSlipK * m_LongStiffnessK) *
             2.0f / (l0 * l0);
        const float k = ks + (kc - ks) * bigS;
        // 8. The slip stiffness norm.
        const float kd = m_UseBlendedStiffness ? k : ks;
        const float d = std::sqrt(kd * kd * s * s + kc * kc * ta * ta);
        // 9. The normalised composite slip.
        const float sp = s / (1.0f - s);
        const float sigma = (3.14159265f * len * len / (8.0f * fz)) *
                            std::sqrt(kc * kc * ta * ta / (muy0 * muy0) + ks * ks * sp * sp / (mux0 * mux0));
        // 10. The saturation.
        const float num = m_SatLinear * sigma + m_SatC2 * sigma * sigma + m_SatC1 * sigma * sigma * sigma;
        const float den = m_SatC4 * sigma + m_SatC3 * sigma * sigma + m_SatC1 * sigma * sigma * sigma + 1.0f;
        const float f = den != 0.0f ? num / den : 0.0f;
        // 11. The camber stiffness.
        const float c1OverC2 = m_CamberK2 != 0.0f ? m_CamberK1 / m_CamberK2 : 0.0f;
        const float kg = (1.0f - m_CamberSaturation * f * f) * (m_CamberK1 * fz - c1OverC2 * fz * fz);
        // 12. The forces.
        if (d > 0.0f) {
            fy = (kg * t->m_SignedCamber - fz * f * kc * ta / d) * muy;
            fx = -f * k * s * fz * mux / d;
        } else {
            fy = kg * t->m_SignedCamber * muy;
        }
    }
    t->m_LongStiffnessPerDegree = kc;
    // 13. The largest forces, and the lateral scale by speed (1.5 on the reset evaluation).
    const float v = s2 < 0.0f ? 1.5f : 1.0f + 0.5f * std::min(s2, 1.0f);
    t->m_MaxForceLong = std::fabs(fz * mux) * kToNewtons;
    t->m_MaxForceLat = std::fabs(fz * muy) * kToNewtons * v;
    fy *= v;
    // 14. Rolling resistance.
    t->m_RollingResistance = fz * m_RollingResistanceCoeff * t->m_RollingResistance;
    // 15. The peaks for the load, then back to newtons.
    const int32_t i = PeakIndex(fz);
    t->m_PeakSlipAngle = m_PeakSlipAngleTable[i];
    t->m_PeakTractionSlip = m_PeakDrivingSlipTable[i];
    t->m_PeakBrakingSlip = m_PeakBrakingSlipTable[i];
    t->m_ForceLong = t->m_LastForceLong = fx * kToNewtons;
    t->m_ForceLat = t->m_LastForceLat = fy * kToNewtons;
    t->m_NormalLoad = t->m_LastLoad = fz * kToNewtons;
    t->m_RollingResistance *= kToNewtons;
}
