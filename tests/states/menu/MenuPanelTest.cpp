// Menu panels and strips: the auto layout and grid numbers, the button messages that
// reach the owner (and the direction message that never does), the strip's sixteen
// steps with the item cascade, the mirrored Hide from each opening step, the pointer
// only with two items or more, and the instant show (by a select press, and bounded
// when a strip never finishes opening).

#include "GuiFixture.h"
#include "GuiStates.h"
#include "MenuTestSupport.h"
#include "input/Controllers.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuPanel.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace menu_panel_test {

namespace {

// An item of a fixed preferred size.
struct SizedItem : MenuItem {
    // The size is given by the test, so expected layouts can be added up by hand without measuring
    // any text.
    SizedItem(int32_t w, int32_t h) : MenuItem(0, true), w(w), h(h) {}
    void GetPreferredSize(int32_t* width, int32_t* height) const override {
        *width = w;
        *height = h;
    }
    int32_t w, h;
};

struct PanelTest : GuiFixture {
    // The pad must be in place before the root starts ticking. One tick takes the spawned state to
    // its running phase, and the assertion ends the test there if it did not get that far, before
    // any panel is attached.
    void SetUp() override {
        GuiFixture::SetUp();
        g_Controllers[0] = &pad;
        root.Start();
        state = new ProbeDialogState("MenuProbe");
        root.SpawnState(state, false, false);
        root.Tick();
        ASSERT_EQ(state->GetPhase(), States::BaseState::PhaseRunning);
    }
    void TearDown() override {
        // The root shuts down while the pad is still installed. Only then is the global slot
        // cleared, because `pad` is destroyed with the fixture.
        root.Shutdown();
        g_Controllers[0] = nullptr;
        GuiFixture::TearDown();
    }
    // The tick runs inside one focus frame, and new presses are dropped after it. A Press is
    // therefore seen by exactly one Step, while the held value lasts until Release.
    void Step() {
        FocusManager::BeginFrame(800, 600);
        root.Tick();
        FocusManager::EndFrame();
        pad.NextStep();
    }
    // The menu messages the owner handled, as (item id, code), texts as id 0 code -1.
    std::vector<std::pair<uint32_t, int32_t>> Received() const {
        std::vector<std::pair<uint32_t, int32_t>> out;
        for (const States::GSMessage& m : state->received) {
            // Only messages marked as coming from a menu are listed. A text gets code -1, so it
            // cannot be mistaken for a button code.
            if (m.fromMenu) out.push_back({m.itemId, m.text[0] ? -1 : m.code});
        }
        return out;
    }
    // Searches every message the state received, including those that did not come from a menu.
    bool ReceivedText(const char* text) const {
        for (const States::GSMessage& m : state->received)
            if (std::strcmp(m.text, text) == 0) return true;
        return false;
    }
    menutest::FakeController pad;
    TestRoot root;
    ProbeDialogState* state = nullptr;
};

TEST_F(PanelTest, AutoLayoutSizesTheBoxToItsItemsAndStacksThem) {
    MenuPanel panel;
    panel.SetBorderWidth(0);
    panel.SetPosition(100, 50, true);
    panel.SetDepth(2000);
    panel.GetItemList().Resize(3);
    SizedItem* items[] = {new SizedItem(100, 20), new SizedItem(150, 30), new SizedItem(80, 10)};
    for (SizedItem* item : items) panel.GetItemList().AddItem(item, false);
    int32_t w = 0, h = 0;
    panel.MeasureItems(&w, &h);
    EXPECT_EQ(w, 150);
    // Each item adds its height plus 5, after a first 5 at the top: 5 + (20 + 5) + (30 + 5) + (10
    // + 5) = 80. The panel's own height below is calculated differently and does not use this sum.
    EXPECT_EQ(h, 5 + 25 + 35 + 15);
    // Every item takes the first one's height: 3 x 20, two gaps of 16, margins of 40.
    EXPECT_EQ(panel.GetWidth(), 150.0f + 80.0f);
    EXPECT_EQ(panel.GetHeight(), 2 * 16 + 60 + 80.0f);
    for (int i = 0; i < 3; ++i) {
        // Item positions are centres, not corners: 100 + 40 of margin + half of 150 gives 215.
        EXPECT_EQ(items[i]->GetX(), 100.0f + 75 + 40) << i;
        // The rows are 36 apart, 20 of height and 16 of gap, so the centres lie at 100, 136 and
        // 172.
        EXPECT_EQ(items[i]->GetY(), 50.0f + 40 + 16 * i + 20 * i + 10) << i;
        EXPECT_EQ(items[i]->GetWidth(), 150.0f);
        EXPECT_EQ(items[i]->GetHeight(), 20.0f);
        EXPECT_EQ(items[i]->GetDepth(), 2002u);
        EXPECT_EQ(items[i]->GetHAlign(), 1);
    }
    // Measured heights: each item below the ones before it.
    panel.SetVariableHeights(true);
    // Lays the items out again with the new setting before the numbers are checked.
    panel.FitToItems(true);
    // The 60 is now 20 + 30 + 10 and no longer 3 * 20. The total is the same in both modes, so
    // only the positions and heights below tell them apart.
    EXPECT_EQ(panel.GetHeight(), 2 * 16 + 60 + 80.0f);
    // Item 1 begins after 20 pixels of item 0 and one gap, and half its own height of 30 gives 50
    // + 40 + 16 + 20 + 15 = 141.
    EXPECT_EQ(items[1]->GetY(), 50.0f + 40 + 16 + 20 + 15);
    EXPECT_EQ(items[2]->GetY(), 50.0f + 40 + 32 + 50 + 5);
    EXPECT_EQ(items[1]->GetHeight(), 30.0f);
}

TEST_F(PanelTest, WithoutAutoLayoutItemsFillTheRowsOfAGrid) {
    MenuPanel panel;
    panel.SetAutoLayout(false);
    panel.SetBorderWidth(0);
    panel.SetRect(100, 50, 2000, 300, 200, true);
    // The rows come from the list's size, not from the number of items added: 200 / 4 = 50 each,
    // with two rows left empty.
    panel.GetItemList().Resize(4); // rows of 50
    SizedItem* first = new SizedItem(10, 10);
    SizedItem* second = new SizedItem(10, 10);
    panel.GetItemList().AddItem(first, false);
    panel.GetItemList().AddItem(second, false);
    EXPECT_EQ(second->GetX(), 100.0f + 150);
    // The centre of the second row: the top at 50, one full row of 50 and half of the next make
    // 125. No margins or gaps are added in this mode.
    EXPECT_EQ(second->GetY(), 50.0f + 50 + 25);
    EXPECT_EQ(first->GetY(), 50.0f + 25);
    EXPECT_EQ(second->GetWidth(), 300.0f);
    EXPECT_EQ(second->GetHeight(), 50.0f);
    // Grid items lie 8 above the panel's depth, where the automatic layout puts them 2 above.
    EXPECT_EQ(second->GetDepth(), 2008u);
    EXPECT_EQ(panel.GetHeight(), 200.0f) << "the grid keeps the panel's size";
}

TEST_F(PanelTest, ButtonsBecomeMessagesAndADirectionNeverReachesTheOwner) {
    MenuPanel panel;
    panel.GetItemList().Resize(2);
    state->AttachDialog(&panel, 0);
    EXPECT_EQ(panel.GetFrameStyle(), MenuPanel::FRAME_OUTLINE);
    EXPECT_EQ(panel.GetOption(1), 1) << "cancel sound on";
    EXPECT_EQ(panel.GetOption(4), 1) << "rotate sound on";
    EXPECT_TRUE(panel.GetFocusGroup().GetWrapAround());
    // An id of 0 marks the directions, for which the owner must receive nothing.
    const struct {
        int button;
        uint32_t id;
    } cases[] = {{28, 2}, {29, 3}, {30, 4}, {31, 5}, {24, 0}, {27, 0}};
    for (const auto& c : cases) {
        state->received.clear();
        pad.Press(c.button);
        // The first step reads the press and sends the message. Its end drops the new press, so
        // the second step delivers that message without producing another.
        Step();
        pad.Release(c.button);
        Step(); // the broadcast is handled in the owner's next tick
        if (c.id == 0) {
            EXPECT_TRUE(Received().empty()) << "button " << c.button;
        } else {
            ASSERT_EQ(Received().size(), 1u) << "button " << c.button;
            EXPECT_EQ(Received()[0], (std::pair<uint32_t, int32_t>{c.id, MENU_PRESSED}));
        }
    }
    EXPECT_EQ(FocusManager::GetCurrentGroup(), &panel.GetFocusGroup());
    // The panel is local to this test and the state outlives it, so the state must let go of it
    // before the function returns.
    state->DetachDialog();
}

// ---- Strips ----

struct StripTest : PanelTest {
    // A strip of `n` buttons attached to the probe state (the fixture keeps it until the
    // state has let go of it).
    template <class T = MenuStrip>
    T& MakeStrip(int n) {
        // The previous strip is detached first but stays alive in `strips`, so the state never
        // refers to a destroyed strip. `buttons` is cleared because its pointers belong to the
        // previous strip.
        state->DetachDialog();
        T* strip = new T;
        strips.emplace_back(strip);
        buttons.clear();
        // The list gets its size before any button is added, and the strip is attached before that
        // too, so the buttons join a strip that already has its owner.
        strip->GetItemList().Resize(n);
        strip->SetPosition(320, 240, true);
        strip->SetAlignment(1, 1);
        state->AttachDialog(strip, 0);
        for (int i = 0; i < n; ++i) {
            auto* button = new MenuButton(u"Item", true);
            strip->GetItemList().AddItem(button, false);
            buttons.push_back(button);
        }
        return *strip;
    }
    // Steps until the strip reaches `step` (false after 600 steps).
    bool RunTo(MenuStrip& strip, int target) {
        // The step is tested before each tick, so a strip already at the target returns at once.
        // Steps are sampled between ticks: one that starts and ends within a single tick would be
        // missed.
        for (int i = 0; i < 600; ++i) {
            if (strip.GetStep() == target) return true;
            Step();
        }
        return strip.GetStep() == target;
    }
    void TearDown() override {
        // Detached before the root shuts down. The strips themselves are destroyed later, with the
        // fixture's members.
        state->DetachDialog();
        PanelTest::TearDown();
    }
    std::vector<MenuButton*> buttons;
    std::vector<std::unique_ptr<MenuStrip>> strips;
};

TEST_F(StripTest, OpensThroughItsStepsWithTheCascadeAndClosesBackToSixteen) {
    MenuStrip& strip = MakeStrip(3);
    strip.SetStripFlags(strip.GetStripFlags() | MenuStrip::FLAG_POINTER); // off by default
    const int32_t fullWidth = strip.GetFullWidth();
    EXPECT_GT(fullWidth, 10);
    EXPECT_EQ(strip.GetWidth(), 10.0f) << "a growing strip starts 10 wide";
    // The buttons are collapsed before Show is called, so no frame can show them at full height
    // ahead of the cascade.
    for (MenuButton* b : buttons) EXPECT_EQ(b->GetHeight(), 0.0f) << "collapsed for the cascade";
    strip.Show();
    EXPECT_EQ(strip.GetStep(), 1);
    std::vector<int> seen;
    bool cascadeInOrder = true;
    for (int i = 0; i < 600 && strip.GetStep() != MenuStrip::STEP_OPEN; ++i) {
        Step();
        // Records a step only when it changes, so `seen` holds the sequence of steps and not one
        // entry per frame.
        if (seen.empty() || seen.back() != strip.GetStep()) seen.push_back(strip.GetStep());
        // While a button grows the ones after it wait at height 0.
        for (size_t k = 0; k + 1 < buttons.size(); ++k) {
            // Order is broken if a button has begun to grow while the one before it is still below
            // 1. Each neighbouring pair is checked after every tick, not just at the end.
            if (buttons[k]->GetHeight() < 1.0f && buttons[k + 1]->GetHeight() > 0.0f) cascadeInOrder = false;
        }
    }
    ASSERT_EQ(strip.GetStep(), MenuStrip::STEP_OPEN);
    EXPECT_TRUE(cascadeInOrder);
    EXPECT_EQ(seen.front(), 1);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 5), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 6), seen.end());
    EXPECT_NEAR(strip.GetWidth(), float(fullWidth), float(fullWidth) * 0.1f);
    for (MenuButton* b : buttons) EXPECT_GT(b->GetHeight(), 0.0f);
    EXPECT_TRUE(strip.GetPointer().IsShown());
    EXPECT_NEAR(strip.GetPointer().Button().scaleX, 1.0f, 0.15f) << "three items: the pointer popped in";
    EXPECT_EQ(strip.GetStarStrip().GetState(), MenuStarStrip::STATE_IDLE);
    // The cascade's messages stay inside the strip.
    for (const auto& m : Received()) EXPECT_LT(m.second, 260);

    strip.Hide();
    EXPECT_EQ(strip.GetStep(), MenuStrip::STEP_CLOSING);
    bool lastFirst = true;
    for (int i = 0; i < 600 && strip.GetStep() != MenuStrip::STEP_CLOSED; ++i) {
        Step();
        // Closing runs the other way: the first button may not collapse while the last still has
        // height. Only the two ends are compared.
        if (buttons[0]->GetHeight() < 1.0f && buttons[2]->GetHeight() > 0.0f) lastFirst = false;
    }
    EXPECT_EQ(strip.GetStep(), MenuStrip::STEP_CLOSED);
    EXPECT_TRUE(lastFirst) << "closing runs from the last item";
    for (MenuButton* b : buttons) EXPECT_EQ(b->GetHeight(), 0.0f);
    EXPECT_NEAR(strip.GetWidth(), 10.0f, 2.0f);
}

