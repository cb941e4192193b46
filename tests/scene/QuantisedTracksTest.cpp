// Quantised key-frame tracks from hand-made bytes: dequantisation, the padded arrays,
// clamping at both ends, the axis scale, tracks without keys, and what does not fit.
#include "Bytes.h"
#include "Headless.h"
#include "scene/ChunkCursor.h"
#include "scene/T_NODE.h"
#include "scene/keyframes/QuantisedTracks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quantised_tracks_test {

namespace {

Bytes Header(int16_t length, int16_t np, int16_t nr, float sx = 1, float sy = 1, float sz = 1) {
    Bytes b;
    b.s16(0).s16(length).s16(np).s16(nr).f32s({sx, sy, sz}).zeros(36);
    return b;
}

struct Decoded {
    QuantisedTracks* t = nullptr;
    uint32_t consumed = 0;
    bool ok = false;
    explicit Decoded(const Bytes& b) { ok = DecodeQuantisedTracks(b.b.data(), static_cast<uint32_t>(b.size()), &t, &consumed); }
    ~Decoded() { FreeQuantisedTracks(t); }
    Matrix4 At(float time) const {
        Matrix4 m{};
        EvaluateQuantisedTracks(m.m, t, time);
        return m;
    }
};

TEST(QuantisedTracks, ComponentsDequantiseAndArraysArePadded) {
    // Three position keys: each of the four position arrays takes 8 bytes, and the
    // rotation times start 32 bytes after the position times.
    Bytes b = Header(30, 3, 1, 0.5f, 1.0f, 2.0f);
    b.s16s({0, 10, 20, 0}).s16s({2, 4, 6, 0}).s16s({1, 1, 1, 0}).s16s({-3, -3, -3, 0});
    b.s16s({5, 0}).s16s({32767, 0}).s16s({0, 0}).s16s({0, 0}).s16s({0, 0});
    Decoded d(b);
    ASSERT_TRUE(d.ok);
    ASSERT_NE(d.t, nullptr);
    EXPECT_EQ(d.consumed, b.size());
    EXPECT_EQ(d.consumed, 56u + 32u + 20u);
    EXPECT_EQ(d.t->rotationTimes[0], 5);
    // (32767, 0, 0, 0) is (1, 0, 0, 0): half a turn about x.
    const Matrix4 m = d.At(10.0f);
    EXPECT_FLOAT_EQ(m.at(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(m.at(1, 1), -1.0f);
    EXPECT_FLOAT_EQ(m.at(2, 2), -1.0f);
    EXPECT_FLOAT_EQ(m.at(3, 0), 4 * 0.5f);
    EXPECT_FLOAT_EQ(m.at(3, 1), 1.0f);
    EXPECT_FLOAT_EQ(m.at(3, 2), -3 * 2.0f);
    EXPECT_EQ(m.at(0, 3), 0.0f);
    EXPECT_EQ(m.at(3, 3), 1.0f);
}

TEST(QuantisedTracks, PositionsInterpolateWithTheAxisScaleAndClamp) {
    Bytes b = Header(10, 2, 2, 0.01f, 1, 1);
    b.s16s({0, 10}).s16s({100, 300}).s16s({0, 0}).s16s({0, 0});
    // Rotation 0 to 90 degrees about y, quantised.
    b.s16s({0, 10}).s16s({0, 0}).s16s({0, 23170}).s16s({0, 0}).s16s({32767, 23170});
    Decoded d(b);
    ASSERT_TRUE(d.ok);
    EXPECT_NEAR(d.At(5.0f).at(3, 0), 2.0f, 1e-5f);
    EXPECT_NEAR(d.At(-5.0f).at(3, 0), 1.0f, 1e-5f); // the first keys
    EXPECT_NEAR(d.At(50.0f).at(3, 0), 3.0f, 1e-5f); // the last keys
    EXPECT_NEAR(d.At(-5.0f).at(0, 0), 1.0f, 1e-5f);
    EXPECT_NEAR(d.At(50.0f).at(0, 2), 1.0f, 1e-4f); // 90 degrees about y: row 0 (0, 0, 1)
    const float c = 0.70710678f;                    // halfway: 45 degrees
    EXPECT_NEAR(d.At(5.0f).at(0, 0), c, 1e-4f);
    EXPECT_NEAR(d.At(5.0f).at(0, 2), c, 1e-4f);
}

TEST(QuantisedTracks, EmptyTracksGiveZeroPositionAndTheIdentity) {
    Decoded d(Header(10, 0, 0));
    ASSERT_TRUE(d.ok);
    ASSERT_NE(d.t, nullptr);
    const Matrix4 m = d.At(3.0f);
    const Matrix4 identity = Matrix4::Identity();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m.m[i], identity.m[i]) << i;
    }
}

TEST(QuantisedTracks, NoAnimationAndBadBlocks) {
    // A length of 0 or less binds nothing and reads only the header.
    for (int16_t length : {0, -4}) {
        Bytes b = Header(length, 2, 0);
        Decoded d(b);
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.t, nullptr);
        EXPECT_EQ(d.consumed, 56u);
    }
    Bytes cut = Header(10, 1, 0);
    cut.s16s({0, 0, 0, 0, 0, 0, 0}); // 14 of the 16 bytes
    Bytes negative = Header(10, -1, 0);
    Bytes header;
    header.zeros(55);
    for (const Bytes* b : {&cut, &negative, &header}) {
        Decoded d(*b);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.t, nullptr);
    }
}

