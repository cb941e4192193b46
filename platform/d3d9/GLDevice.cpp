// The Direct3D 9 device over OpenGL 3.3 core.
//
// Everything is drawn into framebuffer objects whose row 0 is the top of the image,
// as Direct3D stores images: vertex positions are flipped in y on the way out of
// every vertex stage, so textures uploaded top row first and render targets agree,
// and the picture is flipped once more when it is shown in the window. Geometry is
// shifted by half a pixel so that pixel centres fall on integer screen coordinates,
// and clip-space depth runs 0..1 (glClipControl, or a remap in the shader). Matrices
// arrive as Direct3D row-vector matrices and are used as `m * v` on the raw array.
//
// Shader programs handed to CreateVertexShader/CreatePixelShader are GLSL bodies.
// The device puts a preamble in front of them:
//  - vertex stage: inputs in_Position (0), in_BlendWeight (1), in_BlendIndices (2),
//    in_Normal (3), in_Color0 (4), in_Color1 (5), in_Tangent (6), in_TexCoord0-7 (8-15),
//    each bound to the declaration element or FVF part of that usage; constants
//    `uniform vec4 c[96]`; and gvSetPosition(vec4 clip) to write the position;
//  - pixel stage: constants `uniform vec4 pc[8]` (GL wants one type per uniform name), samplers s0-s7 bound to stages 0-7,
//    and gvOutput(vec4 colour), which applies the alpha test and writes the colour.

#include "platform/d3d9/GLDevice.h"

#include "core/DebugPrint.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "platform/win32/WindowSDL.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

SDL_GLContext g_Context = nullptr;
bool g_SimulateContextFailure = false;
bool g_SimulateOutOfMemory = false;
int g_SimulatedMajor = 0, g_SimulatedMinor = 0;
int g_FailResets = 0;
bool g_GammaThroughDisplay = false;
GLDevice* g_LiveDevice = nullptr;
std::vector<uint32_t>* g_CapturePixels = nullptr;
int* g_CaptureWidth = nullptr;
int* g_CaptureHeight = nullptr;
uint64_t g_NextShaderId = 1;

const char* kVertexPreamble = R"(#version 330 core
layout(location = 0) in vec4 in_Position;
layout(location = 1) in vec4 in_BlendWeight;
layout(location = 2) in vec4 in_BlendIndices;
layout(location = 3) in vec4 in_Normal;
layout(location = 4) in vec4 in_Color0;
layout(location = 5) in vec4 in_Color1;
layout(location = 6) in vec4 in_Tangent;
layout(location = 8) in vec4 in_TexCoord0;
layout(location = 9) in vec4 in_TexCoord1;
layout(location = 10) in vec4 in_TexCoord2;
layout(location = 11) in vec4 in_TexCoord3;
layout(location = 12) in vec4 in_TexCoord4;
layout(location = 13) in vec4 in_TexCoord5;
layout(location = 14) in vec4 in_TexCoord6;
layout(location = 15) in vec4 in_TexCoord7;
uniform vec4 c[96];
uniform vec2 gv_PixelOffset;
uniform int gv_DepthRemap;
void gvSetPosition(vec4 p) {
    p.y = -p.y;
    p.xy += gv_PixelOffset * p.w;
    if (gv_DepthRemap != 0) p.z = 2.0 * p.z - p.w;
    gl_Position = p;
}
)";

const char* kPixelPreamble = R"(#version 330 core
uniform vec4 pc[8];
uniform int gv_AlphaFunc;
uniform float gv_AlphaRef;
out vec4 gv_FragColor;
void gvOutput(vec4 colour) {
    float a = floor(clamp(colour.a, 0.0, 1.0) * 255.0 + 0.5);
    bool pass = true;
    if (gv_AlphaFunc == 1) pass = false;
    else if (gv_AlphaFunc == 2) pass = a < gv_AlphaRef;
    else if (gv_AlphaFunc == 3) pass = a == gv_AlphaRef;
    else if (gv_AlphaFunc == 4) pass = a <= gv_AlphaRef;
    else if (gv_AlphaFunc == 5) pass = a > gv_AlphaRef;
    else if (gv_AlphaFunc == 6) pass = a != gv_AlphaRef;
    else if (gv_AlphaFunc == 7) pass = a >= gv_AlphaRef;
    if (!pass) discard;
    gv_FragColor = colour;
}
)";

// The fixed-function stand-in: transformed or pre-transformed positions, a diffuse
// colour and two texture stages with the operations the game uses.
const char* kFixedVertex = R"(
uniform mat4 u_WorldViewProj;
uniform int u_Pretransformed;
uniform vec4 u_Viewport;
uniform int u_TexIndex0;
uniform int u_TexIndex1;
out vec4 v_Color;
out vec2 v_Tex0;
out vec2 v_Tex1;
vec2 pick(int i) {
    if (i == 1) return in_TexCoord1.xy;
    if (i == 2) return in_TexCoord2.xy;
    if (i == 3) return in_TexCoord3.xy;
    return in_TexCoord0.xy;
}
void main() {
    vec4 clip;
    if (u_Pretransformed != 0) {
        float w = in_Position.w != 0.0 ? 1.0 / in_Position.w : 1.0;
        vec2 ndc = vec2((in_Position.x - u_Viewport.x) / u_Viewport.z * 2.0 - 1.0,
                        1.0 - (in_Position.y - u_Viewport.y) / u_Viewport.w * 2.0);
        clip = vec4(ndc * w, in_Position.z * w, w);
    } else {
        clip = u_WorldViewProj * vec4(in_Position.xyz, 1.0);
    }
    v_Color = in_Color0;
    v_Tex0 = pick(u_TexIndex0);
    v_Tex1 = pick(u_TexIndex1);
    gvSetPosition(clip);
}
)";

const char* kFixedPixel = R"(
uniform sampler2D s0;
uniform sampler2D s1;
uniform ivec4 u_Stage0;  // colour op, arg1, arg2, alpha op
uniform ivec2 u_Stage0Alpha;
uniform ivec4 u_Stage1;
uniform ivec2 u_Stage1Alpha;
in vec4 v_Color;
in vec2 v_Tex0;
in vec2 v_Tex1;
vec4 arg(int a, vec4 tex, vec4 cur) {
    if (a == 2) return tex;
    if (a == 1) return cur;
    return v_Color;
}
vec4 op(int o, vec4 a, vec4 b) {
    if (o == 2) return a;
    if (o == 3) return b;
    if (o == 5) return clamp(a * b * 2.0, 0.0, 1.0);
    if (o == 6) return clamp(a * b * 4.0, 0.0, 1.0);
    if (o == 7) return clamp(a + b, 0.0, 1.0);
    return a * b;
}
vec4 stage(ivec4 s, ivec2 sa, vec4 tex, vec4 cur) {
    vec4 r = cur;
    r.rgb = op(s.x, arg(s.y, tex, cur), arg(s.z, tex, cur)).rgb;
    if (s.w != 1) r.a = op(s.w, arg(sa.x, tex, cur), arg(sa.y, tex, cur)).a;
    return r;
}
void main() {
    vec4 cur = v_Color;
    if (u_Stage0.x != 1) {
        cur = stage(u_Stage0, u_Stage0Alpha, texture(s0, v_Tex0), cur);
        if (u_Stage1.x != 1) cur = stage(u_Stage1, u_Stage1Alpha, texture(s1, v_Tex1), cur);
    }
    gvOutput(cur);
}
)";

