// Fonts: reading the record, the styles, glyph widths and kerning, and the drawing of
// one character as a cell of its glyph page.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "core/DebugPrint.h"
#include "scene/Material.h"

#include <algorithm>
#include <new>

namespace {

// Shared by all fonts; the rectangle has meaning only while s_ClipSet is true.
Rect s_ClipRect = {0, 0, 0, 0};
bool s_ClipSet = false;
TextPrinter* s_GlyphFont = nullptr;


}  // namespace

// Unpacks firstWord from the low byte up: 0x0005FF00 gives fixedPitch 0, spaceWidth -1 and spacing
// 5. The shadow colour keeps its previous value.
void TextStyle::Init(uint32_t c, uint8_t f, float s, uint32_t firstWord) {
    fixedPitch = uint8_t(firstWord);
    spaceWidth = int8_t(uint8_t(firstWord >> 8));
    spacing = uint16_t(firstWord >> 16);
    colour = c;
    flags = f;
    scale = s;
    lineSpacing = 0;
    verticalOffset = 0;
    wrapMode = 3;
}

// ---- Reading ----

bool Font::Read(const uint8_t* record, size_t size, const char* name, Font** font) {
    *font = nullptr;
    FontRecord parsed;
    switch (ReadFontRecord(record, size, name, &parsed)) {
    case FontReadResult::BAD_RECORD: return false;
    case FontReadResult::BAD_PICTURE: return true;
    case FontReadResult::OK: break;
    }
    *font = Create(parsed, name);
    return true;
}

// Relies on a checked record: each glyph's texture must index a page, and the kerning table must
// hold n x n bytes.
Font* Font::Create(const FontRecord& record, const char* name) {
    Font* font = new (std::nothrow) Font;
    if (!font) {
        DebugPrint("ERROR: Font::Read: no memory for font \"%s\"\n", name ? name : "");
        return nullptr;
    }
    font->m_LineHeight = record.lineHeight;
    font->m_OwnStyle = TextStyle();
    font->m_OwnStyle.verticalOffset = 0;
    font->m_OwnStyle.lineSpacing = 0;
    font->m_OwnStyle.colour = 0xFFFFFFFFu;
    font->m_OwnStyle.scale = 1.0f;
    for (const PictureRecord& page : record.pages) {
        Material* material = Material::Create(page, "FONT");
        if (!material) {
            // The destructor releases the pages already added to m_Textures.
            delete font;
            return nullptr;
        }
        font->m_Textures.push_back(material);
    }
    const size_t n = record.glyphs.size();
    // Glyphs keep raw pointers into this vector, so it must not be resized afterwards. Row g
    // belongs to the first glyph of a pair: with 100 glyphs, the row of glyph 3 starts at byte
    // 300.
    font->m_Kerning.assign(record.kerning, record.kerning + n * n);
    font->m_Glyphs.resize(n);
    for (size_t g = 0; g < n; ++g) {
        const FontGlyphRecord& r = record.glyphs[g];
        font->m_Glyphs[g] = {font->m_Textures[r.texture], r.advance, r.left, r.right, r.top, r.bottom,
                             font->m_Kerning.data() + g * n};
        // Capped before the cast so that a huge unsigned advance cannot turn negative. This width
        // serves as the fixed pitch when none is given.
        font->m_Widest = std::max<int32_t>(font->m_Widest, int32_t(std::min<uint32_t>(r.advance, 0x7FFF)));
    }
    std::copy(record.charMap, record.charMap + 256, font->m_CharMap);
    return font;
}

// Only m_Textures holds references; the glyphs borrow the same pointers.
Font::~Font() {
    for (Material* texture : m_Textures) {
        if (texture) texture->Release();
    }
}

// The rectangle is copied, so the caller's need not outlive the call.
void Font::SetClipRect(const Rect* rect) {
    s_ClipSet = rect != nullptr;
    if (rect) s_ClipRect = *rect;
}

// Leaves *rect unchanged when no clip is set, so the return value must be tested first.
bool Font::ClipRect(Rect* rect) {
    if (s_ClipSet && rect) *rect = s_ClipRect;
    return s_ClipSet;
}

void Font::SetGlyphFont(TextPrinter* font) { s_GlyphFont = font; }

TextPrinter* Font::GlyphFont() { return s_GlyphFont; }

// ---- Styles ----

void Font::UseStyle(const TextStyle* style) { m_Style = style ? style : &m_OwnStyle; }

// Like the setters below, edits the printer's own style and then makes it current. If another
// style was in use, all of its values stop applying, not just the one being set.
void TextPrinter::SetStyle(const TextStyle& style) {
    OwnStyle() = style;
    UseStyle(nullptr);
}

void TextPrinter::SetFlags(uint8_t flags) {
    OwnStyle().flags = flags;
    UseStyle(nullptr);
}

void TextPrinter::SetColour(uint32_t colour) {
    OwnStyle().colour = colour;
    UseStyle(nullptr);
}

void TextPrinter::SetVerticalOffset(int16_t offset) {
    OwnStyle().verticalOffset = offset;
    UseStyle(nullptr);
}

