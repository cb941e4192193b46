#pragma once
// Bitmap fonts (archive entries of type 12) and the text they draw on the 640 x 480
// virtual screen.
//
// A Font draws one character at a time as two triangles of the renderer's 2D batches
// and answers width questions; its Measure and Draw lay out whole texts (wrapping,
// forced breaks, alignment, justification, a second font for glyph codes, clipping;
// TextLayout.cpp). How text looks is a TextStyle: a font has its own and can be
// pointed at another. A FontPair draws a text twice, a shadow font under a main one.
//
// Font.cpp: reading, styles, glyphs and the character draw; TextLayout.cpp: Measure,
// Draw and the widths of strings; FontPair.cpp: the pair.

#include "Shared/Tech/InGame/Pc/pcrenderer/FontRecord.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Material;
class TextureObject;
class lstring;

struct TextStyle {
    enum Flags : uint8_t {
        ALIGN_CENTRE = 0x1,  // centred horizontally
        ALIGN_RIGHT = 0x2,
        ALIGN_BOTTOM = 0x4,
        ALIGN_MIDDLE = 0x8,  // centred vertically
        JUSTIFY = 0x10,
    };
    // Wrap mode that lets a line break after any character.
    static constexpr uint8_t WRAP_ANYWHERE = 4;

    uint8_t fixedPitch = 0;
    int8_t spaceWidth = -1;     // negative: a third of the line height
    uint16_t spacing = 0;       // added to every advance (as a signed value); in fixed pitch the advance (0: widest glyph)
    int16_t lineSpacing = 0;    // added to the line height between lines
    int16_t verticalOffset = 0; // subtracted from the text's top
    float scale = 1.0f;
    uint8_t flags = 0;
    uint8_t wrapMode = 3;
    uint32_t colour = 0xFFFFFFFFu;
    // The colour of an outline or shadow drawn under the text (OutlinedFont); plain
    // fonts do not read it.
    uint32_t shadowColour = 0xFF000000u;

    // Colour, alignment flags and scale; the first word sets the fixed-pitch flag (bits
    // 0-7), the space width (bits 8-15) and the spacing (bits 16-31); line spacing and
    // vertical offset are cleared and the wrap mode becomes 3.
    void Init(uint32_t colour, uint8_t flags, float scale, uint32_t firstWord);
};

// The size a text takes: its widest line and its height, in pixels.
struct TextSize {
    int32_t width;
    int32_t height;
};

// What every text printer (a font, a font pair) offers.
class TextPrinter {
public:
    virtual ~TextPrinter() = default;
    // Lays the text out in the rectangle without drawing it.
    virtual void Measure(TextSize* size, const lstring& text, const Rect& rect) = 0;
    virtual void Draw(TextSize* size, const lstring& text, const Rect& rect, uint32_t depth) = 0;
    // The line height of the current style in pixels (scaled, rounded); unscaled.
    virtual int32_t GetLineHeightPixels() const = 0;
    virtual int32_t GetLineHeight() const = 0;
    // The widths of a text with codes, and of a plain 8-bit text.
    virtual int32_t GetWidth(const lstring& text) = 0;
    virtual int32_t GetWidth(const char* text) = 0;
    // The setters change the printer's own style and make it current.
    virtual void SetStyle(const TextStyle& style);
    virtual void SetFlags(uint8_t flags);
    virtual void SetColour(uint32_t colour);
    virtual void SetVerticalOffset(int16_t offset);
    virtual void SetLineSpacing(int16_t spacing);
    virtual void SetWrapMode(uint8_t mode);
    virtual void SetScale(float scale);
    // Fixed pitch at `width` (0: the widest glyph).
    virtual void SetFixedPitch(uint16_t width);
    // Proportional, with `spacing` added to every advance.
    virtual void SetSpacing(uint16_t spacing);
    // -1 stays -1; 0 and 36 give 0; 1 and 37 give 1; anything else 2.
    virtual void SetBlendMode(int32_t mode) = 0;
    // Makes the style current (null: the printer's own).
    virtual void UseStyle(const TextStyle* style) = 0;
    virtual void BeginDraw() = 0;
    virtual void DrawChar(uint32_t character, float x, float y, uint32_t depth, uint32_t colour) = 0;
    virtual void EndDraw() = 0;
    virtual float GetPairAdvance(uint32_t character, uint32_t next) const = 0;
    virtual void DrawCharClipped(uint32_t character, float x, float y, uint32_t depth, uint32_t colour) = 0;
    virtual float GetCharWidth(uint32_t character) const = 0;
    virtual const TextStyle& CurrentStyle() const = 0;
    // The printer's own style, which the setters change.
    virtual TextStyle& OwnStyle() = 0;
};

class Font : public TextPrinter {
public:
    // Reads a font record (pages made into textures). False when the font's own fields
    // are damaged (the archive is refused); true otherwise, with *font null when a page
    // is not a valid picture or no memory is left (all logged).
    static bool Read(const uint8_t* record, size_t size, const char* name, Font** font);
    // A font of a record already read and checked.
    static Font* Create(const FontRecord& record, const char* name);
    ~Font() override;

