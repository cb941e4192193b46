// Snap: the turns, the forced matches, the reaction window and the snap level.
#include "trading/casino/GSCasinoSnapState.h"

#include "core/RandNum.h"
#include "trading/casino/Card.h"
#include "trading/casino/GSCasinoCardDealerState.h"
#include "trading/casino/GSCasinoControlPanelState.h"

// Runs snap by turning cards alternately for the player and the house until a press or a missed
// match ends the round. TurnCard queues one card, opens a reaction window and hands over to Watch,
// which either ends the game or, when the window runs out without a match, sends control back to
// TurnCard. EndGame moves g_snapLevel, which sets the length of later windows and outlives the
// game object. The forced matches rest on m_SinceMatch and m_MatchGap, so random play still brings
// regular chances to snap.
int32_t g_snapLevel = 6;

namespace {
constexpr const char* kSnapMovies[] = {"winanim", "loseanim", "tooslow", "nomoney", "placebet"};
} // namespace

GSCasinoSnapState::GSCasinoSnapState(CasinoConfig* config) : GSCasinoGameState(config) {
    SetName(kStateName);
    g_snapDeck = true;
    m_MatchGap = NextMatchGap(true);
    m_Desc = GameDesc{"Snap.ARC",
                      "DECK5",
                      false,
                      2,
                      {{float(kPlayerDeckX), float(kPlayerDeckY), 360.0f, 20},
                       {float(kHouseDeckX), float(kHouseDeckY), 360.0f, 20}},
                      363,
                      false,
                      kSnapMovies,
                      int32_t(sizeof kSnapMovies / sizeof kSnapMovies[0]),
                      PHASE_BETTING,
                      MODE_BETTING};
}

// The flag is a global shared with other code, so it must not stay set once this game is gone.
GSCasinoSnapState::~GSCasinoSnapState() { g_snapDeck = false; }

const GSCasinoGameState::GameDesc& GSCasinoSnapState::Describe() const { return m_Desc; }

// Level 0 gives 1500 ms, level 6 gives 1500 - 400 = 1100 and level 15 gives 500.
int32_t GSCasinoSnapState::ReactionWindow(int32_t level) { return 1500 - (level * 1000) / 15; }

int32_t GSCasinoSnapState::NextMatchGap(bool first) {
    int32_t gap = first ? RandNum::RandRange(17, 23) : RandNum::RandRange(8, 12);
    // Odd draws are rounded up, so 17 becomes 18 and 9 becomes 10.
    if (gap % 2 != 0) {
        ++gap;
    }
    return gap;
}

void GSCasinoSnapState::SetupGame() {
    m_PlayerPile.SetLayout(270, 167, 0);
    m_PlayerPile.SetShowAll(false);
    m_HousePile.SetLayout(380, 167, 0);
    m_HousePile.SetShowAll(false);
    RegisterRow(&m_PlayerPile);
    RegisterRow(&m_HousePile);
}

void GSCasinoSnapState::AddPanelButtons(int32_t mode) {
    if (mode == MODE_BETTING) {
        AddBettingButtons();
        return;
    }
    m_Panel->AddButton(kSnapText, true, GSCasinoControlPanelState::KIND_BUTTON);
}

void GSCasinoSnapState::OnPanelPress(uint32_t textId, int32_t code) {
    if (textId == kSnapText) {
        RecordPress(textId);
        return;
    }
    GSCasinoGameState::OnPanelPress(textId, code);
}

// Turns at most one card per call and waits while either pile is busy. m_Dealt counts forced
// matches too, although those draw nothing from the deck.
void GSCasinoSnapState::TurnCard() {
    if (m_PlayerPile.IsBusy() || m_HousePile.IsBusy()) {
        return;
    }
    // The snap deck holds 50 cards: after all of them a fresh deck.
    if (m_Dealt >= m_Deck->Count()) {
        // Only the piles, the deck and its count start over; the turn and the progress towards the
        // next forced match carry on.
        m_PlayerPile.Clear(false);
        m_HousePile.Clear(false);
        m_Deck->Shuffle();
        m_Dealt = 0;
        return;
    }
    if (m_PlayerTurn) {
        m_LastPlayerCard = m_Deck->Draw();
        m_Dealers[0]->QueueCard(&m_PlayerPile, m_LastPlayerCard, true);
        // The player opens and both sides count, so the count is odd whenever the house moves.
        // With a gap of 18 the house sees 17, then 19, and forces the match at 19.
        ++m_SinceMatch;
    } else if (m_SinceMatch >= m_MatchGap && m_LastPlayerCard != nullptr) {
        // Queues the very card the player turned last, so the two values are bound to be equal.
        m_Dealers[1]->QueueCard(&m_HousePile, m_LastPlayerCard, true);
        m_SinceMatch = 0;
        m_MatchGap = NextMatchGap(false);
    } else {
        m_Dealers[1]->QueueCard(&m_HousePile, m_Deck->Draw(), true);
        ++m_SinceMatch;
    }
    m_PlayerTurn = !m_PlayerTurn;
    m_Window = ReactionWindow(g_snapLevel);
    ++m_Dealt;
    m_Phase = PHASE_WATCHING;
}

