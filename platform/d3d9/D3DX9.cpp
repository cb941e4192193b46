// The D3DX 9 subset: saving a surface as a JPEG file (libjpeg) and matrix products.

#include "platform/d3d9/d3dx9.h"

#include "core/DebugPrint.h"
#include "platform/win32/Path.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

// libjpeg only knows the base struct; it must stay the first member so that OnJpegError can cast
// the pointer back and reach the jump buffer.
struct JpegError {
    jpeg_error_mgr base;
    jmp_buf jump;
};

// Replaces libjpeg's default handler, which ends the process. The library expects error_exit not
// to return, so this one jumps back into WriteJpeg.
void OnJpegError(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    DebugPrint("D3DXSaveSurfaceToFileA: %s\n", message);
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Kept out of the function that calls setjmp, so no local lives across the jump.
bool WriteJpeg(FILE* file, const std::vector<uint8_t>& rgb, UINT width, UINT height) {
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = OnJpegError;
    // Zero on the direct call; a later libjpeg error comes back here with 1, and the compressor's
    // memory is freed before failure is reported. The caller still owns the file in both cases.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Derives its settings from the input colour space, so that must be set first; the quality
    // call then adjusts the tables made here.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline itself. Rows are packed without padding: at
    // width 100, row 2 starts at byte 600.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}  // namespace

// Copies the chosen part of the surface into packed RGB, unlocks the surface and only then writes
// the file, so no file error can leave the surface locked. A null rectangle means the whole
// surface.
HRESULT D3DXSaveSurfaceToFileA(const char* fileName, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY*, const RECT* rect) {
    if (!fileName || !surface) {
        return D3DERR_INVALIDCALL;
    }
    if (format != D3DXIFF_JPG) {
        DebugPrint("D3DXSaveSurfaceToFileA: only JPEG files are written\n");
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC desc{};
    // Both accepted formats take four bytes a pixel with the colours in the same places, which the
    // copy loop relies on; the fourth byte is dropped.
    if (FAILED(surface->GetDesc(&desc)) || (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8)) {
        DebugPrint("D3DXSaveSurfaceToFileA: unsupported surface\n");
        return D3DERR_INVALIDCALL;
    }
    RECT r = rect ? *rect : RECT{0, 0, LONG(desc.Width), LONG(desc.Height)};
    // Right and bottom are exclusive, so they may equal the surface's size, while an empty or
    // reversed rectangle is refused. This also keeps the unsigned width and height below from
    // wrapping.
    if (r.left < 0 || r.top < 0 || r.right > LONG(desc.Width) || r.bottom > LONG(desc.Height) || r.left >= r.right ||
        r.top >= r.bottom) {
        return D3DERR_INVALIDCALL;
    }
    UINT width = UINT(r.right - r.left), height = UINT(r.bottom - r.top);
    D3DLOCKED_RECT locked{};
    if (FAILED(surface->LockRect(&locked, &r, D3DLOCK_READONLY))) {
        DebugPrint("D3DXSaveSurfaceToFileA: the surface cannot be read\n");
        return D3DERR_INVALIDCALL;
    }
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (UINT y = 0; y < height; ++y) {
        // The locked pointer already stands at the rectangle's top left corner, so x and y count
        // from there. Rows are Pitch bytes apart, which can be more than width * 4.
        const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        for (UINT x = 0; x < width; ++x) {
            // Stored as the little-endian word 0xAARRGGBB: bytes B, G, R, A.
            uint8_t* out = &rgb[(size_t(y) * width + x) * 3];
            // Turns blue-first into red-first: the word 0xFF112233 lies in memory as 33 22 11 FF
            // and comes out as 11 22 33.
            out[0] = row[x * 4 + 2];
            out[1] = row[x * 4 + 1];
            out[2] = row[x * 4 + 0];
        }
    }
    surface->UnlockRect();

    std::string path = ResolvePath(fileName);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        DebugPrint("D3DXSaveSurfaceToFileA: cannot create \"%s\"\n", fileName);
        return D3DERR_INVALIDCALL;
    }
    bool ok = WriteJpeg(file, rgb, width, height);
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // because the last buffered bytes may only reach the disk here.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        // A partly written picture is not left behind.
        std::remove(path.c_str());
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

// Row i of a times column j of b; with Direct3D's row vectors the result applies a first, then b.
// The product is built in a local, so out may be the same matrix as a or b.
D3DMATRIX* D3DXMatrixMultiply(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                        a->m[i][3] * b->m[3][j];
        }
    }
    *out = r;
    return out;
}

// Stores the transpose of a * b, not a product with a transposed input. Reading from the local r
// keeps out free to alias either input.
D3DMATRIX* D3DXMatrixMultiplyTranspose(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b) {
    D3DMATRIX r;
    D3DXMatrixMultiply(&r, a, b);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            out->m[i][j] = r.m[j][i];
        }
    }
    return out;
}

D3DMATRIX* D3DXMatrixIdentity(D3DMATRIX* out) {
    std::memset(out, 0, sizeof *out);
    out->m[0][0] = out->m[1][1] = out->m[2][2] = out->m[3][3] = 1.0f;
    return out;
}

// The general inverse by cofactors; null (out untouched) when the matrix is singular.
D3DMATRIX* D3DXMatrixInverse(D3DMATRIX* out, float* determinant, const D3DMATRIX* m) {
    // The matrix as 16 floats in row order: a[6] is m[1][2].
    const float* a = &m->m[0][0];
    float inv[16];
    // The block below fills inv with the adjugate, the cofactors already transposed: inv[4]
    // belongs to a[1]. Each entry still has to be divided by the determinant.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expansion along the first row, reusing the cofactors. For a diagonal of 2, 4, 5, 1, inv[0]
    // is 20 and the determinant 40, so the first element of the inverse is 20 / 40 = 0.5.
    const float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (determinant) *determinant = det;
    // Only an exact zero counts as singular; a tiny determinant still gives a result, with very
    // large elements. The determinant has been stored by now, so the caller gets it either way.
    if (det == 0.0f) return nullptr;
    const float scale = 1.0f / det;
    // The input is no longer needed here, so out may be m itself.
    for (int i = 0; i < 16; ++i) (&out->m[0][0])[i] = inv[i] * scale;
    return out;
}
