#pragma once
// The ground of one land block as the level writer builds it: heights and materials
// from the level's relief and the block's ramps, kerbs and patches, the squares of its grid
// as polygons (a quad where its corners lie in one plane, else two triangles), which of
// their edges are outer, the solids standing on it (their sides and tops as quads, every
// edge outer), the plane records they share and a kd-tree over them. The physics file's
// collision mesh and the drawn ground are both made from it.

#include "LevelWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace levelwriter {

constexpr float kCellSize = 64.0f;

// The ground's height and material at a point of the level (0 and material 0 where no
// block lies).
float GroundHeight(const Level& level, float x, float z);

class BlockGround {
public:
    struct Polygon {
        uint16_t vertices[4]; // record x 2 + outer-edge bit; the fourth 0xFFFF for a triangle
        uint16_t plane;       // a plane record (after the vertex records)
        uint8_t material;
        float d;
        float min[3], max[3];
    };
    struct Node {
        uint32_t control;
        float split;
        uint16_t first, end;
    };

    // False (with the reason) when the block is not in the level or its mesh outgrows
    // its 16-bit counts.
    bool Build(const Level& level, int16_t number, std::string* error);

    const Block* block = nullptr;
    int32_t columns = 0, rows = 0; // squares
    float origin[2] = {0, 0};      // the block's corner (x, z)
    std::vector<float> vertices;   // x, y, z a grid vertex, row by row (z), x within a row
    std::vector<float> planes;     // x, y, z a unit normal
    std::vector<Polygon> polygons;
    std::vector<Node> nodes;
    std::vector<uint16_t> leaves;
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};

    int32_t VertexCount() const { return static_cast<int32_t>(vertices.size() / 3); }
    // The grid's vertices (the solids' follow them).
    int32_t GridVertexCount() const { return (columns + 1) * (rows + 1); }
    // The collision-mesh block's bytes.
    std::vector<uint8_t> MeshBytes() const;

private:
    int32_t BuildNode(std::vector<uint16_t> polygons, int32_t depth, std::string* error);
};

} // namespace levelwriter
