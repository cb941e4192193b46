// The game camera over a followed mover with no land under it: the mode table and its
// skip over empty view slots, the chase view's spring and look-back, the in-cab sway,
// the other views' numbers, a truck's chase view widened by its trailer's, and the views
// of a followed vehicle that is destroyed.

#include "Headless.h"
#include "camera/CameraDefinition.h"
#include "camera/GameCamera.h"
#include "core/RandNum.h"
#include "shell/GameClock.h"
#include "vehicle/Joint.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"
#include "world/movers/Mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace game_camera_test {

namespace {

// The step time the fixture gives the clock. The expected numbers below are worked out from it: a
// delay of 0.1 s is 6 steps, and a spring's first velocity is its acceleration x 1/60.
constexpr float kStep = 1.0f / 60.0f;

// CreateDefault hands back a raw pointer the caller owns; wrapping it here frees the definition
// with the test.
std::unique_ptr<ExternalCamera> Definition() { return std::unique_ptr<ExternalCamera>(ExternalCamera::CreateDefault()); }

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The camera is handed raw pointers to the target and the definitions, so it is declared last:
// members are destroyed in reverse order, and it goes while they still exist.
struct GameCameraFixture : testing::Test {
    void SetUp() override {
        GameClock::SetStepTime(kStep);
        g_GamePaused = 0;
        // This flag and the pause flag are globals that outlive the test, so TearDown sets both
        // back to 0 for the tests that follow.
        g_LandOnlyProbes = 1;
        target.SetMatrix(Matrix4::Identity());
        // The target comes before any definition: setting a target replaces the view slots, so a
        // test fills them with Outside or Inside after this.
        camera.SetFollowTarget(&target);
    }
    void TearDown() override {
        g_LandOnlyProbes = 0;
        g_GamePaused = 0;
    }
    // A plain mover brings no definitions: the test's own into the slots asked for.
    void Outside(std::initializer_list<int> slots) {
        // The slot gets a raw pointer and the fixture keeps ownership, so a test can change a
        // definition through outside[s] after handing it over. Slots run 0 to 3 here and 0 to 2
        // for Inside.
        for (int s : slots) camera.SetExternalView(s, outside[s].get());
    }
    void Inside(std::initializer_list<int> slots) {
        for (int s : slots) camera.SetInternalView(s, inside[s].get());
    }
    // Only the translation, elements 12 to 14, is replaced; the target keeps its rotation. The
    // camera sees the new place at its next update.
    void Place(const Vec3& p) {
        Matrix4 m = target.GetMatrix();
        m.m[12] = p.x;
        m.m[13] = p.y;
        m.m[14] = p.z;
        target.SetMatrix(m);
    }
    Mover target;
    std::unique_ptr<ExternalCamera> outside[4] = {Definition(), Definition(), Definition(), Definition()};
    std::unique_ptr<ExternalCamera> inside[3] = {Definition(), Definition(), Definition()};
    GameCamera camera;
};

// ---- Mode table --------------------------------------------------------------------------------------

TEST_F(GameCameraFixture, ChaseAndCabModesSkipEmptySlots) {
    Outside({0, 3});
    // Modes 4 to 7 show outside slots 0 to 3, and mode 8 the first cab slot. With slots 0 and 3
    // filled, 5 and 6 move on to 7, while 8 finds no cab view and comes round to 4.
    struct Case {
        int asked, shown;
    } outsideOnly[] = {{4, 4}, {5, 7}, {6, 7}, {7, 7}, {8, 4}, {10, 4}, {13, 4}, {16, 4}};
    for (const Case& c : outsideOnly) {
        camera.SetMode(c.asked, 1);
        camera.Update();
        EXPECT_EQ(camera.GetMode(), c.shown) << c.asked;
    }
    Inside({0});
    // With cab slot 0 filled, 9 still passes the empty cab slots and comes round to 4, but 16 and
    // 15 now stop at 8, where 16 gave 4 before.
    struct Case2 {
        int asked, shown;
    } withCab[] = {{5, 7}, {9, 4}, {13, 4}, {16, 8}, {15, 8}};
    for (const Case2& c : withCab) {
        camera.SetMode(c.asked, 1);
        camera.Update();
        EXPECT_EQ(camera.GetMode(), c.shown) << c.asked;
    }
}

TEST_F(GameCameraFixture, WithNoDefinitionsTheCameraGivesUpAndHoldsStill) {
    camera.SetPosition(Vec3{3, 4, 5});
    camera.SetMode(4, 1);
    // With no slot filled the search for a view ends in mode 34 within SetMode itself; the update
    // after it must not leave that mode.
    EXPECT_EQ(camera.GetMode(), 34);
    camera.Update();
    EXPECT_EQ(camera.GetMode(), 34);
}

TEST_F(GameCameraFixture, EnteringModeThirtyFourTwiceGoesToTheOriginOnce) {
    // Starting from mode 2 makes the next call a real entry into mode 34.
    camera.SetMode(2, 1);
    camera.Update();
    camera.SetMode(34, 1);
    // Set after the mode and before the update, so the zero that follows shows that the update
    // makes the move to the origin.
    camera.SetPosition(Vec3{5, 5, 5});
    camera.Update();
    EXPECT_FLOAT_EQ(camera.GetPosition().x, 0.0f);
    camera.SetPosition(Vec3{5, 5, 5});
    // Mode 34 is already on, so asking for it again does not arm the move a second time and x
    // stays at 5.
    camera.SetMode(34, 1);
    camera.Update();
    EXPECT_FLOAT_EQ(camera.GetPosition().x, 5.0f);
}

TEST_F(GameCameraFixture, WithoutAFollowedObjectTheDrivingViewsDoNothing) {
    Outside({0});
    Inside({0});
    camera.SetFollowTarget(nullptr);
    EXPECT_EQ(camera.GetExternalView(0), nullptr) << "the slots empty with the target";
    // The slots are filled again so that the missing target alone, and not a missing definition,
    // is what keeps the views below from moving the camera.
    Outside({0});
    Inside({0});
    camera.SetPosition(Vec3{1, 2, 3});
    for (int mode : {4, 8, 19, 18, 25, 31}) {
        camera.SetMode(mode, 1);
        camera.Update();
        EXPECT_FLOAT_EQ(camera.GetPosition().x, 1.0f) << mode;
        EXPECT_FLOAT_EQ(camera.GetPosition().z, 3.0f) << mode;
    }
}

TEST_F(GameCameraFixture, TheModeSetUpLeavesTheGamesRandomSequenceAsItWas) {
    Outside({0});
    RandNum::SetSeeds(5, 9);
    camera.SetMode(3, 1);
    camera.SetMode(4, 1);
    // The first draw after the two mode changes must equal the first draw from fresh seeds. A mode
    // set-up that drew numbers without restoring the seeds would shift the game's sequence and
    // give a later number here.
    const uint32_t after = RandNum::Draw();
    RandNum::SetSeeds(5, 9);
    EXPECT_EQ(RandNum::Draw(), after);
}

// ---- Chase view ----------------------------------------------------------------------------------------

TEST_F(GameCameraFixture, AtItsOffsetBehindAStillTruckTheChasePointStaysAndNothingIsPushed) {
    Outside({0});
    Place(Vec3{10, 1, 20});
    camera.SetMode(4, 1);
    const Vec3 start = camera.GetChasePosition();
    // The target's place plus the offset: height 1 + 2.75 = 3.75 and z 20 - 6 = 14. Entering the
    // mode puts the chase point there at once, before any update.
    ExpectNear(start, Vec3{10, 1 + 2.75f, 14}, 1e-5f, "snapped to the offset (0, 2.75, -6)");
    // Half a second of updates, enough for a small error in the spring's rest point to add up and
    // show.
    for (int i = 0; i < 30; ++i) camera.Update();
    ExpectNear(camera.GetChasePosition(), start, 1e-5f, "still");
    ExpectNear(camera.GetPosition(), start, 1e-5f, "the camera with it");
    EXPECT_FLOAT_EQ(camera.GetPushDepth(), 0.0f);
    EXPECT_FLOAT_EQ(camera.GetPushDirection().LengthSquared(), 0.0f);
    EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 68.0f);
}

