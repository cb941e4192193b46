// The shader programs on the GL-backed device: each pixel program against its formula,
// each kind of vertex program through a probe that shows its output registers, and
// the programs rebuilt from the source files of a game tree.

#include "TestWindow.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "TestSettings.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/d3d9/d3dx9.h"
#include "tests/platform/d3d9/ImageCheck.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <unistd.h>

namespace shader_render_test {

namespace {

using Colour = std::array<float, 4>;  // r, g, b, a in 0..1

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }
// Turns the A, R, G, B byte order into r, g, b, a order, so index 3 is the alpha in every formula
// below. 0x80 becomes 0.502, slightly above one half.
Colour Of(uint32_t argb) {
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
            float(argb >> 24) / 255.0f};
}
// Limits to 0..1 as an 8-bit target does, so the formulas may return values outside that range. It
// rounds to the nearest step: 0.5 gives 127.5 and so 0x80.
uint32_t ToArgb(const Colour& c) {
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}
// A value as a ps_1_1 register holds it.
float Step(float v) { return std::clamp(v, -1.0f, 1.0f); }
// Step keeps negative values down to -1 between instructions; Sat cuts them off at 0, as a
// saturating instruction does.
float Sat(float v) { return std::clamp(v, 0.0f, 1.0f); }
// The weights add up to 1, so white keeps its brightness. Program 28 uses slightly different
// weights and does not go through here.
float Lum(const Colour& c) { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }

// The inputs every pixel program case draws with.
const uint32_t kT0 = Argb(0xC0, 0xA0, 0x60, 0x20);
const uint32_t kT1 = Argb(0x80, 0x40, 0x80, 0xC0);
const uint32_t kT2 = Argb(0x60, 0x30, 0x80, 0xA0);
const uint32_t kT3 = Argb(0xFF, 0x10, 0x30, 0x50);
const uint32_t kCube = Argb(0xFF, 0x30, 0x60, 0x90);
const uint32_t kDiffuse = Argb(0xE0, 0xC0, 0x80, 0x40);
// Colour is zero and only the alpha, 0x90 or 0.565, carries a value. The formulas use that alpha
// as the strength of the cube's reflection.
const uint32_t kSpecular = Argb(0x90, 0x00, 0x00, 0x00);
// Goes both to the device as c0 to c3 and to the formulas, so the two sides cannot disagree. The
// values stay within -1..1, the range of ps_1_1 constants.
const float kPc[4][4] = {{0.25f, 0.5f, 0.75f, 0.6f}, {0.1f, 0.2f, 0.3f, 0.4f}, {0.3f, 0.3f, 0.3f, 0.3f},
                         {0.2f, 0.1f, 0.4f, 0.5f}};

// The id is an index into PixelShaderTable. The formula gets the same texture, colour and constant
// values that the draw used, and its result may leave 0..1.
struct PixelCase {
    uint32_t id;
    bool cube;  // stage 1 holds the environment cube
    std::function<Colour(const Colour& t0, const Colour& t1, const Colour& t2, const Colour& t3, const Colour& d,
                         const Colour& s, const float (*c)[4])>
        expected;
};

Colour Mul(const Colour& a, const Colour& b) { return {a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]}; }

