#pragma once
// Hand-made font records for the tests: glyphs of chosen advances on small pages, a
// kerning table of plain advances unless set, and a character map.

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

struct TestFontLayout {
    uint16_t lineHeight = 20;
    uint16_t pages = 1;
    struct Glyph {
        uint8_t character;
        uint32_t advance;
        uint32_t page;
    };
    std::vector<Glyph> glyphs;
    // Overrides of the kerning table: {first glyph, second glyph, value}.
    std::vector<std::array<uint32_t, 3>> kerning;
    // Extra map entries {code, value} written after the glyphs' own.
    std::vector<std::array<uint32_t, 2>> map;
    uint8_t defaultMap = 255;
};

inline void PutWord(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

inline void PutFloat(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutWord(out, v);
}

// Glyph g sits in column g of a page 16 glyphs wide: u from g/16 to (g+1)/16, v 0 to 1.
inline std::vector<uint8_t> FontBytes(const TestFontLayout& layout) {
    std::vector<uint8_t> r;
    const uint16_t n = uint16_t(layout.glyphs.size());
    r.push_back(uint8_t(n));
    r.push_back(uint8_t(n >> 8));
    r.push_back(uint8_t(layout.lineHeight));
    r.push_back(uint8_t(layout.lineHeight >> 8));
    r.push_back(uint8_t(layout.pages));
    r.push_back(uint8_t(layout.pages >> 8));
    for (uint16_t g = 0; g < n; ++g) {
        PutWord(r, layout.glyphs[g].page);
        PutWord(r, layout.glyphs[g].advance);
        PutFloat(r, float(g) / 16.0f);
        PutFloat(r, float(g + 1) / 16.0f);
        PutFloat(r, 0.0f);
        PutFloat(r, 1.0f);
        PutWord(r, 0);
    }
    std::vector<uint8_t> kerning(size_t(n) * n);
    for (uint16_t a = 0; a < n; ++a)
        for (uint16_t b = 0; b < n; ++b) kerning[size_t(a) * n + b] = uint8_t(layout.glyphs[a].advance);
    for (const auto& k : layout.kerning) kerning[size_t(k[0]) * n + k[1]] = uint8_t(k[2]);
    r.insert(r.end(), kerning.begin(), kerning.end());
    uint8_t map[256];
    std::memset(map, layout.defaultMap, sizeof map);
    for (uint16_t g = 0; g < n; ++g) map[layout.glyphs[g].character] = uint8_t(g);
    for (const auto& m : layout.map) map[m[0]] = uint8_t(m[1]);
    r.insert(r.end(), map, map + 256);
    for (uint16_t p = 0; p < layout.pages; ++p) {
        PutWord(r, 16);
        PutWord(r, 4);
        PutWord(r, 1);
        PutWord(r, 0);
        PutWord(r, 21);
        for (int i = 0; i < 16 * 4; ++i) PutWord(r, 0xFFFFFFFFu);
    }
    return r;
}

// Capital letters, digits, '-', '?' and 'É' (201) of advance 10 (W 14); the blank and
// no-break blank 254; code 1 the glyph of '?'; everything else 255.
inline TestFontLayout PlainFontLayout() {
    TestFontLayout s;
    for (char c = 'A'; c <= 'Z'; ++c) s.glyphs.push_back({uint8_t(c), c == 'W' ? 14u : 10u, 0});
    for (char c = '0'; c <= '9'; ++c) s.glyphs.push_back({uint8_t(c), 10, 0});
    s.glyphs.push_back({uint8_t('-'), 10, 0});
    s.glyphs.push_back({uint8_t('?'), 10, 0});
    s.glyphs.push_back({201, 10, 0});
    s.map.push_back({' ', 254});
    s.map.push_back({160, 254});
    s.map.push_back({1, uint32_t(s.glyphs.size() - 2)});
    return s;
}
