// Red dog: the deal, the decision with its raise, and the settling by the spread.
#include "trading/casino/GSCasinoRedDogState.h"

#include "core/ArchivePC.h"
#include "core/Text.h"
#include "states/menu/GSMenuGraphics.h"
#include "trading/casino/CasinoUi.h"
#include "trading/casino/GSCasinoCardDealerState.h"
#include "trading/casino/GSCasinoControlPanelState.h"

namespace {
// Plays a round of red dog as a small phase machine. A stake clears the row, shuffles the deck and
// starts the deal; the deal queues three cards, the middle one face down; the decision then waits
// for the dealer to finish and for the player to continue or raise. Settling reads all three
// cards, leaves the winnings in m_Pending[0] and is followed by a return to betting. The winnings
// are worked out from m_Stake, so a raise has to change it before Settle runs.
constexpr const char* kRedDogMovies[] = {"winanim", "loseanim", "nomoney", "placebet", "bjpushanim", "pk3kindanim"};
} // namespace

GSCasinoRedDogState::GSCasinoRedDogState(CasinoConfig* config)
    : GSCasinoGameState(config), m_Odds(RedDogRow::kOddsRows, 366, 3) {
    SetName(kStateName);
    m_Phase = PHASE_BETTING;
    m_Desc = TableGame("REDDOG.ARC", "DECK4", false, 364, true, kRedDogMovies, int32_t(sizeof kRedDogMovies / sizeof kRedDogMovies[0]),
                       PHASE_BETTING);
}

const GSCasinoGameState::GameDesc& GSCasinoRedDogState::Describe() const { return m_Desc; }

void GSCasinoRedDogState::SetupGame() {
    m_Row.SetLayout(220, 210, 100);
    RegisterRow(&m_Row);
}

void GSCasinoRedDogState::OnLoaded() {
    auto* archive = static_cast<ArchivePC*>(GetGameArchive());
    // Without an archive each image is null.
    const auto image = [archive](const char* name) {
        return archive != nullptr ? static_cast<Sprite2D*>(archive->GetImage(name, true)) : nullptr;
    };
    m_Highlight = image("ODDS_HILIGHT");
    m_WinHighlight = image("ODDS_WINHILIGHT");
    m_LoseHighlight = image("ODDS_LOSEHILIGHT");
    m_Odds.Init(image("ODDS_PANEL"), m_PanelFont, m_Highlight, kPayTable);
    if (GSMenuGraphics::SharedArc != nullptr) {
        m_Odds.SetStars(GSMenuGraphics::LoadMaterial("STARSTRIPSTAR"));
    }
}

void GSCasinoRedDogState::AddPanelButtons(int32_t mode) {
    if (mode == MODE_BETTING) {
        AddBettingButtons();
        return;
    }
    m_Panel->AddButton(kContinueText, true, GSCasinoControlPanelState::KIND_BUTTON);
    m_Panel->AddButton(kRaiseText, false, GSCasinoControlPanelState::KIND_BUTTON);
    // A raise costs a second full stake: with a stake of 10 and 9 in cash the button starts
    // disabled.
    if (GetCash() < m_Stake) {
        m_Panel->SetButtonEnabled(kRaiseText, false);
    }
}

void GSCasinoRedDogState::OnPanelPress(uint32_t textId, int32_t code) {
    if (textId == kContinueText || textId == kRaiseText) {
        // The press is only recorded here; Decide acts on it during the update, once the dealer is
        // idle.
        StopAnimations();
        RecordPress(textId);
        return;
    }
    GSCasinoGameState::OnPanelPress(textId, code);
}

