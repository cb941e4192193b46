// The filters that need more than one draw or a picture kept between frames: the
// motion blurs (ids 8 and 9) mix the picture with the history texture, a reduced copy
// of the picture after the last pass, and refresh it; the blur (id 10) mixes it with a
// twice-blurred reduced copy; the bloom (id 0) extracts what is brighter than a
// threshold into a 256 x 256 target, blurs it and adds it back.

#include "Shared/Tech/InGame/Pc/pcrenderer/GrFilter.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/ConvolutionKernel.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "scene/IndexBuffer.h"


namespace {

// Transformed position, diffuse colour and two coordinate sets.
struct TwoSetVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float uv[2][2];
};
static_assert(sizeof(TwoSetVertex) == 36, "the two-set stride");
constexpr DWORD kTwoSetFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;

// Transformed position and one coordinate set.
struct ReductionVertex {
    float x, y, z, rhw;
    float u, v;
};
static_assert(sizeof(ReductionVertex) == 24, "the reduction stride");
constexpr DWORD kReductionFvf = D3DFVF_XYZRHW | D3DFVF_TEX1;

constexpr uint32_t kBlurWhite = 0xFFFFFFFFu;

// A texture-coordinate span: (u0, v0) at the top-left corner, (u1, v1) at the bottom-right.
struct Span {
    float u0, v0, u1, v1;
};

float ScreenWidth() { return GameRendererImpl::getInstance()->screenWidth(); }
float ScreenHeight() { return GameRendererImpl::getInstance()->screenHeight(); }

// Builds a strip of four two-set vertices over (0, 0) .. (w, h) in the order top-left,
// top-right, bottom-left, bottom-right.
void BuildTwoSetStrip(GrFilterVertexBuffer& buffer, float w, float h, const Span& set0, const Span& set1) {
    if (!buffer.create(kTwoSetFvf, sizeof(TwoSetVertex), 4, D3DPOOL_DEFAULT)) return;
    auto* v = static_cast<TwoSetVertex*>(buffer.append(4));
    if (!v) return;
    for (int i = 0; i < 4; ++i) {
        const bool right = i & 1, bottom = i & 2;
        v[i] = {right ? w : 0.0f,
                bottom ? h : 0.0f,
                0.0f,
                1.0f,
                kBlurWhite,
                {{right ? set0.u1 : set0.u0, bottom ? set0.v1 : set0.v0},
                 {right ? set1.u1 : set1.u0, bottom ? set1.v1 : set1.v0}}};
    }
    buffer.unlock();
}

// The full-screen quad of filters 8 and 10: set 0 over the picture's part of
// screenCopy, set 1 over the whole 256 x 256 target.
void BuildFullScreenQuad(GrFilterVertexBuffer& buffer) {
    GrFilterManager* m = GrFilterManager::getInstance();
    const float w = ScreenWidth(), h = ScreenHeight();
    const float tw = float(m->screenTexWidth()), th = float(m->screenTexHeight());
    if (!(tw > 0.0f) || !(th > 0.0f)) return;
    BuildTwoSetStrip(buffer, w, h, {0.0f, 0.0f, w / tw, h / th}, {0.0f, 0.0f, 1.0f, 1.0f});
}

bool Written(const GrFilterVertexBuffer& buffer, uint32_t count) {
    return buffer.buffer && !buffer.locked && buffer.used == count;
}

void ClampStage(Direct3D* d3d, DWORD stage, IDirect3DTexture9* texture, bool linear) {
    d3d->setTexture(stage, texture);
    d3d->setSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d3d->setSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    if (linear) {
        d3d->setSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d3d->setSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    }
}

void SetPixelConstant(float value) {
    const float c[4] = {value, value, value, value};
    Direct3D::getInstance()->setPixelConstants(0, c, 1);
}

// Steps 1 to 3 of the feedback mix: the picture (screenCopy) on stage 0 and `second` on
// stage 1, mixed by FilterMotionBlur with c0 = p times the vertex alpha; the caller
// binds the mesh and draws.
void SetUpMix(IDirect3DTexture9* second, float p) {
    Direct3D* d3d = Direct3D::getInstance();
    GrFilter::setPassStates();
    GrFilter::setScreenViewport();
    ClampStage(d3d, 0, GrFilterManager::getInstance()->screenCopy(), true);
    ClampStage(d3d, 1, second, true);
    d3d->setVertexDeclaration(nullptr);
    d3d->setVertexShader(nullptr);
    GameRendererImpl::getInstance()->setPixelShaderById(PS_FILTER_MOTION_BLUR);
    SetPixelConstant(p);
}

// Stage 1 is dropped after a draw: it holds a texture a later pass may render into.
void DropStage1() { Direct3D::getInstance()->setTexture(1, nullptr); }

// ---- Motion blurs ----

