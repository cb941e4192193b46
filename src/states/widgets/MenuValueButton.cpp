// The scrolling text box, its arrow pair and the pop-in arrows.

#include "states/widgets/MenuValueButton.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"
#include "input/Controller.h"
#include "input/Controllers.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kUpButton = 24;
constexpr int32_t kDownButton = 25;
constexpr float kPopSeconds = 0.2f;

// The height of `lines` lines of a printer in a style.
int32_t TextHeight(const TextPrinter& printer, const TextStyle& style, int32_t lines) {
    const int32_t line = printer.GetLineHeight();
    // Spacing lies only between lines, so the last one adds its bare height: with line height 20,
    // spacing -4 and scale 1, three lines take 16 * 2 + 20 = 52 pixels, while LineStart puts a
    // fourth line at 48.
    return int32_t(float((line + style.lineSpacing) * (lines - 1) + line) * style.scale + 0.5f);
}

// Where a line starts below the first: lines follow each other at the line height plus
// the style's spacing. (The height of that many lines is not it: with the menus' tight
// spacing it lands a few pixels past the line and cuts off the top of its letters.)
int32_t LineStart(const TextPrinter& printer, const TextStyle& style, int32_t line) {
    return int32_t(float((printer.GetLineHeight() + style.lineSpacing) * line) * style.scale + 0.5f);
}

} // namespace

// ---- MenuPopArrow ----

void MenuPopArrow::SetShown(bool show) {
    // MenuArrowValueButton passes the state on every update, so an unchanged one must return here
    // or the animation would keep restarting.
    if (show == shown) return;
    // Read before FinishAnimations, which may change the scale, so that reversing halfway through
    // a pop carries on from the size on screen.
    const float before = scaleX;
    FinishAnimations();
    if (show) {
        SetScaleAnim(0.0f, kPopSeconds, before, 1.0f, false, false);
    } else {
        // The second-stage call takes the end size first and the start size after it, the reverse
        // of SetScaleAnim above.
        SetSecondScaleAnim(0.0f, kPopSeconds, 0.0f, before, false, false);
    }
    shown = show;
}

// ---- MenuScrollArrowPair ----

MenuScrollArrowPair::MenuScrollArrowPair() {
    PCMaterial* arrow = GSMenuGraphics::LoadMaterial("SLIDERARROW");
    upArrow.SetImage(arrow, true);
    downArrow.SetImage(arrow, true);
}

void MenuScrollArrowPair::Update() {
    upArrow.Update();
    downArrow.Update();
}

void MenuScrollArrowPair::Draw() {
    upArrow.DrawAtAngle(90);
    downArrow.DrawAtAngle(-90);
}

void MenuScrollArrowPair::OnMove(bool atOnce) {
    const Rect r = GetClientRect();
    const int32_t x = r.x + r.w / 2;
    upArrow.SetPosition(x, r.y - spacing, atOnce);
    downArrow.SetPosition(x, r.y + r.h + spacing, atOnce);
    upArrow.SetDepth(depth);
    downArrow.SetDepth(depth);
}

void MenuScrollArrowPair::SetArrowsShown(bool up, bool down) {
    upArrow.SetShown(up);
    downArrow.SetShown(down);
}

// ---- MenuValueButton ----

MenuValueButton::MenuValueButton(const char16_t* text, int32_t lines)
    : MenuButton(text, true), visibleLines(lines), textFont(&OutlinedFont::Small()) {
    const TextStyle& small = GSMenuGraphics::SmallTextStyle;
    // Draw uses the selected state's style, but LineOffset and GetPreferredSize measure with
    // normalStyle, so scale and line spacing must agree across all four or the scroll would stop
    // between lines.
    for (TextStyle* style : {&pressedStyle, &focusedStyle, &normalStyle, &inactiveStyle}) *style = small;
    SetDisabled(true);
}

int32_t MenuValueButton::LineOffset(int32_t line) const {
    return textFont != nullptr ? LineStart(*textFont, normalStyle, line) : 0;
}

