// Menu buttons: the clip step's texture maths, the look of each state (the focused
// label's pulse), the measure without materials, the flat box drawn without materials,
// the appear/disappear cascade as its messages reach the owner state, and the slider's
// held input and a refused change, and the list's press handed to its selected button.

#include "GuiFixture.h"
#include "GuiStates.h"
#include "states/gui/MenuDialog.h"
#include "MenuTestSupport.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuList.h"
#include "states/menu/MenuSlider.h"

#include <vector>

namespace menu_button_test {

namespace {

using MenuButtonTest = GuiFixture;

// Tests menu controls at two levels. The first tests call a lone MenuButton directly and check its
// clipping, look, size and queued rectangles. The later ones run in a ButtonCascade, where a root
// state ticks a probe state that holds a dialog, controls sit in the dialog's item list, and the
// messages they post arrive in state->received. One Step there is one frame, so results are
// checked after enough frames have passed. Input comes from a fake pad wired into a control's key
// repeat, or from FocusManager pressing whatever has the focus.
TEST_F(MenuButtonTest, ClipQuadClipsOneSidePerAxisAndAdjustsTheTextureRange) {
    MenuButton button(nullptr, true);
    // Edges are worked out differently for the two rectangles: the quad's far edge is x + width -
    // 1, so {10, 10, 11, 11} spans 10 to 20, while the clip's is x + width, so a clip 18 wide ends
    // at 18.
    struct Case {
        Rect rect, clip;
        MenuButton::ClipResult result;
        float q[8]; // left, right, top, bottom, uLeft, uRight, vTop, vBottom
    };
    const Case cases[] = {
        // Inside: unclipped, full texture.
        {{10, 10, 11, 11}, {0, 0, 100, 100}, MenuButton::CLIP_UNCLIPPED, {10, 20, 10, 20, 0, 1, 0, 1}},
        // Left edge 10..20 against clip left 15: u from 1 - (15 - 20) / (10 - 20) = 0.5.
        {{10, 10, 11, 11}, {15, 0, 100, 100}, MenuButton::CLIP_CLIPPED, {15, 20, 10, 20, 0.5f, 1, 0, 1}},
        // Right edge 20 past clip right 0 + 18: u to (18 - 10) / 10 = 0.8.
        {{10, 10, 11, 11}, {0, 0, 18, 100}, MenuButton::CLIP_CLIPPED, {10, 18, 10, 20, 0, 0.8f, 0, 1}},
        // Top and bottom: top 0..40 against clip 10..30 clips only the top (one side).
        {{0, 0, 11, 41}, {0, 10, 100, 20}, MenuButton::CLIP_CLIPPED, {0, 10, 10, 40, 0, 1, 0.25f, 1}},
        // Bottom only: 0..40 against 0..30, v to 30 / 40.
        {{0, 0, 11, 41}, {0, 0, 100, 30}, MenuButton::CLIP_CLIPPED, {0, 10, 0, 30, 0, 1, 0, 0.75f}},
    };
    for (const Case& c : cases) {
        button.SetClip(c.clip);
        ASSERT_EQ(button.ClipQuad(c.rect), c.result);
        const ClippedQuad& q = button.GetClippedQuad();
        const float got[8] = {q.left, q.right, q.top, q.bottom, q.uLeft, q.uRight, q.vTop, q.vBottom};
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], c.q[i]) << "value " << i << " of rect x " << c.rect.x;
    }
    // Wholly outside on each side: nothing visible.
    const Rect outside[] = {{0, 0, 5, 5}, {200, 50, 5, 5}, {50, 0, 5, 5}, {50, 200, 5, 5}};
    // This clip spans 10 to 110 on both axes. The four rectangles lie to the left (ending at 4),
    // to the right (from 200), above and below it.
    button.SetClip({10, 10, 100, 100});
    for (const Rect& r : outside) EXPECT_EQ(button.ClipQuad(r), MenuButton::CLIP_NONE_VISIBLE) << r.x << "," << r.y;
}

