/*
 * Works out a brightness and a rectangle for one picture and draws it with them. Update bounces a
 * pulse between the low and high levels and lets the shown level chase either that pulse or a
 * fixed level. GetDrawColour turns the level into alpha, and GetPlacement does the fitting and
 * anchoring.
 */
#include "states/widgets/MenuHighlight.h"

#include "scene/PCMaterial.h"
#include "states/StateServices.h"

#include <algorithm>

MenuHighlight::MenuHighlight() { Init(); }

// The material is dropped too, so an owner calling this again must set it and its own fields
// afresh.
void MenuHighlight::Init() {
    GUIElement::Init();
    material = nullptr;
    fitToElement = false;
    keepAspect = true;
    pulsing = true;
    frozen = false;
    level = 1.0f;
    pulseValue = 0.5f;
    pulseRising = true;
    rate = 1.8f;
    low = 0.5f;
    altLevel = 0.5f;
    useAlt = false;
    high = 1.0f;
    angle = 0;
    insetX = insetY = 0;
    anchor = ANCHOR_CENTRE | ANCHOR_MIDDLE;
}

void MenuHighlight::SetMaterial(PCMaterial* newMaterial, bool sizeToMaterial) {
    material = newMaterial;
    if (material != nullptr && sizeToMaterial) SetSize(material->GetWidth(), material->GetHeight(), true);
}

void MenuHighlight::Update() {
    const float step = States::GetStepTime() * rate;
    if (!frozen) {
        if (pulseRising) {
            pulseValue += step;
            if (pulseValue >= high) {
                // The overshoot is reflected, not cut off: with a high of 1.0, a pulse reaching
                // 1.02 turns back at 0.98. Freezing stops the pulse, but the level below still
                // eases.
                pulseValue = 2.0f * high - pulseValue;
                pulseRising = false;
            }
        } else {
            pulseValue -= step;
            if (pulseValue <= low) {
                pulseValue = 2.0f * low - pulseValue;
                pulseRising = true;
            }
        }
    }
    const float target = pulsing ? pulseValue : (useAlt ? altLevel : low);
    // The level moves by at most one step, so switching modes does not jump. From the defaults it
    // falls from 1.0 while the pulse rises from 0.5, and they meet near 0.75.
    if (level < target) {
        level = std::min(level + step, target);
    } else if (level > target) {
        level = std::max(level - step, target);
    }
    GUIElement::Update();
}

void MenuHighlight::GetPlacement(Rect* out) const {
    const Rect r = GetClientRect();
    const int32_t cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    const int32_t mw = material != nullptr ? material->GetWidth() : 0;
    const int32_t mh = material != nullptr ? material->GetHeight() : 0;
    int32_t w = mw, h = mh;
    if (fitToElement) {
        w = r.w;
        h = r.h;
        if (keepAspect && mw > 0 && mh > 0) {
            // Fits the width first, then the height if that is too tall: a 200 x 100 picture in a
            // 100 x 40 element gives 100 x 50, then 80 x 40.
            h = int32_t(int64_t(mh) * r.w / mw);
            if (h > r.h) {
                h = r.h;
                w = int32_t(int64_t(mw) * r.h / mh);
            }
        }
    }
    // Centring is the fallback, so the centre and middle bits are not tested; left wins over right
    // and top over bottom.
    int32_t x = cx - w / 2 + 1, y = cy - h / 2 + 1;
    if (anchor & ANCHOR_LEFT) {
        x = r.x + insetX;
    } else if (anchor & ANCHOR_RIGHT) {
        x = r.x + r.w - insetX - w;
    }
    if (anchor & ANCHOR_TOP) {
        y = r.y + insetY;
    } else if (anchor & ANCHOR_BOTTOM) {
        y = r.y + r.h - insetY - h;
    }
    out->Set(x, y, w, h);
}

uint32_t MenuHighlight::GetDrawColour() const {
    // The clamp keeps a level above 1 from spilling out of the alpha byte.
    const int32_t a = std::clamp(int32_t(level * opacity * 255.0f), 0, 255);
    return uint32_t(a) << 24 | 0x00FFFFFFu;
}

void MenuHighlight::Draw() {
    if (material == nullptr) return;
    Rect at;
    GetPlacement(&at);
    const uint32_t colour = GetDrawColour();
    if (angle == 0) {
        material->Draw2D(at.x, at.y, depth, at.w, at.h, colour, false);
    } else {
        const Rect r = GetClientRect();
        material->Draw2DRotated(r.x + r.w / 2, r.y + r.h / 2, depth, at.w, at.h, float(angle), colour);
    }
}