void TextPrinter::SetLineSpacing(int16_t spacing) {
    OwnStyle().lineSpacing = spacing;
    UseStyle(nullptr);
}

void TextPrinter::SetWrapMode(uint8_t mode) {
    OwnStyle().wrapMode = mode;
    UseStyle(nullptr);
}

void TextPrinter::SetScale(float scale) {
    OwnStyle().scale = scale;
    UseStyle(nullptr);
}

// Shares the spacing field with SetSpacing, so each of the two overwrites the other's value and
// flips the fixed-pitch flag.
void TextPrinter::SetFixedPitch(uint16_t width) {
    OwnStyle().fixedPitch = 1;
    OwnStyle().spacing = width;
    UseStyle(nullptr);
}

// Negative spacing is passed as its 16-bit pattern: 0xFFFE is read back as -2 by GetPairAdvance.
void TextPrinter::SetSpacing(uint16_t spacing) {
    OwnStyle().spacing = spacing;
    OwnStyle().fixedPitch = 0;
    UseStyle(nullptr);
}

void Font::SetBlendMode(int32_t mode) {
    if (mode == -1) {
        m_BlendMode = -1;
    } else if (mode == 0 || mode == 36) {
        m_BlendMode = 0;
    } else if (mode == 1 || mode == 37) {
        m_BlendMode = 1;
    } else {
        m_BlendMode = 2;
    }
}

int32_t Font::GetLineHeightPixels() const { return int32_t(float(m_LineHeight) * m_Style->scale + 0.5f); }

// Line spacing counts only between lines: height 20, spacing 2 and 3 lines at scale 1 give 22 * 2
// + 20 = 64.
int32_t Font::GetTextHeight(int32_t lineCount) const {
    const TextStyle& s = *m_Style;
    return int32_t(float((m_LineHeight + s.lineSpacing) * (lineCount - 1) + m_LineHeight) * s.scale + 0.5f);
}

// Inverse of GetTextHeight: the first line needs only the line height, each further one the
// spacing too. With height 20 and spacing 2, 64 pixels hold (64 - 20) / 22 + 1 = 3 lines, and 63
// hold 2.
uint32_t Font::GetLinesInHeight(uint32_t height) const {
    if (int64_t(height) < GetLineHeightPixels()) return 0;
    const TextStyle& s = *m_Style;
    const float line = float(m_LineHeight + s.lineSpacing) * s.scale;
    // Negative line spacing can cancel the line height; this avoids dividing by zero or less once
    // one line is known to fit.
    if (line <= 0.0f) return 1;
    return uint32_t((float(height) - float(m_LineHeight) * s.scale) / line) + 1;
}

// ---- Glyphs ----

uint32_t Font::GlyphOf(uint32_t character) const {
    // Characters beyond the 8-bit set are drawn as the font's replacement (code 1).
    uint32_t c = character > 0xFF ? 1 : character;
    // In both ranges the capital lies 32 codes lower: 'a' (97) becomes 'A' (65), and 224 becomes
    // 192.
    if (m_UpperCaseOnly && c > 'Z' && ((c >= 'a' && c <= 'z') || (c >= 224 && c <= 253))) c -= 32;
    uint32_t glyph = m_CharMap[c];
    if (glyph == FontRecord::kUseCodeOne) glyph = m_CharMap[1];
    // Any index outside the glyph table becomes kBlank, so callers need only test for kBlank
    // before indexing m_Glyphs.
    return glyph < m_Glyphs.size() ? glyph : FontRecord::kBlank;
}

// The width of the glyph's cell alone, without spacing or kerning. Blanks give 0 here; their
// advance comes from GetPairAdvance.
float Font::GetCharWidth(uint32_t character) const {
    uint32_t g = GlyphOf(character);
    return g == FontRecord::kBlank ? 0.0f : float(m_Glyphs[g].advance) * m_Style->scale;
}

// The distance from one character's left edge to the next one's. Fixed pitch overrides everything,
// then blanks are handled, and only two real glyphs reach the kerning table.
float Font::GetPairAdvance(uint32_t character, uint32_t next) const {
    const TextStyle& s = *m_Style;
    // Proportional spacing is signed: the outlined menu styles close their letters up
    // by a few pixels. A fixed pitch is a width.
    float pitch = float(int16_t(s.spacing));
    if (s.fixedPitch) {
        pitch = float(s.spacing);
        if (s.spacing == 0) pitch = float(m_Widest);
        return pitch * s.scale;
    }
    const uint32_t a = GlyphOf(character), b = GlyphOf(next);
    if (a == FontRecord::kBlank) {
        // An explicit space width ignores the spacing. Otherwise the integer third of the line
        // height is used with it: height 20 and spacing -2 give 6 - 2 = 4 at scale 1.
        if (s.spaceWidth >= 0) return float(s.spaceWidth) * s.scale;
        return (float(m_LineHeight / 3) + pitch) * s.scale;
    }
    // A blank has no column in the kerning table, so the glyph's plain advance is used.
    if (b == FontRecord::kBlank) return (float(m_Glyphs[a].advance) + pitch) * s.scale;
    // A kerning entry is the pair's whole advance, not a correction added to the glyph's own.
    return (float(m_Glyphs[a].kerning[b]) + pitch) * s.scale;
}

