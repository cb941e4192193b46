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
