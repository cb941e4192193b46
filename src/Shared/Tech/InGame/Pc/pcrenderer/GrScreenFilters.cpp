// The single-pass screen filters (ids 1 to 7): one screen-sized quad that samples the
// manager's copy of the back buffer through a pixel shader and draws over the back buffer.

#include "Shared/Tech/InGame/Pc/pcrenderer/GrFilter.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"

#include <cmath>

namespace {

// Pixel shader table ids.
constexpr uint32_t kColourSat = 16, kEdgeDetect = 17, kBlackWhite = 18, kNegative = 19, kOutline = 20,
                   kSharpen = 23, kSepia = 28;
// This is a vertex shader id, unlike the pixel shader ids above; the one-tap filters pass it to
// setVertexShaderById.
constexpr uint32_t kScreenSpaceShader = 9;

struct Quad {
    float w, h, tw, th, du, dv;
};

// Reads the sizes fresh on each call. du and dv are the width and height of one texel in texture
// coordinates, so a 1024-texel-wide copy gives du = 1/1024. They stay 0 while the copy has no
// size.
Quad CurrentQuad() {
    GameRendererImpl* r = GameRendererImpl::getInstance();
    GrFilterManager* m = GrFilterManager::getInstance();
    Quad q{r->screenWidth(), r->screenHeight(), float(m->screenTexWidth()), float(m->screenTexHeight()), 0, 0};
    q.du = q.tw > 0 ? 1.0f / q.tw : 0.0f;
    q.dv = q.th > 0 ? 1.0f / q.th : 0.0f;
    return q;
}

// Corners in strip order: top-left, top-right, bottom-left, bottom-right; (x, y) as
// fractions of the screen, y down.
constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

// The pass states with screenCopy on stages 0 .. stages-1, clamped, over the screen.
void CommonStates(Direct3D* d3d, uint32_t stages) {
    GrFilter::setPassStates();
    GrFilter::setScreenViewport();
    IDirect3DTexture9* copy = GrFilterManager::getInstance()->screenCopy();
    // Each texture coordinate set samples through its own stage, so the same copy is bound once
    // per set: 1 for the one-tap filters, 3 for the edge filters and 4 for sharpen. Clamping
    // matters for the neighbour taps: at the left edge u - du is -0.5 / tw, which would otherwise
    // wrap round to the far side of the texture.
    for (uint32_t s = 0; s < stages; ++s) {
        d3d->setTexture(s, copy);
        d3d->setSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        d3d->setSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    // The vertex layout comes from the FVF code that each filter hands to drawStrip, so no
    // declaration is set.
    d3d->setVertexDeclaration(nullptr);
}

// Guards every apply here: without all four corners, a screen copy and a device, the filter draws
// nothing and the back buffer keeps its picture.
bool Ready(const GrFilterVertexBuffer& quad) {
    Direct3D* d3d = Direct3D::getInstance();
    return quad.buffer && quad.used == 4 && GrFilterManager::getInstance()->screenCopy() && d3d->device();
}

// ---- One-tap filters ----

class GrShaderFilter : public GrFilter {
public:
    // Must describe V in createResources field by field: position, colour, one coordinate pair, 24
    // bytes in all.
    static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    using GrFilter::GrFilter;
    void createResources() override {
        struct V {
            float x, y, z;
            uint32_t colour;
            float u, v;
        };
        // The buffer lives in the default pool, which Direct3D 9 does not keep across a device
        // reset, so releaseResources has to run before one. The screen and texture sizes are baked
        // into the vertices, so a change of either needs the quad built again.
        if (!quad.create(kFvf, sizeof(V), 4, D3DPOOL_DEFAULT)) return;
        V* v = static_cast<V*>(quad.append(4));
        if (!v) return;
        const Quad q = CurrentQuad();
        for (int i = 0; i < 4; ++i) {
            const float fx = kCorners[i][0], fy = kCorners[i][1];
            // Positions are centred with y up: on a 640 x 480 screen the corners run from (-320,
            // 240) to (320, -240). The coordinates cover only the screen's part of the texture,
            // moved half a texel to hit texel centres: with a 1024-wide copy u runs from 0.5 /
            // 1024 to 640.5 / 1024.
            v[i] = {(fx - 0.5f) * q.w, (0.5f - fy) * q.h, 0.0f, 0xFFFFFFFFu, (fx * q.w + 0.5f) / q.tw,
                    (fy * q.h + 0.5f) / q.th};
        }
        quad.unlock();
    }
    void releaseResources() override { quad.release(); }
    void apply() override {
        if (!Ready(quad)) return;
        Direct3D* d3d = Direct3D::getInstance();
        GameRendererImpl* r = GameRendererImpl::getInstance();
        CommonStates(d3d, 1);
        r->setVertexShaderById(kScreenSpaceShader);
        D3DMATRIX t;
        // The transpose puts one column of the 2D matrix into each of the registers 1 to 4, so
        // that a shader can form each output component with a single dot product.
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 4; ++b) t.m[a][b] = r->matrix2D().m[b][a];
        d3d->setVertexConstants(1, &t.m[0][0], 4);
        selectShader();
        drawStrip(quad, kFvf);
    }
    // The one step that differs between the filters built on this class; apply calls it after the
    // common states and just before the draw.
    virtual void selectShader() = 0;
};

// These filters share quad, states and vertex shader and differ only in the pixel shader, so its
// table id is the template argument.
template <uint32_t Shader>
class GrOneTapFilter : public GrShaderFilter {
public:
    using GrShaderFilter::GrShaderFilter;
    void selectShader() override { GameRendererImpl::getInstance()->setPixelShaderById(Shader); }
};

using GrColourSatFilter = GrOneTapFilter<kColourSat>;
using GrBlackWhiteFilter = GrOneTapFilter<kBlackWhite>;
using GrNegativeFilter = GrOneTapFilter<kNegative>;
using GrSepiaFilter = GrOneTapFilter<kSepia>;

// ---- Edge filters: the centre and its upper-left and lower-right neighbours ----

class GrEdgeDetectFilter : public GrShaderFilter {
public:
    // Hides the base class's kFvf rather than replacing it: the base methods still use their own
    // one-pair layout. That is why createResources and apply are both overridden here and have to
    // change together.
    static constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX3;
    using GrShaderFilter::GrShaderFilter;
    void createResources() override {
        struct V {
            float x, y, z;
            uint32_t colour;
            float uv[3][2];
        };
        if (!quad.create(kFvf, sizeof(V), 4, D3DPOOL_DEFAULT)) return;
        V* v = static_cast<V*>(quad.append(4));
        if (!v) return;
        const Quad q = CurrentQuad();
        for (int i = 0; i < 4; ++i) {
            const float fx = kCorners[i][0], fy = kCorners[i][1];
            const float u = (fx * q.w + 0.5f) / q.tw, vv = (fy * q.h + 0.5f) / q.th;
            // The second and third pairs lie one texel away diagonally, towards the upper left and
            // the lower right. The pixel shader gets them ready-made and needs no texel size of
            // its own.
            v[i] = {(fx - 0.5f) * q.w, (0.5f - fy) * q.h, 0.0f, 0xFFFFFFFFu,
                    {{u, vv}, {u - q.du, vv - q.dv}, {u + q.du, vv + q.dv}}};
        }
        quad.unlock();
    }
    void apply() override {
        if (!Ready(quad)) return;
        Direct3D* d3d = Direct3D::getInstance();
        GameRendererImpl* r = GameRendererImpl::getInstance();
        CommonStates(d3d, 3);
        // Without a vertex shader the fixed-function pipeline transforms the quad and passes all
        // three coordinate pairs on. It takes its matrices through setTransform, so matrix2D goes
        // in untransposed, unlike in the one-tap filters.
        d3d->setVertexShader(nullptr);
        D3DMATRIX identity{};
        identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = identity.m[3][3] = 1.0f;
        d3d->setTransform(D3DTS_WORLD, identity);
        d3d->setTransform(D3DTS_VIEW, identity);
        d3d->setTransform(D3DTS_PROJECTION, r->matrix2D());
        selectShader();
        drawStrip(quad, kFvf);
    }
    void selectShader() override { GameRendererImpl::getInstance()->setPixelShaderById(kEdgeDetect); }
};

// Takes over the three-tap quad and the draw unchanged; only the pixel shader differs.
class GrOutlineFilter : public GrEdgeDetectFilter {
public:
    using GrEdgeDetectFilter::GrEdgeDetectFilter;
    void selectShader() override { GameRendererImpl::getInstance()->setPixelShaderById(kOutline); }
};

// ---- Sharpen: the centre against its neighbours above, left-below and below ----

class GrSharpenFilter : public GrFilter {
public:
    // XYZRHW marks positions that are already in screen pixels, so this filter sets no matrices. V
    // is 48 bytes: four position floats and four coordinate pairs.
    static constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_TEX4;
    using GrFilter::GrFilter;
    void createResources() override {
        struct V {
            float x, y, z, rhw;
            float uv[4][2];
        };
        if (!quad.create(kFvf, sizeof(V), 4, D3DPOOL_DEFAULT)) return;
        V* v = static_cast<V*>(quad.append(4));
        if (!v) return;
        const Quad q = CurrentQuad();
        for (int i = 0; i < 4; ++i) {
            const float fx = kCorners[i][0], fy = kCorners[i][1];
            const float u = (fx * q.w + 0.5f) / q.tw, vv = (fy * q.h + 0.5f) / q.th;
            // Pixel positions count from the top left with y down, so corner 3 of a 640 x 480
            // screen is (640, 480). The order of the four pairs is the order of the texture
            // stages, which the pixel shader relies on.
            v[i] = {fx * q.w, fy * q.h, 0.0f, 1.0f, {{u, vv}, {u, vv - q.dv}, {u - q.du, vv + q.dv}, {u, vv + q.dv}}};
        }
        quad.unlock();
    }
    void releaseResources() override { quad.release(); }
    void apply() override {
        if (!Ready(quad)) return;
        Direct3D* d3d = Direct3D::getInstance();
        CommonStates(d3d, 4);
        d3d->setVertexShader(nullptr);
        GameRendererImpl::getInstance()->setPixelShaderById(kSharpen);
        drawStrip(quad, kFvf);
    }
};

}  // namespace

// Ids other than 1 to 7 go on to the blur factory, which decides what they give.
GrFilter* GrCreateScreenFilter(uint32_t id) {
    switch (id) {
        case 1: return GrMakeFilter<GrColourSatFilter>(id);
        case 2: return GrMakeFilter<GrEdgeDetectFilter>(id);
        case 3: return GrMakeFilter<GrBlackWhiteFilter>(id);
        case 4: return GrMakeFilter<GrNegativeFilter>(id);
        case 5: return GrMakeFilter<GrOutlineFilter>(id);
        case 6: return GrMakeFilter<GrSharpenFilter>(id);
        case 7: return GrMakeFilter<GrSepiaFilter>(id);
        default: return GrCreateBlurFilter(id);
    }
}
