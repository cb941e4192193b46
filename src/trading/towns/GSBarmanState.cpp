// The barman's job offer and its panel.
#include "trading/towns/GSBarmanState.h"

#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "core/Text.h"
#include "states/gui/MenuItem.h"
#include "states/menu/GSMenuGraphics.h"
#include "states/menu/MenuButton.h"
#include "trading/towns/TownLocalMessages.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr const char* kCutSceneState = "CutSceneState";
// Centre x and bottom edge of the offer panel. Setup and Layout both place the panel from this
// point, so the panel grows upwards and sideways from it.
constexpr int32_t kPanelX = 320;
constexpr int32_t kPanelBottom = 470;
} // namespace

// --- The conversation ----------------------------------------------------------------------

GSBarmanState::GSBarmanState(Location* location, MissionDef* job, Archive* barArchive)
    : m_Location(location), m_Job(job), m_BarArchive(barArchive) {
    SetName(kStateName);
    m_LineRequest.ownerTag = 1;
}

GSBarmanState::~GSBarmanState() = default;

// Opens the offer panel once no child is active or queued. The m_Answered test matters after the
// panel has left: the state stays alive while the answer line plays, and without the test the
// offer would open again.
int32_t GSBarmanState::Update() {
    if (!HasActiveChild() && GetQueuedChild() == nullptr && !m_Answered) {
        if (m_Job == nullptr) {
            // Nothing to offer: the conversation ends as a declined one.
            DebugPrint("GSBarmanState: no job to offer; the barman's talk ends\n");
            Answer(false);
            return -1;
        }
        SpawnState(new GSBarmanMenuState(m_BarArchive, m_Job), false, false);
        SetControlInhibitor(false);
        SetDrawInhibitor(false);
    }
    return -1;
}

// Takes the panel's ACCEPT or DECLINE first, then DONE when the answer has been spoken. DONE
// counts only after an answer and only once, so a stray or repeated one can't launch the mission
// twice.
void GSBarmanState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    const bool accept = std::strcmp(message->text, "ACCEPT") == 0;
    if (accept || std::strcmp(message->text, "DECLINE") == 0) {
        Answer(accept);
        return;
    }
    if (std::strcmp(message->text, "DONE") == 0 && m_Answered && !m_Done) {
        m_Done = 1;
        if (m_Accepted && m_Job != nullptr) {
            // The mission starts here and not on ACCEPT, so that the barman's reply is heard
            // first. It launches even when there is no player profile to mark.
            LaunchTownMission(m_Job->m_MissionNumber, -1);
            if (g_PlayerProfile != nullptr) g_PlayerProfile->m_StatusBytes[0] = 1;
        }
        LeaveState();
    }
}

void GSBarmanState::Answer(bool accept) {
    if (m_Answered) return; // one answer per offer
    {
        // Both flags are set before anything is broadcast, because OnMessage ignores DONE until
        // m_Answered is set.
        m_Accepted = accept ? 1 : 0;
        m_Answered = 1;
        StrCopyCut(m_LineRequest.text, sizeof m_LineRequest.text, "DONE");
        m_LineRequest.toSender = 1;
        m_LineRequest.pending = 1;
        if (!Broadcast(kCutSceneState, "CHANGELINE", m_JobSubLine * 256 + (accept ? kAcceptLine : kDeclineLine),
                       m_LineRequest.Handle())) {
            // No cut-scene plays the answer: it counts as played.
            Broadcast(kStateName, "DONE", 0);
        }
    }
}

// --- The offer panel -----------------------------------------------------------------------

void BarmanOfferPanel::Layout() {
    if (accept == nullptr || decline == nullptr || jobText == nullptr) return;
    int32_t aw = 0, ah = 0, dw = 0, dh = 0, tw = 0, th = 0;
    accept->GetPreferredSize(&aw, &ah);
    decline->GetPreferredSize(&dw, &dh);
    jobText->GetPreferredSize(&tw, &th);
    const int32_t width = (std::max(aw, dw) + 100) * 2 + 30;
    const int32_t height = th + 73 + 30;
    SetAlignment(1, 2);
    SetDepth(65336);
    SetResizeSpeed(1500.0f, 0);
    SetPosition(kPanelX, kPanelBottom, true);
    const int32_t top = kPanelBottom - height;
    const int32_t left = kPanelX - width / 2;
    const uint32_t depth = GetDepth() + 4;
    jobText->SetAlignment(1, 0);
    jobText->SetRect(kPanelX, top + 10, depth, width - 20, th, true);
    const int32_t buttonY = top + 10 + th + 10;
    accept->SetAlignment(1, 0);
    accept->SetRect(left + width / 4, buttonY, depth, aw + 20, ah, true);
    decline->SetAlignment(1, 0);
    decline->SetRect(left + (3 * width) / 4, buttonY, depth, dw + 20, dh, true);
    // The items start invisible; Update fades them in once the panel has opened.
    for (MenuButton* item : {accept, decline, jobText}) item->SetOpacity(0.0f, true);
    // Starting from zero size makes the panel visibly grow to the size set next.
    SetSize(0, 0, true);
    SetSize(width + 50, height, false);
    laidOut = true;
}

