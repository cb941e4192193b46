// The renderer object: construction, set-up from the settings file, the graphics
// options and their defaults, opening, reset after loss and release of the device
// resources (pools, shaders, environment cubes, white texture, occlusion query).

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrFilter.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ShaderTables.h"
#include "core/DebugPrint.h"
#include "shell/pc/PCSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The renderer the drawing functions use. getInstance fills it only while it is null, so a
// renderer set here beforehand stays in place.
GameRendererImpl* g_GrRenderer = nullptr;

namespace {

GameRendererImpl* g_Renderer = nullptr;

// Statics of the renderer.
int32_t s_EnvMapSize = 256;
// Size and mode are kept outside the object, so they outlast destroyInstance and the next renderer
// starts with them.
int32_t s_EnvMapMode = 1;

void RendererIdentity(D3DMATRIX* m) {
    std::memset(m, 0, sizeof *m);
    m->m[0][0] = m->m[1][1] = m->m[2][2] = m->m[3][3] = 1.0f;
}

// Put together byte by byte, so the stored order is little-endian and p needs no alignment: 80 02
// 00 00 gives 0x280 = 640.
uint32_t ReadWord(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void WriteWord(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// The widest display mode of the default adapter, from the open wrapper or a
// temporary Direct3D 9 object; 0 when none is known.
int32_t WidestMode() {
    Direct3D* d3d = Direct3D::getInstance();
    int32_t widest = 0;
    for (const AdapterRecord& a : d3d->isOpen() ? d3d->adapters() : std::vector<AdapterRecord>()) {
        if (a.ordinal != D3DADAPTER_DEFAULT) continue;
        for (const DisplayModeRecord& m : a.modes) widest = std::max(widest, int32_t(m.width));
    }
    if (widest > 0) return widest;
    IDirect3D9* object = d3d->d3d();
    bool temporary = false;
    if (!object) {
        object = Direct3DCreate9(D3D_SDK_VERSION);
        temporary = true;
    }
    if (!object) return 0;
    const D3DFORMAT formats[] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5};
    for (D3DFORMAT f : formats) {
        UINT n = object->GetAdapterModeCount(D3DADAPTER_DEFAULT, f);
        for (UINT i = 0; i < n; ++i) {
            D3DDISPLAYMODE mode{};
            if (SUCCEEDED(object->EnumAdapterModes(D3DADAPTER_DEFAULT, f, i, &mode))) {
                widest = std::max(widest, int32_t(mode.Width));
            }
        }
    }
    if (temporary) object->Release();
    return widest;
}

}  // namespace

GameRendererImpl* GameRendererImpl::getInstance() {
    if (!g_Renderer) {
        g_Renderer = new GameRendererImpl();
    }
    if (!g_GrRenderer) {
        g_GrRenderer = g_Renderer;
    }
    return g_Renderer;
}

// Deleting null does nothing, so this also works when no object was made.
void GameRendererImpl::destroyInstance() {
    delete g_Renderer;
    g_Renderer = nullptr;
    g_GrRenderer = nullptr;
}

GameRendererImpl::GameRendererImpl() {
    RendererIdentity(&m_World);
    RendererIdentity(&m_View);
    RendererIdentity(&m_Projection);
    RendererIdentity(&m_Matrix2D);
    m_Options.materialOption = 1;
    m_Options.textureFilter = 1;
    m_Options.displayWidth = 640;
    m_Pool32.setNoWrapInFrame(true);
    resetQueues(true);
}

// Held textures and device resources go while the device still exists. The buffers and cubes are
// released again below for a renderer without a device, which skips releaseDeviceResources.
GameRendererImpl::~GameRendererImpl() {
    releaseHeldTextures();
    if (m_Device) {
        releaseDeviceResources();
    }
    releaseDynamicBuffers();
    m_DebugLines.clear();
    releaseEnvMaps();
    if (g_Renderer == this) g_Renderer = nullptr;
    if (g_GrRenderer == this) g_GrRenderer = nullptr;
}

// ---- Set-up and options ----

int32_t GameRendererImpl::clampDisplayWidth(int32_t width) {
    int32_t widest = WidestMode();
    // An unknown widest mode comes back as 0; 4096 then serves as the upper bound, since
    // std::clamp needs a lower bound no greater than the upper. With it 320 becomes 640, 1024
    // stays and 5000 becomes 4096.
    if (widest < 640) widest = 4096;
    return std::clamp(width, 640, widest);
}

// Sets the defaults first, then lays the stored words over them, so with no settings or an empty
// record the defaults stand. resetScreen also sets the screen size from the stored width; without
// it the size in use stays and only the options change.
void GameRendererImpl::setup(bool resetScreen) {
    setDefaultOptions();
    if (resetScreen) {
        m_ScreenWidth = 640.0f;
        m_ScreenHeight = 480.0f;
    }
    uint8_t blob[320] = {};
    uint32_t size = 0;
    PCSettings* settings = PCSettings::GetInstance();
    if (!settings || !settings->GetRendererData(blob, &size, sizeof blob) || size == 0) {
        return;
    }
    if (size > sizeof blob) size = sizeof blob;
    // A short blob sets the words it holds; the others keep their defaults.
    auto has = [size](uint32_t word) { return size >= (word + 1) * 4; };
    // Word n lies at bytes 4n to 4n + 3. A record of 44 bytes holds words 0 to 10, so bloom and
    // the words after it keep their defaults.
    auto word = [&blob](uint32_t index) { return int32_t(ReadWord(blob + index * 4)); };
    if (has(0)) {
        int32_t width = clampDisplayWidth(word(0));
        if (width != word(0)) {
            DebugPrint("GameRendererImpl::setup: display width %d replaced by %d\n", word(0), width);
        }
        if (float(width) != m_ScreenWidth) {
            m_Options.displayWidth = width;
            if (resetScreen) {
                m_ScreenWidth = float(width);
                // The height follows at 4:3: a width of 1024 gives 1024 * 0.25 * 3 = 768.
                m_ScreenHeight = float(width) * 0.25f * 3.0f;
            }
        }
        if (resetScreen) {
            m_ScreenWidth = float(m_Options.displayWidth);
            m_ScreenHeight = float(m_Options.displayWidth) * 0.25f * 3.0f;
        }
    }
    // resetScreen serves as the defer flag: the new size is then only stored, and the cubes get it
    // when open or reset next creates them.
    if (has(1)) setEnvMapSize(word(1), resetScreen);
    if (has(2)) setEnvMapMode(word(2));
    // These are words 3 to 9 of the record, in the order saveOptions writes them; a change of
    // order here must be made there too.
    int32_t* stored[] = {&m_Options.glowQuality,      &m_Options.projectorOption,   &m_Options.shadowQuality,
                         &m_Options.lightTrailOption, &m_Options.postFilterOption,  &m_Options.materialOption,
                         &m_Options.filterRequestOption};
    for (uint32_t i = 0; i < 7; ++i) {
        if (has(3 + i)) *stored[i] = word(3 + i);
    }
    Direct3D* d3d = Direct3D::getInstance();
    if (has(10)) d3d->m_MultisampleSamples = word(10);
    if (has(11)) m_Options.bloomOption = word(11);
    if (has(12)) m_Options.textureFilter = word(12);
    if (has(13)) d3d->m_VerticalSync = word(13);
    if (has(14)) m_Options.minimumLod = word(14);
    if (has(15)) {
        float brightness = float(word(15)) * 0.01f;
        float safe = Direct3D::clampBrightness(brightness);
        if (safe != brightness) {
            DebugPrint("GameRendererImpl::setup: brightness %d%% replaced by %d%%\n", word(15),
                       int(std::lround(safe * 100.0f)));
        }
        GrSetBrightness(safe);
    }
}

// Picks the defaults from the hardware's shader versions, in three steps: no pixel shaders, pixel
// shaders without vertex shaders, and both. The capabilities come from the open device or, before
// open, from a temporary Direct3D object; if neither answers they stay zero and the lowest step
// applies.
void GameRendererImpl::setDefaultOptions() {
    setEnvMapMode(3);
    Direct3D* d3d = Direct3D::getInstance();
    D3DCAPS9 caps{};
    if (d3d->device()) {
        caps = d3d->caps();
    } else if (IDirect3D9* object = Direct3DCreate9(D3D_SDK_VERSION)) {
        if (FAILED(object->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps))) {
            std::memset(&caps, 0, sizeof caps);
        }
        object->Release();
    }
    RendererOptions& o = m_Options;
    if (D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion) == 0) {
        o.projectorOption = 0;
        o.shadowQuality = 0;
        o.postFilterOption = 0;
        o.bloomOption = 0;
        o.filterRequestOption = 0;
        o.glowQuality = 0;
        o.lightTrailOption = 0;
        o.materialOption = 1;
        o.minimumLod = 1;
        GrSetBrightness(0.6f);
    } else {
        if (D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion) > 0) {
            // Pixel shader 2.0 and up gets level 3, 1.x gets level 2.
            o.shadowQuality = D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion) >= 2 ? 3 : 2;
            o.projectorOption = 1;
            o.lightTrailOption = 1;
            o.glowQuality = 2;
            o.minimumLod = 0;
            GrSetBrightness(1.0f);
        } else {
            o.projectorOption = 0;
            o.shadowQuality = 1;
            o.glowQuality = 1;
            o.lightTrailOption = 0;
            o.minimumLod = 1;
            GrSetBrightness(0.6f);
        }
        o.filterRequestOption = 1;
        o.postFilterOption = 1;
        o.bloomOption = 1;
        o.materialOption = 1;
    }
    o.textureFilter = 1;
    // Set directly rather than through setEnvMapSize, so no cubes are remade here; those already
    // made keep their size until they are next created.
    s_EnvMapSize = 256;
    d3d->m_VerticalSync = 0;
    d3d->m_MultisampleSamples = 0;
    o.displayWidth = 640;
}

