// The bar's notice board and its notice panel.
#include "trading/towns/GSNoticeBoardState.h"

#include "core/ArcBank.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/StringUtils.h"
#include "core/Text.h"
#include "frontend/GlobalTopState.h"
#include "input/Controller.h"
#include "input/Controllers.h"
#include "states/gui/MenuItem.h"
#include "states/menu/FESounds.h"
#include "states/menu/MenuButton.h"
#include "trading/world/WorldRecords.h"

#include <cstdio>
#include <cstring>

namespace {
// Runs the notice board as a chain of phases driven by messages and finished animation ranges.
// Setup and Load bring in the movie or go on without it, then SHOWNOTICE or SHOWMENU starts the
// intro, and SHOWMENU opens the notice as a child state. Closing the notice travels back in steps:
// the panel fades and collapses, sends LEAVENOW to its menu state, which sends MENUDONE to the
// board, which plays the outro and reports to the bar. The m_MovieLoaded flag guards playing,
// updating and drawing, so the same chain runs without a movie.
constexpr int32_t kBoardX = 320;
constexpr int32_t kBoardY = 237;
constexpr uint32_t kBoardDepth = 65326;
constexpr int32_t kNoticePanelX = 320;
constexpr int32_t kNoticePanelBottom = 450;
constexpr uint32_t kPanelDepth = 65403;
constexpr int32_t kPanelWidth = 300;

bool IsNoticeMessage(const States::GSMessage* m, const char* text) { return std::strcmp(m->text, text) == 0; }
} // namespace

// --- The board -----------------------------------------------------------------------------

GSNoticeBoardState::GSNoticeBoardState(Archive* barArchive, Location* location)
    : m_BarArchive(barArchive), m_Location(location) {
    SetName(kStateName);
    SetControlInhibitor(false);
}

// m_Movie is declared after m_Dialog and so is destroyed first; detaching here keeps the dialog
// from still referring to it.
GSNoticeBoardState::~GSNoticeBoardState() { m_Dialog.Detach(); }

void GSNoticeBoardState::Setup() {
    m_Dialog.SetAlignment(1, 1);
    m_Dialog.SetPosition(kBoardX, kBoardY, true);
    m_Dialog.SetDepth(kBoardDepth);
    m_StoredTarget[0] = '\0';
    // The count runs up to the 0 that ends the table, so 542 to 548 give 7. New texts must go
    // before that 0.
    m_NoticeCount = 0;
    while (kNoticeTexts[m_NoticeCount] > 0) ++m_NoticeCount;
    m_Phase = PHASE_LOADING;
    m_Wait.Reset();
    const char* tag = m_Location != nullptr ? m_Location->m_Tag : "";
    // The buffer holds 31 characters, so a tag longer than 25 would cut into the "Notice" suffix
    // and the lookup would use a different name.
    std::snprintf(m_MovieName, sizeof m_MovieName, "%sNotice", tag);
    if (g_GraphicsBank == nullptr || T_ARCBANK::SlotsForArchive(m_MovieName, g_GraphicsBank, false) < 1) {
        DebugPrint("GSNoticeBoardState: no notice movie %s; the notice shows without it\n", m_MovieName);
        m_Phase = PHASE_READY;
        return;
    }
    m_Movie.Load(m_MovieName, g_GraphicsBank, g_SoundBank, nullptr, 0);
}

// Meant to be called repeatedly: -1 while the movie is still loading, 0 once the board is ready. A
// failed load also ends in PHASE_READY, so it cannot hold up the bar.
int32_t GSNoticeBoardState::Load() {
    if (m_Phase != PHASE_LOADING) return 0;
    const WaitStatus status =
        m_Movie.IsIdle() ? WaitStatus::Failed : m_Wait.Poll(m_MovieName, WaitStatusOf(m_Movie.IsReady()));
    if (status == WaitStatus::Busy) return -1;
    if (status == WaitStatus::Done) {
        m_Dialog.SetMovie(&m_Movie);
        m_MovieLoaded = true;
    } else {
        DebugPrint("GSNoticeBoardState: the notice movie %s did not load; the notice shows without it\n", m_MovieName);
    }
    m_Phase = PHASE_READY;
    return 0;
}

void GSNoticeBoardState::PlayRange(const char* start, const char* end) {
    // Played, not only framed: a range set on a stopped movie would never reach its end.
    if (m_MovieLoaded) m_Dialog.PlayRange(start, end, true);
}

// Has a side effect: a press also plays the select sound, so call it only where a skip will be
// acted on.
bool GSNoticeBoardState::SkipPressed() const {
    Controller* pad = g_Controllers[0];
    if (pad == nullptr) return false;
    if (pad->IsPressed(28) || pad->IsPressed(30)) {
        FESounds::Play(FESounds::SOUND_SELECT, 0.0f);
        return true;
    }
    return false;
}

