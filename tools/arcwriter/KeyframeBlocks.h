#pragma once
// Key-frame blocks for the records that carry animation: the key-frame block (rate,
// 52-byte header, packed arrays, parameter arrays by interpolation kind), the float
// track record (header and arrays only), the quantised block (56-byte header, arrays of
// 16-bit values padded to 4 bytes) and the texture-transform block of materials.
// Counts are the sizes of the key-time vectors; value vectors shorter than them are
// written zero-filled.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace arcwriter {

struct KeyframeBlockDesc {
    float rate = 30.0f;
    int16_t length = 0;
    uint8_t positionKind = 0;
    uint8_t rotationKind = 0;
    uint8_t scaleKind = 0; // values and axis rotations
    std::vector<int16_t> positionTimes;
    std::vector<std::array<float, 3>> positions;
    std::vector<int16_t> rotationTimes;
    std::vector<std::array<float, 4>> rotations; // x, y, z, w
    std::vector<int16_t> scaleTimes;
    std::vector<std::array<float, 3>> scales;
    std::vector<std::array<float, 4>> scaleAxes;
    // Kind 2: tension, continuity, bias, easeTo, easeFrom per key.
    std::vector<std::array<float, 5>> positionTcb, rotationTcb, scaleTcb;
    // Kind 1: in x, y, z, out x, y, z per key.
    std::vector<std::array<float, 6>> positionBezier, scaleBezier;
};

// The rate float, the header and the arrays, as key-framed records embed them.
std::vector<uint8_t> KeyframeBlock(const KeyframeBlockDesc& desc);
// The header and the arrays without rate and parameter arrays (kinds written as 0): the
// record of an archive's float track.
std::vector<uint8_t> KeyframeTrackRecord(const KeyframeBlockDesc& desc);

struct QuantisedBlockDesc {
    int16_t length = 0;
    float positionScale[3] = {1.0f, 1.0f, 1.0f};
    std::vector<int16_t> positionTimes, x, y, z;
    std::vector<int16_t> rotationTimes, qx, qy, qz, qw;
};

// The 56-byte header and the nine arrays (no rate).
std::vector<uint8_t> QuantisedBlock(const QuantisedBlockDesc& desc);

// Seven tracks of {value, time} keys and the period.
using TextureTransformKeys = std::array<std::vector<std::pair<float, int32_t>>, 7>;
// "N,N,...;N,N,..." (manifest key lists) into groups of `width` numbers; false for
// a group of another width, a word that is not a number or no group.
bool ParseKeyGroups(const std::string& text, size_t width, std::vector<std::vector<double>>* groups);

std::vector<uint8_t> TextureTransformBlock(const TextureTransformKeys& tracks, int32_t length);

} // namespace arcwriter
