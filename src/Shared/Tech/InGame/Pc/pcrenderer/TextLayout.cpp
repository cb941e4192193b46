// Text layout: a text laid out in a rectangle in two passes over the same codes, a
// measuring pass that finds where each line ends and how wide it is, and a drawing
// pass that places the glyphs by those results. Lines wrap at blanks, #B codes and
// soft hyphens (#-; a '-' shows where a line ends at one), #N forces a new line; lines
// are aligned left, centred, right or justified, the block top, middle or bottom. One
// text is laid out at a time (the state below is shared by all fonts).
//
// At most 64 lines are kept; the lines of a longer text after the 64th all stay on the
// last one.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"

#include "core/LString.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kLineSlots = 64;

struct LineRecord {
    int32_t width;
    int32_t end;     // the text position where the next line starts
    int32_t blanks;  // the blanks that share the justification pixels
};

struct Code {
    int32_t start;
    int32_t end;
    int32_t kind;
    uint32_t value;
};

struct LayoutState {
    bool drawing;
    Font* font;
    const lstring* text;
    Rect rect;
    uint32_t depth;
    TextPrinter* glyphFont;
    bool clip;
    Rect clipRect;
    float top;

    int32_t position;
    Code lookahead;  // the code read last, kept for the next read at its position
    bool lookaheadValid;

    float x;
    int32_t line;
    bool lineStarted;
    int32_t breakPosition;
    float breakX;
    bool breakXStored;  // a break was recorded since the last character
    bool lineHasBreak;  // a break was recorded on this line
    float hyphenWidth;
    int32_t blankCount;
    int32_t blanksLeft;
    float justifyLeft;

    LineRecord lines[kLineSlots];
    int32_t widest;
    int32_t lineCount;
    int32_t height;
};

LayoutState s;

Code ReadCode(int32_t position) {
    if (s.lookaheadValid && s.lookahead.start == position) return s.lookahead;
    Code code{position, position, 0, 0};
    code.kind = s.text->NextCode(&code.value, &code.end);
    s.lookahead = code;
    s.lookaheadValid = true;
    return code;
}

// The character the pair advance of a plain character looks at: the next plain
// character, or a blank for anything else.
uint32_t NextCharacter(int32_t position) {
    Code next = ReadCode(position);
    return next.kind == lstring::CODE_PLAIN ? next.value : uint32_t(' ');
}

void RecordBreak() {
    s.breakPosition = s.position;
    s.hyphenWidth = 0.0f;
    if (!s.breakXStored) {
        s.breakX = s.x;
        s.breakXStored = true;
    }
    s.lineHasBreak = true;
}

void CloseLine() {
    if (s.line < 0 || s.drawing) return;
    LineRecord& l = s.lines[s.line];
    l.width = int32_t(std::lround(s.breakX + s.hyphenWidth));
    l.end = s.breakPosition;
    l.blanks = std::max(s.blankCount - 1, 0);
    s.widest = std::max(s.widest, l.width);
}

void NewLine() {
    CloseLine();
    s.hyphenWidth = 0.0f;
    s.blankCount = 0;
    s.breakX = 0.0f;
    s.breakXStored = false;
    s.lineHasBreak = false;
    s.justifyLeft = 0.0f;
    s.lineStarted = true;
    s.position = s.breakPosition;
    s.x = 0.0f;
    s.line = std::min(s.line + 1, kLineSlots - 1);
    if (s.drawing) {
        s.blanksLeft = s.lines[s.line].blanks;
        if (s.line < s.lineCount - 1) s.justifyLeft = float(std::max(s.widest - s.lines[s.line].width, 0));
    }
}

bool BreakNeeded(int32_t start, float width) {
    if (s.lineStarted || !s.lineHasBreak) return false;
    if (s.drawing) return start >= s.lines[s.line].end;
    const float limit = float(s.rect.w) - s.hyphenWidth;
    return limit > 0.0f && std::floor(s.x + width + 0.5f) > limit;
}

bool OutsideClip(float x, float y, float w, float h) {
    if (!s.clip) return false;
    const float x0 = std::floor(x), y0 = std::floor(y);
    const float x1 = x0 + std::ceil(w), y1 = y0 + std::ceil(h);
    const Rect& c = s.clipRect;
    return x1 <= float(c.x) || x0 >= float(c.x) + float(c.w) || y1 <= float(c.y) || y0 >= float(c.y) + float(c.h);
}

void FixedBlank(const TextStyle& style) {
    if (s.lineStarted) return;
    s.x += s.font->GetPairAdvance(' ', NextCharacter(s.position));
    if (!(style.flags & TextStyle::JUSTIFY)) return;
    ++s.blankCount;
    if (s.drawing && s.blanksLeft > 0) {
        const float extra = std::round(s.justifyLeft / float(s.blanksLeft));
        s.x += extra;
        s.justifyLeft -= extra;
        --s.blanksLeft;
    }
}

