// The checkpoint kind over hand-placed gates and a plain mover as the truck, with trigger
// events posted as the gates post them: gates passed out of order do not count, a gate
// passed at exactly the limit does not count, the speed triggers are looked at only
// while a limit is in force, the two gate records take turns, and the last gate stops
// the timer and completes the mission. The publicity tour's fan groups rotate only on
// a counted pass. The banner's grid, wave table and quads.

#include "BlockFixture.h"

#include "gameplay/missions/CheckpointBanner.h"
#include "gameplay/missions/GSCheckpointMission.h"
#include "gameplay/missions/GSPublicityTourMission.h"
#include "shell/GameClock.h"
#include "trading/world/GameLaunchInfo.h"
#include "world/Events.h"
#include "world/movers/Mover.h"
#include "world/land/Land.h"
#include "world/movers/TriggerUserData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace checkpoint_mission_test {

namespace {

constexpr float kMph = 1.0f / 2.23704f; // metres a second per mile an hour

// Gates across x at 100, 200, 300, ... each 10 wide, each with its seconds.
struct Gates {
    Gates(int n, int16_t type, int firstSeconds) {
        for (int i = 0; i < n; ++i) {
            auto g = std::make_unique<TriggerUserData>();
            Matrix4 m = Matrix4::Identity();
            m.m[12] = 100.0f * float(i + 1);
            g->SetMatrix(m);
            g->m_SecondEnd = Vec3{100.0f * float(i + 1), 0.0f, 10.0f};
            g->m_TypeNumber = type;
            g->m_Index = int16_t(i);
            g->m_Key84 = int16_t(firstSeconds + i);
            gates.push_back(std::move(g));
        }
    }
    std::vector<std::unique_ptr<TriggerUserData>> gates;
};

template <class Base> class Under : public Base {
public:
    // Without gates of the test's own, the level's.
    explicit Under(Gates* gates) : m_Gates(gates) { this->SetIntroMovie(""); }
    UserData* FindCheckpoint(int32_t index) override {
        if (m_Gates == nullptr) return Base::FindCheckpoint(index);
        return index >= 0 && index < static_cast<int32_t>(m_Gates->gates.size())
                   ? m_Gates->gates[static_cast<size_t>(index)].get()
                   : nullptr;
    }
    int32_t CountCheckpoints() override {
        return m_Gates == nullptr ? Base::CountCheckpoints() : static_cast<int32_t>(m_Gates->gates.size());
    }
    void Say(const char* line) override { lines.push_back(line); }
    VehicleMover* PlayerTruck() override { return nullptr; }
    std::vector<std::string> lines;

private:
    Gates* m_Gates;
};

class PlainCheckpoints : public GSCheckpointMission {
public:
    PlainCheckpoints() {
        SetName("PlainCheckpoints");
        SetMissionNumber(2);
        SetCheckpointGroup(162);
    }
};

// A publicity tour that streams no crowds.
class QuietTour : public GSPublicityTourMission {
protected:
    void StreamGroup(FanGroup& /*group*/) override { ++streamed; }

public:
    int streamed = 0;
};

struct Checkpoints : ::testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(1.0f / 60.0f);
        Events::Init(16384);
        Events::EndFrame(0.02f); // posting is held until the first frame ends
    }
    void TearDown() override {
        Events::Shutdown();
        GameClock::ResetAll();
    }
    // The set-up's two steps: the count, then the gates and checkpoint 0.
    template <class M> void SetUpGates(M& m) {
        m.UpdateSetup();
        m.UpdateSetup();
        m.TimerPanel().SetTime(30.0f);
        m.TimerPanel().SetRunning(true);
    }
    // The truck crosses a gate (id and index) at a speed in mph; the mission's step hook.
    template <class M> void Cross(M& m, int32_t id, int32_t index, float mph, TriggerUserData* gate) {
        truck.m_Speed = mph * kMph;
        Events::Build<TriggerEvent>(&truck, gate, id, index, 1);
        m.CheckTriggers(&truck);
        Events::Flush();
    }
    Mover truck;
};

