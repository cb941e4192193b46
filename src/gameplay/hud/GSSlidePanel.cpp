/*
 * Runs one progress value from 0 to 1 and back and derives a line of text's colour, shadow and
 * scale from it. Show and Hide set the tween's target and the state; Update advances the tween and
 * settles the state, and Draw asks Look for the style of the moment. Progress matters to the look
 * only while popping or fading.
 */
#include "gameplay/hud/GSSlidePanel.h"

#include "core/Text.h"
#include "gameplay/hud/HudText.h"
#include "states/StateServices.h"

#include <algorithm>
#include <cmath>

namespace {

void Split(uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// Clamps before scaling, so no channel can spill into its neighbour; the 0.5 rounds to the nearest
// step, which returns an unchanged Split colour exactly.
uint32_t Pack(const float c[4]) {
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return (byte(c[3]) << 24) | (byte(c[0]) << 16) | (byte(c[1]) << 8) | byte(c[2]);
}

} // namespace

GSSlidePanel::GSSlidePanel() {
    SetBorderWidth(0);
    SetAlignment(1, 1);
}

void GSSlidePanel::Show(bool instant) {
    if (instant) {
        m_State = SHOWN;
        m_Progress.value = m_Progress.target = 1.0f;
        return;
    }
    m_Progress.value = 0.0f;
    m_Progress.target = 1.0f;
    m_Progress.rate = 1.3f;
    m_State = POPPING;
}

void GSSlidePanel::Hide(bool instant) {
    if (instant) {
        m_State = HIDDEN;
        m_Progress.value = m_Progress.target = 0.0f;
        return;
    }
    // The value is left alone, so a fade starts from the progress already reached.
    m_Progress.target = 0.0f;
    m_Progress.rate = 2.0f;
    m_State = FADING;
}

void GSSlidePanel::SetTextId(uint32_t id) { m_Text = &text::Get(id); }

// Copied first, since m_Text is only a pointer and the caller's string may go before the next
// Draw.
void GSSlidePanel::SetText(const lstring& text) {
    m_OwnText = text;
    m_Text = &m_OwnText;
}

void GSSlidePanel::SetTextColour(uint32_t argb) { Split(argb, m_TextColour); }

void GSSlidePanel::SetShadowColour(uint32_t argb) { Split(argb, m_ShadowColour); }

void GSSlidePanel::Update() {
    GUIElement::Update();
    if (m_State != POPPING && m_State != FADING) return;
    m_Progress.Update(States::GetStepTime());
    // Ends within 0.01 of the target rather than on equality.
    if (std::fabs(m_Progress.value - m_Progress.target) < 0.01f) m_State = m_State == POPPING ? SHOWN : HIDDEN;
}

void GSSlidePanel::Look(uint32_t* colour, uint32_t* shadow, float* scale) const {
    float c[4], s[4];
    std::copy(m_TextColour, m_TextColour + 4, c);
    std::copy(m_ShadowColour, m_ShadowColour + 4, s);
    const float p = m_Progress.value;
    *scale = 1.0f;
    // At p = 0.3, k is 0.5: scale 1.3, half alpha, halfway to white. At p = 0.8, k is 0.5 again,
    // but alpha is full.
    if (m_State == POPPING) {
        // Up to 0.6 the text grows and whitens as it fades in; after, it settles back.
        const float k = p <= 0.6f ? p / 0.6f : 1.0f - (p - 0.6f) * 2.5f;
        if (p <= 0.6f) {
            c[3] *= k;
            s[3] *= k;
        }
        for (int i = 0; i < 3; ++i) c[i] = (1.0f - c[i]) * k + c[i];
        *scale = 0.6f * k + 1.0f;
    } else if (m_State == FADING) {
        c[3] *= p;
        s[3] *= p;
    }
    *colour = Pack(c);
    *shadow = Pack(s);
}

void GSSlidePanel::Draw() {
    if (m_State == HIDDEN || !m_Text) return;
    TextStyle style;
    style.fixedPitch = 0;
    style.spacing = static_cast<uint16_t>(-3);
    style.flags = TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE;
    Look(&style.colour, &style.shadowColour, &style.scale);
    HudText::Draw(HudText::Medium(), style, *m_Text, GetClientRect(), GetDepth());
}
