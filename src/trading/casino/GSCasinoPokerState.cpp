// Draw poker: the deal, the holds, the draw and the pay-out by rank.
#include "trading/casino/GSCasinoPokerState.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/Font.h"
#include "core/ArchivePC.h"
#include "core/Text.h"
#include "states/menu/GSMenuGraphics.h"
#include "trading/casino/Card.h"
#include "trading/casino/CasinoUi.h"
#include "trading/casino/GSCasinoCardDealerState.h"
#include "trading/casino/GSCasinoControlPanelState.h"

namespace {
constexpr const char* kPokerMovies[] = {"winanim",       "loseanim",        "nomoney",        "placebet",
                                   "pk1pairanim",   "pk2pairanim",     "pk3kindanim",    "pkstraightanim",
                                   "pkflushanim",   "pkfullhouseanim", "pk4kindanim",    "pkstraightflushanim",
                                   "pkroyalflushanim"};
// The held labels in DrawGame repeat 100 and 210 as plain numbers, so moving the row means
// changing them as well.
constexpr int32_t kRowX = 100;
constexpr int32_t kRowY = 210;
constexpr int32_t kRowDx = 105;
constexpr uint32_t kHeldLabelDepth = 65361;
} // namespace

// Indexed by the rank that the row's Evaluate returns, so the order must follow the ranks, with
// the losing hand first.
const char* const GSCasinoPokerState::kRankMovies[10] = {
    "loseanim",    "pk1pairanim",     "pk2pairanim", "pk3kindanim",         "pkstraightanim",
    "pkflushanim", "pkfullhouseanim", "pk4kindanim", "pkstraightflushanim", "pkroyalflushanim"};

GSCasinoPokerState::GSCasinoPokerState(CasinoConfig* config, bool jokers)
    : GSCasinoGameState(config), m_Jokers(jokers), m_Odds(10, kFirstOddsText, 5) {
    SetName(kStateName);
    m_Desc = TableGame(jokers ? "POKERWILD.ARC" : "POKER.ARC", jokers ? "DECK3" : "DECK2", jokers,
                       jokers ? kHelpJokers : kHelpPlain, true, kPokerMovies, int32_t(sizeof kPokerMovies / sizeof kPokerMovies[0]),
                       PHASE_BETTING);
}

const GSCasinoGameState::GameDesc& GSCasinoPokerState::Describe() const { return m_Desc; }

void GSCasinoPokerState::SetupGame() {
    m_Row.SetLayout(kRowX, kRowY, kRowDx);
    RegisterRow(&m_Row);
}

void GSCasinoPokerState::OnLoaded() {
    auto* archive = static_cast<ArchivePC*>(GetGameArchive());
    // Without a game archive, as in LoadWithoutArchives, the odds panel is set up with null
    // pictures.
    const auto image = [archive](const char* name) {
        return archive != nullptr ? static_cast<Sprite2D*>(archive->GetImage(name, true)) : nullptr;
    };
    m_Odds.Init(image("ODDS_PANEL"), m_PanelFont, image("ODDS_HILIGHT"), kPayTable);
    if (GSMenuGraphics::SharedArc != nullptr) {
        m_Odds.SetStars(GSMenuGraphics::LoadMaterial("STARSTRIPSTAR"));
    }
}

void GSCasinoPokerState::AddPanelButtons(int32_t mode) {
    if (mode == MODE_BETTING) {
        AddBettingButtons();
        return;
    }
    for (int32_t i = 0; i < 5; ++i) {
        // The five toggles share one text id, so a press is told apart only by its code. They are
        // added before the draw button so that button numbers 0 to 4 match the card positions,
        // which MirrorSelection relies on.
        m_Panel->AddButton(kHoldText, i == 0, GSCasinoControlPanelState::KIND_TOGGLE);
    }
    m_Panel->AddButton(kDrawText, false, GSCasinoControlPanelState::KIND_BUTTON);
}

// Holds are stored straight away in m_Held, while a draw is recorded for UpdateGame to read. Other
// presses go to the base, which stops the movies for a stake or leave.
void GSCasinoPokerState::OnPanelPress(uint32_t textId, int32_t code) {
    if (textId == kDrawText) {
        // A draw pressed while cards are still being dealt is dropped, not kept for later.
        if (m_Dealers[0] == nullptr || !m_Dealers[0]->IsBusy()) {
            RecordPress(textId);
        }
        return;
    }
    if (textId == kHoldText) {
        // The low byte is the card's index and the flag gives the toggle's new state, so a
        // repeated message does not flip the hold back.
        const int32_t index = code & 0xFF;
        if (index >= 0 && index < 5) {
            m_Held[index] = (code & GSCasinoControlPanelState::kToggledFlag) != 0;
        }
        return;
    }
    GSCasinoGameState::OnPanelPress(textId, code);
}

void GSCasinoPokerState::OnStake() {
    m_Phase = PHASE_DEALING;
    m_Row.Clear(false);
    m_Deck->Shuffle();
    // These two flags step the holding phase: m_CanDraw alone means choosing holds, both set means
    // the discards are leaving, and m_CanDraw cleared means the new cards are on their way.
    m_Drawing = false;
    m_CanDraw = true;
    m_PayTimer = 0;
    m_Pending[0] = 0;
    // No button has this number, so the first selection on the new holding panel is applied to the
    // row.
    m_LastSelection = -1;
    for (bool& held : m_Held) {
        held = false;
    }
    m_Odds.Reset();
}