TEST_F(Checkpoints, GatesCountOnlyInOrderAndBelowTheLimitAndTheLastStopsTheTimer) {
    Gates gates(3, 162, 5);
    Under<PlainCheckpoints> m(&gates);
    m.SetSpeedLimit(20.0f);
    SetUpGates(m);
    ASSERT_EQ(m.GetCount(), 3);
    EXPECT_EQ(m.GetGate(0).index, 0);
    EXPECT_EQ(m.GetGate(1).index, -1);
    EXPECT_TRUE(m.HasNext());

    struct Pass {
        int32_t index;   // the gate crossed
        float mph;
        int32_t current; // the checkpoint current afterwards
        float time;      // the timer afterwards
    };
    const Pass passes[] = {
        {1, 5.0f, 0, 30.0f},   // the next gate first: not in order, nothing
        {0, 20.0f, 0, 30.0f},  // exactly at the limit: does not count
        {0, 19.9f, 1, 35.0f},  // counts, its 5 seconds
        {0, 5.0f, 1, 35.0f},   // the passed gate again: nothing
        {2, 5.0f, 1, 35.0f},   // skipping one: nothing
        {1, 10.0f, 2, 41.0f},
        {2, 10.0f, 3, 48.0f},  // the last
    };
    for (const Pass& p : passes) {
        Cross(m, 162, p.index, p.mph, gates.gates[static_cast<size_t>(p.index)].get());
        EXPECT_EQ(m.GetCurrent(), p.current) << "gate " << p.index << " at " << p.mph;
        EXPECT_NEAR(m.TimerPanel().GetTime(), p.time, 0.001f) << "gate " << p.index << " at " << p.mph;
    }
    EXPECT_TRUE(m.IsMissionComplete());
    EXPECT_FALSE(m.TimerPanel().IsRunning()) << "the clock stops at the last gate";
    EXPECT_FALSE(m.HasNext());
    // Passed gates 0 and 1 said "Checkpoint"; the last one does not.
    EXPECT_EQ(std::count(m.lines.begin(), m.lines.end(), std::string("Checkpoint")), 2);
}

TEST_F(Checkpoints, TheNewCheckpointReusesTheGateOfTheOlderOne) {
    Gates gates(4, 162, 1);
    Under<PlainCheckpoints> m(&gates);
    SetUpGates(m);
    const int32_t expected[][2] = {{0, -1}, {0, 1}, {2, 1}, {2, 3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m.GetGate(0).index, expected[i][0]) << "after " << i;
        EXPECT_EQ(m.GetGate(1).index, expected[i][1]) << "after " << i;
        Cross(m, 162, i, 1.0f, gates.gates[static_cast<size_t>(i)].get());
    }
    // The gate spans its trigger: the banner in the middle, 4 above, as wide as the gate.
    const CheckpointBanner* banner = m.GetGate(0).banner.get();
    ASSERT_NE(banner, nullptr);
    EXPECT_NEAR(banner->GetPosition().x, 300.0f, 1e-4f);
    EXPECT_NEAR(banner->GetPosition().y, 4.0f, 1e-4f);
    EXPECT_NEAR(banner->GetPosition().z, 5.0f, 1e-4f);
    EXPECT_NEAR(banner->GetWidth(), 10.0f, 1e-4f);
    EXPECT_EQ(m.GetGate(0).projector, nullptr) << "no projector material: no light";
}

