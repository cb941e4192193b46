/*
 * Turns one block's height field into a collision mesh. Build samples the heights into a vertex
 * grid, adds the corners of the solids, makes polygons from both and hands the polygon numbers to
 * BuildNode, which sorts them recursively into a kd-tree; MeshBytes then writes the finished
 * arrays out as bytes. The steps refer to each other's arrays by index, so their order matters:
 * the vertices must be complete before the first plane record gets its number, and the polygons
 * before the tree is built. MeshBytes needs a Build that has succeeded.
 */
#include "BlockGround.h"

#include "WriterBytes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace levelwriter {

namespace {

constexpr int32_t kLeafPolygons = 8;
// Bounds the recursion where polygons keep straddling the splits; a leaf at this depth may hold
// more than kLeafPolygons.
constexpr int32_t kMaxDepth = 15;
// Serves both for the parts of unit normals and for distances in level units.
constexpr float kFlat = 1e-4f;

// All four borders count as inside, so two features sharing a border both apply on it.
bool Inside(const Feature& f, float x, float z) {
    return x >= f.area[0] && x <= f.area[2] && z >= f.area[1] && z <= f.area[3];
}

// Rounding down keeps the cells below zero apart: x = -0.5 lies in cell -1 and x = 64 in cell 1,
// so a block's far edge belongs to the cell beyond it. Where ranges overlap the first block in the
// list wins; null where none holds the point.
const Block* BlockAt(const Level& level, float x, float z) {
    const int32_t cx = static_cast<int32_t>(std::floor(x / kCellSize));
    const int32_t cz = static_cast<int32_t>(std::floor(z / kCellSize));
    for (const Block& b : level.blocks) {
        if (cx >= b.cells[0] && cx <= b.cells[2] && cz >= b.cells[1] && cz <= b.cells[3]) return &b;
    }
    return nullptr;
}

// Features add up where they overlap. The block is passed in rather than looked up, so that a
// block can ask for heights on its own far edge, which BlockAt gives to the next cell.
float Height(const Level& level, const Block& block, float x, float z) {
    float h = ReliefHeight(level, x, z);
    for (const Feature& f : level.features) {
        if (f.block != block.number || !Inside(f, x, z)) continue;
        // A ramp climbs along x from nothing at its low edge to its value at the high one: over 0
        // to 32 with value 4, x = 8 adds 1. The width test keeps the division from a zero width.
        if (f.kind == Feature::RAMP && f.area[2] > f.area[0]) h += (x - f.area[0]) / (f.area[2] - f.area[0]) * f.value;
        if (f.kind == Feature::KERB) h += f.value;
    }
    return h;
}

uint8_t Material(const Level& level, const Block& block, float x, float z) {
    uint8_t m = block.material;
    for (const Feature& f : level.features) {
        // The last matching feature in the level's order wins; a negative material leaves what was
        // there.
        if (f.block == block.number && f.material >= 0 && Inside(f, x, z)) m = static_cast<uint8_t>(f.material);
    }
    return m;
}

struct Plane {
    float n[3];
    float d;
};

// The normal is the cross product of b - a and c - a, so the order of the corners decides which
// side it points to. The three must not lie on one line, or the length divided by is zero. Points
// v on the plane satisfy n . v = d.
Plane PlaneOf(const float* a, const float* b, const float* c) {
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    Plane p{{n[0] / l, n[1] / l, n[2] / l}, 0.0f};
    p.d = p.n[0] * a[0] + p.n[1] * a[1] + p.n[2] * a[2];
    return p;
}

// Planes facing opposite ways do not match, since their normals differ in sign.
bool SamePlane(const Plane& a, const Plane& b) {
    return std::fabs(a.n[0] - b.n[0]) < kFlat && std::fabs(a.n[1] - b.n[1]) < kFlat &&
           std::fabs(a.n[2] - b.n[2]) < kFlat && std::fabs(a.d - b.d) < kFlat;
}

// One grid square: a quad (pieces[0]) or two triangles (pieces[1] holds V0-V1-V2, the
// west and north edges; pieces[2] V0-V2-V3, the east and south edges).
struct Square {
    // Unless this is set, all four sides answer with pieces[0], whatever the other two hold.
    bool split = false;
    Plane pieces[3];
    const Plane& West() const { return split ? pieces[1] : pieces[0]; }
    const Plane& North() const { return split ? pieces[1] : pieces[0]; }
    const Plane& East() const { return split ? pieces[2] : pieces[0]; }
    const Plane& South() const { return split ? pieces[2] : pieces[0]; }
};

} // namespace

