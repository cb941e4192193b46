#pragma once
// The one renderer object: device, screen and projection parameters, graphics options,
// the device resources (dynamic vertex pools, shaders, environment cubes, white
// texture, occlusion query), the frame queues and the passes that draw them.
//
// Its members are spread over files by topic: GameRendererImpl.cpp (object, options,
// device resources), RendererFrame.cpp (frame, viewport, matrices, visibility,
// allocators), RenderLists.cpp (queueing meshes and batches, sort orders),
// RenderPasses.cpp (the passes), RendererStates.cpp (state writers), OffscreenTargets.cpp
// (target switching, cube faces, projector targets and shadow textures, convolution).

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/DynamicVertexPool.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/EnvironmentCubeTarget.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RenderQueues.h"
#include "platform/d3d9/d3d9.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class PCMaterial;
class MaterialElement;
class Mesh;
class Projector;
struct ConvolutionKernel;
class TextureObject;
struct MeshPrimitiveGroup;
struct NotifyRecord;
struct WorldMap;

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
    static constexpr uint32_t kEnvMapCount = 3;  // one cube per render mode
    static constexpr int kProjectorItemLimit = 64;

    static GameRendererImpl* getInstance();
    // Deletes the one object at exit, when it was made (the next getInstance makes a new one).
    static void destroyInstance();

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

    // Shaders.
    void setVertexShaderById(uint32_t id);
    void setPixelShaderById(uint32_t id);
    // Requests a full-screen filter for the next filter pass when filter requests are on.
    void enableFilterIfAllowed(uint32_t id);
    // The bloom switch (off; nothing turns it on yet) and whether a video plays (no filter
    // pass runs then).
    void setBloomSwitch(bool on) { m_BloomSwitch = on; }
    void setVideoPlaying(bool on) { m_VideoPlaying = on; }
    void createVertexShaders();
    void createPixelShaders();
    void releaseVertexShaders();
    void releasePixelShaders();
    // Rebuild the shaders from the source files of the shader folders (nothing in the
    // game calls them).
    void rebuildVertexShaders();
    void rebuildPixelShaders();

    // Environment cubes.
    void createEnvMaps();
    void releaseEnvMaps();
    EnvironmentCubeTarget& envMap(uint32_t renderMode) { return m_EnvMaps[renderMode < kEnvMapCount ? renderMode : 0]; }
    // Saving and restoring the render target around off-screen drawing.
    void beginRenderTarget();
    void endRenderTarget();
    // Makes face 0-5 of environment cube 0-2 the render target (with its own view).
    void selectEnvMapFace(uint32_t cube, uint32_t face);
    // Renders a shadow projector's casters into its colour texture.
    void drawProjector(Projector* projector);
    // Draws the source into the target through the four-tap blur (a rectangle of null
    // means the whole texture).
    void convolveTexture(IDirect3DTexture9* source, const RECT* sourceRect, IDirect3DTexture9* target,
                         const RECT* targetRect, const ConvolutionKernel& kernel, int taps);
    // The projector pool's render targets (shadow mode 1 when they could be made).
    void createProjectorTargets();
    void releaseProjectorTargets();
    static constexpr uint32_t kProjectorTargetSize = 256;
    // A scratch texture the shadow blur goes through (the filter manager's first
    // scratch texture once it is there).
    IDirect3DTexture9* scratchTexture();

    // Frame.
    void beginFrame(uint32_t flags);
    int renderFrame(bool present);
    void renderLists(bool draw3D);
    void computeProjection();
    void compute2DMatrix();
    void computeWorldViewProjection();
    void buildMatrixSet(MatrixSet* set);
    void setViewport(float x, float y, float w, float h, float minZ, float maxZ, bool isVirtual, bool newView);
    void setFullDepthRange();
    void setSceneDepthRange();
    bool isBoxVisible(const float corners[8][3], float depths[2], uint32_t* clipFlags, uint32_t flags);
    bool isAabbVisible(const float minimum[3], const float maximum[3], float depths[2], uint32_t* clipFlags,
                       uint32_t flags);

    // Queues.
    MeshRenderItem* newMainItem();
    MeshRenderItem* newSecondItem();
    MeshRenderItem* newProjectorItem();
    PrimitiveBatch* newScreenBatch();
    PrimitiveBatch* newWorldBatch();
    BatchSegment* newBatchSegment();
    void resetQueues(bool includeScreen);
    void addRenderItem(Projector* projector, Mesh* mesh, const NotifyRecord* notify, const void* bounds,
                       const float depths[2], uint32_t instanceWord, uint8_t needsClipping,
                       const D3DMATRIX* boneMatrices, uint32_t userData, uint8_t secondList,
                       uint32_t materialParameter);
    // groupMaterials: the material each of the mesh's groups draws with for this item (an
    // instance's own copies), held by the submitter until the frame is drawn; null draws
    // the mesh's own materials.
    void submitMesh(Mesh* mesh, const NotifyRecord* notify, const void* bounds, const float depths[2],
                    uint32_t instanceWord, uint8_t needsClipping, const D3DMATRIX* boneMatrices, uint32_t userData,
                    const void* instance, uint32_t materialParameter, PCMaterial* const* groupMaterials = nullptr);
    void beginPrimitive(uint32_t primitiveType, uint32_t batchClass);
    void endPrimitive();
    void beginPrimitive3D(uint32_t primitiveType, uint32_t batchClass);
    void endPrimitive3D();
    void setScreenLayer(uint32_t screenLayer, uint32_t groupValue);
    void setMaskMode(uint32_t maskMode);
    void setTexture(TextureObject* texture);
    // Keeps a reference to a texture that a queued batch draws with, for a texture whose
    // owner may let it go before the frame is drawn (the video's): released when the
    // screen batches are dropped.
    void holdForQueuedBatches(TextureObject* texture);
    size_t heldTextureCount() const { return m_HeldTextures.size(); }
    void setMaterial(PCMaterial* material);
    // The key the last mesh submission computed (draw priority << 12 | address bits).
    uint32_t lastSortKey() const { return m_LastSortKey; }

    // Screen vertices (staged for the open screen batch) and world vertices (for the
    // open world batch).
    void addScreenVertex(const ScreenVertex& vertex);
    void addWorldVertex(const PoolVertex32& vertex);
    uint32_t stagedVertexCount() const { return m_StagingCount; }
    float stagedDepthSum() const { return m_StagingDepthSum; }
    const PoolVertex32* stagedVertices() const { return m_Staging; }
    void clearStaging();

    // Debug lines.
    void addDebugLine(const float a[3], uint32_t colourA, const float b[3], uint32_t colourB);
    void drawDebugLines();
    size_t debugLineVertexCount() const { return m_DebugLines.size(); }

    // Passes.
    uint32_t drawMeshList(MeshRenderItem** list, uint32_t count, uint32_t start, int32_t classLimit);
    void drawMeshItem(MeshRenderItem* item, bool translucent);
    uint32_t drawWorldBatches(uint32_t count, uint32_t first, uint32_t start, int32_t classLimit);
    void drawScreenBatches(uint32_t screenLayer);
    void renderProjector(Projector* projector, uint32_t groupMask);
    void drawProjectorReceivers(Projector* projector, uint32_t groupMask);
    void drawItemForProjector(MeshRenderItem* item, uint32_t groupMask);
    void drawItemAsCaster(MeshRenderItem* item);
    void releaseDynamicBuffers();

    // Render-state writers.
    void setDepthWrite(uint8_t flag);
    void setDepthTest(uint8_t flag);
    void setBlendMode(int32_t mode);
    void setTextureFilter(DWORD stage);
    void setEnvMapConstant(float a, float b, float c);
    void setFrameDefaults();
    void pushMatrixSet(const MatrixSet& set);
    void applyBatchState(const PrimitiveBatch* batch);
    void applyBatchMaterial(const PrimitiveBatch* batch);
    void applyMaterialTextures(const PCMaterial* material, uint32_t time);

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
    // The size of the window the device shows its picture in: in a window, the screen
    // size; full screen, the display's own mode (the device scales the back buffer onto
    // the whole display), or the screen size when the display is not known. A window made
    // at this size keeps it when the device opens.
    void windowSize(bool windowed, int32_t* width, int32_t* height) const;
    float nearClip() const { return m_NearClip; }
    float farClip() const { return m_FarClip; }
    void setNearClip(float n) { m_NearClip = n; }
    void setFarClip(float f) { m_FarClip = f; }
    int32_t shadowMode() const { return m_ShadowMode; }
    void setShadowMode(int32_t mode) { m_ShadowMode = mode; }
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
    const D3DMATRIX& worldViewProjection() const { return m_WorldViewProjection; }
    const D3DVIEWPORT9& viewport() const { return m_Viewport; }
    float aspectRatio() const { return m_AspectRatio; }
    // The particle ring and systems.
    ParticleStore& particles() { return m_Particles; }
    void resetParticleSystems() { m_Particles.resetSystems(); }
    // Marks the next screen batch to be counted by the occlusion query.
    void setCountNextBatch(uint8_t on) { m_CountNextBatch = on; }

    // Queued-item state (the render API sets it).
    void setWorldMatrix(const D3DMATRIX& m) { m_World = m; m_MatricesChanged = 1; }
    void setViewMatrix(const D3DMATRIX& m) { m_View = m; m_MatricesChanged = 1; }
    void setProjectionMatrix(const D3DMATRIX& m) { m_Projection = m; m_MatricesChanged = 1; }
    const D3DMATRIX& worldMatrix() const { return m_World; }
    const D3DMATRIX& viewMatrix() const { return m_View; }
    void setFieldOfView(float radians) { m_FieldOfView = radians; }
    void setFieldOfViewRatio(float ratio) { m_FieldOfViewRatio = ratio; }
    // The level-of-detail distance scale: 1.0 at the default field of view.
    float fieldOfViewRatio() const { return m_FieldOfViewRatio; }
    void setLodDistance(float d) { m_LodDistance = d; }
    void setDrawPriority(int8_t p) { m_DrawPriority = p; }
    int8_t drawPriority() const { return m_DrawPriority; }
    void setRenderMode(uint32_t mode, const float point[4]);
    uint32_t renderMode() const { return m_RenderMode; }
    void setCullMode(int32_t mode) { m_CullMode = mode; }
    int32_t cullMode() const { return m_CullMode; }
    void setBlendMode2D(int32_t mode) { m_BlendMode2D = mode; }
    int32_t blendMode2D() const { return m_BlendMode2D; }
    void setLighting(uint8_t on) { m_LightingOn = on; }
    uint8_t lighting() const { return m_LightingOn; }
    uint8_t lightingAllowed() const { return m_LightingAllowed; }
    void setLightingAllowed(uint8_t allowed) { m_LightingAllowed = allowed; }
    const float* lightDirection(int index) const { return m_LightDirections[index < 0 || index > 2 ? 0 : index]; }
    const float* lightColour(int index) const { return m_LightColours[index < 0 || index > 2 ? 0 : index]; }
    const float* ambient() const { return m_Ambient; }
    void setShadowDirection(const float direction[3]) { std::memcpy(m_ShadowDirection, direction, sizeof m_ShadowDirection); }
    const float* shadowDirection() const { return m_ShadowDirection; }
    float fieldOfView() const { return m_FieldOfView; }
    float lodDistance() const { return m_LodDistance; }
    // The full-screen filters' strengths and the post filter's kind (0 applies filter 8,
    // 1 filter 9), read when the frame is rendered.
    void setPostFilterStrength(float s) { m_PostFilterStrength = s; }
    float postFilterStrength() const { return m_PostFilterStrength; }
    void setSecondPostFilterStrength(float s) { m_SecondPostFilterStrength = s; }
    float secondPostFilterStrength() const { return m_SecondPostFilterStrength; }
    void setPostFilterKind(uint32_t kind) { m_PostFilterKind = kind; }
    uint32_t postFilterKind() const { return m_PostFilterKind; }
    // Set while the sun's lens flare queues its batches.
    void setFlareByte(uint8_t on) { m_FlareByte = on; }
    uint8_t flareByte() const { return m_FlareByte; }
    // True between beginRenderTarget and endRenderTarget (an off-screen target is current).
    bool renderTargetActive() const { return m_SavedTarget != nullptr; }
    // The visible-pixel count as the frame render leaves it (tests set it directly).
    void setVisiblePixelCount(int32_t count) { m_VisiblePixelCount = count; }
    // Light 0 is the sun, 1 and 2 the user lights; directions point along the light.
    void setLight(int index, const float direction[3], const float colour[4]);
    void setAmbient(const float colour[4]);
    void setMorphState(const uint8_t targets[4], const float weights[4]);
    void setWorldMap(const WorldMap* map) { m_WorldMapObject = map; }
    const WorldMap* worldMap() const { return m_WorldMapObject; }
    void setSkyPass(uint8_t on) { m_SkyPass = on; }
    void setEnvMapPass(uint8_t on) { m_EnvMapPass = on; }
    void setShaderOverridePass(uint8_t on) { m_ShaderOverridePass = on; }
    void setLandObjectPass(uint8_t on) { m_LandObjectPass = on; }
    void setSidePool(uint8_t on) { m_SidePoolOn = on; }
    // The frame's projector drawing onto the main-list items of a view; set by the
    // projector pool (nothing is drawn while none is set).
    using ProjectorPass = void (*)(MeshRenderItem** items, uint32_t count, void* context);
    void setProjectorPass(ProjectorPass pass, void* context) { m_ProjectorPass = pass; m_ProjectorPassContext = context; }

    // Queue contents (for the passes, the render API and tests).
    uint32_t matrixSetCount() const { return m_MatrixSetCount; }
    const MatrixSet& matrixSet(uint32_t n) const { return m_MatrixSets[n < kMatrixSetCapacity ? n : 0]; }
    uint32_t mainItemCount() const { return m_MainCount; }
    uint32_t secondItemCount() const { return m_SecondCount; }
    uint32_t projectorItemCount() const { return m_ProjectorItemCount; }
    MeshRenderItem* const* mainList() const { return m_MainList; }
    MeshRenderItem* const* secondList() const { return m_SecondList; }
    uint32_t screenBatchCount() const { return m_ScreenBatchCount; }
    uint32_t worldBatchCount() const { return m_WorldBatchCount; }
    uint32_t sidePoolCount() const { return m_SidePoolCount; }
    PrimitiveBatch* const* screenBatches() const { return m_ScreenBatchList; }
    PrimitiveBatch* const* worldBatches() const { return m_WorldBatchList; }
    const PrimitiveBatch* sidePoolBatch(uint32_t n) const { return &m_SidePool[n < kSidePoolCapacity ? n : 0]; }
    uint32_t batchSegmentCount() const { return m_BatchSegmentCount; }
    BatchSegment* const* batchSegments() const { return m_BatchSegmentList; }
    uint32_t viewSegmentCount() const { return m_ViewSegmentCount; }
    const ViewSegment& viewSegment(uint32_t n) const { return m_ViewSegments[n < kViewSegmentCapacity ? n : 0]; }

    // Flags.
    uint8_t m_Layer = 1;
    uint8_t m_BareBatchDepthTest = 1;
    uint8_t m_TextureWrap = 0;

