// Key repeat and the list view: timings of held buttons, the carousel's look around the
// selection, the plain list's scrolling and the view's input.

#include "MenuTestSupport.h"
#include "input/Controllers.h"
#include "states/StateServices.h"
#include "states/menu/MenuKeyRepeat.h"
#include "states/menu/MenuListView.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace menu_list_view_test {

using menutest::FakeController;

namespace {

// One frame at 60 frames a second. In these steps 0.6 s is 36 steps and 0.15 s is 9. The timing
// checks allow one kDt of slack, because a delay can only be noticed at the next step.
constexpr float kDt = 1.0f / 60.0f;

struct StepTime : testing::Test {
    // The step time is read through a pointer to this fixture's `dt`, so TearDown must clear the
    // source before the fixture is destroyed.
    void SetUp() override { States::SetStepTimeSource(&dt); }
    void TearDown() override { States::SetStepTimeSource(nullptr); }
    float dt = kDt;
};

// Steps a key repeat with `button` held from step 0 and returns the steps that counted.
std::vector<int> PressedSteps(MenuKeyRepeat& repeat, FakeController& pad, int button, int steps, float value = 1.0f) {
    std::vector<int> at;
    pad.Press(button, value);
    for (int s = 0; s < steps; ++s) {
        // Update runs before the question, and NextStep after it. The new press is thus visible in
        // step 0 only, and later hits must come from the held value. The button is still held on
        // return, so a caller that reuses the pad has to clear it.
        repeat.Update();
        if (repeat.IsPressed(button)) at.push_back(s);
        pad.NextStep();
    }
    return at;
}

using KeyRepeatTest = StepTime;

TEST_F(KeyRepeatTest, HeldButtonCountsAtOnceThenAfterTheFirstDelayThenAtTheInterval) {
    FakeController pad;
    // The repeat gets the address of this slot, not the controller itself, so a test can swap or
    // remove the controller later by assigning to `slot`.
    Controller* slot = &pad;
    MenuKeyRepeat repeat;
    repeat.SetController(&slot);
    // 80 steps are about 1.33 s, enough for hits near steps 0, 36, 45, 54, 63 and 72. The four
    // that the gap checks need are there with room to spare.
    const std::vector<int> at = PressedSteps(repeat, pad, 25, 80);
    ASSERT_GE(at.size(), 4u);
    EXPECT_EQ(at[0], 0);
    // The first repeat once 0.6 s have been held, then every 0.15 s (to within a step).
    const float first = float(at[1] - at[0]) * kDt;
    // The 1e-4 absorbs float rounding: 36 * kDt may come out slightly below 0.6.
    EXPECT_GE(first, 0.6f - 1e-4f);
    EXPECT_LT(first, 0.6f + kDt + 1e-4f);
    for (size_t i = 2; i < at.size(); ++i) {
        const float gap = float(at[i] - at[i - 1]) * kDt;
        EXPECT_GE(gap, 0.15f - 1e-4f) << i;
        EXPECT_LT(gap, 0.15f + kDt + 1e-4f) << i;
    }
}

TEST_F(KeyRepeatTest, ValueAtOrBelowHalfNeverRepeats) {
    FakeController pad;
    Controller* slot = &pad;
    MenuKeyRepeat repeat;
    repeat.SetController(&slot);
    // The press itself still counts in step 0, since the fake reports it whatever its value.
    // Exactly 0.5 is the edge case: 120 steps are 2 s, well past the first delay, yet no repeat
    // follows.
    EXPECT_EQ(PressedSteps(repeat, pad, 24, 120, 0.5f), std::vector<int>{0});
}

TEST_F(KeyRepeatTest, AccelerationShrinksTheIntervalToItsMinimum) {
    FakeController pad;
    Controller* slot = &pad;
    MenuKeyRepeat repeat;
    repeat.SetController(&slot);
    repeat.Init(0.3f, 0.2f);
    // Set again after Init, so the test does not depend on Init keeping the controller.
    repeat.SetController(&slot);
    repeat.SetAcceleration(true, 0.05f, 1.0f);
    // 200 steps are about 3.3 s, far beyond the first delay and the one second of acceleration, so
    // the last gap is measured at full speed.
    const std::vector<int> at = PressedSteps(repeat, pad, 27, 200);
    ASSERT_GE(at.size(), 6u);
    const int lastGap = at.back() - at[at.size() - 2];
    // 0.05 s is 3 steps, and with one step of slack the last gap may be at most 4.
    EXPECT_LE(float(lastGap) * kDt, 0.05f + kDt + 1e-4f);
    EXPECT_FLOAT_EQ(repeat.GetInterval(27), 0.05f);
    // No acceleration time: the fastest interval from the first repeat on (no division).
    MenuKeyRepeat instant;
    instant.SetController(&slot);
    instant.SetAcceleration(true, 0.05f, 0.0f);
    // The first run left button 27 held. Clearing it lets the second repeat start from a fresh
    // press.
    pad.held.clear();
    const std::vector<int> fast = PressedSteps(instant, pad, 27, 60);
    ASSERT_GE(fast.size(), 3u);
    EXPECT_FLOAT_EQ(instant.GetInterval(27), 0.05f);
    // fast[1] is the first repeat and fast[2] the one after it, so this is the earliest gap the
    // acceleration can affect. It must already be the shortest.
    EXPECT_LE(float(fast[2] - fast[1]) * kDt, 0.05f + kDt + 1e-4f);
}

TEST_F(KeyRepeatTest, OtherButtonsAreAskedOfTheControllerAndNoControllerPressesNothing) {
    FakeController pad;
    Controller* slot = &pad;
    MenuKeyRepeat repeat;
    repeat.SetController(&slot);
    pad.Press(30);
    repeat.Update();
    EXPECT_TRUE(repeat.IsPressed(30));
    // Emptying the slot is enough: the repeat looks through its address at the next Update.
    slot = nullptr;
    pad.Press(25);
    repeat.Update();
    EXPECT_FALSE(repeat.IsPressed(25));
    // NextStep was not called, so the pad still reports button 30 as pressed. False here shows
    // that the pad is no longer asked.
    EXPECT_FALSE(repeat.IsPressed(30));
}

// A source of fixed capacity whose rows measure nothing (the view's default size).
class TestSource : public MenuListSource {
public:
    // The capacity is the size of `items`. The view may use fewer, but the tests expect it not to
    // go beyond that.
    explicit TestSource(int capacity, int rows) : items(size_t(capacity)) {
        SetRowCount(rows);
    }
    int32_t RowCount() override { return int32_t(rows.size()); }
    MenuListRow* GetRow(int32_t i) override { return rows[size_t(i)].get(); }
    void SetRowCount(int32_t n) override {
        // All rows are rebuilt, so a row pointer taken before this call is dead afterwards. Look
        // rows up again with RowOf or Used.
        rows.clear();
        for (int32_t i = 0; i < n; ++i) rows.push_back(std::make_unique<MenuListRow>());
    }
    int32_t ItemCount() override { return int32_t(items.size()); }
    MenuListItem* GetItem(int32_t i) override { return &items[size_t(i)]; }
    // The resize may move the items, which invalidates pointers handed out by GetItem.
    void SetItemCount(int32_t n) override { items.resize(size_t(n)); }

