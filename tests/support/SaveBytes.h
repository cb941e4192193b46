#pragma once
// Save archives written by hand for the save tests: the 20-byte header over a run of
// data bytes (length, version, byte-sum checksum, not scrambled), little-endian
// numbers appended to a byte run, and the loading of such an archive into a GFS load
// run that the test then reads from.

#include "core/GFS.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace savebytes {

using Bytes = std::vector<uint8_t>;

inline void PutU32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

inline uint32_t GetU32(const Bytes& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | b[at + static_cast<size_t>(i)];
    }
    return v;
}

inline void SetU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// The header and the data: what a save file holds.
inline Bytes Archive(const Bytes& data, float version = 0.076f) {
    Bytes b;
    uint32_t sum = 0;
    for (uint8_t byte : data) {
        sum += byte;
    }
    uint32_t versionBits = 0;
    std::memcpy(&versionBits, &version, 4);
    PutU32(b, static_cast<uint32_t>(data.size()));
    PutU32(b, versionBits);
    PutU32(b, sum);
    PutU32(b, 0);
    PutU32(b, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The data bytes of an archive (after the header).
inline Bytes Data(const Bytes& archive) {
    return Bytes(archive.begin() + GFS::HEADER_BYTES, archive.end());
}

// Starts a load run over the archive and checks it (capacity 80000, code version
// 0.076); false when the run refuses it (the run is then ended).
inline bool BeginLoad(const Bytes& archive) {
    constexpr int32_t kCapacity = 80000;
    if (archive.size() > static_cast<size_t>(kCapacity) ||
        GFS::Prepare(GFS::MODE_LOAD, kCapacity, 0.076f, false, nullptr) != 1) {
        return false;
    }
    std::memcpy(GFS::GetBase(), archive.data(), archive.size());
    return GFS::Process(false) == 1;
}

// Ends whatever run is active.
inline void EndRun() {
    if (GFS::IsActive()) {
        GFS::Destroy();
    }
}

} // namespace savebytes