// The Part's formula of each pixel program, with ps_1_1's clamped steps where they bite.
std::vector<PixelCase> PixelCases() {
    using C = const Colour&;
    using K = const float (*)[4];
    auto t0xd = [](C t0, C, C, C, C d, C, K) { return Mul(t0, d); };
    // The detail is in the alpha of t1, and doubling makes 0.5 neutral. The clamp comes before the
    // vertex colour multiplies, so an overbright texel is cut at 1 first. Red here: 2 x 0.627 x
    // 0.502 = 0.630, then x 0.753 when vertex colour is used.
    auto detailMod2x = [](C t0, C t1, C t2, C, C d, C, K, bool vertexColour, bool maskAlpha) {
        Colour r;
        for (int i = 0; i < 3; ++i) r[i] = Step(2.0f * t0[i] * t1[3]) * (vertexColour ? d[i] : 1.0f);
        r[3] = maskAlpha ? t2[3] : d[3] * t0[3];
        return r;
    };
    // The sign chooses between adding and subtracting the detail, which is weighted by its own
    // alpha and by the vertex alpha. Red: 0.472 plus or minus 0.251 x 0.502 x 0.878 = 0.111, so
    // 0.583 or 0.362.
    auto detailAdd = [](C t0, C t1, C d, float sign) {
        Colour r;
        for (int i = 0; i < 3; ++i) r[i] = d[i] * t0[i] + sign * t1[i] * t1[3] * d[3];
        r[3] = t0[3];
        return r;
    };
    // Squaring makes the sign of the difference irrelevant. The result reaches 1 once the
    // luminances differ by 1/8: 4 x 0.125 = 0.5, and 4 x 0.25 = 1. The inputs differ by 0.033,
    // which gives about 0.068.
    auto edge = [](C t1, C t2) {
        float d = Step(4.0f * (Lum(t1) - Lum(t2)));
        return Sat(4.0f * d * d);
    };
    return {
        {0, false, t0xd},
        {1, false, t0xd},
        {2, true, [](C t0, C t1, C, C, C d, C s, K) {
             Colour r = Mul(t0, d);
             // The cube's colour is added in proportion to the specular alpha. Red: 0.472 + 0.188
             // x 0.565 = 0.579.
             for (int i = 0; i < 3; ++i) r[i] = Step(r[i] + t1[i] * s[3]);
             return r;
         }},
        {3, true, [](C t0, C t1, C, C, C d, C s, K) {
             Colour r = Mul(t0, d);
             for (int i = 0; i < 3; ++i) r[i] = Sat(r[i] + t1[i] * s[3]);
             return r;
         }},
        {4, false, [=](C t0, C t1, C t2, C t3, C d, C s, K c) { return detailMod2x(t0, t1, t2, t3, d, s, c, true, false); }},
        {5, false, [=](C t0, C t1, C, C, C d, C, K) { return detailAdd(t0, t1, d, 1.0f); }},
        {6, false, [=](C t0, C t1, C, C, C d, C, K) { return detailAdd(t0, t1, d, -1.0f); }},
        {7, false, [=](C t0, C t1, C t2, C t3, C d, C s, K c) { return detailMod2x(t0, t1, t2, t3, d, s, c, false, false); }},
        {8, false, [=](C t0, C t1, C t2, C t3, C d, C s, K c) { return detailMod2x(t0, t1, t2, t3, d, s, c, true, true); }},
        {9, false, [](C t0, C t1, C, C, C d, C, K) {
             Colour r = Mul(d, t0);
             // Here all three alphas multiply, 0.753 x 0.502 x 0.878 = 0.332, while the colour
             // ignores t1.
             r[3] = t0[3] * t1[3] * d[3];
             return r;
         }},
        {10, false, [](C t0, C, C, C, C d, C, K) {
             Colour r = Mul(t0, d);
             // The diffuse alpha is left out, so the result is 0.753 and not the 0.661 that t0xd
             // gives.
             r[3] = t0[3];
             return r;
         }},
        {11, false, [](C, C, C, C, C, C, K) { return Colour{1, 1, 1, 1}; }},
        {12, false, [](C t0, C, C, C, C d, C, K c) {
             Colour r;
             // Alpha goes through the same inversion and constant as the colour.
             for (int i = 0; i < 4; ++i) r[i] = d[i] * (1.0f - t0[i]) * c[0][i];
             return r;
         }},
        {13, false, [](C, C, C, C, C, C, K) { return Colour{0, 0, 0, 1}; }},
        {14, false, t0xd},
        {15, true, [](C t0, C t1, C, C, C d, C s, K) {
             Colour r;
             // The colour is that of program 2, but the alpha comes from the diffuse alone.
             for (int i = 0; i < 3; ++i) r[i] = d[i] * t0[i] + t1[i] * s[3];
             r[3] = d[3];
             return r;
         }},
        {16, false, [](C t0, C, C, C, C, C, K) {
             Colour s;
             // A channel counts as nothing up to 0.5 and as full from 0.625. With k at 0 the pixel
             // turns grey, with k at 1 it becomes s. The red of 0.627 passes 0.625 and the others
             // stay below 0.5, so the expected colour is pure red.
             for (int i = 0; i < 3; ++i) s[i] = Sat(4.0f * (2.0f * t0[i] - 1.0f));
             float k = Sat(s[0] + s[1] + s[2]);
             float l = Lum(t0);
             return Colour{l + k * (s[0] - l), l + k * (s[1] - l), l + k * (s[2] - l), t0[3]};
         }},
        {17, false, [=](C t0, C t1, C t2, C, C, C, K) {
             // With an edge of about 0.068 the colour keeps 93 per cent; a full edge would turn it
             // black.
             float e = edge(t1, t2);
             return Colour{t0[0] * (1 - e), t0[1] * (1 - e), t0[2] * (1 - e), t0[3]};
         }},
        {18, false, [](C t0, C, C, C, C, C, K) { return Colour{Lum(t0), Lum(t0), Lum(t0), t0[3]}; }},
        {19, false, [](C t0, C, C, C, C, C, K) { return Colour{1 - t0[0], 1 - t0[1], 1 - t0[2], t0[3]}; }},
        {20, false, [=](C t0, C t1, C t2, C, C, C, K) {
             // No edge gives white, and from half an edge upwards the result is black once
             // limited. Here it is 1 - 2 x 0.068 = 0.864.
             float v = 1.0f - 2.0f * edge(t1, t2);
             return Colour{v, v, v, t0[3]};
         }},
        {21, false, [](C t0, C t1, C, C, C d, C, K c) {
             Colour r;
             for (int i = 0; i < 3; ++i) {
                 // Each channel has its own blend weight, scaled by the vertex alpha. Red: 0.25 x
                 // 0.878 = 0.220, so 0.627 moves towards 0.251 and ends at 0.545.
                 float k = Sat(c[0][i] * d[3]);
                 r[i] = t0[i] + k * (t1[i] - t0[i]);
             }
             r[3] = t0[3];
             return r;
         }},
        {22, false, [](C t0, C t1, C t2, C t3, C, C, K c) {
             Colour r;
             // Every texture has its own constant row, and the alpha is summed like the colours.
             // The rows of kPc differ, so a mixed up constant changes the result.
             for (int i = 0; i < 4; ++i) r[i] = t0[i] * c[0][i] + t1[i] * c[1][i] + t2[i] * c[2][i] + t3[i] * c[3][i];
             return r;
         }},
        {23, false, [](C t0, C t1, C t2, C t3, C, C, K) {
             // Each step as the registers hold it: t0 - t1, + t0, - t2, + t0, - t3, + t0.
             Colour r;
             // The clamps between steps matter: in red 0.627 - 0.251 + 0.627 = 1.004 is held at 1
             // before t2 is taken off. In blue the running value falls below -1 and is held there.
             for (int i = 0; i < 3; ++i)
                 r[i] = Step(Step(Step(Step(Step(Step(t0[i] - t1[i]) + t0[i]) - t2[i]) + t0[i]) - t3[i]) + t0[i]);
             r[3] = t0[3];
             return r;
         }},
        {24, false, [](C t0, C, C, C, C, C, K c) {
             // Only what lies above the threshold in c0 counts. Red passes by 0.377, green and
             // blue fall below theirs, so the luminance is 0.3 x 0.377 = 0.113, and the whole
             // colour is scaled by it.
             Colour hot{Sat(t0[0] - c[0][0]), Sat(t0[1] - c[0][1]), Sat(t0[2] - c[0][2]), 0};
             float l = Lum(hot);
             return Colour{l * t0[0], l * t0[1], l * t0[2], t0[3]};
         }},
        {25, false, [](C t0, C t1, C, C, C, C, K) {
             return Colour{Sat(t0[0] + t1[0]), Sat(t0[1] + t1[1]), Sat(t0[2] + t1[2]), t0[3]};
         }},
        {26, false, [](C t0, C t1, C, C, C d, C, K) {
             Colour r = Mul(t0, d);
             for (int i = 0; i < 3; ++i) r[i] *= t1[i];
             return r;
         }},
        {27, true, [](C t0, C t1, C t2, C, C d, C s, K) {
             Colour r = Mul(t0, d);
             // The sum is limited to 1 before t2 multiplies it, so a bright reflection cannot lift
             // the result above t2. The alpha stays texture times diffuse.
             for (int i = 0; i < 3; ++i) r[i] = Sat(r[i] + t1[i] * s[3]) * t2[i];
             return r;
         }},
        {28, false, [](C t0, C, C, C, C, C, K) {
             // The alpha is the grey too, not that of t0. The inputs give 0.423, so the colour is
             // about (0.614, 0.369, 0.202); a grey below 0.221 would send blue below zero, where
             // it is cut off.
             float grey = 0.299f * t0[0] + 0.587f * t0[1] + 0.114f * t0[2];
             return Colour{grey + 0.191f, grey - 0.054f, grey - 0.221f, grey};
         }},
    };
}

