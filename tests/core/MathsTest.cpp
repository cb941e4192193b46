/*
 * Checks matrix, angle and distance routines against hand-worked values, algebraic identities and
 * pseudo-random input. Matrices are 16 floats in row order with the translation in the last row,
 * and vectors multiply from the left, so the left factor of a product acts first. The 3 x 3
 * routines work on three rows of four floats. MatrixMultiplyFPU is both a subject and the tool
 * that checks the inverses, so an error in it would show up in several tests. The generators have
 * fixed seeds, and the test that switches g_MatrixMultiply puts it back.
 */
#include "core/Maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace maths_test {

namespace {

// The generator is taken by reference and moves on by 16 numbers, so successive calls give
// different matrices.
Matrix4 RandomMatrix(std::mt19937& rng) {
    std::uniform_real_distribution<float> dist(-10.0f, 10.0f);
    Matrix4 m;
    for (float& v : m.m) {
        v = dist(rng);
    }
    return m;
}

// A rotation about z by `a`, then about x by `b`, with a translation.
Matrix4 Placement(float a, float b, Vec3 t) {
    Matrix4 rz = Matrix4::Identity();
    rz.at(0, 0) = std::cos(a);
    rz.at(0, 1) = std::sin(a);
    rz.at(1, 0) = -std::sin(a);
    rz.at(1, 1) = std::cos(a);
    Matrix4 rx = Matrix4::Identity();
    rx.at(1, 1) = std::cos(b);
    rx.at(1, 2) = std::sin(b);
    rx.at(2, 1) = -std::sin(b);
    rx.at(2, 2) = std::cos(b);
    Matrix4 out;
    MatrixMultiplyFPU(rz.m, rx.m, out.m);
    out.at(3, 0) = t.x;
    out.at(3, 1) = t.y;
    out.at(3, 2) = t.z;
    return out;
}

// A tolerance of 0 demands equal values, and a NaN in either matrix fails at any tolerance.
void ExpectNear(const Matrix4& a, const Matrix4& b, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
    }
}

} // namespace

TEST(MatrixMultiply, BothFormsComputeTheRowVectorProductAndAgree) {
    // out[r][c] = sum a[r][k] b[k][c]: a translation applied after a scale keeps its
    // offset unscaled.
    Matrix4 scale = Matrix4::Identity();
    scale.at(0, 0) = 2;
    scale.at(1, 1) = 3;
    scale.at(2, 2) = 4;
    Matrix4 move = Matrix4::Identity();
    move.at(3, 0) = 5;
    move.at(3, 1) = 6;
    move.at(3, 2) = 7;
    Matrix4 fpu, sse;
    // Row 3 of the scale is (0, 0, 0, 1), so the product's last row is the move's own (5, 6, 7).
    // With the factors swapped it would be (10, 18, 28).
    MatrixMultiplyFPU(scale.m, move.m, fpu.m);
    MatrixMultiplySSE(scale.m, move.m, sse.m);
    for (const Matrix4* m : {&fpu, &sse}) {
        EXPECT_EQ(m->at(0, 0), 2);
        EXPECT_EQ(m->at(2, 2), 4);
        EXPECT_EQ(m->at(3, 0), 5);
        EXPECT_EQ(m->at(3, 2), 7);
    }

    std::mt19937 rng(1234);
    for (int i = 0; i < 200; ++i) {
        Matrix4 a = RandomMatrix(rng), b = RandomMatrix(rng);
        MatrixMultiplyFPU(a.m, b.m, fpu.m);
        MatrixMultiplySSE(a.m, b.m, sse.m);
        for (int k = 0; k < 16; ++k) {
            // EXPECT_FLOAT_EQ accepts a difference of up to 4 units in the last place, so the two
            // forms may round differently.
            EXPECT_FLOAT_EQ(fpu.m[k], sse.m[k]);
        }
    }
    // The identity on the left gives b; b need not be aligned.
    alignas(16) float unaligned[17];
    Matrix4 b = RandomMatrix(rng);
    std::copy(b.m, b.m + 16, unaligned + 1);
    MatrixMultiplySSE(Matrix4::Identity().m, unaligned + 1, sse.m);
    // Multiplying by 1 and adding zeros does not round, so zero tolerance is fair here.
    ExpectNear(sse, b, 0.0f);
}