TEST_F(Checkpoints, SpeedTriggersSetTheLimitOnlyWhileOneIsInForceAndOncePerCheckpoint) {
    Gates gates(2, 162, 1);
    Gates limits(2, 163, 30);
    {
        Under<PlainCheckpoints> none(&gates);
        SetUpGates(none);
        Cross(none, 163, 0, 1.0f, limits.gates[0].get());
        EXPECT_FLOAT_EQ(none.GetSpeedLimit(), 1000.0f) << "no limit: no speed trigger is looked at";
        EXPECT_FALSE(none.IsSpeedTextShown());
    }
    Under<PlainCheckpoints> m(&gates);
    m.SetSpeedLimit(20.0f);
    SetUpGates(m);
    Cross(m, 163, 1, 1.0f, limits.gates[1].get());
    EXPECT_FLOAT_EQ(m.GetSpeedLimit(), 20.0f) << "the next checkpoint's trigger is not this one's";
    Cross(m, 163, 0, 1.0f, limits.gates[0].get());
    EXPECT_FLOAT_EQ(m.GetSpeedLimit(), 30.0f);
    EXPECT_TRUE(m.IsSpeedTextShown());
    EXPECT_TRUE(m.MessagePanel().IsVisible());
    // 25 mph now counts under the trigger's 30.
    Cross(m, 162, 0, 25.0f, gates.gates[0].get());
    EXPECT_EQ(m.GetCurrent(), 1);
    EXPECT_FALSE(m.IsSpeedTextShown()) << "a passed checkpoint shows the next limit again";
    Cross(m, 163, 1, 1.0f, limits.gates[1].get());
    EXPECT_FLOAT_EQ(m.GetSpeedLimit(), 31.0f);
}

TEST_F(Checkpoints, ThePublicityTourRotatesItsFansOnlyOnACountedPass) {
    Gates gates(3, 162, 1);
    Under<QuietTour> tour(&gates);
    GameLaunchInfo launch;
    tour.LoadMissionPhysics(&launch);
    EXPECT_STREQ(launch.m_SecondName, "missionphy2");
    EXPECT_EQ(launch.m_Mode, 8);
    EXPECT_FLOAT_EQ(tour.GetSpeedLimit(), 20.0f);
    SetUpGates(tour);
    const int streamedBefore = tour.streamed;

    Cross(tour, 162, 0, 20.0f, gates.gates[0].get());
    EXPECT_EQ(tour.GetCurrent(), 0);
    EXPECT_EQ(tour.GetCurrentGroup(), 1);
    EXPECT_EQ(tour.GetFlash(), 0);
    EXPECT_EQ(tour.streamed, streamedBefore);

    Cross(tour, 162, 0, 19.0f, gates.gates[0].get());
    EXPECT_EQ(tour.GetCurrent(), 1);
    EXPECT_EQ(tour.GetPrevious(), 1);
    EXPECT_EQ(tour.GetCurrentGroup(), 2);
    EXPECT_EQ(tour.GetNextGroup(), 0);
    EXPECT_EQ(tour.GetFlash(), 255);
    EXPECT_EQ(tour.streamed, streamedBefore + 1);
    // The flash falls by 50 a frame.
    tour.Draw();
    EXPECT_EQ(tour.GetFlash(), 205);

    Cross(tour, 162, 1, 1.0f, gates.gates[1].get());
    Cross(tour, 162, 2, 1.0f, gates.gates[2].get());
    EXPECT_TRUE(tour.IsMissionComplete());
    EXPECT_EQ(tour.streamed, streamedBefore + 2) << "no fresh crowd after the last checkpoint";
}

// The checkpoints as a written level holds them: gates of type 162 with their seconds
// and the speed triggers of type 163 with their limits.
struct CheckpointLevel : BlockFixture {};

