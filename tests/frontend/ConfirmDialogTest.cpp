// The question box: the answers that reach the asker ("<word>:<character>", ":C" after
// back, nothing from back when cancelling is off, nothing from a button that is not a
// choice), the window's layout (one row against stacked buttons, the height sum), and
// the body cut at its visible height with the pulsing arrow below it.

#include "DialogFixture.h"
#include "FontBytes.h"
#include "Headless.h"
#include "WidgetFakes.h"
#include "frontend/GSConfirmDialogState.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButton.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace confirm_dialog_test {

namespace {

using dialogtest::DialogTest;

// The shared small-text style, put back as it was when the test ends.
struct KeptSmallTextStyle {
    ~KeptSmallTextStyle() { GSMenuGraphics::SmallTextStyle = saved; }
    TextStyle saved = GSMenuGraphics::SmallTextStyle;
};

// An item of a fixed preferred size.
struct SizedItem : MenuItem {
    SizedItem(int32_t w, int32_t h) : MenuItem(0, true), w(w), h(h) {}
    void GetPreferredSize(int32_t* width, int32_t* height) const override {
        *width = w;
        *height = h;
    }
    int32_t w, h;
};

// A printer that also notes the clip rectangle in force while it draws.
struct ClipPrinter : widgettest::FakePrinter {
    void Draw(TextSize* out, const lstring& t, const Rect& rect, uint32_t depth) override {
        Rect clip;
        clips.push_back(Font::ClipRect(&clip) ? clip : Rect{-1, -1, -1, -1});
        widgettest::FakePrinter::Draw(out, t, rect, depth);
    }
    std::vector<Rect> clips;
};

struct ConfirmDialog : DialogTest {
    // Spawns a yes/no question under the asker; the focus starts on "No" when asked.
    GSConfirmDialogState* Ask(bool noFirst = true) {
        ConfirmDialogDesc desc;
        auto* dialog = new GSConfirmDialogState(desc, "Asker", "OVERWRITE");
        asker->SpawnState(dialog, false, false);
        EXPECT_TRUE(dialog->AddChoice(21, 'Y', false));
        EXPECT_TRUE(dialog->AddChoice(22, 'N', noFirst));
        Steps(3);
        EXPECT_EQ(dialog->GetPhase(), States::BaseState::PhaseRunning);
        return dialog;
    }
    // Steps until the asker's question has gone (false after 20 steps).
    bool Closes() {
        for (int i = 0; i < 20 && asker->GetChild() != nullptr; ++i) Step();
        return asker->GetChild() == nullptr;
    }
};

TEST_F(ConfirmDialog, AnswersReachTheAskerOnceAndCloseTheBox) {
    struct Case {
        const char* what;
        std::vector<int> presses;
        bool noCancel;
        const char* answer;
    };
    const Case cases[] = {
        {"select on the first focus", {MenuInput::BUTTON_SELECT}, false, "OVERWRITE:N"},
        {"left to the other answer, then select", {MenuInput::BUTTON_LEFT, MenuInput::BUTTON_SELECT}, false,
         "OVERWRITE:Y"},
        {"back", {MenuInput::BUTTON_BACK}, false, "OVERWRITE:C"},
        {"back with cancelling off, then select", {MenuInput::BUTTON_BACK, MenuInput::BUTTON_SELECT}, true,
         "OVERWRITE:N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asker->received.clear();
        GSConfirmDialogState* dialog = Ask();
        dialog->SetNoCancel(c.noCancel);
        for (int button : c.presses) {
            Press(button);
            if (c.noCancel && button == MenuInput::BUTTON_BACK) {
                Steps(2);
                EXPECT_TRUE(asker->received.empty()) << "back does nothing while cancelling is off";
                EXPECT_EQ(asker->GetChild(), dialog);
            }
        }
        EXPECT_TRUE(Closes());
        ASSERT_EQ(asker->received.size(), 1u);
        EXPECT_EQ(asker->received[0], c.answer);
    }
}

TEST_F(ConfirmDialog, AButtonThatIsNoChoiceIsIgnored) {
    GSConfirmDialogState* dialog = Ask();
    // The panel's own select message, and a pressed item that is not one of the choices.
    for (uint32_t item : {uint32_t(MenuPanel::ID_SELECT), dialog->GetChoiceItemId(1) + 100}) {
        States::GSMessage pressed;
        pressed.code = MENU_PRESSED;
        pressed.fromMenu = 1;
        pressed.itemId = item;
        root.Broadcast(GSConfirmDialogState::kStateName, &pressed);
    }
    Steps(3);
    EXPECT_TRUE(asker->received.empty());
    EXPECT_EQ(asker->GetChild(), dialog);
    // A real choice still answers.
    States::GSMessage yes;
    yes.code = MENU_PRESSED;
    yes.fromMenu = 1;
    yes.itemId = dialog->GetChoiceItemId(0);
    root.Broadcast(GSConfirmDialogState::kStateName, &yes);
    EXPECT_TRUE(Closes());
    EXPECT_EQ(asker->received, std::vector<std::string>{"OVERWRITE:Y"});
}

TEST_F(ConfirmDialog, ChoicesAddedLaterJoinTheWindowAndAFourthIsRefused) {
    GSConfirmDialogState* dialog = Ask(false);
    EXPECT_EQ(dialog->GetWindow().GetItemList().GetCount(), 2);
    EXPECT_TRUE(dialog->AddChoice(23, 'O', false));
    LogCapture log;
    EXPECT_FALSE(dialog->AddChoice(23, 'X', false));
    EXPECT_TRUE(log.contains("fourth choice"));
    Step();
    EXPECT_EQ(dialog->GetWindow().GetItemList().GetCount(), 3);
    EXPECT_NE(dialog->GetChoiceItemId(2), 0u);
    char label[8] = {};
    ASSERT_NE(dialog->GetChoiceButton(0), nullptr);
    dialog->GetChoiceButton(0)->GetLabel()->ToAscii(label, sizeof label);
    EXPECT_STREQ(label, "Yes");
}

TEST_F(ConfirmDialog, ATargetThatIsGoneReceivesNothingAndTheBoxStillCloses) {
    auto* dialog = new GSConfirmDialogState(nullptr, nullptr, "NoSuchState", "ASK");
    asker->SpawnState(dialog, false, false);
    dialog->AddChoice(21, 'Y', true);
    Steps(3);
    Press(MenuInput::BUTTON_SELECT);
    EXPECT_TRUE(Closes());
    EXPECT_TRUE(asker->received.empty());
}

// ---- The window's layout and drawing ----

struct ConfirmWindow : DialogTest {
    void SetUp() override {
        DialogTest::SetUp();
        window.SetBorderWidth(0);
        ConfirmDialogDesc& desc = window.Desc();
        desc.title = &title;
        desc.body = &body;
        desc.titleFont = &titleFont;
        desc.bodyFont = &bodyFont;
        desc.icon = nullptr;
        titleFont.size = [](const std::string&) { return TextSize{40, 20}; };
        bodyFont.size = [this](const std::string&) { return TextSize{300, bodyHeight}; };
        window.GetItemList().Resize(3);
    }
    void Add(int32_t w, int32_t h) { window.GetItemList().AddItem(new SizedItem(w, h), false); }
    MenuItemList* Item(int i) { return window.GetItemList().GetItem(i); }

    lstring title{u"Quit", false};
    lstring body{u"Body", false};
    int32_t bodyHeight = 60;
    widgettest::FakePrinter titleFont;
    ClipPrinter bodyFont;
    ConfirmDialogWindow window;
};

TEST_F(ConfirmWindow, IsCentredAndSizedToTitleBodyAndOneRowOfButtons) {
    Add(100, 30);
    Add(100, 30);
    window.Layout();
    // 380 wide at (320, 237); the content 56 narrower: 324 from x 158.
    EXPECT_EQ(window.GetContentRect().w, 324);
    EXPECT_EQ(window.GetContentRect().x, 158);
    // 23 + 200 + 2 < 324: one row, as high as a button + 5, + 8.
    EXPECT_TRUE(window.ButtonsInOneRow());
    EXPECT_EQ(window.GetButtonRowsHeight(), 43);
    EXPECT_EQ(window.GetTitleHeight(), 20);
    EXPECT_EQ(window.GetVisibleBodyHeight(), 60);
    EXPECT_EQ(int(window.GetTargetHeight()), 43 + 60 + 25 + 20);
    EXPECT_EQ(int(window.GetTargetWidth()), 380);
    EXPECT_EQ(window.GetDepth(), 65403u);
    // From the right edge of the content (482), 2 apart, the last choice rightmost.
    EXPECT_EQ(int(Item(1)->GetTargetX()), 482 - 50);
    EXPECT_EQ(int(Item(0)->GetTargetX()), 482 - 100 - 2 - 50);
    EXPECT_EQ(int(Item(0)->GetTargetY()), int(Item(1)->GetTargetY()));
    // The row sits at the bottom, below the body.
    const float bottom = 237.0f + window.GetTargetHeight() / 2.0f;
    EXPECT_LE(Item(0)->GetTargetY() + 15.0f, bottom);
    EXPECT_GE(Item(0)->GetTargetY() - 15.0f, float(window.GetBodyRect().y + window.GetBodyRect().h));
}

TEST_F(ConfirmWindow, ButtonsThatDoNotFitOneRowAreStacked) {
    struct Case {
        std::vector<int32_t> widths;
        bool oneRow;
    };
    // The row needs 23 + the widths + 2 between each pair to be less than 324.
    const Case cases[] = {
        {{110, 110, 110}, false}, // 23 + 330 + 4 = 357
        {{150, 149}, false},      // 23 + 299 + 2 = 324: not less
        {{150, 148}, true},       // 323
        {{90, 90, 90}, true},     // 297
    };
    for (const Case& c : cases) {
        window.GetItemList().Clear(true);
        for (int32_t w : c.widths) Add(w, 30);
        window.Layout();
        EXPECT_EQ(window.ButtonsInOneRow(), c.oneRow) << c.widths.size() << " x " << c.widths[0];
        const int n = int(c.widths.size());
        EXPECT_EQ(window.GetButtonRowsHeight(), c.oneRow ? 35 + 8 : n * 35 + 8);
        EXPECT_EQ(int(window.GetTargetHeight()), window.GetButtonRowsHeight() + 60 + 25 + 20);
        if (!c.oneRow) {
            for (int i = 0; i + 1 < n; ++i) {
                EXPECT_EQ(int(Item(i + 1)->GetTargetY() - Item(i)->GetTargetY()), 35) << "stacked 5 apart";
                EXPECT_EQ(int(Item(i)->GetTargetX()), 158 + 162) << "centred in the content";
            }
        }
    }
    // No buttons: no button room at all.
    window.GetItemList().Clear(true);
    window.Layout();
    EXPECT_EQ(window.GetButtonRowsHeight(), 0);
    EXPECT_EQ(int(window.GetTargetHeight()), 60 + 25 + 20);
}

TEST_F(ConfirmWindow, ATallBodyIsCutAtItsLimitWithAPulsingArrowBelow) {
    widgettest::FakePicture arrow(16, 12);
    window.SetArrow(&arrow);
    window.SetOpacity(1.0f, true);
    bodyHeight = 200;
    window.SetBodyLimit(80);
    Add(100, 30);
    window.Layout();
    EXPECT_EQ(window.GetBodyHeight(), 200);
    EXPECT_EQ(window.GetVisibleBodyHeight(), 80);
    EXPECT_TRUE(window.ShowsArrow());
    EXPECT_EQ(int(window.GetTargetHeight()), 43 + 80 + 25 + 20) << "the window holds only the visible part";

    window.Draw();
    // The body is laid out from its start at its full height, clipped to the visible area.
    ASSERT_EQ(bodyFont.calls.size(), 1u);
    const Rect visible = window.GetBodyRect();
    EXPECT_EQ(bodyFont.calls[0].rect.y, visible.y);
    EXPECT_EQ(bodyFont.calls[0].rect.h, 200);
    ASSERT_EQ(bodyFont.clips.size(), 1u);
    EXPECT_EQ(bodyFont.clips[0].y, visible.y);
    EXPECT_EQ(bodyFont.clips[0].h, 80);
    Rect after;
    EXPECT_FALSE(Font::ClipRect(&after)) << "the clip ends with the body";
    // The arrow: turned -90 degrees, centred below the body, at full size at timer 0.
    ASSERT_EQ(arrow.calls.size(), 1u);
    EXPECT_EQ(arrow.calls[0].angle, -90.0f);
    EXPECT_EQ(arrow.calls[0].x, visible.x + visible.w / 2);
    EXPECT_GT(arrow.calls[0].y, visible.y + visible.h);
    EXPECT_EQ(arrow.calls[0].w, 16);
    // It pulses with cos(12 t) x 0.2 + 0.8 as the steps go by.
    for (int i = 0; i < 15; ++i) window.Update();
    const float t = 15.0f / 60.0f;
    EXPECT_NEAR(window.ArrowPulse(), std::cos(12.0f * t) * 0.2f + 0.8f, 1e-4f);
    arrow.calls.clear();
    window.Draw();
    ASSERT_EQ(arrow.calls.size(), 1u);
    EXPECT_EQ(arrow.calls[0].w, int32_t(16.0f * window.ArrowPulse()));

    // A body that fits shows whole, without the arrow.
    bodyHeight = 50;
    window.Layout();
    EXPECT_FALSE(window.ShowsArrow());
    arrow.calls.clear();
    window.Draw();
    EXPECT_TRUE(arrow.calls.empty());
    window.SetArrow(nullptr);
}

// The title and body stand on a dark plate in front of the window's pale background,
// so that light letters read over a pale sky; the plate fades with the window.
TEST_F(ConfirmWindow, TheTitleAndBodyStandOnADarkPlate) {
    window.Layout();
    for (float opacity : {1.0f, 0.5f}) {
        window.SetOpacity(opacity, true);
        TakeRects();
        window.Draw();
        const Rect body = window.GetBodyRect(), title = window.GetTitleRect();
        bool plated = false;
        for (const QueuedRect& r : TakeRects()) {
            const uint32_t c = r.colour;
            const bool dark = ((c >> 16) & 0xFF) < 0x40 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) < 0x40;
            const bool covers = r.x <= std::min(body.x, title.x) && r.y <= std::min(body.y, title.y) &&
                                r.x + r.w >= std::max(body.x + body.w, title.x + title.w) &&
                                r.y + r.h >= std::max(body.y + body.h, title.y + title.h);
            const uint32_t alpha = c >> 24;
            if (dark && covers && alpha >= uint32_t(0x90 * opacity) && r.depth < int32_t(window.GetDepth() + 2)) {
                plated = true;
            }
        }
        EXPECT_TRUE(plated) << "opacity " << opacity;
    }
}

// The title and the body are drawn in the house look (the body in the shared small-text
// style: space width 8, spacing -3, line spacing -3) with their letters a whole advance
// of their font apart. In a hand-made font of 10-pixel cells (W 14) the body's "HELLO
// WORLD" stands at 0, 10 .. 40, the blank is 8 wide and "WORLD" goes on from 58; the
// title "TIP" at 0.9 scale stands at 0, 9, 18. No cell reaches over the next.
TEST_F(ConfirmWindow, TheTitlesAndBodysLettersStandTheirFontsAdvancesApart) {
    KeptSmallTextStyle kept;
    TextStyle& small = GSMenuGraphics::SmallTextStyle;
    small = TextStyle();
    small.spaceWidth = 8;
    small.spacing = uint16_t(-3);
    small.lineSpacing = -3;
    small.flags = 0;
    small.colour = 0xFFFFFFFFu;
    const std::vector<uint8_t> bytes = FontBytes(PlainFontLayout());
    Font* read = nullptr;
    ASSERT_TRUE(Font::Read(bytes.data(), bytes.size(), "TEXT", &read));
    ASSERT_NE(read, nullptr);
    std::unique_ptr<Font> font(read);
    lstring heading("TIP", true);
    lstring text("HELLO WORLD", true);
    ConfirmDialogDesc desc;
    desc.title = &heading;
    desc.titleFont = font.get();
    desc.body = &text;
    desc.bodyFont = font.get();
    desc.icon = nullptr;
    window.SetDesc(desc);
    window.SetOpacity(1.0f, true);
    window.Layout();
    TakeRects();
    window.Draw();
    // The glyph cells (six vertices each) by their colour: the title's yellow, the body's white.
    struct Line {
        const char* what;
        uint32_t colour;
        int32_t left;
        std::vector<float> expected;
        std::vector<float> lefts, widths;
    };
    Line lines[] = {{"title", ConfirmDialogDesc::kTitleColour, window.GetTitleRect().x, {0, 9, 18}, {}, {}},
                    {"body", 0xFFFFFFFFu, window.GetBodyRect().x, {0, 10, 20, 30, 40, 58, 72, 82, 92, 102}, {}, {}}};
    for (uint32_t b = 0; b < renderer->screenBatchCount(); ++b) {
        const std::vector<QueuedVertex> v = ScreenBatchVertices(renderer, b);
        for (size_t i = 0; v.size() % 6 == 0 && i + 6 <= v.size(); i += 6) {
            for (Line& line : lines) {
                if (v[i].colour != line.colour) continue;
                line.lefts.push_back(v[i].x);
                line.widths.push_back(v[i + 1].x - v[i].x);
            }
        }
    }
    for (const Line& line : lines) {
        SCOPED_TRACE(line.what);
        ASSERT_EQ(line.lefts.size(), line.expected.size());
        EXPECT_EQ(line.lefts[0], float(line.left));
        for (size_t i = 0; i < line.lefts.size(); ++i) {
            EXPECT_NEAR(line.lefts[i] - line.lefts[0], line.expected[i], 1e-3f) << "letter " << i;
            if (i + 1 < line.lefts.size()) {
                EXPECT_LE(line.lefts[i] + line.widths[i], line.lefts[i + 1] + 1e-3f) << "letter " << i << " overlaps";
            }
        }
    }
}

TEST_F(ConfirmWindow, NothingIsDrawnBelowATenthOfOpacityAndTheTextsFadeWithIt) {
    window.SetOpacity(0.05f, true);
    window.Layout();
    window.Draw();
    EXPECT_TRUE(titleFont.calls.empty());
    EXPECT_TRUE(bodyFont.calls.empty());
    window.SetOpacity(0.5f, true);
    window.Draw();
    ASSERT_EQ(titleFont.calls.size(), 1u);
    EXPECT_EQ(titleFont.calls[0].colour, 0x7FC8C864u) << "the title colour at half alpha";
    ASSERT_EQ(bodyFont.calls.size(), 1u);
    EXPECT_EQ(bodyFont.calls[0].colour >> 24, 0x7Fu);
}

} // namespace

} // namespace confirm_dialog_test
