// The standard menu button: look selection, the appear/disappear cascade, measuring,
// the three-part background and its clipping, and the label.

#include "states/menu/MenuButton.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "scene/PCMaterial.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Five 0.2 steps of a float fall a hair short of 0 or 1; they still count as done.
constexpr float kFadeSlack = 1e-4f;
constexpr uint8_t kLabelFlags = TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE;
// The label styles' first word: proportional, no extra spacing, and a space width of -1
// (bits 8-15), so that a blank between words is a third of the line height. A space
// width of 0 would run the words of "New career" together.
constexpr uint32_t kLabelFirstWord = 0xFF00u;

// Replaces the alpha byte and keeps the RGB. The cap matters because the shift would drop the high
// bits: 300 would come out as 44 instead of full opacity.
uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24); }

uint32_t AlphaOf(uint32_t colour) { return colour >> 24; }

} // namespace

// The corners run clockwise from the top left and share one depth and colour. Passing u0 greater
// than u1 mirrors the picture, which DrawBackground uses for the right cap. A null material draws
// nothing.
void DrawMenuQuad(PCMaterial* material, float left, float top, float right, float bottom, float u0, float v0,
                  float u1, float v1, uint32_t depth, uint32_t colour) {
    if (material == nullptr) return;
    const PCMaterial::ScreenVertex quad[4] = {
        {left, top, depth, colour, u0, v0},
        {right, top, depth, colour, u1, v0},
        {right, bottom, depth, colour, u1, v1},
        {left, bottom, depth, colour, u0, v1},
    };
    material->DrawVertices2D(quad, 4);
}

MenuButton::MenuButton(const char16_t* text, bool selectable, int32_t capacity) : MenuItem(capacity, selectable) {
    InitLook();
    SetLabel(text);
}

// The colours given to Init here are only a start: RecomputeStyleAlphas rebuilds all four from
// `look` and labelFade, so it comes last, and Update repeats it each step. Text colours changed
// through Look() therefore show from the next Update.
void MenuButton::InitLook() {
    SetMaterials(GSMenuGraphics::LoadMaterial("BUTTONEDGE"), GSMenuGraphics::LoadMaterial("BUTTONMID"));
    font = GSMenuGraphics::DefaultMenuFont;
    pressedStyle.Init(look.highlightText, kLabelFlags, 1.0f, kLabelFirstWord);
    focusedStyle.Init(look.highlightText, kLabelFlags, 1.0f, kLabelFirstWord);
    normalStyle.Init(look.normalText, kLabelFlags, 1.0f, kLabelFirstWord);
    inactiveStyle.Init(look.inactiveText, kLabelFlags, 1.0f, kLabelFirstWord);
    appearSpeed = 500;
    SetResizeSpeed(0.0f, MOVE_EASE);
    SetFlags(false, false, false, false);
    labelFade = 1.0f;
    underline = true;
    useMinWidth = true;
    RecomputeStyleAlphas();
}

void MenuButton::SetLabel(const char16_t* text) {
    noLabel = text == nullptr;
    label = noLabel ? lstring() : lstring(text, true);
}

void MenuButton::SetMaterials(PCMaterial* edge, PCMaterial* middle) {
    edgeMaterial = edge;
    middleMaterial = middle;
}

// Update calls this once the label has faded out. SetFlags replaces the whole phase, so fadingOut
// ends here and Update starts waiting for the zero height.
void MenuButton::StartShrink() {
    SetResizeSpeed(float(appearSpeed), MOVE_CONSTANT);
    SetHeight(0, false);
    SetFlags(false, true, false, false);
}

// Sets no target height: the button grows to whatever size its layout has given it, and one
// already at that size counts as appeared in the next Update. labelFade is not reset either, so a
// label already at 1 ends its fade in the first step.
bool MenuButton::Appear() {
    SetResizeSpeed(float(appearSpeed), MOVE_CONSTANT);
    SetFlags(true, false, false, false);
    return false;
}

// Only starts the label's fade; Update calls StartShrink when it reaches 0, five steps later from
// a full label. Clearing `appearing` means that an interrupted appearance no longer posts
// MENU_ITEM_APPEARED.
bool MenuButton::Disappear() {
    SetFlags(false, false, false, true);
    return false;
}

// Each style gets its look alpha times labelFade, cut to a whole number: an alpha of 0x80 (128) at
// fade 0.5 gives 64. The pressed style takes its RGB from highlightText and only its alpha from
// pressedTextAlpha.
void MenuButton::RecomputeStyleAlphas() {
    labelFade = std::clamp(labelFade, 0.0f, 1.0f);
    auto alpha = [this](uint32_t source) { return uint32_t(float(AlphaOf(source)) * labelFade); };
    pressedStyle.colour = WithAlpha(look.highlightText, alpha(look.pressedTextAlpha));
    focusedStyle.colour = WithAlpha(look.highlightText, alpha(look.highlightText));
    normalStyle.colour = WithAlpha(look.normalText, alpha(look.normalText));
    inactiveStyle.colour = WithAlpha(look.inactiveText, alpha(look.inactiveText));
}

