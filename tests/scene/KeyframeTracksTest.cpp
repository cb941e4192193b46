// Key-frame track blocks from hand-made bytes: the key search, where each array lies
// after the header (odd counts, the scale arrays' order, the parameter arrays by kind),
// blocks without animation, and blocks that do not fit their record.
#include "Bytes.h"
#include "Headless.h"
#include "scene/ChunkCursor.h"
#include "scene/T_NODE.h"
#include "scene/keyframes/KeyframeTracks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace keyframe_tracks_test {

namespace {

// The rate float and the 52-byte header.
Bytes Header(float rate, int16_t length, int16_t np, int16_t nr, int16_t ns, uint8_t kp = 0, uint8_t kr = 0,
             uint8_t ks = 0) {
    Bytes x;
    x.f32(rate).s16(length).s16(np).s16(nr).s16(ns).zeros(40).u8(kp).u8(kr).u8(ks).u8(0);
    return x;
}

struct Loaded {
    T_NODE node;
    ChunkCursor cursor;
    bool ok = false;
    explicit Loaded(const Bytes& bytes, uint32_t flags = 0) {
        EXPECT_TRUE(node.CreateRecord());
        node.ModifyFlags(0xFFFFFFFFu, flags);
        node.SetTimeField(7.0f);
        cursor = ChunkCursor(bytes.b.data(), bytes.size());
        ok = LoadKeyframeTracks(&node, &cursor);
    }
    const KeyframeTracks* t() const { return node.GetAnimRecord(); }
};

TEST(FindKeyInterval, ClampsAtTheEndsAndStartsPairsAtExactKeys) {
    const int16_t times[] = {0, 10, 20};
    struct Case {
        float time;
        int32_t lo, hi;
        float fraction;
    } cases[] = {{-5, 0, 1, 0.0f}, {0, 0, 1, 0.0f},  {10, 1, 2, 0.0f}, {15, 1, 2, 0.5f},
                 {20, 1, 2, 1.0f}, {25, 2, 2, 0.0f}, {2.5f, 0, 1, 0.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        int32_t lo = -1, hi = -1;
        EXPECT_FLOAT_EQ(FindKeyInterval(c.time, 3, times, &lo, &hi), c.fraction);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
    }
    const int16_t one[] = {4};
    for (float time : {-100.0f, 4.0f, 100.0f}) {
        int32_t lo = -1, hi = -1;
        EXPECT_EQ(FindKeyInterval(time, 1, one, &lo, &hi), 0.0f);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 0);
    }
    // Two keys at one time: the pair holds both, halfway.
    const int16_t twice[] = {0, 10, 10, 20};
    int32_t lo = -1, hi = -1;
    EXPECT_EQ(FindKeyInterval(10, 4, twice, &lo, &hi), 0.5f);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 2);
    // Signed times: a negative key compares as negative.
    const int16_t signedTimes[] = {-30000, -10, 40};
    EXPECT_FLOAT_EQ(FindKeyInterval(15, 3, signedTimes, &lo, &hi), 0.5f);
    EXPECT_EQ(lo, 1);
}

TEST(KeyframeTracks, RotationArraysFollowTheHeaderWhenThereIsNoPosition) {
    Bytes b = Header(24.0f, 40, 0, 1, 1);
    b.s16(5).f32s({0.1f, 0.2f, 0.3f, 0.9f});                    // rotation time, quaternion
    b.s16(6).f32s({0.0f, 0.0f, 0.5f, 0.5f}).f32s({2, 3, 4});  // scale time, axis, value
    b.u32(0xDEADBEEF);                                           // the record's next data
    Loaded l(b, 0xF0000005u);
    ASSERT_TRUE(l.ok);
    ASSERT_NE(l.t(), nullptr);
    EXPECT_EQ(l.t()->length, 40);
    EXPECT_EQ(l.t()->positionCount, 0);
    EXPECT_EQ(l.t()->rotationTimes[0], 5);
    EXPECT_EQ(l.t()->rotationValues[0].w, 0.9f);
    EXPECT_EQ(l.t()->scaleTimes[0], 6);
    EXPECT_EQ(l.t()->scaleAxes[0].z, 0.5f);
    EXPECT_EQ(l.t()->scaleValues[0].z, 4.0f);
    EXPECT_EQ(l.cursor.Position(), b.size() - 4);
    // Time 0, the block's rate, bits 28-31 cleared and then bit 29 set; others kept.
    EXPECT_EQ(l.node.GetAnimTime(), 0.0f);
    EXPECT_EQ(l.node.GetAnimRate(), 24.0f);
    EXPECT_EQ(l.node.GetFlags(), NODE_ANIMATED | 0x5u);
    EXPECT_TRUE(l.node.HasAnim());
}

TEST(KeyframeTracks, OddPositionCountLeavesTheValuesUnaligned) {
    Bytes b = Header(30.0f, 20, 3, 1, 0);
    b.s16s({0, 5, 10});                                       // 6 bytes of times
    b.f32s({1, 2, 3, 4, 5, 6, 7, 8, 9});                      // values start 6 bytes on
    b.s16(7).f32s({0, 0, 0, 1});
    Loaded l(b);
    ASSERT_TRUE(l.ok);
    ASSERT_NE(l.t(), nullptr);
    EXPECT_EQ(l.t()->positionTimes[2], 10);
    EXPECT_EQ(l.t()->positionValues[0].x, 1.0f);
    EXPECT_EQ(l.t()->positionValues[2].z, 9.0f);
    EXPECT_EQ(l.t()->rotationTimes[0], 7);
    EXPECT_EQ(l.t()->rotationValues[0].w, 1.0f);
    EXPECT_EQ(l.cursor.Position(), b.size());
}

