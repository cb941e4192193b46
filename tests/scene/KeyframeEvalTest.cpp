// Key-frame evaluation of blocks made by the archive writer, at given times: the
// quaternion operations, slerp and squad, Bezier, TCB and smooth tracks, the ease
// curve, scaling along a rotated axis, and the plane transform.
#include "Headless.h"
#include "KeyframeBlocks.h"
#include "scene/ChunkCursor.h"
#include "scene/T_NODE.h"
#include "scene/keyframes/KeyframeEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace keyframe_eval_test {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// A quaternion of `degrees` about a unit axis.
std::array<float, 4> AxisAngle(float x, float y, float z, float degrees) {
    const float h = degrees * kPi / 360.0f;
    return {x * std::sin(h), y * std::sin(h), z * std::sin(h), std::cos(h)};
}

// The writer's block, bound to a node that keeps it.
struct Block {
    std::vector<uint8_t> bytes;
    T_NODE node;
    explicit Block(const arcwriter::KeyframeBlockDesc& desc) : bytes(arcwriter::KeyframeBlock(desc)) {
        EXPECT_TRUE(node.CreateRecord());
        ChunkCursor cursor(bytes.data(), bytes.size());
        EXPECT_TRUE(LoadKeyframeTracks(&node, &cursor));
        EXPECT_EQ(cursor.Position(), bytes.size());
    }
    const KeyframeTracks* t() const { return node.GetAnimRecord(); }
    Matrix4 At(float time) const {
        Matrix4 m{};
        EvaluateKeyframes(m.m, t(), time);
        return m;
    }
};

void ExpectRow(const Matrix4& m, int row, float a, float b, float c, float tolerance = 1e-5f) {
    EXPECT_NEAR(m.at(row, 0), a, tolerance) << "row " << row;
    EXPECT_NEAR(m.at(row, 1), b, tolerance) << "row " << row;
    EXPECT_NEAR(m.at(row, 2), c, tolerance) << "row " << row;
}

arcwriter::KeyframeBlockDesc PositionsX(uint8_t kind, std::vector<int16_t> times, std::vector<float> xs) {
    arcwriter::KeyframeBlockDesc s;
    s.length = 100;
    s.positionKind = kind;
    s.positionTimes = times;
    for (float x : xs) {
        s.positions.push_back({x, 0, 0});
    }
    return s;
}

TEST(Quaternion, OperationsFollowTheirDefinitions) {
    const Quat a{1, 2, 3, 4}, b{-2, 0.5f, 1, 3};
    const Quat ab = QuatMultiply(a, b);
    EXPECT_FLOAT_EQ(ab.x, 4 * -2 + 1 * 3 + 2 * 1 - 3 * 0.5f);
    EXPECT_FLOAT_EQ(ab.y, 4 * 0.5f + 2 * 3 + 3 * -2 - 1 * 1);
    EXPECT_FLOAT_EQ(ab.z, 4 * 1 + 3 * 3 + 1 * 0.5f - 2 * -2);
    EXPECT_FLOAT_EQ(ab.w, 4 * 3 - 1 * -2 - 2 * 0.5f - 3 * 1);
    const Quat inv = QuatInverse(a);
    EXPECT_FLOAT_EQ(inv.x, -1.0f / 30);
    EXPECT_FLOAT_EQ(inv.w, 4.0f / 30);
    const Quat zero = QuatInverse(Quat{0, 0, 0, 0});
    EXPECT_EQ(zero.w, 0.0f); // a squared length of 0 counts as 1
    // Inverse multiply: inverse(b) x a.
    const Quat im = QuatInverseMultiply(a, b), ref = QuatMultiply(QuatInverse(b), a);
    EXPECT_FLOAT_EQ(im.x, ref.x);
    EXPECT_FLOAT_EQ(im.w, ref.w);
    // Exp of log gives back a unit quaternion, also with w negative or nearly 0.
    for (const Quat& q : {Quat{0.6f, 0, 0, 0.8f}, Quat{0, 0.6f, 0, -0.8f}, Quat{0, 0, 1, 0.0005f}}) {
        const Quat l = QuatLog(q);
        EXPECT_EQ(l.w, 0.0f);
        const Quat back = QuatExp(l);
        EXPECT_NEAR(back.x, q.x, 1e-3f);
        EXPECT_NEAR(back.y, q.y, 1e-3f);
        EXPECT_NEAR(back.w, q.w, 1e-3f);
    }
    const Quat none = QuatLog(Quat{0, 0, 0, 1});
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.w, 0.0f);
    const Quat one = QuatExp(Quat{0, 0, 0, 5});
    EXPECT_EQ(one.w, 1.0f);
}

