/*
 * Draws a picture through the renderer's primitive queue and keeps the material behind it alive by
 * reference count. The screen draws with a rectangle end in Quad, the rotated ones in DrawRotated,
 * and the caller-built lists in the two vertex templates. Each path first calls Prepare to set the
 * shared renderer state, then sends vertices between a begin and an end call. Texture coordinates
 * are multiplied by the two scales on the way, and SetMaterial recomputes these whenever the
 * material changes. The renderer has to exist before any draw.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "core/DebugPrint.h"
#include "scene/Material.h"

#include <cmath>
#include <new>

namespace {

constexpr uint32_t kSpriteWhite = 0xFFFFFFFFu;
constexpr float kSpritePi = 3.14159265358979323846f;


}  // namespace

Sprite2D* Sprite2D::Read(const uint8_t* record, size_t size, const char* name) {
    ChunkCursor cursor(record, size);
    Material* material = Material::Create(&cursor, name);
    if (!material) {
        DebugPrint("ERROR: Sprite2D::Read: image \"%s\" has no picture\n", name ? name : "");
        return nullptr;
    }
    // The nothrow form yields null and skips the constructor when memory runs out. No reference is
    // then added, and the Release below gives up the one from Create.
    Sprite2D* sprite = new (std::nothrow) Sprite2D(material, name);
    material->Release();  // the sprite holds its own reference
    if (!sprite) {
        DebugPrint("ERROR: Sprite2D::Read: no memory for image \"%s\"\n", name ? name : "");
    }
    return sprite;
}

// Only the pointer to the name is kept, so the text has to outlive the sprite. m_Material is
// already null here, so SetMaterial finds nothing old to release.
Sprite2D::Sprite2D(Material* material, const char* name) : m_Name(name ? name : "") { SetMaterial(material); }

Sprite2D::~Sprite2D() { SetMaterial(nullptr); }

void Sprite2D::SetMaterial(Material* material) {
    // Adding before releasing matters when the same material is set again: a count of 1 goes to 2
    // and back to 1 instead of reaching 0 and deleting it.
    if (material) material->AddRef();
    if (m_Material) m_Material->Release();
    m_Material = material;
    UpdateScales();
}

// Texture coordinates 0 to 1 cover the picture, which sits in the top-left corner of a
// texture that may be larger.
void Sprite2D::UpdateScales() {
    // The scales stay 1 without a material or for a texture side of 0, which also avoids dividing
    // by zero.
    m_ScaleU = m_ScaleV = 1.0f;
    if (!m_Material) return;
    // A picture 200 wide in a texture 256 wide gives 200 / 256 = 0.78125, so a coordinate of 1
    // lands on the picture's right edge. Both sides are converted first because integer division
    // would give 0.
    if (m_Material->TextureWidth() > 0) m_ScaleU = float(m_Material->GetWidth()) / float(m_Material->TextureWidth());
    if (m_Material->TextureHeight() > 0) {
        m_ScaleV = float(m_Material->GetHeight()) / float(m_Material->TextureHeight());
    }
}

int32_t Sprite2D::GetWidth() const { return m_Material ? int32_t(m_Material->GetWidth()) : 0; }

int32_t Sprite2D::GetHeight() const { return m_Material ? int32_t(m_Material->GetHeight()) : 0; }

void Sprite2D::GetSize(int32_t* width, int32_t* height) const {
    if (width) *width = GetWidth();
    if (height) *height = GetHeight();
}

void Sprite2D::Prepare() const {
    GameRendererImpl* r = GrRenderer();
    // This state is shared by all sprites, so every draw sets it again and does not rely on what
    // the last one left.
    r->m_TextureWrap = m_Blend;
    r->setTexture(m_Material);
    r->setBlendMode2D(2);
}

void Sprite2D::Quad(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, float left, float right, float top,
                    float bottom, uint32_t colour) {
    Prepare();
    GameRendererImpl* r = GrRenderer();
    const float z = float(depth);
    const float x0 = float(x), y0 = float(y), x1 = float(x + w), y1 = float(y + h);
    // Passing left = 1 and right = 0 mirrors the picture, since the values are only scaled and
    // never sorted.
    left *= m_ScaleU;
    right *= m_ScaleU;
    top *= m_ScaleV;
    bottom *= m_ScaleV;
    // The corners run clockwise from the top left, so the fan forms the triangles 0-1-2 and 0-2-3.
    r->beginPrimitive(D3DPT_TRIANGLEFAN, kScreenBatchClassAuto);
    r->addScreenVertex({x0, y0, z, colour, left, top, 0.0f, 0.0f});
    r->addScreenVertex({x1, y0, z, colour, right, top, 0.0f, 0.0f});
    r->addScreenVertex({x1, y1, z, colour, right, bottom, 0.0f, 0.0f});
    r->addScreenVertex({x0, y1, z, colour, left, bottom, 0.0f, 0.0f});
    r->endPrimitive();
}

void Sprite2D::DrawStretched(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, float left, float right,
                             float top, float bottom, uint32_t colour) {
    Quad(x, y, depth, w, h, left, right, top, bottom, colour);
}

void Sprite2D::DrawStretchedWhite(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, float left,
                                  float right, float top, float bottom) {
    Quad(x, y, depth, w, h, left, right, top, bottom, kSpriteWhite);
}

void Sprite2D::DrawSized(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, uint32_t colour) {
    Quad(x, y, depth, w, h, 0.0f, 1.0f, 0.0f, 1.0f, colour);
}

void Sprite2D::DrawColoured(int32_t x, int32_t y, uint32_t depth, uint32_t colour) {
    Quad(x, y, depth, GetWidth(), GetHeight(), 0.0f, 1.0f, 0.0f, 1.0f, colour);
}

void Sprite2D::DrawAt(int32_t x, int32_t y, uint32_t depth) {
    Quad(x, y, depth, GetWidth(), GetHeight(), 0.0f, 1.0f, 0.0f, 1.0f, kSpriteWhite);
}

void Sprite2D::DrawRotated(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, float angle,
                           uint32_t colour) {
    Prepare();
    GameRendererImpl* r = GrRenderer();
    const float a = angle * kSpritePi / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    // The halves are whole pixels: a width of 65 gives 32, so the quad spans 64.
    const float hw = float(w / 2), hh = float(h / 2);
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    r->beginPrimitive(D3DPT_TRIANGLEFAN, kScreenBatchClassAuto);
    for (int i = 0; i < 4; ++i) {
        const float cx = corners[i][0], cy = corners[i][1];
        // Screen y grows downwards, which makes this rotation clockwise. At 90 degrees the corner
        // (-32, -32) becomes (32, -32): the top left moves to the top right.
        r->addScreenVertex({cx * c - cy * s + float(x), cx * s + cy * c + float(y), float(depth), colour,
                            uv[i][0] * m_ScaleU, uv[i][1] * m_ScaleV, 0.0f, 0.0f});
    }
    r->endPrimitive();
}

void Sprite2D::DrawRotatedNatural(int32_t x, int32_t y, uint32_t depth, float angle, uint32_t colour) {
    DrawRotated(x, y, depth, GetWidth(), GetHeight(), angle, colour);
}

// Serves both vertex forms by reading the fields they share; the two extra words of the long form
// are ignored.
template <class Vertex>
void Sprite2D::Triangles(const Vertex* vertices, int32_t count) {
    if (!vertices || count < 1) return;
    Prepare();
    GameRendererImpl* r = GrRenderer();
    r->beginPrimitive(D3DPT_TRIANGLELIST, kScreenBatchClassAuto);
    for (int32_t i = 0; i < count; ++i) {
        const Vertex& v = vertices[i];
        r->addScreenVertex({float(v.x), float(v.y), float(v.depth), v.colour, v.u * m_ScaleU, v.v * m_ScaleV, 0.0f,
                            0.0f});
    }
    r->endPrimitive();
}

template <class Vertex>
void Sprite2D::Quads(const Vertex* vertices, int32_t count) {
    if (!vertices) return;
    GameRendererImpl* r = GrRenderer();
    // Leftover vertices are dropped: a count of 10 draws the quads at 0 and 4 and skips the last
    // two.
    for (int32_t q = 0; q + 4 <= count; q += 4) {
        Prepare();
        // Each quad needs its own fan, because a single fan would join all later vertices to the
        // first one.
        r->beginPrimitive(D3DPT_TRIANGLEFAN, kScreenBatchClassAuto);
        for (int32_t i = q; i < q + 4; ++i) {
            const Vertex& v = vertices[i];
            r->addScreenVertex({float(v.x), float(v.y), float(v.depth), v.colour, v.u * m_ScaleU, v.v * m_ScaleV,
                                0.0f, 0.0f});
        }
        r->endPrimitive();
    }
}

void Sprite2D::DrawTriangles(const SpriteVertex* vertices, int32_t count) { Triangles(vertices, count); }

void Sprite2D::DrawTrianglesPacked(const SpriteVertexPacked* vertices, int32_t count) { Triangles(vertices, count); }

void Sprite2D::DrawQuads(const SpriteVertex* vertices, int32_t count) { Quads(vertices, count); }

void Sprite2D::DrawQuadsPacked(const SpriteVertexPacked* vertices, int32_t count) { Quads(vertices, count); }

void Sprite2D::DrawWorldQuads(const SpriteWorldVertex* vertices, int32_t count) {
    // Fewer than four vertices make no quad, so no empty batch is opened.
    if (!vertices || count < 4) return;
    Prepare();
    GameRendererImpl* r = GrRenderer();
    // The world batch class of textured primitives.
    constexpr uint32_t kTexturedWorldBatch = 18;
    r->beginPrimitive3D(D3DPT_TRIANGLELIST, kTexturedWorldBatch);
    // A triangle list lets all quads share one draw, at the price of sending corners 0 and 2
    // twice: 8 vertices in become 12 out.
    static const int kSpriteOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int32_t q = 0; q + 4 <= count; q += 4) {
        for (int k : kSpriteOrder) {
            const SpriteWorldVertex& v = vertices[q + k];
            r->addWorldVertex({v.x, v.y, v.z, v.colour, v.u * m_ScaleU, v.v * m_ScaleV, 0.0f, 0.0f});
        }
    }
    r->endPrimitive3D();
}