// A vertex of the probes: transformed position, the two colours and four sets of four.
struct ProbeVertex {
    // 88 bytes without gaps: 16 of position, 8 of colours and 64 of texture sets. The offsets in
    // kProbeLayout repeat this order, so the two must change together.
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float tex[4][4];
};
const D3DVERTEXELEMENT9 kProbeLayout[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0}, {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
    {0, 20, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 1},  {0, 24, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 40, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 1}, {0, 56, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 2},
    {0, 72, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 3}, D3DDECL_END()};

// Opens the renderer as the game does, so that the shader tables are filled, then draws directly
// on its device with its own layout, buffer and textures. A frame runs from BeginProbeFrame
// through one or more draws to EndProbeFrame, which returns what reached the screen.
class ShaderRenderTest : public testing::Test {
protected:
    void SetUp() override {
        D3D9ClearCreationFaults();
        TestSettingsClear();
        ASSERT_NE(TestWindow(), nullptr);
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        device = renderer->device();
        ASSERT_EQ(device->CreateVertexDeclaration(kProbeLayout, &probeLayout), D3D_OK);
        ASSERT_EQ(device->CreateVertexBuffer(64 * 1024, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vertices, nullptr),
                  D3D_OK);
    }
    void TearDown() override {
        // The test's objects go before GrClose, while their device is still open. The cube lies in
        // the default pool, so keeping it would also show in the count of live resources.
        for (auto& t : textures) t.second->Release();
        if (cube) cube->Release();
        if (probe) probe->Release();
        probeLayout->Release();
        vertices->Release();
        GrClose();
        EXPECT_EQ(D3D9LiveDefaultResources(), 0);
    }

