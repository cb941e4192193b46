// Input in the running game, headless: keys and a virtual pad read once per fixed
// step before the state tree, typed characters through the frame window, and a game
// that cannot start its input ending quietly.
#include "GameLoop.h"
#include "VirtualPad.h"
#include "frontend/GlobalTopState.h"
#include "input/Controllers.h"
#include "input/DirectInputAdapter.h"
#include "platform/dinput/DInputTestHooks.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "shell/CGVX.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "states/BaseState.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

namespace input_loop_test {

namespace {

// What a state in the tree sees of the controllers, step by step.
struct StepLog {
    int steps = 0;
    int returnPressed = 0;
    int returnReleased = 0;
    int anyPressed28 = 0;
};
StepLog g_Log;

class InputProbeState : public States::BaseState {
public:
    InputProbeState() { SetName("InputProbe"); }
    int32_t Update() override {
        ++g_Log.steps;
        if (Controllers::GetPlayerOne() && Controllers::GetPlayerOne()->IsPressed(28)) {
            ++g_Log.returnPressed;
        }
        if (Controllers::GetPlayerOne() && Controllers::GetPlayerOne()->IsReleased(28)) {
            ++g_Log.returnReleased;
        }
        if (Controllers::AnyPressed(28)) {
            ++g_Log.anyPressed28;
        }
        return -1;
    }
};

class InputLoopTest : public GameLoopTest {
protected:
    void SetUp() override {
        GameLoopTest::SetUp();
        // The front end needs its required files (the shared menu archive, texts 0 and 5).
        CopyFromGameTree({"pc/data", "lang"});
        // Three fixed steps a frame, so that a press held across a frame's steps shows.
        UseFakeClock(50'000'000ull);
        g_Log = StepLog{};
        DInputSetVirtualJoysticksOnly(true);
    }
    void TearDown() override {
        GameLoopTest::TearDown();
        DInputSetVirtualJoysticksOnly(false);
        DInputSetFailCreate(false);
    }
};

} // namespace

TEST_F(InputLoopTest, AKeyPressIsSeenInOneStepAndATypedCharacterReachesTheAdapter) {
    VirtualPad pad; // attached before start-up: player 2 reads its secondary bindings
    bool typedSeen = false;
    uint8_t typed = 0;
    uint32_t start = 0; // the frame the probe was spawned in, once the front end has loaded
    onFrame = [&](uint32_t at) {
        if (start == 0) {
            GSTopState* top = GSTopState::Instance();
            if (top == nullptr || top->GetPhase() != States::BaseState::PhaseRunning) return;
            start = at;
            top->SpawnState(new InputProbeState, false, false);
        }
        const uint32_t frame = at - start + 5;
        if (frame == 12) {
            PushKey(SDL_SCANCODE_RETURN, true);
            PushText("k");
        }
        if (frame == 13) {
            DirectInputAdapter* adapter = DirectInputAdapter::GetInstance();
            typedSeen = adapter->HasTypedChar();
            // The characters wait in the order typed; Return's own control character,
            // handed over before the letter, is filtered out as 0.
            while (adapter->HasTypedChar()) {
                if (const uint8_t c = adapter->TakeTypedChar()) typed = c;
            }
        }
        if (frame == 20) {
            PushKey(SDL_SCANCODE_RETURN, false);
        }
        if (frame == 24) {
            pad.setButton(0, true);
        }
        if (frame == 28) {
            pad.setButton(0, false);
        }
        if (frame == 32) {
            g_QuitFlag = 1;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_NE(start, 0u);
    EXPECT_EQ(g_FrameCounter, start + 27);
    EXPECT_GE(g_Log.steps, 3 * 20) << "the probe ran every step from its start";
    EXPECT_EQ(g_Log.returnPressed, 1) << "held over eight frames of three steps";
    EXPECT_EQ(g_Log.returnReleased, 1);
    EXPECT_EQ(g_Log.anyPressed28, 2) << "Return on the keyboard, then the pad's button on player 2";
    EXPECT_TRUE(typedSeen);
    EXPECT_EQ(typed, 'k');
    EXPECT_EQ(g_Controllers[0], nullptr) << "exit deleted the controllers";
    EXPECT_FALSE(DirectInputAdapter::GetInstance()->IsInitialised());
}

TEST_F(InputLoopTest, AGameWhoseInputCannotStartEndsQuietly) {
    DInputSetFailCreate(true);
    ClearLastMessageBoxText();
    LogCapture log;
    EXPECT_EQ(RunApp(), 0);
    EXPECT_EQ(frames, 0u);
    EXPECT_TRUE(log.contains("DIRECT INPUT 9: FAILED TO CREATE DIRECT INPUT DEVICE!!!"));
    EXPECT_STREQ(GetLastMessageBoxText(), "") << "no message for a failed input start";
}

} // namespace input_loop_test
