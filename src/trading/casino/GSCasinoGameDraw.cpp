// The card games' shared drawing: the table, the hint, the help page with its scrolling
// text and arrows, the cash readout and the amounts the games show.
#include "trading/casino/GSCasinoGameState.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/Text.h"
#include "states/menu/GSMenuGraphics.h"
#include "trading/casino/CardRow.h"
#include "trading/casino/CasinoUi.h"

#include <cstdio>

namespace {
// Draws what the card games have in common, with depth rather than call order deciding what covers
// what. Draw puts down the table, then the help page or only its hint, the cash, the registered
// rows and last the game's own picture through DrawGame. DrawHelp also measures the help text, and
// UpdateHelp takes its scroll limit from that height.
constexpr int32_t kPromptBarButton = 71;
constexpr int32_t kHelpTextX = 80;
constexpr int32_t kHelpTextTop = 55;
constexpr int32_t kHelpTextWidth = 480;
constexpr int32_t kHelpTextHeight = 270;
} // namespace

void GSCasinoGameState::DrawHint(int32_t x, int32_t y, bool fromRight) {
    const lstring hint(text::Get(kHintText), int32_t(CasinoUi::ButtonGlyph(kPromptBarButton)),
                       text::Get(kControlsText));
    // Beside the table the hint ends at its point, so that it stays on the screen.
    Rect box;
    // The box is 240 wide on either side of the point: Draw's x of 575 with fromRight gives 335 to
    // 575, its x of 25 without it gives 25 to 265.
    box.Set(fromRight ? x - 240 : x, y, 240, 20);
    CasinoUi::DrawText(m_PanelFont, hint, box, kHelpFrameDepth + 2, CasinoUi::kWhite, 1.0f,
                       fromRight ? uint8_t(TextStyle::ALIGN_RIGHT) : uint8_t(0));
}

void GSCasinoGameState::DrawHelp() {
    const int32_t places[4][2] = {{70, 0}, {70, 430}, {0, 0}, {570, 0}};
    for (int32_t i = 0; i < 4; ++i) {
        if (m_HelpFrame[i] != nullptr) {
            m_HelpFrame[i]->DrawAt(places[i][0], places[i][1], kHelpFrameDepth);
        }
    }
    if (m_Banner != nullptr) {
        m_Banner->DrawAt(320 - m_Banner->GetWidth() / 2, 468 - m_Banner->GetHeight(), kBannerDepth);
    }
    GrDrawFilledRect(0, 0, int32_t(kHelpShadeDepth), 640, 480, 0xFF000000u);
    // Drawing runs every frame, so the flag keeps the sound from starting again with each one.
    if (!m_HelpSoundPlayed) {
        m_HelpSoundPlayed = 1;
        Play(SAMPLE_WIN);
    }
    Font* font = GSMenuGraphics::SmallInnerFont;
    if (font != nullptr) {
        Rect clip;
        clip.Set(25, 5, 590, 465);
        // Scrolled text moves out of its box, so it is cut to x 25 to 615 and y 5 to 470. The clip
        // is shared by all fonts and must be cleared again below, or later text would be cut as
        // well.
        Font::SetClipRect(&clip);
        Rect box;
        box.Set(kHelpTextX, kHelpTextTop + m_HelpOffset, kHelpTextWidth, kHelpTextHeight);
        TextSize size{0, 0};
        CasinoUi::DrawText(font, text::Get(m_HelpTextId), box, kHelpFrameDepth - 1, CasinoUi::kWhite, 1.0f, 0, &size);
        m_HelpTextHeight = size.height;
        Font::SetClipRect(nullptr);
    }
    if (m_UpArrow.GetAlpha() > 0.0f) {
        m_UpArrow.Draw();
    }
    if (m_DownArrow.GetAlpha() > 0.0f) {
        m_DownArrow.Draw();
    }
}

void GSCasinoGameState::Draw() {
    if (m_Background != nullptr) {
        m_Background->DrawSized(0, 0, kBackgroundDepth, 640, 480, CasinoUi::kWhite);
    }
    if (m_HelpShown) {
        DrawHelp();
        DrawHint(25, 470, false);
    } else {
        DrawHint(575, 335, true);
    }
    char cash[16];
    std::snprintf(cash, sizeof cash, "%d", GetCash());
    Rect box;
    box.Set(76, 360, 110, 30);
    CasinoUi::DrawText(m_DigitFont, cash, box, kCashDepth, CasinoUi::kWhite, 1.0f,
                       TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE);
    for (int32_t i = 0; i < m_RowCount; ++i) {
        m_Rows[i]->Draw();
    }
    DrawGame();
}

void GSCasinoGameState::DrawAmount(int32_t amount, int32_t x, int32_t y, float scale, bool centred) const {
    char text[16];
    std::snprintf(text, sizeof text, "$%d", amount);
    Rect box;
    if (centred) {
        // Centred, the point is the middle of the box: (320, 200) gives x 220 to 420 and y 180 to
        // 220. Otherwise the point is the top left corner.
        box.Set(x - 100, y - 20, 200, 40);
    } else {
        box.Set(x, y, 200, 40);
    }
    CasinoUi::DrawText(m_PanelFont, text, box, kCashDepth + 20, CasinoUi::kGold, scale,
                       centred ? uint8_t(TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE) : uint8_t(0));
}
