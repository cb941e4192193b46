// Blackjack: the deal, the insurance question, the player's turn with double, split and
// surrender, the dealer's draw and the settling of one or two hands.
#include "trading/casino/GSCasinoBlackJackState.h"

#include "core/DebugPrint.h"
#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "trading/casino/CasinoUi.h"
#include "trading/casino/GSCasinoCardDealerState.h"
#include "trading/casino/GSCasinoControlPanelState.h"

#include <cstdio>
#include <cstring>

namespace {
// Runs a blackjack round as a small state machine: betting, dealing, insurance, playing and back
// to betting. The update looks at the phase, and within play a step passes the turn from the first
// hand to the second and then to the dealer. Panel presses are only recorded when they arrive and
// are acted on in the player's turn, once no card is in flight. Cards reach the hands through the
// dealer's queue, so a total counts only after the queue has emptied. Settling judges each hand
// against the dealer and puts the payout into a pending amount for that hand.
constexpr const char* kBlackJackMovies[] = {"winanim",    "loseanim",        "nomoney",    "placebet",
                                   "bjpushanim", "bjblackjackAnim", "bjbustanim", "bjsurrenderanim"};
// Cards lie 30 apart, so a fourth card from 280 would lie at 370, right on the second hand at 380.
// A split therefore moves the first hand to 120.
constexpr int32_t kHand1X = 280, kHandY = 250, kHand2X = 380, kDealerY = 90, kSplitHand1X = 120, kHandDx = 30;
constexpr uint32_t kDialogDepth = 65423;
constexpr int32_t kDialogY = 150;
constexpr uint32_t kYesText = 21;
constexpr uint32_t kNoText = 22;
} // namespace

GSCasinoBlackJackState::GSCasinoBlackJackState(CasinoConfig* config) : GSCasinoGameState(config) {
    SetName(kStateName);
    m_Desc = TableGame("BLACKJACK.ARC", "DECK1", false, 361, true, kBlackJackMovies, int32_t(sizeof kBlackJackMovies / sizeof kBlackJackMovies[0]),
                       PHASE_BETTING);
}

const GSCasinoGameState::GameDesc& GSCasinoBlackJackState::Describe() const { return m_Desc; }

void GSCasinoBlackJackState::SetupGame() {
    // The insurance question runs as the child; the game waits meanwhile.
    SetControlInhibitor(true);
    m_Hand1.SetLayout(kHand1X, kHandY, kHandDx);
    m_Hand2.SetLayout(kHand2X, kHandY, kHandDx);
    m_DealerHand.SetLayout(kHand1X, kDealerY, kHandDx);
    RegisterRow(&m_Hand1);
    RegisterRow(&m_Hand2);
    RegisterRow(&m_DealerHand);
}

// ---- Judging ------------------------------------------------------------------------------------

int32_t GSCasinoBlackJackState::Judge(const BlackjackHand& hand, const BlackjackHand& dealer, bool insured,
                                      bool secondHand, const char** movie) {
    // A push is what remains when no test below applies, as with 18 against 18.
    const char* shown = "bjpushanim";
    int32_t result = RESULT_PUSH;
    const int32_t won = secondHand ? RESULT_WON_HAND2 : RESULT_WON_HAND1;
    if (insured && dealer.IsBlackjack()) {
        // Tested first, so insurance against a dealer's blackjack overrides whatever the hand
        // holds.
        result = RESULT_PUSH;
    } else if (hand.IsBlackjack() && !dealer.IsBlackjack()) {
        // Both blackjack tests come before the totals, because a 21 of three cards has the same
        // value as one of two.
        result = won;
        shown = "bjblackjackAnim";
    } else if (dealer.IsBlackjack() && !hand.IsBlackjack()) {
        result = RESULT_LOST;
        shown = "loseanim";
    } else if (hand.Value(false) == BlackjackHand::kBust) {
        // Comes before the comparison of totals, so a bust hand loses even when the dealer is bust
        // as well.
        result = RESULT_LOST;
        shown = "bjbustanim";
    } else if (hand.Value(false) > dealer.Value(false)) {
        // A bust counts as -1, so a standing hand of 12 beats a bust dealer here without a test of
        // its own.
        result = won;
        shown = "winanim";
    } else if (dealer.Value(false) != BlackjackHand::kBust && dealer.Value(false) > hand.Value(false)) {
        result = RESULT_LOST;
        shown = "loseanim";
    }
    if (movie != nullptr) {
        *movie = shown;
    }
    return result;
}

