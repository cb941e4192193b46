// The renderer object: construction, set-up from the settings file, the graphics
// options and their defaults, opening, reset after loss and release of the device
// resources, and the frame steps that clear, draw staged screen vertices and present.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/DebugPrint.h"
#include "shell/pc/PCSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

GameRendererImpl* g_GrRenderer = nullptr;

namespace {

GameRendererImpl* g_Renderer = nullptr;

// Statics of the renderer.
int32_t s_EnvMapSize = 256;
int32_t s_EnvMapMode = 1;
float s_VisiblePixelScale = 0.5f;

void Identity(D3DMATRIX* m) {
    std::memset(m, 0, sizeof *m);
    m->m[0][0] = m->m[1][1] = m->m[2][2] = m->m[3][3] = 1.0f;
}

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

GameRendererImpl::GameRendererImpl() {
    Identity(&m_World);
    Identity(&m_View);
    Identity(&m_Projection);
    Identity(&m_Matrix2D);
    m_Options.materialOption = 1;
    m_Options.textureFilter = 1;
    m_Options.displayWidth = 640;
    m_Pool32.setNoWrapInFrame(true);
}

GameRendererImpl::~GameRendererImpl() {
    if (m_Device) {
        releaseDeviceResources();
    }
    releaseDynamicPools();
    if (g_Renderer == this) g_Renderer = nullptr;
    if (g_GrRenderer == this) g_GrRenderer = nullptr;
}

// ---- Set-up and options ----

int32_t GameRendererImpl::clampDisplayWidth(int32_t width) {
    int32_t widest = WidestMode();
    if (widest < 640) widest = 4096;
    return std::clamp(width, 640, widest);
}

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
                m_ScreenHeight = float(width) * 0.25f * 3.0f;
            }
        }
        if (resetScreen) {
            m_ScreenWidth = float(m_Options.displayWidth);
            m_ScreenHeight = float(m_Options.displayWidth) * 0.25f * 3.0f;
        }
    }
    if (has(1)) setEnvMapSize(word(1), resetScreen);
    if (has(2)) setEnvMapMode(word(2));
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
    s_EnvMapSize = 256;
    d3d->m_VerticalSync = 0;
    d3d->m_MultisampleSamples = 0;
    o.displayWidth = 640;
}

void GameRendererImpl::saveOptions() {
    uint8_t blob[kRendererBlobSize];
    Direct3D* d3d = Direct3D::getInstance();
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

void GameRendererImpl::setEnvMapSize(int32_t size, bool defer) {
    // Cube maps are made at this size: keep it to a size the device can make.
    size = std::clamp(size, 16, 2048);
    if (size == s_EnvMapSize) return;
    s_EnvMapSize = size;
    if (!defer) {
        m_EnvMapRefresh = 1;
    }
}

void GameRendererImpl::setEnvMapMode(int32_t mode) { s_EnvMapMode = mode; }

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

void GameRendererImpl::releaseDynamicPools() {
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
            std::memset(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, 0xFF, 8 * 4);
        }
        texture->UnlockRect(0);
    }
    m_WhiteTexture = texture;
}

void GameRendererImpl::createOcclusionQuery() {
    m_OcclusionQuery = nullptr;
    m_QueryIssued = 0;
    if (FAILED(m_Device->CreateQuery(D3DQUERYTYPE_OCCLUSION, &m_OcclusionQuery)) || !m_OcclusionQuery) {
        m_OcclusionQuery = nullptr;
        DebugPrint("**** GameRendererImpl::open: Occlusion Query not created\n");
    }
}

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
        m_Viewport = {0, 0, DWORD(m_ScreenWidth), DWORD(m_ScreenHeight), 0.0f, 1.0f};
        const float c0[4] = {0.0f, 255.0f, 0.0f, 0.0f};  // the shaders' constant register c0
        d3d->setVertexConstants(0, c0, 1);
        createWhiteTexture();
        createOcclusionQuery();
        d3d->setGammaFromBrightness(GrGetBrightness());
        m_ResetPending = false;
    }
    clearStaging();
    m_FrameOpen = 0;
    return m_Device != nullptr;
}

