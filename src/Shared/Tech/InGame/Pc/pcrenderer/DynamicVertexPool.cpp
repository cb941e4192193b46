/*
 * Hands out consecutive runs of vertices from one dynamic vertex buffer. After create, each
 * successful lock must be followed by unlock before another lock is granted. Runs are appended
 * while they fit; otherwise the buffer is discarded and writing restarts at vertex 0, unless
 * wrapping within the frame is forbidden.
 */
#include "Shared/Tech/InGame/Pc/pcrenderer/DynamicVertexPool.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "core/DebugPrint.h"

// Each texture coordinate set counts as two floats. XYZRHW with diffuse and one set gives 16 + 4 +
// 8 = 28 bytes.
uint32_t DynamicVertexPool::strideOf(DWORD fvf) {
    uint32_t stride = 0;
    if (fvf & D3DFVF_XYZRHW) stride += 16;
    else if (fvf & D3DFVF_XYZ) stride += 12;
    if (fvf & D3DFVF_NORMAL) stride += 12;
    if (fvf & D3DFVF_DIFFUSE) stride += 4;
    if (fvf & D3DFVF_SPECULAR) stride += 4;
    stride += ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) * 8;
    return stride;
}

bool DynamicVertexPool::create(DWORD fvf, uint32_t capacity) {
    release();
    m_Capacity = capacity;
    m_WritePosition = 0;
    m_Locked = 0;
    m_DiscardNext = 1;
    m_FVF = fvf;
    m_Stride = strideOf(fvf);
    m_OverflowLogged = false;
    // The division keeps capacity * m_Stride within 32 bits.
    if (m_Stride == 0 || capacity == 0 || capacity > 0xFFFFFFFFu / m_Stride) {
        return false;
    }
    Direct3D* d3d = Direct3D::getInstance();
    DWORD usage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
    if (d3d->softwareVertexProcessing()) usage |= D3DUSAGE_SOFTWAREPROCESSING;
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (FAILED(d3d->createVertexBuffer(capacity * m_Stride, usage, fvf, D3DPOOL_DEFAULT, &buffer, nullptr)) ||
        !buffer) {
        m_Buffer = nullptr;
        return false;
    }
    m_Buffer = buffer;
    return true;
}

void* DynamicVertexPool::lock(uint32_t n) {
    if (n > m_Capacity || !m_Buffer || m_Locked) {
        return nullptr;
    }
    DWORD flags = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
    // With capacity 100 and position 90, a request for 20 is refused here. A pending discard skips
    // this test because it restarts at 0 anyway.
    if (!m_DiscardNext && m_WritePosition + n > m_Capacity && m_NoWrapInFrame) {
        if (!m_OverflowLogged) {
            DebugPrint("DynamicVertexPool: %u vertices do not fit in this frame (%u of %u used)\n", n,
                       m_WritePosition, m_Capacity);
            m_OverflowLogged = true;
        }
        return nullptr;
    }
    // Discarding gives the CPU fresh memory while the GPU may still read the old contents.
    if (m_DiscardNext || m_WritePosition + n > m_Capacity) {
        m_DiscardNext = 0;
        m_WritePosition = 0;
        flags = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
    }
    void* data = nullptr;
    if (FAILED(m_Buffer->Lock(m_WritePosition * m_Stride, n * m_Stride, &data, flags)) || !data) {
        return nullptr;
    }
    m_Locked = 1;
    // Advances only after a successful lock, so a failed one reserves nothing.
    m_WritePosition += n;
    return data;
}

void DynamicVertexPool::unlock() {
    if (m_Locked && m_Buffer) {
        m_Buffer->Unlock();
    }
    m_Locked = 0;
}

void DynamicVertexPool::release() {
    if (m_Locked) {
        unlock();
    }
    if (m_Buffer) {
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
}
