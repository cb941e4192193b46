// The hint panel: the table of hints, the frame and plate sized to the heading's width
// (held within 392..590) and the texts' heights, hint 12 whose body shows two button
// glyphs only with a controller, and the pictures around the frame.

#include "MenuTestSupport.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Sprite2D.h"
#include "TextTableBytes.h"
#include "WidgetFakes.h"
#include "core/FileList.h"
#include "core/Text.h"
#include "input/Controllers.h"
#include "states/widgets/FramedPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace framed_panel_test {

namespace {

using widgettest::FakePrinter;

// A picture of a given size that records where it is drawn.
struct FakeSprite : Sprite2D {
    FakeSprite(int32_t w, int32_t h) : Sprite2D(nullptr), w(w), h(h) {}
    int32_t GetWidth() const override { return w; }
    int32_t GetHeight() const override { return h; }
    // Draws are appended, so a second Draw of the same panel is checked at index 1 of the list.
    void DrawAt(int32_t x, int32_t y, uint32_t depth) override { at.push_back({x, y, int32_t(depth)}); }
    struct At {
        int32_t x, y, depth;
    };
    int32_t w, h;
    std::vector<At> at;
};

// A controller whose prompt glyphs are 'A' + button - 78.
struct GlyphPad : menutest::FakeController {
    // Button 78 gives 'A' and 79 gives 'B', so the recorded glyphs show which buttons the body's
    // markers were turned into.
    uint32_t GetTextCode(int button) override { return uint32_t('A' + button - 78); }
};

// Resets the text slots, file list and text sections before each test, because they are shared by
// the whole process, then loads one section written to a temporary directory. The panel is placed
// at 320, 240 with base depth 1000, and the expected positions and depths follow from these.
struct FramedPanelTest : testing::Test {
    void SetUp() override {
        lstring::InitSlots(200);
        FileList::GetInstance()->Close();
        text::UnloadAll();
        text::SetLanguage(0);
        // Section 0 with the hint texts: headings "Hint <id>", bodies "Body <id>"; 509
        // names two buttons.
        std::vector<std::string> section0(530, LdaNarrow("?"));
        // Even ids are headings and the odd id after each is its body, 14 pairs in all. The last
        // pass writes 528 and 529, which is the final entry of the 530.
        for (int id = 502; id < 530; id += 2) {
            section0[size_t(id)] = LdaNarrow("Hint " + std::to_string(id));
            section0[size_t(id + 1)] = LdaNarrow("Body " + std::to_string(id + 1));
        }
        // Must come after the loop, which has already put a plain body text at 509.
        section0[509] = LdaNarrow("Hold #*1 and #*2");
        cwd.dir.write("text0000.lda", LdaTable('0', section0));
        ASSERT_EQ(text::LoadSection(0), text::LOAD_DONE);
        // Headings measure `headingWidth` x 22, bodies 300 x 44.
        printer.size = [this](const std::string& t) {
            // rfind with position 0 tests for a prefix, so texts that start with "Hint" measure as
            // headings and all others as bodies. headingWidth is read at each call, which lets a
            // test change it and show the hint again.
            return t.rfind("Hint", 0) == 0 ? TextSize{headingWidth, 22} : TextSize{300, 44};
        };
        panel.SetFont(&printer);
        panel.SetX(320, true);
        panel.SetY(240, true);
        panel.SetDepth(1000);
    }
    void TearDown() override {
        // A test's pad is a local that is already destroyed when TearDown runs, so the global
        // pointer has to be cleared here.
        g_Controllers[0] = nullptr;
        text::UnloadAll();
        lstring::Release();
    }
    menutest::InTempDir cwd;
    FakePrinter printer;
    int32_t headingWidth = 200;
    FramedPanel panel;
};

TEST_F(FramedPanelTest, HintsComeFromTheTableAndOutOfRangeShowsTheFirst) {
    const int headings[] = {518, 504, 526, 510, 516, 506, 522, 512, 502, 514, 520, 528, 508, 524};
    for (int n = 0; n < 14; ++n) {
        panel.ShowHint(n);
        EXPECT_EQ(panel.GetHeadingId(), headings[n]) << n;
        EXPECT_EQ(panel.GetBodyId(), headings[n] + 1) << n;
    }
    // 14 is the first number past the table. Each of these falls back to hint 0, whose heading is
    // 518.
    for (int n : {14, -1, 1000}) {
        panel.ShowHint(n);
        EXPECT_EQ(panel.GetHeadingId(), 518) << n;
    }
}

TEST_F(FramedPanelTest, TheFrameAndPlateFitTheHeadingWidthWithinLimitsAndBothTexts) {
    struct Case {
        // The frame is the heading's width, held within the limits, plus 40: 200 is raised to 392
        // and gives 432, 500 gives 540, and 700 is cut to 590 and gives 630.
        int32_t heading, frameWidth;
    } cases[] = {{200, 432}, {392, 432}, {500, 540}, {590, 630}, {700, 630}};
    for (const Case& c : cases) {
        headingWidth = c.heading;
        panel.ShowHint(0);
        EXPECT_EQ(panel.GetWidth(), float(c.frameWidth)) << c.heading;
        // The texts' 22 and 44 plus 40 make a frame 106 high. The plate is 96 high, and 10 wider
        // than the held heading width: for 500 it is 540 - 40 + 10 = 510.
        EXPECT_EQ(panel.GetHeight(), float(22 + 40 + 44));
        EXPECT_EQ(panel.Plate().GetWidth(), float(c.frameWidth - 40 + 10));
        EXPECT_EQ(panel.Plate().GetHeight(), float(22 + 44 + 30));
    }
    // From here on the panel is as the last case left it: a frame of 630 and a plate of 600.
    EXPECT_EQ(panel.Plate().GetX(), 320.0f);
    EXPECT_EQ(panel.Plate().GetDepth(), 1002u);
    EXPECT_FLOAT_EQ(panel.Plate().GetOpacity(), 0.3f);
    EXPECT_EQ(panel.Plate().GetHAlign(), 1);
    EXPECT_EQ(panel.Style().flags, 0);
    EXPECT_EQ(printer.styleUses.back(), nullptr) << "the style is handed back";

    // Drawn: the heading in yellow, the body under it in white, both outlined in black.
    printer.calls.clear();
    panel.Draw();
    ASSERT_EQ(printer.calls.size(), 2u);
    const Rect plate = panel.Plate().GetClientRect();
    EXPECT_EQ(printer.calls[0].text, "Hint 518");
    // The texts are inset 5 on each side, so the plate of 600 leaves 590, exactly the upper limit
    // of the heading's width.
    EXPECT_EQ(printer.calls[0].rect.x, plate.x + 5);
    EXPECT_EQ(printer.calls[0].rect.y, plate.y + 15);
    EXPECT_EQ(printer.calls[0].rect.w, plate.w - 10);
    EXPECT_EQ(printer.calls[0].colour, 0xFFFFFF00u);
    EXPECT_EQ(printer.calls[0].depth, 1004u);
    EXPECT_EQ(printer.calls[1].text, "Body 519");
    EXPECT_EQ(printer.calls[1].rect.y, plate.y + 15 + 22);
    EXPECT_EQ(printer.calls[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(panel.Style().shadowColour, 0xFF000000u);
}

TEST_F(FramedPanelTest, HintTwelveShowsTheTwoButtonGlyphsOnlyWithAController) {
    panel.ShowHint(12);
    ASSERT_EQ(panel.GetBodyId(), 509);
    EXPECT_EQ(panel.GetHeight(), float(22 + 40)) << "no controller: no body";
    printer.calls.clear();
    panel.Draw();
    ASSERT_EQ(printer.calls.size(), 1u);
    EXPECT_EQ(printer.calls[0].text, "Hint 508");

    GlyphPad pad;
    g_Controllers[0] = &pad;
    // The height is checked before the next Draw, so it is ShowHint that must notice the pad and
    // make room for the body.
    panel.ShowHint(12);
    EXPECT_EQ(panel.GetHeight(), float(22 + 40 + 44));
    printer.calls.clear();
    panel.Draw();
    ASSERT_EQ(printer.calls.size(), 2u);
    EXPECT_EQ(printer.calls[1].glyphs, (std::vector<uint32_t>{'A', 'B'})) << "buttons 78 and 79";
}

TEST_F(FramedPanelTest, PicturesSitBesideTheHeadingAndAlongTheBottomEdge) {
    panel.ShowHint(3);
    // With a heading of 200 the frame is 432 x 106, so the halves used below are 216 and 53.
    const int32_t w = int32_t(panel.GetWidth()), h = int32_t(panel.GetHeight());
    // Without pictures only the frame, the plate and the texts are drawn.
    panel.Draw();

    FakeSprite beside(30, 30), left(20, 10), middle(40, 12), right(24, 10);
    panel.picture = &beside;
    panel.SetValues(&left, &middle, &right);
    panel.Draw();
    ASSERT_EQ(beside.at.size(), 1u);
    // 320 - 216 - 40 = 64, so the picture's 30 pixels end 10 short of the frame's left edge at
    // 104.
    EXPECT_EQ(beside.at[0].x, 320 - w / 2 - 40);
    EXPECT_EQ(beside.at[0].y, 240 - h / 2 + 2 * (-5 - 30 / 3));
    EXPECT_EQ(beside.at[0].depth, 1008);
    ASSERT_EQ(middle.at.size(), 1u);
    EXPECT_EQ(middle.at[0].x, 320 - 20);
    EXPECT_EQ(middle.at[0].y, 240 + h / 2 - 15);
    // The outer pictures are placed from the middle one's width: half of its 40, a gap of 5 and
    // the left picture's own 20 give x 275, while the right one starts at 345.
    EXPECT_EQ(left.at[0].x, 320 - 20 - 20 - 5);
    EXPECT_EQ(left.at[0].y, 240 + h / 2 - 30);
    EXPECT_EQ(right.at[0].x, 320 + 20 + 5);
    EXPECT_EQ(right.at[0].depth, 1008);

    // A missing middle picture counts as no width.
    panel.SetValues(&left, nullptr, &right);
    panel.Draw();
    // Index 1 is the second draw with pictures. Without the middle's half width the left picture
    // moves in from 275 to 295 and the right one from 345 to 325.
    EXPECT_EQ(left.at[1].x, 320 - 20 - 5);
    EXPECT_EQ(right.at[1].x, 320 + 5);
}

} // namespace

} // namespace framed_panel_test
