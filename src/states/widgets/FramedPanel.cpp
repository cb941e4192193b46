// The hint panel's layout from its texts and its drawing.

#include "states/widgets/FramedPanel.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/LString.h"
#include "core/Text.h"
#include "input/Controllers.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButtons.h"

#include <algorithm>

// Heading text ids; the body is the id after it, so hint 1 shows heading 504 and body 505. Entry
// 12 is 508, which makes its body the glyph text 509. A new entry needs its two texts next to each
// other.
const int32_t FramedPanel::kHints[kHintCount] = {518, 504, 526, 510, 516, 506, 522,
                                                 512, 502, 514, 520, 528, 508, 524};

namespace {
constexpr int32_t kMinWidth = 392;
constexpr int32_t kMaxWidth = 590;
constexpr int32_t kLayoutHeight = 465;
} // namespace

FramedPanel::FramedPanel() {
    SetAlignment(1, 1);
    plate.SetAlignment(1, 1);
    font = &OutlinedFont::Small();
}

void FramedPanel::SetValues(Sprite2D* left, Sprite2D* middle, Sprite2D* right) {
    leftPicture = left;
    middlePicture = middle;
    rightPicture = right;
}

// The ids must be set before Layout, which measures the texts they name.
void FramedPanel::ShowHint(int32_t n) {
    if (n < 0 || n >= kHintCount) n = 0;
    headingId = kHints[n];
    bodyId = headingId + 1;
    ShapeStandard();
    Layout();
}

// On false the output is left untouched; Layout then counts a body height of 0 and Draw shows the
// heading alone.
bool FramedPanel::BodyText(lstring* out) const {
    if (bodyId != kGlyphBody) {
        out->Assign(text::Get(uint32_t(bodyId)));
        return true;
    }
    if (g_Controllers[0] == nullptr) return false;
    text::Format(out, text::Get(uint32_t(bodyId)), MenuInput::ButtonCode(kGlyphButtons[0]),
                 MenuInput::ButtonCode(kGlyphButtons[1]));
    return true;
}

// The heading's width, held between 392 and 590, sets the width of everything; the body wraps into
// it. A heading 300 wide counts as 392, giving a text area of 382, a plate of 402 and a panel of
// 432.
void FramedPanel::Layout() {
    style = GSMenuGraphics::SmallTextStyle;
    // Changes this panel's copy, not the shared small text style.
    style.flags = 0;
    if (font == nullptr) return;
    font->UseStyle(&style);
    const lstring& heading = text::Get(uint32_t(headingId));
    const int32_t width = std::clamp(font->GetWidth(heading), kMinWidth, kMaxWidth);
    const Rect area{0, 0, width - 10, kLayoutHeight};
    TextSize body{0, 0}, head{0, 0};
    lstring bodyText(false);
    if (BodyText(&bodyText)) font->Measure(&body, bodyText, area);
    font->Measure(&head, heading, area);

    // With a heading 20 high and a body of 60, the panel becomes 120 high and the plate 110.
    SetSize(width + 40, head.height + 40 + body.height, true);
    plate.SetPosition(int32_t(x), int32_t(y), true);
    plate.SetDepth(depth + 2);
    plate.SetSize(width + 10, head.height + body.height + 30, true);
    plate.SetMaterials(GSMenuGraphics::LoadMaterial("BUTTONEDGE"), GSMenuGraphics::LoadMaterial("BUTTONMID"));
    plate.SetOpacity(0.3f, true);
    font->UseStyle(nullptr);
    // The outline fits the new size at once, before the owner's next update.
    BuildMesh();
}

void FramedPanel::Draw() {
    MenuFrame::Draw();
    plate.Draw();

    // The heading id is 0 until the first ShowHint; the frame, plate and pictures are drawn even
    // then.
    if (font != nullptr && headingId != 0) {
        Rect r = plate.GetClientRect();
        r.x += 5;
        // The 15 above and 15 below are the 30 that Layout added to the plate's height beyond the
        // texts.
        r.y += 15;
        r.w -= 10;
        r.h -= 30;
        font->UseStyle(&style);
        style.shadowColour = kOutlineColour;
        style.colour = kHeadingColour;
        TextSize head{0, 0};
        font->Draw(&head, text::Get(uint32_t(headingId)), r, depth + 4);
        lstring bodyText(false);
        if (BodyText(&bodyText)) {
            // The body starts where the heading ended, by the height the font reported while
            // drawing it.
            r.y += head.height;
            r.h -= head.height;
            style.colour = kBodyColour;
            TextSize body{0, 0};
            font->Draw(&body, bodyText, r, depth + 4);
        }
        font->UseStyle(nullptr);
    }

    const int32_t cx = int32_t(x), cy = int32_t(y), w = int32_t(width), h = int32_t(height);
    // In front of the plate at depth + 2 and the texts at depth + 4.
    const uint32_t front = depth + 8;
    if (picture != nullptr) {
        // The offset grows with the picture: one 90 high starts 70 above the panel's top edge.
        picture->DrawAt(cx - w / 2 - 40, cy - h / 2 + 2 * (-5 - picture->GetHeight() / 3), front);
    }
    // Counts as 0 without a middle picture, so the side pictures close up around the centre. With
    // a middle 100 wide and a left one of 60, the left starts at cx - 115 and the right at cx +
    // 55.
    const int32_t middleWidth = middlePicture ? middlePicture->GetWidth() : 0;
    if (middlePicture != nullptr) middlePicture->DrawAt(cx - middleWidth / 2, cy + h / 2 - 15, front);
    if (leftPicture != nullptr) {
        leftPicture->DrawAt(cx - middleWidth / 2 - leftPicture->GetWidth() - 5, cy + h / 2 - 30, front);
    }
    if (rightPicture != nullptr) rightPicture->DrawAt(cx + middleWidth / 2 + 5, cy + h / 2 - 30, front);
}
