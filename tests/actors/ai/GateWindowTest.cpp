// The race brain's gate windows on roads written by the level writer: each gate's span is
// the road's racing side limits (its edges and its shoulder), narrowed on both sides by
// the vehicle's half width and lane tolerance; a road too narrow for that keeps the
// vehicle to its middle rather than leaving a window that ends before it starts.

#include "BlockFixture.h"
#include "actors/ai/AIRaceBrain.h"
#include "vehicle/VehicleMover.h"
#include "world/movers/UserData.h"

#include <string>

namespace gate_window_test {

namespace {

// Facing +x.
const float kAlongX[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};

// Four roads along x: two lanes (edges at 4), two lanes with a shoulder of 4, and one lane
// (edges at 2), twice.
const char* kRoads = "junction a 8 0 40\njunction b 248 0 40\npath two a b\n"
                     "junction c 8 0 100\njunction d 248 0 100\npath paved c d shoulder 4\n"
                     "junction e 8 0 160\njunction f 248 0 160\npath one e f lanes 1 along 0 0 against -1 -1\n"
                     "junction g 8 0 220\njunction h 248 0 220\npath one-b g h lanes 1 along 0 0 against -1 -1\n";

struct GateWindows : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        world.userDataFactory = &UserData::Create;
        LoadRoadBlock(&level, kRoads);
    }
    levelwriter::Level level;
};

TEST_F(GateWindows, TheSpanIsTheRacingLimitsNarrowedByTheVehicleOrItsMiddleWhenTooNarrow) {
    struct Case {
        const char* name;
        float z;         // the road
        float halfWidth; // the vehicle's box; 0: no box
        float lo, hi;    // the window expected at every gate
    } cases[] = {
        {"two lanes", 40.0f, 1.0f, -2.0f, 2.0f},
        {"two lanes and their shoulder", 100.0f, 1.0f, -6.0f, 6.0f},
        {"no box: wider than the span", 40.0f, 0.0f, -5.5f, 5.5f},
        {"one lane, just room", 160.0f, 1.0f, 0.0f, 0.0f},
        {"one lane, too narrow", 220.0f, 1.5f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VehicleMover* v = new VehicleMover(0);
        ASSERT_TRUE(world.AddMover(v));
        v->SetRotation(kAlongX);
        v->SetPosition(Vec3{42.0f, 0.0f, c.z + 1.0f});
        v->m_PhysicsLevel = 2;
        v->m_Ai.hasBox = c.halfWidth > 0.0f ? 1 : 0;
        v->m_Ai.boxMin = Vec3{-c.halfWidth, 0.0f, -2.0f};
        v->m_Ai.boxMax = Vec3{c.halfWidth, 1.5f, 2.0f};
        v->m_ControlMode = 8;
        auto* brain = new AIRaceBrain(v);
        v->SetBrain(brain);
        v->m_ControlMode = 8;
        v->GatherPaths();
        brain->preUpdate();
        brain->update();
        // The ring built afresh, then its windows set again after they were spoilt.
        brain->clearGates();
        brain->updateGates();
        ASSERT_GT(brain->gateCount(), 4);
        for (int pass = 0; pass < 2; ++pass) {
            for (int p = 0; p < brain->gateCount(); ++p) {
                const BrainGate* g = brain->gateAt(p);
                EXPECT_FLOAT_EQ(g->windowLo, c.lo) << "pass " << pass << " gate " << p;
                EXPECT_FLOAT_EQ(g->windowHi, c.hi) << "pass " << pass << " gate " << p;
                EXPECT_GE(g->target, c.lo) << "pass " << pass << " gate " << p;
                EXPECT_LE(g->target, c.hi) << "pass " << pass << " gate " << p;
                if (pass == 1) {
                    EXPECT_FLOAT_EQ(g->previousTarget, 0.5f * (c.lo + c.hi)) << p;
                }
            }
            for (int p = 0; p < brain->gateCount(); ++p) {
                BrainGate* g = brain->gateAt(p);
                g->windowLo = 9.0f;
                g->windowHi = -9.0f;
                g->target = 30.0f;
            }
            brain->setGateWindows();
        }
        v->Disable();
    }
}

} // namespace

} // namespace gate_window_test
