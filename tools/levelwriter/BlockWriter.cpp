// The land blocks of a level: their source lines, their physics files "phybin" and their
// drawn ground.

#include "BlockGround.h"
#include "LevelWriter.h"
#include "WriterBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace levelwriter {

namespace {

constexpr size_t kBlockHeader = 36;
constexpr size_t kCell = 68;
constexpr size_t kBlockPath = 136;
constexpr size_t kBlockPoint = 96;
// The greatest gap between neighbouring centre points; PathCentre divides a path evenly so as not
// to exceed it.
constexpr float kPointSpacing = 16.0f;
constexpr float kLaneWidth = 4.0f;

// Rounds up to a multiple of four: 6 becomes 8, and 8 stays.
size_t Align(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

// A path's road geometry as the block file carries it.
struct Road {
    // The three lines and distances run in parallel: point i of each belongs to the same place
    // along the road.
    std::vector<float> centre, negative, positive; // x, y, z a point
    std::vector<float> distances;
    float halfWidth = 0.0f;
    std::vector<std::vector<float>> lanes; // offsets a lane a point
};

// Samples the path's centre line and derives the edges, the running distances and the lane offsets
// from it. A path without a centre line yields no points but still has its lanes, each empty.
Road RoadOf(const Level& level, const Path& path) {
    Road r;
    r.centre = PathCentre(level, path);
    const size_t n = r.centre.size() / 3;
    // A path with no lanes still gets the width of one: a half width of 2, against 8 for four
    // lanes.
    r.halfWidth = kLaneWidth * 0.5f * static_cast<float>(std::max<int16_t>(path.lanes, 1));
    float along = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const float* c = &r.centre[3 * i];
        if (i > 0) {
            const float* p = &r.centre[3 * (i - 1)];
            // Measured in space, so a climb counts towards the distance.
            along += std::sqrt((c[0] - p[0]) * (c[0] - p[0]) + (c[1] - p[1]) * (c[1] - p[1]) + (c[2] - p[2]) * (c[2] - p[2]));
        }
        r.distances.push_back(along);
        // The ground-plane direction here; the negative side is (d.z, -d.x).
        const float* a = &r.centre[3 * (i > 0 ? i - 1 : i)];
        const float* b = &r.centre[3 * (i + 1 < n ? i + 1 : i)];
        float dx = b[0] - a[0], dz = b[2] - a[2];
        const float l = std::sqrt(dx * dx + dz * dz);
        dx /= l;
        dz /= l;
        // For a road running towards +z the direction is (0, 1), so the negative edge lies at +x
        // and the positive at -x.
        const float nx = dz * r.halfWidth, nz = -dx * r.halfWidth;
        // Each edge takes the ground's height at its own place, so the road tilts with the ground.
        r.negative.insert(r.negative.end(), {c[0] + nx, GroundHeight(level, c[0] + nx, c[2] + nz), c[2] + nz});
        r.positive.insert(r.positive.end(), {c[0] - nx, GroundHeight(level, c[0] - nx, c[2] - nz), c[2] - nz});
    }
    // Lanes in neither range keep an offset of 0, the centre line.
    r.lanes.assign(static_cast<size_t>(std::max<int16_t>(path.lanes, 0)), std::vector<float>(n, 0.0f));
    for (int side = 0; side < 2; ++side) {
        const int8_t* range = side == 0 ? path.against : path.along;
        // The range includes both ends. A negative start skips the side, and the lane count guards
        // the index where a range runs past it.
        for (int l = range[0]; l >= 0 && l <= range[1] && l < path.lanes; ++l) {
            // Lanes are counted outward from the centre line: 2, 6, 10 and so on. With lanes 0 to
            // 1 against and 2 to 3 along, the four offsets are -2, -6, 2 and 6, all within the
            // half width of 8.
            const float offset = kLaneWidth * (0.5f + static_cast<float>(l - range[0]));
            std::fill(r.lanes[static_cast<size_t>(l)].begin(), r.lanes[static_cast<size_t>(l)].end(),
                      side == 0 ? -offset : offset);
        }
    }
    return r;
}

// Whether the road's segment s (points s, s + 1, with its edges) meets the cell square.
bool SegmentInCell(const Road& r, size_t s, int32_t cx, int32_t cz) {
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const std::vector<float>* line : {&r.centre, &r.negative, &r.positive}) {
        for (size_t i = s; i <= s + 1; ++i) {
            lo[0] = std::min(lo[0], (*line)[3 * i]);
            hi[0] = std::max(hi[0], (*line)[3 * i]);
            lo[1] = std::min(lo[1], (*line)[3 * i + 2]);
            hi[1] = std::max(hi[1], (*line)[3 * i + 2]);
        }
    }
    const float x0 = static_cast<float>(cx) * kCellSize, z0 = static_cast<float>(cz) * kCellSize;
    return hi[0] >= x0 && lo[0] <= x0 + kCellSize && hi[1] >= z0 && lo[1] <= z0 + kCellSize;
}