// The order matters: the pad is read last, so a missing or finished movie neither uses up a press
// nor makes a sound.
bool GSNoticeBoardState::RangeDone() { return !m_MovieLoaded || m_Dialog.IsFinished() || SkipPressed(); }

void GSNoticeBoardState::OpenMenu() {
    const lstring* notice = nullptr;
    // With no texts the pointer stays null, and the menu state falls back to its own default.
    if (m_NoticeCount > 0) notice = &text::Get(uint32_t(kNoticeTexts[RandNum::Rand(m_NoticeCount)]));
    SpawnState(new GSNoticeMenuState(m_BarArchive, notice), false, false);
    m_Phase = PHASE_MENU;
}

void GSNoticeBoardState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    if (IsNoticeMessage(message, "SHOWNOTICE")) {
        if (m_Phase == PHASE_READY) {
            PlayRange("intro_start", "intro_end");
            m_Phase = PHASE_INTRO;
        }
    } else if (IsNoticeMessage(message, "SHOWMENU")) {
        if (m_Phase == PHASE_LOADING || m_Phase == PHASE_MENU) return; // not ready, or already open
        // From PHASE_INTRO or PHASE_SHOWN the intro has already been started, so it is played here
        // only when the menu is asked for directly.
        if (m_Phase == PHASE_READY) PlayRange("intro_start", "intro_end");
        OpenMenu();
    } else if (IsNoticeMessage(message, "MENUDONE")) {
        if (m_Phase == PHASE_MENU) {
            PlayRange("outro_start", "outro_end");
            m_Phase = PHASE_OUTRO;
        }
    }
}

int32_t GSNoticeBoardState::Update() {
    // The movie advances before the range tests below, so an end reached in this update is noticed
    // at once.
    if (m_Phase >= PHASE_INTRO && m_MovieLoaded) m_Dialog.Update();
    if (m_Phase == PHASE_INTRO) {
        if (RangeDone()) m_Phase = PHASE_SHOWN;
    } else if (m_Phase == PHASE_OUTRO) {
        if (RangeDone()) {
            if (m_MovieLoaded) m_Dialog.Stop();
            Broadcast(kBarState, "NOTICE DONE", 0);
            // Back to ready, so the board can be shown again during the same visit.
            m_Phase = PHASE_READY;
        }
    }
    return -1;
}

void GSNoticeBoardState::Draw() {
    if (m_MovieLoaded && m_Phase >= PHASE_INTRO) m_Dialog.Draw();
}

// Only one message is kept; a second call replaces the first. A null target stores an empty name,
// which Unload takes as nothing to send.
void GSNoticeBoardState::StoreMessage(const States::GSMessage& message, const char* target) {
    m_Stored = message;
    m_Stored.pending = false;
    StrCopyCut(m_StoredTarget, sizeof m_StoredTarget, target != nullptr ? target : "");
}

// Returns -1 until the movie has unloaded, and is then called again. The stored message goes out
// only after that, and clearing the target keeps it from being sent twice.
int32_t GSNoticeBoardState::Unload() {
    m_Dialog.Detach();
    if (!m_Movie.Unload()) return -1;
    if (m_StoredTarget[0] != '\0') {
        States::GSMessage message = m_Stored;
        Broadcast(m_StoredTarget, &message);
        m_StoredTarget[0] = '\0';
    }
    return 0;
}

// --- The notice panel ----------------------------------------------------------------------

void NoticePanel::Layout() {
    if (button == nullptr || text == nullptr) return;
    int32_t bw = 0, bh = 0, tw = 0, th = 0;
    button->GetPreferredSize(&bw, &bh);
    text->GetPreferredSize(&tw, &th);
    // The 40 is 10 above the text, 25 between the items and 5 below the button. With a button of
    // 30 and a text of 100 the height is 170: the text spans 290 to 390 and the button 415 to 445.
    const int32_t height = bh + th + 40;
    SetAlignment(1, 2);
    SetResizeSpeed(1500.0f, 0);
    SetRect(kNoticePanelX, kNoticePanelBottom, kPanelDepth, kPanelWidth, height, false);
    const uint32_t depth = kPanelDepth + 4;
    text->SetAlignment(1, 0);
    text->SetRect(kNoticePanelX, kNoticePanelBottom - height + 10, depth, 280, th, true);
    button->SetAlignment(1, 2);
    button->SetRect(kNoticePanelX, kNoticePanelBottom - 5, depth, bw + 100, bh, true);
    // Both items start invisible; Update fades them in once the panel has grown.
    text->SetOpacity(0.0f, true);
    button->SetOpacity(0.0f, true);
    laidOut = true;
}