// Shows the presented image in the window, through the gamma lookup.
const char* kPresentVertex = R"(#version 330 core
out vec2 v_Tex;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_Tex = vec2((p.x + 1.0) * 0.5, 1.0 - (p.y + 1.0) * 0.5);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
const char* kPresentPixel = R"(#version 330 core
uniform sampler2D u_Image;
uniform sampler2D u_Gamma;
in vec2 v_Tex;
out vec4 o_Colour;
void main() {
    vec4 c = texture(u_Image, v_Tex);
    o_Colour = vec4(texture(u_Gamma, vec2(c.r * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).r,
                    texture(u_Gamma, vec2(c.g * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).g,
                    texture(u_Gamma, vec2(c.b * 255.0 / 256.0 + 0.5 / 256.0, 0.5)).b, 1.0);
}
)";

GLuint CompileStage(GLenum stage, const char* preamble, const char* body) {
    GLuint shader = glCreateShader(stage);
    const char* sources[3] = {preamble ? preamble : "", preamble ? "#line 1\n" : "", body};
    glShaderSource(shader, 3, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        DebugPrint("D3D9/GL: shader compilation failed:\n%s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint LinkProgram(GLuint vs, GLuint ps) {
    if (!vs || !ps) {
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, ps);
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        DebugPrint("D3D9/GL: shader link failed:\n%s\n", log);
        glDeleteProgram(program);
        return 0;
    }
    glUseProgram(program);
    char name[8];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "s%d", i);
        GLint loc = glGetUniformLocation(program, name);
        if (loc >= 0) {
            glUniform1i(loc, i);
        }
    }
    glUseProgram(0);
    return program;
}

GLuint LinkSources(const char* vsPre, const char* vs, const char* psPre, const char* ps) {
    GLuint v = CompileStage(GL_VERTEX_SHADER, vsPre, vs);
    GLuint p = CompileStage(GL_FRAGMENT_SHADER, psPre, ps);
    GLuint program = LinkProgram(v, p);
    if (v) glDeleteShader(v);
    if (p) glDeleteShader(p);
    return program;
}

