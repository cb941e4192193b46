#pragma once
// A write-only dynamic vertex buffer filled front to back within a frame and
// discarded at the first lock after a present.

#include "platform/d3d9/d3d9.h"

#include <cstdint>

class DynamicVertexPool {
public:
    DynamicVertexPool() = default;
    ~DynamicVertexPool() { release(); }
    DynamicVertexPool(const DynamicVertexPool&) = delete;
    DynamicVertexPool& operator=(const DynamicVertexPool&) = delete;

    // Stride in bytes of a vertex of the format (0 for formats the pools do not use).
    static uint32_t strideOf(DWORD fvf);

    bool create(DWORD fvf, uint32_t capacity);
    // Room for n vertices, or null; the vertices written start at position() - n.
    void* lock(uint32_t n);
    void unlock();
    // Unlocks a locked pool, releases the buffer and clears the field.
    void release();

    // A pool whose vertices are drawn only at the end of the frame must not start again
    // at vertex 0 inside the frame (that would discard vertices queued batches still
    // need): with this set, a lock that does not fit is refused until the next frame.
    void setNoWrapInFrame(bool on) { m_NoWrapInFrame = on; }
    // After a present: the next lock discards and starts at vertex 0.
    void newFrame() {
        m_DiscardNext = 1;
        m_WritePosition = 0;
        m_OverflowLogged = false;
    }

    IDirect3DVertexBuffer9* buffer() const { return m_Buffer; }
    uint32_t capacity() const { return m_Capacity; }
    uint32_t position() const { return m_WritePosition; }
    uint32_t stride() const { return m_Stride; }
    DWORD fvf() const { return m_FVF; }
    bool locked() const { return m_Locked != 0; }
    bool discardNext() const { return m_DiscardNext != 0; }

private:
    IDirect3DVertexBuffer9* m_Buffer = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_WritePosition = 0;
    uint8_t m_Locked = 0;
    uint8_t m_DiscardNext = 1;
    bool m_NoWrapInFrame = false;
    bool m_OverflowLogged = false;
    uint32_t m_Stride = 0;
    DWORD m_FVF = 0;
};
