// The transporter deck over a written level with its three regions (the deck, the far
// end, the start end): the walls and their collision records, the once-a-second
// decision (ride, fetch, block for a chase, hold after arriving), the ride's speed and
// its arrival at either end, and the ride's camera coming back behind the truck.

#include "LandFixture.h"
#include "actors/vehicles/GSVehicle.h"
#include "camera/Camera.h"
#include "camera/CameraDefinition.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/world/GSTransporter.h"
#include "scene/T_NODE.h"
#include "world/land/WallRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace transporter_test {

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int32_t kLength = 201; // frames: the last is 200

// A node that keeps the animation time it is given, over a ride of kLength frames (the
// game's deck is a key-framed node whose animation is the ride).
struct DeckNode : T_NODE {
    void SetAnimTime(float time) override { SetTimeField(time); }
    int32_t GetAnimLength() override { return kLength; }
};

int32_t g_ChaseState = 0;
int32_t ChaseState() { return g_ChaseState; }

struct Transporter : LandFixture {
    void SetUp() override {
        LandFixture::SetUp();
        WallRecords::Reset();
        g_ChaseState = 0;
        GSTransporter::s_ChaseStateReader = &ChaseState;
        levelwriter::Level level;
        level.regions.push_back(Square(GSTransporter::REGION_KIND, GSTransporter::DECK_REGION, -10, 0, 10, 40));
        level.regions.push_back(Square(GSTransporter::REGION_KIND, GSTransporter::FAR_REGION, -10, 60, 10, 80));
        level.regions.push_back(Square(GSTransporter::REGION_KIND, GSTransporter::START_REGION, -10, -30, 10, -10));
        ASSERT_TRUE(LoadGlobal(WriteLevel("ferry", level)));
        t.AttachDeck(&deck, &follower);
        truck.SetPosition(Vec3{0.0f, 0.0f, 20.0f});
        trailer.SetPosition(Vec3{0.0f, 0.0f, 10.0f});
    }
    void TearDown() override {
        GSTransporter::s_ChaseStateReader = nullptr;
        LandFixture::TearDown();
    }
    // The land focus at z (x 0).
    static void FocusAt(float z) { Land::UpdateActiveRegions(Vec3{0.0f, 0.0f, z}, true); }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) t.Step(kDt);
    }
    // Steps until the deck stands still again (at most 20 s).
    int RideToTheEnd() {
        int n = 0;
        do {
            t.Step(kDt);
            ++n;
        } while (t.GetDirection() != 0 && n < 1200);
        return n;
    }

    DeckNode deck, follower;
    GSTransporter t;
    GSVehicle truck{false, false, 2};
    GSVehicle trailer{false, false, 3};
};

TEST(TransporterWalls, RaisingIsSolidAtOnceLoweringOpensTheRecordOnlyOnceDown) {
    WallRecords::Reset();
    TransporterWalls walls;
    walls.Setup(nullptr); // no block archive: every wall is skipped but keeps its state
    EXPECT_TRUE(WallRecords::IsSolid(TransporterWalls::NORTH_RECORD));
    EXPECT_TRUE(WallRecords::IsSolid(TransporterWalls::SOUTH_RECORD));
    EXPECT_TRUE(WallRecords::TakeChanged());
    walls.Update(1.5f); // already up: they stop at 1
    EXPECT_FLOAT_EQ(walls.Get(TransporterWalls::NORTH, 2).raised, 1.0f);
    EXPECT_EQ(walls.Get(TransporterWalls::NORTH, 2).movement, 0);

    walls.Lower(TransporterWalls::NORTH);
    EXPECT_TRUE(WallRecords::TakeChanged());
    walls.Update(0.5f);
    EXPECT_FLOAT_EQ(walls.Get(TransporterWalls::NORTH, 0).raised, 0.5f);
    EXPECT_TRUE(WallRecords::IsSolid(TransporterWalls::NORTH_RECORD)) << "solid until the wall is down";
    walls.Update(0.6f);
    EXPECT_FLOAT_EQ(walls.Get(TransporterWalls::NORTH, 0).raised, 0.0f);
    EXPECT_FALSE(WallRecords::IsSolid(TransporterWalls::NORTH_RECORD));
    EXPECT_TRUE(WallRecords::IsSolid(TransporterWalls::SOUTH_RECORD));
    EXPECT_TRUE(WallRecords::TakeChanged());
    EXPECT_FLOAT_EQ(walls.Get(TransporterWalls::SOUTH, 3).raised, 1.0f);

    walls.RaiseAll();
    EXPECT_TRUE(WallRecords::IsSolid(TransporterWalls::NORTH_RECORD)) << "solid as soon as it starts up";
    EXPECT_EQ(walls.Get(TransporterWalls::NORTH, 1).movement, 1);
}

