// Recolouring the paletted pictures of a material's first layer (the paint of vehicles
// and other recolourable objects): palette t of each picture is computed from the
// picture's last palette, the untouched reference, in integer arithmetic, and the
// texture of palette t is rebuilt from it.

#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "core/DebugPrint.h"
#include "scene/Material.h"
#include "scene/PCMaterial.h"

namespace {

int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// One channel under a colour setting: multiplier m (adjustment + 255), brightness b
// and contrast k (percent x 255 / 100). Contrast within about 3 percent of 100 is
// left out.
int32_t Channel(int32_t s, int32_t m, int32_t b, int32_t k) {
    if (k >= 248 && k <= 264) return Clamp255((((s * m) >> 8) * b) >> 8);
    return Clamp255((((((((s - 128) * k) >> 8) + 128) * m) >> 8) * b) >> 8);
}

}  // namespace

// The reference palette (the last) is never written: a palette at or past it is
// refused, so that recolouring can be repeated with new parameters.
void PCMaterial::Recolour(const int32_t* p, int32_t t) {
    const MaterialElement* layer = FirstLayer();
    if (!layer || !p || !layer->GetImage()) return;
    const int32_t e0 = layer->GetPaintIndex(0), e1 = layer->GetPaintIndex(1), e2 = layer->GetPaintIndex(2);
    const int32_t g = layer->GetShade();
    const uint32_t frames = layer->GetFrameCount() > 0 ? layer->GetFrameCount() : 1;
    const int32_t M[3] = {p[0] + 255, p[1] + 255, p[2] + 255};
    const int32_t bA = p[3] * 255 / 100, kA = p[4] * 255 / 100;
    const int32_t N[3] = {p[5] + 255, p[6] + 255, p[7] + 255};
    const int32_t bB = p[8] * 255 / 100, kB = p[9] * 255 / 100;
    const int32_t q = (((g - 128) * kA) >> 8) + 128;
    int32_t G[3];
    for (int c = 0; c < 3; ++c) G[c] = Clamp255((((M[c] * q) >> 8) * bA) >> 8);
    for (uint32_t f = 0; f < frames; ++f) {
        Sprite2D* image = layer->GetKind() == MaterialElement::KIND_PALETTE_FLIPBOOK
                              ? layer->GetFrameClamped(int32_t(f))
                              : layer->GetImage();
        Material* m = image ? image->GetMaterial() : nullptr;
        if (!m || m->GetPaletteCount() < 2 || t < 0 || uint32_t(t) >= m->GetPaletteCount() - 1 || e0 < 0) {
            continue;
        }
        const uint8_t* S = m->GetPalette(m->GetPaletteCount() - 1)->entries;
        uint8_t* D = m->EditPalette(uint32_t(t));
        if (!D) continue;
        for (int32_t i = 0; i <= e0 && i < 256; ++i) {
            for (int c = 0; c < 3; ++c) D[4 * i + c] = uint8_t(Channel(S[4 * i + c], M[c], bA, kA));
            D[4 * i + 3] = S[4 * i + 3];
        }
        for (int32_t i = e0 + 1; i <= e2 && i < 256; ++i) {
            const int32_t a = S[4 * i + 3];
            for (int c = 0; c < 3; ++c) {
                const int32_t base = i <= e1 ? Channel(S[4 * i + c], N[c], bB, kB) : S[4 * i + c];
                D[4 * i + c] = uint8_t((a * base + (255 - a) * G[c]) >> 8);
            }
            D[4 * i + 3] = 255;
        }
        m->SelectPaletteAndRefill(uint32_t(t));
    }
}

// Palette t below the reference palette takes at most 256 caller colours.
void PCMaterial::SetPaletteColours(const uint8_t* colours, int32_t count, int32_t t) {
    const MaterialElement* layer = FirstLayer();
    Sprite2D* image = layer ? layer->GetImage() : nullptr;
    Material* m = image ? image->GetMaterial() : nullptr;
    if (!m || !colours || layer->GetPaintIndex(0) < 0) return;
    if (t < 0 || uint32_t(t) + 1 >= m->GetPaletteCount()) {
        DebugPrint("WARNING: material %s: palette %d cannot take colours (%u palettes, the last is the reference)\n",
                   name, int(t), m->GetPaletteCount());
        return;
    }
    if (count > 256) count = 256;
    uint8_t* D = m->EditPalette(uint32_t(t));
    if (!D) return;
    for (int32_t k = 0; k < count; ++k) {
        D[4 * k + 0] = colours[4 * k + 2];
        D[4 * k + 1] = colours[4 * k + 1];
        D[4 * k + 2] = colours[4 * k + 0];
        D[4 * k + 3] = colours[4 * k + 3];
    }
    m->SelectPaletteAndRefill(uint32_t(t));
}
