#pragma once
// Hi-lo, game 4: five cards in a row, the first face up; four times the player guesses
// whether the next card is higher or lower than the one before it (an equal value is
// always right). One wrong guess loses everything staked; four right guesses pay three
// times the total. Before each of the first three guesses the player may raise, adding
// one more stake.
//
// Phases: 0 betting, 1 dealing, 2 guessing. Panel modes: 0 betting, 2 higher (240),
// lower (239) and raise (238).

#include "trading/casino/CardRow.h"
#include "trading/casino/GSCasinoGameState.h"

#include <cstdint>

class GSCasinoHiLoState : public GSCasinoGameState {
public:
    static constexpr const char* kStateName = "GSCasinoHiLoState";
    enum Phase : int32_t { PHASE_BETTING = 0, PHASE_DEALING = 1, PHASE_GUESSING = 2 };
    enum Mode : int32_t { MODE_BETTING = 0, MODE_GUESSING = 2 };
    static constexpr uint32_t kHigherText = 240;
    static constexpr uint32_t kLowerText = 239;
    static constexpr uint32_t kRaiseText = 238;
    static constexpr uint32_t kStakeText = 322;
    static constexpr uint32_t kTotalText = 321;
    static constexpr int32_t kCards = 5;

    explicit GSCasinoHiLoState(CasinoConfig* config);

    // Whether a guess is wrong: lower is wrong when the previous value is below the next,
    // higher when it is above; equal values never are.
    static bool IsWrongGuess(bool higher, uint32_t previous, uint32_t next);

    CardRow& Row() { return m_Row; }
    int32_t GetTotal() const { return m_Total; }
    int32_t GetPosition() const { return m_Position; }
    bool HasWon() const { return m_Won; }

protected:
    const GameDesc& Describe() const override;
    void SetupGame() override;
    int32_t UpdateGame() override;
    void DrawGame() override;
    void OnStake() override;
    bool PayOutAllowed() const override;
    void AddPanelButtons(int32_t mode) override;

private:
    void Guess();
    void Settle();

    CardRow m_Row;
    int32_t m_Total = 0;
    int32_t m_Position = 1;
    bool m_Won = true;
    GameDesc m_Desc;
};
