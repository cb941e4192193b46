// The contact records and the impulse solver: materials merged into a group, the error
// and its ordering, restitution, the friction cap, the penetration correction, the
// propagation between entries, immovable partners and the impact callbacks.

#include "RigidBodyFixture.h"

#include <string>

namespace solver_test {

namespace {

class SolverTest : public RigidWorldTest {
protected:
    void SetUp() override {
        world->SetGravity(Vec3{0, 0, 0});
        ground = std::make_unique<BoxCollisionBody>(Vec3{10, 1, 10}, world.get(), nullptr);
    }
    void TearDown() override { ground.reset(); }

    // A body of mass `mass` whose turning is negligible (so that K is 1 / mass at any arm).
    RigidBody* Stiff(const Vec3& position, float mass = 1.0f) {
        RigidBody* body = MakeBody(position, mass);
        body->SetInertia(Vec3{1e9f, 1e9f, 1e9f});
        body->UpdateDerived();
        return body;
    }
    // A contact of `shape` against the ownerless ground at `point`.
    Collision* Touch(CollisionBody* shape, CollisionBody* other, const Vec3& point, const Vec3& normal, float depth) {
        CollisionGroup* group = nullptr;
        Collision* last = nullptr;
        world->AddCollision(&group, shape, other, point, normal, depth, &last);
        return last;
    }

