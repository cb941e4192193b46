// The value slider: input with its own key repeat, the sliding position and arrow
// tweens, measuring, and drawing the arrows, the box and the sliding values.

#include "states/menu/MenuSlider.h"

#include "scene/PCMaterial.h"
#include "states/StateServices.h"
#include "states/menu/FESounds.h"
#include "states/menu/GSMenuGraphics.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int32_t kLeftButton = 26;
constexpr int32_t kRightButton = 27;
// How long a direction stays held after its first step before Update lets it step again.
constexpr float kFirstHold = 0.4f;
} // namespace

// The start index is taken as given, without a range check. A null array or a count of 0 or less
// leaves the list empty.
MenuSlider::MenuSlider(const char16_t* text, const char16_t* const* valueTexts, int32_t count, int32_t start,
                       bool selectable)
    : MenuButton(text, selectable, 0) {
    arrowMaterial = GSMenuGraphics::LoadMaterial("SLIDERARROW");
    if (count > 0 && valueTexts != nullptr) values.assign(valueTexts, valueTexts + count);
    // One flag per value, so that Draw can index both lists alike.
    locked.assign(values.size(), 0);
    index = start;
    // Value and target start equal, so the slider opens on its value without sliding there.
    position.value = position.target = float(start);
    keyRepeat.Init(0.4f, 0.05f);
    keyRepeat.SetAcceleration(true, 0.02f, 1.0f);
}

// Posts no message: Update reports only changes made within its own pass. The index is not range
// checked. IsSettled stays false until Arrange finds the position near its target.
void MenuSlider::SetValue(int32_t newIndex, bool jump) {
    index = newIndex;
    position.target = float(newIndex);
    if (jump) position.value = float(newIndex);
    settled = false;
    moving = false;
}

void MenuSlider::SetValueLocked(int32_t i, bool on) {
    if (i >= 0 && i < int32_t(locked.size())) locked[size_t(i)] = on ? 1 : 0;
}

// An index out of range counts as locked. The flag selects the text colour in Draw; stepping in
// Update does not consult it.
bool MenuSlider::IsValueLocked(int32_t i) const {
    return i < 0 || i >= int32_t(locked.size()) || locked[size_t(i)] != 0;
}

void MenuSlider::Update() {
    MenuButton::Update();
    // Kept so that a refused change can be taken back at the end.
    const int32_t old = index;
    keyRepeat.Update();
    const float dt = States::GetStepTime();
    const int32_t count = int32_t(values.size());
    // An item that is still growing or collapsed takes no input, even when it has the focus.
    if (IsFocused() && IsAtTargetSize(0.01f) && GetHeight() > 5.0f) {
        const bool left = keyRepeat.IsPressed(kLeftButton);
        const bool right = keyRepeat.IsPressed(kRightButton);
        auto step = [&](int32_t delta, ValueTween& scale) {
            if (firstPress) {
                firstPress = false;
                holding = true;
            }
            FESounds::Play(FESounds::SOUND_ROTATE, 0.0f);
            index += delta;
            position.target = float(index);
            moving = settled = false;
            sinceChange = 0.0f;
            scale.target = 1.5f;
        };
        if (left) {
            // The last test makes the sliding text keep up. With index 3, a step left needs a
            // shown position of at most 3: at 3.6, still sliding down from 4, it waits, while at
            // 2.4, sliding up from 2, it may turn back at once.
            if ((!holding || holdDelay <= 0.0f) && index > 0 && position.value - float(index - 1) <= 1.0f) {
                step(-1, leftArrowScale);
            }
            holdDelay -= dt;
        } else if (right) {
            if ((!holding || holdDelay <= 0.0f) && index < count - 1 && float(index + 1) - position.value <= 1.0f) {
                step(1, rightArrowScale);
            }
            holdDelay -= dt;
        } else {
            // An update in which keyRepeat reports neither direction ends the hold, so the next
            // press steps at once and the full delay applies again.
            holding = false;
            firstPress = true;
            holdDelay = kFirstHold;
        }
    }
    // Runs after the step, so a move onto the first value replaces the 1.5 growth target with 0.5.
    if (index == 0) {
        leftArrowBrightness.target = 0.5f;
        leftArrowScale.target = 0.5f;
    } else {
        leftArrowBrightness.target = 1.0f;
    }
    // The >= also covers an empty list, where count - 1 is -1.
    if (index >= count - 1) {
        rightArrowBrightness.target = 0.5f;
        rightArrowScale.target = 0.5f;
    } else {
        rightArrowBrightness.target = 1.0f;
    }
    if (index != old) {
        States::GSMessage message;
        message.code = MENU_VALUE_CHANGED;
        message.value = index;
        // The index and target are restored before Arrange next moves the position, so a refused
        // move does not slide. The sound has already played by then.
        if (!PostMessage(&message)) {
            index = old;
            position.target = float(old);
        }
    }
}

