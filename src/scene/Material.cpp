/*
 * Turns a decoded picture record into managed Direct3D textures and builds suffixed resource
 * names. Create copies the picture's properties, then takes one of two paths: paletted pictures
 * are expanded pixel by pixel into one texture per palette, others are fitted to the device and
 * loaded level by level through D3DX. Palette entries and index bytes stay in the archive's
 * memory, which must therefore outlive a paletted material. Creation still returns a material when
 * a texture cannot be made, so callers have to expect a null texture.
 */
#include "scene/Material.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/DebugPrint.h"
#include "core/Text.h"
#include "platform/d3d9/d3dx9.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Rounds up: 100 gives 128, 128 stays 128 and 0 gives 1. The argument must not exceed 0x80000000,
// the largest power of two that 32 bits hold.
uint32_t NextPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p < v) p <<= 1;
    return p;
}

}  // namespace

Material* Material::Create(ChunkCursor* cursor, const char* name) {
    PictureRecord picture;
    if (!cursor || !ReadPictureRecord(cursor, name, &picture)) {
        return nullptr;
    }
    return Create(picture, name);
}

Material* Material::Create(const PictureRecord& picture, const char* name) {
    Material* material = new (std::nothrow) Material;
    if (!material) {
        DebugPrint("ERROR: Material::Create: no memory for picture \"%s\"\n", name ? name : "");
        return nullptr;
    }
    // Names longer than the field are cut to its 63 characters.
    std::snprintf(material->m_Name, sizeof material->m_Name, "%s", name ? name : "");
    material->m_ImageWidth = material->m_Width = picture.width;
    material->m_ImageHeight = material->m_Height = picture.height;
    material->m_MipLevels = picture.levelCount;
    material->m_Reserved = picture.reserved;
    material->m_SourceFormat = picture.format;
    material->m_Format = static_cast<D3DFORMAT>(picture.format);
    if (picture.format == kPictureFormatPaletted) {
        material->LoadPaletted(picture);
    } else {
        material->LoadDirect(picture);
    }
    return material;
}

Material::~Material() {
    for (IDirect3DTexture9*& texture : m_Textures) {
        if (texture) {
            texture->Release();
            texture = nullptr;
        }
    }
    for (MaterialPalette& palette : m_Palettes) {
        // Only palettes copied by EditPalette are freed; the others point into the archive's data.
        if (palette.ownsData) std::free(palette.entries);
        palette = MaterialPalette{};
    }
    // This was a second pointer to texture 0 without a reference of its own, so it is cleared and
    // not released.
    m_Texture = nullptr;
}

IDirect3DBaseTexture9* Material::GetTexture() {
    // The current palette starts at 16, one past the last slot, until LoadPaletted sets it to 0;
    // the range check keeps that value from being used as an index.
    if (m_PaletteCount != 0 && m_CurrentPalette < kMaxTextures) {
        return m_Textures[m_CurrentPalette];
    }
    return m_Textures[0];
}

void Material::FitToDevice() {
    // The stored count itself is lowered, so calling again can take off another level: 5 becomes
    // 4, then 3.
    if (m_MipLevels >= 3) {
        --m_MipLevels;
    }
    Direct3D* d3d = Direct3D::getInstance();
    UINT width = m_Width, height = m_Height, levels = m_MipLevels;
    D3DFORMAT format = m_Format;
    // The check changes its arguments in place, so it works on locals and the members take the
    // results only when it succeeds.
    if (FAILED(D3DXCheckTextureRequirements(d3d->device(), &width, &height, &levels, 0, &format,
                                            D3DPOOL_MANAGED))) {
        return;
    }
    m_Width = width;
    m_Height = height;
    m_MipLevels = levels;
    m_Format = format;
    // The comparison is with the picture's size, not the rounded one: a compressed picture 100
    // wide in a texture 128 wide goes on to the uncompressed format below.
    if ((m_Width == m_ImageWidth && m_Height == m_ImageHeight) || !PictureIsCompressed(m_Format)) {
        return;
    }
    m_Format = D3DFMT_A8R8G8B8;
    format = m_Format;
    // Should this second check fail, the size and level count from the first one stay, together
    // with A8R8G8B8.
    if (SUCCEEDED(D3DXCheckTextureRequirements(d3d->device(), &width, &height, &levels, 0, &format,
                                               D3DPOOL_MANAGED))) {
        m_Width = width;
        m_Height = height;
        m_MipLevels = levels;
        m_Format = format;
    }
}