TEST(MatrixMultiply, SelectionSwitchesTheFunctionPointer) {
    EXPECT_EQ(g_MatrixMultiply, &MatrixMultiplyFPU);
    UseSSEMatrixMultiply();
    EXPECT_EQ(g_MatrixMultiply, &MatrixMultiplySSE);
    // Switching back also restores the state the first check expects, so the test can be repeated
    // in one process.
    UseFPUMatrixMultiply();
    EXPECT_EQ(g_MatrixMultiply, &MatrixMultiplyFPU);
}

TEST(Matrix4, InverseDeterminantAndMinor) {
    Matrix4 m = Placement(0.7f, -0.3f, Vec3{3, -2, 5});
    // Doubling one element means the transpose is no longer the inverse of the 3 x 3 part, so a
    // transposing shortcut would fail the product check.
    m.at(0, 0) *= 2.0f; // not orthonormal
    Matrix4 inverse = m;
    Matrix4Invert(inverse.m);
    Matrix4 product;
    MatrixMultiplyFPU(m.m, inverse.m, product.m);
    ExpectNear(product, Matrix4::Identity(), 1e-5f);

    Matrix4 diag = Matrix4::Identity();
    diag.at(0, 0) = 2;
    diag.at(1, 1) = -3;
    diag.at(2, 2) = 0.5f;
    diag.at(3, 1) = 9; // translation does not change the determinant
    // The diagonal alone decides the result: 2 * -3 * 0.5 * 1 = -3.
    EXPECT_FLOAT_EQ(Matrix4Determinant(diag.m), -3.0f);

    // Two equal rows: determinant 0, the inverse is the identity.
    Matrix4 singular = m;
    for (int c = 0; c < 4; ++c) {
        singular.at(2, c) = singular.at(1, c);
    }
    EXPECT_EQ(Matrix4Determinant(singular.m), 0.0f);
    Matrix4Invert(singular.m);
    ExpectNear(singular, Matrix4::Identity(), 0.0f);

    Matrix4 counting;
    for (int i = 0; i < 16; ++i) {
        counting.m[i] = static_cast<float>(i);
    }
    float minor[12];
    // Each element holds its own index, so the output names its source. Without row 1 and column
    // 2, rows 0, 2 and 3 leave (0, 1, 3), (8, 9, 11) and (12, 13, 15), each padded with a 0 that
    // the routine must write, as minor starts uninitialised.
    Matrix4Minor(minor, counting.m, 1, 2);
    const float expected[12] = {0, 1, 3, 0, 8, 9, 11, 0, 12, 13, 15, 0};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(minor[i], expected[i]) << i;
    }
}