float GroundHeight(const Level& level, float x, float z) {
    const Block* b = BlockAt(level, x, z);
    // Outside the blocks the bare relief counts, so roads crossing a gap between blocks still get
    // heights.
    return b ? Height(level, *b, x, z) : ReliefHeight(level, x, z);
}

bool BlockGround::Build(const Level& level, int16_t number, std::string* error) {
    block = nullptr;
    for (const Block& b : level.blocks) {
        // Keeps a pointer into level.blocks, so the level must outlive this object and its block
        // list must not change meanwhile.
        if (b.number == number) block = &b;
    }
    if (block == nullptr) {
        *error = "the level has no land block " + std::to_string(number);
        return false;
    }
    const Block& b = *block;
    origin[0] = static_cast<float>(b.cells[0]) * kCellSize;
    origin[1] = static_cast<float>(b.cells[1]) * kCellSize;
    // The cell range includes both ends: cells 0 to 1 with a step of 4 give 2 * 64 / 4 = 32
    // squares, and so 33 vertices a row.
    columns = static_cast<int32_t>(std::lround((b.cells[2] - b.cells[0] + 1) * kCellSize / b.step));
    rows = static_cast<int32_t>(std::lround((b.cells[3] - b.cells[1] + 1) * kCellSize / b.step));
    const int32_t width = columns + 1;
    // A polygon stores a vertex as its number times two plus a bit. With at most 32767 vertices
    // the largest is 32766 * 2 + 1 = 65533, which fits 16 bits and stays clear of the 0xFFFF that
    // marks a triangle. Two triangles a square is the worst case for the 16-bit polygon numbers.
    if (width * (rows + 1) > 32767 || 2 * columns * rows > 65535) {
        *error = "block " + b.name + "'s ground has too many squares for its mesh";
        return false;
    }
    vertices.clear();
    for (int32_t iz = 0; iz <= rows; ++iz) {
        for (int32_t ix = 0; ix <= columns; ++ix) {
            const float x = origin[0] + static_cast<float>(ix) * b.step, z = origin[1] + static_cast<float>(iz) * b.step;
            vertices.insert(vertices.end(), {x, Height(level, b, x, z), z});
        }
    }
    // The solids standing in the block: eight corners each after the grid's vertices.
    std::vector<const Solid*> solids;
    for (const Solid& s : level.solids) {
        // A solid belongs wholly to the block under its centre, even where it reaches over the
        // border. Comparing addresses works because both pointers lead into level.blocks.
        if (BlockAt(level, s.x, s.z) != &b) continue;
        const float a = s.turn * 3.14159265f / 180.0f, c = std::cos(a), sn = std::sin(a);
        const float lx[4] = {-s.width * 0.5f, s.width * 0.5f, s.width * 0.5f, -s.width * 0.5f};
        const float lz[4] = {-s.depth * 0.5f, -s.depth * 0.5f, s.depth * 0.5f, s.depth * 0.5f};
        float px[4], pz[4], foot = 1e30f;
        for (int k = 0; k < 4; ++k) {
            // A positive turn swings the local z axis towards x: at 90 degrees a corner offset of
            // (0, 1) becomes (1, 0).
            px[k] = s.x + lx[k] * c + lz[k] * sn;
            pz[k] = s.z - lx[k] * sn + lz[k] * c;
            // The foot follows the lowest ground under the corners, and half a unit more below, so
            // that no gap opens under a side on sloping ground. The top is measured from the
            // ground at the centre and stays level: corners on 1 and 3, a centre on 2 and a height
            // of 5 give a foot at 0.5 and a top at 7.
            foot = std::min(foot, Height(level, b, px[k], pz[k]));
        }
        const float top = Height(level, b, s.x, s.z) + s.height;
        for (int k = 0; k < 4; ++k) vertices.insert(vertices.end(), {px[k], foot - 0.5f, pz[k]});
        for (int k = 0; k < 4; ++k) vertices.insert(vertices.end(), {px[k], top, pz[k]});
        solids.push_back(&s);
    }
    // Checked again because the solids' corners share the numbering, and its 16-bit limit, with
    // the grid.
    if (VertexCount() > 32767) {
        *error = "block " + b.name + "'s ground and solids have too many corners for its mesh";
        return false;
    }
    // Hands out pointers into vertices, which therefore must not grow from here on.
    auto at = [&](int32_t ix, int32_t iz) { return &vertices[3 * static_cast<size_t>(iz * width + ix)]; };
    std::vector<Square> squares(static_cast<size_t>(columns * rows));
    for (int32_t iz = 0; iz < rows; ++iz) {
        for (int32_t ix = 0; ix < columns; ++ix) {
            Square& s = squares[static_cast<size_t>(iz * columns + ix)];
            const float *v0 = at(ix, iz), *v1 = at(ix, iz + 1), *v2 = at(ix + 1, iz + 1), *v3 = at(ix + 1, iz);
            // V0, V1, V2 run so that the normal points up. The normal has unit length, so the test
            // below measures V3's distance from the plane: with three corners at height 0 and V3
            // at 1 the distance is 1 and the square splits along V0-V2.
            s.pieces[0] = PlaneOf(v0, v1, v2);
            const Plane& p = s.pieces[0];
            s.split = std::fabs(p.n[0] * v3[0] + p.n[1] * v3[1] + p.n[2] * v3[2] - p.d) > kFlat;
            s.pieces[1] = s.pieces[0];
            s.pieces[2] = PlaneOf(v0, v2, v3);
        }
    }
    auto square = [&](int32_t ix, int32_t iz) -> const Square* {
        // Squares outside the grid are null, which makes the block's border edges outer even where
        // another block continues the surface.
        return ix < 0 || iz < 0 || ix >= columns || iz >= rows ? nullptr : &squares[static_cast<size_t>(iz * columns + ix)];
    };
    // An edge is outer unless the ground beyond it lies in the same plane.
    auto outer = [](const Plane& own, const Square* other, const Plane& (Square::*side)() const) -> uint16_t {
        // The member pointer picks the neighbour's piece that touches the shared edge, which
        // matters when the neighbour is split.
        return other && SamePlane(own, (other->*side)()) ? 0 : 1;
    };
    std::map<std::vector<int32_t>, uint16_t> planeIndex;
    planes.clear();
    auto planeRecord = [&](const Plane& p) {
        // Records are shared by normal alone, rounded to millionths; each polygon keeps its own d.
        // Two level squares at different heights thus use one record.
        const std::vector<int32_t> key = {static_cast<int32_t>(std::lround(p.n[0] * 1e6f)),
                                          static_cast<int32_t>(std::lround(p.n[1] * 1e6f)),
                                          static_cast<int32_t>(std::lround(p.n[2] * 1e6f))};
        auto found = planeIndex.find(key);
        if (found != planeIndex.end()) return found->second;
        // Plane records are numbered on from the last vertex, so a vertex added later would shift
        // them all.
        const uint16_t index = static_cast<uint16_t>(VertexCount() + static_cast<int32_t>(planes.size() / 3));
        planes.insert(planes.end(), {p.n[0], p.n[1], p.n[2]});
        planeIndex[key] = index;
        return index;
    };
    polygons.clear();
    // Takes grid corners as (column, row) pairs, counterclockwise in the sense PlaneOf needs for
    // an upward normal; bits[k] belongs to the edge from corner k to the next. With 33 vertices a
    // row, corner (2, 1) with an outer edge is stored as (33 + 2) * 2 + 1 = 71.
    auto add = [&](const int32_t corners[4][2], const uint16_t bits[4], int count, const Plane& p) {
        Polygon poly{};
        poly.vertices[3] = 0xFFFF;
        for (int k = 0; k < count; ++k) {
            poly.vertices[k] = static_cast<uint16_t>((corners[k][1] * width + corners[k][0]) * 2 + bits[k]);
        }
        poly.plane = planeRecord(p);
        poly.d = p.d;
        for (int j = 0; j < 3; ++j) {
            poly.min[j] = 1e30f;
            poly.max[j] = -1e30f;
        }
        float centre[2] = {0, 0};
        for (int k = 0; k < count; ++k) {
            const float* v = at(corners[k][0], corners[k][1]);
            for (int j = 0; j < 3; ++j) {
                poly.min[j] = std::min(poly.min[j], v[j]);
                poly.max[j] = std::max(poly.max[j], v[j]);
            }
            centre[0] += v[0] / static_cast<float>(count);
            centre[1] += v[2] / static_cast<float>(count);
        }
        // The material is sampled at the mean of the corners, so a patch takes a polygon when it
        // covers that point, and the two triangles of a split square may differ.
        poly.material = Material(level, b, centre[0], centre[1]);
        polygons.push_back(poly);
    };
    for (int32_t iz = 0; iz < rows; ++iz) {
        for (int32_t ix = 0; ix < columns; ++ix) {
            const Square& s = *square(ix, iz);
            const int32_t v0[2] = {ix, iz}, v1[2] = {ix, iz + 1}, v2[2] = {ix + 1, iz + 1}, v3[2] = {ix + 1, iz};
            // Each side is compared with the facing side of the neighbour: this square's west with
            // the east of the one before it. North is towards larger z.
            const uint16_t west = outer(s.West(), square(ix - 1, iz), &Square::East);
            const uint16_t north = outer(s.North(), square(ix, iz + 1), &Square::South);
            const uint16_t east = outer(s.East(), square(ix + 1, iz), &Square::West);
            const uint16_t south = outer(s.South(), square(ix, iz - 1), &Square::North);
            if (!s.split) {
                const int32_t c[4][2] = {{v0[0], v0[1]}, {v1[0], v1[1]}, {v2[0], v2[1]}, {v3[0], v3[1]}};
                const uint16_t bits[4] = {west, north, east, south};
                add(c, bits, 4, s.pieces[0]);
                continue;
            }
            // The diagonal between two triangles that do not share a plane is outer.
            const int32_t first[4][2] = {{v0[0], v0[1]}, {v1[0], v1[1]}, {v2[0], v2[1]}, {0, 0}};
            // The fourth entry is filler; add reads three.
            const uint16_t firstBits[4] = {west, north, 1, 0};
            add(first, firstBits, 3, s.pieces[1]);
            const int32_t second[4][2] = {{v0[0], v0[1]}, {v2[0], v2[1]}, {v3[0], v3[1]}, {0, 0}};
            const uint16_t secondBits[4] = {1, east, south, 0};
            add(second, secondBits, 3, s.pieces[2]);
        }
    }
    // The solids' four sides and tops, each edge outer, each face's normal outward.
    const int32_t grid = GridVertexCount();
    for (size_t n = 0; n < solids.size(); ++n) {
        // Relies on the corners having been appended eight at a time in the order of the solids
        // list.
        const uint16_t first = static_cast<uint16_t>(grid + 8 * static_cast<int32_t>(n));
        // Corners 0-3 round the foot, 4-7 above them; the sides run 0-1, 1-2, 2-3, 3-0.
        const uint16_t faces[5][4] = {{0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}, {4, 7, 6, 5}};
        const float centre[3] = {solids[n]->x, 0.0f, solids[n]->z};
        for (const auto& f : faces) {
            const float* v0 = &vertices[3 * static_cast<size_t>(first + f[0])];
            const float* v1 = &vertices[3 * static_cast<size_t>(first + f[1])];
            const float* v2 = &vertices[3 * static_cast<size_t>(first + f[2])];
            Plane p = PlaneOf(v0, v1, v2);
            // The mean of two opposite corners is the middle of the face; taken from the solid's
            // centre it points outward. An unturned solid's side 0-4-5-1 has its normal along -z
            // and its middle at minus half the depth, so the product is positive and the order
            // stays.
            const float mid[3] = {(v0[0] + v2[0]) * 0.5f - centre[0], 0.0f, (v0[2] + v2[2]) * 0.5f - centre[2]};
            const bool top = f[0] == 4;
            const bool inward = top ? p.n[1] < 0.0f : p.n[0] * mid[0] + p.n[2] * mid[2] < 0.0f;
            uint16_t order[4] = {f[0], f[1], f[2], f[3]};
            if (inward) {
                // Swapping the second and fourth corner reverses the direction round the face
                // while the first stays; the plane must then be worked out again to match.
                std::swap(order[1], order[3]);
                p = PlaneOf(&vertices[3 * static_cast<size_t>(first + order[0])],
                            &vertices[3 * static_cast<size_t>(first + order[1])],
                            &vertices[3 * static_cast<size_t>(first + order[2])]);
            }
            Polygon poly{};
            for (int k = 0; k < 4; ++k) poly.vertices[k] = static_cast<uint16_t>((first + order[k]) * 2 + 1);
            poly.plane = planeRecord(p);
            poly.d = p.d;
            poly.material = solids[n]->material;
            for (int j = 0; j < 3; ++j) {
                poly.min[j] = 1e30f;
                poly.max[j] = -1e30f;
                for (int k = 0; k < 4; ++k) {
                    const float v = vertices[3 * static_cast<size_t>(first + order[k]) + static_cast<size_t>(j)];
                    poly.min[j] = std::min(poly.min[j], v);
                    poly.max[j] = std::max(poly.max[j], v);
                }
            }
            polygons.push_back(poly);
        }
    }
    for (int j = 0; j < 3; ++j) {
        min[j] = 1e30f;
        max[j] = -1e30f;
        // Covers the solids' corners too, so the box holds the buried feet and the tops.
        for (size_t v = 0; v < vertices.size() / 3; ++v) {
            min[j] = std::min(min[j], vertices[3 * v + static_cast<size_t>(j)]);
            max[j] = std::max(max[j], vertices[3 * v + static_cast<size_t>(j)]);
        }
    }
    nodes.clear();
    leaves.clear();
    std::vector<uint16_t> all(polygons.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint16_t>(i);
    return BuildNode(std::move(all), 0, error) >= 0;
}

// Returns the new node's index, or -1 with the reason. The node is appended before its children,
// so the root is node 0.
int32_t BlockGround::BuildNode(std::vector<uint16_t> list, int32_t depth, std::string* error) {
    const int32_t index = static_cast<int32_t>(nodes.size());
    // An upper child's index has 14 bits in the control word, hence the limit of 0x3FFF.
    if (index > 0x3FFF) {
        *error = "block " + block->name + "'s kd-tree has too many nodes";
        return -1;
    }
    nodes.push_back(Node{});
    auto leaf = [&]() {
        Node& n = nodes[static_cast<size_t>(index)];
        // A zero control marks a leaf; first and end bound its run in leaves, with end one past
        // the last.
        n.control = 0;
        n.first = static_cast<uint16_t>(leaves.size());
        leaves.insert(leaves.end(), list.begin(), list.end());
        n.end = static_cast<uint16_t>(leaves.size());
        return index;
    };
    if (static_cast<int32_t>(list.size()) <= kLeafPolygons || depth >= kMaxDepth) return leaf();
    // Split the longer side of the polygons' box (x or z) at the median of their centres.
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (uint16_t p : list) {
        for (int j = 0; j < 2; ++j) {
            lo[j] = std::min(lo[j], polygons[p].min[j * 2]);
            hi[j] = std::max(hi[j], polygons[p].max[j * 2]);
        }
    }
    // Only x and z are split; on a tie x is taken.
    const int axis = hi[0] - lo[0] >= hi[1] - lo[1] ? 0 : 2;
    std::vector<float> centres;
    for (uint16_t p : list) centres.push_back((polygons[p].min[axis] + polygons[p].max[axis]) * 0.5f);
    std::nth_element(centres.begin(), centres.begin() + static_cast<long>(centres.size() / 2), centres.end());
    // For an even count this is the upper of the two middle values: centres 1, 3, 5, 9 split at 5.
    const float split = centres[centres.size() / 2];
    std::vector<uint16_t> lower, upper;
    for (uint16_t p : list) {
        // A polygon reaching across the split goes into both halves: with a split at 5, one from 2
        // to 6 is listed twice. None is lost, since one that starts at or above the split also
        // ends there.
        if (polygons[p].min[axis] < split) lower.push_back(p);
        if (polygons[p].max[axis] >= split) upper.push_back(p);
    }
    // If a half still holds the whole list, splitting has gained nothing and would only repeat
    // itself down to the depth limit.
    if (lower.size() == list.size() || upper.size() == list.size()) return leaf();
    const int32_t l = BuildNode(std::move(lower), depth + 1, error);
    if (l < 0) return -1;
    const int32_t u = BuildNode(std::move(upper), depth + 1, error);
    if (u < 0) return -1;
    // Fetched only now because building the children grows nodes and may move its elements.
    Node& n = nodes[static_cast<size_t>(index)];
    // The top two bits are 1 for x and 3 for z, which keeps them apart from a leaf's 0. A split on
    // x with children 1 and 5 gives 0x40050001.
    n.control = (static_cast<uint32_t>(axis == 0 ? 1 : 3) << 30) | (static_cast<uint32_t>(u) << 16) | static_cast<uint32_t>(l);
    n.split = split;
    return index;
}

// The parts follow one another without gaps: a 48-byte header, 16 bytes a record, 16 a polygon, 8
// a node, 2 a leaf entry. One flat square has 4 vertices and 1 plane, so its polygons start at 48
// + 80 = 128, its nodes at 144 and its leaves at 152, 154 bytes in all.
std::vector<uint8_t> BlockGround::MeshBytes() const {
    const size_t records = static_cast<size_t>(VertexCount()) + planes.size() / 3;
    const size_t polygonsAt = 48 + 16 * records, nodesAt = polygonsAt + 16 * polygons.size();
    const size_t leavesAt = nodesAt + 8 * nodes.size();
    Bytes out(leavesAt + 2 * leaves.size());
    out.U16(6, static_cast<uint16_t>(records));
    out.U16(8, static_cast<uint16_t>(polygons.size()));
    out.U16(10, static_cast<uint16_t>(nodes.size()));
    for (int j = 0; j < 3; ++j) {
        out.F32(16 + 4 * static_cast<size_t>(j), min[j]);
        out.F32(32 + 4 * static_cast<size_t>(j), max[j]);
    }
    size_t at = 48;
    for (size_t v = 0; v < vertices.size() / 3; ++v, at += 16) {
        for (size_t j = 0; j < 3; ++j) out.F32(at + 4 * j, vertices[3 * v + j]);
        out.F32(at + 12, 0.0f);
    }
    for (size_t p = 0; p < planes.size() / 3; ++p, at += 16) {
        for (size_t j = 0; j < 3; ++j) out.F32(at + 4 * j, planes[3 * p + j]);
        // The fourth number tells the two sorts of record apart: 0 for a vertex, 1 for a normal.
        out.F32(at + 12, 1.0f);
    }
    for (const Polygon& p : polygons) {
        for (size_t k = 0; k < 4; ++k) out.U16(at + 2 * k, p.vertices[k]);
        out.U16(at + 8, p.plane);
        out.U8(at + 10, p.material);
        out.F32(at + 12, p.d);
        at += 16;
    }
    for (const Node& n : nodes) {
        out.U32(at, n.control);
        // The second word has two meanings: a leaf's run as two 16-bit numbers, or the split as a
        // float, told apart by the control's top bits.
        if ((n.control >> 30) == 0) {
            out.U16(at + 4, n.first);
            out.U16(at + 6, n.end);
        } else {
            out.F32(at + 4, n.split);
        }
        at += 8;
    }
    for (uint16_t l : leaves) {
        out.U16(at, l);
        at += 2;
    }
    return std::move(out.Get());
}

} // namespace levelwriter
