/*
 * Keeps a 32-bit ARGB pixel array in system memory as the master copy of a texture. Edits, whether
 * single pixels, copied areas or tinted blits, change that array and mark it dirty. The upload to
 * Direct3D waits until GetTexture is called, so many edits cost one transfer. Source textures are
 * read through their top level only.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/EditableTexture.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "platform/d3d9/d3dx9.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// Returns null only when the object itself cannot be allocated. Without a device texture, editing
// still works in memory. Without the pixel array the size becomes 0 and the edit methods return
// early.
EditableTexture* EditableTexture::Create() {
    EditableTexture* t = new (std::nothrow) EditableTexture();
    if (!t) return nullptr;
    std::strncpy(t->m_Name, "EDITABLE", sizeof t->m_Name - 1);
    t->m_Kind = 1;
    t->m_Width = 256;
    t->m_Height = 128;
    t->m_MipLevels = 1;
    t->m_Format = D3DFMT_A8R8G8B8;
    // Has to run before the texture and the array are created, because it may change the size that
    // both must share.
    t->CheckRequirements();
    IDirect3DTexture9* texture = nullptr;
    Direct3D* d3d = Direct3D::getInstance();
    if (d3d->device() && SUCCEEDED(d3d->createTexture(t->m_Width, t->m_Height, t->m_MipLevels, 0, t->m_Format,
                                                      D3DPOOL_MANAGED, &texture, nullptr))) {
        t->m_Texture = texture;
    }
    const size_t words = size_t(t->m_Width) * t->m_Height;
    t->m_Pixels = new (std::nothrow) uint32_t[words]();
    if (!t->m_Pixels) {
        t->m_Width = t->m_Height = 0;
    }
    t->m_Dirty = 1;
    return t;
}

EditableTexture::~EditableTexture() {
    delete[] m_Pixels;
    if (m_Texture) m_Texture->Release();
}

// D3DX adjusts local copies, and the fields take them over only on success. A changed format does
// not affect m_Pixels, which stays A8R8G8B8 and is converted during upload.
void EditableTexture::CheckRequirements() {
    if (m_MipLevels > 8) m_MipLevels = 1;
    UINT w = m_Width, h = m_Height, levels = m_MipLevels;
    D3DFORMAT format = m_Format;
    if (SUCCEEDED(D3DXCheckTextureRequirements(Direct3D::getInstance()->device(), &w, &h, &levels, 0, &format,
                                               D3DPOOL_MANAGED))) {
        m_Width = w;
        m_Height = h;
        m_MipLevels = levels;
        m_Format = format;
    }
}

IDirect3DBaseTexture9* EditableTexture::GetTexture() {
    if (m_Dirty && m_Texture && m_Pixels) {
        IDirect3DSurface9* surface = nullptr;
        if (SUCCEEDED(static_cast<IDirect3DTexture9*>(m_Texture)->GetSurfaceLevel(0, &surface)) && surface) {
            const RECT whole{0, 0, LONG(m_Width), LONG(m_Height)};
            // The source pitch is the array's row length, 1024 bytes for a width of 256.
            D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, m_Pixels, D3DFMT_A8R8G8B8, m_Width * 4, nullptr,
                                      &whole, D3DX_FILTER_NONE, 0);
            surface->Release();
            ++m_Uploads;
        }
        m_Dirty = 0;
    }
    return m_Texture;
}

void EditableTexture::SetPixel(uint32_t x, uint32_t y, uint32_t argb) {
    if (!m_Pixels || x >= m_Width || y >= m_Height) return;
    m_Pixels[size_t(y) * m_Width + x] = argb;
    m_Dirty = 1;
}

// Fills out, an array of this texture's size, and leaves pixels the source does not reach
// untouched. A8R8G8B8 sources are read directly and cropped at the top left; other formats are
// converted and point-sampled to this texture's full size.
bool EditableTexture::ReadSource(TextureObject* source, uint32_t* out) {
    auto* texture = source ? static_cast<IDirect3DTexture9*>(source->GetTexture()) : nullptr;
    if (!texture || texture->GetType() != D3DRTYPE_TEXTURE) return false;
    IDirect3DSurface9* level = nullptr;
    if (FAILED(texture->GetSurfaceLevel(0, &level)) || !level) return false;
    D3DSURFACE_DESC desc{};
    level->GetDesc(&desc);
    IDirect3DSurface9* readable = level;
    UINT readWidth = desc.Width, readHeight = desc.Height;
    if (desc.Format != D3DFMT_A8R8G8B8) {
        // Other formats go through a surface of this texture's size first.
        readable = nullptr;
        if (FAILED(Direct3D::getInstance()->createOffscreenSurface(m_Width, m_Height, D3DFMT_A8R8G8B8,
                                                                   D3DPOOL_SYSTEMMEM, &readable, nullptr)) ||
            !readable ||
            FAILED(D3DXLoadSurfaceFromSurface(readable, nullptr, nullptr, level, nullptr, nullptr, D3DX_FILTER_POINT,
                                              0))) {
            if (readable) readable->Release();
            level->Release();
            return false;
        }
        readWidth = m_Width;
        readHeight = m_Height;
    }
    D3DLOCKED_RECT locked{};
    bool ok = SUCCEEDED(readable->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    if (ok) {
        // Rows by the surface's own pitch, and only as far as the surface reaches.
        const UINT w = std::min<UINT>(readWidth, m_Width), h = std::min<UINT>(readHeight, m_Height);
        for (UINT y = 0; y < h; ++y) {
            std::memcpy(out + size_t(y) * m_Width, static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch,
                        size_t(w) * 4);
        }
        readable->UnlockRect();
    }
    // For a directly read source both pointers name the same surface, which must be released just
    // once.
    if (readable != level) readable->Release();
    level->Release();
    return ok;
}

// The rectangle applies to source and destination alike, with right and bottom exclusive. It is
// clipped to this texture, and an empty result changes nothing.
void EditableTexture::CopyFrom(TextureObject* source, const RECT* rect, uint32_t) {
    if (!m_Pixels) return;
    RECT r = rect ? *rect : RECT{0, 0, LONG(m_Width), LONG(m_Height)};
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, LONG(m_Width));
    r.bottom = std::min<LONG>(r.bottom, LONG(m_Height));
    if (r.left >= r.right || r.top >= r.bottom) return;
    const size_t words = size_t(m_Width) * m_Height;
    uint32_t* copy = new (std::nothrow) uint32_t[words];
    if (!copy) return;
    // Starting from the current pixels means areas outside a smaller source are written back
    // unchanged.
    std::memcpy(copy, m_Pixels, words * 4);
    if (ReadSource(source, copy)) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            for (LONG x = r.left; x < r.right; ++x) {
                const size_t i = size_t(y) * m_Width + size_t(x);
                m_Pixels[i] = copy[i];
            }
        }
        m_Dirty = 1;
    }
    delete[] copy;
}

// Source edges are fractions of the texture size, while x and y are destination pixels and may be
// negative. Pixels are replaced, not blended.
void EditableTexture::BlitTinted(const BlitSource& source, int32_t x, int32_t y, uint32_t colour) {
    auto* texture = source.texture ? static_cast<IDirect3DTexture9*>(source.texture->GetTexture()) : nullptr;
    if (!m_Pixels || !texture || texture->GetType() != D3DRTYPE_TEXTURE) return;
    D3DSURFACE_DESC desc{};
    if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Format != D3DFMT_A8R8G8B8) return;
    // Rounds to the nearest texel and clamps: 0.5 of 256 gives 128, and 1.2 gives 256.
    auto edge = [](float f, UINT size) { return LONG(std::clamp(std::floor(f * float(size) + 0.5f), 0.0f, float(size))); };
    const LONG left = edge(source.left, desc.Width), right = edge(source.right, desc.Width);
    const LONG top = edge(source.top, desc.Height), bottom = edge(source.bottom, desc.Height);
    if (left >= right || top >= bottom) return;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return;
    const uint32_t tint[4] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, colour >> 24};
    for (LONG sy = top; sy < bottom; ++sy) {
        // 64-bit sums keep extreme positions from overflowing before the clipping test.
        const int64_t dy = int64_t(y) + (sy - top);
        if (dy < 0 || dy >= int64_t(m_Height)) continue;
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                            size_t(sy) * locked.Pitch);
        for (LONG sx = left; sx < right; ++sx) {
            const int64_t dx = int64_t(x) + (sx - left);
            if (dx < 0 || dx >= int64_t(m_Width)) continue;
            uint32_t out = 0;
            // Each channel is scaled by its tint: 200 with tint 128 gives 25600 / 255 = 100, and
            // tint 255 leaves it unchanged.
            for (int c = 0; c < 4; ++c) out |= (((row[sx] >> (8 * c)) & 0xFF) * tint[c] / 255) << (8 * c);
            // Fully transparent results keep the destination pixel, so the source's shape is
            // preserved.
            if ((out >> 24) == 0) continue;
            m_Pixels[size_t(dy) * m_Width + size_t(dx)] = out;
        }
    }
    texture->UnlockRect(0);
    m_Dirty = 1;
}
