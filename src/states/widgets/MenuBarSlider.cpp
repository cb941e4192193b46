// The bar slider: input with key repeat, the arrows' shades and pulses, measuring, and
// drawing the label, the arrows, the box and the bar.

#include "states/widgets/MenuBarSlider.h"

#include "scene/PCMaterial.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"

#include <cmath>

namespace {
// Turns held buttons into a whole number kept within a range and shows that number as a bar.
// Update moves and clamps the value, posts a message when it has changed, and sets the targets of
// the shades and pulses; Arrange advances those by the step time, and DrawArrow turns them into
// the grey level and size of each arrow. SetRange loads the materials and resets the animation
// state, so the constructor runs it first. Draw only reads the value.
constexpr int32_t kLeftButton = 26;
constexpr int32_t kRightButton = 27;
constexpr float kShadeRate = 3.0f;
constexpr float kPulseRate = 3.5f;
constexpr float kDimShade = 0.5f;
constexpr float kSettleAfter = 0.5f;
constexpr int32_t kBarInset = 12;

void SettleAt(Pulse& pulse, float share) {
    pulse.settling = 1;
    pulse.settleTarget = pulse.min + share * (pulse.max - pulse.min);
}
} // namespace

MenuBarSlider::MenuBarSlider(const char16_t* text, int32_t capacity, int32_t lo, int32_t hi, int32_t by, int32_t v)
    : MenuButton(text, true, capacity) {
    SetRange(lo, hi, by, v);
    SetMessageFlags(true, true, true, false);
}

// The value is stored as given and clamped by the next Update, which then also posts a change: 15
// in a range of 0 to 10 is reported as 10. The materials are loaded again as well, so replacements
// given to SetSliderMaterials must be set after this call.
void MenuBarSlider::SetRange(int32_t lo, int32_t hi, int32_t by, int32_t v) {
    min = lo;
    max = hi;
    step = by;
    value = v;
    barMaterial = GSMenuGraphics::LoadMaterial("SLIDERBAR");
    arrowMaterial = GSMenuGraphics::LoadMaterial("SLIDERARROW");
    SetMaterials(GSMenuGraphics::LoadMaterial("SLIDEREDGE"), GSMenuGraphics::LoadMaterial("SLIDERMID"));
    keyRepeat.Init(0.4f, 0.05f);
    keyRepeat.SetAcceleration(true, 0.02f, 1.0f);
    for (ValueTween* shade : {&leftShade, &rightShade}) *shade = ValueTween{1.0f, 1.0f, kShadeRate};
    for (Pulse* pulse : {&leftPulse, &rightPulse}) {
        pulse->settling = 0;
        pulse->rate = kPulseRate;
    }
    sinceChange = 0.0f;
}

void MenuBarSlider::Update() {
    MenuButton::Update();
    const int32_t old = value;
    keyRepeat.Update();
    if (IsFocused()) {
        if (keyRepeat.IsPressed(kLeftButton)) {
            value -= step;
        } else if (keyRepeat.IsPressed(kRightButton)) {
            value += step;
        }
    }
    if (value <= min) {
        value = min;
        leftShade.target = kDimShade;
    } else {
        leftShade.target = 1.0f;
    }
    // A value resting on the limit dims the arrow too, not just one that overshoots. With a
    // maximum of 100, 98 plus a step of 5 gives 103, which becomes 100.
    if (value >= max) {
        value = max;
        rightShade.target = kDimShade;
    } else {
        rightShade.target = 1.0f;
    }
    // The comparison comes after the clamp, so pushing against a limit posts nothing.
    if (value == old) return;
    States::GSMessage message;
    message.code = MENU_VALUE_CHANGED;
    message.value = value;
    PostMessage(&message);
    // The arrow on the side of the change shrinks; the other one pulses.
    Pulse& changed = value > old ? leftPulse : rightPulse;
    Pulse& other = value > old ? rightPulse : leftPulse;
    SettleAt(changed, 0.6f);
    other.settling = 0;
    sinceChange = 0.0f;
}

void MenuBarSlider::Arrange() {
    MenuItemList::Arrange();
    leftShade.UpdateFrame();
    rightShade.UpdateFrame();
    leftPulse.UpdateFrame();
    rightPulse.UpdateFrame();
    sinceChange += States::GetStepTime();
    // SetRange also starts this count at zero, so both arrows pulse for the first half second
    // before they settle.
    if (sinceChange > kSettleAfter) {
        SettleAt(leftPulse, 1.0f);
        SettleAt(rightPulse, 1.0f);
    }
}

