// The Direct3D 9 device over OpenGL 3.3 core: creation on the window's context, the
// back buffer, loss and reset, clears, gamma, present and render targets. Resource
// creation is in GLDeviceCreate.cpp, state and drawing in GLDraw.cpp, the GLSL around
// the shader programs in GLPrograms.cpp.
//
// Everything is drawn into framebuffer objects whose row 0 is the top of the image,
// as Direct3D stores images: vertex positions are flipped in y on the way out of
// every vertex stage, so textures uploaded top row first and render targets agree,
// and the picture is flipped once more when it is shown in the window. Geometry is
// shifted by half a pixel so that pixel centres fall on integer screen coordinates,
// and clip-space depth runs 0..1 (glClipControl, or a remap in the shader). Matrices
// arrive as Direct3D row-vector matrices and are used as `m * v` on the raw array.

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

// Runs one device at a time on a single GL context that outlives it and is reused by the next
// Create. Create checks the window and GL version, builds the objects that last as long as the
// device, then calls createBackBuffer and resetDeviceState; Reset repeats just those last two
// after destroyBackBuffer. Target changes merely set m_TargetsDirty, and attachTargets does the GL
// work when it is next called. Present copies the back buffer into a front texture and draws that
// to the window, so GetFrontBufferData can read the picture later. Code that calls GL directly,
// past m_Cache, ends with GLTouchState.
SDL_GLContext g_Context = nullptr;
bool g_SimulateContextFailure = false;
bool g_SimulateOutOfMemory = false;
int g_SimulatedMajor = 0, g_SimulatedMinor = 0;
// Counts down once for each Reset that is made to fail; at zero, resets work normally again.
int g_FailResets = 0;
bool g_GammaThroughDisplay = false;
GLDevice* g_LiveDevice = nullptr;
// A pending capture request: set by D3D9CaptureNextPresent, filled and cleared by presentToWindow.
// The caller's vector and both integers must stay alive until then.
std::vector<uint32_t>* g_CapturePixels = nullptr;
int* g_CaptureWidth = nullptr;
int* g_CaptureHeight = nullptr;