// A plain character, a glyph code or a soft hyphen.
void Character(const Code& code, const TextStyle& style, float lineX, float y) {
    const bool glyph = code.kind == lstring::CODE_GLYPH;
    const bool hyphen = code.kind == lstring::CODE_SOFT_HYPHEN;
    const uint32_t character = hyphen ? uint32_t('-') : code.value;
    const float width = glyph && s.glyphFont ? s.glyphFont->GetCharWidth(character) : s.font->GetCharWidth(character);
    if (BreakNeeded(code.start, width)) {
        NewLine();
        return;
    }
    s.position = code.end;
    const float x = lineX + s.x;
    if (s.drawing) {
        uint32_t colour = style.colour;
        if (glyph) colour = (colour & 0xFF000000u) | 0x00FFFFFFu;
        const float cellHeight = float(s.font->GetLineHeightPixels());
        if (glyph && s.glyphFont) {
            const int32_t difference = s.glyphFont->GetLineHeightPixels() - s.font->GetLineHeightPixels();
            const float centred = y - std::floor(float(difference) / 2.0f);
            if (!OutsideClip(x, centred, width, float(s.glyphFont->GetLineHeightPixels()))) {
                s.font->EndDraw();
                s.glyphFont->BeginDraw();
                s.glyphFont->DrawChar(character, x, centred, s.depth, colour);
                s.glyphFont->EndDraw();
                s.font->BeginDraw();
            }
        } else if (!hyphen || s.lines[s.line].end == code.end) {
            if (!OutsideClip(x, y, width, cellHeight)) s.font->DrawChar(character, x, y, s.depth, colour);
        }
    }
    if (hyphen) {
        RecordBreak();
        s.hyphenWidth = width;
        return;
    }
    s.lineStarted = false;
    s.breakXStored = false;
    if (glyph) {
        s.x += width;
    } else {
        s.x += s.font->GetPairAdvance(character, NextCharacter(code.end));
        if (style.wrapMode == TextStyle::WRAP_ANYWHERE) RecordBreak();
    }
}

void Pass(bool drawing) {
    s.drawing = drawing;
    const TextStyle& style = s.font->CurrentStyle();
    if (drawing) s.font->BeginDraw();
    s.lookaheadValid = false;
    s.line = -1;
    s.breakPosition = 0;
    s.breakX = 0.0f;
    s.hyphenWidth = 0.0f;
    s.blankCount = 0;
    if (!drawing) {
        s.widest = 0;
        s.lineCount = 0;
    }
    NewLine();
    s.glyphFont = Font::GlyphFont();
    if (s.glyphFont) s.glyphFont->UseStyle(&style);
    s.clip = Font::ClipRect(&s.clipRect);

    s.top = float(s.rect.y);
    if (drawing) {
        if (style.flags & TextStyle::ALIGN_BOTTOM) s.top += float(s.rect.h - s.height);
        if (style.flags & TextStyle::ALIGN_MIDDLE) s.top += float((s.rect.h - s.height) / 2);
    }
    s.top -= float(style.verticalOffset);
    const float lineStep = float(s.font->GetLineHeight() + style.lineSpacing) * style.scale;

    for (;;) {
        const Code code = ReadCode(s.position);
        if (code.kind == lstring::CODE_END) break;
        float lineX = float(s.rect.x);
        if (drawing && !(style.flags & TextStyle::JUSTIFY)) {
            const float spare = float(s.rect.w - s.lines[s.line].width);
            if (style.flags & TextStyle::ALIGN_RIGHT) lineX += spare;
            if (style.flags & TextStyle::ALIGN_CENTRE) lineX += spare / 2.0f;
        }
        const float y = lineStep * float(s.line) + s.top;
        switch (code.kind) {
        case lstring::CODE_PLAIN:
        case lstring::CODE_GLYPH:
        case lstring::CODE_SOFT_HYPHEN:
            Character(code, style, lineX, y);
            break;
        case lstring::CODE_BLANK:
            s.position = code.end;
            RecordBreak();
            FixedBlank(style);
            break;
        case lstring::CODE_FIXED_BLANK:
            s.position = code.end;
            FixedBlank(style);
            break;
        case lstring::CODE_BREAK:
            s.position = code.end;
            RecordBreak();
            break;
        case lstring::CODE_NEW_LINE:
            s.position = code.end;
            RecordBreak();
            NewLine();
            break;
        default:
            s.position = code.end;  // argument codes and unknown codes draw nothing
            break;
        }
    }
    RecordBreak();
    CloseLine();
    if (!drawing) {
        s.lineCount = s.line + 1;
        s.height = int32_t(float((s.font->GetLineHeight() + style.lineSpacing) * (s.lineCount - 1) +
                                 s.font->GetLineHeight()) *
                               style.scale +
                           0.5f);
    } else {
        s.font->EndDraw();
    }
}

void Layout(Font* font, const lstring& text, const Rect& rect, uint32_t depth, bool draw, TextSize* size) {
    s.font = font;
    s.text = &text;
    s.rect = rect;
    s.depth = depth;
    Pass(false);
    if (draw) Pass(true);
    if (size) *size = {s.widest, s.height};
}

}  // namespace

int32_t Font::LastLineCount() { return s.lineCount; }

void Font::Measure(TextSize* size, const lstring& text, const Rect& rect) { Layout(this, text, rect, 0, false, size); }

void Font::Draw(TextSize* size, const lstring& text, const Rect& rect, uint32_t depth) {
    Layout(this, text, rect, depth, true, size);
}

int32_t Font::GetWidth(const lstring& text) {
    TextSize size{};
    Measure(&size, text, {0, 0, 1280, 960});
    return size.width;
}

int32_t Font::GetWidth(const char* text) {
    if (!text) return 0;
    return GetWidth(lstring(text, false));
}
