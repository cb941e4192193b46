// The check and layout of a "gphybin" file, and the point-in-region test.

#include "world/land/GlobalPhysics.h"

#include "world/movers/UserData.h"
#include "world/paths/ActionPoint.h"
#include "world/paths/LandPath.h"


bool LandRegion::HasKind(int16_t kind) const {
    for (const RegionPair& pair : pairs) {
        if (pair.kind == kind) return true;
    }
    return false;
}

namespace {

// Whether `count` items of `item` bytes from `offset` lie inside the file.
bool Fits(uint64_t offset, uint64_t count, uint64_t item, size_t size) { return offset + count * item <= size; }

uint32_t Aligned(uint32_t offset) { return offset & ~3u; }

bool Fail(const char* why, const char** reason, GphybinLayout* out) {
    if (reason) *reason = why;
    *out = GphybinLayout{};
    return false;
}

} // namespace

bool DecodeGphybin(const uint8_t* bytes, size_t size, GphybinLayout* out, const char** reason) {
    *out = GphybinLayout{};
    if (bytes == nullptr || size < static_cast<size_t>(GphybinLayout::HEADER_SIZE)) {
        return Fail("the file is shorter than its header", reason, out);
    }
    const uint32_t paths = le::U32(bytes + 0), pathTable = Aligned(le::U32(bytes + 4));
    const uint32_t points = le::U32(bytes + 8), junctions = le::U32(bytes + 12);
    const uint32_t pointTable = Aligned(le::U32(bytes + 20));
    const uint32_t regions = le::U32(bytes + 24), regionTable = Aligned(le::U32(bytes + 28));
    if (paths > GphybinLayout::MAX_INDEXED || points > GphybinLayout::MAX_INDEXED) {
        return Fail("more paths or action points than 16-bit indices reach", reason, out);
    }
    if (junctions > points) return Fail("more junctions than action points", reason, out);
    if (!Fits(pathTable, paths, 4, size) || !Fits(pointTable, points, 4, size) ||
        !Fits(regionTable, regions, 24, size)) {
        return Fail("a table runs past the end of the file", reason, out);
    }
    // Each record is checked and made in one visit, while its bytes are at hand. The
    // objects are plain (nothing outside the layout sees them before it is returned),
    // so a record found damaged later only empties the layout.
    // Paths: each record inside the file, its ends -1 or a junction.
    out->paths.reserve(paths);
    for (uint32_t i = 0; i < paths; ++i) {
        const uint32_t at = Aligned(le::U32(bytes + pathTable + 4 * i));
        if (!Fits(at, 1, LandPath::RECORD_SIZE, size)) return Fail("a path record runs past the end", reason, out);
        const uint8_t* record = bytes + at;
        for (int end = 0; end < 2; ++end) {
            const int16_t point = le::I16(record + 20 + 2 * end);
            if (point < -1 || (point >= 0 && static_cast<uint32_t>(point) >= junctions)) {
                return Fail("a path ends at an action point that is not a junction", reason, out);
            }
        }
        if (!le::Finite(record + 48)) return Fail("a path's length is not a number", reason, out);
        out->paths.emplace_back().ReadRecord(record);
    }
    // Junctions: a record of 128 bytes with its joined paths (the junction reads its
    // matrix and joined count only when they hold).
    out->junctions.reserve(junctions);
    for (uint32_t i = 0; i < junctions; ++i) {
        const uint32_t at = Aligned(le::U32(bytes + pointTable + 4 * i));
        if (!Fits(at, 1, ActionPoint::RECORD_SIZE, size)) {
            return Fail("an action-point record runs past the end", reason, out);
        }
        ActionPoint& junction = out->junctions.emplace_back();
        if (!junction.ReadJunction(bytes + at, ActionPoint::RECORD_SIZE)) {
            return Fail(le::AllFinite(bytes + at + 16, 16) ? "a junction joins more than 7 paths"
                                                           : "an action point's matrix is not a number",
                        reason, out);
        }
        for (int k = 0; k < junction.m_JoinedCount; ++k) {
            const int16_t path = junction.m_JoinedPaths[k], direction = junction.m_JoinedDirections[k];
            if (path < 0 || static_cast<uint32_t>(path) >= paths || (direction != 1 && direction != -1)) {
                return Fail("a junction joins a path that does not exist", reason, out);
            }
        }
    }
    // Regions: the vertex arrays inside the file, copied into one table.
    const uint8_t* table = bytes + regionTable;
    uint64_t corners = 0;
    for (uint32_t i = 0; i < regions; ++i) {
        const uint8_t* r = table + 24 * static_cast<size_t>(i);
        const uint32_t at = Aligned(le::U32(r)), count = le::U32(r + 4);
        if (!Fits(at, count, 12, size)) return Fail("a region's vertices run past the end", reason, out);
        corners += count;
    }
    // Regions may share a vertex array, but not so often that their corners outnumber
    // the file's bytes.
    if (corners > size) return Fail("the regions' corners outnumber the file's bytes", reason, out);
    // Reserved whole before the regions point into it, so that it never moves.
    out->vertices.reserve(static_cast<size_t>(corners));
    out->regions.reserve(regions);
    for (uint32_t i = 0; i < regions; ++i) {
        const uint8_t* r = table + 24 * static_cast<size_t>(i);
        const uint32_t at = Aligned(le::U32(r)), count = le::U32(r + 4);
        const uint8_t* p = bytes + at;
        if (!le::AllFinite(p, 3 * static_cast<int>(count))) {
            return Fail("a region's vertex is not a number", reason, out);
        }
        LandRegion& region = out->regions.emplace_back();
        region.index = static_cast<int32_t>(i);
        region.vertices = count ? out->vertices.data() + out->vertices.size() : nullptr;
        region.vertexCount = count;
        for (uint32_t v = 0; v < count; ++v, p += 12) {
            out->vertices.push_back(Vec3{le::F32(p), le::F32(p + 4), le::F32(p + 8)});
        }
        for (int k = 0; k < LandRegion::PAIRS; ++k) {
            region.pairs[k].kind = le::I16(r + 8 + 4 * k);
            region.pairs[k].id = le::I16(r + 10 + 4 * k);
        }
    }
    // The other action points: a plain record's 96 bytes each, made after the check by
    // the land's factory (checked last, so that the records are still at hand then).
    out->pointOffsets.resize(points - junctions);
    for (uint32_t i = junctions; i < points; ++i) {
        const uint32_t at = Aligned(le::U32(bytes + pointTable + 4 * i));
        if (!Fits(at, 1, UserData::RECORD_SIZE, size)) {
            return Fail("an action-point record runs past the end", reason, out);
        }
        if (!le::AllFinite(bytes + at + 16, 16)) return Fail("an action point's matrix is not a number", reason, out);
        out->pointOffsets[i - junctions] = at;
    }
    if (reason) *reason = nullptr;
    return true;
}

bool Land::PointInPolygon(const LandRegion& region, const Vec3& p) {
    const size_t n = region.vertexCount;
    if (n < 1) return true;
    // The side of every edge must agree with the first edge's side. A point on an
    // edge's line (c = 0) agrees with any side; the reference is the first edge whose
    // line the point is off, so that a point on the line of the first edge beyond the
    // region is still found outside.
    float first = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const Vec3& a = region.vertices[i];
        const Vec3& b = region.vertices[(i + 1) % n];
        const float ex = a.x - b.x, ez = a.z - b.z;
        const float dx = p.x - b.x, dz = p.z - b.z;
        const float c = dx * ez - dz * ex;
        if (first == 0.0f) {
            first = c;
        } else if (c * first < 0.0f) {
            return false;
        }
    }
    return true;
}
