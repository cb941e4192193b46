// The drop-off kind over hand-placed points (the arrival test's radius and speed limit,
// the stops in order with the timer held at each, a group with no points), the school
// bus's wait for the bus to come to rest, the stop camera's moves and the downhill
// mission's three-frame flash.

#include "gameplay/missions/DropOffMissions.h"
#include "gameplay/missions/GSDropOffMission.h"
#include "shell/GameClock.h"
#include "vehicle/VehicleMover.h"
#include "world/movers/Mover.h"
#include "world/movers/UserData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace drop_off_mission_test {

namespace {

// Runs the drop-off classes without a world: points and movers are placed by hand, and subclasses
// replace the truck lookup, the speech and the drop check. Each test then calls the update
// functions itself, one call standing for one tick. The tests that use GameClock set its step to
// kStep, so sixty updates make one second, and reset it afterwards because it is shared between
// tests.
constexpr float kStep = 1.0f / 60.0f;

// A drop-off point at (x, 0, z) with its 16-bit value and radius.
std::unique_ptr<UserData> Point(float x, float z, int16_t value, float radius) {
    auto point = std::make_unique<UserData>();
    Matrix4 m = Matrix4::Identity();
    m.m[12] = x;
    m.m[14] = z;
    point->SetMatrix(m);
    point->m_Key84 = value;
    // The word takes the float's own bytes, where an assignment could convert the number.
    std::memcpy(&point->m_Word, &radius, sizeof radius);
    return point;
}

void Place(Mover& mover, float x, float z, float speed) {
    Matrix4 m = Matrix4::Identity();
    m.m[12] = x;
    m.m[14] = z;
    mover.SetMatrix(m);
    mover.m_Speed = speed;
}

// The kind with its points and truck given by the test.
class TestDropOff : public GSDropOffMission {
public:
    TestDropOff(const std::vector<UserData*>& points, Mover* truck) {
        SetName("TestDropOff");
        SetPoints(points);
        SetArrivalTruck(truck);
        // Radius and limit both come from the first point: here 5 units and 30 mph, while the
        // second point's 12 sets no limit. The null stands in for a group without points, where
        // points[0] must not be read.
        m_ArrivalRadius = MissionPoint::Radius(points.empty() ? nullptr : points[0]);
        m_SpeedLimit = static_cast<float>(MissionPoint::Value(points.empty() ? nullptr : points[0]));
    }
    VehicleMover* PlayerTruck() override { return nullptr; }
    // IsDropDone decides when a stop ends. True lets the truck leave at the next update; a test
    // sets it false to hold the mission at STOPPED.
    bool IsDropDone() override { return dropDone; }
    void OnArrive() override { ++arrivals; }
    bool dropDone = true;
    int arrivals = 0;
};

struct DropOff : ::testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        GameClock::SetStepTime(kStep);
        // The 30 does two jobs: it is the speed limit in mph and also the seconds added on
        // arrival, 40 + 30 in the test of the stops.
        first = Point(0.0f, 100.0f, 30, 5.0f);   // 30 mph at the first point, 5 units
        second = Point(0.0f, 200.0f, 12, 5.0f);  // 12 more seconds for the next leg
    }
    void TearDown() override { GameClock::ResetAll(); }
    std::unique_ptr<UserData> first, second;
    Mover truck;
};

TEST_F(DropOff, ArrivalNeedsToBeInsideTheRadiusAndNotFasterThanTheLimitPlusOne) {
    TestDropOff mission({first.get(), second.get()}, &truck);
    // Mover speeds are in metres per second and the limit is in mph, so 31 mph is about 13.86 and
    // 31.1 mph about 13.90.
    constexpr float kMph = 2.23704f;
    struct Case {
        const char* what;
        float x, z, speed;
        bool arrived;
    };
    const Case cases[] = {
        {"at the point, standing", 0.0f, 100.0f, 0.0f, true},
        {"inside, at the limit plus one", 3.0f, 100.0f, 31.0f / kMph, true},
        {"inside, too fast", 3.0f, 100.0f, 31.1f / kMph, false},
        {"exactly on the radius", 5.0f, 100.0f, 0.0f, false},
        {"just inside the radius", 4.99f, 100.0f, 0.0f, true},
        {"at the second point first", 0.0f, 200.0f, 0.0f, false},
    };
    // One mission serves every case, so HasArrived must answer without moving on to the next
    // point; otherwise the cases after the first would be measured from the second point.
    for (const Case& c : cases) {
        Place(truck, c.x, c.z, c.speed);
        EXPECT_EQ(mission.HasArrived(), c.arrived) << c.what;
    }
}

