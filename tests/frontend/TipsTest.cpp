// The tips: which tip a written or spoken request shows in each mode, the dialog over
// the paused game with its notify request, and a tip whose speech bank is missing.

#include "frontend/TipStates.h"

#include "FrontEndScreens.h"
#include "Headless.h"
#include "WidgetFakes.h"
#include "shell/GameClock.h"
#include "states/gui/MenuItem.h"
#include "trading/world/TipControl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tips_test {

namespace {

using frontendtest::ScreenTest;

// Tips 0 (text 474), 1 (text 475, spoken "HoboDanger"), 2 (text 477, conditional,
// spoken "HoboOn").
void FillTips(TipControl& tips) {
    // Tip 0 has no audio name, so only its text can ask for it. Tips 1 and 2 can be asked for
    // either way.
    tips.tips[0].TextId = 474;
    tips.tips[1].TextId = 475;
    std::strcpy(tips.tips[1].AudioName, "HoboDanger");
    tips.tips[2].TextId = 477;
    // A conditional tip is not held to the once-only rule of mode 1.
    tips.tips[2].Conditional = 1;
    std::strcpy(tips.tips[2].AudioName, "HoboOn");
}

// Shows the tips over the front end. The mode is left as TipControl sets it, which is mode 1, so a
// plain tip is shown once.
struct Tips : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        FillTips(tips);
    }
    void TearDown() override {
        // A test may end with its tip still open and the game paused. The clocks are reset so that
        // the next test does not start that way.
        GameClock::ResetAll();
        ScreenTest::TearDown();
    }
    // Null when the front end has no child or its child is not a tip, which is how the tests see
    // that the dialog has closed.
    TipDialogState* OpenDialog() const { return dynamic_cast<TipDialogState*>(frontEnd->GetChild()); }
    // The spoken and written tips are given pointers into this table. As a member it lives until
    // after TearDown, and so longer than the states that use it.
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
    // Each row makes the same request twice in a row. In mode 1, text 474 gives tip 0 and then -1,
    // while the conditional 477 gives tip 2 both times.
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
        // A new table for each row, since the marks of what has been shown would otherwise carry
        // over to the next.
        TipControl tips;
        FillTips(tips);
        tips.m_Mode = c.mode;
        auto request = [&] {
            const int32_t i = c.audioName ? tips.FindTipForAudio(c.audioName) : tips.FindTipForText(c.textId);
            // Choosing a tip does not mark it; this call does, and without it the second request
            // in mode 1 would find the tip again. It is also called with -1 when nothing was
            // found, so it has to accept that.
            tips.NoteShown(i);
            return i;
        };
        EXPECT_EQ(request(), c.first);
        EXPECT_EQ(request(), c.second);
    }
}

TEST_F(Tips, AWrittenTipOpensOverThePausedGameAndItsNotifyReachesTheCallerWhenItCloses) {
    // Asked for before the tip opens. The message goes to the named state only when the dialog
    // closes.
    tips.SetNotify("GSFrontEndState", "TIPCLOSED");
    ASSERT_TRUE(tips.ShowTip(474, nullptr, frontEnd));
    // The tip counts as shown from the moment it opens, not from when it is closed.
    EXPECT_FALSE(tips.ShowTip(474, nullptr, frontEnd)) << "mode 1: a second caller does not see it";
    Step();
    TipDialogState* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(g_GamePaused, 1) << "the world stops while the tip is up";
    EXPECT_EQ(dialog->GetWindow().GetBodyLimit(), 150);
    // State 3 is where the speech ends up when there is nothing to play; a missing bank leads to
    // the same state.
    EXPECT_EQ(dialog->Speech().GetState(), 3) << "no audio name: nothing to say";
    // The choice's item id is 0 until the window has made the choice. A press sent earlier would
    // carry an id that belongs to no button.
    ASSERT_TRUE(StepUntil([&] { return dialog->GetChoiceItemId(0) != 0; }));
    // The window posts its presses to the box by the box's own name.
    EXPECT_STREQ(dialog->GetWindow().GetOwnerName(), TipDialogState::kStateName);
    States::GSMessage ok;
    ok.code = MENU_PRESSED;
    ok.fromMenu = 1;
    ok.itemId = dialog->GetChoiceItemId(0);
    // Sent under the name checked above. If the window used another owner name, a real press would
    // not reach the dialog even though this one does.
    root.Broadcast(TipDialogState::kStateName, &ok);
    ASSERT_TRUE(StepUntil([&] { return OpenDialog() == nullptr; }, 60));
    EXPECT_EQ(g_GamePaused, 0);
    bool notified = false;
    // Looks through everything the front end received, since other messages may have come in
    // before or after the notify.
    for (const States::GSMessage& m : frontEnd->received) notified |= std::strcmp(m.text, "TIPCLOSED") == 0;
    EXPECT_TRUE(notified);
    // The request is used up, so the next tip to close does not send it again.
    EXPECT_EQ(tips.m_NotifyPending, 0);
}

