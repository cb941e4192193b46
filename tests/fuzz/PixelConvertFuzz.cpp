// libFuzzer target for the Direct3D stand-in's pixel converters: the 16- and 32-bit
// formats and the DXT1-DXT5 block decoders, over any bytes. The first four bytes choose
// the format, the width and the height (1-64); the rest are the pixels at the format's
// pitch, cut to whole rows.

#include "platform/d3d9/d3dx9.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    static const D3DFORMAT kFormats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A1R5G5B5,
                                         D3DFMT_A4R4G4B4, D3DFMT_DXT1,     D3DFMT_DXT2,   D3DFMT_DXT3,
                                         D3DFMT_DXT4,     D3DFMT_DXT5,     D3DFMT_X1R5G5B5, D3DFMT_P8};
    const D3DFORMAT format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
    const UINT width = UINT(data[1] % 64) + 1, height = UINT(data[2] % 64) + 1;
    const bool blocks = format >= D3DFMT_DXT1 && format <= D3DFMT_DXT5 && (format & 0xFFFFFF) == 0x545844;
    const UINT bytes = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 4 : 2;
    const UINT pitch = blocks ? ((width + 3) / 4) * (format == D3DFMT_DXT1 ? 8 : 16) : width * bytes;
    const UINT rows = blocks ? (height + 3) / 4 : height;
    const size_t need = size_t(pitch) * rows;
    if (size - 4 < need) return 0;
    std::vector<uint32_t> out(size_t(width) * height, 0xDEADBEEFu);
    const bool ok = D3DXDecodePixels(format, data + 4, pitch, width, height, out.data());
    const bool readable = blocks || format != D3DFMT_X1R5G5B5;
    if (ok != (readable && format != D3DFMT_P8)) abort();
    // A too-small pitch is refused, never read past.
    if (pitch > 1 && D3DXDecodePixels(format, data + 4, pitch - 1, width, height, out.data())) abort();
    return 0;
}
