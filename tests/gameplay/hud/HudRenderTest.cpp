// The HUD drawn on the GL-backed device in SDL's offscreen driver, over the demo
// archives of the assembled game tree (the first character's speedometer "DIAL1", the
// icons of "MapGeneral", the journey map "AA-BB" and the shared menu fonts): frames read
// back show the dial in the bottom right corner with its needle where the layout puts
// 0 and 70 mph, the round mini-map with the player's arrow at its centre, a far target
// pinned on its rim below it, nothing of the picture outside the mask, the trim ring,
// and the cash total in gold in the top left corner.

#include "ArchiveSettle.h"
#include "Headless.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "TestSettings.h"
#include "TestWindow.h"
#include "TradeTestSupport.h"
#include "core/ArcBank.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/FileList.h"
#include "core/LString.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/hud/HudLinks.h"
#include "gameplay/map/WorldMap.h"
#include "platform/d3d9/D3D9TestHooks.h"
#include "scene/SceneArchiveTypes.h"
#include "states/StateServices.h"
#include "states/menu/GSMenuGraphics.h"
#include "tests/platform/d3d9/ImageCheck.h"
#include "world/land/Land.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

namespace hud_render_test {

namespace {

struct Truck : HudLinks {
    PositionedObject* vehicle = nullptr;
    PositionedObject* PlayerVehicle() override { return vehicle; }
};

int Red(uint32_t c) { return int((c >> 16) & 0xFF); }
int Green(uint32_t c) { return int((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return int(c & 0xFF); }
bool IsNeedle(uint32_t c) { return Red(c) > 180 && Green(c) < 120 && Blue(c) < 100; }
bool IsPlayerArrow(uint32_t c) { return Red(c) > 180 && Green(c) > 150 && Blue(c) < 90; }
bool IsTargetGreen(uint32_t c) { return Green(c) > 150 && Red(c) < 90 && Blue(c) < 90; }
bool IsBlack(uint32_t c) { return Red(c) < 12 && Green(c) < 12 && Blue(c) < 12; }
bool IsGold(uint32_t c) { return Red(c) > 200 && Green(c) > 160 && Blue(c) < 80; }

class HudRenderTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string data = GV_GAME_DATA_DIR;
        if (!std::filesystem::exists(data + "/cdfiles.dat")) GTEST_SKIP() << "the game tree has not been assembled";
        D3D9ClearCreationFaults();
        TestSettingsClear();
        States::SetStepTimeSource(&step);
        lstring::InitSlots(400);
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterSceneArchiveTypes();
        RegisterRendererArchiveTypes();
        RegisterMapArchiveTypes();
        ASSERT_NE(TestWindow(), nullptr);
        renderer->setup(true);
        GrOpen(0, TestWindow());
        ASSERT_TRUE(GrIsOpen());
        ASSERT_EQ(FileList::GetInstance()->Open(("#" + data + "/cdfiles.dat").c_str(), (data + "/").c_str()), 1);
        ASSERT_TRUE(T_ARCBANK::InitSlotPool(4000));
        g_StaticGraphicsBank = T_ARCBANK::CreateSubBank("Static Graphics");
        g_StaticGraphicsBank->SetMemoryKind(2);
        ASSERT_TRUE(g_StaticGraphicsBank->Allocate(400, 32768, 0));
        g_GraphicsBank = T_ARCBANK::CreateSubBank(g_StaticGraphicsBank, 200, "Graphics");
        ASSERT_TRUE(g_GraphicsBank->Allocate(200, 32768, 0));
        ASSERT_TRUE(Poll([] { return GSMenuGraphics::Init(); }));
        ASSERT_FALSE(GSMenuGraphics::HasFailed());
        world.reset(new TradeWorld);
        ASSERT_EQ(world->ReadDemo(), 0);
        world->profile().StartCareer(800); // the first character: "DIAL1"
        GSHud::Build();
        g_HudVisible = 1;
        truck.SetPosition(Vec3{0, 0, 0});
        links.vehicle = &truck;
        SetHudLinks(&links);
    }
    void TearDown() override {
        if (GSHud::IsBuilt()) {
            Poll([] { return g_Hud.Unload(); });
            GSHud::Destroy();
        }
        SetHudLinks(nullptr);
        g_HudVisible = 0;
        world.reset();
        Poll([] { return GSMenuGraphics::Release(); });
        UnloadAllArchives();
        T_ARCBANK::Release(&g_GraphicsBank);
        T_ARCBANK::Release(&g_StaticGraphicsBank);
        T_ARCBANK::DeleteAllBanks();
        T_ARCBANK::ReleaseSlotPool();
        CloseArchiveLoader();
        GrClose();
        lstring::Release();
        States::SetStepTimeSource(nullptr);
    }
    // Polls until done; the archive worker may be slow on a busy machine, so only a
    // step that never finishes runs out of calls (ctest's timeout names it first).
    static bool Poll(const std::function<bool()>& step) {
        for (int i = 0; i < 20000000; ++i) {
            if (step()) return true;
            UpdateArchives();
            std::this_thread::yield();
        }
        return false;
    }
    TestImage Frame() {
        renderer->beginFrame(7);
        GrSetViewport(0, 0, 640, 480, 0, 1);
        g_Hud.Draw();
        EXPECT_GE(renderer->renderFrame(true), 0);
        TestImage image;
        EXPECT_TRUE(ReadFrontBuffer(renderer->device(), 640, 480, &image));
        return image;
    }
    // Keeps the frame in the failure folder when a check of it failed.
    void KeepOnFailure(const TestImage& image, const char* name) {
        if (HasFailure()) WritePpm(FailureFolder() + "/" + name + ".ppm", image);
    }

    float step = 1.0f / 60.0f;
    GameRendererImpl* renderer = GameRendererImpl::getInstance();
    std::unique_ptr<TradeWorld> world;
    PositionedObject truck;
    Truck links;
};

} // namespace

TEST_F(HudRenderTest, TheSpeedometerMapAndCashShowWhereTheyBelong) {
    ASSERT_TRUE(Poll([] { return g_Hud.Load(); }));
    ASSERT_TRUE(Poll([] { return g_Hud.SetupMap("AA-BB", 0); }));
    ASSERT_TRUE(g_Hud.GetMap().IsSetUp());
    g_Hud.ShowSpeedo(true);
    g_Hud.ShowMap(true);
    HudSpeedo& speedo = g_Hud.GetSpeedo();
    ASSERT_TRUE(speedo.HasDial());
    // The dial: 128 x 128 at (615 - 128, 470 - 128); the needles turn about its centre.
    EXPECT_EQ(speedo.GetX(), 487.0f);
    EXPECT_EQ(speedo.GetY(), 342.0f);
    float px = 0, py = 0;
    speedo.Pivot(&px, &py);
    EXPECT_EQ(px, 551.0f);
    EXPECT_EQ(py, 406.0f);
    // A target far behind the truck (which faces +z; the map turns its heading up): pinned
    // on the rim below the centre.
    PositionedObject target;
    target.SetPosition(Vec3{0, 0, -2000});
    ASSERT_NE(g_Hud.AddMapIcon(&target, 3, false), nullptr);
    world->career().GetBonusTally().AddEvent(5, 1234);
    GSCashDisplay& cash = g_Hud.GetCashDisplay();
    cash.CountUp().value = cash.CountUp().target = 1.0f;

    // 0 mph: the needle points at 135 + 90 degrees from up, toward the lower left.
    speedo.Speed().value = 0.0f;
    const TestImage still = Frame();
    const float a0 = 225.0f * 3.14159265f / 180.0f;
    EXPECT_TRUE(IsNeedle(still.at(int(px + 30 * std::sin(a0)), int(py - 30 * std::cos(a0)))));
    EXPECT_FALSE(IsNeedle(still.at(int(px), int(py) - 30))) << "nothing of the needle straight up";
    // The map: the panel is 128 wide at (91, 406); the arrow at its centre, the target on
    // the 54-pixel rim below it, the picture inside the round mask and nothing outside.
    EXPECT_TRUE(IsPlayerArrow(still.at(91, 404)));
    EXPECT_TRUE(IsTargetGreen(still.at(91, 406 + 54))) << std::hex << still.at(91, 460);
    EXPECT_FALSE(IsBlack(still.at(91 - 40, 406))) << "the map's picture inside the mask";
    EXPECT_TRUE(IsBlack(still.at(30, 345))) << "nothing in the panel's corner outside the mask";
    EXPECT_GT(Red(still.at(91 + 64, 406)), 150) << "the character's red trim ring";
    // The total "$1,234" in gold, its right edge at x 178, 23 down.
    int gold = 0;
    for (int y = 23; y < 50; ++y) {
        for (int x = 100; x < 180; ++x) gold += IsGold(still.at(x, y)) ? 1 : 0;
    }
    EXPECT_GT(gold, 20) << "the total in gold";
    KeepOnFailure(still, "still");

    // 70 mph: 135 + 70 x 270 / 140 = 270 degrees, a quarter turn on: straight up.
    speedo.Speed().value = 70.0f;
    const TestImage moving = Frame();
    EXPECT_TRUE(IsNeedle(moving.at(int(px), int(py) - 30)));
    EXPECT_FALSE(IsNeedle(moving.at(int(px + 30 * std::sin(a0)), int(py - 30 * std::cos(a0)))));
    KeepOnFailure(moving, "moving");

    // Hidden: nothing of the HUD is drawn.
    g_HudVisible = 0;
    const TestImage hidden = Frame();
    EXPECT_TRUE(IsBlack(hidden.at(91, 404)));
    EXPECT_TRUE(IsBlack(hidden.at(int(px), int(py) - 30)));
    g_HudVisible = 1;
}

} // namespace hud_render_test
