// The control panel (shapes, layout, fades, the selection's moves and wrap, disabling,
// the messages of a press and of the help keys), the dealer's flights and flips, and the
// odds panel's walk.

#include "CasinoFixture.h"
#include "trading/casino/GSCasinoCardDealerState.h"
#include "trading/casino/GSCasinoControlPanelState.h"
#include "trading/casino/OddsPanel.h"

#include <gtest/gtest.h>

namespace casino_panel_test {

using casinotest::CasinoFixture;
using Panel = GSCasinoControlPanelState;

namespace {

// The panel runs as sub-state 0 of a recorder, so what the panel reports lands in the recorder's
// texts, values and codes, where the tests read it. SetUp asserts that the panel is running, since
// the taps and steps below depend on that.
struct PanelTest : CasinoFixture {
    void SetUp() override {
        CasinoFixture::SetUp();
        owner = AddRecorder("PanelOwner");
        panel = new Panel(nullptr, nullptr, nullptr);
        owner->SpawnSubState(0, panel, false, false);
        Step();
        ASSERT_EQ(panel->GetPhase(), States::BaseState::PhaseRunning);
    }
    // Buttons 100, 101, ... with the one at `selected` selected, shown and faded in.
    void Build(int count, int selected, int kind = Panel::KIND_BUTTON) {
        // Ids follow the index, so id 101 is button 1 in every test that uses Build. A `selected`
        // outside 0 to count - 1 would select no button here.
        for (int i = 0; i < count; ++i) panel->AddButton(uint32_t(100 + i), i == selected, kind);
        panel->Show(true);
        Steps(6);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's
        // later checks would still run.
        ASSERT_EQ(panel->GetFade(), Panel::FADE_SHOWN);
    }
    // Lets the opening help page go (button 28 while it waits).
    void Unlock() {
        // The select that lets the page go is itself reported as SHOWHELP:N, which is why the
        // texts are emptied after it. The values and codes are left alone; a test that compares
        // those clears them itself.
        Tap(28);
        owner->texts.clear();
    }
    casinotest::Recorder* owner = nullptr;
    Panel* panel = nullptr;
};

} // namespace

// Positions are counted from a lone button at x 265, with 105 between neighbours: three buttons
// stand at 160, 265 and 370. With six, the first five fill the bottom row from x 55 and the sixth
// goes alone to the upper row, back at 265.
TEST_F(PanelTest, EndButtonsTakeTheirShapesAndTheRowIsCentred) {
    Build(1, 0);
    EXPECT_EQ(panel->GetButton(0)->shape, CasinoButton::SHAPE_MIDDLE) << "a single button is MIDDLE";
    EXPECT_EQ(panel->GetButton(0)->x, 320 - 55);

    panel->Show(false);
    Steps(6);
    EXPECT_EQ(panel->GetFade(), Panel::FADE_HIDDEN);
    EXPECT_EQ(panel->GetButtonCount(), 0) << "hidden, the panel lets its buttons go";

    Build(3, 0);
    EXPECT_EQ(panel->GetButton(0)->shape, CasinoButton::SHAPE_LEFT);
    EXPECT_EQ(panel->GetButton(1)->shape, CasinoButton::SHAPE_MIDDLE);
    EXPECT_EQ(panel->GetButton(2)->shape, CasinoButton::SHAPE_RIGHT);
    EXPECT_EQ(panel->GetButton(0)->x, 320 - 55 - 105);
    EXPECT_EQ(panel->GetButton(2)->x, 320 - 55 + 105);
    EXPECT_EQ(panel->GetButton(0)->y, Panel::kBottomY);

    // The old three buttons must be gone before six more are added, because the indices checked
    // below count from an empty panel. The buttons go once the fade out has ended, hence the
    // steps.
    panel->Show(false);
    Steps(6);
    Build(6, 0);
    EXPECT_EQ(panel->GetButton(4)->shape, CasinoButton::SHAPE_RIGHT) << "the bottom row's last button";
    EXPECT_EQ(panel->GetButton(5)->shape, CasinoButton::SHAPE_MIDDLE);
    EXPECT_EQ(panel->GetButton(5)->y, Panel::kUpperY);
    EXPECT_EQ(panel->GetButton(5)->x, 320 - 55);
    EXPECT_EQ(panel->GetButton(0)->x, 320 - 55 - 2 * 105);
}

// The selection must not rest on a disabled button. From button 1 it goes to 0; when 0 is disabled
// too, nothing is left of it and button 1 is still disabled, so the search to the right ends at 2.
TEST_F(PanelTest, DisablingTheSelectionMovesItLeftElseRight) {
    Build(3, 1);
    panel->SetButtonEnabled(101, false);
    EXPECT_EQ(panel->GetSelected(), 0) << "the left neighbour";
    EXPECT_EQ(panel->GetButton(1)->look, CasinoButton::LOOK_DISABLED);
    EXPECT_EQ(panel->GetButton(0)->look, CasinoButton::LOOK_OVER);
    panel->SetButtonEnabled(100, false);
    EXPECT_EQ(panel->GetSelected(), 2) << "none on the left: the nearest on the right";
    // Enabling a button again gives it back its plain look but does not bring the selection back
    // to it.
    panel->SetButtonEnabled(101, true);
    EXPECT_EQ(panel->GetButton(1)->look, CasinoButton::LOOK_BUTTON);
    EXPECT_EQ(panel->GetSelected(), 2);
}

// With button 1 disabled, the taps to the right go 0, 2, 3 and then round to 0, and one tap to the
// left goes from 0 round to 3.
TEST_F(PanelTest, LeftAndRightSkipDisabledButtonsAndWrapWithinTheRow) {
    Build(4, 0);
    Unlock();
    panel->SetButtonEnabled(101, false);
    Tap(27);
    EXPECT_EQ(panel->GetSelected(), 2) << "right passes the disabled button";
    Tap(27);
    Tap(27);
    EXPECT_EQ(panel->GetSelected(), 0) << "past the row's end back to its start";
    Tap(26);
    EXPECT_EQ(panel->GetSelected(), 3) << "left from the start wraps to the end";
    EXPECT_EQ(panel->GetButton(3)->look, CasinoButton::LOOK_OVER);
    EXPECT_EQ(panel->GetButton(0)->look, CasinoButton::LOOK_BUTTON);
}

// Buttons 2 and 5 share x 265, one above the other. Two taps to the right reach 2, up goes to 5,
// and the tap to the right there must neither leave the upper row nor change where down leads.
TEST_F(PanelTest, UpGoesToTheSixthButtonAndDownBackToTheColumnLeft) {
    Build(6, 0);
    Unlock();
    Tap(27);
    Tap(27);
    ASSERT_EQ(panel->GetSelected(), 2);
    Tap(24);
    EXPECT_EQ(panel->GetSelected(), 5);
    Tap(27);
    EXPECT_EQ(panel->GetSelected(), 5) << "the upper row holds one button";
    Tap(25);
    EXPECT_EQ(panel->GetSelected(), 2);
}

// Both toggles carry the id 243, so the value alone cannot say which was pressed. The code does:
// it is the button's index, with kToggledFlag added when the press left a toggle on.
TEST_F(PanelTest, APressReportsTheButtonAndAToggleItsState) {
    panel->AddButton(243, true, Panel::KIND_TOGGLE);
    panel->AddButton(243, false, Panel::KIND_TOGGLE);
    panel->AddButton(242, false, Panel::KIND_BUTTON);
    panel->Show(true);
    Steps(6);
    Tap(28); // the opening help page waits for the first select
    // The first select is used up by the help page: the panel reports the help message and no
    // press, although a button is selected.
    ASSERT_EQ(owner->texts, std::vector<std::string>{"SHOWHELP:N"});
    // The values and codes are compared as whole lists below, so anything the help message left in
    // them has to go first.
    owner->texts.clear();
    owner->values.clear();
    owner->codes.clear();

    Tap(27);
    Tap(28);
    Tap(28);
    Tap(27);
    Tap(28);
    ASSERT_EQ(owner->Count(Panel::kPressMessage), 3);
    EXPECT_EQ(owner->values, (std::vector<int32_t>{243, 243, 242}));
    EXPECT_EQ(owner->codes, (std::vector<int32_t>{1 + Panel::kToggledFlag, 1, 2}))
        << "the second button toggled on, then off; the draw button";
    EXPECT_FALSE(panel->GetButton(1)->IsToggled());

    // A disabled selection sends nothing.
    panel->SetButtonEnabled(242, false);
    // Disabling 242 alone would let the selection move to a toggle, and a press would then be
    // reported. Both buttons with id 243 have to be disabled as well before a select can send
    // nothing.
    panel->SetButtonEnabled(243, false);
    panel->SetButtonEnabled(243, false);
    Tap(28);
    EXPECT_EQ(owner->Count(Panel::kPressMessage), 3);
}

// Key 30 shows help while it is held: Y on the press, N on the release. Before the opening page is
// let go it is ignored, and select is what sends the first N.
TEST_F(PanelTest, TheHelpKeysBecomeHelpMessages) {
    Tap(30);
    EXPECT_EQ(owner->Count("SHOWHELP:Y"), 0) << "not while the opening help page waits";
    Tap(28);
    EXPECT_EQ(owner->Count("SHOWHELP:N"), 1);
    owner->texts.clear();
    // Press and release go into separate steps here, where Tap would do both, so that the message
    // of each can be checked on its own.
    pad.pressed.insert(30);
    Step();
    EXPECT_EQ(owner->texts, std::vector<std::string>{"SHOWHELP:Y"});
    pad.released.insert(30);
    Step();
    EXPECT_EQ(owner->texts, (std::vector<std::string>{"SHOWHELP:Y", "SHOWHELP:N"}));
    Tap(71);
    // One N came from releasing key 30 and the second comes from key 71.
    EXPECT_EQ(owner->Count("SHOWHELP:N"), 2);
    Tap(24);
    Tap(25);
    EXPECT_EQ(owner->Count("TOGGLEHELPUP:Y"), 2) << "on the press and on the release";
    EXPECT_EQ(owner->Count("TOGGLEHELPDOWN:Y"), 2);
}

// ---- The dealer -------------------------------------------------------------------------------------

TEST(CasinoDealer, AFaceUpCardFlipsForThreeUpdatesAHoleCardJoinsAtOnce) {
    // The row keeps pointers to the cards, not copies, so the cards are declared first and outlive
    // the row and the dealer.
    Card up{2, 9}, hole{0, 4};
    CardRow row;
    row.SetLayout(100, 210, 105);
    GSCasinoCardDealerState dealer(563.0f, 79.0f, -58.0f, nullptr);
    dealer.QueueCard(&row, &up, true);
    EXPECT_TRUE(dealer.IsBusy());
    std::vector<int32_t> flips;
    int updates = 0;
    // The limit of 100 updates makes a card that never lands fail the checks below instead of
    // hanging the test.
    while (row.Count() == 0 && updates < 100) {
        dealer.Update();
        ++updates;
        if (dealer.GetFlipFrame() > 0) flips.push_back(dealer.GetFlipFrame());
    }
    // 463 pixels at 40 an update: 12 updates of flight, then three of flipping.
    EXPECT_EQ(updates, 15);
    EXPECT_EQ(flips, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(row.GetEntry(0)->faceUp, 1);
    EXPECT_FALSE(dealer.IsBusy());

    dealer.QueueCard(&row, &hole, false);
    updates = 0;
    float lastAngle = 0.0f;
    while (row.Count() == 1 && updates < 100) {
        dealer.Update();
        ++updates;
        if (dealer.IsDealing()) lastAngle = dealer.GetAngle();
        EXPECT_EQ(dealer.GetFlipFrame(), 0) << "no flip frames for a face-down card";
    }
    // The second place is at 100 + 105 = 205, and 563 - 205 = 358, which at 40 an update takes
    // 8.95, so nine updates. No flip follows, because the card stays face down.
    EXPECT_EQ(updates, 9) << "358 pixels: nine updates";
    EXPECT_EQ(row.GetEntry(1)->faceUp, 0);
    EXPECT_NE(lastAngle, 0.0f);
}

// Entries 0 and 2 are held and the discard takes those not held, so entry 1 goes. The new card
// must fill that gap and not become a fourth entry.
TEST(CasinoDealer, ACardGoesWhereTheRowWillPutIt) {
    Card cards[4] = {{0, 2}, {0, 3}, {0, 4}, {1, 5}};
    CardRow row;
    row.SetLayout(100, 210, 105);
    for (int i = 0; i < 3; ++i) row.AddCard(&cards[i], true);
    row.SetHeld(0, true);
    row.SetHeld(2, true);
    row.DiscardWhereHeld(false);
    row.Animate(250.0f);
    GSCasinoCardDealerState dealer(563.0f, 79.0f, -58.0f, nullptr);
    dealer.QueueCard(&row, &cards[3], false);
    dealer.Update();
    ASSERT_TRUE(dealer.IsDealing());
    for (int i = 0; i < 100 && dealer.IsBusy(); ++i) {
        if (dealer.IsDealing()) {
            // The card flies left from 563 to the second place at 205. A flight aimed at the first
            // place, at 100, would pass below this bound.
            EXPECT_GE(dealer.GetX(), 205.0f);
        }
        dealer.Update();
    }
    EXPECT_EQ(row.GetCard(1), &cards[3]) << "into the gone entry's place";
    EXPECT_EQ(row.Count(), 3);
}

// ---- The odds panel --------------------------------------------------------------------------------------

TEST(CasinoOddsPanel, TheHighlightWalksDownOneRowEvery60Ms) {
    float stepTime = 1.0f / 60.0f;
    // The source is a pointer to a local, so it must be taken away again before the test returns.
    States::SetStepTimeSource(&stepTime);
    const int32_t table[10] = {0, 1, 2, 3, 4, 6, 9, 25, 50, 800};
    OddsPanel odds(10, 212, 5);
    odds.Init(nullptr, nullptr, nullptr, table);
    EXPECT_EQ(odds.GetRow(1).nameId, 212u);
    EXPECT_EQ(odds.GetRow(6).rect.x, 374) << "the sixth row heads the second column";
    EXPECT_EQ(odds.GetRow(7).rect.y, 30 + 88 / 5);
    odds.SetTarget(3);
    std::vector<int32_t> steps;
    for (int i = 0; i < 16; ++i) {
        odds.Update();
        steps.push_back(odds.GetStep());
    }
    // 0.06 s is 3.6 steps of 1/60 s: the lit row moves on every fourth update.
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3}));
    // Targets 1 to 9 are valid in a table of ten. Row 0 and anything past the end clear both the
    // target and the lit step to -1.
    odds.SetTarget(0);
    EXPECT_EQ(odds.GetStep(), -1);
    EXPECT_EQ(odds.GetTarget(), -1);
    odds.SetTarget(10);
    EXPECT_EQ(odds.GetTarget(), -1) << "a row beyond the table clears the highlight";
    odds.SetTarget(9);
    EXPECT_EQ(odds.GetTarget(), 9);
    States::SetStepTimeSource(nullptr);
}

} // namespace casino_panel_test
