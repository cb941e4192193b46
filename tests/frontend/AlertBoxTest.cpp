// The alert box: select is ignored during the minimum time and then closes the box
// with the selected choice (up and down choose between two), which reaches the parent
// as "AlertBoxState" once the box has faded out; its drawing over the dimmed screen.

#include "DialogFixture.h"
#include "WidgetFakes.h"
#include "frontend/AlertBoxState.h"

namespace alert_box_test {

namespace {

using dialogtest::DialogTest;

struct AlertBox : DialogTest {
    AlertBoxState* Open(float minimumTime, int choices) {
        auto* box = new AlertBoxState(minimumTime);
        box->GetWindow().SetChoices(choices > 0 ? &yes : nullptr, choices > 1 ? &no : nullptr);
        asker->SpawnState(box, false, false);
        Step();
        EXPECT_EQ(box->GetPhase(), States::BaseState::PhaseRunning);
        return box;
    }
    // Steps until the box has gone (false after 200 steps).
    bool Gone() {
        for (int i = 0; i < 200 && asker->GetChild() != nullptr; ++i) Step();
        Step();
        return asker->GetChild() == nullptr;
    }
    lstring yes{u"Yes", false};
    lstring no{u"No", false};
    lstring message{u"Not enough space", false};
    // Outlives the box, which the fixture's tear-down ends.
    widgettest::FakePrinter printer;
};

TEST_F(AlertBox, SelectIsIgnoredDuringTheMinimumTime) {
    AlertBoxState* box = Open(1.0f, 1);
    EXPECT_TRUE(box->TimerRunning());
    // Presses at a quarter, a half and just under the second: all ignored.
    for (int at : {15, 30, 57}) {
        for (int i = 0; i < 100 && box->GetRemainingTime() > 1.0f - float(at) / 60.0f; ++i) Step();
        Press(MenuInput::BUTTON_SELECT);
        EXPECT_EQ(asker->GetChild(), box) << "select at step " << at;
        EXPECT_EQ(box->GetPhase(), States::BaseState::PhaseRunning);
    }
    Steps(4);
    EXPECT_FALSE(box->TimerRunning());
    Press(MenuInput::BUTTON_SELECT);
    EXPECT_TRUE(Gone());
    EXPECT_EQ(asker->received, std::vector<std::string>{"AlertBoxState"});
    EXPECT_EQ(asker->values, std::vector<int32_t>{0});
}

TEST_F(AlertBox, UpAndDownChooseBetweenTwoAndTheResultIsTheSelectedOne) {
    struct Case {
        std::vector<int> moves;
        int32_t result;
    };
    const Case cases[] = {
        {{}, 0},
        {{MenuInput::BUTTON_UP}, 1},
        {{MenuInput::BUTTON_UP, MenuInput::BUTTON_DOWN}, 0},
    };
    for (const Case& c : cases) {
        asker->received.clear();
        asker->values.clear();
        AlertBoxState* box = Open(0.0f, 2);
        EXPECT_FALSE(box->TimerRunning());
        for (int button : c.moves) Press(button);
        EXPECT_EQ(box->GetWindow().GetSelected(), c.result);
        Press(MenuInput::BUTTON_SELECT);
        // It fades out before it ends: the answer comes with its end.
        EXPECT_EQ(box->GetPhase(), States::BaseState::PhaseLeaving);
        EXPECT_TRUE(asker->received.empty());
        EXPECT_TRUE(Gone());
        EXPECT_EQ(asker->values, std::vector<int32_t>{c.result});
    }
}

TEST_F(AlertBox, DrawsOverTheDimmedScreenWithTheSelectedChoiceHighlighted) {
    AlertBoxState* box = Open(0.0f, 2);
    AlertBoxWindow& window = box->GetWindow();
    window.SetFont(&printer);
    window.SetTextColour(255, 255, 100, 255);
    window.Dialog::SetText(&message);
    window.Fit();
    Press(MenuInput::BUTTON_UP);
    for (int i = 0; i < 200 && window.GetOpacity() < 1.0f; ++i) Step(); // faded in
    TakeRects();
    window.Draw();
    const std::vector<QueuedRect> rects = TakeRects();
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0], (QueuedRect{0, 0, 640, 480, rects[0].depth, 0xFF5A5A5Au})) << "the whole screen dimmed";
    const Rect second = window.GetChoiceRect(1);
    bool highlighted = false;
    for (const QueuedRect& r : rects) {
        if (r.colour == 0xFF1414B4u) {
            highlighted = true;
            EXPECT_EQ(r.x, second.x);
            EXPECT_EQ(r.w, second.w);
        }
    }
    EXPECT_TRUE(highlighted);
    // The text with each channel held at 192, then the two labels side by side.
    ASSERT_EQ(printer.calls.size(), 3u);
    EXPECT_EQ(printer.calls[0].text, "Not enough space");
    const uint32_t colour = printer.calls[0].colour;
    EXPECT_EQ(colour >> 24, 0xFFu);
    EXPECT_NEAR(double((colour >> 16) & 0xFF), 192.0, 1.0);
    EXPECT_NEAR(double((colour >> 8) & 0xFF), 192.0, 1.0);
    EXPECT_NEAR(double(colour & 0xFF), 100.0, 1.0) << "a channel under the limit stays";
    EXPECT_EQ(printer.calls[1].text, "Yes");
    EXPECT_EQ(printer.calls[2].text, "No");
    EXPECT_LT(printer.calls[1].rect.x, printer.calls[2].rect.x);
    EXPECT_EQ(printer.calls[1].rect.y, printer.calls[2].rect.y);
    EXPECT_GE(printer.calls[1].rect.y, printer.calls[0].rect.y + 20) << "below the text";

    // Nearly transparent: nothing at all.
    window.SetOpacity(4.0f / 255.0f, true);
    printer.calls.clear();
    window.Draw();
    EXPECT_TRUE(TakeRects().empty());
    EXPECT_TRUE(printer.calls.empty());
}

} // namespace

} // namespace alert_box_test
