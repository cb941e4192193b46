#pragma once
// One Direct3D vertex buffer of fixed-size vertices, optionally with a vertex
// declaration of its own, locked in ranges of whole vertices. Meshes read from
// archives and meshes built in code keep their vertices in one; the mesh draw binds
// it as stream 0 and locks it to write morph target positions.

#include "platform/d3d9/d3d9.h"

#include <cstdint>

class VertexBuffer {
public:
    // Creates a buffer of count x stride bytes, write-only (plus software processing
    // when the device processes vertices in software or `software` is set), in `pool`;
    // with an element array, its declaration too. A failed creation leaves the buffer
    // null (logged).
    VertexBuffer(uint32_t count, uint32_t stride, const D3DVERTEXELEMENT9* elements, D3DPOOL pool, bool software);
    ~VertexBuffer() { Release(); }
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    // Locks vertices first .. first + count - 1 with the flags plus D3DLOCK_NOSYSLOCK;
    // the first locked vertex, or null when the range is outside the buffer or the lock
    // failed.
    void* Lock(uint32_t first, uint32_t count, DWORD flags);
    void Unlock();
    // Releases the declaration and the buffer (unlocking it first).
    void Release();

    bool IsLocked() const { return m_Locked != 0; }
    uint32_t GetCount() const { return m_Count; }
    uint32_t GetStride() const { return m_Stride; }
    IDirect3DVertexBuffer9* GetBuffer() const { return m_Buffer; }
    IDirect3DVertexDeclaration9* GetDeclaration() const { return m_Declaration; }

private:
    uint8_t m_Locked = 0;
    uint32_t m_Count = 0;
    uint32_t m_Stride = 0;
    IDirect3DVertexBuffer9* m_Buffer = nullptr;
    IDirect3DVertexDeclaration9* m_Declaration = nullptr;
};
