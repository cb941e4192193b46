#pragma once
// A byte buffer that grows as data is appended (used to build settings blobs).
// It grows by a quarter of its capacity at a time until the data fits.

#include <cstdint>

class GrowableBuffer {
public:
    GrowableBuffer() : m_Capacity(0), m_Used(0), m_Data(nullptr) {}
    ~GrowableBuffer() { Release(); }
    GrowableBuffer(const GrowableBuffer&) = delete;
    GrowableBuffer& operator=(const GrowableBuffer&) = delete;

    // Capacity 128, nothing used. False when the heap refuses.
    bool Init();
    // Appends `count` bytes; null (nothing appended, the old data kept) when the heap
    // refuses or the size would overflow. Returns the buffer otherwise.
    GrowableBuffer* Append(const void* data, uint32_t count);
    void Release();

    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetUsed() const { return m_Used; }
    const uint8_t* GetData() const { return m_Data; }

private:
    uint32_t m_Capacity;
    uint32_t m_Used;
    uint8_t* m_Data;
};
