// The filter manager on a recording device: texture sizes and rectangles, request
// counting, the conflict rules, and how often the pass copies the back buffer.

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrFilter.h"
#include "TestSettings.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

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
    m.disableFilter(5);
    EXPECT_EQ(m.requestCount(), 1u);
    m.enableFilter(11);
    m.disableFilter(99);
    EXPECT_EQ(m.requestCount(), 1u);
    m.disableFilter(3);
    EXPECT_EQ(m.requestCount(), 0u);
}

// Which of the requested single-pass filters survive conflict resolution. Filters 0 and
// 8-10 have no class yet, so their slots are empty and their requests are ignored.
TEST(FilterManagerTest, ConflictsKeepTheLowestSinglePassFilter) {
    struct Case {
        std::vector<uint32_t> requested;
        std::vector<uint32_t> kept;
    };
    const Case cases[] = {
        {{3, 5}, {3}}, {{7, 2}, {2}}, {{1, 2, 3, 4, 5, 6, 7}, {1}}, {{6, 7}, {6}}, {{4}, {4}}, {{2, 5}, {2}},
    };
    for (const Case& c : cases) {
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

struct FilterPassTest : testing::Test {
    FilterPassTest() {
        FakeConfig config;
        config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
        fake = std::make_unique<FakeDirect3DScope>(config);
        TestSettingsClear();
    }
    void SetUp() override {
        renderer->setup(true);
        GrOpen(0, reinterpret_cast<HWND>(uintptr_t(0x1000)));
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
    EXPECT_EQ(manager->backBufferCopies(), before + 2);
    EXPECT_EQ(manager->requestCount(), 0u);
    EXPECT_EQ(manager->filter(4)->enabled, 0);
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
        manager->disableFilter(id);
    }
    GrRequestFilter(0);
    GrRequestFilter(12);
    EXPECT_EQ(manager->requestCount(), 0u);
}

}  // namespace
