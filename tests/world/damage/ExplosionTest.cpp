// Explosions: the push over the whole range, damage only below range x 0.001, the
// 5-second life (a timer landing on 0 ends it too), the kinds' damage, the camera shake
// and the pool of force blocks.

#include "WorldFixture.h"

#include "camera/Camera.h"
#include "world/damage/Explosion.h"

#include <cmath>
#include <vector>

namespace explosion_test {

namespace {

// A mover that records the forces and damage it is given.
class Target : public Mover {
public:
    void AddForce(const Vec3& force) override { forces.push_back(force); }
    float TakeDamage(Event* event, Mover* other, float amount, const Vec3& point) override {
        damage.push_back(amount);
        return Mover::TakeDamage(event, other, amount, point);
    }
    std::vector<Vec3> forces;
    std::vector<float> damage;
};

struct ExplosionFixture : WorldFixture {
    Target* At(Vec3 position) {
        Target* t = new Target;
        EXPECT_TRUE(world.AddMover(t));
        t->SetPosition(position);
        return t;
    }
    Explosion* Blast(float power, float strength, uint16_t range, uint32_t kind = 0) {
        ExplosionDesc d;
        d.kind = kind;
        d.position = Vec3{10, 0, 10};
        d.power = power;
        d.strength = strength;
        d.range = range;
        return Explosion::Create(&world, d);
    }
};

} // namespace

TEST_F(ExplosionFixture, ThePushReachesTheRangeButOnlyAMoverAtTheCentreIsDamaged) {
    Target* centre = At(Vec3{10, 0, 10});
    Target* close = At(Vec3{10.3f, 0, 10});   // 0.09 squared: below 100 x 0.001
    Target* beside = At(Vec3{10, 0, 18});     // 64 squared
    Target* edge = At(Vec3{20, 0, 10});       // 100 squared: not below the range
    Target* off = At(Vec3{10, 0, 12});
    off->Disable();
    Explosion* e = Blast(2.0f, 0.5f, 100);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->m_Damage, 50.0f);
    e->Update();
    EXPECT_EQ(e->m_State, Explosion::WAITING);
    // 1 / 64 x 2 x 10000 outward along +z.
    ASSERT_EQ(beside->forces.size(), 1u);
    EXPECT_NEAR(beside->forces[0].z, 312.5f, 1e-2f);
    EXPECT_NEAR(beside->forces[0].x, 0.0f, 1e-4f);
    EXPECT_TRUE(beside->damage.empty()) << "squared distance 64 is not below 0.1";
    EXPECT_TRUE(edge->forces.empty());
    EXPECT_TRUE(off->forces.empty()) << "a disabled mover is left alone";
    // At the centre the direction is zero and f counts as its cap 0.022.
    ASSERT_EQ(centre->forces.size(), 1u);
    EXPECT_FLOAT_EQ(centre->forces[0].LengthSquared(), 0.0f);
    ASSERT_EQ(centre->damage.size(), 1u);
    EXPECT_FLOAT_EQ(centre->damage[0], 0.022f * 50.0f * 30.0f);
    ASSERT_EQ(close->damage.size(), 1u);
    EXPECT_LT(centre->m_Health, 100.0f);
    EXPECT_FLOAT_EQ(beside->m_Health, 100.0f);
}

TEST_F(ExplosionFixture, AnExplosionLivesFiveSecondsAndATimerLandingOnZeroEndsIt) {
    Target* t = At(Vec3{12, 0, 10});
    Explosion* quiet = Blast(0.0f, 1.0f, 100);
    quiet->Update();
    EXPECT_EQ(quiet->m_State, Explosion::WAITING) << "no power: no push and no shake";
    EXPECT_TRUE(t->forces.empty());
    EXPECT_EQ(world.GetForceCount(), 1);
    // The world deletes it once its 5 s have run (300 steps of 1/60 s, give or take
    // the rounding of the sum).
    int steps = 0;
    for (; steps < 400 && world.GetForceCount() > 0; ++steps) Step();
    EXPECT_GE(steps, 299);
    EXPECT_LE(steps, 302);
    Explosion* exact = Blast(1.0f, 1.0f, 100);
    exact->Update();
    exact->m_Timer = 0.0f;
    exact->Update();
    EXPECT_EQ(exact->m_Finished, 1);
    Force::Delete(exact);
}

TEST_F(ExplosionFixture, TheKindsScaleTheDamageAndOtherKindsDealNone) {
    struct Case {
        uint32_t kind;
        float strength, damage;
    } cases[] = {{0, 1.0f, 100.0f}, {1, 0.5f, 100.0f}, {2, 2.0f, 300.0f}, {2, -1.0f, 0.0f}, {7, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        Explosion* e = Blast(1.0f, c.strength, 10, c.kind);
        ASSERT_NE(e, nullptr);
        EXPECT_FLOAT_EQ(e->m_Damage, c.damage) << "kind " << c.kind << " strength " << c.strength;
        Force::Delete(e);
    }
}

TEST(Explosion, TheShakeIsCappedFadesWithDistanceAndTakesItsSignFromTheCamerasView) {
    const Vec3 forward{0, 0, 1};
    struct Case {
        Vec3 eye;
        float amplitude;
    } cases[] = {
        {{0, 0, 0}, 1.8f},        // at the explosion: the cap
        {{0, 0, -2}, -1.8f},      // 15 / 4 capped; the explosion is ahead: negative
        {{0, 0, 5}, 0.6f},        // behind the camera: positive
        {{0, 0, -10}, -0.15f},
        {{0, 0, -31.7f}, 0.0f},   // d2 at or above 1000: none
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Explosion::ShakeAmplitude(Vec3{0, 0, 0}, c.eye, forward), c.amplitude, 1e-5f) << c.eye.z;
    }
}

TEST_F(ExplosionFixture, TheCurrentCameraIsShakenAndThePoolHoldsSixteenForces) {
    Camera camera;
    camera.SetPosition(Vec3{10, 0, 5});
    camera.SetTarget(Vec3{10, 0, 20});
    world.currentCamera = &camera;
    Explosion* e = Blast(1.0f, 1.0f, 10);
    e->Update();
    // The explosion lies ahead: -0.6, which the camera's pool takes as its size, for a
    // quarter of a second.
    EXPECT_FLOAT_EQ(e->m_LastShake, -0.6f);
    ASSERT_TRUE(camera.GetShake(0).active);
    EXPECT_FLOAT_EQ(camera.GetShake(0).amplitude, 0.6f);
    EXPECT_FLOAT_EQ(camera.GetShake(0).duration, 0.25f);
    world.currentCamera = nullptr;
    std::vector<Explosion*> made{e};
    for (int i = 1; i < 16; ++i) made.push_back(Blast(1.0f, 1.0f, 10));
    for (Explosion* x : made) ASSERT_NE(x, nullptr);
    LogCapture log;
    EXPECT_EQ(Blast(1.0f, 1.0f, 10), nullptr);
    EXPECT_TRUE(log.contains("ERROR: Out of forces from force pool"));
    EXPECT_GE(ForcePool::BLOCK_SIZE, sizeof(Explosion));
}

} // namespace explosion_test