// Runs the cascade as a state machine in which SetFlags leaves at most one phase on: growing,
// fading in, fading out or shrinking. The style colours are computed before the fade moves, so a
// new labelFade reaches them one step later.
void MenuButton::Update() {
    if (!itemUpdateOff) MenuItem::Update();
    RecomputeStyleAlphas();
    // Switching to fadingIn here lets the test further down take the first 0.2 of the fade in this
    // same Update.
    if (appearing && IsAtTargetSize(0.05f)) {
        Post(MENU_ITEM_APPEARED);
        SetFlags(false, false, true, false);
    } else if (disappearing && IsAtTargetSize(0.05f)) {
        Post(MENU_ITEM_DISAPPEARED);
        SetFlags(false, false, false, false);
    }
    if (fadingIn) {
        labelFade += 0.2f;
        if (labelFade >= 1.0f - kFadeSlack) {
            labelFade = 1.0f;
            SetFlags(false, false, false, false);
        }
    } else if (fadingOut) {
        labelFade -= 0.2f;
        // The shrink begins here, but the test for its end has already been passed in this step,
        // so MENU_ITEM_DISAPPEARED comes in a later Update at the earliest.
        if (labelFade <= kFadeSlack) {
            labelFade = 0.0f;
            StartShrink();
        }
    }
    // A phase in whole milliseconds that wraps by 500: 240 plus a step of 16 gives 256, which
    // becomes -244. SelectLook takes its absolute value, which makes a triangle wave of half a
    // second.
    pulsePhase += int32_t(States::GetStepTime() * 1000.0f);
    if (pulsePhase > 250) pulsePhase -= 500;
}

// The first match wins: pressed, then focused or highlighted, then shown, then inactive. `style`
// points either into this button or into out->pulsed, so the result must not outlive the button,
// and a copy of it would still point at the original.
void MenuButton::SelectLook(Appearance* out) const {
    if (IsPressed()) {
        out->background = look.highlightBackground;
        out->style = &pressedStyle;
    } else if (IsFocused() || highlighted) {
        out->background = look.highlightBackground;
        out->pulsed = focusedStyle;
        // The pulse runs from 127 at phase 0 through 191 at 125 to 255 at 250, and replaces the
        // style's alpha before labelFade scales it.
        const int32_t pulse = (std::abs(pulsePhase) * 128) / 250 + 127;
        out->pulsed.colour = WithAlpha(focusedStyle.colour, uint32_t(float(pulse) * labelFade));
        out->style = &out->pulsed;
    } else if (shown) {
        out->background = look.normalBackground;
        out->style = &normalStyle;
    } else {
        out->background = look.inactiveBackground;
        out->style = &inactiveStyle;
    }
    // The style is copied into `pulsed` first, since the button's own styles must stay unchanged
    // for later frames. The text alpha is multiplied by the opacity while the background's is
    // replaced by it: 0.5 gives 128 whatever the look's alpha was.
    if (fadeWithOpacity) {
        if (out->style != &out->pulsed) {
            out->pulsed = *out->style;
            out->style = &out->pulsed;
        }
        out->pulsed.colour = WithAlpha(out->pulsed.colour, uint32_t(float(AlphaOf(out->pulsed.colour)) * opacity));
        out->background = WithAlpha(out->background, uint32_t(int32_t(opacity * 255.0f + 0.5f)));
    }
}

void MenuButton::GetPreferredSize(int32_t* outWidth, int32_t* outHeight) const {
    Appearance appearance{};
    SelectLook(&appearance);
    int32_t labelWidth = 0;
    if (font != nullptr) {
        font->UseStyle(appearance.style);
        if (!noLabel) labelWidth = font->GetWidth(label);
        font->UseStyle(nullptr);
    }
    int32_t w = 0, h = 0;
    if (edgeMaterial != nullptr && middleMaterial != nullptr) {
        // With a label of 150, a narrower middle and caps of 16, the width is 150 + 32 = 182,
        // which the default minimum raises to 200.
        w = std::max(labelWidth, middleMaterial->GetWidth()) + 2 * edgeMaterial->GetWidth();
        if (useMinWidth) w = std::max(w, look.minWidth);
        h = std::max(middleMaterial->GetHeight(), edgeMaterial->GetHeight());
    } else {
        w = std::max(labelWidth, 64);
        h = 32;
    }
    if (outWidth) *outWidth = w;
    if (outHeight) *outHeight = h;
}

