// Fitting texture requests to the device and loading surfaces from memory, against
// doubles of a device (for its caps) and of a lockable surface.

#include "platform/d3d9/d3dx9.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace d3_dx9_texture_test {

namespace {

class CapsDevice : public IDirect3DDevice9 {
public:
    explicit CapsDevice(DWORD textureCaps, DWORD maxSize = 2048) {
        caps.TextureCaps = textureCaps;
        caps.MaxTextureWidth = caps.MaxTextureHeight = maxSize;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetDeviceCaps(D3DCAPS9* out) override {
        *out = caps;
        return D3D_OK;
    }
    D3DCAPS9 caps{};
};

// A surface in memory of any 2- or 4-byte format, with the flags of its last lock.
class BytesSurface : public IDirect3DSurface9 {
public:
    BytesSurface(UINT w, UINT h, D3DFORMAT f, UINT bytesPerPixel)
        : width(w), height(h), format(f), bpp(bytesPerPixel), bytes(size_t(w) * h * bytesPerPixel, 0xCD) {}
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* d) override {
        *d = {format, D3DRTYPE_SURFACE, 0, D3DPOOL_MANAGED, D3DMULTISAMPLE_NONE, 0, width, height};
        return D3D_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT* r, const RECT* rect, DWORD flags) override {
        lockFlags = flags;
        size_t offset = rect ? (size_t(rect->top) * width + size_t(rect->left)) * bpp : 0;
        r->Pitch = int32_t(width * bpp);
        r->pBits = bytes.data() + offset;
        return D3D_OK;
    }
    HRESULT UnlockRect() override { return D3D_OK; }
    uint32_t word(UINT x, UINT y) const {
        uint32_t v = 0;
        std::memcpy(&v, &bytes[(size_t(y) * width + x) * bpp], bpp);
        return v;
    }
    UINT width, height;
    D3DFORMAT format;
    UINT bpp;
    std::vector<uint8_t> bytes;
    DWORD lockFlags = 0;
};

TEST(D3DXCheckTextureRequirements, RoundsToWhatTheDeviceAccepts) {
    CapsDevice pow2(D3DPTEXTURECAPS_POW2, 2048);
    struct Case {
        UINT w, h, levels;
        D3DFORMAT format;
        UINT ew, eh, elevels;
        D3DFORMAT eformat;
    };
    const Case cases[] = {
        {100, 60, 1, D3DFMT_A8R8G8B8, 128, 64, 1, D3DFMT_A8R8G8B8},
        {100, 60, 0, D3DFMT_R8G8B8, 128, 64, 8, D3DFMT_X8R8G8B8},  // 0 levels: the full chain of 128
        {64, 64, 20, D3DFMT_R5G6B5, 64, 64, 7, D3DFMT_R5G6B5},
        {64, 64, 7, D3DFMT_DXT1, 64, 64, 7, D3DFMT_A8R8G8B8},
        {32, 16, 1, D3DFMT_DXT5, 32, 16, 1, D3DFMT_A8R8G8B8},
        {5000, 3000, 1, D3DFMT_A4R4G4B4, 2048, 2048, 1, D3DFMT_A4R4G4B4},
        {0, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_X8R8G8B8, 256, 256, 9, D3DFMT_X8R8G8B8},
    };
    for (const Case& c : cases) {
        UINT w = c.w, h = c.h, levels = c.levels;
        D3DFORMAT format = c.format;
        ASSERT_EQ(D3DXCheckTextureRequirements(&pow2, &w, &h, &levels, 0, &format, D3DPOOL_MANAGED), D3D_OK);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
        EXPECT_EQ(levels, c.elevels) << c.w << "x" << c.h;
        EXPECT_EQ(format, c.eformat) << c.w << "x" << c.h;
    }
    // Without the power-of-two cap the size stays.
    CapsDevice any(0, 4096);
    UINT w = 100, h = 60, levels = 1;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    ASSERT_EQ(D3DXCheckTextureRequirements(&any, &w, &h, &levels, 0, &format, D3DPOOL_MANAGED), D3D_OK);
    EXPECT_EQ(w, 100u);
    EXPECT_EQ(h, 60u);
    EXPECT_EQ(D3DXCheckTextureRequirements(nullptr, &w, &h, &levels, 0, &format, D3DPOOL_MANAGED),
              D3DERR_INVALIDCALL);
}

// A 3 x 2 picture of (red, green, blue / white, half-grey, transparent) in each source
// format, loaded into a 4 x 4 A8R8G8B8 surface: the picture in the top-left corner,
// transparent black around it.
TEST(D3DXLoadSurfaceFromMemory, ConvertsEachSourceFormatIntoTheTopLeftCorner) {
    struct Source {
        D3DFORMAT format;
        std::vector<uint8_t> bytes;  // two rows of three pixels, rows packed
        uint32_t expected[6];
    };
    const Source sources[] = {
        {D3DFMT_A8R8G8B8,
         {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255, 128, 128, 128, 128, 0, 0, 0, 0},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0x80808080, 0x00000000}},
        {D3DFMT_X8R8G8B8,
         {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 128, 128, 128, 0, 0, 0, 0, 0},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF808080, 0xFF000000}},
        {D3DFMT_R8G8B8,
         {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 128, 128, 128, 0, 0, 0},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF808080, 0xFF000000}},
        // R5G6B5: 0xF800 red, 0x07E0 green, 0x001F blue, 0xFFFF white, 0x8410 (16, 32, 16) grey.
        {D3DFMT_R5G6B5,
         {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF, 0x10, 0x84, 0x00, 0x00},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF848284, 0xFF000000}},
        // A1R5G5B5: 0xFC00 red, 0x83E0 green, 0x801F blue, 0xFFFF white, 0x4210 grey without alpha.
        {D3DFMT_A1R5G5B5,
         {0x00, 0xFC, 0xE0, 0x83, 0x1F, 0x80, 0xFF, 0xFF, 0x10, 0x42, 0x00, 0x00},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0x00848484, 0x00000000}},
        // A4R4G4B4: 0xFF00 red, 0xF0F0 green, 0xF00F blue, 0xFFFF white, 0x8888 half grey.
        {D3DFMT_A4R4G4B4,
         {0x00, 0xFF, 0xF0, 0xF0, 0x0F, 0xF0, 0xFF, 0xFF, 0x88, 0x88, 0x00, 0x00},
         {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0x88888888, 0x00000000}},
    };
    for (const Source& s : sources) {
        BytesSurface surface(4, 4, D3DFMT_A8R8G8B8, 4);
        const UINT pitch = UINT(s.bytes.size() / 2);
        const RECT rect{0, 0, 3, 2};
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(&surface, nullptr, nullptr, s.bytes.data(), s.format, pitch, nullptr,
                                            &rect, D3DX_FILTER_NONE, 0),
                  D3D_OK)
            << s.format;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(surface.word(UINT(i % 3), UINT(i / 3)), s.expected[i]) << "format " << s.format << " pixel " << i;
        }
        for (UINT y = 0; y < 4; ++y) {
            for (UINT x = 0; x < 4; ++x) {
                if (x < 3 && y < 2) continue;
                EXPECT_EQ(surface.word(x, y), 0u) << "format " << s.format << " at " << x << "," << y;
            }
        }
        EXPECT_TRUE(surface.lockFlags & D3DLOCK_DISCARD);
    }
}

