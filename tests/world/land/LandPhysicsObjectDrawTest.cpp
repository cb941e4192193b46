// A land physics object's drawing on the renderer opened over a recording device: while
// enabled its box goes out as one world batch of ten triangles (four sides and the top),
// while disabled nothing does.

#include "PhysicsObjectFile.h"
#include "RecordingRenderer.h"
#include "world/land/LandPhysicsObject.h"

namespace land_physics_object_draw_test {

namespace {

using PhysicsObjectDraw = RecordingRendererTest;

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

} // namespace land_physics_object_draw_test