    // The rows in use, in order.
    std::vector<MenuListRow*> Used() {
        // The order is that of the row slots and takes no account of which record a row shows.
        std::vector<MenuListRow*> out;
        for (auto& r : rows)
            if (r->IsEnabled()) out.push_back(r.get());
        return out;
    }
    // Matches by the record's address, not by its contents. Null means that no enabled row shows
    // the item.
    MenuListRow* RowOf(int item) {
        for (auto& r : rows)
            if (r->IsEnabled() && r->GetRecord() == &items[size_t(item)]) return r.get();
        return nullptr;
    }
    std::vector<MenuListItem> items;
    std::vector<std::unique_ptr<MenuListRow>> rows;
};

// A row's box as placed (its border left in).
Rect Raw(const MenuListRow* row) {
    Rect r;
    row->GetRawRect(&r.x, &r.y, &r.w, &r.h);
    return r;
}

struct ListViewTest : StepTime {
    // With a border of 0 the expected boxes are plain window arithmetic. The previous controller
    // is kept so that TearDown can put it back: `pad` dies with the fixture and must not stay in
    // the global slot.
    void SetUp() override {
        StepTime::SetUp();
        saved = g_Controllers[0];
        g_Controllers[0] = &pad;
        view.SetBorderWidth(0);
    }
    void TearDown() override {
        g_Controllers[0] = saved;
        StepTime::TearDown();
    }
    // One frame handles input and scrolling in Update, places the rows in Arrange, then drops the
    // new presses. A Press is therefore new for one frame but stays held until Release.
    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            view.Update();
            view.Arrange();
            pad.NextStep();
        }
    }
    FakeController pad;
    Controller* saved = nullptr;
    MenuListView view;
};

