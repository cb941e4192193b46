/*
 * Takes decoded video frames on one thread and shows them through a Direct3D texture on another.
 * SetMediaType must run first: it sizes the texture, picks the upload path and allocates three
 * frame buffers. DoRenderSample fills one buffer and swaps it with the waiting one; GetTexture
 * swaps the waiting one with the showing one and uploads it. The lock covers the buffer indices
 * and the fresh flag, not the long copies between buffer and texture, so neither thread waits for
 * the other's copying.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/VideoTexture.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "core/DebugPrint.h"
#include "platform/d3d9/d3dx9.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// The filter's class identifier: nothing registers or creates the filter by it.
const CLSID kVideoTextureClassId = {0x5d0c3a61, 0x7e42, 0x4b19, {0x8c, 0x2e, 0x41, 0x9f, 0x06, 0x3b, 0x77, 0xd2}};

// The formats upload can write itself: 24-bit rows are copied whole and the two 32-bit formats are
// packed as words. Another format sets m_Convert, which sends the picture through D3DX.
bool FastFormat(D3DFORMAT f) {
    return f == D3DFMT_R8G8B8 || f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8;
}
} // namespace

VideoTexture* VideoTexture::create() {
    VideoTexture* t = new (std::nothrow) VideoTexture();
    if (!t) return nullptr;
    // This reference belongs to the filter side, and OnLastRelease gives it back. Without it that
    // release would have nothing to drop.
    t->m_RefCount = 1;
    std::strncpy(t->m_Name, "VIDEO", sizeof t->m_Name - 1);
    return t;
}

VideoTexture::VideoTexture() : CBaseVideoRenderer(kVideoTextureClassId, nullptr, nullptr, nullptr) {
    m_Kind = 2;
    m_Width = m_Height = m_MipLevels = 0;
    m_Format = D3DFMT_UNKNOWN;
    m_Texture = nullptr;
    InitializeCriticalSection(&m_Lock);
}

VideoTexture::~VideoTexture() {
    if (m_Texture) m_Texture->Release();
    m_Texture = nullptr;
    for (uint8_t*& frame : m_Frames) std::free(frame);
    DeleteCriticalSection(&m_Lock);
}

void VideoTexture::OnLastRelease() {
    // The filter side's texture reference: deletes the object unless a frame still
    // holds the texture for its batches.
    TextureObject::Release();
}

HRESULT VideoTexture::CheckMediaType(const CMediaType* type) {
    if (!type || !(*type->FormatType() == FORMAT_VideoInfo)) return E_INVALIDARG;
    if (!(*type->Type() == MEDIATYPE_Video) || !(*type->Subtype() == MEDIASUBTYPE_RGB24)) return E_FAIL;
    return S_OK;
}

// The wished size and format go in, and the device's nearest usable ones come back. On failure the
// members keep the wished values. A device limited to powers of two turns 640x480 into 1024x512.
void VideoTexture::CheckRequirements() {
    m_MipLevels = 1;
    UINT w = m_Width, h = m_Height, levels = m_MipLevels;
    D3DFORMAT format = m_Format;
    if (SUCCEEDED(D3DXCheckTextureRequirements(Direct3D::getInstance()->device(), &w, &h, &levels, 0, &format,
                                               D3DPOOL_DEFAULT))) {
        m_Width = w;
        m_Height = h;
        m_MipLevels = levels;
        m_Format = format;
    }
}

HRESULT VideoTexture::SetMediaType(const CMediaType* type) {
    // The block must hold a whole VIDEOINFOHEADER before it is copied out below; a shorter one
    // would be read past its end.
    if (!type || type->FormatLength() < sizeof(VIDEOINFOHEADER) || !type->Format()) return E_FAIL;
    VIDEOINFOHEADER info;
    std::memcpy(&info, type->Format(), sizeof info);
    // The height is negative for top-down pictures, so its size is taken without the sign.
    // Widening to 64 bits first lets the lowest 32-bit value be negated without overflow, and the
    // range test then refuses it.
    const int64_t width = info.bmiHeader.biWidth, height = std::llabs(int64_t(info.bmiHeader.biHeight));
    if (width <= 0 || height <= 0 || width > 65536 || height > 65536) return E_FAIL;
    EnterCriticalSection(&m_Lock);
    m_VideoWidth = uint32_t(width);
    m_VideoHeight = uint32_t(height);
    // Rows of a 24-bit picture are padded to a multiple of four bytes: a width of 642 needs 1926
    // bytes and gets a pitch of 1928.
    m_RowPitch = (3 * m_VideoWidth + 3) & ~3u;

    m_Width = m_VideoWidth;
    m_Height = m_VideoHeight;
    m_MipLevels = 1;
    m_Format = D3DFMT_R8G8B8;
    CheckRequirements();
    m_Convert = 0;
    // The scale is the share of the texture that the picture fills: 640 in a width of 1024 gives
    // 0.625. A texture smaller than the picture is filled completely, so its scale is 1, and D3DX
    // has to do the cutting.
    if (m_Width < m_VideoWidth) {
        m_UScale = 1.0f;
        m_Convert = 1;
    } else {
        m_UScale = float(m_VideoWidth) / float(m_Width);
    }
    if (m_Height < m_VideoHeight) {
        m_VScale = 1.0f;
        m_Convert = 1;
    } else {
        m_VScale = float(m_VideoHeight) / float(m_Height);
    }
    if (!FastFormat(m_Format)) m_Convert = 1;

    Direct3D* d3d = Direct3D::getInstance();
    IDirect3DTexture9* texture = nullptr;
    m_Dynamic = (d3d->caps().Caps2 & D3DCAPS2_DYNAMICTEXTURES) ? 1 : 0;
    HRESULT hr = E_FAIL;
    if (m_Dynamic) {
        hr = d3d->createTexture(m_Width, m_Height, 1, D3DUSAGE_DYNAMIC, m_Format, D3DPOOL_DEFAULT, &texture, nullptr);
        // Clearing the flag leads into the managed attempt below and also tells upload not to lock
        // with the discard flag, which is for dynamic textures.
        if (FAILED(hr)) m_Dynamic = 0;
    }
    if (!m_Dynamic) {
        hr = d3d->createTexture(m_Width, m_Height, 1, 0, m_Format, D3DPOOL_MANAGED, &texture, nullptr);
    }
    if (FAILED(hr) || !texture) {
        LeaveCriticalSection(&m_Lock);
        DebugPrint("Video: no %ux%u texture for the video\n", m_Width, m_Height);
        return E_FAIL;
    }
    // The old texture goes once its replacement exists, so a failed creation above leaves it in
    // place.
    if (m_Texture) m_Texture->Release();
    m_Texture = texture;
    bool allocated = true;
    for (uint8_t*& frame : m_Frames) {
        std::free(frame);
        frame = static_cast<uint8_t*>(std::calloc(size_t(m_RowPitch) * m_VideoHeight, 1));
        allocated = allocated && frame;
    }
    // The buffers come as a set: if one allocation failed, the others and the new texture are
    // given up too, and GetTexture then returns null.
    if (!allocated) {
        for (uint8_t*& frame : m_Frames) {
            std::free(frame);
            frame = nullptr;
        }
        m_Texture->Release();
        m_Texture = nullptr;
        LeaveCriticalSection(&m_Lock);
        DebugPrint("Video: no memory for a %ux%u frame\n", m_VideoWidth, m_VideoHeight);
        return E_FAIL;
    }
    // The three indices start distinct and afterwards change just by swaps, so no two roles can
    // ever share a buffer.
    m_Filling = 0;
    m_Waiting = 1;
    m_Showing = 2;
    m_Fresh = false;
    // The texture starts black: the zeroed showing frame goes in with the first refresh,
    // unless a picture has come by then (connecting does not wait for an upload).
    m_Uploaded = false;
    LeaveCriticalSection(&m_Lock);
    return S_OK;
}

HRESULT VideoTexture::DoRenderSample(IMediaSample* sample) {
    BYTE* data = nullptr;
    if (!sample || FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    const long held = sample->GetActualDataLength();
    if (held <= 0) return S_OK;
    EnterCriticalSection(&m_Lock);
    uint8_t* frame = m_Frames[m_Filling];
    const size_t size = size_t(m_RowPitch) * m_VideoHeight;
    LeaveCriticalSection(&m_Lock);
    if (!frame) return S_OK;
    // Only this thread touches the buffer being filled: the copy needs no lock.
    std::memcpy(frame, data, std::min(size, size_t(held)));
    EnterCriticalSection(&m_Lock);
    // The filled buffer becomes the waiting one, and the former waiting buffer is filled next,
    // even if its picture was not shown. From filling 0, waiting 1, showing 2 this gives filling
    // 1, waiting 0.
    std::swap(m_Filling, m_Waiting);
    m_Fresh = true;
    LeaveCriticalSection(&m_Lock);
    return S_OK;
}

IDirect3DBaseTexture9* VideoTexture::GetTexture() {
    EnterCriticalSection(&m_Lock);
    IDirect3DBaseTexture9* texture = m_Texture;
    // Takes the newest picture, if one came since the last call, and gives the old showing buffer
    // back as the waiting one. Clearing m_Uploaded causes one upload per picture; further calls
    // return the texture as it is.
    if (m_Fresh) {
        std::swap(m_Showing, m_Waiting);
        m_Fresh = false;
        m_Uploaded = false;
    }
    const uint8_t* frame = m_Frames[m_Showing];
    LeaveCriticalSection(&m_Lock);
    // Only this thread touches the showing buffer, the texture and its description.
    if (texture && frame && !m_Uploaded) {
        upload(frame);
        m_Uploaded = true;
    }
    return texture;
}

void VideoTexture::upload(const uint8_t* frame) {
    auto* texture = static_cast<IDirect3DTexture9*>(m_Texture);
    if (!texture || !frame) return;
    if (m_Convert) {
        // D3DX converts the format; with no filtering a picture larger than the texture
        // is cut off.
        IDirect3DSurface9* surface = nullptr;
        if (SUCCEEDED(texture->GetSurfaceLevel(0, &surface)) && surface) {
            const RECT source{0, 0, LONG(m_VideoWidth), LONG(m_VideoHeight)};
            D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, frame, D3DFMT_R8G8B8, m_RowPitch, nullptr, &source,
                                      D3DX_FILTER_NONE, 0);
            surface->Release();
        }
        return;
    }
    // The picture's part of level 0: the rest of the texture is never drawn.
    D3DLOCKED_RECT locked{};
    const RECT picture{0, 0, LONG(m_VideoWidth), LONG(m_VideoHeight)};
    if (FAILED(texture->LockRect(0, &locked, &picture, m_Dynamic ? D3DLOCK_DISCARD : 0))) return;
    const uint8_t* src = frame;
    auto* dst = static_cast<uint8_t*>(locked.pBits);
    // Source and target advance by their own pitches, since the driver may pad the texture's rows
    // differently from the frame's.
    for (uint32_t y = 0; y < m_VideoHeight; ++y, src += m_RowPitch, dst += locked.Pitch) {
        if (m_Format == D3DFMT_R8G8B8) {
            std::memcpy(dst, src, size_t(m_VideoWidth) * 3);
            continue;
        }
        // Blue, green, red bytes into 32-bit words with alpha 255: four pixels (12
        // bytes into 16) per step, then the rest of the row.
        auto* out = reinterpret_cast<uint32_t*>(dst);
        const uint8_t* in = src;
        uint32_t x = 0;
        // Three little-endian words hold four pixels; the second pixel, for example, takes its
        // blue from the top byte of w0 and its green and red from the low half of w1. A width of
        // 642 makes 160 such steps and leaves two pixels for the loop below.
        for (; x + 4 <= m_VideoWidth; x += 4, in += 12) {
            uint32_t w0, w1, w2;
            std::memcpy(&w0, in, 4);
            std::memcpy(&w1, in + 4, 4);
            std::memcpy(&w2, in + 8, 4);
            out[x] = 0xFF000000u | (w0 & 0xFFFFFFu);
            out[x + 1] = 0xFF000000u | (w0 >> 24) | ((w1 & 0xFFFFu) << 8);
            out[x + 2] = 0xFF000000u | (w1 >> 16) | ((w2 & 0xFFu) << 16);
            out[x + 3] = 0xFF000000u | (w2 >> 8);
        }
        for (; x < m_VideoWidth; ++x, in += 3) {
            out[x] = 0xFF000000u | uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16;
        }
    }
    texture->UnlockRect(0);
}

bool VideoTexture::copyFrame(uint8_t* out, size_t size) {
    EnterCriticalSection(&m_Lock);
    // A fresh picture still sits in the waiting buffer; otherwise the showing one is the newest.
    // The lock is held through the copy because a swap could hand the waiting buffer to the
    // decoder for refilling.
    const uint8_t* newest = m_Frames[m_Fresh ? m_Waiting : m_Showing];
    const bool ok = newest && out && size >= size_t(m_RowPitch) * m_VideoHeight;
    if (ok) std::memcpy(out, newest, size_t(m_RowPitch) * m_VideoHeight);
    LeaveCriticalSection(&m_Lock);
    return ok;
}
