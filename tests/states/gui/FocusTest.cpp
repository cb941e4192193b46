// Focus groups: the rebuild in every step, the focus handover when a control leaves,
// the directional search (a column, wrap-around, the cone, distance and the straddle
// bonus) and the navigation driver's presses, hold repeat and the combined controllers.

#include "GuiFixture.h"
#include "input/Controllers.h"
#include "states/gui/Focus.h"
#include "states/gui/MenuInput.h"

#include <cmath>
#include <memory>
#include <set>

namespace focus_test {

namespace {

// A controller whose buttons the test sets: `down` buttons report a value of 1.0 and
// are pressed on the step they went down.
class FakeController : public Controller {
public:
    void Update() override {}
    bool IsAnalog(int) override { return false; }
    bool IsReleased(int) override { return false; }
    bool IsPressed(int button) override { return pressed.count(button) != 0; }
    float GetValue(int button) override { return held.count(button) ? 1.0f : 0.0f; }
    void ClearInput() override {}
    // The button goes down in the coming step and stays held.
    void Press(int button) {
        pressed.insert(button);
        held.insert(button);
    }
    void Release(int button) { held.erase(button); }
    void NextStep() { pressed.clear(); }
    std::set<int> pressed, held;
};

struct FocusTest : GuiFixture {
    // A column of n controls 200 x 30 at x 100, from y 100, 50 apart.
    void Column(int n) {
        for (int i = 0; i < n; ++i) {
            controls.push_back(std::make_unique<FocusControl>());
            controls.back()->SetRect(100, 100 + 50 * i, 200, 30);
        }
        for (int i = n - 1; i >= 0; --i) group.Add(controls[size_t(i)].get(), true);
    }
    FocusControl* At(int i) { return controls[size_t(i)].get(); }
    // One step of the frame with the controls all added again.
    void Step() {
        FocusManager::BeginFrame(800, 600);
        for (auto& c : controls) FocusManager::Add(c.get(), true);
        FocusManager::EndFrame();
    }