    std::unique_ptr<CollisionBody> ground; // no owner: immovable
};

TEST_F(SolverTest, PenetrationWithoutApproachGivesAnErrorOf6AndOnlyACorrection) {
    RigidBody* body = Stiff(Vec3{0, 0, 0});
    Collision* c = Touch(MakeBox(body, Vec3{1, 1, 1}), ground.get(), Vec3{0, 0, 0}, Vec3{0, 1, 0}, 0.1f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->normalSpeed, 0.0f);
    EXPECT_NEAR(c->GetError(), 6.0f, 1e-5f);
    world->Solve();
    // No normal impulse: the whole change is the pseudo-velocity, taken out again after
    // the position step, which moves the body up by the depth.
    EXPECT_NEAR(body->GetLinearVelocity().y, 6.0f, 1e-4f);
    EXPECT_NEAR(body->LinearCorrection().y, 6.0f, 1e-4f);
    EXPECT_NEAR(c->depth, 0.0f, 1e-6f);
    EXPECT_EQ(c->GetError(), 0.0f);
    body->IntegratePosition(kStep);
    EXPECT_NEAR(body->GetPosition().y, 0.1f, 1e-5f);
    EXPECT_NEAR(body->GetLinearVelocity().y, 0.0f, 1e-4f);
}

TEST_F(SolverTest, TheGroupMergesTheTwoMaterials) {
    RigidBody* a = Stiff(Vec3{0, 0, 0});
    RigidBody* b = Stiff(Vec3{0, 2, 0});
    CollisionBody* sa = MakeBox(a, Vec3{1, 1, 1});
    CollisionBody* sb = MakeBox(b, Vec3{1, 1, 1});
    ContactMaterial* other = world->GetContactMaterial(9);
    other->restitution = 0.1f;
    other->friction = 0.9f;
    struct Case {
        ContactMaterial* ma;
        ContactMaterial* mb;
        float restitution, friction;
        uint32_t id;
    } cases[] = {
        {world->GetContactMaterial(0), other, 0.2f, 0.7f, 0xFFFFFFFFu}, // averaged, no id
        {other, other, 0.1f, 0.9f, 9},
        {nullptr, other, 0.1f, 0.9f, 9},
        {other, nullptr, 0.1f, 0.9f, 9},
        {nullptr, nullptr, 0.3f, 0.5f, 0}, // neither resolved: the defaults
    };
    for (const Case& c : cases) {
        sa->GetDesc()->material = c.ma;
        sb->GetDesc()->material = c.mb;
        Collision* contact = Touch(sa, sb, Vec3{0, 1, 0}, Vec3{0, -1, 0}, 0.0f);
        ASSERT_NE(contact, nullptr);
        const CollisionGroup* group = contact->group;
        EXPECT_NEAR(group->restitution, c.restitution, 1e-6f);
        EXPECT_NEAR(group->friction, c.friction, 1e-6f);
        if (c.id != 0xFFFFFFFFu) {
            EXPECT_EQ(group->materialId, c.id);
        }
        EXPECT_EQ(group->bodyA, a);
        EXPECT_EQ(group->bodyB, b);
        EXPECT_TRUE(a->HasFlags(RB_IN_CONTACT) && b->HasFlags(RB_IN_CONTACT));
    }
}

TEST_F(SolverTest, FrictionIsCappedByTheNormalImpulse) {
    // mu 0.5, |s| / Kt = 2 and -(normal speed) / K = 3: the friction impulse is 1.5.
    world->GetContactMaterial(0)->restitution = 0.0f;
    RigidBody* body = Stiff(Vec3{0, 0, 0});
    body->SetLinearVelocity(2, -3, 0);
    Collision* c = Touch(MakeBox(body, Vec3{1, 1, 1}), ground.get(), Vec3{0, 0, 0}, Vec3{0, 1, 0}, 0.0f);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->normalSpeed, -3.0f);
    EXPECT_EQ(c->tangentSpeed, 2.0f);
    world->Solve();
    EXPECT_NEAR(body->GetLinearVelocity().x, 0.5f, 1e-4f);
    EXPECT_NEAR(body->GetLinearVelocity().y, 0.0f, 1e-4f);
    // Below the cap the sliding stops.
    world->GetContactMaterial(0)->friction = 1.0f;
    body->SetLinearVelocity(2, -3, 0);
    c = Touch(body->GetFirstCollisionBody(), ground.get(), Vec3{0, 0, 0}, Vec3{0, 1, 0}, 0.0f);
    c->group->Prepare();
    c->Resolve();
    EXPECT_NEAR(body->GetLinearVelocity().x, 0.0f, 1e-4f);
}

TEST_F(SolverTest, RestitutionBouncesAndTwoBodiesShareTheImpulse) {
    RigidBody* a = Stiff(Vec3{0, 1, 0});
    RigidBody* b = Stiff(Vec3{0, -1, 0});
    a->SetLinearVelocity(0, -2, 0);
    Touch(MakeBox(a, Vec3{1, 1, 1}), MakeBox(b, Vec3{1, 1, 1}), Vec3{0, 0, 0}, Vec3{0, 1, 0}, 0.0f);
    world->Solve();
    // j = 1.3 x 2 / (1 + 1): A keeps -0.7, B takes -1.3; momentum stays -2.
    EXPECT_NEAR(a->GetLinearVelocity().y, -0.7f, 1e-4f);
    EXPECT_NEAR(b->GetLinearVelocity().y, -1.3f, 1e-4f);
}

TEST_F(SolverTest, TheCorrectionPushesOutOnlyWhatTheImpulseLeaves) {
    // Falling at 1 with 0.05 of depth at the trial step, without restitution: the impulse
    // stops the body, which would then go 1 x dt = 1/60 less deep: 0.05 - 1/60 is left to
    // push out, a pseudo-velocity of 3 - 1 = 2. A body that would stop short of the
    // ground (depth below 1/60) is not pushed at all.
    world->GetContactMaterial(0)->restitution = 0.0f;
    struct Case {
        float depth, correction;
    } cases[] = {{0.05f, 2.0f}, {0.01f, 0.0f}};
    for (const Case& k : cases) {
        RigidBody* body = Stiff(Vec3{0, 0, 0});
        body->SetLinearVelocity(0, -1, 0);
        Touch(MakeBox(body, Vec3{1, 1, 1}), ground.get(), Vec3{0, 0, 0}, Vec3{0, 1, 0}, k.depth);
        world->Solve();
        EXPECT_NEAR(body->LinearCorrection().y, k.correction, 1e-3f) << k.depth;
        EXPECT_NEAR(body->GetLinearVelocity().y - body->LinearCorrection().y, 0.0f, 1e-4f) << k.depth;
    }
}

TEST_F(SolverTest, TheContactsOfOneGroupAreSolvedTogether) {
    // A 1-unit cube of mass 1 that turns (inertia 1/6) falls at 2 onto the ground on its
    // four lower corners, 0.1 deep, all in one group. Alone, each corner would take the
    // whole approach away; together they leave it rising at the restitution's 0.3 x 2,
    // without a turn, and pushed out once (not four times) by the depth that the bounce
    // leaves: 0.1 - (2 + 0.6) dt, a pseudo-velocity of 6 - 2.6 = 3.4.
    const float sixth = 1.0f / 6.0f;
    RigidBody* body = MakeBody(Vec3{0, 0.5f, 0}, 1.0f);
    body->SetInertia(Vec3{sixth, sixth, sixth});
    body->UpdateDerived();
    body->SetLinearVelocity(0, -2, 0);
    CollisionBody* shape = MakeBox(body, Vec3{1, 1, 1});
    CollisionGroup* group = nullptr;
    Collision* last = nullptr;
    for (const Vec3& corner : {Vec3{0.5f, 0, 0.5f}, Vec3{-0.5f, 0, 0.5f}, Vec3{-0.5f, 0, -0.5f}, Vec3{0.5f, 0, -0.5f}}) {
        world->AddCollision(&group, shape, ground.get(), corner, Vec3{0, 1, 0}, 0.1f, &last);
    }
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(world->GetCollisionCount(), 4);
    world->Solve();
    EXPECT_NEAR(body->GetLinearVelocity().y - body->LinearCorrection().y, 0.6f, 1e-3f);
    EXPECT_NEAR(body->LinearCorrection().y, 3.4f, 1e-3f);
    EXPECT_LT(body->GetAngularVelocity().Length(), 1e-3f);
    // The group's contacts carry the result: parting, no depth left, no error.
    for (Collision* c = group->first; c; c = c->next) {
        EXPECT_NEAR(c->normalSpeed, 0.6f + 3.4f, 1e-3f);
        EXPECT_LE(c->depth, 1e-5f);
        EXPECT_EQ(c->GetError(), 0.0f);
    }
}

TEST_F(SolverTest, AFixedPartnerIsLeftOutOfTheGroup) {
    RigidBody* a = Stiff(Vec3{0, 1, 0});
    RigidBody* wall = Stiff(Vec3{0, -1, 0});
    wall->SetFlags(wall->GetFlags() | RB_FIXED);
    a->SetLinearVelocity(0, -1, 0);
    wall->SetLinearVelocity(0, 5, 0);
    Collision* c = Touch(MakeBox(a, Vec3{1, 1, 1}), MakeBox(wall, Vec3{1, 1, 1}), Vec3{0, 0, 0}, Vec3{0, 1, 0}, 0.0f);
    EXPECT_EQ(c->group->bodyB, nullptr);
    EXPECT_TRUE(wall->HasFlags(RB_IN_CONTACT));
    EXPECT_EQ(c->normalSpeed, -1.0f); // the wall's velocity counts for nothing
    world->Solve();
    EXPECT_NEAR(a->GetLinearVelocity().y, 0.3f, 1e-4f);
    EXPECT_EQ(wall->GetLinearVelocity().y, 5.0f);
}

TEST_F(SolverTest, AResolvedEntryUpdatesTheOthersOnTheSameBody) {
    world->GetContactMaterial(0)->restitution = 0.0f;
    RigidBody* body = Stiff(Vec3{0, 0, 0});
    body->SetLinearVelocity(0, -1, 0);
    CollisionBody* shape = MakeBox(body, Vec3{1, 1, 1});
    Collision* first = Touch(shape, ground.get(), Vec3{0, 0, 0}, Vec3{0, 1, 0}, 0.0f);
    Collision* second = Touch(shape, ground.get(), Vec3{0, 0, 0}, Vec3{0, 1, 0}, 0.0f);
    ASSERT_NE(first->group, second->group);
    world->Solve();
    // The first impulse stopped the body; the second entry saw it and needed none.
    EXPECT_NEAR(body->GetLinearVelocity().y, 0.0f, 1e-5f);
    EXPECT_NEAR(second->normalSpeed, 0.0f, 1e-5f);
    EXPECT_EQ(second->GetError(), 0.0f);
}

// An entry with a given error that drops to 0 when resolved.
class RecordedEntry : public PhysicsConstraint {
public:
    RecordedEntry(float e, int id, std::vector<int>* order) : error(e), m_Id(id), m_Order(order) {}
    float GetError() override { return error; }
    void Resolve() override {
        m_Order->push_back(m_Id);
        error = 0.0f;
    }
    float error;

private:
    int m_Id;
    std::vector<int>* m_Order;
};

TEST_F(SolverTest, TheLargestErrorGoesFirstAndEqualErrorsInArrayOrder) {
    std::vector<int> order;
    RecordedEntry entries[] = {{3.0f, 0, &order}, {6.0f, 1, &order}, {0.0f, 2, &order},
                               {6.0f, 3, &order}, {-1.0f, 4, &order}, {9.0f, 5, &order}};
    entries[5].Disable(); // disabled entries are left out
    for (RecordedEntry& e : entries) {
        world->AddConstraint(&e);
    }
    world->Solve();
    EXPECT_EQ(order, (std::vector<int>{1, 3, 0}));
    for (RecordedEntry& e : entries) {
        world->RemoveConstraint(&e);
    }
}

int g_Impacts = 0;
CollisionGroup* g_ImpactGroup = nullptr;
void CountImpact(CollisionGroup* group) {
    ++g_Impacts;
    g_ImpactGroup = group;
}

TEST_F(SolverTest, ImpactCallbacksRunForEachApproachingCollisionAboveTheThreshold) {
    g_Impacts = 0;
    world->EnablePair(0, 2, &CountImpact);
    RigidBody* body = Stiff(Vec3{0, 0, 0});
    body->SetLinearVelocity(0, -2, 0);
    CollisionBody* shape = MakeBox(body, Vec3{1, 1, 1});
    ground->GetDesc()->group = 2;
    CollisionGroup* group = nullptr;
    Collision* last = nullptr;
    world->AddCollision(&group, shape, ground.get(), Vec3{0, 0, 0}, Vec3{0, 1, 0}, 0.0f, &last);
    world->AddCollision(&group, shape, ground.get(), Vec3{1, 0, 0}, Vec3{0, 1, 0}, 0.0f, &last);
    world->AddCollision(&group, shape, ground.get(), Vec3{0, 0, 1}, Vec3{0, -1, 0}, 0.0f, &last); // parting
    EXPECT_EQ(world->GetCollisionCount(), 3);
    EXPECT_NEAR(group->impactSum, 0.0f, 1e-6f); // no depth: no impact value
    // With depth, the impact is the approach's share of the normal times the depth.
    world->AddCollision(&group, shape, ground.get(), Vec3{0, 0, 0}, Vec3{0, 0.6f, 0.8f}, 0.5f, &last);
    EXPECT_NEAR(last->impact, 0.3f, 1e-6f);
    EXPECT_NEAR(group->impactSum, 0.3f, 1e-6f);
    last->Disable(); // disabled collisions take no part
    // Below the threshold nothing is called.
    world->SetImpactThreshold(2.5f);
    group->Prepare();
    EXPECT_EQ(g_Impacts, 0);
    world->SetImpactThreshold(0.0f);
    group->Prepare();
    EXPECT_EQ(g_Impacts, 2);
    EXPECT_EQ(g_ImpactGroup, group);
}

} // namespace

} // namespace solver_test
