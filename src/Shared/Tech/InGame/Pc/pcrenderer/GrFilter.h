#pragma once
// The full-screen filters: passes over the finished picture that draw a processed copy
// of it back over the back buffer. The manager owns the eleven filters (indexed by id)
// and the textures they share, takes one-frame requests, drops the ones that may not run
// together and applies the rest in id order.

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <new>

// One vertex buffer a filter owns, filled once per device.
struct GrFilterVertexBuffer {
    IDirect3DVertexBuffer9* buffer = nullptr;
    uint32_t capacity = 0;
    uint8_t locked = 0;
    uint32_t used = 0;
    uint32_t stride = 0;

    bool create(DWORD fvf, uint32_t stride, uint32_t count, D3DPOOL pool);
    // Locks the next n vertices; null (and nothing locked) when the lock fails or the
    // range does not fit.
    void* append(uint32_t n);
    void unlock();
    void release();
};

// A texture-coordinate rectangle of one texture.
struct GrFilterRect {
    float width = 0, height = 0, uMin = 0, uMax = 0, vMin = 0, vMax = 0, du = 0, dv = 0;
};

class GrFilterManager;

class GrFilter {
public:
    explicit GrFilter(uint32_t id) : id(id) {}
    virtual ~GrFilter() { quad.release(); }
    GrFilter(const GrFilter&) = delete;
    GrFilter& operator=(const GrFilter&) = delete;
    virtual void createResources() {}
    virtual void releaseResources() {}
    virtual void apply() = 0;

    uint32_t id;
    uint8_t enabled = 0;
    float parameter = 0.0f;
    GrFilterVertexBuffer quad;

    // The states every pass starts from: z writes off, z test "always", alpha blending
    // and alpha testing off, no culling.
    static void setPassStates();
    // The viewport over the whole screen, depth 0 to 1.
    static void setScreenViewport();
    // Binds a buffer of four vertices as stream 0, flushes the queued states and draws
    // it as a strip of two triangles.
    static void drawStrip(const GrFilterVertexBuffer& strip, DWORD fvf);
};

class GrFilterManager {
public:
    static constexpr uint32_t kFilterCount = 11;
    static constexpr uint32_t kSmallSize = 256;

    static GrFilterManager* getInstance();
    // Deletes the single manager (at exit).
    static void destroyInstance();

    GrFilterManager();
    virtual ~GrFilterManager();
    GrFilterManager(const GrFilterManager&) = delete;
    GrFilterManager& operator=(const GrFilterManager&) = delete;

    void createManagerResources();
    void createResources();
    void releaseResources();
    void enableFilter(uint32_t id);
    void disableFilter(uint32_t id);
    void resolveConflicts();
    void applyFilters();

    GrFilter* filter(uint32_t id) const { return id < kFilterCount ? m_Filters[id] : nullptr; }
    uint32_t requestCount() const { return m_RequestCount; }
    uint32_t screenTexWidth() const { return m_ScreenTexWidth; }
    uint32_t screenTexHeight() const { return m_ScreenTexHeight; }
    IDirect3DTexture9* screenCopy() const { return m_ScreenCopy; }
    IDirect3DTexture9* history() const { return m_History; }
    IDirect3DTexture9* scratchA() const { return m_ScratchA; }
    IDirect3DTexture9* scratchB() const { return m_ScratchB; }
    const GrFilterRect& screenRect() const { return m_ScreenRect; }
    const GrFilterRect& smallRect() const { return m_SmallRect; }
    // How many times the pass copied the back buffer since it was created (for tests).
    uint32_t backBufferCopies() const { return m_BackBufferCopies; }

    // The smallest power of two not below n (2^31 when none is).
    static uint32_t powerOfTwo(uint32_t n);

private:
    GrFilter* m_Filters[kFilterCount] = {};
    uint32_t m_RequestCount = 0;
    uint32_t m_ScreenTexWidth = 0;
    uint32_t m_ScreenTexHeight = 0;
    IDirect3DTexture9* m_ScreenCopy = nullptr;
    IDirect3DTexture9* m_History = nullptr;
    IDirect3DTexture9* m_ScratchA = nullptr;
    IDirect3DTexture9* m_ScratchB = nullptr;
    GrFilterRect m_ScreenRect;
    GrFilterRect m_SmallRect;
    uint32_t m_BackBufferCopies = 0;
};

// The filters' classes, made by the manager's constructor (null for an id with none or
// when the allocation fails).
GrFilter* GrCreateScreenFilter(uint32_t id);
// The blur, bloom and motion-blur filters (ids 0, 8, 9 and 10; null for the others).
GrFilter* GrCreateBlurFilter(uint32_t id);

template <class T>
GrFilter* GrMakeFilter(uint32_t id) {
    return new (std::nothrow) T(id);
}
