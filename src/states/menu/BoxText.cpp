/*
 * Draws one text through a local copy of the font's own style that carries the given colour, scale
 * and flags; the 8-bit version only converts its text and calls the other.
 */
#include "states/menu/BoxText.h"

#include "core/LString.h"

namespace BoxText {

void DrawText(TextPrinter* font, const lstring& text, const Rect& box, uint32_t depth, uint32_t colour, float scale,
              uint8_t flags, TextSize* size) {
    if (font == nullptr) {
        return;
    }
    TextStyle style = font->OwnStyle();
    style.colour = colour;
    style.scale = scale;
    style.flags = flags;
    font->UseStyle(&style);
    TextSize drawn{0, 0};
    font->Draw(&drawn, text, box, depth);
    // The font was given the address of a local, so it must not keep it past the return.
    font->UseStyle(nullptr);
    if (size != nullptr) {
        *size = drawn;
    }
}

void DrawText(TextPrinter* font, const char* text, const Rect& box, uint32_t depth, uint32_t colour, float scale,
              uint8_t flags, TextSize* size) {
    DrawText(font, lstring(text, false), box, depth, colour, scale, flags, size);
}

} // namespace BoxText
