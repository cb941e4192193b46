/*
 * Collects appended bytes in one heap block, filling a larger block before the old one is freed,
 * so that a failed append leaves the data and both counters as they were.
 */
#include "core/GrowableBuffer.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"

#include <cstring>

bool GrowableBuffer::Init() {
    Release();
    m_Data = static_cast<uint8_t*>(MemAlloc(128));
    m_Capacity = m_Data ? 128 : 0;
    m_Used = 0;
    return m_Data != nullptr;
}

GrowableBuffer* GrowableBuffer::Append(const void* data, uint32_t count) {
    if (count == 0) {
        return this;
    }
    if (data == nullptr) {
        return nullptr;
    }
    const uint64_t need = static_cast<uint64_t>(m_Used) + count;
    if (need > 0x7FFFFFFFu) {
        DebugPrint("ERROR: GrowableBuffer would grow past 2 GiB\n");
        return nullptr;
    }
    if (need > m_Capacity) {
        // A quarter of a capacity below 4 is 0 and the loop would never end, so growth then starts
        // at 128. A full 128-byte buffer that needs 1 more byte goes to 160.
        uint64_t capacity = m_Capacity < 4 ? 128 : m_Capacity;
        while (capacity < need) {
            capacity += capacity / 4;
        }
        uint8_t* grown = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(capacity)));
        if (grown == nullptr) {
            DebugPrint("ERROR: GrowableBuffer could not grow to %u bytes\n", static_cast<unsigned>(capacity));
            return nullptr;
        }
        if (m_Data != nullptr) {
            memcpy(grown, m_Data, m_Used);
        }
        // The data may be the buffer's own bytes: copy it before the old block goes.
        memcpy(grown + m_Used, data, count);
        MemFree(m_Data);
        m_Data = grown;
        m_Capacity = static_cast<uint32_t>(capacity);
        m_Used += count;
        return this;
    }
    // The source may overlap the destination inside this block, which memcpy does not allow.
    memmove(m_Data + m_Used, data, count);
    m_Used += count;
    return this;
}

void GrowableBuffer::Release() {
    MemFree(m_Data);
    m_Data = nullptr;
    m_Capacity = 0;
    m_Used = 0;
}
