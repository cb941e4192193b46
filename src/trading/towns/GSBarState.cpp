// The bar: set-up, loading, the talk chain of cut-scene lines, the children it spawns
// (menu, juror menu, barman conversation, casino, paid-juror dialog) and clean-up.
#include "trading/towns/GSBarState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/RandNum.h"
#include "core/StringUtils.h"
#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/WorldSounds.h"
#include "states/StateServices.h"
#include "states/gui/Focus.h"
#include "trading/towns/GSBar3DState.h"
#include "trading/towns/GSBarMenuState.h"
#include "trading/towns/GSBarmanState.h"
#include "trading/towns/GSNoticeBoardState.h"
#include "trading/world/CareerState.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/TipControl.h"
#include "trading/world/WorldRecords.h"
#include "world/land/Land.h"

#include <cstring>

namespace {

// Null means that Setup builds a GSBar3DState itself. A maker that is set may return null, and the
// bar then opens without a scene.
GSBarState::SceneMaker g_SceneMaker = nullptr;

CareerState* BarCareer() { return g_PlayerProfile != nullptr ? &g_PlayerProfile->GetCareer() : nullptr; }

bool IsMessage(const States::GSMessage* m, const char* text) { return std::strcmp(m->text, text) == 0; }

// No running game state counts as gone, so Load is not held up for a state that cannot exist.
bool LocalStateGone(int32_t type) {
    GSGameState* game = GSGameState::GetInstance();
    return game == nullptr || game->WaitLocalState(type);
}

} // namespace

void GSBarState::SetSceneMaker(SceneMaker maker) { g_SceneMaker = maker; }

GSBarState::GSBarState(Location* location) : GSStagedState(0), m_Location(location) {
    SetName(kStateName);
    SetDrawInhibitor(true);
    // Both requests are members because their handles travel inside messages, and the reply to a
    // line comes when it ends, after the sending method has returned.
    m_LineRequest.ownerTag = 1;
    m_CameraRequest.ownerTag = 1;
    m_CameraRequest.toSender = 0;
}

GSBarState::~GSBarState() = default;

// --- Set-up ------------------------------------------------------------------------------

int32_t GSBarState::JobSubLine(int32_t walkIndex, int32_t barNumber) {
    // Gives 1 for one position in the walk over the missions and 0 for the others. In bar 2, index
    // 0 gives 1 and index 1 gives 2, which becomes 0. Bar 5 is shifted by one: index 0 gives 0,
    // index 1 gives 1, index 2 gives 0.
    int32_t s = walkIndex + 1;
    if (barNumber == 5 && s > 0) --s;
    return s > 1 ? 0 : s;
}

int32_t GSBarState::JurorLine(Juror* juror, int32_t cash, int32_t characterIndex, bool* hint) {
    // The order of the tests decides the line. A paid-off rival or the cheat settles the matter
    // before money is compared. Cash equal to the demand is enough: with 500 to pay, 500 gives the
    // can-pay line and 499 a short one. The menu asks Juror::CanBePaid instead, which keeps a
    // margin, so it may still offer only talk. The hint can be set just for an active juror not
    // yet met.
    if (hint != nullptr) *hint = false;
    if (juror == nullptr) return LINE_SETTLED;
    if (juror->m_nameId == kRivalNameId && juror->m_bribeRemaining <= 0) return LINE_SETTLED;
    if (CheatTable::IsOn(kRivalCheat)) return LINE_SETTLED;
    if (cash >= juror->m_bribeRemaining) return LINE_JUROR_CAN_PAY;
    if (juror->m_Met == 0) {
        if (hint != nullptr) *hint = juror->m_Active != 0;
        return LINE_JUROR_FIRST_SHORT;
    }
    // The version is packed above the line code: version 2 gives 512 + LINE_JUROR_SHORT. The
    // greeting and job lines are built the same way.
    return juror->NextVisitVersion(characterIndex) * 256 + LINE_JUROR_SHORT;
}