    // A 1 x 1 texture of one colour (or two texels, left and right).
    IDirect3DTexture9* Texture(uint32_t argb, uint32_t right = 0) {
        // Both texels form the key, so the same colours return the same texture; TearDown releases
        // each of them once. A right value of 0 means a single texel, so 0 cannot be asked for as
        // a second colour.
        uint64_t key = uint64_t(argb) << 32 | right;
        auto it = textures.find(key);
        if (it != textures.end()) return it->second;
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device->CreateTexture(right ? 2 : 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        D3DLOCKED_RECT r{};
        t->LockRect(0, &r, nullptr, 0);
        static_cast<uint32_t*>(r.pBits)[0] = argb;
        if (right) static_cast<uint32_t*>(r.pBits)[1] = right;
        t->UnlockRect(0);
        textures[key] = t;
        return t;
    }
    // A cube whose six faces are one colour.
    IDirect3DCubeTexture9* Cube(uint32_t argb) {
        // One cube is kept per test. The first call's colour stays, and a later argb is not looked
        // at, so a test has to use a single cube colour.
        if (cube) return cube;
        EXPECT_EQ(D3DXCreateCubeTexture(device, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube),
                  D3D_OK);
        IDirect3DSurface9 *back = nullptr, *face = nullptr;
        // This adds a reference to the back buffer, which is released once it is the target again.
        // Clearing each face as a render target fills it without a lock, which a default pool
        // render target texture does not offer.
        device->GetRenderTarget(0, &back);
        for (int f = 0; f < 6; ++f) {
            cube->GetCubeMapSurface(D3DCUBEMAP_FACES(f), 0, &face);
            device->SetRenderTarget(0, face);
            device->Clear(0, nullptr, D3DCLEAR_TARGET, argb, 1.0f, 0);
            face->Release();
        }
        device->SetRenderTarget(0, back);
        back->Release();
        return cube;
    }
    // Draws a quad of probe vertices over [x0, x1) x [y0, y1) with the current states.
    void Quad(float x0, float y0, float x1, float y1, uint32_t diffuse, uint32_t specular,
              const float (&tex)[4][4], uint32_t at = 0) {
        // The corners are in strip order: top left, top right, bottom left, bottom right. The
        // parameter at is the first vertex slot; quads within one frame use 0, 4, 8 and 12, so
        // that none overwrites the vertices of an earlier draw.
        ProbeVertex v[4] = {{x0, y0, 0.5f, 1, diffuse, specular, {}}, {x1, y0, 0.5f, 1, diffuse, specular, {}},
                            {x0, y1, 0.5f, 1, diffuse, specular, {}}, {x1, y1, 0.5f, 1, diffuse, specular, {}}};
        // All four corners get the same sets, so nothing varies across the quad and its whole area
        // must come out in one colour.
        for (auto& p : v) std::memcpy(p.tex, tex, sizeof p.tex);
        void* data = nullptr;
        vertices->Lock(at * sizeof(ProbeVertex), sizeof v, &data, 0);
        std::memcpy(data, v, sizeof v);
        vertices->Unlock();
        device->SetVertexDeclaration(probeLayout);
        device->SetStreamSource(0, vertices, 0, sizeof(ProbeVertex));
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, at, 2), D3D_OK);
    }
    // Sets the states afresh for each frame, because the pixel program test leaves blending on and
    // the renderer has set states of its own while opening. Depth, alpha test and culling are off
    // so that no pixel is lost for another reason than the program.
    void BeginProbeFrame(uint32_t clear) {
        device->BeginScene();
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
        for (auto s : {D3DRS_ZENABLE, D3DRS_ALPHATESTENABLE, D3DRS_ALPHABLENDENABLE}) device->SetRenderState(s, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Point filtering returns the exact texel. With linear filtering the two-texel texture
        // would give a mix of red and green and the projector test could not tell the sides apart.
        for (DWORD s = 0; s < 4; ++s) {
            device->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_POINT);
            device->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
            device->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
            device->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
            device->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        }
    }
    // The picture is read from the front buffer, so it has to be presented first.
    TestImage EndProbeFrame() {
        device->EndScene();
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        TestImage image;
        EXPECT_TRUE(ReadFrontBuffer(device, 640, 480, &image));
        return image;
    }
    // The probe pixel program: shows register pc[0].x (0 diffuse, 1 specular, 2-5 sets 0-3)
    // as colour x pc[1] + pc[2], or its alpha as grey when pc[0].y is 1.
    void UseProbe() {
        if (!probe) {
            const char* body = R"(
                void main() {
                    int which = int(pc[0].x);
                    vec4 r = which == 1 ? gv_Specular : which == 2 ? gv_Tex0 : which == 3 ? gv_Tex1
                           : which == 4 ? gv_Tex2 : which == 5 ? gv_Tex3 : gv_Diffuse;
                    if (pc[0].y == 1.0) r = r.aaaa;
                    gvOutput(vec4((r * pc[1] + pc[2]).rgb, 1.0));
                })";
            // The GLSL text goes through the pointer that Direct3D declares for shader tokens. It
            // is compiled on the first use in a test and kept until TearDown.
            ASSERT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(body), &probe), D3D_OK);
        }
        device->SetPixelShader(probe);
    }

    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexDeclaration9* probeLayout = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DCubeTexture9* cube = nullptr;
    IDirect3DPixelShader9* probe = nullptr;
    std::map<uint64_t, IDirect3DTexture9*> textures;
};

// Each pixel program over the fixed vertex stage: its colour on the left, its alpha as
// grey on the right (blended as white x alpha), against the Part's formula.
TEST_F(ShaderRenderTest, EachPixelProgramComputesItsFormula) {
    // Set 0 has w 1, so the programs that divide by w leave it as it is, and no coordinate is
    // negative, so the projector programs discard nothing. Set 1 has a z so that it is also a
    // usable direction for the cube.
    const float tex[4][4] = {{0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}};
    for (const PixelCase& c : PixelCases()) {
        SCOPED_TRACE(PixelShaderTable[c.id].sourceName);
        BeginProbeFrame(0xFFFFFFFFu);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(PixelShaderTable[c.id].shader->shader());
        device->SetTexture(0, Texture(kT0));
        device->SetTexture(1, c.cube ? static_cast<IDirect3DBaseTexture9*>(Cube(kCube)) : Texture(kT1));
        device->SetTexture(2, Texture(kT2));
        device->SetTexture(3, Texture(kT3));
        device->SetPixelShaderConstantF(0, &kPc[0][0], 4);
        Quad(0, 0, 320, 480, kDiffuse, kSpecular, tex);
        // The second quad multiplies the white background by its alpha and adds none of its own
        // colour, so the alpha shows as grey: 0.661 gives 0xA9. The blend must come after the
        // first quad, which needs its colour unblended.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCALPHA);
        Quad(320, 0, 640, 480, kDiffuse, kSpecular, tex, 4);
        // Leaves no texture bound that the next case or TearDown would still find in a stage.
        for (DWORD s = 0; s < 4; ++s) device->SetTexture(s, nullptr);
        TestImage image = EndProbeFrame();

        Colour e = c.expected(Of(kT0), Of(c.cube ? kCube : kT1), Of(kT2), Of(kT3), Of(kDiffuse), Of(kSpecular), kPc);
        Colour alpha{e[3], e[3], e[3], 1};
        // A tolerance of 3 covers 8-bit rounding along the way. Alpha is forced to 0xFF in the
        // expected value, since the program's own alpha is checked by the right half.
        EXPECT_TRUE(RegionIs(image, 8, 8, 312, 472, ToArgb(e) | 0xFF000000u, 3));
        EXPECT_TRUE(RegionIs(image, 328, 8, 632, 472, ToArgb(alpha) | 0xFF000000u, 3));
    }
}