// Whether the convex region meets the cell square (edges touching count).
bool RegionInCell(const Region& region, int32_t cx, int32_t cz) {
    const float x0 = static_cast<float>(cx) * kCellSize, z0 = static_cast<float>(cz) * kCellSize;
    const float square[4][2] = {{x0, z0}, {x0 + kCellSize, z0}, {x0 + kCellSize, z0 + kCellSize}, {x0, z0 + kCellSize}};
    const size_t n = region.vertices.size() / 2;
    // A region without corners belongs to every cell.
    if (n == 0) return true;
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (size_t i = 0; i < n; ++i) {
        for (int j = 0; j < 2; ++j) {
            lo[j] = std::min(lo[j], region.vertices[2 * i + static_cast<size_t>(j)]);
            hi[j] = std::max(hi[j], region.vertices[2 * i + static_cast<size_t>(j)]);
        }
    }
    // The box test covers the square's own two axes; the loop below adds those of the region, and
    // together they settle the question for convex shapes.
    if (hi[0] < x0 || lo[0] > x0 + kCellSize || hi[1] < z0 || lo[1] > z0 + kCellSize) return false;
    // The region's edges as separating axes.
    for (size_t i = 0; i < n; ++i) {
        const float* a = &region.vertices[2 * i];
        const float* b = &region.vertices[2 * ((i + 1) % n)];
        // A direction at right angles to the edge. Both shapes are projected on it, and a gap
        // between the two ranges means that they do not meet. Whole ranges are compared, so it
        // does not matter which way round the corners run.
        const float ax = b[1] - a[1], az = a[0] - b[0];
        float rMin = 1e30f, rMax = -1e30f, sMin = 1e30f, sMax = -1e30f;
        for (size_t k = 0; k < n; ++k) {
            const float v = region.vertices[2 * k] * ax + region.vertices[2 * k + 1] * az;
            rMin = std::min(rMin, v);
            rMax = std::max(rMax, v);
        }
        for (const auto& c : square) {
            const float v = c[0] * ax + c[1] * az;
            sMin = std::min(sMin, v);
            sMax = std::max(sMax, v);
        }
        if (sMax < rMin || sMin > rMax) return false;
    }
    return true;
}

// Rounds down rather than towards zero, so -1 falls in cell -1 and not in cell 0 with +1.
int32_t Cell(float v) { return static_cast<int32_t>(std::floor(v / kCellSize)); }

bool ParseArea(std::istringstream& words, Feature* f) {
    return static_cast<bool>(words >> f->block >> f->area[0] >> f->area[1] >> f->area[2] >> f->area[3]);
}

} // namespace

// Points evenly spaced between the path's two junctions, both ends included, three numbers each.
// Empty when an end is negative or both junctions stand on one spot in the ground plane. Other
// ends must be valid indices into level.junctions.
std::vector<float> PathCentre(const Level& level, const Path& path) {
    std::vector<float> out;
    if (path.from < 0 || path.to < 0) return out;
    const float* a = level.junctions[static_cast<size_t>(path.from)].position;
    const float* b = level.junctions[static_cast<size_t>(path.to)].position;
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    const float length = std::sqrt(dx * dx + dz * dz);
    // Written as a negation so that a length that is not a number is refused as well.
    if (!(length > 0.0f)) return out;
    // Rounded up to keep within the spacing: a length of 40 gives 3 segments and 4 points, about
    // 13.3 apart.
    const int32_t segments = std::max(1, static_cast<int32_t>(std::ceil(length / kPointSpacing)));
    for (int32_t i = 0; i <= segments; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(segments);
        const float x = a[0] + dx * t, z = a[2] + dz * t;
        // The height comes from the ground here, not from the junctions' own positions, even at
        // the two ends.
        out.insert(out.end(), {x, GroundHeight(level, x, z), z});
    }
    return out;
}

