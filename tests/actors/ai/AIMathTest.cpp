// The fast arcsine and arccosine, the clamp and the ground-plane geometry.

#include "actors/ai/AIMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ai_math_test {

TEST(AIMath, FastArcFunctionsMatchThePolynomialAtItsEdges) {
    struct Case {
        float x;
        float acos;
        float asin;
    };
    // At 0 the polynomial's constant shows: acos(0) = 1.5707288, asin(0) = pi/2 - that.
    // Inputs beyond +-1 are clamped.
    const Case cases[] = {
        {0.0f, 1.5707288f, 1.5707964f - 1.5707288f},
        {1.0f, 0.0f, 1.5707964f},
        {2.0f, 0.0f, 1.5707964f},
        {-3.0f, 3.14159265f, -1.5707964f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(fastAcos(c.x), c.acos) << c.x;
        EXPECT_NEAR(fastAsin(c.x), c.asin, 1e-7f) << c.x;
    }
    // Everywhere within the polynomial's stated error of the true functions.
    for (float x = -1.0f; x <= 1.0f; x += 0.01f) {
        EXPECT_NEAR(fastAcos(x), std::acos(x), 7e-5f) << x;
        EXPECT_NEAR(fastAsin(x), std::asin(x), 7e-5f) << x;
    }
}

TEST(AIMath, ClampTakesLowThenHigh) {
    EXPECT_EQ(ClampFloat(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(ClampFloat(-5.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(ClampFloat(0.25f, 0.0f, 1.0f), 0.25f);
    // An empty range gives its high end.
    EXPECT_EQ(ClampFloat(0.5f, 2.0f, 1.0f), 1.0f);
}

TEST(AIMath, LinesCrossingAtAShallowAngleCountAsParallel) {
    Vec3 point;
    float t1 = 0.0f, t2 = 0.0f;
    // x axis and z axis through (3, 0, 4): crossing at (3, 0, 0).
    ASSERT_TRUE(intersectLines(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{3, 0, 4}, Vec3{0, 0, 1}, &point, &t1, &t2));
    EXPECT_FLOAT_EQ(point.x, 3.0f);
    EXPECT_FLOAT_EQ(point.z, 0.0f);
    EXPECT_FLOAT_EQ(t1, 3.0f);
    EXPECT_FLOAT_EQ(t2, -4.0f);
    // cross = d2.x d1.z - d1.x d2.z: 0.0099 is below the 0.01 limit, 0.011 is not.
    EXPECT_FALSE(intersectLines(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{1, 0, -0.0099f}));
    EXPECT_TRUE(intersectLines(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{1, 0, -0.011f}));
    EXPECT_FALSE(intersectLines(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{2, 0, 0}));
}

TEST(AIMath, RayAndCircle) {
    const AICircle unit{Vec3{0, 0, 0}, 1.0f};
    float t1 = 0.0f, t2 = 0.0f, t = 0.0f;
    EXPECT_EQ(intersectRayCircle(unit, Vec3{-3, 0, 0}, Vec3{1, 0, 0}, &t1, &t2), 2);
    EXPECT_FLOAT_EQ(t1, 2.0f);
    EXPECT_FLOAT_EQ(t2, 4.0f);
    EXPECT_EQ(intersectRayCircle(unit, Vec3{-3, 0, 1}, Vec3{1, 0, 0}, &t1), 1) << "a touching line";
    EXPECT_FLOAT_EQ(t1, 3.0f);
    EXPECT_EQ(intersectRayCircle(unit, Vec3{-3, 0, 2}, Vec3{1, 0, 0}), 0);
    // From inside, the crossing ahead; from beyond, nothing; y plays no part.
    ASSERT_TRUE(firstRayCircleHit(unit, Vec3{0, 5, 0}, Vec3{1, 0, 0}, &t));
    EXPECT_FLOAT_EQ(t, 1.0f);
    EXPECT_FALSE(firstRayCircleHit(unit, Vec3{3, 0, 0}, Vec3{1, 0, 0}, &t));
    ASSERT_TRUE(firstRayCircleHit(unit, Vec3{-3, 0, 0}, Vec3{1, 0, 0}, &t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    // A touching line answers its parameter even behind the origin.
    ASSERT_TRUE(firstRayCircleHit(unit, Vec3{3, 0, 1}, Vec3{1, 0, 0}, &t));
    EXPECT_FLOAT_EQ(t, -3.0f);
}

TEST(AIMath, TheTangentCircleLiesOnTheSideTheRadiusSignPicks) {
    // Heading along +z at the origin: n = (1, 0, 0), centre = p - r n.
    const AICircle right = circleFromTangent(5.0f, Vec3{0, 0, 0}, Vec3{0, 0, 2});
    EXPECT_FLOAT_EQ(right.centre.x, -5.0f);
    EXPECT_FLOAT_EQ(right.radius, 5.0f);
    const AICircle left = circleFromTangent(-5.0f, Vec3{0, 0, 0}, Vec3{0, 0, 2});
    EXPECT_FLOAT_EQ(left.centre.x, 5.0f);
    EXPECT_FLOAT_EQ(left.radius, 5.0f);
}

} // namespace ai_math_test
