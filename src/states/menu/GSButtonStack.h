#pragma once
// The button-prompt bar of the front end. Each frame the screens ask for the (button,
// text) prompts they answer, between StartFrame and EndFrame (driven by the top state);
// the bar shows a one-line hint at the bottom left ("hold <button> for the controls"),
// and while the player holds the prompt button (71) it shows every prompt of the frame
// in a framed panel over a dimmed screen. The panel mode is run by GSButtonStackState,
// which Layout spawns as the owner's child; it lasts until the button is released, and
// at least 0.3 s.
//
// At most 10 prompts per frame, one per button. The panel lists them from the top:
// select, back, the two alternatives, then every other button, newest first.

#include "states/BaseState.h"
#include "states/menu/MenuFrame.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"

#include <cstdint>

class GSButtonStack : public MenuFrame {
public:
    enum { Capacity = 10, ShowButton = 71 };
    enum Mode : int32_t { MODE_HINT = 0, MODE_PANEL = 2 };
    // Texts of section 0: the hint's format, the panel's title, the glyph's format.
    static constexpr uint32_t kHintTextId = 54;
    static constexpr uint32_t kTitleTextId = 60;
    static constexpr uint32_t kGlyphTextId = 589;

    struct Entry {
        int16_t slot = -1; // own index, -1 when free
        int16_t group = 4; // 0..3 for the select, back and two alternative buttons
        uint32_t code = 0; // the button's glyph code
        uint32_t textId = 0;
    };

    GSButtonStack();
    ~GSButtonStack() override = default;

    void Draw() override;
    // The small outlined-text drawer and style, at (25, 470) bottom-left aligned, depth
    // 65431, hint mode, the glyph cache cleared, an empty outline, no prompts.
    void Init() override;

    void StartFrame();
    // False for a second prompt of one button (silently) and when the stack is full.
    bool AddToStack(int32_t button, uint32_t textId);
    // The prompts of the frame, 0 when not in a frame (logged).
    int32_t EndFrame();
    // Every entry free, hint mode.
    void Clear();
    // Sorts the prompts for the panel, sizes the frame to them and spawns the panel's
    // state as the owner's child (nothing when there are no prompts).
    void Layout(States::BaseState* owner);
    static int32_t ShowButtonId() { return ShowButton; }
    // The cached glyph codes of buttons 28..31 (0 until cached).
    static uint32_t CachedCode(int32_t index);
    static void ClearCachedCodes();

    int32_t GetMode() const { return mode; }
    void SetMode(int32_t newMode) { mode = newMode; }
    bool InFrame() const { return inFrame; }
    int32_t GetCount() const { return count; }
    const Entry& GetCurrent(int32_t i) const { return current[i]; }
    const Entry& GetPrevious(int32_t i) const { return previous[i]; }
    // The sorted list shown by the panel (null past its end).
    const Entry* GetDisplay(int32_t i) const { return i >= 0 && i < Capacity ? display[i] : nullptr; }
    int32_t GetPanelWidth() const { return panelWidth; }
    int32_t GetLineHeight() const { return lineHeight; }
    void SetShowHint(bool on) { showHint = on; }
    bool HintShown() const { return showHint; }
    void SetFont(TextPrinter* printer) { font = printer; }

private:
    int32_t UsedEntries() const;
    void DrawHint();
    void DrawPanel();
    void UpdateLineHeight();

    bool inFrame = false;
    TextPrinter* font = nullptr;
    TextStyle style;
    Entry previous[Capacity];
    Entry current[Capacity];
    int32_t count = 0;
    const Entry* display[Capacity] = {};
    int32_t mode = MODE_HINT;
    int32_t lineHeight = 0;
    int32_t panelWidth = 100;
    bool showHint = true;
};

// The state that shows the prompt panel while button 71 is held: it silences the game's
// voices and speech (unless speech was already paused) and gives them back at its end.
class GSButtonStackState : public States::BaseState {
public:
    // The panel's shortest showing, in seconds.
    static constexpr float kMinShowTime = 0.3f;

    explicit GSButtonStackState(GSButtonStack* stack);
    void Setup() override;
    // -1 for 0.3 s; then 0 once button 71 is released.
    int32_t Update() override;
    void Cleanup() override;
    bool SoundWasPaused() const { return soundWasPaused; }

private:
    GSButtonStack* stack;
    bool soundWasPaused = false;
};
