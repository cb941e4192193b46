#pragma once
// Scrolling text boxes: a long text drawn inside a menu button over several lines,
// clipped to it, which the player scrolls line by line with up and down (buttons 24
// and 25, read straight from the first controller, with a repeat every 0.4 s while
// held). The box never takes the focus or presses (its item is disabled). Scrolling is
// smooth: after a press the offset eases toward the new first line by a tenth of the
// distance per update; while a button is held it moves at 40 pixels per second.
//
// MenuValueButton is the box; MenuArrowValueButton adds two small arrows above and
// below it (MenuScrollArrowPair, two MenuPopArrow pictures of "SLIDERARROW") that pop in
// while there is more text in their direction and shrink away when there is none. Once
// told to disappear, its arrows stay hidden for good (the box itself stays).
//
// The text is the button's label, drawn with the small outlined-text drawer in the
// small-text style; it must outlive the button, as with every menu button.

#include "states/menu/MenuButton.h"
#include "states/widgets/MenuImage.h"

#include <cstdint>

class TextPrinter;

// One arrow that pops in to full size in 0.2 s when shown and shrinks to nothing in
// 0.2 s when hidden, from whatever size it had.
class MenuPopArrow : public MenuAnimImage {
public:
    MenuPopArrow() = default;
    // Nothing when unchanged.
    void SetShown(bool show);
    bool IsShownFlag() const { return shown; }

private:
    bool shown = false;
};

// The up and down arrows of a text box, centred above and below its client rectangle
// at `spacing` pixels from it; the up arrow points up (drawn at 90 degrees), the down
// arrow down (-90).
class MenuScrollArrowPair : public GUIElement {
public:
    // Both arrows take "SLIDERARROW", sized to it.
    MenuScrollArrowPair();
    // Both arrows' animation only.
    void Update() override;
    void Draw() override;
    // Places the arrows from the client rectangle, at the pair's depth.
    void OnMove(bool atOnce) override;

    void SetArrowsShown(bool up, bool down);
    void SetSpacing(int32_t n) { spacing = n; }
    int32_t GetSpacing() const { return spacing; }
    MenuPopArrow& Up() { return upArrow; }
    MenuPopArrow& Down() { return downArrow; }

private:
    MenuPopArrow upArrow;
    MenuPopArrow downArrow;
    int32_t spacing = 0;
};

class MenuValueButton : public MenuButton {
public:
    static constexpr float kRepeatSeconds = 0.4f;
    static constexpr float kHeldSpeed = 40.0f; // pixels per second

    // label: a 16-bit text that outlives the button (null for none); visibleLines: the
    // lines the box shows at once.
    MenuValueButton(const char16_t* label, int32_t visibleLines);

    // The button's update, the text laid out, the input and the smooth scrolling.
    void Update() override;
    // The clipped text, then the background.
    void Draw() override;
    // The item list's pass alone.
    void Arrange() override { MenuItemList::Arrange(); }
    // fixedWidth wide; 64 high, or with a text font visibleLines lines + 10.
    void GetPreferredSize(int32_t* width, int32_t* height) const override;

    bool CanScrollUp() const { return firstLine > 0; }
    bool CanScrollDown() const { return firstLine + visibleLines < lineCount; }

    // The printer the text is laid out and drawn with (not owned; null for none).
    void SetTextFont(TextPrinter* printer) { textFont = printer; }
    TextPrinter* GetTextFont() const { return textFont; }
    int32_t GetFirstLine() const { return firstLine; }
    int32_t GetLineCount() const { return lineCount; }
    int32_t GetVisibleLines() const { return visibleLines; }
    float GetScrollPos() const { return scrollPos; }
    float GetRepeatTimer() const { return repeatTimer; }
    const Rect& GetTextBox() const { return textBox; }
    // The pixel offset of a first visible line: where that line starts below line 0.
    int32_t LineOffset(int32_t line) const;

    uint32_t textColour = 0xFFFFFFFFu;
    int32_t fixedWidth = 64;

protected:
    float scrollPos = 0.0f;
    float repeatTimer = 0.0f;
    int32_t firstLine = 0;
    int32_t lineCount = 0;
    int32_t visibleLines = 0;
    Rect textBox{};
    int32_t textWidth = 0, textHeight = 0;
    TextPrinter* textFont = nullptr;
};

class MenuArrowValueButton : public MenuValueButton {
public:
    MenuArrowValueButton(const char16_t* label, int32_t visibleLines) : MenuValueButton(label, visibleLines) {}

    // The box's update, then the arrows follow it and show where there is more text.
    void Update() override;
    void Draw() override;
    // Hides the arrows for good; the box itself does not disappear.
    bool Disappear() override;

    MenuScrollArrowPair& Arrows() { return arrows; }
    bool AreArrowsHidden() const { return hideArrows; }

private:
    MenuScrollArrowPair arrows;
    bool hideArrows = false;
};
