// The world around the bodies: the pause, the pools and their reports, the pair filter,
// the endpoint list, the detection (hits wake bodies, one owner's shapes never meet),
// the activation by distance and the archive registration lists.

#include "RigidBodyFixture.h"

#include "shell/GameClock.h"

#include <cmath>
#include <string>

namespace physics_world_test {

namespace {

std::vector<std::string> g_Reports;

void CaptureReport(const char* text, int level) {
    EXPECT_EQ(level, 3);
    g_Reports.push_back(text);
}

class PhysicsWorldTest : public RigidWorldTest {
protected:
    void SetUp() override {
        g_Reports.clear();
        Physics::SetErrorHook(&CaptureReport);
    }
    void TearDown() override { Physics::SetErrorHook(nullptr); }

    // Whether the endpoint list runs in ascending order of value.
    bool SweepSorted() const {
        for (SweepEndpoint* e = world->GetFirstEndpoint(); e && e->next; e = e->next) {
            if (e->next->Value() < e->Value()) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(PhysicsWorldTest, APausedUpdateOnlyRecordsTheStepTime) {
    RigidBody* body = MakeBody(Vec3{0, 10, 0});
    g_GamePaused = 1;
    world->Update(0.05f);
    g_GamePaused = 0;
    EXPECT_EQ(world->GetStepTime(), 0.05f);
    EXPECT_EQ(world->GetElapsed(), 0.0f);
    EXPECT_EQ(body->GetPosition().y, 10.0f);
    world->Update(0.05f);
    EXPECT_EQ(world->GetElapsed(), 0.05f);
    EXPECT_LT(body->GetPosition().y, 10.0f);
    // The step length is the step time only while the step runs.
    EXPECT_FLOAT_EQ(world->GetCurrentStep(), 1.0f / 60.0f);
}

TEST_F(PhysicsWorldTest, AnEmptyWorldStepsWithoutEffect) {
    Steps(3);
    EXPECT_EQ(world->GetDetectedBodyCount(), 0);
    EXPECT_EQ(world->GetGroupCount(), 0);
    EXPECT_EQ(world->GetFirstEndpoint(), nullptr);
}

TEST_F(PhysicsWorldTest, FullPoolsAndBadMaterialIdsAreReported) {
    world->SetGravity(Vec3{0, 0, 0});
    for (int i = 0; i < 512; ++i) {
        MakeBody(Vec3{0, 0, 0});
    }
    EXPECT_TRUE(g_Reports.empty());
    RigidBody* extra = MakeBody(Vec3{0, 0, 0});
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_EQ(g_Reports[0], "Error in Physics : You have exceeded the rigid body limit for this world [ 512 ]");
    EXPECT_EQ(world->GetRigidBodyCount(), 512);
    EXPECT_FALSE(extra->m_WorldLink.IsLinked());
    bodies.clear();
    EXPECT_EQ(world->GetRigidBodyCount(), 0);

    g_Reports.clear();
    for (int i = 0; i < 513; ++i) {
        shapes.push_back(std::make_unique<BoxCollisionBody>(Vec3{1, 1, 1}, world.get(), nullptr));
    }
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_EQ(g_Reports[0], "Error in Physics : You have exceeded the collision body limit for this world [ 512 ]");
    shapes.clear();

    g_Reports.clear();
    for (int i = 0; i < 512; ++i) {
        ASSERT_NE(world->AllocCollisionGroup(), nullptr);
        ASSERT_NE(world->AllocCollision(), nullptr);
    }
    EXPECT_EQ(world->AllocCollisionGroup(), nullptr);
    EXPECT_EQ(world->AllocCollision(), nullptr);
    ASSERT_EQ(g_Reports.size(), 2u);
    EXPECT_EQ(g_Reports[0], "Error in Physics : You have exceeded the limit for collision groups in this world [ 512 ]");
    EXPECT_EQ(g_Reports[1], "Error in Physics : You have exceeded the limit for collisions in this world [ 512 ]");

    g_Reports.clear();
    EXPECT_EQ(world->GetContactMaterial(256), nullptr);
    EXPECT_EQ(world->GetPhysicsMaterial(-1), nullptr);
    ASSERT_EQ(g_Reports.size(), 2u);
    EXPECT_EQ(g_Reports[0], "Error in Physics : MaterialId out of range [ 256 out of 256]");
    EXPECT_EQ(g_Reports[1], "Error in Physics : MaterialId out of range [ -1 out of 256]");
    ASSERT_NE(world->GetContactMaterial(255), nullptr);
    EXPECT_EQ(world->GetContactMaterial(255)->id, 255u);
    EXPECT_EQ(world->GetContactMaterial(7)->restitution, 0.3f);
    EXPECT_EQ(world->GetContactMaterial(7)->friction, 0.5f);
    EXPECT_STREQ(world->GetPhysicsMaterial(3)->collisionParticle.name, "NONE");
    EXPECT_EQ(world->GetPhysicsMaterial(3)->groundSoundIndex, -1);
}

TEST_F(PhysicsWorldTest, APairMeetsOnlyWhenTheTableAndBothMasksAgree) {
    world->SetGravity(Vec3{0, 0, 0});
    struct Case {
        bool enable;
        uint8_t maskA, maskB;
        bool meets;
    } cases[] = {
        {true, 255, 255, true},
        {false, 255, 255, false},
        {true, 255 & ~(1 << 2), 255, false}, // A may not meet group 2
        {true, 255, 255 & ~(1 << 0), false}, // B may not meet group 0
    };
    for (const Case& c : cases) {
        auto fresh = std::make_unique<Physics>();
        world.swap(fresh);
        if (c.enable) {
            world->EnablePair(0, 2);
        }
        RigidBody* a = MakeBody(Vec3{0, 0, 0});
        RigidBody* b = MakeBody(Vec3{0, 0.9f, 0});
        b->SetFlags(b->GetFlags() & ~(RB_MOVING | RB_TIMED));
        MakeBox(a, Vec3{1, 1, 1}, 0)->GetDesc()->mask = c.maskA;
        MakeBox(b, Vec3{1, 1, 1}, 2)->GetDesc()->mask = c.maskB;
        Steps(1);
        EXPECT_EQ(world->GetGroupCount() > 0, c.meets) << c.enable << " " << int(c.maskA) << " " << int(c.maskB);
        // A hit starts the resting body's lifetime (without gravity it rests again at once).
        EXPECT_EQ(b->HasFlags(RB_TIMED), c.meets);
        shapes.clear();
        bodies.clear();
        world.swap(fresh);
    }
}

TEST_F(PhysicsWorldTest, AHitWakesARestingBodyAndStartsItsLifetime) {
    world->EnablePair(0, 0);
    RigidBody* below = MakeBody(Vec3{0, 0, 0});
    below->SetFlags((below->GetFlags() & ~(RB_MOVING | RB_TIMED)) | RB_UNHIT);
    RigidBody* above = MakeBody(Vec3{0.2f, 1.3f, 0});
    MakeBox(below, Vec3{1, 1, 1});
    MakeBox(above, Vec3{1, 1, 1});
    Steps(1);
    EXPECT_FALSE(below->HasFlags(RB_MOVING));
    EXPECT_EQ(world->GetDetectedBodyCount(), 2);
    int steps = 0;
    while (!below->HasFlags(RB_MOVING) && steps < 60) {
        Steps(1);
        ++steps;
    }
    EXPECT_LT(steps, 60);
    EXPECT_TRUE(below->HasFlags(RB_TIMED));
    EXPECT_FALSE(below->HasFlags(RB_UNHIT));
    // Out-of-range and disabled bodies take no part in the detection.
    above->SetFlags(above->GetFlags() | RB_OUT_OF_RANGE);
    below->Disable();
    Steps(1);
    EXPECT_EQ(world->GetDetectedBodyCount(), 0);
}

TEST_F(PhysicsWorldTest, ABridgeBoxPushesScenery) {
    // A mover's bridge body: a box of infinite mass, moving, in group 1.
    world->SetGravity(Vec3{0, 0, 0});
    world->EnablePair(1, 2);
    RigidBody* bridge = MakeBody(Vec3{-1.05f, 0, 0}, INFINITY);
    bridge->SetFlags(bridge->GetFlags() | RB_STARTS_MOVING | RB_MOVING);
    EXPECT_EQ(bridge->GetInverseMass(), 0.0f);
    MakeBox(bridge, Vec3{1, 1, 1}, GROUP_BRIDGE);
    RigidBody* crate = MakeBody(Vec3{0, 0, 0}, 10.0f);
    crate->SetFlags(crate->GetFlags() & ~(RB_MOVING | RB_TIMED));
    CollisionBody* crateBox = MakeBox(crate, Vec3{1, 1, 1}, GROUP_SCENERY_2);
    bridge->SetLinearVelocity(3, 0, 0);
    for (int i = 0; i < 10 && world->GetGroupCount() == 0; ++i) {
        Steps(1);
    }
    ASSERT_GE(world->GetGroupCount(), 1);
    // The movable crate is the test's first body; the bridge keeps its own velocity.
    EXPECT_EQ(world->GetGroup(0)->collisionA, crateBox);
    EXPECT_EQ(world->GetGroup(0)->bodyB, bridge);
    // The resting crate moves off in the step it is struck: woken and timed, bounced off
    // at 1.3 x 3 (the default restitution 0.3), and already moved by it.
    EXPECT_TRUE(crate->HasFlags(RB_MOVING));
    EXPECT_TRUE(crate->HasFlags(RB_TIMED));
    EXPECT_NEAR(crate->GetLinearVelocity().x, 3.9f, 1e-3f);
    EXPECT_GT(crate->GetPosition().x, 0.0f);
    EXPECT_EQ(bridge->GetLinearVelocity().x, 3.0f);
}

TEST_F(PhysicsWorldTest, OneBodysCollisionBodiesNeverMeet) {
    world->EnablePair(0, 0);
    world->SetGravity(Vec3{0, 0, 0});
    RigidBody* body = MakeBody(Vec3{0, 0, 0});
    body->SetLinearVelocity(1, 0, 0);
    MakeBox(body, Vec3{1, 1, 1});
    MakeBox(body, Vec3{1, 1, 1});
    Steps(3);
    EXPECT_EQ(world->GetGroupCount(), 0);
}

TEST_F(PhysicsWorldTest, TheEndpointListStaysSortedAsBodiesMove) {
    world->SetGravity(Vec3{0, 0, 0});
    const float xs[] = {5.0f, -3.0f, 0.5f, 12.0f, -7.5f};
    std::vector<RigidBody*> movers;
    for (float x : xs) {
        RigidBody* body = MakeBody(Vec3{x, 0, 0});
        MakeBox(body, Vec3{1, 1, 1});
        movers.push_back(body);
    }
    EXPECT_TRUE(SweepSorted());
    int count = 0;
    for (SweepEndpoint* e = world->GetFirstEndpoint(); e; e = e->next) {
        ++count;
    }
    EXPECT_EQ(count, 10);
    // Moving bodies repair the list by swaps during the detection.
    movers[0]->SetLinearVelocity(-600, 0, 0); // ten units a step
    movers[4]->SetLinearVelocity(600, 0, 0);
    Steps(2);
    EXPECT_TRUE(SweepSorted());
    // A body put far away by hand is placed by the full sort.
    movers[2]->SetPosition(Vec3{-40, 0, 0});
    for (CollisionBody* c = movers[2]->GetFirstCollisionBody(); c; c = c->GetNext()) {
        c->UpdateBounds();
    }
    world->SortSweep();
    EXPECT_TRUE(SweepSorted());
    EXPECT_EQ(world->GetFirstEndpoint()->owner, movers[2]->GetFirstCollisionBody());
    // Taking a body off leaves the rest linked and sorted.
    world->RemoveSweep(movers[3]->GetFirstCollisionBody());
    EXPECT_FALSE(movers[3]->GetFirstCollisionBody()->IsOnSweep());
    EXPECT_TRUE(SweepSorted());
}

TEST_F(PhysicsWorldTest, ActivationFollowsDistanceViewDirectionAndState) {
    world->SetGravity(Vec3{0, 0, 0});
    world->SetPosition(Vec3{100, 0, 100});
    world->SetViewDirection(Vec3{1, 0, 0});
    struct Case {
        bool moving;
        float ahead;   // along the view direction
        float aside;   // across it
        uint8_t activation;
        bool inRange;
    } cases[] = {
        {false, 99.0f, 0, 100, true},   {false, 101.0f, 0, 100, false}, // its own byte in front
        {false, 149.0f, 0, 255, true},  {false, 151.0f, 0, 255, false}, // at most 150 in front
        {false, -49.0f, 0, 255, true},  {false, -51.0f, 0, 255, false}, // 50 behind
        {false, 0, 51.0f, 255, false},                                  // beside counts as behind
        {true, 249.0f, 0, 10, true},    {true, 251.0f, 0, 10, false},   // moving: 250 in front
        {true, -99.0f, 0, 10, true},    {true, -101.0f, 0, 10, false},  // and 100 behind
    };
    for (const Case& c : cases) {
        RigidBody* body = MakeBody(Vec3{100 + c.ahead, 0, 100 + c.aside}, 1.0f);
        body->GetData()->activationDistance = c.activation;
        if (!c.moving) {
            body->SetFlags(body->GetFlags() & ~RB_MOVING);
        }
        MakeBox(body, Vec3{1, 1, 1});
    }
    // Four bodies a step: three steps visit all eleven once.
    Steps(3);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const RigidBody* body = bodies[i].get();
        EXPECT_EQ(!body->HasFlags(RB_OUT_OF_RANGE), cases[i].inRange) << "case " << i;
        EXPECT_EQ(body->GetFirstCollisionBody()->IsOnSweep(), cases[i].inRange) << "case " << i;
    }
    // Turning the viewer round brings the bodies behind back and sends the others out.
    world->SetViewDirection(Vec3{-1, 0, 0});
    Steps(3);
    EXPECT_TRUE(!bodies[5]->HasFlags(RB_OUT_OF_RANGE));   // resting 51 behind, now ahead
    EXPECT_TRUE(bodies[2]->HasFlags(RB_OUT_OF_RANGE));    // resting 149 now behind
}

TEST_F(PhysicsWorldTest, ActivationTakesFourBodiesAStepAndSkipsBridgeBodies) {
    world->SetGravity(Vec3{0, 0, 0});
    for (int i = 0; i < 8; ++i) {
        RigidBody* body = MakeBody(Vec3{1000, 0, 0});
        MakeBox(body, Vec3{1, 1, 1}, i == 7 ? GROUP_BRIDGE : GROUP_SCENERY_2);
    }
    MakeBody(Vec3{1000, 0, 0}); // no collision body: skipped but counted
    auto outOfRange = [&] {
        int n = 0;
        for (auto& b : bodies) {
            n += b->HasFlags(RB_OUT_OF_RANGE) ? 1 : 0;
        }
        return n;
    };
    Steps(1);
    EXPECT_EQ(outOfRange(), 4);
    Steps(1);
    EXPECT_EQ(outOfRange(), 7);
    Steps(5);
    EXPECT_EQ(outOfRange(), 7);
    EXPECT_FALSE(bodies[7]->HasFlags(RB_OUT_OF_RANGE));
}

TEST_F(PhysicsWorldTest, ReleasingAnArchiveTakesAllItsBodiesWhereverTheyLie) {
    world->SetGravity(Vec3{0, 0, 0});
    Archive* first = reinterpret_cast<Archive*>(0x1000);
    Archive* second = reinterpret_cast<Archive*>(0x2000);
    for (int i = 0; i < 6; ++i) {
        RigidBody* body = MakeBody(Vec3{static_cast<float>(i), 0, 0});
        CollisionBody* box = MakeBox(body, Vec3{1, 1, 1});
        world->RegisterArchiveBody(i % 2 ? second : first, body);
        world->RegisterArchiveCollisionBody(i % 2 ? second : first, box);
    }
    EXPECT_EQ(world->GetRigidBodyCount(), 6);
    world->ReleaseArchive(first);
    EXPECT_EQ(world->GetRigidBodyCount(), 3);
    EXPECT_EQ(world->GetCollisionBodyCount(), 3);
    for (int i = 0; i < 6; ++i) {
        const bool kept = i % 2 == 1;
        EXPECT_EQ(bodies[static_cast<size_t>(i)]->m_WorldLink.IsLinked(), kept) << i;
        EXPECT_EQ(world->IsRegistered(bodies[static_cast<size_t>(i)].get()), kept) << i;
        EXPECT_EQ(shapes[static_cast<size_t>(i)]->IsOnSweep(), kept) << i;
    }
    EXPECT_TRUE(SweepSorted());
    Steps(4);
    // Bodies out of the world can go in any order.
    bodies[0].reset();
    shapes[0].reset();
    world->ReleaseArchive(second);
    EXPECT_EQ(world->GetRigidBodyCount(), 0);
    EXPECT_EQ(world->GetFirstEndpoint(), nullptr);
    Steps(2);
}

} // namespace

} // namespace physics_world_test