// Takes the first mission here that is both enabled and open. The index counts the missions passed
// over too, so the sub-line depends on the position in the list: if the first is closed and the
// second open, JobSubLine gets 1.
void GSBarState::FindJob() {
    m_Job = nullptr;
    m_JobSubLine = 0;
    if (g_GameWorld == nullptr || m_Location == nullptr) return;
    for (int32_t i = 0;; ++i) {
        MissionDef* mission = g_GameWorld->FindMissionAt(m_Location, i);
        if (mission == nullptr) return;
        if (mission->m_Enabled != 0 && (mission->m_status.bits & MISSION_OPEN) != 0) {
            m_Job = mission;
            m_JobSubLine = JobSubLine(i, m_Location->m_APointNumber);
            return;
        }
    }
}

void GSBarState::Setup() {
    // Forgets the choice of an earlier visit, so this bar's first menu starts at its first entry.
    GSBarMenuState::SetLastChoice(-1);
    MuteWorldSounds(true, Land::LOADED_ENTRIES);
    m_Enabled = 0;
    m_GreetingLine = -1;
    if (GSTopState* top = GSTopState::Instance()) {
        top->EnableButtonPrompts();
        // Remembered so that Cleanup disables the prompts just when they were enabled here.
        m_ButtonPromptsOn = 1;
    }
    GSStagedState::Setup();

    m_Barman = g_GameWorld != nullptr ? g_GameWorld->FindBarManAtLocation(m_Location) : nullptr;
    m_Juror = g_GameWorld != nullptr ? g_GameWorld->FindJurorAtLocation(m_Location) : nullptr;
    if (m_Barman == nullptr) DebugPrint("GSBarState: the bar has no barman; he is left out\n");
    m_ArrivalCountdown = kArrivalDelay;
    FindJob();

    CareerState* career = BarCareer();
    const int32_t character = career != nullptr ? career->GetCharacterIndex() : 0;
    m_Idle = 0;
    // A missing barman also gets the first greeting, but the first-visit flag needs a real one,
    // since it later starts the talk with him by itself.
    if (m_Barman == nullptr || m_Barman->m_Met == 0) {
        m_GreetingLine = LINE_GREETING_FIRST;
        m_FirstBarmanVisit = m_Barman != nullptr ? 1 : 0;
    } else {
        m_GreetingLine = m_Barman->NextVisitVersion(character) * 256 + LINE_GREETING;
    }

    if (m_Job != nullptr) {
        m_TalkLine = m_JobSubLine * 256 + LINE_JOB;
        // The kind is kept without the sub-line, because it is used as an index into kKindExtra
        // below.
        m_TalkKind = LINE_JOB;
    } else {
        Juror* current = g_GameWorld != nullptr ? g_GameWorld->GetCurrentJuror() : nullptr;
        // Without a job the barman's line depends on the jurors: an active one here who has not
        // been met, then the current juror not yet met while nobody here is active, then anything
        // else.
        if (m_Juror != nullptr && m_Juror->m_Active != 0 && m_Juror->m_Met == 0) {
            m_TalkKind = LINE_TALK_JUROR_NEW;
        } else if ((m_Juror == nullptr || m_Juror->m_Active == 0) && current != nullptr && current->m_Met == 0) {
            m_TalkKind = LINE_TALK_JUROR_ELSEWHERE;
        } else {
            m_TalkKind = LINE_TALK_OTHER;
        }
        m_TalkLine = m_TalkKind;
    }
    // Indexed by m_TalkKind, so a talk kind must stay below 9. Positions 3, 6, 7 and 8 give 0 to
    // 3, the rest -1.
    static constexpr int32_t kKindExtra[9] = {-1, -1, -1, 0, -1, -1, 1, 2, 3};
    m_Characters[0].key = 0;
    m_Characters[0].blockCode = m_GreetingLine;
    m_Characters[0].variant = kKindExtra[m_TalkKind];

    bool hint = false;
    m_JurorLine = JurorLine(m_Juror, career != nullptr ? career->GetCash() : 0, character, &hint);
    m_JurorHint = hint ? 1 : 0;
    const bool cheat = CheatTable::IsOn(kRivalCheat);
    const bool settledRival = m_Juror != nullptr && m_Juror->m_nameId == kRivalNameId && m_Juror->m_bribeRemaining <= 0;
    const bool active = m_Juror != nullptr && m_Juror->m_Active != 0;
    m_Characters[1].key = 1;
    m_Characters[1].blockCode = m_JurorLine;
    // A rival who has been paid off stays in the scene even when he is no longer active; any other
    // inactive juror is left out, and the cheat leaves out whoever is here.
    m_Characters[1].deactivate = (cheat || m_Juror == nullptr || (!active && !settledRival)) ? 1 : 0;
    // Bar 3 has a third character who speaks the juror's line. He depends on the active flag
    // alone, not on the cheat or a settled rival.
    if (m_Location != nullptr && m_Location->m_APointNumber == 3) {
        m_Characters[2].key = 2;
        m_Characters[2].blockCode = m_JurorLine;
        m_Characters[2].deactivate = active ? 0 : 1;
    }

    // The scene is handed a pointer to m_Characters, so the entries are filled in before it is
    // made.
    States::BaseState* scene = g_SceneMaker != nullptr ? g_SceneMaker(m_Location, m_Characters)
                                                       : new GSBar3DState(m_Location, m_Characters);
    if (scene != nullptr) {
        CascadeSubState(kSceneSubState, scene);
        m_SceneQueued = 1;
    } else {
        DebugPrint("GSBarState: no 3D scene for this bar; it opens without its cut-scene\n");
    }

    // Set at once when there is nothing to wait for, so that Load does not poll a null archive.
    m_ArchiveDone = m_WithoutArchives ? 1 : 0;
    if (!m_WithoutArchives) {
        const int32_t slots = g_GraphicsBank != nullptr ? T_ARCBANK::SlotsForArchive(kBarArchive, g_GraphicsBank, false)
                                                        : -1;
        m_BarArchive = slots > 0 ? g_GraphicsBank->StreamArchive(kBarArchive, slots + 1, -1, 0) : nullptr;
        m_ArchiveWait.Reset();
        if (m_BarArchive == nullptr) {
            DebugPrint("ERROR: GSBarState: the archive %s could not be streamed; the panels draw without it\n",
                       kBarArchive);
            m_ArchiveDone = 1;
        }
    }
}