TEST(Quaternion, SlerpTakesTheShorterArcAndExactEnds) {
    const Quat p{0, 0, 0, 1};
    const std::array<float, 4> r = AxisAngle(0, 0, 1, 90);
    const Quat q{r[0], r[1], r[2], r[3]};
    const Quat half = QuatSlerp(p, q, 0.5f);
    EXPECT_NEAR(half.z, std::sin(kPi / 8), 1e-6f);
    EXPECT_NEAR(half.w, std::cos(kPi / 8), 1e-6f);
    // f exactly 0 and 1 return the keys themselves, even the un-negated p.
    const Quat negated = -p;
    EXPECT_EQ(QuatSlerp(negated, q, 0.0f).w, -1.0f);
    EXPECT_EQ(QuatSlerp(negated, q, 1.0f).z, q.z);
    // q and -q are one rotation: halfway between them is that rotation again.
    const Quat same = QuatNormaliseOrIdentity(QuatSlerp(q, -q, 0.5f));
    EXPECT_NEAR(std::fabs(same.z), q.z, 1e-6f);
    EXPECT_NEAR(std::fabs(same.w), q.w, 1e-6f);
    // Nearly parallel keys blend linearly.
    const Quat close = QuatSlerp(Quat{0, 0, 0, 1}, Quat{0, 0, 0.01f, 0.99995f}, 0.5f);
    EXPECT_FLOAT_EQ(close.z, 0.005f);
    // Squad at the ends gives the keys; a zero-length result becomes the identity.
    EXPECT_NEAR(QuatSquad(p, q, p, q, 0.0f).w, 1.0f, 1e-6f);
    // Halfway: u = 45 degrees about z (slerp of the keys), v = the equal controls, 45
    // degrees about x; the result is slerp (u, v, 0.5) = (u + v) / (2 cos(W / 2)) with
    // cos W = u . v = cos^2(22.5 degrees), which keeps unit length.
    const std::array<float, 4> c = AxisAngle(1, 0, 0, 45);
    const Quat control{c[0], c[1], c[2], c[3]};
    const Quat mid = QuatSquad(p, control, control, q, 0.5f);
    EXPECT_NEAR(mid.x, 0.198757f, 1e-5f);
    EXPECT_NEAR(mid.y, 0.0f, 1e-6f);
    EXPECT_NEAR(mid.z, 0.198757f, 1e-5f);
    EXPECT_NEAR(mid.w, 0.959683f, 1e-5f);
    EXPECT_EQ(QuatNormaliseOrIdentity(Quat{0, 0, 0, 0}).w, 1.0f);
}

TEST(KeyframeEval, MissingTracksGiveIdentityAxesNoScaleAndZeroTranslation) {
    Matrix4 m;
    for (float& f : m.m) {
        f = 42.0f;
    }
    EvaluateKeyframes(m.m, nullptr, 3.0f);
    for (float f : m.m) {
        EXPECT_EQ(f, 42.0f); // a null block leaves the matrix untouched
    }
    arcwriter::KeyframeBlockDesc s;
    s.length = 10;
    s.positionTimes = {0};
    s.positions = {{1, 2, 3}};
    Block b(s);
    const Matrix4 at = b.At(5.0f);
    const Matrix4 identity = Matrix4::Identity();
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(at.m[i], identity.m[i]);
    }
    EXPECT_EQ(at.at(3, 0), 1.0f);
    EXPECT_EQ(at.at(3, 2), 3.0f);
    EXPECT_EQ(at.at(3, 3), 1.0f);

    arcwriter::KeyframeBlockDesc r;
    r.length = 10;
    r.rotationTimes = {0};
    r.rotations = {{0, 0, 0, 1}};
    Block rb(r);
    EXPECT_EQ(rb.At(1.0f).at(3, 0), 0.0f);
    EXPECT_EQ(rb.At(1.0f).at(3, 3), 1.0f);
}

