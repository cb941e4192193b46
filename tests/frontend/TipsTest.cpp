// The tips: which tip a written or spoken request shows in each mode, the dialog over
// the paused game with its notify request, and a tip whose speech bank is missing.

#include "frontend/TipStates.h"

#include "FrontEndScreens.h"
#include "Headless.h"
#include "shell/GameClock.h"
#include "states/gui/MenuItem.h"
#include "trading/world/TipControl.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tips_test {

namespace {

using frontendtest::ScreenTest;

// Tips 0 (text 474), 1 (text 475, spoken "HoboDanger"), 2 (text 477, conditional,
// spoken "HoboOn").
void FillTips(TipControl& tips) {
    tips.tips[0].TextId = 474;
    tips.tips[1].TextId = 475;
    std::strcpy(tips.tips[1].AudioName, "HoboDanger");
    tips.tips[2].TextId = 477;
    tips.tips[2].Conditional = 1;
    std::strcpy(tips.tips[2].AudioName, "HoboOn");
}

struct Tips : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        FillTips(tips);
    }
    void TearDown() override {
        GameClock::ResetAll();
        ScreenTest::TearDown();
    }
    TipDialogState* OpenDialog() const { return dynamic_cast<TipDialogState*>(frontEnd->GetChild()); }
    TipControl tips;
};

TEST(TipChoice, EachModeShowsWrittenAndSpokenTipsAsOftenAsItShould) {
    struct Case {
        const char* name;
        int32_t mode;
        int32_t textId;         // a written request (0: a spoken one)
        const char* audioName;  // the spoken request
        int32_t first, second;  // the tip chosen by two requests in a row (-1 none)
    };
    const Case cases[] = {
        {"mode 0: no written tip", 0, 474, nullptr, -1, -1},
        {"mode 0: no spoken tip", 0, 0, "HoboDanger", -1, -1},
        {"mode 1: a written tip once", 1, 474, nullptr, 0, -1},
        {"mode 1: a spoken tip once", 1, 0, "HoboDanger", 1, -1},
        {"mode 1: a conditional tip every time", 1, 477, nullptr, 2, 2},
        {"mode 1: a conditional spoken tip every time", 1, 0, "HoboOn", 2, 2},
        {"mode 2: a written tip every time", 2, 474, nullptr, 0, 0},
        {"mode 2: a spoken tip every time", 2, 0, "HoboDanger", 1, 1},
        {"text id 0 is never a tip", 1, 0, nullptr, -1, -1},
        {"an audio name matches exactly", 1, 0, "HoboDang", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TipControl tips;
        FillTips(tips);
        tips.m_Mode = c.mode;
        auto request = [&] {
            const int32_t i = c.audioName ? tips.FindTipForAudio(c.audioName) : tips.FindTipForText(c.textId);
            tips.NoteShown(i);
            return i;
        };
        EXPECT_EQ(request(), c.first);
        EXPECT_EQ(request(), c.second);
    }
}

TEST_F(Tips, AWrittenTipOpensOverThePausedGameAndItsNotifyReachesTheCallerWhenItCloses) {
    tips.SetNotify("GSFrontEndState", "TIPCLOSED");
    ASSERT_TRUE(tips.ShowTip(474, nullptr, frontEnd));
    EXPECT_FALSE(tips.ShowTip(474, nullptr, frontEnd)) << "mode 1: a second caller does not see it";
    Step();
    TipDialogState* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(g_GamePaused, 1) << "the world stops while the tip is up";
    EXPECT_EQ(dialog->GetWindow().GetBodyLimit(), 150);
    EXPECT_EQ(dialog->Speech().GetState(), 3) << "no audio name: nothing to say";
    ASSERT_TRUE(StepUntil([&] { return dialog->GetChoiceItemId(0) != 0; }));
    // The window posts its presses to the box by the box's own name.
    EXPECT_STREQ(dialog->GetWindow().GetOwnerName(), TipDialogState::kStateName);
    States::GSMessage ok;
    ok.code = MENU_PRESSED;
    ok.fromMenu = 1;
    ok.itemId = dialog->GetChoiceItemId(0);
    root.Broadcast(TipDialogState::kStateName, &ok);
    ASSERT_TRUE(StepUntil([&] { return OpenDialog() == nullptr; }, 60));
    EXPECT_EQ(g_GamePaused, 0);
    bool notified = false;
    for (const States::GSMessage& m : frontEnd->received) notified |= std::strcmp(m.text, "TIPCLOSED") == 0;
    EXPECT_TRUE(notified);
    EXPECT_EQ(tips.m_NotifyPending, 0);
}

TEST_F(Tips, WithoutAStateToShowOverTheTipIsNotShownAndStaysForLater) {
    EXPECT_FALSE(tips.ShowTip(474, nullptr, nullptr)) << "no parent and no running game";
    EXPECT_EQ(tips.tips[0].m_Shown, 0);
    EXPECT_TRUE(tips.ShowTip(474, "A caller's own words", frontEnd));
    EXPECT_STREQ(tips.m_Text.Get(), "A caller's own words");
}

TEST_F(Tips, AMissingSpeechBankIsLoggedAndTheTipGoesOnWithoutSpeech) {
    std::strcpy(tips.tips[0].m_SpeechBankName, "NoSuchTipBank");
    LogCapture log;
    ASSERT_TRUE(tips.ShowTip(474, nullptr, frontEnd));
    Step();
    TipDialogState* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(StepUntil([&] { return dialog->Speech().GetState() == 3; }, 2400)) << log.text();
    EXPECT_TRUE(log.contains("NoSuchTipBank")) << log.text();
}

TEST_F(Tips, ASpokenTipWithNothingToSayEndsAtOnceAndIsFinished) {
    auto* spoken = new AudioTipState(&tips.tips[1]);
    frontEnd->SpawnState(spoken, false, false);
    EXPECT_TRUE(StepUntil([&] { return frontEnd->GetChild() == nullptr; }, 10));
    EXPECT_EQ(tips.tips[1].m_SpeechState, 4);
}

TEST(TipScroll, HoldingADirectionSpeedsTheScrollUpToThreeAndLettingGoResetsIt) {
    TipControl tips;
    FillTips(tips);
    TipDialogState dialog(&tips, &tips.tips[0], nullptr);
    for (int i = 0; i < 20; ++i) dialog.Scroll(false, true);
    EXPECT_FLOAT_EQ(dialog.GetScrollSpeed(1), 3.0f);
    EXPECT_FLOAT_EQ(dialog.GetScrollSpeed(0), 1.0f);
    EXPECT_FLOAT_EQ(dialog.GetScroll(), 0.0f) << "a text that fits does not scroll";
    dialog.Scroll(true, false);
    EXPECT_FLOAT_EQ(dialog.GetScrollSpeed(1), 1.0f);
    dialog.Scroll(false, false);
    EXPECT_FLOAT_EQ(dialog.GetScrollSpeed(0), 1.0f);
}

} // namespace

} // namespace tips_test