GLenum CompareFunc(DWORD f) {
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

GLenum BlendFactor(DWORD b) {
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

GLenum BlendOp(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum StencilOp(DWORD op) {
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

GLenum AddressMode(DWORD a) {
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

GLenum DepthInternalFormat(D3DFORMAT f) {
    switch (f) {
    case D3DFMT_D16: case D3DFMT_D16_LOCKABLE: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32F;
    default: return GL_DEPTH24_STENCIL8;
    }
}

bool HasStencil(D3DFORMAT f) { return f == D3DFMT_D24S8 || f == D3DFMT_D15S1 || f == D3DFMT_D24X4S4; }

void Identity(D3DMATRIX* m) {
    std::memset(m, 0, sizeof *m);
    for (int i = 0; i < 4; ++i) m->m[i][i] = 1.0f;
}

void Multiply(D3DMATRIX* out, const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    *out = r;
}

// The sizes of the parts of a flexible vertex format.
struct FvfPart {
    int location;
    GLint size;
    GLenum type;
    bool normalised;
    UINT offset;
};
UINT FvfLayout(DWORD fvf, FvfPart* parts, int* count) {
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

int UsageLocation(BYTE usage, BYTE index) {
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

bool DeclType(BYTE type, GLint* size, GLenum* glType, bool* normalised) {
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
    default: return false;
    }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE type, UINT count, GLsizei* vertices) {
    switch (type) {
    case D3DPT_POINTLIST: *vertices = GLsizei(count); return GL_POINTS;
    case D3DPT_LINELIST: *vertices = GLsizei(count * 2); return GL_LINES;
    case D3DPT_LINESTRIP: *vertices = GLsizei(count + 1); return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: *vertices = GLsizei(count * 3); return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: *vertices = GLsizei(count + 2); return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: *vertices = GLsizei(count + 2); return GL_TRIANGLE_FAN;
    }
    *vertices = 0;
    return GL_TRIANGLES;
}

bool ContextVersion(int* major, int* minor) {
    if (g_SimulatedMajor > 0) {
        *major = g_SimulatedMajor;
        *minor = g_SimulatedMinor;
        return true;
    }
    *major = epoxy_gl_version() / 10;
    *minor = epoxy_gl_version() % 10;
    return true;
}

// The process's one GL context, made current on the given window.
bool EnsureContext(SDL_Window* window) {
    if (g_SimulateContextFailure) {
        DebugPrint("D3D9/GL: no GL context (simulated)\n");
        return false;
    }
    if (!g_Context) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        g_Context = SDL_GL_CreateContext(window);
        if (!g_Context) {
            DebugPrint("D3D9/GL: cannot create a GL 3.3 core context: %s\n", SDL_GetError());
            return false;
        }
        DebugPrint("D3D9/GL: %s on %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                   reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    }
    if (SDL_GL_MakeCurrent(window, g_Context) != 0) {
        DebugPrint("D3D9/GL: cannot use the GL context on the window: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace

void D3D9ForceDeviceLoss() {
    if (g_LiveDevice) {
        g_LiveDevice->markLost();
    }
}
void D3D9FailNextResets(int count) { g_FailResets = count; }
void D3D9SimulateContextFailure(bool fail) { g_SimulateContextFailure = fail; }
void D3D9SimulateGLVersion(int major, int minor) {
    g_SimulatedMajor = major;
    g_SimulatedMinor = minor;
}
void D3D9SimulateOutOfMemory(bool fail) { g_SimulateOutOfMemory = fail; }
void D3D9ClearCreationFaults() {
    g_SimulateContextFailure = false;
    g_SimulateOutOfMemory = false;
    g_SimulatedMajor = g_SimulatedMinor = 0;
    GLClearCreateFaults();
}
bool D3D9GammaThroughDisplay() { return g_GammaThroughDisplay; }
void D3D9CaptureNextPresent(std::vector<uint32_t>* pixels, int* width, int* height) {
    g_CapturePixels = pixels;
    g_CaptureWidth = width;
    g_CaptureHeight = height;
}

// ---- Creation ----

HRESULT GLDevice::Create(HWND window, D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** out) {
    if (!out || !params) {
        return D3DERR_INVALIDCALL;
    }
    *out = nullptr;
    if (g_LiveDevice) {
        DebugPrint("D3D9/GL: a device already exists\n");
        return D3DERR_INVALIDCALL;
    }
    HWND target = params->hDeviceWindow ? params->hDeviceWindow : window;
    SDL_Window* sdl = Win32GetSDLWindow(target);
    if (!sdl) {
        DebugPrint("D3D9/GL: CreateDevice without a window\n");
        return D3DERR_INVALIDCALL;
    }
    if (params->BackBufferWidth == 0 || params->BackBufferHeight == 0 || params->BackBufferWidth > 16384 ||
        params->BackBufferHeight > 16384) {
        DebugPrint("D3D9/GL: CreateDevice with a back buffer of %u x %u\n", params->BackBufferWidth,
                   params->BackBufferHeight);
        return D3DERR_INVALIDCALL;
    }
    if (!EnsureContext(sdl)) {
        return D3DERR_NOTAVAILABLE;
    }
    int major = 0, minor = 0;
    ContextVersion(&major, &minor);
    if (major * 10 + minor < 33) {
        DebugPrint("D3D9/GL: GL %d.%d is below the required 3.3\n", major, minor);
        return D3DERR_NOTAVAILABLE;
    }
    GLCheckError("before CreateDevice", nullptr);

    GLDevice* d = new GLDevice();
    if (!d) {
        return E_OUTOFMEMORY;
    }
    d->m_Window = sdl;
    d->m_Hwnd = target;
    d->m_ClipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &d->m_MaxAnisotropy);
        if (d->m_MaxAnisotropy < 1.0f) d->m_MaxAnisotropy = 1.0f;
    }

    // Capabilities of a shader-capable Direct3D 9 device.
    D3DCAPS9& c = d->m_Caps;
    c.DeviceType = D3DDEVTYPE_HAL;
    c.Caps2 = D3DCAPS2_DYNAMICTEXTURES;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR;
    if (d->m_MaxAnisotropy > 1.0f) {
        c.TextureFilterCaps |= D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    }
    c.CubeTextureFilterCaps = c.TextureFilterCaps;
    c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER;
    GLint maxTexture = 2048;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    c.MaxTextureWidth = c.MaxTextureHeight = DWORD(maxTexture);
    c.MaxAnisotropy = DWORD(d->m_MaxAnisotropy);
    c.StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE | D3DSTENCILCAPS_INCRSAT |
                    D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INVERT | D3DSTENCILCAPS_INCR | D3DSTENCILCAPS_DECR;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.MaxStreams = 16;
    c.MaxStreamStride = 255;
    c.VertexShaderVersion = D3DVS_VERSION(1, 1);
    c.MaxVertexShaderConst = 96;
    c.PixelShaderVersion = D3DPS_VERSION(1, 1);
    c.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET;
    c.NumSimultaneousRTs = 1;

    glGenVertexArrays(1, &d->m_Vao);
    glGenSamplers(16, d->m_Samplers);
    glGenFramebuffers(1, &d->m_DrawFbo);
    glGenFramebuffers(1, &d->m_ReadFbo);
    glGenFramebuffers(1, &d->m_BlitFbo);
    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &d->m_WhiteTexture);
    glBindTexture(GL_TEXTURE_2D, d->m_WhiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    uint16_t identity[256 * 3];
    for (int i = 0; i < 256; ++i) identity[i * 3] = identity[i * 3 + 1] = identity[i * 3 + 2] = uint16_t(i * 257);
    glGenTextures(1, &d->m_GammaTexture);
    glBindTexture(GL_TEXTURE_2D, d->m_GammaTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, identity);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);

    d->m_FixedProgram = LinkSources(kVertexPreamble, kFixedVertex, kPixelPreamble, kFixedPixel);
    d->m_PresentProgram = LinkSources(nullptr, kPresentVertex, nullptr, kPresentPixel);
    if (!d->m_FixedProgram || !d->m_PresentProgram) {
        DebugPrint("D3D9/GL: the device's own programs did not build\n");
        delete d;
        return D3DERR_NOTAVAILABLE;
    }
    if (d->m_ClipControl) {
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    }
    bool oom = false;
    if (!d->createBackBuffer(*params, &oom) || oom) {
        delete d;
        return oom ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
    }
    d->m_Params = *params;
    d->resetDeviceState();
    g_LiveDevice = d;
    *out = d;
    return D3D_OK;
}

bool GLDevice::createBackBuffer(const D3DPRESENT_PARAMETERS& p, bool* outOfMemory) {
    UINT w = p.BackBufferWidth, h = p.BackBufferHeight;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    GLsizei samples = p.MultiSampleType >= 2 ? std::min<GLsizei>(GLsizei(p.MultiSampleType), maxSamples) : 0;

    m_BackBuffer = new GLSurface(this, GLSurface::Kind::Renderbuffer, D3DFMT_A8R8G8B8, w, h, D3DPOOL_DEFAULT,
                                 D3DUSAGE_RENDERTARGET);
    m_BackBuffer->samples = GLuint(samples);
    glGenRenderbuffers(1, &m_BackBuffer->renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_BackBuffer->renderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, GLsizei(w), GLsizei(h));
    if (p.EnableAutoDepthStencil) {
        m_AutoDepth = new GLSurface(this, GLSurface::Kind::Renderbuffer, p.AutoDepthStencilFormat, w, h,
                                    D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL);
        m_AutoDepth->samples = GLuint(samples);
        glGenRenderbuffers(1, &m_AutoDepth->renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_AutoDepth->renderbuffer);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, DepthInternalFormat(p.AutoDepthStencilFormat),
                                         GLsizei(w), GLsizei(h));
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenTextures(1, &m_FrontTexture);
    glBindTexture(GL_TEXTURE_2D, m_FrontTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &m_FrontFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FrontFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_FrontTexture, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (g_SimulateOutOfMemory) {
        *outOfMemory = true;
    }
    GLCheckError("creating the back buffer", outOfMemory);

    // The window follows the presentation parameters.
    if (p.Windowed) {
        SDL_SetWindowFullscreen(m_Window, 0);
        SDL_SetWindowSize(m_Window, int(w), int(h));
    } else {
        SDL_SetWindowFullscreen(m_Window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_GL_SetSwapInterval(p.PresentationInterval == D3DPRESENT_INTERVAL_ONE ? 1 : 0);

    m_Target = m_BackBuffer;
    m_Target->AddRef();
    m_Depth = m_AutoDepth;
    if (m_Depth) m_Depth->AddRef();
    m_TargetsDirty = true;
    return true;
}

void GLDevice::destroyBackBuffer() {
    if (m_Target) { GLSurface* s = m_Target; m_Target = nullptr; s->Release(); }
    if (m_Depth) { GLSurface* s = m_Depth; m_Depth = nullptr; s->Release(); }
    if (m_BackBuffer) { GLSurface* s = m_BackBuffer; m_BackBuffer = nullptr; s->device = nullptr; s->Release(); }
    if (m_AutoDepth) { GLSurface* s = m_AutoDepth; m_AutoDepth = nullptr; s->device = nullptr; s->Release(); }
    if (m_FrontFbo) glDeleteFramebuffers(1, &m_FrontFbo);
    if (m_FrontTexture) glDeleteTextures(1, &m_FrontTexture);
    m_FrontFbo = m_FrontTexture = 0;
}

GLDevice::~GLDevice() {
    releaseBindings();
    destroyBackBuffer();
    for (auto& p : m_Programs) glDeleteProgram(p.second);
    if (m_FixedProgram) glDeleteProgram(m_FixedProgram);
    if (m_PresentProgram) glDeleteProgram(m_PresentProgram);
    glDeleteSamplers(16, m_Samplers);
    glDeleteVertexArrays(1, &m_Vao);
    glDeleteFramebuffers(1, &m_DrawFbo);
    glDeleteFramebuffers(1, &m_ReadFbo);
    glDeleteFramebuffers(1, &m_BlitFbo);
    glDeleteTextures(1, &m_WhiteTexture);
    glDeleteTextures(1, &m_GammaTexture);
    if (g_LiveDevice == this) g_LiveDevice = nullptr;
}

void GLDevice::forgetSurface(GLSurface* surface) {
    if (m_Target == surface) m_Target = nullptr;
    if (m_Depth == surface) m_Depth = nullptr;
    m_TargetsDirty = true;
}

void GLDevice::releaseBindings() {
    for (auto& t : m_Textures) { if (t) { t->Release(); t = nullptr; } }
    for (auto& s : m_Streams) { if (s.buffer) { s.buffer->Release(); } s = Stream{}; }
    if (m_Indices) { m_Indices->Release(); m_Indices = nullptr; }
    if (m_VertexShader) { m_VertexShader->Release(); m_VertexShader = nullptr; }
    if (m_PixelShader) { m_PixelShader->Release(); m_PixelShader = nullptr; }
    if (m_Declaration) { m_Declaration->Release(); m_Declaration = nullptr; }
}

// Direct3D's state after creation or reset.
void GLDevice::resetDeviceState() {
    std::memset(m_RenderStates, 0, sizeof m_RenderStates);
    std::memset(m_StageStates, 0, sizeof m_StageStates);
    m_RenderStates[D3DRS_ZENABLE] = m_Params.EnableAutoDepthStencil ? 1 : 0;
    m_RenderStates[D3DRS_FILLMODE] = D3DFILL_SOLID;
    m_RenderStates[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    m_RenderStates[D3DRS_ZWRITEENABLE] = 1;
    m_RenderStates[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    m_RenderStates[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    m_RenderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    m_RenderStates[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    m_RenderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    m_RenderStates[D3DRS_STENCILFAIL] = m_RenderStates[D3DRS_STENCILZFAIL] = m_RenderStates[D3DRS_STENCILPASS] =
        D3DSTENCILOP_KEEP;
    m_RenderStates[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    m_RenderStates[D3DRS_STENCILMASK] = m_RenderStates[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    m_RenderStates[D3DRS_COLORWRITEENABLE] = 0xF;
    m_RenderStates[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    m_RenderStates[D3DRS_LIGHTING] = 1;
    m_RenderStates[D3DRS_CLIPPING] = 1;
    for (DWORD s = 0; s < 8; ++s) {
        m_StageStates[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        m_StageStates[s][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        m_StageStates[s][D3DTSS_COLORARG2] = D3DTA_CURRENT;
        m_StageStates[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        m_StageStates[s][D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        m_StageStates[s][D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        m_StageStates[s][D3DTSS_TEXCOORDINDEX] = s;
    }
    for (DWORD s = 0; s < 16; ++s) {
        std::memset(m_SamplerStates[s], 0, sizeof m_SamplerStates[s]);
        m_SamplerStates[s][D3DSAMP_ADDRESSU] = m_SamplerStates[s][D3DSAMP_ADDRESSV] =
            m_SamplerStates[s][D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        m_SamplerStates[s][D3DSAMP_MAGFILTER] = m_SamplerStates[s][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        m_SamplerStates[s][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        m_SamplerStates[s][D3DSAMP_MAXANISOTROPY] = 1;
        m_SamplerDirty[s] = true;
    }
    m_FVF = 0;
    Identity(&m_World);
    Identity(&m_View);
    Identity(&m_Projection);
    std::memset(m_VSConstants, 0, sizeof m_VSConstants);
    std::memset(m_PSConstants, 0, sizeof m_PSConstants);
    m_Viewport = {0, 0, m_Params.BackBufferWidth, m_Params.BackBufferHeight, 0.0f, 1.0f};
    m_Scissor = {0, 0, LONG(m_Params.BackBufferWidth), LONG(m_Params.BackBufferHeight)};
    m_InScene = false;
}

bool GLDevice::minimised() const { return (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_MINIMIZED) != 0; }

HRESULT GLDevice::TestCooperativeLevel() {
    if (minimised()) {
        m_Lost = true;
        return D3DERR_DEVICELOST;
    }
    return m_Lost ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT GLDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params || params->BackBufferWidth == 0 || params->BackBufferHeight == 0 ||
        params->BackBufferWidth > 16384 || params->BackBufferHeight > 16384) {
        return D3DERR_INVALIDCALL;
    }
    if (g_FailResets > 0) {
        --g_FailResets;
        m_Lost = true;
        return D3DERR_DEVICELOST;
    }
    if (minimised()) {
        m_Lost = true;
        return D3DERR_DEVICELOST;
    }
    releaseBindings();
    if (int live = D3D9LiveDefaultResources(); live > 0) {
        DebugPrint("D3D9/GL: Reset refused: %d default-pool resources still exist\n", live);
        m_Lost = true;
        return D3DERR_INVALIDCALL;
    }
    destroyBackBuffer();
    bool oom = false;
    if (!createBackBuffer(*params, &oom) || oom) {
        m_Lost = true;
        return oom ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
    }
    m_Params = *params;
    resetDeviceState();
    m_Lost = false;
    return D3D_OK;
}

HRESULT GLDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = m_Caps;
    return D3D_OK;
}

HRESULT GLDevice::BeginScene() {
    if (m_InScene) return D3DERR_INVALIDCALL;
    m_InScene = true;
    return D3D_OK;
}

HRESULT GLDevice::EndScene() {
    if (!m_InScene) return D3DERR_INVALIDCALL;
    m_InScene = false;
    return D3D_OK;
}

void GLDevice::attachTargets() {
    if (!m_TargetsDirty) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_DrawFbo);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_DrawFbo);
    auto attach = [](GLenum point, GLSurface* s) {
        if (!s) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, 0);
        } else if (s->kind == GLSurface::Kind::Renderbuffer) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, s->renderbuffer);
        } else if (s->kind == GLSurface::Kind::TextureLevel) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, s->parent->texture, GLint(s->level));
        }
    };
    attach(GL_COLOR_ATTACHMENT0, m_Target);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (m_Depth) {
        attach(HasStencil(m_Depth->format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, m_Depth);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        DebugPrint("D3D9/GL: render target incomplete (0x%04x)\n", status);
    }
    m_TargetsDirty = false;
}

void GLDevice::applyViewportAndScissor(bool forClear) {
    glViewport(GLint(m_Viewport.X), GLint(m_Viewport.Y), GLsizei(m_Viewport.Width), GLsizei(m_Viewport.Height));
    glDepthRangef(m_Viewport.MinZ, m_Viewport.MaxZ);
    // Clears cover the viewport (and the scissor rectangle while it is on), as in Direct3D.
    LONG x0 = LONG(m_Viewport.X), y0 = LONG(m_Viewport.Y);
    LONG x1 = x0 + LONG(m_Viewport.Width), y1 = y0 + LONG(m_Viewport.Height);
    bool scissor = m_RenderStates[D3DRS_SCISSORTESTENABLE] != 0;
    if (scissor) {
        x0 = std::max(x0, m_Scissor.left);
        y0 = std::max(y0, m_Scissor.top);
        x1 = std::min(x1, m_Scissor.right);
        y1 = std::min(y1, m_Scissor.bottom);
    }
    if (forClear || scissor) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, std::max<LONG>(0, x1 - x0), std::max<LONG>(0, y1 - y0));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

HRESULT GLDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
    if (m_Lost) return D3D_OK;
    attachTargets();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        glClearColor(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                     float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f);
    }
    if ((flags & D3DCLEAR_ZBUFFER) && m_Depth) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepthf(z);
    }
    if ((flags & D3DCLEAR_STENCIL) && m_Depth && HasStencil(m_Depth->format)) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(GLint(stencil & 0xFF));
    }
    applyViewportAndScissor(true);
    if (count && rects) {
        GLint box[4];
        glGetIntegerv(GL_SCISSOR_BOX, box);
        for (DWORD i = 0; i < count; ++i) {
            LONG x0 = std::max<LONG>(rects[i].x1, box[0]), y0 = std::max<LONG>(rects[i].y1, box[1]);
            LONG x1 = std::min<LONG>(rects[i].x2, box[0] + box[2]), y1 = std::min<LONG>(rects[i].y2, box[1] + box[3]);
            if (x1 > x0 && y1 > y0) {
                glScissor(x0, y0, x1 - x0, y1 - y0);
                glClear(mask);
            }
        }
    } else {
        glClear(mask);
    }
    return D3D_OK;
}

void GLDevice::SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP* ramp) {
    if (!ramp) return;
    // The display's own ramp where it takes one; otherwise the present pass applies it.
    g_GammaThroughDisplay = SDL_SetWindowGammaRamp(m_Window, ramp->red, ramp->green, ramp->blue) == 0;
    uint16_t table[256 * 3];
    m_GammaIdentity = true;
    for (int i = 0; i < 256; ++i) {
        bool through = g_GammaThroughDisplay;
        table[i * 3] = through ? uint16_t(i * 257) : ramp->red[i];
        table[i * 3 + 1] = through ? uint16_t(i * 257) : ramp->green[i];
        table[i * 3 + 2] = through ? uint16_t(i * 257) : ramp->blue[i];
        if (table[i * 3] != i * 257 || table[i * 3 + 1] != i * 257 || table[i * 3 + 2] != i * 257) {
            m_GammaIdentity = false;
        }
    }
    glBindTexture(GL_TEXTURE_2D, m_GammaTexture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_UNSIGNED_SHORT, table);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GLDevice::presentToWindow() {
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(m_Window, &ww, &wh);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The picture keeps its shape: scaled to fit the window, with black bars beside it.
    glViewport(0, 0, ww, wh);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    double bw = double(m_Params.BackBufferWidth), bh = double(m_Params.BackBufferHeight);
    double scale = std::min(double(ww) / bw, double(wh) / bh);
    int vw = int(bw * scale + 0.5), vh = int(bh * scale + 0.5);
    glViewport((ww - vw) / 2, (wh - vh) / 2, vw, vh);
    glUseProgram(m_PresentProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_FrontTexture);
    glBindSampler(0, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_GammaTexture);
    glBindSampler(1, 0);
    glUniform1i(glGetUniformLocation(m_PresentProgram, "u_Image"), 0);
    glUniform1i(glGetUniformLocation(m_PresentProgram, "u_Gamma"), 1);
    glBindVertexArray(m_Vao);
    for (GLuint i = 0; i < 16; ++i) glDisableVertexAttribArray(i);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glActiveTexture(GL_TEXTURE0);
    if (g_CapturePixels && ww > 0 && wh > 0) {
        std::vector<uint32_t> rows(size_t(ww) * size_t(wh));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, ww, wh, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        g_CapturePixels->resize(rows.size());
        for (int y = 0; y < wh; ++y) {
            std::copy_n(rows.begin() + ptrdiff_t(size_t(wh - 1 - y) * size_t(ww)), ww,
                        g_CapturePixels->begin() + ptrdiff_t(size_t(y) * size_t(ww)));
        }
        *g_CaptureWidth = ww;
        *g_CaptureHeight = wh;
        g_CapturePixels = nullptr;
    }
    SDL_GL_SwapWindow(m_Window);
}

HRESULT GLDevice::Present(const RECT*, const RECT*, HWND, const void*) {
    if (minimised()) {
        m_Lost = true;
    }
    if (m_Lost) {
        return D3DERR_DEVICELOST;
    }
    // Keep what is shown: the front buffer (resolving multisampling on the way).
    UINT w = m_Params.BackBufferWidth, h = m_Params.BackBufferHeight;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_BackBuffer->renderbuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_FrontFbo);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, 0, GLint(w), GLint(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    presentToWindow();
    m_TargetsDirty = true;
    bool oom = false;
    if (GLCheckError("Present", &oom) && oom) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return D3D_OK;
}

// ---- Resource creation ----

HRESULT GLDevice::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, HANDLE*) {
    HRESULT fault;
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (GLTakeCreateFault(&fault)) return fault;
    GLFormatInfo info{};
    if (w == 0 || h == 0 || w > m_Caps.MaxTextureWidth || h > m_Caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
    if (!GLFormatLookup(format, &info)) {
        DebugPrint("D3D9/GL: texture format %u is not supported\n", unsigned(format));
        return D3DERR_INVALIDCALL;
    }
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    UINT full = 1;
    for (UINT m = std::max(w, h); m > 1; m >>= 1) ++full;
    if (levels == 0 || levels > full) levels = full;
    auto* t = new GLTexture(this, w, h, levels, usage, format, pool, info);
    if (!t) return E_OUTOFMEMORY;
    bool oom = false;
    if (GLCheckError("CreateTexture", &oom)) {
        t->Release();
        return oom ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
    }
    *texture = t;
    return D3D_OK;
}

HRESULT GLDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                     HANDLE*) {
    HRESULT fault;
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (GLTakeCreateFault(&fault)) return fault;
    if (length == 0 || length > (256u << 20)) return D3DERR_INVALIDCALL;
    auto* b = new GLVertexBuffer(this, length, usage, pool);
    if (!b) return E_OUTOFMEMORY;
    bool oom = false;
    if (GLCheckError("CreateVertexBuffer", &oom)) {
        b->Release();
        return oom ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
    }
    *buffer = b;
    return D3D_OK;
}

HRESULT GLDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, HANDLE*) {
    HRESULT fault;
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (GLTakeCreateFault(&fault)) return fault;
    if (length == 0 || length > (256u << 20) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        return D3DERR_INVALIDCALL;
    }
    auto* b = new GLIndexBuffer(this, length, usage, format, pool);
    if (!b) return E_OUTOFMEMORY;
    *buffer = b;
    return D3D_OK;
}

HRESULT GLDevice::CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** surface, HANDLE*) {
    HRESULT fault;
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (GLTakeCreateFault(&fault)) return fault;
    GLFormatInfo info{};
    if (w == 0 || h == 0 || w > 16384 || h > 16384 || !GLFormatLookup(format, &info)) return D3DERR_INVALIDCALL;
    auto* s = new GLSurface(this, GLSurface::Kind::Memory, format, w, h, pool, 0);
    if (!s) return E_OUTOFMEMORY;
    s->memory.assign(size_t(w) * h * info.bytesPerPixel, 0);
    if (pool == D3DPOOL_DEFAULT) {
        s->countsAsDefault = true;
        GLCountDefaultResource(1);
    }
    *surface = s;
    return D3D_OK;
}

HRESULT GLDevice::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD,
                                            BOOL, IDirect3DSurface9** surface, HANDLE*) {
    HRESULT fault;
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (GLTakeCreateFault(&fault)) return fault;
    if (w == 0 || h == 0 || w > 16384 || h > 16384 || !IsDepthFormat(format)) return D3DERR_INVALIDCALL;
    auto* s = new GLSurface(this, GLSurface::Kind::Renderbuffer, format, w, h, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL);
    if (!s) return E_OUTOFMEMORY;
    s->samples = samples >= 2 ? GLuint(samples) : 0;
    glGenRenderbuffers(1, &s->renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s->renderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(s->samples), DepthInternalFormat(format), GLsizei(w),
                                     GLsizei(h));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    s->countsAsDefault = true;
    GLCountDefaultResource(1);
    bool oom = false;
    if (GLCheckError("CreateDepthStencilSurface", &oom)) {
        s->Release();
        return oom ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
    }
    *surface = s;
    return D3D_OK;
}

HRESULT GLDevice::CreateVertexShader(const DWORD* program, IDirect3DVertexShader9** shader) {
    HRESULT fault;
    if (!program || !shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    if (GLTakeCreateFault(&fault)) return fault;
    GLuint s = CompileStage(GL_VERTEX_SHADER, kVertexPreamble, reinterpret_cast<const char*>(program));
    if (!s) return D3DERR_INVALIDCALL;
    auto* v = new GLVertexShader();
    v->s.shader = s;
    v->s.id = g_NextShaderId++;
    *shader = v;
    return D3D_OK;
}

HRESULT GLDevice::CreatePixelShader(const DWORD* program, IDirect3DPixelShader9** shader) {
    HRESULT fault;
    if (!program || !shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    if (GLTakeCreateFault(&fault)) return fault;
    GLuint s = CompileStage(GL_FRAGMENT_SHADER, kPixelPreamble, reinterpret_cast<const char*>(program));
    if (!s) return D3DERR_INVALIDCALL;
    auto* p = new GLPixelShader();
    p->s.shader = s;
    p->s.id = g_NextShaderId++;
    *shader = p;
    return D3D_OK;
}

HRESULT GLDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) {
    HRESULT fault;
    if (!elements || !decl) return D3DERR_INVALIDCALL;
    *decl = nullptr;
    if (GLTakeCreateFault(&fault)) return fault;
    auto* d = new GLVertexDeclaration();
    for (int i = 0; i < 64 && elements[i].Stream != 0xFF; ++i) {
        d->elements.push_back(elements[i]);
    }
    *decl = d;
    return D3D_OK;
}

HRESULT GLDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) {
    HRESULT fault;
    if (type != D3DQUERYTYPE_OCCLUSION) return D3DERR_NOTAVAILABLE;
    if (!query) return D3D_OK;  // asking whether the type is supported
    *query = nullptr;
    if (GLTakeCreateFault(&fault)) return fault;
    *query = new GLQuery(this);
    return *query ? D3D_OK : E_OUTOFMEMORY;
}

// ---- Targets ----

HRESULT GLDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (index != 0 || !surface) return D3DERR_INVALIDCALL;
    *surface = m_Target;
    if (!m_Target) return D3DERR_NOTFOUND;
    m_Target->AddRef();
    return D3D_OK;
}

HRESULT GLDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    auto* s = static_cast<GLSurface*>(surface);
    if (index != 0 || !s || !(s->usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    s->AddRef();
    if (m_Target) m_Target->Release();
    m_Target = s;
    m_TargetsDirty = true;
    m_Viewport = {0, 0, s->width, s->height, 0.0f, 1.0f};
    m_Scissor = {0, 0, LONG(s->width), LONG(s->height)};
    return D3D_OK;
}

HRESULT GLDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = m_Depth;
    if (!m_Depth) return D3DERR_NOTFOUND;
    m_Depth->AddRef();
    return D3D_OK;
}

HRESULT GLDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    auto* s = static_cast<GLSurface*>(surface);
    if (s && !(s->usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
    if (s) s->AddRef();
    if (m_Depth) m_Depth->Release();
    m_Depth = s;
    m_TargetsDirty = true;
    return D3D_OK;
}

HRESULT GLDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) {
    if (swapChain != 0 || index != 0 || !surface || !m_BackBuffer) return D3DERR_INVALIDCALL;
    m_BackBuffer->AddRef();
    *surface = m_BackBuffer;
    return D3D_OK;
}

HRESULT GLDevice::GetFrontBufferData(UINT swapChain, IDirect3DSurface9* surface) {
    auto* s = static_cast<GLSurface*>(surface);
    if (swapChain != 0 || !s || s->kind != GLSurface::Kind::Memory || s->format != D3DFMT_A8R8G8B8) {
        return D3DERR_INVALIDCALL;
    }
    if (m_Lost) return D3DERR_DEVICELOST;
    // The presented image, top row first, converted to A8R8G8B8; a larger surface keeps
    // black beyond it.
    UINT w = std::min(s->width, m_Params.BackBufferWidth), h = std::min(s->height, m_Params.BackBufferHeight);
    std::fill(s->memory.begin(), s->memory.end(), 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_FrontFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(s->width));
    glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, s->memory.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    for (size_t i = 3; i < s->memory.size(); i += 4) s->memory[i] = 0xFF;
    m_TargetsDirty = true;
    return GLCheckError("GetFrontBufferData", nullptr) ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT GLDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                              const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    auto* s = static_cast<GLSurface*>(source);
    auto* d = static_cast<GLSurface*>(dest);
    if (!s || !d || s->kind == GLSurface::Kind::Memory || d->kind == GLSurface::Kind::Memory) {
        return D3DERR_INVALIDCALL;
    }
    RECT sr = sourceRect ? *sourceRect : RECT{0, 0, LONG(s->width), LONG(s->height)};
    RECT dr = destRect ? *destRect : RECT{0, 0, LONG(d->width), LONG(d->height)};
    auto bind = [](GLenum target, GLSurface* x) {
        if (x->kind == GLSurface::Kind::Renderbuffer) {
            glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, x->renderbuffer);
        } else {
            glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, x->parent->texture, GLint(x->level));
        }
    };
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
    bind(GL_READ_FRAMEBUFFER, s);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_BlitFbo);
    bind(GL_DRAW_FRAMEBUFFER, d);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom, GL_COLOR_BUFFER_BIT,
                      filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_TargetsDirty = true;
    return D3D_OK;
}

HRESULT GLDevice::SetScissorRect(const RECT* rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    m_Scissor = *rect;
    return D3D_OK;
}

// ---- State ----

HRESULT GLDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state >= 256) return D3DERR_INVALIDCALL;
    m_RenderStates[state] = value;
    return D3D_OK;
}

HRESULT GLDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    if (stage >= 8) return D3DERR_INVALIDCALL;
    if (texture) texture->AddRef();
    if (m_Textures[stage]) m_Textures[stage]->Release();
    m_Textures[stage] = texture;
    return D3D_OK;
}

HRESULT GLDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= 8 || type >= 32) return D3DERR_INVALIDCALL;
    m_StageStates[stage][type] = value;
    return D3D_OK;
}