TEST_F(GameCameraFixture, ResponseCurveAndTheSpringLimit) {
    // 0.5 to the power 3/2 is 0.35355, and the sign of the input is kept. An input of 2 comes back
    // as it is, where the same power would give 2.83.
    EXPECT_NEAR(GameCamera::ResponseCurve(0.5f, 3.0f), 0.35355f, 1e-4f);
    EXPECT_NEAR(GameCamera::ResponseCurve(-0.5f, 3.0f), -0.35355f, 1e-4f);
    EXPECT_FLOAT_EQ(GameCamera::ResponseCurve(2.0f, 3.0f), 2.0f);
    // Opposite directions let the whole 0.5 through; the same direction lets through nothing.
    EXPECT_FLOAT_EQ(GameCamera::PushLimit(0.5f, Vec3{1, 0, 0}, Vec3{-1, 0, 0}), 0.5f);
    EXPECT_FLOAT_EQ(GameCamera::PushLimit(0.5f, Vec3{1, 0, 0}, Vec3{1, 0, 0}), 0.0f);
    float closing = 0.0f;
    // The output is checked on failure too: when the test is false it must leave closing at 0.
    EXPECT_FALSE(GameCamera::ClosingTest(Vec3{0, 1, 0}, Vec3{0, 5, 0}, &closing));
    EXPECT_FLOAT_EQ(closing, 0.0f);
    EXPECT_TRUE(GameCamera::ClosingTest(Vec3{0, 1, 0}, Vec3{0, -40, 0}, &closing));
    EXPECT_FLOAT_EQ(closing, 1200.0f);

    // A spring vector of length 20 is cut to 12.8: the chase point 26.67 too far behind
    // (20 / FALLOFF 0.75) starts at 700 x 12.8 x dt.
    Outside({0});
    camera.SetMode(4, 1);
    // Set after SetMode, because entering the mode snaps the chase point to its offset and would
    // undo this. The height is already the offset's 2.75, so the spring has no vertical part.
    camera.SetChasePosition(Vec3{0, 2.75f, -6.0f - 20.0f / 0.75f});
    camera.Update();
    // 700 x 12.8 / 60 is about 149.3, positive because the point is drawn forward to the vehicle.
    // Without the cut it would be 700 x 20 / 60, about 233.3.
    EXPECT_NEAR(camera.GetChaseVelocity().z, 700.0f * 12.8f * kStep, 1e-2f);
    EXPECT_FLOAT_EQ(camera.GetChaseVelocity().y, 0.0f);
}