bool ContextVersion(int* major, int* minor) {
    // A simulated version changes just the check in Create. Choices such as clip control still ask
    // epoxy for the real version, so the device is set up for the context it actually has. A major
    // version of 0 turns the simulation off.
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
        // SDL reads these attributes when the context is created, so they must be set before
        // SDL_GL_CreateContext and have no effect on a context that already exists.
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
    // Done even when the context already existed, because the window may be a new one. On failure
    // the context is kept for a later attempt.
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
// Clears the faults that affect creation; a count set by D3D9FailNextResets stays in force.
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
    // The context, the capture request and the gamma flag are shared by the process, so a second
    // device is refused until the first has been destroyed.
    if (g_LiveDevice) {
        DebugPrint("D3D9/GL: a device already exists\n");
        return D3DERR_INVALIDCALL;
    }
    // The window named in the parameters wins over the one passed to CreateDevice, which serves as
    // the fallback.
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
    // Puts both parts in one number to compare: 3.3 gives 33 and passes, 3.2 gives 32 and is
    // refused.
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
    // With clip control GL can use Direct3D's 0..1 depth range directly; the extension is asked
    // for as well, since drivers may offer it on contexts below 4.5.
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
    // Textures are asked for in powers of two, as on the hardware the game was made for:
    // pictures sit in the top-left corner of their texture.
    c.TextureCaps = D3DPTEXTURECAPS_POW2;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFLINEAR;
    // Anisotropic filtering is advertised only where GL reported more than one sample, so the caps
    // agree with MaxAnisotropy below.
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

    // A core profile refuses to draw without a vertex array object bound, so one is made for the
    // life of the device.
    glGenVertexArrays(1, &d->m_Vao);
    glGenSamplers(16, d->m_Samplers);
    glGenFramebuffers(1, &d->m_DrawFbo);
    glGenFramebuffers(1, &d->m_ReadFbo);
    glGenFramebuffers(1, &d->m_BlitFbo);
    // What a stage without a texture samples: white, as 2D and as a cube.
    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &d->m_WhiteTexture);
    glBindTexture(GL_TEXTURE_2D, d->m_WhiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glGenTextures(1, &d->m_WhiteCube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, d->m_WhiteCube);
    // A cube map is complete only when all six faces have the same size and format, so each face
    // gets the white pixel.
    for (GLenum f = 0; f < 6; ++f) {
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    }
    // Without this limit GL would expect further mip levels as soon as a mipmapping filter is
    // used, and would treat the cube as incomplete.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    uint16_t identity[256 * 3];
    // Multiplying by 257 stretches 8 bits exactly over 16: 0 stays 0, 128 becomes 32896 and 255
    // becomes 65535. SetGammaRamp tests against the same formula.
    for (int i = 0; i < 256; ++i) identity[i * 3] = identity[i * 3 + 1] = identity[i * 3 + 2] = uint16_t(i * 257);
    glGenTextures(1, &d->m_GammaTexture);
    glBindTexture(GL_TEXTURE_2D, d->m_GammaTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, identity);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);

    d->m_FixedVertex.shader = GLCompileFixedVertex();
    d->m_FixedVertex.id = GLNextShaderId();
    d->m_FixedPixel.shader = GLCompileFixedPixel();
    d->m_FixedPixel.id = GLNextShaderId();
    d->m_PresentProgram = GLBuildPresentProgram();
    // Built now, with both fixed stages compiled and no shader set, so that a driver that cannot
    // build the basic program fails device creation and not a later draw.
    GLuint fixedProgram = d->programFor();
    if (!fixedProgram || !d->m_PresentProgram) {
        DebugPrint("D3D9/GL: the device's own programs did not build\n");
        // The destructor copes with a half-built device: the back buffer pointers are still null,
        // and g_LiveDevice does not yet point here.
        delete d;
        return D3DERR_NOTAVAILABLE;
    }
    if (d->m_ClipControl) {
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    }
    // Running out of memory is reported through this flag and not through the return value, so
    // both have to be tested.
    bool oom = false;
    if (!d->createBackBuffer(*params, &oom) || oom) {
        delete d;
        return oom ? D3DERR_OUTOFVIDEOMEMORY : D3DERR_INVALIDCALL;
    }
    // Must come before resetDeviceState, which takes the viewport, the scissor rectangle and the
    // depth test default from m_Params.
    d->m_Params = *params;
    d->resetDeviceState();
    GLTouchState();
    // Set last, so that no failed creation leaves a live device behind and the next attempt is not
    // refused.
    g_LiveDevice = d;
    *out = d;
    return D3D_OK;
}

// Makes the surfaces and the front texture for the given size, fits the window to it and binds the
// new surfaces as current targets. It overwrites the old pointers without releasing them, so
// destroyBackBuffer must have run first if a back buffer existed.
bool GLDevice::createBackBuffer(const D3DPRESENT_PARAMETERS& p, bool* outOfMemory) {
    UINT w = p.BackBufferWidth, h = p.BackBufferHeight;
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Types 0 and 1 mean no multisampling here. Higher ones are taken as a sample count and capped
    // at GL's limit: 4 stays 4 where the limit is 8, and 16 becomes 8.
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
        // The same sample count as the colour buffer, because a framebuffer whose attachments
        // differ in it is incomplete and cannot be drawn to.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GLDepthInternalFormat(p.AutoDepthStencilFormat),
                                         GLsizei(w), GLsizei(h));
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glGenTextures(1, &m_FrontTexture);
    glBindTexture(GL_TEXTURE_2D, m_FrontTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Scaled onto the window, the picture's edges must not blend with the opposite edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &m_FrontFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FrontFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_FrontTexture, 0);
    // The front texture starts with undefined contents; clearing it means that a read before the
    // first Present gives black.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (g_SimulateOutOfMemory) {
        *outOfMemory = true;
    }
    GLCheckError("creating the back buffer", outOfMemory);

    // The window follows the presentation parameters, and the surface it shows follows the
    // window: where the window had to be made again, the context moves onto the new one.
    if (SDL_Window* shown = Win32SizeWindow(m_Hwnd, int(w), int(h), !p.Windowed); shown && shown != m_Window) {
        m_Window = shown;
        if (!EnsureContext(m_Window)) {
            DebugPrint("D3D9/GL: the picture cannot be shown in the window made again\n");
        }
    }
    // The swap interval belongs to the current context and its window, so it is set after a
    // possible move to a new window. Any setting other than ONE turns waiting for the display off.
    SDL_GL_SetSwapInterval(p.PresentationInterval == D3DPRESENT_INTERVAL_ONE ? 1 : 0);

    // The target and depth bindings hold references of their own besides the device's, because
    // SetRenderTarget and SetDepthStencilSurface release whatever was bound before.
    m_Target = m_BackBuffer;
    m_Target->AddRef();
    m_Depth = m_AutoDepth;
    if (m_Depth) m_Depth->AddRef();
    m_TargetsDirty = true;
    GLTouchState();
    return true;
}

