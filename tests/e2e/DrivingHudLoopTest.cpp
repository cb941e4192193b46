// The driving state's HUD on the career's first journey, in the played game: the whole
// game headless on the demo tree; once the title is up driver 32's career starts on the
// road to TOWNA. After the countdown's "go" the truck stands while the bonus clock at the
// top right counts down (two frames read back two seconds apart); the radio key (button
// 77) tunes to the next station and its name shows at the bottom of the screen, then
// fades. The truck is then set rolling east into TOWNA's region: the driving state posts the
// parking challenge (local state 7) and its delivery clip plays the won outro, which
// fades the clip's panel (read back in a frame).

#include "GameLoop.h"
#include "LevelRun.h"
#include "ScreenRead.h"
#include "ScriptedRun.h"
#include "StateFind.h"
#include "VirtualPad.h"

#include "core/Text.h"
#include "gameplay/encounters/GSParkingState.h"
#include "gameplay/hud/RadioPlayer.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace driving_hud_loop_test {

namespace {

// The bonus clock's time, gold (0xFFCC33), right-aligned at x 615 near the top (above
// the delivery clip's panel).
int GoldPixels(const TestImage& image) {
    int n = 0;
    for (int y = 5; y < 27; ++y) {
        for (int x = 480; x < 620; ++x) {
            n += IsNear(image, x, y, 0xFF, 0xCC, 0x33) ? 1 : 0;
        }
    }
    return n;
}

// Pixels that differ clearly between two frames within a rectangle of the screen.
int Changed(const TestImage& a, const TestImage& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const int d = std::abs(Channel(a, x, y, 16) - Channel(b, x, y, 16)) +
                          std::abs(Channel(a, x, y, 8) - Channel(b, x, y, 8)) +
                          std::abs(Channel(a, x, y, 0) - Channel(b, x, y, 0));
            n += d > 60 ? 1 : 0;
        }
    }
    return n;
}

// The gold frame (250, 210, 30) of the delivery clip's 200-wide panel, its right edge
// at x 615, centred on y 60.
int PanelGold(const TestImage& image) {
    int n = 0;
    for (int y = 28; y < 94; ++y) {
        for (int x = 410; x < 620; ++x) {
            n += IsNear(image, x, y, 250, 210, 30) ? 1 : 0;
        }
    }
    return n;
}

// The station name's place: centred at x 320, its bottom at y 470.
constexpr int kNameX0 = 180, kNameY0 = 430, kNameX1 = 460, kNameY1 = 472;

struct Seen {
    bool goFromMovie = false;
    float time1 = -1.0f, time2 = -1.0f;
    TestImage clock1, clock2;
    int stationBefore = -1, stationAfter = -1, textAfter = -1;
    TestImage beforeRadio, nameShown, nameGone;
    float nameOpacity = 0.0f;
    GSParkingState* parking = nullptr;
    bool parkingIsLocal7 = false;
    bool won = false;
    bool outroWinPlayed = false;
    TestImage win;
};

struct DrivingHudLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
    }
};

} // namespace