// Waits for the character local state to go, then for the archive. A failed archive is released
// and counts as done, so the bar loads either way and later calls do not poll it again.
int32_t GSBarState::Load() {
    if (!LocalStateGone(kCharacterLocalType)) return -1;
    if (!m_ArchiveDone) {
        const WaitStatus status = m_ArchiveWait.Poll(kBarArchive, ArchiveWaitStatus(m_BarArchive));
        if (status == WaitStatus::Busy) return -1;
        if (status == WaitStatus::Failed) {
            DebugPrint("ERROR: GSBarState: %s did not load; the panels draw without it\n", kBarArchive);
            ReleaseArchive(&m_BarArchive);
        }
        m_ArchiveDone = 1;
    }
    return 0;
}

void GSBarState::Start() {
    GSStagedState::Start();
    // Spawned here rather than in Setup because the board is given m_BarArchive, and Load has by
    // now waited for it or released it.
    SpawnSubState(kNoticeSubState, new GSNoticeBoardState(m_BarArchive, m_Location), false, false);
}

void GSBarState::Stop() {
    if (m_BarArchive != nullptr) ReleaseArchive(&m_BarArchive);
}

int32_t GSBarState::Unload() {
    // Stop has given the archive back; the unload waits until it has left the list.
    if (!m_WithoutArchives && IsArchiveListed(kBarArchive)) return -1;
    return GSStagedState::Unload();
}

void GSBarState::Cleanup() {
    MuteWorldSounds(false, Land::LOADED_ENTRIES);
    if (m_ButtonPromptsOn) {
        if (GSTopState* top = GSTopState::Instance()) top->DisableButtonPrompts();
        m_ButtonPromptsOn = 0;
    }
}

// --- Helpers -----------------------------------------------------------------------------

bool GSBarState::SendToCutScene(const char* text, int32_t code, int32_t value) {
    return Broadcast(kCutSceneState, text, code, value);
}

void GSBarState::CameraControl(bool on) { SendToCutScene("USERCAMERACONTROL", on ? 1 : 0, m_CameraRequest.Handle()); }

