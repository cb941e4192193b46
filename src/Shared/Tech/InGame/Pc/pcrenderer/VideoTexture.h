#pragma once
// The video renderer filter at the end of the playback graph, and the texture the
// renderer draws the video with. The graph's decoder thread hands it 24-bit RGB frames,
// which it copies into its frame buffer under its lock; the main thread turns the
// newest frame into the Direct3D texture whenever a batch asks for the texture.

#include "Shared/Tech/InGame/Pc/pcrenderer/TextureObject.h"
#include "platform/dshow/dshow.h"
#include "platform/win32/Sync.h"

#include <cstdint>

class VideoTexture final : public CBaseVideoRenderer, public TextureObject {
public:
    // A new filter (one COM reference, which the graph takes over) with texture
    // reference count 1 and name "VIDEO"; null when there is no memory.
    static VideoTexture* create();
    // Releases the texture and the frame buffer. The graph's last release deletes the
    // filter; deleting it as a texture object destroys the whole filter too.
    ~VideoTexture() override;

    // Only video as 24-bit RGB in a video-info block: E_INVALIDARG for another format
    // block, E_FAIL for another type or subtype.
    HRESULT CheckMediaType(const CMediaType* type) override;
    // Sets up the texture and the frame buffer for the frames' size; E_FAIL when no
    // texture can be made (the connection then fails).
    HRESULT SetMediaType(const CMediaType* type) override;
    // Copies the frame into the frame buffer (decoder thread); always succeeds.
    HRESULT DoRenderSample(IMediaSample* sample) override;

    // Refreshes the texture from the newest frame and returns it (null before a
    // connection made one).
    IDirect3DBaseTexture9* GetTexture() override;
    // One level; size and format as the device accepts them.
    void CheckRequirements() override;

    uint32_t videoWidth() const { return m_VideoWidth; }
    uint32_t videoHeight() const { return m_VideoHeight; }
    uint32_t rowPitch() const { return m_RowPitch; }
    float uScale() const { return m_UScale; }
    float vScale() const { return m_VScale; }
    bool converts() const { return m_Convert != 0; }
    bool dynamic() const { return m_Dynamic != 0; }
    // A copy of the frame buffer's bytes (row pitch x video height); false when there is
    // none.
    bool copyFrame(uint8_t* out, size_t size);

private:
    VideoTexture();
    void refreshLocked();

    CRITICAL_SECTION m_Lock;
    uint32_t m_VideoWidth = 0;
    uint32_t m_VideoHeight = 0;
    uint32_t m_RowPitch = 0;
    float m_UScale = 0.0f;
    float m_VScale = 0.0f;
    uint8_t* m_Frame = nullptr;
    uint8_t m_Convert = 0;
    uint8_t m_Dynamic = 0;
};
