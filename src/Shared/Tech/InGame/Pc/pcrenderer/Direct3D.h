#pragma once
// The device wrapper: the Direct3D 9 object and the program's one device, adapters and
// display modes, mode choice, creation with its fallbacks, reset after loss, present,
// gamma, resource creation with the error state, and the state records with the
// render-state command list.

#include "Shared/Tech/InGame/Pc/pcrenderer/StateRecord.h"
#include "platform/d3d9/d3d9.h"

#include <vector>

// 0 none, 1 out of (video) memory, 2 device below the required level, 3 other failure.
enum DeviceErrorState : int32_t {
    DEVICE_ERROR_NONE = 0,
    DEVICE_ERROR_OUT_OF_MEMORY = 1,
    DEVICE_ERROR_BELOW_LEVEL = 2,
    DEVICE_ERROR_OTHER = 3,
};

struct DisplayModeRecord {
    uint32_t width;
    uint32_t height;
    D3DFORMAT displayFormat;
    D3DFORMAT depthFormat;
    uint32_t windowedUsable;
    uint32_t adapterIndex;
    uint32_t multisampleMask;  // 2: two samples available, 4: four samples available
};

struct AdapterRecord {
    UINT ordinal;
    D3DADAPTER_IDENTIFIER9 identifier;
    D3DDISPLAYMODE desktopMode;
    D3DCAPS9 caps;
    bool usable;
    std::vector<DisplayModeRecord> modes;
};

class Direct3DBase {
public:
    virtual ~Direct3DBase() = default;
};

class Direct3D : public Direct3DBase {
public:
    static constexpr uint32_t kCommandCapacity = 16384;

    static Direct3D* getInstance();
    // Deletes the one object at exit, when it was made (the next getInstance makes a new one).
    static void destroyInstance();

    Direct3D();
    ~Direct3D() override;
    Direct3D(const Direct3D&) = delete;
    Direct3D& operator=(const Direct3D&) = delete;

    bool open(HWND window, uint32_t width, uint32_t height, uint32_t bits, int32_t fullScreen);
    // The reset's result, or 0 when the device was fine.
    HRESULT reset();
    // -1 when presenting failed, else the new frame parity.
    int present();
    void release();
    void setGammaFromBrightness(float brightness);
    bool checkMultisample(int level);

