#pragma once
// The casino's control panel: a sub-state of a card game that shows up to six command
// buttons at the bottom of the table (indices 0 to 4 the bottom row, 5 the row above),
// moves a selection over them with the direction buttons, reports a press to its game
// and turns the help buttons into help messages.
//
// Messages to the game (broadcast to its parent's name):
//   "GSCasinoControlPanel", value the pressed button's text id, code the button's index
//       plus 256 when a toggle button is now toggled (button 28, shown and active);
//   "SHOWHELP:N" (28 while the opening help page waits; 30 released or 71 pressed),
//   "SHOWHELP:Y" (30 pressed), "TOGGLEHELPUP:Y" (24 pressed and released),
//   "TOGGLEHELPDOWN:Y" (25 pressed and released).
//
// The panel appears and disappears in six updates each (fade 0 appearing, 1
// disappearing, 2 shown, 3 hidden); once hidden its buttons are gone. A game that wants
// other buttons hides the panel, waits for fade 3, adds them and shows it again.

#include "core/LString.h"
#include "states/BaseState.h"
#include "states/gui/ValueTween.h"

#include <cstdint>

class Archive;
class Font;
class Sound;
class Sprite2D;

class CasinoButton {
public:
    enum Shape : int32_t { SHAPE_LEFT = 0, SHAPE_MIDDLE = 5, SHAPE_RIGHT = 10 };
    enum Look : int32_t { LOOK_BUTTON = 0, LOOK_OVER = 1, LOOK_PRESS = 2, LOOK_PRESSOVER = 3, LOOK_DISABLED = 4 };
    static constexpr int32_t kWidth = 110;
    static constexpr float kPulseLow = 0.4f;
    static constexpr float kPulseHigh = 1.0f;
    static constexpr float kPulseRate = 2.0f;

    // The button labelled with its text; `images` is the panel's table of 15 pictures.
    CasinoButton(uint32_t textId, Sprite2D* const* images);
    virtual ~CasinoButton() = default;
    virtual void Over();
    virtual void Normal();
    virtual void Press();
    virtual void Release();
    virtual void Disable();
    virtual bool IsToggled() const { return false; }

    void SetLabel(const lstring& text) { label.Assign(text); }
    void SetShape(int32_t newShape);
    void Update() { pulse.UpdateFrame(); }
    // The picture and the label (gold, pulsing while highlighted, grey when disabled),
    // with the alpha of the panel's opacity.
    void Draw(Font* font, float opacity) const;

    int32_t shape = SHAPE_MIDDLE;
    int32_t look = LOOK_BUTTON;
    bool highlighted = false;
    int32_t x = 0, y = 0;
    int32_t width = kWidth, height = 0;
    uint32_t textId;
    lstring label;
    bool enabled = true;
    Pulse pulse;
    int32_t depthIndex = 0;

protected:
    void SetLook(int32_t newLook);

private:
    Sprite2D* const* m_Images;
};

class CasinoToggleButton : public CasinoButton {
public:
    using CasinoButton::CasinoButton;
    void Over() override;
    void Normal() override;
    void Press() override;
    void Release() override;
    bool IsToggled() const override { return toggled; }

    bool toggled = false;
};

class GSCasinoControlPanelState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSCasinoControlPanelState";
    static constexpr const char* kPressMessage = "GSCasinoControlPanel";
    static constexpr int32_t kMaxButtons = 6;
    static constexpr int32_t kRowButtons = 5;
    static constexpr int32_t kImageCount = 15;
    static constexpr int32_t kFadeStep = 45;
    static constexpr int32_t kSpacing = 105;
    static constexpr int32_t kBottomY = 398;
    static constexpr int32_t kUpperY = 360;
    static constexpr uint32_t kImageDepth = 65338;
    static constexpr uint32_t kLabelDepth = 65342;
    static constexpr int32_t kToggledFlag = 256;
    enum Fade : int32_t { FADE_APPEARING = 0, FADE_DISAPPEARING = 1, FADE_SHOWN = 2, FADE_HIDDEN = 3 };
    enum Kind : int32_t { KIND_BUTTON = 0, KIND_TOGGLE = 1 };

    struct Payload {
        int32_t index = 0;
        uint8_t toggled = 0;
    };

    GSCasinoControlPanelState(Archive* panelArchive, Sound* moveSound, Sound* pressSound);
    ~GSCasinoControlPanelState() override;

    void Draw() override;
    // Binds the 15 pictures and the font once the archive has loaded.
    int32_t Load() override;
    int32_t Update() override;

    // Null (logged) past six buttons. With `selected` it becomes the selection and its
    // row's remembered column.
    CasinoButton* AddButton(uint32_t textId, bool selected, int32_t kind);
    void SetButtonEnabled(uint32_t textId, bool enabled);
    void Select(int32_t index);
    // Only a change of the shown flag acts: true lays the buttons out and fades in,
    // false fades out.
    void Show(bool on);
    void SetActive(bool on) { m_Active = on; }
    // The first button with the text id, or null.
    CasinoButton* FindButton(uint32_t textId) const;

    int32_t GetButtonCount() const { return m_ButtonCount; }
    CasinoButton* GetButton(int32_t index) const {
        return index >= 0 && index < m_ButtonCount ? m_Buttons[index] : nullptr;
    }
    int32_t GetSelected() const { return m_Selected; }
    int32_t GetFade() const { return m_Fade; }
    int32_t GetOpacity() const { return m_Opacity; }
    bool IsShown() const { return m_Shown; }
    bool IsActive() const { return m_Active; }
    bool IsHelpLocked() const { return m_HelpLock; }
    const Payload& GetPayload() const { return m_Payload; }
    Sprite2D* const* GetImages() const { return m_Images; }
    Font* GetFont() const { return m_Font; }

private:
    void Layout();
    void DeleteButtons();
    void Send(const char* text, int32_t value, int32_t code);
    void HelpKeys();
    void Input();
    // The nearest enabled button from `from` stepping by `step` within the row of
    // indices [first, last]; -1 for none.
    int32_t NearestEnabled(int32_t from, int32_t step, int32_t first, int32_t last) const;
    void MoveTo(int32_t index);
    int32_t RowOf(int32_t index) const { return index >= kRowButtons ? 1 : 0; }

    CasinoButton* m_Buttons[kMaxButtons] = {};
    int32_t m_ButtonCount = 0;
    Archive* m_Archive;
    Sprite2D* m_Images[kImageCount] = {};
    Font* m_Font = nullptr;
    int32_t m_Selected = 0;
    int32_t m_RowColumn[2] = {0, kRowButtons};
    bool m_Shown = false;
    int32_t m_Opacity = 0;
    int32_t m_Fade = FADE_HIDDEN;
    Payload m_Payload;
    bool m_Active = true;
    bool m_HelpLock = true;
    Sound* m_MoveSound;
    Sound* m_PressSound;
};