int32_t GSCasinoBlackJackState::Winnings(int32_t result, bool natural, bool secondHand, bool insuredDealerNatural,
                                         int32_t stake) {
    if (result == RESULT_WON_HAND1 || result == RESULT_WON_HAND2) {
        if (natural) {
            return secondHand ? stake + 3 * (stake / 2) : 4 * stake;
        }
        // The stake left the cash earlier, so this is the stake and as much again. A doubled bet
        // is already in the stake: 10 doubled to 20 pays 40.
        return 2 * stake;
    }
    if (result == RESULT_PUSH) {
        // Insurance pays 2 to 1 on top of the premium coming back.
        return insuredDealerNatural && !secondHand ? 3 * (stake / 2) : stake / 2;
    }
    return 0;
}

// ---- The panel and messages ------------------------------------------------------------------------

void GSCasinoBlackJackState::AddPanelButtons(int32_t mode) {
    if (mode == MODE_BETTING) {
        AddBettingButtons();
        return;
    }
    m_Panel->AddButton(kStandText, true, GSCasinoControlPanelState::KIND_BUTTON);
    m_Panel->AddButton(kHitText, false, GSCasinoControlPanelState::KIND_BUTTON);
    m_Panel->AddButton(kDoubleText, false, GSCasinoControlPanelState::KIND_BUTTON);
    m_Panel->AddButton(kSplitText, false, GSCasinoControlPanelState::KIND_BUTTON);
    m_Panel->AddButton(kSurrenderText, false, GSCasinoControlPanelState::KIND_BUTTON);
    // A split takes a second stake: offered on a pair the cash can match.
    if (!m_Hand1.IsPair() || GetCash() < m_Stake) {
        m_Panel->SetButtonEnabled(kSplitText, false);
    }
    // Doubling takes a second stake of the same size: with a stake of 50 and 40 in cash it is not
    // offered.
    if (GetCash() < m_Stake) {
        m_Panel->SetButtonEnabled(kDoubleText, false);
    }
}

void GSCasinoBlackJackState::OnPanelPress(uint32_t textId, int32_t code) {
    if (textId == kHitText || textId == kStandText || textId == kSplitText || textId == kDoubleText ||
        textId == kSurrenderText) {
        // Only noted here. The hand steps pick the press up later, once the cards have landed.
        RecordPress(textId);
        return;
    }
    GSCasinoGameState::OnPanelPress(textId, code);
}

void GSCasinoBlackJackState::OnMessage(States::GSMessage* message) {
    // The text is the name AskInsurance gives the dialog, a colon and the letter of the choice;
    // these must be changed together.
    if (message != nullptr && std::strcmp(message->text, "INSURANCE:Y") == 0) {
        m_Insured = true;
        // The premium is half the stake, rounded down: 12 for a stake of 25.
        AddCash(-(m_Stake / 2));
        return;
    }
    if (message != nullptr && std::strcmp(message->text, "INSURANCE:N") == 0) {
        // A refusal changes nothing, but it is handled here and not passed on to the base class.
        return;
    }
    GSCasinoGameState::OnMessage(message);
}

void GSCasinoBlackJackState::OnChildEnded(States::BaseState* state, bool isSubState) {
    if (!isSubState && m_Panel != nullptr) {
        // Undoes the switching off in AskInsurance. Forgetting the presses keeps one made during
        // the question from counting as a move in the game.
        m_Panel->SetActive(true);
        ForgetPresses();
    }
    GSCasinoGameState::OnChildEnded(state, isSubState);
}

void GSCasinoBlackJackState::AskInsurance() {
    ConfirmDialogDesc desc;
    desc.title = &text::Get(kInsuranceTitle);
    desc.body = &text::Get(kInsuranceBody);
    auto* ask = new GSConfirmDialogState(desc, kStateName, "INSURANCE");
    ask->GetWindow().SetPosition(320, kDialogY, true);
    ask->GetWindow().SetDepth(kDialogDepth);
    ask->SetNoCancel(true);
    SpawnState(ask, false, false);
    ask->AddChoice(kYesText, 'Y', false);
    ask->AddChoice(kNoText, 'N', true);
    if (m_Panel != nullptr) {
        // Off while the question is open; OnChildEnded turns it on again.
        m_Panel->SetActive(false);
    }
}

