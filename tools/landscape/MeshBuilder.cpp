/*
 * Turns local shapes into shaded, textured triangles in one shared vertex and index list. A caller
 * sets placement, tint and tile span, which hold until they are set again, and then calls the
 * shape methods. Box and Beam are made of Quads with their own vertices; Frustum and Lump share
 * vertices between faces for smooth shading. The shapes send their corners through Add, which
 * moves them to the world, bakes the light into the colour and grows the bounding box. Winding is
 * settled afterwards by testing a face against its outward side.
 */
#include "MeshBuilder.h"

#include "Measures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace landscape {

namespace {

// The baked light: the sky's share everywhere, the sun's on faces turned to it, and a little
// more on faces turned up.
constexpr float kAmbient = 0.52f;
constexpr float kSunShare = 0.58f;
constexpr float kSkyShare = 0.12f;

} // namespace

// The order of the arguments matters: x cross y gives z, y cross x gives -z, and the winding tests
// below read that sign.
V3 Cross(const V3& a, const V3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(const V3& a, const V3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector has no direction and comes back as straight up, which avoids dividing by zero.
V3 Normalised(const V3& a) {
    const float l = std::sqrt(Dot(a, a));
    return l > 0.0f ? a * (1.0f / l) : V3{0.0f, 1.0f, 0.0f};
}

// Tile 10 is column 2, row 1. With span 1, u = 0.5 and v = 0 give x = 128 + 2 + 30 = 160 and y =
// 64 + 2 = 66 pixels, both then divided by 512. A span of 4 widens the 60 inner pixels to 252,
// running across the gutters between the tiles. Clamping keeps stray coordinates out of the
// neighbouring tiles.
void TileUv(int32_t tile, float u, float v, float* outU, float* outV, int32_t span) {
    const int32_t column = tile % kTilesAcross, row = tile / kTilesAcross;
    const float inner = static_cast<float>(kTileSize - 2 * kTileGutter);
    const float width = inner + static_cast<float>((span - 1) * kTileSize);
    const float x = static_cast<float>(column * kTileSize + kTileGutter) + Clamp01(u) * width;
    const float y = static_cast<float>(row * kTileSize + kTileGutter) + Clamp01(v) * inner;
    *outU = x / static_cast<float>(kAtlasSize);
    *outV = y / static_cast<float>(kAtlasSize);
}

// The sun vector points towards the sun and is made unit length, so that its dot product with a
// unit normal is the cosine Shade needs.
MeshBuilder::MeshBuilder(const float sun[3]) : m_Sun(Normalised(V3{sun[0], sun[1], sun[2]})) {}

// Vertices are moved to the world as they are added, so a new placement leaves earlier shapes
// where they are.
void MeshBuilder::Place(float x, float y, float z, float turn, float scale) {
    m_Origin = {x, y, z};
    m_Cos = std::cos(turn * kPi / 180.0f);
    m_Sin = std::sin(turn * kPi / 180.0f);
    m_Scale = scale;
}

// Scales, then turns, then moves. At turn 90 the local point (0, 0, 1) ends up one scaled unit
// along world +x.
V3 MeshBuilder::ToWorld(const V3& l) const {
    const V3 s = l * m_Scale;
    return {m_Origin.x + s.x * m_Cos + s.z * m_Sin, m_Origin.y + s.y, m_Origin.z - s.x * m_Sin + s.z * m_Cos};
}

// Scale is left out: it is the same on all axes and does not change a normal's direction.
V3 MeshBuilder::TurnNormal(const V3& l) const { return Normalised({l.x * m_Cos + l.z * m_Sin, l.y, -l.x * m_Sin + l.z * m_Cos}); }

uint32_t MeshBuilder::Shade(const V3& n, float occlusion) const {
    const float light = (kAmbient + kSunShare * std::max(0.0f, Dot(n, m_Sun)) + kSkyShare * n.y) * occlusion;
    return Argb(m_Tint * (0.5f * light));
}

// The returned index has 16 bits, so HasRoom must hold for the whole shape before it is begun.
// Position and box are in world space, while the arguments are local.
uint16_t MeshBuilder::Add(const V3& local, const V3& normal, int32_t tile, float u, float v, float occlusion) {
    const V3 p = ToWorld(local);
    Vertex out{};
    out.x = p.x;
    out.y = p.y;
    out.z = p.z;
    out.colour = Shade(TurnNormal(normal), occlusion);
    TileUv(tile, u, v, &out.u, &out.v, m_Span);
    const float c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
        min[k] = std::min(min[k], c[k]);
        max[k] = std::max(max[k], c[k]);
    }
    vertices.push_back(out);
    return static_cast<uint16_t>(vertices.size() - 1);
}

// The corners get vertices of their own with one normal, so the face is flat-shaded and has hard
// edges. `outward` need not be unit length. The test can stay in local space because a turn about
// y and a positive scale do not change the winding.
void MeshBuilder::Quad(const V3 c[4], const V3& outward, int32_t tile, const float uv[4][2]) {
    const V3 n = Normalised(outward);
    uint16_t v[4];
    for (int k = 0; k < 4; ++k) v[k] = Add(c[k], n, tile, uv[k][0], uv[k][1]);
    // Front faces wind so that (b - a) x (c - a) points out of them.
    const bool keep = Dot(Cross(c[1] - c[0], c[2] - c[0]), outward) >= 0.0f;
    // Both orders split the quad along the diagonal from corner 0 to corner 2. If corners 2 and 3
    // coincide, the second triangle is empty and the quad is a plain triangle.
    if (keep) {
        indices.insert(indices.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
    } else {
        indices.insert(indices.end(), {v[0], v[2], v[1], v[0], v[3], v[2]});
    }
}

void MeshBuilder::Box(const V3& centre, const V3& h, int32_t sideTile, int32_t topTile, float repeat) {
    // Each side: its normal, its two in-face axes (across, up) and their half lengths.
    struct Side {
        V3 n, a, b;
        float ha, hb;
    };
    const Side sides[4] = {{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, h.x, h.y},
                           {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, h.x, h.y},
                           {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, h.z, h.y},
                           {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, h.z, h.y}};
    for (const Side& s : sides) {
        // The distance from the centre to a side is the half size along its normal: h.x for the
        // two x sides, h.z for the two z sides.
        const V3 mid = centre + s.n * (std::fabs(s.n.x) > 0 ? h.x : h.z);
        // A side 24 long with repeat 3 gets 8 pieces; one 1.1 high rounds to 0 and is raised to 1.
        // Pieces are stretched to fit, so the side is filled exactly.
        const int32_t na = repeat > 0.0f ? std::max(1, static_cast<int32_t>(std::round(2.0f * s.ha / repeat))) : 1;
        const int32_t nb = repeat > 0.0f ? std::max(1, static_cast<int32_t>(std::round(2.0f * s.hb / repeat))) : 1;
        for (int32_t i = 0; i < na; ++i) {
            for (int32_t j = 0; j < nb; ++j) {
                const float a0 = -s.ha + 2.0f * s.ha * static_cast<float>(i) / static_cast<float>(na);
                const float a1 = -s.ha + 2.0f * s.ha * static_cast<float>(i + 1) / static_cast<float>(na);
                const float b0 = -s.hb + 2.0f * s.hb * static_cast<float>(j) / static_cast<float>(nb);
                const float b1 = -s.hb + 2.0f * s.hb * static_cast<float>(j + 1) / static_cast<float>(nb);
                const V3 q[4] = {mid + s.a * a0 + s.b * b0, mid + s.a * a1 + s.b * b0, mid + s.a * a1 + s.b * b1,
                                 mid + s.a * a0 + s.b * b1};
                const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
                Quad(q, s.n, sideTile, uv);
            }
        }
    }
    // Top and bottom list their corners in the same order; Quad turns the winding of whichever
    // needs it. `repeat` does not apply here.
    for (int top = 0; top < 2; ++top) {
        const float y = top ? h.y : -h.y;
        const V3 q[4] = {centre + V3{-h.x, y, -h.z}, centre + V3{h.x, y, -h.z}, centre + V3{h.x, y, h.z},
                         centre + V3{-h.x, y, h.z}};
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        Quad(q, V3{0, top ? 1.0f : -1.0f, 0}, topTile, uv);
    }
}

void MeshBuilder::Frustum(const V3& base, float r0, float r1, float height, int32_t sides, int32_t tile, float vRepeat) {
    // Vertices go in pairs from here on: first + 2i is the bottom of edge i, first + 2i + 1 its
    // top.
    const uint16_t first = static_cast<uint16_t>(vertices.size());
    // Tilts the normal upwards as the sides lean in: radii 2.5 and 0 over height 4.2 give about
    // 0.6. A straight cylinder gives 0.
    const float slope = (r0 - r1) / std::max(height, 1e-3f);
    // One edge more than there are sides: the last lies on the first but has u = 1 instead of 0,
    // so the last side does not run the texture backwards.
    for (int32_t i = 0; i <= sides; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
        const float c = std::cos(a), s = std::sin(a);
        const V3 n = Normalised({c, slope, s});
        const float u = static_cast<float>(i) / static_cast<float>(sides);
        // The foot sits a little in the shade of the ground.
        Add(base + V3{c * r0, 0.0f, s * r0}, n, tile, u, vRepeat, 0.8f);
        Add(base + V3{c * r1, height, s * r1}, n, tile, u, 0.0f);
    }
    for (int32_t i = 0; i < sides; ++i) {
        const uint16_t a = static_cast<uint16_t>(first + 2 * i);
        // Outward winding: seen from outside, bottom(i), top(i), top(i+1).
        const V3 p0 = {vertices[a].x, vertices[a].y, vertices[a].z};
        const V3 p1 = {vertices[a + 1].x, vertices[a + 1].y, vertices[a + 1].z};
        const V3 p2 = {vertices[a + 3].x, vertices[a + 3].y, vertices[a + 3].z};
        const V3 centre = ToWorld(base + V3{0.0f, height * 0.5f, 0.0f});
        const V3 mid = (p0 + p1 + p2) * (1.0f / 3.0f);
        // On a cone the two top vertices coincide, this triangle has no area and the product is 0.
        // The order kept by >= already faces outwards; a strict > would turn cones inside out.
        const bool keep = Dot(Cross(p1 - p0, p2 - p0), mid - centre) >= 0.0f;
        if (keep) {
            indices.insert(indices.end(), {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3), a,
                                           static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 2)});
        } else {
            indices.insert(indices.end(), {a, static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 1), a,
                                           static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3)});
        }
    }
    // The cap needs new vertices because its normal points up, not outwards. A capped frustum of 6
    // sides thus adds 14 + 13 = 27 vertices.
    if (r1 > 0.0f) {
        const uint16_t centre = Add(base + V3{0.0f, height, 0.0f}, {0, 1, 0}, tile, 0.5f, 0.5f);
        for (int32_t i = 0; i < sides; ++i) {
            const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
            const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
            const uint16_t p = Add(base + V3{std::cos(a0) * r1, height, std::sin(a0) * r1}, {0, 1, 0}, tile,
                                   0.5f + 0.5f * std::cos(a0), 0.5f + 0.5f * std::sin(a0));
            const uint16_t q = Add(base + V3{std::cos(a1) * r1, height, std::sin(a1) * r1}, {0, 1, 0}, tile,
                                   0.5f + 0.5f * std::cos(a1), 0.5f + 0.5f * std::sin(a1));
            const V3 w0 = {vertices[centre].x, vertices[centre].y, vertices[centre].z};
            const V3 w1 = {vertices[p].x, vertices[p].y, vertices[p].z};
            const V3 w2 = {vertices[q].x, vertices[q].y, vertices[q].z};
            // Placement turns about y alone, so up stays up and the sign of y is enough.
            if (Cross(w1 - w0, w2 - w0).y >= 0.0f) indices.insert(indices.end(), {centre, p, q});
            else indices.insert(indices.end(), {centre, q, p});
        }
    }
}

