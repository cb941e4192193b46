#pragma once
// The OpenGL-backed Direct3D 9 device (internal to this folder).

#include "platform/d3d9/GLInternal.h"
#include "platform/d3d9/GLStateCache.h"

#include <map>

class GLDevice : public GLRefCounted<IDirect3DDevice9> {
public:
    // Creates the device on the window's GL context. Results: D3DERR_NOTAVAILABLE when no
    // GL 3.3 core context can be had, D3DERR_OUTOFVIDEOMEMORY when GL runs out of memory,
    // D3DERR_INVALIDCALL for bad parameters.
    static HRESULT Create(HWND window, D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device);
    ~GLDevice() override;

    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;

    HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE*) override;
    HRESULT CreateCubeTexture(UINT size, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, HANDLE*) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE*) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                              HANDLE*) override;
    HRESULT CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface,
                                        HANDLE*) override;
    HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD quality,
                                      BOOL discard, IDirect3DSurface9** surface, HANDLE*) override;
    HRESULT CreateVertexShader(const DWORD* program, IDirect3DVertexShader9** shader) override;
    HRESULT CreatePixelShader(const DWORD* program, IDirect3DPixelShader9** shader) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) override;
    HRESULT CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) override;

    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
    HRESULT GetFrontBufferData(UINT swapChain, IDirect3DSurface9* surface) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                        const RECT* destRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT SetScissorRect(const RECT* rect) override;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT SetSoftwareVertexProcessing(BOOL) override { return D3D_OK; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) override;
    HRESULT SetVertexShaderConstantF(UINT first, const float* data, UINT count) override;
    HRESULT SetPixelShaderConstantF(UINT first, const float* data, UINT count) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT count) override;

    // Called by resources that are going away while bound.
    void forgetSurface(GLSurface* surface);
    static bool isLive(const GLDevice* device);
    bool lost() const { return m_Lost; }
    void markLost() { m_Lost = true; }

private:
    GLDevice() = default;
    bool createBackBuffer(const D3DPRESENT_PARAMETERS& params, bool* outOfMemory);
    void destroyBackBuffer();
    void releaseBindings();
    void resetDeviceState();
    bool minimised() const;
    void attachTargets();
    void applyViewportAndScissor(bool forClear);
    bool prepareDraw();
    // Forgets what the cache knows when GL state was changed behind it.
    void refreshCache();
    void applyPipelineState();
    void applySamplers();
    GLuint programFor();
    UINT stream0VertexSize() const;
    bool stream0Holds(uint64_t first, uint64_t last);
    void presentToWindow();

    SDL_Window* m_Window = nullptr;
    HWND m_Hwnd = nullptr;
    D3DPRESENT_PARAMETERS m_Params{};
    D3DCAPS9 m_Caps{};
    bool m_Lost = false;
    bool m_InScene = false;
    float m_MaxAnisotropy = 1.0f;

    // Back buffer, automatic depth, the presented copy and the target framebuffer.
    GLSurface* m_BackBuffer = nullptr;
    GLSurface* m_AutoDepth = nullptr;
    GLuint m_FrontTexture = 0, m_FrontFbo = 0, m_ReadFbo = 0, m_DrawFbo = 0, m_BlitFbo = 0;
    // A single-sampled copy of a multisampled source that StretchRect scales from.
    GLuint m_ResolveBuffer = 0;
    LONG m_ResolveWidth = 0, m_ResolveHeight = 0;
    GLSurface* m_Target = nullptr;  // held references
    GLSurface* m_Depth = nullptr;
    bool m_TargetsDirty = true;

    // Gamma.
    GLuint m_GammaTexture = 0;
    bool m_GammaIdentity = true;

    // Device state.
    DWORD m_RenderStates[256]{};
    DWORD m_StageStates[8][32]{};
    DWORD m_SamplerStates[16][16]{};
    bool m_SamplerDirty[16]{};
    IDirect3DBaseTexture9* m_Textures[8]{};
    GLVertexShader* m_VertexShader = nullptr;
    GLPixelShader* m_PixelShader = nullptr;
    GLVertexDeclaration* m_Declaration = nullptr;
    DWORD m_FVF = 0;
    struct Stream {
        GLVertexBuffer* buffer = nullptr;
        UINT offset = 0, stride = 0;
    } m_Streams[16];
    GLIndexBuffer* m_Indices = nullptr;
    D3DVIEWPORT9 m_Viewport{};
    RECT m_Scissor{};
    D3DMATRIX m_World{}, m_View{}, m_Projection{};
    float m_VSConstants[96][4]{};
    float m_PSConstants[8][4]{};

    // GL objects of the device.
    GLuint m_Vao = 0;
    GLuint m_Samplers[16]{};
    GLuint m_WhiteTexture = 0, m_WhiteCube = 0;
    GLShader m_FixedVertex, m_FixedPixel;
    GLuint m_PresentProgram = 0;
    // A linked pair of stages with its uniform locations and the versions of the
    // constants it was last given.
    struct Program {
        GLuint program = 0;
        GLint pixelOffset = -1, depthRemap = -1, alphaFunc = -1, alphaRef = -1;
        GLint worldViewProj = -1, pretransformed = -1, viewport = -1, texIndex = -1;
        GLint stage0 = -1, stage0Alpha = -1, stage1 = -1, stage1Alpha = -1, c = -1, pc = -1;
        uint64_t vsVersion = 0, psVersion = 0;
        int constants = 96;  // the vertex program's constant registers
        // The values last given to the preamble's uniforms.
        float lastPixelOffset[2] = {-1.0f, -1.0f};
        GLint lastDepthRemap = -1, lastAlphaFunc = -1;
        float lastAlphaRef = -1.0f;
    };
    std::map<std::pair<uint64_t, uint64_t>, Program> m_Programs;
    Program* m_LastProgram = nullptr;
    std::pair<uint64_t, uint64_t> m_LastProgramKey{0, 0};
    // Constants carry versions: each register the version of its last change, so that
    // a program is given only the registers changed since it was last given them.
    uint64_t m_VSConstantsVersion = 1, m_PSConstantsVersion = 1;
    uint64_t m_VSRegisterVersion[96]{};
    void uploadVertexConstants(Program& p);
    // The vertex attributes last set up on the VAO, kept while nothing they name changes.
    struct AttributeKey {
        const void* declaration = nullptr;
        DWORD fvf = 0;
        const void* buffers[16] = {};
        UINT offsets[16] = {};
        UINT strides[16] = {};
        uint64_t bufferGeneration = 0;
        bool valid = false;
        bool pretransformed = false;
    } m_Attributes;
    bool setUpAttributes();
    GLStateCache m_Cache;
    GLuint m_BoundElements = 0;  // the element buffer of the VAO (0: not known)
    // The texture stages the programs sample (s0-s3).
    static constexpr DWORD kBoundStages = 4;
    bool m_ClipControl = false;
};
