/*
 * Fills fixed-size binary records by writing each value at an explicit byte offset. The buffer
 * starts zeroed and never grows, so it must be made large enough for the last record before
 * anything is written. The record helpers take the record's start and add their own field offsets,
 * leaving the bytes they do not name as they were.
 */
#pragma once
// The level writer's little-endian byte buffer and the placement matrix of its records.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "LevelWriter.h"

namespace levelwriter {

class Bytes {
public:
    explicit Bytes(size_t size) : m_Bytes(size, 0) {}
    void U16(size_t at, uint16_t v) {
        m_Bytes[at] = static_cast<uint8_t>(v);
        m_Bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void U32(size_t at, uint32_t v) {
        // Lowest byte first whatever the host's order: 0x11223344 is stored as 44 33 22 11.
        for (int i = 0; i < 4; ++i) m_Bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
    void F32(size_t at, float f) {
        uint32_t v;
        // Copies the float's bit pattern; a cast would convert the value instead.
        memcpy(&v, &f, sizeof(v));
        U32(at, v);
    }
    void U8(size_t at, uint8_t v) { m_Bytes[at] = v; }
    // Hands out the buffer itself, not a copy, so the reference is good only while this object
    // lives.
    std::vector<uint8_t>& Get() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

// A placement at record offset 16: turned about y by `degrees`, at the position.
inline void Placement(Bytes& out, size_t at, const float p[3], float degrees) {
    const float a = degrees * 3.14159265358979f / 180.0f;
    // Row-vector layout with the position in the last row. At 90 degrees the first row becomes
    // about (0, 0, -1).
    const float rows[16] = {std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0,
                            p[0],        p[1], p[2],     1};
    // The sixteen floats take up bytes 16 to 79 of the record.
    for (int i = 0; i < 16; ++i) out.F32(at + 16 + 4 * static_cast<size_t>(i), rows[i]);
}

// A path record (136 bytes) at `at`: its global index, point count and length given.
inline void PathRecord(Bytes& out, size_t at, const Path& p, size_t index, size_t points, float length) {
    out.U16(at + 16, static_cast<uint16_t>(p.type));
    out.U16(at + 18, static_cast<uint16_t>(p.subId));
    out.U16(at + 20, static_cast<uint16_t>(p.from));
    // A dead end has no far junction: -1 is stored as 0xFFFF, whatever p.to holds.
    out.U16(at + 22, static_cast<uint16_t>(p.deadEnd ? -1 : p.to));
    out.U16(at + 24, static_cast<uint16_t>(index));
    out.U16(at + 26, static_cast<uint16_t>(p.lanes));
    out.U16(at + 28, static_cast<uint16_t>(points));
    out.U16(at + 30, static_cast<uint16_t>(p.density));
    out.U16(at + 32, static_cast<uint16_t>(p.speedLimit));
    out.U8(at + 34, static_cast<uint8_t>(p.against[0]));
    out.U8(at + 35, static_cast<uint8_t>(p.against[1]));
    out.U8(at + 36, static_cast<uint8_t>(p.along[0]));
    out.U8(at + 37, static_cast<uint8_t>(p.along[1]));
    out.U8(at + 42, p.oneWay);
    out.U8(at + 43, p.closed);
    out.U32(at + 44, static_cast<uint32_t>(p.kind));
    out.F32(at + 48, length);
}

} // namespace levelwriter