HRESULT GLDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= 16 || type >= 16) return D3DERR_INVALIDCALL;
    m_SamplerStates[sampler][type] = value;
    m_SamplerDirty[sampler] = true;
    return D3D_OK;
}

template <class T>
static void Rebind(T*& slot, T* value) {
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}

HRESULT GLDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
    Rebind(m_VertexShader, static_cast<GLVertexShader*>(shader));
    return D3D_OK;
}

HRESULT GLDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    Rebind(m_PixelShader, static_cast<GLPixelShader*>(shader));
    return D3D_OK;
}

HRESULT GLDevice::SetFVF(DWORD fvf) {
    m_FVF = fvf;
    if (fvf && m_Declaration) {
        m_Declaration->Release();
        m_Declaration = nullptr;
    }
    return D3D_OK;
}

HRESULT GLDevice::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    if (type == D3DTS_VIEW) m_View = *matrix;
    else if (type == D3DTS_PROJECTION) m_Projection = *matrix;
    else if (uint32_t(type) == D3DTS_WORLD) m_World = *matrix;
    return D3D_OK;
}

HRESULT GLDevice::SetVertexShaderConstantF(UINT first, const float* data, UINT count) {
    if (!data || first >= 96 || count > 96 - first) return D3DERR_INVALIDCALL;
    std::memcpy(m_VSConstants[first], data, sizeof(float) * 4 * count);
    return D3D_OK;
}

