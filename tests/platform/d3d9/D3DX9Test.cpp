// Saving surfaces as JPEG files and the matrix helpers.

#include "JpegRead.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/win32/Window.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace d3_dx9_test {

namespace {

// A memory surface the JPEG writer can lock, without a device.
class MemorySurface : public IDirect3DSurface9 {
public:
    // Storage is one 32-bit element per pixel whatever format is given; the format only affects
    // what GetDesc reports.
    MemorySurface(UINT w, UINT h, D3DFORMAT f) : width(w), height(h), format(f), pixels(size_t(w) * h) {}
    // The tests keep the surface on the stack, so the count is a constant and Release never
    // deletes it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* d) override {
        *d = {format, D3DRTYPE_SURFACE, 0, D3DPOOL_SCRATCH, D3DMULTISAMPLE_NONE, 0, width, height};
        return D3D_OK;
    }
    // The pitch is in bytes but the offset counts pixels, because it is added to a pointer to
    // 32-bit elements. In a surface 64 wide, a rectangle starting at left 2, top 1 begins at
    // element 66.
    HRESULT LockRect(D3DLOCKED_RECT* r, const RECT* rect, DWORD) override {
        size_t offset = rect ? size_t(rect->top) * width + size_t(rect->left) : 0;
        r->Pitch = int32_t(width * 4);
        r->pBits = pixels.data() + offset;
        return D3D_OK;
    }
    HRESULT UnlockRect() override { return D3D_OK; }
    UINT width, height;
    D3DFORMAT format;
    std::vector<uint32_t> pixels;
};

TEST(D3DXSaveSurfaceToFile, WritesAReadableJpegOfTheSurface) {
    TempDir dir;
    MemorySurface surface(64, 48, D3DFMT_A8R8G8B8);
    // The upper half is opaque red and the lower half opaque blue, so swapped colour channels or
    // flipped rows would both be noticed.
    for (UINT y = 0; y < 48; ++y)
        for (UINT x = 0; x < 64; ++x) surface.pixels[y * 64 + x] = y < 24 ? 0xFFFF0000u : 0xFF0000FFu;
    std::string name = dir.file("shot.jpg");
    ASSERT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_JPG, &surface, nullptr, nullptr), D3D_OK);
    DecodedJpeg image;
    ASSERT_TRUE(DecodeJpeg(name, &image));
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
    // Three bytes per pixel: row 10, column 10 starts at byte 1950. Both samples lie well away
    // from the colour border at row 24, and the limits are loose because JPEG is lossy.
    const uint8_t* top = &image.rgb[(10 * 64 + 10) * 3];
    const uint8_t* bottom = &image.rgb[(40 * 64 + 10) * 3];
    EXPECT_GT(top[0], 220);
    EXPECT_LT(top[2], 40);
    EXPECT_LT(bottom[0], 40);
    EXPECT_GT(bottom[2], 220);
}

TEST(D3DXSaveSurfaceToFile, RefusesWhatItCannotWrite) {
    TempDir dir;
    MemorySurface surface(8, 8, D3DFMT_A8R8G8B8);
    MemorySurface wrongFormat(8, 8, D3DFMT_R5G6B5);
    std::string name = dir.file("x.jpg");
    // One pixel wider than the 8 x 8 surface.
    RECT outside = {0, 0, 9, 8};
    EXPECT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_BMP, &surface, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_JPG, &wrongFormat, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA(name.c_str(), D3DXIFF_JPG, &surface, nullptr, &outside), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA(dir.file("missing/dir/x.jpg").c_str(), D3DXIFF_JPG, &surface, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    // None of the refused calls that used this name may leave a file behind, not even an empty
    // one.
    EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(D3DXMatrix, MultiplyTransposeIsTheTransposedProduct) {
    D3DMATRIX a, b, product, transposed;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The values are chosen so that the product is not symmetric: element [1][2] is 144
            // and [2][1] is 152. A forgotten transpose would therefore fail.
            a.m[i][j] = float(i * 4 + j + 1);
            b.m[i][j] = float((i + 2) * (j + 1)) * 0.5f;
        }
    D3DXMatrixMultiply(&product, &a, &b);
    // Row 1 of a is 5, 6, 7, 8 and column 2 of b is 3, 4.5, 6, 7.5.
    EXPECT_FLOAT_EQ(product.m[1][2], 5 * 3.0f + 6 * 4.5f + 7 * 6.0f + 8 * 7.5f);
    D3DXMatrixMultiplyTranspose(&transposed, &a, &b);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(transposed.m[i][j], product.m[j][i]);
    // The output is also the first input, so the function must not overwrite elements of a that it
    // still has to read.
    D3DXMatrixMultiplyTranspose(&a, &a, &b);  // in place
    EXPECT_FLOAT_EQ(a.m[2][1], product.m[1][2]);
}

}  // namespace

} // namespace d3_dx9_test