void Material::SelectPalette(uint32_t i) {
    if (i < m_PaletteCount) m_CurrentPalette = i;
}

void Material::SelectPaletteAndRefill(uint32_t i) {
    if (i >= m_PaletteCount) return;
    m_CurrentPalette = i;
    FillFromPalette(i);
}

// Writing through the returned pointer changes no texture: SelectPaletteAndRefill must follow for
// the new colours to show. If the copy cannot be allocated, the palette still points at the
// archive's entries.
uint8_t* Material::EditPalette(uint32_t i) {
    if (i >= m_PaletteCount) return nullptr;
    MaterialPalette& palette = m_Palettes[i];
    if (!palette.ownsData) {
        auto* copy = static_cast<uint8_t*>(std::malloc(PictureRecord::kPaletteBytes));
        if (!copy) return nullptr;
        std::memcpy(copy, palette.entries, PictureRecord::kPaletteBytes);
        palette.entries = copy;
        palette.ownsData = 1;
    }
    return palette.entries;
}

// Each palette's entries stay where the archive holds them until written; every
// palette gets its own A8R8G8B8 texture of one level.
void Material::LoadPaletted(const PictureRecord& picture) {
    // The count must be at most 16, the size of both the palette and the texture arrays it
    // indexes.
    m_PaletteCount = picture.paletteCount;
    for (uint32_t i = 0; i < m_PaletteCount; ++i) {
        // The archive's bytes are not written: EditPalette copies a palette first.
        m_Palettes[i].entries = const_cast<uint8_t*>(picture.palettes + i * PictureRecord::kPaletteBytes);
    }
    // Palettes and indices are set before the device check, so a material without textures still
    // answers palette queries and edits.
    m_IndexData = picture.indices;
    m_Format = D3DFMT_A8R8G8B8;
    m_MipLevels = 1;
    m_Width = NextPowerOfTwo(m_ImageWidth);
    m_Height = NextPowerOfTwo(m_ImageHeight);
    m_CurrentPalette = 0;
    Direct3D* d3d = Direct3D::getInstance();
    if (!d3d->device()) {
        DebugPrint("WARNING: picture \"%s\" read without a device: it has no texture\n", m_Name);
        return;
    }
    for (uint32_t i = 0; i < m_PaletteCount; ++i) {
        IDirect3DTexture9* texture = nullptr;
        if (FAILED(d3d->createTexture(m_Width, m_Height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)) ||
            !texture) {
            DebugPrint("ERROR: picture \"%s\": the texture of palette %u could not be made\n", m_Name, i);
            // The slot stays null and the remaining palettes are still built; FillFromPalette
            // skips null slots.
            continue;
        }
        m_Textures[i] = texture;
        FillFromPalette(i);
    }
    m_Texture = m_Textures[0];
}

void Material::FillFromPalette(uint32_t i) {
    IDirect3DTexture9* texture = m_Textures[i];
    if (!texture || !m_IndexData) return;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        DebugPrint("ERROR: picture \"%s\": the texture of palette %u cannot be written\n", m_Name, i);
        return;
    }
    const uint8_t* entries = m_Palettes[i].entries;
    // Only the picture's own area is written: for 100 x 60 in a 128 x 64 texture, the columns from
    // 100 and the rows from 60 are left alone.
    for (uint32_t y = 0; y < m_ImageHeight; ++y) {
        // Texture rows are Pitch bytes apart, which may be more than width x 4, while index rows
        // follow each other without padding.
        auto* row = reinterpret_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * size_t(locked.Pitch);
        const uint8_t* index = m_IndexData + static_cast<size_t>(y) * m_ImageWidth;
        for (uint32_t x = 0; x < m_ImageWidth; ++x) {
            const uint8_t* e = entries + 4u * index[x];
            // Entry bytes run red, green, blue, alpha, and the pixel wants alpha on top: 10 20 30
            // FF (hex) becomes 0xFF102030.
            const uint32_t pixel = uint32_t(e[3]) << 24 | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
            std::memcpy(row + 4u * x, &pixel, 4);
        }
    }
    texture->UnlockRect(0);
}

