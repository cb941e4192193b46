#pragma once
// Blackjack, game 1: the player against a dealer who draws to 17 (and stands on a soft
// 17), with hit, stand, double, one split into two hands, surrender and insurance when
// the dealer shows an ace. This table's payouts: a natural in the first hand pays 3 to
// 1, one in the second hand 3 to 2, a win 1 to 1 (the stake comes back with each), a
// push returns half the stake, a surrender half the stake. A split takes a second stake
// (it is offered only when the cash covers it); insurance costs half the stake and pays
// 2 to 1 when the dealer has a natural (the first hand then gets 3 x (stake / 2) back in
// place of its push).
//
// Phases: 0 betting, 1 dealing, 2 the insurance question, 3 playing. Panel modes: 0
// betting, 3 stand (202), hit (201), double (204), split (203) and surrender (208).

#include "trading/casino/BlackjackHand.h"
#include "trading/casino/GSCasinoGameState.h"

#include <cstdint>

class GSCasinoBlackJackState : public GSCasinoGameState {
public:
    static constexpr const char* kStateName = "GSCasinoBlackJackState";
    enum Phase : int32_t { PHASE_BETTING = 0, PHASE_DEALING = 1, PHASE_INSURANCE = 2, PHASE_PLAYING = 3 };
    enum Mode : int32_t { MODE_BETTING = 0, MODE_PLAYING = 3 };
    enum Step : int32_t { STEP_HAND1 = 0, STEP_HAND2 = 1, STEP_DEALER = 2 };
    // A hand's result: 0 (hand 1) or 1 (hand 2) won, 2 lost, -1 push.
    enum Result : int32_t { RESULT_PUSH = -1, RESULT_WON_HAND1 = 0, RESULT_WON_HAND2 = 1, RESULT_LOST = 2 };
    static constexpr uint32_t kHitText = 201;
    static constexpr uint32_t kStandText = 202;
    static constexpr uint32_t kSplitText = 203;
    static constexpr uint32_t kDoubleText = 204;
    static constexpr uint32_t kSurrenderText = 208;
    static constexpr uint32_t kInsuranceTitle = 207;
    static constexpr uint32_t kInsuranceBody = 222;
    static constexpr int32_t kDealerStands = 17;
    static constexpr int32_t kDealerPauseMs = 400;

    explicit GSCasinoBlackJackState(CasinoConfig* config);

    // "INSURANCE:Y" and "INSURANCE:N"; then the base's messages.
    void OnMessage(States::GSMessage* message) override;

    // How one hand ends against the dealer: insured against a dealer natural a push;
    // a natural against none won; a dealer natural lost; bust lost; the higher total won
    // (a bust dealer counts -1); else a push. The movie of the outcome too.
    static int32_t Judge(const BlackjackHand& hand, const BlackjackHand& dealer, bool insured, bool secondHand,
                         const char** movie);
    // What a judged hand adds to its pending win.
    static int32_t Winnings(int32_t result, bool natural, bool secondHand, bool insuredDealerNatural, int32_t stake);

    BlackjackHand& Hand(int32_t index) { return index == 0 ? m_Hand1 : m_Hand2; }
    BlackjackHand& DealerHand() { return m_DealerHand; }
    int32_t GetStep() const { return m_Step; }
    bool IsSplit() const { return m_Split; }
    bool IsInsured() const { return m_Insured; }
    bool IsSurrendered() const { return m_Surrendered; }
    int32_t GetResult(int32_t hand) const { return hand == 0 ? m_Result1 : m_Result2; }

protected:
    const GameDesc& Describe() const override;
    void SetupGame() override;
    int32_t UpdateGame() override;
    void DrawGame() override;
    void OnStake() override;
    void AddPanelButtons(int32_t mode) override;
    void OnPanelPress(uint32_t textId, int32_t code) override;
    // The stake buttons test the cash and both pending wins.
    int32_t StakeCover() const override { return GetCash() + m_Pending[0] + m_Pending[1]; }
    void OnChildEnded(States::BaseState* state, bool isSubState) override;

private:
    void AskInsurance();
    // One update of the player's turn; true when play has ended.
    bool PlayerTurn();
    bool Hand1Step();
    bool Hand2Step();
    bool DealerStep();
    void EndPlay();
    void Settle();
    void MoveHighlightToHand2();

    BlackjackHand m_Hand1;
    BlackjackHand m_Hand2;
    BlackjackHand m_DealerHand;
    int32_t m_Step = STEP_HAND1;
    int32_t m_Result1 = RESULT_PUSH;
    int32_t m_Result2 = RESULT_PUSH;
    bool m_Split = false;
    bool m_Surrendered = false;
    bool m_Insured = false;
    bool m_Asked = false;
    int32_t m_DealerTimer = 0;
    GameDesc m_Desc;
};