TEST_F(GameCameraFixture, HoldingLookBackJumpsToTheTopPointAtSeventyDegrees) {
    Outside({0});
    // Different from both the default 68 and the look-back's 70, so the last check can tell which
    // value came back.
    outside[0]->m_Fov = 55.0f;
    Place(Vec3{0, 1, 0});
    camera.SetMode(4, 1);
    camera.SetLookBack(true);
    camera.Update();
    // The vehicle stands at height 1, so the offset's 1.5 gives 2.5. A single update reaches it:
    // the spring does not carry the camera there.
    ExpectNear(camera.GetPosition(), Vec3{0, 2.5f, 1.5f}, 1e-5f, "the TOP look-back offset (0, 1.5, 1.5)");
    EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 70.0f);
    // Looking back and down past the vehicle: forward has a negative z.
    EXPECT_LT(camera.GetMatrix().m[10], 0.0f);
    camera.SetLookBack(false);
    camera.Update();
    EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 55.0f) << "the definition's FOV again at once";
    EXPECT_GT(camera.GetMatrix().m[10], 0.0f);
}

// ---- In-cab view ---------------------------------------------------------------------------------------

struct Sway : GameCameraFixture {
    // The fixture's own set-up has to run first, since it sets the target that Inside fills the
    // slots for. The definition is complete before mode 8 is entered.
    void SetUp() override {
        GameCameraFixture::SetUp();
        Inside({0});
        CameraDefinition* d = inside[0].get();
        d->m_Vectors[CameraDefinition::OFFSET] = Vec3{0, 2, 1};
        d->m_Vectors[CameraDefinition::ACTIVE_SCALE] = Vec3{0.1f, 0.1f, 0.1f};
        d->m_Vectors[CameraDefinition::ACTIVE_LIMIT] = Vec3{90, 90, 90};
        d->m_Vectors[CameraDefinition::ACTIVE_DELAY] = Vec3{0.1f, 0.1f, 0.1f}; // 7 samples at 60 a second
        // Turning at 2.0 with a scale of 0.1 gives a full sway of 0.2, far below the limit of 90,
        // so only the averaging shapes the results.
        target.m_AngularVelocity = Vec3{0, 2.0f, 0};
        camera.SetMode(8, 1);
    }
    // The turn about the vehicle's up axis the sway gives the camera.
    float Yaw() { return std::asin(camera.GetMatrix().m[8]); }
};

