#pragma once
// A picture in a Direct3D texture: the image of an archive sprite (entry type 1), each
// texture of a font and the world map's picture. The texture is the next power of two
// up from the picture (or what the device makes of it); the picture sits in its
// top-left corner and the rest is transparent black.
//
// Materials are reference counted as every texture object: Create hands out one
// reference, and a release that brings the count below 1 deletes the material.

#include "Shared/Tech/InGame/Pc/pcrenderer/TextureObject.h"
#include "scene/PictureRecord.h"

#include <cstdint>

class Material : public TextureObject {
public:
    static constexpr int kMaxTextures = 16;

    // Reads one picture at the cursor (moving it past the picture) and makes its
    // texture. Null when the picture is malformed (logged; see ReadPictureRecord) or no
    // memory is left. A texture that cannot be made is recorded by the device wrapper
    // and leaves the material without one: drawing with it shows nothing.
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
    void CheckRequirements() override;
    // The picture's size (not the texture's: TextureWidth, TextureHeight).
    uint32_t GetWidth() const override { return m_ImageWidth; }
    uint32_t GetHeight() const override { return m_ImageHeight; }
    uint32_t TextureWidth() const { return m_Width; }
    uint32_t TextureHeight() const { return m_Height; }
    uint32_t SourceFormat() const { return m_SourceFormat; }
    uint32_t GetPaletteCount() const { return m_PaletteCount; }

private:
    Material() = default;
    void LoadDirect(const PictureRecord& picture);

    IDirect3DTexture9* m_Textures[kMaxTextures] = {};
    uint32_t m_ImageWidth = 0;
    uint32_t m_ImageHeight = 0;
    uint32_t m_SourceFormat = 0;
    uint32_t m_PaletteCount = 0;
    uint32_t m_CurrentPalette = kMaxTextures;
    uint32_t m_Reserved = 0;
};