TEST(D3DXLoadSurfaceFromMemory, WritesTheSurfacesFormatAndCutsOffWhatDoesNotFit) {
    // Red and a half-transparent blue into 16-bit surfaces.
    const uint32_t argb[2] = {0xFFFF0000u, 0x800000FFu};
    const RECT rect{0, 0, 2, 1};
    struct Case {
        D3DFORMAT format;
        uint32_t red, blue;
    };
    const Case cases[] = {
        {D3DFMT_R5G6B5, 0xF800, 0x001F},
        {D3DFMT_X1R5G5B5, 0xFC00, 0x801F},
        {D3DFMT_A1R5G5B5, 0xFC00, 0x801F},
        {D3DFMT_A4R4G4B4, 0xFF00, 0x800F},
    };
    for (const Case& c : cases) {
        BytesSurface surface(2, 1, c.format, 2);
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(&surface, nullptr, nullptr, argb, D3DFMT_A8R8G8B8, 8, nullptr, &rect,
                                            D3DX_FILTER_NONE, 0),
                  D3D_OK);
        EXPECT_EQ(surface.word(0, 0), c.red) << c.format;
        EXPECT_EQ(surface.word(1, 0), c.blue) << c.format;
    }
    // A picture wider and taller than the surface is cut off at its edges.
    std::vector<uint32_t> big(8 * 8);
    for (size_t i = 0; i < big.size(); ++i) big[i] = 0xFF000000u | uint32_t(i);
    BytesSurface small(4, 2, D3DFMT_A8R8G8B8, 4);
    const RECT all{0, 0, 8, 8};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(&small, nullptr, nullptr, big.data(), D3DFMT_A8R8G8B8, 32, nullptr, &all,
                                        D3DX_FILTER_NONE, 0),
              D3D_OK);
    EXPECT_EQ(small.word(3, 1), 0xFF00000Bu);  // row 1, column 3 of the 8-wide picture
}

TEST(D3DXLoadSurfaceFromMemory, RefusesWhatItDoesNotDo) {
    BytesSurface surface(4, 4, D3DFMT_A8R8G8B8, 4);
    const uint32_t pixel = 0xFFFFFFFFu;
    const RECT one{0, 0, 1, 1};
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(&surface, nullptr, nullptr, &pixel, D3DFMT_A8R8G8B8, 4, nullptr, &one, 2, 0),
              D3DERR_INVALIDCALL);  // a filter
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(&surface, nullptr, nullptr, &pixel, D3DFMT_A8R8G8B8, 4, nullptr, &one,
                                        D3DX_FILTER_NONE, 0xFF000000u),
              D3DERR_INVALIDCALL);  // a colour key
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(&surface, nullptr, nullptr, &pixel, D3DFMT_DXT1, 4, nullptr, &one,
                                        D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);  // a source format it does not read
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(&surface, nullptr, nullptr, &pixel, D3DFMT_A8R8G8B8, 2, nullptr, &one,
                                        D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);  // a pitch shorter than a row
    const RECT outside{2, 2, 6, 6};
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(&surface, nullptr, &outside, &pixel, D3DFMT_A8R8G8B8, 4, nullptr, &one,
                                        D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);  // a destination outside the surface
}

}  // namespace

} // namespace d3_dx9_texture_test
