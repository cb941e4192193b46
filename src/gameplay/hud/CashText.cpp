/*
 * Counts a cash amount down to zero while pulsing its size. The owner sets the public value and
 * counting flag and calls Show; Update holds the count until the fade-in is nearly complete, then
 * starts the fade-out itself at zero. Draw reads the resulting value, pulse and opacity.
 */
#include "gameplay/hud/CashText.h"

#include "gameplay/hud/HudText.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"

#include <cmath>

CashText::CashText() {
    pulse.min = 0.85f;
    pulse.max = 1.2f;
    pulse.value = 1.0f;
    pulse.rate = 1.0f;
    SetBorderWidth(0);
    SetAlignment(1, 1);
    SetSize(240, 48, true);
    SetOpacity(0.0f, true);
}

float CashText::RateFor(float remaining) {
    const float a = std::fabs(remaining);
    return a > 10000.0f ? 10000.0f : a > 1000.0f ? 1000.0f : 100.0f;
}

// The element's setter leaves the opacity alone when the target is already the one
// asked for; an instant change here always lands.
void CashText::Show(bool instant) {
    targetOpacity = 1.0f;
    if (instant) opacity = 1.0f;
    shown = true;
}

void CashText::Hide(bool instant) {
    targetOpacity = 0.0f;
    if (instant) opacity = 0.0f;
}

void CashText::Update() {
    if (paused) return;
    GUIElement::Update();
    if (!counting) return;
    const float dt = States::GetStepTime();
    if (GetOpacity() >= 0.999f) {
        const float step = RateFor(value) * dt * 5.0f;
        // Snaps to zero once a step would overshoot, and moves negative values upward. At 1/60
        // second, 1200 loses about 83.
        value = std::fabs(value) <= step ? 0.0f : value > 0.0f ? value - step : value + step;
        // The target check keeps a fade-out that is already requested from being asked for again.
        if (value == 0.0f && GetTargetOpacity() != 0.0f) Hide(false);
    }
    pulse.Update(dt);
}

void CashText::Draw() {
    if (paused) return;
    const uint32_t alpha = uint32_t(GetOpacity() * 255.0f + 0.5f);
    if (alpha == 0) return;
    TextStyle style;
    style.fixedPitch = 0;
    style.spacing = static_cast<uint16_t>(-3);
    style.flags = TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE;
    style.scale = pulse.value;
    style.colour = HudText::TextColour(alpha > 255 ? 255 : alpha);
    style.shadowColour = HudText::ShadowColour(alpha > 255 ? 255 : alpha);
    char text[32];
    // Drops the sign and the fraction, so an amount below 1 reads as zero.
    GSMenuGraphics::FormatNumber(int32_t(std::fabs(value)), text, int32_t(sizeof text), '$');
    HudText::Draw(HudText::Medium(), style, text, GetClientRect(), GetDepth());
}
