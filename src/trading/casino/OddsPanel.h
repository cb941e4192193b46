#pragma once
// The odds panel of Red Dog and Poker: the game's pay table on a panel picture that
// slides down from above the screen into the top-left corner, with a highlight that
// walks down the rows, one row every 0.06 s, to the row that was won.
//
// Row r (1 to rows - 1) shows the name text firstTextId + r - 1 and its value as
// "<value>-1" (text 221 for a value of 0); row 0 shows nothing. Rows run down in
// columns of perColumn rows, 88 / perColumn pixels high from y 30, the first column at
// x 46 and the second at x 374, each 216 wide.

#include "states/widgets/MenuItemArray.h"
#include "states/widgets/MenuStarStrip.h"

#include <cstdint>

class Font;
class PCMaterial;
class Sprite2D;

class OddsPanel : public MenuItemArray {
public:
    static constexpr int32_t kMaxRows = 10;
    static constexpr float kStepTime = 0.06f;
    static constexpr uint32_t kDepth = 65371;
    static constexpr float kMoveSpeed = 0.2f;
    static constexpr uint32_t kZeroValueText = 221;

    struct Row {
        uint32_t nameId = 0;
        int32_t value = 0;
        Rect rect;
    };

    // rows (including row 0), the text id of row 1's name and the rows per column.
    OddsPanel(int32_t rows = kMaxRows, uint32_t firstTextId = 0, int32_t perColumn = 5);

    // The panel picture as the one entry, placed above the screen, and the rows laid
    // out from the pay table (`values` has `rows` entries and is the game's).
    void Init(Sprite2D* panel, Font* font, Sprite2D* highlight, const int32_t* values);
    // The element's own set-up stays callable beside this one.
    using MenuItemArray::Init;
    // The star strips, when the shared menu graphics have a star.
    void SetStars(PCMaterial* star);
    // For 1 <= row < rows the highlight walks from row 0 to the row; any other row
    // clears it.
    void SetTarget(int32_t row);
    void Reset();
    // Heads for the top-left corner (0, 0).
    void Slide();
    // The walk's step, then the element's movement and the stars.
    void Update() override;
    void Draw() override;
    void SetHighlightImage(Sprite2D* image) { m_Highlight = image; }

    int32_t GetStep() const { return m_Step; }
    int32_t GetTarget() const { return m_Target; }
    int32_t GetRows() const { return m_Rows; }
    const Row& GetRow(int32_t row) const { return m_Entries[row < 0 ? 0 : (row >= kMaxRows ? kMaxRows - 1 : row)]; }
    Sprite2D* GetHighlightImage() const { return m_Highlight; }

private:
    Font* m_Font = nullptr;
    Sprite2D* m_Highlight = nullptr;
    const int32_t* m_Values = nullptr;
    int32_t m_Rows;
    uint32_t m_FirstTextId;
    int32_t m_PerColumn;
    Row m_Entries[kMaxRows];
    MenuStarStrip m_Stars[2];
    bool m_HasStars = false;
    int32_t m_Step = -1;
    int32_t m_Target = -1;
    float m_StepTime = 0.0f;
};