TEST(Matrix3, InvertDeterminantAndOrthonormalise) {
    Matrix4 m = Placement(1.1f, 0.4f, Vec3{0, 0, 0});
    m.at(1, 1) *= 3.0f;
    m.at(0, 3) = 42.0f; // the fourth float of a row is not part of the 3 x 3
    float rows[12];
    std::copy(m.m, m.m + 12, rows);
    float det = Matrix3Determinant(rows);
    Matrix3Invert(rows);
    // The determinant of an inverse is the reciprocal of the original one, which checks both
    // routines against each other. The 42 in the fourth float must neither enter the result nor be
    // overwritten.
    EXPECT_NEAR(Matrix3Determinant(rows), 1.0f / det, 1e-5f);
    EXPECT_EQ(rows[3], 42.0f);
    Matrix4 inv = Matrix4::Identity();
    std::copy(rows, rows + 12, inv.m);
    // The 4 x 4 product does read the fourth column, so the 42 has to be cleared in both factors
    // before they are multiplied.
    inv.at(0, 3) = 0;
    m.at(0, 3) = 0;
    Matrix4 product;
    MatrixMultiplyFPU(m.m, inv.m, product.m);
    ExpectNear(product, Matrix4::Identity(), 1e-5f);

    // The second row is twice the first, so the determinant is 0 without any two rows being equal;
    // the identity is expected here as well.
    float zero[12] = {1, 2, 3, 0, 2, 4, 6, 0, 1, 1, 1, 0};
    Matrix3Invert(zero);
    EXPECT_EQ(zero[0], 1.0f);
    EXPECT_EQ(zero[1], 0.0f);
    EXPECT_EQ(zero[5], 1.0f);
    EXPECT_EQ(zero[10], 1.0f);

    // A skewed, scaled frame becomes orthonormal with column 0's direction kept.
    float frame[12] = {3, 0.2f, 0, 7, 0, 2, 0.3f, 7, 0, 0, 5, 7};
    Matrix3Orthonormalise(frame);
    // Stepping by four floats picks out columns: (3, 0, 0), (0.2, 2, 0) and (0, 0.3, 5) before the
    // call. Column 0 already points along x, so it must come out as (1, 0, 0), while the 7s lie
    // outside the frame.
    Vec3 c0{frame[0], frame[4], frame[8]}, c1{frame[1], frame[5], frame[9]}, c2{frame[2], frame[6], frame[10]};
    EXPECT_NEAR(c0.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(c1.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(c2.Length(), 1.0f, 1e-6f);
    EXPECT_NEAR(c0.Dot(c1), 0.0f, 1e-6f);
    EXPECT_NEAR(c0.Dot(c2), 0.0f, 1e-6f);
    EXPECT_NEAR(c1.Dot(c2), 0.0f, 1e-6f);
    EXPECT_NEAR(c0.x, 1.0f, 1e-6f);
    EXPECT_EQ(frame[3], 7.0f);
}

TEST(Matrix4, EveryPairOfEqualRowsInvertsToTheIdentity) {
    // Random matrices, made singular by copying one row over another: rounding rarely
    // leaves their determinant at exactly 0, yet each must invert to the identity.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    int checked = 0;
    for (int trial = 0; trial < 500; ++trial) {
        Matrix4 m;
        for (float& f : m.m) {
            f = value(random);
        }
        // The matrix itself inverts properly.
        Matrix4 inverse = m;
        Matrix4Invert(inverse.m);
        Matrix4 product;
        MatrixMultiplyFPU(m.m, inverse.m, product.m);
        // Near a zero determinant the inverse has huge elements and rounding errors grow with
        // them, so the product is compared only where the determinant is large enough for a fixed
        // tolerance.
        if (std::fabs(Matrix4Determinant(m.m)) > 1.0f) { // well away from singular
            ExpectNear(product, Matrix4::Identity(), 2e-3f);
        }
        // Four rows give 6 pairs with a < b; over 500 trials that makes the 3000 counted at the
        // end.
        for (int a = 0; a < 4; ++a) {
            for (int b = a + 1; b < 4; ++b) {
                Matrix4 singular = m;
                for (int c = 0; c < 4; ++c) {
                    singular.at(b, c) = singular.at(a, c);
                }
                Matrix4Invert(singular.m);
                ExpectNear(singular, Matrix4::Identity(), 0.0f);
                ++checked;
            }
        }
        // The 3 x 3 part with two equal rows, likewise.
        float rows[12];
        std::copy(m.m, m.m + 12, rows);
        // Copies row 0 over row 2. Only three floats move, since the fourth of each row is not
        // part of the matrix.
        std::copy(rows, rows + 3, rows + 8);
        Matrix3Invert(rows);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(rows[r * 4 + c], r == c ? 1.0f : 0.0f);
            }
        }
    }
    EXPECT_EQ(checked, 3000);
}