void GSBarState::PlayLine(int32_t lineCode, const char* reply, bool clearIdle) {
    // Without a reply the line is sent one way and m_LineRequest is left alone. With one, the name
    // of the next message is stored in the request and comes back to OnMessage when the line ends,
    // which drives the chain. There is a single request, so a new line with a reply replaces the
    // reply still waited for.
    if (reply == nullptr) {
        SendToCutScene("CHANGELINE", lineCode, 0);
        return;
    }
    StrCopyCut(m_LineRequest.text, sizeof m_LineRequest.text, reply);
    m_LineRequest.toSender = 1;
    m_LineRequest.pending = 1;
    if (clearIdle) m_Idle = 0;
    if (!SendToCutScene("CHANGELINE", lineCode, m_LineRequest.Handle())) {
        // Without a cut-scene the line counts as played: the chain goes on.
        m_LineRequest.pending = 0;
        Broadcast(kStateName, reply, m_LineRequest.value);
    }
}

// Held until a child ends; OnChildEnded then sends it to the cut-scene.
void GSBarState::SetPending(const char* text, int32_t code) {
    StrCopyCut(m_PendingText, sizeof m_PendingText, text);
    m_PendingCode = code;
}

// False means that no tip came up, and callers that wait for the tip to close must then send the
// follow-up message themselves.
bool GSBarState::ShowTip(int32_t textId) {
    return g_GameWorld != nullptr && g_GameWorld->m_TipControl.ShowTip(textId, nullptr, this);
}

void GSBarState::GalleryCondition(int32_t condition) {
    if (g_GameWorld != nullptr) g_GameWorld->m_GalleryMap.SetConditionMet(condition, true);
}

bool GSBarState::IsRival() const { return m_Juror != nullptr && m_Juror->m_nameId == kRivalNameId; }

void GSBarState::MeetBarman() {
    if (m_Barman != nullptr && m_Barman->m_Met == 0) m_Barman->Meet();
}

void GSBarState::MeetJuror() {
    if (m_Juror != nullptr && m_Juror->m_Met == 0) m_Juror->Meet();
}

// A board in PHASE_READY exists but is not on show. The cast relies on kNoticeSubState holding
// nothing but the notice board.
bool GSBarState::NoticeShowing() const {
    auto* board = static_cast<GSNoticeBoardState*>(GetSubState(kNoticeSubState));
    return board != nullptr && board->GetPhase() != GSNoticeBoardState::PHASE_READY;
}

// The menu's lock is the inverse of m_Idle. OnMessage ends with this call, so its branches just
// set m_Idle.
void GSBarState::TellMenuLocked() {
    if (m_Menu != nullptr) m_Menu->SetLocked(m_Idle == 0);
}

// Opens the barman's conversation. The menu is not wanted meanwhile, or UpdatePlay would make one;
// OnChildEnded asks for it again and plays pendingLine when the conversation is over.
void GSBarState::SpawnBarman(int32_t pendingLine) {
    CameraControl(true);
    FocusManager::SetCurrentGroup(nullptr);
    auto* barman = new GSBarmanState(m_Location, m_Job, m_BarArchive);
    barman->SetJobSubLine(m_JobSubLine);
    SpawnState(barman, false, false);
    m_MenuWanted = 0;
    SetPending("CHANGELINE", pendingLine);
}

void GSBarState::AfterJuror() {
    FocusManager::SetCurrentGroup(nullptr);
    CameraControl(true);
    // The rival's shop is opened unless his demand has just been shown: OnChildEnded sets
    // m_JurorMenuSeen before it calls this, which leads to the ordinary return to the bar instead.
    if (IsRival() && m_JurorMenuSeen == 0) {
        m_MenuWanted = 1;
        Broadcast(kStateName, "QUORBEL_STUFF", 0);
        PlayLine(LINE_WAIT, nullptr, false);
    } else {
        PlayLine(LINE_BACK, "WAS_J_EXIT", true);
        m_MenuWanted = 1;
    }
}