TEST(TransporterSounds, WithoutItsSoundObjectsTheDeckRidesSilently) {
    TransporterSounds sounds;
    sounds.Setup(nullptr, nullptr); // no block archive: "impact", "Loop" and "leave" are missing
    sounds.Start(1);
    sounds.SetRate(0.5f);
    sounds.Stop(1);
    EXPECT_EQ(sounds.GetLoop(), nullptr);
    EXPECT_STREQ(sounds.GetLastPlayed(), "") << "nothing played, nothing crashed";
}

TEST(TransporterCamera, TheRideEndsBehindTheTruckAtTheOffsetOfTheChaseViewItTookOver) {
    Camera camera;
    std::unique_ptr<ExternalCamera> first(ExternalCamera::CreateDefault());
    std::unique_ptr<ExternalCamera> second(ExternalCamera::CreateDefault());
    first->m_Vectors[CameraDefinition::OFFSET] = Vec3{0.0f, 4.0f, -10.0f};
    second->m_Vectors[CameraDefinition::OFFSET] = Vec3{1.0f, 3.0f, -9.0f};
    camera.SetExternalView(0, first.get());
    camera.SetExternalView(1, second.get());
    g_CameraSlots.Clear();
    ASSERT_TRUE(g_CameraSlots.Add(&camera, CameraSlots::GAME_CAMERA, true, true));
    // The truck at (10, 0, 20) turned to face +x: its forward row is +x, its side row -z.
    GSVehicle truck{false, false, 2};
    Matrix4 m = Matrix4::Identity();
    m.m[0] = 0.0f;
    m.m[2] = -1.0f;
    m.m[8] = 1.0f;
    m.m[10] = 0.0f;
    truck.SetMatrix(m);
    truck.SetPosition(Vec3{10.0f, 0.0f, 20.0f});
    struct Case {
        int32_t mode;
        Vec3 behind; // in the world, from the truck
    };
    // Chase mode 5 shows the second view: side 1 (-z), up 3, 9 behind (-x); a mode that
    // shows no chase view takes the first.
    for (const Case& c : {Case{5, Vec3{-9.0f, 3.0f, -1.0f}}, Case{8, Vec3{-10.0f, 4.0f, 0.0f}}}) {
        SCOPED_TRACE(c.mode);
        camera.SetMode(c.mode, 0);
        camera.SetPosition(Vec3{0.0f, 0.0f, 0.0f});
        TransporterCamera ride;
        ASSERT_TRUE(ride.Take(Vec3{50.0f, 10.0f, 50.0f}));
        for (int i = 0; i < 102; ++i) ride.Step(0.0f, &truck);
        EXPECT_EQ(ride.GetPhase(), 2);
        EXPECT_FLOAT_EQ(camera.GetPosition().x, 50.0f) << "101 steps to the viewpoint";
        ride.Step(0.8f, &truck);
        EXPECT_EQ(ride.GetPhase(), 3);
        ride.Step(1.0f, &truck); // f = 0.3 x 3.3333333: all the way
        const Vec3 want = truck.GetPosition() + c.behind;
        EXPECT_NEAR(camera.GetPosition().x, want.x, 1e-3f);
        EXPECT_NEAR(camera.GetPosition().y, want.y, 1e-3f);
        EXPECT_NEAR(camera.GetPosition().z, want.z, 1e-3f);
        ride.GiveBack(false);
        EXPECT_EQ(ride.GetPhase(), 0);
    }
    g_CameraSlots.Clear();
}

