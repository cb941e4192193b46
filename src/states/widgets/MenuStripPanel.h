#pragma once
// The character-select screen's driver panel and its box of driver facts.
//
// StatsBox: four labelled lines (labels: texts 1608, 141 to 143), revealed one after another
// by 32 of alpha per update (8 updates a row, 32 for all four) and hidden together.
// Rows 1 and 2 put the value beside its label, rows 3 and 4 under it.
//
// MenuStripPanel: a MenuStrip with no item column, pointer or cascade, whose opening and
// closing are extended by its own content: a title plate with the heading (text 144), a
// body plate holding the stats box, and a left and a right choice arrow at the bottom.
// Content states:
//   0 closed, 1 plates growing, 2 heading fading in, 3 stats revealing and arrows
//   popping in, 4 open; 5 arrows shrinking and stats hiding, 6 plates shrinking,
//   7 heading fading out, 8 closed.
// Opening runs 1 -> 2 -> 3 -> 4 once the strip itself has opened; closing from 4 runs
// 5 -> 7 -> 6 -> 8 before the strip itself closes.
//
// The body plate's materials and the stats box's fonts come from the screen's archive
// (SetupLook); without a loaded archive they stay unset and nothing of them is drawn.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"
#include "states/gui/GUIElement.h"
#include "states/menu/MenuPanel.h"
#include "states/menu/MenuQuad.h"
#include "states/widgets/MenuStarStrip.h"

#include <cstdint>

class Archive;
class lstring;

class StatsBox : public GUIElement {
public:
    enum RevealState : int32_t { IDLE = 0, HIDING = 5 };
    // The row labels: the first row's (the driver's trait) is a text of its own, since
    // text 140 names the look-around prompt; then 141 to 143.
    static constexpr uint32_t kLabelTexts[4] = {1608, 141, 142, 143};
    static constexpr int32_t kRows = 4;

    StatsBox();
    // One reveal or hide step (the element itself does not move).
    void Update() override;
    void Draw() override;

    void SetFonts(TextPrinter* label, TextPrinter* value) {
        labelFont = label;
        valueFont = value;
    }
    // The rows' value texts; not owned (null: no value).
    void SetValues(const lstring* v1, const lstring* v2, const lstring* v3, const lstring* v4);
    // All rows transparent, revealing from row 1.
    void StartReveal();
    void ShowAll();
    void StartHide();
    void HideAll();

    int32_t GetRevealState() const { return revealState; }
    int32_t GetRowAlpha(int32_t row) const { return rowAlpha[row]; }
    TextPrinter* GetLabelFont() const { return labelFont; }
    TextPrinter* GetValueFont() const { return valueFont; }
    TextStyle& LabelStyle() { return labelStyle; }
    TextStyle& ValueStyle() { return valueStyle; }

private:
    int32_t revealState = IDLE;
    TextPrinter* labelFont = nullptr;
    TextPrinter* valueFont = nullptr;
    TextStyle labelStyle;
    TextStyle valueStyle;
    const lstring* values[kRows] = {};
    int32_t rowAlpha[kRows] = {};
    Rect layoutRect;
};

class MenuStripPanel : public MenuStrip {
public:
    enum ContentState : int32_t {
        CLOSED_AT_START = 0,
        PLATES_GROWING = 1,
        HEADING_IN = 2,
        REVEALING = 3,
        OPEN = 4,
        HIDING = 5,
        PLATES_SHRINKING = 6,
        HEADING_OUT = 7,
        CLOSED = 8,
    };
    static constexpr uint32_t kHeadingText = 144;
    static constexpr int32_t kHeadingFadeStep = 52;

    MenuStripPanel();
    ~MenuStripPanel() override = default;

    void Draw() override;
    // The strip's opening, then the panel's shape: 25 wide growing to 300, 320 high,
    // transparent, no pointer and no item cascade.
    uint32_t Open(const char* ownerName, uint32_t argument) override;
    // The strip's step, the heading's fade and the parts' updates.
    void Arrange() override;
    void OnOpened() override { StartOpen(); }
    void OnClosing() override { StartClose(); }
    void UpdateOpening() override;
    void UpdateClosing() override;
    bool IsOpeningDone() override { return contentState == OPEN; }
    bool IsClosingDone() override { return contentState == CLOSED; }

    void StartOpen();
    void StartClose();
    // Materials and fonts from the screen's archive (nothing without a loaded one).
    void SetupLook(Archive* archive);

    int32_t GetContentState() const { return contentState; }
    int32_t GetHeadingAlpha() const { return int32_t(titleStyle.colour >> 24); }
    MenuQuad& TitlePlate() { return titlePlate; }
    MenuQuad& BodyPlate() { return bodyPlate; }
    MenuScrollArrows& Arrow(int32_t i) { return arrows[i & 1]; }
    StatsBox& Stats() { return stats; }
    TextPrinter* GetTitleFont() const { return titleFont; }
    void SetTitleFont(TextPrinter* font) { titleFont = font; }

private:
    void SetHeadingAlpha(int32_t alpha);
    bool PlatesAtTarget() const;
    void ShrinkPlates();

    MenuQuad titlePlate;
    MenuQuad bodyPlate;
    MenuScrollArrows arrows[2];
    StatsBox stats;
    int32_t contentState = CLOSED_AT_START;
    TextPrinter* titleFont = nullptr;
    TextStyle titleStyle;
};