TEST_F(StripTest, HideDuringTheOpeningReversesFromTheMatchingStep) {
    // mirror[k] is 16 - k: hidden at step 1 the strip goes to 15, hidden at step 6 to 10. Entry 0
    // is a filler so that k can be the index.
    const int mirror[] = {0, 15, 14, 13, 12, 11, 10};
    for (int k = 1; k <= 6; ++k) {
        // Each round needs a strip that has not been shown yet. MakeStrip detaches the closed one
        // from the round before.
        MenuStrip& strip = MakeStrip(2);
        strip.Show();
        ASSERT_TRUE(RunTo(strip, k)) << "step " << k;
        strip.Hide();
        EXPECT_EQ(strip.GetStep(), mirror[k]) << "hidden at step " << k;
        if (k == 3) {
            // By step 3 the stars may already be running, so Hide must start emptying them. A star
            // strip without capacity has nothing to empty and is accepted too.
            EXPECT_TRUE(strip.GetStarStrip().IsEmptying() || strip.GetStarStrip().GetCapacity() == 0);
        }
        EXPECT_TRUE(RunTo(strip, MenuStrip::STEP_CLOSED)) << "from step " << k;
    }
    MenuStrip idle;
    idle.Hide();
    EXPECT_EQ(idle.GetStep(), MenuStrip::STEP_CLOSED) << "never shown: closed at once";
}

