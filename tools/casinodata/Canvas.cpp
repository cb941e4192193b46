// The casino pictures' drawing surface: shapes, suits, text and PNG output.
#include "Canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace casinodata {

namespace {

// The next code point of a UTF-8 text (invalid bytes stand for themselves).
uint32_t NextCodePoint(const std::string& text, size_t* at) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t first = byte(*at);
    // The lead byte tells how many continuation bytes follow. For C3 A9, extra is 1, the lead
    // leaves 3, and (3 << 6) | 0x29 gives 0xE9. A stray byte from 0x80 to 0xBF gets extra 0 and
    // comes back unchanged.
    int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    uint32_t code = extra == 3 ? first & 0x07u : extra == 2 ? first & 0x0Fu : extra == 1 ? first & 0x1Fu : first;
    // Moving on before the loop consumes at least one byte per call; the loops in Advance and
    // DrawText rely on this to end.
    ++*at;
    // Stops at the end of the text or at a byte that is no continuation, leaving that byte to
    // start the next code point.
    while (extra-- > 0 && *at < text.size() && (byte(*at) & 0xC0u) == 0x80u) {
        code = (code << 6) | (byte(*at) & 0x3Fu);
        ++*at;
    }
    return code;
}

// One FreeType face at a pixel size for the time of a call.
class Face {
public:
    Face(const std::string& path, int pixels) {
        if (FT_Init_FreeType(&m_Library) != 0) {
            m_Library = nullptr;
            return;
        }
        // On failure the library stays open for the destructor to release, and Get() returns null,
        // which callers test.
        if (FT_New_Face(m_Library, path.c_str(), 0, &m_Face) != 0) {
            m_Face = nullptr;
            return;
        }
        FT_Set_Pixel_Sizes(m_Face, 0, FT_UInt(pixels));
    }
    ~Face() {
        // The face goes first, because closing the library also destroys the faces opened from it.
        if (m_Face) FT_Done_Face(m_Face);
        if (m_Library) FT_Done_FreeType(m_Library);
    }
    // A copy would hold the same handles and release them a second time.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    FT_Face Get() const { return m_Face; }

private:
    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
};

// Sums the advances in whole pixels; FreeType gives them in 1/64 pixel, so 640 becomes 10. A
// character that fails to load adds nothing. DrawText moves its pen by the same rule, and its
// centring depends on the two agreeing.
int Advance(FT_Face face, const std::string& text) {
    int width = 0;
    for (size_t at = 0; at < text.size();) {
        if (FT_Load_Char(face, NextCodePoint(text, &at), FT_LOAD_DEFAULT) == 0) {
            width += int(face->glyph->advance.x >> 6);
        }
    }
    return width;
}

} // namespace

Canvas::Canvas(int width, int height, uint32_t fill)
    : m_Width(width), m_Height(height), m_Pixels(size_t(width) * size_t(height), fill) {}

void Canvas::Blend(int x, int y, uint32_t colour, float coverage) {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height || coverage <= 0.0f) {
        return;
    }
    uint32_t& dst = m_Pixels[size_t(y) * size_t(m_Width) + size_t(x)];
    const float sa = float(colour >> 24) / 255.0f * std::min(coverage, 1.0f);
    const float da = float(dst >> 24) / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    // Both layers are fully transparent; returning here avoids dividing by zero below.
    if (oa <= 0.0f) {
        dst = 0;
        return;
    }
    uint32_t out = uint32_t(std::lround(oa * 255.0f)) << 24;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float sc = float((colour >> shift) & 0xFFu);
        const float dc = float((dst >> shift) & 0xFFu);
        // Stored colours are not multiplied by their alpha, so the weighted sum is divided by the
        // resulting alpha. dst must stay unchanged until the loop has read its three channels.
        const float oc = (sc * sa + dc * da * (1.0f - sa)) / oa;
        out |= uint32_t(std::clamp(std::lround(oc), 0L, 255L)) << shift;
    }
    dst = out;
}

// Tests 16 points in each pixel of the bounding box and uses the share that falls inside as
// coverage, which smooths edges. With a left edge at 0.5, the samples at 0.625 and 0.875 hit and
// those at 0.125 and 0.375 miss: 8 of 16, coverage 0.5. The box only limits the work and must
// enclose the shape; inside decides.
void Canvas::FillWhere(float left, float top, float right, float bottom, uint32_t colour,
                       const std::function<bool(float, float)>& inside) {
    const int x0 = std::max(0, int(std::floor(left))), x1 = std::min(m_Width - 1, int(std::ceil(right)));
    const int y0 = std::max(0, int(std::floor(top))), y1 = std::min(m_Height - 1, int(std::ceil(bottom)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    hits += inside(float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f) ? 1 : 0;
                }
            }
            Blend(x, y, colour, float(hits) / 16.0f);
        }
    }
}