// A press is judged before the time is, so one that arrives on the last step of the window still
// counts.
void GSCasinoSnapState::Watch() {
    const Card* playerTop = m_PlayerPile.Count() > 0 ? m_PlayerPile.GetCard(m_PlayerPile.Count() - 1) : nullptr;
    const Card* houseTop = m_HousePile.Count() > 0 ? m_HousePile.GetCard(m_HousePile.Count() - 1) : nullptr;
    if (WasPressed(kSnapText)) {
        // The first house card may still be with the dealer while its pile is empty; the press is
        // then compared with that card.
        if (houseTop == nullptr && m_Dealers[1]->IsDealing()) {
            houseTop = m_Dealers[1]->GetCurrent().card;
        }
        const bool match = playerTop != nullptr && houseTop != nullptr && playerTop->value == houseTop->value;
        EndGame(match ? OUTCOME_WON : OUTCOME_LOST);
        return;
    }
    const int32_t step = int32_t(StepMs());
    // True on the step that would use up the window. With 1100 ms and steps of 16 ms, 12 ms remain
    // after 68 steps and the 69th ends the game if the tops match.
    if (playerTop != nullptr && houseTop != nullptr && m_Window - step < 1 && playerTop->value == houseTop->value) {
        EndGame(OUTCOME_TOO_SLOW);
        return;
    }
    m_Window -= step;
    if (m_Window <= 0) {
        m_Phase = PHASE_TURNING;
    }
}

// A win puts three stakes in m_Pending[0], 30 for a stake of 10. A loss leaves that field alone;
// m_Won is what holds back the payout and the amount on screen. The level stays within 0 to
// kTopLevel.
void GSCasinoSnapState::EndGame(int32_t outcome) {
    m_Phase = PHASE_BETTING;
    m_Won = outcome == OUTCOME_WON;
    m_TooSlow = outcome == OUTCOME_TOO_SLOW;
    if (m_Won) {
        m_Pending[0] = 3 * m_Stake;
        SpawnResult("winanim", kMovieDelay);
        Play(SAMPLE_WIN);
        if (g_snapLevel < kTopLevel) ++g_snapLevel;
        return;
    }
    SpawnResult(m_TooSlow ? "tooslow" : "loseanim", kMovieDelay);
    Play(SAMPLE_LOSE);
    if (g_snapLevel > 0) --g_snapLevel;
}

void GSCasinoSnapState::OnStake() {
    m_PlayerPile.Clear(false);
    m_HousePile.Clear(false);
    m_Deck->Shuffle();
    m_Dealt = 0;
    m_SinceMatch = 0;
    m_PlayerTurn = true;
    // Prevents a forced match from using a card of the previous round. m_MatchGap is not drawn
    // again here.
    m_LastPlayerCard = nullptr;
    m_Phase = PHASE_TURNING;
}

int32_t GSCasinoSnapState::UpdateGame() {
    switch (m_Phase) {
    case PHASE_TURNING: TurnCard(); break;
    case PHASE_WATCHING:
        if (WantPanel(MODE_SNAP)) {
            Watch();
        }
        break;
    default: break;
    }
    return -1;
}

void GSCasinoSnapState::DrawGame() {
    if (m_Deck != nullptr && m_Dealt < m_Deck->Count()) {
        DrawCardBack(kPlayerDeckX, kPlayerDeckY, 0xFFFFFFFFu, 0.0f);
        DrawCardBack(kHouseDeckX, kHouseDeckY, 0xFFFFFFFFu, 0.0f);
    }
    if (m_Phase == PHASE_BETTING && m_Won && m_Pending[0] > 0) {
        DrawAmount(m_Pending[0], 275, 268, 2.0f, false);
    }
}
