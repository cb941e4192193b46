// The render API's immediate primitives (queued as screen and world batches), the
// tyre mesh generator and the texture- and depth-format queries.

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "scene/Mesh.h"
#include "scene/MeshGenerator.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {


void AddScreen(GameRendererImpl* r, float x, float y, float depth, uint32_t colour) {
    r->addScreenVertex({x, y, depth, colour, 0.0f, 0.0f, 0.0f, 0.0f});
}

template <class Vertex>
void DrawQuads(const Vertex* vertices, int32_t count) {
    if (!vertices) return;
    GameRendererImpl* r = GrRenderer();
    r->setTexture(nullptr);
    // Only whole groups of four are drawn: 10 vertices give quads at 0 and 4, and the last two are
    // ignored.
    for (int32_t q = 0; q + 4 <= count; q += 4) {
        // Each quad needs its own fan, since a fan joins all its triangles to its first vertex.
        // The corners must go round the outline, giving triangles 0-1-2 and 0-2-3.
        r->beginPrimitive(D3DPT_TRIANGLEFAN, kScreenBatchClassAuto);
        for (int32_t i = q; i < q + 4; ++i) {
            AddScreen(r, vertices[i].x, vertices[i].y, float(vertices[i].depth), vertices[i].colour);
        }
        r->endPrimitive();
    }
}

void DrawWorld(const GrWorldVertex* vertices, int32_t count) {
    GameRendererImpl* r = GrRenderer();
    r->beginPrimitive3D(D3DPT_TRIANGLELIST, 16);
    // A null array still opens and closes the batch, just without vertices. The texture is left as
    // the caller set it.
    for (int32_t i = 0; vertices && i < count; ++i) {
        const GrWorldVertex& v = vertices[i];
        r->addWorldVertex({v.x, v.y, v.z, v.colour, 0.0f, 0.0f, 0.0f, 0.0f});
    }
    r->endPrimitive3D();
}

