#pragma once
// The one renderer object: device, screen and projection parameters, graphics options
// and the device resources (dynamic vertex pools, white texture, occlusion query).

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/DynamicVertexPool.h"
#include "platform/d3d9/d3d9.h"

#include <cstdint>

// The graphics options (signed 32-bit each).
struct RendererOptions {
    int32_t displayWidth;
    int32_t glowQuality;
    int32_t projectorOption;  // highlight-projector switch
    int32_t shadowQuality;
    int32_t lightTrailOption;
    int32_t postFilterOption;
    int32_t materialOption;
    int32_t filterRequestOption;
    int32_t bloomOption;
    int32_t textureFilter;
    int32_t minimumLod;
};

// The renderer's record in the settings file: sixteen little-endian 32-bit words.
constexpr uint32_t kRendererBlobSize = 64;

// A vertex of the virtual 640 x 480 screen: position, depth 0..65535 (larger is
// nearer), ARGB colour and two texture coordinate pairs.
struct ScreenVertex {
    float x, y;
    float z;
    uint32_t colour;
    float u0, v0, u1, v1;
};

// A vertex of the 32-byte pool (D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2).
struct PoolVertex32 {
    float x, y, z;
    uint32_t colour;
    float u0, v0, u1, v1;
};
static_assert(sizeof(PoolVertex32) == 32, "the 32-byte pool's vertex");

class GameRendererBase {
public:
    virtual ~GameRendererBase() = default;
};

class GameRendererImpl : public GameRendererBase {
public:
    static constexpr uint32_t kPool32Capacity = 32768;
    static constexpr uint32_t kStagingCapacity = 6500;
    static constexpr DWORD kPool32FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;
    static constexpr DWORD kPool48FVF = D3DFVF_XYZRHW | D3DFVF_TEX4;
    static constexpr DWORD kPool24FVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

    static GameRendererImpl* getInstance();

    GameRendererImpl();
    ~GameRendererImpl() override;
    GameRendererImpl(const GameRendererImpl&) = delete;
    GameRendererImpl& operator=(const GameRendererImpl&) = delete;

    // Set-up and options.
    void setup(bool resetScreen);
    void setDefaultOptions();
    void saveOptions();
    void setScreenWidth(int32_t width, bool resize);
    void setEnvMapSize(int32_t size, bool defer);
    void setEnvMapMode(int32_t mode);
    void requestEnvMapRefresh(uint8_t flag) { m_EnvMapRefresh = flag; }
    bool takeEnvMapRefresh();
    // The nearest safe display width: at least 640, at most the widest mode of the adapter.
    static int32_t clampDisplayWidth(int32_t width);

    // Device.
    bool open(bool windowed, HWND window);
    // False while the device could not be reset (it is tried again at the next frame).
    bool reset();
    void releaseDeviceResources();
    void clearTarget();
    bool isOpen() const { return m_Device != nullptr; }
    bool resetPending() const { return m_ResetPending; }

    // Frame (the parts needed to clear, draw staged screen vertices and present).
    void beginFrame(uint32_t flags);
    int renderFrame(bool present);
    void computeProjection();
    void compute2DMatrix();

    // Screen vertices (staged for the open screen batch).
    void addScreenVertex(const ScreenVertex& vertex);
    uint32_t stagedVertexCount() const { return m_StagingCount; }
    float stagedDepthSum() const { return m_StagingDepthSum; }
    const PoolVertex32* stagedVertices() const { return m_Staging; }
    void clearStaging();

    // Render-state writers.
    void setDepthWrite(uint8_t flag);
    void setDepthTest(uint8_t flag);
    void setBlendMode(int32_t mode);
    void setTextureFilter(DWORD stage);
    void setEnvMapConstant(float a, float b, float c);
    void setFrameDefaults();