void MenuValueButton::Update() {
    MenuButton::Update();
    const float dt = States::GetStepTime();
    textBox = GetClientRect();
    textBox.Inflate(-5);
    // A printer without its fonts lays nothing out (and leaves the last layout's count).
    if (!noLabel && textFont != nullptr && textFont->GetLineHeight() > 0) {
        TextSize size{};
        textFont->UseStyle(&normalStyle);
        textFont->Measure(&size, label, textBox);
        textFont->UseStyle(nullptr);
        textWidth = size.width;
        textHeight = size.height;
        // The count is that of the latest layout, so it has to be read straight after Measure.
        lineCount = Font::LastLineCount();
    } else {
        lineCount = 0;
    }

    Controller* pad = g_Controllers[0];
    bool held = false;
    if (pad != nullptr) {
        // A new press moves one line at once and reloads the timer; the held branches below count
        // it down and move another line each time it runs out. Up wins when both are pressed
        // together.
        if (pad->IsPressed(kUpButton)) {
            repeatTimer = kRepeatSeconds;
            if (firstLine > 0) --firstLine;
        } else if (pad->IsPressed(kDownButton)) {
            repeatTimer = kRepeatSeconds;
            // With 10 lines and 4 visible, firstLine stops at 6, since 6 + 4 is no longer below
            // 10.
            if (CanScrollDown()) ++firstLine;
        } else if (pad->GetValue(kUpButton) != 0.0f) {
            held = true;
            repeatTimer -= dt;
            if (repeatTimer <= 0.0f) {
                repeatTimer = kRepeatSeconds;
                if (firstLine > 0) --firstLine;
            }
        } else if (pad->GetValue(kDownButton) != 0.0f) {
            held = true;
            repeatTimer -= dt;
            if (repeatTimer <= 0.0f) {
                repeatTimer = kRepeatSeconds;
                if (CanScrollDown()) ++firstLine;
            }
        }
    }

    const int32_t target = LineOffset(firstLine);
    // Draw truncates the offset in the same way, so a remaining fraction of a pixel would not
    // show.
    if (int32_t(scrollPos) == target) return;
    const float goal = float(target);
    if (!held) {
        // Easing alone never quite arrives: from below, the truncated offset would stay
        // a pixel short for good. The last half pixel snaps onto the line.
        scrollPos = scrollPos * 0.9f + goal * 0.1f;
        if (std::fabs(goal - scrollPos) < 0.5f) scrollPos = goal;
    } else if (scrollPos < goal) {
        // At 40 pixels per second this covers 16 pixels in one 0.4 s repeat. The offset may run
        // past the goal while more text follows; it is held to the goal only on the last page.
        scrollPos += dt * kHeldSpeed;
        if (scrollPos > goal && !CanScrollDown()) scrollPos = goal;
    } else {
        scrollPos -= dt * kHeldSpeed;
        if (scrollPos < goal && firstLine == 0) scrollPos = goal;
    }
}

void MenuValueButton::Draw() {
    const uint32_t a = uint32_t(std::clamp(int32_t(opacity * 255.0f + 0.5f), 0, 255));
    const uint32_t d = GetDepth();
    if (!noLabel && textFont != nullptr) {
        Appearance look{};
        SelectLook(&look);
        TextStyle style = *look.style;
        style.colour = (textColour & 0x00FFFFFFu) | a << 24;
        textFont->UseStyle(&style);
        const int32_t m = rightMargin;
        Rect clip = textBox;
        clip.Inflate(0, -1);
        clip.x += m;
        clip.w -= m;
        // The clip applies to the font drawing as a whole, not to this box, so it is cleared again
        // after the text.
        Font::SetClipRect(&clip);
        Rect at;
        // Only the text moves up with the scroll; the clip rectangle stays on the box.
        at.Set(textBox.x + m, textBox.y - int32_t(scrollPos), textBox.w - 2 * m, textBox.h);
        TextSize size{};
        textFont->Draw(&size, label, at, d + 4);
        Font::SetClipRect(nullptr);
        textFont->UseStyle(nullptr);
    }
    if (edgeMaterial != nullptr && middleMaterial != nullptr) {
        DrawBackground(GetClientRect(), d, 0x00FFFFFFu | a << 24);
    }
}

void MenuValueButton::GetPreferredSize(int32_t* outWidth, int32_t* outHeight) const {
    int32_t h = 64;
    // The extra 10 makes up for the 5 pixels Update takes off the box at top and bottom, so that
    // visibleLines whole lines fit.
    if (textFont != nullptr && textFont->GetLineHeight() > 0) h = TextHeight(*textFont, normalStyle, visibleLines) + 10;
    if (outWidth) *outWidth = fixedWidth;
    if (outHeight) *outHeight = h;
}

// ---- MenuArrowValueButton ----

void MenuArrowValueButton::Update() {
    // The box goes first because its update settles firstLine and lineCount, which decide the
    // arrows' visibility below.
    MenuValueButton::Update();
    arrows.SetSpacing(15);
    arrows.CopyFrom(*this, true, true, true);
    arrows.SetDepth(GetDepth() + 10);
    if (!hideArrows) {
        arrows.SetArrowsShown(CanScrollUp(), CanScrollDown());
    } else {
        arrows.SetArrowsShown(false, false);
    }
    arrows.Update();
}

void MenuArrowValueButton::Draw() {
    MenuValueButton::Draw();
    arrows.Draw();
}

bool MenuArrowValueButton::Disappear() {
    // Only the flag is set here; Update starts and advances the shrinking, so it must go on being
    // called.
    hideArrows = true;
    return false;
}
