#pragma once
// A text drawn in a font within a box of the 640 x 480 screen, in a colour and at a
// scale, placed by TextStyle flags: what the store's and the casino's screens draw their
// labels with.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"

#include <cstdint>

class lstring;

namespace BoxText {

// Nothing without a font; the size drawn into `size` when given.
void DrawText(TextPrinter* font, const lstring& text, const Rect& box, uint32_t depth, uint32_t colour, float scale,
              uint8_t flags, TextSize* size = nullptr);
// The same for a plain 8-bit text.
void DrawText(TextPrinter* font, const char* text, const Rect& box, uint32_t depth, uint32_t colour, float scale,
              uint8_t flags, TextSize* size = nullptr);

} // namespace BoxText