// The texture is made in the managed pool, so that it outlives a device reset; each
// kept level is copied into the top-left corner of its surface level.
void Material::LoadDirect(const PictureRecord& picture) {
    m_Width = NextPowerOfTwo(m_ImageWidth);
    m_Height = NextPowerOfTwo(m_ImageHeight);
    Direct3D* d3d = Direct3D::getInstance();
    if (!d3d->device()) {
        DebugPrint("WARNING: picture \"%s\" read without a device: it has no texture\n", m_Name);
        return;
    }
    // This must come before the texture is created, as it can change the size, level count and
    // format used there.
    FitToDevice();
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(d3d->createTexture(m_Width, m_Height, m_MipLevels, 0, m_Format, D3DPOOL_MANAGED, &texture, nullptr)) ||
        !texture) {
        DebugPrint("ERROR: picture \"%s\": its %u x %u texture could not be made\n", m_Name, m_Width, m_Height);
        return;
    }
    m_Textures[0] = texture;
    m_Texture = texture;
    // The device's level count can differ from the picture's; the smaller one keeps l valid for
    // both the texture and the record.
    const uint32_t levels = m_MipLevels < picture.levelCount ? m_MipLevels : picture.levelCount;
    std::vector<uint8_t> padded;
    for (uint32_t l = 0; l < levels; ++l) {
        const PictureLevel& level = picture.levels[l];
        if (level.width == 0 || level.height == 0) {
            continue;  // a level of a long thin picture that holds no pixel
        }
        const uint8_t* pixels = level.pixels;
        // A block-compressed level is read in whole rows of blocks; a level smaller
        // than its blocks stores fewer bytes than they take, so it is read from a copy
        // whose missing bytes are 0 and never past its own bytes.
        const size_t blockBytes = static_cast<size_t>(level.pitch) * ((level.height + 3) / 4);
        // Heights round up to whole blocks of 4: a level 2 high with pitch 16 needs 16 bytes, so
        // if it stores 8, the other 8 are read as 0.
        if (PictureIsCompressed(picture.format) && blockBytes > level.bytes) {
            padded.assign(blockBytes, 0);
            std::memcpy(padded.data(), level.pixels, level.bytes);
            pixels = padded.data();
        }
        IDirect3DSurface9* surface = nullptr;
        if (FAILED(texture->GetSurfaceLevel(l, &surface)) || !surface) {
            continue;
        }
        const RECT source{0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
        // The source is described in the picture's format and D3DX converts it to the surface's.
        // Without a filter nothing is scaled, and texels outside the source rectangle become
        // transparent black.
        if (FAILED(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, pixels, static_cast<D3DFORMAT>(picture.format),
                                             level.pitch, nullptr, &source, D3DX_FILTER_NONE, 0))) {
            DebugPrint("ERROR: picture \"%s\": level %u could not be loaded\n", m_Name, l);
        }
        // GetSurfaceLevel added a reference, which is given back on each pass whether or not the
        // load worked.
        surface->Release();
    }
}

// For "menu" with flags 5 and language 0 the result is "menu_ENG_PC"; a language outside 0 to 4
// adds nothing, and text past 255 characters is cut. The name must not be the result of an earlier
// call, because the buffer is written while the name is being read.
const char* BuildResourceName(const char* name, uint32_t flags) {
    static const char* const kLanguages[] = {"_ENG", "_FRE", "_GER", "_ITA", "_SPA"};
    static char buffer[256];
    const char* language = "";
    if ((flags & 1) && g_CurrentLanguage >= 0 && g_CurrentLanguage < 5) language = kLanguages[g_CurrentLanguage];
    const char* display = "";
    if (flags & 2) {
        const int32_t tv = GrGetTvSystem();
        if (tv == 0 || tv == 2) display = "_PAL";
        if (tv == 1 || tv == 3) display = "_NTSC";
    }
    std::snprintf(buffer, sizeof buffer, "%s%s%s%s", name ? name : "", language, display, (flags & 4) ? "_PC" : "");
    return buffer;
}