bool IsDxt(uint32_t format) {
    switch (format) {
    case D3DFMT_DXT1: case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---- Screen primitives ----

void GrDrawTriangle(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2,
                    int32_t z2, uint32_t colour0, uint32_t colour1, uint32_t colour2, uint32_t, uint32_t) {
    GameRendererImpl* r = GrRenderer();
    r->setTexture(nullptr);
    r->beginPrimitive(D3DPT_TRIANGLELIST, kScreenBatchClassAuto);
    AddScreen(r, float(x0), float(y0), float(z0), colour0);
    AddScreen(r, float(x1), float(y1), float(z1), colour1);
    AddScreen(r, float(x2), float(y2), float(z2), colour2);
    r->endPrimitive();
}

void GrDrawLine(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1, uint32_t colour) {
    GameRendererImpl* r = GrRenderer();
    r->setTexture(nullptr);
    r->setMaterial(nullptr);
    r->beginPrimitive(D3DPT_LINELIST, kScreenBatchClassAuto);
    AddScreen(r, float(x0), float(y0), float(z0), colour);
    AddScreen(r, float(x1), float(y1), float(z1), colour);
    r->endPrimitive();
}

void GrDrawFilledRect(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height, uint32_t colour,
                      uint32_t unused) {
    // Sums in 64 bits, so that rectangles far off the screen cannot wrap back onto it.
    const int64_t right = int64_t(x) + width, bottom = int64_t(y) + height;
    // The right and bottom edges are exclusive: x = -10 with width 10 ends at 0 and is dropped,
    // while width 11 reaches column 0 and is drawn.
    if (right < 1 || x >= 640 || bottom < 1 || y >= 480) return;
    // Both sums are at least 1 here, so only the upper limit needs clamping before the narrowing.
    const int32_t x1 = int32_t(std::min<int64_t>(right, INT32_MAX)), y1 = int32_t(std::min<int64_t>(bottom, INT32_MAX));
    // The two triangles share the diagonal from top-right to bottom-left and, for positive sizes,
    // run in the same clockwise direction.
    GrDrawTriangle(x, y, depth, x1, y, depth, x, y1, depth, colour, colour, colour, unused, 0);
    GrDrawTriangle(x1, y, depth, x1, y1, depth, x, y1, depth, colour, colour, colour, unused, 0);
}

void GrDrawFilledRectR(const Rect& rect, int32_t depth, uint32_t colour, uint32_t unused) {
    GrDrawFilledRect(rect.x, rect.y, depth, rect.w, rect.h, colour, unused);
}

void GrDrawColouredQuads(const GrScreenVertex* vertices, int32_t count) { DrawQuads(vertices, count); }

void GrDrawColouredQuadsWide(const GrScreenVertexWide* vertices, int32_t count) { DrawQuads(vertices, count); }

void GrDrawScreenTriangles(const GrScreenVertex* vertices, int32_t count) {
    GameRendererImpl* r = GrRenderer();
    r->setTexture(nullptr);
    // With no vertex the batch stays empty and nothing is queued.
    r->beginPrimitive(D3DPT_TRIANGLELIST, kScreenBatchClassAuto);
    for (int32_t i = 0; vertices && i < count; ++i) {
        AddScreen(r, vertices[i].x, vertices[i].y, float(vertices[i].depth), vertices[i].colour);
    }
    r->endPrimitive();
}

void GrDrawTriangles(const GrScreenVertex* vertices, int32_t count) {
    if (!vertices || count < 3) return;
    // Trailing vertices that form no whole triangle are cut off, so 8 become 6;
    // GrDrawScreenTriangles passes on whatever count it gets.
    GrDrawScreenTriangles(vertices, count - count % 3);
}

// ---- The standard palette ----

namespace {

// The palette's colours at full intensity (RGB) and as they stand now (ARGB).
constexpr uint32_t kFullPalette[kStandardColourCount] = {
    0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u, 0x00FFFFu, 0xFF00FFu, 0x808080u, 0xFF8000u,
};
// The starting values equal those for intensity 255, so colours can be read before
// SetStandardPalette is ever called.
uint32_t s_Palette[kStandardColourCount] = {
    0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
    0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu, 0xFF808080u, 0xFFFF8000u,
};

}  // namespace

// Scaling starts from the full-intensity table, not from the current colours, so repeated calls do
// not darken the palette step by step and a later 255 restores it exactly.
void SetStandardPalette(int32_t intensity) {
    const uint32_t level = uint32_t(std::clamp(intensity, 0, 255));
    for (int32_t i = 0; i < kStandardColourCount; ++i) {
        uint32_t colour = 0xFF000000u;
        for (int shift = 0; shift <= 16; shift += 8) {
            // Each channel is scaled separately and rounded down, with alpha kept at 255: 0x80 at
            // level 128 gives 128 * 128 / 255 = 64, or 0x40.
            colour |= (((kFullPalette[i] >> shift) & 0xFFu) * level / 255u) << shift;
        }
        s_Palette[i] = colour;
    }
}

uint32_t GrGetStandardColour(int32_t index) {
    // An index outside the palette yields opaque black instead of reading past the table.
    return index >= 0 && index < kStandardColourCount ? s_Palette[index] : 0xFF000000u;
}

// ---- World primitives ----

void GrDrawWorldTriangles(const GrWorldVertex* vertices, int32_t count) { DrawWorld(vertices, count); }

void GrDrawColouredTriangles3D(const GrWorldVertex* vertices, int32_t count) {
    GrRenderer()->setTexture(nullptr);
    DrawWorld(vertices, count);
}

// The result is null when the allocation fails, and no pointer to it is kept here.
MeshGenerator* GrCreateMesh() { return new (std::nothrow) TyreGenerator; }

// ---- Formats ----

float GrGetFormatBytesPerPixel(uint32_t format) {
    // The block formats store 4 x 4 pixels in 16 bytes, or in 8 for DXT1, which is why the result
    // is fractional. Formats not listed give 0, and so a pitch of 0.
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4.0f;
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4: return 2.0f;
    case D3DFMT_P8:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return 1.0f;
    case D3DFMT_DXT1: return 0.5f;
    default: return 0.0f;
    }
}

bool GrIsCompressedFormat(uint32_t format) { return IsDxt(format); }

uint32_t GrGetFormatPitch(uint32_t format, uint32_t width) {
    float bytes = GrGetFormatBytesPerPixel(format);
    // For block formats the pitch spans a row of blocks, four pixel rows high: DXT1 at width 256
    // gives 256 * 0.5 * 4 = 512 bytes, that is 64 blocks of 8.
    float pitch = float(width) * bytes * (IsDxt(format) ? 4.0f : 1.0f);
    return uint32_t(std::lround(pitch));
}

uint32_t GrGetBitsPerPixel(uint32_t displayFormat) {
    switch (displayFormat) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5: return 16;
    default: return 0;
    }
}

uint32_t GrGetDepthBits(uint32_t depthFormat) {
    // The figure is the size of the whole depth-stencil pixel, so D24S8 counts as 32 and D15S1 as
    // 16.
    switch (depthFormat) {
    case D3DFMT_D32:
    case D3DFMT_D24S8: return 32;
    case D3DFMT_D15S1:
    case D3DFMT_D16: return 16;
    default: return 0;
    }
}

bool GrHasStencil(uint32_t depthFormat) {
    return depthFormat == D3DFMT_D15S1 || depthFormat == D3DFMT_D24S8 || depthFormat == D3DFMT_D24X4S4;
}

void GrDecodePixel(uint32_t format, uint32_t v, uint8_t* red, uint8_t* green, uint8_t* blue) {
    uint32_t r, g, b;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        r = (v >> 16) & 0xFF;
        g = (v >> 8) & 0xFF;
        b = v & 0xFF;
        break;
    case D3DFMT_R5G6B5:
        // Each field is moved to the top of its byte and the low bits stay zero, so white (0xFFFF)
        // decodes to 248, 252, 248 and not to 255.
        r = (v >> 8) & 0xF8;
        g = (v >> 3) & 0xFC;
        b = (v << 3) & 0xFF;
        break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        // Red's top bit, bit 14, lands on bit 7; the mask also removes the alpha bit, which the
        // shift leaves at bit 8.
        r = (v >> 7) & 0xF8;
        g = (v >> 2) & 0xF8;
        b = (v << 3) & 0xFF;
        break;
    // An unsupported format leaves the outputs untouched, so the caller must set them beforehand
    // if it reads them regardless.
    default: return;
    }
    // Each output is optional, and a null pointer skips that channel.
    if (red) *red = uint8_t(r);
    if (green) *green = uint8_t(g);
    if (blue) *blue = uint8_t(b);
}