TEST_F(DropOff, StopsComeInOrderWithTheTimerHeldAtEachAndTheLastOneWins) {
    TestDropOff mission({first.get(), second.get()}, &truck);
    mission.TimerPanel().SetTime(40.0f);
    mission.TimerPanel().SetRunning(true);
    Place(truck, 0.0f, 50.0f, 10.0f);
    EXPECT_EQ(mission.UpdatePlay(), GSStagedState::GOING_ON);
    EXPECT_EQ(mission.GetCurrentIndex(), 0);

    Place(truck, 0.0f, 101.0f, 1.0f);
    mission.dropDone = false;
    EXPECT_EQ(mission.UpdatePlay(), GSStagedState::GOING_ON);
    EXPECT_EQ(mission.arrivals, 1);
    EXPECT_EQ(mission.GetCurrentIndex(), 1);
    EXPECT_EQ(mission.GetPointStep(), GSDropOffMission::STOPPED);
    EXPECT_FALSE(mission.TimerPanel().IsRunning());
    const float held = mission.TimerPanel().GetTime();
    // The two updates so far can take at most 2/60 s, about 0.033, off the clock, which the
    // tolerance of 0.05 covers.
    EXPECT_NEAR(held, 40.0f + 30.0f, 0.05f) << "the reached point's seconds are added";
    for (int i = 0; i < 30; ++i) EXPECT_EQ(mission.UpdatePlay(), GSStagedState::GOING_ON);
    EXPECT_FLOAT_EQ(mission.TimerPanel().GetTime(), held) << "the clock stands while the truck waits";

    mission.dropDone = true;
    EXPECT_EQ(mission.UpdatePlay(), GSStagedState::GOING_ON);
    EXPECT_EQ(mission.GetPointStep(), GSDropOffMission::DRIVING);
    EXPECT_TRUE(mission.TimerPanel().IsRunning());
    // The second point only now counts.
    Place(truck, 0.0f, 200.0f, 0.0f);
    // Reaching the last point still reports GOING_ON, though the index is already 2, one past the
    // end. The win comes from the next update.
    EXPECT_EQ(mission.UpdatePlay(), GSStagedState::GOING_ON);
    EXPECT_EQ(mission.GetCurrentIndex(), 2);
    EXPECT_EQ(mission.UpdatePlay(), GSStagedState::WON_RESULT_ALT);
}

TEST_F(DropOff, AGroupWithoutPointsCanOnlyRunOutOfTime) {
    TestDropOff mission({}, &truck);
    // 0.05 s is three steps of 1/60, so five ticks leave room for rounding. The cap of 60 in the
    // loop stops the test if the clock never runs.
    mission.TimerPanel().SetTime(0.05f);
    mission.TimerPanel().SetRunning(true);
    int32_t result = GSStagedState::GOING_ON;
    int ticks = 0;
    while (result == GSStagedState::GOING_ON && ticks < 60) {
        result = mission.UpdatePlay();
        ++ticks;
    }
    EXPECT_EQ(result, GSStagedState::LOST_RESULT);
    EXPECT_LE(ticks, 5);
}

// The school bus with its own truck, so that its stop sequence runs without a world.
class TestBus : public SchoolBusMiss {
public:
    explicit TestBus(VehicleMover* truck) : m_Own(truck) {}
    VehicleMover* PlayerTruck() override { return m_Own; }
    void Say(const char* /*line*/) override {}

private:
    VehicleMover* m_Own;
};

