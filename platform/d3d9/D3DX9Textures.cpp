// The D3DX 9 texture helpers: fitting a texture request to the device and loading a
// surface from pixels in memory with format conversion.

#include "platform/d3d9/d3dx9.h"

#include "core/DebugPrint.h"

#include <squish.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Picks out the formats that D3DXCheckTextureRequirements replaces with A8R8G8B8; other formats
// are left to its remaining tests.
bool IsCompressedOrPaletted(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_DXT1: case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5: case D3DFMT_P8:
        return true;
    default:
        return false;
    }
}

// Doubles from 1 until the value is reached: 300 gives 512, 256 stays 256, and 0 or 1 gives 1. The
// second loop test stops at 0x80000000, since one more shift would turn p into 0 and the loop
// would never end.
UINT NextPowerOfTwo(UINT v) {
    UINT p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

// Counts the levels down to 1 x 1 by halving the larger side; the smaller side does not matter
// because it stays at 1 once it gets there. 256 x 64 gives 9 levels.
UINT FullChain(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT m = std::max(width, height); m > 1; m >>= 1) ++levels;
    return levels;
}

// Bytes per pixel of the formats the loader reads and writes; 0 for others.
UINT PixelBytes(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: return 2;
    // The zero doubles as the "not a plain pixel format" answer that the format tests below and
    // D3DXDecodePixels rely on.
    default: return 0;
    }
}

// Copies the top bits into the freed low bits so the range ends map exactly: 0 stays 0 and 31
// becomes 248 | 7 = 255. A plain shift would leave full white at 248.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
// The same widening for the six-bit green of R5G6B5: 63 becomes 252 | 3 = 255.
uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }

// One source pixel as an A8R8G8B8 word.
uint32_t Decode(D3DFORMAT format, const uint8_t* p) {
    // Pixels lie in memory as blue, green, red, alpha, so p[0] is blue. Building the word from
    // single bytes also means that p needs no alignment.
    switch (format) {
    case D3DFMT_R8G8B8: return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    case D3DFMT_A8R8G8B8: return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    case D3DFMT_X8R8G8B8: return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    default: break;
    }
    // What is left are the two-byte formats, stored low byte first.
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8;
    switch (format) {
    case D3DFMT_R5G6B5:
        return 0xFF000000u | Expand5((v >> 11) & 31) << 16 | Expand6((v >> 5) & 63) << 8 | Expand5(v & 31);
    case D3DFMT_A1R5G5B5:
        // The single alpha bit has no levels between, so it becomes either 0 or 255.
        return ((v & 0x8000) ? 0xFF000000u : 0) | Expand5((v >> 10) & 31) << 16 | Expand5((v >> 5) & 31) << 8 |
               Expand5(v & 31);
    case D3DFMT_A4R4G4B4:
        // Multiplying by 17 repeats the four bits in both halves of the byte: 15 gives 255 and 8
        // gives 136 (0x88).
        return ((v >> 12) & 15) * 17u << 24 | ((v >> 8) & 15) * 17u << 16 | ((v >> 4) & 15) * 17u << 8 |
               (v & 15) * 17u;
    // X1R5G5B5 ends up here too, which is why IsSourceFormat and D3DXDecodePixels turn it down
    // before a pixel is read.
    default: return 0;
    }
}

// An A8R8G8B8 word written in the destination format.
void Encode(D3DFORMAT format, uint32_t c, uint8_t* p) {
    // Splits the word into channels of 0 to 255. The 16-bit cases then drop low bits without
    // rounding or dithering, so red 255 becomes 31 and red 7 becomes 0 in five bits.
    uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    uint32_t v = 0;
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        p[0] = uint8_t(b);
        p[1] = uint8_t(g);
        p[2] = uint8_t(r);
        // The unused byte is stored as 255, so the pixel also reads as opaque if it is taken for
        // A8R8G8B8.
        p[3] = uint8_t(format == D3DFMT_X8R8G8B8 ? 0xFF : a);
        return;
    case D3DFMT_R5G6B5: v = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3); break;
    case D3DFMT_X1R5G5B5: v = 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); break;
    // Alpha is cut at the middle: 127 clears the bit and 128 sets it.
    case D3DFMT_A1R5G5B5: v = (a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); break;
    case D3DFMT_A4R4G4B4: v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4); break;
    // Nothing is written for other formats. R8G8B8 is one of them, and IsDestinationFormat keeps
    // it away from here.
    default: return;
    }
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Bytes of one 4 x 4 block of a compressed format; 0 for others.
UINT BlockBytes(D3DFORMAT format) {
    // Callers also use a non-zero result as the test for "this format is stored in blocks".
    switch (format) {
    case D3DFMT_DXT1: return 8;
    case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5: return 16;
    default: return 0;
    }
}