HRESULT GLDevice::SetPixelShaderConstantF(UINT first, const float* data, UINT count) {
    if (!data || first >= 8 || count > 8 - first) return D3DERR_INVALIDCALL;
    std::memcpy(m_PSConstants[first], data, sizeof(float) * 4 * count);
    return D3D_OK;
}

HRESULT GLDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    if (stream >= 16) return D3DERR_INVALIDCALL;
    Rebind(m_Streams[stream].buffer, static_cast<GLVertexBuffer*>(buffer));
    m_Streams[stream].offset = offset;
    m_Streams[stream].stride = stride;
    return D3D_OK;
}

HRESULT GLDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    Rebind(m_Indices, static_cast<GLIndexBuffer*>(buffer));
    return D3D_OK;
}

HRESULT GLDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    m_Viewport = *viewport;
    return D3D_OK;
}

HRESULT GLDevice::SetMaterial(const D3DMATERIAL9* material) { return material ? D3D_OK : D3DERR_INVALIDCALL; }
HRESULT GLDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    return light && index < 8 ? D3D_OK : D3DERR_INVALIDCALL;
}
HRESULT GLDevice::LightEnable(DWORD index, BOOL) { return index < 8 ? D3D_OK : D3DERR_INVALIDCALL; }

HRESULT GLDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
    Rebind(m_Declaration, static_cast<GLVertexDeclaration*>(decl));
    if (decl) m_FVF = 0;
    return D3D_OK;
}