// Sorts the three-card code into loss, push or win. A push leaves the neutral highlight that
// Decide put up, while the other two swap in their own image.
void GSCasinoRedDogState::Settle() {
    const int32_t r = m_Row.ThreeCardCode();
    m_Result = r;
    if (r == RedDogRow::kLose) {
        m_Odds.SetHighlightImage(m_LoseHighlight);
        SpawnResult("loseanim", kMovieDelay);
        m_Pending[0] = 0;
        Play(SAMPLE_LOSE);
    } else if (r == RedDogRow::kConsecutive || r == RedDogRow::kPairNotCompleted) {
        SpawnResult("bjpushanim", kMovieDelay);
        m_Pending[0] = RedDogRow::Winnings(r, m_Stake);
        Play(SAMPLE_WIN);
    } else {
        m_Odds.SetHighlightImage(m_WinHighlight);
        SpawnResult(r == RedDogRow::kThreeOfAKind ? "pk3kindanim" : "winanim", kMovieDelay);
        m_Pending[0] = RedDogRow::Winnings(r, m_Stake);
        Play(SAMPLE_WIN);
    }
}

// Called again on each update of the deciding phase until the round ends, so the work done once
// per deal sits behind m_NewDeal and m_SettledOnce.
void GSCasinoRedDogState::Decide() {
    if (m_NewDeal) {
        m_NewDeal = false;
        m_Odds.SetHighlightImage(m_Highlight);
        m_Odds.SetTarget(RedDogRow::OddsRow(m_Row.TwoCardCode()));
    }
    if (!m_SettledOnce) {
        m_SettledOnce = true;
        const int32_t two = m_Row.TwoCardCode();
        // Consecutive outer values leave nothing in between, so the round ends with no choice
        // offered and the middle card is not turned here.
        if (two == RedDogRow::kConsecutive) {
            Settle();
            m_Phase = PHASE_BETTING;
            return;
        }
        // Decided from the outer cards only: the hidden card never shows through the button.
        if (two == RedDogRow::kThreeOfAKind) {
            // For the two outer cards alone this code stands for a pair.
            m_Panel->SetButtonEnabled(kRaiseText, false);
        }
    }
    // With a stake of 10 and 50 in cash, a raise leaves 40 and makes the stake 20. If the cash
    // falls short, the raise is ignored and only a continue press ends the wait.
    if (WasPressedEnabled(kRaiseText) && GetCash() >= m_Stake) {
        AddCash(-m_Stake);
        m_Stake *= 2;
        m_LastStake = m_Stake;
    } else if (!WasPressed(kContinueText)) {
        return;
    }
    // Index 1 is the card queued second in the deal, the one dealt face down.
    m_Row.SetFaceUp(1, true);
    Settle();
    m_Phase = PHASE_BETTING;
}

void GSCasinoRedDogState::OnStake() {
    m_Row.Clear(false);
    m_Deck->Shuffle();
    m_SettledOnce = false;
    m_Result = 0;
    m_Odds.Reset();
    // Keeps the stake as first placed, for the display; a raise changes m_Stake but not this.
    m_PlacedStake = m_Stake;
    m_Phase = PHASE_DEALING;
}

int32_t GSCasinoRedDogState::UpdateGame() {
    m_Odds.Slide();
    m_Odds.Update();
    switch (m_Phase) {
    case PHASE_DEALING:
        if (!m_Row.IsBusy()) {
            m_Dealers[0]->QueueCard(&m_Row, m_Deck->Draw(), true);
            m_Dealers[0]->QueueCard(&m_Row, m_Deck->Draw(), false);
            m_Dealers[0]->QueueCard(&m_Row, m_Deck->Draw(), true);
            m_NewDeal = true;
            m_Phase = PHASE_DECIDING;
        }
        break;
    case PHASE_DECIDING:
        // The panel is asked for first, so the request is made even while the cards are still
        // being dealt.
        if (WantPanel(MODE_DECIDING) && !m_Dealers[0]->IsBusy()) {
            Decide();
        }
        break;
    default: break;
    }
    return -1;
}

void GSCasinoRedDogState::DrawGame() {
    m_Odds.Draw();
    if (m_Phase == PHASE_DECIDING) {
        Rect box;
        box.Set(210, 50, 220, 100);
        CasinoUi::DrawText(m_PanelFont, lstring(text::Get(kStakeText), m_PlacedStake), box, kCashDepth + 20,
                           CasinoUi::kGold, 1.5f, TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE);
    }
    if (m_Phase == PHASE_BETTING && m_Pending[0] > 0) {
        DrawAmount(m_Pending[0], 275, 268, 2.0f, false);
    }
}
