// Dynamic vertex pools and screen vertices, on a recording device.

#include "Shared/Tech/InGame/Pc/pcrenderer/DynamicVertexPool.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

namespace vertex_pool_test {

namespace {

// Opens the Direct3D singleton on a recording fake with one 640 by 480 display mode, then drives
// vertex pools and the renderer's staging area and checks their positions, results and recorded
// locks. The fake is declared before the singleton pointer, so it is in place when the fixture
// asks for the instance, and TearDown releases the device while the fake still exists. The
// renderer is shared between tests, so those that use it set it up and clear its staging area
// first.
struct VertexPoolTest : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(d3d->open(reinterpret_cast<HWND>(uintptr_t(0x1000)), 640, 480, 32, 1));
        // The tests index the log from 0, so whatever opening the device recorded has to go first.
        fake.log().clear();
    }
    void TearDown() override { d3d->release(); }
    FakeDirect3DScope fake{[] {
        FakeConfig c;
        c.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
        return c;
    }()};
    Direct3D* d3d = Direct3D::getInstance();
};

TEST_F(VertexPoolTest, StridesOfThePoolFormats) {
    EXPECT_EQ(DynamicVertexPool::strideOf(GameRendererImpl::kPool32FVF), 32u);
    EXPECT_EQ(DynamicVertexPool::strideOf(GameRendererImpl::kPool48FVF), 48u);
    EXPECT_EQ(DynamicVertexPool::strideOf(GameRendererImpl::kPool24FVF), 24u);
}

TEST_F(VertexPoolTest, LocksAppendAndDiscardWhenNeeded) {
    DynamicVertexPool pool;
    ASSERT_TRUE(pool.create(GameRendererImpl::kPool24FVF, 4));
    // Four vertices of 24 bytes fill the 96 bytes exactly, and an exact fit is accepted.
    ASSERT_NE(pool.lock(4), nullptr);
    pool.unlock();
    EXPECT_EQ(pool.position(), 4u);
    ASSERT_NE(pool.lock(4), nullptr);  // does not fit: starts again at 0 with a discard
    pool.unlock();
    EXPECT_EQ(pool.position(), 4u);
    ASSERT_EQ(fake.log().calls.size(), 2u);
    EXPECT_EQ(fake.log().calls[0], "Lock 0 96 discard");
    EXPECT_EQ(fake.log().calls[1], "Lock 0 96 discard");
    // Creating the pool again puts its position back to 0, which the offsets expected below depend
    // on.
    ASSERT_TRUE(pool.create(GameRendererImpl::kPool24FVF, 4));
    fake.log().clear();
    pool.lock(1);
    pool.unlock();
    pool.lock(2);
    pool.unlock();
    // One vertex is already behind it, so this lock starts at 1 x 24 and covers 2 x 24 bytes; 1 +
    // 2 fits in 4, so it appends.
    EXPECT_EQ(fake.log().calls[1], "Lock 24 48 nooverwrite");
    EXPECT_EQ(pool.lock(5), nullptr);  // larger than the pool
    EXPECT_EQ(pool.position(), 3u);
}

TEST_F(VertexPoolTest, AFramePoolNeverStartsAgainInsideTheFrame) {
    DynamicVertexPool pool;
    pool.setNoWrapInFrame(true);
    ASSERT_TRUE(pool.create(GameRendererImpl::kPool32FVF, GameRendererImpl::kPool32Capacity));
    EXPECT_EQ(pool.lock(GameRendererImpl::kPool32Capacity + 1), nullptr);
    EXPECT_EQ(pool.position(), 0u);
    // The figures need a capacity of at least 30000 and below 33000: this lock must fit and 3000
    // more must not.
    ASSERT_NE(pool.lock(30000), nullptr);
    pool.unlock();
    LogCapture log;
    EXPECT_EQ(pool.lock(3000), nullptr);  // would overwrite vertices this frame still draws
    EXPECT_EQ(pool.lock(3000), nullptr);
    EXPECT_EQ(pool.position(), 30000u);
    EXPECT_EQ(log.text().find("do not fit"), log.text().rfind("do not fit"));  // one line
    EXPECT_NE(log.text().find("do not fit"), std::string::npos);
    pool.newFrame();
    ASSERT_NE(pool.lock(3000), nullptr);
    pool.unlock();
    EXPECT_EQ(pool.position(), 3000u);
    // The new frame allows the restart: 3000 x 32 bytes from offset 0.
    EXPECT_EQ(fake.log().calls.back(), "Lock 0 96000 discard");
}

TEST_F(VertexPoolTest, WithoutABufferLocksFail) {
    DynamicVertexPool pool;
    // Set after SetUp has opened the device, so it is the vertex buffer that fails.
    fake.config().resourceResult = E_OUTOFMEMORY;
    EXPECT_FALSE(pool.create(GameRendererImpl::kPool48FVF, 4));
    EXPECT_EQ(pool.lock(1), nullptr);
    EXPECT_EQ(d3d->errorState(), DEVICE_ERROR_OUT_OF_MEMORY);
}

// Both coordinates move half a pixel towards the screen's top left (in the centred
// coordinates, whose y runs up, y grows by half a pixel), so that texels land on pixels
// and (0, 0) is the top-left pixel.
TEST_F(VertexPoolTest, ScreenVerticesMapTheVirtualScreenToCentredPixels) {
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    renderer->setup(true);
    renderer->clearStaging();
    renderer->addScreenVertex({0, 0, 0, 0xFF112233u, 0.25f, 0.5f, 0.75f, 1.0f});
    renderer->addScreenVertex({640, 480, 65535, 0, 0, 0, 0, 0});
    ASSERT_EQ(renderer->stagedVertexCount(), 2u);
    const PoolVertex32* v = renderer->stagedVertices();
    // x is 0 - 320 - 0.5, y is 240 - 0 + 0.5, and depth runs the other way: 65535 - 0.
    EXPECT_FLOAT_EQ(v[0].x, -320.5f);
    EXPECT_FLOAT_EQ(v[0].y, 240.5f);
    EXPECT_FLOAT_EQ(v[0].z, 65535.0f);
    EXPECT_EQ(v[0].colour, 0xFF112233u);
    EXPECT_FLOAT_EQ(v[0].u1, 0.75f);
    EXPECT_FLOAT_EQ(v[1].x, 319.5f);
    EXPECT_FLOAT_EQ(v[1].y, -239.5f);
    EXPECT_FLOAT_EQ(v[1].z, 0.0f);
    EXPECT_FLOAT_EQ(renderer->stagedDepthSum(), 65535.0f);
}

TEST_F(VertexPoolTest, TheStagingAreaRefusesVerticesBeyondItsSize) {
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    renderer->setup(true);
    renderer->clearStaging();
    LogCapture log;
    for (uint32_t i = 0; i < GameRendererImpl::kStagingCapacity + 10; ++i) {
        renderer->addScreenVertex({1, 1, 1, 0, 0, 0, 0, 0});
    }
    EXPECT_EQ(renderer->stagedVertexCount(), GameRendererImpl::kStagingCapacity);
    // First and last position are also equal when the message is absent, so the next check is
    // needed to prove exactly one line.
    EXPECT_EQ(log.text().find("staging area of the open batch full"), log.text().rfind("staging area of the open batch full"));
    EXPECT_NE(log.text().find("staging area of the open batch full"), std::string::npos);
    // The renderer outlives the test, so the full staging area is emptied again.
    renderer->clearStaging();
}

}  // namespace

} // namespace vertex_pool_test
