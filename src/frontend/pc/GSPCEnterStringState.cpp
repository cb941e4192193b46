// The one-line text entry: the box, typing, backspace, the caret block.

#include "frontend/pc/GSPCEnterStringState.h"

#include "input/DirectInputAdapter.h"
#include "states/menu/FESounds.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr float kErrorSoundInterval = 0.1f;
} // namespace

// The limit is clamped to 1..TEXT_BYTES, so maxLength - 1 is an index inside text whatever a
// screen passes: 100 becomes 48, and 0 becomes 1, a box in which nothing can be typed.
GSPCEnterStringState::GSPCEnterStringState(int32_t maxLength)
    : maxLength(std::clamp(maxLength, int32_t(1), int32_t(TEXT_BYTES))) {
    SetName("GSPCEnterStringState");
    SetLogoDelay(0.7f);
}

void GSPCEnterStringState::ResetText() {
    std::memset(text, 0, sizeof text);
    caret = 0;
}

// ResetText zeroes the whole buffer first, and those zeros terminate the copy; newText must
// therefore not point into text itself. Null leaves the box empty. The characters are not put
// through IsAllowedChar.
void GSPCEnterStringState::SetText(const char* newText) {
    ResetText();
    if (newText == nullptr) return;
    const size_t n = std::min(std::strlen(newText), size_t(maxLength - 1));
    std::memcpy(text, newText, n);
}

bool GSPCEnterStringState::IsAllowedChar(uint8_t c, int32_t position) const {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') return true;
    return c == ' ' && position > 0;
}

void GSPCEnterStringState::PlayErrorSound() { FESounds::Play(FESounds::SOUND_ERROR, kErrorSoundInterval); }

void GSPCEnterStringState::Setup() {
    GetLogo().SetPosition(441, 139, true);
    GSMenuState::Setup();
    textFont = GSMenuGraphics::DefaultMenuFont;
    textStyle = GSMenuGraphics::SmallTextStyle;
    textStyle.flags = TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE;
    textStyle.wrapMode = 0;

    // Stands in for the letter width when there is no font; with a maxLength of 9 the box is then
    // 9 * 16 = 144 wide, one letter more than can be typed.
    int32_t letter = 16;
    if (textFont != nullptr) {
        textFont->UseStyle(&textStyle);
        letter = std::max(textFont->GetWidth("W"), int32_t(1));
        textFont->UseStyle(nullptr);
    }
    const int32_t width = maxLength * letter;
    strip.GetItemList().Resize(1);
    AttachDialog(&strip, 0);
    strip.SetAlignment(1, 1);
    strip.SetPosition(BOX_X, BOX_Y, true);
    strip.SetDepth(BOX_DEPTH);
    strip.SetSize(width, BOX_HEIGHT, true);
    strip.SetSlideOffset(width);
    strip.ActivateFocusGroup();
    strip.Show();
    // Only the caret is reset, so a text set before Setup stays in the box until the first typed
    // character replaces it.
    caret = 0;
    frame.SetMaterials(GSMenuGraphics::LoadMaterial("BUTTONEDGE"), GSMenuGraphics::LoadMaterial("BUTTONMID"));
    frame.SetOpacity(0.25f, true);
    strip.SetOption(0, 0);
    strip.SetOption(2, 0);
}

void GSPCEnterStringState::TakeTypedChar() {
    DirectInputAdapter* adapter = DirectInputAdapter::GetInstance();
    if (adapter == nullptr || !adapter->HasTypedChar()) return;
    // Taken from the queue before any check, so a refused character cannot come back on the next
    // update.
    uint8_t c = adapter->TakeTypedChar(); // 0: a character the adapter itself refuses
    // Must come before the check, because IsAllowedChar accepts capitals only.
    if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
    // The last byte is kept for the terminator: with a maxLength of 9, a caret of 8 refuses the
    // character.
    if (caret >= maxLength - 1 || c == 0 || !IsAllowedChar(c, caret)) {
        PlayErrorSound();
        return;
    }
    text[caret++] = char(c);
    // Ending the text right after the new character is what drops a preset: "PLAYER" with the
    // caret at 0 becomes "B" when B is typed.
    text[caret] = '\0';
}

int32_t GSPCEnterStringState::Update() {
    const int32_t result = GSMenuState::Update();
    const Rect box = strip.GetClientRect();
    frame.SetPosition(box.x, box.y, true);
    frame.SetSize(box.w, box.h, true);
    frame.SetDepth(strip.GetDepth() + 1);
    frame.Update();

    if (MenuInput::ButtonPressed(28, false)) {
        if (upperCaseOnAccept) {
            for (char* p = text; *p; ++p) {
                if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
            }
        }
        Accept();
    } else if (MenuInput::ButtonPressed(29, false)) {
        Cancel();
    } else if (MenuInput::ButtonPressed(BACKSPACE_BUTTON, false)) {
        // At caret 0 nothing is removed, so an untouched preset survives Backspace.
        if (caret > 0) text[--caret] = '\0';
    } else {
        TakeTypedChar();
    }
    return result;
}

void GSPCEnterStringState::Draw() {
    GSMenuState::Draw();
    if (strip.GetStep() < MenuStrip::STEP_OPEN || textFont == nullptr) return;
    frame.Draw();
    const Rect box = strip.GetClientRect();
    const uint32_t depth = strip.GetDepth() + 3;
    textFont->UseStyle(&textStyle);
    const lstring shown(text, false);
    const int32_t fullWidth = textFont->GetWidth(text);
    char before[TEXT_BYTES] = {};
    std::memcpy(before, text, size_t(std::clamp(caret, int32_t(0), int32_t(TEXT_BYTES - 1))));
    // The text is centred, so the block starts at the centred text's left edge plus the width of
    // what precedes the caret: in a box 144 wide, a text of 48 with 32 before the caret puts it at
    // box.x + 48 + 32.
    const int32_t left = box.x + (box.w - fullWidth) / 2 + textFont->GetWidth(before);
    // At the end of the text there is no character to measure, so the block takes the width of a
    // W.
    const char atCaret[2] = {text[caret] != '\0' ? text[caret] : 'W', '\0'};
    const int32_t blockWidth = std::max(textFont->GetWidth(atCaret), int32_t(2));
    const int32_t lineHeight = textFont->GetLineHeightPixels();
    // The block's depth is the strip's plus 2, between the frame at plus 1 and the text at plus 3.
    GrDrawFilledRect(left, box.y + (box.h - lineHeight) / 2, int32_t(depth - 1), blockWidth, lineHeight, CARET_COLOUR);
    TextSize extent{};
    textFont->Draw(&extent, shown, box, depth);
    textFont->UseStyle(nullptr);
}

void GSPCEnterStringState::Cleanup() {
    GSMenuState::Cleanup();
    strip.DeactivateFocusGroup();
    strip.GetItemList().Clear(true);
    DetachDialog();
}
