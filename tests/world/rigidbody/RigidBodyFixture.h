#pragma once
// Test fixtures of the rigid-body world: a flat land mesh of square quads with a
// kd-tree over them, a land of up to six such meshes, and a world with bodies that go
// before it.

#include "world/rigidbody/CollisionBody.h"
#include "world/rigidbody/LandTriangleSource.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/RigidBody.h"

#include <gtest/gtest.h>

#include <memory>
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

// The arrays of a cube hull of half extent h centred on its body: faces -x, +x, -y, +y,
// -z, +z with outward planes, and its twelve edges.
struct CubeHull {
    Vec3 vertices[8];
    HullPlane planes[6];
    HullEdge edges[12];
    uint8_t faceVertices[24];
    HullFace faces[6];

    explicit CubeHull(float h) {
        for (int i = 0; i < 8; ++i) {
            vertices[i] = Vec3{(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h};
        }
        static const uint8_t kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                             {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        static const Vec3 kNormals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
        for (int f = 0; f < 6; ++f) {
            planes[f] = HullPlane{kNormals[f], h};
            for (int k = 0; k < 4; ++k) {
                faceVertices[f * 4 + k] = kFaces[f][k];
            }
            faces[f] = HullFace{4, faceVertices + f * 4};
        }
        int n = 0;
        for (uint8_t a = 0; a < 8; ++a) {
            for (uint8_t bit = 1; bit < 8; bit <<= 1) {
                if (!(a & bit)) {
                    edges[n++] = HullEdge{a, static_cast<uint8_t>(a | bit)};
                }
            }
        }
    }
    HullShape Shape() const {
        HullShape shape;
        shape.vertexCount = 8;
        shape.vertices = vertices;
        shape.planeCount = 6;
        shape.planes = planes;
        shape.edgeCount = 12;
        shape.edges = edges;
        shape.faceCount = 6;
        shape.faces = faces;
        return shape;
    }
};

// The land's six slots, each empty or holding a mesh.
class TestLand : public LandMeshSource {
public:
    LandTriangleSource* slots[SLOTS] = {};
    LandTriangleSource* GetActiveMesh(int slot) override { return slot >= 0 && slot < SLOTS ? slots[slot] : nullptr; }
};

// A world (on the heap: it is large) and the bodies made on it, which go first.
class RigidWorldTest : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 60.0f;

    std::unique_ptr<Physics> world = std::make_unique<Physics>();

    ~RigidWorldTest() override {
        shapes.clear();
        bodies.clear();
    }

    // A body of the given mass at `position`, its inertia a solid box of `size`.
    RigidBody* MakeBody(const Vec3& position, float mass = 1.0f, const Vec3& size = Vec3{1, 1, 1},
                        uint32_t flags = RB_DEFAULT_FLAGS) {
        RigidBodyData data;
        data.flags = flags;
        data.mass = mass;
        data.inertia = Vec3{mass / 12.0f * (size.y * size.y + size.z * size.z),
                            mass / 12.0f * (size.x * size.x + size.z * size.z),
                            mass / 12.0f * (size.x * size.x + size.y * size.y)};
        bodies.push_back(std::make_unique<RigidBody>(world.get(), data));
        RigidBody* body = bodies.back().get();
        Matrix4 start = Matrix4::Identity();
        start.m[12] = position.x;
        start.m[13] = position.y;
        start.m[14] = position.z;
        body->SetStartMatrix(start);
        body->Reset();
        return body;
    }
    // A box of `size` on the body (group 0 unless given), on the endpoint list.
    BoxCollisionBody* MakeBox(RigidBody* owner, const Vec3& size, uint8_t group = 0) {
        return Attach(new BoxCollisionBody(size, world.get(), nullptr), owner, group);
    }
    // A cube hull of half extent `h` on the body.
    HullCollisionBody* MakeHull(RigidBody* owner, const CubeHull& cube, float h, uint8_t group = 0) {
        HullCollisionBody* hull = new HullCollisionBody(Vec3{2 * h, 2 * h, 2 * h}, world.get(), nullptr);
        EXPECT_TRUE(hull->SetHull(cube.Shape()));
        return Attach(hull, owner, group);
    }
    // Puts the shape first on the owner's chain and on the endpoint list.
    template <class Shape>
    Shape* Attach(Shape* shape, RigidBody* owner, uint8_t group) {
        shapes.emplace_back(shape);
        shape->GetDesc()->group = group;
        shape->SetOwner(owner);
        shape->GetDesc()->next = owner->GetFirstCollisionBody();
        owner->SetFirstCollisionBody(shape);
        world->InsertSweep(shape);
        return shape;
    }
    void Steps(int count) {
        for (int i = 0; i < count; ++i) {
            world->Update(kStep);
        }
    }

    std::vector<std::unique_ptr<CollisionBody>> shapes;
    std::vector<std::unique_ptr<RigidBody>> bodies;
};
