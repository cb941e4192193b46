#pragma once
// Draw poker, game 3 (a 52-card pack) or 5 (with the two wild jokers): five cards dealt
// face up, the player holds some with the five toggle buttons, the others are replaced
// once, and the hand is paid by the pay table (pair of jacks or better 1-1 up to a
// royal flush 800-1); the stake comes back with the win.
//
// Phases: 0 betting, 1 dealing, 2 holding and drawing. Panel modes: 0 betting, 2 the
// five hold toggles (text 243) and the draw button (242).

#include "trading/casino/GSCasinoGameState.h"
#include "trading/casino/OddsPanel.h"
#include "trading/casino/PokerRow.h"

#include <cstdint>

class GSCasinoPokerState : public GSCasinoGameState {
public:
    static constexpr const char* kStateName = "GSCasinoPokerState";
    enum Phase : int32_t { PHASE_BETTING = 0, PHASE_DEALING = 1, PHASE_HOLDING = 2 };
    enum Mode : int32_t { MODE_BETTING = 0, MODE_HOLDING = 2 };
    static constexpr uint32_t kHoldText = 243;
    static constexpr uint32_t kDrawText = 242;
    static constexpr uint32_t kHelpPlain = 360;
    static constexpr uint32_t kHelpJokers = 362;
    static constexpr uint32_t kFirstOddsText = 212;
    // By rank: what a hand pays to one (the stake comes back as well).
    static constexpr int32_t kPayTable[10] = {0, 1, 2, 3, 4, 6, 9, 25, 50, 800};
    // The movie of each rank.
    static const char* const kRankMovies[10];

    GSCasinoPokerState(CasinoConfig* config, bool jokers);

    bool HasJokers() const { return m_Jokers; }
    PokerRow& Row() { return m_Row; }
    OddsPanel& Odds() { return m_Odds; }
    int32_t GetRank() const { return m_Rank; }
    bool IsHeld(int32_t index) const { return index >= 0 && index < 5 && m_Held[index]; }
    bool CanDraw() const { return m_CanDraw; }
    bool IsDrawing() const { return m_Drawing; }

protected:
    const GameDesc& Describe() const override;
    void SetupGame() override;
    void OnLoaded() override;
    int32_t UpdateGame() override;
    void DrawGame() override;
    void OnStake() override;
    void AddPanelButtons(int32_t mode) override;
    void OnPanelPress(uint32_t textId, int32_t code) override;

private:
    void MirrorSelection();
    void Settle();

    bool m_Jokers;
    PokerRow m_Row;
    OddsPanel m_Odds;
    bool m_Drawing = false;
    bool m_CanDraw = true;
    bool m_Held[5] = {};
    int32_t m_Rank = 0;
    int32_t m_LastSelection = -1;
    GameDesc m_Desc;
};