// The comparisons are strict, so a quad that just touches the clip rectangle still counts as
// visible. The clip edges are filled in for every result.
int32_t ClipQuadToRect(const Rect& rect, const Rect& clip, ClippedQuad* out) {
    ClippedQuad& q = *out;
    q.left = float(rect.x);
    q.right = float(rect.x + rect.w - 1);
    q.top = float(rect.y);
    q.bottom = float(rect.y + rect.h - 1);
    q.uLeft = q.vTop = 0.0f;
    q.uRight = q.vBottom = 1.0f;
    q.clipLeft = float(clip.x);
    q.clipRight = float(clip.x + clip.w);
    q.clipTop = float(clip.y);
    q.clipBottom = float(clip.y + clip.h);
    if (q.right < q.clipLeft || q.left > q.clipRight || q.bottom < q.clipTop || q.top > q.clipBottom) {
        return MenuButton::CLIP_NONE_VISIBLE;
    }
    bool clipped = false;
    if (q.left < q.clipLeft) {
        // A quad from 0 to 100 cut at 25 gives 1 - (-75 / -100) = 0.25, so the first quarter of
        // the texture is skipped. The divisor can't be zero, because the clip edge lies right of
        // `left` and not beyond `right`.
        q.uLeft = 1.0f - (q.clipLeft - q.right) / (q.left - q.right);
        q.left = q.clipLeft;
        clipped = true;
    } else if (q.right > q.clipRight) {
        q.uRight = (q.clipRight - q.left) / (q.right - q.left);
        q.right = q.clipRight;
        clipped = true;
    }
    if (q.top < q.clipTop) {
        q.vTop = 1.0f - (q.clipTop - q.bottom) / (q.top - q.bottom);
        q.top = q.clipTop;
        clipped = true;
    } else if (q.bottom > q.clipBottom) {
        q.vBottom = (q.clipBottom - q.top) / (q.bottom - q.top);
        q.bottom = q.clipBottom;
        clipped = true;
    }
    return clipped ? MenuButton::CLIP_CLIPPED : MenuButton::CLIP_UNCLIPPED;
}

MenuButton::ClipResult MenuButton::ClipQuad(const Rect& rect) {
    return ClipResult(ClipQuadToRect(rect, clipRect, &clippedQuad));
}

// Needs a non-null edge material, which Draw checks. Clipping hides the button when it lies wholly
// outside, but otherwise only the vertical cut is applied: the three parts share the cut top,
// bottom and v range and keep their full width.
void MenuButton::DrawBackground(const Rect& area, uint32_t depth, uint32_t colour) {
    const int32_t e = edgeMaterial->GetWidth();
    Rect r = area;
    if (r.w < 2 * e) r.w = 2 * e;
    float top = float(r.y), bottom = float(r.y + r.h - 1), v0 = 0.0f, v1 = 1.0f;
    if (clipOn) {
        const ClipResult result = ClipQuad(r);
        if (result == CLIP_NONE_VISIBLE) return;
        if (result == CLIP_CLIPPED) {
            top = clippedQuad.top;
            bottom = clippedQuad.bottom;
            v0 = clippedQuad.vTop;
            v1 = clippedQuad.vBottom;
        }
    }
    const float x0 = float(r.x), x1 = float(r.x + r.w - 1);
    DrawMenuQuad(edgeMaterial, x0, top, x0 + float(e - 1), bottom, 0.0f, v0, 1.0f, v1, depth, colour);
    DrawMenuQuad(edgeMaterial, x1 - float(e), top, x1, bottom, 1.0f, v0, 0.0f, v1, depth, colour);
    DrawMenuQuad(middleMaterial, x0 + float(e - 1), top, float(r.x + r.w - e), bottom, 0.0f, v0, 1.0f, v1, depth, colour);
}

void MenuButton::Draw() {
    Appearance appearance{};
    SelectLook(&appearance);
    const Rect r = GetClientRect();
    const uint32_t d = GetDepth();
    if (edgeMaterial != nullptr && middleMaterial != nullptr) {
        DrawBackground(r, d, appearance.background);
    } else if (!clipOn || ClipQuad(r) != CLIP_NONE_VISIBLE) {
        GrDrawFilledRectR(r, int32_t(d), appearance.background);
    }
    if (font == nullptr || noLabel) return;

    Rect labelRect = r;
    labelRect.y += 1;
    labelRect.h -= 1;
    labelRect.w -= rightMargin;
    // The clip rectangle is set through a static call and so is not tied to this font. It must be
    // cleared again below, as must the style, so no return may come between.
    if (clipOn) Font::SetClipRect(&clipRect);
    font->UseStyle(appearance.style);
    TextSize extent{};
    font->Draw(&extent, label, labelRect, d + 2);
    // The bar is centred under the text with 2 pixels to spare at each side: a text of 100 in a
    // rectangle of 200 puts it at 48, 104 wide. Texts of 6 pixels or less get none. Its colour
    // comes from a fresh ButtonLook, so changes through Look() don't reach it.
    if (IsFocused() && underline) {
        const int32_t barWidth = extent.width + 4;
        if (barWidth > 10) {
            const ButtonLook defaults;
            Rect bar;
            bar.Set(labelRect.x + (labelRect.w - extent.width) / 2 - 2,
                    labelRect.y + (extent.height + labelRect.h) / 2 - 2, barWidth, 2);
            GrDrawFilledRectR(bar, int32_t(d + 3),
                              WithAlpha(defaults.highlightText, uint32_t(int32_t(labelFade * 255.0f + 0.5f))));
        }
    }
    if (clipOn) Font::SetClipRect(nullptr);
    font->UseStyle(nullptr);
}