// Reads the rest of one source line whose first word, kind, has been taken already. The record is
// filled in a local and appended last, so a line that fails leaves the level as it was, with the
// reason in why.
bool ParseBlockLine(const std::string& kind, std::istringstream& words, Level* level, std::string* why) {
    auto fail = [&](const std::string& reason) {
        *why = reason;
        return false;
    };
    std::string option;
    if (kind == "block") {
        Block b;
        std::string cells;
        if (!(words >> b.number >> b.name >> cells) || cells != "cells" ||
            !(words >> b.cells[0] >> b.cells[1] >> b.cells[2] >> b.cells[3])) {
            return fail("expected NUMBER NAME cells X0 Z0 X1 Z1");
        }
        while (words >> option) {
            // Read as an int, because a stream reading into a uint8_t would take a single
            // character instead of a number.
            int material = 0;
            // The name and its value must both be good: an unknown word, a missing value and one
            // out of range all end in the same failure below.
            const bool ok = (option == "step" && (words >> b.step) && b.step >= 1.0f) ||
                            (option == "material" && (words >> material) && material >= 0 && material < 256);
            if (option == "material") b.material = static_cast<uint8_t>(material);
            if (!ok) return fail("bad block option " + option);
        }
        if (b.number < 0 || b.name.empty() || b.name.size() > 27 || b.cells[2] < b.cells[0] || b.cells[3] < b.cells[1]) {
            return fail("a block needs a number, a name of at most 27 characters and a cell range");
        }
        // Blocks are looked up by number in BlockGround::Build and matched to features by it, so a
        // number must be unique.
        for (const Block& other : level->blocks) {
            if (other.number == b.number) return fail("block " + std::to_string(b.number) + " given twice");
        }
        level->blocks.push_back(b);
        return true;
    }
    if (kind == "ramp" || kind == "kerb" || kind == "patch") {
        Feature f;
        f.kind = kind == "ramp" ? Feature::RAMP : (kind == "kerb" ? Feature::KERB : Feature::PATCH);
        // A patch changes the material and nothing else, so it alone has no value. The block
        // number is not looked up here, and a feature line may stand before its block's line.
        if (!ParseArea(words, &f) || (f.kind != Feature::PATCH && !(words >> f.value))) {
            return fail("expected BLOCK X0 Z0 X1 Z1" + std::string(f.kind == Feature::PATCH ? "" : " VALUE"));
        }
        while (words >> option) {
            if (option != "material" || !(words >> f.material) || f.material < 0 || f.material > 255) {
                return fail("bad " + kind + " option " + option);
            }
        }
        // A ramp or kerb without a material leaves the ground's as it is; a patch without one
        // would do nothing.
        if (f.kind == Feature::PATCH && f.material < 0) return fail("a patch needs its material");
        level->features.push_back(f);
        return true;
    }
    if (kind == "solid") {
        Solid solid;
        // A size of 0 would make faces without area, whose normals PlaneOf cannot scale to unit
        // length. The negated tests also refuse values that are not numbers.
        if (!(words >> solid.x >> solid.z >> solid.width >> solid.depth >> solid.height) || !(solid.width > 0.0f) ||
            !(solid.depth > 0.0f) || !(solid.height > 0.0f)) {
            return fail("expected X Z WIDTH DEPTH HEIGHT, each size above 0");
        }
        while (words >> option) {
            int material = 0;
            const bool ok = (option == "turn" && (words >> solid.turn)) ||
                            (option == "material" && (words >> material) && material >= 0 && material < 256);
            if (option == "material") solid.material = static_cast<uint8_t>(material);
            if (!ok) return fail("bad solid option " + option);
        }
        level->solids.push_back(solid);
        return true;
    }
    if (kind == "place") {
        Point p;
        // Unlike a solid, a place gives its own height, which is kept as written.
        if (!(words >> p.name >> p.type >> p.position[0] >> p.position[1] >> p.position[2])) {
            return fail("expected NAME TYPE X Y Z");
        }
        while (words >> option) {
            const bool ok = (option == "turn" && (words >> p.turn)) || (option == "kind" && (words >> p.kind)) ||
                            (option == "radius" && (words >> p.radius) && p.radius >= 0.0f) ||
                            (option == "index" && (words >> p.index) && p.index >= 0);
            if (!ok) return fail("unknown place option " + option);
        }
        level->places.push_back(p);
        return true;
    }
    return fail("unknown line " + kind);
}

