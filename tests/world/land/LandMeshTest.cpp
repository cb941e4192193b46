// The land-block collision mesh over hand-laid blocks: the strict plane crossing and the
// winding of its polygon test, the nearest polygon a segment meets, the triangles it
// hands the physics kit (one record a triangle, two a quad, their outer-edge flags, the
// 128 cap), the query stamps and their wrap, a block moved twice, and the damaged blocks
// it refuses.

#include "Headless.h"
#include "MeshBytes.h"
#include "world/PhysicsMaterials.h"
#include "world/land/LandMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace land_mesh_test {

namespace {

// A square of ground from (x0, z0) to (x1, z1) at height y, its corners in the order
// whose (V1 - V0) x (V2 - V0) points up; `outer` marks all four edges outer.
void AddQuad(MeshBytes& m, float x0, float z0, float x1, float z1, float y, uint16_t plane, bool outer,
             uint8_t material = 0) {
    const uint16_t a = m.Record(x0, y, z0, 0), b = m.Record(x0, y, z1, 0), c = m.Record(x1, y, z1, 0),
                   d = m.Record(x1, y, z0, 0);
    m.polygons.push_back({{MeshBytes::Ref(a, outer), MeshBytes::Ref(b, outer), MeshBytes::Ref(c, outer),
                           MeshBytes::Ref(d, outer)},
                          plane, material, y});
}

// One quad at height 2 over (0, 0)-(10, 10), in one leaf.
MeshBytes OneQuad(uint8_t material = 0) {
    MeshBytes m;
    AddQuad(m, 0, 0, 10, 10, 2.0f, 4, true, material);
    m.Record(0, 1, 0, 1); // record 4: the plane, facing up
    m.leaves = {0};
    m.Leaf(0, 1);
    return m;
}

LandMesh* Attach(LandMesh& mesh, const MeshBytes& m) {
    const std::vector<uint8_t> bytes = m.Build();
    const char* reason = nullptr;
    EXPECT_TRUE(mesh.Attach(bytes.data(), bytes.size(), &reason)) << (reason ? reason : "");
    return &mesh;
}

TEST(LandMesh, ASegmentMustCrossThePlaneStrictlyAndRunAgainstTheCornerOrder) {
    LandMesh mesh;
    Attach(mesh, OneQuad());
    Vec3 hit;
    struct Case {
        Vec3 a, b;
        bool hits;
        const char* what;
    } cases[] = {
        {{5, 5, 3}, {5, -5, 3}, true, "downwards through the quad"},
        {{5, -5, 3}, {5, 5, 3}, false, "upwards: with the corner-order normal"},
        {{5, 2, 3}, {5, -5, 3}, false, "starting on the plane"},
        {{5, 5, 3}, {5, 2, 3}, false, "ending on the plane"},
        {{5, 5, 3}, {5, 3, 3}, false, "all above the plane"},
        {{15, 5, 3}, {15, -5, 3}, false, "beside the quad"},
        {{4, 5, 4}, {4, -5, 4}, true, "on the diagonal: the first triangle"},
        {{8, 5, 1}, {8, -5, 1}, true, "through the second triangle"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mesh.TestPolygon(0, c.a, c.b, &hit), c.hits) << c.what;
        if (c.hits) {
            EXPECT_NEAR(hit.y, 2.0f, 1e-5f) << c.what;
            EXPECT_NEAR(hit.x, c.a.x, 1e-5f) << c.what;
        }
    }
    EXPECT_EQ(mesh.TestSegment(Vec3{5, 5, 3}, Vec3{5, -5, 3}, &hit), 0);
    EXPECT_EQ(mesh.TestSegment(Vec3{5, -5, 3}, Vec3{5, 5, 3}, &hit), -1);
}

TEST(LandMesh, TheNearestPolygonOfALeafIsTheOneMet) {
    MeshBytes m;
    AddQuad(m, 0, 0, 10, 10, 2.0f, 8, false);
    AddQuad(m, 0, 0, 10, 10, 5.0f, 8, false);
    m.Record(0, 1, 0, 1);
    m.leaves = {0, 1};
    m.Leaf(0, 2);
    LandMesh mesh;
    Attach(mesh, m);
    Vec3 hit;
    EXPECT_EQ(mesh.TestSegment(Vec3{3, 10, 3}, Vec3{3, -10, 3}, &hit), 1);
    EXPECT_NEAR(hit.y, 5.0f, 1e-5f);
    EXPECT_EQ(mesh.TestSegment(Vec3{3, 4, 3}, Vec3{3, -10, 3}, &hit), 0) << "from between the two";
}

TEST(LandMesh, AMaterialWithoutLineCollisionsIsMissedBySegmentsButReachesTheKit) {
    LandMaterial table[4];
    table[3].lineCollisions = 0;
    PhysicsMaterials::SetTable(table, 4);
    LandMesh mesh;
    Attach(mesh, OneQuad(3));
    Vec3 hit;
    EXPECT_EQ(mesh.TestSegment(Vec3{5, 5, 3}, Vec3{5, -5, 3}, &hit), -1);
    McdUserTriangle buffer[8];
    EXPECT_EQ(mesh.CollectTriangles(buffer, 0, 8, Vec3{4, 1, 4}, Vec3{6, 3, 6}, 0), 2);
    PhysicsMaterials::SetTable(nullptr, 0);
    EXPECT_EQ(mesh.TestSegment(Vec3{5, 5, 3}, Vec3{5, -5, 3}, &hit), 0) << "with no table every polygon counts";
}

TEST(LandMesh, APolygonInTwoLeavesGivesItsRecordsOnceWithItsOuterEdges) {
    // A quad whose west (V0-V1) and east (V2-V3) edges are outer, in both leaves of a
    // tree split at x = 5; and a triangle whose third edge is outer.
    MeshBytes m;
    const uint16_t a = m.Record(0, 0, 0, 0), b = m.Record(0, 0, 10, 0), c = m.Record(10, 0, 10, 0),
                   d = m.Record(10, 0, 0, 0), e = m.Record(20, 0, 0, 0);
    const uint16_t up = m.Record(0, 1, 0, 1);
    m.polygons.push_back({{MeshBytes::Ref(a, true), MeshBytes::Ref(b), MeshBytes::Ref(c, true), MeshBytes::Ref(d)}, up, 7, 0});
    m.polygons.push_back({{MeshBytes::Ref(d), MeshBytes::Ref(c), MeshBytes::Ref(e, true), 0xFFFF}, up, 9, 0});
    m.leaves = {0, 0, 1};
    m.Split(0, 1, 2, 5.0f);
    m.Leaf(0, 1);
    m.Leaf(1, 3);
    LandMesh mesh;
    Attach(mesh, m);
    McdUserTriangle buffer[8];
    ASSERT_EQ(mesh.CollectTriangles(buffer, 0, 8, Vec3{-1, -1, -1}, Vec3{30, 1, 30}, 0x20000), 3);
    // The quad's two triangles: (V0, V1, V2) with its first edge outer; (V0, V2, V3)
    // with its second edge (V2 to V3) outer; the diagonal never.
    int quadRecords = 0;
    for (int i = 0; i < 3; ++i) {
        const McdUserTriangle& t = buffer[i];
        if (t.element == 0x20000) {
            ++quadRecords;
            EXPECT_EQ(t.vertices[0], &mesh.GetRecord(a).x);
            if (t.vertices[1] == &mesh.GetRecord(b).x) {
                EXPECT_EQ(t.flags, 3u | 4u);
            } else {
                EXPECT_EQ(t.vertices[1], &mesh.GetRecord(c).x);
                EXPECT_EQ(t.flags, 3u | 8u);
            }
        } else {
            EXPECT_EQ(t.element, 0x20001);
            EXPECT_EQ(t.flags, 3u | 16u) << "the triangle's third edge, from V2 back to V0";
        }
        EXPECT_EQ(t.normal, &mesh.GetPlaneRecord(0).x);
    }
    EXPECT_EQ(quadRecords, 2);
    // Only the box's polygons: the quad's records alone near its west edge.
    EXPECT_EQ(mesh.CollectTriangles(buffer, 0, 8, Vec3{1, -1, 1}, Vec3{2, 1, 2}, 0), 2);
    EXPECT_EQ(mesh.CollectTriangles(buffer, 0, 8, Vec3{1, 5, 1}, Vec3{2, 6, 2}, 0), 0) << "above the mesh's box";
}

TEST(LandMesh, TheKitsBufferHoldsAHundredAndTwentyEightRecordsOverAllCalls) {
    // A hundred quads in one leaf: two hundred records wanted.
    MeshBytes m;
    for (int i = 0; i < 100; ++i) AddQuad(m, static_cast<float>(i), 0, static_cast<float>(i + 1), 1, 0, 400, false);
    m.Record(0, 1, 0, 1);
    for (uint16_t i = 0; i < 100; ++i) m.leaves.push_back(i);
    m.Leaf(0, 100);
    LandMesh mesh;
    Attach(mesh, m);
    std::vector<McdUserTriangle> buffer(128);
    EXPECT_EQ(mesh.CollectTriangles(buffer.data(), 0, 128, Vec3{0, -1, 0}, Vec3{100, 1, 1}, 0), 128);
    EXPECT_EQ(mesh.CollectTriangles(buffer.data(), 120, 128, Vec3{0, -1, 0}, Vec3{100, 1, 1}, 0), 128)
        << "the count a second block starts from";
    EXPECT_EQ(mesh.CollectTriangles(buffer.data(), 10, 128, Vec3{0, -1, 0}, Vec3{2, 1, 1}, 0), 16)
        << "three quads touch the box: six more";
}

TEST(LandMesh, TheQueryStampWrapsAfterTwoHundredAndFiftyFiveWalks) {
    LandMesh mesh;
    Attach(mesh, OneQuad());
    EXPECT_EQ(mesh.GetStamp(), 1);
    Vec3 hit;
    for (int i = 0; i < 254; ++i) mesh.TestSegment(Vec3{5, 5, 3}, Vec3{5, -5, 3}, &hit);
    EXPECT_EQ(mesh.GetStamp(), 255);
    EXPECT_EQ(mesh.GetPolygonStamp(0), 255);
    // The 255th walk wraps: every stamp is cleared and the walk uses stamp 1.
    EXPECT_EQ(mesh.TestSegment(Vec3{5, 5, 3}, Vec3{5, -5, 3}, &hit), 0);
    EXPECT_EQ(mesh.GetStamp(), 1);
    EXPECT_EQ(mesh.GetPolygonStamp(0), 1);
}

TEST(LandMesh, MovingTwiceMovesVerticesSplitsAndPlanesByTwiceTheOffset) {
    // A ramp polygon (plane normal not straight up), a tree split at x = 5.
    MeshBytes m;
    const float s = 1.0f / std::sqrt(2.0f);
    const uint16_t a = m.Record(0, 0, 0, 0), b = m.Record(0, 0, 10, 0), c = m.Record(10, 10, 10, 0),
                   d = m.Record(10, 10, 0, 0);
    const uint16_t plane = m.Record(-s, s, 0, 1);
    m.polygons.push_back({{MeshBytes::Ref(a), MeshBytes::Ref(b), MeshBytes::Ref(c), MeshBytes::Ref(d)}, plane, 0, 0});
    m.leaves = {0, 0};
    m.Split(0, 1, 2, 5.0f);
    m.Leaf(0, 1);
    m.Leaf(1, 2);
    LandMesh mesh;
    Attach(mesh, m);
    const Vec3 t{3, 1, -2};
    mesh.Translate(t);
    const Vec3 top = mesh.Translate(t);
    EXPECT_NEAR(top.x, 106.0f, 1e-4f);
    EXPECT_NEAR(top.z, 96.0f, 1e-4f);
    EXPECT_NEAR(mesh.GetRecord(c).x, 16.0f, 1e-5f);
    EXPECT_NEAR(mesh.GetRecord(c).y, 12.0f, 1e-5f);
    EXPECT_NEAR(mesh.GetRecord(c).z, 6.0f, 1e-5f);
    EXPECT_FLOAT_EQ(mesh.GetRecord(plane).x, -s) << "a plane record stays";
    EXPECT_NEAR(mesh.GetNode(0).split, 11.0f, 1e-5f);
    // d = n . V0 of the moved ramp: (-s)(6) + s(2) = -4s.
    EXPECT_NEAR(mesh.GetPolygonDistance(0), -4.0f * s, 1e-5f);
    Vec3 hit;
    EXPECT_EQ(mesh.TestSegment(Vec3{11, 20, 0}, Vec3{11, -20, 0}, &hit), 0);
    EXPECT_NEAR(hit.y, 7.0f, 1e-4f) << "x 11 is 5 along the moved ramp, which starts at height 2";
}

TEST(LandMesh, DamagedBlocksAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        void (*damage)(MeshBytes& m, std::vector<uint8_t>& bytes);
    } cases[] = {
        {"shorter than its header", [](MeshBytes&, std::vector<uint8_t>& b) { b.resize(40); }},
        {"tables run past its end", [](MeshBytes&, std::vector<uint8_t>& b) { b[10] = 50; }},
        {"a vertex outside the mesh", [](MeshBytes& m, std::vector<uint8_t>& b) {
             m.polygons[0].refs[1] = MeshBytes::Ref(40);
             b = m.Build();
         }},
        {"a plane outside the mesh", [](MeshBytes& m, std::vector<uint8_t>& b) {
             m.polygons[0].plane = 9;
             b = m.Build();
         }},
        {"a plane record that is no plane", [](MeshBytes& m, std::vector<uint8_t>& b) {
             m.polygons[0].plane = 2;
             b = m.Build();
         }},
        {"a plane used as a vertex", [](MeshBytes& m, std::vector<uint8_t>& b) {
             m.polygons[0].refs[3] = MeshBytes::Ref(4);
             b = m.Build();
         }},
        {"a leaf range past the list", [](MeshBytes& m, std::vector<uint8_t>& b) {
             m.nodes[0].second = 0u | (3u << 16);
             b = m.Build();
         }},
        {"a leaf naming no polygon", [](MeshBytes& m, std::vector<uint8_t>& b) {
             m.leaves[0] = 5;
             b = m.Build();
         }},
        {"a child outside the tree", [](MeshBytes& m, std::vector<uint8_t>& b) {
             m.nodes.clear();
             m.Split(0, 1, 7, 5.0f);
             m.Leaf(0, 1);
             b = m.Build();
         }},
        {"a tree that loops", [](MeshBytes& m, std::vector<uint8_t>& b) {
             m.nodes.clear();
             m.Split(0, 0, 1, 5.0f);
             m.Leaf(0, 1);
             b = m.Build();
         }},
        {"a coordinate that is no number", [](MeshBytes& m, std::vector<uint8_t>& b) {
             m.records[1] = std::nanf("");
             b = m.Build();
         }},
    };
    for (const Case& c : cases) {
        MeshBytes m = OneQuad();
        std::vector<uint8_t> bytes = m.Build();
        c.damage(m, bytes);
        LandMesh mesh;
        const char* reason = nullptr;
        EXPECT_FALSE(mesh.Attach(bytes.data(), bytes.size(), &reason)) << c.what;
        EXPECT_NE(reason, nullptr) << c.what;
        EXPECT_FALSE(mesh.IsAttached()) << c.what;
        Vec3 hit;
        EXPECT_EQ(mesh.TestSegment(Vec3{5, 5, 3}, Vec3{5, -5, 3}, &hit), -1) << c.what;
    }
}

TEST(LandMesh, ATreeFifteenLevelsDeepIsReadAndOneSixteenDeepIsNot) {
    // A chain of splits, each lower child the next split and each upper child the leaf.
    for (int depth : {15, 16}) {
        MeshBytes m = OneQuad();
        m.nodes.clear();
        const uint16_t leaf = static_cast<uint16_t>(depth);
        for (int i = 0; i < depth; ++i) m.Split(0, static_cast<uint16_t>(i + 1), leaf, 100.0f);
        m.Leaf(0, 1);
        const std::vector<uint8_t> bytes = m.Build();
        LandMesh mesh;
        const char* reason = nullptr;
        EXPECT_EQ(mesh.Attach(bytes.data(), bytes.size(), &reason), depth == 15) << depth;
        if (depth == 15) {
            Vec3 hit;
            EXPECT_EQ(mesh.TestSegment(Vec3{5, 5, 3}, Vec3{5, -5, 3}, &hit), 0) << "the walk reaches the deepest leaf";
        }
    }
}

} // namespace

} // namespace land_mesh_test
