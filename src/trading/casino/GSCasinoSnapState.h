#pragma once
// Snap, game 0: the player and the house turn cards in turn from their own face-down
// decks onto their own piles; when the two top cards show the same picture the player
// must press SNAP within the reaction window. A right snap pays three times the stake; a
// wrong snap, or a match let pass, loses it. The window narrows as the player's snap
// level rises with wins (0 to 15, kept for the whole run) and widens as it falls.
//
// The house forces a match (the player's card turned onto its own pile) after 18, 20 or
// 22 cards, and then every 8, 10 or 12 cards.
//
// Phases: 0 betting, 1 turning the next card, 2 watching for a snap. Panel modes: 0
// betting, 2 the SNAP button (358).

#include "trading/casino/CardRow.h"
#include "trading/casino/GSCasinoGameState.h"

#include <cstdint>

class GSCasinoSnapState : public GSCasinoGameState {
public:
    static constexpr const char* kStateName = "GSCasinoSnapState";
    enum Phase : int32_t { PHASE_BETTING = 0, PHASE_TURNING = 1, PHASE_WATCHING = 2 };
    enum Mode : int32_t { MODE_BETTING = 0, MODE_SNAP = 2 };
    enum Outcome : int32_t { OUTCOME_WON = 0, OUTCOME_LOST = 1, OUTCOME_TOO_SLOW = 2 };
    static constexpr uint32_t kSnapText = 358;
    static constexpr int32_t kTopLevel = 15;
    static constexpr int32_t kPlayerDeckX = 150, kPlayerDeckY = 224;
    static constexpr int32_t kHouseDeckX = 500, kHouseDeckY = 110;

    // Sets the snap-deck flag for as long as the game exists.
    explicit GSCasinoSnapState(CasinoConfig* config);
    ~GSCasinoSnapState() override;

    // 1500 - level x 1000 / 15 milliseconds (integer division).
    static int32_t ReactionWindow(int32_t level);
    // The house's next forced match: after 18, 20 or 22 cards at first, later 8, 10 or 12.
    static int32_t NextMatchGap(bool first);

    CardRow& PlayerPile() { return m_PlayerPile; }
    CardRow& HousePile() { return m_HousePile; }
    int32_t GetWindow() const { return m_Window; }
    int32_t GetMatchGap() const { return m_MatchGap; }
    // Sets the number of cards after which the house forces its next match (a game can
    // then run through the whole deck).
    void SetMatchGap(int32_t cards) { m_MatchGap = cards; }
    int32_t GetSinceMatch() const { return m_SinceMatch; }
    int32_t GetDealt() const { return m_Dealt; }
    bool HasWon() const { return m_Won; }
    bool WasTooSlow() const { return m_TooSlow; }

protected:
    const GameDesc& Describe() const override;
    void SetupGame() override;
    int32_t UpdateGame() override;
    void DrawGame() override;
    void OnStake() override;
    bool PayOutAllowed() const override { return m_Won; }
    void AddPanelButtons(int32_t mode) override;
    void OnPanelPress(uint32_t textId, int32_t code) override;

private:
    void TurnCard();
    void Watch();
    void EndGame(int32_t outcome);

    CardRow m_PlayerPile;
    CardRow m_HousePile;
    bool m_PlayerTurn = true;
    bool m_Won = true;
    bool m_TooSlow = false;
    int32_t m_Dealt = 0;
    int32_t m_Window = 0;
    int32_t m_SinceMatch = 0;
    int32_t m_MatchGap = 0;
    Card* m_LastPlayerCard = nullptr;
    GameDesc m_Desc;
};

// The player's snap level, 0 to 15; 6 when the program starts; not saved.
extern int32_t g_snapLevel;
