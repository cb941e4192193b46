// The mover's queries over land blocks: the overlapping vehicle among the movers filed in
// the cells around a point, the box of a model tree, the blended condition, and the swap
// of animation scripts that no manager can do yet.

#include "BlockFixture.h"
#include "scene/T_INSTANCE.h"
#include "world/damage/Damage2.h"
#include "world/damage/Damage2Bit.h"
#include "world/land/LandCell.h"

namespace mover_query_test {

namespace {

struct Vehicle : Mover {
    bool IsVehicle() const override { return true; }
};

// A damage model of one part at health 20.
Damage2* FixedHealth(Mover* mover) {
    Damage2* model = new Damage2(mover);
    Damage2Bit* part = new Damage2Bit(model);
    part->SetHealth(20.0f, false, true);
    model->m_Bits = new Damage2Bit*[1]{part};
    model->m_BitCount = 1;
    return model;
}

struct MoverQueries : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        const levelwriter::Level level = Level("block 0 blk00 cells 0 0 1 1 step 32\n"
                                               "region 0:0 vertices 0,0 128,0 128,128 0,128\n");
        LoadLevel(level);
        WriteBlock(level, 0, "DRAW-DIST 300\n");
        Land::SetForcedBlock(0, 0);
        ASSERT_TRUE(Activate(0)->m_Activated);
    }
    // An enabled mover of bounding radius 2 at the position, filed in its cell.
    template <class T> T* Place(const Vec3& at) {
        T* m = new T;
        EXPECT_TRUE(world.AddMover(m));
        m->m_BoundingRadius = 2.0f;
        m->Enable();
        m->SetPosition(at);
        return m;
    }
};

TEST_F(MoverQueries, AVehicleOverlapsWhenNearerThanBothRadiiAndTheMargin) {
    Mover* self = Place<Mover>(Vec3{60, 0, 60});
    // Radii 2 + 2 and a margin of 1: found at 4.9, not at exactly 5.
    Vehicle* near = Place<Vehicle>(Vec3{64.9f, 0, 60});
    EXPECT_EQ(self->FindOverlappingVehicle(Vec3{60, 0, 60}, 1.0f), near);
    near->SetPosition(Vec3{65, 0, 60});
    EXPECT_EQ(self->FindOverlappingVehicle(Vec3{60, 0, 60}, 1.0f), nullptr);
    // Across a cell border (x 64) it is still among the 3 x 3 cells.
    near->SetPosition(Vec3{63, 0, 60});
    EXPECT_EQ(near->m_CellColumn, 0);
    EXPECT_EQ(self->FindOverlappingVehicle(Vec3{66, 0, 60}, 1.0f), near);
    // Never itself, never a mover that is no vehicle, never a disabled (unfiled) one.
    EXPECT_EQ(near->FindOverlappingVehicle(Vec3{63, 0, 60}, 1.0f), nullptr);
    Place<Mover>(Vec3{61, 0, 61});
    near->Disable();
    EXPECT_EQ(self->FindOverlappingVehicle(Vec3{60, 0, 60}, 1.0f), nullptr);
}

TEST_F(MoverQueries, TheConditionBlendsTheModelsHealthWithTheMoversAndTheSwapIsRefused) {
    Mover* m = Place<Mover>(Vec3{10, 0, 10});
    m->m_Health = 80.0f;
    EXPECT_FLOAT_EQ(m->GetCondition(1, 0.5f), 80.0f) << "without a model, the health";
    m->m_DamageModel = FixedHealth(m);
    EXPECT_FLOAT_EQ(m->GetCondition(1, 1.0f), 80.0f);
    EXPECT_FLOAT_EQ(m->GetCondition(1, 0.0f), 20.0f);
    EXPECT_FLOAT_EQ(m->GetCondition(1, 0.25f), 35.0f);
    LogCapture log;
    EXPECT_FALSE(m->SetAnimation("a", "b", "c", "d", true));
    EXPECT_TRUE(m->IsEnabled());
    EXPECT_FALSE(m->IsLocked());
    EXPECT_TRUE(log.contains("Can't change animations on this mover"));
}

TEST_F(MoverQueries, AModelTreesBoxTakesEveryEnabledDescendantInWorldSpace) {
    // ROOT's own box in its own space; CHILD 10 units along x with its box; GRAND under
    // CHILD 5 units up; OFF switched off.
    const std::vector<uint8_t> bytes = arcwriter::Build(ParseManifestEntries(
        dir, "node ROOT - box=-1,0,-1,1,2,1\n"
             "node CHILD ROOT pos=10,0,0 box=-1,-1,-1,1,1,1\n"
             "node OFF ROOT pos=-50,0,0 box=-1,-1,-1,1,1,1\n"
             "node GRAND CHILD pos=0,5,0 box=0,0,0,1,1,1\n"));
    Archive* a = StreamWrittenArchive(dir, "tree", bytes);
    T_INSTANCE* root = static_cast<T_INSTANCE*>(a->GetInstance("ROOT"));
    ASSERT_NE(root, nullptr);
    root->FindChild("OFF")->Disable();
    root->AdvanceAnim(0.0f);
    Vec3 lo{99, 99, 99}, hi{-99, -99, -99};
    Mover::ComputeInstanceBounds(root, &lo, &hi);
    EXPECT_FLOAT_EQ(lo.x, -1.0f);
    EXPECT_FLOAT_EQ(hi.x, 11.0f);
    EXPECT_FLOAT_EQ(lo.y, -1.0f);
    EXPECT_FLOAT_EQ(hi.y, 6.0f) << "the grandchild's box";
    EXPECT_FLOAT_EQ(hi.z, 1.0f);
    ReleaseArchive(&a);
}

} // namespace

} // namespace mover_query_test
