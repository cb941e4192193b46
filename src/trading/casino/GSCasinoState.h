#pragma once
// The casino behind a town's bar. The bar fills a CasinoConfig and spawns GSCasinoState,
// which starts the one card game that the town offers as its child (only the game is
// drawn) and, when the game has ended, unlocks gallery condition 40 when the player
// leaves with 500 or more above the cash brought in, tells the bar "CASINO:EXIT" and
// goes away.
//
// Game numbers: 0 snap, 1 blackjack, 2 red dog, 3 poker, 4 hi-lo, 5 poker with two
// jokers. Any other number (or a game that cannot load its data) ends the casino at
// once, with a log; no cash moves.

#include "states/BaseState.h"

#include <cstdint>

class CareerState;
class GSCasinoGameState;
class T_ARCBANK;

// What the bar hands the casino: five words.
struct CasinoConfig {
    static constexpr int32_t kDefaultLowBet = 2;
    static constexpr int32_t kDefaultHighBet = 6;
    enum Game : int32_t { SNAP = 0, BLACKJACK = 1, RED_DOG = 2, POKER = 3, HI_LO = 4, POKER_JOKERS = 5, GAMES = 6 };

    int32_t game = 0;
    T_ARCBANK* bank = nullptr;     // the bank the games stream their archives into
    CareerState* career = nullptr; // all cash goes through it
    int32_t lowBet = kDefaultLowBet;
    int32_t highBet = kDefaultHighBet;
};

class GSCasinoState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSCasinoState";
    static constexpr const char* kBarStateName = "GSBarState";
    static constexpr const char* kExitMessage = "CASINO:EXIT";
    static constexpr int32_t kGalleryCondition = 40;
    static constexpr int32_t kGalleryGain = 500;

    explicit GSCasinoState(const CasinoConfig& config);

    // The cash at entry, the jokers flag cleared, the game spawned as the child.
    void Setup() override;
    // Nothing while the game runs; 0 once it has ended.
    int32_t Update() override;
    // The gallery condition, "CASINO:EXIT" to the bar, the controller's presses cleared.
    void Cleanup() override;

    // The game of a number (with its jokers for number 5), or null (logged) for any other.
    static GSCasinoGameState* CreateGame(CasinoConfig* config);

    CasinoConfig& Config() { return m_Config; }
    int32_t GetCashAtEntry() const { return m_CashAtEntry; }

private:
    CasinoConfig m_Config;
    int32_t m_CashAtEntry = 0;
    bool m_ProfileCareer = false; // the career is the player profile's (and goes with it)
};
