// A material drawing itself: screen rectangles, rotated sprites, camera-facing
// billboards and caller-built vertex lists in screen or world space, each as one batch
// of the renderer with the material current.
//
// Texture coordinates address the picture in 0..1: every u and v is multiplied by the
// first layer's image scales (picture size over texture size).

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "platform/d3d9/d3dx9.h"
#include "scene/PCMaterial.h"

#include <cmath>

namespace {

// These three numbers match Direct3D's primitive types and go to the renderer as they stand. The
// list helpers below take one of them as their primitive argument.
constexpr uint32_t kTriangleList = 4;
constexpr uint32_t kTriangleStrip = 5;
constexpr uint32_t kTriangleFan = 6;
constexpr int kModeOpaque = 22;
constexpr int kModeScreenBlended = 19;
constexpr int kModeBlended = 18;
// Pi / 180, from degrees to radians: an angle of 90 becomes about 1.5708.
constexpr float kMaterialDegrees = 0.017453292f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

GameRendererImpl* Renderer() { return GameRendererImpl::getInstance(); }

// The corners of a quad in the order a triangle list takes them.
constexpr int kQuadOrder[6] = {0, 1, 2, 0, 2, 3};

}  // namespace

// Without a first layer, or with blend mode -1, the batch is opaque whatever screenCut says. The
// flag only chooses between the two blended modes.
int PCMaterial::BatchMode(bool screenCut) const {
    const MaterialElement* e = FirstLayer();
    if (!e || e->GetBlendMode() == -1) return kModeOpaque;
    return screenCut ? kModeScreenBlended : kModeBlended;
}

// Without a first layer or an image both scales are 1, so coordinates pass through unchanged. A
// picture 100 wide in a texture 128 wide gives 0.78125, so that u = 1 lands on the picture's right
// edge and not in the unused part of the texture.
void PCMaterial::Scales(float* su, float* sv) const {
    const MaterialElement* e = FirstLayer();
    const Sprite2D* image = e ? e->GetImage() : nullptr;
    *su = image ? image->ScaleU() : 1.0f;
    *sv = image ? image->ScaleV() : 1.0f;
}

// (x, y) is the centre of the sprite, not its top left corner. The angle is in degrees and turns
// the picture clockwise where y grows downwards.
void PCMaterial::Draw2DRotated(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, float angle,
                               uint32_t colour) {
    // Integer halves keep the corners symmetrical about the centre, so an odd size loses one unit:
    // w = 33 gives hw = 16 and a sprite 32 wide.
    const int32_t hw = w / 2, hh = h / 2;
    const float theta = angle * -kMaterialDegrees;
    const float c = std::cos(theta), s = std::sin(theta);
    const float corners[4][4] = {{float(-hw), float(-hh), 0, 0},
                                 {float(hw), float(-hh), 1, 0},
                                 {float(hw), float(hh), 1, 1},
                                 {float(-hw), float(hh), 0, 1}};
    float su, sv;
    Scales(&su, &sv);
    GameRendererImpl* r = Renderer();
    r->setMaterial(this);
    // The corners run round the edge, so a fan of four vertices covers the quad with triangles
    // 0-1-2 and 0-2-3. Changing their order would fold the shape.
    r->beginPrimitive(kTriangleFan, uint32_t(BatchMode(true)));
    for (const auto& k : corners) {
        ::ScreenVertex v{};
        // With angle 90, w = 64 and h = 32, c is about 0 and s is -1, so the corner (32, -16)
        // moves to (x + 16, y + 32): the top right corner swings to the bottom right.
        v.x = float(x) + c * k[0] + s * k[1];
        v.y = float(y) - s * k[0] + c * k[1];
        v.z = float(depth);
        v.colour = colour;
        v.u0 = k[2] * su;
        v.v0 = k[3] * sv;
        r->addScreenVertex(v);
    }
    r->endPrimitive();
}

// (x, y) stays the centre here, whereas Draw2DNatural takes the top left corner.
void PCMaterial::Draw2DRotatedNatural(int32_t x, int32_t y, uint32_t depth, float angle) {
    Draw2DRotated(x, y, depth, GetWidth(), GetHeight(), angle, kWhite);
}

// (x, y) is the top left corner. Both branches send the same four corners with depth as z, and
// they differ in the vertex type, the batch calls and the blended mode.
void PCMaterial::Draw2D(int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h, uint32_t colour, bool in3D) {
    const float corners[4][4] = {{float(x), float(y), 0, 0},
                                 {float(x + w), float(y), 1, 0},
                                 {float(x + w), float(y + h), 1, 1},
                                 {float(x), float(y + h), 0, 1}};
    float su, sv;
    Scales(&su, &sv);
    GameRendererImpl* r = Renderer();
    r->setMaterial(this);
    // The corners go out as world coordinates without any conversion. No matrix is set here, so
    // the transforms already in force decide where the rectangle appears.
    if (in3D) {
        r->beginPrimitive3D(kTriangleFan, uint32_t(BatchMode(false)));
        for (const auto& k : corners) {
            r->addWorldVertex(PoolVertex32{k[0], k[1], float(depth), colour, k[2] * su, k[3] * sv, 0, 0});
        }
        r->endPrimitive3D();
        return;
    }
    r->beginPrimitive(kTriangleFan, uint32_t(BatchMode(true)));
    for (const auto& k : corners) {
        r->addScreenVertex(::ScreenVertex{k[0], k[1], float(depth), colour, k[2] * su, k[3] * sv, 0, 0});
    }
    r->endPrimitive();
}