TEST(KeyframeTracks, ParameterArraysFollowAllKeysInTheirOrder) {
    // Position kind 2 (TCB), rotation kind 1 (no parameters), scale kind 1 (Bezier):
    // scale times, axes, values, then the position TCB keys, then the scale Bezier keys.
    Bytes b = Header(30.0f, 10, 1, 1, 2, 2, 1, 1);
    b.s16(0).f32s({1, 1, 1});
    b.s16(0).f32s({0, 0, 0, 1});
    b.s16s({0, 10});
    b.f32s({0, 0, 0, 1, 0, 0, 0, 1});     // axes
    b.f32s({1, 1, 1, 2, 2, 2});           // values
    b.f32s({0.1f, 0.2f, 0.3f, 0.4f, 0.5f}); // position TCB
    b.f32s({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}); // scale Bezier, 2 keys
    Loaded l(b);
    ASSERT_TRUE(l.ok);
    ASSERT_NE(l.t(), nullptr);
    EXPECT_EQ(l.t()->scaleValues[1].y, 2.0f);
    ASSERT_NE(l.t()->positionTcb, nullptr);
    EXPECT_EQ(l.t()->positionTcb[0].bias, 0.3f);
    EXPECT_EQ(l.t()->positionTcb[0].easeFrom, 0.5f);
    EXPECT_EQ(l.t()->rotationTcb, nullptr);
    ASSERT_NE(l.t()->scaleBezier, nullptr);
    EXPECT_EQ(l.t()->scaleBezier[0].in.x, 1.0f);
    EXPECT_EQ(l.t()->scaleBezier[1].out.z, 12.0f);
    EXPECT_EQ(l.cursor.Position(), b.size());

    // Rotation kind 2 takes TCB keys between the position and scale parameters; kinds
    // above 3 store none and evaluate as kind 0.
    Bytes c = Header(30.0f, 10, 1, 1, 1, 1, 2, 7);
    c.s16(0).f32s({1, 1, 1}).s16(0).f32s({0, 0, 0, 1}).s16(0).f32s({0, 0, 0, 1}).f32s({1, 1, 1});
    c.f32s({9, 9, 9, 8, 8, 8});     // position Bezier
    c.f32s({1, 2, 3, 4, 5});        // rotation TCB
    Loaded m(c);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.t()->positionBezier[0].out.x, 8.0f);
    EXPECT_EQ(m.t()->rotationTcb[0].easeTo, 4.0f);
    EXPECT_EQ(m.t()->scaleKind, KEYFRAME_LINEAR);
    EXPECT_EQ(m.cursor.Position(), c.size());
}

TEST(KeyframeTracks, LengthZeroBindsNothingAndNegativeLengthsBindLikePositive) {
    Bytes b = Header(12.0f, 0, 2, 0, 0);
    b.s16s({0, 1}).f32s({1, 2, 3, 4, 5, 6});
    Loaded l(b, NODE_ANIMATED | NODE_ENABLED);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.t(), nullptr);
    EXPECT_FALSE(l.node.HasAnim());
    EXPECT_EQ(l.node.GetAnimLength(), 0);
    EXPECT_EQ(l.node.GetFlags(), NODE_ENABLED); // bit 29 cleared, the rest kept
    EXPECT_EQ(l.node.GetAnimRate(), 12.0f);
    EXPECT_EQ(l.cursor.Position(), 56u); // only the rate and the header

    Bytes n = Header(30.0f, -5, 1, 0, 0);
    n.s16(0).f32s({1, 2, 3});
    Loaded neg(n);
    ASSERT_TRUE(neg.ok);
    ASSERT_NE(neg.t(), nullptr);
    EXPECT_EQ(neg.node.GetAnimLength(), -5);
    EXPECT_EQ(neg.cursor.Position(), n.size());
}

TEST(KeyframeTracks, BlocksThatDoNotFitTheirRecordAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes full = Header(30.0f, 10, 2, 1, 0, 2);
    full.s16s({0, 5}).f32s({1, 2, 3, 4, 5, 6}).s16(0).f32s({0, 0, 0, 1}).f32s({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Bytes shortParams = full;
    shortParams.b.resize(shortParams.size() - 1);
    Bytes negative = Header(30.0f, 10, -1, 0, 0);
    Bytes header = Header(30.0f, 10, 0, 0, 0);
    header.b.resize(40);
    Bytes huge = Header(30.0f, 10, 32767, 32767, 32767);
    Case cases[] = {{"parameters one byte short", shortParams},
                    {"negative count", negative},
                    {"header cut", header},
                    {"counts past the end", huge}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l(c.bytes);
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.t(), nullptr);
    }
    Loaded whole(full);
    EXPECT_TRUE(whole.ok);
}

} // namespace

} // namespace keyframe_tracks_test
