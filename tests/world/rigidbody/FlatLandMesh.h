#pragma once
// A flat land mesh for the rigid-body world's tests and benchmarks.

#include "world/rigidbody/LandTriangleSource.h"

#include <cstddef>
#include <vector>

// A flat square of ground at height `y` from (x0, z0) to (x1, z1), in quads of `cell`
// units whose corner order faces up, under a kd-tree that halves the square on x and
// z in turn until a leaf holds at most `leafCells` x `leafCells` quads. Quads on a
// split belong to both sides.
class FlatLandMesh : public LandTriangleSource {
public:
    FlatLandMesh(float x0, float z0, float x1, float z1, float y, float cell = 1.0f, int leafCells = 2)
        : m_X0(x0), m_Z0(z0), m_Y(y), m_Cell(cell) {
        m_Columns = static_cast<int>((x1 - x0) / cell + 0.5f);
        m_Rows = static_cast<int>((z1 - z0) / cell + 0.5f);
        Build(0, m_Columns, 0, m_Rows, 0, leafCells);
    }

    void GetBounds(Vec3* min, Vec3* max) const override {
        *min = Vec3{m_X0, m_Y, m_Z0};
        *max = Vec3{m_X0 + m_Columns * m_Cell, m_Y, m_Z0 + m_Rows * m_Cell};
    }
    int32_t GetNodeCount() const override { return static_cast<int32_t>(m_Nodes.size()); }
    LandTreeNode GetNode(int32_t index) const override { return m_Nodes[static_cast<size_t>(index)]; }
    int32_t GetLeafListSize() const override { return static_cast<int32_t>(m_Leaves.size()); }
    int32_t GetLeafPolygon(int32_t position) const override { return m_Leaves[static_cast<size_t>(position)]; }
    int32_t GetPolygonCount() const override { return m_Columns * m_Rows; }
    int32_t GetPolygonCorners(int32_t polygon, Vec3 corners[4]) const override {
        if (polygon < 0 || polygon >= GetPolygonCount()) {
            return 0;
        }
        const float x = m_X0 + (polygon % m_Columns) * m_Cell;
        const float z = m_Z0 + (polygon / m_Columns) * m_Cell;
        corners[0] = Vec3{x, m_Y, z};
        corners[1] = Vec3{x, m_Y, z + m_Cell};
        corners[2] = Vec3{x + m_Cell, m_Y, z + m_Cell};
        corners[3] = Vec3{x + m_Cell, m_Y, z};
        return 4;
    }
    Vec3 GetPolygonNormal(int32_t) const override { return Vec3{0.0f, 1.0f, 0.0f}; }
    float GetPolygonDistance(int32_t) const override { return m_Y; }

    int testedPolygons = 0;
    bool TestPolygonDepth(int32_t polygon, const Vec3& a, const Vec3& b, Vec3* hit, float* depth) override {
        ++testedPolygons;
        return LandTriangleSource::TestPolygonDepth(polygon, a, b, hit, depth);
    }

private:
    // Builds the node of cells [c0, c1) x [r0, r1); returns its index.
    int32_t Build(int c0, int c1, int r0, int r1, int depth, int leafCells) {
        const int32_t index = static_cast<int32_t>(m_Nodes.size());
        m_Nodes.emplace_back();
        const bool splitX = depth % 2 == 0;
        const int span = splitX ? c1 - c0 : r1 - r0;
        if ((c1 - c0) <= leafCells && (r1 - r0) <= leafCells) {
            LandTreeNode leaf;
            leaf.first = static_cast<uint16_t>(m_Leaves.size());
            for (int r = r0; r < r1; ++r) {
                for (int c = c0; c < c1; ++c) {
                    m_Leaves.push_back(r * m_Columns + c);
                }
            }
            leaf.end = static_cast<uint16_t>(m_Leaves.size());
            m_Nodes[static_cast<size_t>(index)] = leaf;
            return index;
        }
        if (span < 2) {
            return BuildSplit(index, c0, c1, r0, r1, depth + 1, leafCells, !splitX);
        }
        return BuildSplit(index, c0, c1, r0, r1, depth, leafCells, splitX);
    }
    int32_t BuildSplit(int32_t index, int c0, int c1, int r0, int r1, int depth, int leafCells, bool splitX) {
        LandTreeNode node;
        node.kind = splitX ? 1 : 3;
        const int mid = splitX ? (c0 + c1) / 2 : (r0 + r1) / 2;
        node.split = splitX ? m_X0 + mid * m_Cell : m_Z0 + mid * m_Cell;
        node.lower = static_cast<uint16_t>(splitX ? Build(c0, mid, r0, r1, depth + 1, leafCells)
                                                  : Build(c0, c1, r0, mid, depth + 1, leafCells));
        node.upper = static_cast<uint16_t>(splitX ? Build(mid, c1, r0, r1, depth + 1, leafCells)
                                                  : Build(c0, c1, mid, r1, depth + 1, leafCells));
        m_Nodes[static_cast<size_t>(index)] = node;
        return index;
    }

    float m_X0, m_Z0, m_Y, m_Cell;
    int m_Columns = 0, m_Rows = 0;
    std::vector<LandTreeNode> m_Nodes;
    std::vector<int32_t> m_Leaves;
};