void MenuBarSlider::GetPreferredSize(int32_t* outWidth, int32_t* outHeight) const {
    int32_t w = 0, h = 0;
    MenuButton::GetPreferredSize(&w, &h);
    // Makes room for the label line that Draw takes off the top; without it the bar would lose
    // that height.
    if (Font* big = GSMenuGraphics::BigFont) h += big->GetLineHeightPixels();
    if (outWidth) *outWidth = w;
    if (outHeight) *outHeight = h;
}

void MenuBarSlider::DrawArrow(const Rect& r, bool right, const ValueTween& shade, const Pulse& pulse) {
    if (arrowMaterial == nullptr) return;
    const int32_t aw = arrowMaterial->GetWidth(), ah = arrowMaterial->GetHeight();
    const float s = std::fabs(std::sin(pulse.value));
    // The size runs from half (sine 0) to full (sine 1 or -1). A 64 pixel arrow at sine 0 is 32
    // wide and starts 16 pixels in, so its centre stays 32 pixels from the edge at every size.
    const int32_t iw = int32_t(float(aw) * (s + 1.0f) * 0.5f);
    const int32_t ih = int32_t(float(ah) * (s + 1.0f) * 0.5f);
    const uint32_t g = uint32_t(int32_t(shade.value * 255.0f + 0.5f)) & 0xFFu;
    const uint32_t colour = 0xFF000000u | g << 16 | g << 8 | g;
    const int32_t top = r.y + r.h / 2 - ih / 2;
    const int32_t left = right ? r.x + r.w - iw / 2 - aw / 2 : r.x + aw / 2 - iw / 2;
    DrawMenuQuad(arrowMaterial, float(left), float(top), float(left + iw - 1), float(top + ih - 1), right ? 1.0f : 0.0f,
                 0.0f, right ? 0.0f : 1.0f, 1.0f, GetDepth(), colour);
}

void MenuBarSlider::Draw() {
    if (edgeMaterial == nullptr || middleMaterial == nullptr) return;
    Rect r = GetClientRect();
    Appearance look{};
    SelectLook(&look);
    const uint32_t d = GetDepth();
    if (font != nullptr) font->UseStyle(look.style);
    const int32_t lineHeight = font != nullptr ? font->GetLineHeightPixels() : 0;
    if (!noLabel && font != nullptr) {
        // Centred on the control's middle, on the top line.
        Rect line = r;
        line.h = lineHeight;
        TextSize size{};
        font->Draw(&size, label, line, d);
    }
    // The line is taken off even when noLabel is set, so the bar keeps its place either way.
    r.y += lineHeight;
    r.h -= lineHeight;
    const int32_t e = edgeMaterial->GetWidth();
    if (r.h >= 1 && r.w >= 2 * e) {
        const bool focused = IsFocused();
        // The arrows are placed before the inset below, so they reach the control's outer edges.
        if (focused) {
            DrawArrow(r, false, leftShade, leftPulse);
            DrawArrow(r, true, rightShade, rightPulse);
        }
        r.x += kBarInset;
        r.w -= 2 * kBarInset;
        DrawBackground(r, d, look.background);
        if (barMaterial != nullptr) {
            // The track runs 10 pixels into each edge piece: with edges of 16 and a width of 200
            // it starts at 6 and is 188 wide.
            const int32_t trackX = r.x + e - 10;
            const int32_t trackWidth = r.w - 2 * e + 20;
            barMaterial->Draw2D(trackX, r.y, d, trackWidth, r.h, kTrackColour, false);
            // A range of a single value would divide by zero, so it gets no fill. Otherwise 30 in
            // 0 to 100 on a 188 pixel track fills 56 pixels; the product is 64-bit so that large
            // ranges do not overflow.
            if (max != min) {
                const int32_t fill = int32_t(int64_t(value - min) * trackWidth / (max - min));
                barMaterial->Draw2D(trackX, r.y, d + 2, fill, r.h, focused ? kFocusedFill : kFill, false);
            }
        }
    }
    if (font != nullptr) font->UseStyle(nullptr);
}
