#pragma once
// One Direct3D index buffer of 16-bit indices, filled by appending: each Append locks
// the next run of indices after those already written and hands out its memory until
// Unlock sends it to the device.
//
// Made on the heap with Create (archives, meshes built in code) and given back with
// Release, or kept as a member, set up with Init and emptied with ReleaseBuffer.

#include "platform/d3d9/d3d9.h"

#include <cstdint>

class IndexBuffer {
public:
    IndexBuffer() = default;
    ~IndexBuffer();
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;

    // A new record with a buffer of `count` indices; null (logged) when the buffer
    // cannot be created.
    static IndexBuffer* Create(uint32_t count, D3DPOOL pool, bool software);

    // Sets capacity = count, nothing written, not locked, then creates a buffer of
    // count x 2 bytes in 16-bit index format in `pool`, write-only, with software
    // processing when the device processes vertices in software or `software` is set.
    // True when a buffer exists. A buffer held before is released first.
    bool Init(uint32_t count, D3DPOOL pool, bool software);

    // Locks the next `n` indices after those written and counts them as written;
    // null when they do not fit the capacity, when n is 0 or when the lock fails
    // (nothing is counted then).
    uint16_t* Append(uint32_t n);
    // Sends the locked indices to the device (nothing when not locked).
    void Unlock();

    // Unlocks, releases the Direct3D buffer and frees the record (from Create).
    void Release();
    // The same without freeing: for a record kept as a member.
    void ReleaseBuffer();

    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetCount() const { return m_Count; }
    bool IsLocked() const { return m_Locked != 0; }
    IDirect3DIndexBuffer9* GetBuffer() const { return m_Buffer; }

private:
    uint32_t m_Capacity = 0;                 // indices
    uint32_t m_Count = 0;                    // indices written
    uint8_t m_Locked = 0;
    IDirect3DIndexBuffer9* m_Buffer = nullptr; // null when none
};
