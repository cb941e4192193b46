// Boxes and hulls against the land body over flat test meshes.

#include "RigidBodyFixture.h"

#include <cmath>

namespace land_contact_test {

namespace {

class LandContactTest : public RigidWorldTest {
protected:
    void SetUp() override {
        world->EnablePair(0, 7);
        world->CreateLandBody(&land);
    }
    TestLand land;
};

// A mesh whose polygons have line collision switched off.
class NoLineMesh : public FlatLandMesh {
public:
    using FlatLandMesh::FlatLandMesh;
    bool HasLineCollision(int32_t) const override { return false; }
};

TEST_F(LandContactTest, APileOfCratesSettlesAndRests) {
    world->EnablePair(0, 0);
    FlatLandMesh ground(-16, -16, 16, 16, 0.0f, 4.0f);
    land.slots[0] = &ground;
    // Three by three crates of 20 units of mass, two by two on them, dropped from a little
    // above their places.
    std::vector<RigidBody*> crates;
    std::vector<Vec3> places;
    for (int i = 0; i < 13; ++i) {
        const bool top = i >= 9;
        const int cell = top ? i - 9 : i, side = top ? 2 : 3;
        const float offset = top ? 0.55f : 0.0f;
        places.push_back(Vec3{offset + (cell % side) * 1.1f, top ? 1.5f : 0.5f, offset + (cell / side) * 1.1f});
        crates.push_back(MakeBody(places.back() + Vec3{0, 0.1f, 0}, 20.0f));
        MakeBox(crates.back(), Vec3{1, 1, 1});
    }
    Steps(300);
    for (size_t i = 0; i < crates.size(); ++i) {
        EXPECT_FALSE(crates[i]->HasFlags(RB_MOVING)) << i;
        EXPECT_NEAR(crates[i]->GetPosition().x, places[i].x, 0.05f) << i;
        EXPECT_NEAR(crates[i]->GetPosition().y, places[i].y, 0.03f) << i;
        EXPECT_NEAR(crates[i]->GetPosition().z, places[i].z, 0.05f) << i;
    }
    EXPECT_EQ(world->GetGroupCount(), 0);
    // A crate thrown into the pile wakes the crate it hits and pushes it along. The rows
    // beside its own are only nudged through the top layer: the far corners stay within a
    // centimetre of where they rested.
    std::vector<Vec3> rested;
    for (RigidBody* crate : crates) {
        crate->SetFlags(crate->GetFlags() & ~RB_TIMED);
        rested.push_back(crate->GetPosition());
    }
    RigidBody* thrown = MakeBody(Vec3{-3.0f, 0.55f, 1.1f}, 20.0f);
    MakeBox(thrown, Vec3{1, 1, 1});
    thrown->SetLinearVelocity(8.0f, 0, 0);
    Steps(30);
    EXPECT_TRUE(crates[3]->HasFlags(RB_TIMED));
    EXPECT_GT(crates[3]->GetPosition().x, rested[3].x + 0.05f);
    for (int corner : {2, 8}) {
        EXPECT_LT((crates[corner]->GetPosition() - rested[corner]).Length(), 0.01f) << corner;
    }
}

TEST_F(LandContactTest, ACrateWhoseSupportSlidesAwayFallsToTheGround) {
    world->EnablePair(0, 0);
    FlatLandMesh ground(-16, -16, 16, 16, 0.0f, 4.0f);
    land.slots[0] = &ground;
    // Two stacks of two crates of 20; each lower crate is sent sliding from under its
    // upper one, at 6 and at 10 units a second.
    const float speeds[2] = {6.0f, 10.0f};
    RigidBody* lower[2];
    RigidBody* upper[2];
    for (int i = 0; i < 2; ++i) {
        const float z = i == 0 ? -4.0f : 4.0f;
        lower[i] = MakeBody(Vec3{0, 0.55f, z}, 20.0f);
        MakeBox(lower[i], Vec3{1, 1, 1});
        upper[i] = MakeBody(Vec3{0, 1.6f, z}, 20.0f);
        MakeBox(upper[i], Vec3{1, 1, 1});
    }
    Steps(240);
    for (int i = 0; i < 2; ++i) {
        ASSERT_FALSE(lower[i]->HasFlags(RB_MOVING)) << i;
        ASSERT_FALSE(upper[i]->HasFlags(RB_MOVING)) << i;
        ASSERT_NEAR(upper[i]->GetPosition().y, 1.5f, 0.03f) << i;
        lower[i]->SetLinearVelocity(speeds[i], 0, 0);
        lower[i]->SetFlags(lower[i]->GetFlags() | RB_MOVING);
    }
    // A crate falls 1 unit in under half a second; the slower support is out from under
    // it after a sixth of one.
    Steps(60);
    for (int i = 0; i < 2; ++i) {
        EXPECT_LT(upper[i]->GetPosition().y, 1.0f) << "speed " << speeds[i];
    }
    Steps(180);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(upper[i]->HasFlags(RB_MOVING)) << "speed " << speeds[i];
        EXPECT_GE(upper[i]->GetPosition().y, 0.499f) << "speed " << speeds[i];
        EXPECT_LT(upper[i]->GetPosition().y, 0.51f) << "speed " << speeds[i];
        EXPECT_GT(lower[i]->GetPosition().x, 1.5f) << "speed " << speeds[i];
        EXPECT_FALSE(lower[i]->HasFlags(RB_MOVING)) << "speed " << speeds[i];
    }
}

TEST_F(LandContactTest, ASpinningCrateIsBrakedByFrictionAsFastAsASlidingOne) {
    FlatLandMesh ground(-8, -8, 8, 8, 0.0f);
    land.slots[0] = &ground;
    RigidBody* spun = MakeBody(Vec3{-3, 0.55f, 0}, 20.0f);
    MakeBox(spun, Vec3{1, 1, 1});
    RigidBody* slid = MakeBody(Vec3{0, 0.55f, -4}, 20.0f);
    MakeBox(slid, Vec3{1, 1, 1});
    // And one spinning on another crate: their faces brake it as the ground does.
    world->EnablePair(0, 0);
    RigidBody* base = MakeBody(Vec3{3, 0.55f, 3}, 20.0f);
    MakeBox(base, Vec3{1, 1, 1});
    RigidBody* top = MakeBody(Vec3{3, 1.6f, 3}, 20.0f);
    MakeBox(top, Vec3{1, 1, 1});
    Steps(240);
    for (RigidBody* body : {spun, slid, base, top}) {
        ASSERT_FALSE(body->HasFlags(RB_MOVING));
    }
    const Vec3 spunAt = spun->GetPosition();
    const Vec3 topAt = top->GetPosition();
    // The same energy: 4 rad/s about the vertical, or I w^2 / m = (4 / sqrt 6)^2 along x
    // (a unit cube's moment of inertia is m / 6).
    spun->SetAngularVelocity(0, 4, 0);
    spun->SetFlags(spun->GetFlags() | RB_MOVING);
    slid->SetLinearVelocity(4.0f / std::sqrt(6.0f), 0, 0);
    slid->SetFlags(slid->GetFlags() | RB_MOVING);
    top->SetAngularVelocity(0, 4, 0);
    top->SetFlags(top->GetFlags() | RB_MOVING);
    int spinSteps = -1, slideSteps = -1, stackSteps = -1;
    for (int step = 1; step <= 600 && (spinSteps < 0 || slideSteps < 0 || stackSteps < 0); ++step) {
        Steps(1);
        if (stackSteps < 0 && !top->HasFlags(RB_MOVING) && !base->HasFlags(RB_MOVING)) {
            stackSteps = step;
        }
        if (spinSteps < 0 && !spun->HasFlags(RB_MOVING)) {
            spinSteps = step;
        }
        if (slideSteps < 0 && !slid->HasFlags(RB_MOVING)) {
            slideSteps = step;
        }
    }
    ASSERT_GT(slideSteps, 0);
    ASSERT_GT(spinSteps, 0) << "still turning at " << spun->GetAngularVelocity().y << " rad/s after 10 s";
    EXPECT_LT(spinSteps, 2 * slideSteps) << spinSteps << " steps against " << slideSteps;
    EXPECT_GT(2 * spinSteps, slideSteps) << spinSteps << " steps against " << slideSteps;
    // The brake turns the crate about its own centre: it neither walks nor lifts.
    EXPECT_NEAR(spun->GetPosition().x, spunAt.x, 0.02f);
    EXPECT_NEAR(spun->GetPosition().z, spunAt.z, 0.02f);
    EXPECT_NEAR(spun->GetPosition().y, spunAt.y, 0.01f);
    EXPECT_EQ(spun->GetAngularVelocity(), Vec3{});
    ASSERT_GT(stackSteps, 0) << "the top crate still turns at " << top->GetAngularVelocity().y << " rad/s after 10 s";
    EXPECT_LT(stackSteps, 3 * slideSteps) << stackSteps << " steps against " << slideSteps;
    EXPECT_NEAR(top->GetPosition().x, topAt.x, 0.05f);
    EXPECT_NEAR(top->GetPosition().z, topAt.z, 0.05f);
    EXPECT_NEAR(top->GetPosition().y, topAt.y, 0.02f);
}

TEST(LandPolygonDepthTest, ASegmentMustCrossThePlaneStrictlyInsideThePolygon) {
    FlatLandMesh mesh(0, 0, 4, 4, 1.0f);
    const int32_t cell = 1 * 4 + 2; // x 2..3, z 1..2
    struct Case {
        Vec3 a, b;
        bool hit;
        Vec3 point;
        float depth;
    } cases[] = {
        {{2.5f, 1.5f, 1.5f}, {2.5f, 0.8f, 1.5f}, true, {2.5f, 1.0f, 1.5f}, 0.2f},  // downwards
        {{2.5f, 0.8f, 1.5f}, {2.5f, 1.5f, 1.5f}, true, {2.5f, 1.0f, 1.5f}, 0.2f},  // upwards: run from the top
        {{2.2f, 1.5f, 1.9f}, {2.8f, 0.5f, 1.1f}, true, {2.5f, 1.0f, 1.5f}, 0.5f},  // slanted
        {{2.9f, 1.5f, 1.2f}, {2.9f, 0.5f, 1.2f}, true, {2.9f, 1.0f, 1.2f}, 0.5f},  // the quad's second triangle
        {{2.5f, 1.0f, 1.5f}, {2.5f, 0.5f, 1.5f}, false, {}, 0},                   // starts on the plane
        {{2.1f, 1.0f, 1.5f}, {2.9f, 1.0f, 1.5f}, false, {}, 0},                   // lies in the plane
        {{3.5f, 1.5f, 1.5f}, {3.5f, 0.5f, 1.5f}, false, {}, 0},                   // beside the polygon
        {{2.5f, 1.5f, 1.5f}, {2.5f, 1.2f, 1.5f}, false, {}, 0},                   // ends above it
    };
    for (const Case& c : cases) {
        Vec3 hit{};
        float depth = 0;
        ASSERT_EQ(mesh.TestPolygonDepth(cell, c.a, c.b, &hit, &depth), c.hit) << c.a.x << "," << c.a.y;
        if (c.hit) {
            EXPECT_NEAR(hit.x, c.point.x, 1e-5f);
            EXPECT_NEAR(hit.y, c.point.y, 1e-5f);
            EXPECT_NEAR(hit.z, c.point.z, 1e-5f);
            EXPECT_NEAR(depth, c.depth, 1e-5f);
        }
    }
    Vec3 hit;
    float depth;
    NoLineMesh off(0, 0, 4, 4, 1.0f);
    EXPECT_FALSE(off.TestPolygonDepth(cell, cases[0].a, cases[0].b, &hit, &depth));
    EXPECT_FALSE(mesh.TestPolygonDepth(99, cases[0].a, cases[0].b, &hit, &depth));
}

TEST_F(LandContactTest, DroppedBoxesSettleAtTheirHalfHeight) {
    FlatLandMesh ground(-8, -8, 8, 8, 0.0f);
    land.slots[2] = &ground;
    RigidBody* light = MakeBody(Vec3{0.3f, 2.0f, -0.4f}, 1.0f, Vec3{1, 1, 1});
    MakeBox(light, Vec3{1, 1, 1});
    RigidBody* heavy = MakeBody(Vec3{-4.2f, 3.0f, 2.6f}, 50.0f, Vec3{2, 1, 1});
    MakeBox(heavy, Vec3{2, 1, 1});
    Steps(600);
    // Both take the resting state on the ground, still: at their half heights or within
    // a step's fall above them (the contact is found at the trial step's position, and
    // the impulse stops a body before it gets there).
    for (RigidBody* body : {light, heavy}) {
        EXPECT_FALSE(body->HasFlags(RB_MOVING));
        EXPECT_GE(body->GetPosition().y, 0.499f);
        EXPECT_LT(body->GetPosition().y, 0.51f);
        EXPECT_EQ(body->GetLinearVelocity(), Vec3{});
        EXPECT_EQ(body->GetAngularVelocity(), Vec3{});
    }
    // And they stay where they rest.
    for (int i = 0; i < 60; ++i) {
        Steps(1);
        for (RigidBody* body : {light, heavy}) {
            EXPECT_GE(body->GetPosition().y, 0.499f);
            EXPECT_LT(body->GetPosition().y, 0.51f);
            EXPECT_NEAR(body->GetOrientation()[3], 1.0f, 1e-4f);
        }
    }
    EXPECT_NEAR(light->GetPosition().x, 0.3f, 1e-3f);
    EXPECT_NEAR(light->GetPosition().z, -0.4f, 1e-3f);
    EXPECT_NEAR(heavy->GetPosition().x, -4.2f, 1e-3f);
}

TEST_F(LandContactTest, AnEdgeOnTwoBlocksCountsBothHitsAndCachesTheLaterOne) {
    auto left = std::make_unique<FlatLandMesh>(-4, -4, 0, 4, 0.0f);
    FlatLandMesh right(0, -4, 4, 4, 0.0f);
    land.slots[0] = left.get();
    land.slots[1] = &right;
    world->SetGravity(Vec3{0, 0, 0});
    // Its left edges stand on the blocks' border (x = 0), its right ones in the right block.
    RigidBody* body = MakeBody(Vec3{0.5f, 0.4f, 0.5f});
    BoxCollisionBody* box = MakeBox(body, Vec3{1, 1, 1});
    ASSERT_TRUE(BoxCollisionBody::CollideLand(box, world->GetLandBody()));
    ASSERT_EQ(world->GetCollisionCount(), 1);
    const Collision* c = world->GetGroup(0)->first;
    // Four hits at x = 0 (two edges, both blocks) and two at x = 1: the average x is 1/3.
    EXPECT_NEAR(c->GetPoint().x, 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(c->GetPoint().y, 0.0f, 1e-5f);
    EXPECT_NEAR(c->depth, 0.1f, 1e-5f);
    EXPECT_EQ(c->normal, (Vec3{0, 1, 0}));
    EXPECT_EQ(c->group->bodyB, nullptr);
    int onRight = 0, cached = 0;
    for (int i = 0; i < 12; ++i) {
        cached += box->GetCacheMesh(i) ? 1 : 0;
        onRight += box->GetCacheMesh(i) == &right ? 1 : 0;
    }
    EXPECT_EQ(cached, 4);
    EXPECT_EQ(onRight, 4);
    // Cached edges test their polygon first: a second pass tests only those four on the
    // right block, and nothing of the left unless an edge misses.
    right.testedPolygons = 0;
    left->testedPolygons = 0;
    BoxCollisionBody::CollideLand(box, world->GetLandBody());
    EXPECT_GE(right.testedPolygons, 4);
    // A mesh that goes away empties the caches that point at it.
    land.slots[1] = nullptr;
    {
        FlatLandMesh gone(0, -4, 4, 4, 0.0f);
        land.slots[1] = &gone;
        box->ResetCaches();
        BoxCollisionBody::CollideLand(box, world->GetLandBody());
        land.slots[1] = nullptr;
    }
    for (int i = 0; i < 12; ++i) {
        EXPECT_NE(box->GetCacheMesh(i), &right);
        EXPECT_EQ(box->GetCacheMesh(i), box->GetCacheMesh(i) ? left.get() : nullptr);
    }
    BoxCollisionBody::CollideLand(box, world->GetLandBody());
}

TEST_F(LandContactTest, AHullMeetsTheLandOnlyWhileMovingIntoIt) {
    FlatLandMesh ground(-4, -4, 4, 4, 0.0f);
    land.slots[3] = &ground;
    world->SetGravity(Vec3{0, 0, 0});
    const CubeHull cube(0.3f);
    RigidBody* body = MakeBody(Vec3{0.5f, 0.25f, 0.5f});
    HullCollisionBody* hull = MakeHull(body, cube, 0.3f);
    hull->UpdateBounds();
    EXPECT_FALSE(HullCollisionBody::CollideLand(hull, world->GetLandBody()));
    body->SetLinearVelocity(0, -1, 0);
    hull->UpdateBounds();
    ASSERT_TRUE(HullCollisionBody::CollideLand(hull, world->GetLandBody()));
    ASSERT_EQ(world->GetCollisionCount(), 1);
    const Collision* c = world->GetGroup(0)->first;
    EXPECT_NEAR(c->depth, 0.05f, 1e-5f);
    EXPECT_EQ(c->normal, (Vec3{0, 1, 0}));
    EXPECT_NEAR(c->GetPoint().y, 0.0f, 1e-6f);
    // A dropped hull settles on the ground like a box.
    world->EnablePair(0, 7);
    world->SetGravity(Vec3{0, -9.8f, 0});
    body->SetPosition(Vec3{-1.5f, 2.0f, 1.5f});
    Steps(600);
    EXPECT_NEAR(body->GetPosition().y, 0.3f, 0.03f);
    EXPECT_NEAR(body->GetPosition().x, -1.5f, 0.01f);
}

TEST_F(LandContactTest, HullsMeetHullsWhenClosingInAndNeverMeetBoxes) {
    world->SetGravity(Vec3{0, 0, 0});
    const CubeHull small(0.3f), large(1.0f);
    RigidBody* upper = MakeBody(Vec3{0, 1.25f, 0});
    RigidBody* lower = MakeBody(Vec3{0, 0, 0});
    HullCollisionBody* a = MakeHull(upper, small, 0.3f);
    HullCollisionBody* b = MakeHull(lower, large, 1.0f);
    a->UpdateBounds();
    b->UpdateBounds();
    EXPECT_FALSE(CollisionBody::Dispatch(a, b));
    upper->SetLinearVelocity(0, -1, 0);
    ASSERT_TRUE(CollisionBody::Dispatch(a, b));
    // The small hull's four downward edges pass through the large one's top face.
    EXPECT_EQ(world->GetGroupCount(), 1);
    ASSERT_EQ(world->GetCollisionCount(), 4);
    for (const Collision* c = world->GetGroup(0)->first; c; c = c->next) {
        EXPECT_EQ(c->normal, (Vec3{0, 1, 0}));
        EXPECT_NEAR(c->depth, 0.05f, 1e-5f);
        EXPECT_NEAR(c->GetPoint().y, 1.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(c->GetPoint().x), 0.3f, 1e-5f);
    }
    // Apart, the boxes' pre-test turns the pair away.
    upper->SetPosition(Vec3{0, 5, 0});
    a->UpdateBounds();
    EXPECT_FALSE(CollisionBody::Dispatch(a, b));
    // A hull and a box never meet.
    RigidBody* third = MakeBody(Vec3{0, 1.25f, 0});
    BoxCollisionBody* box = MakeBox(third, Vec3{1, 1, 1});
    box->UpdateBounds();
    EXPECT_FALSE(CollisionBody::Dispatch(box, b));
    EXPECT_FALSE(CollisionBody::Dispatch(b, box));
    EXPECT_EQ(world->GetCollisionCount(), 4);
}

} // namespace

} // namespace land_contact_test