TEST(Matrix4, EulerAnglesIncludingThePoles) {
    // Rotations made from known angles (x roll a, y pitch b, z yaw g) as the textbook
    // product Rz(g) Ry(b) Rx(a); the angles must come back.
    const float known[][3] = {{0.3f, -0.4f, 1.2f}, {-2.0f, 0.7f, -2.5f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.5f, -0.2f},
                              {3.0f, -1.2f, 0.1f}};
    for (const auto& k : known) {
        const double a = k[0], b = k[1], g = k[2];
        const double rx[3][3] = {{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}};
        const double ry[3][3] = {{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}};
        const double rz[3][3] = {{std::cos(g), -std::sin(g), 0}, {std::sin(g), std::cos(g), 0}, {0, 0, 1}};
        // Both products are summed in place, so they must start at zero. Working in double keeps
        // the rounding before the float conversion well below the tolerance.
        double zy[3][3] = {}, r[3][3] = {};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                for (int n = 0; n < 3; ++n) {
                    zy[i][j] += rz[i][n] * ry[n][j];
                }
            }
        }
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                for (int n = 0; n < 3; ++n) {
                    r[i][j] += zy[i][n] * rx[n][j];
                }
            }
        }
        Matrix4 m = Matrix4::Identity();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                m.at(i, j) = static_cast<float>(r[i][j]);
            }
        }
        float angles[3];
        EXPECT_TRUE(MatrixToEulerAngles(m.m, angles));
        EXPECT_NEAR(angles[0], k[0], 1e-5f) << k[0] << " " << k[1] << " " << k[2];
        EXPECT_NEAR(angles[1], k[1], 1e-5f) << k[0] << " " << k[1] << " " << k[2];
        EXPECT_NEAR(angles[2], k[2], 1e-5f) << k[0] << " " << k[1] << " " << k[2];
    }
    float angles[3];

    Matrix4 pole{};
    // In the product above, element (2, 0) is -sin(b), so 1 means a pitch of -pi/2 and -1 means
    // pi/2. There cos(b) is 0 and roll and yaw turn about the same axis, so they can't be told
    // apart: the call returns false and roll is reported as 0.
    pole.at(2, 0) = 1.0f;
    pole.at(0, 1) = 0.5f;
    pole.at(0, 2) = -0.5f;
    EXPECT_FALSE(MatrixToEulerAngles(pole.m, angles));
    EXPECT_EQ(angles[0], 0.0f);
    EXPECT_FLOAT_EQ(angles[1], -std::numbers::pi_v<float> / 2);
    EXPECT_FLOAT_EQ(angles[2], std::atan2(-0.5f, 0.5f));
    pole.at(2, 0) = -1.0f;
    EXPECT_FALSE(MatrixToEulerAngles(pole.m, angles));
    EXPECT_FLOAT_EQ(angles[1], std::numbers::pi_v<float> / 2);
    EXPECT_FLOAT_EQ(angles[2], -std::atan2(0.5f, -0.5f));
}