    // Option accessors.
    int32_t getDisplayWidth() const { return m_Options.displayWidth; }
    static int32_t getEnvMapSize();
    static int32_t getEnvMapMode();
    int32_t getGlowQuality() const { return m_Options.glowQuality; }
    void setGlowQuality(int32_t v) { m_Options.glowQuality = v; }
    int32_t getProjectorOption() const { return m_Options.projectorOption; }
    void setProjectorOption(int32_t v) { m_Options.projectorOption = v; }
    int32_t getProjectorLevel() const { return m_Options.shadowQuality; }
    void setProjectorLevel(int32_t v) { m_Options.shadowQuality = v; }
    int32_t getLightTrailOption() const { return m_Options.lightTrailOption; }
    void setLightTrailOption(int32_t v) { m_Options.lightTrailOption = v; }
    int32_t getPostFilterOption() const { return m_Options.postFilterOption; }
    void setPostFilterOption(int32_t v) { m_Options.postFilterOption = v; }
    int32_t getBloomOption() const { return m_Options.bloomOption; }
    void setBloomOption(int32_t v) { m_Options.bloomOption = v; }
    int32_t getMaterialOption() const { return m_Options.materialOption; }
    void setMaterialOption(int32_t v) { m_Options.materialOption = v; }
    int32_t getFilterRequestOption() const { return m_Options.filterRequestOption; }
    void setFilterRequestOption(int32_t v) { m_Options.filterRequestOption = v; }
    int32_t getTextureFilter() const { return m_Options.textureFilter; }
    void setTextureFilterOption(int32_t v) { m_Options.textureFilter = v; }
    int32_t getMinimumLod() const { return m_Options.minimumLod; }
    void setMinimumLod(int32_t v) { m_Options.minimumLod = v; }
    const RendererOptions& options() const { return m_Options; }

    // Fields other parts read.
    float screenWidth() const { return m_ScreenWidth; }
    float screenHeight() const { return m_ScreenHeight; }
    float nearClip() const { return m_NearClip; }
    float farClip() const { return m_FarClip; }
    void setNearClip(float n) { m_NearClip = n; }
    void setFarClip(float f) { m_FarClip = f; }
    int32_t shadowMode() const { return m_ShadowMode; }
    int32_t visiblePixelCount() const { return m_VisiblePixelCount; }
    bool frameOpen() const { return m_FrameOpen != 0; }
    Direct3D* deviceWrapper() const { return m_D3D; }
    IDirect3DDevice9* device() const { return m_Device; }
    IDirect3DTexture9* whiteTexture() const { return m_WhiteTexture; }
    IDirect3DQuery9* occlusionQuery() const { return m_OcclusionQuery; }
    DynamicVertexPool& pool32() { return m_Pool32; }
    DynamicVertexPool& pool48() { return m_Pool48; }
    DynamicVertexPool& pool24() { return m_Pool24; }
    const D3DMATRIX& matrix2D() const { return m_Matrix2D; }
    const D3DMATRIX& projection() const { return m_Projection; }
    // Marks the next frame's first screen draw to be counted by the occlusion query.
    void setCountNextBatch(uint8_t on) { m_CountNextBatch = on; }

    // Flags.
    uint8_t m_Layer = 1;
    uint8_t m_BareBatchDepthTest = 1;
    uint8_t m_TextureWrap = 0;

private:
    void createDynamicPools();
    void releaseDynamicPools();
    void createWhiteTexture();
    void createOcclusionQuery();
    void recreateAfterReset();
    void drawStagedScreenVertices();
    void resetFrameLogs();

    uint8_t m_FrameOpen = 0;
    Direct3D* m_D3D = nullptr;
    IDirect3DDevice9* m_Device = nullptr;

    float m_ScreenWidth = 0.0f, m_ScreenHeight = 0.0f;
    float m_FieldOfView = 90.0f;
    float m_FieldOfViewRatio = 1.0f;
    D3DVIEWPORT9 m_Viewport{};
    float m_NearClip = 0.4f, m_FarClip = 10000.0f, m_AspectRatio = 0.0f, m_LodDistance = 10000.0f;
    int32_t m_CullMode = 3;
    uint8_t m_EnvMapRefresh = 1;
    uint8_t m_MatricesChanged = 0;
    uint32_t m_MatrixSetCount = 0;
    D3DMATRIX m_World{}, m_View{}, m_Projection{}, m_Matrix2D{};
    D3DMATERIAL9 m_DefaultMaterial{};

    DynamicVertexPool m_Pool32, m_Pool48, m_Pool24;
    PoolVertex32 m_Staging[kStagingCapacity];
    uint32_t m_StagingCount = 0;
    float m_StagingDepthSum = 0.0f;
    bool m_StagingOverflowLogged = false;

    int32_t m_ShadowMode = 0;
    IDirect3DTexture9* m_WhiteTexture = nullptr;
    RendererOptions m_Options{};
    uint8_t m_CountNextBatch = 0;
    int32_t m_VisiblePixelCount = 0;
    IDirect3DQuery9* m_OcclusionQuery = nullptr;
    uint8_t m_QueryIssued = 0;
    void* m_WorldMapObject = nullptr;
    bool m_ResetPending = false;
};

extern GameRendererImpl* g_GrRenderer;
