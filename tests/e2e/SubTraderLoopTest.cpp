// The roadside sub-trader in the played game, headless on the demo tree: a begun career
// of driver 32 whose juror's bribe has unlocked the sub-trader ("SUBT" at SUBLOC, action
// point 7). After the count-down the rig is set down on the side road north of the
// junction, facing north short of the sub-trader's region (kind 6, id 0), then inside it
// 12 units short of the spot: the sub-trader state starts, its character (the fisher,
// cast number 19) stands at the stand point and the spot's highlight fades in. Stopped on
// the spot, the visit runs: the arrival summary (closed with select), the trading scene
// with the store in sub-trader mode (left with escape, 'Y' to the question), and then the
// sat-nav for the next journey.

#include "GameLoop.h"
#include "LevelRun.h"
#include "ScriptedRun.h"
#include "StateFind.h"
#include "VirtualPad.h"

#include "frontend/GSConfirmDialogState.h"
#include "frontend/GSSummaryMenuState.h"
#include "frontend/TipStates.h"
#include "gameplay/encounters/GSSTSpawnerState.h"
#include "gameplay/encounters/GSSubTraderState.h"
#include "gameplay/map/GSSatNav.h"
#include "states/menu/MenuButton.h"
#include "trading/towns/GSStoreState.h"
#include "trading/towns/GSSubTraderCameraState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "world/land/Land.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace sub_trader_loop_test {

namespace {

constexpr float kRoadX = 259.0f;  // the side road's northbound lane
constexpr float kSpotZ = 172.0f;  // point 46, index 7
constexpr float kStandX = 267.0f; // point 22, index 1

bool Running(const States::BaseState* s) { return s != nullptr && s->GetPhase() == States::BaseState::PhaseRunning; }

GSConfirmDialogState* Question() {
    auto* dialog = Find<GSConfirmDialogState>();
    return dynamic_cast<TipDialogState*>(dialog) != nullptr ? nullptr : dialog;
}

GSSubTraderState* SubTrader() {
    GSGameState* game = GSGameState::GetInstance();
    return game ? dynamic_cast<GSSubTraderState*>(game->GetLocalStates().GetRunning(7)) : nullptr;
}

// Truck and trailer set down on the side road facing north, the truck at z, the trailer
// behind it as far as it stood before, both at rest.
void RigNorth(float z) {
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    VehicleMover* trailer = GSGameState::GetPlayerTrailer();
    const Matrix4 north = Matrix4::Identity();
    float gap = 0.0f;
    if (trailer != nullptr) {
        const Vec3 d = truck->GetPosition() - trailer->GetPosition();
        gap = std::sqrt(d.x * d.x + d.z * d.z);
    }
    truck->PlaceOnLand(Vec3{kRoadX, 1.0f, z}, north, true, 0.2f, false);
    truck->SetLinearVelocity(Vec3{});
    if (trailer != nullptr) {
        trailer->PlaceOnLand(Vec3{kRoadX, 1.0f, z - gap}, north, true, 0.2f, false);
        trailer->SetLinearVelocity(Vec3{});
    }
}

struct Seen {
    bool unlocked = false;
    bool character = false, characterVisible = false;
    Vec3 characterAt{};
    bool highlight = false;
    bool visiting = false;
    bool summary = false;
    bool scene = false;
    bool store = false;
    bool question = false;
    bool satNav = false;
};

struct SubTraderLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 4000;
    }
};

} // namespace

