// A menu in the running game, headless: a dialog state with a column of items under the
// front end's top state, a title in the demo font, and keys (down, down, select) typed
// into the window. The top state's navigation moves the focus, the presented frames
// show the focused box, and the state receives the press of the item it landed on.

#include "GameLoop.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "VirtualPad.h"
#include "core/ArchivePC.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "states/menu/ResourceIcons.h"
#include "platform/win32/Time.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "states/gui/Dialog.h"
#include "states/gui/DialogState.h"
#include "states/gui/Focus.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

namespace menu_loop_test {

namespace {

constexpr uint32_t kYellow = 0xFFFFFF00u, kGrey = 0xFF404040u;

// A box that is yellow while it has the focus and grey otherwise.
class BoxItem : public MenuItem {
public:
    BoxItem() : MenuItem(0, true) {}
    void Draw() override {
        const bool focused = IsFocused();
        SetColour(focused ? 255 : 64, focused ? 255 : 64, focused ? 0 : 64, 255, true);
        SetColour2(255, 255, 255, 255, true);
        GUIElement::Draw();
    }
};

// The menu: a title dialog over a column of four boxes.
class ColumnMenu : public MenuDialog {
public:
    ColumnMenu() {
        GetItemList().Resize(4);
        for (int i = 0; i < 4; ++i) {
            boxes[i] = new BoxItem;
            boxes[i]->SetRect(220, 140 + 70 * i, 60000, 200, 50, true);
            GetItemList().AddItem(boxes[i], false);
        }
        title.SetRect(170, 40, 60000, 300, 20, true);
        title.SetColour(0, 0, 128, 255, true);
    }
    void Draw() override { title.Draw(); }
    BoxItem* boxes[4] = {};
    Dialog title;
};

std::vector<States::GSMessage> g_Received;

class MenuProbeState : public GSDialogState {
public:
    MenuProbeState() { SetName("MenuProbeState"); }
    void Setup() override {
        AttachDialog(&menu, 0);
        FocusManager::SetCurrentGroup(&group);
        archive = LoadArchive("DEMO");
        Font* font = archive ? static_cast<Font*>(static_cast<ArchivePC*>(archive)->GetFont("DEMOFONT")) : nullptr;
        menu.title.SetFont(font);
        menu.title.SetText(&text::Get(text::MakeId(0, 0)));
    }
    void Cleanup() override {
        FocusManager::ReleaseGroup(&group);
        menu.title.SetFont(nullptr);
        ReleaseArchive(&archive);
    }
    void OnMessage(States::GSMessage* message) override {
        g_Received.push_back(*message);
        GSDialogState::OnMessage(message);
    }
    ColumnMenu menu;
    ControlGroup group;
    Archive* archive = nullptr;
};

struct MenuLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull);
        lastFrame = 400;
        g_Received.clear();
    }
};

}  // namespace

TEST_F(MenuLoop, DownDownSelectMovesTheFocusShowsItAndPressesTheThirdItem) {
    DrawPictures();
    MenuProbeState* probe = nullptr;
    std::vector<int> focusedAt;   // the focused box, frame by frame
    std::vector<TestImage> shots; // after start, after the first and the second down
    uint32_t pressedId = 0;
    uint32_t start = 0;
    onFrame = [&](uint32_t at) {
        // The probe comes once the front end has loaded its menu assets (from frame 5);
        // the frames below count from then as if it had been frame 5.
        if (!probe && at >= 5 && ResourceIcons::IsReady()) {
            ASSERT_NE(GSTopState::Instance(), nullptr);
            probe = new MenuProbeState;
            GSTopState::Instance()->SpawnState(probe, false, false);
            start = at;
        }
        if (!probe) return;
        const uint32_t frame = at - start + 5;
        int focused = -1;
        for (int i = 0; i < 4; ++i) {
            if (probe->menu.boxes[i]->IsFocused()) focused = i;
        }
        focusedAt.push_back(focused);
        pressedId = probe->menu.boxes[2]->GetId();
        switch (frame) {
        case 12: shots.push_back(Presented()); PushKey(SDL_SCANCODE_DOWN, true); break;
        case 13: PushKey(SDL_SCANCODE_DOWN, false); break;
        case 16: shots.push_back(Presented()); PushKey(SDL_SCANCODE_DOWN, true); break;
        case 17: PushKey(SDL_SCANCODE_DOWN, false); break;
        case 20: shots.push_back(Presented()); PushKey(SDL_SCANCODE_RETURN, true); break;
        case 21: PushKey(SDL_SCANCODE_RETURN, false); break;
        case 26: g_QuitFlag = 1; break;
        default: break;
        }
    };
    LogCapture log;
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_FALSE(log.contains("ERROR")) << log.text();
    ASSERT_GE(focusedAt.size(), 20u);
    // Frames 12, 16 and 20 (indices from frame 5): the focus on boxes 0, 1 and 2.
    EXPECT_EQ(focusedAt[12 - 5], 0);
    EXPECT_EQ(focusedAt[16 - 5], 1);
    EXPECT_EQ(focusedAt[20 - 5], 2);
    EXPECT_EQ(focusedAt.back(), 2) << "select moves nothing";

    // The state heard of the press of box 2 once, as a menu message from the root.
    int presses = 0;
    for (const States::GSMessage& m : g_Received) {
        if (m.code != 1) continue;
        ++presses;
        EXPECT_EQ(m.itemId, pressedId);
        EXPECT_EQ(m.fromMenu, 1u);
        EXPECT_EQ(m.sender, &GetGlobalTopState());
    }
    EXPECT_EQ(presses, 1);

    // Each frame shows the focused box yellow and the others grey; the title's text is
    // drawn in the demo font inside its box.
    ASSERT_EQ(shots.size(), 3u);
    for (size_t s = 0; s < shots.size(); ++s) {
        const TestImage& image = shots[s];
        ASSERT_GT(image.width, 0);
        const float sx = float(image.width) / 640.0f, sy = float(image.height) / 480.0f;
        auto X = [sx](int x) { return int(std::floor(float(x) * sx)); };
        auto Y = [sy](int y) { return int(std::floor(float(y) * sy)); };
        for (int i = 0; i < 4; ++i) {
            const int top = 140 + 70 * i;
            const uint32_t expected = int(s) == i ? kYellow : kGrey;
            EXPECT_TRUE(RegionIs(image, X(230), Y(top + 10), X(410), Y(top + 40), expected, 3))
                << "shot " << s << " box " << i;
            EXPECT_TRUE(RegionIs(image, X(220), Y(top + 5), X(221), Y(top + 45), 0xFFFFFFFFu, 3)) << "its border";
        }
        int ink = 0;
        for (int y = Y(42); y < Y(58); ++y) {
            for (int x = X(172); x < X(468); ++x) ink += (image.at(x, y) & 0xFF) > 200 ? 1 : 0;
        }
        EXPECT_GT(ink, 20) << "the title's text";
    }
}

} // namespace menu_loop_test
