// The controllers: edges and values of keys and sticks, clearing, the input gate, the
// two-player queries, the idle clock, learning, device switching, the mouse pointer,
// prompt texts and force feedback.
#include "InputFixture.h"

#include "platform/win32/Time.h"
#include "states/StateServices.h"

namespace controller_test {

namespace {
// Nanoseconds, moved forward by hand in the force feedback test, so that an effect's end does not
// depend on how fast the test runs.
uint64_t g_FakeNs = 1'000'000'000ull;
uint64_t FakeNow() { return g_FakeNs; }
} // namespace

TEST_F(InputTest, AHeldKeyIsPressedOnItsFirstStepAndReleasedOnTheStepItComesUp) {
    Start();
    PCController* one = Player(0);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetSelectedDevice(), 0);
    // The event is only queued here; the controllers see it at the next Step.
    PushKey(SDL_SCANCODE_RETURN, true);
    Step();
    EXPECT_TRUE(one->IsPressed(28));
    EXPECT_TRUE(Controllers::PlayerOneAccepts());
    EXPECT_EQ(one->GetValue(28), 1.0f);
    EXPECT_FALSE(one->IsAnalog(28));
    // Edges last for a single step, while the value stays at 1 for as long as the key is held.
    for (int i = 0; i < 3; ++i) {
        Step();
        EXPECT_FALSE(one->IsPressed(28)) << "held, step " << i;
        EXPECT_FALSE(one->IsReleased(28));
        EXPECT_EQ(one->GetValue(28), 1.0f);
    }
    PushKey(SDL_SCANCODE_RETURN, false);
    Step();
    EXPECT_TRUE(one->IsReleased(28));
    EXPECT_FALSE(one->IsPressed(28));
    EXPECT_EQ(one->GetValue(28), 0.0f);
    Step();
    EXPECT_FALSE(one->IsReleased(28));
    // The keypad Enter key works as Return; buttons 78 and 79 read as 7 and 8.
    PushKey(SDL_SCANCODE_KP_ENTER, true);
    PushKey(SDL_SCANCODE_LEFT, true);
    Step();
    EXPECT_TRUE(one->IsPressed(28));
    EXPECT_TRUE(one->IsPressed(78));
    EXPECT_FALSE(one->IsPressed(79));
    PushKey(SDL_SCANCODE_KP_ENTER, false);
    PushKey(SDL_SCANCODE_LEFT, false);
}

TEST_F(InputTest, AStickPastTheDeadZoneSteersWithAnAnalogEdge) {
    VirtualPad& pad = AddPad();
    Start();
    PCController* two = Player(1);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetSelectedDevice(), PCController::NO_DEVICE) << "the second player starts without a device";
    two->SelectDevice(2, false); // the pad's defaults, kept in its stored set
    EXPECT_TRUE(two->IsAnalog(7));
    // Small movements must give neither an edge nor a value.
    pad.setAxis(0, -8000); // inside the dead zone
    Step();
    EXPECT_FALSE(two->IsPressed(7));
    EXPECT_EQ(two->GetValue(7), 0.0f);
    // About 0.475 of the full travel gives 0.3, since the dead zone is taken off and the rest is
    // rescaled to reach 1 at the end stop.
    pad.setAxis(0, -15564);
    Step();
    EXPECT_TRUE(two->IsPressed(7));
    EXPECT_NEAR(two->GetValue(7), 0.3f, 1e-6f);
    EXPECT_EQ(two->GetValue(8), 0.0f) << "the other half";
    // Pushing further changes the value but is no new press, as the button was already down.
    pad.setAxis(0, -32768);
    Step();
    EXPECT_FALSE(two->IsPressed(7)) << "already down";
    EXPECT_NEAR(two->GetValue(7), 1.0f, 1e-6f);
    EXPECT_NEAR(Controllers::MaxValue(7), 1.0f, 1e-6f);
    // Coming back into the dead zone gives the release edge, just as letting go of a key does.
    pad.setAxis(0, 0);
    Step();
    EXPECT_TRUE(two->IsReleased(7));
    EXPECT_EQ(two->GetValue(7), 0.0f);
}

