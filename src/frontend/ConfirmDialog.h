#pragma once
// The question box's description and window.
//
// ConfirmDialogDesc says what the box shows: a title and a body text (either may be
// missing), their fonts and styles, and the warning icon. Its constructor fills the
// house look (the title in a warm yellow at 0.9 scale, the body in the small menu text,
// both at their fonts' own letter advances, "WARNINGICON" from the shared menu
// graphics); an asker then sets the two texts.
//
// ConfirmDialogWindow is the framed panel that shows a description with up to three
// answer buttons. Each layout pass sizes it to its content: the title, the body (cut
// at a visible height limit), and the buttons either side by side along the bottom,
// from the right, or stacked when one row does not fit. A body taller than its visible
// area is cut to it and can be scrolled (the asker sets how far); a pulsing
// "SLIDERARROW" below it says there is more below.
//
// The texts are not owned: they live in the text tables (or with the asker) while the
// box is up.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"
#include "states/menu/MenuPanel.h"
#include "states/widgets/MenuStarStrip.h"

#include <cstdint>

class PCMaterial;
class lstring;

struct ConfirmDialogDesc {
    static constexpr float kTitleScale = 0.9f;
    static constexpr uint32_t kTitleColour = 0xFFC8C864u;
    // The house title spacing, kept in the description; the title style does not take it
    // (it would run the title's letters together).
    static constexpr int32_t kTitleSpacing = -4;

    // The house defaults (fonts and the icon from the shared menu graphics, which may
    // still be null before the front end has loaded them).
    ConfirmDialogDesc();

    const lstring* title = nullptr;
    TextPrinter* titleFont = nullptr;
    TextStyle titleStyle;
    int32_t titleSpacing = kTitleSpacing;
    float titleScale = kTitleScale;
    uint32_t titleColour = kTitleColour;
    const lstring* body = nullptr;
    TextPrinter* bodyFont = nullptr;
    TextStyle bodyStyle;
    PCMaterial* icon = nullptr;
};

class ConfirmDialogWindow : public MenuPanel {
public:
    static constexpr int32_t kCentreX = 320;
    static constexpr int32_t kCentreY = 237;
    static constexpr int32_t kWidth = 380;
    static constexpr uint32_t kDepth = 65403;
    static constexpr int32_t kDefaultBodyLimit = 1000;
    // The plate under the title and body texts (ARGB) and its margin round them.
    static constexpr uint32_t kTextPlateColour = 0xB4182028u;
    static constexpr int32_t kPlateMargin = 4;
    // The content area is this much narrower than the client area, and this high.
    static constexpr int32_t kContentInset = 56;
    static constexpr int32_t kContentHeight = 480;
    // The vertical room of the window beside its title, body and button rows.
    static constexpr int32_t kPadding = 25;

    ConfirmDialogWindow();
    ~ConfirmDialogWindow() override = default;

    // The panel's opening, then the window's own frame colour and the star strip filling.
    uint32_t Open(const char* ownerName, uint32_t argument) override;
    // The panel's update (its buttons take the focus group), the arrow's pulse and the
    // star strip; a requested initial focus is given once its button has joined.
    void Update() override;
    // The layout, then the panel's pass.
    void Arrange() override;
    // Centres the new button and lays the window out again.
    void OnItemAdded(MenuItemList* item) override;
    // Nothing below an opacity of 0.1: the frame and stars, the title, the clipped body
    // with its arrow, the icon. The buttons are drawn with the items.
    void Draw() override;

    // Sizes the window to its content and places the buttons.
    void Layout();

    void SetDesc(const ConfirmDialogDesc& newDesc) { desc = newDesc; }
    const ConfirmDialogDesc& GetDesc() const { return desc; }
    ConfirmDialogDesc& Desc() { return desc; }
    void SetBodyLimit(int32_t limit) { bodyLimit = limit < 0 ? 0 : limit; }
    int32_t GetBodyLimit() const { return bodyLimit; }
    // The item gets the focus as soon as its control is in the window's focus group.
    void SetInitialFocus(MenuItem* item) { initialFocus = item; }

    // The results of the last layout.
    const Rect& GetContentRect() const { return content; }
    const Rect& GetTitleRect() const { return titleRect; }
    const Rect& GetBodyRect() const { return bodyRect; }
    int32_t GetTitleHeight() const { return titleHeight; }
    int32_t GetBodyHeight() const { return bodyHeight; }
    int32_t GetVisibleBodyHeight() const { return visibleBodyHeight; }
    int32_t GetButtonRowsHeight() const { return buttonRowsHeight; }
    bool ButtonsInOneRow() const { return oneRow; }
    // How far the body can scroll: the part of it below the visible area.
    int32_t GetMaxBodyScroll() const { return bodyHeight > visibleBodyHeight ? bodyHeight - visibleBodyHeight : 0; }
    // The body is drawn this many pixels up (kept within 0 .. the maximum when drawn).
    void SetBodyScroll(float pixels) { bodyScroll = pixels; }
    float GetBodyScroll() const { return bodyScroll; }
    // The drawn scroll in whole pixels, within 0 .. the maximum.
    int32_t BodyScrollPixels() const;
    // More of the body lies below the visible area.
    bool ShowsArrow() const { return BodyScrollPixels() < GetMaxBodyScroll(); }
    float GetArrowTimer() const { return arrowTimer; }
    // cos(12 x timer) x 0.2 + 0.8.
    float ArrowPulse() const;
    PCMaterial* GetArrow() const { return arrow; }
    // Another picture for the arrow (null: none).
    void SetArrow(PCMaterial* picture) { arrow = picture; }

private:
    // The height of a text laid out in the content width; 0 without text or font.
    int32_t MeasureText(TextPrinter* font, const TextStyle& style, const lstring* text) const;
    void DrawText(TextPrinter* font, const TextStyle& style, const lstring* text, const Rect& rect, uint32_t at,
                  const Rect* clip) const;
    // The text styles with their alpha scaled by the window's opacity.
    TextStyle Faded(const TextStyle& style) const;

    Rect content{};
    Rect titleRect{};
    Rect bodyRect{};
    ConfirmDialogDesc desc;
    MenuStarStrip stars;
    int32_t bodyLimit = kDefaultBodyLimit;
    int32_t titleHeight = 0;
    int32_t bodyHeight = 0;
    int32_t visibleBodyHeight = 0;
    float bodyScroll = 0.0f;
    int32_t buttonRowsHeight = 0;
    bool oneRow = false;
    PCMaterial* arrow = nullptr;
    float arrowTimer = 0.0f;
    MenuItem* initialFocus = nullptr;
};
