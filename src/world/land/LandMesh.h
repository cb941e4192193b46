#pragma once
// LandMesh: the ground and collision geometry of one land block, read from the
// collision-mesh block of the block's physics file "phybin" (little-endian; offsets from
// the block's start):
//   0 not read (6 bytes), 6 record count R u16, 8 polygon count P u16, 10 tree node
//   count N u16, 12 not read, 16 box minimum 3 x f32, 28 kept, 32 box maximum 3 x f32,
//   44 kept, 48 R records of 16 bytes {x, y, z, w}, then P polygons of 16 bytes, then N
//   tree nodes of 8 bytes, then the leaf list (u16 polygon numbers) to the block's end.
//   A record is a vertex (its w free: used as a moved marker) or a plane (a unit normal,
//   w 0.5 or more).
//   Polygon: 0 four u16 vertex references (record x 2 + 1 when the edge from this
//   corner to the next is an outer edge; the fourth 0xFFFF for a triangle), 8 u16 plane
//   record, 10 u8 physics material, 11 u8 query stamp (run time), 12 f32 plane distance
//   d (p is above the plane when n . p - d > 0). A quad is the triangles (V0, V1, V2)
//   and (V0, V2, V3); its diagonal is never an outer edge.
//   Tree node: u32 control (bits 30-31: 0 leaf, 1 x, 2 y, 3 z split; an inner node's
//   lower child in bits 0-15 and upper child in bits 16-29), then the split value f32,
//   or for a leaf two u16: first and end (exclusive) positions in the leaf list. Node 0
//   is the root.
//
// The block is read whole when the mesh is attached and checked: every table inside it,
// every vertex and plane reference and every leaf range inside its table, every number
// finite, planes never used as vertices, and every node that the root reaches no deeper
// than 15 levels (so that a walk never has more than 16 nodes pending). A damaged block
// is refused. The mesh keeps its own copy, which Translate moves.
//
// Queries: the crossing of a segment and one polygon, the polygon a segment meets first
// (a tree walk), the triangles of the polygons in a box for the physics kit, and the
// crossing depth for the program's own rigid-body world. Each walk takes a new query
// stamp so that a polygon in several leaves is looked at once. Game thread only.

#include "platform/physics/Kit.h"
#include "world/rigidbody/LandTriangleSource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class LandMesh : public LandTriangleSource {
public:
    GV_OBJECT_CLASS(LandMesh, LandTriangleSource)

    static constexpr int32_t HEADER_SIZE = 48;
    static constexpr int32_t MAX_PENDING = 16;
    static constexpr int32_t MAX_DEPTH = MAX_PENDING - 1;
    static constexpr uint16_t NO_VERTEX = 0xFFFF;

    struct Record {
        float x, y, z, w;
    };
    struct Polygon {
        uint16_t vertices[4];
        uint16_t plane;
        uint8_t material;
        uint8_t stamp;
        float d;
    };
    struct Node {
        uint32_t control;
        float split;    // an inner node's
        uint16_t first; // a leaf's range in the leaf list
        uint16_t end;
    };

    LandMesh() = default;
    // Reads and checks the collision-mesh block of `size` bytes; false with the reason
    // (the mesh then holds nothing) when it is damaged. Then the stamps are reset.
    bool Attach(const uint8_t* block, size_t size, const char** reason);
    // Every polygon's stamp 0 and the mesh's 1.
    void ResetStamps();
    void Reset() override { ResetStamps(); }
    // Moves the mesh by t (vertices, plane distances, splits and box); its moved
    // maximum corner.
    Vec3 Translate(const Vec3& t);

    // Whether the segment a-b crosses the polygon (strictly through its plane, against
    // the corner-order normal of one of its triangles); the point into *hit (may be null).
    // A polygon of a material with line collision off is never crossed.
    bool TestPolygon(int32_t polygon, const Vec3& a, const Vec3& b, Vec3* hit);
    // The polygon the segment meets first from a, or -1; its point into *hit.
    int32_t TestSegment(const Vec3& a, const Vec3& b, Vec3* hit);
    // Appends the kit triangles of the polygons whose box meets the query box after the
    // `count` already in the buffer (room for `capacity`): one for a triangle, two for a
    // quad; element = `elementBase` + the polygon's number. The new count.
    int32_t CollectTriangles(McdUserTriangle* buffer, int32_t count, int32_t capacity, const Vec3& boxMin,
                             const Vec3& boxMax, int32_t elementBase);

    bool IsAttached() const { return m_Attached; }
    const Record& GetPlaneRecord(int32_t polygon) const;
    uint8_t GetMaterial(int32_t polygon) const;
    uint8_t GetStamp() const { return m_Stamp; }
    uint8_t GetPolygonStamp(int32_t polygon) const;
    const Record& GetRecord(int32_t index) const { return m_Records[static_cast<size_t>(index)]; }
    int32_t GetRecordCount() const { return static_cast<int32_t>(m_Records.size()); }

    // ---- What the rigid-body world reads ------------------------------------------------
    void GetBounds(Vec3* min, Vec3* max) const override;
    int32_t GetNodeCount() const override { return static_cast<int32_t>(m_Nodes.size()); }
    LandTreeNode GetNode(int32_t index) const override;
    int32_t GetLeafListSize() const override { return static_cast<int32_t>(m_Leaves.size()); }
    int32_t GetLeafPolygon(int32_t position) const override;
    int32_t GetPolygonCount() const override { return static_cast<int32_t>(m_Polygons.size()); }
    int32_t GetPolygonCorners(int32_t polygon, Vec3 corners[4]) const override;
    Vec3 GetPolygonNormal(int32_t polygon) const override;
    float GetPolygonDistance(int32_t polygon) const override;
    bool HasLineCollision(int32_t polygon) const override;

private:
    void Clear();
    // A new query stamp (resetting them all when it wraps).
    void NextStamp();
    // Whether the polygon is new to this walk (and stamps it).
    bool Visit(int32_t polygon);
    static bool IsLeaf(const Node& node) { return (node.control >> 30) == 0; }
    static int32_t Axis(const Node& node) { return static_cast<int32_t>(node.control >> 30) - 1; }
    static uint16_t Lower(const Node& node) { return static_cast<uint16_t>(node.control & 0xFFFFu); }
    static uint16_t Upper(const Node& node) { return static_cast<uint16_t>((node.control >> 16) & 0x3FFFu); }
    const float* Corner(const Polygon& p, int k) const { return &m_Records[p.vertices[k] >> 1].x; }

    bool m_Attached = false;
    uint8_t m_Stamp = 1;
    Vec3 m_BoxMin{0.0f, 0.0f, 0.0f};
    Vec3 m_BoxMax{0.0f, 0.0f, 0.0f};
    std::vector<Record> m_Records;
    std::vector<Polygon> m_Polygons;
    std::vector<Node> m_Nodes;
    std::vector<uint16_t> m_Leaves;
    uint16_t m_Stack[MAX_PENDING] = {};
};