TEST(KeyframeEval, OneKeyGivesThatKeyAtEveryTimeWhateverItsKind) {
    for (uint8_t kind = 0; kind <= 3; ++kind) {
        SCOPED_TRACE(static_cast<int>(kind));
        arcwriter::KeyframeBlockDesc s = PositionsX(kind, {10}, {4});
        s.positionTcb = {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f}};
        s.positionBezier = {{9, 9, 9, 9, 9, 9}};
        s.rotationKind = kind;
        s.rotationTimes = {10};
        s.rotations = {AxisAngle(0, 1, 0, 90)};
        s.rotationTcb = {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f}};
        Block b(s);
        for (float time : {-3.0f, 10.0f, 50.0f}) {
            const Matrix4 m = b.At(time);
            EXPECT_NEAR(m.at(3, 0), 4.0f, 1e-6f);
            // 90 degrees about y by the rule: row 0 (0, 0, 1), row 2 (-1, 0, 0).
            ExpectRow(m, 0, 0, 0, 1);
            ExpectRow(m, 2, -1, 0, 0);
        }
    }
}

TEST(KeyframeEval, RotationsInterpolateAlongTheShorterArc) {
    // 0 and 90 degrees about z at times 0 and 10: 45 degrees at time 5, for linear and
    // smooth kinds alike (two keys, or three at a constant rate).
    for (uint8_t kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(static_cast<int>(kind));
        arcwriter::KeyframeBlockDesc s;
        s.length = 30;
        s.rotationKind = kind;
        s.rotationTimes = {0, 10, 20};
        s.rotations = {AxisAngle(0, 0, 1, 0), AxisAngle(0, 0, 1, 90), AxisAngle(0, 0, 1, 180)};
        s.rotationTcb = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
        Block b(s);
        const Matrix4 m = b.At(5.0f);
        const float c = std::cos(kPi / 4), sn = std::sin(kPi / 4);
        // The rule's rows: row 0 = (c, -s, 0) for a turn about z.
        ExpectRow(m, 0, c, -sn, 0);
        ExpectRow(m, 1, sn, c, 0);
        ExpectRow(m, 2, 0, 0, 1);
        // At an exact key the key itself.
        ExpectRow(b.At(10.0f), 0, 0, -1, 0);
    }
    // The second key stored negated does not turn the long way round.
    arcwriter::KeyframeBlockDesc s;
    s.length = 10;
    s.rotationTimes = {0, 10};
    const auto q = AxisAngle(0, 0, 1, 90);
    s.rotations = {AxisAngle(0, 0, 1, 0), {-q[0], -q[1], -q[2], -q[3]}};
    Block b(s);
    ExpectRow(b.At(5.0f), 0, std::cos(kPi / 4), -std::sin(kPi / 4), 0);
}

TEST(KeyframeEval, TcbRotationEasesItsSegment) {
    // Ease lengths 0.5 and 0.5 at the segment's ends: f = 0.25 eases to 0.125.
    arcwriter::KeyframeBlockDesc s;
    s.length = 10;
    s.rotationKind = 2;
    s.rotationTimes = {0, 10};
    s.rotations = {AxisAngle(0, 1, 0, 0), AxisAngle(0, 1, 0, 80)};
    s.rotationTcb = {{0, 0, 0, 0, 0.5f}, {0, 0, 0, 0.5f, 0}};
    Block b(s);
    const float a = 0.125f * 80.0f * kPi / 180.0f;
    ExpectRow(b.At(2.5f), 0, std::cos(a), 0, std::sin(a));
}

TEST(KeyframeEval, VectorKindsFollowTheirCurves) {
    // Bezier: x = 0 and 8, out control of key 0 at 2, in control of key 1 at 6; at f = 0.5
    // 0.375 x 2 + 0.375 x 6 + 0.125 x 8 = 4; at f = 0.25 0.421875 x 2 + 0.140625 x 6 +
    // 0.015625 x 8 = 1.8125.
    arcwriter::KeyframeBlockDesc bezier = PositionsX(1, {0, 10}, {0, 8});
    bezier.positionBezier = {{0, 0, 0, 2, 0, 0}, {6, 0, 0, 99, 0, 0}};
    Block bz(bezier);
    EXPECT_NEAR(bz.At(5.0f).at(3, 0), 4.0f, 1e-5f);
    EXPECT_NEAR(bz.At(2.5f).at(3, 0), 1.8125f, 1e-5f);

    // Smooth, keys (0, 0), (10, 10), (20, 40): the first key's tangent 0.5 (3 x 10 - 20)
    // = 5, key 1's incoming 0.5 x 1 x 40 = 20; at s = 0.5: 5 + 0.125 x 5 - 0.125 x 20.
    Block smooth(PositionsX(3, {0, 10, 20}, {0, 10, 40}));
    EXPECT_NEAR(smooth.At(5.0f).at(3, 0), 3.125f, 1e-5f);
    // TCB with every field 0 gives the same positions.
    arcwriter::KeyframeBlockDesc zero = PositionsX(2, {0, 10, 20}, {0, 10, 40});
    zero.positionTcb.assign(3, {0, 0, 0, 0, 0});
    Block tcbZero(zero);
    for (float time : {1.0f, 5.0f, 12.0f, 19.0f}) {
        EXPECT_NEAR(tcbZero.At(time).at(3, 0), smooth.At(time).at(3, 0), 1e-5f) << time;
    }
    // Tension 0.5 everywhere: key 1's incoming tangent 0.25 x 10 + 0.25 x 30 = 10, the
    // first key's 0.25 x (30 - 10) = 5: 5 + 0.625 - 1.25.
    arcwriter::KeyframeBlockDesc tense = PositionsX(2, {0, 10, 20}, {0, 10, 40});
    tense.positionTcb.assign(3, {0.5f, 0, 0, 0, 0});
    Block tcb(tense);
    EXPECT_NEAR(tcb.At(5.0f).at(3, 0), 4.375f, 1e-5f);
    // Two keys, smooth: both tangents V1 - V0, so the curve is the straight line.
    Block two(PositionsX(3, {0, 10}, {2, 12}));
    EXPECT_NEAR(two.At(2.5f).at(3, 0), 4.5f, 1e-5f);
    // Kinds above 3 are taken as linear.
    Block unknown(PositionsX(9, {0, 10}, {0, 10}));
    EXPECT_NEAR(unknown.At(2.5f).at(3, 0), 2.5f, 1e-6f);
}