void GSBarState::OpenCasino() {
    // The cut-scene is paused first, even in a town without a casino game. The pending
    // "PA-CHANGELINE" goes to it when the casino state ends.
    SendToCutScene("PAUSE", 0, 0);
    m_Casino = CasinoConfig{};
    m_Casino.game = m_Location != nullptr ? m_Location->m_CasinoGame : -1;
    m_Casino.bank = g_GraphicsBank;
    m_Casino.career = BarCareer();
    if (m_Casino.game >= 0) {
        Juror* juror = g_GameWorld != nullptr ? g_GameWorld->GetCurrentJuror() : nullptr;
        // The bets come from the current juror, who need not be this bar's. Without one, or with a
        // game number past the table, the defaults of CasinoConfig stay.
        if (juror != nullptr && m_Casino.game < CASINO_GAMES) {
            m_Casino.lowBet = juror->m_lowCasinoBet[m_Casino.game];
            m_Casino.highBet = juror->m_highCasinoBet[m_Casino.game];
        }
        FocusManager::SetCurrentGroup(nullptr);
        SpawnState(new GSCasinoState(m_Casino), false, false);
        m_CasinoRunning = 1;
        m_MenuWanted = 0;
        SetPending("PA-CHANGELINE", LINE_WAIT);
    } else {
        DebugPrint("GSBarState: this town has no casino game; the cut-scene only pauses\n");
    }
    CameraControl(true);
}

void GSBarState::OpenPaidJurorDialog() {
    const lstring* body = m_Juror != nullptr ? &text::Get(uint32_t(m_Juror->m_paidString)) : nullptr;
    // The tag and the choice's letter make up the answer, "JURORPM:Y", which leads to AfterJuror.
    auto* dialog = new GSConfirmDialogState(body, &text::Get(kPaidTitleText), kStateName, "JURORPM");
    dialog->AddChoice(kOkText, 'Y', true);
    SpawnState(dialog, false, false);
    // The wait at the bar loops: it is played without a reply so that the dialog is not
    // opened a second time when it ends.
    PlayLine(LINE_WAIT, nullptr, false);
}

// --- Messages ----------------------------------------------------------------------------

