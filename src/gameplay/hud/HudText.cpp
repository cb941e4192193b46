/*
 * Draws and measures HUD text with the shared outlined font printers. Each call applies the given
 * style, does its work and takes the style off again, so that one caller's style does not leak
 * into the next. Colours are the standard white and black with their alpha replaced.
 */
#include "gameplay/hud/HudText.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"
#include "core/LString.h"

#include <algorithm>

namespace HudText {

uint32_t TextColour(uint32_t alpha) { return WithAlpha(GrGetStandardColour(kStdWhite), alpha); }
uint32_t ShadowColour(uint32_t alpha) { return WithAlpha(GrGetStandardColour(kStdBlack), alpha); }

// An opacity of 0.5 gives 127, and values above 1 or below 0 end at 255 or 0.
uint32_t AlphaOf(float opacity) { return uint32_t(std::clamp(int32_t(opacity * 255.0f), 0, 255)); }

TextPrinter& Medium() { return OutlinedFont::Medium(); }
TextPrinter& Small() { return OutlinedFont::Small(); }

TextSize Draw(TextPrinter& printer, const TextStyle& style, const lstring& text, const Rect& rect, uint32_t depth) {
    TextSize size{0, 0};
    printer.UseStyle(&style);
    printer.Draw(&size, text, rect, depth);
    printer.UseStyle(nullptr);
    return size;
}

TextSize Draw(TextPrinter& printer, const TextStyle& style, const char* text, const Rect& rect, uint32_t depth) {
    // A null text is drawn as an empty one. Passing an lstring selects the other overload, which
    // handles the style.
    const lstring s(text ? text : "", false);
    return Draw(printer, style, s, rect, depth);
}

int32_t Width(TextPrinter& printer, const TextStyle& style, const char* text) {
    printer.UseStyle(&style);
    const int32_t width = printer.GetWidth(text ? text : "");
    printer.UseStyle(nullptr);
    return width;
}

int32_t LineHeight(TextPrinter& printer, const TextStyle& style) {
    printer.UseStyle(&style);
    const int32_t height = printer.GetLineHeightPixels();
    printer.UseStyle(nullptr);
    return height;
}

} // namespace HudText
