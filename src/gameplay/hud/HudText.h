#pragma once
// Text on the HUD: the two outlined-text drawers (the medium one, "the first global text
// renderer", and the small one, "the shared text renderer"), the GUI's standard text and
// shadow colours with an alpha, and one call that draws a text in a rectangle with a
// style and puts the drawer's own style back.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"

#include <cstdint>

class lstring;

namespace HudText {

// The standard colours with the alpha byte (0..255).
uint32_t TextColour(uint32_t alpha);
uint32_t ShadowColour(uint32_t alpha);
// Alpha 0..255 of an opacity 0..1 (truncated, clamped).
uint32_t AlphaOf(float opacity);
// The colour with its alpha byte replaced.
inline uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

TextPrinter& Medium();
TextPrinter& Small();

// Draws the text; returns the laid-out size.
TextSize Draw(TextPrinter& printer, const TextStyle& style, const lstring& text, const Rect& rect, uint32_t depth);
// An 8-bit text without codes.
TextSize Draw(TextPrinter& printer, const TextStyle& style, const char* text, const Rect& rect, uint32_t depth);
// The width of an 8-bit text in the style.
int32_t Width(TextPrinter& printer, const TextStyle& style, const char* text);
// The line height in the style.
int32_t LineHeight(TextPrinter& printer, const TextStyle& style);

inline Rect MakeRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    Rect r;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    return r;
}

} // namespace HudText