TEST_F(MenuButtonTest, LooksFollowTheStateAndTheFocusedLabelPulses) {
    MenuButton button(u"Play", true);
    MenuButton::Appearance a{};
    button.SelectLook(&a);
    EXPECT_EQ(a.background, 0xB3FFFFFFu) << "shown: the normal background";
    EXPECT_EQ(a.style->colour, 0xFFC0C0C0u);
    button.SetShown(false);
    button.SelectLook(&a);
    // A button that is not shown is dimmed, not dropped: the background alpha falls from B3 to 33
    // and the label's from FF to 80.
    EXPECT_EQ(a.background, 0x33FFFFFFu);
    EXPECT_EQ(a.style->colour, 0x80C0C0C0u);
    button.SetShown(true);
    button.SetHighlighted(true);
    button.SelectLook(&a);
    EXPECT_EQ(a.background, 0xFFFFFFFFu);
    EXPECT_EQ(a.style->colour, 0x7FEED73Bu) << "phase 0: alpha 127";
    // 15 steps of 1/60 s: phase 16 x 15 = 240 ms, alpha 240 x 128 / 250 + 127 = 249.
    for (int i = 0; i < 15; ++i) button.Update();
    EXPECT_EQ(button.GetPulsePhase(), 240);
    // The sum is really 249.88; the fraction is dropped.
    button.SelectLook(&a);
    EXPECT_EQ(a.style->colour >> 24, 249u);
    button.Update(); // 256 wraps to -244
    // The phase has a period of 500 ms: past 250 it loses 500, so 256 becomes -244.
    EXPECT_EQ(button.GetPulsePhase(), -244);
    // Half faded: alphas scale with the label fade.
    button.SetLabelFade(0.5f);
    button.SetHighlighted(false);
    button.Update();
    button.SelectLook(&a);
    // Half of 255 is 127.5, cut to 7F, and without the highlight the label is back to its grey.
    EXPECT_EQ(a.style->colour, 0x7FC0C0C0u);
    // Following the opacity: the background alpha is the opacity's.
    button.SetFadeWithOpacity(true);
    button.SetOpacity(0.2f, true);
    button.SelectLook(&a);
    // 0.2 x 255 = 51, in place of the fixed B3 used before.
    EXPECT_EQ(a.background >> 24, 51u);
}

TEST_F(MenuButtonTest, WithoutMaterialsItMeasuresAtLeast64By32AndDrawsAFlatBox) {
    MenuButton button(nullptr, true);
    button.SetMaterials(nullptr, nullptr);
    int32_t w = 0, h = 0;
    button.GetPreferredSize(&w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    button.SetRect(40, 60, 500, 120, 30, true);
    // Empties the queue, so the next take holds only what this Draw adds.
    TakeRects();
    button.Draw();
    const std::vector<QueuedRect> rects = TakeRects();
    ASSERT_EQ(rects.size(), 1u);
    // One pixel comes off each side: 40, 60, 120 by 30 becomes 41, 61, 118 by 28, at depth 500.
    EXPECT_EQ(rects[0], (QueuedRect{41, 61, 118, 28, 500, 0xB3FFFFFFu})) << "the client rectangle, inside the border";
    // Clipped away: nothing.
    button.SetClip({300, 300, 10, 10});
    button.Draw();
    EXPECT_TRUE(TakeRects().empty());
}

// A dialog that can refuse the slider's value messages.
struct RefusingDialog : MenuDialog {
    // Returning false refuses a message. Only value changes are refused, and only while the flag
    // is set, so presses and other messages still get through.
    bool FilterMessage(States::GSMessage* message) override { return !(refuse && message->code == MENU_VALUE_CHANGED); }
    bool refuse = false;
};

struct ButtonCascade : GuiFixture {
    void SetUp() override {
        GuiFixture::SetUp();
        root.Start();
        state = new ProbeDialogState("MenuProbe");
        root.SpawnState(state, false, false);
        // The spawned state is running only after a tick, and the dialog is attached once that is
        // confirmed.
        root.Tick();
        ASSERT_EQ(state->GetPhase(), States::BaseState::PhaseRunning);
        dialog.GetItemList().Resize(4);
        state->AttachDialog(&dialog, 0);
        FocusManager::SetCurrentGroup(&group);
    }
    void TearDown() override {
        // The root shuts down while the dialog and control group, members of this fixture, still
        // exist.
        root.Shutdown();
        GuiFixture::TearDown();
    }
    // One frame: the states tick between BeginFrame and EndFrame. Tests that send input run three
    // of these first, so that the new control has the focus.
    void Step() {
        FocusManager::BeginFrame(800, 600);
        root.Tick();
        FocusManager::EndFrame();
    }
    // Keeps the messages with codes from 259 up, in order of arrival, so lower codes do not
    // disturb the comparisons.
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> out;
        for (const States::GSMessage& m : state->received)
            if (m.code >= 259) out.push_back(m.code);
        return out;
    }
    TestRoot root;
    ProbeDialogState* state = nullptr;
    RefusingDialog dialog;
    ControlGroup group;
};