void GameRendererImpl::recreateAfterReset() {
    m_D3D->resetStates();
    createDynamicPools();
    createWhiteTexture();
    createOcclusionQuery();
    m_D3D->setGammaFromBrightness(GrGetBrightness());
}

bool GameRendererImpl::reset() {
    bool ok = true;
    if (m_Device) {
        releaseDynamicPools();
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
                DebugPrint("GameRendererImpl::reset: device reset failed (0x%08x), will retry\n", unsigned(result));
            }
            m_ResetPending = true;
            ok = false;
        } else {
            m_ResetPending = false;
            recreateAfterReset();
        }
    }
    m_MatrixSetCount = 0;
    m_MatricesChanged = 1;
    return ok;
}

void GameRendererImpl::releaseDeviceResources() {
    if (m_OcclusionQuery) {
        m_OcclusionQuery->Release();
        m_OcclusionQuery = nullptr;
    }
    releaseDynamicPools();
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
    m_D3D->flushStates();
    m_Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00000000u, 1.0f, 0);
}

// ---- Frame ----

void GameRendererImpl::computeProjection() {
    float f = m_FieldOfView;
    std::memset(&m_Projection, 0, sizeof m_Projection);
    float m00 = 1.0f / std::tan(f * 0.5f);
    m_Projection.m[0][0] = m00;
    m_Projection.m[1][1] = m00 * m_AspectRatio;
    float range = m_FarClip - m_NearClip;
    m_Projection.m[2][2] = range != 0.0f ? m_FarClip / range : 1.0f;
    m_Projection.m[2][3] = 1.0f;
    m_Projection.m[3][2] = -(m_Projection.m[2][2] * m_NearClip);
    m_MatricesChanged = 1;
}

void GameRendererImpl::compute2DMatrix() {
    float w = m_ScreenWidth > 0.0f ? m_ScreenWidth : 640.0f;
    float h = m_ScreenHeight > 0.0f ? m_ScreenHeight : 480.0f;
    std::memset(&m_Matrix2D, 0, sizeof m_Matrix2D);
    m_Matrix2D.m[0][0] = 2.0f / w;
    m_Matrix2D.m[1][1] = 2.0f / h;
    m_Matrix2D.m[2][2] = 1.0f / (65535.0f - m_NearClip);
    m_Matrix2D.m[3][2] = m_Matrix2D.m[2][2] * m_NearClip;
    m_Matrix2D.m[3][3] = 1.0f;
    m_MatricesChanged = 1;
}

void GameRendererImpl::beginFrame(uint32_t) {
    m_MatrixSetCount = 0;
    computeProjection();
    compute2DMatrix();
    m_Viewport.MinZ = 0.1f;
    m_Viewport.MaxZ = 1.0f;
    m_MatricesChanged = 1;
    m_FrameOpen = 1;
}

void GameRendererImpl::resetFrameLogs() {
    m_StagingOverflowLogged = false;
    if (m_D3D) m_D3D->newCommandFrame();
}