void GameRendererImpl::saveOptions() {
    uint8_t blob[kRendererBlobSize];
    Direct3D* d3d = Direct3D::getInstance();
    // setup finds each value by its index, so this order is the file format. A new value belongs
    // at the end, with the array, the loop, kRendererBlobSize and setup grown to match; a shorter
    // old record then leaves it at its default.
    const int32_t words[16] = {m_Options.displayWidth,
                               s_EnvMapSize,
                               s_EnvMapMode,
                               m_Options.glowQuality,
                               m_Options.projectorOption,
                               m_Options.shadowQuality,
                               m_Options.lightTrailOption,
                               m_Options.postFilterOption,
                               m_Options.materialOption,
                               m_Options.filterRequestOption,
                               d3d->m_MultisampleSamples,
                               m_Options.bloomOption,
                               m_Options.textureFilter,
                               d3d->m_VerticalSync,
                               m_Options.minimumLod,
                               // Rounded, so that saving and loading again keeps the value.
                               int32_t(std::lround(GrGetBrightness() * 100.0f))};
    for (int i = 0; i < 16; ++i) {
        WriteWord(blob + i * 4, uint32_t(words[i]));
    }
    PCSettings* settings = PCSettings::GetInstance();
    if (!settings) return;
    settings->SetRendererData(blob, kRendererBlobSize);
    settings->SaveSettings();
}