TEST_F(ButtonCascade, AppearGrowsThenFadesTheLabelInAndDisappearReversesIt) {
    MenuButton& button = *new MenuButton(u"Go", true);
    button.SetRect(100, 100, 1000, 200, 0, true);
    button.SetLabelFade(0.0f);
    dialog.GetItemList().AddItem(&button, false);
    // False sets the target height alone: the button stays at 0 here and grows to 40 during the
    // steps below.
    button.SetHeight(40, false);
    // False means the work is not finished yet; the end is announced later by a message.
    EXPECT_FALSE(button.Appear());
    // 500 px/s at 1/60 s: 40 pixels take 5 steps.
    int steps = 0;
    // The label starts fading in only when the height is reached, so this counts the frames of
    // growth. The limit of 20 keeps a stuck button from hanging the test.
    while (!button.IsFadingIn() && steps < 20) {
        Step();
        ++steps;
    }
    // 500 / 60 is about 8.3 pixels a frame, so 40 pixels need 4.8, rounded up to 5; one frame
    // either way is allowed.
    EXPECT_GE(steps, 4);
    EXPECT_LE(steps, 6);
    EXPECT_FLOAT_EQ(button.GetHeight(), 40.0f);
    // Five frames of 0.2 bring the label in, then the flags clear.
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_FLOAT_EQ(button.GetLabelFade(), 1.0f);
    EXPECT_FALSE(button.IsFadingIn());
    // One more frame for the posted message to reach the state.
    Step();
    EXPECT_EQ(Codes(), std::vector<int32_t>{MENU_ITEM_APPEARED});
    EXPECT_EQ(state->received.back().itemId, button.GetId());

    EXPECT_FALSE(button.Disappear());
    // The order is reversed: five frames of 0.2 take the label out first, and only then is the
    // target height 0.
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_FLOAT_EQ(button.GetLabelFade(), 0.0f);
    EXPECT_TRUE(button.IsDisappearing());
    EXPECT_FLOAT_EQ(button.GetTargetHeight(), 0.0f);
    // The shrink needs about five frames; ten leave room for its message to arrive as well.
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_FLOAT_EQ(button.GetHeight(), 0.0f);
    EXPECT_FALSE(button.IsDisappearing());
    EXPECT_EQ(Codes(), (std::vector<int32_t>{MENU_ITEM_APPEARED, MENU_ITEM_DISAPPEARED}));
}

using SliderInput = ButtonCascade;

const char16_t* const kValues[] = {u"a", u"b", u"c", u"d", u"e"};