    HRESULT createTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared);
    HRESULT createVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* shared);
    HRESULT createIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* shared);
    HRESULT createOffscreenSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DSurface9** surface, HANDLE* shared);
    HRESULT createDepthSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE samples, DWORD quality,
                               BOOL discard, IDirect3DSurface9** surface, HANDLE* shared);
    HRESULT createPixelShader(const DWORD* program, IDirect3DPixelShader9** shader);
    // Copies the back buffer 1:1 into the top-left corner of the texture's top level.
    bool copyBackBuffer(IDirect3DTexture9* texture);
    // Stretches the whole back buffer over the whole top level of the texture, with no
    // filtering.
    bool stretchBackBuffer(IDirect3DTexture9* texture);
    HRESULT createVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration);
    HRESULT createVertexShader(const DWORD* program, IDirect3DVertexShader9** shader);

    // State commands (the writers queue; the flush sends what the device lacks).
    void flushStates();
    void resetStates();
    static void initStateRecord(StateRecord* record);
    void setMaterial(const D3DMATERIAL9& material);
    void setRenderState(D3DRENDERSTATETYPE state, DWORD value);
    void setTexture(DWORD stage, IDirect3DBaseTexture9* texture);
    void setTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    void setVertexShader(IDirect3DVertexShader9* shader);
    void setPixelShader(IDirect3DPixelShader9* shader);
    void setFVF(DWORD fvf);
    void setSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    void setSoftwareVertexProcessing(DWORD on);
    void setTransform(uint32_t type, const D3DMATRIX& matrix);
    void setVertexConstants(UINT first, const float* data, UINT count);
    void setPixelConstants(UINT first, const float* data, UINT count);
    void setStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride);
    void setIndices(IDirect3DIndexBuffer9* buffer);
    void setViewport(const D3DVIEWPORT9& viewport);
    void setLight(DWORD index, const D3DLIGHT9& light);
    void lightEnable(DWORD index, DWORD enable);
    void setVertexDeclaration(IDirect3DVertexDeclaration9* declaration);
    // Called at every present: the full-list message may be logged again.
    void newCommandFrame() { m_CommandOverflowLogged = false; }

    // Parts of the wrapper the renderer and the shell read.
    IDirect3D9* d3d() const { return m_D3D; }
    IDirect3DDevice9* device() const { return m_Device; }
    int32_t errorState() const { return m_ErrorState; }
    void setErrorState(int32_t state) { m_ErrorState = state; }
    int32_t isOpen() const { return m_Open; }
    int32_t fullScreen() const { return m_FullScreen; }
    const D3DCAPS9& caps() const { return m_Caps; }
    // Replaces the capabilities the renderer reads (tests stand in other adapters).
    void overrideCaps(const D3DCAPS9& caps) { m_Caps = caps; }
    const DisplayModeRecord& currentMode() const { return m_CurrentMode; }
    const std::vector<AdapterRecord>& adapters() const { return m_Adapters; }
    bool hasHardwareVertexShaders() const { return m_HardwareVertexShaders; }
    bool hasPixelShaders() const { return m_PixelShaders; }
    bool hasStencil() const { return m_Stencil; }
    bool softwareVertexProcessing() const { return m_SoftwareVP; }
    float brightness() const { return m_Brightness; }
    int frameParity() const { return m_FrameParity; }
    const D3DPRESENT_PARAMETERS& presentParameters() const { return m_PresentParams; }
    uint32_t commandCount() const { return m_CommandCount; }
    const RenderCommand* commands() const { return m_Commands; }
    StateRecord& requested() { return m_Requested; }
    StateRecord& applied() { return m_Applied; }
    bool forcing() const { return m_Forcing; }
    void setForcing(bool on) { m_Forcing = on; }
    // Builds the gamma ramp of a brightness (exposed for tests).
    static void buildGammaRamp(float brightness, D3DGAMMARAMP* ramp);
    static float clampBrightness(float brightness);

    // Options written by the renderer's set-up and the options screen.
    int32_t m_MultisampleSamples = 0;
    int32_t m_VerticalSync = 0;

    // Steps of opening (public for tests with a test double of the Direct3D 9 object).
    void enumerateAdapters();
    bool findBestMode(DisplayModeRecord* mode);
    bool buildPresentParameters();
    bool createDeviceWithFallback();

private:
    void enumerateDisplayModes(UINT adapter, std::vector<D3DDISPLAYMODE>* modes, std::vector<D3DFORMAT>* formats);
    bool chooseDepthFormat(UINT adapter, D3DFORMAT displayFormat, D3DFORMAT* depthFormat);
    bool createDevice(DWORD behaviour);
    void classifyShaders();
    HRESULT recordResult(HRESULT result);
    bool appendCommand(uint32_t kind, uint32_t a = 0, uint32_t b = 0);
    bool roomForCommand();

    std::vector<AdapterRecord> m_Adapters;
    int32_t m_Open = 0;
    IDirect3D9* m_D3D = nullptr;
    IDirect3DDevice9* m_Device = nullptr;
    HWND m_Window = nullptr;
    HRESULT m_LastCreateResult = 0;
    bool m_HardwareVertexShaders = false;
    bool m_PixelShaders = false;
    bool m_Stencil = false;
    bool m_SoftwareVP = false;
    uint32_t m_Width = 0, m_Height = 0, m_Bits = 32;
    int32_t m_FullScreen = 0;
    D3DCAPS9 m_Caps{};
    DisplayModeRecord m_CurrentMode{};
    StateRecord m_Applied{};
    StateRecord m_Requested{};
    bool m_Forcing = false;
    D3DPRESENT_PARAMETERS m_PresentParams{};
    float m_Brightness = 1.0f;
    int m_FrameParity = 0;
    int32_t m_ErrorState = 0;
    uint32_t m_CommandCount = 0;
    bool m_CommandOverflowLogged = false;
    RenderCommand m_Commands[kCommandCapacity];
};