// With resize false the clamped width goes into the options alone, to be saved; the screen in use
// keeps its size.
void GameRendererImpl::setScreenWidth(int32_t width, bool resize) {
    width = clampDisplayWidth(width);
    if (float(width) != m_ScreenWidth) {
        m_Options.displayWidth = width;
        if (resize) {
            m_ScreenWidth = float(width);
            m_ScreenHeight = float(width) * 0.25f * 3.0f;
        }
    }
}

void GameRendererImpl::windowSize(bool windowed, int32_t* width, int32_t* height) const {
    *width = int32_t(m_ScreenWidth);
    *height = int32_t(m_ScreenHeight);
    if (windowed) return;
    IDirect3D9* object = Direct3D::getInstance()->d3d();
    // Noted before object is replaced, because only an object made here may be released at the
    // end. When a step fails, the screen size stored above remains the answer.
    const bool temporary = object == nullptr;
    if (temporary) object = Direct3DCreate9(D3D_SDK_VERSION);
    if (!object) return;
    D3DDISPLAYMODE mode{};
    if (SUCCEEDED(object->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)) && mode.Width > 0 && mode.Height > 0) {
        *width = int32_t(mode.Width);
        *height = int32_t(mode.Height);
    }
    if (temporary) object->Release();
}

void GameRendererImpl::setEnvMapSize(int32_t size, bool defer) {
    // Cube maps are made at this size: keep it to a size the device can make.
    size = std::clamp(size, 16, 2048);
    if (size == s_EnvMapSize) return;
    s_EnvMapSize = size;
    // A deferred change leaves the present cubes alone. Otherwise they are remade at once, and
    // since new cubes start out cleared, the refresh flag asks for them to be drawn again.
    if (!defer) {
        releaseEnvMaps();
        if (m_Device) createEnvMaps();
        m_EnvMapRefresh = 1;
    }
}

