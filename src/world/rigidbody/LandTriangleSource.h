#pragma once
// What the rigid-body world asks of the ground. The land body stands for the ground of
// every loaded land block; it reads each block's collision mesh through this interface
// (the land-block mesh implements it): the mesh's box, its kd-tree over the polygons,
// the polygons' corners and planes, and the segment-against-polygon depth test.
//
// LandMeshSource is the land's side: the meshes of its loaded-block slots.

#include "core/Object.h"

#include <cstdint>

// One node of a mesh's kd-tree, decoded.
struct LandTreeNode {
    static constexpr uint8_t LEAF = 0; // kinds 1, 2, 3 split on x, y, z
    uint8_t kind = LEAF;
    uint16_t lower = 0;  // inner node: the child below the split
    uint16_t upper = 0;  // inner node: the child at or above the split
    float split = 0.0f;
    uint16_t first = 0;  // leaf: first and end (exclusive) positions in the leaf list
    uint16_t end = 0;
};

class LandTriangleSource : public Object {
public:
    GV_OBJECT_CLASS(LandTriangleSource, Object)

    virtual void GetBounds(Vec3* min, Vec3* max) const = 0;
    virtual int32_t GetNodeCount() const = 0;
    // Node 0 is the root.
    virtual LandTreeNode GetNode(int32_t index) const = 0;
    virtual int32_t GetLeafListSize() const = 0;
    // The polygon at a position of the leaf list.
    virtual int32_t GetLeafPolygon(int32_t position) const = 0;
    virtual int32_t GetPolygonCount() const = 0;
    // The polygon's corners in order (3 or 4); 0 for a number outside the mesh.
    virtual int32_t GetPolygonCorners(int32_t polygon, Vec3 corners[4]) const = 0;
    // The unit normal of its plane record and its stored plane distance (a point p is
    // above the plane when n . p - d > 0).
    virtual Vec3 GetPolygonNormal(int32_t polygon) const = 0;
    virtual float GetPolygonDistance(int32_t polygon) const = 0;
    // False when the polygon's material has line collision switched off.
    virtual bool HasLineCollision(int32_t /*polygon*/) const { return true; }

    // Where and how deep the segment a-b pierces the polygon: it must cross the plane
    // strictly; the segment is run from its end above the plane to the one below, and
    // the polygon's triangles, (V0, V1, V2) then (V0, V2, V3), are tested in turn (only
    // a segment running against a triangle's corner-order normal can hit it). On a hit,
    // *hit is the crossing point and *depth minus the plane distance of the end below.
    virtual bool TestPolygonDepth(int32_t polygon, const Vec3& a, const Vec3& b, Vec3* hit, float* depth);
};

class LandMeshSource {
public:
    // The loaded-block slots of the land.
    static constexpr int SLOTS = 6;

    virtual ~LandMeshSource() = default;
    // The mesh of slot 0 to 5 when that block exists, is enabled and loaded and has its
    // mesh attached; else null.
    virtual LandTriangleSource* GetActiveMesh(int slot) = 0;
};
