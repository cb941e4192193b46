// The render API's sky models around the camera, the sun's lens flare with its
// occlusion-driven brightness and full-screen flash, and the mouse pointer sprite.

#include "core/Maths.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/DebugPrint.h"

#include <algorithm>
#include <cmath>

namespace {

// Stays null until GrSetSkyInstanceCalls runs. GrDrawSkyModels checks it before it calls
// DrawSkyModel, which uses it unchecked.
const SkyInstanceCalls* g_SkyCalls = nullptr;
bool g_LensFlareOn = true;
// Counts the calls that found the sun in front of the camera, even when it was too far from the
// screen centre to draw a sprite.
uint32_t g_FlareFrames = 0;
Sprite2D* g_PointerSprite = nullptr;
int32_t g_PointerLast[2] = {0, 0};
// Counts draws of the pointer, not time: after 180 draws at the same place the sprite is hidden.
int32_t g_PointerCountdown = 180;


void SkyIdentity(D3DMATRIX* m) {
    *m = {};
    m->m[0][0] = m->m[1][1] = m->m[2][2] = m->m[3][3] = 1.0f;
}

// The camera-centred matrix of a sky model turned by `angle` about the vertical axis.
D3DMATRIX SkyMatrix(float angle) {
    D3DMATRIX m;
    SkyIdentity(&m);
    const float c = std::cos(angle), s = std::sin(angle);
    // Row vectors are assumed: at a quarter turn (c = 0, s = 1) the model's x axis points along -z
    // and its z axis along x.
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    const float* camera = GrGetCameraPosition();
    // Moving the model with the camera keeps the viewer at its centre, so the sky never comes
    // closer.
    m.m[3][0] = camera[0];
    m.m[3][1] = camera[1];
    m.m[3][2] = camera[2];
    return m;
}

void DrawSkyModel(T_INSTANCE* model, float angle, float alpha) {
    GameRendererImpl* r = GrRenderer();
    g_SkyCalls->setMatrix(model, SkyMatrix(angle));
    // The sky is drawn unlit; afterwards lighting goes back to what the renderer allows, not to
    // the state found here.
    GrSetLightingEnable(0);
    g_SkyCalls->setAlpha(model, alpha);
    // An elapsed time of zero, so drawing does not move the animation on.
    g_SkyCalls->advanceAnimation(model, 0.0f);
    g_SkyCalls->draw(model);
    r->setLighting(r->lightingAllowed());
}

}  // namespace

void GrSetSkyInstanceCalls(const SkyInstanceCalls* calls) { g_SkyCalls = calls; }

void GrDrawSkyModels(const SkyModelPair* models, float angle1, float angle2, float blend) {
    GameRendererImpl* r = GrRenderer();
    r->setSkyPass(1);
    r->setWorldMap(nullptr);
    const float farClip = r->farClip();
    // The far plane is changed for the sky models alone. A new distance reaches the projection
    // only through computeProjection, so that call follows both the change and the restore below,
    // which runs even when nothing was drawn.
    r->setFarClip(5000.0f);
    r->computeProjection();
    if (models && (models->first || models->second) && !g_SkyCalls) {
        DebugPrint("GrDrawSkyModels: no scene calls are installed; the sky is not drawn\n");
    } else if (models) {
        // With a second model present the first one fades out: a blend of 0.25 draws it at alpha
        // 0.75. Alone it is drawn at full alpha, whatever the blend.
        if (models->first) DrawSkyModel(models->first, angle1, models->second ? 1.0f - blend : 1.0f);
        if (models->second) {
            // The second model is drawn at full alpha on layer 0. The layer is then set to 1, not
            // to a saved value.
            r->m_Layer = 0;
            DrawSkyModel(models->second, angle2, 1.0f);
            r->m_Layer = 1;
        }
    }
    r->setSkyPass(0);
    r->setFarClip(farClip);
    r->computeProjection();
}

// ---- Lens flare ----

void GrSetLensFlareEnable(bool on) { g_LensFlareOn = on; }

uint32_t GrGetFlareFrameCount() { return g_FlareFrames; }

