// The check and layout of a land block's physics file "phybin".

#include "world/land/Phybin.h"

#include "world/movers/UserData.h"
#include "world/paths/LandPath.h"

namespace {

// The sum is made in 64 bits, so 32-bit values from the file cannot wrap. Offset 0xFFFFFFFC with
// two items of 4 bytes ends at 0x100000004 and is refused, where 32 bits would give 4 and pass.
bool PhybinFits(uint64_t offset, uint64_t count, uint64_t item, size_t size) { return offset + count * item <= size; }

// The single way out for a damaged file: it stores the reason, empties whatever was laid out so
// far and returns false, so a caller can return its result directly. The reason may be null.
bool Fail(const char* why, const char** reason, PhybinLayout* out) {
    if (reason) *reason = why;
    *out = PhybinLayout{};
    return false;
}

// The u32 entries of a table of `count` at `at` into `out`; false when it does not fit.
bool ReadTable(const uint8_t* bytes, size_t size, uint32_t at, uint32_t count, std::vector<uint32_t>* out) {
    // The offset of an empty table is not looked at, as the format leaves it unused.
    if (count == 0) return true;
    // The check comes before the resize, so a false count cannot ask for more memory than the
    // file's own size justifies.
    if (!PhybinFits(at, count, 4, size)) return false;
    out->resize(count);
    for (uint32_t i = 0; i < count; ++i) (*out)[i] = le::U32(bytes + at + 4 * static_cast<size_t>(i));
    return true;
}

} // namespace

