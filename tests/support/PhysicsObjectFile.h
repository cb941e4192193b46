#pragma once
// Hand-made global physics files ("gphybin") of action-point records only (no paths,
// junctions or regions), for the land's physics objects: each record is laid out byte
// by byte as the land reads it, the object's fields after the plain 96 bytes.

#include "core/Maths.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace physicsobjectfile {

inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutFloat(std::vector<uint8_t>& b, size_t at, float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    Put32(b, at, v);
}

// One action-point record: the identity matrix moved to `position`, the type number,
// the index, the kind -1; with `layout` above 0 the object's fields after the plain 96
// bytes, `size` bytes in all.
struct Record {
    int16_t type = 801;
    Vec3 position{0.0f, 0.0f, 0.0f};
    size_t size = 116;
    uint16_t layout = 1;
    int16_t hideWith = 0;
    int16_t showWith = 0;
    uint8_t material = 0;
    float half[3] = {1.0f, 1.0f, 1.0f};
};

inline std::vector<uint8_t> RecordBytes(const Record& r, int16_t index) {
    std::vector<uint8_t> b(r.size, 0);
    for (int i = 0; i < 4; ++i) PutFloat(b, 16 + 20 * static_cast<size_t>(i), 1.0f);
    PutFloat(b, 64, r.position.x);
    PutFloat(b, 68, r.position.y);
    PutFloat(b, 72, r.position.z);
    Put16(b, 80, static_cast<uint16_t>(r.type));
    Put16(b, 82, static_cast<uint16_t>(index));
    Put16(b, 86, 0xFFFF);
    if (r.size >= 116 && r.layout > 0) {
        Put16(b, 96, r.layout);
        Put16(b, 98, static_cast<uint16_t>(r.hideWith));
        Put16(b, 100, static_cast<uint16_t>(r.showWith));
        b[102] = r.material;
        for (int k = 0; k < 3; ++k) PutFloat(b, 104 + 4 * static_cast<size_t>(k), r.half[k]);
    }
    return b;
}

// A file of no paths, junctions or regions: the header, the offset table, the records
// one after another (each indexed by its place).
inline std::vector<uint8_t> FileOf(const std::vector<Record>& records) {
    std::vector<uint8_t> b(32 + 4 * records.size(), 0);
    Put32(b, 4, 32);
    Put32(b, 8, static_cast<uint32_t>(records.size()));
    Put32(b, 20, 32);
    Put32(b, 28, static_cast<uint32_t>(b.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        Put32(b, 32 + 4 * i, static_cast<uint32_t>(b.size()));
        const std::vector<uint8_t> r = RecordBytes(records[i], static_cast<int16_t>(i));
        b.insert(b.end(), r.begin(), r.end());
    }
    Put32(b, 28, static_cast<uint32_t>(b.size()));
    return b;
}

} // namespace physicsobjectfile