void GSBarState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    // Tested ahead of the casino gate below, which would otherwise swallow the one message that
    // clears m_CasinoRunning.
    if (IsMessage(message, "CASINO:EXIT")) {
        m_CasinoRunning = 0;
        TellMenuLocked();
        return;
    }
    if (m_CasinoRunning) return;

    // Most branches play a line and name the message that follows it. Talking to the barman runs
    // TALKBAR1, greeting, TALKBAR2, talk line, BARMAN2; talking to the juror runs TALKJUROR1,
    // TALKJUROR2, TALKJUROR3, JUROR and then his demand. A reply that is renamed has to be renamed
    // in its branch too.
    if (IsMessage(message, "EXIT:TALKBAR")) {
        CameraControl(false);
        if (m_Job == nullptr) MeetBarman();
        PlayLine(m_TalkLine, "BARMAN", true);
    } else if (IsMessage(message, "TALKBAR1")) {
        // Bar 3 sets condition 16.
        GalleryCondition((m_Location != nullptr ? m_Location->m_APointNumber : 0) + 13);
        if (m_Barman != nullptr && m_Barman->m_Met == 0) {
            m_Barman->Meet();
            // The menu was built before the introduction and so has no juror entry. Once it has
            // closed, UpdatePlay makes a new one, which can offer him.
            if (m_Menu != nullptr) m_Menu->LeaveState();
        }
        PlayLine(m_GreetingLine, "TALKBAR2", true);
    } else if (IsMessage(message, "TALKBAR2")) {
        PlayLine(m_TalkLine, "BARMAN2", false);
    } else if (IsMessage(message, "TALKJUROR1")) {
        if (m_Juror != nullptr) GalleryCondition(m_Juror->m_Index + 29);
        MeetJuror();
        CameraControl(false);
        PlayLine(LINE_FIRST, "TALKJUROR2", true);
    } else if (IsMessage(message, "TALKJUROR2")) {
        TipControl* tips = g_GameWorld != nullptr ? &g_GameWorld->m_TipControl : nullptr;
        // The notice is set before the tip is shown, so that TALKJUROR3 follows the tip. If no tip
        // comes up, the notice is taken back, as a later tip could otherwise set it off, and the
        // message is sent directly.
        if (tips != nullptr) tips->SetNotify(kStateName, "TALKJUROR3");
        if (!ShowTip(kTipJuror)) {
            char stateName[TIP_NOTIFY_BYTES];
            char text[TIP_NOTIFY_BYTES];
            if (tips != nullptr) tips->TakeNotify(stateName, text);
            Broadcast(kStateName, "TALKJUROR3", 0);
        }
        CameraControl(true);
    } else if (IsMessage(message, "TALKJUROR3")) {
        PlayLine(m_JurorLine, "JUROR", false);
    } else if (IsMessage(message, "BAR:DONERAND")) {
        PlayLine(m_TalkLine, "BARMAN", true);
    } else if (IsMessage(message, "EXIT:TALKJUROR")) {
        MeetJuror();
        PlayLine(m_JurorLine, "JUROR", true);
        CameraControl(false);
    } else if (IsMessage(message, "EXIT:PAYJUROR")) {
        PlayLine(m_JurorLine, "PAIDJUROR", true);
    } else if (IsMessage(message, "PAYJUROR1")) {
        PlayLine(LINE_FIRST, "PAYJUROR2", true);
        CameraControl(true);
    } else if (IsMessage(message, "PAYJUROR2")) {
        PlayLine(m_JurorLine, "PAIDJUROR", true);
        CameraControl(true);
    } else if (IsMessage(message, "EXIT:QUORBELUPGRADE")) {
        PlayLine(LINE_FIRST, "EXIT:QUORBELUPGRADE2", true);
    } else if (IsMessage(message, "EXIT:QUORBELUPGRADE2")) {
        PlayLine(LINE_SETTLED, "EXIT:QUORBELUPGRADE3", true);
    } else if (IsMessage(message, "EXIT:QUORBELUPGRADE3")) {
        // Cleared so that AfterJuror takes the rival's branch and opens the shop.
        m_JurorMenuSeen = 0;
        AfterJuror();
    } else if (IsMessage(message, "EXIT:MINIGAME")) {
        PlayLine(LINE_CASINO_FAREWELL, "MINIGAME", true);
        CameraControl(true);
    } else if (IsMessage(message, "CANCELUPGRADE")) {
        PlayLine(LINE_BACK, "ATBARMAN", true);
        CameraControl(true);
    } else if (IsMessage(message, "BARMAN")) {
        if (m_Job != nullptr) {
            PlayLine(LINE_WAIT, nullptr, false);
            SpawnBarman(LINE_FIRST);
        } else {
            CameraControl(false);
            FocusManager::SetCurrentGroup(nullptr);
            PlayLine(LINE_FIRST, "AMBIENT", false);
            m_MenuWanted = 1;
        }
    } else if (IsMessage(message, "BARMAN2")) {
        auto* board = static_cast<GSNoticeBoardState*>(GetSubState(kNoticeSubState));
        if (NoticeShowing()) {
            // While the board is up the message is left with it, along with this state's name, and
            // a wait line fills the time.
            board->StoreMessage(*message, kStateName);
            PlayLine(LINE_WAIT, nullptr, false);
        } else if (m_Job != nullptr) {
            PlayLine(LINE_WAIT, nullptr, false);
            SpawnBarman(LINE_WAIT);
        } else {
            m_Idle = 1;
            PlayLine(LINE_WAIT, nullptr, false);
            CameraControl(true);
            // The hint is used up here even when no menu exists. Once applied, m_JurorHintApplied
            // makes UpdatePlay repeat the selection in later menus.
            if (m_JurorHint && m_Menu != nullptr) {
                m_Menu->SelectJurorEntry();
                m_JurorHintApplied = 1;
            }
            m_JurorHint = 0;
        }
    } else if (IsMessage(message, "JUROR")) {
        if (m_Juror != nullptr) {
            SpawnState(new GSJurorMenuState(m_Juror), false, false);
            SetControlInhibitor(false);
            SetDrawInhibitor(false);
        } else {
            DebugPrint("GSBarState: no juror at this bar; his demand is left out\n");
            m_Idle = 1;
        }
        PlayLine(LINE_WAIT, nullptr, false);
    } else if (IsMessage(message, "PAIDJUROR")) {
        OpenPaidJurorDialog();
    } else if (IsMessage(message, "JURORPM:Y")) {
        AfterJuror();
    } else if (IsMessage(message, "MINIGAME")) {
        OpenCasino();
    } else if (IsMessage(message, "EXIT:LEAVE")) {
        // The random number picks the farewell's version: a draw of 3 gives 768 +
        // LINE_CASINO_FAREWELL.
        PlayLine(RandNum::Rand(5) * 256 + LINE_CASINO_FAREWELL, "REALLEAVE", true);
    } else if (IsMessage(message, "REALLEAVE")) {
        // Leaves once, however often the reply arrives. m_Left also keeps OnChildEnded from
        // starting a new line while the bar is closing.
        if (!m_Left) LeaveState();
        m_Left = 1;
    } else if (IsMessage(message, "ENABLE")) {
        // The tip belongs to the first "ENABLE"; the message can come from the scene and from the
        // fallback in UpdatePlay.
        if (!m_Enabled) ShowTip(kTipEnabled);
        m_MenuWanted = 1;
        m_Enabled = 1;
        CameraControl(true);
    } else if (IsMessage(message, "ATBARMAN")) {
        const bool tipShown = ShowTip(kTipAtBarman);
        m_Idle = 1;
        // On a first visit the talk starts without a choice in the menu: after the tip if one came
        // up, otherwise at once. Clearing the flag keeps it to one time.
        if (m_FirstBarmanVisit) {
            if (tipShown && g_GameWorld != nullptr) {
                g_GameWorld->m_TipControl.SetNotify(kStateName, "TALKBAR1");
            } else {
                Broadcast(kStateName, "TALKBAR1", 0);
            }
            m_FirstBarmanVisit = 0;
        } else {
            PlayLine(LINE_WAIT, nullptr, false);
        }
        CameraControl(true);
    } else if (IsMessage(message, "AMBIENT")) {
        m_Idle = 1;
        PlayLine(LINE_AMBIENT, nullptr, false);
        CameraControl(true);
    } else if (IsMessage(message, "WAS_J_EXIT")) {
        PlayLine(LINE_WAIT, nullptr, false);
        m_Idle = 1;
    } else if (IsMessage(message, "QUORBEL_STUFF")) {
        // The shop is a child of the menu, so the menu must be running. If it is not, the request
        // waits: RIVAL_REQUESTED becomes RIVAL_MENU_READY when a menu reports "BARMENUMAIN", and
        // UpdatePlay then sends "BUYOUTUPS".
        if (m_Menu != nullptr && GetChild() == m_Menu) {
            Broadcast(GSBarMenuState::kStateName, "BUYOUTUPS", 0);
        } else {
            m_RivalUpgradeState = RIVAL_REQUESTED;
        }
        m_Idle = 0;
        m_MenuWanted = 1;
    } else if (IsMessage(message, "QUORBELUPGRADES")) {
        m_RivalUpgradesShown = 1;
    } else if (IsMessage(message, "BARMENUMAIN")) {
        // Every menu reports this once loaded; without a waiting request it changes nothing.
        if (m_RivalUpgradeState == RIVAL_REQUESTED) m_RivalUpgradeState = RIVAL_MENU_READY;
    } else if (IsMessage(message, "NOTICE DONE")) {
        m_Idle = 1;
        m_MenuWanted = 1;
    } else {
        GSStagedState::OnMessage(message);
    }
    TellMenuLocked();
}