class GrFeedbackBlurFilter : public GrFilter {
public:
    using GrFilter::GrFilter;
    void createResources() override { createMesh(); }
    void releaseResources() override {
        releaseMesh();
        quad.release();
    }
    void apply() override {
        GrFilterManager* m = GrFilterManager::getInstance();
        IDirect3DTexture9* history = m->history();
        if (!meshReady() || !m->screenCopy() || !history || !Direct3D::getInstance()->device()) return;
        SetUpMix(history, parameter);
        Direct3D::getInstance()->setStreamSource(0, quad.buffer, 0, quad.stride);
        drawMesh();
        DropStage1();
        // The history keeps this frame's result, reduced, for the next application.
        Direct3D::getInstance()->stretchBackBuffer(history);
    }
    virtual void createMesh() = 0;
    // Flushes the queued states and draws the mesh (stream 0 is bound).
    virtual void drawMesh() = 0;
    virtual void releaseMesh() = 0;

protected:
    virtual bool meshReady() const { return Written(quad, 4); }
};

class GrMotionBlurFilter : public GrFeedbackBlurFilter {
public:
    using GrFeedbackBlurFilter::GrFeedbackBlurFilter;
    void createMesh() override { BuildFullScreenQuad(quad); }
    void drawMesh() override {
        Direct3D* d3d = Direct3D::getInstance();
        d3d->setFVF(kTwoSetFvf);
        d3d->flushStates();
        d3d->device()->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
    void releaseMesh() override {}
};

// The mix weighted by a grid of 13 vertices: full strength along the border, about
// three quarters at the quarter points, an eighth at the centre.
class GrEdgeMotionBlurFilter : public GrFeedbackBlurFilter {
public:
    static constexpr uint32_t kVertexCount = 13;
    static constexpr uint32_t kTriangleCount = 16;

    using GrFeedbackBlurFilter::GrFeedbackBlurFilter;
    void createMesh() override {
        struct Point {
            float fx, fy;  // fractions of the screen
            uint8_t alpha;
        };
        static constexpr Point kGrid[kVertexCount] = {
            {0.0f, 0.0f, 255},  {0.5f, 0.0f, 255},  {1.0f, 0.0f, 255},   {0.25f, 0.25f, 192}, {0.75f, 0.25f, 192},
            {0.0f, 0.5f, 255},  {0.5f, 0.5f, 32},   {1.0f, 0.5f, 255},   {0.25f, 0.75f, 192}, {0.75f, 0.75f, 192},
            {0.0f, 1.0f, 255},  {0.5f, 1.0f, 255},  {1.0f, 1.0f, 255},
        };
        static constexpr uint16_t kIndices[kTriangleCount * 3] = {
            0, 1, 3, 1, 4, 3, 1, 2, 4, 0, 3, 5,  2, 7,  4, 3, 8, 5,  4, 7, 9, 5, 8, 10,
            7, 12, 9, 8, 11, 10, 8, 9, 11, 9, 12, 11, 3, 4, 6, 3, 6, 8, 6, 9, 8, 4, 9, 6,
        };
        GrFilterManager* m = GrFilterManager::getInstance();
        const float w = ScreenWidth(), h = ScreenHeight();
        const float tw = float(m->screenTexWidth()), th = float(m->screenTexHeight());
        if (tw > 0.0f && th > 0.0f && quad.create(kTwoSetFvf, sizeof(TwoSetVertex), kVertexCount, D3DPOOL_DEFAULT)) {
            if (auto* v = static_cast<TwoSetVertex*>(quad.append(kVertexCount))) {
                for (uint32_t i = 0; i < kVertexCount; ++i) {
                    const Point& p = kGrid[i];
                    v[i] = {p.fx * w,
                            p.fy * h,
                            0.0f,
                            1.0f,
                            uint32_t(p.alpha) << 24 | 0x00FFFFFFu,
                            {{p.fx * w / tw, p.fy * h / th}, {p.fx, p.fy}}};
                }
                quad.unlock();
            }
        }
        if (m_Indices.Init(kTriangleCount * 3, D3DPOOL_DEFAULT, false)) {
            if (uint16_t* index = m_Indices.Append(kTriangleCount * 3)) {
                for (uint32_t i = 0; i < kTriangleCount * 3; ++i) index[i] = kIndices[i];
                m_Indices.Unlock();
            }
        }
    }
    void drawMesh() override {
        Direct3D* d3d = Direct3D::getInstance();
        d3d->setFVF(kTwoSetFvf);
        d3d->setIndices(m_Indices.GetBuffer());
        d3d->flushStates();
        d3d->device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kVertexCount, 0, kTriangleCount);
    }
    void releaseMesh() override { m_Indices.ReleaseBuffer(); }

protected:
    bool meshReady() const override {
        return Written(quad, kVertexCount) && m_Indices.GetBuffer() && !m_Indices.IsLocked() &&
               m_Indices.GetCount() == kTriangleCount * 3;
    }

private:
    IndexBuffer m_Indices;
};

// ---- Blur ----

