#pragma once
// The D3DX 9 subset the game uses, over our Direct3D 9 stand-in.

#include "platform/d3d9/d3d9.h"

enum D3DXIMAGE_FILEFORMAT { D3DXIFF_BMP = 0, D3DXIFF_JPG = 1, D3DXIFF_TGA = 2, D3DXIFF_PNG = 3 };

struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};

struct D3DXMATRIX : D3DMATRIX {};

// Writes the surface (or the rectangle of it) to a file. Only D3DXIFF_JPG is
// supported, from D3DFMT_A8R8G8B8 and D3DFMT_X8R8G8B8 surfaces that can be locked.
HRESULT D3DXSaveSurfaceToFileA(const char* fileName, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY* palette, const RECT* rect);

// out = transpose(a x b); out may alias a or b.
D3DMATRIX* D3DXMatrixMultiplyTranspose(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b);
D3DMATRIX* D3DXMatrixMultiply(D3DMATRIX* out, const D3DMATRIX* a, const D3DMATRIX* b);
D3DMATRIX* D3DXMatrixIdentity(D3DMATRIX* out);
// out = the inverse of m (row-vector convention, any 4 x 4 matrix); the determinant is
// written when asked for. Null, out untouched, for a singular matrix.
D3DMATRIX* D3DXMatrixInverse(D3DMATRIX* out, float* determinant, const D3DMATRIX* m);

// ---- Textures ----

// The pixel decoder behind D3DXLoadSurfaceFromMemory: `width` x `height` pixels of
// `memory` (rows `pitch` bytes apart; for DXT formats rows of 4 x 4 blocks, every block
// the rectangle touches present) as A8R8G8B8 words into `out` (width x height words).
// False for a format it does not read or a pitch too small for the width.
bool D3DXDecodePixels(D3DFORMAT format, const void* memory, UINT pitch, UINT width, UINT height, uint32_t* out);

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;

// Rounds a texture request to what the device accepts: a size of 0 or D3DX_DEFAULT
// becomes 256; sizes become powers of two when the caps ask for them (the next power
// up) and at most the largest size; levels of 0, D3DX_DEFAULT or more than the full
// chain (log2 of the larger side + 1) become the full chain; D3DFMT_R8G8B8 becomes
// D3DFMT_X8R8G8B8, and the compressed and paletted formats, which this device does not
// hold, D3DFMT_A8R8G8B8. Null pointers are left out. D3DERR_INVALIDCALL without a
// device or its caps.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice9* device, UINT* width, UINT* height, UINT* levels,
                                     DWORD usage, D3DFORMAT* format, D3DPOOL pool);

// Copies the `srcRect` pixels of `srcMemory` (rows `srcPitch` bytes apart, in
// `srcFormat`: D3DFMT_R8G8B8, A8R8G8B8, X8R8G8B8, R5G6B5, A1R5G5B5, A4R4G4B4, or DXT1 to
// DXT5, whose rows are rows of 4 x 4 blocks and whose rectangle starts at 0, 0) into
// `destRect` of the surface (the whole surface when null), converting to the
// surface's format (A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5 or A4R4G4B4).
// Only D3DX_FILTER_NONE: the picture lands in the top-left corner of the rectangle
// without scaling, what it does not cover becomes transparent black and what lies
// beyond the rectangle is cut off. Palettes and the colour key are not supported (a
// key other than 0 is refused). D3DERR_INVALIDCALL for anything else.
// The caller hands whole blocks: a DXT level smaller than 4 x 4 is one block.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette,
                                  const RECT* destRect, const void* srcMemory, D3DFORMAT srcFormat, UINT srcPitch,
                                  const PALETTEENTRY* srcPalette, const RECT* srcRect, DWORD filter,
                                  D3DCOLOR colorKey);

// Copies `srcRect` of the source surface (the whole surface when null) onto `destRect`
// of the destination (the whole surface when null), scaled with the nearest source
// pixel for each destination pixel and converted between the formats
// D3DXLoadSurfaceFromMemory reads and writes. Only D3DX_FILTER_NONE (no scaling: the
// smaller size is copied) and D3DX_FILTER_POINT; the source must be lockable (memory
// surfaces and managed texture levels). D3DERR_INVALIDCALL for anything else.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette,
                                   const RECT* destRect, IDirect3DSurface9* srcSurface, const PALETTEENTRY* srcPalette,
                                   const RECT* srcRect, DWORD filter, D3DCOLOR colorKey);

// A cube texture of `size` x `size` faces through the device's CreateCubeTexture.
HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* device, UINT size, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DCubeTexture9** texture);

// A block of bytes handed out by D3DX: the shader code that the compile and assemble
// calls produce (here the program's text, NUL-terminated).
class ID3DXBuffer : public IUnknown {
public:
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};
struct D3DXMACRO {
    const char* Name;
    const char* Definition;
};
class ID3DXInclude;
class ID3DXConstantTable;

// Shader programs are GLSL text on this platform: "compiling" or "assembling" a
// source file hands its text back as the shader code, for the device's
// CreateVertexShader/CreatePixelShader to compile. Macros, include handlers, the
// entry point, the profile and the flags have no effect; no error buffer or
// constant table is made. D3DERR_NOTFOUND when the file cannot be read.
HRESULT D3DXCompileShaderFromFileA(const char* fileName, const D3DXMACRO* defines, ID3DXInclude* include,
                                   const char* entryPoint, const char* profile, DWORD flags, ID3DXBuffer** shader,
                                   ID3DXBuffer** errors, ID3DXConstantTable** constants);
HRESULT D3DXAssembleShaderFromFileA(const char* fileName, const D3DXMACRO* defines, ID3DXInclude* include,
                                    DWORD flags, ID3DXBuffer** shader, ID3DXBuffer** errors);