// Works in three passes: gather what each cell lists, lay out the offsets of every part, then
// write into a buffer of the final size. The offsets laid out and the amounts written must agree,
// so a change to one pass needs the same change in the other. The result is set only on success.
bool BuildBlock(const Level& level, int16_t number, std::vector<uint8_t>* result, std::string* error) {
    BlockGround ground;
    if (!ground.Build(level, number, error)) return false;
    const Block& b = *ground.block;
    const int32_t width = b.cells[2] - b.cells[0] + 1, height = b.cells[3] - b.cells[1] + 1;
    const size_t cells = static_cast<size_t>(width * height);

    // What each cell lists.
    struct CellLists {
        // Each entry is three numbers in a row, so the count of entries is a third of the size.
        std::vector<int16_t> segments; // path, first, last
        std::vector<size_t> places;
        std::vector<uint32_t> regions;
    };
    std::vector<CellLists> lists(cells);
    std::vector<Road> roads;
    std::vector<size_t> owned; // the paths whose geometry this block carries
    for (size_t p = 0; p < level.paths.size(); ++p) {
        // Paths without points are kept as well, so that roads and level.paths share their
        // indices.
        roads.push_back(RoadOf(level, level.paths[p]));
        const Road& r = roads.back();
        const size_t n = r.centre.size() / 3;
        if (n < 2) continue;
        const float* mid = &r.centre[3 * (n / 2)];
        const int32_t mx = Cell(mid[0]), mz = Cell(mid[2]);
        // The block under the path's middle point carries its geometry, so a road crossing several
        // blocks is not stored in each of them; the others still list its segments in their cells.
        if (mx >= b.cells[0] && mx <= b.cells[2] && mz >= b.cells[1] && mz <= b.cells[3]) owned.push_back(p);
        for (int32_t cz = 0; cz < height; ++cz) {
            for (int32_t cx = 0; cx < width; ++cx) {
                std::vector<int16_t>& out = lists[static_cast<size_t>(cz * width + cx)].segments;
                int32_t runStart = -1;
                // Goes one step past the last segment, where in is false, so that a run reaching
                // the end of the road is closed too.
                for (size_t s = 0; s + 1 <= n; ++s) {
                    const bool in = s + 1 < n && SegmentInCell(r, s, b.cells[0] + cx, b.cells[1] + cz);
                    if (in && runStart < 0) runStart = static_cast<int32_t>(s);
                    if (!in && runStart >= 0) {
                        // A run is stored by its first and last points: if segments 2, 3 and 4
                        // meet the cell, s is 5 here and the entry reads path, 2, 5. A road that
                        // leaves the cell and returns gives two entries.
                        out.insert(out.end(), {static_cast<int16_t>(p), static_cast<int16_t>(runStart), static_cast<int16_t>(s)});
                        runStart = -1;
                    }
                }
            }
        }
    }
    // Places outside the block's cells are left out of the lists, though they still get a record
    // below.
    for (size_t i = 0; i < level.places.size(); ++i) {
        const int32_t cx = Cell(level.places[i].position[0]) - b.cells[0], cz = Cell(level.places[i].position[2]) - b.cells[1];
        if (cx >= 0 && cx < width && cz >= 0 && cz < height) lists[static_cast<size_t>(cz * width + cx)].places.push_back(i);
    }
    for (int32_t cz = 0; cz < height; ++cz) {
        for (int32_t cx = 0; cx < width; ++cx) {
            for (size_t r = 0; r < level.regions.size(); ++r) {
                // The region test wants cells of the level, the lists are indexed by cells of the
                // block; hence the block's first cell is added here.
                if (RegionInCell(level.regions[r], b.cells[0] + cx, b.cells[1] + cz)) {
                    lists[static_cast<size_t>(cz * width + cx)].regions.push_back(static_cast<uint32_t>(r));
                }
            }
        }
    }

    // Layout: header, grid, cells, the cells' tables, the action points, the paths and
    // their arrays, the mesh.
    size_t at = kBlockHeader + 4 * cells;
    const size_t cellsAt = at;
    at += kCell * cells;
    std::vector<size_t> segmentsAt(cells), pointTableAt(cells), regionsAt(cells);
    for (size_t c = 0; c < cells; ++c) {
        segmentsAt[c] = at;
        // An entry of three 16-bit numbers takes 6 bytes, so an odd count would leave the tables
        // of 32-bit numbers behind it off a multiple of four.
        at = Align(at + 2 * lists[c].segments.size());
        pointTableAt[c] = at;
        at += 4 * lists[c].places.size();
        regionsAt[c] = at;
        at += 4 * lists[c].regions.size();
    }
    const size_t placesAt = at;
    at += kBlockPoint * level.places.size();
    const size_t pathsAt = at;
    at += kBlockPath * owned.size();
    std::vector<size_t> arraysAt(owned.size());
    for (size_t i = 0; i < owned.size(); ++i) {
        const Road& r = roads[owned[i]];
        const size_t n = r.centre.size() / 3;
        arraysAt[i] = at;
        // For each lane a 12-byte entry and a float a point, then five float arrays (four side
        // limits and the distances) and three lines of three floats a point. With 4 points and 2
        // lanes that is 24 + 32 + 80 + 144 = 280 bytes.
        at += 12 * r.lanes.size() + 4 * n * r.lanes.size() + 4 * n * 5 + 12 * n * 3;
    }
    const size_t meshAt = at;
    // Its size is needed before the buffer can be made; the bytes are copied in at the very end.
    const std::vector<uint8_t> mesh = ground.MeshBytes();
    Bytes out(meshAt + mesh.size());

    out.U32(0, static_cast<uint32_t>(owned.size()));
    out.U32(4, static_cast<uint32_t>(pathsAt));
    out.U32(8, static_cast<uint32_t>(cellsAt));
    out.U16(12, static_cast<uint16_t>(cells));
    out.U16(16, static_cast<uint16_t>(width));
    out.U16(18, static_cast<uint16_t>(height));
    out.U16(20, static_cast<uint16_t>(b.cells[0]));
    out.U16(22, static_cast<uint16_t>(b.cells[1]));
    out.U16(24, static_cast<uint16_t>(b.cells[2]));
    out.U16(26, static_cast<uint16_t>(b.cells[3]));
    out.U32(32, static_cast<uint32_t>(meshAt));
    for (size_t c = 0; c < cells; ++c) {
        const size_t cell = cellsAt + kCell * c;
        out.U32(kBlockHeader + 4 * c, static_cast<uint32_t>(cell));
        // Cells run row by row: in a block 3 cells wide, cell 4 is column 1 of row 1.
        const int32_t cx = b.cells[0] + static_cast<int32_t>(c) % width, cz = b.cells[1] + static_cast<int32_t>(c) / width;
        out.F32(cell + 16, static_cast<float>(cx) * kCellSize);
        out.F32(cell + 20, 0.0f);
        out.F32(cell + 24, static_cast<float>(cz) * kCellSize);
        const CellLists& l = lists[c];
        out.U32(cell + 28, static_cast<uint32_t>(segmentsAt[c]));
        // Counts entries, not the numbers they are made of.
        out.U32(cell + 32, static_cast<uint32_t>(l.segments.size() / 3));
        for (size_t k = 0; k < l.segments.size(); ++k) out.U16(segmentsAt[c] + 2 * k, static_cast<uint16_t>(l.segments[k]));
        out.U32(cell + 36, static_cast<uint32_t>(pointTableAt[c]));
        out.U32(cell + 40, static_cast<uint32_t>(l.places.size()));
        for (size_t k = 0; k < l.places.size(); ++k) {
            // Points into the one run of records by the place's index in the level. This works
            // because the records stand in the level's order with none left out.
            out.U32(pointTableAt[c] + 4 * k, static_cast<uint32_t>(placesAt + kBlockPoint * l.places[k]));
        }
        out.U32(cell + 44, static_cast<uint32_t>(regionsAt[c]));
        out.U32(cell + 48, static_cast<uint32_t>(l.regions.size()));
        for (size_t k = 0; k < l.regions.size(); ++k) out.U32(regionsAt[c] + 4 * k, l.regions[k]);
        out.U32(cell + 64, static_cast<uint32_t>(b.number));
    }
    // Every place of the level has its record (only those in this block's cells are
    // listed).
    for (size_t i = 0; i < level.places.size(); ++i) {
        const Point& p = level.places[i];
        const size_t record = placesAt + kBlockPoint * i;
        Placement(out, record, p.position, p.turn);
        out.U16(record + 80, static_cast<uint16_t>(p.type));
        out.U16(record + 82, static_cast<uint16_t>(p.index >= 0 ? p.index : static_cast<int32_t>(i)));
        out.U16(record + 86, static_cast<uint16_t>(p.kind));
        out.F32(record + 92, p.radius);
    }
    for (size_t i = 0; i < owned.size(); ++i) {
        const Path& p = level.paths[owned[i]];
        const Road& r = roads[owned[i]];
        const size_t n = r.centre.size() / 3;
        const size_t record = pathsAt + kBlockPath * i;
        // Any kind but 1: the block's copy of the global path with the same index.
        PathRecord(out, record, p, owned[i], n, r.distances.empty() ? 0.0f : r.distances.back());
        out.U16(record + 26, static_cast<uint16_t>(r.lanes.size()));
        size_t a = arraysAt[i];
        // Fills one of the nine pairs that start at byte 52 of the path's record: an array's
        // offset and a companion number. Pair 8, the last used, begins at 52 + 64 = 116, inside
        // the record's 136 bytes.
        auto pair = [&](int k, size_t offset, uint32_t companion) {
            out.U32(record + 52 + 8 * static_cast<size_t>(k), static_cast<uint32_t>(offset));
            out.U32(record + 56 + 8 * static_cast<size_t>(k), companion);
        };
        // The companion of the lane table is the number of lanes.
        pair(0, a, static_cast<uint32_t>(r.lanes.size()));
        const size_t laneTable = a;
        a += 12 * r.lanes.size();
        for (size_t l = 0; l < r.lanes.size(); ++l) {
            // An entry's first word leads to that lane's offsets, which follow the whole table one
            // lane after another.
            out.U32(laneTable + 12 * l, static_cast<uint32_t>(a));
            for (size_t k = 0; k < n; ++k) out.F32(a + 4 * k, r.lanes[l][k]);
            a += 4 * n;
        }
        // The edge lines' side limits, then the racing brains' (the edges and the shoulder).
        const float racing = r.halfWidth + p.shoulder;
        const float offsets[4] = {-r.halfWidth, r.halfWidth, -racing, racing};
        for (int k = 0; k < 4; ++k) {
            pair(1 + k, a, 0);
            for (size_t j = 0; j < n; ++j) out.F32(a + 4 * j, offsets[k]);
            a += 4 * n;
        }
        pair(5, a, 0);
        for (size_t j = 0; j < n; ++j) out.F32(a + 4 * j, r.distances[j]);
        a += 4 * n;
        int k = 6;
        for (const std::vector<float>* line : {&r.centre, &r.negative, &r.positive}) {
            // Only the centre line carries the point count; the two edges have the same number of
            // points and a companion of 0.
            pair(k, a, k == 6 ? static_cast<uint32_t>(n) : 0u);
            for (size_t j = 0; j < 3 * n; ++j) out.F32(a + 4 * j, (*line)[j]);
            a += 12 * n;
            ++k;
        }
    }
    std::vector<uint8_t>& bytes = out.Get();
    // Nothing may be written past meshAt before this, since the mesh was sized into the buffer's
    // end.
    std::copy(mesh.begin(), mesh.end(), bytes.begin() + static_cast<long>(meshAt));
    *result = std::move(bytes);
    return true;
}