void Canvas::FillRect(float x, float y, float w, float h, uint32_t colour) {
    // The right and bottom edges are excluded, so two rectangles sharing an edge do not both claim
    // a sample on it.
    FillWhere(x, y, x + w, y + h, colour,
              [=](float px, float py) { return px >= x && px < x + w && py >= y && py < y + h; });
}

void Canvas::FillRoundRect(float x, float y, float w, float h, float radius, uint32_t colour) {
    FillWhere(x, y, x + w, y + h, colour, [=](float px, float py) {
        if (px < x || px >= x + w || py < y || py >= y + h) return false;
        // Finds the nearest point of the rectangle shrunk by radius; the sample is inside if it
        // lies within radius of that point. With x 0, w 10 and radius 3, px 1 gives cx 3 while px
        // 5 gives 5. The radius must not exceed half of w or h, or the clamp bounds would cross.
        const float cx = std::clamp(px, x + radius, x + w - radius);
        const float cy = std::clamp(py, y + radius, y + h - radius);
        return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
    });
}

void Canvas::FillEllipse(float cx, float cy, float rx, float ry, uint32_t colour) {
    FillWhere(cx - rx, cy - ry, cx + rx, cy + ry, colour, [=](float px, float py) {
        const float dx = (px - cx) / rx, dy = (py - cy) / ry;
        return dx * dx + dy * dy <= 1.0f;
    });
}

