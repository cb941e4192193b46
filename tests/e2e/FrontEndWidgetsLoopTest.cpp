// The front-end widgets in the running game, headless: a menu state beside the front
// end's top state shows the animated backdrop, the character-select panel with its
// stats box dressed from the "CHARSELECT" archive, a load-screen hint panel and a help
// icon streamed from its own archive. The frames read back show the backdrop's
// gradient and star rows, the panel's body plate and texts, the hint's frame and the
// icon at the panel's top right corner, the choice arrows pointing outward; the
// archives are let go when the state ends.

#include "GameLoop.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/LString.h"
#include "frontend/GlobalTopState.h"
#include "platform/win32/Window.h"
#include "shell/InGame.h"
#include "states/menu/GSMenuState.h"
#include "states/menu/ResourceIcons.h"
#include "states/widgets/FramedPanel.h"
#include "states/widgets/HelpIcon.h"
#include "states/widgets/MenuBackdrop.h"
#include "states/widgets/MenuStripPanel.h"

#include <cstdint>
#include <cstdlib>

namespace front_end_widgets_loop_test {

namespace {

class WidgetsMenuState : public GSMenuState {
public:
    WidgetsMenuState() { SetName("WidgetsMenuState"); }
    ~WidgetsMenuState() override {
        if (charSelect != nullptr) ReleaseArchive(&charSelect);
    }
    void Setup() override {
        panel.SetAlignment(1, 1);
        panel.SetPosition(170, 200, true);
        AttachDialog(&panel, 0);
        if (g_GraphicsBank != nullptr) charSelect = g_GraphicsBank->StreamArchive("CHARSELECT", -1, -1, 0);
        GSMenuState::Setup();
    }
    int32_t Load() override {
        const bool iconDone = help.Load();
        if (charSelect != nullptr && charSelect->GetState() != ARCHIVE_FAILED && !charSelect->IsLoaded()) return -1;
        if (!iconDone) return -1;
        if (!looked) {
            looked = true;
            panel.SetupLook(charSelect);
            panel.Stats().SetValues(&from, &drives, &knownFor, &story);
            panel.Show();
        }
        return GSMenuState::Load();
    }
    void Start() override {
        GSMenuState::Start();
        backdrop.Show();
        hint.SetX(400, true);
        hint.SetY(420, true);
        hint.SetDepth(65400);
        hint.ShowHint(1);
    }
    void Control() override {
        GSMenuState::Control();
        backdrop.Update();
        hint.Update();
        time += 1.0f / 60.0f;
        help.SetShown(true, time);
    }
    void Draw() override {
        backdrop.DrawAll();
        GSMenuState::Draw();
        hint.Draw();
        help.Draw(panel.GetClientRect(), panel.GetDepth() + 20);
    }
    int32_t Unload() override {
        if (charSelect != nullptr) ReleaseArchive(&charSelect);
        if (!help.Unload()) return -1;
        return GSMenuState::Unload();
    }
    void Cleanup() override { DetachDialog(); }

    MenuBackdrop backdrop;
    MenuStripPanel panel;
    FramedPanel hint;
    HelpIcon help;
    Archive* charSelect = nullptr;
    bool looked = false;
    float time = 0.0f;
    lstring from{"Ashford", false};
    lstring drives{"Tanker", false};
    lstring knownFor{"Never late", false};
    lstring story{"Twenty years on the road", false};
};

class FrontEndWidgetsLoop : public GameLoopTest {
protected:
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
    }
};

struct Channels {
    float r, g, b;
};

// The mean of each channel over a rectangle of the 640 x 480 screen.
Channels Mean(const TestImage& image, int x0, int y0, int x1, int y1) {
    const float sx = float(image.width) / 640.0f, sy = float(image.height) / 480.0f;
    Channels sum{0, 0, 0};
    int all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = image.at(int(float(x) * sx), int(float(y) * sy));
            sum.r += float(p >> 16 & 0xFF);
            sum.g += float(p >> 8 & 0xFF);
            sum.b += float(p & 0xFF);
            ++all;
        }
    }
    return all ? Channels{sum.r / float(all), sum.g / float(all), sum.b / float(all)} : sum;
}

