#pragma once
// What a mover and the world's contact handling ask of a mover's damage model: its
// life-cycle steps, the hits it takes, a copy for a cloned mover, and the two values
// of the uproot test of mover collisions. The model's own classes implement it.

#include "core/Maths.h"

#include <cstdint>

class Damage2 {
public:
    virtual ~Damage2() = default;
    virtual void Reset() = 0;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual void Think() = 0;
    virtual void Update() = 0;
    // A hit of `damage` at a point in the mover's own frame.
    virtual void TakeDamage(float damage, const Vec3& localPoint) = 0;
    // A copy for a mover that copies its owner's settings.
    virtual Damage2* Clone() const = 0;
    // The health the model gives for a part of it (the mover's condition blends it).
    virtual float GetHealth(int32_t part) const = 0;

    // Negative until the uproot countdown starts.
    int16_t uprootCountdown = -1;
    // The momentum (mass x speed) another mover needs to uproot this one; -1 never.
    int32_t minUprootMomentum = -1;
};
