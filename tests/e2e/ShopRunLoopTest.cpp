// A visit to the town store in the running game, headless on the demo tree with the fake
// clock: a begun career of driver 32 drives into the first town and its trading post
// opens after the arrival summary; keys do the rest.
// "Shop" opens the store; the shop's scene loads and the storekeeper zooms in and greets;
// the buy tab buys 3 units of fuel (cash and hold change, the till rings), the sell tab
// sells 2 parcels from the cab, the price chart opens over the buy list, a flatbed
// trailer is bought for the timber and an upgrade from the upgrade tab; back leaves
// through the farewell of a profitable visit. Frames read back show the menu, the list,
// the picker, the chart and the gauge; back at the post the flatbed is on the rig.
// Behind the menu, the shop's yard reaches the horizon: the rows just under the middle of
// the picture (the camera looks level, a unit over the floor) show what stands at the
// yard's back, not the sky's distant land under its hills between the floor and the sky.

#include "ArrivalSteps.h"
#include "GameLoop.h"
#include "MainMenuSteps.h"
#include "PostVisitSteps.h"
#include "ScreenRead.h"
#include "TipSteps.h"

#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/ingame/GSGameState.h"
#include "frontend/GSConfirmDialogState.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButton.h"
#include "states/menu/MenuSlider.h"
#include "trading/towns/GSPickAmountState.h"
#include "trading/towns/GSPriceGraphState.h"
#include "trading/towns/GSStore3DState.h"
#include "trading/towns/GSStoreState.h"
#include "trading/towns/GSBuyState.h"
#include "trading/towns/StoreList.h"
#include "trading/towns/StoreUi.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "vehicle/VehicleMover.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace shop_run_loop_test {

namespace {

using postvisit::Post;
using postvisit::Store;

GSStoreTabState* Tab(int id) { return postvisit::StoreTab(id); }
GSPickAmountState* Picker(int tab) { return postvisit::StorePicker(tab); }
const StoreListRow* Selected(int tab) { return postvisit::StoreSelected(tab); }

// The question box open over the state (its child), or null.
GSConfirmDialogState* Question(States::BaseState* over) { return ChildAs<GSConfirmDialogState>(over); }

bool YesFocused(GSConfirmDialogState* box) {
    return box != nullptr && box->GetChoiceButton(0) != nullptr && box->GetChoiceButton(0)->IsFocused();
}

CareerState& Career() { return g_PlayerProfile->GetCareer(); }
ResourceDef* ResourceNamed(int32_t nameId) {
    for (ResourceDef& r : g_GameWorld->m_Resources) {
        if (r.m_NameId == nameId) return &r;
    }
    return nullptr;
}

constexpr int32_t kFuel = 600, kParcel = 603, kTimber = 602;

struct Heard {
    std::vector<int32_t> sounds;
    int Count(int32_t sound) const {
        int n = 0;
        for (int32_t s : sounds) n += s == sound ? 1 : 0;
        return n;
    }
};

// Pixels that differ between two frames of the same size (all of them when the sizes differ).
int CountDifferentPixels(const TestImage& a, const TestImage& b) {
    if (a.width != b.width || a.height != b.height || a.argb.empty()) return int(a.argb.size() + b.argb.size());
    int n = 0;
    for (size_t i = 0; i < a.argb.size(); ++i) n += (a.argb[i] & 0xFFFFFFu) != (b.argb[i] & 0xFFFFFFu) ? 1 : 0;
    return n;
}

// Pixels of the rows from 2 to 14 under the picture's middle (the middle three quarters of
// its width) within 12 of the colour in each of R, G and B.
int CountUnderHorizon(const TestImage& image, uint32_t rgb) {
    int n = 0;
    for (int y = image.height / 2 + 2; y < image.height / 2 + 14; ++y) {
        for (int x = image.width / 8; x < image.width * 7 / 8; ++x) {
            const uint32_t c = image.at(x, y);
            bool near = true;
            for (int shift = 0; shift <= 16; shift += 8) {
                near = near && std::abs(int((c >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) <= 12;
            }
            n += near ? 1 : 0;
        }
    }
    return n;
}

// The question over the buy tab that answers with that word ("CONFIRM", "TRAILER").
GSConfirmDialogState* QuestionAnswering(const char* word) {
    GSConfirmDialogState* q = Question(Tab(0));
    return q != nullptr && Running(q) && std::strcmp(q->GetMessageWord(), word) == 0 ? q : nullptr;
}

void Listen(int32_t sound, void* self) { static_cast<Heard*>(self)->sounds.push_back(sound); }

struct ShopRunLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "pc/videos", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        UseLoopbackSound();
        lastFrame = 9000;
    }
    void TearDown() override {
        StoreUi::SetSoundListener(nullptr, nullptr);
        GameLoopTest::TearDown();
    }
    ScriptedRun run;
};

} // namespace