TEST(KeyframeEval, ScaleStretchesAlongItsAxisRotation) {
    // Scale (2, 1, 1) with the axis turned 90 degrees about z stretches along y.
    arcwriter::KeyframeBlockDesc s;
    s.length = 10;
    s.scaleTimes = {0};
    s.scales = {{2, 1, 1}};
    s.scaleAxes = {AxisAngle(0, 0, 1, 90)};
    Block b(s);
    const Matrix4 m = b.At(0.0f);
    ExpectRow(m, 0, 1, 0, 0);
    ExpectRow(m, 1, 0, 2, 0);
    ExpectRow(m, 2, 0, 0, 1);
    // With a rotation track the scaling follows it: R x N.
    s.rotationTimes = {0};
    s.rotations = {AxisAngle(0, 0, 1, 90)};
    Block rotated(s);
    const Matrix4 r = rotated.At(0.0f);
    ExpectRow(r, 0, 0, -2, 0);
    ExpectRow(r, 1, 1, 0, 0);
}

TEST(KeyframeEval, EaseCurveValues) {
    for (float u : {0.1f, 0.5f, 0.9f}) {
        EXPECT_EQ(EaseCurve(u, 0, 0), u);
    }
    EXPECT_FLOAT_EQ(EaseCurve(0.25f, 0.5f, 0.5f), 0.125f);
    EXPECT_FLOAT_EQ(EaseCurve(0.5f, 0.5f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(EaseCurve(0.75f, 0.5f, 0.5f), 0.875f);
    // Lengths adding up past 1 are scaled to sum 1 first.
    EXPECT_FLOAT_EQ(EaseCurve(0.25f, 0.75f, 0.75f), 0.125f);
    EXPECT_EQ(EaseCurve(0.0f, 0.3f, 0.3f), 0.0f);
    EXPECT_EQ(EaseCurve(1.0f, 0.3f, 0.3f), 1.0f);
    // Ease at one end only: k = 1 / 1.5; 0.2 < 0.5 gives (k / 0.5) x 0.04.
    EXPECT_FLOAT_EQ(EaseCurve(0.2f, 0.5f, 0.0f), 0.04f / 0.75f);
}

TEST(KeyframeEval, TransformPlaneTurnsTheNormalAndMovesTheDistance) {
    // 90 degrees about z then a move to (0, 5, 0): normal (1, 0, 0) becomes (0, -1, 0)
    // in the rule's row layout, d' = n' . t + d.
    const float m[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1};
    float plane[4] = {1, 0, 0, -2};
    TransformPlane(m, plane);
    EXPECT_EQ(plane[0], 0.0f);
    EXPECT_EQ(plane[1], -1.0f);
    EXPECT_EQ(plane[2], 0.0f);
    EXPECT_EQ(plane[3], -7.0f);
    // The normal is not renormalised.
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    float p[4] = {0, 1, 0, 1};
    TransformPlane(scale, p);
    EXPECT_EQ(p[1], 2.0f);
    EXPECT_EQ(p[3], 1.0f);
}

} // namespace

} // namespace keyframe_eval_test