TEST_F(DrivingHudLoop, TheBonusClockCountsDownTheRadioTunesAndTheArrivalParksAndPlaysTheWin) {
    DrawPictures();
    Seen seen;
    ScriptedRun run;
    auto radio = [] {
        GSDrivingState* d = levelrun::Driving();
        return d != nullptr ? d->GetRadio() : nullptr;
    };
    run.Wait([] { return levelrun::TitleUp() && g_PlayerProfile != nullptr; }, "title", 900)
        .Do("career",
            [] {
                ASSERT_TRUE(levelrun::StartCareerGame(32, "TRUCKER1"));
                g_PlayerProfile->m_ChaseSuppressed = 1;
                // The journey's first delivery time (40 s), as the planner leaves it.
                g_PlayerProfile->GetCareer().GetDelivery().m_Option = 0;
            })
        .Wait(
            [] {
                GSDrivingState* d = levelrun::Driving();
                return d != nullptr && d->GetLoadStep() > 6 && GSGameState::GetInstance()->GetChild() == nullptr;
            },
            "countdown", 1500)
        // The station's first announcement has faded by now; the truck stands.
        .Frames(20)
        .Do("clock 1",
            [&] {
                seen.goFromMovie = levelrun::Driving()->IsGoFromMovie();
                seen.time1 = levelrun::Driving()->BonusClock().GetTime();
                seen.clock1 = Presented();
            })
        .Frames(40)
        .Do("clock 2",
            [&] {
                seen.time2 = levelrun::Driving()->BonusClock().GetTime();
                seen.clock2 = Presented();
                seen.beforeRadio = seen.clock2;
                seen.stationBefore = g_PlayerProfile->m_Radio.m_Station;
            })
        .Tap(SDL_SCANCODE_R, "radio")
        .Do("name",
            [&] {
                seen.stationAfter = g_PlayerProfile->m_Radio.m_Station;
                seen.textAfter = radio()->Display().GetTextId();
                seen.nameOpacity = radio()->Display().GetOpacity();
                seen.nameShown = Presented();
            })
        // The tuning sound, then the fade.
        .Wait([&] { return radio()->GetTuningLeft() <= 0.0f && radio()->Display().GetOpacity() < 0.02f; }, "fade",
              200)
        .Frames(2)
        .Do("faded", [&] { seen.nameGone = Presented(); })
        // Set down on the road short of TOWNA (its parking point at x 225), rolling east.
        .Do("to the town", [] { levelrun::SetRig(170.0f, 12.0f); })
        .Wait(
            [&] {
                seen.parking = Find<GSParkingState>();
                return seen.parking != nullptr;
            },
            "parking", 900)
        .Do("parking",
            [&] {
                GSGameState* game = GSGameState::GetInstance();
                seen.parkingIsLocal7 = game->GetLocalStates().GetRunning(7) == seen.parking;
                PushKey(SDL_SCANCODE_DOWN, true);
            })
        .Wait([&] { return seen.outroWinPlayed; }, "win", 200)
        .Do("let go", [] { PushKey(SDL_SCANCODE_DOWN, false); });

    onFrame = [&](uint32_t at) {
        // The won outro while the driving state unloads: a frame read in its fading part.
        if (GSDrivingState* d = levelrun::Driving()) {
            if (d->IsWon()) seen.won = true;
            const FlashDialog& clip = d->BonusClock().Clip().Dialog();
            const float start = clip.LabelTime("outro_win_start"), end = clip.LabelTime("outro_win_end");
            const float head = clip.GetPlayhead();
            if (d->IsWon() && !seen.outroWinPlayed && start >= 0.0f && head > start + 0.3f && head < end) {
                seen.outroWinPlayed = true;
                seen.win = Presented();
            }
        }
        run.Frame(at);
    };
    LogCapture log;
    lastFrame = 4000;
    EXPECT_EQ(RunApp(), 0);
    onFrame = nullptr;
    ASSERT_TRUE(run.Done()) << run.Failure() << "\n"
                            << log.text().substr(log.text().size() > 20000 ? log.text().size() - 20000 : 0);
    if (const char* dir = std::getenv("GV_DUMP_FRAMES")) {
        WritePpm(std::string(dir) + "/clock1.ppm", seen.clock1);
        WritePpm(std::string(dir) + "/clock2.ppm", seen.clock2);
        WritePpm(std::string(dir) + "/name.ppm", seen.nameShown);
        WritePpm(std::string(dir) + "/gone.ppm", seen.nameGone);
        WritePpm(std::string(dir) + "/win.ppm", seen.win);
    }

    // The countdown movie's "go" handed the truck over.
    EXPECT_TRUE(seen.goFromMovie);
    // The bonus clock ran two seconds down between the frames, and its gold figures on
    // screen changed with it (the truck stood still: nothing else there moved).
    EXPECT_NEAR(seen.time1 - seen.time2, 2.0f, 0.1f);
    EXPECT_GT(GoldPixels(seen.clock1), 40);
    EXPECT_GT(GoldPixels(seen.clock2), 40);
    EXPECT_GT(Changed(seen.clock1, seen.clock2, 320, 5, 620, 80), 20) << "the figures changed";
    EXPECT_LT(Changed(seen.clock1, seen.clock2, 100, 150, 540, 400), 200) << "the road stood still";

    // The radio: a new career starts on station 1; the key tunes to station 2 (of the
    // demo playlist's two tracks) and shows its name at once; the name fades after.
    EXPECT_EQ(seen.stationBefore, 1);
    EXPECT_EQ(seen.stationAfter, 2);
    EXPECT_EQ(seen.textAfter, 251);
    EXPECT_GT(text::Get(251).Length(), 0);
    EXPECT_EQ(seen.nameOpacity, 1.0f);
    EXPECT_GT(Changed(seen.beforeRadio, seen.nameShown, kNameX0, kNameY0, kNameX1, kNameY1), 60) << "the name shows";
    EXPECT_LT(Changed(seen.beforeRadio, seen.nameGone, kNameX0, kNameY0, kNameX1, kNameY1), 10) << "and fades";

    // TOWNA is the journey's destination: the parking challenge, and the delivery won.
    ASSERT_NE(seen.parking, nullptr);
    EXPECT_TRUE(seen.parkingIsLocal7);
    EXPECT_TRUE(seen.won);
    EXPECT_TRUE(seen.outroWinPlayed);
    // The panel stood in full colour while the clock ran; the won outro fades it.
    EXPECT_GT(PanelGold(seen.clock2), 200);
    EXPECT_LT(PanelGold(seen.win), PanelGold(seen.clock2) / 4) << "the won outro fades the panel";
}

} // namespace driving_hud_loop_test
