/*
 * Creates a write-only Direct3D index buffer and hands out successive runs of it for writing. Init
 * fixes the capacity and sets the count to 0; each Append locks the run that starts at the count
 * and moves the count past it. Unlock belongs between two Appends, because the lock state is a
 * flag and not a counter. The count never goes back except through Init.
 */
#include "scene/IndexBuffer.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "core/DebugPrint.h"

IndexBuffer::~IndexBuffer() { ReleaseBuffer(); }

IndexBuffer* IndexBuffer::Create(uint32_t count, D3DPOOL pool, bool software) {
    IndexBuffer* buffer = new IndexBuffer;
    if (buffer == nullptr) {
        DebugPrint("IndexBuffer: no memory for the record of %u indices\n", count);
        return nullptr;
    }
    if (!buffer->Init(count, pool, software)) {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

bool IndexBuffer::Init(uint32_t count, D3DPOOL pool, bool software) {
    ReleaseBuffer();
    m_Capacity = count;
    m_Count = 0;
    m_Locked = 0;
    // Byte lengths are 32-bit: more indices than that cannot be asked for.
    if (count == 0 || count > 0x7FFFFFFFu) {
        DebugPrint("IndexBuffer: cannot make a buffer of %u indices\n", count);
        return false;
    }
    Direct3D* d3d = Direct3D::getInstance();
    if (d3d->device() == nullptr) {
        // Not a device failure: there is no device to report one, so its error state stays.
        DebugPrint("IndexBuffer: no Direct3D device for a buffer of %u indices\n", count);
        return false;
    }
    DWORD usage = D3DUSAGE_WRITEONLY;
    if (software || d3d->softwareVertexProcessing()) {
        usage |= D3DUSAGE_SOFTWAREPROCESSING;
    }
    // Two bytes per index: 300 indices ask for 600 bytes.
    const HRESULT result = d3d->createIndexBuffer(count * 2, usage, D3DFMT_INDEX16, pool, &m_Buffer, nullptr);
    if (FAILED(result) || m_Buffer == nullptr) {
        DebugPrint("IndexBuffer: creating a buffer of %u indices failed (0x%08x)\n", count,
                   static_cast<unsigned>(result));
        m_Buffer = nullptr;
        return false;
    }
    return true;
}

uint16_t* IndexBuffer::Append(uint32_t n) {
    // The sum is taken in 64 bits so that it cannot wrap: with 10 written, an n of 0xFFFFFFFF
    // would give 9 in 32 bits and pass.
    if (m_Buffer == nullptr || n == 0 || static_cast<uint64_t>(m_Count) + n > m_Capacity) {
        return nullptr;
    }
    void* data = nullptr;
    // Offset and length are in bytes: with 100 indices written and n = 6, bytes 200 to 211 are
    // locked.
    const HRESULT result = m_Buffer->Lock(m_Count * 2, n * 2, &data, D3DLOCK_NOSYSLOCK);
    if (FAILED(result) || data == nullptr) {
        // Nothing was locked, so nothing counts as written and no unlock is owed.
        DebugPrint("IndexBuffer::Append: locking %u indices at %u failed (0x%08x)\n", n, m_Count,
                   static_cast<unsigned>(result));
        return nullptr;
    }
    m_Locked = 1;
    m_Count += n;
    return static_cast<uint16_t*>(data);
}

void IndexBuffer::Unlock() {
    if (m_Locked && m_Buffer) {
        m_Buffer->Unlock();
    }
    m_Locked = 0;
}

void IndexBuffer::ReleaseBuffer() {
    // Unlocking comes first because it needs the pointer that is cleared below.
    Unlock();
    if (m_Buffer) {
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
}

void IndexBuffer::Release() { delete this; }