void GameRendererImpl::setEnvMapMode(int32_t mode) {
    // Mode 0 clears the cubes so that no old picture stays in them; without a device there is
    // nothing to clear.
    if (mode == 0 && m_Device) {
        clearEnvMapFaces();
    }
    s_EnvMapMode = mode;
}

int32_t GameRendererImpl::getEnvMapSize() { return s_EnvMapSize; }
int32_t GameRendererImpl::getEnvMapMode() { return s_EnvMapMode; }

bool GameRendererImpl::takeEnvMapRefresh() {
    if (!m_EnvMapRefresh) return false;
    m_EnvMapRefresh = 0;
    return true;
}

// ---- Device ----

void GameRendererImpl::createDynamicPools() {
    m_Pool32.create(kPool32FVF, kPool32Capacity);
    m_Pool48.create(kPool48FVF, 4);
    m_Pool24.create(kPool24FVF, 4);
}

// The three dynamic vertex buffers, unlocked first when locked.
void GameRendererImpl::releaseDynamicBuffers() {
    m_Pool32.release();
    m_Pool48.release();
    m_Pool24.release();
}

void GameRendererImpl::createWhiteTexture() {
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(m_D3D->createTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)) || !texture) {
        m_WhiteTexture = nullptr;
        return;
    }
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, D3DLOCK_NOSYSLOCK))) {
        for (int row = 0; row < 8; ++row) {
            // The driver may pad rows, so each is found through Pitch; 8 pixels of 4 bytes are
            // filled with opaque white and the padding is left alone.
            std::memset(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, 0xFF, 8 * 4);
        }
        texture->UnlockRect(0);
    }
    m_WhiteTexture = texture;
}

// The query is optional: if the device cannot make one, the pointer stays null and opening goes
// on. A new query has nothing issued, so the flag is cleared with it.
void GameRendererImpl::createOcclusionQuery() {
    m_OcclusionQuery = nullptr;
    m_QueryIssued = 0;
    if (FAILED(m_Device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &m_OcclusionQuery)) || !m_OcclusionQuery) {
        m_OcclusionQuery = nullptr;
        DebugPrint("**** GameRendererImpl::open: Occlusion Query not created\n");
    }
}

// Drops what a former device held, opens the device and makes the resources that live on it. If
// the wrapper cannot open, m_Device stays null and false is returned; the pass flags, particles
// and queues are reset either way.
bool GameRendererImpl::open(bool windowed, HWND window) {
    if (m_Device) {
        releaseDeviceResources();
    }
    Direct3D* d3d = Direct3D::getInstance();
    if (m_ScreenWidth <= 0.0f || m_ScreenHeight <= 0.0f) {
        m_ScreenWidth = 640.0f;
        m_ScreenHeight = 480.0f;
    }
    if (d3d->open(window, uint32_t(std::lround(m_ScreenWidth)), uint32_t(std::lround(m_ScreenHeight)), 32,
                  windowed ? 0 : 1)) {
        m_D3D = d3d;
        m_Device = d3d->device();
        createDynamicPools();
        setViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f, true, true);
        createVertexShaders();
        const float c0[4] = {0.0f, 255.0f, 0.0f, 0.0f};  // the shaders' constant register c0
        d3d->setVertexConstants(0, c0, 1);
        createPixelShaders();
        GrFilterManager::getInstance()->createResources();
        createEnvMaps();
        createProjectorTargets();
        createWhiteTexture();
        createOcclusionQuery();
        d3d->setGammaFromBrightness(GrGetBrightness());
        m_ResetPending = false;
    }
    m_EnvMapPass = m_ShaderOverridePass = m_SkyPass = 0;
    resetParticleSystems();
    resetQueues(true);
    m_FrameOpen = 0;
    return m_Device != nullptr;
}

