/*
 * Makes one Direct3D 9 vertex buffer in the constructor, then gives access to it in ranges of
 * whole vertices. Failure shows as a null m_Buffer rather than an exception; Lock, Unlock and
 * Release test that pointer, so an object whose creation failed can still be called and destroyed.
 * m_Locked notes a successful Lock, and without one Unlock does nothing.
 */
#include "scene/VertexBuffer.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "core/DebugPrint.h"

VertexBuffer::VertexBuffer(uint32_t count, uint32_t stride, const D3DVERTEXELEMENT9* elements, D3DPOOL pool,
                           bool software)
    : m_Count(count), m_Stride(stride) {
    // Byte lengths are 32-bit.
    if (count == 0 || stride == 0 || uint64_t(count) * stride > 0xFFFFFFFFu) {
        DebugPrint("VertexBuffer: cannot make a buffer of %u vertices of %u bytes\n", count, stride);
        return;
    }
    Direct3D* d3d = Direct3D::getInstance();
    if (d3d->device() == nullptr) {
        DebugPrint("VertexBuffer: no Direct3D device for %u vertices\n", count);
        return;
    }
    DWORD usage = D3DUSAGE_WRITEONLY;
    if (software || d3d->softwareVertexProcessing()) {
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    }
    const HRESULT result = d3d->createVertexBuffer(count * stride, usage, 0, pool, &m_Buffer, nullptr);
    if (FAILED(result) || m_Buffer == nullptr) {
        DebugPrint("VertexBuffer: creating %u vertices of %u bytes failed (0x%08x)\n", count, stride,
                   static_cast<unsigned>(result));
        m_Buffer = nullptr;
    }
    // Independent of the buffer's own result: a failure here is not logged and leaves just the
    // declaration null.
    if (elements && FAILED(d3d->createVertexDeclaration(elements, &m_Declaration))) {
        m_Declaration = nullptr;
    }
}

void* VertexBuffer::Lock(uint32_t first, uint32_t count, DWORD flags) {
    if (m_Buffer == nullptr || uint64_t(first) + count > m_Count) {
        return nullptr;
    }
    void* data = nullptr;
    // With a stride of 32, first 10 and count 4 lock 128 bytes at offset 320. The range check
    // keeps both products within the 32-bit size the constructor accepted.
    if (FAILED(m_Buffer->Lock(first * m_Stride, count * m_Stride, &data, flags | D3DLOCK_NOSYSLOCK)) ||
        data == nullptr) {
        return nullptr;
    }
    m_Locked = 1;
    return data;
}

void VertexBuffer::Unlock() {
    if (m_Locked && m_Buffer) {
        m_Buffer->Unlock();
    }
    m_Locked = 0;
}

void VertexBuffer::Release() {
    if (m_Declaration) {
        m_Declaration->Release();
        m_Declaration = nullptr;
    }
    if (m_Buffer) {
        // Unlock tests m_Buffer, so it has to run before the pointer is cleared.
        Unlock();
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
}