TEST_F(Sway, ASteadyTurnSwaysByOneSampleOnceTheWindowIsFull) {
    camera.Update();
    // The window of 7 samples starts out as zeros, so one sample of 0.2 averages to 0.2 / 7, about
    // 0.029.
    EXPECT_NEAR(Yaw(), 0.2f / 7.0f, 1e-4f);
    ExpectNear(camera.GetPosition(), Vec3{0, 2, 1}, 1e-5f, "at the offset");
    // Six more updates fill the window of 7, and the average reaches the full 0.2; the 20 after
    // that must not carry it further.
    for (int i = 0; i < 6; ++i) camera.Update();
    EXPECT_NEAR(Yaw(), 0.2f, 1e-4f) << "ACTIVE-SCALE x the rate";
    for (int i = 0; i < 20; ++i) camera.Update();
    EXPECT_NEAR(Yaw(), 0.2f, 1e-4f);
    // Paused: the history and the angle stay, whatever the vehicle does.
    g_GamePaused = 1;
    // Taken into the history, this rate would pull the sway towards -0.5, so an unchanged 0.2
    // shows the pause holds.
    target.m_AngularVelocity = Vec3{0, -5.0f, 0};
    camera.Update();
    EXPECT_NEAR(Yaw(), 0.2f, 1e-4f);
}

TEST_F(Sway, ALongDelayAveragesTheWholeHistoryAndNoLimitMeansNoSway) {
    inside[0]->m_Vectors[CameraDefinition::ACTIVE_DELAY] = Vec3{1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 7; ++i) camera.Update();
    // A delay of 1 s is cut to the 60 samples the history holds: 7 of them are 0.2 and 53 are
    // still zero, which averages to about 0.023.
    EXPECT_NEAR(Yaw(), 0.2f * 7.0f / 60.0f, 1e-4f);
    inside[0]->m_Vectors[CameraDefinition::ACTIVE_LIMIT] = Vec3{0, 0, 0};
    inside[0]->m_Vectors[CameraDefinition::ACTIVE_DELAY] = Vec3{0.1f, 0.1f, 0.1f};
    // Ten updates are more than the 7-sample window, so without the zero limit the sway would
    // stand at the full 0.2 by now.
    for (int i = 0; i < 10; ++i) camera.Update();
    EXPECT_NEAR(Yaw(), 0.0f, 1e-6f);
}

