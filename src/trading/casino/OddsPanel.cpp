// The odds panel: its rows, the highlight walk and the drawing.
#include "trading/casino/OddsPanel.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/Text.h"
#include "states/StateServices.h"
#include "trading/casino/CasinoUi.h"

#include <cstdio>

namespace {
// Lays out a pay table on a sliding panel and walks a highlight down its rows. Init fixes row
// rectangles relative to the panel and parks it above the screen; Slide sets the corner as its
// destination, and Update moves it and advances the walk. Draw adds the panel's current position
// to those rectangles, so text and highlight travel with the picture. Init must run before
// drawing, since it supplies the font, the images and the rows.
constexpr int32_t kFirstRowY = 30;
constexpr int32_t kColumnHeight = 88;
constexpr int32_t kColumnX[2] = {46, 374};
constexpr int32_t kRowWidth = 216;
constexpr int32_t kStarHeight = 96;
constexpr int32_t kStarTop = 38;
constexpr int32_t kStarLeftInset = 11;
constexpr int32_t kStarRightInset = 23;
constexpr int32_t kHighlightLeft = 7;
constexpr int32_t kHighlightDown = 5;
} // namespace

// The row count is held to 1 to kMaxRows, the size of m_Entries, and the column length to at least
// 1 because Init divides by it.
OddsPanel::OddsPanel(int32_t rows, uint32_t firstTextId, int32_t perColumn)
    : m_Rows(rows < 1 ? 1 : (rows > kMaxRows ? kMaxRows : rows)),
      m_FirstTextId(firstTextId),
      m_PerColumn(perColumn < 1 ? 1 : perColumn) {}

void OddsPanel::Init(Sprite2D* panel, Font* font, Sprite2D* highlight, const int32_t* values) {
    m_Font = font;
    m_Highlight = highlight;
    m_Values = values;
    const int32_t width = panel != nullptr ? panel->GetWidth() : 0;
    const int32_t height = panel != nullptr ? panel->GetHeight() : 0;
    SetCount(1);
    SetEntry(0, panel, 0, 0, 0, width, height);
    // Minus its own height puts the panel just above the top edge, ready for Slide.
    SetPosition(0, -height, true);
    SetDepth(kDepth);
    SetMoveSpeed(kMoveSpeed, MOVE_EASE);
    const int32_t rowHeight = kColumnHeight / m_PerColumn;
    for (int32_t r = 1; r < m_Rows; ++r) {
        const int32_t k = r - 1;
        // The mask keeps the index inside the two entries of kColumnX. With 3 rows per column, row
        // 5 has k = 4: second column, second line, y = 30 + 1 * 29 = 59.
        const int32_t column = (k / m_PerColumn) & 1;
        m_Entries[r].nameId = m_FirstTextId + uint32_t(k);
        m_Entries[r].value = values != nullptr ? values[r] : 0;
        m_Entries[r].rect.Set(kColumnX[column], kFirstRowY + (k % m_PerColumn) * rowHeight, kRowWidth, rowHeight);
    }
    Reset();
}

void OddsPanel::SetStars(PCMaterial* star) {
    if (star == nullptr) {
        return;
    }
    m_HasStars = true;
    for (MenuStarStrip& strip : m_Stars) {
        strip.SetMaterial(star);
        strip.Restart();
    }
}

void OddsPanel::SetTarget(int32_t row) {
    if (row >= 1 && row < m_Rows) {
        // Step 0 has no visible row, so row 1 lights up after the first interval and row 4 after
        // about 0.24 s.
        m_Step = 0;
        m_Target = row;
        m_StepTime = kStepTime;
        return;
    }
    Reset();
}

void OddsPanel::Reset() {
    m_Step = -1;
    m_Target = -1;
    m_StepTime = 0.0f;
}

void OddsPanel::Slide() {
    SetPosition(0, 0, false);
    SetDepth(kDepth);
}

void OddsPanel::Update() {
    // Moves at most one row per call, however long the frame was, and any time left over is
    // dropped.
    if (m_Target >= 0 && m_Step < m_Target) {
        m_StepTime -= States::GetStepTime();
        if (m_StepTime <= 0.0f) {
            ++m_Step;
            m_StepTime = kStepTime;
        }
    }
    // The panel moves first, so the stars are placed from its new rectangle and do not trail
    // behind it.
    MenuItemArray::Update();
    if (m_HasStars) {
        const Rect panel = GetClientRect();
        m_Stars[0].SetRect(panel.x + kStarLeftInset, panel.y + kStarTop, GetDepth() + 1, 8, kStarHeight, true);
        m_Stars[1].SetRect(panel.x + panel.w - kStarRightInset, panel.y + kStarTop, GetDepth() + 1, 8, kStarHeight,
                           true);
        for (MenuStarStrip& strip : m_Stars) {
            strip.Update();
        }
    }
}

void OddsPanel::Draw() {
    MenuItemArray::Draw();
    if (m_HasStars) {
        for (MenuStarStrip& strip : m_Stars) {
            strip.Draw();
        }
    }
    const Rect panel = GetClientRect();
    const uint32_t depth = GetDepth() + 2;
    for (int32_t r = 1; r < m_Rows; ++r) {
        // Works on a copy; adding the offset to the stored rectangle would shift the row further
        // with each frame.
        Rect box = m_Entries[r].rect;
        box.x += panel.x;
        box.y += panel.y;
        CasinoUi::DrawText(m_Font, text::Get(m_Entries[r].nameId), box, depth, CasinoUi::kGold, 1.0f,
                           TextStyle::ALIGN_MIDDLE);
        if (m_Entries[r].value == 0) {
            CasinoUi::DrawText(m_Font, text::Get(kZeroValueText), box, depth, CasinoUi::kGold, 1.0f,
                               TextStyle::ALIGN_RIGHT | TextStyle::ALIGN_MIDDLE);
        } else {
            // The longest 32-bit value with its suffix takes 13 characters, so 16 bytes are
            // enough.
            char value[16];
            std::snprintf(value, sizeof value, "%d-1", m_Entries[r].value);
            CasinoUi::DrawText(m_Font, value, box, depth, CasinoUi::kGold, 1.0f,
                               TextStyle::ALIGN_RIGHT | TextStyle::ALIGN_MIDDLE);
        }
    }
    // Steps -1 (cleared) and 0 (walk not yet begun) show nothing. The highlight's depth is one
    // less than that of the text.
    if (m_Highlight != nullptr && m_Step >= 1 && m_Step < m_Rows) {
        const Rect& row = m_Entries[m_Step].rect;
        m_Highlight->DrawAt(panel.x + row.x - kHighlightLeft, panel.y + row.y + kHighlightDown, depth - 1);
    }
}