// ---- The rounds ------------------------------------------------------------------------------------------

void GSCasinoBlackJackState::OnStake() {
    m_Phase = PHASE_DEALING;
    // The old cards fly off first. UpdateGame deals only when all three rows have finished, since
    // the end of a clear would wipe new cards too.
    m_Hand1.Clear(false);
    m_Hand2.Clear(false);
    m_DealerHand.Clear(false);
    // The whole deck is in play again each round, including the cards still flying off. Their
    // pointers stay valid, as only the order changes.
    m_Deck->Shuffle();
    m_Step = STEP_HAND1;
    m_Split = false;
    m_Surrendered = false;
    m_Insured = false;
    m_Asked = false;
    m_Result1 = RESULT_PUSH;
    m_Result2 = RESULT_PUSH;
    // Takes back the shift to the left that a split in the last round made.
    m_Hand1.SetLayout(kHand1X, kHandY, kHandDx);
}

void GSCasinoBlackJackState::MoveHighlightToHand2() {
    m_Hand1.SetHighlightAll(false);
    if (m_Split) {
        m_Hand2.SetHighlightAll(true);
        // The second hand starts with the selection back on the first button, wherever the first
        // hand left it.
        m_Panel->Select(0);
    }
}

// Handles at most one decision a call. True ends the round at once, which only a surrender does;
// the other ways out move m_Step on and let the later steps finish.
bool GSCasinoBlackJackState::Hand1Step() {
    if (WasPressedEnabled(kDoubleText) && GetCash() >= m_Stake) {
        // Must come before the doubling below, or twice the stake would be taken. A stake of 10
        // costs 10 more and becomes 20.
        AddCash(-m_Stake);
        m_Stake *= 2;
        m_Dealers[0]->QueueCard(&m_Hand1, m_Deck->Draw(), true);
        // A doubled hand gets exactly one card and no further choice. PlayerTurn holds the next
        // step back until that card has landed.
        m_Step = STEP_HAND2;
        return false;
    }
    if (WasPressedEnabled(kSplitText) && m_Hand1.IsPair() && GetCash() >= m_Stake) {
        AddCash(-m_Stake);
        m_Split = true;
        // Fetched before the removal, after which the row has no entry 1 to read.
        Card* second = m_Hand1.GetCard(1);
        m_Hand1.RemoveAt(1);
        m_Hand2.AddCard(second, true);
        m_Hand1.SetLayout(kSplitHand1X, kHandY, kHandDx);
        // With these off, a split hand cannot be split, doubled or surrendered, so one stake value
        // holds for both hands.
        for (uint32_t id : {kDoubleText, kSplitText, kSurrenderText}) {
            m_Panel->SetButtonEnabled(id, false);
        }
        m_Panel->Select(0);
        m_Hand1.SetHighlightAll(true);
        return false;
    }
    if (WasPressedEnabled(kSurrenderText)) {
        // Half the stake comes back, rounded down: 12 of 25. The flag makes Settle leave out the
        // judging, which could otherwise add to this amount.
        m_Pending[0] = m_Stake / 2;
        m_Surrendered = true;
        return true;
    }
    if (WasPressed(kHitText)) {
        m_Dealers[0]->QueueCard(&m_Hand1, m_Deck->Draw(), true);
        // These three are open only on the first two cards; after a hit just hit and stand remain.
        for (uint32_t id : {kDoubleText, kSplitText, kSurrenderText}) {
            m_Panel->SetButtonEnabled(id, false);
        }
        return false;
    }
    if (WasPressed(kStandText)) {
        m_Panel->SetButtonEnabled(kDoubleText, false);
        m_Step = STEP_HAND2;
        MoveHighlightToHand2();
        return false;
    }
    if (m_Split) {
        // Repeated on each call because AddCard gives a new card a cleared highlight.
        m_Hand1.SetHighlightAll(true);
    }
    // Checked on a later call than the hit, when the card is in the hand. A total of 21 does not
    // end the turn by itself.
    if (m_Hand1.Value(false) == BlackjackHand::kBust) {
        MoveHighlightToHand2();
        m_Step = STEP_HAND2;
    }
    return false;
}

