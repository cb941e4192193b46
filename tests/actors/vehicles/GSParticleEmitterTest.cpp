// The vehicles' particle records: the basis along a direction, placing in a moving frame
// and following it, the faded and the taken-back instance, the wheel groups, and the
// vehicle's refresh and ground effects through a test particle manager.

#include "GameVehicleFixture.h"
#include "Headless.h"
#include "actors/vehicles/GSParticleEmitter.h"
#include "world/rigidbody/PhysicsTypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gs_particle_emitter_test {

namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(GSParticleEmitter, TheBasisAlongADirectionIsUsableUpSidewaysAndDown) {
    struct Case {
        Vec3 d;
        Vec3 a; // d x h for the helper axis the direction needs
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {{0, 1, 0}, {0, 0, -1}},       // straight up: helper (1, 0, 0)
        {{0.5f, 0.5f, 0}, {0, 0, 0.5f}}, // helper (0, 1, 0)
        {{0, -1, 0}, {0, 0, 1}},       // straight down: helper (1, 0, 0), not a zero basis
        {{r, 0, r}, {-r, 0, r}},
    };
    for (const Case& c : cases) {
        Vec3 rows[3];
        GSParticleEmitter::BasisAlong(c.d, rows);
        EXPECT_NEAR(rows[0].x, c.a.x, 1e-6f);
        EXPECT_NEAR(rows[0].y, c.a.y, 1e-6f);
        EXPECT_NEAR(rows[0].z, c.a.z, 1e-6f);
        EXPECT_EQ(rows[1], c.d);
        EXPECT_GT(rows[2].LengthSquared(), 0.0f) << c.d.y;
        EXPECT_NEAR(rows[0].Dot(c.d), 0.0f, 1e-6f);
        EXPECT_NEAR(rows[2].Dot(c.d), 0.0f, 1e-6f);
        EXPECT_NEAR(rows[0].Dot(rows[2]), 0.0f, 1e-6f);
    }
}

// A frame turned a quarter about y (its x axis along world -z) standing at (10, 0, 5).
Matrix4 Turned(const Vec3& at) {
    Matrix4 m = Matrix4::Identity();
    m.m[0] = 0;
    m.m[2] = -1;
    m.m[8] = 1;
    m.m[10] = 0;
    m.m[12] = at.x;
    m.m[13] = at.y;
    m.m[14] = at.z;
    return m;
}