TEST_F(InputTest, ClearInputSilencesTheRestOfTheStepOnly) {
    Start();
    PCController* one = Player(0);
    PushKey(SDL_SCANCODE_SPACE, true);
    Step();
    ASSERT_TRUE(one->IsPressed(30));
    // The state engine's hook clears both controllers.
    States::ClearAllControllerInput();
    EXPECT_FALSE(one->IsPressed(30));
    EXPECT_EQ(one->GetValue(30), 0.0f);
    EXPECT_FALSE(Controllers::AnyPressed(30));
    // No event is pushed before this step; the key is simply still held. The clear must not make
    // the controller forget that, or this step would report a second press.
    Step();
    EXPECT_EQ(one->GetValue(30), 1.0f) << "the next step is normal again";
    EXPECT_FALSE(one->IsPressed(30)) << "a key held across the clear is no new press";
    PushKey(SDL_SCANCODE_SPACE, false);
    Step();
    EXPECT_TRUE(one->IsReleased(30));
}

TEST_F(InputTest, ANegativeInputGateReportsNothing) {
    Start();
    PCController* one = Player(0);
    one->SetInputGate(-1);
    PushKey(SDL_SCANCODE_ESCAPE, true);
    Step();
    EXPECT_FALSE(one->IsPressed(29));
    EXPECT_EQ(one->GetValue(29), 0.0f);
    // The release happens while the gate is negative, so its edge is swallowed too.
    PushKey(SDL_SCANCODE_ESCAPE, false);
    Step();
    EXPECT_FALSE(one->IsReleased(29));
    one->SetInputGate(0);
}

TEST_F(InputTest, EitherPlayersPressCountsAndMaxValueIsNeverNegative) {
    VirtualPad& pad = AddPad();
    Start();
    // Only the second player gets the pad, so its button can't reach player 1.
    Player(1)->SelectDevice(2, false);
    pad.setButton(0, true); // player 2's secondary binding of button 28
    Step();
    EXPECT_FALSE(Player(0)->IsPressed(28));
    EXPECT_TRUE(Controllers::AnyPressed(28));
    // Looks at player 1 alone, unlike AnyPressed.
    EXPECT_FALSE(Controllers::PlayerOneAccepts());
    pad.setButton(0, false);
    Step();
    EXPECT_TRUE(Controllers::AnyReleased(28));
    EXPECT_EQ(Controllers::MaxValue(28), 0.0f);
    // The mouse moving left gives button 42 a positive value and button 41 none.
    PushMouseMotion(-50, 0);
    Step();
    // The two buttons stand for opposite directions of the mouse's x axis. Moving left favours 42,
    // and the maximum for 41 is held at 0.
    EXPECT_NEAR(Controllers::MaxValue(42), 0.005f, 1e-6f);
    EXPECT_EQ(Controllers::MaxValue(41), 0.0f);
    EXPECT_EQ(Controllers::GetCount(), 2);
}

TEST_F(InputTest, TheIdleClockGrowsByTheStepAndStopsOnInput) {
    Start();
    // Starts the count from zero, whatever the start-up added.
    Controllers::ResetIdleTime();
    for (int i = 0; i < 3; ++i) {
        Step();
    }
    EXPECT_NEAR(Controllers::GetIdleTime(), 3 * kStep, 1e-6f);
    // A frame of several steps adds each step's time once, however long the frame was.
    g_FrameTime = 0.1f;
    Step();
    EXPECT_NEAR(Controllers::GetIdleTime(), 4 * kStep, 1e-6f);
    PushKey(SDL_SCANCODE_W, true);
    Step();
    EXPECT_EQ(Controllers::GetIdleTime(), 0.0f);
    PushKey(SDL_SCANCODE_W, false);
    Step();
    // The step that sees the key come up already counts as idle, so two steps after the release
    // give twice the step time.
    Step();
    EXPECT_NEAR(Controllers::GetIdleTime(), 2 * kStep, 1e-6f);
    // A global, put back so that later tests start from a frame time of zero.
    g_FrameTime = 0.0f;
}

