#pragma once
// Building the scenery's meshes: shapes placed, turned and scaled into one vertex list of the
// 24-byte layout (position, colour, texture coordinates), their faces shaded for the baked
// sun, their texture coordinates inside one tile of the scenery picture.

#include "Painter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace landscape {

struct V3 {
    float x = 0, y = 0, z = 0;
};
inline V3 operator+(const V3& a, const V3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(const V3& a, const V3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(const V3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
V3 Cross(const V3& a, const V3& b);
float Dot(const V3& a, const V3& b);
V3 Normalised(const V3& a);

struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// The scenery picture: 8 x 8 tiles of 64 pixels with a 2-pixel gutter; tile t is at column
// t % 8, row t / 8. The name boards take four tiles side by side.
constexpr int32_t kAtlasSize = 512;
constexpr int32_t kTileSize = 64;
constexpr int32_t kTileGutter = 2;
constexpr int32_t kTilesAcross = 8;

// Where the texture coordinates (u, v) inside tile `tile` (0..1 each, v down) fall in the
// picture; `span` tiles wide.
void TileUv(int32_t tile, float u, float v, float* outU, float* outV, int32_t span = 1);

class MeshBuilder {
public:
    explicit MeshBuilder(const float sun[3]);

    // The placement of the shapes that follow: their local origin at (x, y, z), turned about
    // y by `turn` degrees (local +z towards (sin, 0, cos)) and scaled.
    void Place(float x, float y, float z, float turn, float scale);
    void SetTint(const Rgb& tint) { m_Tint = tint; }
    void SetTileSpan(int32_t span) { m_Span = span; }

    // A quad of four local corners in order round its edge; its face looks along `outward`
    // (local). uv: the four corners' tile coordinates.
    void Quad(const V3 corners[4], const V3& outward, int32_t tile, const float uv[4][2]);
    // A box centred at `centre` with half sizes `half`, its sides in `sideTile` (each side's
    // texture spread over it, or repeated every `repeat` units in pieces when above 0) and
    // its top and bottom in `topTile`.
    void Box(const V3& centre, const V3& half, int32_t sideTile, int32_t topTile, float repeat = 0.0f);
    // A frustum round the y axis from `base` up `height`, radius r0 at the bottom and r1 at
    // the top (0: a cone), smooth-shaded, its texture round it once; a top cap when r1 > 0.
    void Frustum(const V3& base, float r0, float r1, float height, int32_t sides, int32_t tile, float vRepeat = 1.0f);
    // A rounded lump: an icosahedron subdivided `detail` times (0-2), its vertices pushed
    // out by seeded noise of `bumps` (share of the radius), smooth-shaded.
    void Lump(const V3& centre, const V3& radius, int32_t detail, float bumps, int32_t tile, uint32_t seed);
    // A beam of square section from a to b, `thick` wide.
    void Beam(const V3& a, const V3& b, float thick, int32_t tile);

    size_t VertexCount() const { return vertices.size(); }
    // Room for a shape of up to n more vertices in the 16-bit indices.
    bool HasRoom(size_t n) const { return vertices.size() + n < 65000; }

    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    // The box of the vertices (world).
    float min[3] = {1e30f, 1e30f, 1e30f}, max[3] = {-1e30f, -1e30f, -1e30f};

private:
    V3 ToWorld(const V3& local) const;
    V3 TurnNormal(const V3& local) const;
    uint32_t Shade(const V3& worldNormal, float occlusion = 1.0f) const;
    uint16_t Add(const V3& local, const V3& normal, int32_t tile, float u, float v, float occlusion = 1.0f);

    V3 m_Sun;
    V3 m_Origin;
    float m_Cos = 1.0f, m_Sin = 0.0f, m_Scale = 1.0f;
    Rgb m_Tint = {1.0f, 1.0f, 1.0f};
    int32_t m_Span = 1;
};

} // namespace landscape