void Canvas::FillPolygon(const std::vector<float>& points, uint32_t colour) {
    if (points.size() < 6) return;
    float left = points[0], right = points[0], top = points[1], bottom = points[1];
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        left = std::min(left, points[i]);
        right = std::max(right, points[i]);
        top = std::min(top, points[i + 1]);
        bottom = std::max(bottom, points[i + 1]);
    }
    const size_t n = points.size() / 2;
    FillWhere(left, top, right, bottom, colour, [&](float px, float py) {
        bool in = false;
        // j starts at the last point, so the closing edge is tested and callers need not repeat
        // the first point.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = points[2 * i], yi = points[2 * i + 1], xj = points[2 * j], yj = points[2 * j + 1];
            // Even-odd rule: each edge crossed to the right of the sample flips the result. The
            // first comparison also keeps horizontal edges from reaching the division, where yj -
            // yi would be zero.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    });
}

void Canvas::FillSuit(int suit, float cx, float cy, float size, uint32_t colour) {
    // Shapes are laid out in units of half the size, with y growing downwards, so cy - s is the
    // top.
    const float s = size / 2.0f;
    switch (suit) {
    case 0: // clubs: three leaves and a stem
        FillEllipse(cx, cy - s * 0.45f, s * 0.42f, s * 0.42f, colour);
        FillEllipse(cx - s * 0.48f, cy + s * 0.1f, s * 0.42f, s * 0.42f, colour);
        FillEllipse(cx + s * 0.48f, cy + s * 0.1f, s * 0.42f, s * 0.42f, colour);
        FillPolygon({cx - s * 0.12f, cy, cx + s * 0.12f, cy, cx + s * 0.35f, cy + s, cx - s * 0.35f, cy + s}, colour);
        break;
    case 1: // spades: an upturned heart and a stem
        FillEllipse(cx - s * 0.42f, cy + s * 0.15f, s * 0.45f, s * 0.4f, colour);
        FillEllipse(cx + s * 0.42f, cy + s * 0.15f, s * 0.45f, s * 0.4f, colour);
        FillPolygon({cx, cy - s, cx + s * 0.86f, cy + s * 0.05f, cx - s * 0.86f, cy + s * 0.05f}, colour);
        FillPolygon({cx - s * 0.1f, cy + s * 0.2f, cx + s * 0.1f, cy + s * 0.2f, cx + s * 0.35f, cy + s,
                     cx - s * 0.35f, cy + s},
                    colour);
        break;
    case 2: // hearts
        FillEllipse(cx - s * 0.45f, cy - s * 0.35f, s * 0.5f, s * 0.5f, colour);
        FillEllipse(cx + s * 0.45f, cy - s * 0.35f, s * 0.5f, s * 0.5f, colour);
        // The triangle's upper corners meet the lobes: at this height their outline is 0.45 + 0.5
        // * sqrt(1 - 0.09), about 0.93 of s, from the centre.
        FillPolygon({cx - s * 0.93f, cy - s * 0.2f, cx + s * 0.93f, cy - s * 0.2f, cx, cy + s}, colour);
        break;
    default: // diamonds
        FillPolygon({cx, cy - s, cx + s * 0.7f, cy, cx, cy + s, cx - s * 0.7f, cy}, colour);
        break;
    }
}

void Canvas::FillGradient(float x, float y, float w, float h, uint32_t top, uint32_t bottom) {
    for (int row = 0; row < int(h); ++row) {
        // Dividing by h - 1 lets the last row reach the bottom colour: h 5 gives t 0, 0.25, 0.5,
        // 0.75, 1. Alpha is interpolated as well.
        const float t = h > 1.0f ? float(row) / (h - 1.0f) : 0.0f;
        uint32_t c = 0;
        for (int shift = 0; shift <= 24; shift += 8) {
            const float a = float((top >> shift) & 0xFFu), b = float((bottom >> shift) & 0xFFu);
            c |= uint32_t(std::lround(a + (b - a) * t)) << shift;
        }
        FillRect(x, y + float(row), w, 1.0f, c);
    }
}

void Canvas::FrameRect(float x, float y, float w, float h, float thickness, uint32_t colour) {
    FillRect(x, y, w, thickness, colour);
    FillRect(x, y + h - thickness, w, thickness, colour);
    // The sides leave out the corners already painted above, so a translucent colour is not
    // blended twice there.
    FillRect(x, y + thickness, thickness, h - 2 * thickness, colour);
    FillRect(x + w - thickness, y + thickness, thickness, h - 2 * thickness, colour);
}

int Canvas::TextWidth(const std::string& face, int pixels, const std::string& text) {
    Face f(face, pixels);
    return f.Get() ? Advance(f.Get(), text) : 0;
}

bool Canvas::DrawText(const std::string& face, int pixels, const std::string& text, float cx, float cy,
                      uint32_t colour, int outline, uint32_t outlineColour, std::string* error) {
    Face f(face, pixels);
    FT_Face ft = f.Get();
    if (ft == nullptr) {
        if (error) *error = "cannot read the font " + face;
        return false;
    }
    const int width = Advance(ft, text);
    const int ascender = int(ft->size->metrics.ascender >> 6);
    const int descender = int(ft->size->metrics.descender >> 6);
    // The descender is negative below the baseline. With ascender 20, descender -6 and cy 50 the
    // baseline is 57, and the line spans 37 to 63, centred on 50. Using the face's metrics keeps
    // the baseline independent of the letters drawn.
    const int baseline = int(std::lround(cy)) + (ascender + descender) / 2;
    const auto pass = [&](int dx, int dy, uint32_t c) {
        int pen = int(std::lround(cx)) - width / 2;
        for (size_t at = 0; at < text.size();) {
            if (FT_Load_Char(ft, NextCodePoint(text, &at), FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot g = ft->glyph;
            for (unsigned row = 0; row < g->bitmap.rows; ++row) {
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    const uint8_t cover = g->bitmap.buffer[row * unsigned(g->bitmap.pitch) + col];
                    Blend(pen + g->bitmap_left + int(col) + dx, baseline - g->bitmap_top + int(row) + dy, c,
                          float(cover) / 255.0f);
                }
            }
            pen += int(g->advance.x >> 6);
        }
    };
    // Draws the text once per offset in the square around it, 24 passes for an outline of 2. These
    // must come before the final pass, which puts the text itself on top.
    for (int dy = -outline; dy <= outline && outline > 0; ++dy) {
        for (int dx = -outline; dx <= outline; ++dx) {
            if (dx != 0 || dy != 0) pass(dx, dy, outlineColour);
        }
    }
    pass(0, 0, colour);
    return true;
}

bool Canvas::WritePng(const std::string& path, std::string* error) const {
    png_image image;
    // libpng's simplified interface expects a cleared structure with its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(m_Width);
    image.height = png_uint_32(m_Height);
    image.format = PNG_FORMAT_BGRA;
    // Each ARGB word is stored little-endian: the bytes B, G, R, A.
    if (!png_image_write_to_file(&image, path.c_str(), 0, m_Pixels.data(), png_int_32(m_Width * 4), nullptr)) {
        if (error) *error = "cannot write " + path + ": " + image.message;
        return false;
    }
    return true;
}

bool WriteTextFile(const std::string& folder, const std::string& relative, const std::string& text,
                   std::string* error) {
    const std::filesystem::path path = std::filesystem::path(folder) / relative;
    // A failure to create the folder is not reported here; opening the file then fails and gives
    // the error.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file) {
        if (error) *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool WritePicture(const std::string& folder, const Canvas& canvas, const std::string& name, std::string* error) {
    const std::filesystem::path pictures = std::filesystem::path(folder) / "pictures";
    std::error_code ignored;
    std::filesystem::create_directories(pictures, ignored);
    return canvas.WritePng((pictures / (name + ".png")).string(), error);
}

} // namespace casinodata
