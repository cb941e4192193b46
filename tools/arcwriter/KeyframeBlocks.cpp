/*
 * Serialises key-frame descriptions into the little-endian blocks that animation records carry,
 * and splits the key lists of manifest lines into numbers. The number of keys written comes from
 * the time vectors, and value vectors are fitted to it. Header and Arrays are shared by the full
 * block and the float track, which differ in the rate, the kinds and the parameter arrays. Slot
 * areas are written as zeros to keep the offsets after them fixed.
 */
#include "KeyframeBlocks.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include <cstring>

namespace arcwriter {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void PutF32(std::vector<uint8_t>& out, float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    PutU32(out, bits);
}

void PutS16(std::vector<uint8_t>& out, int16_t v) {
    const uint16_t u = static_cast<uint16_t>(v);
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
}

// Writes exactly count rows: missing rows become zeros and surplus ones are dropped, so the data
// always matches the count in the header.
template <size_t N>
void PutRows(std::vector<uint8_t>& out, const std::vector<std::array<float, N>>& rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        for (size_t k = 0; k < N; ++k) {
            PutF32(out, i < rows.size() ? rows[i][k] : 0.0f);
        }
    }
}

// No padding follows the times, unlike in the quantised block. Three position keys take 6 bytes of
// times and 36 of values, so the next array starts 42 bytes on.
void PutTimes(std::vector<uint8_t>& out, const std::vector<int16_t>& times) {
    for (int16_t t : times) {
        PutS16(out, t);
    }
}

// The size is fixed at 8 + 40 + 4 = 52 bytes. Counts are stored as signed 16-bit numbers, so a
// track can hold at most 32767 keys.
std::vector<uint8_t> Header(const KeyframeBlockDesc& s, bool kinds) {
    std::vector<uint8_t> out;
    PutS16(out, s.length);
    PutS16(out, static_cast<int16_t>(s.positionTimes.size()));
    PutS16(out, static_cast<int16_t>(s.rotationTimes.size()));
    PutS16(out, static_cast<int16_t>(s.scaleTimes.size()));
    out.resize(out.size() + 40, 0); // ten slots, filled by the loader
    out.push_back(kinds ? s.positionKind : 0);
    out.push_back(kinds ? s.rotationKind : 0);
    out.push_back(kinds ? s.scaleKind : 0);
    out.push_back(0);
    return out;
}

void Arrays(std::vector<uint8_t>& out, const KeyframeBlockDesc& s) {
    PutTimes(out, s.positionTimes);
    PutRows(out, s.positions, s.positionTimes.size());
    PutTimes(out, s.rotationTimes);
    PutRows(out, s.rotations, s.rotationTimes.size());
    PutTimes(out, s.scaleTimes);
    // The axis rotations come before the values.
    PutRows(out, s.scaleAxes, s.scaleTimes.size());
    PutRows(out, s.scales, s.scaleTimes.size());
}

} // namespace

std::vector<uint8_t> KeyframeBlock(const KeyframeBlockDesc& s) {
    std::vector<uint8_t> out;
    PutF32(out, s.rate);
    const std::vector<uint8_t> header = Header(s, true);
    out.insert(out.end(), header.begin(), header.end());
    // A block of length 0 ends here at 56 bytes, the rate and the header, even if the description
    // has keys.
    if (s.length == 0) {
        return out;
    }
    Arrays(out, s);
    const size_t np = s.positionTimes.size(), nr = s.rotationTimes.size(), ns = s.scaleTimes.size();
    // Parameter rows follow all the key arrays, in the order position, rotation, scale, one row
    // per key. Kinds other than 1 and 2 add none, and rotation has rows for kind 2 only.
    if (s.positionKind == 2) {
        PutRows(out, s.positionTcb, np);
    } else if (s.positionKind == 1) {
        PutRows(out, s.positionBezier, np);
    }
    if (s.rotationKind == 2) {
        PutRows(out, s.rotationTcb, nr);
    }
    if (s.scaleKind == 2) {
        PutRows(out, s.scaleTcb, ns);
    } else if (s.scaleKind == 1) {
        PutRows(out, s.scaleBezier, ns);
    }
    return out;
}

// There is no early return for length 0 here, so the arrays are written whatever the length.
std::vector<uint8_t> KeyframeTrackRecord(const KeyframeBlockDesc& s) {
    std::vector<uint8_t> out = Header(s, false);
    Arrays(out, s);
    return out;
}

// With three position keys and two rotation keys the block takes 56 + 4 * 8 + 5 * 4 = 108 bytes.
std::vector<uint8_t> QuantisedBlock(const QuantisedBlockDesc& s) {
    std::vector<uint8_t> out;
    PutS16(out, 0);
    PutS16(out, s.length);
    PutS16(out, static_cast<int16_t>(s.positionTimes.size()));
    PutS16(out, static_cast<int16_t>(s.rotationTimes.size()));
    for (float f : s.positionScale) {
        PutF32(out, f);
    }
    out.resize(out.size() + 36, 0); // nine slots
    auto array = [&out](const std::vector<int16_t>& values, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            PutS16(out, i < values.size() ? values[i] : 0);
        }
        // An odd count leaves the array 2 bytes short of a 4-byte boundary; one more zero fills
        // it, so three values take 8 bytes.
        if (count % 2 == 1) {
            PutS16(out, 0);
        }
    };
    const size_t np = s.positionTimes.size(), nr = s.rotationTimes.size();
    if (np > 0) {
        array(s.positionTimes, np);
        array(s.x, np);
        array(s.y, np);
        array(s.z, np);
    }
    if (nr > 0) {
        array(s.rotationTimes, nr);
        array(s.qx, nr);
        array(s.qy, nr);
        array(s.qz, nr);
        array(s.qw, nr);
    }
    return out;
}

// The keys start at byte 60, after 28 bytes of slots, seven counts and the period. Each key takes
// 8 bytes, and the tracks follow one another without a gap, so a reader finds a track by adding up
// the counts before it.
std::vector<uint8_t> TextureTransformBlock(const TextureTransformKeys& tracks, int32_t length) {
    std::vector<uint8_t> out(28, 0); // seven slots
    for (const auto& track : tracks) {
        PutU32(out, static_cast<uint32_t>(track.size()));
    }
    PutU32(out, static_cast<uint32_t>(length));
    for (const auto& track : tracks) {
        for (const auto& key : track) {
            PutF32(out, key.first);
            PutU32(out, static_cast<uint32_t>(key.second));
        }
    }
    return out;
}

// "N,N,...;N,N,..." into groups of `width` numbers.
bool ParseKeyGroups(const std::string& text, size_t width, std::vector<std::vector<double>>* groups) {
    std::stringstream keys(text);
    std::string key;
    // With a width of 3, "1,2,3;4,5,6" gives two groups. A ";" at the very end adds no further
    // group, but an empty group between two separators fails the width test.
    while (std::getline(keys, key, ';')) {
        std::stringstream numbers(key);
        std::string number;
        std::vector<double> values;
        while (std::getline(numbers, number, ',')) {
            char* end = nullptr;
            const double v = strtod(number.c_str(), &end);
            // The empty test catches "1,,3", since strtod would report the end of the text for the
            // missing number.
            if (number.empty() || *end != '\0') {
                return false;
            }
            values.push_back(v);
        }
        if (values.size() != width) {
            return false;
        }
        groups->push_back(values);
    }
    // This looks at the caller's vector, so it must be passed in empty for a text without groups
    // to give false. After a failure it may still hold the groups read before the bad one.
    return !groups->empty();
}

} // namespace arcwriter
