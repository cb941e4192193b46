// Texture transform tracks from hand-made bytes: the neutral matrix, the 90-degree
// rotation of the coordinates, one-key tracks, clamping at both ends, tracks without
// keys, and blocks that do not fit.
#include "Bytes.h"
#include "Headless.h"
#include "scene/ChunkCursor.h"
#include "scene/keyframes/TextureTransform.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace texture_transform_test {

namespace {

using Track = std::vector<std::pair<float, int32_t>>;

// The 60-byte header and the keys of seven tracks.
Bytes Block(const std::array<Track, 7>& tracks, int32_t length = 100) {
    Bytes b;
    b.zeros(28);
    for (const Track& t : tracks) {
        b.u32(static_cast<uint32_t>(t.size()));
    }
    b.u32(static_cast<uint32_t>(length));
    for (const Track& t : tracks) {
        for (const auto& key : t) {
            b.f32(key.first).u32(static_cast<uint32_t>(key.second));
        }
    }
    return b;
}

std::array<Track, 7> Neutral() { return {Track{{1, 0}}, {{1, 0}}, {{0, 0}}, {{0, 0}}, {{0, 0}}, {{0, 0}}, {{0, 0}}}; }

struct Decoded {
    TextureTransformTracks* t = nullptr;
    bool ok = false;
    uint32_t position = 0;
    explicit Decoded(const Bytes& b) {
        ChunkCursor cursor(b.b.data(), b.size());
        ok = DecodeTextureTransformTracks(&cursor, &t);
        position = static_cast<uint32_t>(cursor.Position());
    }
    ~Decoded() { FreeTextureTransformTracks(t); }
    // (u, v, 0, 1) x matrix.
    std::pair<float, float> Map(int32_t time, float u, float v) const {
        float m[16];
        BuildTextureTransform(t, time, m);
        return {u * m[0] + v * m[4] + m[12], u * m[1] + v * m[5] + m[13]};
    }
};

TEST(TextureTransform, NeutralTracksGiveATranslationAlongZ) {
    const Bytes b = Block(Neutral());
    Decoded d(b);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.position, b.size());
    EXPECT_EQ(d.t->length, 100);
    float m[16];
    BuildTextureTransform(d.t, 3, m);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -0.5f, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(m[i], expected[i], 1e-6f) << i;
    }
}

TEST(TextureTransform, RotationAboutZMovesCoordinatesAboutTheCentre) {
    std::array<Track, 7> tracks = Neutral();
    tracks[4] = {{90.0f, 0}};
    Decoded d(Block(tracks));
    ASSERT_TRUE(d.ok);
    const auto p = d.Map(0, 1.0f, 0.5f);
    EXPECT_NEAR(p.first, 0.5f, 1e-6f);
    EXPECT_NEAR(p.second, 0.0f, 1e-6f);
    // Offsets: u enters negated, v does not; scale about the centre.
    tracks = Neutral();
    tracks[5] = {{0.25f, 0}};
    tracks[6] = {{0.125f, 0}};
    tracks[0] = {{2.0f, 0}};
    Decoded o(Block(tracks));
    const auto q = o.Map(0, 0.5f, 0.5f);
    EXPECT_NEAR(q.first, 0.5f - 2.0f * 0.25f, 1e-6f);
    EXPECT_NEAR(q.second, 0.5f + 0.125f, 1e-6f);
}

TEST(TextureTransform, KeysInterpolateAndClampAtTheEnds) {
    std::array<Track, 7> tracks = Neutral();
    tracks[6] = {{0.0f, 10}, {1.0f, 20}, {3.0f, 40}}; // offset of v
    tracks[5] = {{0.5f, 999}};                        // one key: any time
    Decoded d(Block(tracks));
    ASSERT_TRUE(d.ok);
    struct Case {
        int32_t time;
        float v;
    } cases[] = {{0, 0.0f}, {10, 0.0f}, {15, 0.5f}, {30, 2.0f}, {40, 3.0f}, {1000, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        const auto p = d.Map(c.time, 0.5f, 0.5f);
        EXPECT_NEAR(p.second, 0.5f + c.v, 1e-6f);
        EXPECT_NEAR(p.first, 0.0f, 1e-6f);
    }
}

TEST(TextureTransform, TracksWithoutKeysAreNeutral) {
    // No keys at all: scale 1, angle 0, offset 0, the same matrix as neutral keys.
    Decoded d(Block({}));
    ASSERT_TRUE(d.ok);
    const auto p = d.Map(7, 0.25f, 0.75f);
    EXPECT_NEAR(p.first, 0.25f, 1e-6f);
    EXPECT_NEAR(p.second, 0.75f, 1e-6f);
}

TEST(TextureTransform, BlocksThatDoNotFitAreRefused) {
    std::array<Track, 7> tracks = Neutral();
    Bytes cut = Block(tracks);
    cut.b.pop_back();
    Bytes negative = Block(tracks);
    negative.b[28] = 0xFF;
    negative.b[29] = 0xFF;
    negative.b[30] = 0xFF;
    negative.b[31] = 0xFF;
    Bytes header;
    header.zeros(59);
    for (const Bytes* b : {&cut, &negative, &header}) {
        Decoded d(*b);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.t, nullptr);
    }
}

} // namespace

} // namespace texture_transform_test