// Each member is set to null before its Release, so code reached from the release cannot find the
// old pointer through the device. The bindings go first, then the device's own references.
void GLDevice::destroyBackBuffer() {
    if (m_Target) { GLSurface* s = m_Target; m_Target = nullptr; s->Release(); }
    if (m_Depth) { GLSurface* s = m_Depth; m_Depth = nullptr; s->Release(); }
    // A caller may still hold this surface through GetBackBuffer; cutting its device pointer keeps
    // it from referring to a device that has let it go.
    if (m_BackBuffer) { GLSurface* s = m_BackBuffer; m_BackBuffer = nullptr; s->device = nullptr; s->Release(); }
    if (m_AutoDepth) { GLSurface* s = m_AutoDepth; m_AutoDepth = nullptr; s->device = nullptr; s->Release(); }
    if (m_FrontFbo) glDeleteFramebuffers(1, &m_FrontFbo);
    if (m_FrontTexture) glDeleteTextures(1, &m_FrontTexture);
    m_FrontFbo = m_FrontTexture = 0;
}

GLDevice::~GLDevice() {
    // Bound resources are released while the device's GL objects still exist and isLive still
    // answers true for it.
    releaseBindings();
    destroyBackBuffer();
    for (auto& p : m_Programs) glDeleteProgram(p.second.program);
    if (m_FixedVertex.shader) glDeleteShader(m_FixedVertex.shader);
    if (m_FixedPixel.shader) glDeleteShader(m_FixedPixel.shader);
    if (m_PresentProgram) glDeleteProgram(m_PresentProgram);
    glDeleteSamplers(16, m_Samplers);
    glDeleteVertexArrays(1, &m_Vao);
    glDeleteFramebuffers(1, &m_DrawFbo);
    glDeleteFramebuffers(1, &m_ReadFbo);
    glDeleteFramebuffers(1, &m_BlitFbo);
    if (m_ResolveBuffer) glDeleteRenderbuffers(1, &m_ResolveBuffer);
    m_ResolveBuffer = 0;
    glDeleteTextures(1, &m_WhiteTexture);
    glDeleteTextures(1, &m_WhiteCube);
    glDeleteTextures(1, &m_GammaTexture);
    if (g_LiveDevice == this) g_LiveDevice = nullptr;
}

// Compares addresses and does not look inside the object, so it can be asked about a device that
// has already been deleted.
bool GLDevice::isLive(const GLDevice* device) { return device && device == g_LiveDevice; }

// Clears the bindings without a Release, so it suits a surface that is going away and not one
// whose reference the device still has to give back.
void GLDevice::forgetSurface(GLSurface* surface) {
    if (m_Target == surface) m_Target = nullptr;
    if (m_Depth == surface) m_Depth = nullptr;
    m_TargetsDirty = true;
}

// Drops the references held by textures, streams, indices, shaders and the declaration. The render
// target and depth surface are not included; destroyBackBuffer handles those.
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
    // The depth test starts on only if the device was asked to make its own depth buffer.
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
        // Stage 0 multiplies the texture by the current colour and the later stages are off, so an
        // untouched device draws with a single texture.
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
        // The state arrays were rewritten directly, so every sampler is marked as changed and its
        // GL object no longer counts as up to date.
        m_SamplerDirty[s] = true;
    }
    m_FVF = 0;
    GLIdentity(&m_World);
    GLIdentity(&m_View);
    GLIdentity(&m_Projection);
    std::memset(m_VSConstants, 0, sizeof m_VSConstants);
    std::memset(m_PSConstants, 0, sizeof m_PSConstants);
    // The versions go up and are not set back to zero, so a version number remembered from before
    // the reset cannot match the cleared constants.
    ++m_VSConstantsVersion;
    ++m_PSConstantsVersion;
    // Every register gets the new version, because the memset above changed all of them at once.
    for (uint64_t& v : m_VSRegisterVersion) v = m_VSConstantsVersion;
    m_Attributes.valid = false;
    m_Viewport = {0, 0, m_Params.BackBufferWidth, m_Params.BackBufferHeight, 0.0f, 1.0f};
    m_Scissor = {0, 0, LONG(m_Params.BackBufferWidth), LONG(m_Params.BackBufferHeight)};
    m_InScene = false;
}