TEST_F(Transporter, ARigStoppedOnTheDeckRidesToTheOtherEndAndIsHeldThereUntilItLeaves) {
    struct Case {
        float from;
        int32_t direction;
        float to;
        int32_t lowered; // the wall group that opens at the end
    };
    for (const Case& c : {Case{0.0f, 1, 200.0f, TransporterWalls::NORTH},
                          Case{200.0f, -1, 0.0f, TransporterWalls::SOUTH}}) {
        SCOPED_TRACE(c.from);
        GSTransporter ride;
        DeckNode d, f;
        ride.AttachDeck(&d, &f);
        d.SetAnimTime(c.from);
        truck.m_Speed = 1.0f;
        FocusAt(20.0f);
        ride.DecideFor(&truck, &trailer);
        ASSERT_EQ(ride.GetState(), GSTransporter::RIDING);
        EXPECT_EQ(ride.GetDirection(), c.direction);
        EXPECT_TRUE(truck.IsLocked());
        EXPECT_TRUE(GSTransporter::IsBusy());
        EXPECT_EQ(ride.GetWalls().Get(TransporterWalls::NORTH, 0).movement, 1) << "every start raises all eight";
        EXPECT_EQ(ride.GetWalls().Get(TransporterWalls::SOUTH, 3).movement, 1);
        // The deck gains 48.5 frames a second each second.
        for (int i = 0; i < 60; ++i) ride.Step(kDt);
        EXPECT_NEAR(std::fabs(ride.GetSpeed()), 48.5f, 0.01f);
        // 200 frames at that acceleration: sqrt(400 / 48.5) = 2.87 s in all.
        int n = 60;
        while (ride.GetDirection() != 0 && n < 1200) {
            ride.Step(kDt);
            ++n;
        }
        EXPECT_NEAR(float(n) * kDt, 2.87f, 0.05f);
        EXPECT_FLOAT_EQ(d.GetAnimTime(), c.to);
        EXPECT_FLOAT_EQ(f.GetAnimTime(), c.to) << "the follower shows the deck's time";
        EXPECT_EQ(ride.GetState(), GSTransporter::ARRIVED);
        EXPECT_FLOAT_EQ(ride.GetArrivalCountdown(), 2.0f);
        EXPECT_FALSE(truck.IsLocked());
        EXPECT_EQ(ride.GetWalls().Get(c.lowered, 0).movement, -1);
        // Still on the deck: no second ride, the state holds; off it, idle again.
        ride.DecideFor(&truck, &trailer);
        EXPECT_EQ(ride.GetState(), GSTransporter::ARRIVED);
        for (int i = 0; i < 121; ++i) ride.Step(kDt);
        EXPECT_FALSE(GSTransporter::IsBusy()) << "the countdown ran out";
        FocusAt(100.0f);
        ride.DecideFor(&truck, &trailer);
        EXPECT_EQ(ride.GetState(), GSTransporter::IDLE);
    }
}

