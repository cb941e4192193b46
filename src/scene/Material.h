#pragma once
// A picture in Direct3D textures: the image of an archive sprite (entry type 1), each
// texture of a font and the world map's picture. A directly stored picture gets one
// texture, the next power of two up from the picture (or what the device makes of it)
// with the picture in its top-left corner and the rest transparent black. A paletted
// picture gets one A8R8G8B8 texture per palette (up to 16; the truck paint jobs choose
// among them and rewrite them), built from the palette and the index bytes; its last
// palette is the untouched reference that recolouring computes the others from.
//
// Materials are reference counted as every texture object: Create hands out one
// reference, and a release that brings the count below 1 deletes the material.

#include "Shared/Tech/InGame/Pc/pcrenderer/TextureObject.h"
#include "scene/PictureRecord.h"

#include <cstdint>

// One palette of a paletted picture: 256 entries of red, green, blue, alpha bytes.
// The entries point into the archive's data until the palette is first written; the
// written palette is then a copy of the material's own (ownsData 1).
struct MaterialPalette {
    uint32_t ownsData = 0;
    uint32_t entryCount = 256;
    uint8_t* entries = nullptr;  // entryCount x 4 bytes
};

class Material : public TextureObject {
public:
    static constexpr int kMaxTextures = 16;

    // Reads one picture at the cursor (moving it past every byte of the picture, the
    // levels a texture leaves out included) and makes its textures. Null when the
    // picture is malformed (logged; see ReadPictureRecord) or no memory is left. A
    // texture that cannot be made is recorded by the device wrapper and leaves the
    // material without one: drawing with it shows nothing.
    static Material* Create(ChunkCursor* cursor, const char* name);
    // The same from a picture already read and checked.
    static Material* Create(const PictureRecord& picture, const char* name);

    ~Material() override;

    // The texture of the current palette when there are palettes, else texture 0.
    IDirect3DBaseTexture9* GetTexture() override;
    // Adjusts the texture's size, levels and format to what the device accepts: a
    // picture of three or more levels loses its smallest one, then the device's
    // requirements apply; compressed formats whose size the device changes are held
    // as A8R8G8B8.
    void FitToDevice();
    void CheckRequirements() override { FitToDevice(); }
    // The renderer's frame selection picks the palette (nothing for a value at or
    // above the palette count).
    void SelectFrame(uint32_t frame) override { SelectPalette(frame); }
    uint32_t GetFrameCount() const override { return m_PaletteCount; }
    uint32_t GetCurrentFrame() const override { return m_PaletteCount ? m_CurrentPalette : 0; }
    // The picture's size (not the texture's: TextureWidth, TextureHeight).
    uint32_t GetWidth() const override { return m_ImageWidth; }
    uint32_t GetHeight() const override { return m_ImageHeight; }
    uint32_t TextureWidth() const { return m_Width; }
    uint32_t TextureHeight() const { return m_Height; }
    uint32_t SourceFormat() const { return m_SourceFormat; }
    uint32_t GetPaletteCount() const { return m_PaletteCount; }
    // Palette i (null past the count).
    const MaterialPalette* GetPalette(uint32_t i) const { return i < m_PaletteCount ? &m_Palettes[i] : nullptr; }
    // Entries of palette i to write into (copied out of the archive's data on the first
    // write); null past the count or without memory.
    uint8_t* EditPalette(uint32_t i);
    uint32_t GetCurrentPalette() const { return m_CurrentPalette; }
    // Current palette = i when i is below the palette count; otherwise nothing.
    void SelectPalette(uint32_t i);
    // As SelectPalette, then rebuilds texture i from palette i and the index bytes
    // (after a palette's entries changed).
    void SelectPaletteAndRefill(uint32_t i);

private:
    Material() = default;
    void LoadDirect(const PictureRecord& picture);
    void LoadPaletted(const PictureRecord& picture);
    void FillFromPalette(uint32_t i);

    IDirect3DTexture9* m_Textures[kMaxTextures] = {};
    uint32_t m_ImageWidth = 0;
    uint32_t m_ImageHeight = 0;
    uint32_t m_SourceFormat = 0;
    uint32_t m_PaletteCount = 0;
    MaterialPalette m_Palettes[kMaxTextures];
    const uint8_t* m_IndexData = nullptr;
    uint32_t m_CurrentPalette = kMaxTextures;
    uint32_t m_Reserved = 0;
};

// Name followed by the suffixes the flags choose: 1 the current language ("_ENG",
// "_FRE", "_GER", "_ITA", "_SPA"), 2 the display standard ("_PAL" on this platform),
// 4 "_PC". The text lives in one static buffer until the next call.
const char* BuildResourceName(const char* name, uint32_t flags);
