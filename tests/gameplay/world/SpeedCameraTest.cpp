// The speed cameras over a written road with camera 0 (its base 700, trip 150 and
// approach 151 points) and camera 1 (no approach point): the cameras found, the trip
// at and above 70 mph with its bonus on tally line 7 and the police told, the six-frame
// white flash, the approach sequence's times, the readout's count-up and fade, and the
// save's camera count (a count other than 7 keeps at most seven).

#include "BlockFixture.h"
#include "Headless.h"
#include "SaveBytes.h"
#include "TradeTestSupport.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/hud/HudText.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/world/GSSpeedCamera.h"
#include "states/BaseState.h"
#include "states/GSMessage.h"
#include "states/StateHooks.h"
#include "trading/world/WorldRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace speed_camera_test {

namespace {

class Listener : public States::BaseState {
public:
    explicit Listener(const char* name) { SetName(name); }
    int32_t Update() override { return -1; }
    void OnMessage(States::GSMessage* m) override { heard.emplace_back(m->text); }
    std::vector<std::string> heard;
};

constexpr int32_t kRate = 40; // the test juror's speed-camera rate

// Each test gets the written road, demo trading data and a small state tree. The camera manager is
// a single shared object that outlives the fixture, so it is reset both before and after a test.
// The listener behind cops hangs under root, and its pointer is used only until TearDown kills
// root's child.
struct SpeedCameras : BlockFixture {
    void SetUp() override {
        BlockFixture::SetUp();
        ASSERT_EQ(trade.ReadDemo(), 0);
        // The rate is set over whatever the demo data holds, so the expected bonuses depend on
        // kRate alone.
        trade.world().GetCurrentJuror()->m_speedCamValue = kRate;
        trade.career().GetBonusTally().Reset();
        // The road runs along x at z 120 and the gates lie across it from z 116 to 140. Camera 0's
        // approach gate is at x 110 and its trip gate at x 140. Camera 1 gets a base and a trip
        // gate but no approach, which makes it the incomplete one.
        LoadRoadBlock(&level, "junction a 20 0 120\n"
                              "junction b 300 0 120\n"
                              "path main a b\n"
                              "point cam0 700 140 0 139 index 0\n"
                              "gate cam0-approach 151 110 116 110 140 index 0\n"
                              "gate cam0-trip 150 140 116 140 140 index 0\n"
                              "point cam1 700 200 0 139 index 1\n"
                              "gate cam1-trip 150 200 116 200 140 index 1\n");
        g_PlayerMover = &truck;
        cops = new Listener("GSCopState");
        root.SpawnState(cops, false, false);
        for (int i = 0; i < 4; ++i) root.Tick();
        SetRootState(&root);
        savedVisible = g_HudVisible;
        g_HudVisible = 1;
        // This comes after the road is loaded, because the cameras are put together from that
        // level's points.
        cameras().Reset();
        cameras().LoadWithoutData();
    }
    void TearDown() override {
        // The cameras are reset while the road and the state tree still stand. The root and truck
        // globals are cleared as well, since both point at members that die with the fixture.
        cameras().Reset();
        g_HudVisible = savedVisible;
        SetRootState(nullptr);
        root.KillChildState();
        root.Shutdown();
        g_PlayerMover = nullptr;
        savebytes::EndRun();
        BlockFixture::TearDown();
    }
    static GSSpeedCameraBonusManager& cameras() { return GSSpeedCameraBonusManager::Get(); }
    // The truck crosses a gate of the camera at a speed in mph; the step's check runs.
    void Cross(int32_t point, int32_t number, float mph) {
        // The speed is stored in metres per second, so a reading turned back into mph can land a
        // hair to either side of the number given here.
        truck.m_Speed = mph / GSSpeedCamera::kMphPerMetrePerSecond;
        // The event has to exist before CheckAll looks for it, and EndFrame closes the step only
        // afterwards. A failed ASSERT leaves just this helper, and the calling test runs on.
        ASSERT_NE(Events::Build<TriggerEvent>(&truck, nullptr, point, number, 1), nullptr);
        cameras().CheckAll();
        Events::EndFrame(0.02f);
        root.Tick();
    }
    int32_t Line7() { return trade.career().GetBonusTally().GetLineValue(7); }

