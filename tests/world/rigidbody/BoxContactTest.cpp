// The box-against-box contact geometry: the swept separating-axis search, the support
// features, the clipping of faces, and the contacts they make.

#include "world/rigidbody/OrientedBox.h"

#include <gtest/gtest.h>

#include <cmath>

namespace box_contact_test {

namespace {

// A box of half extents `half` at `centre`, turned by `degrees` about the y axis.
OrientedBox Box(const Vec3& centre, const Vec3& half, float degrees = 0.0f) {
    OrientedBox box;
    box.half = half;
    const float a = degrees * 3.14159265f / 180.0f;
    Matrix4 m = Matrix4::Identity();
    m.m[0] = std::cos(a);
    m.m[2] = -std::sin(a);
    m.m[8] = std::sin(a);
    m.m[10] = std::cos(a);
    m.m[12] = centre.x;
    m.m[13] = centre.y;
    m.m[14] = centre.z;
    box.SetWorld(m);
    return box;
}

// A cube of half extent 1 at `centre`, turned by `degrees` about x (0) or z (2).
OrientedBox Turned(const Vec3& centre, int axis, float degrees) {
    OrientedBox box;
    box.half = Vec3{1, 1, 1};
    const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);
    Matrix4 m = Matrix4::Identity();
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    m.m[i * 4 + i] = c;
    m.m[i * 4 + j] = s;
    m.m[j * 4 + i] = -s;
    m.m[j * 4 + j] = c;
    m.m[12] = centre.x;
    m.m[13] = centre.y;
    m.m[14] = centre.z;
    box.SetWorld(m);
    return box;
}

void ExpectVec(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(BoxContactTest, RestingOverlapGivesTheShortestTranslation) {
    OrientedBox a = Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    const OrientedBox b = Box(Vec3{0.5f, 1.9f, 0}, Vec3{1, 1, 1});
    box_contact::SweptResult swept;
    ASSERT_TRUE(box_contact::SweptSeparatingAxes(a, b, Vec3{0, 0, 0}, &swept));
    EXPECT_EQ(swept.t, 0.0f);
    ExpectVec(swept.direction, Vec3{0, 0.1f, 0});

    BoxContactPoints points;
    ASSERT_TRUE(BoxBoxContact(a, b, Vec3{}, Vec3{}, &points));
    ExpectVec(a.contactNormal, Vec3{0, -1, 0});
    EXPECT_NEAR(a.contactDepth, 0.1f, 1e-5f);
    // B's lower face clipped to A's upper face: x from -0.5 to 1, z from -1 to 1.
    EXPECT_EQ(points.count, 4);
    ExpectVec(a.contactPoint, Vec3{0.25f, 0.9f, 0});
    for (int i = 0; i < points.count; ++i) {
        EXPECT_NEAR(points.depth[i], 0.1f, 1e-5f);
    }
}

TEST(BoxContactTest, FaceOnEqualBoxesGiveFourPointsAroundTheFaceCentre) {
    OrientedBox a = Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    const OrientedBox b = Box(Vec3{0, 1.95f, 0}, Vec3{1, 1, 1});
    BoxContactPoints points;
    ASSERT_TRUE(BoxBoxContact(a, b, Vec3{}, Vec3{}, &points));
    ASSERT_EQ(points.count, 4);
    ExpectVec(a.contactPoint, Vec3{0, 0.95f, 0});
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(std::fabs(points.point[i].x), 1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(points.point[i].z), 1.0f, 1e-5f);
    }
}

TEST(BoxContactTest, AnApproachIsFoundAtTheTimeOfFirstTouch) {
    // B's lower face 1.0 above A's upper face, closing at 0.5 a step: t = 2.
    OrientedBox a = Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    const OrientedBox b = Box(Vec3{0, 3, 0}, Vec3{1, 1, 1});
    box_contact::SweptResult swept;
    ASSERT_TRUE(box_contact::SweptSeparatingAxes(a, b, Vec3{0, -0.5f, 0}, &swept));
    EXPECT_NEAR(swept.t, 2.0f, 1e-5f);
    ExpectVec(swept.direction.Normalised(), Vec3{0, 1, 0});
    BoxContactPoints points;
    ASSERT_TRUE(BoxBoxContact(a, b, Vec3{}, Vec3{0, -0.5f, 0}, &points));
    EXPECT_EQ(a.contactDepth, 0.0f);
    ExpectVec(a.contactNormal, Vec3{0, -1, 0});
    EXPECT_EQ(points.count, 4);
    ExpectVec(a.contactPoint, Vec3{0, 1, 0}); // the faces where they meet
    // A moving up instead of B: the same touch, A's face moved by two steps.
    ASSERT_TRUE(BoxBoxContact(a, b, Vec3{0, 0.5f, 0}, Vec3{}, &points));
    ExpectVec(a.contactPoint, Vec3{0, 2, 0});
}

TEST(BoxContactTest, TouchesMoreThanTenStepsAwayAreNotReported) {
    OrientedBox a = Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    struct Case {
        float gap;
        bool found;
    } cases[] = {{5.0f, true}, {5.5f, false}};
    for (const Case& c : cases) {
        const OrientedBox b = Box(Vec3{0, 2 + c.gap, 0}, Vec3{1, 1, 1});
        EXPECT_EQ(BoxBoxContact(a, b, Vec3{}, Vec3{0, -0.5f, 0}), c.found) << c.gap;
    }
}

TEST(BoxContactTest, AnApproachFromEitherSideIsFoundAndPartingBoxesAreNot) {
    OrientedBox a = Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    const OrientedBox below = Box(Vec3{0, -3, 0}, Vec3{1, 1, 1});
    ASSERT_TRUE(BoxBoxContact(a, below, Vec3{}, Vec3{0, 0.5f, 0}));
    ExpectVec(a.contactNormal, Vec3{0, 1, 0});
    EXPECT_EQ(a.contactDepth, 0.0f);
    ExpectVec(a.contactPoint, Vec3{0, -1, 0});
    EXPECT_FALSE(BoxBoxContact(a, below, Vec3{}, Vec3{0, -0.5f, 0}));
    EXPECT_FALSE(BoxBoxContact(a, below, Vec3{0, 0.5f, 0}, Vec3{0, 0.5f, 0}));
    // Overlapping boxes are found whichever side B is on.
    const OrientedBox into = Box(Vec3{0, -1.9f, 0}, Vec3{1, 1, 1});
    ASSERT_TRUE(BoxBoxContact(a, into, Vec3{}, Vec3{}));
    ExpectVec(a.contactNormal, Vec3{0, 1, 0});
    EXPECT_NEAR(a.contactDepth, 0.1f, 1e-5f);
}

TEST(BoxContactTest, BoxesApartWithoutMotionDoNotTouch) {
    // A gap that no motion closes separates the boxes on that axis.
    OrientedBox a = Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    const OrientedBox b = Box(Vec3{2.5f, 0.5f, 0}, Vec3{1, 1, 1});
    EXPECT_FALSE(BoxBoxContact(a, b, Vec3{}, Vec3{}));
    EXPECT_FALSE(BoxBoxContact(a, b, Vec3{0, 0.3f, 0}, Vec3{0, 0.3f, 0}));
}

TEST(BoxContactTest, SupportFeaturesAreTheFaceEdgeOrVertexFarthestAgainstTheDirection) {
    const OrientedBox box = Box(Vec3{0, 0, 0}, Vec3{1, 2, 3});
    Vec3 p[4];
    ASSERT_EQ(box_contact::SupportFeature(box, Vec3{0, 1, 0}, p), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i].y, -2.0f);
    }
    ASSERT_EQ(box_contact::SupportFeature(box, Vec3{0, -1, 0}, p), 4);
    EXPECT_EQ(p[0].y, 2.0f);
    const float r = std::sqrt(0.5f);
    ASSERT_EQ(box_contact::SupportFeature(box, Vec3{r, r, 0}, p), 2);
    ExpectVec(p[0], Vec3{-1, -2, -3});
    ExpectVec(p[1], Vec3{-1, -2, 3});
    const float s = std::sqrt(1.0f / 3.0f);
    ASSERT_EQ(box_contact::SupportFeature(box, Vec3{s, -s, s}, p), 1);
    ExpectVec(p[0], Vec3{-1, 2, -3});
}