bool GSCasinoBlackJackState::Hand2Step() {
    // Without a split this step only passes the turn on to the dealer.
    if (!m_Split) {
        m_Step = STEP_DEALER;
        return false;
    }
    if (WasPressed(kHitText)) {
        m_Dealers[0]->QueueCard(&m_Hand2, m_Deck->Draw(), true);
        return false;
    }
    // A bust ends this hand just as standing does, and the dealer follows in both cases.
    if (WasPressed(kStandText) || m_Hand2.Value(false) == BlackjackHand::kBust) {
        m_Hand2.SetHighlightAll(false);
        m_Step = STEP_DEALER;
        return false;
    }
    m_Hand2.SetHighlightAll(true);
    return false;
}

bool GSCasinoBlackJackState::DealerStep() {
    // Turns over the dealer's second card, dealt face down. Repeating it on later calls changes
    // nothing.
    m_DealerHand.SetFaceUp(1, true);
    const bool hand1Bust = m_Hand1.Value(false) == BlackjackHand::kBust;
    const bool hand2Bust = m_Hand2.Value(false) == BlackjackHand::kBust;
    // When every hand in play is bust the dealer draws no more. The second hand counts only after
    // a split, as it is empty otherwise.
    if (hand1Bust && (!m_Split || hand2Bust)) {
        return true;
    }
    m_DealerTimer += int32_t(StepMs());
    const int32_t value = m_DealerHand.Value(false);
    // The bust is tested separately because its value of -1 lies below the standing limit and
    // would make the dealer draw on.
    if (value == BlackjackHand::kBust || value >= kDealerStands) {
        return true;
    }
    // The timer restarts with each card and does not run while one is in flight, so the pause is
    // counted from the landing.
    if (m_DealerTimer > kDealerPauseMs) {
        m_Dealers[0]->QueueCard(&m_DealerHand, m_Deck->Draw(), true);
        m_DealerTimer = 0;
    }
    return false;
}

bool GSCasinoBlackJackState::PlayerTurn() {
    // Every decision waits for the cards in flight, so that a total is never judged
    // without its last card.
    if (m_Dealers[0]->IsBusy()) {
        return false;
    }
    switch (m_Step) {
    // The result of a step is passed straight up: true makes UpdateGame end the play.
    case STEP_HAND1: return Hand1Step();
    case STEP_HAND2: return Hand2Step();
    default: return DealerStep();
    }
}

void GSCasinoBlackJackState::EndPlay() {
    m_Phase = PHASE_BETTING;
    // A blackjack on the deal ends the round without a dealer's step, so the face-down card is
    // turned here.
    m_DealerHand.ShowAll();
    m_Hand1.SetHighlightAll(false);
    m_Hand2.SetHighlightAll(false);
    Settle();
}

void GSCasinoBlackJackState::Settle() {
    if (m_Surrendered) {
        // The half stake is already pending from Hand1Step; only the animation is left to show.
        SpawnResult("bjsurrenderanim", 0.0f);
        return;
    }
    const bool dealerNatural = m_DealerHand.IsBlackjack();
    const char* movie = nullptr;
    m_Result1 = Judge(m_Hand1, m_DealerHand, m_Insured, false, &movie);
    // After a split the two results are shown side by side, at 170 and 470.
    SpawnAnimation(movie, kMovieDelay, m_Split ? 170 : kMovieX, kMovieY);
    m_Pending[0] += Winnings(m_Result1, m_Hand1.IsBlackjack(), false, m_Insured && dealerNatural, m_Stake);
    bool allLost = m_Result1 == RESULT_LOST;
    if (m_Split) {
        // The insurance belongs to the first hand alone, so its premium is not paid out a second
        // time.
        m_Result2 = Judge(m_Hand2, m_DealerHand, false, true, &movie);
        SpawnAnimation(movie, kMovieDelay, 470, kMovieY);
        m_Pending[1] += Winnings(m_Result2, m_Hand2.IsBlackjack(), true, false, m_Stake);
        allLost = allLost && m_Result2 == RESULT_LOST;
    }
    // One hand that wins or pushes is enough for the winning sound.
    Play(allLost ? SAMPLE_LOSE : SAMPLE_WIN);
}

