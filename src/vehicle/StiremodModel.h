#pragma once
// The second tyre model ("STIREMOD" in a tyre definition): a composite-slip model that
// works in its own load unit (newtons x 2.2 / 9.8). From a contact-patch length, a
// load-dependent friction and stiffness and a rational saturation of the composite
// slip it gives the longitudinal and lateral force. Its DATA block holds 42 values, each
// after a name word that is read and passed over.

#include "vehicle/TyreModel.h"

#include <cstdint>

class StiremodModel : public TyreModel {
public:
    GV_OBJECT_CLASS(StiremodModel, TyreModel)

    static constexpr int32_t DATA_COUNT = 42;

    StiremodModel();
    // The DATA block: "STIREMOD" (optional), "{", 42 name-value pairs, "}". False, with
    // its log, when the block is short or not closed (the values read so far are kept).
    bool ReadScript(ScriptReader& reader) override;
    void Evaluate(Tyre* tyre, float slipAngle, float slipRatio, int32_t side, float speedSquared) override;

    float m_PatchWidth = 5.8f;
    float m_CorneringK0 = 2438.1f;
    float m_CorneringK1 = 15.99f;
    float m_CorneringK2 = 3787.3f;
    float m_CamberK1 = -0.4204f;
    float m_CamberK2 = 984.0f;
    float m_PatchForceShrink = -0.0699f;
    float m_CorneringSlipK = 2207.8f;
    float m_LatFrictionDrop = 0.6077f;
    float m_LongFrictionDrop = 0.3984f;
    float m_PatchPressure = 35.0f;
    float m_LatFriction[3] = {-0.00016516f, 1.16f, -2.5069e-8f};
    float m_LongFriction[3] = {0.000857f, 0.70402f, -5.0229e-7f};
    float m_CamberSaturation = 0.9f;
    float m_LongStiffnessK = 16.7535f;
    float m_AlignK = -0.00011534f;
    float m_SatC1 = 0.04f;
    float m_SatC2 = 2.104f;
    float m_SatC3 = 2.0724f;
    float m_SatC4 = 0.4411f;
    float m_SatLinear = 1.2732f;
    float m_AlignSigmaK = 0.9789f;
    float m_AlignSlipK = -0.3344f;
    float m_UnusedWords[3] = {0.0f, 1.0f, 0.000033f};
    float m_LongFrictionScale = 1.0f;
    float m_LatFrictionScale = 1.0f;
    float m_FrictionDivisor = 1.0f;

private:
    // The 42 data positions in their order.
    float* DataSlot(int32_t index);
};
