#pragma once
// Dialog: a GUI element that shows a block of localised text in a bitmap font (any text
// printer: a font or an outlined font) inside its bordered box, with four text margins
// and a text style and colour of its own. By default its height follows its text, so a
// caller sets only the width, the font and the text.
//
// FadeInDialog: a dialog whose text fades in from transparent each time it is set.
//
// Neither the text nor the font is owned; the caller keeps both alive while the dialog
// shows them. Only 16-bit-capable lstring texts are shown: the 8-bit char* forms of
// SetText are refused with a log line.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "core/LString.h"
#include "states/gui/GUIElement.h"

class Dialog : public GUIElement {
public:
    Dialog();
    // Puts the font back on its own style (this dialog's style may still be current).
    ~Dialog() override;

    // Nothing below an opacity of 5/255; without a font the box only; otherwise the box,
    // then the text at depth + 1, and with autoHeight the height follows the laid-out text.
    void Draw() override;
    void Init() override;
    // Keeps the pointer; with autoHeight and a font the height follows the measured text.
    virtual void SetText(const lstring* newText);
    // Unsupported: logs and changes nothing.
    virtual void SetText(const char* newText);

    void SetFont(TextPrinter* newFont) { font = newFont; }
    TextPrinter* GetFont() const { return font; }
    // 0-255 channels.
    void SetTextColour(int32_t r, int32_t g, int32_t b, int32_t a);
    void SetTextFlags(uint8_t flags) { textStyle.flags = flags; }
    // Copies the whole style; its colour becomes the text colour.
    void SetTextStyle(const TextStyle& style);
    const TextStyle& GetTextStyle() const { return textStyle; }
    void SetMargins(int16_t left, int16_t right, int16_t top, int16_t bottom);
    void SetAutoHeight(bool on) { autoHeight = on; }
    bool GetAutoHeight() const { return autoHeight; }
    void SetLinePadding(float padding) { linePadding = padding; }
    float GetLinePadding() const { return linePadding; }
    const lstring* GetText() const { return text; }
    // The client rectangle inset by the margins.
    Rect GetTextRect() const;
    int32_t GetTextWidth() const { return textWidth; }
    // The height the text needed at the last draw.
    int32_t GetContentHeight() const { return contentHeight; }

protected:
    // trunc(2 x line height x linePadding + text height + 2 x border + both vertical margins).
    int32_t FittedHeight(int32_t textHeight) const;
    void TakeHeight(int32_t newHeight);

    float linePadding;
    int16_t marginLeft, marginRight, marginTop, marginBottom;
    int32_t textWidth = 0;
    int32_t contentHeight = 0;
    const lstring* text;
    lstring ownText; // a string a derived dialog may keep here
    GUIColour textColour;
    bool autoHeight;
    TextPrinter* font;
    TextStyle textStyle;
};

class FadeInDialog : public Dialog {
public:
    FadeInDialog();
    // Dialog::SetText, then the text fades in from opacity 0 at the element's fade rate.
    void SetText(const lstring* newText) override;
    // Logs as unsupported; restarts the fade only while the dialog is (nearly) invisible.
    void SetText(const char* newText) override;

private:
    void RestartFade();
};
