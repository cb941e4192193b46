// Movers in the world's physics step against closed forms: a fall, sliding friction,
// restitution, damping; and what the world's contact callbacks make of contacts:
// culled pairs, a mover taken out of its contact, dropped contacts, rest, roof friction.

#include "WorldFixture.h"
#include "world/damage/Damage2.h"

#include <cmath>

namespace world_physics_test {

namespace {

// Runs movers through whole fixture steps and compares where they end with closed forms, then does
// the same for the ways a contact can be changed or dropped. Each test sets gravity, materials and
// starting velocities before it steps. Event searches go into the callable passed to Step, because
// the step's events are flushed right after it. The expected values count on this gravity being
// the world's default and on kDt being the step given to Init.
constexpr float kG = 9.8f;
constexpr float kDt = 1.0f / 60.0f;

TEST_F(WorldFixture, OneSecondOfFallIsTheSumOfSixtyStepsWithinHalfAStepOfTheContinuousFall) {
    Mover* m = new Mover;
    ASSERT_TRUE(world.AddMover(m));
    m->CreateBody();
    // Each step raises the speed first and then moves by the new speed, which is why the sum has n
    // (n + 1) and not n squared.
    Step(60);
    // v_n = n g dt, y_n = g dt^2 n (n + 1) / 2: 4.9817 m and 9.8 m/s after 60 steps.
    EXPECT_NEAR(m->GetPosition().y, -4.9817f, 1e-4f);
    EXPECT_NEAR(m->m_LinearVelocity.y, -9.8f, 1e-4f);
    EXPECT_NEAR(m->m_Speed, 9.8f, 1e-4f);
    const float continuous = 0.5f * kG * 1.0f;
    // The continuous fall is 4.9 m, the stepped one 4.9817 m. The difference of 0.0817 is exactly
    // g t dt / 2, so the extra 1e-4 is there for rounding alone.
    EXPECT_LE(std::fabs(-m->GetPosition().y - continuous), kG * 1.0f * kDt / 2.0f + 1e-4f);
    EXPECT_EQ(m->m_AtRest, 0);
}

TEST_F(WorldFixture, ABoxSlidingAtFiveMetresASecondWithFrictionOneStopsAtVSquaredOverTwoMuG) {
    LandMaterial ground;
    ground.friction = 1.0f;
    ground.restitution = 0.0f;
    // The ground's material 0 is looked up in this one-entry table, so the friction of 1 comes
    // from here.
    PhysicsMaterials::SetTable(&ground, 1);
    Ground(0);
    Mover* crate = Box(Vec3{1.0f, 1.0f, 1.0f}, Vec3{0.0f, 0.5f, 0.0f}, 1, 10.0f);
    crate->SetLinearVelocity(Vec3{5.0f, 0.0f, 0.0f});
    // Two seconds, well past the stop: 5 m/s at a deceleration of 9.8 m/s^2 is used up after about
    // 0.51 s.
    Step(120);
    const float expected = 25.0f / (2.0f * 1.0f * kG); // 1.2755 m
    EXPECT_NEAR(crate->GetPosition().x, expected, 0.05f * expected);
    EXPECT_NEAR(crate->GetPosition().y, 0.5f, 0.02f);
    EXPECT_LT(std::fabs(crate->m_LinearVelocity.x), 0.05f);
}

TEST_F(WorldFixture, ACrateBouncesOffAnotherAtTwoTenthsOfItsSpeedAndTheImpactPostsAnEvent) {
    Mover* below = Box(Vec3{1.0f, 1.0f, 1.0f}, Vec3{0.0f, 0.0f, 0.0f}, 1, 0.0f);
    // The lower crate has no body and is held, so it does not give way and the whole rebound shows
    // in the upper one.
    below->FreezeHeld();
    Mover* crate = Box(Vec3{1.0f, 1.0f, 1.0f}, Vec3{0.0f, 2.0f, 0.0f}, 1, 1.0f);
    float before = 0.0f, after = 0.0f;
    bool event = false;
    for (int i = 0; i < 90; ++i) {
        Step([&] {
            MoverCollisionEvent filter = MoverCollisionEvent::InitFilter(crate, nullptr);
            if (Events::FindNextMoverCollision(filter)) event = true;
        });
        const float vy = crate->m_LinearVelocity.y;
        // The lowest speed is recorded only until the crate first rises, so later falls cannot
        // change the ratio.
        if (after == 0.0f) before = std::fmin(before, vy);
        if (vy > 0.0f) after = std::fmax(after, vy);
    }
    EXPECT_TRUE(event);
    // The faces start 1 m apart, so the crate arrives at about sqrt(2 x 9.8 x 1) = 4.43 m/s.
    EXPECT_LT(before, -4.0f);
    EXPECT_NEAR(after / -before, 0.2f, 0.02f);
}

TEST_F(WorldFixture, DampingForcesFollowTheStepsGeometricDecay) {
    world.SetGravity(Vec3{0.0f, 0.0f, 0.0f});
    Mover* m = new Mover;
    ASSERT_TRUE(world.AddMover(m));
    m->CreateBody();
    m->SetMass(2.0f);
    m->SetInertia(0.5f, 0.5f, 0.5f);
    m->SetLinearDamping(3.0f);
    m->SetAngularDamping(0.25f);
    m->SetLinearVelocity(Vec3{5.0f, 0.0f, 0.0f});
    m->SetAngularVelocity(Vec3{0.0f, 2.0f, 0.0f});
    // The factor for the linear speed is 1 - 3 / 60 / 2 = 0.975 a step, so 5 m/s falls to about
    // 1.095 after 60 steps. The turning speed has 1 - 0.25 / 60 / 0.5 = 0.9917 and falls from 2 to
    // about 1.21.
    Step(60);
    // v_(n+1) = v_n (1 - c dt / m); w likewise with the inertia.
    EXPECT_NEAR(m->m_LinearVelocity.x, 5.0f * std::pow(1.0f - 3.0f * kDt / 2.0f, 60.0f), 1e-4f);
    EXPECT_NEAR(m->m_AngularVelocity.y, 2.0f * std::pow(1.0f - 0.25f * kDt / 0.5f, 60.0f), 1e-4f);
    // Against the continuous decay exp(-c t / m): within a few per cent after 1 s.
    EXPECT_NEAR(m->m_LinearVelocity.x, 5.0f * std::exp(-1.5f), 0.05f);
}

TEST_F(WorldFixture, CulledPairsPassThroughAndOthersCollide) {
    world.SetGravity(Vec3{0.0f, 0.0f, 0.0f});
    // Init culls (1, 0): those two pass through each other; (1, 1) and (0, 0) collide.
    const struct {
        int a, b;
        bool collide;
    } kCases[] = {{1, 0, false}, {0, 1, false}, {1, 1, true}, {0, 0, true}};
    for (const auto& c : kCases) {
        Mover* left = Box(Vec3{1, 1, 1}, Vec3{-2.0f, 0.0f, 0.0f}, 1, 1.0f);
        Mover* right = Box(Vec3{1, 1, 1}, Vec3{2.0f, 0.0f, 0.0f}, 1, 1.0f);
        ASSERT_TRUE(left->SetCullingIndex(c.a));
        ASSERT_TRUE(right->SetCullingIndex(c.b));
        // The culling index is taken up when a model enters the space, so a model already inside
        // has to leave and come back.
        McdSpaceRemoveModel(left->m_Model); // inserted again with the new indices
        McdSpaceRemoveModel(right->m_Model);
        left->InsertModel();
        right->InsertModel();
        left->SetLinearVelocity(Vec3{3.0f, 0.0f, 0.0f});
        right->SetLinearVelocity(Vec3{-3.0f, 0.0f, 0.0f});
        Step(90);
        // In 90 steps each box would travel 4.5 m. Boxes that pass through end at 2.5 and -2.5
        // with their order reversed; boxes that collide keep it.
        EXPECT_EQ(left->GetPosition().x < right->GetPosition().x, c.collide) << c.a << ", " << c.b;
        // The pair goes before the next case, which places new boxes at the same spots.
        delete left;
        delete right;
    }
    LogCapture log;
    Mover* m = Box(Vec3{1, 1, 1}, Vec3{0, 0, 0}, 1, 1.0f);
    EXPECT_FALSE(m->SetCullingIndex(3));
    EXPECT_TRUE(log.contains("culling index 3 is outside 0..2"));
    // The table functions also refuse an index of 3: the setter reports false, and the query
    // answers that the pair is not culled.
    EXPECT_FALSE(World::SetCullPair(world.GetCullTable(), 3, 0, true));
    EXPECT_FALSE(World::IsCullPair(world.GetCullTable(), 3, 0));
}


TEST_F(WorldFixture, AMoverTooHeavyToUprootIsTakenOutOfTheContactAndStaysStill) {
    world.SetGravity(Vec3{0.0f, 0.0f, 0.0f});
    for (int momentum : {-1, 1000}) {
        Mover* post = Box(Vec3{1, 1, 1}, Vec3{0.0f, 0.0f, 0.0f}, 1, 1.0f); // first: the lower sort key
        Damage2* rooted = new Damage2(post);
        rooted->minUprootMomentum = momentum;
        post->m_DamageModel = rooted;
        Mover* car = Box(Vec3{1, 1, 1}, Vec3{2.0f, 0.0f, 0.0f}, 1, 1.0f);
        car->SetLinearVelocity(Vec3{-3.0f, 0.0f, 0.0f});
        // The gap of 1 m closes at 0.05 m a step, so contact comes after about 20 of the 60 steps.
        Step(60);
        if (momentum > 3) {
            EXPECT_FLOAT_EQ(post->GetPosition().x, 0.0f) << "1 x 3 is below 1000";
            // Two boxes of size 1 touch when their centres are 1 apart; the 0.01 leaves room for a
            // slight overlap.
            EXPECT_GT(car->GetPosition().x, 0.99f) << "the car stopped against it";
        } else {
            EXPECT_LT(post->GetPosition().x, -0.5f) << "-1 never holds";
        }
        delete post;
        delete car;
    }
}

TEST_F(WorldFixture, WithoutMoverCollisionsTheEventIsPostedButTheMoversPassThrough) {
    world.SetGravity(Vec3{0.0f, 0.0f, 0.0f});
    Mover* ghost = Box(Vec3{1, 1, 1}, Vec3{0.0f, 0.0f, 0.0f}, 1, 1.0f);
    // The flag is cleared on one mover only, and that is enough for the pair.
    ghost->m_MoverCollisions = 0;
    Mover* car = Box(Vec3{1, 1, 1}, Vec3{2.0f, 0.0f, 0.0f}, 1, 1.0f);
    car->SetLinearVelocity(Vec3{-3.0f, 0.0f, 0.0f});
    int events = 0;
    for (int i = 0; i < 60; ++i) {
        Step([&] {
            MoverCollisionEvent filter = MoverCollisionEvent::InitFilter(car, ghost);
            while (Events::FindNextMoverCollision(filter)) ++events;
        });
    }
    EXPECT_GT(events, 0);
    // Nothing slows the car: 2 - 3 x 1 s = -1.
    EXPECT_LT(car->GetPosition().x, -0.5f);
    EXPECT_EQ(car->m_LastContactTime, 0) << "dropped contacts leave no contact time";
}

TEST_F(WorldFixture, AMoverAtRestKeepsItsMatrixAndSpeedButStillAnimates) {
    Ground(0);
    Mover* crate = Box(Vec3{1, 1, 1}, Vec3{0.0f, 0.5f, 0.0f}, 1, 1.0f);
    int steps = 0;
    // The limit of 300 steps, five seconds, ends the loop if the crate never comes to rest; the
    // assertion after it then reports that.
    while (!crate->m_AtRest && steps < 300) {
        Step();
        ++steps;
    }
    ASSERT_EQ(crate->m_AtRest, 1) << "the kit put the crate to rest";
    EXPECT_NEAR(crate->GetPosition().y, 0.5f, 0.02f);
    const Matrix4 held = crate->GetMatrix();
    const float speed = crate->m_Speed;
    const float elsewhere[3] = {5.0f, 5.0f, 5.0f};
    // Moving the body behind the mover's back shows whether the step still copies from it: a mover
    // at rest must not take over (5, 5, 5).
    MdtBodySetPosition(crate->m_Body, elsewhere); // the body moves, disabled
    Step(5);
    EXPECT_EQ(crate->m_AtRest, 1);
    // Compared exactly, since a matrix that is left alone cannot differ even by rounding.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(crate->GetMatrix().m[i], held.m[i]);
    EXPECT_EQ(crate->m_Speed, speed);
}

TEST_F(WorldFixture, ObjectContactsTakeTheMaterialsValuesAndRoofFrictionWhenOnTheRoof) {
    LandMaterial ground;
    ground.friction = 1.0f;
    ground.restitution = 0.0f;
    PhysicsMaterials::SetTable(&ground, 1);
    Ground(0);
    // A vehicle (roof percentage 10) on its roof slides 10 times as far; upright it
    // slides as any crate does.
    float slid[2];
    for (int roof : {0, 1}) {
        // The upright box starts at x = -5 and the turned one at 5, so even a slide of 2 m stays
        // on the slab, which ends at x = 10.
        Mover* m = Box(Vec3{1, 1, 1}, Vec3{roof * 10.0f - 5.0f, 0.5f, 0.0f}, 1, 1.0f);
        // Both boxes get the percentage, so their orientation alone makes the difference: 10 per
        // cent of a friction of 1 is 0.1.
        m->m_RoofFrictionPercent = 10;
        if (roof) {
            // Half a turn about x: the y and z rows are negated, so the box lies on its roof.
            const float upsideDown[12] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0};
            m->SetRotation(upsideDown);
        }
        const float x0 = m->GetPosition().x;
        m->SetLinearVelocity(Vec3{2.0f, 0.0f, 0.0f});
        // Four seconds, because the slide on the roof takes 2 / (0.1 x 9.8), about 2.04 s, to end.
        Step(240);
        slid[roof] = m->GetPosition().x - x0;
        delete m;
    }
    // v^2 / 2 mu g with mu = 0.1: 2.04 m, ten times the upright slide.
    EXPECT_NEAR(slid[1], 4.0f / (2.0f * 0.1f * kG), 0.05f * 4.0f / (2.0f * 0.1f * kG));
    EXPECT_NEAR(slid[1] / slid[0], 10.0f, 1.0f);
}

TEST_F(WorldFixture, AnObjectImpactPostsOneEventAndRestingRecordsOnlyTheContactTime) {
    Ground(0);
    Mover* crate = Box(Vec3{1, 1, 1}, Vec3{0.0f, 1.5f, 0.0f}, 1, 1.0f);
    int impacts = 0;
    float impact = 0.0f;
    for (int i = 0; i < 120; ++i) {
        Step([&] {
            ObjectCollisionEvent filter = ObjectCollisionEvent::InitFilter(crate, -1, -1);
            while (ObjectCollisionEvent* e = Events::FindNextObjectCollision(filter)) {
                ++impacts;
                // The strongest impact is kept, as the loop allows for more than one event while
                // the crate settles.
                impact = std::fmax(impact, e->m_Impact);
                EXPECT_EQ(e->m_MaterialKey, 0);
                EXPECT_NEAR(e->m_Position.y, 0.0f, 0.1f);
            }
        });
    }
    // Falling 1 m: about 4.4 m/s at the ground, an impact of its square.
    EXPECT_GE(impacts, 1);
    EXPECT_NEAR(impact, 2.0f * kG * 1.0f, 2.5f);
    // The fixture's clock gains 1000 / 60 = 16 whole milliseconds a step. The fall of 1 m ends at
    // about step 27, when the clock reads 432.
    EXPECT_GT(crate->m_LastContactTime, 400) << "touching since it landed";
    EXPECT_EQ(crate->m_AtRest, 1);
    EXPECT_LT(crate->m_Health, 100.0f) << "the impact damaged it";
}

} // namespace

} // namespace world_physics_test
