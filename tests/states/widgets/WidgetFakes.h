#pragma once
// Shared by the widget tests: a picture of a chosen size that records every draw, and
// a fixture that runs the widgets on a step time the test sets.

#include "Headless.h"
#include "scene/PCMaterial.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "core/LString.h"
#include "states/StateServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace widgettest {

struct FakePicture : PCMaterial {
    struct Call {
        int32_t x, y;
        uint32_t depth;
        int32_t w, h;
        float angle;
        uint32_t colour;
    };
    FakePicture(int32_t w, int32_t h) : w(w), h(h) {}
    int32_t GetWidth() const override { return w; }
    int32_t GetHeight() const override { return h; }
    void Draw2DRotated(int32_t x, int32_t y, uint32_t depth, int32_t dw, int32_t dh, float angle,
                       uint32_t colour) override {
        calls.push_back({x, y, depth, dw, dh, angle, colour});
    }
    void Draw2D(int32_t x, int32_t y, uint32_t depth, int32_t dw, int32_t dh, uint32_t colour, bool) override {
        calls.push_back({x, y, depth, dw, dh, 0.0f, colour});
    }
    void Draw2DNatural(int32_t x, int32_t y, uint32_t depth) override {
        calls.push_back({x, y, depth, w, h, 0.0f, 0xFFFFFFFFu});
    }
    int32_t w, h;
    std::vector<Call> calls;
};

// A text printer that lays every text out at a size the test chooses (by default 7
// pixels a character and 20 high) and records what it draws with the style then current.
struct FakePrinter : TextPrinter {
    struct Call {
        std::string text;
        Rect rect;
        uint32_t depth;
        uint32_t colour;
        uint8_t flags;
        std::vector<uint32_t> glyphs; // the values of the glyph codes in the text
    };
    static std::string Ascii(const lstring& t) {
        char buffer[512];
        t.ToAscii(buffer, sizeof buffer);
        return buffer;
    }
    TextSize SizeOf(const std::string& t) const {
        if (size) return size(t);
        return TextSize{int32_t(t.size()) * 7, 20};
    }
    void Measure(TextSize* out, const lstring& t, const Rect&) override {
        *out = SizeOf(Ascii(t));
        ++measures;
    }
    void Draw(TextSize* out, const lstring& t, const Rect& rect, uint32_t depth) override {
        const std::string s = Ascii(t);
        *out = SizeOf(s);
        std::vector<uint32_t> glyphs;
        uint32_t value = 0;
        for (int32_t at = 0, kind; (kind = t.NextCode(&value, &at)) != lstring::CODE_END;) {
            if (kind == lstring::CODE_GLYPH) glyphs.push_back(value);
        }
        calls.push_back({s, rect, depth, current->colour, current->flags, glyphs});
    }
    int32_t GetLineHeightPixels() const override { return 20; }
    int32_t GetLineHeight() const override { return 20; }
    int32_t GetWidth(const lstring& t) override { return SizeOf(Ascii(t)).width; }
    int32_t GetWidth(const char* t) override { return SizeOf(t).width; }
    void SetBlendMode(int32_t) override {}
    void UseStyle(const TextStyle* style) override {
        current = style ? style : &own;
        styleUses.push_back(style);
    }
    void BeginDraw() override {}
    void DrawChar(uint32_t, float, float, uint32_t, uint32_t) override {}
    void EndDraw() override {}
    float GetPairAdvance(uint32_t, uint32_t) const override { return 0.0f; }
    void DrawCharClipped(uint32_t, float, float, uint32_t, uint32_t) override {}
    float GetCharWidth(uint32_t) const override { return 7.0f; }
    const TextStyle& CurrentStyle() const override { return *current; }
    TextStyle& OwnStyle() override { return own; }

    std::function<TextSize(const std::string&)> size;
    std::vector<Call> calls;
    std::vector<const TextStyle*> styleUses;
    int measures = 0;
    TextStyle own;
    const TextStyle* current = &own;
};

struct StepTest : testing::Test {
    void SetUp() override { States::SetStepTimeSource(&dt); }
    void TearDown() override { States::SetStepTimeSource(nullptr); }
    // Runs `seconds` of steps through `update`.
    template <class F>
    void Run(float seconds, F update) {
        const int steps = int(seconds / dt + 0.5f);
        for (int i = 0; i < steps; ++i) update();
    }
    float dt = 0.01f;
};

} // namespace widgettest