TEST_F(CheckpointLevel, TheLevelsGatesAreTheCheckpointsWithTheirSecondsAndLimits) {
    // The game's factory: gates of the 100s become trigger gates.
    world.userDataFactory = &UserData::Create;
    world.userDataRelease = &UserData::Destroy;
    LoadLevel(Level("gate check-0 162 100 112 100 136 index 0 value 10\n"
                    "gate check-1 162 150 112 150 136 index 1 value 12\n"
                    "gate slow-0 163 85 112 85 136 index 0 value 15\n"));
    Under<PlainCheckpoints> m(nullptr);
    m.SetSpeedLimit(20.0f);
    m.UpdateSetup();
    m.UpdateSetup();
    ASSERT_EQ(m.GetCount(), 2);
    m.TimerPanel().SetTime(30.0f);
    EXPECT_NEAR(m.GetGate(0).ends[1].z, 136.0f, 1e-4f) << "the gate's second end";
    auto* slow = ObjectCast<TriggerUserData>(Land::FindFirstActionPoint(163, 0, -1));
    auto* first = ObjectCast<TriggerUserData>(Land::FindFirstActionPoint(162, 0, -1));
    ASSERT_TRUE(slow != nullptr && first != nullptr);
    Mover truck;
    truck.m_Speed = 18.0f * kMph;
    Events::Build<TriggerEvent>(&truck, slow, 163, 0, 1);
    m.CheckTriggers(&truck);
    EXPECT_FLOAT_EQ(m.GetSpeedLimit(), 15.0f);
    Events::Build<TriggerEvent>(&truck, first, 162, 0, 1);
    m.CheckTriggers(&truck);
    EXPECT_EQ(m.GetCurrent(), 0) << "18 mph is over the trigger's 15";
    truck.m_Speed = 10.0f * kMph;
    Events::Build<TriggerEvent>(&truck, first, 162, 0, 1);
    m.CheckTriggers(&truck);
    EXPECT_EQ(m.GetCurrent(), 1);
    EXPECT_NEAR(m.TimerPanel().GetTime(), 40.0f, 1e-3f) << "the gate's 10 seconds";
    Events::Flush();
}

TEST(Banner, ATwentyByTwoBannerIsAFortyByFourGridOfWaveTableQuads) {
    CheckpointBanner banner(20.0f, 2.0f, nullptr);
    EXPECT_EQ(banner.GetColumns(), 40);
    EXPECT_EQ(banner.GetRows(), 4);
    const float pi = std::numbers::pi_v<float>;
    for (int r : {0, 3}) {
        for (int i : {0, 7, 39}) {
            EXPECT_NEAR(banner.Wave(r, i), std::sin(4.0f * pi * float(i) / 40.0f + 0.2f * float(r) / 4.0f), 1e-5f);
        }
    }
    CheckpointBanner small(0.4f, 0.0f, nullptr);
    EXPECT_EQ(small.GetColumns(), 2);
    EXPECT_EQ(small.GetRows(), 2);

    // Phase 0: the wave index of column c is round(0.5 x 39) + c, wrapped.
    EXPECT_EQ(banner.WaveIndex(0), 20);
    EXPECT_EQ(banner.WaveIndex(25), 5);
    // Half a second at 0.4 a second: phase 0.2, index round(0.7 x 39) = 27.
    banner.UpdateBy(0.5f);
    EXPECT_NEAR(banner.GetPhase(), 0.2f, 1e-6f);
    EXPECT_EQ(banner.WaveIndex(0), 27);
    // Point (c, r) at identity: x = c/40 x 20 - 10, y = r/4 x 2, z = wave x 0.5.
    const Vec3& p = banner.Point(10, 2);
    EXPECT_NEAR(p.x, -5.0f, 1e-5f);
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);
    EXPECT_NEAR(p.z, 0.5f * banner.Wave(2, 37), 1e-5f);
    // Three more seconds: 1.4, brought back to 0.4.
    banner.UpdateBy(3.0f);
    EXPECT_NEAR(banner.GetPhase(), 0.4f, 1e-5f);

    banner.BuildVertices();
    const auto& v = banner.Vertices();
    ASSERT_EQ(v.size(), size_t(39 * 3 * 4));
    // The quad of cell (1, 2): corners (1,2) (2,2) (2,3) (1,3).
    const PCMaterial::WorldVertex* q = &v[(2 * 39 + 1) * 4];
    EXPECT_EQ(q[0].colour, 0x64FFFFFFu);
    EXPECT_NEAR(q[0].u, 1.0f / 39.0f, 1e-6f);
    EXPECT_NEAR(q[0].v, 1.0f - 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(q[2].u, 2.0f / 39.0f, 1e-6f);
    EXPECT_NEAR(q[2].v, 0.0f, 1e-6f);
    EXPECT_NEAR(q[2].x, banner.Point(2, 3).x, 1e-6f);
    EXPECT_FALSE(banner.Render()) << "no material: nothing drawn";
}

} // namespace

} // namespace checkpoint_mission_test