// The projector programs divide set 0 by its w, and discard where set 1 (and, for the
// shadows, set 2) has a negative coordinate.
TEST_F(ShaderRenderTest, ProjectorProgramsProjectAndDiscard) {
    const uint32_t red = 0xFFFF0000u, green = 0xFF00FF00u, background = 0xFF202020u;
    // A background that is neither black nor a texture colour, so a discarded pixel can be told
    // from one drawn black.
    BeginProbeFrame(background);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(PixelShaderTable[PS_PROJECTOR_SIMPLE].shader->shader());
    device->SetTexture(0, Texture(red, green));
    // u 0.3 and w 0.4: undivided the left (red) texel, divided (0.75) the right (green).
    const float projected[4][4] = {{0.3f, 0.2f, 0, 0.4f}, {0.1f, 0.1f, 0.1f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    // Differs from projected only in the negative z of set 1, so a missing quad can have no other
    // cause.
    const float behind[4][4] = {{0.3f, 0.2f, 0, 0.4f}, {0.1f, 0.1f, -0.1f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
    Quad(0, 0, 200, 240, 0xFFFFFFFFu, 0, projected);
    Quad(200, 0, 400, 240, 0xFFFFFFFFu, 0, behind, 4);
    device->SetPixelShader(PixelShaderTable[PS_PROJECTOR_LOW_SHADOW_RENDER].shader->shader());
    // Set 1 is valid here and set 2 is negative, which singles out the shadow program's second
    // test. In projected, set 2 is (0, 0, 0, 1); zero does not discard.
    const float nearSide[4][4] = {{0.3f, 0.2f, 0, 0.4f}, {0.1f, 0.1f, 0.1f, 1}, {-0.5f, -0.5f, -0.5f, -0.5f}, {0, 0, 0, 1}};
    Quad(0, 240, 200, 480, 0xFFFFFFFFu, 0, projected, 8);
    Quad(200, 240, 400, 480, 0xFFFFFFFFu, 0, nearSide, 12);
    device->SetTexture(0, nullptr);
    TestImage image = EndProbeFrame();
    EXPECT_TRUE(RegionIs(image, 4, 4, 196, 236, green, 2));
    EXPECT_TRUE(RegionIs(image, 204, 4, 396, 236, background, 0));
    EXPECT_TRUE(RegionIs(image, 4, 244, 196, 476, green, 2));
    EXPECT_TRUE(RegionIs(image, 204, 244, 396, 476, background, 0));
    // The check can fail: the discarded quad is not green.
    EXPECT_FALSE(RegionIs(image, 204, 4, 396, 236, green, 2, false));
}

// A vertex program kind: its layout's vertices (a quad), its constants, the register the
// probe shows (with scale and bias) and what must come out where.
struct VertexCase {
    const char* what;
    uint32_t id;
    // Must be four times the number of words that vertex writes; the test stops if it is not.
    uint32_t stride;
    std::function<void(std::vector<float>* vertex, float x, float y)> vertex;  // one vertex as 32-bit words
    // Register number and value. A case lists what its program needs; the other registers were set
    // to zero after the case before.
    std::vector<std::pair<uint32_t, std::array<float, 4>>> constants;
    float probe[3][4];        // pc[0] (register, alpha), pc[1] scale, pc[2] bias
    float x0, y0, x1, y1;     // the quad in clip space (before the program moves it)
    int px0, py0, px1, py1;   // where it must land, in pixels
    uint32_t expected;
};

// Carries a packed colour or four bytes through a vector of floats with the bits unchanged. A
// plain conversion would store the number instead.
float Bits(uint32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

std::vector<VertexCase> VertexCases() {
    // Doubling 0x80 gives 1.004, which is limited to white, while an undoubled colour stays grey.
    // So the expected colour shows whether a program doubles.
    const uint32_t grey = Argb(0x80, 0x80, 0x80, 0x80);
    const std::array<float, 4> none{0, 0, 0, 0};
    // Clip space = object space: c1-c4 the identity's rows.
    const std::vector<std::pair<uint32_t, std::array<float, 4>>> identity = {
        {1, {1, 0, 0, 0}}, {2, {0, 1, 0, 0}}, {3, {0, 0, 1, 0}}, {4, {0, 0, 0, 1}}};
    auto with = [&](std::vector<std::pair<uint32_t, std::array<float, 4>>> more) {
        auto all = identity;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Light 0 straight on (0, 0, 1), light 1 edge-on, light 2 from behind; ambient 0.1.
    const auto lights = std::vector<std::pair<uint32_t, std::array<float, 4>>>{
        {9, {0, 0, 1, 1}}, {10, {1, 0, 0, 1}}, {11, {0, 0, -1, 1}}, {12, {0.5f, 0.25f, 0, 1}},
        {13, {1, 1, 1, 1}}, {14, {1, 1, 1, 1}},  {15, {0.1f, 0.1f, 0.1f, 1}}};
    // 2 x 0.502 x (0.1 + (0.5, 0.25, 0)): (0.602, 0.351, 0.100)
    const uint32_t lit = Argb(0xFF, 0x9A, 0x5A, 0x1A);
    auto l24 = [grey](std::vector<float>* v, float x, float y) { *v = {x, y, 0.25f, Bits(grey), 0.4f, 0.6f}; };
    // Nine words: position, the normal (0, 0, 1) facing light 0, colour and one texture set. The
    // shorter layout above has no normal and makes six words.
    auto l36 = [grey](std::vector<float>* v, float x, float y) {
        *v = {x, y, 0.25f, 0, 0, 1, Bits(grey), 0.4f, 0.6f};
    };
    std::vector<VertexCase> cases;
    // Clip space to pixels: x goes to (x + 1) x 320 and y to (1 - y) x 240, so -0.5 to 0.5 covers
    // 160 to 480 across and 120 to 360 down.
    cases.push_back({"Simple: position and doubled colour", VS_SIMPLE, 24, l24, identity, {{0, 0}, {1, 1, 1, 1}, {}},
                     -0.5f, -0.5f, 0.5f, 0.5f, 160, 120, 480, 360, Argb(0xFF, 0xFF, 0xFF, 0xFF)});
    // Register 2 of the probe is set 0. The (0.4, 0.6) of the vertex show as 0x66 and 0x99, and
    // the third component, which the vertex does not have, is zero.
    cases.push_back({"Simple: set 0", VS_SIMPLE, 24, l24, identity, {{2, 0}, {1, 1, 1, 1}, {}}, -0.5f, -0.5f, 0.5f,
                     0.5f, 160, 120, 480, 360, Argb(0xFF, 0x66, 0x99, 0x00)});
    // The same grey as in the first case, but here it must come out as 0x80, not doubled.
    cases.push_back({"ScreenSpace: colour unchanged", VS_SCREEN_SPACE, 24, l24, identity, {{0, 0}, {1, 1, 1, 1}, {}},
                     -1, -1, 1, 1, 0, 0, 640, 480, grey | 0xFF000000u});
    // Against the normal, light 0 counts in full, light 1 is at right angles, and light 2 comes
    // from behind and must be held at zero. Lights 1 and 2 are white, so either one leaking in
    // would be plain to see.
    cases.push_back({"Lit: ambient and three lights", VS_LIT_SIMPLE, 36, l36, with(lights), {{0, 0}, {1, 1, 1, 1}, {}},
                     -1, -1, 1, 1, 0, 0, 640, 480, lit});
    // Set 0 is zero in this vertex, so a program that passed it on in place of set 1 would show
    // black.
    cases.push_back({"Detail: set 1 passed", VS_DETAIL, 32,
                     [grey](std::vector<float>* v, float x, float y) { *v = {x, y, 0.25f, Bits(grey), 0, 0, 0.2f, 0.8f}; },
                     identity, {{3, 0}, {1, 1, 1, 1}, {}}, -1, -1, 1, 1, 0, 0, 640, 480,
                     Argb(0xFF, 0x33, 0xCC, 0x00)});
    // Sets 0 and 1 are zero, so the colour can only come from set 2: 0.7 gives 0xB3 and 0.1 gives
    // 0x1A.
    cases.push_back({"Simple_Detail_Simple: set 2 passed", VS_SIMPLE_DETAIL_SIMPLE, 40,
                     [grey](std::vector<float>* v, float x, float y) {
                         *v = {x, y, 0.25f, Bits(grey), 0, 0, 0, 0, 0.7f, 0.1f};
                     },
                     identity, {{4, 0}, {1, 1, 1, 1}, {}}, -1, -1, 1, 1, 0, 0, 640, 480,
                     Argb(0xFF, 0xB3, 0x1A, 0x00)});
    // The last two constants of a row are both added as offsets: u is 0.4 x 0.5 + 0.25 = 0.45 and
    // v is 0.6 x 0.5 + 0.1 = 0.4. One offset sits in the third place and one in the fourth, so
    // both places are covered.
    cases.push_back({"UVAnim: set 0 through c24-c25", VS_SIMPLE_UV_ANIM, 24, l24,
                     with({{24, {0.5f, 0, 0.25f, 0}}, {25, {0, 0.5f, 0, 0.1f}}}), {{2, 0}, {1, 1, 1, 1}, {}}, -1, -1, 1,
                     1, 0, 0, 640, 480, Argb(0xFF, 0x73, 0x66, 0x00)});
    // The three targets are (1, 0, 0), (0, 5, 0) and (0, 0, 5). Weight 0.5 on the first moves x
    // from -0.9..-0.5 to -0.4..0, which is pixels 192 to 320. The others have weight zero, and
    // their 5 would throw the quad out of place if a weight were misread.
    cases.push_back({"Morph: half of target 1 moves the quad right", VS_SIMPLE_MORPH, 60,
                     [grey](std::vector<float>* v, float x, float y) {
                         *v = {x, y, 0.25f, Bits(grey), 0, 0, 1.0f, 0, 0, 0, 5.0f, 0, 0, 0, 5.0f};
                     },
                     with({{26, {0.5f, 0, 0, 0}}}), {{0, 0}, {1, 1, 1, 1}, {}}, -0.9f, -0.5f, -0.5f, 0.5f, 192, 120, 320,
                     360, Argb(0xFF, 0xFF, 0xFF, 0xFF)});
    // Set 1 depends on x, so the quad is only 0.02 wide and x stays near 0. The probe adds 0.5
    // because the first coordinate is -0.1, which would otherwise be cut to black and hide its
    // value.
    cases.push_back({"WorldMap: set 1 from c27-c30", VS_LIT_WORLD_MAP, 36, l36,
                     with({{9, {0, 0, 1, 1}}, {15, {0.5f, 0.5f, 0.5f, 1}}, {27, {1, 0, 0, 0}}, {28, {0.2f, 0, 0.1f, 0}},
                           {29, {0, 0, 1, 0}}, {30, {0.5f, 0, 2, 0}}}),
                     {{3, 0}, {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 0}}, -0.01f, -0.5f, 0.01f, 0.5f, 318, 124, 322, 356,
                     // ((0 - 0.2) x 0.5, (0.25 - 0.1) x 2) + 0.5
                     Argb(0xFF, 0x66, 0xCC, 0x80)});
    // The eye in c8 is far back on the z axis and the quad tiny, so the ray is almost exactly (0,
    // 0, 1) at each vertex. Scale and bias of 0.5 map -1..1 to 0..1: the reflection (0, 0, -1)
    // shows as (0.5, 0.5, 0).
    cases.push_back({"Cubic: reflection in set 1 and the Fresnel alpha", VS_CUBIC, 36,
                     [grey](std::vector<float>* v, float x, float y) { *v = {x, y, 0, 0, 0, -1, Bits(grey), 0, 0}; },
                     with({{5, {1, 0, 0, 0}}, {6, {0, 1, 0, 0}}, {7, {0, 0, 1, 0}}, {8, {0, 0, -100, 1}},
                           {16, {1, 0.25f, 0, 0}}, {31, none}}),
                     {{3, 0}, {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}}, -0.01f, -0.01f, 0.01f, 0.01f, 319, 239,
                     321, 241,
                     // seen head-on: the ray (0, 0, 1) reflects to (0, 0, -1)
                     Argb(0xFF, 0x80, 0x80, 0x00)});
    // The probe shows the alpha of the specular colour as grey, and 0.25 gives 0x40.
    cases.push_back({"Cubic: Fresnel alpha head-on is c16.y", VS_CUBIC, 36,
                     [grey](std::vector<float>* v, float x, float y) { *v = {x, y, 0, 0, 0, -1, Bits(grey), 0, 0}; },
                     with({{5, {1, 0, 0, 0}}, {6, {0, 1, 0, 0}}, {7, {0, 0, 1, 0}}, {8, {0, 0, -100, 1}},
                           {16, {1, 0.25f, 0, 0}}, {31, none}}),
                     {{1, 1}, {1, 1, 1, 1}, {}}, -0.01f, -0.01f, 0.01f, 0.01f, 319, 239, 321, 241,
                     Argb(0xFF, 0x40, 0x40, 0x40)});
    // Bytes (0, 3, 6, 9) and weights (1, 0, 0, 0): bone 0 alone, which moves x by 0.5;
    // bones 1-3 would move the quad elsewhere.
    auto skinned = [grey](std::vector<float>* v, float x, float y) {
        *v = {x, y, 0.25f, 0, 0, 1, Bits(grey), 0, 0, 1, 0, 0, 0, Bits(0x09060300u)};
    };
    // Every bone takes three registers from c32 on, so a vertex byte is already a register offset:
    // 3 stands for c35, the first row of bone 1. The fourth column is the movement, 0.5 in x for
    // bone 0.
    auto bones = std::vector<std::pair<uint32_t, std::array<float, 4>>>{
        {32, {1, 0, 0, 0.5f}}, {33, {0, 1, 0, 0}}, {34, {0, 0, 1, 0}},   // bone 0
        {35, {1, 0, 0, 0}}, {36, {0, 1, 0, -0.9f}}, {37, {0, 0, 1, 0}},  // bone 1
        {38, {1, 0, 0, 0}}, {39, {0, 1, 0, 0.9f}}, {40, {0, 0, 1, 0}},   // bone 2
        {41, {1, 0, 0, -0.9f}}, {42, {0, 1, 0, 0}}, {43, {0, 0, 1, 0}}}; // bone 3
    auto skinnedConstants = with(lights);
    skinnedConstants.insert(skinnedConstants.end(), bones.begin(), bones.end());
    // The quad lands where the morph case puts it, as both move x by 0.5. The colour must equal
    // that of the lit case, because the lights are the same and bone 0 does not turn the normal.
    cases.push_back({"Skinned: bytes (0, 3, 6, 9), weights (1, 0, 0, 0)", VS_SKINNED, 56, skinned, skinnedConstants,
                     {{0, 0}, {1, 1, 1, 1}, {}}, -0.9f, -0.5f, -0.5f, 0.5f, 192, 120, 320, 360, lit});
    // The depth is z 0.25 through c21, times 2 from c22, which makes 0.5. Then 0.5 + 0.25 x 0.5 =
    // 0.625 scales c23 to (0.5, 0.25, 0.625).
    cases.push_back({"TexProjection: colour by depth and projected sets", VS_TEX_PROJECTION_SIMPLE, 24, l24,
                     with({{17, {1, 0, 0, 0.5f}}, {18, {0, 1, 0, 0.25f}}, {19, {0, 0, 0, 0}}, {20, {0, 0, 0, 1}},
                           {21, {0, 0, 1, 0}}, {22, {0.5f, 0.25f, 0, 2}}, {23, {0.8f, 0.4f, 1, 1}}}),
                     {{0, 0}, {1, 1, 1, 1}, {}}, -1, -1, 1, 1, 0, 0, 640, 480,
                     // (0.5 + 0.25 x 0.5) x c23
                     Argb(0xFF, 0x80, 0x40, 0x9F)});
    // Reads the 0.5 that the colour of the case above is built on straight from set 2.
    cases.push_back({"TexProjection: depth in set 2", VS_TEX_PROJECTION_SIMPLE, 24, l24,
                     with({{21, {0, 0, 1, 0}}, {22, {0.5f, 0.25f, 0, 2}}, {23, {1, 1, 1, 1}}}),
                     {{4, 0}, {1, 1, 1, 1}, {}}, -1, -1, 1, 1, 0, 0, 640, 480, Argb(0xFF, 0x80, 0x80, 0x80)});
    return cases;
}

TEST_F(ShaderRenderTest, EachVertexProgramKindComputesItsOutputs) {
    for (const VertexCase& c : VertexCases()) {
        SCOPED_TRACE(c.what);
        BeginProbeFrame(0xFF000000u);
        // Constants go in one register at a time, since a case may list scattered ones.
        for (const auto& [reg, value] : c.constants) device->SetVertexShaderConstantF(reg, value.data(), 1);
        const VertexShaderEntry& row = VertexShaderTable[c.id];
        device->SetVertexShader(row.shader->shader());
        device->SetVertexDeclaration(row.declaration);
        UseProbe();
        device->SetPixelShaderConstantF(0, &c.probe[0][0], 3);
        std::vector<uint8_t> bytes;
        // In clip space y points up, so y1 is the top edge. The order is that of a strip from the
        // top left, as in Quad.
        const float corners[4][2] = {{c.x0, c.y1}, {c.x1, c.y1}, {c.x0, c.y0}, {c.x1, c.y0}};
        for (const auto& p : corners) {
            std::vector<float> v;
            c.vertex(&v, p[0], p[1]);
            // Stops a case whose vertex words do not fill its stride before the draw reads beyond
            // them or out of step.
            ASSERT_EQ(v.size() * 4, c.stride);
            const uint8_t* b = reinterpret_cast<const uint8_t*>(v.data());
            bytes.insert(bytes.end(), b, b + c.stride);
        }
        void* data = nullptr;
        vertices->Lock(0, UINT(bytes.size()), &data, 0);
        std::memcpy(data, bytes.data(), bytes.size());
        vertices->Unlock();
        device->SetStreamSource(0, vertices, 0, c.stride);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        // Clears c0 to c95, so that no case passes on the constants of an earlier one. The highest
        // register used here is c43.
        for (int r = 0; r < 96; ++r) device->SetVertexShaderConstantF(r, std::array<float, 4>{}.data(), 1);
        TestImage image = EndProbeFrame();
        // Quads more than 8 pixels wide are checked 3 pixels inside their edges. The tiny ones
        // have no room for that, and their expected areas already lie inside the drawn quad.
        int inset = (c.px1 - c.px0) > 8 ? 3 : 0;
        EXPECT_TRUE(RegionIs(image, c.px0 + inset, c.py0 + inset, c.px1 - inset, c.py1 - inset, c.expected, 3));
        // The colour check alone would accept a quad that is too wide, so the area beside it must
        // be untouched black. A quad that reaches the screen's side has nothing there to check.
        if (c.px0 > 8) {
            EXPECT_TRUE(RegionIs(image, 0, 0, c.px0 - 4, 480, 0xFF000000u, 0));
        }
        if (c.px1 < 632) {
            EXPECT_TRUE(RegionIs(image, c.px1 + 4, 0, 640, 480, 0xFF000000u, 0));
        }
    }
}

// The rebuild routines read the game tree's copies of the sources: the same programs,
// made again; a missing source leaves its row without a shader.
TEST_F(ShaderRenderTest, RebuildsFromTheSourceFilesOfTheGameTree) {
    namespace fs = std::filesystem;
    TempDir dir;
    fs::path shaders = fs::path(dir.path()) / "Shared/Tech/InGame/PC/pcrenderer/shaders";
    // The rebuild routines are given no path, so the test builds a small game tree and makes
    // pc/bin the current directory while they run.
    fs::create_directories(fs::path(dir.path()) / "pc/bin");
    fs::create_directories(shaders);
    fs::copy(GV_SHADER_SOURCES, shaders, fs::copy_options::recursive);
    // One source is taken away on purpose, so that a single row fails while the others are made
    // again.
    fs::remove(shaders / "pixelshaders/Mask.psa");
    // The current directory belongs to the whole process, so it is put back straight after the
    // rebuild, before any check of the results.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir((fs::path(dir.path()) / "pc/bin").c_str()), 0);
    LogCapture log;
    renderer->rebuildVertexShaders();
    renderer->rebuildPixelShaders();
    ASSERT_EQ(chdir(previous), 0);
    for (const VertexShaderEntry& row : VertexShaderTable) EXPECT_NE(row.shader->shader(), nullptr) << row.sourceName;
    EXPECT_TRUE(log.contains("ERROR: Failed to compile pixel shader Mask.psa\n")) << log.text();
    // The failed row must not keep its old program, which would hide the failure.
    EXPECT_EQ(PixelShaderTable[PS_MASK].shader->shader(), nullptr);
    // A rebuilt program draws as the built-in one did.
    BeginProbeFrame(0xFF000000u);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(PixelShaderTable[PS_FILTER_NEGATIVE].shader->shader());
    device->SetTexture(0, Texture(kT0));
    // The texture is one colour, so coordinates of zero pick it as well as any others.
    const float tex[4][4] = {};
    Quad(0, 0, 640, 480, 0xFFFFFFFFu, 0, tex);
    device->SetTexture(0, nullptr);
    TestImage image = EndProbeFrame();
    // Each channel is 255 less that of kT0: 0xA0, 0x60 and 0x20 give 0x5F, 0x9F and 0xDF.
    EXPECT_TRUE(RegionIs(image, 0, 0, 640, 480, Argb(0xFF, 0x5F, 0x9F, 0xDF), 1));
}

}  // namespace

} // namespace shader_render_test