// ---- Drawing ----

void GLDevice::applyPipelineState() {
    const DWORD* rs = m_RenderStates;
    if (rs[D3DRS_ZENABLE] && m_Depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
        glBlendEquation(BlendOp(rs[D3DRS_BLENDOP]));
    } else {
        glDisable(GL_BLEND);
    }
    // Front faces are Direct3D's clockwise ones, which are GL's counter-clockwise after the y flip.
    glFrontFace(GL_CCW);
    if (rs[D3DRS_CULLMODE] == D3DCULL_CCW) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else if (rs[D3DRS_CULLMODE] == D3DCULL_CW) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
    } else {
        glDisable(GL_CULL_FACE);
    }
    DWORD cw = rs[D3DRS_COLORWRITEENABLE];
    glColorMask((cw & 1) != 0, (cw & 2) != 0, (cw & 4) != 0, (cw & 8) != 0);
    if (rs[D3DRS_STENCILENABLE] && m_Depth && HasStencil(m_Depth->format)) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(CompareFunc(rs[D3DRS_STENCILFUNC]), GLint(rs[D3DRS_STENCILREF]), rs[D3DRS_STENCILMASK]);
        glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]),
                    StencilOp(rs[D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    // Without clipping Direct3D leaves depth outside 0..1 to the rasteriser; clamp it rather
    // than lose the primitive (the 2D matrix puts the farthest screen depth just beyond 1).
    if (rs[D3DRS_CLIPPING]) glDisable(GL_DEPTH_CLAMP);
    else glEnable(GL_DEPTH_CLAMP);
    glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                      : rs[D3DRS_FILLMODE] == D3DFILL_POINT  ? GL_POINT
                                                                             : GL_FILL);
}