// DXT2 shares its block layout with DXT3, and DXT4 with DXT5; they differ in having colour
// premultiplied by alpha. That is not undone here, so such colours come out as stored. The default
// is meant for DXT4 and DXT5, so call this after BlockBytes has accepted the format.
int SquishFlags(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_DXT1: return squish::kDxt1;
    case D3DFMT_DXT2: case D3DFMT_DXT3: return squish::kDxt3;
    default: return squish::kDxt5;
    }
}

// X1R5G5B5 can be written but not read, because Decode has no case for it.
bool IsSourceFormat(D3DFORMAT format) {
    return (PixelBytes(format) != 0 && format != D3DFMT_X1R5G5B5) || BlockBytes(format) != 0;
}

// R8G8B8 can be read but not written, because Encode has no case for it.
bool IsDestinationFormat(D3DFORMAT format) { return PixelBytes(format) != 0 && format != D3DFMT_R8G8B8; }

// Accepts a non-empty rectangle lying wholly inside width x height. Right and bottom are
// exclusive, so they may equal the size.
bool ValidRect(const RECT& r, UINT width, UINT height) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= LONG(width) &&
           r.bottom <= LONG(height);
}

}  // namespace

// Adjusts the request in place, and a null pointer skips that value. The unnamed usage and pool
// arguments have no effect. On a device that needs powers of two and has large enough limits, 300
// x 200 with 0 levels becomes 512 x 256 with 10 levels.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice9* device, UINT* width, UINT* height, UINT* levels, DWORD,
                                     D3DFORMAT* format, D3DPOOL) {
    D3DCAPS9 caps{};
    if (!device || FAILED(device->GetDeviceCaps(&caps))) {
        return D3DERR_INVALIDCALL;
    }
    // A missing size counts as 256 here, because the level count further down still needs both
    // sides.
    UINT w = width ? *width : 256, h = height ? *height : 256;
    if (w == 0 || w == D3DX_DEFAULT) w = 256;
    if (h == 0 || h == D3DX_DEFAULT) h = 256;
    if (caps.TextureCaps & D3DPTEXTURECAPS_POW2) {
        w = NextPowerOfTwo(w);
        h = NextPowerOfTwo(h);
    }
    // The limit is applied after rounding up, so a rounded size can't end above what the device
    // takes. A limit of 0 counts as none given.
    if (caps.MaxTextureWidth > 0) w = std::min<UINT>(w, caps.MaxTextureWidth);
    if (caps.MaxTextureHeight > 0) h = std::min<UINT>(h, caps.MaxTextureHeight);
    if (width) *width = w;
    if (height) *height = h;
    if (levels) {
        UINT full = FullChain(w, h);
        // Uses the adjusted size, so a count that suited the requested size is cut if the texture
        // shrank.
        if (*levels == 0 || *levels == D3DX_DEFAULT || *levels > full) *levels = full;
    }
    if (format) {
        if (*format == D3DFMT_R8G8B8) {
            *format = D3DFMT_X8R8G8B8;
        } else if (IsCompressedOrPaletted(*format) || *format == D3DFMT_UNKNOWN) {
            *format = D3DFMT_A8R8G8B8;
        }
    }
    return D3D_OK;
}

