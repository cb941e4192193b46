#pragma once
// A tyre model definition: the shared description of one kind of tyre that the axles
// of a vehicle script name (its size and mass here; its force model comes with it).

#include "core/Object.h"

#include <cstdint>

class TyreModel : public Object {
public:
    GV_OBJECT_CLASS(TyreModel, Object)

    // The tyre's rolling radius (RADIUS), metres.
    float m_Radius = 0.0f;
    // One tyre's mass (MASS), kilograms.
    float m_Mass = 0.0f;
    // The number of tyres side by side on one wheel (NUM-TYRES).
    int32_t m_NumTyres = 1;
    // The model's number in the pool; the tyres' priority follows it.
    int32_t m_Number = 0;
};
