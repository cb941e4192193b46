#include "scene/Material.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "core/DebugPrint.h"
#include "platform/d3d9/d3dx9.h"

#include <cstdio>
#include <new>

namespace {

bool IsCompressed(uint32_t format) {
    switch (format) {
    case D3DFMT_DXT1: case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5:
        return true;
    default:
        return false;
    }
}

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
    std::snprintf(material->m_Name, sizeof material->m_Name, "%s", name ? name : "");
    material->m_ImageWidth = picture.width;
    material->m_ImageHeight = picture.height;
    material->m_MipLevels = picture.levelCount;
    material->m_Reserved = picture.reserved;
    material->m_SourceFormat = picture.format;
    material->m_Format = static_cast<D3DFORMAT>(picture.format);
    material->LoadDirect(picture);
    return material;
}

Material::~Material() {
    for (IDirect3DTexture9*& texture : m_Textures) {
        if (texture) {
            texture->Release();
            texture = nullptr;
        }
    }
    m_Texture = nullptr;
}

IDirect3DBaseTexture9* Material::GetTexture() {
    if (m_PaletteCount != 0 && m_CurrentPalette < kMaxTextures) {
        return m_Textures[m_CurrentPalette];
    }
    return m_Textures[0];
}

void Material::CheckRequirements() {
    if (m_MipLevels >= 3) {
        --m_MipLevels;
    }
    Direct3D* d3d = Direct3D::getInstance();
    UINT width = m_Width, height = m_Height, levels = m_MipLevels;
    D3DFORMAT format = m_Format;
    if (FAILED(D3DXCheckTextureRequirements(d3d->device(), &width, &height, &levels, 0, &format,
                                            D3DPOOL_MANAGED))) {
        return;
    }
    m_Width = width;
    m_Height = height;
    m_MipLevels = levels;
    m_Format = format;
    if ((m_Width == m_ImageWidth && m_Height == m_ImageHeight) || !IsCompressed(m_Format)) {
        return;
    }
    m_Format = D3DFMT_A8R8G8B8;
    format = m_Format;
    if (SUCCEEDED(D3DXCheckTextureRequirements(d3d->device(), &width, &height, &levels, 0, &format,
                                               D3DPOOL_MANAGED))) {
        m_Width = width;
        m_Height = height;
        m_MipLevels = levels;
        m_Format = format;
    }
}

// The texture is made in the managed pool, so that it outlives a device reset; each
// stored level is copied into the top-left corner of its surface level.
void Material::LoadDirect(const PictureRecord& picture) {
    m_Width = NextPowerOfTwo(m_ImageWidth);
    m_Height = NextPowerOfTwo(m_ImageHeight);
    Direct3D* d3d = Direct3D::getInstance();
    if (!d3d->device()) {
        DebugPrint("WARNING: picture \"%s\" read without a device: it has no texture\n", m_Name);
        return;
    }
    CheckRequirements();
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(d3d->createTexture(m_Width, m_Height, m_MipLevels, 0, m_Format, D3DPOOL_MANAGED, &texture, nullptr)) ||
        !texture) {
        DebugPrint("ERROR: picture \"%s\": its %u x %u texture could not be made\n", m_Name, m_Width, m_Height);
        return;
    }
    m_Textures[0] = texture;
    m_Texture = texture;
    const uint32_t levels = m_MipLevels < picture.levelCount ? m_MipLevels : picture.levelCount;
    for (uint32_t l = 0; l < levels; ++l) {
        const PictureLevel& level = picture.levels[l];
        if (level.width == 0 || level.height == 0) {
            continue;  // a level of a long thin picture that holds no pixel
        }
        IDirect3DSurface9* surface = nullptr;
        if (FAILED(texture->GetSurfaceLevel(l, &surface)) || !surface) {
            continue;
        }
        const RECT source{0, 0, static_cast<LONG>(level.width), static_cast<LONG>(level.height)};
        if (FAILED(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, level.pixels,
                                             static_cast<D3DFORMAT>(picture.format), level.pitch, nullptr, &source,
                                             D3DX_FILTER_NONE, 0))) {
            DebugPrint("ERROR: picture \"%s\": level %u could not be loaded\n", m_Name, l);
        }
        surface->Release();
    }
}
