// The menu assets in the running game: the front end loads the shared menu archive, the
// icon archive of its language and the front-end sounds from its tree; a test screen
// under the top state shows a popping image, a glowing image and a carousel of shared
// materials that injected arrow keys scroll; the frames read back show the selection
// centred with its neighbours smaller and fainter; at exit every archive and bank goes.

#include "GameLoop.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "VirtualPad.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "frontend/GlobalTopState.h"
#include "platform/win32/Time.h"
#include "scene/PCMaterial.h"
#include "shell/CGVX.h"
#include "shell/FatalMessage.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "sound/SampleArchive.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuListView.h"
#include "states/menu/ResourceIcons.h"
#include "states/widgets/MenuImage.h"
#include "tests/platform/d3d9/ImageCheck.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace menu_assets_loop_test {

namespace {

// Seven items of solid colours, drawn with the shared blank material.
constexpr uint32_t kColours[7] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0xFFFFFF};

struct ColourItem : MenuListItem {
    uint32_t colour = 0;
};

class ColourRow : public MenuListRow {
public:
    void Draw() override {
        const ColourItem* item = static_cast<const ColourItem*>(GetRecord());
        if (!IsEnabled() || item == nullptr || material == nullptr) return;
        Rect r;
        GetRawRect(&r.x, &r.y, &r.w, &r.h);
        const uint32_t alpha = uint32_t(GetOpacity() * 255.0f) & 0xFFu;
        material->Draw2D(r.x, r.y, GetDepth(), r.w, r.h, alpha << 24 | item->colour, false);
    }
    PCMaterial* material = nullptr;
};

class ColourSource : public MenuListSource {
public:
    ColourSource() {
        for (int i = 0; i < 7; ++i) items[i].colour = kColours[i];
        SetRowCount(16);
    }
    int32_t RowCount() override { return int32_t(rows.size()); }
    MenuListRow* GetRow(int32_t i) override { return rows[size_t(i)].get(); }
    void SetRowCount(int32_t n) override {
        rows.clear();
        for (int32_t i = 0; i < n; ++i) rows.push_back(std::make_unique<ColourRow>());
    }
    int32_t ItemCount() override { return 7; }
    MenuListItem* GetItem(int32_t i) override { return &items[i]; }
    void SetItemCount(int32_t) override {}
    ColourItem items[7];
    std::vector<std::unique_ptr<ColourRow>> rows;
};

class CarouselProbeState : public States::BaseState {
public:
    CarouselProbeState() { SetName("CarouselProbe"); }
    void Setup() override {
        pop.SetImage(GSMenuGraphics::LoadMaterial("BUTTON"), false);
        pop.SetRect(100, 100, 60000, 64, 64, true);
        pop.StartPop(0.0f, 0.2f, 0.08f, 1.25f, 0.0f, 1.0f);
        glow.SetImage(GSMenuGraphics::LoadMaterial("BLANKMATERIAL"), false);
        glow.SetRect(540, 100, 60000, 64, 64, true);
        glow.SetMotion(0.0f, 0.5f, 0);
        for (auto& row : source.rows) row->material = GSMenuGraphics::LoadMaterial("BLANKMATERIAL");
        view.SetBorderWidth(0);
        view.SetSource(&source);
        view.SetRect(20, 300, 60000, 600, 100, true);
        view.SetCount(7);
        view.Select(3, true);
    }
    int32_t Update() override {
        pop.Update();
        glow.Update();
        view.Update();
        view.Arrange();
        return -1;
    }
    void Draw() override {
        pop.Draw();
        glow.Draw();
        view.Draw();
    }
    MenuAnimImage pop;
    MenuGlowImage glow;
    ColourSource source;
    MenuListView view;
};

struct MenuAssetsLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull);
        lastFrame = 400;
    }
};

// The channel (shift 16 red, 8 green, 0 blue) at a 640 x 480 point of a frame.
int Channel(const TestImage& image, int x, int y, int shift) {
    const float sx = float(image.width) / 640.0f, sy = float(image.height) / 480.0f;
    return int((image.at(int(float(x) * sx), int(float(y) * sy)) >> shift) & 0xFFu);
}

// The width (640 x 480 pixels) of the run of pixels on row y around x whose channel is lit.
int RunWidth(const TestImage& image, int x, int y, int shift) {
    int left = x, right = x;
    while (left > 0 && Channel(image, left - 1, y, shift) > 40) --left;
    while (right < 639 && Channel(image, right + 1, y, shift) > 40) ++right;
    return right - left + 1;
}

}  // namespace

