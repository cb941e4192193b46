// The HUD in the running game. A test state under the top state stands in for the
// in-game state: it loads the HUD (the first character's speedometer, the map icons, the
// cash icon), sets the journey map "AA-BB" up around a truck at the origin, adds a far
// target, shows the speedometer and the map, puts a cash amount on the run and draws the
// HUD every frame. Frames read back show the dial at (615 - width, 470 - height) with
// the needle where "DialsOffset" puts the truck's speed at 0 and at 70 mph, the map with
// the player's arrow at its centre and the target pinned on its rim, and the total in
// gold; once the state has left, the HUD's archives are gone and its counts at rest.

#include "GameLoop.h"
#include "core/Archive.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/hud/HudLinks.h"
#include "platform/win32/Window.h"
#include "shell/FatalMessage.h"
#include "shell/InGame.h"
#include "trading/world/CareerState.h"
#include "trading/world/PlayerProfile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hud_loop_test {

namespace {

struct TruckLinks : HudLinks {
    PositionedObject truck;
    float speed = 0.0f; // metres per second
    PositionedObject* PlayerVehicle() override { return &truck; }
    float PlayerSpeed() override { return speed; }
};

// What the in-game state will do with the HUD: load it, set its map up, show it, update
// and draw it, unload it.
class HudProbeState : public States::BaseState {
public:
    explicit HudProbeState(TruckLinks* links) : m_Links(links) { SetName("HudProbe"); }
    void Setup() override {
        if (g_PlayerProfile) {
            g_PlayerProfile->StartCareer(800); // the first character: "DIAL1"
            g_PlayerProfile->GetCareer().GetBonusTally().AddEvent(5, 1234);
        }
        SetHudLinks(m_Links);
    }
    int32_t Load() override {
        if (m_Step == 0 && g_Hud.Load()) ++m_Step;
        if (m_Step == 1 && g_Hud.SetupMap("AA-BB", 0)) ++m_Step;
        if (m_Step != 2) return -1;
        g_Hud.ShowSpeedo(true);
        g_Hud.ShowMap(true);
        m_Target.SetPosition(Vec3{0, 0, -2000});
        g_Hud.AddMapIcon(&m_Target, 3, false);
        return 0;
    }
    void Start() override {
        g_HudVisible = 1;
        GSCashDisplay& cash = g_Hud.GetCashDisplay();
        cash.CountUp().target = 1.0f;
        cash.Icon().Restart();
        loaded = true;
    }
    int32_t Update() override {
        g_Hud.Update();
        return -1;
    }
    void Draw() override { g_Hud.Draw(); }
    int32_t Unload() override {
        if (!g_Hud.Unload()) return -1;
        g_HudVisible = 0;
        SetHudLinks(nullptr);
        return 0;
    }
    bool loaded = false;

private:
    TruckLinks* m_Links;
    PositionedObject m_Target;
    int m_Step = 0;
};

class HudLoop : public GameLoopTest {
protected:
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
    }
    void TearDown() override {
        GameLoopTest::TearDown();
        g_HudVisible = 0;
        SetHudLinks(nullptr);
    }
};

