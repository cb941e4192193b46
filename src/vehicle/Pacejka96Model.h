#pragma once
// The tyre model of the Magic Formula as Pacejka published it in 1996: the longitudinal
// and lateral pure-slip forces with their load and camber dependence, and the cosine
// weighting of combined slip. Two variants share the class: the combined one (type 2)
// when the data has any combined-slip or asymmetry coefficient, the pure one (type 3,
// simple cosine weighting) when all of them are zero. The load- and camber-dependent
// coefficients are cached in each tyre and recomputed only when the load moves by 50 N
// or the camber by 0.001 rad.

#include "vehicle/TyreModel.h"

class Pacejka96Model : public TyreModel {
public:
    GV_OBJECT_CLASS(Pacejka96Model, TyreModel)

    // The coefficients in their order.
    enum Coefficient : int32_t {
        PCX1, PDX1, PDX2, PEX1, PEX2, PEX3, PEX4, PKX1, PKX2, PKX3, PHX1, PHX2, PVX1, PVX2,
        PCY1, PDY1, PDY2, PDY3, PEY1, PEY2, PEY3, PEY4, PKY1, PKY2, PKY3, PHY1, PHY2, PHY3,
        PVY1, PVY2, PVY3, PVY4, RBX1, RBX2, RCX1, RHX1, RBY1, RBY2, RBY3, RCY1, RHY1, RVY1,
        RVY2, RVY3, RVY4, RVY5, RVY6, COEFFICIENT_COUNT
    };
    // The tyre's cache, in its order.
    enum Cache : int32_t { C_BX, C_CX, C_DX, C_EX, C_KX, C_SHX, C_SVX, C_MUX, C_GAMMA, C_BY, C_CY, C_DY, C_EY, C_KY,
                           C_SHY, C_SVY, C_MUY };

    Pacejka96Model();
    // The DATA block: "PACEJKA96" (optional), "{", 55 name-value pairs, "}". False, with
    // its log, when the block is short or not closed.
    bool ReadScript(ScriptReader& reader) override;
    void Evaluate(Tyre* tyre, float slipAngle, float slipRatio, int32_t side, float speedSquared) override;

    float m_Coefficients[COEFFICIENT_COUNT] = {};
};