    ControlGroup group;
    std::vector<std::unique_ptr<FocusControl>> controls;
};

TEST_F(FocusTest, ThePressedDirectionFindsTheNextControlOfAColumnAndWrapsWhenAsked) {
    Column(4);
    ASSERT_EQ(group.GetFocused(), At(3)) << "the first selectable control added takes the focus";
    group.SetFocus(At(0));
    group.MoveFocus(0, 1);
    EXPECT_EQ(group.GetFocused(), At(1));
    group.MoveFocus(0, 1);
    group.MoveFocus(0, 1);
    EXPECT_EQ(group.GetFocused(), At(3));
    group.MoveFocus(0, 1);
    EXPECT_EQ(group.GetFocused(), At(3)) << "nothing below the bottom item";
    EXPECT_EQ(group.FindInDirection(At(3), 0, 1), nullptr);
    EXPECT_EQ(group.FindInDirection(At(3), 1, 0), nullptr) << "nothing to the right of a column";
    EXPECT_EQ(group.FindInDirection(At(3), 0.0005f, 0), nullptr) << "no direction at all";
    group.SetWrapAround(true);
    FocusManager::SetCurrentGroup(&group);
    FocusManager::SetFocusChanged(false);
    FocusManager::MoveFocus(0, 1);
    EXPECT_EQ(group.GetFocused(), At(0)) << "the search starts again from y = 0";
    EXPECT_TRUE(At(0)->IsFocused());
    EXPECT_FALSE(At(3)->IsFocused());
    EXPECT_TRUE(FocusManager::FocusChanged());
    FocusManager::MoveFocus(0, -1);
    EXPECT_EQ(group.GetFocused(), At(3)) << "and upwards from y = 480";
}

TEST_F(FocusTest, TheRightWithControlsOnlyToTheLeftFindsNothing) {
    for (int i = 0; i < 3; ++i) {
        controls.push_back(std::make_unique<FocusControl>());
        controls.back()->SetRect(50 + 100 * i, 200, 80, 30);
        group.Add(At(i), true);
    }
    group.SetFocus(At(2));
    EXPECT_EQ(group.FindInDirection(At(2), 1, 0), nullptr);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(At(i)->GetScore(), -1.0f) << "u . d <= 0 rejects them";
    EXPECT_EQ(group.FindInDirection(At(2), -1, 0), At(1));
}

TEST_F(FocusTest, TheNearerOfTwoAlignedControlsWinsAndTheLineCrossingOneGetsItsBonus) {
    auto add = [&](int x, int y, int w, int h) {
        controls.push_back(std::make_unique<FocusControl>());
        controls.back()->SetRect(x, y, w, h);
        group.Add(controls.back().get(), true);
        return controls.back().get();
    };
    FocusControl* from = add(300, 90, 40, 20); // centre (320, 100)
    FocusControl* nearer = add(300, 240, 40, 20);
    FocusControl* farther = add(300, 340, 40, 20);
    group.SetFocus(from);
    EXPECT_EQ(group.FindInDirection(from, 0, 1), nearer);
    EXPECT_GT(nearer->GetScore(), farther->GetScore());

    controls.pop_back(); // the farther one leaves
    FocusControl* beside = add(361, 234, 40, 20); // nearest corner (360, 233): 138.9 away
    EXPECT_EQ(group.FindInDirection(from, 0, 1), nearer) << "the line passes through it";
    // The crossed control: nearest point (320, 239), 139 away, straight below (cosine
    // term 1), the largest centre distance that of the beside control's centre (381, 244).
    const float maxDist = std::hypot(61.0f, 144.0f);
    EXPECT_NEAR(nearer->GetScore(), (1.0f - std::sqrt(139.0f / maxDist)) * 1.1f, 1e-5f);
    EXPECT_GT(beside->GetScore(), 0.0f);
    EXPECT_LT(beside->GetScore(), nearer->GetScore());
}

TEST_F(FocusTest, ControlsNotAddedAgainLeaveAtTheEndOfTheStepAndHandTheFocusOn) {
    FocusManager::SetCurrentGroup(&group);
    Column(3); // linked 0, 1, 2 from the head
    Step();
    EXPECT_EQ(group.Count(), 3);
    group.SetFocus(At(1));
    // Control 1 is not added in the next step: it leaves, its next neighbour (2) focuses.
    FocusManager::BeginFrame(800, 600);
    FocusManager::Add(At(0), true);
    FocusManager::Add(At(2), true);
    FocusManager::EndFrame();
    EXPECT_EQ(group.Count(), 2);
    EXPECT_EQ(At(1)->GetGroup(), nullptr);
    EXPECT_FALSE(At(1)->IsFocused());
    EXPECT_EQ(group.GetFocused(), At(2));
    // The last in the list hands over to its previous neighbour.
    FocusManager::BeginFrame(800, 600);
    FocusManager::Add(At(0), true);
    FocusManager::EndFrame();
    EXPECT_EQ(group.GetFocused(), At(0));
    // A destroyed control leaves its group.
    controls[0].reset();
    EXPECT_EQ(group.Count(), 0);
    EXPECT_EQ(group.GetFocused(), nullptr);
}

TEST_F(FocusTest, WithoutSelectableControlsTheLastAddedIsFocusedAtTheEndOfTheStep) {
    FocusManager::SetCurrentGroup(&group);
    FocusControl a, b;
    a.SetRect(0, 0, 10, 10);
    b.SetRect(0, 50, 10, 10);
    FocusManager::BeginFrame(800, 600);
    FocusManager::Add(&a, false);
    FocusManager::Add(&b, false);
    EXPECT_EQ(group.GetFocused(), nullptr);
    FocusManager::EndFrame();
    EXPECT_EQ(group.GetFocused(), &b);
    // A control that can be disabled and is not enabled is never made selectable.
    ControlGroup other;
    FocusControl off;
    off.SetCanDisable(true);
    off.SetEnabled(false);
    other.Add(&off, true);
    EXPECT_FALSE(off.IsSelectable());
    EXPECT_EQ(other.GetFocused(), nullptr);
    // Pressing a control that can be disabled gives it the other press.
    FocusManager::SetCurrentGroup(&other);
    other.Purge();
    FocusManager::PressFocused();
    EXPECT_TRUE(off.IsAltPressed());
    EXPECT_FALSE(off.IsPressed());
    FocusManager::SetCurrentGroup(&group);
    EXPECT_FALSE(off.IsAltPressed()) << "a group that stops being current loses its presses";
    other.Clear();
}

TEST_F(FocusTest, AHeldDirectionMovesAtOnceThenAboutTheTenthStepThenEveryFifth) {
    FakeController pad;
    FocusManager::SetCurrentGroup(&group);
    Column(8);
    group.SetWrapAround(true);
    group.SetFocus(At(0));
    pad.Press(MenuInput::BUTTON_DOWN);
    std::vector<int> moves;
    for (int step = 1; step <= 30; ++step) {
        FocusManager::BeginFrame(800, 600);
        for (auto& c : controls) FocusManager::Add(c.get(), true);
        EXPECT_TRUE(MenuInput::NavigateFocus(true, &pad)) << "a held direction counts as input";
        if (FocusManager::FocusChanged()) moves.push_back(step);
        FocusManager::EndFrame();
        pad.NextStep();
    }
    ASSERT_GE(moves.size(), 5u);
    EXPECT_EQ(moves[0], 1);
    EXPECT_GE(moves[1], 10);
    EXPECT_LE(moves[1], 11);
    for (size_t i = 2; i < moves.size(); ++i) EXPECT_EQ(moves[i] - moves[i - 1], 5) << i;
    // Without hold, only the press moves.
    MenuInput::ResetNavigation();
    int moved = 0;
    pad.Press(MenuInput::BUTTON_DOWN);
    for (int step = 0; step < 30; ++step) {
        FocusManager::BeginFrame(800, 600);
        MenuInput::NavigateFocus(false, &pad);
        moved += FocusManager::FocusChanged() ? 1 : 0;
        FocusManager::EndFrame();
        pad.NextStep();
    }
    EXPECT_EQ(moved, 1);
}

TEST_F(FocusTest, ADirectionHeldFromBeforeTheGroupWasCurrentWaitsForAFreshPress) {
    FakeController pad;
    Column(3);
    group.SetFocus(At(0));
    // Up goes down on the road (no group) and stays held while a menu comes up.
    FocusManager::SetCurrentGroup(nullptr);
    pad.Press(MenuInput::BUTTON_UP);
    MenuInput::NavigateFocus(true, &pad);
    pad.NextStep();
    FocusManager::SetCurrentGroup(&group);
    int moved = 0;
    for (int step = 0; step < 40; ++step) {
        Step();
        MenuInput::NavigateFocus(true, &pad);
        moved += FocusManager::FocusChanged() ? 1 : 0;
    }
    EXPECT_EQ(moved, 0) << "the held key is not the player's answer to the new menu";
    EXPECT_EQ(group.GetFocused(), At(0));
    // Let go and pressed again: it moves at once and repeats while held.
    pad.Release(MenuInput::BUTTON_UP);
    MenuInput::NavigateFocus(true, &pad);
    pad.Press(MenuInput::BUTTON_DOWN);
    std::vector<int> moves;
    for (int step = 1; step <= 20; ++step) {
        FocusManager::BeginFrame(800, 600);
        for (auto& c : controls) FocusManager::Add(c.get(), true);
        MenuInput::NavigateFocus(true, &pad);
        if (FocusManager::FocusChanged()) moves.push_back(step);
        FocusManager::EndFrame();
        pad.NextStep();
    }
    ASSERT_GE(moves.size(), 2u);
    EXPECT_EQ(moves[0], 1);
    // A key held while another group takes over does not move that one either.
    ControlGroup other;
    FocusControl a, b;
    a.SetRect(100, 100, 200, 30);
    b.SetRect(100, 150, 200, 30);
    other.Add(&b, true);
    other.Add(&a, true);
    other.SetFocus(&a);
    FocusManager::SetCurrentGroup(&other);
    moved = 0;
    for (int step = 0; step < 30; ++step) {
        FocusManager::BeginFrame(800, 600);
        FocusManager::Add(&a, true);
        FocusManager::Add(&b, true);
        MenuInput::NavigateFocus(true, &pad);
        moved += FocusManager::FocusChanged() ? 1 : 0;
        FocusManager::EndFrame();
    }
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(other.GetFocused(), &a);
    FocusManager::SetCurrentGroup(&group);
    other.Clear();
}

TEST_F(FocusTest, SelectPressesTheFocusedControlForOneStepAndTwoDirectionsMoveDiagonally) {
    FakeController pad;
    FocusManager::SetCurrentGroup(&group);
    // One control with one below-left and one below-right of it.
    const Rect rects[3] = {{100, 100, 100, 40}, {250, 250, 100, 40}, {10, 250, 100, 40}};
    for (const Rect& r : rects) {
        controls.push_back(std::make_unique<FocusControl>());
        controls.back()->SetRect(r);
        group.Add(controls.back().get(), true);
    }
    group.SetFocus(At(0));
    pad.Press(MenuInput::BUTTON_SELECT);
    FocusManager::BeginFrame(800, 600);
    EXPECT_TRUE(MenuInput::NavigateFocus(true, &pad));
    EXPECT_TRUE(At(0)->IsPressed());
    EXPECT_EQ(group.GetFocused(), At(0)) << "select moves nothing";
    Step();
    EXPECT_FALSE(At(0)->IsPressed()) << "the press lasts one step";
    pad.NextStep();
    pad.held.clear();
    pad.Press(MenuInput::BUTTON_RIGHT);
    pad.Press(MenuInput::BUTTON_DOWN);
    EXPECT_TRUE(MenuInput::NavigateFocus(true, &pad));
    EXPECT_EQ(group.GetFocused(), At(1)) << "right and down together: the diagonal";
    pad.NextStep();
    pad.held.clear();
    group.SetFocus(At(0));
    pad.Press(MenuInput::BUTTON_DOWN);
    MenuInput::NavigateFocus(true, &pad);
    EXPECT_EQ(group.GetFocused(), At(2)) << "down alone: the better aligned one";
    pad.NextStep();
    pad.held.clear();
    EXPECT_FALSE(MenuInput::NavigateFocus(true, &pad)) << "no input";
    pad.Press(MenuInput::BUTTON_BACK);
    EXPECT_TRUE(MenuInput::NavigateFocus(true, &pad));
}

TEST_F(FocusTest, WithoutAFirstControllerBothAreReadAndAHeldSelectStopsTheDirections) {
    FakeController second;
    Controller* saved[CONTROLLER_TABLE_SIZE] = {g_Controllers[0], g_Controllers[1]};
    g_Controllers[0] = nullptr;
    g_Controllers[1] = &second;
    FocusManager::SetCurrentGroup(&group);
    Column(3);
    group.SetFocus(At(0));
    second.Press(MenuInput::BUTTON_DOWN);
    MenuInput::NavigateFocus(true, nullptr);
    EXPECT_EQ(group.GetFocused(), At(1)) << "the second controller moved the focus";
    second.NextStep();
    second.held.clear();
    second.Press(MenuInput::BUTTON_DOWN);
    second.Press(MenuInput::BUTTON_SELECT);
    EXPECT_TRUE(MenuInput::NavigateFocus(true, nullptr));
    EXPECT_EQ(group.GetFocused(), At(1)) << "select is down: no direction";
    EXPECT_TRUE(At(1)->IsPressed());
    second.NextStep();
    EXPECT_FALSE(MenuInput::NavigateFocus(true, nullptr)) << "select still held, no back";
    g_Controllers[0] = saved[0];
    g_Controllers[1] = saved[1];
}

TEST_F(FocusTest, ReleasingTheCurrentGroupEmptiesItAndEveryCallWithoutAGroupDoesNothing) {
    Column(2);
    FocusManager::SetCurrentGroup(&group);
    FocusManager::ReleaseGroup(nullptr);
    EXPECT_EQ(FocusManager::GetCurrentGroup(), nullptr);
    EXPECT_EQ(group.Count(), 0);
    EXPECT_FALSE(At(0)->IsPresent());
    FocusManager::Add(At(0), true);
    FocusManager::PressFocused();
    FocusManager::MoveFocus(0, 1);
    FocusManager::BeginFrame(800, 600);
    FocusManager::EndFrame();
    EXPECT_EQ(group.Count(), 0);
    // Another group's release leaves the current one alone; a destroyed current group
    // stops being current.
    {
        ControlGroup temporary;
        FocusManager::SetCurrentGroup(&temporary);
        FocusManager::ReleaseGroup(&group);
        EXPECT_EQ(FocusManager::GetCurrentGroup(), &temporary);
    }
    EXPECT_EQ(FocusManager::GetCurrentGroup(), nullptr);
}

}  // namespace

} // namespace focus_test