void MeshBuilder::Lump(const V3& centre, const V3& radius, int32_t detail, float bumps, int32_t tile, uint32_t seed) {
    // The icosahedron.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<V3> p = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                         {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    // On the unit sphere a point doubles as its own direction, which the code below relies on for
    // shape and shading.
    for (V3& v : p) v = Normalised(v);
    std::vector<std::array<int32_t, 3>> faces = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                                 {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                                 {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                                 {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    // A pass splits each face into four: 20 faces become 80, then 320, and 12 vertices become 42,
    // then 162.
    for (int32_t d = 0; d < std::clamp(detail, 0, 2); ++d) {
        std::map<std::pair<int32_t, int32_t>, int32_t> middle;
        auto mid = [&](int32_t a, int32_t b) {
            // The smaller index comes first, so the two faces on an edge find the same midpoint
            // and share its vertex.
            const std::pair<int32_t, int32_t> key{std::min(a, b), std::max(a, b)};
            auto found = middle.find(key);
            if (found != middle.end()) return found->second;
            p.push_back(Normalised((p[static_cast<size_t>(a)] + p[static_cast<size_t>(b)]) * 0.5f));
            middle[key] = static_cast<int32_t>(p.size() - 1);
            return middle[key];
        };
        std::vector<std::array<int32_t, 3>> next;
        for (const auto& f : faces) {
            const int32_t a = mid(f[0], f[1]), b = mid(f[1], f[2]), c = mid(f[2], f[0]);
            next.push_back({f[0], a, c});
            next.push_back({f[1], b, a});
            next.push_back({f[2], c, b});
            next.push_back({a, b, c});
        }
        faces = std::move(next);
    }
    const uint16_t first = static_cast<uint16_t>(vertices.size());
    for (const V3& n : p) {
        // A Noise of 0.75 with bumps 0.2 gives k = 1.1, a vertex 10 percent further out; a Noise
        // of 0.5 leaves it on the smooth surface.
        const float k = 1.0f + bumps * (2.0f * Noise(n.x * 2.1f + 7.0f, n.z * 2.1f + n.y * 1.7f, seed) - 1.0f);
        const V3 at = centre + V3{n.x * radius.x * k, n.y * radius.y * k, n.z * radius.z * k};
        // Darker low down, where the lump meets what is under it.
        const float occlusion = 0.75f + 0.25f * Clamp01(n.y + 0.6f);
        const float u = 0.5f + 0.5f * std::atan2(n.z, n.x) / kPi, v = 0.5f - 0.5f * n.y;
        // Dividing by the radii gives the normal of the smooth ellipsoid; the bumps move the
        // vertices without changing their normals.
        Add(at, Normalised({n.x / radius.x, n.y / radius.y, n.z / radius.z}), tile, u, v, occlusion);
    }
    for (const auto& f : faces) {
        const uint16_t a = static_cast<uint16_t>(first + f[0]), b = static_cast<uint16_t>(first + f[1]),
                       c = static_cast<uint16_t>(first + f[2]);
        const V3 w0 = {vertices[a].x, vertices[a].y, vertices[a].z}, w1 = {vertices[b].x, vertices[b].y, vertices[b].z},
                 w2 = {vertices[c].x, vertices[c].y, vertices[c].z};
        // Points from the lump's centre to the face, the outward side for the winding test.
        const V3 out = (w0 + w1 + w2) * (1.0f / 3.0f) - ToWorld(centre);
        if (Dot(Cross(w1 - w0, w2 - w0), out) >= 0.0f) indices.insert(indices.end(), {a, b, c});
        else indices.insert(indices.end(), {a, c, b});
    }
}

// Four long sides round the line from a to b; the ends stay open.
void MeshBuilder::Beam(const V3& a, const V3& b, float thick, int32_t tile) {
    const V3 d = b - a;
    const V3 along = Normalised(d);
    // A nearly vertical beam is almost parallel to y, and the cross product would shrink towards
    // zero, so x is used instead.
    const V3 side = Normalised(std::fabs(along.y) > 0.9f ? Cross(along, V3{1, 0, 0}) : Cross(along, V3{0, 1, 0}));
    const V3 up = Cross(side, along);
    const float h = thick * 0.5f;
    // The corners go round the section in order, so corners k and k + 1 bound one side.
    const V3 offsets[4] = {side * h + up * h, side * (-h) + up * h, side * (-h) + up * (-h), side * h + up * (-h)};
    for (int k = 0; k < 4; ++k) {
        const V3& o0 = offsets[k];
        const V3& o1 = offsets[(k + 1) % 4];
        const V3 q[4] = {a + o0, b + o0, b + o1, a + o1};
        // The sum of two neighbouring corners cancels the direction they differ in: for the first
        // side it leaves up * 2h.
        const V3 n = Normalised(o0 + o1);
        // v runs along the beam, so one tile is stretched over its whole length.
        const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
        Quad(q, n, tile, uv);
    }
}

} // namespace landscape
