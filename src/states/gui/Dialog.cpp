/*
 * Draws a block of text in a bordered box and keeps the box as high as the text needs. SetText
 * measures the text for a first height; Draw then takes the height again from the text it has just
 * drawn, so a change shows in the next draw. The font carries one current style, so the dialog's
 * own style is put on it before each Measure or Draw. The fading dialog adds only a restart of the
 * opacity, which the element's Update then raises step by step.
 */
#include "states/gui/Dialog.h"

#include "core/DebugPrint.h"

#include <algorithm>

namespace {

uint32_t Byte(float a, float channel) {
    const float v = a * channel;
    // The negated test also turns NaN into 0; converting NaN or a negative value to uint32_t would
    // be undefined.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255u : uint32_t(v);
}

}  // namespace

Dialog::Dialog() { Dialog::Init(); }

Dialog::~Dialog() {
    if (font) font->UseStyle(nullptr);
}

void Dialog::Init() {
    GUIElement::Init();
    borderWidth = 2;
    linePadding = 0.0f;
    marginLeft = marginRight = marginTop = marginBottom = 0;
    text = nullptr;
    textColour = {1.0f, 1.0f, 1.0f, 1.0f};
    autoHeight = true;
    font = nullptr;
    textStyle = TextStyle();
    textStyle.flags = TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE;
}

void Dialog::SetTextColour(int32_t r, int32_t g, int32_t b, int32_t a) {
    textColour = {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f};
}

void Dialog::SetTextStyle(const TextStyle& style) {
    textStyle = style;
    // Unpacks alpha, red, green and blue from the top byte down: 0x80FF4000 gives 128, 255, 64 and
    // 0.
    const uint32_t c = style.colour;
    SetTextColour(int32_t((c >> 16) & 0xFF), int32_t((c >> 8) & 0xFF), int32_t(c & 0xFF), int32_t(c >> 24));
}

void Dialog::SetMargins(int16_t left, int16_t right, int16_t top, int16_t bottom) {
    marginLeft = left;
    marginRight = right;
    marginTop = top;
    marginBottom = bottom;
}

Rect Dialog::GetTextRect() const {
    Rect r = GetClientRect();
    return r.Set(r.x + marginLeft, r.y + marginTop, std::max(r.w - marginLeft - marginRight, 0),
                 std::max(r.h - marginTop - marginBottom, 0));
}

int32_t Dialog::FittedHeight(int32_t textHeight) const {
    // Example: line height 16, linePadding 1, text height 32, border 2 and margins 4 and 4 give 32
    // + 32 + 4 + 8 = 76.
    const float lineHeight = font ? float(font->GetLineHeightPixels()) : 0.0f;
    return int32_t(2.0f * lineHeight * linePadding + float(textHeight) + float(2 * borderWidth) +
                   float(marginBottom) + float(marginTop));
}

void Dialog::TakeHeight(int32_t newHeight) {
    // Current and target height change together, so the box jumps to its new height instead of
    // animating.
    height = targetHeight = float(newHeight);
    resizeProgress = 0.0f;
    if (notify) OnResize(true);
}

void Dialog::SetText(const lstring* newText) {
    text = newText;
    if (autoHeight && font && text) {
        // Measured in this dialog's own style, the one its text is drawn in.
        font->UseStyle(&textStyle);
        TextSize size{0, 0};
        font->Measure(&size, *text, GetClientRect());
        TakeHeight(FittedHeight(size.height));
    }
}

void Dialog::SetText(const char*) { DebugPrint("Dialog::SetText(char *txt) is unsupported\n"); }

void Dialog::Draw() {
    const float a = opacity * 255.0f;
    if (a < 5.0f) return;
    if (!font) {
        GUIElement::Draw();
        return;
    }
    const Rect client = GetClientRect();
    if (text) {
        textWidth = client.w;
        contentHeight = client.h;
        GUIElement::Draw();
        // textColour keeps the unfaded colour; each draw packs it afresh with the current opacity,
        // so fades do not add up.
        textStyle.colour = Byte(a, textColour.a) << 24 | Byte(a, textColour.r) << 16 | Byte(a, textColour.g) << 8 |
                           Byte(a, textColour.b);
        font->UseStyle(&textStyle);
        TextSize size{0, 0};
        font->Draw(&size, *text, GetTextRect(), depth + 1);
        contentHeight = FittedHeight(size.height);
        if (autoHeight) TakeHeight(contentHeight);
    } else {
        contentHeight = client.h;
        GUIElement::Draw();
        if (autoHeight) {
            contentHeight = FittedHeight(0);
            TakeHeight(contentHeight);
        }
    }
}

// Dialog::Init has already put linePadding at 0, and a later Init call would do so again.
FadeInDialog::FadeInDialog() { linePadding = 1.0f; }

void FadeInDialog::RestartFade() {
    if (targetOpacity != 0.0f) {
        // Clearing both values hides the text at once; the new target of 1 below lets Update raise
        // it. A dialog already heading for 0 skips this step and rises from its present opacity.
        opacity = targetOpacity = 0.0f;
        if (notify) OnColourChanged(true);
    }
    if (targetOpacity != 1.0f) {
        targetOpacity = 1.0f;
        if (notify) OnColourChanged(false);
    }
}

void FadeInDialog::SetText(const lstring* newText) {
    Dialog::SetText(newText);
    RestartFade();
}

void FadeInDialog::SetText(const char* newText) {
    Dialog::SetText(newText);
    if (opacity < 0.05f) RestartFade();
}