// A pixel of the 640 x 480 screen in a frame of any size.
uint32_t At(const TestImage& image, float x, float y) {
    return image.at(int(x * float(image.width) / 640.0f), int(y * float(image.height) / 480.0f));
}
int Red(uint32_t c) { return int((c >> 16) & 0xFF); }
int Green(uint32_t c) { return int((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return int(c & 0xFF); }
bool IsNeedle(uint32_t c) { return Red(c) > 180 && Green(c) < 120 && Blue(c) < 100; }
bool IsArrow(uint32_t c) { return Red(c) > 180 && Green(c) > 150 && Blue(c) < 90; }
bool IsTarget(uint32_t c) { return Green(c) > 150 && Red(c) < 90 && Blue(c) < 90; }
bool IsGold(uint32_t c) { return Red(c) > 200 && Green(c) > 160 && Blue(c) < 80; }

} // namespace

TEST_F(HudLoop, TheHudShowsTheSpeedometerTheMapAndTheCash) {
    DrawPictures();
    TruckLinks links;
    HudProbeState* probe = nullptr;
    uint32_t shown = 0, left = 0;
    std::vector<TestImage> shots;
    float dialX = -1, dialY = -1, pivotX = 0, pivotY = 0;
    bool gone = false, restful = false;
    OnFramesAfterBoot([&](uint32_t at) {
        if (at == 1) {
            probe = new HudProbeState(&links);
            GSTopState::Instance()->SpawnSubState(0, probe, false, false); // where the in-game state runs
        }
        if (!probe) return;
        if (shown == 0 && probe->loaded) {
            shown = at;
            dialX = g_Hud.GetSpeedo().GetX();
            dialY = g_Hud.GetSpeedo().GetY();
            g_Hud.GetSpeedo().Pivot(&pivotX, &pivotY);
        }
        if (shown == 0) return;
        if (at == shown + 10) {
            shots.push_back(Presented()); // at rest: 0 mph
            links.speed = 70.0f / 2.23704f;
        }
        if (at == shown + 40) {
            shots.push_back(Presented()); // 70 mph
            probe->LeaveState();
            left = at;
        }
        if (left != 0 && GSTopState::Instance()->GetSubState(0) == nullptr && !gone) {
            gone = true;
            restful = !IsArchiveListed("MapGeneral.arc") && !IsArchiveListed("DIAL1.arc") &&
                      !IsArchiveListed("left_title") && !IsArchiveListed("AA-BB") &&
                      g_Hud.GetCashDisplay().GetQueueCount() == 0 && g_Hud.GetHudDialog(0) == nullptr &&
                      !g_Hud.GetMap().IsSetUp();
            g_QuitFlag = 1;
        }
    });
    EXPECT_EQ(RunApp(), 0);
    EXPECT_STREQ(GetLastMessageBoxText(), "");
    ASSERT_NE(shown, 0u) << "the HUD loaded";
    ASSERT_EQ(shots.size(), 2u);
    // The dial: 128 x 128, its right and bottom edges at 615 and 470.
    EXPECT_EQ(dialX, 615.0f - 128.0f);
    EXPECT_EQ(dialY, 470.0f - 128.0f);
    // At 0 mph the needle points 135 + 90 degrees round from up (the lower left); at 70
    // mph 135 + 70 x 270 / 140 + 90 = 360: straight up.
    const float down = 225.0f * 3.14159265f / 180.0f;
    const float lowerLeftX = pivotX + 30 * std::sin(down), lowerLeftY = pivotY - 30 * std::cos(down);
    EXPECT_TRUE(IsNeedle(At(shots[0], lowerLeftX, lowerLeftY)));
    EXPECT_FALSE(IsNeedle(At(shots[0], pivotX, pivotY - 30)));
    EXPECT_TRUE(IsNeedle(At(shots[1], pivotX, pivotY - 30)));
    EXPECT_FALSE(IsNeedle(At(shots[1], lowerLeftX, lowerLeftY)));
    // The map at (91, 406): the player's arrow at its centre; the target, behind the truck
    // (which faces +z; ahead is up), pinned on the rim 54 pixels below it.
    EXPECT_TRUE(IsArrow(At(shots[0], 91, 404)));
    EXPECT_TRUE(IsTarget(At(shots[0], 91, 406 + 54)));
    // The total "$1,234" in gold at the top left, once the count-up has risen (2 s in).
    int gold = 0;
    for (int y = 23; y < 50; ++y) {
        for (int x = 100; x < 180; ++x) gold += IsGold(At(shots[1], float(x), float(y))) ? 1 : 0;
    }
    EXPECT_GT(gold, 20);
    EXPECT_TRUE(gone);
    EXPECT_TRUE(restful) << "after the stay the HUD's archives are gone and its counts at rest";
}

} // namespace hud_loop_test
