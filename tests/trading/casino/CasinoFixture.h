#pragma once
// The casino tests' state tree (the trading tests' fixture) with, under the root, a
// state that keeps every message it receives (named as the test needs: the panel's
// owner, or "GSBarState" for the casino). For the card tables: a game that loads without
// its archives over the demo career, stepped until a condition holds, with the panel's
// presses reported to it and its deck stacked after a stake.

#include "../TradingFixture.h"
#include "TradeTestSupport.h"
#include "trading/casino/Card.h"
#include "trading/casino/GSCasinoCardDealerState.h"
#include "trading/casino/GSCasinoControlPanelState.h"
#include "trading/casino/GSCasinoGameState.h"
#include "trading/casino/GSCasinoState.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace casinotest {

using tradingtest::Pad;
using tradingtest::Recorder;

struct CasinoFixture : tradingtest::TradingFixture {
    void SetUp() override {
        TradingFixture::SetUp();
        root.Start();
    }
    // A recorder under the root, ticked until it runs.
    Recorder* AddRecorder(const char* name) {
        auto* recorder = new Recorder(name);
        root.SpawnState(recorder, false, false);
        root.Tick();
        return recorder;
    }
};

} // namespace casinotest

// ---- Card tables without their data ---------------------------------------------------------

namespace casinotest {

// A game that loads without any archive: plain cards, the panel and the dealers.
template <class Game>
class Bare : public Game {
public:
    template <class... A>
    explicit Bare(A&&... args) : Game(std::forward<A>(args)...) {}
    int32_t Load() override { return this->LoadWithoutArchives(); }
};

struct TableFixture : CasinoFixture {
    void SetUp() override {
        CasinoFixture::SetUp();
        world.career().m_Cash = 100;
        config.career = &world.career();
        config.lowBet = 2;
        config.highBet = 6;
    }
    void TearDown() override {
        CasinoFixture::TearDown();
        g_jokers = false;
        g_snapDeck = false;
    }
    // The game under the root, loaded, its opening help page let go with button 28.
    template <class Game, class... A>
    Game* Open(A&&... args) {
        auto* game = new Bare<Game>(&config, std::forward<A>(args)...);
        root.SpawnState(game, false, false);
        EXPECT_TRUE(WaitFor([&] { return game->IsLoaded(); }));
        Step();
        Tap(28);
        EXPECT_FALSE(game->IsHelpShown());
        return game;
    }
    // Steps until the condition holds (at most `limit` steps); whether it came to hold.
    bool WaitFor(const std::function<bool()>& done, int limit = 5000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    // The panel shows the mode and has faded in.
    bool WaitPanel(GSCasinoGameState* game, int32_t mode) {
        return WaitFor([=] {
            return game->GetPanelShown() == mode && game->GetPanel()->GetFade() == GSCasinoControlPanelState::FADE_SHOWN;
        });
    }
    // A press of a panel button as the panel reports it, acted on in the next step.
    void Press(GSCasinoGameState* game, uint32_t textId, int32_t code = 0) {
        root.Broadcast(game->GetName(), GSCasinoControlPanelState::kPressMessage, code, int32_t(textId));
        Step();
    }
    // Places the low stake once the betting panel shows; the deck is then stacked so that
    // the next cards drawn are these.
    void Stake(GSCasinoGameState* game, int32_t bettingMode, const std::vector<Card>& next,
               uint32_t stakeText = GSCasinoGameState::kLowStakeText) {
        ASSERT_TRUE(WaitPanel(game, bettingMode));
        Press(game, stakeText);
        ASSERT_TRUE(game->GetDeck()->Stack(next.data(), int32_t(next.size())));
    }
    // Leaves by the leave button once the betting panel shows; true once the game has gone.
    bool Leave(GSCasinoGameState* game, int32_t bettingMode) {
        if (!WaitPanel(game, bettingMode)) return false;
        Press(game, GSCasinoGameState::kLeaveText);
        return WaitFor([&] { return !root.HasActiveChild(); }, 20);
    }
    int32_t Cash() { return world.career().GetCash(); }
    // The movie the game spawned last.
    static std::string LastMovie(GSCasinoGameState* game) { return game->GetLastAnimation(); }

    TradeWorld world;
    CasinoConfig config;
};

} // namespace casinotest