void GSCasinoPokerState::MirrorSelection() {
    const int32_t selected = m_Panel->GetSelected();
    // The row is touched only when the selection moves, so the marks are not reset on every
    // update.
    if (selected == m_LastSelection) {
        return;
    }
    m_Row.SetHighlightAll(false);
    m_Row.SetRaisedAll(false);
    // Button 5 is the draw button. Selecting it leaves no card raised or highlighted.
    if (selected < m_Row.Count() && selected < 5) {
        m_Row.SetHighlight(selected, true);
        m_Row.SetRaised(selected, true);
    }
    m_LastSelection = selected;
}

void GSCasinoPokerState::Settle() {
    m_Row.SetHighlightAll(false);
    m_Row.SetRaisedAll(false);
    m_Rank = m_Row.Evaluate();
    SpawnResult(kRankMovies[m_Rank], 0.0f);
    if (m_Rank == PokerRow::NOTHING) {
        Play(SAMPLE_LOSE);
    } else {
        // The stake was taken when the game began, so the added 1 gives it back on top of the
        // table's odds: an entry of 3 with a stake of 10 would leave 40 pending.
        m_Pending[0] = (kPayTable[m_Rank] + 1) * m_Stake;
        Play(SAMPLE_WIN);
        if (!m_Jokers) {
            const PokerRow::Result& result = m_Row.GetResult();
            // A winning hand that lists no made cards raises the whole row. Otherwise only the
            // cards that form the hand are raised.
            if (result.madeCount == 0) {
                m_Row.SetRaisedAll(true);
            } else {
                for (int32_t i = 0; i < result.madeCount; ++i) {
                    m_Row.SetRaised(result.made[i], true);
                }
            }
        }
    }
    m_Odds.SetTarget(m_Rank);
}

int32_t GSCasinoPokerState::UpdateGame() {
    m_Odds.Slide();
    m_Odds.Update();
    m_Row.Pulse();
    // The selected button number means a card only on the finished holding panel. On the betting
    // panel, or during a rebuild, it would mark the wrong card.
    if (m_Phase == PHASE_HOLDING && m_PanelShown == MODE_HOLDING && !m_Rebuilding) {
        MirrorSelection();
    }
    switch (m_Phase) {
    case PHASE_DEALING:
        if (!m_Row.IsBusy()) {
            for (int32_t i = 0; i < 5; ++i) {
                m_Dealers[0]->QueueCard(&m_Row, m_Deck->Draw(), true);
            }
            m_Phase = PHASE_HOLDING;
        }
        break;
    case PHASE_HOLDING:
        if (!WantPanel(MODE_HOLDING)) {
            break;
        }
        if (m_CanDraw && !m_Drawing) {
            // The holds are copied before the draw press is tested, so a toggle that arrives in
            // the same update still counts.
            for (int32_t i = 0; i < 5; ++i) {
                m_Row.SetHeld(i, m_Held[i]);
            }
            if (WasPressed(kDrawText)) {
                m_Row.DiscardWhereHeld(false);
                m_Drawing = true;
            }
        } else if (m_CanDraw && m_Drawing) {
            // Replacements wait until the discarded cards have left. Holding two cards keeps 2 and
            // queues 3; holding all five queues none, and the hand is settled once the dealer is
            // idle.
            if (!m_Row.IsBusy()) {
                const int32_t missing = 5 - m_Row.CountKept();
                for (int32_t i = 0; i < missing; ++i) {
                    m_Dealers[0]->QueueCard(&m_Row, m_Deck->Draw(), true);
                }
                m_CanDraw = false;
            }
        } else if (!m_Dealers[0]->IsBusy()) {
            // The phase changes first, so Settle runs once per hand and its pending win belongs to
            // the betting phase.
            m_Phase = PHASE_BETTING;
            Settle();
        }
        break;
    default: break;
    }
    return -1;
}

void GSCasinoPokerState::DrawGame() {
    m_Odds.Draw();
    // The base takes its payments out of the pending win, so this figure shrinks and disappears at
    // zero.
    if (m_Phase == PHASE_BETTING && m_Pending[0] > 0) {
        DrawAmount(m_Pending[0], 320, 297, 2.0f, true);
    }
    if (m_Phase == PHASE_HOLDING) {
        const lstring& label = text::Get(kHoldText);
        for (int32_t i = 0; i < 5; ++i) {
            if (m_Held[i]) {
                Rect box;
                // Each box is 100 wide and centred on its card's x: card 2 is at 310, so its label
                // spans 260 to 360.
                box.Set(100 + kRowDx * i - 50, 210 - 10, 100, 20);
                CasinoUi::DrawText(m_PanelFont, label, box, kHeldLabelDepth, CasinoUi::kGold, 1.4f,
                                   TextStyle::ALIGN_CENTRE | TextStyle::ALIGN_MIDDLE);
            }
        }
    }
}
