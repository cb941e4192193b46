/*
 * Bounds-checked steps through a record: each method compares its size with the bytes left first,
 * so a failed read leaves the caller's value untouched too.
 */
#include "scene/ChunkCursor.h"

bool ChunkCursor::Skip(size_t bytes) {
    if (bytes > Remaining()) return false;
    m_Position += bytes;
    return true;
}

bool ChunkCursor::ReadU16(uint16_t* value) {
    if (Remaining() < 2) return false;
    const uint8_t* p = Here();
    *value = static_cast<uint16_t>(p[0] | (p[1] << 8));
    m_Position += 2;
    return true;
}

bool ChunkCursor::ReadF32(float* value) {
    uint32_t bits = 0;
    if (!ReadU32(&bits)) return false;
    std::memcpy(value, &bits, sizeof bits);
    return true;
}