TEST_F(SliderInput, HeldRightMovesAtOnceWaitsThenFollowsTheSlideAndStopsAtTheEnd) {
    menutest::FakeController pad;
    Controller* slot = &pad;
    MenuSlider& slider = *new MenuSlider(nullptr, kValues, 5, 0, true);
    // The key repeat takes the address of a controller pointer, which is why the pad goes through
    // a local slot.
    slider.GetKeyRepeat().SetController(&slot);
    slider.SetRect(100, 100, 1000, 200, 40, true);
    dialog.GetItemList().AddItem(&slider, false);
    for (int i = 0; i < 3; ++i) Step();
    ASSERT_TRUE(slider.IsFocused());
    EXPECT_FLOAT_EQ(slider.LeftArrowBrightness().target, 0.5f) << "at index 0 the left arrow dims";

    pad.Press(27);
    std::vector<int> moves; // steps at which the index went up
    int32_t last = slider.GetValue();
    for (int s = 0; s < 200; ++s) {
        Step();
        // The pad moves on after the frame that read it. Button 27 is never released, so the moves
        // after the first come from holding it.
        pad.NextStep();
        if (slider.GetValue() != last) {
            moves.push_back(s);
            last = slider.GetValue();
        }
    }
    // 200 frames are over 3 s, far more than four moves need, so a fifth would have shown up.
    ASSERT_EQ(moves.size(), 4u) << "never past the last value";
    EXPECT_EQ(moves[0], 0) << "the first press moves at once";
    // 0.4 s at 60 frames a second is 24 frames.
    EXPECT_GE(moves[1] - moves[0], 24) << "then 0.4 s of waiting";
    for (size_t i = 2; i < moves.size(); ++i) {
        // Each further move waits for the slide (5 values a second: 12 steps) and no longer
        // than the slide and one repeat interval.
        EXPECT_GE(moves[i] - moves[i - 1], 10);
        EXPECT_LE(moves[i] - moves[i - 1], 16);
    }
    EXPECT_EQ(slider.GetValue(), 4);
    // At index 4, the last, the right arrow dims and shrinks while the left is bright again.
    // Targets are compared because the shown values may still be moving.
    EXPECT_FLOAT_EQ(slider.RightArrowBrightness().target, 0.5f);
    EXPECT_FLOAT_EQ(slider.RightArrowScale().target, 0.5f);
    EXPECT_FLOAT_EQ(slider.LeftArrowBrightness().target, 1.0f);
    // Each move posted 259 with the new index.
    std::vector<int32_t> indices;
    for (const States::GSMessage& m : state->received)
        if (m.code == MENU_VALUE_CHANGED) indices.push_back(m.value);
    // The starting index 0 is not reported, only the four changes.
    EXPECT_EQ(indices, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(SliderInput, ARefusedChangeKeepsTheOldValueAndLockedValuesOutsideTheListReadLocked) {
    menutest::FakeController pad;
    Controller* slot = &pad;
    MenuSlider& slider = *new MenuSlider(u"Volume", kValues, 5, 2, true);
    slider.GetKeyRepeat().SetController(&slot);
    slider.SetRect(100, 100, 1000, 200, 40, true);
    dialog.GetItemList().AddItem(&slider, false);
    for (int i = 0; i < 3; ++i) Step();
    dialog.refuse = true;
    pad.Press(26);
    Step();
    // The move to 1 was offered to the dialog, whose filter turned it down, so the slider stays at
    // 2.
    EXPECT_EQ(slider.GetValue(), 2);
    pad.NextStep();
    // Released for a whole frame, so that the next press counts as a new one and not as a held
    // button.
    pad.Release(26);
    Step();
    dialog.refuse = false;
    pad.Press(26);
    Step();
    EXPECT_EQ(slider.GetValue(), 1);

    slider.SetValueLocked(3, true);
    slider.SetValueLocked(9, false);
    EXPECT_TRUE(slider.IsValueLocked(3));
    // Only index 3 was locked, so 0 stays open. The five values have indices 0 to 4, and -1 and 5,
    // just outside them, read as locked.
    EXPECT_FALSE(slider.IsValueLocked(0));
    EXPECT_TRUE(slider.IsValueLocked(-1));
    EXPECT_TRUE(slider.IsValueLocked(5));
}

using ListInput = ButtonCascade;

TEST_F(ListInput, DownMovesTheSelectionAndAPressReachesTheOwnerAsTheSelectedButtons) {
    menutest::FakeController pad;
    Controller* slot = &pad;
    MenuList& list = *new MenuList(4, 3);
    list.GetView().GetKeyRepeat().SetController(&slot);
    MenuButton a(u"One", true), b(u"Two", true);
    EXPECT_EQ(list.AddItem(&a), a.GetId());
    EXPECT_EQ(list.AddItem(&b), b.GetId());
    // Adding a button to a list disables it as a control of its own; its focus comes from the
    // selected row.
    EXPECT_TRUE(a.IsDisabled());
    list.SetRect(100, 100, 1000, 220, 310, true);
    dialog.GetItemList().AddItem(&list, false);
    // Putting the list into the dialog gives its buttons the same owner, so their messages end in
    // the same state.
    EXPECT_EQ(a.GetOwner(), &dialog);
    for (int i = 0; i < 3; ++i) Step();
    ASSERT_TRUE(list.IsViewReady());
    EXPECT_EQ(list.GetSelection(), 0);
    EXPECT_TRUE(a.IsFocused()) << "the selected row forces its button's focus";
    EXPECT_FALSE(b.IsFocused());

    pad.Press(25);
    Step();
    pad.NextStep();
    pad.Release(25);
    for (int i = 0; i < 2; ++i) Step();
    EXPECT_EQ(list.GetSelection(), 1);
    EXPECT_TRUE(b.IsFocused());

    // Dropped so that the ids gathered below come from this press alone.
    state->received.clear();
    FocusManager::PressFocused();
    for (int i = 0; i < 4; ++i) Step();
    std::vector<uint32_t> pressedIds;
    for (const States::GSMessage& m : state->received)
        if (m.code == MENU_PRESSED) pressedIds.push_back(m.itemId);
    // The list reports its own press first, and then passes it to the selected button, which
    // reports with its own id.
    EXPECT_EQ(pressedIds, (std::vector<uint32_t>{list.GetId(), b.GetId()}));
    // The list goes before the stack buttons it points at.
    dialog.GetItemList().Clear(true);
}

TEST_F(ListInput, AnEmptyListPressedForwardsNothing) {
    MenuList& list = *new MenuList(4, 3);
    list.SetRect(100, 100, 1000, 220, 310, true);
    dialog.GetItemList().AddItem(&list, false);
    for (int i = 0; i < 3; ++i) Step();
    state->received.clear();
    FocusManager::PressFocused();
    for (int i = 0; i < 4; ++i) Step();
    std::vector<uint32_t> pressedIds;
    for (const States::GSMessage& m : state->received)
        if (m.code == MENU_PRESSED) pressedIds.push_back(m.itemId);
    // With no row there is no button to hand the press to, so only the list's own message arrives.
    EXPECT_EQ(pressedIds, std::vector<uint32_t>{list.GetId()});
}

} // namespace

} // namespace menu_button_test
