// The land's physics objects: their records read from hand-made global physics files
// (and the records that are not objects, or not whole ones, as a table), and their boxes
// in the land's collision, which a body meets only while the object is enabled.

#include "BlockFixture.h"
#include "PhysicsObjectFile.h"
#include "world/land/LandPhysicsObject.h"

#include <limits>

namespace land_physics_object_test {

namespace {

using physicsobjectfile::FileOf;
using physicsobjectfile::Record;

TEST_F(LandFixture, PhysicsObjectsAreReadFromTheirRecordsAndOthersStayPlainPoints) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        Record record;
        bool object; // made a physics object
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
    Record older = good; // written before the objects: the plain 96 bytes
    older.size = 96;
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
        {"a whole object", good, true, nullptr},
        {"shown only with a variant", shown, true, nullptr},
        {"an older plain record", older, false, nullptr},
        {"another layout", later, false, "names layout 2"},
        {"a type outside the 800s", plainType, false, nullptr},
        {"a flat box", flat, false, "has no box"},
        {"a size that is no number", notANumber, false, "has no box"},
        {"a size beyond 1000", huge, false, "has no box"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const std::vector<uint8_t> file = FileOf({c.record});
        ASSERT_TRUE(Land::ReadGlobalPhyData(file.data(), file.size(), "objects"));
        ASSERT_EQ(Land::GetActionPointCount(), 1);
        UserData* point = Land::GetActionPoint(0);
        ASSERT_NE(point, nullptr) << "every record reads, as an object or a plain point";
        LandPhysicsObject* object = ObjectCast<LandPhysicsObject>(point);
        EXPECT_EQ(object != nullptr, c.object);
        EXPECT_EQ(point->m_TypeNumber, c.record.type);
        EXPECT_FLOAT_EQ(point->GetPosition().z, 20.0f);
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << log.text();
        } else {
            EXPECT_FALSE(log.contains("LandPhysicsObject")) << log.text();
        }
        EXPECT_EQ(Land::GetPhysicsObjectCount(), c.object ? 1 : 0);
        if (object == nullptr) continue;
        EXPECT_EQ(Land::GetPhysicsObject(0), object);
        EXPECT_EQ(Land::GetPhysicsObject(1), nullptr);
        EXPECT_EQ(object->m_HideWithId, c.record.hideWith);
        EXPECT_EQ(object->m_ShowWithId, c.record.showWith);
        EXPECT_EQ(object->m_Material, 4);
        // The box around the point: 10 +- 2, 1 +- 1, 20 +- 3.
        EXPECT_FLOAT_EQ(object->BoxMin().x, 8.0f);
        EXPECT_FLOAT_EQ(object->BoxMin().y, 0.0f);
        EXPECT_FLOAT_EQ(object->BoxMin().z, 17.0f);
        EXPECT_FLOAT_EQ(object->BoxMax().x, 12.0f);
        EXPECT_FLOAT_EQ(object->BoxMax().y, 2.0f);
        EXPECT_FLOAT_EQ(object->BoxMax().z, 23.0f);
        // The base land has an object there unless it shows only with a variant.
        const bool base = c.record.showWith < 1;
        EXPECT_EQ(object->IsEnabled(), base);
        object->Disable();
        object->Reset();
        EXPECT_EQ(object->IsEnabled(), base);
        // A path set leaves it alone.
        Land::SelectPathSet(3);
        EXPECT_EQ(object->IsEnabled(), base);
        Land::SelectPathSet(-1);
    }
    Land::ReleaseGlobalPhyData();
    EXPECT_EQ(Land::GetPhysicsObjectCount(), 0);
}

TEST_F(LandFixture, APhysicsObjectRecordCutShortIsAPlainPointAndTheRecordsAfterItStillRead) {
    // The object's record names layout 1 but the file ends 10 bytes into its fields.
    Record whole;
    whole.showWith = 5;
    std::vector<uint8_t> file = FileOf({Record{}, whole});
    file.resize(file.size() - 10);
    physicsobjectfile::Put32(file, 28, static_cast<uint32_t>(file.size())); // the (empty) region table
    LogCapture log;
    ASSERT_TRUE(Land::ReadGlobalPhyData(file.data(), file.size(), "objects"));
    ASSERT_EQ(Land::GetActionPointCount(), 2);
    EXPECT_NE(ObjectCast<LandPhysicsObject>(Land::GetActionPoint(0)), nullptr);
    ASSERT_NE(Land::GetActionPoint(1), nullptr);
    EXPECT_EQ(ObjectCast<LandPhysicsObject>(Land::GetActionPoint(1)), nullptr);
    EXPECT_EQ(Land::GetPhysicsObjectCount(), 1);
    EXPECT_TRUE(log.contains("has 106 bytes, fewer than 116")) << log.text();
    Land::ReleaseGlobalPhyData();
}

// Block 0 of 2 x 2 cells at height 3; a physics object that is a platform 12 x 2 x 12
// (x 74 to 86, y 3 to 5, z 94 to 106), and one across the block at x 40 to 41 from the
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
        Record platform;
        platform.position = Vec3{80.0f, 4.0f, 100.0f};
        platform.half[0] = platform.half[2] = 6.0f;
        const std::vector<uint8_t> file = FileOf({platform, wall});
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
        // A box of 1 on the ground (its middle 0.6 over the kerb at 3) pushed east at 8 a
        // second for 2.4 s, which would take it to x 49.
        Mover* box = Box(1.0f, Vec3{30, 3.6f, 32}, 1.0f);
        for (int i = 0; i < 120; ++i) {
            box->SetLinearVelocity(Vec3{8.0f, 0.0f, 0.0f});
            world.StepPhysics();
            Events::EndFrame(0.02f);
        }
        if (enabled) {
            EXPECT_LT(box->GetPosition().x, 40.0f);
            EXPECT_GT(box->GetPosition().x, 38.5f) << "stopped at the object's face, half its size away";
        } else {
            EXPECT_GT(box->GetPosition().x, 45.0f);
        }
        box->Disable();
    }
    // A box dropped onto the platform rests on its top (5) while it is enabled, and on the
    // ground (3) once it is disabled (the kit has put it to rest by then: the object's
    // going wakes it).
    LandPhysicsObject* platform = Land::GetPhysicsObject(0);
    Mover* drop = Box(1.0f, Vec3{80.0f, 8.0f, 100.0f}, 1.0f);
    for (int i = 0; i < 120; ++i) {
        world.StepPhysics();
        Events::EndFrame(0.02f);
    }
    EXPECT_NEAR(drop->GetPosition().y, 5.5f, 0.2f);
    platform->Disable();
    for (int i = 0; i < 120; ++i) {
        world.StepPhysics();
        Events::EndFrame(0.02f);
    }
    EXPECT_NEAR(drop->GetPosition().y, 3.5f, 0.2f);
    drop->Disable();
    // The kit's triangles of the object: ten, in its material, numbered after the walls'
    // by the object's place among the land's objects.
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

} // namespace land_physics_object_test