TEST_F(InputTest, LearningAKeyTakesItFromOtherButtonsButNotFromTheMenuButtons) {
    Start();
    PCController* one = Player(0);
    // Space now serves buttons 11, 12, 30 and 72. Learning it for button 4 must take it from all
    // of these except 30.
    one->SetBinding(12, 0, GUID_SysKeyboard, DIK_SPACE, false);
    PushKey(SDL_SCANCODE_SPACE, true);
    // Learning looks at the device state of the last poll, so polling is enough and no full Step
    // is needed.
    DirectInputAdapter::GetInstance()->Poll();
    ASSERT_TRUE(one->LearnBinding(4, 0));
    PushKey(SDL_SCANCODE_SPACE, false);
    EXPECT_EQ(one->GetBinding(4, 0).code, uint32_t(DIK_SPACE));
    EXPECT_TRUE(one->GetBinding(4, 0).device == GUID_SysKeyboard);
    EXPECT_FALSE(one->GetBinding(11, 0).bound) << "the default of button 11";
    EXPECT_FALSE(one->GetBinding(12, 0).bound);
    EXPECT_FALSE(one->GetBinding(72, 0).bound);
    EXPECT_TRUE(one->GetBinding(30, 0).bound) << "a fixed menu button keeps its key";
    EXPECT_EQ(one->GetBinding(30, 0).code, uint32_t(DIK_SPACE));
    // The release pushed above becomes visible only with this poll. After it no key is down and
    // there is nothing to learn.
    DirectInputAdapter::GetInstance()->Poll();
    EXPECT_FALSE(one->LearnBinding(4, 0)) << "nothing held";
}

TEST_F(InputTest, LearningAPadInputBindsItOnThatPad) {
    VirtualPad& pad = AddPad();
    Start();
    PCController* two = Player(1);
    two->SelectDevice(2, true);
    ASSERT_TRUE(two->GetBinding(17, 0).bound);
    pad.setButton(5, true); // button 17's default
    DirectInputAdapter::GetInstance()->Poll();
    ASSERT_TRUE(two->LearnBinding(1, 2));
    // The second argument of LearnBinding is the device entry to listen to, not a column: the
    // result lands in column 0.
    EXPECT_TRUE(two->GetBinding(1, 0).device == PadGuid(2));
    EXPECT_EQ(two->GetBinding(1, 0).code, 5u);
    EXPECT_FALSE(two->GetBinding(1, 0).analog);
    EXPECT_FALSE(two->GetBinding(17, 0).bound);
    // Button 5 is let go first, so that the axis is the only input left to learn.
    pad.setButton(5, false);
    pad.setAxis(3, 32767);
    DirectInputAdapter::GetInstance()->Poll();
    ASSERT_TRUE(two->LearnBinding(9, 2));
    // 32 + 2 x 3: axis 3, whose even code is the positive half.
    EXPECT_EQ(two->GetBinding(9, 0).code, 38u) << "x rotation, positive half";
    EXPECT_TRUE(two->GetBinding(9, 0).analog);
    // The axis is still pushed over, so this fails because of the entry asked for and not for want
    // of input.
    EXPECT_FALSE(two->LearnBinding(9, 1)) << "only game controllers are learnt from";
}

TEST_F(InputTest, EachDeviceKeepsItsOwnBindings) {
    AddPad();
    Start();
    PCController* one = Player(0);
    // Goes into the keyboard's set, as the keyboard is selected now. It must survive the switch to
    // the pad and back.
    one->SetBinding(1, 0, GUID_SysKeyboard, 0x10 /* Q */, false);
    one->SelectDevice(2, true);
    EXPECT_TRUE(one->GetBinding(1, 0).device == PadGuid(2));
    EXPECT_EQ(one->GetBinding(1, 0).code, 6u) << "the pad's default";
    EXPECT_EQ(one->GetBinding(28, 0).code, uint32_t(DIK_RETURN)) << "fixed bindings on every device";
    EXPECT_TRUE(one->GetBinding(28, 1).device == PadGuid(2));
    one->SetBinding(1, 0, PadGuid(2), 11, false);
    one->SelectDevice(0, true);
    EXPECT_TRUE(one->GetBinding(1, 0).device == GUID_SysKeyboard);
    EXPECT_EQ(one->GetBinding(1, 0).code, 0x10u) << "the keyboard's own set, not its defaults";
    // The pad's secondary binding goes when the keyboard is selected again.
    EXPECT_FALSE(one->GetBinding(28, 1).bound);
    one->SelectDevice(2, true);
    EXPECT_EQ(one->GetBinding(1, 0).code, 11u);
    // Drops the primary bindings that belong to a device but keeps the fixed ones, such as button
    // 28.
    one->SelectDevice(PCController::NO_DEVICE, false);
    EXPECT_FALSE(one->GetBinding(1, 0).bound);
    EXPECT_TRUE(one->GetBinding(28, 0).bound);
    EXPECT_TRUE(one->GetBinding(28, 1).bound) << "secondary bindings stay";
    EXPECT_STREQ(one->GetDeviceName(2), "Test pad");
    EXPECT_STREQ(one->GetDeviceName(0), "Keyboard");
    EXPECT_EQ(one->GetDeviceName(3), nullptr);
}