void GLDevice::applySamplers() {
    for (DWORD s = 0; s < 8; ++s) {
        glActiveTexture(GL_TEXTURE0 + s);
        auto* t = static_cast<GLTexture*>(m_Textures[s]);
        glBindTexture(GL_TEXTURE_2D, t ? t->texture : m_WhiteTexture);
        glBindSampler(s, m_Samplers[s]);
        if (!m_SamplerDirty[s]) continue;
        m_SamplerDirty[s] = false;
        const DWORD* ss = m_SamplerStates[s];
        GLuint sm = m_Samplers[s];
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, GLint(AddressMode(ss[D3DSAMP_ADDRESSU])));
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, GLint(AddressMode(ss[D3DSAMP_ADDRESSV])));
        glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, GLint(AddressMode(ss[D3DSAMP_ADDRESSW])));
        D3DCOLOR b = ss[D3DSAMP_BORDERCOLOR];
        float border[4] = {float((b >> 16) & 0xFF) / 255.0f, float((b >> 8) & 0xFF) / 255.0f, float(b & 0xFF) / 255.0f,
                           float(b >> 24) / 255.0f};
        glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
        bool magLinear = ss[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
        bool minLinear = ss[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
        GLint minFilter;
        switch (ss[D3DSAMP_MIPFILTER]) {
        case D3DTEXF_POINT: minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
        case D3DTEXF_LINEAR: case D3DTEXF_ANISOTROPIC:
            minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            break;
        default: minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;
        }
        glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, minFilter);
        if (m_MaxAnisotropy > 1.0f) {
            float a = ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC ? float(std::max<DWORD>(1, ss[D3DSAMP_MAXANISOTROPY]))
                                                                   : 1.0f;
            glSamplerParameterf(sm, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(a, m_MaxAnisotropy));
        }
    }
    glActiveTexture(GL_TEXTURE0);
}

GLuint GLDevice::programFor() {
    if (!m_VertexShader || !m_PixelShader) {
        return m_FixedProgram;
    }
    auto key = std::make_pair(m_VertexShader->s.id, m_PixelShader->s.id);
    auto it = m_Programs.find(key);
    if (it != m_Programs.end()) return it->second;
    GLuint program = LinkProgram(m_VertexShader->s.shader, m_PixelShader->s.shader);
    m_Programs[key] = program;
    return program;
}

