/*
 * Draws a text twice through two borrowed fonts to give it an outline, and answers size queries
 * from the inner font alone. The current style ties the calls together: UseStyle records it and
 * hands it to both fonts, Draw swaps in altered copies for the two passes, and line heights in
 * pixels scale by it.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/OutlinedFont.h"

OutlinedFont& OutlinedFont::Medium() {
    static OutlinedFont medium;
    return medium;
}

OutlinedFont& OutlinedFont::Small() {
    static OutlinedFont small;
    return small;
}

void OutlinedFont::AttachFonts(TextPrinter* inner, TextPrinter* outline) {
    m_Inner = inner;
    m_Outline = outline;
    // The printer's own style is passed as null, so newly attached fonts fall back to their own
    // styles instead of m_Own.
    UseStyle(m_Current == &m_Own ? nullptr : m_Current);
}

void OutlinedFont::Measure(TextSize* size, const lstring& text, const Rect& rect) {
    if (m_Inner) {
        m_Inner->Measure(size, text, rect);
    } else if (size) {
        *size = {0, 0};
    }
}

void OutlinedFont::Draw(TextSize* size, const lstring& text, const Rect& rect, uint32_t depth) {
    TextSize drawn{0, 0};
    if (m_Inner && m_Outline) {
        const TextStyle* current = m_Current;
        TextStyle outline = *current;
        outline.colour = current->shadowColour;
        // The altered style is a local, so the font is put back on the current one before Draw
        // returns.
        m_Outline->UseStyle(&outline);
        m_Outline->Draw(&drawn, text, rect, depth);
        m_Outline->UseStyle(current);

        TextStyle inner = *current;
        TextSize innerSize{0, 0};
        m_Inner->UseStyle(&inner);
        m_Inner->Draw(&innerSize, text, rect, depth + 2);
        m_Inner->UseStyle(current);
    }
    if (size) *size = drawn;
}

int32_t OutlinedFont::GetLineHeightPixels() const {
    if (!m_Inner) return 0;
    // A line height of 15 at scale 0.5 gives 7.5 + 0.5, so 8.
    return int32_t(float(m_Inner->GetLineHeight()) * m_Current->scale + 0.5f);
}

int32_t OutlinedFont::GetLineHeight() const { return m_Inner ? m_Inner->GetLineHeight() : 0; }

int32_t OutlinedFont::GetWidth(const lstring& text) { return m_Inner ? m_Inner->GetWidth(text) : 0; }

int32_t OutlinedFont::GetWidth(const char* text) { return m_Inner ? m_Inner->GetWidth(text) : 0; }

void OutlinedFont::SetBlendMode(int32_t mode) {
    if (m_Inner) m_Inner->SetBlendMode(mode);
    if (m_Outline) m_Outline->SetBlendMode(mode);
}

void OutlinedFont::UseStyle(const TextStyle* style) {
    m_Current = style ? style : &m_Own;
    if (m_Inner) m_Inner->UseStyle(style);
    if (m_Outline) m_Outline->UseStyle(style);
}