// Works in two stages: a glow sprite at the sun is drawn with pixel counting on, and the count
// then decides whether the other elements and the white flash appear and how strong they are.
void GrDrawLensFlare(const LensFlareElement* elements, int32_t count, int32_t depth, const float sunDirection[3]) {
    if (!g_LensFlareOn || !elements || count < 1 || !sunDirection || GrCubeFacePassActive()) return;
    GameRendererImpl* r = GrRenderer();
    const D3DMATRIX savedWorld = r->worldMatrix(), savedView = r->viewMatrix();
    const float* o = GrGetCameraOrientation();
    // The dot product of the camera's axis and the sun's direction. For unit vectors, d < -0.7
    // means that the sun lies within about 45 degrees of the view axis.
    const float d = o[2] * sunDirection[0] + o[6] * sunDirection[1] + o[10] * sunDirection[2];
    if (d < -0.7f) {
        ++g_FlareFrames;
        r->setFlareByte(1);
        const float* camera = GrGetCameraPosition();
        // The light comes along sunDirection, so the sun stands the other way, far enough out that
        // the camera's own position hardly matters.
        const float sun[3] = {camera[0] - sunDirection[0] * 1000000.0f, camera[1] - sunDirection[1] * 1000000.0f,
                              camera[2] - sunDirection[2] * 1000000.0f};
        D3DMATRIX identity;
        SkyIdentity(&identity);
        // The sun's point is already in world space, so no model matrix may be left in place when
        // it is projected.
        r->setWorldMatrix(identity);
        int32_t screen[3];
        GrProjectToScreen(sun, screen);
        const float* viewport = GrGetLastViewport();
        const float cx = viewport[0] + viewport[2] / 2.0f, cy = viewport[1] + viewport[3] / 2.0f;
        // Sizes and limits are set for a viewport 640 pixels wide; at 1280 s is 2.
        const float s = viewport[2] / 640.0f;
        const float dx = float(screen[0] - RoundToInt(cx)), dy = float(screen[1] - RoundToInt(cy));
        // Squared distances save a root. At s = 1 the limit is a radius of 400 pixels around the
        // viewport centre.
        const float dist2 = dx * dx + dy * dy, limit = s * 160000.0f;
        if (dist2 < limit) {
            const bool counted = r->cullMode() != 2 && !GrCubeFacePassActive();
            int32_t glowIndex = 0;
            while (glowIndex < count && !elements[glowIndex].sprite) ++glowIndex;
            // When no element has a sprite the index falls back to 0, and the test below then
            // skips the glow.
            if (glowIndex == count) glowIndex = 0;
            const LensFlareElement& glow = elements[glowIndex];
            if (glow.sprite) {
                const float hw = float(glow.sprite->GetWidth()) * 0.5f * glow.size * s;
                const float hh = float(glow.sprite->GetHeight()) * 0.5f * glow.size * s;
                if (counted) r->setCountNextBatch(1);
                const uint32_t alpha = uint32_t(std::min(255, RoundToInt((d + 1.0f) * float(glow.alpha))));
                const uint32_t colour =
                    alpha << 24 | uint32_t(glow.red) << 16 | uint32_t(glow.green) << 8 | uint32_t(glow.blue);
                glow.sprite->DrawSized(RoundToInt(dx * glow.position + cx - hw), RoundToInt(dy * glow.position + cy - hh),
                                       uint32_t(depth), RoundToInt(2.0f * hw), RoundToInt(2.0f * hh), colour);
            }
            // Stays 0 when the pixels are not counted, which leaves the glow as the only part
            // drawn.
            int32_t visible = 0;
            if (counted) {
                r->setCountNextBatch(0);
                visible = RoundToInt(float(r->visiblePixelCount()) * s);
            }
            const int32_t threshold = RoundToInt(s * 5000.0f);
            if (visible > threshold) {
                const float fade = 1.0f - dist2 / limit;
                visible = std::min(visible, 16384);
                // Maps the visible pixels above the threshold to a strength. At s = 1, 5000 pixels
                // give 0, 10692 give 0.5 and 16384 or more give 1.
                const float ratio = float(visible - threshold) / (s * 16384.0f - s * 5000.0f);
                // The flash needs the sun near the centre: at s = 1 it falls to 0 at 200 pixels,
                // and at 100 pixels it is 1 - 10000 / 40000 = 0.75 before the ratio is applied.
                float flash = dist2 < s * 40000.0f ? 1.0f - dist2 / (s * 40000.0f) : 0.0f;
                flash *= ratio;
                for (int32_t k = 1; k < count; ++k) {
                    const LensFlareElement& e = elements[k];
                    if (!e.sprite) continue;
                    // fade shrinks the sprite as the sun leaves the centre, while ratio sets its
                    // alpha.
                    const float hw = float(e.sprite->GetWidth()) * 0.5f * e.size * s * fade;
                    const float hh = float(e.sprite->GetHeight()) * 0.5f * e.size * s * fade;
                    const uint32_t alpha = uint32_t(std::clamp(RoundToInt(float(e.alpha) * ratio), 0, 255));
                    const uint32_t colour =
                        alpha << 24 | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | uint32_t(e.blue);
                    // position places the element on the line through the sun and the viewport
                    // centre: 1 is at the sun, 0 at the centre, and negative values are on the
                    // opposite side. Each element has a depth of its own, 65530 for k = 1 and
                    // 65527 for k = 2.
                    e.sprite->DrawSized(RoundToInt(dx * e.position - hw + cx), RoundToInt(dy * e.position - hh + cy),
                                        uint32_t(65533 - 3 * k), RoundToInt(2.0f * hw), RoundToInt(2.0f * hh), colour);
                }
                r->setBlendMode2D(0);
                // Even a full flash has an alpha of only 64 out of 255. The two triangles below
                // cover the 640 x 480 virtual screen.
                const uint32_t white = uint32_t(std::clamp(RoundToInt(flash * 64.0f), 0, 255)) << 24 | 0x00FFFFFFu;
                GrDrawTriangle(0, 0, 65535, 640, 0, 65535, 0, 480, 65535, white, white, white);
                GrDrawTriangle(640, 0, 65535, 640, 480, 65535, 0, 480, 65535, white, white, white);
            }
        }
        r->setFlareByte(0);
    }
    // Runs whether or not the sun was in view, so the caller gets back the matrices it had.
    r->setWorldMatrix(savedWorld);
    r->setViewMatrix(savedView);
}

// ---- Pointer sprite ----

void GrSetPointerSprite(Sprite2D* sprite) { g_PointerSprite = sprite; }

Sprite2D* GrGetPointerSprite() { return g_PointerSprite; }

void GrDrawPointerSprite(int32_t x, int32_t y) {
    if (!g_PointerSprite) return;
    if (x != g_PointerLast[0] || y != g_PointerLast[1]) {
        g_PointerCountdown = 180;
    } else {
        --g_PointerCountdown;
    }
    g_PointerLast[0] = x;
    g_PointerLast[1] = y;
    if (g_PointerCountdown > 0) g_PointerSprite->DrawAt(x, y, 65535);
}
