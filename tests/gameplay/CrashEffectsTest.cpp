// The crash effects of the event pass: which hits make sparks and crash bits, the
// quarter-second spacing of crash bits, the stun of near traffic, the truck against its
// own trailer, the impact sounds of body hits and the bits of a smashed body.

#include "actors/vehicles/GSTraffic.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CrashEffects.h"
#include "shell/GameClock.h"
#include "world/Events.h"
#include "world/movers/MoverBodyLinks.h"
#include "world/movers/SmashableUserData.h"
#include "world/rigidbody/Physics.h"
#include "world/rigidbody/RigidBody.h"

#include <gtest/gtest.h>

#include <map>

namespace crash_effects_test {

namespace {

constexpr int32_t kStreak = 1, kTrail = 2, kBits = 3, kGlass = 4;

struct CountingSink : CrashParticleSink {
    std::map<int32_t, int> added;
    void AddStreak(int32_t system, const Vec3&, const Vec3&, float, float) override { ++added[system]; }
    void AddParticle(int32_t system, const Vec3&, const Vec3&, float, float, float) override { ++added[system]; }
    void SpawnEffect(int32_t definition, const Vec3& position, const Vec3& direction, float lifetime) override {
        ++added[100 + definition];
        effectAt = position;
        effectAlong = direction;
        effectLifetime = lifetime;
    }
    Vec3 effectAt{}, effectAlong{};
    float effectLifetime = 0.0f;
    int Sparks() { return added[kStreak] + added[kTrail]; }
    int Bits() { return added[kBits] + added[kGlass]; }
};

// Every chance comes up and every range gives its low end.
struct SureEffects : CrashEffects {
    int32_t Roll(int32_t) override { return 0; }
    float RollRange(float a, float) override { return a; }
};

struct Crash : ::testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(1.0f / 60.0f);
        effects.SetIndices(7, 8, kStreak, kTrail, kBits, kGlass);
        effects.SetSink(&sink);
        truck.SetMatrix(Matrix4::Identity()); // forward along +z
        car.SetMatrix(Matrix4::Identity());
        car.m_Nearness = 100.0f;
    }
    void TearDown() override {
        g_PlayerMover = nullptr;
        GameClock::ResetAll();
    }
    // The truck runs into the car at `speed` along z; `direction` is the event's.
    void Hit(float speed, const Vec3& direction) {
        truck.m_LinearVelocity = Vec3{0.0f, 0.0f, speed};
        MoverCollisionEvent e(&truck, &car, speed * speed, 0.0f, Vec3{0, 0, 2}, Vec3{0, 0, speed}, direction);
        effects.OnMoverCollision(e);
    }
    CountingSink sink;
    SureEffects effects;
    GSTraffic truck{false, 2};
    GSTraffic car{false, 0};
};

TEST_F(Crash, SparksFrom175AndCrashBitsAbove325HeadOnOrAbove1300Glancing) {
    const Vec3 headOn{0.0f, 0.0f, 1.0f};
    const Vec3 glancing{0.8f, 0.0f, 0.6f}; // dot with forward 0.6 < 0.707
    struct Case {
        float speed; // strength = speed^2
        Vec3 direction;
        bool sparks;
        bool bits;
    };
    const Case cases[] = {
        {13.0f, headOn, false, false},   // 169
        {14.0f, headOn, true, false},    // 196
        {18.0f, headOn, true, false},    // 324
        {19.0f, headOn, true, true},     // 361
        {36.0f, glancing, true, false},  // 1296
        {37.0f, glancing, true, true},   // 1369
    };
    float clock = 0.0f;
    for (const Case& c : cases) {
        sink.added.clear();
        clock += 1.0f; // well past the crash bits' spacing
        GameClock::SetTimeSeconds(clock);
        Hit(c.speed, c.direction);
        EXPECT_EQ(sink.Sparks() > 0, c.sparks) << c.speed;
        EXPECT_EQ(sink.Bits() > 0, c.bits) << c.speed;
    }
}

TEST_F(Crash, CrashBitsOfOneVehicleComeAtMostEveryQuarterSecond) {
    const Vec3 headOn{0.0f, 0.0f, 1.0f};
    struct Step {
        float time;
        bool bits;
    };
    const Step steps[] = {{10.0f, true}, {10.1f, false}, {10.2f, false}, {10.26f, true}, {10.3f, false}};
    for (const Step& s : steps) {
        sink.added.clear();
        GameClock::SetTimeSeconds(s.time);
        Hit(25.0f, headOn);
        EXPECT_EQ(sink.Bits() > 0, s.bits) << s.time;
    }
}

TEST_F(Crash, NearTrafficIsStunnedForTwoSecondsAndFarTrafficIsNot) {
    car.holdTimer = -0.1f;
    Hit(5.0f, Vec3{0, 0, 1});
    EXPECT_FLOAT_EQ(car.holdTimer, 2.0f);
    car.holdTimer = -0.1f;
    car.m_Nearness = 10001.0f; // beyond 100
    Hit(5.0f, Vec3{0, 0, 1});
    EXPECT_FLOAT_EQ(car.holdTimer, -0.1f);
}

