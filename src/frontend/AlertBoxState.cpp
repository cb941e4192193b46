// The small message box: its state and its window.

#include "frontend/AlertBoxState.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"

#include <algorithm>

namespace {

constexpr int32_t kLabelGap = 6;    // between the text and the labels
constexpr int32_t kLabelInset = 20; // of the two labels from the box's sides

// Fractions are cut, so 0.5 gives 127. Draw shifts the result into the top byte above the RGB, and
// the clamp keeps it within those 8 bits.
uint32_t Alpha(float opacity) { return uint32_t(std::clamp(opacity, 0.0f, 1.0f) * 255.0f); }

} // namespace

AlertBoxWindow::AlertBoxWindow() {
    SetAlignment(1, 1);
}

// A second label without a first is ignored. Fit comes last because the number of choices decides
// whether label room is reserved.
void AlertBoxWindow::SetChoices(const lstring* first, const lstring* second) {
    choiceCount = 0;
    labels[0].Clear();
    labels[1].Clear();
    if (first != nullptr) {
        labels[0].Assign(*first);
        choiceCount = 1;
        if (second != nullptr) {
            labels[1].Assign(*second);
            choiceCount = 2;
        }
    }
    selected = 0;
    Fit();
}

void AlertBoxWindow::Fit() {
    // Room for the labels under the text; the height follows the text again.
    const int32_t labelRoom = choiceCount > 0 && font ? font->GetLineHeightPixels() + 2 * kLabelGap : 0;
    // A 16-pixel line reserves 16 + 2 * 6 = 28 pixels at the bottom; GetChoiceRect starts the
    // labels 6 pixels into that room.
    SetMargins(marginLeft, marginRight, marginTop, int16_t(labelRoom));
    if (text) Dialog::SetText(text);
}

Rect AlertBoxWindow::GetChoiceRect(int32_t index) const {
    const Rect client = GetClientRect();
    const int32_t lineHeight = font ? font->GetLineHeightPixels() : 0;
    const int32_t top = client.y + client.h - marginBottom + kLabelGap;
    if (choiceCount <= 1) return Rect{client.x, top, client.w, lineHeight};
    // A client width of 400 gives half = 180: label 0 starts 20 pixels in, label 1 starts 200
    // pixels in.
    const int32_t half = (client.w - 2 * kLabelInset) / 2;
    return Rect{client.x + kLabelInset + (index & 1) * half, top, half, lineHeight};
}

void AlertBoxWindow::Draw() {
    if (opacity * 255.0f < 5.0f) return;
    const uint32_t alpha = Alpha(opacity);
    if (dim) GrDrawFilledRect(0, 0, int32_t(depth) - 2, 640, 480, alpha << 24 | kDimColour);
    // The text in the dialog colour, each channel at most 192.
    const GUIColour kept = textColour;
    const float limit = float(kTextChannelLimit) / 255.0f;
    // The limited colour (192/255, about 0.75) stands in the member just for the base class's
    // draw; the full one is put back so that the limit does not stick.
    textColour = {std::min(kept.r, limit), std::min(kept.g, limit), std::min(kept.b, limit), kept.a};
    Dialog::Draw();
    textColour = kept;
    if (choiceCount == 0 || font == nullptr) return;
    TextStyle style = textStyle;
    style.flags = TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE;
    for (int32_t i = 0; i < choiceCount; ++i) {
        const Rect at = GetChoiceRect(i);
        if (choiceCount == 2 && i == selected) {
            GrDrawFilledRectR(at, int32_t(depth) + 1, alpha << 24 | kHighlightColour);
        }
        // The style is a local copy, so the font is given null again before it goes out of scope.
        font->UseStyle(&style);
        TextSize size{0, 0};
        font->Draw(&size, labels[i], at, depth + 2);
        font->UseStyle(nullptr);
    }
}

AlertBoxState::AlertBoxState(float minimumTime) {
    SetName(kStateName);
    if (minimumTime > 0.0f) {
        timerOn = 1;
        remaining = minimumTime;
    }
}

void AlertBoxState::Setup() {
    window.SetFont(GSMenuGraphics::DefaultMenuFont);
    window.SetRectKeepHeight(kCentreX, kCentreY, GetLayerAt(LayerMiddle, 0), kWidth, true);
    window.Fit();
    window.SetOpacity(0.0f, true);
    window.SetOpacity(1.0f, false);
}

void AlertBoxState::Draw() { window.Draw(); }

int32_t AlertBoxState::Update() {
    window.Update();
    // The step that takes the time to zero or below still returns here, so buttons are first read
    // on the next Update.
    if (timerOn && remaining > 0.0f) {
        remaining -= States::GetStepTime();
        return -1;
    }
    if (window.GetChoiceCount() == 2) {
        // When both buttons are pressed in one step the later test wins and choice 1 is selected.
        if (MenuInput::ButtonPressed(25, false)) window.SetSelected(0);
        if (MenuInput::ButtonPressed(24, false)) window.SetSelected(1);
    }
    chosen = window.GetSelected();
    if (MenuInput::ButtonPressed(28, true)) {
        result = chosen;
        return 0;
    }
    return -1;
}

int32_t AlertBoxState::Unload() {
    window.SetOpacity(0.0f, false);
    window.Update();
    // kGoneOpacity (0.01) lies under Draw's cut-off of 5/255 (about 0.02), so the box is no longer
    // drawn when it ends.
    return window.GetOpacity() <= kGoneOpacity ? 0 : -1;
}

void AlertBoxState::Cleanup() {
    // The result is 0 until select is pressed, the same value as the first choice.
    if (parent != nullptr) Broadcast(parent->GetName(), kStateName, result);
}
