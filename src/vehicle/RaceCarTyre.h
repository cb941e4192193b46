#pragma once
// The tyre every wheel gets under the race-car handling (physics types 1 and 3): the
// tyre part with its own slip-angle and slip-ratio rules (a lower speed threshold, other
// constants) and a slip limiting that blends its scales and limits with the square root
// of the speed and opens the limits while the handbrake is pulled. Everything else is
// the tyre's.

#include "vehicle/Tyre.h"

class RaceCarTyre : public Tyre {
public:
    GV_OBJECT_CLASS(RaceCarTyre, Tyre)

    explicit RaceCarTyre(TyreModel* model) : Tyre(model) { RaceCarTyre::ResetBlends(); }

    void Reset() override;
    float ComputeSlipAngle(float previous, float speedLong, float speedLat) const override;
    float ComputeSlipRatio(float speed, float radius, float spin) const override;
    void LimitSlip(float* slipAngle, float* slipRatio, float speedSquared) override;

    // The tyre's slip blends adjusted for speed by the last LimitSlip.
    float m_ScaleBlendNow = 1.0f;
    float m_LimitBlendNow = 0.0f;

private:
    void ResetBlends() {
        m_ScaleBlendNow = 1.0f;
        m_LimitBlendNow = 0.0f;
    }
};