TEST_F(Crash, TheTruckAgainstItsOwnTrailerMakesNoEffects) {
    g_PlayerMover = &truck;
    car.m_Owner = &truck; // the truck's trailer
    car.holdTimer = -0.1f;
    GameClock::SetTimeSeconds(5.0f);
    Hit(40.0f, Vec3{0, 0, 1});
    EXPECT_TRUE(sink.added.empty());
    EXPECT_FLOAT_EQ(car.holdTimer, -0.1f) << "nor is it stunned";
}

TEST_F(Crash, ObjectHitsGiveSparksAndDustOnlyFrom150AndOnAMaterialWithTheSparkKind) {
    // Material 0 reads the default record, whose particle kind is -1: nothing at any speed.
    truck.m_LinearVelocity = Vec3{0.0f, 0.0f, 30.0f};
    ObjectCollisionEvent plain(&truck, 900.0f, 0.0f, Vec3{0, 0, 2}, Vec3{0, 0, 30}, 0, 0, 1.0f, Vec3{0, 0, 1});
    effects.OnObjectCollision(plain);
    EXPECT_TRUE(sink.added.empty());
    // The strength of a glancing scrape: 900 x (1 - 0.99) is floored at 900 x 0.02 = 18.
    EXPECT_FLOAT_EQ(CrashEffects::ImpactStrength(Vec3{0, 0, 30}, 0.99f), 18.0f);
    EXPECT_FLOAT_EQ(CrashEffects::ImpactStrength(Vec3{0, 0, 30}, 0.5f), 450.0f);
}

// A body hit sounds at a sixth of its impulse: below 0.3 (a strength under 0.05) it is
// silent, above it it sounds, and a body that is no smashable's has no sound. The pass
// finds each hit of the step.
TEST_F(Crash, BodyHitsSoundFromAnImpulseOfPointThreeAndOnlyOnASmashablesBody) {
    SmashableUserData smashable; // type 0: its material's sound, or none, and no refusal
    RigidBody struck(&g_PhysicsWorld, nullptr, false);
    RigidBody plain(&g_PhysicsWorld, nullptr, false);
    SetBodyUserObject(&struck, &smashable);
    struct Case {
        RigidBody* body;
        float impulse;
        bool sounds;
    };
    const Case cases[] = {{&struck, 0.29f, false}, {&struck, 0.31f, true}, {&struck, 60.0f, true},
                          {&struck, 0.0f, false}, {&plain, 6.0f, false}, {nullptr, 6.0f, false}};
    for (const Case& c : cases) {
        RigidBodyHitEvent hit(c.body, Vec3{1, 0, 0}, Vec3{0, 1, 0}, c.impulse);
        EXPECT_EQ(effects.OnBodyHit(hit), c.sounds) << c.impulse;
    }
    ASSERT_TRUE(Events::Init(4096));
    Events::EndFrame(0.02f);
    ASSERT_NE(Events::Build<RigidBodyHitEvent>(&struck, Vec3{}, Vec3{0, 1, 0}, 3.0f), nullptr);
    ASSERT_NE(Events::Build<RigidBodyHitEvent>(&struck, Vec3{}, Vec3{0, 1, 0}, 0.2f), nullptr);
    EXPECT_EQ(effects.PlayImpactSounds(), 1) << "two hits found, one loud enough";
    Events::Shutdown();
    SetBodyUserObject(&struck, nullptr);
}

// The player's truck smashing a body throws the bits its material names (a definition
// of the particle manager, bound at its load) up from the contact, for the definition's
// own lifetime; another vehicle's smash, or a material without bits, throws none.
TEST_F(Crash, ASmashByThePlayerThrowsTheBitsOfTheStruckBodysMaterial) {
    constexpr int32_t kWood = 3, kPlain = 4, kSplinter = 9;
    PhysicsMaterial* wood = g_PhysicsWorld.GetPhysicsMaterial(kWood);
    ASSERT_NE(wood, nullptr);
    wood->bitParticle.extra = kSplinter;
    g_PlayerMover = &truck;
    SmashableUserData smashable;
    ASSERT_TRUE(Events::Init(4096));
    Events::EndFrame(0.02f);
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    struct Case {
        Mover* striker;
        int32_t material;
        bool bits;
    };
    const Case cases[] = {{&truck, kWood, true}, {&car, kWood, false}, {&truck, kPlain, false}, {&truck, -1, false}};
    for (const Case& c : cases) {
        sink.added.clear();
        SmashEvent* e = Events::Build<SmashEvent>(c.striker, &smashable, 36.0f, Vec3{1, 2, 3}, Vec3{0, 0, 6}, normal,
                                                  2, 1);
        ASSERT_NE(e, nullptr);
        e->m_BodyMaterial = c.material;
        Events::ResetSearch();
        effects.HandleSmashes();
        EXPECT_EQ(sink.added[100 + kSplinter], c.bits ? 1 : 0) << c.material;
        if (c.bits) {
            EXPECT_EQ(sink.effectAt, (Vec3{1, 2, 3}));
            EXPECT_EQ(sink.effectAlong, (Vec3{0, 1, 0}));
            EXPECT_LT(sink.effectLifetime, 0.0f) << "the definition's own lifetime";
        }
        Events::Flush();
    }
    Events::Shutdown();
    wood->bitParticle.extra = -1;
}

} // namespace

} // namespace crash_effects_test
