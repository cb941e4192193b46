// The race tyre's slip rules and slip limiting.

#include "vehicle/RaceCarTyre.h"

#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"

#include <algorithm>
#include <cmath>

void RaceCarTyre::Reset() {
    Tyre::Reset();
    ResetBlends();
}

float RaceCarTyre::ComputeSlipAngle(float previous, float vLong, float vLat) const {
    const float u = std::fabs(vLong);
    float a = std::atan(vLat / std::max(u, 0.00001f));
    if (u >= 2.5f) return a;
    const float limit = std::min(std::max(u, 0.1f) * 0.14f + 0.01f * m_PeakSlipAngle, 0.35f);
    a = std::clamp(a, -limit, limit);
    if (previous * a < 0.0f) return (a + previous) * 0.75f;
    return a;
}

float RaceCarTyre::ComputeSlipRatio(float v, float r, float w) const {
    const float u = std::fabs(v);
    float k = (r * w - v) / std::max(u, 0.00001f);
    float limit = 100000.0f;
    if (u < 10.0f) {
        const bool driving = std::fabs(w) >= 10.0f && (std::fabs(m_DriveTorque) > std::fabs(m_BrakeTorque) || u >= 1.5f);
        const float f = driving ? 1.0f : std::max(u * 0.6666667f, 0.12f);
        limit = (1.0f + 2.5f * std::min(m_PeakBrakingSlip, 0.2f)) * f * f;
        k = std::max(k, -limit);
        if (k * m_SlipRatio < 0.0f) k = (k + m_SlipRatio) * 0.75f;
    }
    const float c = std::clamp(0.01f * m_DriveTorque, 0.0f, 1.0f);
    return std::min(k, limit + c * (k - limit));
}

void RaceCarTyre::LimitSlip(float* alpha, float* kappa, float s2) {
    const TyreModel& m = *m_Model;
    m_SlipLimited = 0.0f;
    m_ScaleBlendNow = m_SlipScaleBlend;
    m_LimitBlendNow = m_SlipLimitBlend;
    if (s2 >= 0.0f && s2 < 1400.0f) {
        const float f = 1.0f - std::sqrt(s2 / 1400.0f);
        m_ScaleBlendNow += (1.0f - m_ScaleBlendNow) * f;
        m_LimitBlendNow += (-10.0f - m_LimitBlendNow) * f;
    }
    const float a = m_ScaleBlendNow;
    float sA = m.m_MinSlipAngleScale + (m.m_MaxSlipAngleScale - m.m_MinSlipAngleScale) * a;
    float sT = m.m_MinSlipTractionScale + (m.m_MaxSlipTractionScale - m.m_MinSlipTractionScale) * a;
    float sB = m.m_MinSlipBrakingScale + (m.m_MaxSlipBrakingScale - m.m_MinSlipBrakingScale) * a;
    const float b = 1.0f - m_LimitBlendNow;
    float angleFactor = m.m_MinSlipAngleLimit + (m.m_MaxSlipAngleLimit - m.m_MinSlipAngleLimit) * b;
    float tractionLimit = m.m_MinSlipTractionLimit + (m.m_MaxSlipTractionLimit - m.m_MinSlipTractionLimit) * b;
    float brakingLimit = m.m_MinSlipBrakingLimit + (m.m_MaxSlipBrakingLimit - m.m_MinSlipBrakingLimit) * b;
    const VehicleMover* vehicle = GetVehicle();
    const float h = vehicle ? std::min(vehicle->m_Handbrake, 0.99f) : 0.0f;
    if (h > 0.1f) {
        const float q = 1.0f / ((1.0f - h) * (1.0f - h));
        angleFactor *= q;
        tractionLimit *= q;
        brakingLimit *= q;
        sA += (m.m_MaxSlipAngleScale - sA) * h;
        sT += (m.m_MaxSlipTractionScale - sT) * h;
        sB += (m.m_MaxSlipBrakingScale - sB) * h;
    }
    const float peak = m_PeakSlipAngle;
    if (*alpha > peak) {
        const float d = (*alpha - peak) * sA;
        *alpha = peak + d;
        if (peak > 0.0f) m_SlipLimited = std::min(d / peak, 1.0f);
    } else if (*alpha < -peak) {
        const float d = (*alpha + peak) * sA;
        *alpha = d - peak;
        if (peak > 0.0f) m_SlipLimited = std::min(-d / peak, 1.0f);
    }
    // Positive (driving) slip is measured from the braking peak and negative from the
    // traction peak, as the tyre part names them.
    if (*kappa > m_PeakBrakingSlip) {
        *kappa = (*kappa - m_PeakBrakingSlip) * sT + m_PeakBrakingSlip;
    } else if (*kappa < -m_PeakTractionSlip) {
        *kappa = (*kappa + m_PeakTractionSlip) * sB - m_PeakTractionSlip;
    }
    const float angleLimit = std::fabs(angleFactor * peak);
    if (*alpha > angleLimit || *alpha < -angleLimit) {
        *alpha = std::clamp(*alpha, -angleLimit, angleLimit);
        m_SlipLimited = 1.0f;
    }
    *kappa = std::min(*kappa, tractionLimit * m_PeakBrakingSlip);
    *kappa = std::max(*kappa, -brakingLimit * m_PeakTractionSlip);
}
