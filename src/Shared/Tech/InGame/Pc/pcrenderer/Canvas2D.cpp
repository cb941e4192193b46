/*
 * Paints ARGB pixels in an editable texture's memory and queues that texture as a quad through
 * GrRenderer(). Fill and BlendFrom write straight into the pixel memory, so they call Invalidate()
 * afterwards; SetPixel and the copies go through the texture's own methods. The RGBA variants pack
 * their channels into one word and forward to the plain versions. The canvas owns one reference to
 * its texture and drops it in the destructor, while a material it is applied to takes a reference
 * of its own. Without a texture the size is 0 x 0 and edits change nothing.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/Canvas2D.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/EditableTexture.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "scene/PCMaterial.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr uint32_t kCanvasWhite = 0xFFFFFFFFu;
constexpr float kCanvasPi = 3.14159265358979323846f;


// Each channel keeps only its low 8 bits, so 256 becomes 0 rather than saturating at 255.
// Pack(255, 128, 0, 255) gives 0xFFFF8000.
uint32_t Pack(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    return (alpha & 0xFFu) << 24 | (red & 0xFFu) << 16 | (green & 0xFFu) << 8 | (blue & 0xFFu);
}

}  // namespace

Canvas2D* GrCreateCanvas() {
    EditableTexture* texture = EditableTexture::Create();
    if (!texture) return nullptr;
    Canvas2D* canvas = new (std::nothrow) Canvas2D(texture);
    // The canvas would have taken over the texture's reference; when its allocation fails, nobody
    // else holds that reference, so it is released here.
    if (!canvas) texture->Release();
    return canvas;
}

void GrDeleteCanvas(Canvas2D** canvas) {
    if (!canvas) return;
    delete *canvas;
    *canvas = nullptr;
}

Canvas2D::Canvas2D(EditableTexture* texture) : m_Texture(texture) {}

Canvas2D::~Canvas2D() {
    if (m_Texture) m_Texture->Release();
    m_Texture = nullptr;
}

uint32_t Canvas2D::GetWidth() const { return m_Texture ? m_Texture->GetWidth() : 0; }

uint32_t Canvas2D::GetHeight() const { return m_Texture ? m_Texture->GetHeight() : 0; }

uint32_t* Canvas2D::GetPixels() { return m_Texture ? m_Texture->Pixels() : nullptr; }

// Four bytes per ARGB word: 256 x 128 gives 131072, and no texture gives 0.
uint32_t Canvas2D::GetByteSize() const { return GetWidth() * GetHeight() * 4; }

void Canvas2D::Invalidate() {
    if (m_Texture) m_Texture->MarkDirty();
}

void Canvas2D::DrawRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t depth, uint32_t colour) {
    GameRendererImpl* r = GrRenderer();
    r->setTexture(m_Texture);
    const float z = float(depth);
    const float x0 = float(x), y0 = float(y), x1 = float(x + width), y1 = float(y + height);
    // The corners run round the edge from the top left, so the fan's two triangles share the
    // diagonal from (x0, y0) to (x1, y1). Texture coordinates from 0 to 1 stretch the whole canvas
    // over the rectangle, whatever its size.
    r->beginPrimitive(D3DPT_TRIANGLEFAN, kScreenBatchClassAuto);
    r->addScreenVertex({x0, y0, z, colour, 0.0f, 0.0f, 0.0f, 0.0f});
    r->addScreenVertex({x1, y0, z, colour, 1.0f, 0.0f, 0.0f, 0.0f});
    r->addScreenVertex({x1, y1, z, colour, 1.0f, 1.0f, 0.0f, 0.0f});
    r->addScreenVertex({x0, y1, z, colour, 0.0f, 1.0f, 0.0f, 0.0f});
    r->endPrimitive();
}

void Canvas2D::DrawAt(int32_t x, int32_t y, uint32_t depth, uint32_t colour) {
    DrawRect(x, y, int32_t(GetWidth()), int32_t(GetHeight()), depth, colour);
}

void Canvas2D::DrawAtWhite(int32_t x, int32_t y, uint32_t depth) { DrawAt(x, y, depth, kCanvasWhite); }

void Canvas2D::DrawRotated(int32_t x, int32_t y, uint32_t depth, float degrees) {
    GameRendererImpl* r = GrRenderer();
    r->setTexture(m_Texture);
    // Screen y grows downwards, so turning by -angle here turns the picture clockwise.
    const float a = degrees * (-kCanvasPi / 180.0f);
    const float c = std::cos(a), s = std::sin(a);
    const float hw = float(GetWidth()) / 2.0f, hh = float(GetHeight()) / 2.0f;
    // Corners are relative to the centre, so the rotation turns about (x, y). For 90 degrees c is
    // 0 and s is -1: on a 256 x 128 canvas the top-left corner (-128, -64) lands at (x + 64, y -
    // 128), which is the top right of the turned picture.
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    r->beginPrimitive(D3DPT_TRIANGLEFAN, kScreenBatchClassAuto);
    for (int i = 0; i < 4; ++i) {
        const float cx = corners[i][0], cy = corners[i][1];
        r->addScreenVertex({float(x) + c * cx + s * cy, float(y) - s * cx + c * cy, float(depth), kCanvasWhite, uv[i][0],
                            uv[i][1], 0.0f, 0.0f});
    }
    r->endPrimitive();
}

void Canvas2D::SetPixel(int32_t x, int32_t y, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    // Negative values must be stopped before the casts, which would turn them into huge unsigned
    // coordinates.
    if (!m_Texture || x < 0 || y < 0) return;
    m_Texture->SetPixel(uint32_t(x), uint32_t(y), Pack(red, green, blue, alpha));
}

uint32_t Canvas2D::PixelOrZero(int32_t x, int32_t y) const {
    if (!m_Texture || !m_Texture->Pixels() || x < 0 || y < 0 || uint32_t(x) >= GetWidth() ||
        uint32_t(y) >= GetHeight()) {
        return 0;
    }
    return m_Texture->Pixels()[size_t(y) * GetWidth() + size_t(x)];
}

void Canvas2D::GetPixel(int32_t x, int32_t y, uint32_t* red, uint32_t* green, uint32_t* blue,
                        uint32_t* alpha) const {
    // A pixel inside the canvas can hold 0 too, so the value from PixelOrZero cannot tell inside
    // from outside; the same bounds test is made here to choose the alpha. The stored alpha is not
    // reported.
    const bool inside = m_Texture && m_Texture->Pixels() && x >= 0 && y >= 0 && uint32_t(x) < GetWidth() &&
                        uint32_t(y) < GetHeight();
    const uint32_t p = PixelOrZero(x, y);
    if (red) *red = (p >> 16) & 0xFFu;
    if (green) *green = (p >> 8) & 0xFFu;
    if (blue) *blue = p & 0xFFu;
    if (alpha) *alpha = inside ? 255u : 0u;
}

// Edges are worked out in 64 bits so that x + w cannot overflow. On a 256 x 128 canvas {-10, 5,
// 30, 500} becomes [0, 20) x [5, 128). A negative or zero size ends with left >= right or top >=
// bottom and gives false, leaving the outputs unset, so callers must test the result first.
bool Canvas2D::Clip(const Rect* rect, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) const {
    const int64_t w = GetWidth(), h = GetHeight();
    int64_t left = 0, top = 0, right = w, bottom = h;
    if (rect) {
        left = rect->x;
        top = rect->y;
        right = int64_t(rect->x) + rect->w;
        bottom = int64_t(rect->y) + rect->h;
    }
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, w);
    bottom = std::min<int64_t>(bottom, h);
    if (!m_Texture || !m_Texture->Pixels() || left >= right || top >= bottom) return false;
    *x0 = int32_t(left);
    *y0 = int32_t(top);
    *x1 = int32_t(right);
    *y1 = int32_t(bottom);
    return true;
}

void Canvas2D::Fill(const Rect* rect, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    int32_t x0, y0, x1, y1;
    if (Clip(rect, &x0, &y0, &x1, &y1)) {
        const uint32_t colour = Pack(red, green, blue, alpha);
        uint32_t* pixels = m_Texture->Pixels();
        const size_t width = GetWidth();
        for (int32_t y = y0; y < y1; ++y) std::fill(pixels + size_t(y) * width + x0, pixels + size_t(y) * width + x1, colour);
    }
    // Runs even when the clipped rectangle was empty, unlike BlendFrom, which marks the texture
    // only after a write.
    Invalidate();
}

void Canvas2D::CopyFromTexture(const ImageEntry* image, const Rect* rect, uint32_t unused) {
    if (!m_Texture || !image || !image->texture) return;
    if (!rect) {
        m_Texture->CopyFrom(image->texture, nullptr, unused);
        return;
    }
    // RECT wants edges, not a size: {10, 20, 30, 40} becomes left 10, top 20, right 40, bottom 60.
    // The rectangle is passed on without going through Clip.
    const RECT r{LONG(rect->x), LONG(rect->y), LONG(int64_t(rect->x) + rect->w), LONG(int64_t(rect->y) + rect->h)};
    m_Texture->CopyFrom(image->texture, &r, unused);
}

void Canvas2D::CopyFromTextureRGBA(const ImageEntry* image, const Rect* rect, uint32_t red, uint32_t green,
                                   uint32_t blue, uint32_t alpha) {
    CopyFromTexture(image, rect, Pack(red, green, blue, alpha));
}

void Canvas2D::BlendFrom(const Canvas2D* source, const Rect* rect, uint32_t colour) {
    if (!source) return;
    int32_t x0, y0, x1, y1;
    if (!Clip(rect, &x0, &y0, &x1, &y1)) return;
    uint32_t* pixels = m_Texture->Pixels();
    const size_t width = GetWidth();
    bool changed = false;
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
            // Source and target use the same coordinates, and each pixel is read before only that
            // same pixel is written, so the source may be this canvas itself.
            const uint32_t p = source->PixelOrZero(x, y);
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t channel = ((p >> shift) & 0xFFu) * ((colour >> shift) & 0xFFu);
                // Adding 127 before the division rounds to the nearest value: 128 x 128 = 16384
                // gives 64. The result replaces the target pixel; the old pixel is not mixed in.
                out |= ((channel + 127u) / 255u) << shift;
            }
            // Tests the alpha after the multiplication: source alpha 1 times colour alpha 127
            // rounds to 0 and is skipped, while 1 times 128 gives 1 and is written.
            if ((out >> 24) == 0) continue;
            pixels[size_t(y) * width + size_t(x)] = out;
            changed = true;
        }
    }
    if (changed) Invalidate();
}

void Canvas2D::BlendFromRGBA(const Canvas2D* source, const Rect* rect, uint32_t red, uint32_t green, uint32_t blue,
                             uint32_t alpha) {
    BlendFrom(source, rect, Pack(red, green, blue, alpha));
}

void Canvas2D::ApplyToMaterial(PCMaterial* material) {
    if (!material) return;
    MaterialStage* stage = material->GetFirstStage();
    if (!stage || stage->texture == m_Texture) return;
    // The stage gets its own reference, so the texture outlives the canvas if the canvas is
    // deleted first.
    if (m_Texture) m_Texture->AddRef();
    if (stage->texture) stage->texture->Release();
    stage->texture = m_Texture;
}
