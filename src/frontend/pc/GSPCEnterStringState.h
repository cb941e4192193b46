#pragma once
// GSPCEnterStringState: the PC's one-line text entry screen. A framed box in the middle
// of the screen shows the text with a block on the character at the caret; typed
// characters (from the input adapter's queue) are written at the caret, button 31
// (Backspace by default) takes the last one back, select accepts and cancel goes back.
// Screens built on it override Accept and Cancel.
//
// What can be typed: letters (stored in upper case), digits, '-' and '_', and a space
// anywhere but first (IsAllowedChar). Anything else the player types (control
// characters, path and markup characters such as '/', '\', '.', ':', '*', '#',
// characters above 127) and a character typed into a full box is taken and dropped with
// the error sound. At most one character is taken per update, so a burst of typing in
// one frame cannot run past the box.

#include "core/LString.h"
#include "states/menu/GSMenuState.h"
#include "states/menu/MenuPanel.h"
#include "states/menu/MenuQuad.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"

#include <cstdint>

class GSPCEnterStringState : public GSMenuState {
public:
    static constexpr int32_t TEXT_BYTES = 48;
    // The box: centred at (320, 287), 90 high, at this depth.
    static constexpr int32_t BOX_X = 320;
    static constexpr int32_t BOX_Y = 287;
    static constexpr int32_t BOX_HEIGHT = 90;
    static constexpr uint32_t BOX_DEPTH = 65373;
    static constexpr uint32_t CARET_COLOUR = 0x80FFFFFFu;
    static constexpr int32_t BACKSPACE_BUTTON = 31;

    // maxLength counts the terminator: at most maxLength - 1 characters (and at most 47).
    explicit GSPCEnterStringState(int32_t maxLength = TEXT_BYTES);
    ~GSPCEnterStringState() override = default;

    void Setup() override;
    // The menu update and the frame's, then one of: accept, cancel, backspace, one typed
    // character. -1.
    int32_t Update() override;
    void Draw() override;
    void Cleanup() override;

    // Select pressed (the text is upper-cased first when the flag says so).
    virtual void Accept() {}
    // Cancel pressed.
    virtual void Cancel() {}
    // Whether the character may stand at the position.
    virtual bool IsAllowedChar(uint8_t character, int32_t position) const;

    // Clears the text and puts the caret at 0.
    void ResetText();
    // The text, cut to the maximum length, with the caret at its start (typing replaces it).
    void SetText(const char* text);
    const char* GetText() const { return text; }
    int32_t GetCaret() const { return caret; }
    int32_t GetMaxLength() const { return maxLength; }
    void SetUpperCaseOnAccept(bool on) { upperCaseOnAccept = on; }
    MenuStrip& GetStrip() { return strip; }
    MenuQuad& GetFrame() { return frame; }

protected:
    // One typed character, when one waits: stored at the caret, or dropped with the
    // error sound.
    void TakeTypedChar();
    // The error sound of a refused character or name.
    static void PlayErrorSound();

    char text[TEXT_BYTES] = {};
    int32_t maxLength;
    bool upperCaseOnAccept = false;
    MenuStrip strip;
    MenuQuad frame;
    int32_t caret = 0;
    lstring display;
    TextStyle textStyle;
    Font* textFont = nullptr;
};