void MenuSlider::Arrange() {
    MenuItemList::Arrange();
    position.target = float(index);
    position.UpdateFrame();
    leftArrowBrightness.UpdateFrame();
    leftArrowScale.UpdateFrame();
    rightArrowBrightness.UpdateFrame();
    rightArrowScale.UpdateFrame();
    sinceChange += States::GetStepTime();
    const int32_t count = int32_t(values.size());
    // Ends the pulse: once the arrow has reached its 1.5 target it goes back to 1. It also
    // restores an arrow that shrank to 0.5 when the index leaves that end.
    if (leftArrowScale.IsNear(0.01f) && index > 0) leftArrowScale.target = 1.0f;
    if (rightArrowScale.IsNear(0.01f) && index < count - 1) rightArrowScale.target = 1.0f;
    if (!moving) settled = position.IsNear(0.01f);
}

void MenuSlider::GetPreferredSize(int32_t* outWidth, int32_t* outHeight) const {
    int32_t w = 0, h = 0;
    MenuButton::GetPreferredSize(&w, &h);
    Font* menuFont = GSMenuGraphics::DefaultMenuFont;
    // Room for the label line, which Draw places above the box.
    if (!noLabel && menuFont != nullptr) h += menuFont->GetLineHeightPixels();
    int32_t widest = 0;
    Font* valueFont = GSMenuGraphics::SmallFont;
    if (valueFont != nullptr) {
        for (const char16_t* text : values) {
            if (text != nullptr) widest = std::max(widest, valueFont->GetWidth(lstring(text, true)));
        }
    }
    const int32_t e = edgeMaterial != nullptr ? edgeMaterial->GetWidth() : 0;
    // With a button width of 100, values up to 120 wide, caps of 16 and an inset of 16, this gives
    // max(100, 152) + 64 = 216.
    w = std::max(w, widest + 2 * e) + 4 * arrowInset;
    if (outWidth) *outWidth = w;
    if (outHeight) *outHeight = h;
}

// Needs arrowMaterial to be set, which Draw checks before calling.
void MenuSlider::DrawArrow(const Rect& r, bool right, const ValueTween& scale, const ValueTween& brightness) {
    // Halves the tween's effect around 1: a scale of 1.5 draws at 1.25 and 0.5 at 0.75.
    const float factor = (std::fabs(scale.value) + 1.0f) / 2.0f;
    const int32_t tw = arrowMaterial->GetWidth(), th = arrowMaterial->GetHeight();
    const float w = float(tw) * factor, h = float(th) * factor;
    const float slotLeft = right ? float(r.x + r.w - tw) : float(r.x);
    // The arrow stays centred in a slot of its unscaled width, so it grows evenly to both sides:
    // 64 wide at 1.25 becomes 80, 8 over on each side.
    const float left = slotLeft + (float(tw) - w) / 2.0f;
    const float top = float(r.y) + (float(r.h) - h) / 2.0f;
    const uint32_t alpha = uint32_t(std::clamp(int32_t(opacity * 255.0f + 0.5f), 0, 255));
    const uint32_t grey = uint32_t(std::clamp(int32_t(brightness.value * 255.0f + 0.5f), 0, 255));
    const uint32_t colour = (alpha << 24) | (grey << 16) | (grey << 8) | grey;
    DrawMenuQuad(arrowMaterial, left, top, left + w, top + h, right ? 1.0f : 0.0f, 0.0f, right ? 0.0f : 1.0f, 1.0f,
                 GetDepth(), colour);
}

