// Hi-lo: the deal, the four guesses with their raises, and the settling.
#include "trading/casino/GSCasinoHiLoState.h"

#include "core/Text.h"
#include "trading/casino/CasinoUi.h"
#include "trading/casino/GSCasinoCardDealerState.h"
#include "trading/casino/GSCasinoControlPanelState.h"

namespace {
// Settle and the base's betting panel spawn these by name. The base checks the whole list before
// any stake, so a movie newly spawned by this game has to be added here too.
constexpr const char* kHiLoMovies[] = {"winanim", "loseanim", "nomoney", "placebet"};
} // namespace

GSCasinoHiLoState::GSCasinoHiLoState(CasinoConfig* config) : GSCasinoGameState(config) {
    SetName(kStateName);
    m_Desc = TableGame("HILO.ARC", "DECK4", false, 317, false, kHiLoMovies, int32_t(sizeof kHiLoMovies / sizeof kHiLoMovies[0]),
                       PHASE_BETTING);
}

const GSCasinoGameState::GameDesc& GSCasinoHiLoState::Describe() const { return m_Desc; }

bool GSCasinoHiLoState::IsWrongGuess(bool higher, uint32_t previous, uint32_t next) {
    return higher ? previous > next : previous < next;
}

void GSCasinoHiLoState::SetupGame() {
    m_Row.SetLayout(120, 196, 90);
    RegisterRow(&m_Row);
}

void GSCasinoHiLoState::AddPanelButtons(int32_t mode) {
    if (mode == MODE_BETTING) {
        AddBettingButtons();
        return;
    }
    m_Panel->AddButton(kHigherText, true, GSCasinoControlPanelState::KIND_BUTTON);
    m_Panel->AddButton(kLowerText, false, GSCasinoControlPanelState::KIND_BUTTON);
    m_Panel->AddButton(kRaiseText, false, GSCasinoControlPanelState::KIND_BUTTON);
}

// Runs once a game, from Guess. The stakes have already left the cash, so the win is the whole
// return: a stake of 10 raised twice makes a total of 30 and leaves 90 pending, for the betting
// phase to pay out.
void GSCasinoHiLoState::Settle() {
    if (m_Position >= kCards && m_Won) {
        m_Pending[0] = 3 * m_Total;
        SpawnResult("winanim", 0.0f);
        Play(SAMPLE_WIN);
    } else {
        SpawnResult("loseanim", 0.0f);
        Play(SAMPLE_LOSE);
    }
}

void GSCasinoHiLoState::Guess() {
    // No guess or raise counts until the dealer has finished with the five cards.
    if (m_Dealers[0]->IsBusy()) {
        return;
    }
    if (GetCash() < m_Stake) {
        m_Panel->SetButtonEnabled(kRaiseText, false);
    }
    // If both buttons were pressed in one update, the guess counts as higher, because only that
    // flag reaches IsWrongGuess.
    const bool lower = WasPressed(kLowerText);
    const bool higher = WasPressed(kHigherText);
    if (lower || higher) {
        // m_Position is the index of the card being guessed, and the card before it is already
        // face up.
        const Card* previous = m_Row.GetCard(m_Position - 1);
        const Card* next = m_Row.GetCard(m_Position);
        if (previous != nullptr && next != nullptr && IsWrongGuess(higher, previous->value, next->value)) {
            m_Won = false;
        }
        m_Row.SetFaceUp(m_Position, true);
        ++m_Position;
        // A guess gives the raise back for the next card. After the third guess m_Position is 4,
        // so the last card allows none.
        m_Panel->SetButtonEnabled(kRaiseText, m_Position < 4 && GetCash() >= m_Stake);
    } else if (WasPressedEnabled(kRaiseText) && GetCash() >= m_Stake) {
        // Disabling the button first limits the player to one raise per guess. With a stake of 10
        // the total can therefore reach 40 at most.
        m_Panel->SetButtonEnabled(kRaiseText, false);
        AddCash(-m_Stake);
        m_Total += m_Stake;
    }
    // The first wrong guess ends the game at once, leaving the later cards face down.
    if (m_Position >= kCards || !m_Won) {
        m_Phase = PHASE_BETTING;
        Settle();
    }
}

bool GSCasinoHiLoState::PayOutAllowed() const { return m_Position >= kCards && m_Won; }

void GSCasinoHiLoState::OnStake() {
    m_Row.Clear(false);
    m_Deck->Shuffle();
    // Card 0 is dealt face up, so the first guess is about card 1.
    m_Position = 1;
    m_Won = true;
    m_Total = m_Stake;
    m_Phase = PHASE_DEALING;
}

int32_t GSCasinoHiLoState::UpdateGame() {
    switch (m_Phase) {
    case PHASE_DEALING:
        // The row must finish its clearing before new cards are queued. All five are queued in
        // this one update, and Guess then waits for the dealer.
        if (!m_Row.IsBusy()) {
            for (int32_t i = 0; i < kCards; ++i) {
                m_Dealers[0]->QueueCard(&m_Row, m_Deck->Draw(), i == 0);
            }
            m_Phase = PHASE_GUESSING;
        }
        break;
    case PHASE_GUESSING:
        if (WantPanel(MODE_GUESSING)) {
            Guess();
        }
        break;
    default: break;
    }
    return -1;
}

void GSCasinoHiLoState::DrawGame() {
    if (m_Phase == PHASE_GUESSING) {
        Rect box;
        box.Set(220, 225, 200, 30);
        CasinoUi::DrawText(m_PanelFont, lstring(text::Get(kStakeText), m_Stake), box, kCashDepth + 20,
                           CasinoUi::kWhite, 1.5f, TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE);
        box.Set(245, 264, 200, 20);
        CasinoUi::DrawText(m_PanelFont, lstring(text::Get(kTotalText), m_Total), box, kCashDepth + 20,
                           CasinoUi::kWhite, 1.0f, 0);
    }
    // m_Position and m_Won keep the last game's result until the next stake, so the amount stays
    // up while it is paid out and goes at zero.
    if (m_Phase == PHASE_BETTING && m_Position >= kCards && m_Won && m_Pending[0] > 0) {
        DrawAmount(m_Pending[0], 275, 268, 2.0f, false);
    }
}