TEST_F(StripTest, OneItemShowsNoPointer) {
    MenuStrip& strip = MakeStrip(1);
    // The flag is switched on, so a missing pointer can only be due to the single item.
    strip.SetStripFlags(strip.GetStripFlags() | MenuStrip::FLAG_POINTER);
    strip.Show();
    ASSERT_TRUE(RunTo(strip, MenuStrip::STEP_OPEN));
    EXPECT_EQ(strip.GetPointer().Button().scaleX, 0.0f);
    // Without animation flags the zero scale is final, not the first frame of a pop that is still
    // to come.
    EXPECT_EQ(strip.GetPointer().Button().GetAnimFlags(), 0u);
}

TEST_F(StripTest, SelectDuringTheOpeningShowsTheStripAtOnceAndIsNotASelection) {
    MenuStrip& strip = MakeStrip(3);
    strip.Show();
    Step();
    // Confirms that the strip is still in its early steps. Otherwise the press would be an
    // ordinary selection and the test would prove nothing.
    ASSERT_LT(strip.GetStep(), 4);
    pad.Press(28);
    Step();
    pad.Release(28);
    // One step is enough: the press takes the strip through all remaining opening steps within the
    // same tick.
    EXPECT_EQ(strip.GetStep(), MenuStrip::STEP_OPEN);
    for (MenuButton* b : buttons) EXPECT_GT(b->GetHeight(), 0.0f);
    Step();
    // The text is broadcast and handled in a later tick, so the owner needs further steps before
    // its messages are checked.
    Step();
    EXPECT_TRUE(ReceivedText("ShowedMenuInstantly"));
    for (const auto& m : Received()) EXPECT_NE(m.first, uint32_t(MenuPanel::ID_SELECT)) << "not delivered as a selection";
    // Open now: select is a selection.
    state->received.clear();
    pad.Press(28);
    Step();
    pad.Release(28);
    Step();
    ASSERT_FALSE(Received().empty());
    EXPECT_EQ(Received().back(), (std::pair<uint32_t, int32_t>{MenuPanel::ID_SELECT, MENU_PRESSED}));
}

// A strip whose opening never finishes.
struct StuckStrip : MenuStrip {
    // ShowInstantly depends on this answer to know when the opening is over. A constant false
    // forces it to its limit.
    bool IsOpeningDone() override { return false; }
};

TEST_F(StripTest, AnInstantShowThatCannotFinishIsForcedOpenWithALog) {
    LogCapture log;
    StuckStrip& strip = MakeStrip<StuckStrip>(2);
    // Called without Show or any tick, so the call must do all the work itself and must return
    // even though the opening never reports done.
    strip.ShowInstantly();
    EXPECT_EQ(strip.GetStep(), MenuStrip::STEP_OPEN);
    EXPECT_TRUE(log.contains("forced open"));
    // The flag is cleared on the forced path too. Left set, it would mark the strip as still being
    // shown instantly.
    EXPECT_EQ(strip.GetStripFlags() & MenuStrip::FLAG_SHOWING_INSTANTLY, 0u);
}

} // namespace

} // namespace menu_panel_test