// Remakes what reset released. Shaders and vertex declarations are not among it: Direct3D 9 keeps
// them through a device reset. The wrapper's states come first because clearing the cubes below
// already changes the render target and viewport.
void GameRendererImpl::recreateAfterReset() {
    m_D3D->resetStates();
    createDynamicPools();
    GrFilterManager::getInstance()->createResources();
    createEnvMaps();
    createProjectorTargets();
    createWhiteTexture();
    createOcclusionQuery();
    m_D3D->setGammaFromBrightness(GrGetBrightness());
}

// Releases the resources, resets the device and makes them again. Direct3D 9 refuses a reset while
// render targets, queries or other default-pool resources are still held, so a new resource of
// that kind has to be released here and remade in recreateAfterReset. Without a device this only
// clears the debug lines and matrix sets and returns true.
bool GameRendererImpl::reset() {
    bool ok = true;
    if (m_Device) {
        GrFilterManager::getInstance()->releaseResources();
        releaseDynamicBuffers();
        releaseEnvMaps();
        releaseProjectorTargets();
        // An interrupted off-screen pass still holds references to the former target and depth
        // surface, which would make the reset fail.
        releaseSavedTarget();
        if (m_WhiteTexture) {
            m_WhiteTexture->Release();
            m_WhiteTexture = nullptr;
        }
        if (m_OcclusionQuery) {
            m_OcclusionQuery->Release();
            m_OcclusionQuery = nullptr;
        }
        m_QueryIssued = 0;
        HRESULT result = m_D3D->reset();
        if (FAILED(result)) {
            // Tried again before the next frame is drawn; nothing is drawn until it works.
            if (!m_ResetPending) {
                // Logged for the first failure only: three failed tries in a row give one message,
                // since m_ResetPending is set after the first.
                DebugPrint("GameRendererImpl::reset: device reset failed (0x%08x), will retry\n", unsigned(result));
            }
            m_ResetPending = true;
            ok = false;
        } else {
            m_ResetPending = false;
            recreateAfterReset();
        }
    }
    m_DebugLines.clear();
    m_MatrixSetCount = 0;
    m_MatricesChanged = 1;
    return ok;
}

// Takes down what open made, shaders included, before the wrapper lets the device go. m_Device is
// null afterwards, so isOpen turns false and open can start afresh.
void GameRendererImpl::releaseDeviceResources() {
    // The queued batches are never drawn on this device: their textures go while it exists.
    resetQueues(true);
    GrFilterManager::getInstance()->releaseResources();
    releaseSavedTarget();
    if (m_OcclusionQuery) {
        m_OcclusionQuery->Release();
        m_OcclusionQuery = nullptr;
    }
    releaseDynamicBuffers();
    releaseVertexShaders();
    releasePixelShaders();
    releaseEnvMaps();
    releaseProjectorTargets();
    if (m_WhiteTexture) {
        m_WhiteTexture->Release();
        m_WhiteTexture = nullptr;
    }
    Direct3D::getInstance()->release();
    m_Device = nullptr;
    m_ResetPending = false;
    m_FrameOpen = 0;
}

void GameRendererImpl::clearTarget() {
    if (!m_Device) return;
    // The clear below goes straight to the device, so states the wrapper still holds are written
    // out first. Depth 1.0 is the far end of the range.
    m_D3D->flushStates();
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00000000u, 1.0f, 0);
}

// ---- Shaders ----

void GameRendererImpl::createVertexShaders() {
    // The table is a global, not a member, and a row's old pointers are overwritten here, so
    // releaseVertexShaders must run before this is called again; otherwise the former shaders and
    // declarations leak.
    for (VertexShaderEntry& row : VertexShaderTable) {
        row.shader = new VertexShader(row.sourceName);
        if (row.shader) row.shader->createFromProgram(row.program);
        if (FAILED(m_D3D->createVertexDeclaration(row.layout, &row.declaration))) row.declaration = nullptr;
    }
}

void GameRendererImpl::createPixelShaders() {
    for (PixelShaderEntry& row : PixelShaderTable) {
        row.shader = new PixelShader(row.sourceName);
        if (row.shader) row.shader->createFromProgram(row.program);
    }
}

void GameRendererImpl::releaseVertexShaders() {
    for (VertexShaderEntry& row : VertexShaderTable) {
        delete row.shader;
        row.shader = nullptr;
        if (row.declaration) {
            row.declaration->Release();
            row.declaration = nullptr;
        }
    }
}

