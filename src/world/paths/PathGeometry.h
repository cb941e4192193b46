#pragma once
// The geometry of one road path, as a land block's physics file "phybin" carries it for
// the paths of that block: nine arrays, each stored as a pair {u32 offset from the
// file's start, u32 companion word} at path-record offsets 52 to 123:
//   0 the lane table (lane count entries of 12 bytes: u32 offset of point-count f32
//     sideways offsets, two u32 words), 1 the negative-side edge offsets, 2 the
//     positive-side edge offsets, 3 and 4 two further per-point f32 arrays, 5 the
//     cumulative distances (f32, from 0, never decreasing), 6 the centre line (x, y, z
//     f32 a point; its companion is the point count), 7 the negative-side edge line, 8
//     the positive-side edge line.
// A global path with the same index takes the block's geometry while the block is in.

#include "core/Maths.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct PathGeometry {
    static constexpr int32_t ARRAYS = 9;
    static constexpr int32_t PAIRS_AT = 52;
    static constexpr int32_t LANE_RECORD = 12;

    struct Lane {
        std::vector<float> offsets;
        uint32_t words[2] = {0, 0};
    };

    std::vector<Lane> lanes;
    std::vector<float> negativeOffsets;
    std::vector<float> positiveOffsets;
    std::vector<float> spare[2];
    std::vector<float> distances;
    std::vector<Vec3> centre;
    std::vector<Vec3> negativeEdge;
    std::vector<Vec3> positiveEdge;
    uint32_t companions[ARRAYS] = {};

    int32_t GetPointCount() const { return static_cast<int32_t>(centre.size()); }
    // Adds the offset to every point of the centre line and both edge lines.
    void Translate(const Vec3& offset);

    // Reads the geometry of the path record at `record` (136 bytes inside the file)
    // with `lanes` lanes and `points` points: every array inside the file, every number
    // finite, the distances from 0 never decreasing. False with the reason otherwise.
    static bool Read(const uint8_t* file, size_t size, size_t record, int32_t lanes, int32_t points,
                     PathGeometry* out, const char** reason);
};