void PCMaterial::Draw2DNatural(int32_t x, int32_t y, uint32_t depth) {
    Draw2D(x, y, depth, GetWidth(), GetHeight(), kWhite, false);
}

// Builds each quad in the plane of the camera from the inverse view matrix, so the view must be
// set before the call. The world matrix is left at identity afterwards. Null records or a count of
// zero still open and close an empty batch.
void PCMaterial::DrawBillboards(const Billboard* records, int32_t count) {
    GameRendererImpl* r = Renderer();
    if (r->getMaterialOption() == 0) return;
    D3DMATRIX identity;
    D3DXMatrixIdentity(&identity);
    r->setWorldMatrix(identity);
    D3DMATRIX inverse;
    // A view matrix that cannot be inverted yields null. Identity then stands in, and the quads
    // lie along the world x and y axes.
    if (!D3DXMatrixInverse(&inverse, nullptr, &r->viewMatrix())) D3DXMatrixIdentity(&inverse);
    // With Direct3D's row vectors, the first two rows of the inverse view are the camera's right
    // and up axes in world space. The position row is not needed, because each record brings its
    // own centre.
    const float* R = inverse.m[0];
    const float* U = inverse.m[1];
    float su, sv;
    Scales(&su, &sv);
    r->setMaterial(this);
    r->beginPrimitive3D(kTriangleList, uint32_t(BatchMode(false)));
    for (int32_t i = 0; records && i < count; ++i) {
        const Billboard& b = records[i];
        const float theta = b.angle * kMaterialDegrees;
        const float c = std::cos(theta), s = std::sin(theta);
        const float hw = b.width * 0.5f, hh = b.height * 0.5f;
        float A[3], B[3];
        // A reaches from the centre to the middle of one side and B to the middle of the next,
        // both turned by theta within the camera plane. At 0 degrees they are R * hw and U * hh;
        // at 90 degrees they become U * hw and -R * hh.
        for (int k = 0; k < 3; ++k) {
            A[k] = R[k] * hw * c + U[k] * hw * s;
            B[k] = U[k] * hh * c - R[k] * hh * s;
        }
        const float P[3] = {b.x, b.y, b.z};
        // Each row holds the signs for A and B, then u and v. The corner {1, -1, 1, 0} is centre +
        // A - B with u = 1 and v = 0.
        const float signs[4][4] = {{-1, -1, 0, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}, {1, -1, 1, 0}};
        PoolVertex32 v[4];
        for (int n = 0; n < 4; ++n) {
            const float a = signs[n][0], bb = signs[n][1];
            v[n] = PoolVertex32{P[0] + a * A[0] + bb * B[0], P[1] + a * A[1] + bb * B[1], P[2] + a * A[2] + bb * B[2],
                                b.colour, signs[n][2] * su, signs[n][3] * sv, 0, 0};
        }
        // Six vertices per quad let separate billboards share one triangle list, which a single
        // fan could not do.
        for (int n : kQuadOrder) r->addWorldVertex(v[n]);
    }
    r->endPrimitive3D();
}

// The three trailing integers have no effect on the drawing.
void PCMaterial::DrawBillboardsEx(const Billboard* records, int32_t count, int32_t, int32_t, int32_t) {
    DrawBillboards(records, count);
}

namespace {

PoolVertex32 World(const PCMaterial::WorldVertex& v, float su, float sv) {
    return PoolVertex32{v.x, v.y, v.z, v.colour, v.u * su, v.v * sv, 0, 0};
}
ScreenVertex Screen(const PCMaterial::ScreenVertex& v, float su, float sv) {
    return ::ScreenVertex{v.x, v.y, float(v.depth), v.colour, v.u * su, v.v * sv, 0, 0};
}
// Only the first coordinate pair is scaled, since the scales come from the first layer's image.
// The second pair must arrive ready for its own texture.
ScreenVertex Screen(const PCMaterial::ScreenVertexEx& v, float su, float sv) {
    return ::ScreenVertex{v.x, v.y, float(v.depth), v.colour, v.u * su, v.v * sv, v.u2, v.v2};
}

}  // namespace