TEST_F(MenuAssetsLoop, ImagesAndACarouselOfSharedMaterialsScrollWithTheArrowKeys) {
    DrawPictures();
    CarouselProbeState* probe = nullptr;
    uint32_t start = 0;
    bool assetsLoaded = false, iconsLoaded = false, soundsListed = false, sharedBank = false;
    std::vector<TestImage> shots; // at start, popped, then after the right arrow
    int selectionAfterKey = -1;
    onFrame = [&](uint32_t at) {
        if (!probe && at >= 3 && ResourceIcons::IsReady()) {
            Archive* menu = FindArchive("GLOBALMENUASSETS");
            Archive* icons = FindArchive("RESOURCEICONS_ENG");
            assetsLoaded = menu && menu->IsLoaded() && !GSMenuGraphics::HasFailed();
            iconsLoaded = icons && icons->IsLoaded() && ResourceIcons::GetIcon(7) != nullptr;
            soundsListed = SampleArchive::Exists("frontEndSounds");
            sharedBank = GSMenuGraphics::GetSharedBank() != nullptr;
            probe = new CarouselProbeState;
            GSTopState::Instance()->SpawnState(probe, false, false);
            start = at;
            shots.push_back(Presented());
        }
        if (!probe) return;
        switch (at - start) {
        case 10: shots.push_back(Presented()); PushKey(SDL_SCANCODE_RIGHT, true); break;
        case 11: PushKey(SDL_SCANCODE_RIGHT, false); break;
        case 12: selectionAfterKey = probe->view.GetSelection(); break;
        case 24: shots.push_back(Presented()); g_QuitFlag = 1; break;
        default: break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    EXPECT_TRUE(assetsLoaded);
    EXPECT_TRUE(iconsLoaded);
    EXPECT_TRUE(soundsListed);
    EXPECT_TRUE(sharedBank);
    // Exit released every archive and bank.
    EXPECT_EQ(GetFirstArchive(), nullptr);
    EXPECT_EQ(T_ARCBANK::GetFirstBank(), nullptr);
    EXPECT_EQ(SampleArchive::GetFirst(), nullptr);
    EXPECT_EQ(GSMenuGraphics::SharedArc, nullptr);
    EXPECT_EQ(selectionAfterKey, 4);

    ASSERT_EQ(shots.size(), 3u);
    // Before the probe's first step nothing of it shows; once popped the button is red
    // in its centre and the glow is lit.
    EXPECT_LT(Channel(shots[0], 100, 100, 16), 40);
    EXPECT_GT(Channel(shots[1], 100, 100, 16), 180) << "the popped button";
    EXPECT_LT(Channel(shots[1], 100, 100, 8), 100);
    EXPECT_GT(Channel(shots[1], 540, 100, 8), 200) << "the glow, faded in";
    // Selection 3 (yellow) in the centre at full size and opacity; its neighbours (blue
    // at the left, cyan at the right) narrower and fainter.
    const TestImage& before = shots[1];
    EXPECT_GT(Channel(before, 320, 350, 16), 240);
    EXPECT_GT(Channel(before, 320, 350, 8), 240);
    const int centreWidth = RunWidth(before, 320, 350, 16);
    EXPECT_NEAR(centreWidth, 96, 4);
    const int leftBlue = Channel(before, 200, 350, 0);
    EXPECT_GT(leftBlue, 60);
    EXPECT_LT(leftBlue, 220) << "fainter";
    EXPECT_LT(Channel(before, 200, 350, 16), 40);
    const int leftWidth = RunWidth(before, 200, 350, 0);
    EXPECT_LT(leftWidth, centreWidth - 8);
    EXPECT_GT(leftWidth, 40);
    // After the right arrow the carousel has scrolled: cyan (item 4) in the centre.
    const TestImage& after = shots[2];
    EXPECT_LT(Channel(after, 320, 350, 16), 40);
    EXPECT_GT(Channel(after, 320, 350, 8), 240);
    EXPECT_GT(Channel(after, 320, 350, 0), 240);
    EXPECT_NEAR(RunWidth(after, 320, 350, 0), 96, 4);
    const int leftYellow = Channel(after, 200, 350, 16);
    EXPECT_GT(leftYellow, 60) << "the old selection is now the fainter neighbour";
    EXPECT_LT(leftYellow, 220);
}

} // namespace menu_assets_loop_test
