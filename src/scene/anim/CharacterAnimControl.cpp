/*
 * Writes the cross-fade afresh on each Update: zeroing the blend channels first keeps a dropped
 * channel from holding its old weight, and -1 skips a side.
 */
#include "scene/anim/CharacterAnimControl.h"

#include "scene/T_INSTANCE.h"

void CharacterAnimControl::Update() {
    if (model == nullptr) {
        return;
    }
    for (int32_t channel = 0; channel < BLEND_CHANNELS; ++channel) {
        model->SetLightWeight(channel, 0.0f);
    }
    if (first != -1) {
        model->SetLightWeight(first, 1.0f - weight);
    }
    if (second != -1) {
        model->SetLightWeight(second, weight);
    }
}

void CharacterAnimControl::Reset() {
    weight = 1.0f;
    first = -1;
    second = -1;
    Update();
}
