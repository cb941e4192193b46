#pragma once
// A texture whose pixels the program writes in memory: the Direct3D texture is brought
// up to date the first time it is asked for after a change (one upload however many
// pixels changed). It lives in the managed pool, so a device reset keeps it.

#include "Shared/Tech/InGame/Pc/pcrenderer/TextureObject.h"

#include <cstdint>

class EditableTexture : public TextureObject {
public:
    // The source of BlitTinted: a texture and its region as fractions of its size.
    struct BlitSource {
        TextureObject* texture;
        float left, right, top, bottom;
    };

    // A 256 x 128 A8R8G8B8 texture (as the device accepts it) cleared to 0; null when
    // there is no memory for it.
    static EditableTexture* Create();

    ~EditableTexture() override;
    IDirect3DBaseTexture9* GetTexture() override;
    void CheckRequirements() override;

    // Copies the source's pixels (read through its level 0) at the same coordinates; a
    // null rectangle means the whole editable texture.
    void CopyFrom(TextureObject* source, const RECT* rect, uint32_t unused = 0);
    // Copies a region of another texture to (x, y), each channel times the colour's
    // channel / 255, skipping pixels whose alpha comes out 0 and those outside.
    void BlitTinted(const BlitSource& source, int32_t x, int32_t y, uint32_t colour);

    // The pixel buffer (width x height ARGB words, row after row); writers set the
    // dirty byte with MarkDirty.
    uint32_t* Pixels() { return m_Pixels; }
    void SetPixel(uint32_t x, uint32_t y, uint32_t argb);
    void MarkDirty() { m_Dirty = 1; }
    bool Dirty() const { return m_Dirty != 0; }
    // How many times the texture was uploaded.
    uint32_t UploadCount() const { return m_Uploads; }

private:
    EditableTexture() = default;
    // Reads the source's level 0 as A8R8G8B8 rows of this texture's width into `out`
    // (width x height words); false when it cannot be read.
    bool ReadSource(TextureObject* source, uint32_t* out);

    uint32_t* m_Pixels = nullptr;
    uint8_t m_Dirty = 0;
    uint32_t m_Uploads = 0;
};