void MenuSlider::Draw() {
    if (edgeMaterial == nullptr || middleMaterial == nullptr || arrowMaterial == nullptr) return;
    Appearance appearance{};
    SelectLook(&appearance);
    Rect r = GetClientRect();
    if (clipOn) {
        // A copy is moved, because clipRect is read again for the values below.
        Rect fontClip = clipRect;
        fontClip.y -= 10;
        Font::SetClipRect(&fontClip);
    }
    if (!noLabel && font != nullptr) {
        font->UseStyle(appearance.style);
        const int32_t lineHeight = font->GetLineHeightPixels();
        // Changed in a copy, so the style that the appearance points to keeps its own flags.
        TextStyle top = *appearance.style;
        top.flags = TextStyle::ALIGN_CENTRE;
        font->UseStyle(&top);
        TextSize extent{};
        Rect labelRect = r;
        labelRect.h = lineHeight;
        font->Draw(&extent, label, labelRect, GetDepth() + 2);
        r.y += lineHeight;
        r.h -= lineHeight;
    }
    const int32_t e = edgeMaterial->GetWidth();
    // Skips the box while it is too small for its two caps, as when the item is collapsed to no
    // height.
    if (r.h >= 1 && r.w >= 2 * e) {
        if (IsFocused()) {
            DrawArrow(r, false, leftArrowScale, leftArrowBrightness);
            DrawArrow(r, true, rightArrowScale, rightArrowBrightness);
        }
        r.x += arrowInset;
        r.w -= 2 * arrowInset;
        DrawBackground(r, GetDepth(), appearance.background);

        Font* valueFont = GSMenuGraphics::SmallFont;
        if (valueFont != nullptr && !values.empty()) {
            Rect cell;
            cell.w = int32_t(float(r.w) * 0.9f);
            cell.h = int32_t(float(r.h) * 0.9f);
            cell.x = r.x + (r.w - cell.w) / 2;
            cell.y = r.y + (r.h - cell.h) / 2;
            // Clipping to one cell hides the neighbouring values, except while one slides out and
            // the next slides in.
            Rect valueClip = cell;
            if (clipOn) {
                // Only the vertical range comes from the button's clip; sideways the cell still
                // limits the text.
                valueClip.y = clipRect.y;
                valueClip.h = clipRect.h;
            }
            Font::SetClipRect(&valueClip);
            TextStyle style = GSMenuGraphics::ButtonLabelStyle;
            style.flags = TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE;
            const int32_t centreX = r.x + r.w / 2;
            // For a box at x 100 and 200 wide, the cell is 180 wide at x 110. Position 1.0 gives
            // start 20 and puts value 1 at 20 + 180 - 90 = 110, exactly on the cell; at 1.5,
            // values 1 and 2 sit at 20 and 200, half a cell to either side.
            const int32_t start = centreX - int32_t(float(cell.w) * position.value);
            for (size_t i = 0; i < values.size(); ++i) {
                if (values[i] == nullptr) continue;
                style.colour = locked[i] != 0 ? 0x60C0C0C0u : 0xFFC0C0C0u;
                valueFont->UseStyle(&style);
                Rect at = cell;
                at.x = start + int32_t(i) * cell.w - cell.w / 2;
                TextSize extent{};
                valueFont->Draw(&extent, lstring(values[i], true), at, GetDepth() + 2);
            }
            valueFont->UseStyle(nullptr);
        }
    }
    // The clip rectangle is shared by all fonts, so it is cleared to keep it from cutting text
    // drawn later.
    Font::SetClipRect(nullptr);
    if (font != nullptr) font->UseStyle(nullptr);
}