TEST_F(Sway, ALookAtPointMeansNoSway) {
    // The point lies 10 straight ahead of the camera's offset (0, 2, 1), so looking at it gives a
    // forward direction of exactly (0, 0, 1), and a sway would show as an x part.
    inside[0]->m_Vectors[CameraDefinition::LOOK_AT_OFFSET] = Vec3{0, 2, 11};
    for (int i = 0; i < 10; ++i) camera.Update();
    EXPECT_NEAR(camera.GetMatrix().m[8], 0.0f, 1e-6f);
    EXPECT_NEAR(camera.GetMatrix().m[10], 1.0f, 1e-6f);
}

// ---- Other views ---------------------------------------------------------------------------------------

TEST_F(GameCameraFixture, TheOrbitTurnsOnceIn1440UpdatesAroundWhereTheTargetWas) {
    Place(Vec3{5, 0, 5});
    camera.SetMode(1, 1);
    camera.Update();
    const Vec3 first = camera.GetPosition();
    const float radius = (first - Vec3{5, 0, 5}).Length();
    // The orbit's offset has parts of 0.1, 0.8 and 4.9, whose squares add up to 24.66: a radius of
    // about 4.97.
    EXPECT_NEAR(radius, std::sqrt(0.01f + 0.64f + 24.01f), 1e-4f);
    Place(Vec3{50, 0, -30}); // the target drives off; the orbit stays
    float turned = 0.0f;
    float previous = camera.GetAngles().y;
    for (int i = 0; i < 1440; ++i) {
        camera.Update();
        float d = camera.GetAngles().y - previous;
        // When the angle wraps, the difference drops by a whole turn, to almost -2 pi. Adding 2 pi
        // restores the small step, 2 pi / 1440 or about 0.0044, so the sum counts one full turn.
        if (d < -3.0f) d += 2.0f * 3.14159265f;
        turned += d;
        previous = camera.GetAngles().y;
    }
    EXPECT_NEAR(turned, 2.0f * 3.14159265f, 1e-3f);
    ExpectNear(camera.GetPosition(), first, 5e-3f, "back where it started");
}

TEST_F(GameCameraFixture, TheLooseFollowZoomTendsToItsLimits) {
    struct Case {
        // The nearer target tends to the widest view and the far one to the narrowest: 80 at
        // distance 2, and 4 at distance 64.
        float distance, fov;
    } cases[] = {{2.0f, 80.0f}, {64.0f, 4.0f}};
    for (const Case& c : cases) {
        Place(Vec3{0, 0, c.distance});
        camera.SetPosition(Vec3{0, 0, 0});
        // Going through mode 2 makes mode 3 a fresh entry for the second case as well, where the
        // camera is already in it.
        camera.SetMode(2, 1);
        camera.SetMode(3, 1);
        // The zoom closes in on its limit step by step, so it gets 400 updates and a tolerance
        // instead of an exact check.
        for (int i = 0; i < 400; ++i) camera.Update();
        EXPECT_NEAR(camera.GetFieldOfView(), c.fov, 0.01f) << c.distance;
        EXPECT_FLOAT_EQ(camera.GetPosition().x, 0.0f) << "the camera stays where it is";
    }
}

