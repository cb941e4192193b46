#pragma once
// Menu panels: the framed boxes that hold a menu screen's column of items.
//
// MenuPanel is a MenuDialog with a MenuFrame behind it and a focus group of its own in
// which its items take the focus. It lays its items out (stacked and sized to them, or
// in a fixed grid of as many rows as its list holds), turns the select, back and
// alternative buttons into messages to its owner state (item ids 2 to 5, code 1; the
// direction buttons' id 6 never leaves the panel), and plays the front-end sound that
// goes with each message (select, cancel, alternative select, and the rotate sound when
// an item gains the focus).
//
// MenuStrip is the animated panel of the front end and the pause screens: it opens and
// closes through a fixed sequence of sixteen steps (the box grows, fades in, a star
// strip fills, two title bars pop in and one slides to the bottom, the items appear one
// after another, a selection pointer pops in beside the focused item), which a select or
// direction press during the opening skips (ShowInstantly, which also tells the owner
// "ShowedMenuInstantly").

#include "states/gui/Focus.h"
#include "states/gui/MenuDialog.h"
#include "states/menu/MenuFrame.h"
#include "states/widgets/MenuImage.h"
#include "states/widgets/MenuStarStrip.h"

#include <cstdint>

class MenuPanel : public MenuDialog {
public:
    enum FrameStyle : int32_t { FRAME_NONE = 0, FRAME_FLAT = 1, FRAME_OUTLINE = 2 };
    // The panel's own message ids (item ids start at 9).
    enum ButtonId : uint32_t { ID_SELECT = 2, ID_BACK = 3, ID_ALT1 = 4, ID_ALT2 = 5, ID_DIRECTION = 6 };
    static constexpr uint32_t kFlatColour = 0xFF898C37u;

    MenuPanel();
    // Its focus group leaves the focus manager.
    ~MenuPanel() override;

    // Makes its focus group current (when asked to), updates the items, then sends at
    // most one button message.
    void Update() override;
    // The background by the frame style, unless the panel is plain.
    void Draw() override;
    // Names the owner, the standard outline, the sounds (cancel and rotate on), the first
    // colour (170, 170, 170, 255), the focus group current each update and wrapping.
    uint32_t Open(const char* ownerName, uint32_t argument) override;
    // The items' layout pass, then the frame takes the panel's rectangle and colour.
    void Arrange() override;
    // Centres the item; then the auto layout or the grid placement.
    void OnItemAdded(MenuItemList* item) override;
    // The sounds of the messages; refuses only the direction message.
    bool FilterMessage(States::GSMessage* message) override;
    virtual void Show() {}
    virtual void Hide() {}
    // The widest item; 5 + the sum of (each item's height + 5).
    virtual void MeasureItems(int32_t* width, int32_t* height);
    // Sizes the box to its items and stacks them (at once when asked).
    virtual void FitToItems(bool atOnce);

    void ActivateFocusGroup() { FocusManager::SetCurrentGroup(&focusGroup); }
    void DeactivateFocusGroup() { FocusManager::ReleaseGroup(&focusGroup); }
    // The five sound options: select, back, first and second alternative, focus.
    void SetOptions(int8_t select, int8_t back, int8_t alt1, int8_t alt2, int8_t focus);
    void SetOption(int32_t index, int8_t value);
    int8_t GetOption(int32_t index) const;

    ControlGroup& GetFocusGroup() { return focusGroup; }
    MenuFrame& GetFrame() { return frame; }
    void SetFrameStyle(int32_t style) { frameStyle = style; }
    int32_t GetFrameStyle() const { return frameStyle; }
    void SetAutoLayout(bool on) { autoLayout = on; }
    bool GetAutoLayout() const { return autoLayout; }
    void SetVariableHeights(bool on) { variableHeights = on; }
    void SetMargins(int32_t horizontal, int32_t vertical) {
        hMargin = horizontal;
        vMargin = vertical;
    }
    void SetItemSpacing(int32_t spacing) { itemSpacing = spacing; }
    void SetActivateFocusGroup(bool on) { activateFocusGroup = on; }

protected:
    // The button message of this step, if any.
    void CheckButtons();
    // The item's preferred height.
    static int32_t ItemHeight(MenuItemList* item);

