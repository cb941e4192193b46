// The tyre mesh generator: size from the tyre notation, the mirrored profile with its
// segments, texture coordinates and normals, the swept rings, the instance's set-up
// rule, its levels of detail and the clone.

#include "Headless.h"
#include "scene/MeshGenerator.h"
#include "scene/PCMaterial.h"
#include "scene/T_MESHINSTANCE.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace tyre_generator_test {

namespace {

// The profile of the four points: a sidewall from the rim to the shoulder, then tread.
void FourPoints(TyreGenerator& g) {
    g.ClearProfile();
    ASSERT_TRUE(g.AddProfilePoint(1.0f, 1.0f, true));
    ASSERT_TRUE(g.AddProfilePoint(1.0f, 0.1f, false));
    ASSERT_TRUE(g.AddProfilePoint(0.5f, 0.0f, false));
    ASSERT_TRUE(g.AddProfilePoint(0.0f, 0.0f, false));
    ASSERT_TRUE(g.FinishProfile());
}

} // namespace

TEST(TyreGenerator, TheSizeComesFromTheTyreNotation) {
    TyreGenerator g;
    float width = 0.0f, rim = 0.0f;
    EXPECT_FALSE(g.GetSize(&width, &rim));
    g.SetSize(295.0f, 80.0f, 22.5f);
    EXPECT_NEAR(g.width, 0.295f, 1e-6f);
    EXPECT_NEAR(g.sidewallHeight, 0.236f, 1e-6f);
    EXPECT_NEAR(g.radius, 0.52175f, 1e-5f);
    ASSERT_TRUE(g.GetSize(&width, &rim));
    EXPECT_NEAR(width, 0.295f, 1e-6f);
    EXPECT_NEAR(rim, 0.5715f, 1e-5f);
}

TEST(TyreGenerator, FourPointsMirrorToEightEntriesWithTwoSidewallAndFiveTreadSegments) {
    TyreGenerator g;
    g.SetSidewallMaterial(nullptr, 0.2f, 0.45f);
    FourPoints(g);
    g.SetSize(295.0f, 80.0f, 22.5f);
    EXPECT_EQ(g.sidewallSegments, 2);
    EXPECT_EQ(g.treadSegments, 5);
    EXPECT_NEAR(g.entries[0].x, -0.1475f, 1e-6f);
    EXPECT_NEAR(g.entries[7].x, 0.1475f, 1e-6f);
    EXPECT_NEAR(g.entries[0].y, g.radius - g.sidewallHeight, 1e-6f);
    EXPECT_NEAR(g.entries[3].y, g.radius, 1e-6f);
    // The segment between the two centre entries has no length and no direction.
    EXPECT_EQ(g.entries[3].length, 0.0f);
    EXPECT_EQ(g.entries[3].sidewall, 0);
    EXPECT_EQ(g.entries[6].sidewall, 1);
    // The tread runs from 0 to 1 across; the sidewalls map outer to inner and back.
    EXPECT_EQ(g.entries[1].u, 0.0f);
    EXPECT_NEAR(g.entries[6].u, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(g.entries[0].r, 0.45f);
    EXPECT_FLOAT_EQ(g.entries[1].r, 0.2f);
    EXPECT_FLOAT_EQ(g.entries[7].r, 0.45f);
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(std::isfinite(g.entries[i].nx) && std::isfinite(g.entries[i].ny)) << i;
    }
    // The smoothed normals of the flat centre point outward.
    EXPECT_GT(g.entries[3].ny, 0.5f);
    std::vector<TyreVertex> ring;
    g.SweepVertices(8, &ring);
    ASSERT_EQ(ring.size(), 7u * 18u);
    // The ring closes: step 8 repeats step 0.
    EXPECT_FLOAT_EQ(ring[16].z, ring[0].z);
    EXPECT_FLOAT_EQ(ring[16].y, ring[0].y);
    for (const TyreVertex& v : ring) ASSERT_TRUE(std::isfinite(v.nx) && std::isfinite(v.u)) << "no division by 0";
}

TEST(TyreGenerator, AnEleventhPointAndPointsBeforeAClearAreRefused) {
    TyreGenerator g;
    EXPECT_FALSE(g.AddProfilePoint(0.0f, 0.0f, false));
    EXPECT_FALSE(g.FinishProfile());
    g.ClearProfile();
    EXPECT_FALSE(g.FinishProfile()) << "an empty profile";
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(g.AddProfilePoint(0.1f * i, 0.0f, false));
    EXPECT_FALSE(g.AddProfilePoint(1.0f, 1.0f, true));
}

