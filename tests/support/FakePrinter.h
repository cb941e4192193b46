#pragma once
// A text printer of fixed metrics for tests of what draws text: every character is
// `charWidth` pixels wide (times the current style's scale), a line is `lineHeight`
// pixels, and a text wraps at the rectangle's width. It records the calls it receives.
// Header only: the test program links the renderer.

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "core/LString.h"

#include <string>
#include <vector>

class FakePrinter : public TextPrinter {
public:
    struct DrawCall {
        Rect rect;
        uint32_t depth;
        TextStyle style; // the style current while drawing
        std::string text;
    };

    FakePrinter(int32_t lineHeight, int32_t charWidth) : m_LineHeight(lineHeight), m_CharWidth(charWidth) {}

    void Measure(TextSize* size, const lstring& text, const Rect& rect) override {
        ++measures;
        *size = Layout(text, rect);
    }
    void Draw(TextSize* size, const lstring& text, const Rect& rect, uint32_t depth) override {
        char buffer[256];
        text.ToAscii(buffer, sizeof buffer);
        draws.push_back({rect, depth, *m_Current, buffer});
        if (size) *size = Layout(text, rect);
    }
    int32_t GetLineHeightPixels() const override { return int32_t(float(m_LineHeight) * m_Current->scale + 0.5f); }
    int32_t GetLineHeight() const override { return m_LineHeight; }
    int32_t GetWidth(const lstring& text) override { return text.Length() * Advance(); }
    int32_t GetWidth(const char* text) override { return int32_t(std::string(text ? text : "").size()) * Advance(); }
    void SetBlendMode(int32_t mode) override { blendMode = mode; }
    void UseStyle(const TextStyle* style) override {
        styleCalls.push_back(style);
        m_Current = style ? style : &m_Own;
    }
    void BeginDraw() override {}
    void DrawChar(uint32_t, float, float, uint32_t, uint32_t) override {}
    void EndDraw() override {}
    float GetPairAdvance(uint32_t, uint32_t) const override { return float(Advance()); }
    void DrawCharClipped(uint32_t, float, float, uint32_t, uint32_t) override {}
    float GetCharWidth(uint32_t) const override { return float(Advance()); }
    const TextStyle& CurrentStyle() const override { return *m_Current; }
    TextStyle& OwnStyle() override { return m_Own; }

    std::vector<DrawCall> draws;
    std::vector<const TextStyle*> styleCalls;
    int measures = 0;
    int32_t blendMode = 2;

private:
    int32_t Advance() const { return int32_t(float(m_CharWidth) * m_Current->scale); }
    TextSize Layout(const lstring& text, const Rect& rect) const {
        const int32_t width = text.Length() * Advance();
        if (width == 0) return {0, 0};
        const int32_t perLine = rect.w > 0 ? rect.w : 1;
        const int32_t lines = (width + perLine - 1) / perLine;
        return {lines > 1 ? perLine : width, lines * GetLineHeightPixels()};
    }

    int32_t m_LineHeight;
    int32_t m_CharWidth;
    TextStyle m_Own;
    const TextStyle* m_Current = &m_Own;
};
