#pragma once
// The level's global physics file "gphybin" (in "GlobalPhysics.arc", and with the same
// layout in the user physics archive): the road network's paths, the action points
// (the first J of them junctions) and the regions. Little-endian; every offset counts
// from the start of the file and its two low bits are ignored.
//
//   header, 8 x u32: 0 path count P, 4 offset of the path offset table (P x u32),
//     8 action-point count A, 12 junction count J, 16 not read, 20 offset of the
//     action-point offset table (A x u32), 24 region count R, 28 offset of the region
//     table (R records of 24 bytes)
//   path record: 136 bytes (world/paths/LandPath.h)
//   action-point record: 96 bytes (world/movers/UserData.h); a junction's 128 bytes
//     (world/paths/ActionPoint.h)
//   region record: 0 offset of the vertex array (V x 3 f32), 4 vertex count V,
//     8 four {kind i16, id i16} pairs (a kind below 0 marks an unused pair)
//
// The file is checked whole before the land uses anything of it: every table, record and
// vertex array lies inside the file, counts fit their 16-bit indices, J <= A, a path's
// ends are -1 or a junction, a junction joins at most 7 paths that exist, in
// directions +1 or -1, every number read is finite, and the regions' corners (which may
// share arrays) are no more than the file's bytes.

#include "core/Maths.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Region kinds the program reads.
constexpr int16_t REGION_LAND_BLOCK = 0;
constexpr int16_t REGION_SIGNAL_JUNCTION = 21;
constexpr int16_t REGION_SPECIAL = 666;

struct RegionPair {
    int16_t kind = -1;
    int16_t id = 0;
};

struct LandRegion {
    static constexpr int PAIRS = 4;
    // The corners (in the file's table of vertices); none: the region holds every
    // position.
    const Vec3* vertices = nullptr;
    uint32_t vertexCount = 0;
    RegionPair pairs[PAIRS];
    // The region's place in its table.
    int32_t index = 0;

    bool HasKind(int16_t kind) const;
};

// A checked file made into objects: its paths and junctions, where the other action
// points' records lie, and its regions.
struct GphybinLayout {
    static constexpr int32_t HEADER_SIZE = 32;
    static constexpr uint32_t MAX_INDEXED = 32767; // paths and action points are i16 indices

    // Made in one block each and never grown (the objects do not move; moving the
    // vectors keeps them in place).
    std::vector<LandPath> paths;
    std::vector<ActionPoint> junctions; // the first J action points
    // The records of the action points from J on, each checked as a plain record, for
    // the user-data factory.
    std::vector<uint32_t> pointOffsets;
    std::vector<LandRegion> regions;
    // Every region's corners, one after another (the regions point into it; moving the
    // table keeps them valid).
    std::vector<Vec3> vertices;
};

// Checks the file and makes its objects; false with the reason (the layout then holds
// nothing) when anything in it does not hold.
bool DecodeGphybin(const uint8_t* bytes, size_t size, GphybinLayout* out, const char** reason);

// Whether p lies in the region, on the ground plane (x, z): convex, either winding,
// an edge counts as inside, and a region of no vertices holds every point.
namespace Land {
bool PointInPolygon(const LandRegion& region, const Vec3& p);
}