TEST_F(Transporter, ARigStillMovingOrHangingOffTheDeckIsNotCarriedAndAMissingTrailerIsOnIt) {
    FocusAt(20.0f);
    struct Case {
        float speed;
        float trailerZ;
        bool withTrailer;
        bool rides;
    };
    for (const Case& c : {Case{2.0f, 10.0f, true, false}, Case{1.9f, -5.0f, true, false},
                          Case{1.9f, 10.0f, false, true}, Case{0.0f, 10.0f, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.trailerZ << " " << c.withTrailer);
        GSTransporter ride;
        DeckNode d, f;
        ride.AttachDeck(&d, &f);
        truck.m_Speed = c.speed;
        trailer.SetPosition(Vec3{0.0f, 0.0f, c.trailerZ});
        ride.DecideFor(&truck, c.withTrailer ? &trailer : nullptr);
        EXPECT_EQ(ride.GetState() == GSTransporter::RIDING, c.rides);
        if (truck.IsLocked()) truck.LockControls(false);
    }
}

TEST_F(Transporter, WithoutItsDeckOrFollowerTheTransporterStaysStillAndCarriesNobody) {
    FocusAt(20.0f);
    truck.m_Speed = 0.0f;
    DeckNode d, f;
    struct Case {
        T_INSTANCE* deckNode;
        T_INSTANCE* followerNode;
    };
    for (const Case& c : {Case{&d, nullptr}, Case{nullptr, &f}}) {
        SCOPED_TRACE(c.deckNode != nullptr ? "no follower" : "no deck");
        d.SetAnimTime(0.0f);
        f.SetAnimTime(0.0f);
        GSTransporter ride;
        ride.AttachDeck(c.deckNode, c.followerNode);
        EXPECT_TRUE(ride.IsDisabled());
        for (int i = 0; i < 180; ++i) {
            if (i % 60 == 0) ride.DecideFor(&truck, &trailer); // the rig stopped on the deck
            ride.Step(kDt);
        }
        EXPECT_EQ(ride.GetState(), GSTransporter::IDLE);
        EXPECT_EQ(ride.GetDirection(), 0);
        EXPECT_FALSE(truck.IsLocked());
        EXPECT_FLOAT_EQ(d.GetAnimTime(), 0.0f);
        EXPECT_FLOAT_EQ(f.GetAnimTime(), 0.0f);
    }
}

TEST_F(Transporter, AChaseHoldsTheDeckInTheMiddleAndNoRideStartsUntilItEnds) {
    deck.SetAnimTime(200.0f);
    FocusAt(20.0f);
    g_ChaseState = 2;
    t.DecideFor(&truck, &trailer);
    EXPECT_EQ(t.GetState(), GSTransporter::BLOCKED);
    // 75 frames a second toward the middle, standing within 5 frames of 100.5.
    Steps(30);
    EXPECT_NEAR(deck.GetAnimTime(), 200.0f - 75.0f * 0.5f, 0.5f);
    Steps(120);
    EXPECT_LE(std::fabs(deck.GetAnimTime() - 100.5f), 5.0f);
    const float held = deck.GetAnimTime();
    Steps(60);
    EXPECT_FLOAT_EQ(deck.GetAnimTime(), held);
    truck.m_Speed = 0.0f;
    t.DecideFor(&truck, &trailer);
    EXPECT_EQ(t.GetState(), GSTransporter::BLOCKED) << "no ride while the chase runs";
    g_ChaseState = 0;
    t.DecideFor(&truck, &trailer);
    EXPECT_EQ(t.GetState(), GSTransporter::IDLE);
}

TEST_F(Transporter, ATruckWaitingAtTheEndWithoutTheDeckFetchesIt) {
    deck.SetAnimTime(200.0f); // at the far end
    FocusAt(-20.0f);          // the truck waits at the start end
    truck.SetPosition(Vec3{0.0f, 0.0f, -20.0f});
    trailer.SetPosition(Vec3{0.0f, 0.0f, -25.0f});
    t.DecideFor(&truck, &trailer);
    EXPECT_EQ(t.GetState(), GSTransporter::IDLE);
    EXPECT_EQ(t.GetDirection(), -1);
    Steps(60);
    EXPECT_NEAR(deck.GetAnimTime(), 125.0f, 0.5f);
    EXPECT_GT(RideToTheEnd(), 0);
    EXPECT_FLOAT_EQ(deck.GetAnimTime(), 0.0f);
    EXPECT_EQ(t.GetDirection(), 0);
    EXPECT_FALSE(truck.IsLocked()) << "a fetch carries no one";
    // Now at this end: nothing more to fetch.
    t.DecideFor(&truck, &trailer);
    EXPECT_EQ(t.GetDirection(), 0);
}

} // namespace

} // namespace transporter_test
