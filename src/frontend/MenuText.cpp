/*
 * Draws text by lending the font a style for one draw, and derives style variants.
 */
#include "frontend/MenuText.h"

void DrawMenuText(Font* font, const TextStyle& style, const lstring& text, const Rect& rect, uint32_t depth) {
    if (font == nullptr) return;
    font->UseStyle(&style);
    TextSize extent{};
    font->Draw(&extent, text, rect, depth);
    font->UseStyle(nullptr);
}

TextStyle StyleWith(const TextStyle& base, uint8_t flags, uint32_t colour, float scale) {
    TextStyle style = base;
    style.flags = flags;
    style.colour = colour;
    style.scale = scale;
    // The base's wrap mode is not carried over, unlike its remaining fields.
    style.wrapMode = 0;
    return style;
}
