#pragma once
// Red dog, game 2: two cards face up with a face-down card between them; the player bets
// that the hidden value lies strictly between the outer ones and may raise (doubling
// the stake) before it is turned. The pay depends on the spread; consecutive outer cards
// and an outer pair that the middle card does not complete push, three of a kind pays
// 11-1. Whether the raise is offered is decided from the outer cards only: never on an
// outer pair, nor when the cash does not cover the stake.
//
// Phases: 1 betting, 2 dealing, 3 deciding. Panel modes: 1 betting, 3 continue (23) and
// raise (238).

#include "trading/casino/GSCasinoGameState.h"
#include "trading/casino/OddsPanel.h"
#include "trading/casino/RedDogRow.h"

#include <cstdint>

class Sprite2D;

class GSCasinoRedDogState : public GSCasinoGameState {
public:
    static constexpr const char* kStateName = "GSCasinoRedDogState";
    enum Phase : int32_t { PHASE_BETTING = 1, PHASE_DEALING = 2, PHASE_DECIDING = 3 };
    enum Mode : int32_t { MODE_BETTING = 1, MODE_DECIDING = 3 };
    static constexpr uint32_t kContinueText = 23;
    static constexpr uint32_t kRaiseText = 238;
    static constexpr uint32_t kStakeText = 322;
    static constexpr int32_t kPayTable[RedDogRow::kOddsRows] = {0, 0, 1, 2, 4, 5, 11};

    explicit GSCasinoRedDogState(CasinoConfig* config);

    RedDogRow& Row() { return m_Row; }
    OddsPanel& Odds() { return m_Odds; }
    int32_t GetResult() const { return m_Result; }
    int32_t GetPlacedStake() const { return m_PlacedStake; }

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
    void Decide();
    void Settle();

    RedDogRow m_Row;
    OddsPanel m_Odds;
    int32_t m_PlacedStake = 0;
    int32_t m_Result = 0;
    bool m_SettledOnce = false;
    bool m_NewDeal = false;
    Sprite2D* m_WinHighlight = nullptr;
    Sprite2D* m_LoseHighlight = nullptr;
    Sprite2D* m_Highlight = nullptr;
    GameDesc m_Desc;
};
