// The demo railway's train in the played game: the whole game headless on the demo tree;
// once the title is up a career starts and the in-game state builds its scene, which
// starts the train (local type 3). The train reads "Train.ls" (two stations, at 60 and
// 150 units from the rails' western end at x 16, along z 16), loads its model and sound,
// and runs: it stops at the first station, waits, and goes on to the second. The
// engine's place is read back from the train's model at each stop.

#include "GameLoop.h"
#include "PlainOpeningGame.h"

#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/world/GSTrainState.h"
#include "shell/InGame.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace train_loop_test {

namespace {

constexpr int32_t kDriver = 32;
constexpr float kRailsWestX = 16.0f;
constexpr float kRailsZ = 16.0f;

bool TitleUp() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* title = top ? top->GetSubState(0) : nullptr;
    return title != nullptr && std::strcmp(title->GetName(), "GSPressStartState") == 0 && g_GameWorld != nullptr;
}

void StartCareer() { StartPlainCareer(kDriver); }

enum Phase { BOOT, SCENE, FIRST_STOP, SECOND_STOP, DONE };

struct Stop {
    bool seen = false;
    Vec3 engine{0.0f, 0.0f, 0.0f};
    float distance = 0.0f;
    bool shown = false;
};

struct Seen {
    Phase phase = BOOT;
    int since = 0;
    std::string reached;
    float trackLength = 0.0f;
    int32_t stopCount = 0;
    float speed = 0.0f;
    Stop stops[2];
};

struct TrainLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 2000;
    }
};

} // namespace

TEST_F(TrainLoop, TheTrainRunsTheRailsAndStopsAtBothStations) {
    Seen seen;
    LogCapture log;
    onFrame = [&](uint32_t) {
        ++seen.since;
        auto next = [&](Phase p, const char* name) {
            seen.phase = p;
            seen.since = 0;
            seen.reached = name;
        };
        GSTrainState* train = GSTrainState::s_Current;
        auto note = [&](Stop& s) {
            s.seen = true;
            s.engine = train->Model().GetPosition();
            s.distance = train->Motion().position;
            s.shown = train->Model().IsEnabled();
        };
        switch (seen.phase) {
        case BOOT:
            if (TitleUp() && g_PlayerProfile != nullptr) {
                StartCareer();
                next(SCENE, "scene");
            }
            break;
        case SCENE:
            if (train != nullptr && train->GetStage() == GSStagedState::PLAY) {
                seen.trackLength = train->Motion().length;
                seen.stopCount = train->Motion().stopCount;
                seen.speed = train->Motion().speed;
                next(FIRST_STOP, "first stop");
            }
            if (seen.since > 900) next(DONE, "no train");
            break;
        case FIRST_STOP:
            if (train == nullptr) {
                next(DONE, "the train went");
            } else if (train->Motion().phase == TrainMotion::AT_STATION) {
                note(seen.stops[0]);
                next(SECOND_STOP, "second stop");
            } else if (seen.since > 300) {
                next(DONE, "no first stop");
            }
            break;
        case SECOND_STOP:
            if (train == nullptr) {
                next(DONE, "the train went");
            } else if (train->Motion().phase == TrainMotion::AT_STATION && train->Motion().stopIndex == 1) {
                note(seen.stops[1]);
                next(DONE, "done");
            } else if (seen.since > 400) {
                next(DONE, "no second stop");
            }
            break;
        case DONE: g_QuitFlag = 1; break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_EQ(seen.reached, "done") << log.text();
    // The demo's rails: two paths of 240 each; the script's two stations and speed.
    EXPECT_NEAR(seen.trackLength, 480.0f, 1.0f);
    EXPECT_EQ(seen.stopCount, 2);
    EXPECT_FLOAT_EQ(seen.speed, 30.0f);
    const float stations[2] = {60.0f, 150.0f};
    for (int i = 0; i < 2; ++i) {
        const Stop& s = seen.stops[i];
        SCOPED_TRACE(i);
        ASSERT_TRUE(s.seen);
        EXPECT_TRUE(s.shown) << "the train is drawn on the rails";
        // It brakes 10 short of the station from 30: the speed falls by a sixtieth of
        // itself a step down to 18 (about 12 units run), then by 0.3 a step (18 x 18 / 36 =
        // 9 units), so it comes to rest about 21 past the point where it braked.
        EXPECT_NEAR(s.distance, stations[i] - 10.0f + 21.0f, 1.5f);
        // The engine stands on the rails at its distance from their western end.
        EXPECT_NEAR(s.engine.x, kRailsWestX + s.distance, 0.5f);
        EXPECT_NEAR(s.engine.z, kRailsZ, 0.5f);
        EXPECT_GT(s.engine.y, 1.0f) << "1.6 above the rails";
    }
    EXPECT_FALSE(log.contains("MISSING TRAIN")) << log.text();
    EXPECT_FALSE(log.contains("Train (ERROR)"));
    EXPECT_FALSE(log.contains("RAN OUT OF TRACK"));
}

} // namespace train_loop_test
