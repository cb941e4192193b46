// The arrival summary's menu in the screens' state tree: the tally lines' counting, OK
// during and after the count, and the payment of the tally into the cash when the
// screen stops. The screen's archive, sound bank and movie are not in the test's
// folder: each is logged and the screen goes on without it.

#include "frontend/GSSummaryMenuState.h"

#include "FrontEndScreens.h"
#include "Headless.h"
#include "trading/world/BonusTally.h"
#include "trading/world/CareerState.h"
#include "states/gui/Focus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace summary_menu_test {

namespace {

using frontendtest::ScreenTest;

// The menu with its sounds recorded.
class Summary : public GSSummaryMenuState {
public:
    // Every sound asked for, in order and with repeats, so a test can tell a total played once
    // from one played twice.
    std::vector<int32_t> played;
    int count(int32_t sound) const {
        int n = 0;
        for (int32_t s : played) n += s == sound ? 1 : 0;
        return n;
    }

protected:
    // Records the number and does not call the base class, so no sound bank is needed.
    void PlaySound(int32_t which) override { played.push_back(which); }
};

// Steps a line by itself, without the screen, through growing, shrinking and counting up to done.
TEST(TallyLine, GrowsShrinksThenCountsByAFiftiethOfItsValue) {
    struct Case {
        const char* name;
        int32_t value;
        int32_t firstCount; // the counter after the first counting step
        int32_t countingSteps;
    };
    // The step is a fiftieth of the value in whole numbers, but at least 1. So 40 / 50 gives 0 and
    // is raised to 1, for 40 steps; 5000 / 50 is 100, for 50 steps; 130 / 50 is cut to 2, for 65
    // steps.
    const Case cases[] = {
        {"a value of 0 grows and shrinks but does not count", 0, 0, 0},
        {"40 counts up by 1 a step", 40, 1, 40},
        {"5000 counts up by 100 a step", 5000, 100, 50},
        {"a value not a multiple of the step stops at the value", 130, 2, 65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TallyLine line;
        line.Start(c.value, true);
        ASSERT_EQ(line.state, TallyLine::GROWING);
        // 0.05 s steps: 1.0 -> 1.2 in four, back to 1.0 in four.
        float peak = 1.0f;
        int steps = 0;
        // Eight steps are expected. The limit of 20 makes a line that never leaves these states
        // fail instead of running for ever.
        while (line.state == TallyLine::GROWING || line.state == TallyLine::SHRINKING) {
            line.Step(0.05f);
            peak = std::max(peak, line.scale);
            ASSERT_LT(++steps, 20);
        }
        EXPECT_FLOAT_EQ(peak, 1.2f);
        EXPECT_FLOAT_EQ(line.scale, 1.0f);
        // With nothing to count the line goes from shrinking straight to done, so the counting
        // checks below are skipped.
        if (c.value == 0) {
            EXPECT_EQ(line.state, TallyLine::DONE);
            EXPECT_EQ(line.counter, 0);
            continue;
        }
        ASSERT_EQ(line.state, TallyLine::COUNTING);
        line.Step(0.05f);
        EXPECT_EQ(line.counter, c.firstCount);
        // Starts at 1 because the first counting step was taken above, to read the counter after
        // it.
        int counting = 1;
        while (!line.IsDone()) {
            line.Step(0.05f);
            ASSERT_LT(++counting, 1000);
        }
        EXPECT_EQ(counting, c.countingSteps);
        EXPECT_EQ(line.counter, c.value);
    }
}

TEST(TallyLine, CountingDownNeverHoldsUpAndStopsAtZero) {
    TallyLine line;
    line.Start(300, true);
    line.Finish();
    line.StartCountDown();
    // A line counting down already calls itself done while its counter is still above 0. A loop
    // that waited for IsDone() would stop at once, hence the fixed 60 steps, one second.
    EXPECT_TRUE(line.IsDone());
    for (int i = 0; i < 60; ++i) line.Step(1.0f / 60.0f);
    EXPECT_EQ(line.counter, 0);
}

struct SummaryMenu : ScreenTest {
    void SetUp() override {
        ScreenTest::SetUp();
        career = &g_PlayerProfile->GetCareer();
        tally = &career->GetBonusTally();
        // The tally belongs to the profile and may hold amounts from an earlier test, which would
        // be added to the sums below.
        tally->Reset();
        // Lines 0 (40) and 4 (5000) and the extra total 700; the middle tier (x 2).
        tally->AddEvent(0, 40);
        tally->AddEvent(4, 5000);
        tally->AddEvent(BonusTally::EXTRA_LINE, 700);
        // The multiplier is the option plus 1, so 1 gives 2.
        career->GetDelivery().m_Option = 1;
        cashBefore = career->GetCash();
    }
    // Gives the menu to the front end and returns once it has begun to count. It uses EXPECT
    // because a failed ASSERT needs a function that returns nothing.
    Summary* Spawn() {
        auto* s = new Summary;
        frontEnd->SpawnState(s, false, false);
        EXPECT_TRUE(StepUntil([&] { return s->GetStep() >= 1; }, 2400)) << "the panel slides in";
        return s;
    }
    // Compares the addresses only and never follows s, so it can still be asked when the menu is
    // gone.
    bool Ended(Summary* s) { return frontEnd->GetChild() != s; }
    CareerState* career = nullptr;
    BonusTally* tally = nullptr;
    int32_t cashBefore = 0;
};

TEST_F(SummaryMenu, OkDuringTheCountShowsEveryValueThenASecondOkPaysTheTallyWithItsExtraTotal) {
    // Made before the menu, so that the line logged for the missing sound bank is caught.
    LogCapture log;
    Summary* s = Spawn();
    EXPECT_GE(s->count(Summary::SOUND_NEW_ITEM), 1);
    Steps(3);
    ASSERT_EQ(s->GetStep(), 1) << "still counting";
    s->PressOk();
    // An OK during the count goes from step 1 straight to 3, past step 2, where a count that ends
    // by itself stops. So the total has sounded only once.
    EXPECT_EQ(s->GetStep(), 3);
    EXPECT_EQ(s->GetLine(0).counter, 40);
    EXPECT_EQ(s->GetLine(4).counter, 5000);
    EXPECT_EQ(s->GetCounterSum(), 5040) << "the shown total leaves the extra total out";
    EXPECT_EQ(s->count(Summary::SOUND_TOTAL), 1);
    EXPECT_FLOAT_EQ(s->GetUnlockTimer(), 0.7f);
    EXPECT_EQ(s->GetMultiplier(), 2);

    s->PressOk();
    EXPECT_EQ(s->GetStep(), 4);
    ASSERT_TRUE(StepUntil([&] { return Ended(s); }, 600));
    // The extra total is paid although the shown sum of 5040 leaves it out: 5740 * 2 = 11480.
    EXPECT_EQ(career->GetCash() - cashBefore, (5040 + 700) * 2) << "paid with the extra total, times tier + 1";
    // The tally is emptied once it is paid, so the same amounts cannot be paid a second time.
    EXPECT_EQ(tally->GetTotal(), 0);
    EXPECT_EQ(tally->GetExtraTotal(), 0);
    EXPECT_TRUE(log.contains("summarySounds")) << log.text();
}

TEST_F(SummaryMenu, TheDirectionsNeverTakeTheFocusOffTheOnlyButton) {
    Summary* s = Spawn();
    ControlGroup& group = s->GetPanel().GetFocusGroup();
    // Waits for a second control as well as for the focus. With the button alone in the group the
    // directions would have nowhere to go and the test would prove nothing.
    ASSERT_TRUE(StepUntil([&] { return group.GetFocused() != nullptr && group.Count() >= 2; }, 200));
    const FocusControl* ok = group.GetFocused();
    ASSERT_TRUE(ok->IsSelectable());
    // Up, down, left and right. Only the first entry names its type; the others take theirs from
    // it.
    for (const auto& [dx, dy] : {std::pair{0.0f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}}) {
        FocusManager::MoveFocus(dx, dy);
        Steps(1);
        EXPECT_EQ(group.GetFocused(), ok) << dx << ", " << dy;
    }
}

TEST_F(SummaryMenu, WhenTheCountEndsByItselfTheFirstOkOnlyMovesOnAndTheSecondEnds) {
    Summary* s = Spawn();
    ASSERT_TRUE(StepUntil([&] { return s->GetStep() == 2; }, 2400));
    EXPECT_EQ(s->GetCurrentLine(), 9) << "every line was started in turn";
    EXPECT_EQ(s->GetLine(4).counter, 5000);
    EXPECT_EQ(s->count(Summary::SOUND_TOTAL), 1);
    EXPECT_GE(s->count(Summary::SOUND_COUNTER), 2);
    // From step 2 the first OK moves to 3 and plays the total again, which makes two. It does not
    // end the screen, so a press meant to hurry the count cannot close it by accident.
    s->PressOk();
    EXPECT_EQ(s->GetStep(), 3);
    EXPECT_EQ(s->count(Summary::SOUND_TOTAL), 2) << "the total plays again";
    Steps(5);
    EXPECT_EQ(s->GetStep(), 3) << "it waits for the second OK";
    s->PressOk();
    ASSERT_TRUE(StepUntil([&] { return Ended(s); }, 600));
    EXPECT_EQ(career->GetCash() - cashBefore, 11480);
}

TEST_F(SummaryMenu, AFailedRunCountsDownPaysNothingAndStillClearsTheTally) {
    // Marks the run as failed. It is set before the menu is made, so the whole visit sees it.
    tally->m_SecondByte = 1;
    Summary* s = Spawn();
    s->PressOk();
    EXPECT_EQ(s->count(Summary::SOUND_FAILED), 1);
    EXPECT_EQ(s->GetLine(4).state, TallyLine::COUNTING_DOWN);
    // One second at 60 steps, enough for the 5000 to run down to 0.
    Steps(60);
    EXPECT_EQ(s->GetLine(4).counter, 0);
    s->PressOk();
    ASSERT_TRUE(StepUntil([&] { return Ended(s); }, 600));
    EXPECT_EQ(career->GetCash(), cashBefore);
    EXPECT_EQ(tally->GetTotal(), 0);
    // The mark is cleared along with the amouns, or the next run would count as failed too.
    EXPECT_EQ(tally->m_SecondByte, 0);
}

TEST_F(SummaryMenu, LeavingBeforeTheCountEndsStillPaysWhatTheTallyHolds) {
    Summary* s = Spawn();
    // No OK is pressed at all. The payment is made when the screen stops and comes from the tally,
    // not from the counters, so an unfinished count still pays in full.
    s->LeaveState();
    ASSERT_TRUE(StepUntil([&] { return Ended(s); }, 600));
    EXPECT_EQ(career->GetCash() - cashBefore, 11480);
}

TEST(BonusTallyWidths, TheWidestLabelIsMeasuredOverTheShownLinesOnly) {
    BonusTally tally;
    // Lines 2 and 3 are hidden by default: their labels must not count.
    const int32_t hiddenLabel = tally.GetLineLabel(2);
    const int32_t widest = tally.GetWidestLabel([&](int32_t label) { return label == hiddenLabel ? 900 : label % 7; });
    EXPECT_LT(widest, 7);
    tally.ShowSecondPair();
    // Now that the pair is shown, the same label has to win over the others, which all measure 1.
    EXPECT_EQ(tally.GetWidestLabel([&](int32_t label) { return label == hiddenLabel ? 900 : 1; }), 900);
}

} // namespace

} // namespace summary_menu_test