// --- Per frame ---------------------------------------------------------------------------

int32_t GSBarState::UpdatePlay() {
    if (m_CasinoRunning) return GOING_ON;
    if (NoticeShowing()) {
        // The menu stays locked under the board: unlocked, it would take the focus back
        // every frame, so the board's close button would not get select and a press would
        // choose in the menu behind it. "NOTICE DONE" unlocks it again.
        if (m_Menu != nullptr) m_Menu->SetLocked(true);
        return GOING_ON;
    }

    // A scene that could not be made, or that went away before its cut-scene started,
    // does not keep the bar shut.
    if (!m_Enabled && !m_EnableAsked) {
        // m_SceneSeen tells a queued scene that has not appeared yet, which is waited for, from
        // one that was there and has gone, which opens the bar.
        if (GetSubState(kSceneSubState) != nullptr) {
            m_SceneSeen = 1;
        } else if (!m_SceneQueued || m_SceneSeen) {
            DebugPrint("GSBarState: the bar's scene did not start; the bar opens without it\n");
            Broadcast(kStateName, "ENABLE", 0);
            m_EnableAsked = 1;
        }
    }
    if (m_Enabled) {
        // Runs down only once the bar is enabled, then plays the arrival line a single time.
        // kArrivalUsed marks it as played and must not be above zero, or the countdown would start
        // again.
        if (m_ArrivalCountdown > 0.0f) {
            m_ArrivalCountdown -= States::GetStepTime();
        } else if (m_ArrivalCountdown != kArrivalUsed) {
            m_ArrivalCountdown = kArrivalUsed;
            PlayLine(LINE_ARRIVAL, "ATBARMAN", true);
        }
    }
    if (GSTopState* top = GSTopState::Instance()) {
        top->AddButtonPrompt(28, 59);
        top->AddButtonPrompt(45, 659);
        if (m_Idle && !m_RivalUpgradesShown) top->AddButtonPrompt(29, 385);
    }
    // The queued child is checked as well, so no second menu is made before the first has become
    // active. m_MenuWanted stays set, so a menu that closes is replaced.
    if (!HasActiveChild() && GetQueuedChild() == nullptr && m_MenuWanted) {
        m_Menu = new GSBarMenuState(m_Location, m_Job != nullptr);
        m_Menu->SetWithoutArchives(m_WithoutArchives);
        SpawnState(m_Menu, false, false);
        m_Menu->SetLocked(m_Idle == 0);
        // The new menu has no slider before its Setup, so the request stays pending inside it.
        if (m_JurorHintApplied) m_Menu->SelectJurorEntry();
        SetControlInhibitor(false);
        SetDrawInhibitor(false);
    }
    if (m_RivalUpgradeState == RIVAL_MENU_READY) {
        Broadcast(GSBarMenuState::kStateName, "BUYOUTUPS", 0);
        m_RivalUpgradeState = RIVAL_NONE;
    }
    return GOING_ON;
}

