// The filter manager: the filters' shared textures, one-frame requests, the conflict
// rules and the filter pass; and the filters' vertex-buffer records.

#include "Shared/Tech/InGame/Pc/pcrenderer/GrFilter.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"

#include <cmath>
#include <new>

// ---- Vertex buffers ----

bool GrFilterVertexBuffer::create(DWORD fvf, uint32_t vertexStride, uint32_t count, D3DPOOL pool) {
    // Dropping the old buffer first lets a filter be set up again for a new device, and leaves the
    // pointer null so that the test at the end shows whether this creation worked.
    release();
    capacity = count;
    used = 0;
    locked = 0;
    stride = vertexStride;
    Direct3D* d3d = Direct3D::getInstance();
    DWORD usage = D3DUSAGE_WRITEONLY;
    if (d3d->softwareVertexProcessing()) usage |= D3DUSAGE_SOFTWAREPROCESSING;
    d3d->createVertexBuffer(count * vertexStride, usage, fvf, pool, &buffer, nullptr);
    return buffer != nullptr;
}

void* GrFilterVertexBuffer::append(uint32_t n) {
    if (!buffer || locked || used + n > capacity) return nullptr;
    void* data = nullptr;
    if (FAILED(buffer->Lock(used * stride, n * stride, &data, D3DLOCK_NOSYSLOCK)) || !data) return nullptr;
    locked = 1;
    // Vertices count as used once locked, before the caller has filled them; a reader must
    // therefore also check that the lock is gone.
    used += n;
    return data;
}

void GrFilterVertexBuffer::unlock() {
    if (locked && buffer) buffer->Unlock();
    locked = 0;
}

void GrFilterVertexBuffer::release() {
    unlock();
    if (buffer) buffer->Release();
    buffer = nullptr;
    used = 0;
}

// ---- What the filters share ----

