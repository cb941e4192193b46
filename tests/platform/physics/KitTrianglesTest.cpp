// The kit's triangle geometries: a triangle list whose generator hands each pair the
// triangles near the other model (the ground a body lands on, the element its contacts
// report, who is asked and when), the fixed triangle mesh, and the segment query.

#include "Headless.h"
#include "KitFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kit_triangles_test {

namespace {

// A 20 x 20 square at height 2 (from -10 to 10 on x and z), as two triangles facing up,
// each with its element number 7 and 9; the outer edges are flagged, the diagonal not.
struct Ground {
    float corners[4][4] = {{-10, 2, -10, 0}, {-10, 2, 10, 0}, {10, 2, 10, 0}, {10, 2, -10, 0}};
    float up[4] = {0, 1, 0, 1};
};
Ground g_Ground;

struct Asked {
    int calls = 0;
    McdModel* first = nullptr;
    McdModel* second = nullptr;
    int32_t capacity = 0;
    float radius = 0.0f;
};
Asked g_Asked;

int32_t TwoTriangles(McdModelPair* pair, McdUserTriangle* triangles, const float* /*position*/, float radius,
                     int32_t capacity) {
    ++g_Asked.calls;
    g_Asked.first = pair->model1;
    g_Asked.second = pair->model2;
    g_Asked.capacity = capacity;
    g_Asked.radius = radius;
    float(*c)[4] = g_Ground.corners;
    triangles[0] = McdUserTriangle{{c[0], c[1], c[2]}, g_Ground.up, 7, &g_Ground,
                                   kMcdTriangleBase | kMcdTriangleOuterEdge1 | kMcdTriangleOuterEdge2};
    triangles[1] = McdUserTriangle{{c[0], c[2], c[3]}, g_Ground.up, 9, &g_Ground,
                                   kMcdTriangleBase | kMcdTriangleOuterEdge2 | kMcdTriangleOuterEdge3};
    // Asking for more than the room counts as the room.
    return 2;
}

// The kit's world with frozen models of the triangle geometries.
struct KitTriangles : KitFixture {
    void SetUp() override {
        KitFixture::SetUp();
        g_Asked = Asked{};
    }
    // The model of `geometry`, frozen in the space (sort key 0, material 0).
    McdModel* Static(McdGeometry* geometry) {
        McdModel* m = McdModelCreate(Keep(geometry));
        McdModelSetRelativeTransformPtrs(m, kIdentity, nullptr, nullptr);
        McdSpaceInsertModel(space, m);
        McdModelUpdate(m);
        McdSpaceFreezeModel(m);
        models.push_back(m);
        return m;
    }
    McdModel* List() {
        const float low[3] = {-100, -100, -100}, high[3] = {100, 100, 100};
        McdGeometry* list = McdTriangleListCreate(framework, low, high, 128);
        McdTriangleListSetGenerator(list, TwoTriangles);
        return Static(list);
    }
    MdtBody* Box(float size, float x, float y, float z, McdModel** model = nullptr, int16_t key = 5) {
        return Body(McdBoxCreate(framework, size, size, size), x, y, z, key, model);
    }
};

TEST_F(KitTriangles, ABoxDroppedOnTheGeneratedGroundRestsOnItAndItsContactsNameTheTriangles) {
    McdModel* land = List();
    McdModel* crate = nullptr;
    // Corners of a 1-unit box on either side of the diagonal.
    MdtBody* b = Box(1.0f, 0.0f, 4.0f, 0.0f, &crate);
    Step(180);
    EXPECT_NEAR(Y(b), 2.5f, 0.02f) << "its height plus half its size";
    EXPECT_FALSE(MdtBodyIsEnabled(b)) << "at rest";
    EXPECT_EQ(g_Asked.first, land) << "the list's model (material 0) comes first";
    EXPECT_EQ(g_Asked.second, crate);
    EXPECT_EQ(g_Asked.capacity, 128);
    EXPECT_NEAR(g_Asked.radius, 0.5f * std::sqrt(3.0f), 1e-4f) << "the box's bounding sphere";
    ASSERT_GT(g_Seen.calls, 0);
    for (int32_t e : g_Seen.elements1) EXPECT_TRUE(e == 7 || e == 9) << e;
}

TEST_F(KitTriangles, OnlyModelsThatCanMoveAndMeetTheBoundsAreAsked) {
    const float low[3] = {-5, -5, -5}, high[3] = {5, 5, 5};
    McdGeometry* list = McdTriangleListCreate(framework, low, high, 64);
    McdTriangleListSetGenerator(list, TwoTriangles);
    Static(list);
    MdtBody* far = Box(1.0f, 50.0f, 4.0f, 0.0f);
    Step(1);
    EXPECT_EQ(g_Asked.calls, 0) << "beyond the list's bounds";
    const float back[3] = {0.0f, 4.0f, 0.0f};
    MdtBodySetPosition(far, back);
    Step(1);
    EXPECT_EQ(g_Asked.calls, 1);
    EXPECT_EQ(g_Asked.capacity, 64);
    MdtBodyDisable(far);
    Step(5);
    EXPECT_EQ(g_Asked.calls, 1) << "a disabled body and the frozen list cannot move";
}

TEST_F(KitTriangles, AFixedMeshHoldsABoxAndItsContactsNameTheTriangleNumber) {
    const float v[] = {-10, 0, -10, -10, 0, 10, 10, 0, 10, 10, 0, -10};
    const int32_t i[] = {0, 1, 2, 0, 2, 3};
    Static(McdTriangleMeshCreate(framework, v, 4, i, 2));
    const int32_t bad[] = {0, 1, 7};
    EXPECT_EQ(McdTriangleMeshCreate(framework, v, 4, bad, 1), nullptr) << "an index past the vertices";
    MdtBody* b = Box(2.0f, 3.0f, 3.0f, -1.0f);
    Step(180);
    EXPECT_NEAR(Y(b), 1.0f, 0.02f);
    ASSERT_GT(g_Seen.calls, 0);
    for (int32_t e : g_Seen.elements1) EXPECT_TRUE(e == 0 || e == 1) << e;
}

TEST_F(KitTriangles, ASegmentMeetsTheNearestModelsFirstAndOnlyTheTypesItTests) {
    MdtWorldSetGravity(world, 0, 0, 0);
    McdModel *nearBox = nullptr, *farBox = nullptr, *farthest = nullptr;
    Box(1.0f, 0.0f, 0.0f, 10.0f, &farBox, 6);
    Box(2.0f, 0.0f, 0.0f, 5.0f, &nearBox, 7);
    Box(1.0f, 0.0f, 0.0f, 20.0f, &farthest, 8);
    List(); // a triangle list has no segment test
    const float from[3] = {0, 0, 0}, to[3] = {0, 0, 30};
    McdLineSegIntersect hits[2];
    ASSERT_EQ(McdSpaceGetLineSegIntersections(space, from, to, hits, 2), 2) << "two at most";
    EXPECT_EQ(hits[0].model, nearBox);
    EXPECT_NEAR(hits[0].position[2], 4.0f, 1e-4f) << "the near face of the 2-unit box";
    EXPECT_NEAR(hits[0].distance, 4.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(hits[0].normal[2]), 1.0f, 1e-4f);
    EXPECT_EQ(hits[1].model, farBox);
    McdLineSegIntersect all[4];
    EXPECT_EQ(McdSpaceGetLineSegIntersections(space, from, to, all, 4), 3);
    EXPECT_EQ(all[2].model, farthest);
    const float shortEnd[3] = {0, 0, 3.9f};
    EXPECT_EQ(McdSpaceGetLineSegIntersections(space, from, shortEnd, all, 4), 0) << "the segment ends before";
    EXPECT_EQ(McdSpaceGetLineSegIntersections(space, from, from, all, 4), 0) << "no length";
}

} // namespace

} // namespace kit_triangles_test
