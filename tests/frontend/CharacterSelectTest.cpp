// The character select: the ring of drivers, a change while the display still pops in
// against one after it has settled, the twinkle of driver 32, the confirm sequence into
// the name entry (or, restarting, the main menu with the world reloaded) with the
// driver's line and the career's launch block, and the way back to the profile menu.

#include "FrontEndScreens.h"
#include "frontend/GSCharacterSelectState.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/pc/GSPCEnterNameState.h"
#include "frontend/pc/GSProfileMenuState.h"

#include <cstring>

namespace character_select_test {

namespace {

using frontendtest::ScreenTest;

// The ids do not turn in numerical order: right runs 29, 32, 30, 31 and back to 29, and left is
// the exact reverse, 29, 31, 30, 32, 29.
TEST(CharacterRing, RightTurnsTheRingAndLeftTurnsItBack) {
    int32_t id = 29;
    const int32_t rightOrder[] = {32, 30, 31, 29};
    // Each result is fed into the next call, so the last expected id, 29, proves that the ring
    // closes and gives the left turn the same start.
    for (int32_t expected : rightOrder) {
        id = GSCharacterSelectState::NextRight(id);
        EXPECT_EQ(id, expected);
    }
    const int32_t leftOrder[] = {31, 30, 32, 29};
    for (int32_t expected : leftOrder) {
        id = GSCharacterSelectState::NextLeft(id);
        EXPECT_EQ(id, expected);
    }
}

struct CharacterSelectTest : ScreenTest {
    // Returns void because the ASSERT macros need it. It must run first in a test, since select is
    // null until then.
    void Open(bool restart) {
        select = new GSCharacterSelectState(restart);
        frontEnd->SpawnState(select, false, false);
        ASSERT_TRUE(StepUntil([&] { return select->GetPhase() == States::BaseState::PhaseRunning; }));
        ASSERT_EQ(select->GetCurrent(), 29);
    }
    bool Settle() { return StepUntil([&] { return select->IsSettled(); }, 300); }
    // Compares with >= so that a step beyond STEP_OPEN also counts as open.
    bool StripOpen() {
        return StepUntil([&] { return select->GetPanel().GetStep() >= MenuStrip::STEP_OPEN; }, 600);
    }
    GSCharacterSelectState* select = nullptr;
};

// Input 27 moves right and 26 left. Four rights pass 32, 30 and 31 and end on 29; one left from
// there gives 31.
TEST_F(CharacterSelectTest, FourMovesRightReturnToTheFirstDriverAndLeftFromItGives31) {
    Open(false);
    for (int i = 0; i < 4; ++i) Step({27});
    EXPECT_EQ(select->GetCurrent(), 29);
    Step({26});
    EXPECT_EQ(select->GetCurrent(), 31);
}

TEST_F(CharacterSelectTest, AChangeWhileTheDriverStillPopsInShowsTheNextAtOnce) {
    Open(false);
    // A precondition: were the driver already settled, the change below would take the hiding path
    // and the checks would not apply.
    ASSERT_FALSE(select->IsSettled()) << "the first driver's name pops in after 0.7 s";
    Step({27});
    EXPECT_EQ(select->GetCurrent(), 32);
    // -1 is the timer's idle value, used here to tell that no delayed show is pending.
    EXPECT_EQ(select->GetReshowTimer(), -1.0f) << "no hiding first";
    EXPECT_NE(select->GetNameImage().GetAnimFlags() & MenuAnimImage::STAGE1_RUNNING, 0u) << "popping in";
    EXPECT_LT(select->GetNameImage().scaleX, 0.95f);
    EXPECT_EQ(select->GetPanel().Stats().GetRevealState(), 1) << "the facts revealed from the first row";
    EXPECT_STREQ(select->GetLine(), "TornikSelected");

    // Settled, a change hides the old driver first and shows the next after 0.4 s.
    ASSERT_TRUE(Settle());
    Step({27});
    EXPECT_EQ(select->GetCurrent(), 30);
    // The lower bound is 0.35 rather than 0.4 because the step that takes the input may already
    // have run some of the time off.
    EXPECT_GT(select->GetReshowTimer(), 0.35f);
    EXPECT_EQ(select->GetPortrait().GetMode(), MenuGlowImage::MODE_GLOW_OUT);
    EXPECT_EQ(select->GetPanel().Stats().GetRevealState(), StatsBox::HIDING);
    // At 60 steps a second, 0.4 s is 24 steps: 22 more steps leave the timer running, and 25 in
    // all take it past the end.
    Steps(22);
    EXPECT_GT(select->GetReshowTimer(), 0.0f) << "still hiding at 22 steps";
    Steps(3);
    EXPECT_EQ(select->GetReshowTimer(), -1.0f);
    EXPECT_STREQ(select->GetLine(), "AmbrelSelected");
    EXPECT_NE(select->GetNameImage().GetAnimFlags() & MenuAnimImage::STAGE1_RUNNING, 0u) << "revealed";
}

TEST_F(CharacterSelectTest, TheTwinkleShowsOnlyFor32AndOnlyOnceSettled) {
    Open(false);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(select->ShowsTwinkle()) << "29 has none";
    Step({27});
    ASSERT_EQ(select->GetCurrent(), 32);
    EXPECT_FALSE(select->ShowsTwinkle()) << "not while it pops in";
    // A timer below zero means that 32 has replaced 29. The effect exists from then on, but
    // ShowsTwinkle stays false until the driver has settled.
    ASSERT_TRUE(StepUntil([&] { return select->GetReshowTimer() < 0.0f; }, 60));
    EXPECT_NE(dynamic_cast<TwinkleEffect*>(select->GetEffect()), nullptr);
    EXPECT_FALSE(select->ShowsTwinkle()) << "not while it pops in";
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(select->ShowsTwinkle());
    EXPECT_EQ(select->GetStars().GetCount(), GSCharacterSelectState::TWINKLE_STARS);
    for (int32_t i = 0; i < select->GetStars().GetCount(); ++i) {
        const TwinklyStars::Star& s = select->GetStars().GetStar(i);
        // The stars must lie in x 287 to 574 and y 360 to 407, edges included.
        EXPECT_TRUE(s.x >= 287 && s.x <= 287 + 287 && s.y >= 360 && s.y <= 360 + 47) << s.x << "," << s.y;
    }
    Step({27});
    ASSERT_TRUE(Settle());
    EXPECT_EQ(select->GetCurrent(), 30);
    EXPECT_FALSE(select->ShowsTwinkle());
}

TEST_F(CharacterSelectTest, ConfirmSaysTheLineStartsTheCareerAndOpensTheNameEntry) {
    Open(false);
    Step({27});
    ASSERT_TRUE(StripOpen());
    Step({28});
    EXPECT_TRUE(select->IsConfirmed());
    EXPECT_EQ(select->GetNameImage().scaleX, 1.0f) << "shown in full at once";
    Step();
    bool said = false;
    for (const States::GSMessage& m : frontEnd->received) {
        // Text, code and value must match in one and the same message; other messages may stand
        // around it.
        said = said || (std::strcmp(m.text, "TornikSelected") == 0 && m.code == 13 && m.value == 0);
    }
    EXPECT_TRUE(said) << "the front end says the driver's line";
    Step({26}); // ignored once confirmed
    // A left move from 32 would have given 29, so an unchanged 32 shows that the input was
    // dropped.
    EXPECT_EQ(select->GetCurrent(), 32);
    // Confirmed and chosen are separate stages: the first holds right after the press, the second
    // is waited for before the next screen is looked up.
    ASSERT_TRUE(StepUntil([&] { return select->IsCharacterChosen(); }, 600));
    EXPECT_NE(dynamic_cast<GSPCEnterNameState*>(frontEnd->GetQueuedChild()), nullptr);
    const GameLaunchInfo& launch = g_PlayerProfile->m_LaunchInfo;
    // Compared with the career's own values, not fixed numbers, so the check follows whatever
    // truck and trailer the career holds.
    EXPECT_EQ(launch.m_Character, g_PlayerProfile->GetCareer().GetTruckNumber());
    EXPECT_EQ(launch.m_TrailerType, g_PlayerProfile->GetCareer().GetTrailerType());
    EXPECT_TRUE(g_PlayerProfile->IsChanged());
}

TEST_F(CharacterSelectTest, RestartModeEndsInTheMainMenuWithTheWorldReloaded) {
    Open(true);
    ASSERT_TRUE(StripOpen());
    Step({28});
    ASSERT_TRUE(StepUntil([&] { return select->IsCharacterChosen(); }, 600));
    auto* menu = dynamic_cast<GSMainMenuState*>(frontEnd->GetQueuedChild());
    // The cast gives null for a missing child as well as for another state, so this must stop the
    // test before menu is used.
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->ReloadsWorld());
}

TEST_F(CharacterSelectTest, CancelGoesBackToTheProfileMenu) {
    Open(false);
    // Here 29 is the back input, not the driver's id.
    Step({29});
    EXPECT_NE(dynamic_cast<GSProfileMenuState*>(frontEnd->GetQueuedChild()), nullptr);
    EXPECT_FALSE(select->IsCharacterChosen());
}

} // namespace

} // namespace character_select_test
