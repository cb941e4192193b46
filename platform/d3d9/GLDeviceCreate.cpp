// Resource creation of the OpenGL-backed device: textures and cube textures, vertex
// and index buffers, surfaces, shaders, declarations and queries. Each honours the
// creation faults of the test hooks.

#include "platform/d3d9/GLDevice.h"

#include "core/DebugPrint.h"

#include <algorithm>

namespace {

// Whether GL can render into a cube face of this internal format (asked once each).
bool CubeFaceRenderable(GLenum internalFormat, GLenum format, GLenum type) {
    // The answer is kept per internal format for the life of the process. The format and type only
    // feed the probe upload, so the first caller's answer stands for later ones with the same
    // internal format.
    static std::map<GLenum, bool> known;
    auto it = known.find(internalFormat);
    if (it != known.end()) return it->second;
    GLuint texture = 0, fbo = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    // All six faces get 4x4 storage without data, so level 0 of the cube is complete. Only the +X
    // face is attached below, and its result stands for the other five.
    for (GLenum f = 0; f < 6; ++f) {
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GLint(internalFormat), 4, 4, 0, format, type, nullptr);
    }
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X, texture, 0);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glDeleteTextures(1, &texture);
    // A GL error stays pending until it is read. Reading it here keeps a failed probe from being
    // taken for a failure of the texture that CreateCubeTexture makes next.
    GLCheckError("probing cube render formats", nullptr);
    // The probe bound a texture and a framebuffer directly instead of through the device's state
    // cache, hence this call before returning.
    GLTouchState();
    known[internalFormat] = ok;
    if (!ok) DebugPrint("D3D9/GL: cube faces cannot be rendered as 0x%04x; using RGBA8\n", internalFormat);
    return ok;
}

}  // namespace

HRESULT GLDevice::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, HANDLE*) {
    HRESULT fault;
    // The out pointer is checked and cleared before anything else can fail, so a caller that gets
    // an error from any later step finds null and not an old pointer. The other creation methods
    // keep this order.
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // The test fault is taken before the size and format checks, so a call with bad parameters
    // uses it up too.
    if (GLTakeCreateFault(&fault)) return fault;
    GLFormatInfo info{};
    if (w == 0 || h == 0 || w > m_Caps.MaxTextureWidth || h > m_Caps.MaxTextureHeight) return D3DERR_INVALIDCALL;
    if (!GLFormatLookup(format, &info)) {
        DebugPrint("D3D9/GL: texture format %u is not supported\n", unsigned(format));
        return D3DERR_INVALIDCALL;
    }
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    // Counts the levels of a full mip chain from the longer side, halving until 1: for 256x64 the
    // loop runs 8 times and gives 9 levels.
    UINT full = 1;
    for (UINT m = std::max(w, h); m > 1; m >>= 1) ++full;
    // Zero levels asks for the full chain, and a request beyond the chain is cut to it rather than
    // refused.
    if (levels == 0 || levels > full) levels = full;
    auto* t = new GLTexture(this, w, h, levels, usage, format, pool, info);
    if (!t) return E_OUTOFMEMORY;
    bool oom = false;
    // The constructor returns no result, so a GL failure while making the storage shows only here.
    // The new object is given up through Release, as it is reference counted.
    if (GLCheckError("CreateTexture", &oom)) {
        t->Release();
        return oom ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
    }
    *texture = t;
    return D3D_OK;
}