    TradeWorld trade;
    levelwriter::Level level;
    Mover truck;
    Listener root{"Root"};
    Listener* cops = nullptr;
    uint8_t savedVisible = 0;
};

TEST_F(SpeedCameras, ACameraAnswersOnlyWithAllThreePoints) {
    ASSERT_NE(cameras().FindCamera(0), nullptr);
    EXPECT_EQ(cameras().FindCamera(0)->GetNumber(), 0);
    EXPECT_EQ(cameras().FindCamera(1), nullptr) << "camera 1 has no approach point";
    EXPECT_EQ(cameras().FindCamera(5), nullptr);
    // Disabling hides a complete camera from FindCamera, while GetCamera still reaches it by
    // index; that is how it is enabled again.
    cameras().GetCamera(0).Disable();
    EXPECT_EQ(cameras().FindCamera(0), nullptr);
    cameras().GetCamera(0).Enable();
    EXPECT_NE(cameras().FindCamera(0), nullptr);
}

TEST_F(SpeedCameras, ATripAboveSeventyPaysTheJurorsRateForEachMphOverAndFlashes) {
    struct Case {
        float mph;
        bool flash;
        int32_t bonus;
    } cases[] = {
        {60.0f, false, 0},
        // 70 exactly is no speeding: nothing paid (a float a hair over would pay 70 - 70).
        {70.0f, false, 0},
        // 85 and a half: truncated to 85, 15 over.
        {85.5f, true, 15 * kRate},
        {100.2f, true, 30 * kRate},
    };
    for (const Case& c : cases) {
        // Flash, readout, tally and heard messages would carry over from the case before, so all
        // of them are cleared. At 85.5 mph the pay is (85 - 70) * 40 = 600, and at 100.2 it is
        // (100 - 70) * 40 = 1200.
        cameras().Reset();
        cameras().LoadWithoutData();
        trade.career().GetBonusTally().Reset();
        cops->heard.clear();
        Cross(GSSpeedCamera::kTripPoint, 0, c.mph);
        EXPECT_EQ(Line7(), c.bonus) << c.mph;
        if (c.flash) {
            EXPECT_EQ(cameras().GetFlashAlpha(), 255) << c.mph;
            EXPECT_EQ(cameras().GetSequence(), 7) << c.mph;
            EXPECT_EQ(cameras().GetReadout().value, static_cast<int32_t>(c.mph));
            // Two messages differ only in their first letter: the lower-case one comes with the
            // slow crossing too, the capitalised one only with a speeding trip.
            EXPECT_EQ(cops->heard, (std::vector<std::string>{"cameraTripped", "CameraTripped"})) << c.mph;
        } else if (c.mph < 70.0f) {
            // Exactly 70 enters neither branch: rounding may put it on either side of the limit,
            // so only its bonus, zero both ways, is checked.
            EXPECT_EQ(cameras().GetFlashAlpha(), 0) << c.mph;
            EXPECT_EQ(cameras().GetSequence(), 0) << c.mph;
            EXPECT_EQ(cops->heard, (std::vector<std::string>{"cameraTripped"})) << "told even below the limit";
        }
        EXPECT_EQ(trade.world().m_GalleryMap.m_Conditions[83].met, 1) << "camera 0's gallery condition, tripped or not";
    }
    // A camera without all its points pays nothing.
    trade.career().GetBonusTally().Reset();
    // At 90 mph a complete camera would pay 20 * 40 = 800.
    Cross(GSSpeedCamera::kTripPoint, 1, 90.0f);
    EXPECT_EQ(Line7(), 0);
}

TEST_F(SpeedCameras, TheWhiteFlashLastsSixFramesThenThePhotoAndTheReadoutFollow) {
    Cross(GSSpeedCamera::kTripPoint, 0, 85.5f);
    std::vector<int32_t> alphas;
    // Draw, not Update, steps the flash down, by 50 a call: the sixth call takes 5 below zero,
    // which reads as 0. The alpha is noted before each call, so the list starts at 255. The limit
    // of 10 ends the loop should the flash never fade.
    for (int frame = 0; frame < 10 && cameras().GetFlashAlpha() > 0; ++frame) {
        alphas.push_back(cameras().GetFlashAlpha());
        cameras().Draw();
    }
    EXPECT_EQ(alphas, (std::vector<int32_t>{255, 205, 155, 105, 55, 5}));
    EXPECT_EQ(cameras().GetFlashAlpha(), 0);
    // Below 1: the photo is asked for (no HUD here: nothing to wait for), then idle.
    cameras().Update(1.0f / 60.0f);
    EXPECT_EQ(cameras().GetSequence(), 9);
    EXPECT_NE(cameras().GetReadout().font, nullptr) << "the readout starts with the photo";
    cameras().Update(1.0f / 60.0f);
    EXPECT_EQ(cameras().GetSequence(), 0);
}

TEST_F(SpeedCameras, TheApproachPlaysTheWarningThenTheLimitTextForItsTimes) {
    Cross(GSSpeedCamera::kApproachPoint, 0, 50.0f);
    ASSERT_EQ(cameras().GetSequence(), 1);
    EXPECT_EQ(cameras().GetCurrent(), &cameras().GetCamera(0));
    // The value matches the 30 between the two gates, x 110 and x 140.
    EXPECT_FLOAT_EQ(cameras().GetCamera(0).GetApproachValue(), 30.0f);
    // Step by step at 60 a second; the step each sequence state was first seen.
    const float dt = 1.0f / 60.0f;
    // -1 marks a state not seen yet. State 1 keeps it, because the first Update already moves on
    // to 2.
    int seen[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    for (int step = 0; step < 600; ++step) {
        cameras().Update(dt);
        const int s = cameras().GetSequence();
        if (s >= 0 && s < 8 && seen[s] < 0) seen[s] = step;
    }
    // No movie in the test's data: the pause starts at once.
    EXPECT_EQ(seen[2], 0);
    // Two seconds are 120 steps and the text's 1.5 seconds are 90; the tolerance allows two steps
    // either way for the change falling between frames and for rounding.
    EXPECT_NEAR((seen[3] - seen[2]) * dt, 2.0f, 2.5f * dt) << "the pause";
    EXPECT_NEAR((seen[5] - seen[4]) * dt, 1.5f, 2.5f * dt) << "the text shown";
    EXPECT_GT(seen[4], seen[3]);
    EXPECT_GT(seen[6], seen[5]);
    EXPECT_EQ(cameras().GetSequence(), 6);
    EXPECT_EQ(cameras().GetPanel().GetState(), GSSlidePanel::HIDDEN);
    // The camera's clock runs through every state: 600 steps of 1/60 make 10 seconds, with some
    // room for the error of adding floats.
    EXPECT_NEAR(cameras().GetCameraTime(), 600 * dt, 1e-3f);
}

TEST(SpeedReadout, ItCountsUpForASecondHoldsAndFadesOutByThree) {
    SpeedReadout r;
    r.value = 85;
    int32_t shown = 0;
    float scale = 0.0f;
    uint32_t alpha = 0;
    r.time = 0.5f;
    EXPECT_FALSE(r.Frame(&shown, &scale, &alpha)) << "no font: hidden";
    // Without a font the readout stays hidden whatever its time, so the font is set before the
    // timed cases.
    r.font = &HudText::Medium();
    // At 0.5 the number is 85 * 0.5 = 42.5, cut to 42. At 2.5 the alpha is 255 * 0.5 = 127.5, cut
    // to 127. At 3.0 the readout still counts as shown, though fully transparent; just after that
    // it is hidden.
    struct Case {
        float time;
        bool shows;
        int32_t number;
        float scale;
        uint32_t alpha;
    } cases[] = {
        {0.0f, true, 0, 0.0f, 255},  {0.5f, true, 42, 0.5f, 255}, {1.0f, true, 85, 1.0f, 255},
        {1.5f, true, 85, 1.0f, 255}, {2.5f, true, 85, 1.0f, 127}, {3.0f, true, 85, 1.0f, 0},
        {3.01f, false, 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        r.time = c.time;
        ASSERT_EQ(r.Frame(&shown, &scale, &alpha), c.shows) << c.time;
        // A hidden frame's outputs are not compared, so the zeros in the last row are only filler.
        if (!c.shows) continue;
        EXPECT_EQ(shown, c.number) << c.time;
        EXPECT_FLOAT_EQ(scale, c.scale) << c.time;
        EXPECT_EQ(alpha, c.alpha) << c.time;
    }
}

TEST(SpeedCameraPhoto, EachDriverHasHisPhotoMovieAndOthersNone) {
    EXPECT_STREQ(GSSpeedCameraBonusManager::DriverImageName(29), "GBZELVIE");
    EXPECT_STREQ(GSSpeedCameraBonusManager::DriverImageName(30), "GBAMBREL");
    EXPECT_STREQ(GSSpeedCameraBonusManager::DriverImageName(31), "GBWENK");
    EXPECT_STREQ(GSSpeedCameraBonusManager::DriverImageName(32), "GBTORNIK");
    // 33 lies just past the last driver with a movie and -1 below them all, so a lookup is tried
    // beyond both ends.
    EXPECT_STREQ(GSSpeedCameraBonusManager::DriverImageName(33), "");
    EXPECT_STREQ(GSSpeedCameraBonusManager::DriverImageName(-1), "");
}

// The save's camera items: written as the count 7 and seven zero words; a loaded count
// other than 7 is read through and never indexes past the seven cameras.
TEST(SpeedCameraSave, TheCountIsSevenAndAnyOtherCountIsReadThroughWithoutOverrunning) {
    using savebytes::Bytes;
    GSSpeedCameraBonusManager& cameras = GSSpeedCameraBonusManager::Get();
    ASSERT_EQ(GFS::Prepare(GFS::MODE_SAVE, 1000, 0.076f, false, nullptr), 1);
    ASSERT_TRUE(cameras.Serialize());
    ASSERT_EQ(GFS::Process(false), 1);
    // The bytes are copied out before EndRun closes the save run they are read from.
    const Bytes saved = savebytes::Data(Bytes(GFS::GetBase(), GFS::GetBase() + GFS::GetTotalSize()));
    savebytes::EndRun();
    Bytes expected;
    savebytes::PutU32(expected, 7);
    for (int i = 0; i < 7; ++i) savebytes::PutU32(expected, 0);
    EXPECT_EQ(saved, expected);

    LogCapture log;
    struct Case {
        uint32_t count;
        int words;
        bool ok;
    } cases[] = {{7, 7, true}, {9, 9, true}, {3, 3, true}, {0, 0, true}, {9, 7, false}};
    // The last case promises nine words and holds seven, so the read must fail. The others hold as
    // many as they promise.
    for (const Case& c : cases) {
        Bytes data;
        savebytes::PutU32(data, c.count);
        for (int i = 0; i < c.words; ++i) savebytes::PutU32(data, 0);
        ASSERT_TRUE(savebytes::BeginLoad(savebytes::Archive(data))) << c.count;
        EXPECT_EQ(cameras.Serialize(), c.ok) << c.count;
        if (c.ok) {
            // With a count of 9 the data is 4 + 9 * 4 = 40 bytes, and all must be used: leftover
            // words would be taken for whatever follows in a save.
            EXPECT_EQ(GFS::GetUsed(), static_cast<int32_t>(data.size())) << "every word read: " << c.count;
        }
        savebytes::EndRun();
    }
    EXPECT_TRUE(log.contains("the save holds 9 cameras, not 7"));
}

} // namespace

} // namespace speed_camera_test
