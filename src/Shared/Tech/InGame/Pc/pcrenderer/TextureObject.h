#pragma once
// The reference-counted base of every texture the renderer draws with: archive images,
// editable textures and video textures. Batches, materials and projectors hold one and
// ask it for its Direct3D texture.

#include "platform/d3d9/d3d9.h"

#include <cstdint>

class TextureObject {
public:
    TextureObject() = default;
    TextureObject(const TextureObject&) = delete;
    TextureObject& operator=(const TextureObject&) = delete;

    // Whoever stores a pointer adds a reference and releases it; a release that brings
    // the count below 1 deletes the object.
    void AddRef() { ++m_RefCount; }
    void Release();

    virtual ~TextureObject() = default;
    // The Direct3D texture to draw with (null when there is none).
    virtual IDirect3DBaseTexture9* GetTexture() = 0;
    // Adjusts size, levels and format to what the device accepts.
    virtual void CheckRequirements() = 0;
    virtual uint32_t GetWidth() const { return m_Width; }
    virtual uint32_t GetHeight() const { return m_Height; }
    // Queries that textures without frames answer with 0.
    virtual uint32_t GetFrameCount() const { return 0; }
    virtual uint32_t GetCurrentFrame() const { return 0; }
    // Frame selection: the value (a batch's pass value, or the time plus an element's
    // frame offset) picks the frame the next GetTexture returns; textures without
    // frames ignore it.
    virtual void SelectFrame(uint32_t) {}
    virtual void Restore() {}

    int32_t m_RefCount = 1;
    char m_Name[64] = {};
    uint32_t m_Kind = 0;  // 1 editable, 2 video
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    uint32_t m_MipLevels = 0;
    D3DFORMAT m_Format = D3DFMT_UNKNOWN;
    IDirect3DBaseTexture9* m_Texture = nullptr;
};