// How many pixels of a rectangle pass a test.
template <class F>
int Count(const TestImage& image, int x0, int y0, int x1, int y1, F test) {
    const float sx = float(image.width) / 640.0f, sy = float(image.height) / 480.0f;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = image.at(int(float(x) * sx), int(float(y) * sy));
            n += test(int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)) ? 1 : 0;
        }
    }
    return n;
}

} // namespace

TEST_F(FrontEndWidgetsLoop, BackdropCharacterPanelHintAndHelpIconAreDrawn) {
    DrawPictures();
    WidgetsMenuState* menu = nullptr;
    enum Phase { WAIT, LOADING, OPENING, SHOWN, DONE };
    Phase phase = WAIT;
    uint32_t since = 0;
    TestImage shown;
    Rect panelRect, plateRect, hintRect, arrowRects[2];
    bool dressed = false, iconLoaded = false;
    int contentWhenShot = -1;
    onFrame = [&](uint32_t at) {
        switch (phase) {
        case WAIT:
            if (at >= 5 && ResourceIcons::IsReady() && GSTopState::Instance()) {
                menu = new WidgetsMenuState;
                GSTopState::Instance()->SpawnSubState(3, menu, false, false);
                phase = LOADING;
                since = at;
            }
            break;
        case LOADING:
            if (menu->GetPhase() == States::BaseState::PhaseRunning) {
                phase = OPENING;
                since = at;
            }
            break;
        case OPENING:
            if (menu->panel.IsOpeningDone() || at - since > 200) {
                phase = SHOWN;
                since = at;
            }
            break;
        case SHOWN:
            // Long enough for the diamonds (1.4 s) and the rows' fade-in.
            if (at - since == 30) {
                shown = Presented();
                contentWhenShot = menu->panel.GetContentState();
                panelRect = menu->panel.GetClientRect();
                plateRect = menu->panel.BodyPlate().GetClientRect();
                hintRect = menu->hint.GetClientRect();
                for (int i = 0; i < 2; ++i) arrowRects[i] = menu->panel.Arrow(i).Arrow().GetClientRect();
                dressed = menu->panel.BodyPlate().GetMiddleMaterial() != nullptr &&
                          menu->panel.Stats().GetLabelFont() != nullptr;
                iconLoaded = menu->help.GetIcon() != nullptr && menu->help.GetBase() != nullptr;
                phase = DONE;
                since = at;
            }
            break;
        case DONE:
            if (at - since == 2) g_QuitFlag = 1;
            break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_EQ(phase, DONE) << "stopped in phase " << int(phase);
    EXPECT_EQ(contentWhenShot, MenuStripPanel::OPEN);
    EXPECT_TRUE(dressed) << "the body plate and the stats box took the CHARSELECT look";
    EXPECT_TRUE(iconLoaded);
    EXPECT_FALSE(IsArchiveListed("CHARSELECT")) << "let go when the program ended";
    EXPECT_FALSE(IsArchiveListed("HelpIcon"));
    ASSERT_GT(shown.width, 0);
    if (const char* dump = std::getenv("GV_DUMP_FRAME")) WritePpm(dump, shown);

    // The gradient, where nothing else is drawn: blue-green, lighter toward the bottom as
    // 0x1E3034 (green 48) runs to 0x3C5961 (green 89): at y = 65 and y = 335 the greens
    // stand as 53.6 to 76.6.
    const Channels top = Mean(shown, 340, 60, 410, 70), low = Mean(shown, 340, 330, 410, 340);
    EXPECT_GT(top.g, top.r + 8);
    EXPECT_GT(top.b, top.r + 8);
    ASSERT_GT(top.g, 8.0f);
    EXPECT_NEAR(low.g / top.g, 76.6f / 53.6f, 0.12f);
    // The star rows: yellow stars down x = 18 and x = 603 between y = 47 and 431.
    const auto star = [](int r, int g, int b) { return r > 150 && g > 150 && b < 120; };
    EXPECT_GT(Count(shown, 8, 40, 30, 431, star), 60) << "the left row";
    EXPECT_GT(Count(shown, 593, 40, 615, 431, star), 60) << "the right row";
    EXPECT_EQ(Count(shown, 50, 40, 60, 431, star), 0) << "nothing between the row and the strip's stars";

    // The panel's body plate: the CHARSELECT middle colour (52, 70, 96) under its texts.
    ASSERT_GT(plateRect.h, 100);
    const int px = plateRect.x + plateRect.w / 2;
    const auto plate = [](int r, int g, int b) { return r < 90 && g > 50 && g < 110 && b > 70 && b < 140; };
    EXPECT_GT(Count(shown, px - 60, plateRect.y + plateRect.h - 40, px + 60, plateRect.y + plateRect.h - 10, plate),
              1500);
    // The stats box's labels and values: light text inside the plate's top part.
    const auto text = [](int r, int g, int b) { return r > 160 && g > 150 && b > 60; };
    EXPECT_GT(Count(shown, plateRect.x + 5, plateRect.y + 3, plateRect.x + plateRect.w - 5, plateRect.y + 100, text),
              80);

    // The hint panel: its frame's dark red border around the hint, and its heading in
    // yellow; neither appears in the gradient above it.
    ASSERT_GT(hintRect.w, 400);
    const auto border = [](int r, int g, int b) { return r > g + 40 && r > b + 40; };
    const int hx0 = hintRect.x - 10, hx1 = hintRect.x + hintRect.w + 10;
    EXPECT_GT(Count(shown, hx0, hintRect.y - 10, hx1, hintRect.y + hintRect.h + 10, border), 1000);
    EXPECT_EQ(Count(shown, 340, 300, 560, 340, border), 0);
    const auto yellowText = [](int r, int g, int b) { return r > 180 && g > 180 && b < 90; };
    EXPECT_GT(Count(shown, hintRect.x, hintRect.y, hintRect.x + hintRect.w / 2, hintRect.y + hintRect.h, yellowText),
              5);

    // The choice arrows point away from the panel's middle: the left one's tip (the
    // narrow end of the white triangle) at its left, the right one's at its right. The
    // wide base holds far more white than the tip's end.
    const auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    for (int i = 0; i < 2; ++i) {
        const Rect& a = arrowRects[i];
        ASSERT_GT(a.w, 16) << "arrow " << i;
        const int cx = a.x + a.w / 2, third = a.w / 3;
        const int leftEnd = Count(shown, a.x, a.y, a.x + third, a.y + a.h, white);
        const int rightEnd = Count(shown, a.x + a.w - third, a.y, a.x + a.w, a.y + a.h, white);
        const int tipEnd = i == 0 ? leftEnd : rightEnd, baseEnd = i == 0 ? rightEnd : leftEnd;
        EXPECT_GT(baseEnd, 2 * tipEnd) << (i == 0 ? "the left arrow points left" : "the right arrow points right");
        EXPECT_EQ(i == 0, cx < panelRect.x + panelRect.w / 2) << "arrow " << i;
    }

    // The help icon: its yellow "?" at the panel's top right corner, raised by 25.
    const int ax = panelRect.x + panelRect.w, ay = panelRect.y - 25;
    const auto yellow = [](int r, int g, int b) { return r > 180 && g > 150 && b < 110; };
    EXPECT_GT(Count(shown, ax - 16, ay - 16, ax + 16, ay + 16, yellow), 15);
}

} // namespace front_end_widgets_loop_test