bool GLDevice::minimised() const { return (SDL_GetWindowFlags(m_Window) & SDL_WINDOW_MINIMIZED) != 0; }

// Going minimised loses the device. Once the window is back the answer turns to
// D3DERR_DEVICENOTRESET and stays so until a Reset succeeds, since nothing here clears m_Lost.
HRESULT GLDevice::TestCooperativeLevel() {
    if (minimised()) {
        m_Lost = true;
        return D3DERR_DEVICELOST;
    }
    return m_Lost ? D3DERR_DEVICENOTRESET : D3D_OK;
}

// Invalid sizes are turned away before anything changes. Every later failure leaves m_Lost set, so
// the caller has to try again until a Reset succeeds.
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
    // Comes before the count below, so that resources kept alive by nothing but a device binding
    // are gone by then. If the reset is refused after this, the bindings stay empty.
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
    // Stored only after the new back buffer exists, and before resetDeviceState reads it.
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
    // The framebuffer is bound even when the attachments are unchanged, since other code may have
    // bound another one in between.
    m_Cache.framebuffer(m_DrawFbo);
    if (!m_TargetsDirty) {
        return;
    }
    auto attach = [](GLenum point, GLSurface* s) {
        if (!s) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, 0);
        } else if (s->kind == GLSurface::Kind::Renderbuffer) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, s->renderbuffer);
        } else if (s->kind == GLSurface::Kind::TextureLevel) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, point, s->imageTarget(), s->textureName(), GLint(s->level));
        }
    };
    attach(GL_COLOR_ATTACHMENT0, m_Target);
    // Detaches depth and stencil together first. Going from a D24S8 surface to a D16 one would
    // otherwise replace the depth part alone and leave the old stencil attached.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (m_Depth) {
        attach(GLHasStencil(m_Depth->format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, m_Depth);
    }
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        DebugPrint("D3D9/GL: render target incomplete (0x%04x)\n", status);
    }
    m_TargetsDirty = false;
}

// Intersects the viewport with the scissor rectangle. A 640 x 480 viewport at the origin and a
// scissor from (100, 50) to (800, 400) give a box at (100, 50) of 540 x 350. The y values need no
// flip because row 0 of the target is the top.
void GLDevice::applyViewportAndScissor(bool forClear) {
    m_Cache.viewport(GLint(m_Viewport.X), GLint(m_Viewport.Y), GLsizei(m_Viewport.Width), GLsizei(m_Viewport.Height));
    m_Cache.depthRange(m_Viewport.MinZ, m_Viewport.MaxZ);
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
    // GL's viewport does not limit glClear, so a clear needs the scissor test even while the
    // Direct3D scissor state is off.
    if (forClear || scissor) {
        m_Cache.enable(GL_SCISSOR_TEST, true);
        // Rectangles that do not overlap give a negative size, which glScissor rejects; zero
        // clears or draws nothing.
        m_Cache.scissor(x0, y0, std::max<LONG>(0, x1 - x0), std::max<LONG>(0, y1 - y0));
    } else {
        m_Cache.enable(GL_SCISSOR_TEST, false);
    }
}