// Called once per update. Each phase sets the next one itself, and betting has no case here: it
// lasts until OnStake starts the deal.
int32_t GSCasinoBlackJackState::UpdateGame() {
    m_Hand1.Pulse();
    m_Hand2.Pulse();
    switch (m_Phase) {
    case PHASE_DEALING:
        if (!m_Hand1.IsBusy() && !m_Hand2.IsBusy() && !m_DealerHand.IsBusy()) {
            // Queued in turn to player and dealer, the last one face down. The cards leave the
            // deck as they are queued, so the order of these lines decides who gets which card.
            m_Dealers[0]->QueueCard(&m_Hand1, m_Deck->Draw(), true);
            m_Dealers[0]->QueueCard(&m_DealerHand, m_Deck->Draw(), true);
            m_Dealers[0]->QueueCard(&m_Hand1, m_Deck->Draw(), true);
            m_Dealers[0]->QueueCard(&m_DealerHand, m_Deck->Draw(), false);
            m_DealerTimer = 0;
            m_Phase = PHASE_INSURANCE;
        }
        break;
    case PHASE_INSURANCE:
        if (m_PanelShown == MODE_BETTING && !m_Rebuilding && !m_Dealers[0]->IsBusy()) {
            // The dealer's first card, the one lying face up.
            const Card* up = m_DealerHand.GetCard(0);
            // Insurance costs half the stake: asked only when the cash covers it.
            if (up != nullptr && up->value == Casino::kAce && GetCash() >= m_Stake / 2) {
                AskInsurance();
            }
            // Moves on whether or not the question was asked, so it comes up at most once a round.
            m_Phase = PHASE_PLAYING;
        }
        break;
    case PHASE_PLAYING:
        // A dealt blackjack ends the round before the player can act. After a split, 21 in two
        // cards must not do so, as the second hand still has its turn.
        if (!m_Split && m_Hand1.IsBlackjack()) {
            EndPlay();
        } else if (WantPanel(MODE_PLAYING) && PlayerTurn()) {
            EndPlay();
        }
        break;
    default: break;
    }
    return -1;
}

void GSCasinoBlackJackState::DrawGame() {
    // Cards on the table during betting belong to the round just settled, so the winnings are
    // shown beside them until they are cleared.
    if (m_Phase == PHASE_BETTING && m_Hand1.Count() > 0) {
        if (m_Pending[0] > 0) {
            DrawAmount(m_Pending[0], m_Split ? 50 : 200, 250, 1.0f, false);
        }
        if (m_Pending[1] > 0) {
            DrawAmount(m_Pending[1], 300, 250, 1.0f, false);
        }
    }
    char value[16];
    Rect box;
    if ((m_Phase == PHASE_BETTING || m_Phase == PHASE_PLAYING) && m_Hand1.Count() > 0) {
        // Asks for the true total, so a bust hand shows 24, say, and not -1.
        std::snprintf(value, sizeof value, "%d", m_Hand1.Value(true));
        box.Set(m_Split ? 65 : 225, 205, 100, 20);
        CasinoUi::DrawText(m_PanelFont, value, box, kCashDepth + 20, CasinoUi::kWhite, 1.0f, 0);
        if (m_Split) {
            std::snprintf(value, sizeof value, "%d", m_Hand2.Value(true));
            box.Set(325, 205, 100, 20);
            CasinoUi::DrawText(m_PanelFont, value, box, kCashDepth + 20, CasinoUi::kWhite, 1.0f, 0);
        }
    }
    // The dealer's total stays hidden during the player's turn, since it would give away the
    // face-down card.
    if ((m_Phase == PHASE_BETTING || (m_Phase == PHASE_PLAYING && m_Step == STEP_DEALER)) &&
        m_DealerHand.Count() > 0) {
        std::snprintf(value, sizeof value, "%d", m_DealerHand.Value(true));
        box.Set(225, 45, 100, 20);
        CasinoUi::DrawText(m_PanelFont, value, box, kCashDepth + 20, CasinoUi::kWhite, 1.0f, 0);
    }
}