// Checks everything first, decodes the needed pixels into A8R8G8B8 words, and only then locks the
// surface and encodes them. Nothing is scaled: a larger source is cropped and a larger destination
// is filled up. Both palettes are ignored.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destSurface, const PALETTEENTRY*, const RECT* destRect,
                                  const void* srcMemory, D3DFORMAT srcFormat, UINT srcPitch, const PALETTEENTRY*,
                                  const RECT* srcRect, DWORD filter, D3DCOLOR colorKey) {
    // The source rectangle is required because nothing else tells how large the picture in memory
    // is.
    if (!destSurface || !srcMemory || !srcRect) {
        return D3DERR_INVALIDCALL;
    }
    // The low byte holds the filter kind and the higher bits are option flags, which are ignored.
    // A filter of 0 or D3DX_DEFAULT is turned down as well, since neither has D3DX_FILTER_NONE in
    // that byte.
    if ((filter & 0xFF) != D3DX_FILTER_NONE || colorKey != 0) {
        DebugPrint("D3DXLoadSurfaceFromMemory: only unfiltered copies without a colour key are supported\n");
        return D3DERR_INVALIDCALL;
    }
    if (!IsSourceFormat(srcFormat)) {
        DebugPrint("D3DXLoadSurfaceFromMemory: source format %u is not supported\n", unsigned(srcFormat));
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC desc{};
    if (FAILED(destSurface->GetDesc(&desc)) || !IsDestinationFormat(desc.Format)) {
        DebugPrint("D3DXLoadSurfaceFromMemory: destination format %u is not supported\n", unsigned(desc.Format));
        return D3DERR_INVALIDCALL;
    }
    const RECT whole{0, 0, LONG(desc.Width), LONG(desc.Height)};
    const RECT dest = destRect ? *destRect : whole;
    // Unlike the destination, the source rectangle may be empty, in which case the whole
    // destination rectangle gets the fill colour. Its far edges can't be checked here, so the
    // caller must supply memory that covers them.
    if (!ValidRect(dest, desc.Width, desc.Height) || srcRect->left < 0 || srcRect->top < 0 ||
        srcRect->right < srcRect->left || srcRect->bottom < srcRect->top) {
        return D3DERR_INVALIDCALL;
    }
    const UINT outBytes = PixelBytes(desc.Format);
    const LONG srcWidth = srcRect->right - srcRect->left, srcHeight = srcRect->bottom - srcRect->top;
    const bool compressed = BlockBytes(srcFormat) != 0;
    // Blocks can't be addressed by pixel, and inBytes below is 0 for them, so a compressed picture
    // has to be read from its first block.
    if (compressed && (srcRect->left != 0 || srcRect->top != 0)) {
        return D3DERR_INVALIDCALL;
    }
    const LONG destWidth = dest.right - dest.left, destHeight = dest.bottom - dest.top;
    // The overlap of the two sizes: a 200 x 100 source and a 256 x 64 destination give 200 x 64.
    const LONG copyWidth = std::min(srcWidth, destWidth), copyHeight = std::min(srcHeight, destHeight);
    // The pixels that land on the surface, decoded once.
    std::vector<uint32_t> pixels(size_t(std::max<LONG>(copyWidth, 0)) * size_t(std::max<LONG>(copyHeight, 0)));
    const UINT inBytes = PixelBytes(srcFormat);
    const auto* source = static_cast<const uint8_t*>(srcMemory) + size_t(srcRect->top) * srcPitch +
                         size_t(srcRect->left) * inBytes;
    // Decoding comes before the lock, so a failure leaves the surface untouched. An empty picture
    // skips the call, as data() of an empty vector may be null and D3DXDecodePixels answers false
    // to that.
    if (!pixels.empty() && !D3DXDecodePixels(srcFormat, source, srcPitch, UINT(copyWidth), UINT(copyHeight),
                                             pixels.data())) {
        return D3DERR_INVALIDCALL;
    }

    // The whole surface is rewritten when the rectangle covers it, so its old contents
    // need not be read back.
    const bool coversWhole = std::memcmp(&dest, &whole, sizeof dest) == 0;
    D3DLOCKED_RECT locked{};
    // Locking a rectangle makes pBits point at its top left pixel, so the rows and columns below
    // count from 0 without adding dest.left or dest.top.
    if (FAILED(destSurface->LockRect(&locked, &dest, coversWhole ? D3DLOCK_DISCARD : 0))) {
        return D3DERR_INVALIDCALL;
    }
    for (LONG y = 0; y < destHeight; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        // x carries over from the copy loop to the fill loop. Rows below the picture skip the
        // copy, so they are filled from column 0.
        LONG x = 0;
        if (y < copyHeight) {
            const uint32_t* in = pixels.data() + size_t(y) * size_t(copyWidth);
            for (; x < copyWidth; ++x) Encode(desc.Format, in[x], row + size_t(x) * outBytes);
        }
        // Transparent black beyond the picture (formats without alpha keep theirs opaque).
        for (; x < destWidth; ++x) Encode(desc.Format, 0, row + size_t(x) * outBytes);
    }
    destSurface->UnlockRect();
    return D3D_OK;
}

// Converts pixel by pixel through Decode and Encode. With the point filter the source rectangle is
// stretched over the destination one; with no filter the overlap is copied 1:1 and the rest of the
// destination keeps its pixels.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* destSurface, const PALETTEENTRY*, const RECT* destRect,
                                   IDirect3DSurface9* srcSurface, const PALETTEENTRY*, const RECT* srcRect,
                                   DWORD filter, D3DCOLOR colorKey) {
    if (!destSurface || !srcSurface || destSurface == srcSurface || colorKey != 0) {
        return D3DERR_INVALIDCALL;
    }
    const DWORD kind = filter & 0xFF;
    if (kind != D3DX_FILTER_NONE && kind != D3DX_FILTER_POINT) {
        DebugPrint("D3DXLoadSurfaceFromSurface: only point and unfiltered copies are supported\n");
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC in{}, out{};
    if (FAILED(srcSurface->GetDesc(&in)) || FAILED(destSurface->GetDesc(&out)) || !IsSourceFormat(in.Format) ||
        BlockBytes(in.Format) != 0 ||
        !IsDestinationFormat(out.Format)) {
        return D3DERR_INVALIDCALL;
    }
    const RECT srcWhole{0, 0, LONG(in.Width), LONG(in.Height)}, destWhole{0, 0, LONG(out.Width), LONG(out.Height)};
    const RECT from = srcRect ? *srcRect : srcWhole, to = destRect ? *destRect : destWhole;
    if (!ValidRect(from, in.Width, in.Height) || !ValidRect(to, out.Width, out.Height)) {
        return D3DERR_INVALIDCALL;
    }
    D3DLOCKED_RECT source{};
    if (FAILED(srcSurface->LockRect(&source, nullptr, D3DLOCK_READONLY))) {
        return D3DERR_INVALIDCALL;
    }
    D3DLOCKED_RECT dest{};
    // The whole surface is locked, so the destination rectangle's offset is added by hand in the
    // loop. If this lock fails, the source has to be unlocked before leaving.
    if (FAILED(destSurface->LockRect(&dest, nullptr, 0))) {
        srcSurface->UnlockRect();
        return D3DERR_INVALIDCALL;
    }
    const LONG fw = from.right - from.left, fh = from.bottom - from.top;
    const LONG tw = to.right - to.left, th = to.bottom - to.top;
    const UINT inBytes = PixelBytes(in.Format), outBytes = PixelBytes(out.Format);
    const bool scale = kind == D3DX_FILTER_POINT;
    const LONG w = scale ? tw : std::min(tw, fw), h = scale ? th : std::min(th, fh);
    for (LONG y = 0; y < h; ++y) {
        // Picks the source row by rounding down: 2 rows stretched to 4 are read as 0, 0, 1, 1. As
        // y stays below th, the result stays below fh. The 64-bit product can't overflow for large
        // surfaces.
        const LONG sy = from.top + (scale ? LONG((int64_t(y) * fh) / th) : y);
        const auto* inRow = static_cast<const uint8_t*>(source.pBits) + size_t(sy) * size_t(source.Pitch);
        auto* outRow = static_cast<uint8_t*>(dest.pBits) + size_t(to.top + y) * size_t(dest.Pitch);
        for (LONG x = 0; x < w; ++x) {
            const LONG sx = from.left + (scale ? LONG((int64_t(x) * fw) / tw) : x);
            Encode(out.Format, Decode(in.Format, inRow + size_t(sx) * inBytes), outRow + size_t(to.left + x) * outBytes);
        }
    }
    destSurface->UnlockRect();
    srcSurface->UnlockRect();
    return D3D_OK;
}

// Writes width x height A8R8G8B8 words to out with no gap between rows. For compressed formats the
// pitch is the distance between rows of blocks, not rows of pixels.
bool D3DXDecodePixels(D3DFORMAT format, const void* memory, UINT pitch, UINT width, UINT height, uint32_t* out) {
    if (!memory || !out) return false;
    const auto* bytes = static_cast<const uint8_t*>(memory);
    if (const UINT block = BlockBytes(format)) {
        // Rounds up to whole blocks: a width of 5 needs 2 blocks, so DXT1 needs a pitch of at
        // least 16 bytes.
        const UINT across = (width + 3) / 4;
        if (width > 0 && pitch < across * block) return false;
        const int flags = SquishFlags(format);
        uint8_t rgba[64];
        for (UINT by = 0; by < (height + 3) / 4; ++by) {
            for (UINT bx = 0; bx < across; ++bx) {
                squish::Decompress(rgba, bytes + size_t(by) * pitch + size_t(bx) * block, flags);
                // A block decodes to 4 x 4 pixels even at the edge, so the extra ones are skipped
                // here. With a height of 6, the second row of blocks supplies rows 4 and 5 only.
                for (UINT py = 0; py < 4 && by * 4 + py < height; ++py) {
                    for (UINT px = 0; px < 4 && bx * 4 + px < width; ++px) {
                        const uint8_t* p = rgba + 4 * (py * 4 + px);
                        // squish delivers red, green, blue, alpha bytes, so red and blue change
                        // places relative to the byte order Decode reads.
                        out[size_t(by * 4 + py) * width + bx * 4 + px] =
                            uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                    }
                }
            }
        }
        return true;
    }
    const UINT inBytes = PixelBytes(format);
    if (inBytes == 0 || format == D3DFMT_X1R5G5B5 || (width > 0 && pitch < width * inBytes)) return false;
    for (UINT y = 0; y < height; ++y) {
        const uint8_t* row = bytes + size_t(y) * pitch;
        for (UINT x = 0; x < width; ++x) out[size_t(y) * width + x] = Decode(format, row + size_t(x) * inBytes);
    }
    return true;
}