TEST_F(GameCameraFixture, TheSecondChaseBandScalesByARatioOfSquares) {
    Outside({3});
    CameraDefinition* d = outside[3].get();
    // FALLOFF is the first of three floats in a row, for x, y and z; elements 0 and 2 are the
    // horizontal pair.
    float* falloff = &outside[3]->m_Floats[ExternalCamera::FALLOFF];
    falloff[0] = falloff[2] = 0.0f; // no spring: the band alone
    // Equal offsets shrink the band to the single distance 6, so a point at any other distance is
    // scaled.
    d->m_Vectors[CameraDefinition::OFFSET] = d->m_Vectors[CameraDefinition::OFFSET_FORWARD] = Vec3{0, 2, -6};
    struct Case {
        Vec3 start;
        float length;
    } cases[] = {{{3, 0, -4}, 7.2f}, {{0, 0, -8}, 4.5f}, {{0, 0, -6}, 6.0f}};
    for (const Case& c : cases) {
        camera.SetMode(19, 1);
        // The target is at the origin, so the chase point is also its vector from the vehicle. It
        // is set after the mode so that entering the mode cannot replace it.
        camera.SetChasePosition(c.start);
        camera.Update();
        const Vec3 n = camera.GetChasePosition();
        const float length = std::sqrt(n.x * n.x + n.z * n.z);
        EXPECT_NEAR(length, c.length, 1e-4f) << c.start.x << " " << c.start.z;
    }
    // On the vehicle itself there is no direction to scale along: nothing is scaled.
    camera.SetChasePosition(Vec3{0, 0, 0});
    camera.Update();
    // A division by the zero length would show up here as an infinity or a NaN.
    EXPECT_TRUE(std::isfinite(camera.GetPosition().x));
    // With the default spring, 1.0 too far right: N0 = L0 - 0.125 (no band between 6 and 7).
    falloff[0] = 0.125f;
    falloff[2] = 0.75f;
    d->m_Vectors[CameraDefinition::OFFSET_FORWARD] = Vec3{0, 2, -7};
    // The distance is about 6.08, inside the band from 6 to 7, so only the spring acts: x goes
    // from 1 to 1 - 0.125 x 1 = 0.875.
    camera.SetChasePosition(Vec3{1, 0, -6});
    camera.Update();
    EXPECT_NEAR(camera.GetChasePosition().x, 0.875f, 1e-5f);
}

TEST_F(GameCameraFixture, TheDriveByHoldsStillOnceTheTargetIsPastUntilStartedAgain) {
    Outside({0});
    camera.StartDriveBy();
    camera.Update();
    ExpectNear(camera.GetPosition(), Vec3{5, 0, 13}, 1e-5f, "5 right, 13 ahead");
    EXPECT_EQ(camera.GetDriveByStage(), 1);
    // The target is now 17 beyond the camera's z of 13, which moves the drive-by from stage 1 to
    // stage 2.
    Place(Vec3{0, 0, 30});
    camera.Update();
    EXPECT_EQ(camera.GetDriveByStage(), 2);
    camera.SetMode(2, 1);
    camera.SetMode(21, 1);
    Place(Vec3{0, 0, 0});
    camera.Update();
    ExpectNear(camera.GetPosition(), Vec3{5, 0, 13}, 1e-5f, "held still");
    camera.StartDriveBy();
    // The target moves after StartDriveBy and the camera still lands 5 to its right, at 105: the
    // place is worked out in the update, not in the start call.
    Place(Vec3{100, 0, 0});
    camera.Update();
    ExpectNear(camera.GetPosition(), Vec3{105, 0, 13}, 1e-5f, "placed again");
}

TEST_F(GameCameraFixture, FixedViewsOnTheVehicleAndTheTurntable) {
    Place(Vec3{1, 2, 3});
    camera.SetMode(18, 1);
    camera.Update();
    // An offset of (0, 2.5, -8) from the vehicle at (1, 2, 3). The bumper view below is at (1,
    // 0.6, 5) from it.
    ExpectNear(camera.GetPosition(), Vec3{1, 4.5f, -5}, 1e-5f, "rigid chase");
    camera.SetMode(25, 1);
    camera.Update();
    ExpectNear(camera.GetPosition(), Vec3{2, 2.6f, 8}, 1e-5f, "bumper");
    EXPECT_LT(camera.GetMatrix().m[10], -0.9f) << "looking back";
    // With a zero offset the turntable's angle makes no difference, so the camera's place can be
    // checked exactly.
    camera.SetTurntableOffset(Vec3{0, 0, 0});
    camera.SetMode(35, 1);
    camera.Update();
    ExpectNear(camera.GetPosition(), Vec3{1, 2, 3}, 1e-5f, "turntable of no radius");
    camera.SetMode(31, 1);
    // Read before the update: entering the mode already sets the field of view.
    EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 60.0f);
    camera.Update();
    // Radius 4 and height 3 put the camera at the square root of 16 + 9, which is 5, whatever the
    // orbit's angle.
    EXPECT_NEAR((camera.GetPosition() - Vec3{1, 2, 3}).Length(), 5.0f, 1e-4f) << "radius 4, height 3";
    // The free view without a controller does not move.
    camera.SetPosition(Vec3{7, 7, 7});
    camera.SetMode(0, 1);
    camera.Update();
    ExpectNear(camera.GetPosition(), Vec3{7, 7, 7}, 0.0f, "free view");
}