TEST_F(InputTest, TheMousePointerFollowsEachAxisOnItsOwn) {
    Start();
    PCController* one = Player(0);
    POINT p{};
    // With true the position is given even if the mouse has not moved. With false, a step without
    // movement gives -1 for both coordinates.
    one->GetPointer(&p, true);
    EXPECT_EQ(p.x, 320);
    EXPECT_EQ(p.y, 240);
    // The moves add up, and a move along one axis must leave the other at its last position. The
    // large ones stop at the edges: 323 + 1000 becomes 639, and 244 - 1000 becomes 0.
    const struct {
        int dx, dy;
        LONG x, y;
    } moves[] = {{5, 0, 325, 240}, {0, -3, 325, 237}, {-2, 7, 323, 244}, {1000, 0, 639, 244}, {0, -1000, 639, 0}};
    for (const auto& m : moves) {
        PushMouseMotion(m.dx, m.dy);
        Step();
        one->GetPointer(&p, false);
        EXPECT_EQ(p.x, m.x) << m.dx << "," << m.dy;
        EXPECT_EQ(p.y, m.y) << m.dx << "," << m.dy;
    }
    Step();
    one->GetPointer(&p, false);
    EXPECT_EQ(p.x, -1) << "not moved in the last step";
    EXPECT_EQ(p.y, -1);
    // The -1 above was only an answer; the stored position is unchanged.
    one->GetPointer(&p, true);
    EXPECT_EQ(p.x, 639);
}

TEST_F(InputTest, PromptTextsNameTheFixedMenuInputs) {
    Start();
    PCController* one = Player(0);
    // Several buttons may share a text: 30 and 72 both give 132, and 5 and 29 both give 134.
    const struct {
        int button;
        uint32_t text;
    } codes[] = {{28, 131}, {30, 132}, {72, 132}, {31, 133}, {5, 134},  {29, 134},
                 {24, 135}, {25, 136}, {27, 137}, {26, 138}, {71, 139}, {45, 140}};
    for (const auto& c : codes) {
        EXPECT_EQ(one->GetTextCode(c.button), c.text) << c.button;
    }
    LogCapture log;
    // A button without a prompt is logged and falls back to 131, the same text as button 28.
    EXPECT_EQ(one->GetTextCode(9), 131u);
    EXPECT_TRUE(log.contains("PCController::GetTextCode: Unhandled button 9\n"));
}

