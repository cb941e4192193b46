// The archive writer's other animation blocks read back and evaluated at given times:
// the quantised block (odd key counts, so every array is padded), the texture-transform
// block (a track without keys among them) and the float-track record (no rate, no
// parameter arrays, kinds written as 0). Expected values are worked out by hand from
// the formats and the interpolation rules.
#include "Headless.h"
#include "KeyframeBlocks.h"
#include "scene/ChunkCursor.h"
#include "scene/keyframes/KeyframeEval.h"
#include "scene/keyframes/KeyframeTracks.h"
#include "scene/keyframes/QuantisedTracks.h"
#include "scene/keyframes/TextureTransform.h"

#include <gtest/gtest.h>

namespace writer_blocks_test {

namespace {

void ExpectRow(const Matrix4& m, int row, float a, float b, float c, float tolerance = 1e-4f) {
    EXPECT_NEAR(m.at(row, 0), a, tolerance) << "row " << row;
    EXPECT_NEAR(m.at(row, 1), b, tolerance) << "row " << row;
    EXPECT_NEAR(m.at(row, 2), c, tolerance) << "row " << row;
}

TEST(WriterBlocks, QuantisedBlockEvaluatesAtGivenTimes) {
    arcwriter::QuantisedBlockDesc desc;
    desc.length = 20;
    desc.positionScale[0] = 0.5f;
    desc.positionScale[1] = 1.0f;
    desc.positionScale[2] = 2.0f;
    desc.positionTimes = {0, 10, 20};
    desc.x = {10, 20, 40};
    desc.y = {-4, -4, -4};
    desc.z = {1, 2, 3};
    // One rotation key: 90 degrees about z, 0.7071 quantised.
    desc.rotationTimes = {0};
    desc.qx = {0};
    desc.qy = {0};
    desc.qz = {23170};
    desc.qw = {23170};
    const std::vector<uint8_t> bytes = arcwriter::QuantisedBlock(desc);
    // 56-byte header; four position arrays of three keys (8 bytes each, padded); five
    // rotation arrays of one key (4 bytes each, padded).
    ASSERT_EQ(bytes.size(), 56u + 4 * 8 + 5 * 4);

    QuantisedTracks* t = nullptr;
    uint32_t consumed = 0;
    ASSERT_TRUE(DecodeQuantisedTracks(bytes.data(), static_cast<uint32_t>(bytes.size()), &t, &consumed));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(t->length, 20);

    struct Case {
        float time;
        float x, y, z;
    } cases[] = {
        {-3.0f, 5.0f, -4.0f, 2.0f},  // before the first key: the first key
        {5.0f, 7.5f, -4.0f, 3.0f},   // halfway between keys 0 and 1
        {15.0f, 15.0f, -4.0f, 5.0f}, // halfway between keys 1 and 2
        {25.0f, 20.0f, -4.0f, 6.0f}, // after the last key: the last key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Matrix4 m{};
        EvaluateQuantisedTracks(m.m, t, c.time);
        ExpectRow(m, 3, c.x, c.y, c.z, 1e-5f);
        // Row 0 of a quarter turn about z: (0, 2(xy - wz), 0) = (0, -1, 0).
        ExpectRow(m, 0, 0.0f, -1.0f, 0.0f);
        ExpectRow(m, 1, 1.0f, 0.0f, 0.0f);
        ExpectRow(m, 2, 0.0f, 0.0f, 1.0f);
    }
    FreeQuantisedTracks(t);
}

TEST(WriterBlocks, TextureTransformBlockEvaluatesAtGivenTimes) {
    arcwriter::TextureTransformKeys tracks;
    tracks[0] = {{1.0f, 0}, {3.0f, 10}}; // scale u: 2 at time 5
    // Track 1 (scale v) has no keys: neutral, 1.
    tracks[4] = {{90.0f, 0}};            // rotation about z
    tracks[5] = {{0.0f, 0}, {0.5f, 10}}; // offset u (entered negated): 0.25 at time 5
    tracks[6] = {{0.25f, 0}};            // offset v
    const std::vector<uint8_t> bytes = arcwriter::TextureTransformBlock(tracks, 10);
    ASSERT_EQ(bytes.size(), 60u + 6 * 8);

    ChunkCursor cursor(bytes.data(), bytes.size());
    TextureTransformTracks* t = nullptr;
    ASSERT_TRUE(DecodeTextureTransformTracks(&cursor, &t));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cursor.Position(), bytes.size());
    EXPECT_EQ(t->length, 10);

    float m[16];
    BuildTextureTransform(t, 5, m);
    // (1.75, 0.5): moved by (-0.5 - 0.25, 0.25 - 0.5) to (1.0, 0.25); a quarter turn
    // about z takes (x, y) to (y, -x) = (0.25, -1.0); scaled by (2, 1) to (0.5, -1.0);
    // moved back by (0.5, 0.5) to (1.0, -0.5).
    const float u = 1.75f, v = 0.5f;
    EXPECT_NEAR(u * m[0] + v * m[4] + m[12], 1.0f, 1e-5f);
    EXPECT_NEAR(u * m[1] + v * m[5] + m[13], -0.5f, 1e-5f);
    // At time 0: scale 1, no u offset. (1.75, 0.5) -> (1.25, 0.25) -> (0.25, -1.25) -> (0.75, -0.75).
    BuildTextureTransform(t, 0, m);
    EXPECT_NEAR(u * m[0] + v * m[4] + m[12], 0.75f, 1e-5f);
    EXPECT_NEAR(u * m[1] + v * m[5] + m[13], -0.75f, 1e-5f);
    FreeTextureTransformTracks(t);
}

TEST(WriterBlocks, FloatTrackRecordEvaluatesLinearlyAtGivenTimes) {
    arcwriter::KeyframeBlockDesc desc;
    desc.length = 10;
    desc.positionKind = KEYFRAME_TCB; // a float track has no kinds: written as 0
    desc.positionTimes = {0, 10};
    desc.positions = {{0, 0, 0}, {10, 20, 30}};
    desc.positionTcb = {{{0.5f, 0, 0, 1, 1}}, {{0.5f, 0, 0, 1, 1}}}; // not written
    desc.rotationTimes = {4};
    desc.rotations = {{0, 0, 0, 1}};
    const std::vector<uint8_t> bytes = arcwriter::KeyframeTrackRecord(desc);
    // Header, position times and values, rotation time and quaternion; no rate float.
    ASSERT_EQ(bytes.size(), 52u + 2 * 2 + 2 * 12 + 2 + 16);
    EXPECT_EQ(bytes[48], 0);

    KeyframeTracks* t = nullptr;
    uint32_t consumed = 0;
    ASSERT_TRUE(DecodeKeyframeTracks(bytes.data(), static_cast<uint32_t>(bytes.size()), false, &t, &consumed));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(t->positionKind, KEYFRAME_LINEAR);

    const struct {
        float time;
        float x;
    } cases[] = {{-1.0f, 0.0f}, {2.5f, 2.5f}, {7.0f, 7.0f}, {12.0f, 10.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        Matrix4 m{};
        EvaluateKeyframes(m.m, t, c.time);
        ExpectRow(m, 3, c.x, 2 * c.x, 3 * c.x, 1e-5f);
        ExpectRow(m, 0, 1, 0, 0, 1e-6f);
    }
    FreeKeyframeTracks(t);
}

} // namespace

} // namespace writer_blocks_test