TEST(TyreGenerator, TheInstanceNeedsEveryStepAndItsLevelsSwitchAtSevenTwelveAndFortyFive) {
    auto material = std::make_unique<PCMaterial>();
    TyreGenerator g;
    FourPoints(g);
    g.SetSize(295.0f, 80.0f, 22.5f);
    g.SetTreadMaterial(material.get(), 4.0f);
    g.SetSidewallMaterial(material.get(), 0.2f, 0.45f);
    EXPECT_EQ(g.BuildInstance(), nullptr) << "no colour yet";
    g.SetColour(0xFF202020u);
    std::unique_ptr<MeshGenerator> clone(g.Clone());
    T_INSTANCE* built = g.BuildInstance();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(g.BuildInstance(), built) << "built once";
    EXPECT_STREQ(built->GetName(), "GENTYRE");
    uint8_t a = 0, b = 0, c = 0;
    built->GetLODInfo(&a, &b, &c);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(c, 45);
    // A clone made before or after the build starts without an instance of its own.
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetInstance(), nullptr);
    std::unique_ptr<MeshGenerator> late(g.Clone());
    EXPECT_EQ(late->GetInstance(), nullptr);
    T_INSTANCE* own = late->BuildInstance();
    EXPECT_NE(own, nullptr);
    EXPECT_NE(own, built);
}

// Every triangle of every ring strip, as the renderer draws it (a strip's odd triangles
// take their first two indices swapped), faces away from the axle: with Direct3D's
// clockwise front faces in its left-handed space, a triangle's front lies along
// (v1 - v0) x (v2 - v0), which must agree with the vertex normals (outward on tread and
// sidewalls alike) and, on the tread, with the direction from the axle.
TEST(TyreGenerator, EveryGeneratedFaceLooksAwayFromTheAxle) {
    TyreGenerator g;
    g.SetSidewallMaterial(nullptr, 0.2f, 0.45f);
    FourPoints(g);
    g.SetSize(295.0f, 80.0f, 22.5f);
    for (int32_t segments : {32, 16, 8}) {
        std::vector<TyreVertex> v;
        g.SweepVertices(segments, &v);
        const uint32_t ring = static_cast<uint32_t>(2 * segments + 2);
        ASSERT_EQ(v.size() % ring, 0u);
        std::vector<uint16_t> index(v.size());
        TyreGenerator::FillStripIndices(static_cast<uint32_t>(index.size()), index.data());
        int faces = 0, outward = 0;
        for (uint32_t first = 0; first < v.size(); first += ring) {
            for (uint32_t t = 0; t + 2 < ring; ++t) {
                uint16_t a = index[first + t], b = index[first + t + 1];
                const uint16_t c = index[first + t + 2];
                if (t & 1u) std::swap(a, b);
                ASSERT_TRUE(a / ring == first / ring && b / ring == a / ring && c / ring == a / ring)
                    << "indices stay in their strip";
                const TyreVertex &p = v[a], &q = v[b], &r = v[c];
                const float e1[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
                const float e2[3] = {r.x - p.x, r.y - p.y, r.z - p.z};
                const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                    e1[0] * e2[1] - e1[1] * e2[0]};
                const float area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                if (area < 1e-7f) continue; // the centre segment of no length
                ++faces;
                const float smooth[3] = {p.nx + q.nx + r.nx, p.ny + q.ny + r.ny, p.nz + q.nz + r.nz};
                bool out = n[0] * smooth[0] + n[1] * smooth[1] + n[2] * smooth[2] > 0.0f;
                if (g.entries[first / ring].sidewall == 0) {
                    // Tread: the face's front points the way its middle lies from the axle.
                    const float mid[2] = {(p.y + q.y + r.y) / 3.0f, (p.z + q.z + r.z) / 3.0f};
                    out = out && n[1] * mid[0] + n[2] * mid[1] > 0.0f;
                }
                outward += out ? 1 : 0;
            }
        }
        EXPECT_EQ(outward, faces) << segments << " segments: faces looking away from the axle";
        // Seven segments of which one has no length: six rings of 2 x segments faces.
        EXPECT_EQ(faces, 6 * 2 * segments);
    }
}

} // namespace tyre_generator_test
