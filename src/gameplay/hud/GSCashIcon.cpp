// The cash icon beside the HUD's total, and the dialog of a cash animation.

#include "core/DataBanks.h"
#include "gameplay/hud/GSCashDisplay.h"

GSCashIcon::GSCashIcon() {
    SetBorderWidth(0);
    Place();
}

void GSCashIcon::Place() {
    SetAlignment(0, 3);
    SetPosition(-100, 9, true);
    SetDepth(65275);
    // OnMove copies alignment, position and depth to the dialog, so it is called after all of them
    // are set.
    OnMove(true);
}

void GSCashIcon::OnMove(bool) {
    m_Dialog.SetAlignment(GetHAlign(), GetVAlign());
    m_Dialog.SetPosition(int32_t(GetTargetX()), int32_t(GetTargetY()), true);
    m_Dialog.SetDepth(GetDepth());
}

void GSCashIcon::Load(const char* movieName, T_ARCBANK* bank) {
    m_Movie.Load(movieName, bank, nullptr, nullptr, 0);
    m_Dialog.SetMovie(&m_Movie);
}

// Not a pure query: the first true answer after a load also runs InitClips.
bool GSCashIcon::IsReady() {
    if (!m_Movie.IsReady()) return false;
    if (!m_Started) {
        m_Started = true;
        InitClips();
    }
    return true;
}

bool GSCashIcon::Unload() {
    m_Dialog.Stop();
    m_Dialog.Detach();
    m_Started = false;
    m_ReplayPending = false;
    return m_Movie.Unload();
}

// Only marks the clip; Update starts it when the running one ends, so the last of several requests
// plays. From OUTRO_WIN on, requests are ignored until Restart.
void GSCashIcon::Request(int32_t state) {
    if (m_ClipState >= OUTRO_WIN) return;
    m_ClipState = state;
    m_ReplayPending = true;
}

// Leaves m_ReplayPending alone: a repeating clip still has it set, so its next ClipStep goes to
// the idle frame.
void GSCashIcon::PlayIdle() {
    if (m_ClipState >= OUTRO_WIN) return;
    m_ClipState = IDLE;
}

void GSCashIcon::Restart() {
    m_ClipState = IDLE;
    ClipStep();
}

void GSCashIcon::InitClips() {
    m_ClipState = FINISHED;
    ClipStep();
}

// COLLECT and LOSE leave m_ReplayPending set, so Update replays them until PlayIdle. OUTRO_WIN
// moves on to FINISHED and plays once.
void GSCashIcon::ClipStep() {
    switch (m_ClipState) {
    case IDLE:
        m_Dialog.PlayRange("intro_end", "intro_end", true);
        m_ReplayPending = false;
        break;
    case COLLECT: m_Dialog.PlayRange("collect_start", "collect_end", true); break;
    case LOSE: m_Dialog.PlayRange("lose_start", "lose_end", true); break;
    case OUTRO_WIN:
        m_Dialog.PlayRange("outro_win_start", "outro_win_end", true);
        m_ClipState = FINISHED;
        break;
    default: m_ReplayPending = false; break;
    }
}

void GSCashIcon::Update() {
    GUIElement::Update();
    m_Dialog.Update();
    if (m_ReplayPending && (m_Dialog.IsFinished() || m_Dialog.GetMode() == FlashDialog::MODE_STOPPED)) ClipStep();
}

void GSCashIcon::Draw() { m_Dialog.Draw(); }

void CashAnim::Dialog::SetPaused(bool paused) {
    FlashDialog::SetPaused(paused);
    if (text) text->paused = paused;
}

// Points at this entry's own text; a member-wise copy would still point at the source's.
CashAnim::CashAnim() { dialog.text = &text; }