HRESULT GLDevice::CreateCubeTexture(UINT size, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DCubeTexture9** texture, HANDLE*) {
    HRESULT fault;
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (GLTakeCreateFault(&fault)) return fault;
    GLFormatInfo info{};
    // Cube faces are square, so the one limit on width covers both sides.
    if (size == 0 || size > m_Caps.MaxTextureWidth) return D3DERR_INVALIDCALL;
    if (!GLFormatLookup(format, &info)) {
        DebugPrint("D3D9/GL: cube texture format %u is not supported\n", unsigned(format));
        return D3DERR_INVALIDCALL;
    }
    if ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    // Render targets in a format GL cannot draw into are kept as RGBA8 (alpha reads 1).
    if ((usage & D3DUSAGE_RENDERTARGET) && !CubeFaceRenderable(info.internalFormat, info.format, info.type)) {
        // Only the storage description changes. The format passed to the constructor below remains
        // the one the caller asked for.
        info = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, true, false, false};
    }
    UINT full = 1;
    for (UINT m = size; m > 1; m >>= 1) ++full;
    if (levels == 0 || levels > full) levels = full;
    auto* t = new GLCubeTexture(this, size, levels, usage, format, pool, info);
    if (!t) return E_OUTOFMEMORY;
    bool oom = false;
    if (GLCheckError("CreateCubeTexture", &oom)) {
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
    // The largest buffer accepted is 256 << 20 = 268,435,456 bytes.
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
    // The 16384 limit is fixed rather than taken from m_Caps, because this surface lives in system
    // memory and not in a GL texture.
    if (w == 0 || h == 0 || w > 16384 || h > 16384 || !GLFormatLookup(format, &info)) return D3DERR_INVALIDCALL;
    auto* s = new GLSurface(this, GLSurface::Kind::Memory, format, w, h, pool, 0);
    if (!s) return E_OUTOFMEMORY;
    // Rows are packed without padding and start as zeros: 640x480 at 4 bytes per pixel takes
    // 1,228,800 bytes. Widening w first makes the whole product a size_t calculation.
    s->memory.assign(size_t(w) * h * info.bytesPerPixel, 0);
    if (pool == D3DPOOL_DEFAULT) {
        // The flag records on the surface that it was added to the count of default-pool
        // resources. The two must change together, and surfaces of other pools get neither.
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
    // Sample types 0 and 1 (none and non-maskable) both become 0, which makes the multisample
    // storage call below allocate plain single-sampled storage.
    s->samples = samples >= 2 ? GLuint(samples) : 0;
    glGenRenderbuffers(1, &s->renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, s->renderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(s->samples), GLDepthInternalFormat(format), GLsizei(w),
                                     GLsizei(h));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Counted before the error check, so the flag and the count already agree if the failure path
    // below releases the surface.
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
    int constants = 0;
    // The DWORD pointer is read as characters: the program is handed to the compiler as text, not
    // as Direct3D bytecode.
    GLuint s = GLCompileVertexProgram(reinterpret_cast<const char*>(program), &constants);
    // A failed compile gives 0 and returns before any wrapper object exists, so there is nothing
    // to release.
    if (!s) return D3DERR_INVALIDCALL;
    auto* v = new GLVertexShader();
    v->s.shader = s;
    // programFor keys its linked programs by this id. A GL shader name would not do, since GL may
    // hand out a deleted name again.
    v->s.id = GLNextShaderId();
    // This count bounds the register loop of uploadVertexConstants, which indexes arrays of 96
    // entries, so it must not exceed 96.
    v->s.constants = constants;
    *shader = v;
    return D3D_OK;
}

HRESULT GLDevice::CreatePixelShader(const DWORD* program, IDirect3DPixelShader9** shader) {
    HRESULT fault;
    if (!program || !shader) return D3DERR_INVALIDCALL;
    *shader = nullptr;
    if (GLTakeCreateFault(&fault)) return fault;
    // No register count is asked for here, unlike for vertex programs: prepareDraw uploads all 8
    // pixel constants whenever one has changed.
    GLuint s = GLCompilePixelProgram(reinterpret_cast<const char*>(program));
    if (!s) return D3DERR_INVALIDCALL;
    auto* p = new GLPixelShader();
    p->s.shader = s;
    p->s.id = GLNextShaderId();
    *shader = p;
    return D3D_OK;
}

HRESULT GLDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) {
    HRESULT fault;
    if (!elements || !decl) return D3DERR_INVALIDCALL;
    *decl = nullptr;
    if (GLTakeCreateFault(&fault)) return fault;
    auto* d = new GLVertexDeclaration();
    // Stream 0xFF is Direct3D's end marker and is not stored. The limit of 64 elements ends the
    // scan when no marker turns up.
    for (int i = 0; i < 64 && elements[i].Stream != 0xFF; ++i) {
        d->elements.push_back(elements[i]);
    }
    *decl = d;
    return D3D_OK;
}

HRESULT GLDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) {
    HRESULT fault;
    // The type is tested before the pointer, so a caller that passes null just to ask gets the
    // right answer for either kind of type and uses up no test fault.
    if (type != D3DQUERYTYPE_OCCLUSION) return D3DERR_NOTAVAILABLE;
    if (!query) return D3D_OK;  // asking whether the type is supported
    *query = nullptr;
    if (GLTakeCreateFault(&fault)) return fault;
    *query = new GLQuery(this);
    return *query ? D3D_OK : E_OUTOFMEMORY;
}