// ---- Drawing ----

void Font::BeginDraw() {
    GameRendererImpl* r = GrRenderer();
    r->setBlendMode2D(m_BlendMode);
    r->m_TextureWrap = 0;
    // No batch is open yet; the null page makes the first EmitCell open one.
    m_BatchTexture = nullptr;
}

void Font::EndDraw() {
    // A text with no visible glyph never opened a batch, so there may be nothing to end.
    if (m_BatchTexture) GrRenderer()->endPrimitive();
    m_BatchTexture = nullptr;
}

// Queues one glyph cell as two triangles of the open batch, opening a new batch when
// the page changes or the open one is full.
void Font::EmitCell(const Glyph& glyph, float x, float y, float w, float h, float left, float right, float top,
                    float bottom, uint32_t depth, uint32_t colour) {
    GameRendererImpl* r = GrRenderer();
    TextureObject* page = glyph.texture;
    // Room for all six vertices is checked first, so a cell is never split between two batches.
    if (page != m_BatchTexture || r->stagedVertexCount() + 6 > GameRendererImpl::kStagingCapacity) {
        if (m_BatchTexture) r->endPrimitive();
        m_BatchTexture = page;
        r->setTexture(page);
        r->beginPrimitive(D3DPT_TRIANGLELIST, kScreenBatchClassAuto);
    }
    const float z = float(depth);
    // The triangles are top-left, top-right, bottom-left and top-right, bottom-right, bottom-left,
    // so both wind the same way.
    r->addScreenVertex({x, y, z, colour, left, top, 0.0f, 0.0f});
    r->addScreenVertex({x + w, y, z, colour, right, top, 0.0f, 0.0f});
    r->addScreenVertex({x, y + h, z, colour, left, bottom, 0.0f, 0.0f});
    r->addScreenVertex({x + w, y, z, colour, right, top, 0.0f, 0.0f});
    r->addScreenVertex({x + w, y + h, z, colour, right, bottom, 0.0f, 0.0f});
    r->addScreenVertex({x, y + h, z, colour, left, bottom, 0.0f, 0.0f});
}

void Font::DrawChar(uint32_t character, float x, float y, uint32_t depth, uint32_t colour) {
    if (s_ClipSet) {
        DrawCharClipped(character, x, y, depth, colour);
        return;
    }
    const uint32_t g = GlyphOf(character);
    if (g == FontRecord::kBlank) return;
    const Glyph& glyph = m_Glyphs[g];
    const float w = float(glyph.advance) * m_Style->scale, h = float(m_LineHeight) * m_Style->scale;
    // Drops cells wholly outside the 640 x 480 virtual screen; one that is partly inside is queued
    // whole.
    if (!(x + w > 0.0f && x < 640.0f && y + h > 0.0f && y < 480.0f)) return;
    EmitCell(glyph, x, y, w, h, glyph.left, glyph.right, glyph.top, glyph.bottom, depth, colour);
}

void Font::DrawCharClipped(uint32_t character, float x, float y, uint32_t depth, uint32_t colour) {
    const uint32_t g = GlyphOf(character);
    if (g == FontRecord::kBlank) return;
    const Glyph& glyph = m_Glyphs[g];
    const float w = float(glyph.advance) * m_Style->scale, h = float(m_LineHeight) * m_Style->scale;
    // Also protects the divisions by w and h below.
    if (w <= 0.0f || h <= 0.0f) return;
    float x0 = x, y0 = y, x1 = x + w, y1 = y + h;
    if (s_ClipSet) {
        x0 = std::max(x0, float(s_ClipRect.x));
        y0 = std::max(y0, float(s_ClipRect.y));
        x1 = std::min(x1, float(s_ClipRect.x) + float(s_ClipRect.w));
        y1 = std::min(y1, float(s_ClipRect.y) + float(s_ClipRect.h));
    }
    // Nothing of the cell lies inside the clip rectangle.
    if (x1 <= x0 || y1 <= y0) return;
    if (!(x1 > 0.0f && x0 < 640.0f && y1 > 0.0f && y0 < 480.0f)) return;
    // The texture coordinates shrink in proportion to the part of the cell that is left.
    const float du = glyph.right - glyph.left, dv = glyph.bottom - glyph.top;
    // For a cell at x 100, 20 wide, clipped to start at 105, left moves 5 / 20, a quarter, of the
    // way across the glyph. An unclipped edge keeps its original coordinate.
    const float left = glyph.left + du * (x0 - x) / w, right = glyph.left + du * (x1 - x) / w;
    const float top = glyph.top + dv * (y0 - y) / h, bottom = glyph.top + dv * (y1 - y) / h;
    EmitCell(glyph, x0, y0, x1 - x0, y1 - y0, left, right, top, bottom, depth, colour);
}
