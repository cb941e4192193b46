#pragma once
// The reader record that the archive loader hands to an entry's reader: the entry's
// record, its 24-bit size, and the read position, which each reader advances past what
// it reads. Readers take little-endian fields one by one from the bytes, never by
// casting the bytes onto a structure, and check every read against the size.

#include <cstddef>
#include <cstdint>
#include <cstring>

// A read position in an archive record. Reads past the end fail and leave it unchanged.
class ChunkCursor {
public:
    ChunkCursor() = default;
    ChunkCursor(const uint8_t* data, size_t size) : m_Data(data), m_Size(data ? size : 0) {}

    size_t Position() const { return m_Position; }
    size_t Remaining() const { return m_Size - m_Position; }
    bool Has(uint64_t bytes) const { return bytes <= Remaining(); }
    const uint8_t* Here() const { return m_Data + m_Position; }
    bool Skip(size_t bytes);
    bool ReadU16(uint16_t* value);
    // Inline: the mesh and material readers take most of their fields through it.
    bool ReadU32(uint32_t* value) {
        if (Remaining() < 4) return false;
        const uint8_t* p = m_Data + m_Position;
        *value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                 static_cast<uint32_t>(p[3]) << 24;
        m_Position += 4;
        return true;
    }
    bool ReadF32(float* value);

private:
    const uint8_t* m_Data = nullptr; // the record's first byte
    size_t m_Size = 0;
    size_t m_Position = 0;
};

// Little-endian fields at any alignment.
inline uint32_t ReadLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t ReadLES32(const uint8_t* p) { return static_cast<int32_t>(ReadLE32(p)); }
inline uint16_t ReadLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t ReadLES16(const uint8_t* p) { return static_cast<int16_t>(ReadLE16(p)); }
inline float ReadLEFloat(const uint8_t* p) {
    const uint32_t bits = ReadLE32(p);
    float value;
    memcpy(&value, &bits, sizeof value);
    return value;
}