void GSBarState::OnChildEnded(States::BaseState* state, bool isSubState) {
    if (state == nullptr) return;
    const char* name = state->GetName();
    if (isSubState || std::strcmp(name, GSNoticeBoardState::kStateName) == 0 ||
        std::strcmp(name, GSBar3DState::kStateName) == 0) {
        return;
    }
    // The pointer is dropped as soon as the menu ends, since TellMenuLocked and the message
    // branches use it whenever it is not null.
    if (state == m_Menu) {
        m_Menu = nullptr;
        return;
    }
    if (std::strcmp(name, GSJurorMenuState::kStateName) == 0) {
        m_Idle = 0;
        m_JurorMenuSeen = 1;
        AfterJuror();
        return;
    }
    if (m_Left) return;
    // Reached by the remaining children, such as the barman's conversation, the casino and the
    // paid-juror dialog. The request is prepared so that the end of the pending line returns as
    // "ATBARMAN".
    StrCopyCut(m_LineRequest.text, sizeof m_LineRequest.text, "ATBARMAN");
    m_LineRequest.toSender = 1;
    m_LineRequest.pending = 1;
    m_LineRequest.ownerTag = 1;
    m_Idle = 1;
    m_MenuWanted = 1;
    // A negative code means no line is pending, so the bar goes straight back to the barman. The
    // same message is sent when the cut-scene does not take the pending line, so the chain goes on
    // without one.
    if (m_PendingCode < 0) {
        Broadcast(kStateName, "ATBARMAN", 0);
    } else if (m_PendingText[0] != '\0' && !SendToCutScene(m_PendingText, m_PendingCode, m_LineRequest.Handle())) {
        m_LineRequest.pending = 0;
        Broadcast(kStateName, "ATBARMAN", 0);
    }
    TellMenuLocked();
}

// Registers a factory: a bar is constructed when the trading post calls it with a town, and each
// call makes a new state.
void InstallTownBar() {
    GSTradingPost::SetBarMaker([](Location* town) -> States::BaseState* { return new GSBarState(town); });
}