TEST(GSParticleEmitter, ARecordCarriesItsInstanceWithTheFrameUntilItFades) {
    GSParticleEmitter e;
    TestParticle live(3);
    e.instance.Set(&live);
    const Matrix4 frame = Turned(Vec3{10, 0, 5});
    // A different definition is only recorded: the instance is not restarted.
    e.EmitAlong(3, Vec3{10, 1, 7}, Vec3{0, 1, 0}, frame, 0);
    EXPECT_EQ(live.spawns, 1) << "the same definition restarts the live instance";
    EXPECT_EQ(e.definition, 3);
    e.EmitAlong(4, Vec3{10, 1, 7}, Vec3{0, 1, 0}, frame, 0);
    EXPECT_EQ(live.spawns, 1);
    EXPECT_EQ(e.definition, 4);
    e.Follow(frame);
    EXPECT_EQ(live.continues, 0) << "the instance shows another definition";
    EXPECT_GT(e.age, 0.0f);

    e.EmitAlong(3, Vec3{10, 1, 7}, Vec3{0, 1, 0}, frame, 0);
    // The point is 2 along world z from the frame's origin: along the frame's x axis,
    // which points along world -z, that is -2.
    EXPECT_NEAR(e.localOffset.x, -2.0f, 1e-6f);
    EXPECT_NEAR(e.localOffset.y, 1.0f, 1e-6f);
    // The frame moves 5 along world x: the effect goes with it.
    e.Follow(Turned(Vec3{15, 0, 5}));
    EXPECT_EQ(live.continues, 1);
    EXPECT_NEAR(live.position.x, 15.0f, 1e-5f);
    EXPECT_NEAR(live.position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(live.position.z, 7.0f, 1e-5f);
    EXPECT_NEAR(live.rows[1].y, 1.0f, 1e-6f) << "still pointing up";
    // Faded to 0.01: the record lets go of its definition.
    live.strength = 0.01f;
    e.Follow(frame);
    EXPECT_EQ(e.definition, -1);
    // Taken back by the pool: the record keeps its definition and only ages.
    GSParticleEmitter gone;
    {
        TestParticle temporary(5);
        gone.instance.Set(&temporary);
        gone.EmitAlong(5, Vec3{0, 0, 0}, Vec3{0, 1, 0}, frame, 0);
    }
    EXPECT_FALSE(gone.instance);
    gone.Follow(frame);
    EXPECT_EQ(gone.definition, 5);
}

TEST(GSParticleEmitter, AGroupFindsTheRecordShowingADefinitionElseTheFirstFree) {
    GSWheelEmitterGroup group;
    EXPECT_EQ(group.FindInGroup(2), &group.emitters[0]);
    group.emitters[0].definition = 1;
    EXPECT_EQ(group.FindInGroup(2), &group.emitters[1]);
    group.emitters[1].definition = 2;
    EXPECT_EQ(group.FindInGroup(2), &group.emitters[1]);
    EXPECT_EQ(group.FindInGroup(3), nullptr);
}

struct VehicleEffects : GameVehicleFixture {};

TEST_F(VehicleEffects, WheelEffectsGoToTheirWheelsGroupAndTakenBackInstancesAreFreedOnUpdate) {
    TestParticleManager manager;
    manager.names = {"dust", "exhaustsmoke", "damexsmoke", "damengsmoke"};
    GSParticleManager::SetInstance(&manager);
    GSVehicle* v = Make(new GSVehicle(false, false, 0), Body());
    v->Reset();
    EXPECT_EQ(v->exhaustSmokeDef, 1);
    EXPECT_EQ(v->damagedExhaustSmokeDef, 2);
    EXPECT_EQ(v->damagedEngineSmokeDef, 3);
    PhysicsParticle dust;
    dust.extra = 0;
    v->SetControlMode(VehicleMover::CONTROL_TRAFFIC);
    // Axle 1, side 1: group 3.
    v->UpdateEffects(Vec3{1, 0, 0}, Vec3{0, 1, 0}, 0.5f, &dust, 1, 1);
    EXPECT_EQ(v->wheelEffects[3].emitters[0].definition, 0);
    for (int g = 0; g < GSVehicle::WHEEL_GROUPS; ++g) {
        if (g != 3) {
            EXPECT_EQ(v->wheelEffects[g].emitters[0].definition, -1) << g;
        }
    }
    GSParticleManager::StartEmitter(&v->wheelEffects[3].emitters[0]);
    ASSERT_EQ(manager.made.size(), 1u);
    // The next effect sets the live instance's strength and its time from the speed.
    v->m_Speed = 8.0f;
    v->UpdateEffects(Vec3{1, 0, 0}, Vec3{0, 1, 0}, 1.5f, &dust, 1, 1);
    EXPECT_EQ(manager.made[0]->strength, 1.0f) << "clamped to 0..1";
    EXPECT_FLOAT_EQ(manager.made[0]->time, 2.0f);
    EXPECT_TRUE(Finite(manager.made[0]->spawnedAt));
    // Outside the six groups nothing happens.
    v->UpdateEffects(Vec3{1, 0, 0}, Vec3{0, 1, 0}, 0.5f, &dust, 3, 0);
    // The pool takes the instance back: the next update frees the record.
    manager.made.clear();
    v->Update();
    EXPECT_EQ(v->wheelEffects[3].emitters[0].definition, -1);
}

TEST_F(VehicleEffects, WithoutAManagerTheCallsAreSkippedWithOneLog) {
    LogCapture log;
    GSVehicle* v = Make(new GSVehicle(false, false, 0), Body());
    v->Reset();
    v->Reset();
    EXPECT_EQ(v->damagedEngineSmokeDef, -1);
    const std::string text = log.text();
    const std::string line = "no particle manager yet";
    const size_t first = text.find(line);
    // Logged once for the whole run (another test may have logged it already).
    if (first != std::string::npos) {
        EXPECT_EQ(text.find(line, first + 1), std::string::npos);
    }
}

} // namespace

} // namespace gs_particle_emitter_test