TEST_F(ListViewTest, CarouselCentresTheSelectionWithSmallerFainterNeighbours) {
    TestSource source(7, 20);
    view.SetSource(&source);
    // The window is 0.8 of the box's length: 600 * 0.8 = 480, and five slots make 96 each.
    view.SetRect(20, 40, 1000, 600, 100, true); // window length 480, items 96 x 100
    view.SetCount(7);
    EXPECT_EQ(view.GetTotalLength(), 7 * 96);
    // Item 3 starts at 3 * 96 = 288. Its end is inclusive, 288 + 95 = 383, and the centre is the
    // integer half of their sum: 671 / 2 = 335.
    EXPECT_EQ(source.items[3].start, 288);
    EXPECT_EQ(source.items[3].end, 383);
    EXPECT_EQ(source.items[3].centre, 335);
    // Passing true moves the scroll to the item at once. Arrange alone then shows the final
    // picture, with no frames of scrolling in between.
    view.Select(3, true);
    view.Arrange();

    MenuListRow* centre = source.RowOf(3);
    ASSERT_NE(centre, nullptr);
    EXPECT_TRUE(centre->IsSelected());
    Rect r = Raw(centre);
    // Full size, full opacity, centred on the window's centre (x 20 + 300).
    EXPECT_EQ(r.w, 96);
    EXPECT_EQ(r.h, 100);
    EXPECT_EQ(r.x + r.w / 2, 320);
    EXPECT_EQ(r.y, 40);
    EXPECT_FLOAT_EQ(centre->GetOpacity(), 1.0f);
    for (int n : {2, 4}) {
        MenuListRow* side = source.RowOf(n);
        ASSERT_NE(side, nullptr) << n;
        EXPECT_FALSE(side->IsSelected());
        const Rect s = Raw(side);
        EXPECT_LT(s.w, 96) << n;
        EXPECT_LT(side->GetOpacity(), 1.0f) << n;
        // Further apart than the items' own spacing (spacing factor above 1).
        EXPECT_GT(std::abs((s.x + s.w / 2) - 320), 96) << n;
        // Opacity keeps falling outward: item 2 is compared with item 1, and item 4 with item 5.
        EXPECT_GT(side->GetOpacity(), source.RowOf(n < 3 ? 1 : 5)->GetOpacity()) << n;
    }
    // Select the first item: empty slots before it are laid out without a record.
    view.Select(0, true);
    view.Arrange();
    int empty = 0;
    for (MenuListRow* row : source.Used()) {
        if (row->GetRecord() == nullptr) {
            ++empty;
            // With item 0 in the middle only the left side runs out of items, so each empty slot
            // must lie left of the centre at 320.
            EXPECT_LT(Raw(row).x + Raw(row).w / 2, 320);
        }
    }
    EXPECT_GT(empty, 0);
}

TEST_F(ListViewTest, CarouselScrollsTowardTheSelectionAtItsRate) {
    TestSource source(7, 20);
    view.SetSource(&source);
    view.SetRect(0, 0, 1000, 600, 100, true);
    view.SetCount(7);
    pad.Press(27);
    Frame();
    EXPECT_EQ(view.GetSelection(), 1);
    EXPECT_TRUE(view.WasMoved());
    // Item 0's centre is 95 / 2 = 47 and item 1's is (96 + 191) / 2 = 143, so the way is 96
    // pixels. The target jumps at once while the value follows.
    EXPECT_FLOAT_EQ(view.GetScroll().target, float(source.items[1].centre));
    // 96 pixels at 300 a second: a third of a second.
    pad.Release(27);
    // At 300 a second the scroll covers 5 pixels a frame. 19 frames in all give at most 95 of the
    // 96 pixels, so it is still short. Two more would overshoot, and the exact match below shows
    // that it stops on the target.
    Frame(18);
    EXPECT_LT(view.GetScroll().value, view.GetScroll().target);
    Frame(2);
    EXPECT_FLOAT_EQ(view.GetScroll().value, float(source.items[1].centre));
}

TEST_F(ListViewTest, PlainListScrollsOnlyToKeepTheSelectionInView) {
    TestSource source(12, 20);
    view.SetSource(&source);
    view.SetHorizontal(false);
    view.SetCentred(false);
    view.SetFitCross(false);
    // Here the list runs along the height: 375 * 0.8 = 300, and 300 / 5 = 60 for each row.
    view.SetRect(0, 0, 1000, 200, 375, true); // window 300: five rows of 60
    view.SetCount(12);
    const float start = view.GetScroll().target;
    // The target is the window's middle. With rows 0 to 4 in view that is row 2, whose centre is
    // (120 + 179) / 2 = 149.
    EXPECT_FLOAT_EQ(start, float(source.items[2].centre));
    for (int i = 1; i <= 4; ++i) {
        pad.Press(25);
        Frame();
        // Released each time, so every move comes from a new press and no key repeat adds one.
        pad.Release(25);
        EXPECT_EQ(view.GetSelection(), i);
        EXPECT_FLOAT_EQ(view.GetScroll().target, start) << "inside the window";
    }
    pad.Press(25);
    Frame();
    pad.Release(25);
    EXPECT_EQ(view.GetSelection(), 5);
    // Item 5 becomes the last in the window: window end = its end.
    EXPECT_FLOAT_EQ(view.GetScroll().target, float(source.items[3].centre));
    // The window below is worked out from the current value, not the target, so the scroll needs
    // time to arrive. Then 209 - 150 + 300 = 359, which is item 5's inclusive end, 300 + 59.
    Frame(60);
    const int32_t windowEnd = int32_t(view.GetScroll().value) - 150 + 300;
    EXPECT_EQ(windowEnd, source.items[5].end);
    // The plain list fades only toward the edges and keeps sizes.
    MenuListRow* row = source.RowOf(5);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Raw(row).h, 60);
}

