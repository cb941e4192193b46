// The stats box's reveal and drawing, and the character-select panel's content
// sequence, layout and drawing.

#include "states/widgets/MenuStripPanel.h"

#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/LString.h"
#include "core/Text.h"
#include "scene/PCMaterial.h"
#include "states/menu/GSMenuGraphics.h"

#include <algorithm>

namespace {
// A row needs 8 steps to appear: 7 x 32 = 224, and the eighth passes 255 and is held there.
constexpr int32_t kRevealStep = 32;
constexpr float kPlateTolerance = 0.01f;

// Replaces the top byte and keeps the colour: 0x00E7E1BB with alpha 255 becomes 0xFFE7E1BB. The
// clamp lets callers pass values below 0, as the hiding rows do.
void SetAlphaByte(TextStyle* style, int32_t alpha) {
    style->colour = (style->colour & 0x00FFFFFFu) | (uint32_t(std::clamp(alpha, 0, 255)) << 24);
}
} // namespace

// ---- StatsBox ----

StatsBox::StatsBox() {
    labelStyle.scale = 1.0f;
    labelStyle.flags = 0;
    labelStyle.colour = 0x00E7E1BBu;
    valueStyle.fixedPitch = 0;
    valueStyle.spacing = 1;
    valueStyle.lineSpacing = -6;
    valueStyle.scale = 1.0f;
    valueStyle.flags = 0;
    valueStyle.colour = 0x00F8E778u;
}

// The box keeps the pointers and reads the strings at each draw, so they must stay alive while
// set. A null leaves that row with its label alone.
void StatsBox::SetValues(const lstring* v1, const lstring* v2, const lstring* v3, const lstring* v4) {
    values[0] = v1;
    values[1] = v2;
    values[2] = v3;
    values[3] = v4;
}

// The state doubles as the number of the row fading in, counted from 1, so state 1 works on
// rowAlpha[0].
void StatsBox::StartReveal() {
    std::fill(std::begin(rowAlpha), std::end(rowAlpha), 0);
    revealState = 1;
}

void StatsBox::ShowAll() {
    std::fill(std::begin(rowAlpha), std::end(rowAlpha), 255);
    revealState = IDLE;
}

// The alphas are left alone, so a reveal cut short fades out from where it stood.
void StatsBox::StartHide() { revealState = HIDING; }

void StatsBox::HideAll() {
    std::fill(std::begin(rowAlpha), std::end(rowAlpha), 0);
    revealState = IDLE;
}

// Rows appear one after another but vanish together. While hiding, a row may fall below 0, as 255
// does after 8 steps at -1, and rows that were still dark go further down. Draw clamps these
// values, and the next reveal resets them to 0.
void StatsBox::Update() {
    if (revealState >= 1 && revealState <= kRows) {
        int32_t& alpha = rowAlpha[revealState - 1];
        alpha += kRevealStep;
        if (alpha > 255) {
            alpha = 255;
            revealState = revealState == kRows ? IDLE : revealState + 1;
        }
    } else if (revealState == HIDING) {
        bool anyLeft = false;
        for (int32_t& alpha : rowAlpha) {
            alpha -= kRevealStep;
            anyLeft = anyLeft || alpha > 0;
        }
        if (!anyLeft) revealState = IDLE;
    }
}

void StatsBox::Draw() {
    if (labelFont == nullptr || valueFont == nullptr) return;
    const Rect client = GetClientRect();
    // Rebuilt at each draw, because the loop uses its y as the running line position. The text
    // gets 9 pixels of margin on both sides: a client width of 240 leaves 222.
    layoutRect.Set(client.x + 9, client.y + 3, client.w - 18, client.h - 3);
    labelFont->UseStyle(&labelStyle);
    valueFont->UseStyle(&valueStyle);
    for (int32_t row = 0; row < kRows; ++row) {
        SetAlphaByte(&labelStyle, rowAlpha[row]);
        SetAlphaByte(&valueStyle, rowAlpha[row]);
        TextSize label{0, 0}, value{0, 0};
        labelFont->Draw(&label, text::Get(kLabelTexts[row]), layoutRect, depth);
        if (row < 2) {
            // The value on the label's line, 2 pixels after it.
            if (values[row] != nullptr) {
                Rect beside = layoutRect;
                beside.x += label.width + 2;
                beside.w -= label.width + 2;
                valueFont->Draw(&value, *values[row], beside, depth);
            }
            // The taller of the two texts sets the step, less 6 pixels to tighten the lines:
            // heights 20 and 18 move down by 14. Without a value its height is 0 and the label
            // decides.
            layoutRect.y += std::max(label.height, value.height) - 6;
        } else {
            // The value under its label.
            layoutRect.y += label.height - 6;
            if (values[row] != nullptr) {
                valueFont->Draw(&value, *values[row], layoutRect, depth);
                layoutRect.y += value.height - 6;
            }
        }
    }
    // Takes the box's styles off both fonts again, matching the two calls before the loop.
    labelFont->UseStyle(nullptr);
    valueFont->UseStyle(nullptr);
}