// The road-side fly-by over vehicles of the world the land looks in.
struct Flyby : GameCameraFixture {
    void SetUp() override {
        GameCameraFixture::SetUp();
        g_World.Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, kStep, 25, 3, 1);
        // Once added, the vehicle belongs to the world, and DeleteAllMovers in TearDown deletes
        // it; the test must not.
        passer = new VehicleMover(0);
        ASSERT_TRUE(g_World.AddMover(passer));
        passer->Enable();
        camera.SetMode(29, 1);
        camera.SetPosition(Vec3{0, 0, 0});
    }
    void TearDown() override {
        g_World.DeleteAllMovers();
        GameCameraFixture::TearDown();
    }
    // The vehicle at (x, 0, 3) moving along x at the speed; one think and update.
    void Pass(float x, float speed) {
        Matrix4 m = Matrix4::Identity();
        m.m[12] = x;
        m.m[14] = 3.0f;
        // Named through the base class, so an override in VehicleMover would not run: only the
        // plain mover's matrix is set.
        passer->Mover::SetMatrix(m);
        passer->m_LinearVelocity = Vec3{speed, 0, 0};
        camera.Think();
        camera.Update();
    }
    VehicleMover* passer = nullptr;
};

TEST_F(Flyby, AFastVehicleGoingPastShakesTheCamera) {
    for (float x : {-3.0f, -2.0f, -1.0f, 0.0f}) Pass(x, 10.0f);
    Pass(0.0f, 10.0f);
    EXPECT_FALSE(camera.GetShake(0).active) << "speed 10: 100 is not above 225";
    // The vehicle is picked even when it is too slow to shake the camera; the speed is a separate
    // test, and 225 is 15 squared.
    EXPECT_EQ(camera.GetFlybyVehicle(), passer);
    for (float x : {-3.0f, -2.0f, -1.0f, 0.0f}) Pass(x, 30.0f);
    Pass(0.0f, 30.0f);
    ASSERT_TRUE(camera.GetShake(0).active);
    // The 9 is the squared distance of 3 at x = 0, so 900 x 0.001 / 9 = 0.1 stays below the cap of
    // 0.15.
    EXPECT_NEAR(camera.GetShake(0).amplitude, 0.1f, 1e-6f) << "min(900 x 0.001 / 9, 0.15)";
    EXPECT_FLOAT_EQ(camera.GetShake(0).duration, 2.0f);
}

// ---- Trailer ---------------------------------------------------------------------------------------------