// Checks run from the outside in: first the header, then the grid and the record tables, then what
// each record points to. Every read relies on the range check made before it, so the order has to
// stay.
bool DecodePhybin(const uint8_t* bytes, size_t size, PhybinLayout* out, const char** reason) {
    *out = PhybinLayout{};
    if (bytes == nullptr || size < static_cast<size_t>(PhybinLayout::HEADER_SIZE)) {
        return Fail("the file is shorter than its header", reason, out);
    }
    const uint32_t paths = le::U32(bytes), pathsAt = le::U32(bytes + 4), cellsAt = le::U32(bytes + 8);
    const uint32_t cellCount = le::U16(bytes + 12);
    out->gridWidth = le::I16(bytes + 16);
    out->gridHeight = le::I16(bytes + 18);
    out->minX = le::I16(bytes + 20);
    out->minZ = le::I16(bytes + 22);
    out->maxX = le::I16(bytes + 24);
    out->maxZ = le::I16(bytes + 26);
    out->meshAt = le::U32(bytes + 32);
    const int32_t width = out->gridWidth, height = out->gridHeight;
    if (width < 0 || height < 0) return Fail("the grid has a negative size", reason, out);
    // Both ends of the range count: cells from -2 to 3 need a width of 6. The product cannot
    // overflow, since both factors are 16-bit values.
    if (width * height > 0 && (width != out->maxX - out->minX + 1 || height != out->maxZ - out->minZ + 1)) {
        return Fail("the grid's size does not span its cell range", reason, out);
    }
    // Without a grid no entry could name the cells, and each record must be named once.
    if (width * height == 0 && cellCount > 0) return Fail("cells without a grid", reason, out);
    const size_t squares = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (!PhybinFits(PhybinLayout::HEADER_SIZE, squares, 4, size)) return Fail("the grid runs past the end", reason, out);
    if (cellCount > 0 && !PhybinFits(cellsAt, cellCount, PhybinLayout::CELL_SIZE, size)) {
        return Fail("the cell records run past the end", reason, out);
    }
    // Cell segments store a path index in a signed 16-bit field.
    if (paths > 32767) return Fail("more paths than 16-bit indices reach", reason, out);
    if (paths > 0 && !PhybinFits(pathsAt, paths, LandPath::RECORD_SIZE, size)) {
        return Fail("the path records run past the end", reason, out);
    }
    // Offset 0 means that there is no mesh. An offset equal to the file's size passes and gives a
    // mesh of 0 bytes; the contents are not looked at here.
    if (out->meshAt != 0 && (out->meshAt < static_cast<uint32_t>(PhybinLayout::HEADER_SIZE) || out->meshAt > size)) {
        return Fail("the collision mesh lies outside the file", reason, out);
    }
    out->meshSize = out->meshAt ? size - out->meshAt : 0;

    // The grid: each entry names a cell record, each record is named once.
    out->cells.resize(cellCount);
    // One mark for each cell record, set when a grid entry names it.
    std::vector<uint8_t> named(cellCount, 0);
    out->grid.assign(squares, -1);
    for (size_t i = 0; i < squares; ++i) {
        const uint32_t at = le::U32(bytes + PhybinLayout::HEADER_SIZE + 4 * i);
        if (at == 0) continue;
        // The order matters: an offset below cellsAt would wrap in the unsigned subtraction. With
        // cellsAt 200, the entry 336 lies 136 bytes in, a whole multiple of 68, and so names
        // record 2, which needs a cellCount of at least 3.
        if (at < cellsAt || (at - cellsAt) % PhybinLayout::CELL_SIZE != 0 ||
            (at - cellsAt) / PhybinLayout::CELL_SIZE >= cellCount) {
            return Fail("a grid entry names no cell record", reason, out);
        }
        const uint32_t index = (at - cellsAt) / PhybinLayout::CELL_SIZE;
        // The increment returns the old mark: 0 for the first entry that names the record, not 0
        // for the second, which is refused.
        if (named[index]++) return Fail("two grid entries name one cell record", reason, out);
        out->grid[i] = static_cast<int32_t>(index);
    }
    for (uint32_t c = 0; c < cellCount; ++c) {
        // With the duplicate check above, this makes squares in use and cell records match one to
        // one.
        if (!named[c]) return Fail("a cell record is named by no grid entry", reason, out);
        PhybinLayout::Cell& cell = out->cells[c];
        const uint32_t at = cellsAt + c * PhybinLayout::CELL_SIZE;
        const uint8_t* r = bytes + at;
        cell.at = at;
        if (!le::AllFinite(r + 16, 3)) return Fail("a cell's origin is not a number", reason, out);
        cell.origin = Vec3{le::F32(r + 16), le::F32(r + 20), le::F32(r + 24)};
        const uint32_t segmentsAt = le::U32(r + 28), segments = le::U32(r + 32);
        // The bytes are checked before the vector is sized to the count and filled. A count of 0
        // skips the check and leaves the list empty.
        if (segments > 0 && !PhybinFits(segmentsAt, segments, PhybinLayout::SEGMENT_SIZE, size)) {
            return Fail("a cell's path segments run past the end", reason, out);
        }
        cell.segments.resize(segments);
        for (uint32_t s = 0; s < segments; ++s) {
            const uint8_t* p = bytes + segmentsAt + PhybinLayout::SEGMENT_SIZE * static_cast<size_t>(s);
            LandPathSegment& segment = cell.segments[s];
            segment.path = le::I16(p);
            segment.first = le::I16(p + 2);
            segment.last = le::I16(p + 4);
            // Both points are inclusive, so first 2 and last 2 is a valid segment of one point.
            // The path index is global, so this file's path count is no bound for it.
            if (segment.path < 0 || segment.first < 0 || segment.last < segment.first) {
                return Fail("a cell's path segment names no path or no points", reason, out);
            }
        }
        if (!ReadTable(bytes, size, le::U32(r + 36), le::U32(r + 40), &cell.actionPoints)) {
            return Fail("a cell's action-point table runs past the end", reason, out);
        }
        for (uint32_t point : cell.actionPoints) {
            // The range test stands first, so that the floats are read only from a record that
            // lies inside the file.
            if (!PhybinFits(point, 1, UserData::RECORD_SIZE, size) || !le::AllFinite(bytes + point + 16, 16)) {
                return Fail("a cell's action-point record is damaged", reason, out);
            }
        }
        // Only the table's place is checked; the region numbers are stored as they are.
        if (!ReadTable(bytes, size, le::U32(r + 44), le::U32(r + 48), &cell.regions)) {
            return Fail("a cell's region indices run past the end", reason, out);
        }
        cell.block = le::I32(r + 64);
    }

    // The paths and their geometry.
    out->pathOffsets.resize(paths);
    out->geometries.resize(paths);
    for (uint32_t i = 0; i < paths; ++i) {
        const uint32_t at = pathsAt + i * LandPath::RECORD_SIZE;
        out->pathOffsets[i] = at;
        // The path table was checked as a whole above, so fixed offsets within a record can be
        // read here without another range test.
        if (!le::Finite(bytes + at + 48)) return Fail("a path's length is not a number", reason, out);
        const char* why = nullptr;
        // Read gets the whole file and not just the record, and its own reason is passed on
        // through Fail.
        if (!PathGeometry::Read(bytes, size, at, le::I16(bytes + at + 26), le::I16(bytes + at + 28),
                                &out->geometries[i], &why)) {
            return Fail(why, reason, out);
        }
    }
    // Success clears the reason, so an old text cannot be taken for a failure of this file.
    if (reason) *reason = nullptr;
    return true;
}
