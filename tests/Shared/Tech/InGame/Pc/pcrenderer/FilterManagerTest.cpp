// The filter manager on a recording device: texture sizes and rectangles, request
// counting, the conflict rules, how often the pass copies the back buffer, and the
// draws of the multi-pass filters.

#include "Shared/Tech/InGame/Pc/pcrenderer/Direct3D.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrFilter.h"
#include "TestSettings.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace filter_manager_test {

namespace {

// The result is the smallest power of two not below the input: 600 gives 1024 because 512 is too
// small, and 1024 stays as it is. Zero gives 1. For 0xFFFFFFFF the next power, 2^32, does not fit
// in 32 bits, so the highest representable one is expected although it is smaller than the input.
TEST(FilterManagerTest, PowersOfTwoCoverTheScreen) {
    EXPECT_EQ(GrFilterManager::powerOfTwo(800), 1024u);
    EXPECT_EQ(GrFilterManager::powerOfTwo(600), 1024u);
    EXPECT_EQ(GrFilterManager::powerOfTwo(768), 1024u);
    EXPECT_EQ(GrFilterManager::powerOfTwo(1024), 1024u);
    EXPECT_EQ(GrFilterManager::powerOfTwo(0), 1u);
    EXPECT_EQ(GrFilterManager::powerOfTwo(0xFFFFFFFFu), 0x80000000u);
}

TEST(FilterManagerTest, RequestsCountOncePerFilterAndOutOfRangeIdsAreRefused) {
    GrFilterManager m;
    m.enableFilter(3);
    m.enableFilter(3);
    EXPECT_EQ(m.requestCount(), 1u);
    // Filter 5 was never requested, so disabling it must not take away the one request that filter
    // 3 holds.
    m.disableFilter(5);
    EXPECT_EQ(m.requestCount(), 1u);
    // Neither 11 nor 99 names a filter, so both calls must leave the count at 1.
    m.enableFilter(11);
    m.disableFilter(99);
    EXPECT_EQ(m.requestCount(), 1u);
    m.disableFilter(3);
    EXPECT_EQ(m.requestCount(), 0u);
}

// Which of the requested filters survive conflict resolution: the lowest of 1-7, the
// lowest of 8-10, and 0 only alone or beside 1.
TEST(FilterManagerTest, ConflictsKeepTheLowestOfEachGroup) {
    struct Case {
        std::vector<uint32_t> requested;
        std::vector<uint32_t> kept;
    };
    // In the last case 2 is the lowest of 1-7 and 8 the lowest of 8-10, while 0 drops out because
    // 2 is present. The kept lists must be in ascending order, since the loop below gathers them
    // by rising id; the requested ones may come in any order, but without repeats, because their
    // size is the expected count.
    const Case cases[] = {
        {{3, 5}, {3}},     {{7, 2}, {2}},        {{1, 2, 3, 4, 5, 6, 7}, {1}}, {{6, 7}, {6}},
        {{4}, {4}},        {{2, 5}, {2}},        {{0, 1}, {0, 1}},             {{0, 4}, {4}},
        {{0, 7}, {7}},     {{8, 10}, {8}},       {{10, 9}, {9}},               {{1, 9}, {1, 9}},
        {{0}, {0}},        {{0, 2, 8, 9}, {2, 8}},
    };
    for (const Case& c : cases) {
        // A fresh manager for each case keeps the requests of one case out of the next.
        GrFilterManager m;
        for (uint32_t id : c.requested) m.enableFilter(id);
        m.resolveConflicts();
        std::vector<uint32_t> kept;
        for (uint32_t id = 0; id < GrFilterManager::kFilterCount; ++id) {
            if (m.filter(id) && m.filter(id)->enabled) kept.push_back(id);
        }
        EXPECT_EQ(kept, c.kept) << "first requested " << c.requested.front();
        EXPECT_EQ(m.requestCount(), c.requested.size());  // dropping leaves the count
    }
}

// Puts the fake Direct3D in place in the constructor, before SetUp opens the renderer, and keeps
// it until after TearDown has closed it, because the member outlives both. The renderer and
// manager are shared instances, so a test compares counters with a value read at its start and
// sets the parameters it depends on.
struct FilterPassTest : testing::Test {
    FilterPassTest() {
        FakeConfig config;
        config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}, {800, 600, D3DFMT_X8R8G8B8}}));
        fake = std::make_unique<FakeDirect3DScope>(config);
        TestSettingsClear();
    }
    void SetUp() override {
        renderer->setup(true);
        GrOpen(0, reinterpret_cast<HWND>(uintptr_t(0x1000)));
        // A fatal failure here keeps the test body from running against a renderer that did not
        // open.
        ASSERT_TRUE(GrIsOpen());
    }
    void TearDown() override { GrClose(); }
    std::unique_ptr<FakeDirect3DScope> fake;
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    GrFilterManager* manager = GrFilterManager::getInstance();
};

