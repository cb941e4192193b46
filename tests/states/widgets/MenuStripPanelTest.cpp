// The character-select panel and its stats box: the 32-update reveal and the hide, the
// rows' layout and alpha, the panel's content states through a whole opening and
// closing of the strip, the early closes, and a panel without its archive.

#include "WidgetFakes.h"
#include "core/LString.h"
#include "states/widgets/MenuStripPanel.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace menu_strip_panel_test {

namespace {

using widgettest::FakePrinter;

struct StatsBoxTest : widgettest::StepTest {
    void SetUp() override {
        StepTest::SetUp();
        lstring::InitSlots(64);
    }
};

TEST_F(StatsBoxTest, EachRowRevealsIn8UpdatesAllFourIn32AndTheyHideTogether) {
    StatsBox box;
    box.StartReveal();
    std::vector<int> firstRow;
    int updates = 0;
    while (box.GetRevealState() != StatsBox::IDLE && updates < 100) {
        box.Update();
        ++updates;
        if (updates <= 9) firstRow.push_back(box.GetRowAlpha(0));
    }
    EXPECT_EQ(updates, 32);
    EXPECT_EQ(firstRow, (std::vector<int>{32, 64, 96, 128, 160, 192, 224, 255, 255}));
    for (int r = 0; r < 4; ++r) EXPECT_EQ(box.GetRowAlpha(r), 255);

    box.StartReveal();
    for (int i = 0; i < 8; ++i) box.Update();
    EXPECT_EQ(box.GetRowAlpha(0), 255);
    EXPECT_EQ(box.GetRowAlpha(1), 0) << "row 2 waits for row 1";
    box.Update();
    EXPECT_EQ(box.GetRowAlpha(1), 32);

    box.ShowAll();
    box.StartHide();
    updates = 0;
    while (box.GetRevealState() != StatsBox::IDLE && updates < 100) {
        box.Update();
        ++updates;
    }
    EXPECT_EQ(updates, 8) << "255 falls below 1 in 8 steps of 32";
    box.HideAll();
    EXPECT_EQ(box.GetRowAlpha(3), 0);
}

TEST(StatsBoxLabels, NoRowIsLabelledWithAPromptsWord) {
    // Texts 131 to 140 name the fixed menu inputs in the button prompts ("Look around"
    // among them); the fact labels are texts of their own, four different ones.
    std::set<uint32_t> seen;
    for (uint32_t id : StatsBox::kLabelTexts) {
        EXPECT_FALSE(id >= 131 && id <= 140) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(StatsBoxTest, RowsOneAndTwoPutTheValueBesideTheLabelRowsThreeAndFourUnderIt) {
    FakePrinter labels, values;
    // Labels (the label texts are not loaded here) 60 x 20; the first value is 30 high.
    labels.size = [](const std::string&) { return TextSize{60, 20}; };
    values.size = [](const std::string& t) { return TextSize{40, t == "tall" ? 30 : 20}; };
    StatsBox box;
    box.SetBorderWidth(0);
    box.SetRect(100, 50, 700, 240, 200, true);
    box.SetFonts(&labels, &values);
    lstring v1("tall", false), v2("two", false), v4("four", false);
    box.SetValues(&v1, &v2, nullptr, &v4);
    box.StartReveal();
    for (int i = 0; i < 10; ++i) box.Update(); // row 1 full, row 2 at 64
    box.Draw();

    ASSERT_EQ(labels.calls.size(), 4u);
    ASSERT_EQ(values.calls.size(), 3u) << "row 3 has no value";
    const int x = 100 + 9, y0 = 50 + 3;
    EXPECT_EQ(labels.calls[0].rect.x, x);
    EXPECT_EQ(labels.calls[0].rect.y, y0);
    EXPECT_EQ(labels.calls[0].rect.w, 240 - 18);
    EXPECT_EQ(labels.calls[0].depth, 700u);
    EXPECT_EQ(values.calls[0].rect.x, x + 60 + 2);
    EXPECT_EQ(values.calls[0].rect.y, y0);
    // The taller value moves the next row down by its height minus 6.
    const int y1 = y0 + 30 - 6;
    EXPECT_EQ(labels.calls[1].rect.y, y1);
    EXPECT_EQ(values.calls[1].rect.y, y1);
    const int y2 = y1 + 20 - 6;
    EXPECT_EQ(labels.calls[2].rect.y, y2);
    const int y3 = y2 + 20 - 6; // row 3: its label only
    EXPECT_EQ(labels.calls[3].rect.y, y3);
    EXPECT_EQ(values.calls[2].rect.x, x) << "under its label";
    EXPECT_EQ(values.calls[2].rect.y, y3 + 20 - 6);

    // Each row in its own alpha, the labels' and values' colours kept.
    EXPECT_EQ(labels.calls[0].colour, 0xFFE7E1BBu);
    EXPECT_EQ(values.calls[0].colour, 0xFFF8E778u);
    EXPECT_EQ(labels.calls[1].colour, 0x40E7E1BBu);
    EXPECT_EQ(values.calls[1].colour, 0x40F8E778u);
    EXPECT_EQ(labels.calls[3].colour, 0x00E7E1BBu);
    EXPECT_EQ(box.ValueStyle().lineSpacing, -6);
    EXPECT_EQ(box.ValueStyle().spacing, 1);
    // The styles are handed back at the end.
    EXPECT_EQ(labels.styleUses.back(), nullptr);
    EXPECT_EQ(values.styleUses.back(), nullptr);
}

TEST_F(StatsBoxTest, WithoutFontsNothingIsDrawn) {
    FakePrinter labels;
    StatsBox box;
    box.SetFonts(&labels, nullptr);
    box.ShowAll();
    box.Draw();
    EXPECT_TRUE(labels.calls.empty());
}

struct PanelTest : StatsBoxTest {
    void SetUp() override {
        StatsBoxTest::SetUp();
        dt = 1.0f / 60.0f;
        panel.SetAlignment(1, 1);
        panel.SetPosition(200, 240, true);
        panel.Open("NoSuchState", 0);
        panel.SetTitleFont(&title);
    }
    void Frame() {
        panel.Update();
        panel.Arrange();
    }
    // Runs frames until the content state is `target` (false after 1000).
    bool RunToContent(int target) {
        for (int i = 0; i < 1000 && panel.GetContentState() != target; ++i) Frame();
        return panel.GetContentState() == target;
    }
    FakePrinter title;
    MenuStripPanel panel;
};

TEST_F(PanelTest, OpensThroughPlatesHeadingAndStatsAndClosesThroughArrowsHeadingAndPlates) {
    EXPECT_EQ(panel.GetWidth(), 25.0f);
    EXPECT_EQ(panel.GetHeight(), 320.0f);
    EXPECT_EQ(panel.GetFullWidth(), 300);
    EXPECT_EQ(panel.GetStripFlags() & (MenuStrip::FLAG_POINTER | MenuStrip::FLAG_CASCADE), 0u);
    EXPECT_FALSE(panel.GetAutoLayout());
    EXPECT_EQ(panel.TitlePlate().GetWidth(), 255.0f);
    EXPECT_EQ(panel.BodyPlate().GetWidth(), 250.0f);
    EXPECT_EQ(panel.BodyPlate().GetHeight(), 0.0f);
    EXPECT_EQ(panel.GetHeadingAlpha(), 0);
    MenuStripPanel fresh;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fresh.GetOption(i), 0) << "a silent panel until opened";

    panel.Show();
    std::vector<int> states, headingIn;
    int revealStart = -1, revealEnd = -1;
    for (int i = 0; i < 1000 && panel.GetStep() != MenuStrip::STEP_OPEN; ++i) {
        Frame();
        const int s = panel.GetContentState();
        if (states.empty() || states.back() != s) states.push_back(s);
        if (s == MenuStripPanel::HEADING_IN) headingIn.push_back(panel.GetHeadingAlpha());
        // The reveal starts with the frame that enters state 3 and updates once in it.
        if (s == MenuStripPanel::REVEALING && revealStart < 0) revealStart = i;
        if (revealStart >= 0 && revealEnd < 0 && panel.Stats().GetRevealState() == StatsBox::IDLE) revealEnd = i;
    }
    ASSERT_EQ(panel.GetStep(), MenuStrip::STEP_OPEN);
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(headingIn, (std::vector<int>{52, 104, 156, 208, 255}));
    EXPECT_EQ(revealEnd - revealStart + 1, 32);
    EXPECT_EQ(panel.TitlePlate().GetHeight(), 35.0f);
    EXPECT_EQ(panel.BodyPlate().GetHeight(), 200.0f);
    EXPECT_TRUE(panel.Arrow(0).IsShown() && panel.Arrow(1).IsShown());

    panel.Hide();
    EXPECT_EQ(panel.GetContentState(), MenuStripPanel::HIDING);
    states.clear();
    std::vector<int> headingOut;
    for (int i = 0; i < 1000 && panel.GetStep() != MenuStrip::STEP_CLOSED; ++i) {
        Frame();
        const int s = panel.GetContentState();
        if (states.empty() || states.back() != s) states.push_back(s);
        if (s == MenuStripPanel::HEADING_OUT) headingOut.push_back(panel.GetHeadingAlpha());
    }
    EXPECT_EQ(panel.GetStep(), MenuStrip::STEP_CLOSED);
    EXPECT_EQ(states, (std::vector<int>{5, 7, 6, 8}));
    EXPECT_EQ(headingOut.back(), 0);
    EXPECT_EQ(panel.Stats().GetRevealState(), StatsBox::IDLE);
    EXPECT_LE(panel.Stats().GetRowAlpha(0), 0);
    EXPECT_EQ(panel.BodyPlate().GetHeight(), 0.0f);
}

TEST_F(PanelTest, ClosingEarlySkipsWhatHasNotBegun) {
    // Before the opening began: closed at once.
    panel.StartClose();
    EXPECT_EQ(panel.GetContentState(), MenuStripPanel::CLOSED);
    EXPECT_TRUE(panel.IsClosingDone());

    // While the plates grow: straight to shrinking them, no heading, no stats.
    MenuStripPanel growing;
    growing.Open("NoSuchState", 0);
    growing.StartOpen();
    for (int i = 0; i < 3; ++i) growing.Arrange();
    EXPECT_GT(growing.BodyPlate().GetHeight(), 0.0f);
    growing.StartClose();
    EXPECT_EQ(growing.GetContentState(), MenuStripPanel::PLATES_SHRINKING);
    EXPECT_EQ(growing.BodyPlate().GetTargetHeight(), 0.0f);
    for (int i = 0; i < 200 && !growing.IsClosingDone(); ++i) {
        growing.Arrange();
        growing.UpdateClosing();
        EXPECT_EQ(growing.GetHeadingAlpha(), 0);
    }
    EXPECT_TRUE(growing.IsClosingDone());
    EXPECT_EQ(growing.Stats().GetRevealState(), StatsBox::IDLE);

    // While the heading fades in: it fades out again.
    MenuStripPanel fading;
    fading.Open("NoSuchState", 0);
    fading.StartOpen();
    for (int i = 0; i < 200 && fading.GetContentState() != MenuStripPanel::HEADING_IN; ++i) {
        fading.Arrange();
        fading.UpdateOpening();
    }
    fading.Arrange();
    ASSERT_EQ(fading.GetContentState(), MenuStripPanel::HEADING_IN);
    fading.StartClose();
    EXPECT_EQ(fading.GetContentState(), MenuStripPanel::HEADING_OUT);
}

TEST_F(PanelTest, WithoutAnArchiveTheLookStaysUnsetAndTheBodyDrawsNothing) {
    MenuStripPanel bare;
    bare.Open("NoSuchState", 0);
    bare.SetupLook(nullptr);
    EXPECT_EQ(bare.TitlePlate().GetEdgeMaterial(), nullptr);
    EXPECT_EQ(bare.BodyPlate().GetMiddleMaterial(), nullptr);
    EXPECT_EQ(bare.Stats().GetLabelFont(), nullptr);
    EXPECT_EQ(bare.GetTitleFont(), nullptr);
    // Laid out from the client rectangle when drawn.
    bare.SetTitleFont(&title);
    bare.Draw();
    const Rect r = bare.GetClientRect();
    EXPECT_EQ(bare.TitlePlate().GetX(), float(r.x + 155));
    EXPECT_EQ(bare.BodyPlate().GetY(), float(r.y + 50));
    EXPECT_EQ(bare.Stats().GetWidth(), 240.0f);
    EXPECT_EQ(bare.Stats().GetDepth(), bare.GetDepth() + 4);
    EXPECT_EQ(bare.Arrow(1).Button().GetX(), float(r.x + r.w - 70));
    ASSERT_EQ(title.calls.size(), 1u);
    EXPECT_EQ(title.calls[0].depth, bare.GetDepth() + 4);
    EXPECT_EQ(title.calls[0].flags, TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE);
}

} // namespace

} // namespace menu_strip_panel_test
