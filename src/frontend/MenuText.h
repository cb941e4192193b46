#pragma once
// Text of the option screens: a text drawn in a font and a style inside a rectangle of
// the 640 x 480 screen (the style's flags place it there).

#include "core/LString.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"

#include <cstdint>

// Nothing without a font.
void DrawMenuText(Font* font, const TextStyle& style, const lstring& text, const Rect& rect, uint32_t depth);
// The style with these alignment flags, colour and scale (the rest as given).
TextStyle StyleWith(const TextStyle& base, uint8_t flags, uint32_t colour, float scale);
