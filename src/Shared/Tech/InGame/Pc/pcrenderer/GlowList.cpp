/*
 * Turns decoded glow records into owned arrays of groups and lights, and draws each light as one
 * textured quad. Building leaves materials null, and drawing skips a group until one is bound. For
 * each frame, the eye is taken into object space to work out distance and facing per light, while
 * the quad corners are built in world space. Beams stretch along the light's direction; other
 * types face the camera, fade and resize with the angle, and may also feed a light-trail manager.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/GlowList.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/StreamerSystem.h"
#include "core/Maths.h"
#include "scene/PCMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t kBillboardType = 1;

// Row-vector product with the translation in row 3, so p is treated as a point and not as a
// direction. out must not alias p, because p is read again for each component.
void GlowTransform(const float p[3], const D3DMATRIX& m, float out[3]) {
    for (int j = 0; j < 3; ++j) out[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
}

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A zero vector stays zero instead of dividing by zero. A light exactly at the eye therefore gets
// a cosine of 0 and takes the side values.
void Normalise(float v[3]) {
    const float length = std::sqrt(Dot(v, v));
    if (length != 0.0f) {
        for (int i = 0; i < 3; ++i) v[i] /= length;
    }
}

void Cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// Gives the blend weight from side (0) to facing (1). A cosine of -0.6 gives 0.6 when double-sided
// and 0 otherwise.
float Facing(const GlowParams& g, float c) { return g.doubleSided ? std::fabs(c) : std::max(c, 0.0f); }

// Six vertices of the quad K0-K3 (K0, K1, K2, K0, K2, K3).
void AddGlowQuad(GameRendererImpl* r, const float k[4][3], uint32_t colour) {
    // Corners run around the quad's edge, so both callers must fill k in that order: K0 and K1
    // share U = 0, K0 and K3 share V = 0.
    static const float kGlowUV[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    static const int kGlowOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int i : kGlowOrder) r->addWorldVertex({k[i][0], k[i][1], k[i][2], colour, kGlowUV[i][0], kGlowUV[i][1], 0.0f, 0.0f});
}

}  // namespace

// Blends linearly from side to facing size: widths 1 and 2 at weight 0.5 give 1.5. Negative
// results clamp to 0, which would otherwise flip the quad.
void GlowParams::sizeAt(const GlowParams& g, float c, float* width, float* height) {
    const float t = Facing(g, c);
    *width = std::max(0.0f, (g.facingWidth - g.sideWidth) * t + g.sideWidth);
    *height = std::max(0.0f, (g.facingHeight - g.sideHeight) * t + g.sideHeight);
}

// Returns null only when the list itself can't be allocated. If a later allocation fails, the list
// comes back with fewer or empty groups, still valid to draw and release.
GlowList* GlowList::FromRecord(const GlowListRecord& record) {
    GlowList* list = new (std::nothrow) GlowList();
    if (!list) return nullptr;
    list->id = record.id;
    list->secondWord = record.secondWord;
    if (record.groups.empty()) return list;
    // The trailing parentheses zero every group, so material and lights start null and a group
    // skipped below keeps a light count of 0.
    list->groups = new (std::nothrow) GlowGroup[record.groups.size()]();
    if (!list->groups) return list;
    list->groupCount = uint32_t(record.groups.size());
    for (size_t g = 0; g < record.groups.size(); ++g) {
        const GlowGroupRecord& in = record.groups[g];
        GlowGroup& out = list->groups[g];
        out.materialWord = in.materialWord;
        out.secondWord = in.secondWord;
        if (in.lights.empty()) continue;
        out.lights = new (std::nothrow) GlowLight[in.lights.size()];
        if (!out.lights) continue;
        out.lightCount = uint32_t(in.lights.size());
        for (size_t l = 0; l < in.lights.size(); ++l) {
            const GlowLightRecord& s = in.lights[l];
            GlowLight& d = out.lights[l];
            std::memcpy(d.position, s.position, sizeof d.position);
            std::memcpy(d.direction, s.direction, sizeof d.direction);
            d.width = s.width;
            d.height = s.height;
            d.colour = s.colour;
        }
    }
    return list;
}

// Resets the pointer and count, so the destructor can run after an explicit call without freeing
// twice.
void GlowList::release() {
    for (uint32_t g = 0; g < groupCount && groups; ++g) delete[] groups[g].lights;
    delete[] groups;
    groups = nullptr;
    groupCount = 0;
}

void GlowList::draw(uint32_t batchClass, uint32_t key) {
    GameRendererImpl* r = GameRendererImpl::getInstance();
    const D3DMATRIX w = r->worldMatrix();
    D3DMATRIX identity{};
    // Corners are already multiplied by the saved world matrix w, so the renderer's own must be
    // identity or they would be transformed twice.
    identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = identity.m[3][3] = 1.0f;
    r->setFullDepthRange();
    r->setWorldMatrix(identity);

    // The inverted view matrix holds the camera's right axis in row 0, up in row 1 and position in
    // row 3.
    D3DMATRIX camera = r->viewMatrix();
    Matrix4Invert(&camera.m[0][0]);
    const float cameraPosition[3] = {camera.m[3][0], camera.m[3][1], camera.m[3][2]};
    const float right[3] = {camera.m[0][0], camera.m[0][1], camera.m[0][2]};
    const float up[3] = {camera.m[1][0], camera.m[1][1], camera.m[1][2]};
    // Moving the eye into object space once lets stored positions and directions be used
    // untransformed; distances below are thus in object units.
    D3DMATRIX inverseWorld = w;
    Matrix4Invert(&inverseWorld.m[0][0]);
    float eye[3];
    GlowTransform(cameraPosition, inverseWorld, eye);
    const float lodScale = GrGetLodScale();
    const bool trailsOn = r->getLightTrailOption() != 0;

    for (uint32_t g = 0; g < groupCount; ++g) {
        const GlowGroup& group = groups[g];
        PCMaterial* material = group.material;
        if (!material || !material->IsShown() || !(material->record->flags & PCMaterial::FLAG_ENABLED) || !material->record->glowParams) continue;
        const GlowParams& params = *material->record->glowParams;
        const uint32_t type = material->record->glow & 7;
        r->setMaterial(material);
        uint32_t slot = 0;
        // Slot 0 means no trail and slot n picks manager n - 1: a key of 0x30000000 gives slot 3,
        // manager 2.
        if ((material->record->glow & 0x80) && g_StreamerSystem.ManagerCount() > 0) slot = (key >> 28) & 0xF;
        r->beginPrimitive3D(D3DPT_TRIANGLELIST, batchClass);
        for (uint32_t l = 0; l < group.lightCount; ++l) {
            const GlowLight& light = group.lights[l];
            if (type == 0) continue;
            float v[3] = {light.position[0] - eye[0], light.position[1] - eye[1], light.position[2] - eye[2]};
            const float d = std::sqrt(Dot(v, v));
            Normalise(v);
            float k[4][3];
            uint32_t colour = light.colour;
            if (IsBeam(type)) {
                float side[3];
                // The width axis is perpendicular to both the view ray and the beam, turning the
                // flat quad towards the eye. Looking straight along the beam gives a zero axis and
                // a quad with no area.
                Cross(v, light.direction, side);
                Normalise(side);
                float objectSpace[4][3];
                for (int i = 0; i < 3; ++i) {
                    const float h = side[i] * light.width * 0.5f, length = light.direction[i] * light.height;
                    objectSpace[0][i] = light.position[i] + h + length;
                    objectSpace[1][i] = light.position[i] + h;
                    objectSpace[2][i] = light.position[i] - h;
                    objectSpace[3][i] = light.position[i] - h + length;
                }
                for (int c = 0; c < 4; ++c) GlowTransform(objectSpace[c], w, k[c]);
            } else {
                // Beams never reach this cutoff or the fade below; they keep the light's stored
                // colour.
                if (d > params.maximumDistance) continue;
                float p[3];
                GlowTransform(light.position, w, p);
                // Past distanceScale times the LOD scale the quad grows with distance, which holds
                // its apparent size roughly steady: a product of 50 at distance 100 doubles it.
                const float scale = std::max(1.0f, d / (params.distanceScale * lodScale));
                const float c = Dot(v, light.direction);
                const float t = Facing(params, c);
                const float intensity = std::max(0.0f, (params.facingIntensity - params.sideIntensity) * t +
                                                           params.sideIntensity);
                const float alphaValue = float(light.colour >> 24) * intensity;
                // Clamped before use because intensity may exceed 1 and alpha must fit 8 bits.
                // Stored alpha 255 at intensity 0.5 gives 127.
                const uint32_t alpha = alphaValue >= 255.0f ? 255u : uint32_t(alphaValue);
                if (alpha <= 8) continue;
                if (trailsOn && slot != 0 && int32_t(slot) <= g_StreamerSystem.ManagerCount()) {
                    const float toLight[3] = {p[0] - cameraPosition[0], p[1] - cameraPosition[1],
                                              p[2] - cameraPosition[2]};
                    int32_t screen[3];
                    if (!(Dot(toLight, v) <= 0.0f && type == kBillboardType) && GrProjectToScreen(p, screen)) {
                        // The key fills the high bits and the light's address the low 16, so the
                        // id stays the same between frames while the list and key do.
                        const uint32_t id = uint32_t(uintptr_t(&light) & 0xFFFF) | key;
                        const int32_t half = int32_t(alpha / 2);
                        // Trail colour is scaled by half the alpha: red 255 with alpha 127 gives
                        // 255 * 63 >> 8 = 62.
                        const int32_t red = int32_t(((light.colour >> 16) & 0xFF) * uint32_t(half)) >> 8;
                        const int32_t green = int32_t(((light.colour >> 8) & 0xFF) * uint32_t(half)) >> 8;
                        const int32_t blue = int32_t((light.colour & 0xFF) * uint32_t(half)) >> 8;
                        g_StreamerSystem.Manager(int32_t(slot) - 1)
                            ->AddLight(id, screen, d, light.width, red, green, blue, 0);
                    }
                }
                float width, height;
                GlowParams::sizeAt(params, c, &width, &height);
                width *= light.width * scale;
                height *= light.height * scale;
                const float angle = (params.facingAngle - params.sideAngle) * t + params.sideAngle;
                // The quad turns by the angle about the viewing direction, around P.
                const float cs = std::cos(angle), sn = std::sin(angle);
                float rx[3], uy[3];
                for (int i = 0; i < 3; ++i) {
                    rx[i] = (right[i] * cs + up[i] * sn) * width * 0.5f;
                    uy[i] = (up[i] * cs - right[i] * sn) * height * 0.5f;
                }
                for (int i = 0; i < 3; ++i) {
                    k[0][i] = p[i] + rx[i] + uy[i];
                    k[1][i] = p[i] + rx[i] - uy[i];
                    k[2][i] = p[i] - rx[i] - uy[i];
                    k[3][i] = p[i] - rx[i] + uy[i];
                }
                colour = (light.colour & 0x00FFFFFFu) | alpha << 24;
            }
            AddGlowQuad(r, k, colour);
        }
        r->endPrimitive3D();
    }
    // Pairs with setFullDepthRange at the top, so later drawing doesn't inherit the full range.
    r->setSceneDepthRange();
}
