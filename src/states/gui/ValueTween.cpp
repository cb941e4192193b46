/*
 * Moves a float one step at a time, either toward a target or back and forth between two bounds. A
 * step is dt times rate, and the UpdateFrame versions only supply the game's step time as dt. The
 * tween reports arrival to its caller, while the pulse returns nothing and handles one case per
 * call: paused, settling, outside the bounds, or bouncing.
 */
#include "states/gui/ValueTween.h"

#include "states/StateServices.h"

namespace {
constexpr float kHalfPi = 1.5707964f;
}

bool ValueTween::Update(float dt) {
    const float step = dt * rate;
    if (paused) return false;
    if (value == target) return true;
    if (value > target) {
        value -= step;
        // Clamping the overshoot keeps the equality test above reliable: 0.25 above the target
        // with a step of 0.5 lands exactly on it.
        if (value <= target) {
            value = target;
            return true;
        }
        return false;
    }
    value += step;
    if (value >= target) {
        value = target;
        return true;
    }
    return false;
}

bool ValueTween::UpdateFrame() { return Update(States::GetStepTime()); }

Pulse::Pulse(bool angle) : min(angle ? -kHalfPi : 0.0f), max(angle ? kHalfPi : 1.0f) {}

void Pulse::Update(float dt) {
    const float step = dt * rate;
    if (paused > 0) return;
    if (settling > 0) {
        if (value < settleTarget) {
            value = value + step > settleTarget ? settleTarget : value + step;
        } else if (value > settleTarget) {
            value = value - step < settleTarget ? settleTarget : value - step;
        }
        return;
    }
    if (value < min) {
        value += step;
        rising = 1;
        return;
    }
    if (value > max) {
        if (wrap == 0) {
            rising = 0;
            value -= step;
        } else {
            rising = 1;
            value = max - value + min;
        }
        return;
    }
    if (rising > 0) {
        value += step;
        if (value > max) {
            if (wrap == 0) {
                rising = 0;
                // The overshoot is folded back inside: with max 1, a value of 1.25 becomes 0.75.
                value = max - (value - max);
            } else {
                value = max - value + min;
            }
        }
    } else {
        value -= step;
        if (value < min) {
            rising = 1;
            value = min + (min - value);
        }
    }
}

void Pulse::UpdateFrame() { Update(States::GetStepTime()); }
