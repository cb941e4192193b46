#pragma once
// A text printer that draws every text through two fonts: first an outline font in the
// current style's shadow colour, then an inner font two depth steps in front of it in
// the style's own colour. It stands wherever a font is expected (a dialog's font, a
// button's font). Measures and line heights are the inner font's; until both fonts are
// attached it draws nothing, and until the inner one is, every measure is 0.
//
// Two drawers exist for the whole run: the medium one (the first global text renderer)
// and the small one (the shared text renderer). The shared menu graphics attach their
// fonts ("mediumInner"/"mediumOutline", "smallInner"/"smallOutline"); nothing detaches
// them. The fonts are not owned.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"

class OutlinedFont : public TextPrinter {
public:
    OutlinedFont() = default;

    // The two program-wide drawers, built on first use.
    static OutlinedFont& Medium();
    static OutlinedFont& Small();

    // Attaches the two fonts (either may be null) and makes the current style theirs.
    void AttachFonts(TextPrinter* inner, TextPrinter* outline);
    TextPrinter* InnerFont() const { return m_Inner; }
    TextPrinter* OutlineFont() const { return m_Outline; }

    void Measure(TextSize* size, const lstring& text, const Rect& rect) override;
    // The outline font's laid-out size; a zero size and nothing drawn without both fonts.
    void Draw(TextSize* size, const lstring& text, const Rect& rect, uint32_t depth) override;
    // The inner font's unscaled line height x the current style's scale + 0.5, truncated.
    int32_t GetLineHeightPixels() const override;
    int32_t GetLineHeight() const override;
    int32_t GetWidth(const lstring& text) override;
    int32_t GetWidth(const char* text) override;
    void SetBlendMode(int32_t mode) override;
    // The style (null: this printer's own) becomes current here; the same argument, null
    // included, goes on to the inner and then the outline font, so with null each of them
    // goes back to its own style.
    void UseStyle(const TextStyle* style) override;
    // The glyph-level operations of a bitmap font: the two fonts lay texts out
    // themselves, so these draw nothing and measure 0.
    void BeginDraw() override {}
    void DrawChar(uint32_t, float, float, uint32_t, uint32_t) override {}
    void EndDraw() override {}
    float GetPairAdvance(uint32_t, uint32_t) const override { return 0.0f; }
    void DrawCharClipped(uint32_t, float, float, uint32_t, uint32_t) override {}
    float GetCharWidth(uint32_t) const override { return 0.0f; }
    const TextStyle& CurrentStyle() const override { return *m_Current; }
    TextStyle& OwnStyle() override { return m_Own; }

private:
    TextPrinter* m_Inner = nullptr;
    TextPrinter* m_Outline = nullptr;
    TextStyle m_Own;
    const TextStyle* m_Current = &m_Own;
};