// Draws the vertices staged on the virtual screen as a triangle list through the
// 32-byte pool and the command list.
void GameRendererImpl::drawStagedScreenVertices() {
    uint32_t count = m_StagingCount - m_StagingCount % 3;
    if (count == 0 || !m_Pool32.buffer()) return;
    void* room = m_Pool32.lock(count);
    if (!room) return;
    std::memcpy(room, m_Staging, size_t(count) * sizeof(PoolVertex32));
    m_Pool32.unlock();
    uint32_t first = m_Pool32.position() - count;

    setDepthWrite(0);
    setDepthTest(m_BareBatchDepthTest);
    setBlendMode(2);
    m_D3D->setTexture(0, m_WhiteTexture);
    m_D3D->setSamplerState(0, D3DSAMP_ADDRESSU, m_TextureWrap ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
    m_D3D->setSamplerState(0, D3DSAMP_ADDRESSV, m_TextureWrap ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP);
    m_D3D->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    setTextureFilter(0);
    m_D3D->setPixelShader(nullptr);
    m_D3D->setVertexShader(nullptr);
    m_D3D->setVertexDeclaration(nullptr);
    m_D3D->setFVF(kPool32FVF);
    D3DMATRIX identity;
    Identity(&identity);
    m_D3D->setTransform(D3DTS_WORLD, identity);
    m_D3D->setTransform(D3DTS_VIEW, identity);
    m_D3D->setTransform(D3DTS_PROJECTION, m_Matrix2D);
    m_D3D->setStreamSource(0, m_Pool32.buffer(), 0, m_Pool32.stride());
    m_D3D->flushStates();
    bool counted = m_CountNextBatch && m_OcclusionQuery;
    if (counted) {
        m_OcclusionQuery->Issue(D3DISSUE_BEGIN);
    }
    m_Device->DrawPrimitive(D3DPT_TRIANGLELIST, first, count / 3);
    if (counted) {
        m_OcclusionQuery->Issue(D3DISSUE_END);
        m_QueryIssued = 1;
        m_CountNextBatch = 0;
    }
}

int GameRendererImpl::renderFrame(bool present) {
    if (!m_Device) {
        m_FrameOpen = 0;
        return -1;
    }
    if (m_ResetPending && !reset()) {
        clearStaging();
        m_FrameOpen = 0;
        return -1;
    }
    HRESULT scene = m_Device->BeginScene();
    setFrameDefaults();
    setFrameDefaults();
    float w = m_ScreenWidth > 0.0f ? m_ScreenWidth : 640.0f;
    float h = m_ScreenHeight > 0.0f ? m_ScreenHeight : 480.0f;
    m_Viewport = {0, 0, DWORD(w), DWORD(h), 0.0f, 1.0f};
    m_D3D->setViewport(m_Viewport);
    m_D3D->flushStates();
    if (present) {
        DWORD flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
        if (m_D3D->hasStencil()) flags |= D3DCLEAR_STENCIL;
        m_Device->Clear(0, nullptr, flags, 0xFF000000u, 1.0f, 0);
    }
    drawStagedScreenVertices();
    clearStaging();
    scene = m_Device->EndScene();
    int result = int(scene);
    if (present) {
        if (m_QueryIssued && m_OcclusionQuery) {
            DWORD count = 0;
            if (m_OcclusionQuery->GetData(&count, sizeof count, 0) == S_OK) {
                double area = double(w) * double(h);
                int64_t s = std::llround(area);
                int64_t c = int64_t(count);
                if (c > s) {
                    DebugPrint("Pixels drawn exceeds screen: %d\n", int(count));
                    c = s;
                }
                m_VisiblePixelCount =
                    area > 0.0 ? int32_t(std::llround(307200.0 / area * double(c) * s_VisiblePixelScale)) : 0;
                m_QueryIssued = 0;
            }
        }
        result = m_D3D->present();
        m_Pool32.newFrame();
        resetFrameLogs();
        if (result < 0) {
            // A lost device is reset now, and again before each frame until it works.
            DebugPrint("GameRendererImpl::renderFrame: present failed, resetting the device\n");
            reset();
        }
    }
    m_WorldMapObject = nullptr;
    m_FrameOpen = 0;
    return result;
}

// ---- Screen vertices ----

void GameRendererImpl::clearStaging() {
    m_StagingCount = 0;
    m_StagingDepthSum = 0.0f;
}

void GameRendererImpl::addScreenVertex(const ScreenVertex& v) {
    if (m_StagingCount >= kStagingCapacity) {
        if (!m_StagingOverflowLogged) {
            DebugPrint("GameRendererImpl::addScreenVertex: staging area full (%u vertices), vertices dropped\n",
                       kStagingCapacity);
            m_StagingOverflowLogged = true;
        }
        return;
    }
    float w = m_ScreenWidth, h = m_ScreenHeight;
    PoolVertex32& out = m_Staging[m_StagingCount++];
    out.x = (v.x / 640.0f - 0.5f) * w - 0.5f;
    out.y = -((v.y / 480.0f - 0.5f) * h) - 0.5f;
    out.z = 65535.0f - v.z;
    out.colour = v.colour;
    out.u0 = v.u0;
    out.v0 = v.v0;
    out.u1 = v.u1;
    out.v1 = v.v1;
    m_StagingDepthSum += out.z;
}