// ---- MenuStripPanel ----

MenuStripPanel::MenuStripPanel() {
    SetOptions(0, 0, 0, 0, 0);
    titleStyle.scale = 1.0f;
    titleStyle.flags = TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE;
    titleStyle.colour = 0x00EED73Bu;
}

// The base strip opens first, and its flags and layout are then adjusted for the panel. Both
// plates are set to height 0 at once so that StartOpen can grow them from nothing. Setting the
// title colour again returns its alpha to 0, so a reopened panel fades its heading in afresh.
uint32_t MenuStripPanel::Open(const char* ownerName, uint32_t argument) {
    const uint32_t opened = MenuStrip::Open(ownerName, argument);
    SetStripFlags(GetStripFlags() & ~(FLAG_POINTER | FLAG_CASCADE));
    SetAutoLayout(false);
    SetWidth(25, true);
    SetSlideOffset(300);
    titleTopOffset = 47;
    titleBottomOffset = 64;
    SetTitleScale(0.65f);
    SetHeight(320, true);
    SetAlpha(0, true);
    GUIElement::Update();

    titlePlate.SetAlignment(1, 3);
    bodyPlate.SetAlignment(1, 3);
    titlePlate.SetWidth(255, true);
    bodyPlate.SetWidth(250, true);
    titlePlate.SetHeight(0, true);
    bodyPlate.SetHeight(0, true);

    titleStyle.flags = TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE;
    titleStyle.scale = 1.0f;
    titleStyle.colour = 0x00EED73Bu;
    return opened;
}

// The cast also gives null for a null archive, which returns silently; one that is given but
// unusable logs a warning. In both cases no look is set, not even the shared title plate, arrows
// and title font. The body plate and the stats fonts come from the given archive.
void MenuStripPanel::SetupLook(Archive* archive) {
    auto* pc = dynamic_cast<ArchivePC*>(archive);
    if (pc == nullptr || !pc->IsLoaded()) {
        if (archive != nullptr) DebugPrint("WARNING: MenuStripPanel: %s is not loaded; no look\n", archive->GetFileName());
        return;
    }
    titlePlate.SetMaterials(GSMenuGraphics::LoadMaterial("BUTTONEDGE"), GSMenuGraphics::LoadMaterial("BUTTONMID"));
    bodyPlate.SetMaterials(static_cast<PCMaterial*>(pc->GetMaterial("BODYBACKEDGE")),
                           static_cast<PCMaterial*>(pc->GetMaterial("BODYBACKMID")));
    arrows[0].Init(MenuScrollArrows::MODE_PLAIN);
    arrows[1].Init(MenuScrollArrows::MODE_MIRRORED);
    titleFont = GSMenuGraphics::BigFont;
    stats.SetFonts(static_cast<Font*>(pc->GetFont("bodySectionFont")),
                   static_cast<Font*>(pc->GetFont("bodyContentFont")));
}

// The fade has no counter of its own: its progress is kept in the title style's alpha byte.
void MenuStripPanel::SetHeadingAlpha(int32_t alpha) { SetAlphaByte(&titleStyle, alpha); }

bool MenuStripPanel::PlatesAtTarget() const {
    return titlePlate.IsAtTargetSize(kPlateTolerance) && bodyPlate.IsAtTargetSize(kPlateTolerance);
}

void MenuStripPanel::ShrinkPlates() {
    titlePlate.SetHeight(0, false);
    bodyPlate.SetHeight(0, false);
}

void MenuStripPanel::StartOpen() {
    contentState = PLATES_GROWING;
    titlePlate.SetHeight(35, false);
    bodyPlate.SetHeight(200, false);
    titlePlate.SetResizeSpeed(245.0f, MOVE_CONSTANT);
    bodyPlate.SetResizeSpeed(1085.0f, MOVE_CONSTANT);
}

