#pragma once
// The complete device state as the renderer asks for it, and the queued state changes
// that carry it to the device (see Direct3D::flushStates).

#include "platform/d3d9/d3d9.h"

#include <cstdint>

struct StateStreamSource {
    IDirect3DVertexBuffer9* buffer;
    UINT stride;
    UINT offset;
};

// Every array is indexed by the Direct3D 9 enumeration value.
struct StateRecord {
    DWORD renderStates[256];
    DWORD stageStates[8][128];
    float vertexConstants[96][4];
    float pixelConstants[8][4];
    IDirect3DBaseTexture9* textures[8];
    IDirect3DPixelShader9* pixelShader;
    IDirect3DVertexShader9* vertexShader;
    DWORD fvf;
    DWORD softwareVertexProcessing;
    DWORD samplerStates[16][128];
    D3DMATRIX transforms[300];
    D3DMATERIAL9 material;
    StateStreamSource streams[16];
    IDirect3DIndexBuffer9* indices;
    D3DVIEWPORT9 viewport;
    D3DLIGHT9 lights[8];
    DWORD lightEnables[8];
    IDirect3DVertexDeclaration9* declaration;
};

// A queued state change: the value travels in the requested record.
struct RenderCommand {
    uint32_t kind;
    uint32_t a;
    uint32_t b;
};

enum RenderCommandKind : uint32_t {
    RC_MATERIAL = 0,
    RC_RENDER_STATE = 1,
    RC_TEXTURE = 2,
    RC_STAGE_STATE = 3,
    RC_VERTEX_SHADER = 4,
    RC_PIXEL_SHADER = 5,
    RC_FVF = 6,
    RC_SAMPLER_STATE = 7,
    RC_SOFTWARE_VP = 8,
    RC_TRANSFORM = 9,
    RC_VERTEX_CONSTANTS = 10,
    RC_PIXEL_CONSTANT = 11,
    RC_STREAM_SOURCE = 12,
    RC_INDICES = 13,
    RC_VIEWPORT = 14,
    RC_LIGHT = 15,
    RC_LIGHT_ENABLE = 16,
    RC_DECLARATION = 17,
};