TEST_F(ShopRunLoop, AVisitBuysSellsChartsSwapsTheTrailerUpgradesAndLeavesThroughTheFarewell) {
    DrawPictures();
    Heard heard;
    TestImage menuShot, listShot, pickerShot, chartShot;
    int32_t cashBefore = 0, fuelPrice = 0, fuelBefore = 0, parcelsBefore = 0;
    int32_t cashBeforeSale = 0, parcelPrice = 0;
    bool zoomedBeforeGreeting = false;
    bool sceneStarted = false;
    VehicleMover* oldTrailer = nullptr;
    int32_t farewellPhaseSeen = 0;
    VisitResult result = VisitResult::NoTrade;
    int32_t upgradeCash = 0;
    StdUpgrade* upgradeBought = nullptr;
    int32_t trailerType = -1;
    bool newTrailer = false, upgradeOwned = false;

    arrival::Seen arrived;
    run.Do("listen", [&] { StoreUi::SetSoundListener(&Listen, &heard); });
    arrival::DriveIntoTown(run, arrived, "TRUCKER1", &Presented)
        .Do("the rig", [&] { oldTrailer = GSGameState::GetPlayerTrailer(); });
    // The post's first-visit tip, read and closed.
    tipsteps::CloseTips(run, 30, "the post's tip")
        .Tap(SDL_SCANCODE_RETURN, "shop")
        .Wait([] { return Store() != nullptr; }, "store", 120)
        // The scene loads (the shop's land block, its characters, the music), begins, and
        // the storekeeper zooms in and greets; then the menu takes input.
        // The store's first-visit tip comes up as its scene begins: read and closed.
        .Wait(tipsteps::ClosingTips([&] {
                  GSStore3DState* scene = GSStore3DState::Running();
                  if (scene != nullptr && scene->HasStarted()) sceneStarted = true;
                  if (Store()->GetPhase() == 2) zoomedBeforeGreeting = true;
                  return Store()->IsInputEnabled() && Store()->GetPhase() == 4;
              }),
              "greeting", 2400)
        .Frames(40)
        .Do("menu", [&] { menuShot = Presented(); })
        // Buy: the first choice opens the buy tab; fuel goes into the tanker.
        .Tap(SDL_SCANCODE_RETURN, "buy")
        .Wait([] { return Store()->GetCurrentTab() == 0 && Selected(0) != nullptr; }, "buy list", 300);
    // The buy list's tip (the price chart's key), read and closed.
    tipsteps::CloseTips(run, 20, "the buy list's tip")
        .TapUntil(SDL_SCANCODE_DOWN, [] { return Selected(0)->resource && Selected(0)->resource->m_NameId == kFuel; },
                  "fuel row")
        .Frames(30)
        .Do("list",
            [&] {
                listShot = Presented();
                cashBefore = Career().GetCash();
                fuelBefore = Career().m_TrailerHold.GetUnits(ResourceNamed(kFuel));
                fuelPrice = Store()->GetTrader()->GetBuyPrice(ResourceNamed(kFuel));
            })
        .Tap(SDL_SCANCODE_RETURN, "pick fuel")
        .Wait([] { return Picker(0) != nullptr && Running(Picker(0)); }, "picker", 300)
        // Held, the key repeats down from the maximum; taps take the last few.
        .Do("hold down", [] { PushKey(SDL_SCANCODE_DOWN, true); })
        .Wait([] { return Picker(0)->GetCurrentAmount() <= 12; }, "near three", 400)
        .Do("let go", [] { PushKey(SDL_SCANCODE_DOWN, false); })
        .Frames(2)
        .TapUntil(SDL_SCANCODE_DOWN, [] { return Picker(0)->GetCurrentAmount() == 3; }, "three", 40)
        .Frames(20)
        .Do("picker", [&] { pickerShot = Presented(); })
        .Tap(SDL_SCANCODE_RETURN, "bought")
        .Wait([] { return Picker(0) == nullptr; }, "picker gone", 300)
        .Frames(10)
        .Do("checked purchase",
            [&] {
                EXPECT_EQ(Career().m_TrailerHold.GetUnits(ResourceNamed(kFuel)), fuelBefore + 3);
                EXPECT_EQ(Career().GetCash(), cashBefore - 3 * fuelPrice);
                EXPECT_EQ(heard.Count(FESounds::SOUND_KERCHING), 1);
            })
        // The price chart over the buy list (button 30), closed again by back.
        .Tap(SDL_SCANCODE_SPACE, "chart")
        .Wait([] { return static_cast<GSBuyState*>(Tab(0))->GetPriceGraph() != nullptr; }, "chart open", 120)
        .Frames(60)
        .Do("chart", [&] { chartShot = Presented(); })
        .Tap(SDL_SCANCODE_ESCAPE, "chart closed")
        .Wait([] { return static_cast<GSBuyState*>(Tab(0))->GetPriceGraph() == nullptr; }, "chart gone", 300)
        // Sell: two parcels from the cab, at a price that makes the visit pay.
        .Tap(SDL_SCANCODE_ESCAPE, "buy closed")
        .Wait([] { return Store()->GetCurrentTab() == -1; }, "menu again", 300);
    // With the first tab closed and the cash for the juror, the juror's tip, read and closed.
    tipsteps::CloseTips(run, 20, "the juror's tip")
        .TapUntil(SDL_SCANCODE_RIGHT, [] { return Store()->GetMenuSlider()->GetValue() == 1; }, "to sell")
        .Do("parcel price",
            [&] {
                for (StoreItem& item : Store()->GetTrader()->m_Stock) {
                    if (item.m_Definition == ResourceNamed(kParcel)) item.m_CurrSellPrice = 400;
                }
                parcelPrice = Store()->GetTrader()->GetSellPrice(ResourceNamed(kParcel));
                parcelsBefore = Career().m_CabHold.GetUnits(ResourceNamed(kParcel));
                cashBeforeSale = Career().GetCash();
            })
        .Tap(SDL_SCANCODE_RETURN, "sell")
        .Wait([] { return Store()->GetCurrentTab() == 1 && Selected(1) != nullptr; }, "sell list", 300)
        .TapUntil(SDL_SCANCODE_DOWN,
                  [] { return Selected(1)->resource && Selected(1)->resource->m_NameId == kParcel; }, "parcel row")
        .Tap(SDL_SCANCODE_RETURN, "pick parcels")
        .Wait([] { return Picker(1) != nullptr && Running(Picker(1)); }, "sell picker", 300)
        .TapUntil(SDL_SCANCODE_DOWN, [] { return Picker(1)->GetCurrentAmount() == 2; }, "two", 400)
        .Tap(SDL_SCANCODE_RETURN, "sold")
        .Wait([] { return Picker(1) == nullptr; }, "sell picker gone", 300)
        .Frames(10)
        .Do("checked sale",
            [&] {
                EXPECT_EQ(Career().m_CabHold.GetUnits(ResourceNamed(kParcel)), parcelsBefore - 2);
                EXPECT_EQ(Career().GetCash(), cashBeforeSale + 2 * parcelPrice);
            })
        // The trailer: timber needs a flatbed; the buy tab offers it and the store sells it.
        .Tap(SDL_SCANCODE_ESCAPE, "sell closed")
        .Wait([] { return Store()->GetCurrentTab() == -1; }, "menu once more", 300)
        .TapUntil(SDL_SCANCODE_LEFT, [] { return Store()->GetMenuSlider()->GetValue() == 0; }, "to buy")
        .Tap(SDL_SCANCODE_RETURN, "buy again")
        .Wait([] { return Store()->GetCurrentTab() == 0 && Selected(0) != nullptr; }, "buy list again", 300)
        .TapUntil(SDL_SCANCODE_DOWN,
                  [] { return Selected(0)->resource && Selected(0)->resource->m_NameId == kTimber; }, "timber row")
        .Tap(SDL_SCANCODE_RETURN, "timber")
        .Wait([] { return QuestionAnswering("CONFIRM") != nullptr; }, "trailer needed", 300)
        .TapUntil(SDL_SCANCODE_LEFT, [] { return YesFocused(QuestionAnswering("CONFIRM")); }, "yes, a trailer")
        .Tap(SDL_SCANCODE_RETURN, "wants one")
        .Wait([] { return QuestionAnswering("TRAILER") != nullptr; }, "the trailer's price", 300)
        .Frames(10)
        .TapUntil(SDL_SCANCODE_LEFT, [] { return YesFocused(QuestionAnswering("TRAILER")); }, "yes, buy it")
        .Tap(SDL_SCANCODE_RETURN, "trailer bought")
        .Wait([] { return Career().GetTrailerType() == 3 && Store()->GetPendingTrailerSwaps() == 0 &&
                          GSGameState::GetPlayerTrailer() != nullptr; },
              "trailer swapped", 1200)
        // The upgrade tab: the first row the cash allows.
        .Tap(SDL_SCANCODE_ESCAPE, "buy closed again")
        .Wait([] { return Store()->GetCurrentTab() == -1; }, "menu for upgrades", 300)
        .TapUntil(SDL_SCANCODE_RIGHT, [] { return Store()->GetMenuSlider()->GetValue() == 2; }, "to upgrades")
        .Tap(SDL_SCANCODE_RETURN, "upgrades")
        .Wait([] { return Store()->GetCurrentTab() == 2 && Selected(2) != nullptr; }, "upgrade list", 300)
        // A plain upgrade (label 281): not a trailer or a truck design.
        .TapUntil(SDL_SCANCODE_DOWN,
                  [] { return Selected(2)->upgrade != nullptr && !Selected(2)->greyed &&
                              Selected(2)->upgrade->GetLabelId() == 281; },
                  "an upgrade the cash allows", 30)
        .Do("upgrade chosen",
            [&] {
                upgradeBought = Selected(2)->upgrade;
                upgradeCash = Career().GetCash();
            })
        .Tap(SDL_SCANCODE_RETURN, "upgrade")
        .Wait([] { return Question(Tab(2)) != nullptr && Running(Question(Tab(2))); }, "upgrade question", 300)
        .TapUntil(SDL_SCANCODE_LEFT, [] { return YesFocused(Question(Tab(2))); }, "yes, upgrade")
        .Tap(SDL_SCANCODE_RETURN, "upgraded")
        .Wait([&] { return Question(Tab(2)) == nullptr && Career().GetCash() < upgradeCash; }, "paid", 300)
        // Leave: back closes the tab, back again says goodbye.
        .Tap(SDL_SCANCODE_ESCAPE, "upgrades closed")
        .Wait([] { return Store()->GetCurrentTab() == -1; }, "menu to leave", 300)
        .Frames(10)
        .Do("result", [&] { result = GSStoreState::ComputeVisitResult(Career().GetStats()); })
        .Tap(SDL_SCANCODE_ESCAPE, "leave")
        .Wait(
            [&] {
                if (Store() != nullptr && Store()->GetPhase() == 7) farewellPhaseSeen = 1;
                return Store() == nullptr && Post() != nullptr;
            },
            "back at the post", 1200)
        .Frames(30)
        // The career as the visit left it (the profile is gone once the game has quit).
        .Do("the rig after",
            [&] {
                trailerType = Career().GetTrailerType();
                newTrailer = GSGameState::GetPlayerTrailer() != oldTrailer;
                upgradeOwned = upgradeBought != nullptr && Career().GetCurrentTable() != nullptr &&
                               Career().GetCurrentTable()->IsOwned(upgradeBought);
            });

    // From the first frame: the drive starts its career from the title.
    onFrame = [this](uint32_t at) {
        for (int step = 0; step < 3; ++step) MixOneFrame(); // the sound of three steps
        run.Frame(at);
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(run.Done()) << run.Failure();

    EXPECT_TRUE(arrived.summaryShown) << "the post opened after a real arrival";
    EXPECT_TRUE(sceneStarted) << "the shop's cut-scene began";
    EXPECT_TRUE(zoomedBeforeGreeting);
    EXPECT_EQ(result, VisitResult::Profit);
    EXPECT_EQ(farewellPhaseSeen, 1) << "the store left through its farewell";
    EXPECT_EQ(trailerType, 3) << "the flatbed";
    EXPECT_TRUE(newTrailer) << "a new trailer on the rig";
    EXPECT_NE(upgradeBought, nullptr);
    EXPECT_TRUE(upgradeOwned);
    // The town's sky (the demo scenery's "skySSC") shows its distant land, 104,136,88, under
    // its hills and below the horizon; the yard hides all of it.
    EXPECT_EQ(CountUnderHorizon(menuShot, 0x688858u), 0) << "a band of the sky's distant land under the horizon";
    // The frames: the list, the picker and the chart each change the picture of the menu.
    EXPECT_GT(CountDifferentPixels(menuShot, listShot), 1000);
    EXPECT_GT(CountDifferentPixels(listShot, pickerShot), 500);
    EXPECT_GT(CountDifferentPixels(listShot, chartShot), 500);
}

} // namespace shop_run_loop_test
