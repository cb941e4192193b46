// A land physics object's drawing on the renderer opened over a recording device: while
// enabled its box goes out as one world batch of ten triangles (four sides and the top),
// while disabled nothing does.

#include "PhysicsObjectFile.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "TestSettings.h"
#include "tests/Shared/Tech/InGame/Pc/pcrenderer/FakeDirect3D.h"
#include "world/land/LandPhysicsObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct PhysicsObjectDraw : testing::Test {
    PhysicsObjectDraw() {
        FakeConfig config;
        config.adapters.push_back(MakeAdapter({{640, 480, D3DFMT_X8R8G8B8}}));
        fake = std::make_unique<FakeDirect3DScope>(config);
        TestSettingsClear();
    }
    void SetUp() override {
        renderer->setup(true);
        GrOpen(0, reinterpret_cast<HWND>(uintptr_t(0x1000)));
        ASSERT_TRUE(GrIsOpen());
        renderer->beginFrame(7);
    }
    void TearDown() override {
        renderer->resetQueues(true);
        GrClose();
        TestSettingsClear();
    }
    std::unique_ptr<FakeDirect3DScope> fake;
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
};

TEST_F(PhysicsObjectDraw, AnEnabledObjectDrawsItsBoxAndADisabledOneNothing) {
    physicsobjectfile::Record r;
    r.position = Vec3{0.0f, 1.0f, 10.0f};
    const std::vector<uint8_t> bytes = physicsobjectfile::RecordBytes(r, 0);
    UserData* point = UserData::CreatePlain(r.type, bytes.data(), static_cast<int32_t>(bytes.size()));
    LandPhysicsObject* object = ObjectCast<LandPhysicsObject>(point);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->IsEnabled());
    EXPECT_TRUE(object->Render());
    ASSERT_EQ(renderer->worldBatchCount(), 1u);
    EXPECT_EQ(renderer->worldBatches()[0]->primitiveCount, 10u);
    renderer->resetQueues(true);
    object->Disable();
    EXPECT_FALSE(object->Render());
    EXPECT_EQ(renderer->worldBatchCount(), 0u);
    UserData::DestroyPlain(point);
}

} // namespace
