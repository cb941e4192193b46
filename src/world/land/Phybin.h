#pragma once
// A land block's physics file "phybin" (in the block's physics archive). Little-endian;
// every offset counts from the start of the file.
//
//   header: 0 path count u32, 4 offset of the path records (136 bytes each, the
//     layout of world/paths/LandPath.h with the geometry of world/paths/
//     PathGeometry.h), 8 offset of the cell records (68 bytes each), 12 cell count u16,
//     14 not read, 16 grid width i16, 18 grid height i16, 20 minimum cell x i16, 22
//     minimum cell z, 24 maximum cell x, 26 maximum cell z, 28 not read, 32 offset of
//     the collision-mesh block (world/land/LandMesh.h; it runs to the file's end), 36
//     width x height u32 grid entries, row by row (z), x within a row: the offset of
//     the cell record of that square, 0 for an empty square.
//   cell record: 0 object header (ignored), 16 origin 3 x f32, 28 offset of the
//     path-segment records (6 bytes each: global path index, first point, last point,
//     i16; both points inclusive), 32 their count u32, 36 offset of a table of u32
//     offsets of the cell's action-point records (the user-data layout of
//     world/movers/UserData.h), 40 its count, 44 offset of u32 global region indices,
//     48 their count, 52 run time, 64 the number of the land block the cell belongs to.
//     A count of 0 leaves its offset unused.
//
// The file is checked whole before a block uses any of it: the grid spans its cell
// range (width = max x - min x + 1, likewise the height), every grid entry names one of
// the cell records and each cell record is named by exactly one entry, every table and
// record lies inside the file, segment records name a path (index 0 or more) and points
// first <= last, every number read is finite, and each path's geometry holds (see
// PathGeometry::Read). The mesh block is checked by LandMesh::Attach.

#include "core/Maths.h"
#include "world/land/LandCell.h"
#include "world/paths/PathGeometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct PhybinLayout {
    static constexpr int32_t HEADER_SIZE = 36;
    static constexpr int32_t CELL_SIZE = 68;
    static constexpr int32_t SEGMENT_SIZE = 6;

    struct Cell {
        uint32_t at = 0;
        Vec3 origin{0.0f, 0.0f, 0.0f};
        std::vector<LandPathSegment> segments;
        std::vector<uint32_t> actionPoints; // record offsets
        std::vector<uint32_t> regions;
        int32_t block = -1;
    };

    int16_t gridWidth = 0;
    int16_t gridHeight = 0;
    int16_t minX = 0, minZ = 0, maxX = -1, maxZ = -1;
    // Per grid square (row by row), the index of its cell in `cells`; -1 for none.
    std::vector<int32_t> grid;
    // The cell records in file order.
    std::vector<Cell> cells;
    std::vector<uint32_t> pathOffsets;
    std::vector<PathGeometry> geometries;
    uint32_t meshAt = 0;
    size_t meshSize = 0;
};

// Checks the file and lays it out; false with the reason (the layout then holds nothing)
// when anything in it does not hold.
bool DecodePhybin(const uint8_t* bytes, size_t size, PhybinLayout* out, const char** reason);