TEST_F(Tips, WithoutAStateToShowOverTheTipIsNotShownAndStaysForLater) {
    EXPECT_FALSE(tips.ShowTip(474, nullptr, nullptr)) << "no parent and no running game";
    // A tip that could not be opened is not marked as shown. Otherwise the next call, still in
    // mode 1, would be refused.
    EXPECT_EQ(tips.tips[0].m_Shown, 0);
    EXPECT_TRUE(tips.ShowTip(474, "A caller's own words", frontEnd));
    // The caller's words take the place of text 474, which serves only to pick the tip.
    EXPECT_STREQ(tips.m_Text.Get(), "A caller's own words");
}

// A caller's text formatted with a button's glyph (the price chart's tip: "#*1" given
// the key's code 132) keeps its codes in the box: the body draws the glyph, not "#@"
// and the code's character.
TEST_F(Tips, ACallersTextDrawsTheGlyphsFormattedIntoIt) {
    lstring body;
    // The format puts the code 132 into the text as a glyph, not as the digits of a number.
    body.Format(lstring("Press #*1 for the price chart.", true), uint32_t(132));
    ASSERT_TRUE(tips.ShowTip(474, body, frontEnd));
    Step();
    TipDialogState* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    ConfirmDialogWindow& window = dialog->GetWindow();
    widgettest::FakePrinter printer;
    // The recording printer replaces the body font before the draw, and the opacity is set to full
    // at once so that the fade does not have to be waited for.
    window.Desc().bodyFont = &printer;
    window.SetOpacity(1.0f, true);
    window.Draw();
    ASSERT_EQ(printer.calls.size(), 1u);
    EXPECT_EQ(printer.calls[0].glyphs, std::vector<uint32_t>{132});
    // The characters as the text layout reads them: letters, blanks and the glyph.
    const lstring& drawn = *window.GetDesc().body;
    std::string shown;
    uint32_t value = 0;
    // NextCode moves the position on and tells what kind of code it has read, so a glyph's number
    // is never taken for a character. The glyph is written in brackets to make it visible in the
    // compared string.
    for (int32_t at = 0, kind; (kind = drawn.NextCode(&value, &at)) != lstring::CODE_END;) {
        if (kind == lstring::CODE_GLYPH) shown += "[" + std::to_string(value) + "]";
        else if (kind == lstring::CODE_BLANK) shown += ' ';
        else if (kind == lstring::CODE_PLAIN) shown += char(value);
    }
    EXPECT_EQ(shown, "Press [132] for the price chart.");
}

TEST_F(Tips, AMissingSpeechBankIsLoggedAndTheTipGoesOnWithoutSpeech) {
    std::strcpy(tips.tips[0].m_SpeechBankName, "NoSuchTipBank");
    // Has to exist before the tip is shown, or the message about the bank could be missed.
    LogCapture log;
    ASSERT_TRUE(tips.ShowTip(474, nullptr, frontEnd));
    Step();
    TipDialogState* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    // Waits for the same state as a tip without an audio name. The dialog itself stays open: a
    // missing bank costs the voice, not the text.
    EXPECT_TRUE(StepUntil([&] { return dialog->Speech().GetState() == 3; }, 2400)) << log.text();
    EXPECT_TRUE(log.contains("NoSuchTipBank")) << log.text();
}

TEST_F(Tips, ASpokenTipWithNothingToSayEndsAtOnceAndIsFinished) {
    // Tip 1 has an audio name but no bank name, so there is nothing to play and the state must end
    // by itself within ten tries.
    auto* spoken = new AudioTipState(&tips.tips[1]);
    frontEnd->SpawnState(spoken, false, false);
    EXPECT_TRUE(StepUntil([&] { return frontEnd->GetChild() == nullptr; }, 10));
    EXPECT_EQ(tips.tips[1].m_SpeechState, 4);
}