TEST(QuantisedTracks, LoadingSetsRateTimeAndTheAnimatedBit) {
    Bytes b;
    b.f32(25.0f);
    Bytes h = Header(12, 1, 0);
    b.bytes(h);
    b.s16s({0, 0}).s16s({7, 0}).s16s({0, 0}).s16s({0, 0});
    T_NODE node;
    ASSERT_TRUE(node.CreateRecord());
    node.SetTimeField(3.0f);
    ChunkCursor cursor(b.b.data(), b.size());
    QuantisedTracks* t = nullptr;
    ASSERT_TRUE(LoadQuantisedTracks(&node, &cursor, &t));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cursor.Position(), b.size());
    EXPECT_EQ(node.GetAnimRate(), 25.0f);
    EXPECT_EQ(node.GetAnimTime(), 0.0f);
    EXPECT_TRUE(node.GetFlags() & NODE_ANIMATED);
    EXPECT_EQ(t->position[0][0], 7);
    FreeQuantisedTracks(t);
}

} // namespace

TEST(QuantisedTracks, InPlaceBindingPointsIntoTheRecordAndRefusesOddAddresses) {
    // Same block as above: the arrays are the record's own bytes, 4-byte steps apart.
    Bytes b = Header(30, 3, 1, 0.5f, 1.0f, 2.0f);
    b.s16s({0, 10, 20, 0}).s16s({2, 4, 6, 0}).s16s({1, 1, 1, 0}).s16s({-3, -3, -3, 0});
    b.s16s({5, 0}).s16s({32767, 0}).s16s({0, 0}).s16s({0, 0}).s16s({0, 0});
    const uint8_t* base = b.b.data();
    const uint32_t size = static_cast<uint32_t>(b.size());
    EXPECT_TRUE(QuantisedTracksFit(base, size));
    QuantisedTracks t{};
    ASSERT_TRUE(BindQuantisedTracksInPlace(base, size, &t));
    EXPECT_EQ(t.length, 30);
    EXPECT_EQ(t.positionCount, 3);
    EXPECT_EQ(t.rotationCount, 1);
    EXPECT_EQ(t.positionScale[2], 2.0f);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(t.positionTimes), base + 56);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(t.position[2]), base + 56 + 24);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(t.rotationTimes), base + 56 + 32);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(t.rotation[3]), base + 56 + 32 + 16);
    EXPECT_EQ(t.position[0][1], 4);
    EXPECT_EQ(t.rotation[0][0], 32767);
    Matrix4 m{};
    EvaluateQuantisedTracks(m.m, &t, 10.0f);
    EXPECT_FLOAT_EQ(m.at(1, 1), -1.0f);
    EXPECT_FLOAT_EQ(m.at(3, 2), -3 * 2.0f);
    // Any length binds (an archive track's length is its animation's).
    Bytes still = Header(0, 0, 0);
    ASSERT_TRUE(BindQuantisedTracksInPlace(still.b.data(), static_cast<uint32_t>(still.size()), &t));
    EXPECT_EQ(t.positionTimes, nullptr);

    // An odd address, a cut array or a negative count: refused, the output untouched.
    std::vector<uint8_t> shifted(b.size() + 1);
    std::copy(b.b.begin(), b.b.end(), shifted.begin() + 1);
    QuantisedTracks kept{};
    kept.length = 77;
    EXPECT_FALSE(BindQuantisedTracksInPlace(shifted.data() + 1, size, &kept));
    EXPECT_FALSE(BindQuantisedTracksInPlace(base, size - 2, &kept));
    EXPECT_FALSE(QuantisedTracksFit(base, size - 2));
    Bytes negative = Header(10, -1, 0);
    EXPECT_FALSE(BindQuantisedTracksInPlace(negative.b.data(), static_cast<uint32_t>(negative.size()), &kept));
    EXPECT_FALSE(QuantisedTracksFit(negative.b.data(), 55));
    EXPECT_EQ(kept.length, 77);
}

} // namespace quantised_tracks_test