TEST(Geometry, RayAndSegmentDistances) {
    // The direction has length 2 and t counts in directions, not in units of length: a point
    // beside x = 1 gives t = 0.5. The segment ends at t = 1, which is x = 2.
    Ray ray{Vec3{0, 0, 0}, Vec3{2, 0, 0}};
    struct Case {
        Vec3 point;
        float lineDistance, lineT, segmentDistance, segmentT;
    } cases[] = {
        {{1, 3, 0}, 3, 0.5f, 3, 0.5f},                   // beside the segment
        {{-1, 0, 4}, 4, -0.5f, std::sqrt(17.0f), 0.0f}, // behind the origin
        {{5, 4, 0}, 4, 2.5f, 5, 1.0f},                   // beyond the end
    };
    for (const Case& c : cases) {
        // No case yields -9, so the value shows whether the call wrote t.
        float t = -9;
        EXPECT_FLOAT_EQ(ray.DistanceToPoint(c.point, &t), c.lineDistance);
        EXPECT_FLOAT_EQ(t, c.lineT);
        EXPECT_FLOAT_EQ(ray.DistanceSquaredToPoint(c.point), c.lineDistance * c.lineDistance);
        EXPECT_FLOAT_EQ(ray.SegmentDistanceToPoint(c.point, &t), c.segmentDistance);
        EXPECT_FLOAT_EQ(t, c.segmentT);
        EXPECT_FLOAT_EQ(ray.SegmentDistanceSquaredToPoint(c.point), c.segmentDistance * c.segmentDistance);
    }
    // A ray without direction measures to its origin instead of dividing by zero.
    Ray point{Vec3{1, 1, 1}, Vec3{0, 0, 0}};
    float t = -9;
    EXPECT_FLOAT_EQ(point.DistanceToPoint(Vec3{1, 1, 4}, &t), 3.0f);
    EXPECT_EQ(t, 0.0f);
    EXPECT_FLOAT_EQ(point.SegmentDistanceToPoint(Vec3{1, 5, 1}), 4.0f);
}

TEST(Geometry, ClosestPointOnSegment) {
    Vec3 out;
    Vec3 a{0, 0, 0}, b{0, 4, 0};
    // The return value is the position along the segment, here 1 / 4, and the point itself goes to
    // out. Positions before a or past b are clamped to the ends, and a segment of zero length
    // gives 0 and its single point.
    EXPECT_FLOAT_EQ(ClosestPointOnSegment(&out, a, b, Vec3{3, 1, 0}), 0.25f);
    EXPECT_EQ(out, (Vec3{0, 1, 0}));
    ClosestPointOnSegment(&out, a, b, Vec3{1, -2, 0});
    EXPECT_EQ(out, a);
    ClosestPointOnSegment(&out, a, b, Vec3{1, 9, 0});
    EXPECT_EQ(out, b);
    EXPECT_EQ(ClosestPointOnSegment(&out, b, b, Vec3{5, 5, 5}), 0.0f);
    EXPECT_EQ(out, b);
}

TEST(Geometry, ReflectKeepsTheLengthAndMirrorsAboutTheNormal) {
    Vec3 out;
    // The normal has length 10 and must be normalised first. Then v.n = -4, and 2 * -4 * (0, 1, 0)
    // - (3, -4, 0) = (-3, -4, 0).
    ReflectVector(Vec3{3, -4, 0}, Vec3{0, 10, 0}, &out);
    // 2 (v'.n') n' - v': the component along n stays, the rest flips.
    EXPECT_NEAR(out.x, -3.0f, 1e-5f);
    EXPECT_NEAR(out.y, -4.0f, 1e-5f);
    EXPECT_NEAR(out.Length(), 5.0f, 1e-5f);
    // A zero vector has no direction to normalise; the result must be zero, not NaN.
    ReflectVector(Vec3{0, 0, 0}, Vec3{0, 1, 0}, &out);
    EXPECT_EQ(out, (Vec3{0, 0, 0}));
}

TEST(Geometry, FloatMaxPrefersTheSecondOnTiesAndNaN) {
    EXPECT_EQ(FloatMax(2, 1), 2);
    EXPECT_EQ(FloatMax(1, 2), 2);
    // Zero and negative zero compare equal, so only the sign bit tells which argument came back.
    // Comparisons with NaN are false too, so these results fit a > b ? a : b; swapping the
    // operands would change them.
    EXPECT_TRUE(std::signbit(FloatMax(0.0f, -0.0f)));
    EXPECT_EQ(FloatMax(NAN, 3.0f), 3.0f);
    EXPECT_TRUE(std::isnan(FloatMax(3.0f, NAN)));
    EXPECT_TRUE(ReturnTrue(nullptr));
}

} // namespace maths_test