const GLDevice::Uniforms& GLDevice::uniformsOf(GLuint program) {
    auto it = m_Uniforms.find(program);
    if (it != m_Uniforms.end()) return it->second;
    auto loc = [program](const char* name) { return glGetUniformLocation(program, name); };
    Uniforms u = {loc("gv_PixelOffset"), loc("gv_DepthRemap"),  loc("gv_AlphaFunc"),   loc("gv_AlphaRef"),
                  loc("u_WorldViewProj"), loc("u_Pretransformed"), loc("u_Viewport"),   loc("u_TexIndex0"),
                  loc("u_TexIndex1"),     loc("u_Stage0"),         loc("u_Stage0Alpha"), loc("u_Stage1"),
                  loc("u_Stage1Alpha"),   loc("s0"),               loc("s1"),            loc("c"),
                  loc("pc")};
    return m_Uniforms.emplace(program, u).first->second;
}

bool GLDevice::isLive(const GLDevice* device) { return device && device == g_LiveDevice; }

bool GLDevice::prepareDraw(UINT firstVertex) {
    (void)firstVertex;
    attachTargets();
    applyViewportAndScissor(false);
    applyPipelineState();
    applySamplers();
    GLuint program = programFor();
    if (!program) return false;
    glUseProgram(program);

    const Uniforms& u = uniformsOf(program);
    glUniform2f(u.pixelOffset, m_Viewport.Width ? 1.0f / float(m_Viewport.Width) : 0.0f,
                m_Viewport.Height ? 1.0f / float(m_Viewport.Height) : 0.0f);
    glUniform1i(u.depthRemap, m_ClipControl ? 0 : 1);
    bool alphaTest = m_RenderStates[D3DRS_ALPHATESTENABLE] != 0;
    glUniform1i(u.alphaFunc, alphaTest ? GLint(m_RenderStates[D3DRS_ALPHAFUNC]) : 8);
    glUniform1f(u.alphaRef, float(m_RenderStates[D3DRS_ALPHAREF] & 0xFF));

    bool pretransformed = false;
    glBindVertexArray(m_Vao);
    for (GLuint i = 0; i < 16; ++i) glDisableVertexAttribArray(i);
    glVertexAttrib4f(4, 1.0f, 1.0f, 1.0f, 1.0f);  // no diffuse colour reads as white
    glVertexAttrib4f(5, 0.0f, 0.0f, 0.0f, 0.0f);
    if (m_Declaration) {
        for (const D3DVERTEXELEMENT9& e : m_Declaration->elements) {
            int location = UsageLocation(e.Usage, e.UsageIndex);
            GLint size;
            GLenum type;
            bool normalised;
            if (location < 0 || e.Stream >= 16 || !DeclType(e.Type, &size, &type, &normalised)) continue;
            const Stream& s = m_Streams[e.Stream];
            if (!s.buffer) continue;
            if (e.Usage == D3DDECLUSAGE_POSITIONT) pretransformed = true;
            glBindBuffer(GL_ARRAY_BUFFER, s.buffer->buffer.buffer);
            glEnableVertexAttribArray(GLuint(location));
            glVertexAttribPointer(GLuint(location), size, type, normalised ? GL_TRUE : GL_FALSE, GLsizei(s.stride),
                                  reinterpret_cast<const void*>(uintptr_t(s.offset + e.Offset)));
        }
    } else {
        const Stream& s = m_Streams[0];
        if (!s.buffer) return false;
        FvfPart parts[16];
        int count = 0;
        UINT size = FvfLayout(m_FVF, parts, &count);
        UINT stride = s.stride ? s.stride : size;
        pretransformed = (m_FVF & D3DFVF_XYZRHW) != 0;
        glBindBuffer(GL_ARRAY_BUFFER, s.buffer->buffer.buffer);
        for (int i = 0; i < count; ++i) {
            glEnableVertexAttribArray(GLuint(parts[i].location));
            glVertexAttribPointer(GLuint(parts[i].location), parts[i].size, parts[i].type,
                                  parts[i].normalised ? GL_TRUE : GL_FALSE, GLsizei(stride),
                                  reinterpret_cast<const void*>(uintptr_t(s.offset + parts[i].offset)));
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    if (program == m_FixedProgram) {
        D3DMATRIX wv, wvp;
        Multiply(&wv, m_World, m_View);
        Multiply(&wvp, wv, m_Projection);
        glUniformMatrix4fv(u.worldViewProj, 1, GL_FALSE, &wvp.m[0][0]);
        glUniform1i(u.pretransformed, pretransformed ? 1 : 0);
        glUniform4f(u.viewport, float(m_Viewport.X), float(m_Viewport.Y), float(m_Viewport.Width),
                    float(m_Viewport.Height));
        glUniform1i(u.texIndex0, GLint(m_StageStates[0][D3DTSS_TEXCOORDINDEX] & 0xFFFF));
        glUniform1i(u.texIndex1, GLint(m_StageStates[1][D3DTSS_TEXCOORDINDEX] & 0xFFFF));
        const DWORD* s0 = m_StageStates[0];
        const DWORD* s1 = m_StageStates[1];
        glUniform4i(u.stage0, GLint(s0[D3DTSS_COLOROP]), GLint(s0[D3DTSS_COLORARG1]),
                    GLint(s0[D3DTSS_COLORARG2]), GLint(s0[D3DTSS_ALPHAOP]));
        glUniform2i(u.stage0Alpha, GLint(s0[D3DTSS_ALPHAARG1]), GLint(s0[D3DTSS_ALPHAARG2]));
        glUniform4i(u.stage1, GLint(s1[D3DTSS_COLOROP]), GLint(s1[D3DTSS_COLORARG1]),
                    GLint(s1[D3DTSS_COLORARG2]), GLint(s1[D3DTSS_ALPHAOP]));
        glUniform2i(u.stage1Alpha, GLint(s1[D3DTSS_ALPHAARG1]), GLint(s1[D3DTSS_ALPHAARG2]));
        glUniform1i(u.s0, 0);
        glUniform1i(u.s1, 1);
    } else {
        if (u.c >= 0) glUniform4fv(u.c, 96, &m_VSConstants[0][0]);
        if (u.pc >= 0) glUniform4fv(u.pc, 8, &m_PSConstants[0][0]);
    }
    return true;
}

HRESULT GLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) {
    if (m_Lost) return D3D_OK;
    if (!prepareDraw(startVertex)) return D3DERR_INVALIDCALL;
    GLsizei vertices = 0;
    GLenum mode = PrimitiveMode(type, count, &vertices);
    glDrawArrays(mode, GLint(startVertex), vertices);
    glBindVertexArray(0);
    return D3D_OK;
}

HRESULT GLDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT, UINT startIndex,
                                       UINT count) {
    if (m_Lost) return D3D_OK;
    if (!m_Indices) return D3DERR_INVALIDCALL;
    if (!prepareDraw(0)) return D3DERR_INVALIDCALL;
    GLsizei vertices = 0;
    GLenum mode = PrimitiveMode(type, count, &vertices);
    bool wide = m_Indices->format == D3DFMT_INDEX32;
    UINT indexSize = wide ? 4 : 2;
    if ((size_t(startIndex) + size_t(vertices)) * indexSize > m_Indices->buffer.length) {
        glBindVertexArray(0);
        return D3DERR_INVALIDCALL;
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_Indices->buffer.buffer);
    glDrawElementsBaseVertex(mode, vertices, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(startIndex) * indexSize), baseVertex);
    glBindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return D3D_OK;
}