TEST_F(FilterPassTest, OpenSizesTheScreenCopyAndItsRectangle) {
    EXPECT_EQ(manager->screenTexWidth(), 1024u);
    EXPECT_EQ(manager->screenTexHeight(), 512u);
    EXPECT_NE(manager->screenCopy(), nullptr);
    EXPECT_NE(manager->scratchA(), nullptr);
    // The rectangle ends half a texel inside the picture: 640 - 0.5 over the 1024 texels that hold
    // it, and likewise 480 - 0.5 over 512.
    EXPECT_FLOAT_EQ(manager->screenRect().uMax, 639.5f / 1024.0f);
    EXPECT_FLOAT_EQ(manager->screenRect().vMax, 479.5f / 512.0f);
    EXPECT_FLOAT_EQ(manager->smallRect().uMax, 255.5f / 256.0f);
    EXPECT_EQ(renderer->scratchTexture(), manager->scratchA());
}

TEST_F(FilterPassTest, ThePassCopiesBeforeItsLoopAndAfterEachAppliedFilter) {
    const uint32_t before = manager->backBufferCopies();
    manager->applyFilters();
    EXPECT_EQ(manager->backBufferCopies(), before);  // no request, no copy
    manager->enableFilter(4);
    manager->applyFilters();
    // One copy comes before the loop and one after filter 4.
    EXPECT_EQ(manager->backBufferCopies(), before + 2);
    EXPECT_EQ(manager->requestCount(), 0u);
    EXPECT_EQ(manager->filter(4)->enabled, 0);
}

TEST_F(FilterPassTest, TwoAppliedFiltersCopyTheBackBufferThreeTimes) {
    const uint32_t before = manager->backBufferCopies();
    manager->filter(8)->parameter = 0.5f;
    // Filters 1 and 8 belong to different conflict groups, so both survive and the copies add up
    // to 1 + 2 = 3.
    manager->enableFilter(1);
    manager->enableFilter(8);
    manager->applyFilters();
    EXPECT_EQ(manager->backBufferCopies(), before + 3);
}

// What each multi-pass filter draws: the blur convolves four times before its mix, the
// bloom extracts into scratchA, blurs it once each way and adds it, the edge blur draws
// its 13-vertex grid as 16 indexed triangles.
TEST_F(FilterPassTest, MultiPassFiltersMakeTheirDraws) {
    struct Case {
        uint32_t id;
        size_t draws;
        size_t indexedDraws;
    };
    // The blur's 5 draws are four convolutions and the mix; the bloom's 4 are the extraction, two
    // blurs and the addition.
    const Case cases[] = {{8, 1, 0}, {9, 0, 1}, {10, 5, 0}, {0, 4, 0}};
    for (const Case& c : cases) {
        manager->filter(c.id)->parameter = 0.5f;
        fake->log().clear();
        manager->enableFilter(c.id);
        manager->applyFilters();
        // The trailing space ends the call's name, so a longer name that merely starts the same
        // way is not counted.
        EXPECT_EQ(fake->log().count("DrawPrimitive "), c.draws) << "filter " << c.id;
        EXPECT_EQ(fake->log().count("DrawIndexedPrimitive"), c.indexedDraws) << "filter " << c.id;
    }
    // The log still holds only the bloom's round, which has no indexed draw, so the single one
    // found below must come from filter 9.
    EXPECT_EQ(fake->log().count("DrawIndexedPrimitive"), 0u);
    manager->enableFilter(9);
    manager->applyFilters();
    ASSERT_EQ(fake->log().count("DrawIndexedPrimitive"), 1u);
    // After the primitive type the numbers are base vertex 0, lowest index 0, 13 vertices, start
    // index 0 and 16 triangles.
    EXPECT_EQ(fake->log().count("DrawIndexedPrimitive " + std::to_string(D3DPT_TRIANGLELIST) + " 0 0 13 0 16"), 1u);
}

TEST_F(FilterPassTest, AfterTheBloomZWritesAreOnAndTheZTestIsLess) {
    Direct3D* d3d = Direct3D::getInstance();
    // Both states start at values other than the expected ones, so the check cannot pass on what
    // was already set.
    d3d->setRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d3d->setRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    manager->filter(0)->parameter = 0.45f;
    manager->enableFilter(0);
    manager->applyFilters();
    EXPECT_EQ(d3d->requested().renderStates[D3DRS_ZWRITEENABLE], DWORD(TRUE));
    EXPECT_EQ(d3d->requested().renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_LESS));
}