class GrBlurFilter : public GrFilter {
public:
    using GrFilter::GrFilter;
    void createResources() override { BuildFullScreenQuad(quad); }
    void releaseResources() override { quad.release(); }
    void apply() override {
        GrFilterManager* m = GrFilterManager::getInstance();
        IDirect3DTexture9 *copy = m->screenCopy(), *a = m->scratchA(), *b = m->scratchB();
        if (!Written(quad, 4) || !copy || !a || !b || !Direct3D::getInstance()->device()) return;
        GameRendererImpl* r = GameRendererImpl::getInstance();
        const RECT picture = {0, 0, LONG(ScreenWidth()), LONG(ScreenHeight())};
        r->convolveTexture(copy, &picture, a, nullptr, kHorizontalBlurKernel, 4);
        r->convolveTexture(a, nullptr, b, nullptr, kVerticalBlurKernel, 4);
        r->convolveTexture(b, nullptr, a, nullptr, kHorizontalBlurKernel, 4);
        r->convolveTexture(a, nullptr, b, nullptr, kVerticalBlurKernel, 4);
        SetUpMix(b, parameter);
        drawStrip(quad, kTwoSetFvf);
        DropStage1();
    }
};

// ---- Bloom ----

class GrBloomFilter : public GrFilter {
public:
    using GrFilter::GrFilter;
    ~GrBloomFilter() override { m_AddQuad.release(); }
    void createResources() override {
        GrFilterManager* m = GrFilterManager::getInstance();
        const GrFilterRect& screen = m->screenRect();
        const GrFilterRect& small = m->smallRect();
        const Span screenSpan{screen.uMin, screen.vMin, screen.uMax, screen.vMax};
        // The reduction quad: the picture's texel centres over the 256 x 256 target.
        if (quad.create(kReductionFvf, sizeof(ReductionVertex), 4, D3DPOOL_DEFAULT)) {
            if (auto* v = static_cast<ReductionVertex*>(quad.append(4))) {
                const float size = float(GrFilterManager::kSmallSize);
                for (int i = 0; i < 4; ++i) {
                    const bool right = i & 1, bottom = i & 2;
                    v[i] = {right ? size : 0.0f, bottom ? size : 0.0f, 0.0f, 1.0f,
                            right ? screenSpan.u1 : screenSpan.u0, bottom ? screenSpan.v1 : screenSpan.v0};
                }
                quad.unlock();
            }
        }
        BuildTwoSetStrip(m_AddQuad, ScreenWidth(), ScreenHeight(), screenSpan,
                         {small.uMin, small.vMin, small.uMax, small.vMax});
    }
    void releaseResources() override {
        quad.release();
        m_AddQuad.release();
    }
    void apply() override {
        GrFilterManager* m = GrFilterManager::getInstance();
        IDirect3DTexture9 *copy = m->screenCopy(), *a = m->scratchA(), *b = m->scratchB();
        Direct3D* d3d = Direct3D::getInstance();
        IDirect3DDevice9* device = d3d->device();
        if (!Written(quad, 4) || !Written(m_AddQuad, 4) || !copy || !a || !b || !device) return;
        GameRendererImpl* r = GameRendererImpl::getInstance();

        // What is brighter than 1 - p, weighted by its luminance, into scratchA.
        setPassStates();
        r->beginRenderTarget();
        IDirect3DSurface9* surface = nullptr;
        a->GetSurfaceLevel(0, &surface);
        device->SetRenderTarget(0, surface);
        device->SetDepthStencilSurface(nullptr);
        const DWORD size = GrFilterManager::kSmallSize;
        d3d->setViewport({0, 0, size, size, 0.0f, 1.0f});
        d3d->setVertexDeclaration(nullptr);
        d3d->setVertexShader(nullptr);
        r->setPixelShaderById(PS_FILTER_EXTRACT_HOT);
        ClampStage(d3d, 0, copy, false);
        SetPixelConstant(1.0f - parameter);
        drawStrip(quad, kReductionFvf);
        r->endRenderTarget();
        if (surface) surface->Release();

        r->convolveTexture(a, nullptr, b, nullptr, kHorizontalBlurKernel, 4);
        r->convolveTexture(b, nullptr, a, nullptr, kVerticalBlurKernel, 4);

        // The blurred highlights added over the picture, over the whole screen whatever
        // viewport the frame left.
        setScreenViewport();
        d3d->setVertexDeclaration(nullptr);
        d3d->setVertexShader(nullptr);
        r->setPixelShaderById(PS_FILTER_ADD_BLOOM);
        ClampStage(d3d, 0, copy, false);
        ClampStage(d3d, 1, a, true);
        drawStrip(m_AddQuad, kTwoSetFvf);
        DropStage1();
        d3d->setRenderState(D3DRS_ZWRITEENABLE, TRUE);
        d3d->setRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    }

private:
    GrFilterVertexBuffer m_AddQuad;
};

}  // namespace

GrFilter* GrCreateBlurFilter(uint32_t id) {
    switch (id) {
        case 0: return GrMakeFilter<GrBloomFilter>(id);
        case 8: return GrMakeFilter<GrMotionBlurFilter>(id);
        case 9: return GrMakeFilter<GrEdgeMotionBlurFilter>(id);
        case 10: return GrMakeFilter<GrBlurFilter>(id);
        default: return nullptr;
    }
}