TEST_F(SubTraderLoop, TheTraderAndHighlightShowAndStoppingOnTheSpotLeadsThroughSummaryAndTradeToTheSatNav) {
    Seen seen;
    ScriptedRun run;
    run.Wait([] { return levelrun::TitleUp() && g_PlayerProfile != nullptr; }, "title", 900)
        .Do("career",
            [&] {
                ASSERT_TRUE(levelrun::StartCareerGame(32, "Visitor"));
                g_PlayerProfile->m_ChaseSuppressed = 1;
                // The juror's bribe paid: the sub-trader of SUBLOC is unlocked.
                Location* stand = g_GameWorld->FindLocationByActionPoint(7);
                Trader* trader = stand != nullptr ? stand->GetTrader(0) : nullptr;
                if (trader != nullptr && trader->m_IsSubTrader) trader->enabled = 1;
                seen.unlocked = trader != nullptr && trader->enabled == 1;
            })
        .Wait(
            [] {
                GSDrivingState* d = levelrun::Driving();
                return d != nullptr && d->GetLoadStep() > 6 && GSGameState::GetInstance()->GetChild() == nullptr;
            },
            "countdown", 1500)
        // Up to the junction first, past the first town's region (block 1's land comes
        // in), then onto the side road.
        .Do("east", [] { levelrun::SetRig(250.0f, 0.0f); })
        .Frames(15)
        .Do("side road", [] { RigNorth(140.0f); })
        .Frames(10)
        .Do("into the region", [] { RigNorth(kSpotZ - 12.0f); })
        .Wait(
            [&] {
                GSSubTraderState* s = SubTrader();
                if (s == nullptr || s->GetLoadStep() < 3) return false;
                Mover* c = s->GetCharacter();
                seen.character = c != nullptr;
                if (c != nullptr) {
                    seen.characterVisible = c->IsVisible();
                    seen.characterAt = c->GetPosition();
                }
                seen.highlight = s->GetHighlight().GetFadeTarget() > 0.5f && s->GetHighlight().GetFadeValue() > 0.5f;
                return seen.highlight;
            },
            "trader and highlight", 900)
        .Do("onto the spot", [] { RigNorth(kSpotZ); })
        .Wait(
            [&] {
                seen.visiting = Find<GSSTSpawnerState>() != nullptr;
                return Running(Find<GSSummaryMenuState>());
            },
            "summary", 900)
        .Do("summary", [&] { seen.summary = true; })
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Find<GSSubTraderCameraState>() != nullptr; }, "summary closed", 40)
        .Wait([] { return Running(Find<GSStoreState>()); }, "store", 1500)
        .Do("scene", [&] { seen.scene = seen.store = true; })
        .Frames(15)
        .TapUntil(SDL_SCANCODE_ESCAPE, [] { return Question() != nullptr; }, "leave the store", 40)
        .Wait([] { return Running(Question()); }, "question", 300)
        .Do("question", [&] { seen.question = true; })
        .Frames(20) // the question opens
        .TapUntil(SDL_SCANCODE_LEFT,
                  [] {
                      auto* ask = Question();
                      return ask != nullptr && ask->GetChoiceButton(0) != nullptr &&
                             ask->GetChoiceButton(0)->IsFocused();
                  },
                  "to yes", 10)
        .TapUntil(SDL_SCANCODE_RETURN, [] { return Question() == nullptr; }, "yes", 20)
        .Wait(
            [&] {
                seen.satNav = Find<GSSatNav>() != nullptr;
                return seen.satNav;
            },
            "sat-nav", 1500);

    LogCapture log;
    onFrame = [&](uint32_t at) { run.Frame(at); };
    EXPECT_EQ(RunApp(), 0);
    onFrame = nullptr;
    ASSERT_TRUE(run.Done()) << run.Failure() << "\n"
                            << log.text().substr(log.text().size() > 20000 ? log.text().size() - 20000 : 0);
    EXPECT_TRUE(seen.unlocked);
    EXPECT_TRUE(seen.character) << "the fisher, loaded by the character loader";
    EXPECT_TRUE(seen.characterVisible);
    EXPECT_NEAR(seen.characterAt.x, kStandX, 0.5f) << "at the stand point";
    EXPECT_NEAR(seen.characterAt.z, kSpotZ, 0.5f);
    EXPECT_TRUE(seen.highlight);
    EXPECT_TRUE(seen.visiting);
    EXPECT_TRUE(seen.summary);
    EXPECT_TRUE(seen.scene);
    EXPECT_TRUE(seen.question);
    EXPECT_TRUE(seen.satNav);
}

} // namespace sub_trader_loop_test