void BarmanOfferPanel::Arrange() {
    if (!laidOut && GetItemList().GetCount() >= 3) Layout();
    MenuPanel::Arrange();
}

// Runs the opening in two steps: when the panel is near its full size the items get their resize
// and fade speeds, then they are shown once the accept button is near its own size. Cleanup nulls
// accept, which stops this.
void BarmanOfferPanel::Update() {
    MenuPanel::Update();
    if (!laidOut || accept == nullptr) return;
    if (!itemsGrowing && IsAtTargetSize(0.1f)) {
        for (MenuButton* item : {accept, decline, jobText}) {
            item->SetResizeSpeed(500.0f, 0);
            item->SetFadeRate(0.1f);
        }
        itemsGrowing = true;
    }
    if (itemsGrowing && accept->IsAtTargetSize(0.7f)) {
        for (MenuButton* item : {accept, decline, jobText}) item->SetOpacity(1.0f, false);
    }
}

// --- The offer state -----------------------------------------------------------------------

GSBarmanMenuState::GSBarmanMenuState(Archive* barArchive, MissionDef* job) : m_Job(job), m_BarArchive(barArchive) {
    SetName(kStateName);
    m_JobGiven = job != nullptr ? 1 : 0;
}

// The panel is a member of this state, so it must be detached before it is destroyed.
GSBarmanMenuState::~GSBarmanMenuState() { DetachDialog(); }

void GSBarmanMenuState::Setup() {
    GSDialogState::Setup();
    AttachDialog(&m_Panel, 0);
    m_Panel.SetAlignment(1, 2);
    m_Panel.SetRect(kPanelX, kPanelBottom, 65385, 150, 100, true);
    // Layout positions the items itself.
    m_Panel.SetAutoLayout(false);
    m_Panel.GetItemList().Resize(3);

    text::Get(kAcceptText).ToWide(m_Labels[0], 256);
    m_Panel.accept = new MenuButton(m_Labels[0], true);
    m_AcceptId = m_Panel.GetItemList().AddItem(m_Panel.accept, false);
    text::Get(kDeclineText).ToWide(m_Labels[1], 256);
    m_Panel.decline = new MenuButton(m_Labels[1], true);
    m_DeclineId = m_Panel.GetItemList().AddItem(m_Panel.decline, false);
    if (m_JobGiven) {
        const lstring& description = m_Job->GetDescText();
        if (description.Length() == 0) DebugPrint("GSBarmanMenuState: the job has no description; only its reward shows\n");
        m_Offer.Format(text::Get(kOfferText), GSMenuGraphics::FormatCash(m_Job->m_cashReward), description);
        m_Offer.ToWide(m_Labels[2], 256);
        m_Panel.jobText = new MenuButton(m_Labels[2], false);
        // A null archive also fails this cast, and the text is then drawn without its backing
        // materials.
        if (auto* pc = dynamic_cast<ArchivePC*>(m_BarArchive)) {
            m_Panel.jobText->SetMaterials(static_cast<PCMaterial*>(pc->GetMaterial("BODYBACKEDGE")),
                                          static_cast<PCMaterial*>(pc->GetMaterial("BODYBACKMID")));
        }
        m_Panel.GetItemList().AddItem(m_Panel.jobText, false);
    }
    m_Panel.ActivateFocusGroup();
}

int32_t GSBarmanMenuState::Update() { return GSDialogState::Update(); }

// The panel's pointers are cleared along with the list, since Layout and Update test them before
// touching the items.
void GSBarmanMenuState::Cleanup() {
    m_Panel.DeactivateFocusGroup();
    m_Panel.GetItemList().Clear(true);
    m_Panel.accept = m_Panel.decline = m_Panel.jobText = nullptr;
}

void GSBarmanMenuState::OnMessage(States::GSMessage* message) {
    if (message == nullptr || message->fromMenu == 0 || message->code != MENU_PRESSED) return;
    const uint32_t id = message->itemId;
    // Backing out counts as declining. An id of zero means the button was never added, so it can't
    // match a message.
    if (id == MenuPanel::ID_BACK || (m_DeclineId != 0 && id == m_DeclineId)) {
        Broadcast(GSBarmanState::kStateName, "DECLINE", 0);
    } else if (m_AcceptId != 0 && id == m_AcceptId) {
        Broadcast(GSBarmanState::kStateName, "ACCEPT", 0);
    } else {
        // The panel's own select names no button: the pressed button's message follows.
        return;
    }
    // Reached only after an answer was broadcast; other presses return above and leave the offer
    // open.
    LeaveState();
}