void GameRendererImpl::releasePixelShaders() {
    for (PixelShaderEntry& row : PixelShaderTable) {
        delete row.shader;
        row.shader = nullptr;
    }
}

void GameRendererImpl::rebuildVertexShaders() {
    // The profile the device supports: 1.1 with hardware vertex shaders, else none.
    const char* profile = kShaderProfileNames[m_D3D && m_D3D->hasHardwareVertexShaders() ? 1 : 0];
    for (VertexShaderEntry& row : VertexShaderTable) {
        if (row.shader) row.shader->compileFromFile(row.sourceName, profile);
    }
}

void GameRendererImpl::rebuildPixelShaders() {
    for (PixelShaderEntry& row : PixelShaderTable) {
        if (row.shader) row.shader->assembleFromFile(row.sourceName, "ps_1_1");
    }
}

void GameRendererImpl::setVertexShaderById(uint32_t id) {
    VertexShaderEntry* row = GrFindVertexShader(id);
    Direct3D::getInstance()->setVertexShader(row->shader ? row->shader->shader() : nullptr);
}

void GameRendererImpl::enableFilterIfAllowed(uint32_t id) {
    if (m_Options.filterRequestOption) GrFilterManager::getInstance()->enableFilter(id);
}

void GameRendererImpl::setPixelShaderById(uint32_t id) {
    PixelShader* shader = GrFindPixelShader(id);
    Direct3D::getInstance()->setPixelShader(shader ? shader->shader() : nullptr);
}

// ---- Environment cubes and render targets ----

void GameRendererImpl::createEnvMaps() {
    for (EnvironmentCubeTarget& cube : m_EnvMaps) {
        cube.init(uint32_t(s_EnvMapSize), false);
    }
    clearEnvMapFaces();
}

// Clears 3 cubes of 6 faces, 18 surfaces, to zero, borrowing the render target between
// beginRenderTarget and endRenderTarget. A face that cannot be had is skipped.
void GameRendererImpl::clearEnvMapFaces() {
    if (!m_Device) return;
    beginRenderTarget();
    for (EnvironmentCubeTarget& cube : m_EnvMaps) {
        for (uint32_t face = 0; face < 6; ++face) {
            IDirect3DSurface9* surface = nullptr;
            if (FAILED(cube.getFaceSurface(face, 0, &surface)) || !surface) continue;
            m_Device->SetRenderTarget(0, surface);
            m_Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000u, 1.0f, 0);
            surface->Release();
        }
    }
    endRenderTarget();
}

void GameRendererImpl::releaseEnvMaps() {
    for (EnvironmentCubeTarget& cube : m_EnvMaps) {
        cube.release();
    }
}

// Saves the current target, depth surface and viewport. Pairs do not nest: a second begin keeps
// what the first saved, and the first end restores it.
void GameRendererImpl::beginRenderTarget() {
    if (m_SavedTarget || !m_Device) return;
    if (FAILED(m_Device->GetRenderTarget(0, &m_SavedTarget))) m_SavedTarget = nullptr;
    if (FAILED(m_Device->GetDepthStencilSurface(&m_SavedDepth))) m_SavedDepth = nullptr;
    // SetRenderTarget resets the device's viewport to the whole new target, so the old one has to
    // be remembered.
    m_SavedViewport = m_Viewport;
}

void GameRendererImpl::endRenderTarget() {
    if (!m_SavedTarget) return;
    m_Device->SetRenderTarget(0, m_SavedTarget);
    // If there was no depth surface the saved pointer is null, which unbinds depth again.
    m_Device->SetDepthStencilSurface(m_SavedDepth);
    releaseSavedTarget();
    // This comes after the target, since changing targets would overwrite the viewport. The saved
    // numbers are already pixels, hence not virtual.
    setViewport(float(m_SavedViewport.X), float(m_SavedViewport.Y), float(m_SavedViewport.Width),
                float(m_SavedViewport.Height), m_SavedViewport.MinZ, m_SavedViewport.MaxZ, false, false);
}

// Only drops the references that the getters took; nothing is restored. reset and
// releaseDeviceResources use it to abandon a pass.
void GameRendererImpl::releaseSavedTarget() {
    if (m_SavedTarget) {
        m_SavedTarget->Release();
        m_SavedTarget = nullptr;
    }
    if (m_SavedDepth) {
        m_SavedDepth->Release();
        m_SavedDepth = nullptr;
    }
}