void NoticePanel::Arrange() {
    // Waits for both items, because the panel's height is computed from their preferred sizes.
    if (!laidOut && GetItemList().GetCount() >= 2) Layout();
    MenuPanel::Arrange();
}

void NoticePanel::Close() {
    // Only an open panel starts closing, so repeated presses or HIDE messages have no further
    // effect.
    if (state != OPENING) return;
    state = CLOSING;
    if (text != nullptr) {
        text->SetOpacity(0.0f, false);
        text->SetHighlighted(false);
    }
    if (button != nullptr) button->SetOpacity(0.0f, false);
}

void NoticePanel::Update() {
    MenuPanel::Update();
    if (!laidOut || button == nullptr || text == nullptr) return;
    if (state == OPENING) {
        // Opening goes in two steps: the panel reaches its size first, then the items get their
        // speeds, and they fade in when the button is near its own size.
        if (!itemsGrowing && IsAtTargetSize(0.1f)) {
            for (MenuButton* item : {button, text}) {
                item->SetResizeSpeed(500.0f, 0);
                item->SetFadeRate(0.1f);
            }
            itemsGrowing = true;
        }
        if (itemsGrowing && button->IsAtTargetSize(0.7f)) {
            button->SetOpacity(1.0f, false);
            text->SetOpacity(1.0f, false);
        }
    } else if (state == CLOSING) {
        if (!collapsing && button->IsAtTargetOpacity(0.5f)) {
            // The new target of 0 is set before the size test below, which would otherwise pass at
            // once on the old, full size.
            SetSize(0, 0, false);
            collapsing = true;
        }
        if (collapsing && IsAtTargetSize(0.1f)) {
            // Set before the message goes out, so LEAVENOW is sent once.
            state = CLOSED;
            if (owner != nullptr) owner->Broadcast(GSNoticeMenuState::kStateName, "LEAVENOW", 0);
        }
    }
}

GSNoticeMenuState::GSNoticeMenuState(Archive* barArchive, const lstring* notice) : m_BarArchive(barArchive) {
    SetName(kStateName);
    m_Notice.Assign(notice != nullptr ? *notice : text::Get(kNoText));
}

// m_Panel is a member and is destroyed before the base class, so the base must let go of it first.
GSNoticeMenuState::~GSNoticeMenuState() { DetachDialog(); }

void GSNoticeMenuState::Setup() {
    GSDialogState::Setup();
    AttachDialog(&m_Panel, 0);
    m_Panel.owner = this;
    m_Panel.SetAutoLayout(false);
    m_Panel.GetItemList().Resize(2);
    text::Get(kCloseText).ToWide(m_Labels[0], 256);
    m_Panel.button = new MenuButton(m_Labels[0], true);
    m_CloseId = m_Panel.GetItemList().AddItem(m_Panel.button, false);
    m_Notice.ToWide(m_Labels[1], 256);
    m_Panel.text = new MenuButton(m_Labels[1], false);
    // With any other kind of archive the cast gives null and the text box keeps its default
    // materials.
    if (auto* pc = dynamic_cast<ArchivePC*>(m_BarArchive)) {
        m_Panel.text->SetMaterials(static_cast<PCMaterial*>(pc->GetMaterial("BODYBACKEDGE")),
                                   static_cast<PCMaterial*>(pc->GetMaterial("BODYBACKMID")));
    }
    m_Panel.GetItemList().AddItem(m_Panel.text, false);
    m_Panel.ActivateFocusGroup();
}

int32_t GSNoticeMenuState::Update() {
    if (GSTopState* top = GSTopState::Instance()) top->AddButtonPrompt(28, uint32_t(kCloseText));
    return GSDialogState::Update();
}

void GSNoticeMenuState::Cleanup() {
    m_Panel.DeactivateFocusGroup();
    m_Panel.GetItemList().Clear(true);
    // With the pointers cleared, the panel's Layout and Update return early.
    m_Panel.button = m_Panel.text = nullptr;
}

void GSNoticeMenuState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    if (IsNoticeMessage(message, "LEAVENOW")) {
        Broadcast(GSNoticeBoardState::kStateName, "MENUDONE", 0);
        LeaveState();
        return;
    }
    // The id test against 0 keeps a message with item id 0 from closing the notice before the
    // button has been added.
    const bool press = message->fromMenu != 0 && message->code == MENU_PRESSED &&
                       (message->itemId == MenuPanel::ID_BACK || (m_CloseId != 0 && message->itemId == m_CloseId));
    if (IsNoticeMessage(message, "HIDE") || press) m_Panel.Close();
}