// A filter whose buffers are gone draws nothing, and its request still ends with the pass.
TEST_F(FilterPassTest, AFilterWithoutItsBuffersDrawsNothing) {
    for (uint32_t id : {0u, 8u, 9u, 10u}) {
        manager->filter(id)->releaseResources();
        fake->log().clear();
        manager->enableFilter(id);
        manager->applyFilters();
        EXPECT_EQ(fake->log().count("DrawPrimitive ") + fake->log().count("DrawIndexedPrimitive"), 0u) << id;
        // The request must end even when nothing was drawn, or it would carry over into the next
        // round.
        EXPECT_EQ(manager->filter(id)->enabled, 0) << id;
    }
}

// After a reset to another screen size the screen copy and every quad follow it.
TEST_F(FilterPassTest, AResetRebuildsTheCopyAndTheQuadsForTheNewScreen) {
    // Only the width is given; the expected height of 600 is that of the fixture's 800 x 600 mode.
    renderer->setScreenWidth(800, true);
    ASSERT_TRUE(renderer->reset());
    EXPECT_EQ(manager->screenTexWidth(), 1024u);
    // 600 no longer fits in 512, so the texture height doubles while the width stays at 1024.
    EXPECT_EQ(manager->screenTexHeight(), 1024u);
    EXPECT_FLOAT_EQ(manager->screenRect().uMax, 799.5f / 1024.0f);
    EXPECT_FLOAT_EQ(manager->screenRect().vMax, 599.5f / 1024.0f);
    // The bottom-right corner of the motion blur's quad: (W, H), screen-copy coordinates
    // (W / 1024, H / 1024), and the whole small target.
    const GrFilterVertexBuffer& quad = manager->filter(8)->quad;
    ASSERT_NE(quad.buffer, nullptr);
    // The byte offsets below hold only for this vertex size, so another stride stops the test
    // before the buffer is read.
    ASSERT_EQ(quad.stride, 36u);
    void* data = nullptr;
    ASSERT_EQ(quad.buffer->Lock(0, 4 * 36, &data, 0), D3D_OK);
    float corner[8];
    // The fourth vertex starts at byte 108. Its first 16 bytes are the position, the next 4 are
    // skipped, and the 16 from offset 20 are two coordinate pairs, ending exactly at the stride of
    // 36. So corner[4] and [5] are the screen-copy pair, [6] and [7] the small target's.
    std::memcpy(corner, static_cast<const uint8_t*>(data) + 3 * 36, 16);
    std::memcpy(corner + 4, static_cast<const uint8_t*>(data) + 3 * 36 + 20, 16);
    quad.buffer->Unlock();
    EXPECT_FLOAT_EQ(corner[0], 800.0f);
    EXPECT_FLOAT_EQ(corner[1], 600.0f);
    EXPECT_FLOAT_EQ(corner[4], 800.0f / 1024.0f);
    EXPECT_FLOAT_EQ(corner[5], 600.0f / 1024.0f);
    EXPECT_FLOAT_EQ(corner[6], 1.0f);
    EXPECT_FLOAT_EQ(corner[7], 1.0f);
}

TEST_F(FilterPassTest, RequestKindsMapOntoFiltersOnlyWhileRequestsAreAllowed) {
    renderer->setFilterRequestOption(0);
    GrRequestFilter(3);
    EXPECT_EQ(manager->requestCount(), 0u);
    renderer->setFilterRequestOption(1);
    const std::pair<uint32_t, uint32_t> kinds[] = {{2, 2}, {3, 3}, {7, 7}, {8, 2}, {9, 1}, {10, 1}};
    for (auto [kind, id] : kinds) {
        GrRequestFilter(kind);
        EXPECT_EQ(manager->filter(id)->enabled, 1) << "kind " << kind;
        // Kinds 2 and 8 share filter 2, and 9 and 10 share filter 1, so each request is withdrawn
        // before the next is checked. This also brings the count back to zero for the last check.
        manager->disableFilter(id);
    }
    // Requests are still allowed here, so it is the kinds 0 and 12 themselves that lead to no
    // filter.
    GrRequestFilter(0);
    GrRequestFilter(12);
    EXPECT_EQ(manager->requestCount(), 0u);
}

}  // namespace

} // namespace filter_manager_test
