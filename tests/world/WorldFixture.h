#pragma once
// A world made as the game's set-up makes it (the twelve values, the events' arena for
// 4096 bytes, gravity down), a fixed step of 1/60 s, and helpers that make box movers
// and step the world in the in-game update's order. Everything goes at the end.

#include "Headless.h"
#include "shell/GameClock.h"
#include "world/Events.h"
#include "world/PhysicsMaterials.h"
#include "world/World.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/Mover.h"

#include <gtest/gtest.h>

#include <cstdint>

struct WorldFixture : testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(1.0f / 60.0f);
        GameClock::SetStepCount(19);
        world.Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
        world.ResetMassScale();
        Events::Init(4096);
        Events::ResetAll();
        Events::EndFrame(0.02f); // posting opens after the first step's end
        PhysicsMaterials::SetTable(nullptr, 0);
    }
    void TearDown() override {
        world.DeleteAllMovers();
        Events::Shutdown();
        PhysicsMaterials::SetTable(nullptr, 0);
        GameClock::ResetAll();
    }

    // A registered mover with a box of full size (x, y, z) of kit material `material`
    // at `position`; with a body of mass `mass` when `mass` > 0.
    Mover* Box(Vec3 size, Vec3 position, int32_t material, float mass) {
        Mover* m = new Mover;
        EXPECT_TRUE(world.AddMover(m));
        if (mass > 0.0f) {
            m->CreateBody();
            m->SetMass(mass);
        }
        CollisionGeometry* g = new CollisionGeometry;
        const Matrix4 identity = Matrix4::Identity();
        g->SetGeometry(McdBoxCreate(world.GetFramework(), size.x, size.y, size.z), identity.m, 0);
        m->SetCollisionGeometry(g);
        m->SetCollisionMaterial(material);
        m->SetPosition(position);
        return m;
    }
    // A held-frozen slab 20 x 1 x 20 whose top is at y = 0.
    Mover* Ground(int32_t material) {
        Mover* m = Box(Vec3{20.0f, 1.0f, 20.0f}, Vec3{0.0f, -0.5f, 0.0f}, material, 0.0f);
        m->FreezeHeld();
        return m;
    }
    // One in-game step: the clock, the physics, the think, the update, the pre-step;
    // `inspect` runs before the events of the step are flushed.
    template <class F> void Step(F inspect) {
        clockMs += 1000 / 60;
        world.SetClock(clockMs);
        world.StepPhysics();
        world.ThinkMovers();
        world.Update();
        world.PreStepMovers();
        inspect();
        Events::EndFrame(0.02f);
    }
    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) Step([] {});
    }

    World world;
    int32_t clockMs = 0;
};