TEST_F(InputTest, ForceFeedbackPlaysOnTheSelectedPadWhileTheOptionIsOn) {
    // Set before the input starts, so that every time the effects read comes from the fake clock.
    SetFakeClock(FakeNow);
    VirtualPad& pad = AddPad();
    Start();
    PCController* two = Player(1);
    two->SelectDevice(2, true);
    // Asking while the option is off is ignored and not remembered; a new StartEffects is needed
    // once it is on.
    two->StartEffects();
    EXPECT_FALSE(two->EffectsStarted()) << "the option is off";
    PCController::SetForceFeedbackOption(1);
    Controllers::StartEffects();
    EXPECT_TRUE(Controllers::EffectsRunning());
    ASSERT_TRUE(two->EffectsStarted());

    // The rumble: strength x 20000 (at most 10000) on the high-frequency motor, once
    // for a repeated strength.
    two->SetRumble(0.3f);
    two->SetRumble(0.3f);
    ASSERT_EQ(pad.rumbles.size(), 1u);
    EXPECT_EQ(pad.rumbles[0].low, 0);
    // 0.3 x 20000 = 6000, and 0.6 of the motor's full 65535 is 39321.
    EXPECT_EQ(pad.rumbles[0].high, 39321); // 6000 of 10000
    // A new strength, but it is dropped because the effect started by 0.3 has not run out.
    two->SetRumble(0.4f);
    EXPECT_EQ(pad.rumbles.size(), 1u) << "the periodic effect is still playing";
    g_FakeNs += 1'001'000'000ull; // it plays for one second
    // 0.9 x 20000 = 18000 is cut to 10000, which is full strength on the motor.
    two->SetRumble(0.9f);
    ASSERT_EQ(pad.rumbles.size(), 2u);
    EXPECT_EQ(pad.rumbles[1].high, 65535);

    // Collisions: |(x, y, z)| x 100, nothing below 1500, at most 10000.
    two->SetConstantForce(10.0f, 0.0f, 10.0f, 1500.0f, 0); // 1414
    EXPECT_EQ(pad.rumbles.size(), 2u);
    // 20 x 100 = 2000, and 0.2 x 65535 = 13107. Collisions use the low-frequency motor, and unlike
    // the rumble they need no clock advance between them.
    two->SetConstantForce(20.0f, 0.0f, 0.0f, 1500.0f, 0); // 2000
    ASSERT_EQ(pad.rumbles.size(), 3u);
    EXPECT_EQ(pad.rumbles[2].low, 13107);
    // 300 x 100 = 30000 is cut to 10000. The force lies along y alone, so all of its components
    // count, not just the horizontal ones.
    two->SetConstantForce(0.0f, 300.0f, 0.0f, 1500.0f, 0);
    ASSERT_EQ(pad.rumbles.size(), 4u);
    EXPECT_EQ(pad.rumbles[3].low, 65535);
    // The vehicle's force requests have no effect on the PC controller.
    two->SetRumble(1.0f, 0.0f);
    two->PlayJolt(32767);
    two->SetDamper(1.0f);
    EXPECT_EQ(pad.rumbles.size(), 4u);

    // Stopping must send a zero to both motors, or the last force would go on.
    Controllers::StopEffects();
    EXPECT_FALSE(two->EffectsStarted());
    ASSERT_GE(pad.rumbles.size(), 5u);
    EXPECT_EQ(pad.rumbles.back().low, 0);
    EXPECT_EQ(pad.rumbles.back().high, 0);
    const size_t stopped = pad.rumbles.size();
    two->SetRumble(0.2f);
    two->SetConstantForce(50.0f, 0.0f, 0.0f, 1500.0f, 0);
    EXPECT_EQ(pad.rumbles.size(), stopped) << "nothing plays once stopped";
    // Removes the fake clock, so that it doesn't stay frozen for later tests.
    SetFakeClock(nullptr);
}

TEST_F(InputTest, Button70IsTheTypedCharacter) {
    Start();
    PCController* one = Player(0);
    Step();
    EXPECT_FALSE(one->IsPressed(70));
    // Needs no Step: the waiting character is looked up at the moment of the query.
    Adapter()->PutTypedChar('q');
    EXPECT_TRUE(one->IsPressed(70)) << "a character is waiting";
    // Reading the value takes the character, whereas IsPressed leaves it waiting. Asking in the
    // other order would lose the press.
    EXPECT_EQ(one->GetValue(70), static_cast<float>('q'));
    EXPECT_FALSE(one->IsPressed(70)) << "taken";
    EXPECT_EQ(one->GetValue(70), 0.0f);
    Adapter()->PutTypedChar('#');
    EXPECT_TRUE(one->IsPressed(70));
    // IsPressed only tells that something was typed, so a press can come with the value 0 and
    // callers have to check for it.
    EXPECT_EQ(one->GetValue(70), 0.0f) << "not a character names take";
}

} // namespace controller_test
