// The land's physics objects: their records read from hand-made global physics files
// (and the records that are not objects, or not whole ones, as a table), and their boxes
// in the land's collision, which a body meets only while the object is enabled.

#include "BlockFixture.h"
#include "PhysicsObjectFile.h"
#include "world/land/LandPhysicsObject.h"

#include <cmath>
#include <limits>

namespace {

using physicsobjectfile::FileOf;
using physicsobjectfile::Record;

TEST_F(LandFixture, PhysicsObjectsAreReadFromTheirRecordsAndOthersFallBackToPlainPoints) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Record record;
        bool object;  // made a physics object
        bool box;     // with something solid
        bool enabled; // at the start
        const char* log;
    };
    Record good;
    good.position = Vec3{10, 1, 20};
    good.hideWith = 11;
    good.material = 4;
    good.half[0] = 2;
    good.half[1] = 1;
    good.half[2] = 3;
    Record shown = good;
    shown.hideWith = 0;
    shown.showWith = 12;
    Record later = good;
    later.layout = 2;
    Record plainType = good;
    plainType.type = 600;
    Record flat = good;
    flat.half[1] = 0.0f;
    Record notANumber = good;
    notANumber.half[2] = nan;
    Record huge = good;
    huge.half[0] = 2000.0f;
    const Case cases[] = {
        {"a whole object", good, true, true, true, nullptr},
        {"shown only with a variant", shown, true, true, false, nullptr},
        {"another layout", later, false, false, true, "carries no physics object"},
        {"a type outside the 800s", plainType, false, false, true, nullptr},
        {"a flat box", flat, true, false, true, "has nothing solid"},
        {"a size that is no number", notANumber, true, false, true, "has nothing solid"},
        {"a size beyond 1000", huge, true, false, true, "has nothing solid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // The case's record, then a plain point of type 801 that ends the file 20 bytes
        // short of an object's record.
        Record cut;
        cut.size = 96;
        const std::vector<uint8_t> file = FileOf({c.record, cut});
        ASSERT_TRUE(Land::ReadGlobalPhyData(file.data(), file.size(), "objects"));
        ASSERT_EQ(Land::GetActionPointCount(), 2);
        UserData* point = Land::GetActionPoint(0);
        ASSERT_NE(point, nullptr);
        LandPhysicsObject* object = ObjectCast<LandPhysicsObject>(point);
        EXPECT_EQ(object != nullptr, c.object);
        EXPECT_EQ(point->IsEnabled(), c.enabled);
        EXPECT_EQ(point->m_TypeNumber, c.record.type);
        EXPECT_FLOAT_EQ(point->GetPosition().z, 20.0f);
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << log.text();
        }
        EXPECT_EQ(ObjectCast<LandPhysicsObject>(Land::GetActionPoint(1)), nullptr) << "the cut record";
        EXPECT_TRUE(log.contains("carries no physics object"));
        EXPECT_EQ(Land::GetPhysicsObjectCount(), c.object ? 1 : 0);
        if (object == nullptr) continue;
        EXPECT_EQ(Land::GetPhysicsObject(0), object);
        EXPECT_EQ(object->m_HideWithId, c.record.hideWith);
        EXPECT_EQ(object->m_ShowWithId, c.record.showWith);
        EXPECT_EQ(object->m_Box.IsSet(), c.box);
        if (!c.box) continue;
        EXPECT_EQ(object->m_Box.material, 4);
        EXPECT_FLOAT_EQ(object->m_Box.min.x, 8.0f);
        EXPECT_FLOAT_EQ(object->m_Box.min.y, 0.0f);
        EXPECT_FLOAT_EQ(object->m_Box.min.z, 17.0f);
        EXPECT_FLOAT_EQ(object->m_Box.max.x, 12.0f);
        EXPECT_FLOAT_EQ(object->m_Box.max.y, 2.0f);
        EXPECT_FLOAT_EQ(object->m_Box.max.z, 23.0f);
        // Reset brings back the base land's state.
        object->Disable();
        object->Reset();
        EXPECT_EQ(object->IsEnabled(), c.enabled);
    }
    Land::ReleaseGlobalPhyData();
    EXPECT_EQ(Land::GetPhysicsObjectCount(), 0);
}

// Block 0 of 2 x 2 cells at height 3, a physics object across it at x 40 to 41 from the
// ground up to 8 (material 7).
struct PhysicsObjectCollision : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        level = Level("block 0 blk00 cells 0 0 1 1 step 16 material 5\n"
                      "kerb 0 0 0 128 128 3\n"
                      "region 0:0 vertices 0,0 128,0 128,128 0,128\n");
        LoadLevel(level);
        WriteBlock(level, 0, "DRAW-DIST 300\n");
        Record wall;
        wall.position = Vec3{40.5f, 5.5f, 64.0f};
        wall.half[0] = 0.5f;
        wall.half[1] = 2.5f;
        wall.half[2] = 64.0f;
        wall.material = 7;
        const std::vector<uint8_t> file = FileOf({Record{}, wall});
        ASSERT_TRUE(Land::ReadGlobalPhyData(file.data(), file.size(), "objects"));
        ASSERT_EQ(Land::GetPhysicsObjectCount(), 2);
        Land::SetForcedBlock(0, 0);
        ASSERT_TRUE(Activate(0)->m_Activated);
    }
    levelwriter::Level level;
};

TEST_F(PhysicsObjectCollision, ABodyMeetsAnObjectOnlyWhileItIsEnabled) {
    LandPhysicsObject* wall = Land::GetPhysicsObject(1);
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        if (enabled) {
            wall->Enable();
        } else {
            wall->Disable();
        }
        Mover* box = Box(1.0f, Vec3{30, 3.6f, 32}, 1.0f);
        for (int i = 0; i < 120; ++i) {
            box->SetLinearVelocity(Vec3{8.0f, 0.0f, 0.0f});
            world.StepPhysics();
            Events::EndFrame(0.02f);
        }
        // 2.4 s at 8 a second would take it to x 49.
        if (enabled) {
            EXPECT_LT(box->GetPosition().x, 40.0f);
            EXPECT_GT(box->GetPosition().x, 38.5f) << "stopped at the object's face, half its size away";
        } else {
            EXPECT_GT(box->GetPosition().x, 45.0f);
        }
        box->Disable();
    }
    // The kit's triangles of the object: ten, in its material, numbered after the walls'.
    wall->Enable();
    Mover* probe = Box(2.0f, Vec3{39.5f, 4, 64}, 0.0f);
    McdModelUpdate(probe->m_Model);
    McdModelPair pair{probe->m_Model, probe->m_Model};
    McdUserTriangle buffer[256];
    int32_t count = Land::GenerateTriangles(&pair, buffer, nullptr, 0.0f, 128);
    int32_t objects = 0;
    for (int32_t i = 0; i < count; ++i) {
        if ((buffer[i].element >> 16) != Land::LOADED_ENTRIES + 1) continue;
        ++objects;
        EXPECT_EQ((buffer[i].element & 0xFFFF) / 10, 1) << "the land's second object";
        EXPECT_EQ(Land::ContactMaterial(nullptr, buffer[i].element), 7);
    }
    EXPECT_EQ(objects, 10);
    wall->Disable();
    count = Land::GenerateTriangles(&pair, buffer, nullptr, 0.0f, 128);
    for (int32_t i = 0; i < count; ++i) EXPECT_NE(buffer[i].element >> 16, Land::LOADED_ENTRIES + 1);
}

} // namespace