TEST(BoxContactTest, ATurnedFaceIsClippedToEightPoints) {
    OrientedBox a = Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    const OrientedBox top = Box(Vec3{0, 1.8f, 0}, Vec3{1, 1, 1}, 45.0f);
    BoxContactPoints points;
    ASSERT_TRUE(BoxBoxContact(a, top, Vec3{}, Vec3{}, &points));
    EXPECT_EQ(points.count, 8);
    ExpectVec(a.contactPoint, Vec3{0, 0.8f, 0});
    ExpectVec(a.contactNormal, Vec3{0, -1, 0});
    EXPECT_NEAR(a.contactDepth, 0.2f, 1e-5f);
}

TEST(BoxContactTest, EdgesMeetFacesAndEachOther) {
    const float r2 = std::sqrt(2.0f);
    // A box on its edge (turned about z) pressed 0.1 into a flat one below it.
    OrientedBox edge = Turned(Vec3{0, 1 + r2 - 0.1f, 0}, 2, 45.0f);
    OrientedBox flat = Box(Vec3{0, 0, 0}, Vec3{1, 1, 1});
    BoxContactPoints points;
    // The edge's box first: its edge is clipped to the face and moved onto the face's plane.
    ASSERT_TRUE(BoxBoxContact(edge, flat, Vec3{}, Vec3{}, &points));
    EXPECT_EQ(points.count, 2);
    ExpectVec(edge.contactPoint, Vec3{0, 1, 0});
    ExpectVec(edge.contactNormal, Vec3{0, 1, 0});
    EXPECT_NEAR(edge.contactDepth, 0.1f, 1e-5f);
    // The face's box first: the edge is clipped and kept where it is.
    ASSERT_TRUE(BoxBoxContact(flat, edge, Vec3{}, Vec3{}, &points));
    EXPECT_EQ(points.count, 2);
    ExpectVec(flat.contactPoint, Vec3{0, 0.9f, 0});
    ExpectVec(flat.contactNormal, Vec3{0, -1, 0});
    // Two crossed edges: the point of the first box's edge nearest the other's.
    OrientedBox lower = Turned(Vec3{0, 0, 0}, 2, 45.0f);
    const OrientedBox upper = Turned(Vec3{0, 2 * r2 - 0.1f, 0}, 0, 45.0f);
    ASSERT_TRUE(BoxBoxContact(lower, upper, Vec3{}, Vec3{}, &points));
    EXPECT_EQ(points.count, 1);
    ExpectVec(lower.contactPoint, Vec3{0, r2, 0}, 1e-4f);
    ExpectVec(lower.contactNormal, Vec3{0, -1, 0}, 1e-4f);
    EXPECT_NEAR(lower.contactDepth, 0.1f, 1e-4f);
}

} // namespace

} // namespace box_contact_test