private:
    // Stores whose refusals are logged once a frame.
    enum Store : uint32_t {
        STORE_SCREEN_BATCHES,
        STORE_SIDE_POOL,
        STORE_WORLD_BATCHES,
        STORE_BATCH_SEGMENTS,
        STORE_VIEW_SEGMENTS,
        STORE_MATRIX_SETS,
        STORE_STAGING,
    };

    void createDynamicPools();
    void releaseSavedTarget();
    void createWhiteTexture();
    void createOcclusionQuery();
    void recreateAfterReset();
    void clearEnvMapFaces();
    void resetFrameLogs();
    bool takeMatrixSet();
    MatrixSet* newMatrixSet();
    void fillItem(MeshRenderItem* item, Mesh* mesh, const void* bounds, const float depths[2], uint32_t instanceWord,
                  uint8_t needsClipping, const D3DMATRIX* boneMatrices, uint32_t userData, uint8_t secondList,
                  uint32_t materialParameter);
    uint32_t applyStageCommon(DWORD stage, const MaterialElement* element, DWORD addressU, DWORD addressV);
    IDirect3DBaseTexture9* environmentTexture();
    void fillBatch(PrimitiveBatch* batch, uint32_t primitiveType);
    void finishBatch(PrimitiveBatch* batch);
    void closeViewSegment();
    void openViewSegment();
    void closeBatchSegment();
    void openBatchSegment();
    void fillLightsAndModes(MeshRenderItem* item, const D3DMATRIX& inverseWorld);
    void drawGroups(MeshRenderItem* item, uint32_t first, uint32_t end, bool setUp, uint32_t groupMask,
                    bool caster);
    void drawGroupRecords(MeshRenderItem* item, const MeshPrimitiveGroup& group);
    void writeMorphTargets(MeshRenderItem* item, const MeshPrimitiveGroup& group);
    void drawViewSegment(uint32_t index, bool draw3D);
    bool refuse(uint32_t store, const char* what, uint32_t capacity);

    uint8_t m_FrameOpen = 0;
    Direct3D* m_D3D = nullptr;
    IDirect3DDevice9* m_Device = nullptr;

    float m_ScreenWidth = 0.0f, m_ScreenHeight = 0.0f;
    float m_FieldOfView = 90.0f;
    float m_FieldOfViewRatio = 1.0f;
    D3DVIEWPORT9 m_Viewport{};
    float m_NearClip = 0.4f, m_FarClip = 10000.0f, m_AspectRatio = 0.0f, m_LodDistance = 10000.0f;
    PCMaterial* m_CurrentMaterial = nullptr;
    TextureObject* m_CurrentTexture = nullptr;
    std::vector<TextureObject*> m_HeldTextures;
    void releaseHeldTextures();
    int32_t m_CullMode = 3;
    uint8_t m_EnvMapRefresh = 1;
    IDirect3DSurface9* m_SavedTarget = nullptr;
    IDirect3DSurface9* m_SavedDepth = nullptr;
    D3DVIEWPORT9 m_SavedViewport{};
    EnvironmentCubeTarget m_EnvMaps[kEnvMapCount];

    // Queued-item state.
    int8_t m_DrawPriority = 0;
    uint32_t m_RenderMode = 0;
    float m_RenderModePoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    D3DMATRIX m_World{}, m_View{}, m_Projection{}, m_Matrix2D{}, m_WorldViewProjection{};
    uint32_t m_MatrixSetCount = 0;
    MatrixSet m_MatrixSets[kMatrixSetCapacity];
    uint8_t m_MatricesChanged = 0;
    int32_t m_BlendMode2D = -1;
    uint8_t m_LightingAllowed = 1, m_LightingOn = 1;
    float m_LightDirections[3][3] = {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    float m_LightColours[3][4] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    float m_Ambient[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    float m_ItemFactor = 1.0f;
    uint8_t m_MorphTargets[4] = {0, 1, 2, 0};
    float m_MorphWeights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    D3DMATERIAL9 m_DefaultMaterial{};
    std::vector<PoolVertex32> m_DebugLines;
    uint32_t m_LastSortKey = 0;

    // Vertex pools and queues.
    DynamicVertexPool m_Pool32, m_Pool48, m_Pool24;
    PoolVertex32 m_Staging[kStagingCapacity];
    uint32_t m_StagingCount = 0;
    float m_StagingDepthSum = 0.0f;
    PrimitiveBatch* m_OpenScreenBatch = nullptr;
    PrimitiveBatch* m_OpenWorldBatch = nullptr;
    PrimitiveBatch* m_ScreenBatchList[kScreenBatchCapacity];
    PrimitiveBatch m_ScreenBatches[kScreenBatchCapacity];
    uint32_t m_ScreenBatchCount = 0;
    PrimitiveBatch* m_WorldBatchList[kWorldBatchCapacity];
    PrimitiveBatch m_WorldBatches[kWorldBatchCapacity];
    uint32_t m_WorldBatchCount = 0;
    ViewSegment m_ViewSegments[kViewSegmentCapacity];
    uint32_t m_ViewSegmentCount = 0;
    BatchSegment m_BatchSegments[kBatchSegmentCapacity];
    BatchSegment* m_BatchSegmentList[kBatchSegmentCapacity];
    uint32_t m_BatchSegmentCount = 0;
    MeshRenderItem* m_MainList[kRenderItemCapacity];
    MeshRenderItem* m_SecondList[kRenderItemCapacity];
    MeshRenderItem* m_ProjectorList[kRenderItemCapacity];
    uint32_t m_MainCount = 0, m_SecondCount = 0, m_ProjectorItemCount = 0;
    MeshRenderItem m_Items[kRenderItemCapacity];
    uint32_t m_ItemCount = 0;
    PrimitiveBatch m_SidePool[kSidePoolCapacity];
    uint32_t m_SidePoolCount = 0;
    uint8_t m_SidePoolOn = 0;
    uint8_t m_LandObjectPass = 0;
    uint8_t m_EnvMapPass = 0, m_ShaderOverridePass = 0, m_SkyPass = 0;
    // The screen-range source words: the layer, group and mask mode that the next
    // batch segment takes.
    uint32_t m_SegmentLayer = 0, m_SegmentGroup = 0, m_SegmentMaskMode = 0;
    uint32_t m_LastScreenLayerDrawn = 0;
    // Stores that refused an entry this frame (each says so once a frame).
    uint32_t m_RefusalsLogged = 0;

    int32_t m_ShadowMode = 0;
    IDirect3DTexture9* m_WhiteTexture = nullptr;
    RendererOptions m_Options{};
    uint8_t m_CountNextBatch = 0;
    int32_t m_VisiblePixelCount = 0;
    IDirect3DQuery9* m_OcclusionQuery = nullptr;
    uint8_t m_QueryIssued = 0;
    const WorldMap* m_WorldMapObject = nullptr;
    float m_ShadowDirection[3] = {0.0f, 0.0f, 0.0f};
    float m_PostFilterStrength = 0.0f;
    float m_SecondPostFilterStrength = 0.0f;
    uint32_t m_PostFilterKind = 0;
    bool m_BloomSwitch = false;
    bool m_VideoPlaying = false;
    uint8_t m_FlareByte = 0;
    bool m_ResetPending = false;
    ProjectorPass m_ProjectorPass = nullptr;
    void* m_ProjectorPassContext = nullptr;
    IDirect3DTexture9* m_ScratchTexture = nullptr;
    ParticleStore m_Particles;
};

extern GameRendererImpl* g_GrRenderer;
// The renderer the drawing functions use: the program's (g_GrRenderer) once it is set,
// else the one instance.
inline GameRendererImpl* GrRenderer() { return g_GrRenderer ? g_GrRenderer : GameRendererImpl::getInstance(); }