// Writes the drawn ground as manifest text from the same grid the collision mesh uses, with
// indices, vertices, and the mesh, group and list lines that tie them together. The solids are
// left out. The lines are set only on success.
bool BlockGroundManifest(const Level& level, int16_t number, const std::string& mesh, const std::string& material,
                         std::string* lines, std::string* error) {
    BlockGround ground;
    if (!ground.Build(level, number, error)) return false;
    const Block& b = *ground.block;
    const int32_t width = ground.columns + 1;
    std::vector<Road> roads;
    for (const Path& p : level.paths) roads.push_back(RoadOf(level, p));
    // The colour of the ground at a vertex: road, kerb, ramp or grass.
    auto colour = [&](float x, float z) -> uint32_t {
        for (const Road& r : roads) {
            for (size_t s = 0; s + 1 < r.centre.size() / 3; ++s) {
                const float* a = &r.centre[3 * s];
                const float* c = &r.centre[3 * s + 3];
                const float dx = c[0] - a[0], dz = c[2] - a[2];
                // The nearest point of the segment: the vertex is projected on it and held between
                // its ends. For a segment from (0, 0) to (16, 0) and a vertex at (8, 3), t is 0.5
                // and the squared distance 9, within a half width of 4 (16). The divisor is above
                // zero because the centre points are apart in the ground plane.
                const float t = std::clamp(((x - a[0]) * dx + (z - a[2]) * dz) / (dx * dx + dz * dz), 0.0f, 1.0f);
                const float ex = a[0] + dx * t - x, ez = a[2] + dz * t - z;
                if (ex * ex + ez * ez <= r.halfWidth * r.halfWidth) return 0xFF707078u;
            }
        }
        for (const Feature& f : level.features) {
            if (f.block != b.number || x < f.area[0] || x > f.area[2] || z < f.area[1] || z > f.area[3]) continue;
            if (f.kind == Feature::KERB) return 0xFFE0E0E0u;
            if (f.kind == Feature::RAMP) return 0xFF8C6C4Cu;
        }
        return 0xFF3C8C3Cu;
    };
    std::string text;
    char word[96];
    text += "index " + mesh + "_I";
    for (int32_t iz = 0; iz < ground.rows; ++iz) {
        for (int32_t ix = 0; ix < ground.columns; ++ix) {
            // A, B, C, D at (x0, z0), (x1, z0), (x1, z1), (x0, z1): clockwise from above.
            const int32_t a = iz * width + ix, bb = a + 1, c = a + 1 + width, d = a + width;
            // Both triangles share the diagonal A-C, the same one a split square has in
            // BlockGround, so the drawn ground bends where the collision mesh does. The first
            // square of a grid 33 vertices wide gives 0 34 1 0 33 34.
            snprintf(word, sizeof(word), " %d %d %d %d %d %d", a, c, bb, a, d, c);
            text += word;
        }
    }
    text += "\nvertex " + mesh + "_V 24";
    // Stops at the grid's vertices; the solids' corners follow them in the same array and are not
    // referred to by the indices.
    for (int32_t v = 0; v < ground.GridVertexCount(); ++v) {
        const float* p = &ground.vertices[3 * static_cast<size_t>(v)];
        // The last two numbers are the level position divided by 16, so a picture laid by them
        // repeats every 16 units and runs on unbroken into the next block.
        snprintf(word, sizeof(word), "  %g %g %g 0x%08X %g %g", static_cast<double>(p[0]), static_cast<double>(p[1]),
                 static_cast<double>(p[2]), colour(p[0], p[2]), static_cast<double>(p[0] / 16.0f),
                 static_cast<double>(p[2] / 16.0f));
        text += word;
    }
    // Two triangles a square: a grid of 2 by 2 squares has 24 indices.
    const int32_t indices = 6 * ground.columns * ground.rows;
    text += "\nmesh " + mesh + " flags=1\n";
    // The names must match those given on the index and vertex lines above.
    text += "group " + material + " " + mesh + "_I " + mesh + "_V 0 " + std::to_string(ground.GridVertexCount()) + "\n";
    text += "list 0 " + std::to_string(indices) + " 0 " + std::to_string(ground.GridVertexCount()) + "\n";
    *lines = std::move(text);
    return true;
}

} // namespace levelwriter
