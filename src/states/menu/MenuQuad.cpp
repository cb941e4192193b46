// The button-style box element and the clipped textured quad.

#include "states/menu/MenuQuad.h"

#include "scene/PCMaterial.h"
#include "states/menu/MenuButton.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"

// Draws button-style boxes and clipped quads for menus, each textured piece going through
// DrawMenuQuad. Draw picks between three pieces, two halves and a plain fill from the materials
// set here and the current width. DrawClippedQuad keeps no state and leaves the cutting to
// ClipQuadToRect.
void MenuQuad::SetMaterials(PCMaterial* edge, PCMaterial* middle) {
    edgeMaterial = edge;
    middleMaterial = middle;
    if (edgeMaterial) edgeMaterial->SetWrap(false);
}

void MenuQuad::Draw() {
    const Rect r = GetClientRect();
    // Rounded to the nearest step for an opacity from 0 to 1: 0.5 gives 128.
    const uint32_t alpha = uint32_t(int32_t(opacity * 255.0f + 0.5f)) & 0xFFu;
    const uint32_t colour = alpha << 24 | 0x00FFFFFFu;
    const uint32_t d = depth;
    // Swapping the u coordinates mirrors the texture, so one edge material serves both ends.
    auto part = [&](PCMaterial* material, int32_t x, int32_t w, bool mirrored) {
        const float left = float(x), right = float(x + w), top = float(r.y), bottom = float(r.y + r.h);
        DrawMenuQuad(material, left, top, right, bottom, mirrored ? 1.0f : 0.0f, 0.0f, mirrored ? 0.0f : 1.0f, 1.0f,
                     d, colour);
    };
    if (edgeMaterial && middleMaterial) {
        const int32_t e = edgeMaterial->GetWidth();
        // With caps of 16, a box 100 wide splits into 16, 68 and 16.
        if (2 * e < r.w) {
            part(edgeMaterial, r.x, e, false);
            part(middleMaterial, r.x + e, r.w - 2 * e, false);
            part(edgeMaterial, r.x + r.w - e, e, true);
        } else {
            part(edgeMaterial, r.x, r.w / 2, false);
            // Starts a pixel early and takes up the odd remainder: at width 21 the halves cover 0
            // to 10 and 9 to 21, leaving no gap.
            part(edgeMaterial, r.x + r.w / 2 - 1, r.w - r.w / 2 + 1, true);
        }
        return;
    }
    GrDrawFilledRectR(r, int32_t(d), alpha << 24);
}

namespace GSMenuGraphics {

void DrawClippedQuad(PCMaterial* material, int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h,
                     uint32_t colour, const Rect& clip) {
    // A null material draws nothing.
    if (material == nullptr) return;
    Rect quad;
    quad.Set(x, y, w, h);
    ClippedQuad q{};
    if (ClipQuadToRect(quad, clip, &q) == MenuButton::CLIP_NONE_VISIBLE) return;
    DrawMenuQuad(material, q.left, q.top, q.right - 1.0f, q.bottom, q.uLeft, q.vTop, q.uRight, q.vBottom, depth,
                 colour);
}

} // namespace GSMenuGraphics
