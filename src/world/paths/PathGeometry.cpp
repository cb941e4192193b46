/*
 * Turns one path record of a raw file image into vectors and can shift the result in the world.
 * Read collects the nine offset and companion pairs first, then copies the lane table, the
 * per-point arrays and the three lines through ReadFloats and ReadPoints, which check range and
 * finiteness before copying. A failed check empties the output again, so the caller gets a full
 * geometry or an empty one.
 */
#include "world/paths/PathGeometry.h"

#include "world/movers/UserData.h"

namespace {

// The enumerators follow the order of the pairs in the record and index `at` directly, so
// reordering them would read the wrong arrays.
enum Array { LANES, NEGATIVE_OFFSETS, POSITIVE_OFFSETS, SPARE_A, SPARE_B, DISTANCES, CENTRE, NEGATIVE_EDGE,
             POSITIVE_EDGE };

// The sum is done in 64 bits so that it can't wrap: offset 4294967292 with 2 floats gives
// 4294967300, which fails the test, where 32 bits would give 4.
bool PathFits(uint64_t offset, uint64_t count, uint64_t item, size_t size) { return offset + count * item <= size; }

// `count` f32s at `offset`, all numbers; false when they do not fit or are not numbers.
bool ReadFloats(const uint8_t* file, size_t size, uint32_t offset, int32_t count, std::vector<float>* out) {
    // The range test has to come first: the short circuit keeps AllFinite from reading beyond the
    // file.
    if (!PathFits(offset, static_cast<uint64_t>(count), 4, size) || !le::AllFinite(file + offset, count)) return false;
    out->resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) (*out)[static_cast<size_t>(i)] = le::F32(file + offset + 4 * i);
    return true;
}

bool ReadPoints(const uint8_t* file, size_t size, uint32_t offset, int32_t count, std::vector<Vec3>* out) {
    if (!PathFits(offset, static_cast<uint64_t>(count), 12, size) || !le::AllFinite(file + offset, 3 * count)) {
        return false;
    }
    out->resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* p = file + offset + 12 * i;
        (*out)[static_cast<size_t>(i)] = Vec3{le::F32(p), le::F32(p + 4), le::F32(p + 8)};
    }
    return true;
}

} // namespace

// Only the lines hold world positions; distances and sideways offsets are relative to the path and
// stay as they are.
void PathGeometry::Translate(const Vec3& offset) {
    for (std::vector<Vec3>* line : {&centre, &negativeEdge, &positiveEdge}) {
        for (Vec3& p : *line) p = p + offset;
    }
}

bool PathGeometry::Read(const uint8_t* file, size_t size, size_t record, int32_t lanes, int32_t points,
                        PathGeometry* out, const char** reason) {
    *out = PathGeometry{};
    auto fail = [&](const char* why) {
        if (reason) *reason = why;
        *out = PathGeometry{};
        return false;
    };
    // A negative count would become a huge one in the unsigned casts below.
    if (lanes < 0 || points < 0) return fail("a path has a negative lane or point count");
    uint32_t at[ARRAYS];
    for (int32_t i = 0; i < ARRAYS; ++i) {
        at[i] = le::U32(file + record + PAIRS_AT + 8 * i);
        out->companions[i] = le::U32(file + record + PAIRS_AT + 8 * i + 4);
    }
    if (!PathFits(at[LANES], static_cast<uint64_t>(lanes), LANE_RECORD, size)) return fail("a path's lane table runs past the end");
    out->lanes.resize(static_cast<size_t>(lanes));
    for (int32_t l = 0; l < lanes; ++l) {
        const uint8_t* lane = file + at[LANES] + LANE_RECORD * l;
        Lane& out_lane = out->lanes[static_cast<size_t>(l)];
        out_lane.words[0] = le::U32(lane + 4);
        out_lane.words[1] = le::U32(lane + 8);
        if (!ReadFloats(file, size, le::U32(lane), points, &out_lane.offsets)) return fail("a path's lane offsets are damaged");
    }
    if (!ReadFloats(file, size, at[NEGATIVE_OFFSETS], points, &out->negativeOffsets) ||
        !ReadFloats(file, size, at[POSITIVE_OFFSETS], points, &out->positiveOffsets) ||
        !ReadFloats(file, size, at[SPARE_A], points, &out->spare[0]) ||
        !ReadFloats(file, size, at[SPARE_B], points, &out->spare[1]) ||
        !ReadFloats(file, size, at[DISTANCES], points, &out->distances)) {
        return fail("a path's per-point arrays are damaged");
    }
    if (!ReadPoints(file, size, at[CENTRE], points, &out->centre) ||
        !ReadPoints(file, size, at[NEGATIVE_EDGE], points, &out->negativeEdge) ||
        !ReadPoints(file, size, at[POSITIVE_EDGE], points, &out->positiveEdge)) {
        return fail("a path's lines are damaged");
    }
    for (int32_t i = 0; i < points; ++i) {
        const float d = out->distances[static_cast<size_t>(i)];
        // The first distance must be exactly 0. Equal neighbours pass, so 0, 5, 5, 9 is accepted
        // and 0, 5, 4 is not; code that divides by a segment's span must therefore expect 0.
        if (i == 0 ? d != 0.0f : d < out->distances[static_cast<size_t>(i - 1)]) {
            return fail("a path's distances do not run from 0 upwards");
        }
    }
    if (reason) *reason = nullptr;
    return true;
}