TEST(SchoolBus, TheStopSequenceWaitsForTheBusToComeToRestHoweverLongThatTakes) {
    GameClock::ResetAll();
    GameClock::SetStepTime(kStep);
    // The bus is deleted after the inner block, so it outlives the mission that points to it.
    auto* bus = new VehicleMover(0);
    {
        TestBus mission(bus);
        bus->m_Speed = 8.0f;
        mission.OnArrive();
        EXPECT_EQ(mission.GetStopStep(), SchoolBusMiss::SETTLING);
        // Slowing by more than 0.1 a tick keeps it settling.
        for (float speed = 7.5f; speed > 1.0f; speed -= 0.5f) {
            bus->m_Speed = speed;
            // IsDropDone also advances the stop sequence, comparing the speed with that of the
            // call before, so it is called once for each speed.
            EXPECT_FALSE(mission.IsDropDone());
            EXPECT_EQ(mission.GetStopStep(), SchoolBusMiss::SETTLING) << "at " << speed;
        }
        // The loop ended at 1.5, so this is a drop of 0.05, under the 0.1 that kept the bus
        // settling. It counts as at rest without its speed reading zero.
        bus->m_Speed = 1.45f;
        EXPECT_FALSE(mission.IsDropDone());
        EXPECT_EQ(mission.GetStopStep(), SchoolBusMiss::SWINGING);
        EXPECT_TRUE(mission.Camera().IsActive());
        // The swing, the step off and the swing back, then the bus is the player's again.
        int ticks = 0;
        // Both calls are needed: the camera update carries out the move, and IsDropDone sees it
        // finished and starts the next step.
        while (!mission.IsDropDone() && ticks < 600) {
            mission.Camera().Update(kStep);
            ++ticks;
        }
        EXPECT_LT(ticks, 600);
        EXPECT_EQ(mission.GetStopStep(), SchoolBusMiss::STOP_DONE);
        EXPECT_FALSE(mission.Camera().IsActive());
        EXPECT_EQ(bus->m_ControlMode, VehicleMover::CONTROL_PLAYER);
        mission.Stop();
    }
    delete bus;
    GameClock::ResetAll();
}

TEST(StopCamera, AMoveLastsItsSlowestChangeAndTheYawTakesTheShortWayRound) {
    DropOffCamera camera;
    camera.Begin(nullptr, Matrix4::Identity());
    camera.MoveTo(SchoolBusMiss::StopShot());
    // Distance 6 at 6 a second is the slowest of the four changes: one second.
    EXPECT_NEAR(camera.GetDuration(), 1.0f, 1e-5f);
    for (int i = 0; i < 59; ++i) camera.Update(kStep);
    EXPECT_FALSE(camera.IsMoveDone());
    camera.Update(kStep);
    EXPECT_TRUE(camera.IsMoveDone());
    // 3.927 lies beyond pi, so it is kept as 3.927 - 6.283 = -2.356, the same direction.
    EXPECT_NEAR(camera.GetShot().yaw, 3.9269910f - 2.0f * 3.14159265f, 1e-5f) << "the yaw kept within -pi..pi";
    EXPECT_FLOAT_EQ(camera.GetShot().distance, 6.0f);

    DropOffShot across;
    across.yaw = -3.0f;
    across.height = 1.5f;
    across.distance = 6.0f;
    across.lookAt = Vec3{0.0f, 0.0f, 2.0f};
    // The two shots differ in yaw alone, so the yaw sets the duration of the move between them.
    DropOffShot start = across;
    start.yaw = 3.0f;
    camera.MoveTo(start);
    for (int i = 0; i < 120; ++i) camera.Update(kStep);
    camera.MoveTo(across);
    // From 3 to -3 is 6 radians through 0 but 0.283 through pi, which takes about 0.023 s at
    // 12.566 radians a second.
    const float shortWay = 2.0f * 3.14159265f - 6.0f;
    EXPECT_NEAR(camera.GetDuration(), shortWay / 12.566371f, 1e-4f);
    camera.Update(camera.GetDuration() * 0.5f);
    // The sign may flip on passing pi, hence the absolute value; a move through 0 would have
    // brought it below 3.
    EXPECT_GT(std::fabs(camera.GetShot().yaw), 3.0f) << "through pi, not through 0";
    camera.End();
}

TEST(Downhill, TheWhiteFlashLastsThreeFrames) {
    DownhillMiss mission;
    mission.OnArrive();
    // Each step takes 90 off: 255, 165, 75, then -15 held at 0, where it stays.
    const int32_t expected[] = {255, 165, 75, 0, 0};
    for (const int32_t alpha : expected) EXPECT_EQ(mission.StepFlash(), alpha);
}

} // namespace

} // namespace drop_off_mission_test