// Moves the opening on by at most one stage per call: plates, heading, then stats and arrows. It
// only checks whether a stage is done; the movement itself happens in Arrange, so both must keep
// being called.
void MenuStripPanel::UpdateOpening() {
    switch (contentState) {
    case PLATES_GROWING:
        if (PlatesAtTarget()) contentState = HEADING_IN;
        break;
    case HEADING_IN:
        if (GetHeadingAlpha() >= 255) {
            stats.StartReveal();
            contentState = REVEALING;
            arrows[0].Show();
            arrows[1].Show();
        }
        break;
    case REVEALING:
        // The panel counts as open when both arrows have popped in; the stats rows aren't asked.
        if (arrows[0].IsShown() && arrows[1].IsShown()) contentState = OPEN;
        break;
    default: break;
    }
}

// Joins the closing sequence at the point matching how far the opening got. Growing plates turn
// round directly, since the heading isn't visible yet, and a heading still fading in fades out
// from its current alpha. A second call while closing changes nothing.
void MenuStripPanel::StartClose() {
    switch (contentState) {
    case CLOSED_AT_START: contentState = CLOSED; break;
    case PLATES_GROWING:
        ShrinkPlates();
        contentState = PLATES_SHRINKING;
        break;
    case HEADING_IN: contentState = HEADING_OUT; break;
    case REVEALING:
    case OPEN:
        stats.StartHide();
        contentState = HIDING;
        arrows[0].Hide();
        arrows[1].Hide();
        break;
    default: break; // closing already
    }
}

// Undoes the opening in reverse: stats and arrows, heading, plates, then CLOSED. HIDING is entered
// by StartClose together with the arrows' Hide, which is what makes IsHidden meaningful here.
void MenuStripPanel::UpdateClosing() {
    switch (contentState) {
    case HIDING:
        if (arrows[0].IsHidden() && arrows[1].IsHidden()) contentState = HEADING_OUT;
        break;
    case PLATES_SHRINKING:
        if (PlatesAtTarget()) contentState = CLOSED;
        break;
    case HEADING_OUT:
        if (GetHeadingAlpha() <= 0) {
            ShrinkPlates();
            contentState = PLATES_SHRINKING;
        }
        break;
    default: break;
    }
}

// Runs the animations that the opening and closing checks wait for. The heading alpha stops
// exactly at 255 or 0, the values those checks test, and moves only in its two heading states.
void MenuStripPanel::Arrange() {
    if (!Runs()) return;
    MenuStrip::Arrange();
    if (contentState == HEADING_IN) SetHeadingAlpha(std::min(GetHeadingAlpha() + kHeadingFadeStep, 255));
    if (contentState == HEADING_OUT) SetHeadingAlpha(std::max(GetHeadingAlpha() - kHeadingFadeStep, 0));
    arrows[0].Update();
    arrows[1].Update();
    titlePlate.Update();
    bodyPlate.Update();
    stats.Update();
}

// The parts are placed anew at each draw, so they follow the strip. The order matters: the body
// plate takes its x and depth from the title plate, and the stats box copies from the body plate
// before getting its own width. With strip depth 10, the plates are at 12 and the heading and
// stats at 14.
void MenuStripPanel::Draw() {
    MenuStrip::Draw();
    const Rect r = GetClientRect();
    titlePlate.SetPosition(r.x + 155, r.y + 8, true);
    titlePlate.SetDepth(depth + 2);
    bodyPlate.SetPosition(int32_t(titlePlate.GetX()), r.y + 50, true);
    bodyPlate.SetDepth(titlePlate.GetDepth());
    stats.CopyFrom(bodyPlate, true, true, false);
    stats.SetWidth(240, true);
    stats.SetDepth(bodyPlate.GetDepth() + 2);

    titlePlate.Draw();
    if (titleFont != nullptr) {
        titleFont->UseStyle(&titleStyle);
        TextSize size{0, 0};
        titleFont->Draw(&size, text::Get(kHeadingText), titlePlate.GetClientRect(), titlePlate.GetDepth() + 2);
        titleFont->UseStyle(nullptr);
    }
    // Without the screen's archive the body has no look: nothing is drawn for it.
    if (bodyPlate.GetEdgeMaterial() != nullptr && bodyPlate.GetMiddleMaterial() != nullptr) bodyPlate.Draw();
    stats.Draw();

    // The pair stands 70 pixels in from either side and 30 above the bottom, so a strip 300 wide
    // has them at 70 and 230.
    arrows[0].Place(r.x + 70, r.y + r.h - 30, depth + 2, true);
    arrows[1].Place(r.x + r.w - 70, r.y + r.h - 30, depth + 2, true);
    arrows[0].Draw();
    arrows[1].Draw();
}
