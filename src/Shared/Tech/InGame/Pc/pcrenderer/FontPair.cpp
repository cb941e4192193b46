/*
 * Draws text with two fonts as one, the second behind the main one, and hands style and blend
 * changes to both. Sizes, widths and line heights come from the main font alone, so the second
 * adds nothing to a layout. Either font may be null: its drawing is skipped, and the width and
 * height getters return 0 without a main font.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"

void FontPair::Measure(TextSize* size, const lstring& text, const Rect& rect) {
    if (m_Main) m_Main->Measure(size, text, rect);
}

// The second font draws first, in the pair's colour; the main font two depth units in
// front of it.
void FontPair::Draw(TextSize* size, const lstring& text, const Rect& rect, uint32_t depth) {
    if (m_Second) {
        // A copy, so that only the colour differs from the second font's current style.
        TextStyle shadow = m_Second->CurrentStyle();
        const TextStyle* previous = &m_Second->CurrentStyle();
        shadow.colour = m_Style.colour;
        m_Second->UseStyle(&shadow);
        m_Second->Draw(size, text, rect, depth);
        m_Second->UseStyle(previous);
    }
    if (m_Main) m_Main->Draw(size, text, rect, depth + 2);
}

int32_t FontPair::GetLineHeightPixels() const { return m_Main ? m_Main->GetLineHeightPixels() : 0; }

int32_t FontPair::GetLineHeight() const { return m_Main ? m_Main->GetLineHeight() : 0; }

int32_t FontPair::GetWidth(const lstring& text) { return m_Main ? m_Main->GetWidth(text) : 0; }

int32_t FontPair::GetWidth(const char* text) { return m_Main ? m_Main->GetWidth(text) : 0; }

// Null selects the pair's own m_Style for both fonts.
void FontPair::UseStyle(const TextStyle* style) {
    const TextStyle* current = style ? style : &m_Style;
    if (m_Main) m_Main->UseStyle(current);
    if (m_Second) m_Second->UseStyle(current);
}

const TextStyle& FontPair::CurrentStyle() const { return m_Main ? m_Main->CurrentStyle() : m_Style; }

void FontPair::SetBlendMode(int32_t mode) {
    if (m_Main) m_Main->SetBlendMode(mode);
    if (m_Second) m_Second->SetBlendMode(mode);
}