void GrFilter::setPassStates() {
    Direct3D* d3d = Direct3D::getInstance();
    d3d->setRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d3d->setRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    d3d->setRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d3d->setRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d3d->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

void GrFilter::setScreenViewport() {
    GameRendererImpl* r = GameRendererImpl::getInstance();
    Direct3D::getInstance()->setViewport({0, 0, DWORD(r->screenWidth()), DWORD(r->screenHeight()), 0.0f, 1.0f});
}

void GrFilter::drawStrip(const GrFilterVertexBuffer& strip, DWORD fvf) {
    Direct3D* d3d = Direct3D::getInstance();
    d3d->setFVF(fvf);
    d3d->setStreamSource(0, strip.buffer, 0, strip.stride);
    // The setters above only queue their states, while the draw goes straight to the device, so
    // without this flush it would run with stale states.
    d3d->flushStates();
    d3d->device()->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

// ---- The manager ----

namespace {
GrFilterManager* s_Manager = nullptr;
}

GrFilterManager* GrFilterManager::getInstance() {
    // The pointer is set only after the constructor returns: a filter's constructor that called
    // getInstance() would start a second manager and recurse. Filters may ask for it from
    // createResources() onwards.
    if (!s_Manager) s_Manager = new GrFilterManager();
    return s_Manager;
}

void GrFilterManager::destroyInstance() {
    delete s_Manager;
    s_Manager = nullptr;
}

GrFilterManager::GrFilterManager() {
    for (uint32_t id = 0; id < kFilterCount; ++id) m_Filters[id] = GrCreateScreenFilter(id);
}

GrFilterManager::~GrFilterManager() {
    releaseResources();
    for (GrFilter*& f : m_Filters) {
        delete f;
        f = nullptr;
    }
}

uint32_t GrFilterManager::powerOfTwo(uint32_t n) {
    // For 640, 512 is too small and 1024 is returned; 1024 returns itself and 0 returns 1.
    for (uint32_t i = 0; i < 32; ++i) {
        if ((uint32_t(1) << i) >= n) return uint32_t(1) << i;
    }
    return uint32_t(1) << 31;
}

void GrFilterManager::createManagerResources() {
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    const float w = renderer->screenWidth(), h = renderer->screenHeight();
    // Converting a negative float to unsigned is undefined, hence the clamp. A zero size still
    // gives a side of 1, which keeps the divisions below away from zero.
    m_ScreenTexWidth = powerOfTwo(uint32_t(std::max(w, 0.0f)));
    m_ScreenTexHeight = powerOfTwo(uint32_t(std::max(h, 0.0f)));
    Direct3D* d3d = Direct3D::getInstance();
    d3d->createTexture(m_ScreenTexWidth, m_ScreenTexHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                       D3DPOOL_DEFAULT, &m_ScreenCopy, nullptr);
    for (IDirect3DTexture9** t : {&m_History, &m_ScratchA, &m_ScratchB}) {
        d3d->createTexture(kSmallSize, kSmallSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, t,
                           nullptr);
    }
    const float tw = float(m_ScreenTexWidth), th = float(m_ScreenTexHeight);
    // The picture fills only the top-left part of the texture, and the limits sit on the centres
    // of its first and last texels. At 640 wide in a 1024 texture, u runs from 0.5 / 1024 to 639.5
    // / 1024.
    m_ScreenRect = {tw, th, 0.5f / tw, (w - 0.5f) / tw, 0.5f / th, (h - 0.5f) / th, 1.0f / tw, 1.0f / th};
    const float s = float(kSmallSize);
    m_SmallRect = {s, s, 0.5f / s, 255.5f / s, 0.5f / s, 255.5f / s, 1.0f / s, 1.0f / s};
}

void GrFilterManager::createResources() {
    // This has to come first, because the filters compute their quads from the texture sizes and
    // rectangles it sets.
    createManagerResources();
    for (GrFilter* f : m_Filters) {
        if (f) f->createResources();
    }
}

void GrFilterManager::releaseResources() {
    for (GrFilter* f : m_Filters) {
        if (f) f->releaseResources();
    }
    // Nulling each pointer makes a repeated call harmless, as when the destructor runs after an
    // explicit release.
    for (IDirect3DTexture9** t : {&m_ScreenCopy, &m_History, &m_ScratchA, &m_ScratchB}) {
        if (*t) (*t)->Release();
        *t = nullptr;
    }
}

void GrFilterManager::enableFilter(uint32_t id) {
    GrFilter* f = filter(id);
    // Counting only a change of the flag makes repeated requests in one frame count once.
    if (f && !f->enabled) {
        f->enabled = 1;
        ++m_RequestCount;
    }
}

void GrFilterManager::disableFilter(uint32_t id) {
    GrFilter* f = filter(id);
    if (f && f->enabled) {
        f->enabled = 0;
        --m_RequestCount;
    }
}

void GrFilterManager::resolveConflicts() {
    // Each rule reads the flags as the rules before it left them; dropping clears the
    // flag only (the count is reset after the pass).
    struct Rule {
        uint32_t when;
        uint16_t drops;  // bit i: drop filter i
    };
    // Bit 0 is the rightmost digit. Among filters 1 to 7 the lowest requested id survives, and any
    // of 2 to 7 also drops 0, whereas 1 leaves it alone; among 8 to 10 the lowest survives too.
    // Requests for 0, 3, 5, 9 and 10 end as 3 and 9: rule 3 drops 0 and 5, rule 9 drops 10.
    static constexpr Rule kRules[] = {
        {1, 0b00011111100}, {2, 0b00011111011}, {3, 0b00011110111}, {4, 0b00011101111},
        {5, 0b00011011111}, {6, 0b00010111111}, {7, 0b00001111111}, {8, 0b11000000000},
        {9, 0b10100000000}, {10, 0b01100000000}, {0, 0b00001111100},
    };
    for (const Rule& rule : kRules) {
        GrFilter* when = m_Filters[rule.when];
        if (!when || !when->enabled) continue;
        for (uint32_t id = 0; id < kFilterCount; ++id) {
            if ((rule.drops >> id & 1u) && m_Filters[id]) m_Filters[id]->enabled = 0;
        }
    }
}

void GrFilterManager::applyFilters() {
    if (m_RequestCount == 0) return;
    resolveConflicts();
    if (m_ScreenCopy) {
        Direct3D* d3d = Direct3D::getInstance();
        d3d->copyBackBuffer(m_ScreenCopy);
        ++m_BackBufferCopies;
        bool applied = false;
        for (GrFilter* f : m_Filters) {
            // The copy is refreshed one turn late, so that the next filter reads the previous
            // one's result and nothing is copied after the last id. With 3 and 10 enabled there
            // are two copies, at the start and at id 4; with 3 and 9 there are three, the last at
            // id 10.
            if (applied) {
                d3d->copyBackBuffer(m_ScreenCopy);
                ++m_BackBufferCopies;
                applied = false;
            }
            if (f && f->enabled) {
                f->apply();
                f->enabled = 0;
                applied = true;
            }
        }
    }
    // Without the screen copy the pass draws nothing; the requests still end with it.
    for (GrFilter* f : m_Filters) {
        if (f) f->enabled = 0;
    }
    // Flags dropped by the conflict rules never lowered the count, so it is zeroed outright; a
    // leftover would make the next frame copy the back buffer for no filter.
    m_RequestCount = 0;
}