TEST(GameCameraTrailer, TheTrucksChaseViewIsWidenedOnceInTheCamerasOwnCopy) {
    g_LandOnlyProbes = 1;
    VehicleMover truck(2), trailer(3);
    ExternalCamera* truckView = ExternalCamera::CreateDefault();
    truckView->m_Vectors[CameraDefinition::OFFSET] = Vec3{0, 3.5f, -11};
    truckView->m_Vectors[CameraDefinition::OFFSET_FORWARD] = Vec3{0, 3.0f, -10};
    // The vehicle takes the definition over and deletes it with itself, so the test does not free
    // it.
    truck.m_ExternalCameras[0] = truckView;
    ExternalCamera* trailerView = ExternalCamera::CreateDefault();
    trailerView->m_Vectors[CameraDefinition::OFFSET] = Vec3{0, 6, -18};
    trailer.m_ExternalCameras[0] = trailerView;
    Joint* joint = new Joint;
    // The leader is the vehicle that pulls. Followed as leader, the truck gets the widened view;
    // the trailer, as follower, does not.
    joint->leader = &truck;
    joint->follower = &trailer;
    truck.m_Joints[0] = joint;
    truck.m_JointCount = 1;
    GameCamera camera;
    // Followed three times, the trailer's 18 must be added once. Were it added to the last result,
    // z would go from -29 to -47 and then -65.
    for (int i = 0; i < 3; ++i) camera.SetFollowTarget(&truck);
    const CameraDefinition* used = camera.GetExternalView(0);
    ASSERT_NE(used, nullptr);
    EXPECT_NE(used, truckView);
    // z is the sum, -11 - 18 = -29; the height is the larger of 3.5 and 6, not their sum. The
    // forward offset's height rises from 3 to 6 in the same way.
    ExpectNear(used->m_Vectors[CameraDefinition::OFFSET], Vec3{0, 6, -29}, 1e-6f, "back by 18, up to 6");
    EXPECT_FLOAT_EQ(used->m_Vectors[CameraDefinition::OFFSET_FORWARD].y, 6.0f);
    ExpectNear(truckView->m_Vectors[CameraDefinition::OFFSET], Vec3{0, 3.5f, -11}, 0.0f, "the truck's own unchanged");
    EXPECT_EQ(camera.GetFollowVehicle(), &truck);
    camera.SetFollowTarget(&trailer);
    EXPECT_EQ(camera.GetExternalView(0), trailerView) << "a trailer alone is followed with its own view";
    g_LandOnlyProbes = 0;
}

// ---- A followed vehicle that is destroyed ------------------------------------------------------------

TEST(GameCameraFollow, TheViewSlotsEmptyWhenTheFollowedVehicleIsDestroyed) {
    g_LandOnlyProbes = 1;
    // On the heap, so that the test can destroy the vehicle while the camera still follows it.
    auto* truck = new VehicleMover(2);
    ExternalCamera* cab = ExternalCamera::CreateDefault();
    cab->m_NearZ = 0.25f;
    truck->m_InternalCameras[0] = cab;
    truck->m_ExternalCameras[0] = ExternalCamera::CreateDefault();
    GameCamera camera;
    camera.SetFollowTarget(truck);
    camera.SetMode(8, 1);
    camera.Update();
    ASSERT_EQ(camera.GetMode(), 8);
    EXPECT_FLOAT_EQ(camera.GetNearClip(), 0.25f) << "the cab view's NEAR-Z";
    // The truck deletes its definitions with itself.
    delete truck;
    // The definitions are gone with the truck, so a slot that kept its pointer would be read after
    // the delete at the next update.
    EXPECT_EQ(camera.GetInternalView(0), nullptr);
    EXPECT_EQ(camera.GetExternalView(0), nullptr);
    // The cab view asked for again before every update, as the game-state camera asks
    // for it: nothing to show, so the camera gives up and holds still.
    for (int i = 0; i < 3; ++i) {
        camera.SetMode(8, 1);
        camera.Update();
    }
    EXPECT_EQ(camera.GetMode(), GameCamera::HOLD_MODE);
    // The next vehicle followed brings its own views.
    VehicleMover next(2);
    next.m_InternalCameras[0] = ExternalCamera::CreateDefault();
    camera.SetFollowTarget(&next);
    camera.SetMode(8, 1);
    camera.Update();
    EXPECT_EQ(camera.GetMode(), 8);
    // The same pointer, not a copy: a vehicle without a trailer is shown through its own
    // definition.
    EXPECT_EQ(camera.GetInternalView(0), next.m_InternalCameras[0]);
    g_LandOnlyProbes = 0;
}

} // namespace

} // namespace game_camera_test