    // One clip rectangle for all fonts (null clears it): while it is set, characters are
    // clipped to it.
    static void SetClipRect(const Rect* rect);
    static bool ClipRect(Rect* rect);
    // The number of lines of the text laid out last (measured or drawn) by any font.
    static int32_t LastLineCount();
    // The second font that draws the glyph codes of every text laid out (null: none).
    static void SetGlyphFont(TextPrinter* font);
    static TextPrinter* GlyphFont();

    void Measure(TextSize* size, const lstring& text, const Rect& rect) override;
    void Draw(TextSize* size, const lstring& text, const Rect& rect, uint32_t depth) override;
    int32_t GetLineHeightPixels() const override;
    int32_t GetLineHeight() const override { return m_LineHeight; }
    int32_t GetWidth(const lstring& text) override;
    int32_t GetWidth(const char* text) override;
    void SetBlendMode(int32_t mode) override;
    void UseStyle(const TextStyle* style) override;
    void BeginDraw() override;
    void DrawChar(uint32_t character, float x, float y, uint32_t depth, uint32_t colour) override;
    void EndDraw() override;
    float GetPairAdvance(uint32_t character, uint32_t next) const override;
    void DrawCharClipped(uint32_t character, float x, float y, uint32_t depth, uint32_t colour) override;
    float GetCharWidth(uint32_t character) const override;
    const TextStyle& CurrentStyle() const override { return *m_Style; }

    // ((line height + line spacing) x (count - 1) + line height) x scale, rounded.
    int32_t GetTextHeight(int32_t lineCount) const;
    // How many lines of the current style fit in the height.
    uint32_t GetLinesInHeight(uint32_t height) const;
    // Lower-case letters a-z and 224-253 drawn with the letters 32 codes below.
    void SetUpperCaseOnly(bool on) { m_UpperCaseOnly = on ? 1 : 0; }
    TextStyle& OwnStyle() override { return m_OwnStyle; }
    int32_t WidestAdvance() const { return m_Widest; }
    uint32_t GlyphCount() const { return uint32_t(m_Glyphs.size()); }
    uint32_t TextureCount() const { return uint32_t(m_Textures.size()); }
    Material* Texture(uint32_t index) const { return index < m_Textures.size() ? m_Textures[index] : nullptr; }
    int32_t BlendMode() const { return m_BlendMode; }
    // The glyph of a character: its index, or FontRecord::kBlank.
    uint32_t GlyphOf(uint32_t character) const;

private:
    struct Glyph {
        Material* texture;
        uint32_t advance;
        float left, right, top, bottom;
        const uint8_t* kerning;  // the glyph's row of the kerning table
    };

    Font() = default;
    void EmitCell(const Glyph& glyph, float x, float y, float w, float h, float left, float right, float top,
                  float bottom, uint32_t depth, uint32_t colour);

    int32_t m_LineHeight = 0;
    int32_t m_Widest = 0;
    uint8_t m_UpperCaseOnly = 0;
    TextStyle m_OwnStyle;
    const TextStyle* m_Style = &m_OwnStyle;
    std::vector<Material*> m_Textures;
    std::vector<Glyph> m_Glyphs;
    std::vector<uint8_t> m_Kerning;
    uint8_t m_CharMap[256] = {};
    TextureObject* m_BatchTexture = nullptr;
    int32_t m_BlendMode = 2;
};

// A text printer that draws a text with its second font first (in the pair's colour)
// and then with its main font two depth units in front; measures, line heights and
// widths are the main font's.
class FontPair : public TextPrinter {
public:
    FontPair(TextPrinter* main, TextPrinter* second) : m_Main(main), m_Second(second) {}

    void Measure(TextSize* size, const lstring& text, const Rect& rect) override;
    void Draw(TextSize* size, const lstring& text, const Rect& rect, uint32_t depth) override;
    int32_t GetLineHeightPixels() const override;
    int32_t GetLineHeight() const override;
    int32_t GetWidth(const lstring& text) override;
    int32_t GetWidth(const char* text) override;
    void SetBlendMode(int32_t mode) override;
    void UseStyle(const TextStyle* style) override;
    void BeginDraw() override {}
    void DrawChar(uint32_t, float, float, uint32_t, uint32_t) override {}
    void EndDraw() override {}
    float GetPairAdvance(uint32_t, uint32_t) const override { return 0.0f; }
    void DrawCharClipped(uint32_t, float, float, uint32_t, uint32_t) override {}
    float GetCharWidth(uint32_t) const override { return 0.0f; }
    const TextStyle& CurrentStyle() const override;
    TextStyle& OwnStyle() override { return m_Style; }

private:
    TextPrinter* m_Main;
    TextPrinter* m_Second;
    TextStyle m_Style;
};