TEST_F(ListViewTest, HoldingNextRepeatsAndEndsAreRefusedWithoutAnEvent) {
    TestSource source(4, 12);
    view.SetSource(&source);
    view.SetRect(0, 0, 1000, 600, 100, true);
    view.SetCount(4);
    pad.Press(27);
    std::vector<int> moves;
    // 90 frames are 1.5 s. Repeats fall near steps 36, 45, 54 and on, but the move at 45 already
    // reaches item 3, so the later ones must leave WasMoved false.
    for (int s = 0; s < 90; ++s) {
        Frame();
        if (view.WasMoved()) moves.push_back(s);
    }
    // Once at once, once after 0.6 s, once 0.15 s later: then the last item refuses.
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0], 0);
    EXPECT_NEAR(float(moves[1]) * kDt, 0.6f, kDt + 1e-4f);
    EXPECT_NEAR(float(moves[2] - moves[1]) * kDt, 0.15f, kDt + 1e-4f);
    EXPECT_EQ(view.GetSelection(), 3);
    EXPECT_FALSE(view.CanSelectNext());
}

TEST_F(ListViewTest, EmptyListIgnoresSelectAndAlternativeButtons) {
    TestSource source(4, 12);
    view.SetSource(&source);
    view.SetRect(0, 0, 1000, 600, 100, true);
    view.SetCount(0);
    pad.Press(28);
    // With no items there is nothing to choose, so neither the select button nor the alternative
    // one may report a press.
    Frame();
    EXPECT_FALSE(view.WasPressed());
    pad.Press(30);
    Frame();
    EXPECT_FALSE(view.WasAltPressed());
    view.SetCount(2);
    // Button 28 was never released, but the fake keeps new presses apart from held values, so this
    // still counts as a new press.
    pad.Press(28);
    Frame();
    EXPECT_TRUE(view.WasPressed());
    EXPECT_EQ(view.GetSelectedItem(), &source.items[0]);
    // Input off: nothing is read.
    view.SetInputOff(true);
    pad.Press(27);
    Frame();
    // With two items button 27 would otherwise move to item 1. Staying at 0 can only come from the
    // input being off.
    EXPECT_EQ(view.GetSelection(), 0);
}

TEST_F(ListViewTest, SlotsPerWindowBelowOneCountsAsOne) {
    TestSource source(3, 12);
    view.SetSource(&source);
    // Set before SetRect and SetCount, which work out the item lengths. The slot count divides the
    // window, so 0 must be treated as 1: 500 * 0.8 = 400, and 400 / 1 = 400.
    view.SetSlotsPerWindow(0);
    view.SetRect(0, 0, 1000, 500, 100, true);
    view.SetCount(3);
    // Each item takes the whole window (400 pixels).
    EXPECT_EQ(view.GetTotalLength(), 3 * 400);
    view.Arrange();
    EXPECT_FALSE(source.Used().empty());
}

TEST_F(ListViewTest, CountIsHeldToTheSourceCapacityAndSelectClamps) {
    TestSource source(3, 12);
    view.SetSource(&source);
    view.SetRect(0, 0, 1000, 500, 100, true);
    // Ten are asked for, but the source holds three items, so the count becomes 3. The last valid
    // selection is then 2, and Select clamps 9 to 2 and -4 to 0.
    view.SetCount(10);
    EXPECT_EQ(view.GetCount(), 3);
    view.Select(9, false);
    EXPECT_EQ(view.GetSelection(), 2);
    view.Select(-4, false);
    EXPECT_EQ(view.GetSelection(), 0);
    view.SetRowCount(4);
    // The view need not pass the requested row count on unchanged: asking for 4 leaves the source
    // with 5.
    EXPECT_EQ(source.RowCount(), 5);
}

} // namespace

} // namespace menu_list_view_test