// With quads set, each group of four vertices becomes six, so primitive must then be the triangle
// list. Otherwise the vertices go out one for one in the caller's order. Null vertices give an
// empty batch.
template <class Vertex>
void PCMaterial::ScreenList(const Vertex* vertices, int32_t count, int primitive, int mode, bool quads) {
    float su, sv;
    Scales(&su, &sv);
    GameRendererImpl* r = Renderer();
    r->setMaterial(this);
    r->beginPrimitive(uint32_t(primitive), uint32_t(mode));
    if (vertices && quads) {
        // Only whole groups of four are drawn: a count of 10 gives two quads and leaves the last
        // two vertices out.
        for (int32_t q = 0; q + 4 <= count; q += 4) {
            for (int n : kQuadOrder) r->addScreenVertex(Screen(vertices[q + n], su, sv));
        }
    } else if (vertices) {
        for (int32_t i = 0; i < count; ++i) r->addScreenVertex(Screen(vertices[i], su, sv));
    }
    r->endPrimitive();
}

// The world-space twin of ScreenList, with the same rules for quads, incomplete groups and null
// input. It sets no matrices, so the caller's transforms apply.
template <class Vertex>
void PCMaterial::WorldList(const Vertex* vertices, int32_t count, int primitive, int mode, bool quads) {
    float su, sv;
    Scales(&su, &sv);
    GameRendererImpl* r = Renderer();
    r->setMaterial(this);
    r->beginPrimitive3D(uint32_t(primitive), uint32_t(mode));
    if (vertices && quads) {
        for (int32_t q = 0; q + 4 <= count; q += 4) {
            for (int n : kQuadOrder) r->addWorldVertex(World(vertices[q + n], su, sv));
        }
    } else if (vertices) {
        for (int32_t i = 0; i < count; ++i) r->addWorldVertex(World(vertices[i], su, sv));
    }
    r->endPrimitive3D();
}

void PCMaterial::DrawTriangles3D(const WorldVertex* vertices, int32_t count) {
    WorldList(vertices, count, kTriangleList, BatchMode(false), false);
}
// The count is in vertices, not quads: 8 draws two quads.
void PCMaterial::DrawQuads3D(const WorldVertex* vertices, int32_t count) {
    WorldList(vertices, count, kTriangleList, BatchMode(false), true);
}
void PCMaterial::DrawStrip3D(const WorldVertex* vertices, int32_t count) {
    WorldList(vertices, count, kTriangleStrip, BatchMode(false), false);
}
void PCMaterial::DrawVertices2DEx(const ScreenVertexEx* vertices, int32_t count) {
    ScreenList(vertices, count, kTriangleList, BatchMode(false), true);
}
// Despite the plain name, the vertices are read as quads, four at a time in order round the edge.
// DrawTriangles2D is the one that takes loose triangles.
void PCMaterial::DrawVertices2D(const ScreenVertex* vertices, int32_t count) {
    ScreenList(vertices, count, kTriangleList, BatchMode(true), true);
}
void PCMaterial::DrawTriangles2DEx(const ScreenVertexEx* vertices, int32_t count) {
    ScreenList(vertices, count, kTriangleList, BatchMode(true), false);
}
void PCMaterial::DrawTriangles2D(const ScreenVertex* vertices, int32_t count) {
    ScreenList(vertices, count, kTriangleList, BatchMode(true), false);
}
void PCMaterial::DrawStrip2D(const ScreenVertex* vertices, int32_t count) {
    ScreenList(vertices, count, kTriangleStrip, BatchMode(true), false);
}

// Sends screen vertices, laid out for a 640 x 480 screen, through the 3D path under the renderer's
// 2D projection. World and view matrices stay at identity afterwards, so later 3D drawing has to
// set its own.
void PCMaterial::DrawTrianglesProjected(const ScreenVertex* vertices, int32_t count) {
    GameRendererImpl* r = Renderer();
    D3DMATRIX identity;
    D3DXMatrixIdentity(&identity);
    r->setWorldMatrix(identity);
    r->setViewMatrix(identity);
    // Held by value, so that replacing the projection on the next line cannot alter the copy
    // restored at the end.
    const D3DMATRIX saved = r->projection();
    r->setProjectionMatrix(r->matrix2D());
    float su, sv;
    Scales(&su, &sv);
    r->setMaterial(this);
    r->beginPrimitive3D(kTriangleList, uint32_t(BatchMode(false)));
    const float width = r->screenWidth(), height = r->screenHeight();
    for (int32_t i = 0; vertices && i < count; ++i) {
        const ScreenVertex& v = vertices[i];
        // Moves the origin to the middle of the screen and turns y upwards: (320, 240) becomes (0,
        // 0) and (640, 0) becomes (width / 2, height / 2). Depth is reversed, so depth 0 gives z =
        // 65535 and larger depths give smaller z.
        r->addWorldVertex(PoolVertex32{(v.x / 640.0f - 0.5f) * width, -(v.y / 480.0f - 0.5f) * height,
                                       65535.0f - float(v.depth), v.colour, v.u * su, v.v * sv, 0, 0});
    }
    r->endPrimitive3D();
    r->setProjectionMatrix(saved);
}