HRESULT GLDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
    // A lost device reports success and does nothing, so a caller can finish its frame and learn
    // of the loss from Present or TestCooperativeLevel.
    if (m_Lost) return D3D_OK;
    refreshCache();
    attachTargets();
    // GL's write masks apply to glClear too, so they are opened fully; a mask left over from an
    // earlier draw would otherwise keep parts of the buffers uncleared.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        // The colour is packed as ARGB: 0x80FF0000 clears to red 1, green 0, blue 0 and alpha 128
        // / 255, about 0.5.
        glClearColor(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                     float(colour & 0xFF) / 255.0f, float(colour >> 24) / 255.0f);
    }
    if ((flags & D3DCLEAR_ZBUFFER) && m_Depth) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glClearDepthf(z);
    }
    if ((flags & D3DCLEAR_STENCIL) && m_Depth && GLHasStencil(m_Depth->format)) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glClearStencil(GLint(stencil & 0xFF));
    }
    applyViewportAndScissor(true);
    if (count && rects) {
        GLint box[4];
        // Reads back the box that applyViewportAndScissor has just set, as each rectangle is
        // clipped to it. With a box of 640 x 480, a rectangle from (600, 400) to (700, 500) clears
        // 40 x 80 pixels.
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
    GLTouchState();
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
        // When the display has taken the ramp the table becomes the identity, so the present pass
        // does not apply the same correction a second time.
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
    GLTouchState();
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
    // The picture keeps its shape: scaled to fit the window, with black bars beside it
    // (cleared only when there are bars).
    double bw = double(m_Params.BackBufferWidth), bh = double(m_Params.BackBufferHeight);
    // The smaller ratio makes the whole picture fit: 640 x 480 in a 1920 x 1080 window gives
    // min(3, 2.25), so it is drawn 1440 x 1080 with bars 240 pixels wide at each side.
    double scale = std::min(double(ww) / bw, double(wh) / bh);
    int vw = int(bw * scale + 0.5), vh = int(bh * scale + 0.5);
    if (vw != ww || vh != wh) {
        glViewport(0, 0, ww, wh);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glViewport((ww - vw) / 2, (wh - vh) / 2, vw, vh);
    glUseProgram(m_PresentProgram);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_FrontTexture);
    // A bound sampler object overrides the texture's own settings. Unbinding it lets the linear
    // filter and edge clamping set when the texture was made take effect.
    glBindSampler(0, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_GammaTexture);
    glBindSampler(1, 0);
    glUniform1i(glGetUniformLocation(m_PresentProgram, "u_Image"), 0);
    glUniform1i(glGetUniformLocation(m_PresentProgram, "u_Gamma"), 1);
    glBindVertexArray(m_Vao);
    // The three vertices use no vertex buffers. Arrays left enabled by earlier draws could still
    // point at old buffers, so they are switched off and the remembered attribute layout is marked
    // invalid.
    for (GLuint i = 0; i < 16; ++i) glDisableVertexAttribArray(i);
    m_Attributes.valid = false;
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glActiveTexture(GL_TEXTURE0);
    // With an empty drawable the request stays pending and a later present serves it.
    if (g_CapturePixels && ww > 0 && wh > 0) {
        std::vector<uint32_t> rows(size_t(ww) * size_t(wh));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // Read before the swap, after which the contents of the window's back buffer are
        // undefined.
        glReadPixels(0, 0, ww, wh, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        g_CapturePixels->resize(rows.size());
        for (int y = 0; y < wh; ++y) {
            // GL's bottom row comes first in the read, so rows are copied in reverse: in a window
            // 1080 high, output row 0 comes from row 1079.
            std::copy_n(rows.begin() + ptrdiff_t(size_t(wh - 1 - y) * size_t(ww)), ww,
                        g_CapturePixels->begin() + ptrdiff_t(size_t(y) * size_t(ww)));
        }
        *g_CaptureWidth = ww;
        *g_CaptureHeight = wh;
        // Ends the request, so each one captures a single frame.
        g_CapturePixels = nullptr;
    }
    SDL_GL_SwapWindow(m_Window);
    GLTouchState();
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
    // The scissor test also limits glBlitFramebuffer, so a leftover rectangle would cut the copied
    // picture.
    glDisable(GL_SCISSOR_TEST);
    // Both sides have the same size, as GL requires when the source is multisampled.
    glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, 0, GLint(w), GLint(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // A waiting capture forces the window pass even while rasterizing is skipped. The front
    // texture has been updated above in either case.
    if (!D3D9RasterizingSkipped() || g_CapturePixels != nullptr) presentToWindow();
    m_TargetsDirty = true;
    GLTouchState();
    bool oom = false;
    // Only running out of memory makes Present fail; any other GL error still returns D3D_OK.
    if (GLCheckError("Present", &oom) && oom) {
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return D3D_OK;
}

// ---- Targets ----

HRESULT GLDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    // There is one render target, so only index 0 exists. The caller receives a reference of its
    // own and must release it.
    if (index != 0 || !surface) return D3DERR_INVALIDCALL;
    *surface = m_Target;
    if (!m_Target) return D3DERR_NOTFOUND;
    m_Target->AddRef();
    return D3D_OK;
}

HRESULT GLDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    auto* s = static_cast<GLSurface*>(surface);
    if (index != 0 || !s || !(s->usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    // The new reference is taken before the old one is dropped, so that setting the current target
    // again cannot destroy it in between.
    s->AddRef();
    if (m_Target) m_Target->Release();
    m_Target = s;
    m_TargetsDirty = true;
    // As in Direct3D, a new target resets the viewport and scissor to its full size, so callers
    // must set their own afterwards.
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

// Null is allowed here, unlike in SetRenderTarget, and leaves drawing without a depth buffer. The
// viewport is not touched.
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
    // Makes GL step by the surface's own width: a 640-pixel picture read into a 1024-pixel surface
    // starts a new row every 4096 bytes. It is put back to 0 below so that later reads are packed
    // tightly again.
    glPixelStorei(GL_PACK_ROW_LENGTH, GLint(s->width));
    glReadPixels(0, 0, GLsizei(w), GLsizei(h), GL_BGRA, GL_UNSIGNED_BYTE, s->memory.data());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Alpha is the fourth byte of each pixel. It is set to opaque over the whole surface,
    // including the black part beyond the picture.
    for (size_t i = 3; i < s->memory.size(); i += 4) s->memory[i] = 0xFF;
    m_TargetsDirty = true;
    GLTouchState();
    return GLCheckError("GetFrontBufferData", nullptr) ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT GLDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                              const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
    auto* s = static_cast<GLSurface*>(source);
    auto* d = static_cast<GLSurface*>(dest);
    // Memory surfaces have no GL image that could be attached to a framebuffer, so they are
    // refused on either side.
    if (!s || !d || s->kind == GLSurface::Kind::Memory || d->kind == GLSurface::Kind::Memory) {
        return D3DERR_INVALIDCALL;
    }
    RECT sr = sourceRect ? *sourceRect : RECT{0, 0, LONG(s->width), LONG(s->height)};
    RECT dr = destRect ? *destRect : RECT{0, 0, LONG(d->width), LONG(d->height)};
    auto bind = [](GLenum target, GLSurface* x) {
        if (x->kind == GLSurface::Kind::Renderbuffer) {
            glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, x->renderbuffer);
        } else {
            glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, x->imageTarget(), x->textureName(), GLint(x->level));
        }
    };
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
    bind(GL_READ_FRAMEBUFFER, s);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const LONG sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    // A multisampled source goes through the resolve step if the sizes or the sample counts
    // differ. Going from 640 x 480 with 4 samples to 320 x 240, it is first resolved at 640 x 480
    // and then scaled down.
    if (s->samples > 0 && (sw != dr.right - dr.left || sh != dr.bottom - dr.top || d->samples != s->samples) && sw > 0 &&
        sh > 0) {
        // GL resolves multisampling only 1:1 and between equal sample counts: resolve the
        // source rectangle into a single-sampled buffer first, then scale from there.
        if (!m_ResolveBuffer || m_ResolveWidth != sw || m_ResolveHeight != sh) {
            // The buffer is kept between calls and given new storage only when the source size
            // changes, so repeated copies of one size do not allocate again.
            if (!m_ResolveBuffer) glGenRenderbuffers(1, &m_ResolveBuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, m_ResolveBuffer);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(sw), GLsizei(sh));
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            m_ResolveWidth = sw;
            m_ResolveHeight = sh;
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_BlitFbo);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ResolveBuffer);
        glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_ReadFbo);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_ResolveBuffer);
        // From here on the source is the resolved copy, which starts at its own origin and no
        // longer at the caller's rectangle.
        sr = {0, 0, sw, sh};
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_BlitFbo);
    bind(GL_DRAW_FRAMEBUFFER, d);
    // Only colour is copied; depth and stencil stay as they were. Any filter other than linear
    // falls back to nearest.
    glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom, GL_COLOR_BUFFER_BIT,
                      filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_TargetsDirty = true;
    GLTouchState();
    return D3D_OK;
}

// Only stores the rectangle; applyViewportAndScissor uses it, and only while the scissor render
// state is on.
HRESULT GLDevice::SetScissorRect(const RECT* rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    m_Scissor = *rect;
    return D3D_OK;
}

