#pragma once
// The reader record that the archive loader hands to an entry's reader: the entry's
// record, its 24-bit size, and the read position, which each reader advances past what
// it reads. Readers take little-endian fields one by one from the bytes, never by
// casting the bytes onto a structure, and check every read against the size.

#include <cstdint>
#include <cstring>

struct ChunkCursor {
    const uint8_t* data = nullptr; // the record's first byte
    uint32_t position = 0;
    uint32_t size = 0;

    uint32_t Remaining() const { return position <= size ? size - position : 0; }
    bool Has(uint64_t bytes) const { return bytes <= Remaining(); }
    const uint8_t* Here() const { return data + position; }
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
