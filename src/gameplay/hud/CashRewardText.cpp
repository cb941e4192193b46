/*
 * Runs a timed cash fade: Show turns a screen position and duration into a row and rate, Start
 * arms the rise, and Update must then run once per step to move the level Draw uses as alpha.
 */
#include "gameplay/hud/CashRewardText.h"

#include "gameplay/hud/HudText.h"
#include "states/menu/GSMenuGraphics.h"

#include <algorithm>

void CashRewardText::Start(int32_t newAmount) {
    amount = newAmount;
    level = 0.0f;
    rising = true;
}

void CashRewardText::Show(int32_t newAmount, float seconds, int32_t y) {
    // Inverts GetY to the nearest row, so the text can land slightly off: y 240 gives row 51,
    // drawn at 242.
    row = int32_t((float(y) - 5.0f) / 4.65f + 0.5f);
    target = kFullLevel;
    // Two seconds give 60 rising steps at rate 4.25. The floor of one step prevents division by
    // zero.
    const float steps = std::max(1.0f, seconds * 60.0f * 0.5f);
    rate = target / steps;
    Start(newAmount);
}

void CashRewardText::Update() {
    if (!IsShown()) return;
    if (rising) {
        level += rate;
        // A target of 0 or below never stops the rise.
        if (target > 0.0f && level >= target) {
            level = target;
            rising = false;
        }
        return;
    }
    level -= rate;
    if (level <= 0.0f) {
        level = 0.0f;
        amount = -1;
    }
}

void CashRewardText::Draw() const {
    if (!IsShown()) return;
    const uint32_t alpha = uint32_t(std::clamp(int32_t(level), 0, 255));
    TextStyle style;
    style.flags = TextStyle::ALIGN_CENTRE;
    style.colour = HudText::TextColour(alpha);
    style.shadowColour = HudText::ShadowColour(alpha);
    const int32_t y = GetY();
    HudText::Draw(HudText::Medium(), style, GSMenuGraphics::FormatCash(amount), HudText::MakeRect(0, y, 640, 60),
                  kDepth);
}
