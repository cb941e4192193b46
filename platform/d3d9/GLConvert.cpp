// Direct3D 9 values in OpenGL terms: comparison, blend and stencil functions, address
// modes, depth formats, vertex formats and declaration types, primitive types.

#include "platform/d3d9/GLInternal.h"

#include <cstring>

// Translates Direct3D enumerations and vertex layouts into the values GL calls take. The switch
// functions are stateless lookups, and a value outside their cases gets a fixed fallback, so
// callers have no error to handle from them; GLUsageLocation and GLDeclType instead report what
// they cannot map, with -1 and false. GLFvfLayout and GLUsageLocation share one numbering of
// attribute locations (position 0, normal 3, colours 4 and 5, texture coordinates from 8), so
// vertices described either way reach the same shader inputs. Change one and the other must
// follow.
GLenum GLCompareFunc(DWORD f) {
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Unlisted factors, zero included, become GL_ONE, which leaves that side of the blend unscaled.
GLenum GLBlendFactor(DWORD b) {
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum GLBlendOp(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// The names cross over: Direct3D's INCRSAT and DECRSAT clamp, as GL_INCR and GL_DECR do, while its
// plain INCR and DECR wrap round and need the _WRAP forms.
GLenum GLStencilOp(DWORD op) {
    switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum GLAddressMode(DWORD a) {
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    // Core from GL 4.4; Mesa offers it on 3.3 contexts through the extension.
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

GLenum GLDepthInternalFormat(D3DFORMAT f) {
    switch (f) {
    case D3DFMT_D16: case D3DFMT_D16_LOCKABLE: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32F;
    // Formats not listed above get a combined depth and stencil buffer, so every format
    // GLHasStencil accepts really has stencil bits behind it.
    default: return GL_DEPTH24_STENCIL8;
    }
}

bool GLHasStencil(D3DFORMAT f) { return f == D3DFMT_D24S8 || f == D3DFMT_D15S1 || f == D3DFMT_D24X4S4; }

void GLIdentity(D3DMATRIX* m) {
    std::memset(m, 0, sizeof *m);
    for (int i = 0; i < 4; ++i) m->m[i][i] = 1.0f;
}

void GLMultiply(D3DMATRIX* out, const D3DMATRIX& a, const D3DMATRIX& b) {
    // The product is built in a local and copied at the end, so out may be the same matrix as a or
    // b.
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    *out = r;
}

// Walks the flags in the fixed order Direct3D lays the fields out in memory, and returns the
// vertex size in bytes. XYZRHW with DIFFUSE and one texture set gives offsets 0, 16 and 20 and
// returns 28. The parts array needs room for 12 entries: position, normal, two colours and eight
// coordinate sets.
UINT GLFvfLayout(DWORD fvf, GLFvfPart* parts, int* count) {
    UINT offset = 0;
    int n = 0;
    if (fvf & D3DFVF_XYZRHW) {
        parts[n++] = {0, 4, GL_FLOAT, false, offset};
        offset += 16;
    } else if (fvf & D3DFVF_XYZ) {
        parts[n++] = {0, 3, GL_FLOAT, false, offset};
        offset += 12;
    }
    if (fvf & D3DFVF_NORMAL) {
        parts[n++] = {3, 3, GL_FLOAT, false, offset};
        offset += 12;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        // GL_BGRA in place of a component count makes GL swap the bytes of a D3DCOLOR into red,
        // green, blue, alpha order; GL accepts it here only with normalised set.
        parts[n++] = {4, GL_BGRA, GL_UNSIGNED_BYTE, true, offset};
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        parts[n++] = {5, GL_BGRA, GL_UNSIGNED_BYTE, true, offset};
        offset += 4;
    }
    UINT tex = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (UINT t = 0; t < tex && t < 8; ++t) {
        parts[n++] = {int(8 + t), 2, GL_FLOAT, false, offset};
        offset += 8;
    }
    *count = n;
    return offset;
}

// Returns -1 for an element that has no shader input, such as a second position or a ninth texture
// coordinate set.
int GLUsageLocation(BYTE usage, BYTE index) {
    switch (usage) {
    case D3DDECLUSAGE_POSITION: case D3DDECLUSAGE_POSITIONT: return index == 0 ? 0 : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return 1;
    case D3DDECLUSAGE_BLENDINDICES: return 2;
    case D3DDECLUSAGE_NORMAL: return 3;
    case D3DDECLUSAGE_COLOR: return index == 0 ? 4 : 5;
    case D3DDECLUSAGE_TANGENT: return 6;
    case D3DDECLUSAGE_TEXCOORD: return index < 8 ? 8 + index : -1;
    default: return -1;
    }
}

bool GLDeclType(BYTE type, GLint* size, GLenum* glType, bool* normalised) {
    *normalised = false;
    switch (type) {
    case D3DDECLTYPE_FLOAT1: *size = 1; *glType = GL_FLOAT; return true;
    case D3DDECLTYPE_FLOAT2: *size = 2; *glType = GL_FLOAT; return true;
    case D3DDECLTYPE_FLOAT3: *size = 3; *glType = GL_FLOAT; return true;
    case D3DDECLTYPE_FLOAT4: *size = 4; *glType = GL_FLOAT; return true;
    case D3DDECLTYPE_D3DCOLOR: *size = GL_BGRA; *glType = GL_UNSIGNED_BYTE; *normalised = true; return true;
    case D3DDECLTYPE_UBYTE4: *size = 4; *glType = GL_UNSIGNED_BYTE; return true;
    case D3DDECLTYPE_UBYTE4N: *size = 4; *glType = GL_UNSIGNED_BYTE; *normalised = true; return true;
    case D3DDECLTYPE_SHORT2: *size = 2; *glType = GL_SHORT; return true;
    case D3DDECLTYPE_SHORT4: *size = 4; *glType = GL_SHORT; return true;
    // On false, size and glType are left unwritten, so the caller must test the result before
    // using them.
    default: return false;
    }
}

// Direct3D counts primitives where GL counts vertices: 10 triangles are 30 vertices as a list but
// 12 as a strip or fan, since each triangle after the first adds one vertex.
GLenum GLPrimitiveMode(D3DPRIMITIVETYPE type, UINT count, GLsizei* vertices) {
    switch (type) {
    case D3DPT_POINTLIST: *vertices = GLsizei(count); return GL_POINTS;
    case D3DPT_LINELIST: *vertices = GLsizei(count * 2); return GL_LINES;
    case D3DPT_LINESTRIP: *vertices = GLsizei(count + 1); return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: *vertices = GLsizei(count * 3); return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: *vertices = GLsizei(count + 2); return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: *vertices = GLsizei(count + 2); return GL_TRIANGLE_FAN;
    }
    *vertices = 0;
    // An unknown type reports zero vertices, so a draw made with the result covers nothing.
    return GL_TRIANGLES;
}