    int32_t hMargin = 40;
    int32_t frameStyle = FRAME_NONE;
    MenuFrame frame;
    bool autoLayout = true;
    bool variableHeights = false;
    int8_t soundOnSelect = 0;
    int8_t soundOnBack = 0;
    int8_t soundOnAlt1 = 0;
    int8_t soundOnAlt2 = 0;
    int8_t soundOnFocus = 0;
    bool activateFocusGroup = true;
    ControlGroup focusGroup;
    int32_t itemSpacing = 16;
    int32_t vMargin = 40;
};

class MenuStrip : public MenuPanel {
public:
    enum Flags : uint32_t {
        FLAG_POINTER = 0x1,
        FLAG_STAR_STRIP = 0x2,
        FLAG_CASCADE = 0x4,
        FLAG_GROW = 0x8,
        FLAG_FADE = 0x10,
        FLAG_TITLES = 0x20,
        FLAG_APPEARED = 0x40,
        FLAG_DISAPPEARED = 0x80,
        FLAG_SHOWING_INSTANTLY = 0x100,
    };
    enum Step : int32_t { STEP_CLOSED_AT_START = 0, STEP_OPEN = 8, STEP_CLOSING = 9, STEP_CLOSED = 16 };
    // ShowInstantly gives up after this many steps, forcing the strip open.
    static constexpr int32_t kMaxInstantSteps = 600;
    static constexpr const char* kShowedInstantly = "ShowedMenuInstantly";

    MenuStrip();
    ~MenuStrip() override = default;

    void Draw() override;
    // The panel's opening, the star strip's speed, the title bars, the pointer; a strip
    // that fades starts transparent.
    uint32_t Open(const char* ownerName, uint32_t argument) override;
    // One step of the sequence, the panel's layout pass, the pointer beside the focused
    // item and the decorations' updates (nothing while the game is paused, for a strip
    // that does not run then).
    void Arrange() override;
    // Drives the item cascade; skips the opening on select or direction; else the panel's.
    bool FilterMessage(States::GSMessage* message) override;
    // Opens from step 1.
    void Show() override;
    // Closes from the step that mirrors the current one.
    void Hide() override;
    // The panel's layout; the items collapsed for the cascade; the pointer placed; a strip
    // that grows keeps its width for the opening and starts 10 wide.
    void FitToItems(bool atOnce) override;

    // Hooks for derived strips, called by the sequence.
    virtual void OnOpened() {}
    virtual void OnClosing() {}
    virtual void UpdateOpening() {}
    virtual void UpdateClosing() {}
    virtual bool IsOpeningDone() { return true; }
    virtual bool IsClosingDone() { return true; }

    // Runs the opening to its end at once (bounded; a strip that cannot finish is forced
    // open with a log).
    void ShowInstantly();
    void SetSlideOffset(int32_t width) { fullWidth = width; }
    void LoadTitleImages();

    int32_t GetStep() const { return step; }
    uint32_t GetStripFlags() const { return flags; }
    void SetStripFlags(uint32_t newFlags) { flags = newFlags; }
    void SetRunsWhilePaused(bool on) { runsWhilePaused = on; }
    void SetShowPointer(bool on) { showPointer = on; }
    void SetTitleScale(float scale) { titleScale = scale; }
    int32_t GetFullWidth() const { return fullWidth; }
    MenuScrollArrows& GetPointer() { return pointer; }
    MenuStarStrip& GetStarStrip() { return starStrip; }
    MenuAnimImage& GetTitleImage(int32_t i) { return titleImages[i & 1]; }
    // The strip animates in this frame (not held by the game's pause).
    bool Runs() const;

protected:
    void Enter(int32_t newStep);
    void Advance();
    bool PointerUsed() const;
    // Starts the item at `index` appearing (or disappearing); items that are not buttons
    // take no time and are passed over. False when there is no item left that way.
    bool AppearFrom(int32_t index);
    bool DisappearFrom(int32_t index);
    void PlacePointer(bool atOnce);

    bool showPointer = true;
    MenuScrollArrows pointer;
    MenuStarStrip starStrip;
    MenuAnimImage titleImages[2];
    int32_t titleTopOffset = 20;
    int32_t titleBottomOffset = 20;
    int32_t fullWidth = -1;
    float titleScale = 1.0f;
    int32_t step = STEP_CLOSED_AT_START;
    bool runsWhilePaused = true;
    uint32_t flags = 0x3E;
};