TEST(TipScroll, HoldingADirectionSpeedsTheScrollUpToThreeAndLettingGoResetsIt) {
    TipControl tips;
    FillTips(tips);
    // Never put into the state tree; the test calls Scroll itself, one call for each frame.
    TipDialogState dialog(&tips, &tips.tips[0], nullptr);
    // The second argument is down, whose speed is at index 1; up is at index 0. The speed starts
    // at 1 and grows by 0.2 a frame, so it reaches 3 after ten frames and the other ten show that
    // it stays there.
    for (int i = 0; i < 20; ++i) dialog.Scroll(false, true);
    EXPECT_FLOAT_EQ(dialog.GetScrollSpeed(1), 3.0f);
    EXPECT_FLOAT_EQ(dialog.GetScrollSpeed(0), 1.0f);
    EXPECT_FLOAT_EQ(dialog.GetScroll(), 0.0f) << "a text that fits does not scroll";
    // Turning round counts as letting go of down, so its speed falls back to 1 at once.
    dialog.Scroll(true, false);
    EXPECT_FLOAT_EQ(dialog.GetScrollSpeed(1), 1.0f);
    dialog.Scroll(false, false);
    EXPECT_FLOAT_EQ(dialog.GetScrollSpeed(0), 1.0f);
}

TEST(TipScroll, ATipTallerThanItsWindowIsDrawnScrolledToItsEndAndTheArrowGoesThere) {
    TipControl tips;
    FillTips(tips);
    TipDialogState dialog(&tips, &tips.tips[0], nullptr);
    ConfirmDialogWindow& window = dialog.GetWindow();
    // A body of 300 pixels in a window that shows 150 of them.
    widgettest::FakePrinter body;
    // Every text measures 300 by 300, whatever it says, so the scroll range does not depend on a
    // real font.
    body.size = [](const std::string&) { return TextSize{300, 300}; };
    widgettest::FakePicture arrow(16, 12);
    window.Desc().bodyFont = &body;
    // Without a title and an icon the body is the only text drawn, so the recorded calls need no
    // sorting out.
    window.Desc().titleFont = nullptr;
    window.Desc().icon = nullptr;
    window.SetArrow(&arrow);
    window.SetOpacity(1.0f, true);
    // Called by hand because the dialog is not running. The visible height and the body's place
    // are read from its result.
    window.Layout();
    ASSERT_EQ(window.GetVisibleBodyHeight(), 150);
    const Rect visible = window.GetBodyRect();

    // Held down: 1, 1.2, 1.4 ... 3 pixels a frame, then 3 a frame up to the end.
    float expected = 0.0f;
    for (int i = 0; i < 5; ++i) {
        // The five frames add 1 + 1.2 + 1.4 + 1.6 + 1.8 = 7 pixels, so the body is then drawn 7
        // pixels higher than the visible area.
        expected += 1.0f + 0.2f * float(i);
        dialog.Scroll(false, true);
    }
    EXPECT_NEAR(dialog.GetScroll(), expected, 1e-4f);
    window.Draw();
    ASSERT_EQ(body.calls.size(), 1u);
    EXPECT_EQ(body.calls[0].rect.y, visible.y - int32_t(expected)) << "the body is drawn where it has scrolled to";
    EXPECT_EQ(arrow.calls.size(), 1u) << "more text below";

    for (int i = 0; i < 100; ++i) dialog.Scroll(false, true);
    // The most it can scroll is the height of the text less the height shown, 300 - 150 = 150. A
    // hundred more frames at 2 or 3 pixels would go far past that without the limit.
    EXPECT_FLOAT_EQ(dialog.GetScroll(), 150.0f) << "no further than its last line";
    // The earlier draw is still recorded, so both lists are emptied to leave only the calls of the
    // next one.
    body.calls.clear();
    arrow.calls.clear();
    window.Draw();
    ASSERT_EQ(body.calls.size(), 1u);
    EXPECT_EQ(body.calls[0].rect.y, visible.y - 150);
    // The text keeps its full height and is moved, not shortened; what lies outside the window is
    // cut off while drawing.
    EXPECT_EQ(body.calls[0].rect.h, 300);
    EXPECT_TRUE(arrow.calls.empty()) << "at the end nothing more lies below";
    Rect clip;
    // No clip area may be left in force after the draw, or it would cut whatever is drawn next.
    EXPECT_FALSE(Font::ClipRect(&clip));

    // Held up, it comes back to the start.
    for (int i = 0; i < 100; ++i) dialog.Scroll(true, false);
    body.calls.clear();
    window.Draw();
    ASSERT_EQ(body.calls.size(), 1u);
    EXPECT_EQ(body.calls[0].rect.y, visible.y);
    // The arrow is destroyed before the dialog, which was declared earlier, so the window must not
    // keep its address.
    window.SetArrow(nullptr);
}

} // namespace

} // namespace tips_test
