#pragma once
// MenuQuad: a plain element drawn as a button-style box, a left cap of the edge material,
// a stretched middle and the cap mirrored at the right; narrower than two caps it is two
// mirrored halves of the edge material, and without both materials a black box.
// GSMenuGraphics::DrawClippedQuad draws one textured quad cut to a rectangle.

#include "Shared/Tech/InGame/Pc/pcrenderer/Rect.h"
#include "states/gui/GUIElement.h"

#include <cstdint>

class PCMaterial;

class MenuQuad : public GUIElement {
public:
    MenuQuad() = default;
    void Draw() override;
    // The edge material's texture addressing becomes clamped (its caps do not repeat).
    void SetMaterials(PCMaterial* edge, PCMaterial* middle);
    PCMaterial* GetEdgeMaterial() const { return edgeMaterial; }
    PCMaterial* GetMiddleMaterial() const { return middleMaterial; }

private:
    PCMaterial* edgeMaterial = nullptr;
    PCMaterial* middleMaterial = nullptr;
};

namespace GSMenuGraphics {
// The quad from (x, y) to (x + w - 1, y + h - 1) with the whole texture, clipped against
// the rectangle as a menu button clips (at most one side per axis, the texture range cut
// with it); nothing when it lies outside. Drawn with its right edge a pixel left of the
// clipped right.
void DrawClippedQuad(PCMaterial* material, int32_t x, int32_t y, uint32_t depth, int32_t w, int32_t h,
                     uint32_t colour, const Rect& clip);
} // namespace GSMenuGraphics
