/*
 * Runs the player's stay in a town by trading text broadcasts with its children: the cut-scene
 * reports that it is ready, the menu sends the player's choice, and the question dialogs send the
 * answer, all of it landing in OnMessage. UpdatePlay opens the menu whenever the post is enabled
 * and no child is active or queued, so the menu returns by itself after a shop, tip or dialog
 * closes. Leaving and quitting each end in a local message to the game state. Setup raises profile
 * flags, a hook and a load screen that Cleanup takes back, whichever way the visit ends.
 */
#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/world/GSTransporter.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "camera/cutscene/CutSceneState.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "core/Text.h"
#include "frontend/ConfirmDialog.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/encounters/GSCutSceneState.h"
#include "gameplay/encounters/GSTradingPostMenuState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSLocalStateManager.h"
#include "states/StateHooks.h"
#include "states/GSMessage.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/TipControl.h"
#include "trading/world/WorldRecords.h"
#include "world/land/Land.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kCutSceneState = "CutSceneState";

// The message carries the town's action point in extra, and a value of 1 or more marks an arrival;
// with 0 the post takes the "AMBIENT" path in Enable. Null means that no state is made.
States::BaseState* MakeTradingPost(const GSLocalMessage& message) {
    Location* town = g_GameWorld ? g_GameWorld->FindLocationByActionPoint(message.extra) : nullptr;
    if (town == nullptr) {
        DebugPrint("ERROR: GSTradingPost: no town has the action point %d; the post is not opened\n", message.extra);
        return nullptr;
    }
    return new GSTradingPost(town, message.value >= 1);
}

PlayerProfile* PostProfile() { return g_PlayerProfile; }

// The whole text has to match: "EXIT:QUIT" is also the start of "EXIT:QUITGAME:Y", and a prefix
// test would take the answer for the question.
bool IsPostMessage(const States::GSMessage* m, const char* text) { return std::strcmp(m->text, text) == 0; }

} // namespace

// The name set here is the address that the menu, the dialogs and the cut-scene's end hook
// broadcast to, so it has to stay kStateName.
GSTradingPost::GSTradingPost(Location* town, bool arrival) : GSStagedState(0), m_Town(town) {
    SetName(kStateName);
    m_Arrival = arrival ? 1 : 0;
}

GSTradingPost::~GSTradingPost() = default;

void GSTradingPost::Register() { GSLocalStateManager::SetMaker(kLocalType, &MakeTradingPost); }

bool GSTradingPost::MakeCutSceneName(const char* tag, const char* csid, char* out, size_t size) {
    if (out == nullptr || size == 0) return false;
    out[0] = '\0';
    if (tag == nullptr || tag[0] == '\0' || csid == nullptr || csid[0] == '\0') return false;
    // snprintf returns the length the full text needs, so a result equal to size already means a
    // cut name. A tag "AB" and an id "C1" give "NTP_AB_C1.cut"; in the 64-byte member the two
    // parts may have 54 characters together, as the fixed text takes 9 and the terminator 1.
    const int n = std::snprintf(out, size, "NTP_%s_%s.cut", tag, csid);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

// The count rises even without a top state, and PopLoadScreen lowers it the same way, so the two
// stay paired in either case.
void GSTradingPost::PushLoadScreen(bool plain) {
    if (GSTopState* top = GSTopState::Instance()) top->PushLoadScreen(plain);
    ++m_LoadScreensHeld;
}

// At zero nothing is popped, which keeps a spare call from taking down a load screen that the post
// did not push itself.
void GSTradingPost::PopLoadScreen() {
    if (m_LoadScreensHeld <= 0) return;
    --m_LoadScreensHeld;
    if (GSTopState* top = GSTopState::Instance()) top->PopLoadScreen();
}

void GSTradingPost::SendToCutScene(const char* text, int32_t code, int32_t value) {
    Broadcast(kCutSceneState, text, code, value);
}

void GSTradingPost::Setup() {
    PlayerProfile* profile = PostProfile();
    CareerState* career = profile ? &profile->GetCareer() : nullptr;
    // A transporter in the town's blocks is switched off: its ride, camera and sounds end.
    if (GSTransporter* transporter = GSTransporter::GetLive()) transporter->Deactivate();
    if (career != nullptr && m_Town != nullptr) career->SetCurrentLocation(m_Town);
    // The profile is marked as changed only on a real change of the flag, and ahead of the
    // IsChanged test below that decides on the auto-save.
    if (profile != nullptr && !profile->m_InTown) {
        profile->m_InTown = 1;
        profile->SetChanged();
    }
    // Cleanup sets this flag back to 1, so the two calls have to be kept as a pair.
    GrSetExtraPassFlag(0);

    GSStagedState::Setup();
    SendToCutScene("USERCAMERACONTROL", 1, 0);
    m_VehiclesLoaded = 0;
    if (profile != nullptr) profile->m_AtTradingPost = 1;

    if (profile != nullptr && profile->IsChanged()) CallLoadSaveLauncher(this, GAMESAVEMODE_AUTOSAVE, nullptr);

    m_Request.Reset();
    m_Request.sceneBank = g_GraphicsBank;
    m_Request.dataBank = g_DataBank;
    m_Request.soundBank = g_SoundBank;
    StrCopyCut(m_Request.replyStateName, sizeof(m_Request.replyStateName), kStateName);

    const StartingStatus* status = nullptr;
    if (career != nullptr && g_GameWorld != nullptr) status = g_GameWorld->FindStartingStatus(career->m_Character);
    // A missing town or character goes in as null and comes back as false with the name emptied.
    // UpdatePlay relies on that empty name to know that no cut-scene host was ever made.
    if (!MakeCutSceneName(m_Town ? m_Town->m_Tag : nullptr, status ? status->m_charCSID : nullptr, m_CutSceneName,
                          sizeof(m_CutSceneName))) {
        DebugPrint("ERROR: GSTradingPost: the town or the character has no cut-scene name; the post opens over "
                   "the standing scene\n");
    } else {
        auto* host = new GSCutSceneState(new DoCutSceneState(m_CutSceneName, g_DataBank, m_Request, -1), true);
        // UpdatePlay looks in this same slot to learn whether the host is still there.
        CascadeSubState(kCutSceneSubState, host);
    }
    g_CutSceneBeginHook = &GSCutSceneState::BeginLoadScreenHook;
    g_CutSceneEndHook = &GSTradingPost::OnCutSceneEnd;
    m_Enabled = 0;
    m_CutSceneSeen = 0;
    // This screen hides the town until Enable pops it, or UpdatePlay does when the cut-scene ends
    // without a word.
    PushLoadScreen(false);
}

// A plain function hook has no post to call, so it reaches the post by name from the root state,
// or from the global top state when there is no root.
void GSTradingPost::OnCutSceneEnd() {
    States::BaseState* root = GetRootState();
    if (root == nullptr) root = &GetGlobalTopState();
    root->Broadcast(kStateName, "ENABLE", 0);
    GSCutSceneState::EndLoadScreenHook();
}

// Answers -1 for "not yet" and 0 for done. The first call always answers -1, so the auto-save and
// the land are not looked at before the second.
int32_t GSTradingPost::Load() {
    if (!m_VehiclesLoaded) {
        // The player's vehicles stay as the road left them: the scene set-up that places
        // them in a town comes with the town scenes.
        m_VehiclesLoaded = 1;
        return -1;
    }
    return !IsAutoSaveBusy() && Land::IsReady() ? 0 : -1;
}

// Chooses the cut-scene's next line. An arrival asks for it directly; otherwise a record with the
// text "AMBIENT" goes along, and when that text comes back OnMessage sends the same request an
// arrival sends here.
void GSTradingPost::Enable() {
    if (m_Arrival) {
        SendToCutScene("CHANGELINE", 1, 0);
    } else {
        // The record is a member because only its handle is sent: a local would be gone if the
        // handle were read after this call.
        StrCopyCut(m_LineRecord.text, sizeof(m_LineRecord.text), "AMBIENT");
        m_LineRecord.value = 1;
        m_LineRecord.toSender = 1;
        SendToCutScene("CHANGELINE", 0, m_LineRecord.Handle());
    }
    m_Enabled = 1;
    PopLoadScreen();
}

void GSTradingPost::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    if (IsPostMessage(message, "ENABLE")) {
        // A repeated "ENABLE" is ignored, or it would change the line again and pop another held
        // load screen.
        if (!m_Enabled) Enable();
    } else if (IsPostMessage(message, "AMBIENT")) {
        SendToCutScene("CHANGELINE", 1, 0);
    } else if (IsPostMessage(message, "EXIT:SHOP")) {
        // The 0 here and the 1 for the bar are SHOP and BAR of the menu's Entry, so the menu
        // reopens on the entry just used.
        OpenTownState(0, MakeShop(m_Town), "shop");
    } else if (IsPostMessage(message, "EXIT:BAR")) {
        OpenTownState(1, MakeBar(m_Town), "bar");
    } else if (IsPostMessage(message, "EXIT:QUIT")) {
        // After "No" the menu comes back on the entry the player chose.
        m_MenuSelection = GSTradingPostMenuState::QUIT;
        SendToCutScene("CHANGELINE", 1, 0);
        AskQuit();
    } else if (IsPostMessage(message, "EXIT:QUITGAME:Y")) {
        // Only a flag is raised here; the next UpdatePlay does the quitting, outside the handling
        // of the message.
        m_QuitRequested = 1;
    } else if (IsPostMessage(message, "EXIT:LEAVE")) {
        m_MenuSelection = GSTradingPostMenuState::LEAVE;
        SendToCutScene("CHANGELINE", 1, 0);
        AskLeave();
    } else if (IsPostMessage(message, "CONFIRM:Y")) {
        LeaveTown();
    } else {
        GSStagedState::OnMessage(message);
    }
}

// The one place where the shop and the bar open.
void GSTradingPost::OpenTownState(int32_t selection, States::BaseState* state, const char* what) {
    // Kept before the null test, so the choice is remembered even when there is nothing to open.
    m_MenuSelection = selection;
    if (state == nullptr) {
        DebugPrint("GSTradingPost: the %s is not in the game yet; the menu stays\n", what);
        return;
    }
    FocusManager::SetCurrentGroup(nullptr);
    SpawnState(state, false, false);
    // The post stops drawing and the cut-scene is paused while the child runs. UpdatePlay reverses
    // both when it brings the menu back.
    SetDrawInhibitor(true);
    SendToCutScene("CHANGELINE", 1, 0);
    SendToCutScene("PAUSE", 0, 0);
}

States::BaseState* GSTradingPost::MakeShop(Location* town) { return s_ShopMaker ? s_ShopMaker(town) : nullptr; }

States::BaseState* GSTradingPost::MakeBar(Location* town) { return s_BarMaker ? s_BarMaker(town) : nullptr; }

bool GSTradingPost::OpenTip(int32_t textId) {
    TipControl* tips = g_GameWorld ? &g_GameWorld->m_TipControl : nullptr;
    return tips != nullptr && tips->ShowTip(textId, nullptr, this);
}

void GSTradingPost::PostLocal(const GSLocalMessage& message) {
    if (GSGameState* game = GSGameState::GetInstance()) game->PostLocalMessage(message);
}

void GSTradingPost::OpenMenu(int32_t selection) { SpawnState(new GSTradingPostMenuState(selection), false, false); }

// The reply is this text plus the chosen letter, so Yes arrives as "EXIT:QUITGAME:Y". No has no
// branch of its own in OnMessage: the dialog closes and UpdatePlay reopens the menu.
void GSTradingPost::AskQuit() {
    auto* ask = new GSConfirmDialogState(&text::Get(kQuitBodyText), &text::Get(kQuitTitleText), kStateName,
                                         "EXIT:QUITGAME");
    ask->AddChoice(kYesText, 'Y', false);
    ask->AddChoice(kNoText, 'N', true);
    SpawnState(ask, false, false);
}

// One call shows one dialog at most. When a tip opens, the call returns, the menu comes back on
// LEAVE and the player has to choose it again; with both tips due, the question comes on the third
// try. Marking a tip as shown beforehand is how it is held back.
void GSTradingPost::AskLeave() {
    PlayerProfile* profile = PostProfile();
    CareerState* career = profile ? &profile->GetCareer() : nullptr;
    TipControl* tips = g_GameWorld ? &g_GameWorld->m_TipControl : nullptr;
    Juror* juror = g_GameWorld ? g_GameWorld->GetCurrentJuror() : nullptr;
    Location* here = career ? career->m_CurrentLocation : nullptr;
    // A player who does not meet a tip's condition never sees it.
    if (juror == nullptr || juror->m_currLocation != here) {
        if (tips) tips->MarkTipShown(kLeaveTip);
    }
    // The bit is set only when the tip really opened, so a tip that did not show lets the same
    // call go on to the next step.
    if ((m_LeaveTipsShown & 1) == 0 && OpenTip(kLeaveTip)) {
        m_LeaveTipsShown |= 1;
        return;
    }
    const bool carrying = career != nullptr && career->GetCargoSpace(nullptr) > 0;
    if (carrying || (career != nullptr && career->m_Cash < kLowCash)) {
        if (tips) tips->MarkTipShown(kCargoTip);
    }
    if ((m_LeaveTipsShown & 2) == 0 && OpenTip(kCargoTip)) {
        m_LeaveTipsShown |= 2;
        return;
    }
    const int32_t body = career != nullptr && career->GetCargoSpace(nullptr) >= 1 ? kLeaveCargoText : kLeaveEmptyText;
    auto* ask = new GSConfirmDialogState(&text::Get(body), &text::Get(kLeaveTitleText), kStateName, "CONFIRM");
    ask->AddChoice(kYesText, 'Y', false);
    ask->AddChoice(kNoText, 'N', true);
    SpawnState(ask, false, false);
}

// The screen pushed here is not popped by this method: it stays counted and covers the change of
// state until Cleanup. Without a town the message carries -1 as its action point.
void GSTradingPost::LeaveTown() {
    PushLoadScreen(true);
    SendToCutScene("USERCAMERACONTROL", 0, 0);
    GSLocalMessage m;
    m.type = 5;
    m.mode = 7;
    m.extra = m_Town ? m_Town->m_APointNumber : -1;
    PostLocal(m);
    LeaveState();
    if (PlayerProfile* profile = PostProfile()) profile->m_AtTradingPost = 0;
}

int32_t GSTradingPost::UpdatePlay() {
    // Once the quit message is out, nothing below may run again, or the menu would reopen while
    // the game is closing down.
    if (m_Quitting) return GOING_ON;
    if (m_QuitRequested) {
        m_QuitRequested = 0;
        m_Quitting = 1;
        GSLocalMessage m;
        m.type = 12;
        m.mode = 17;
        m.SetPayloadWord(0, 1);
        PostLocal(m);
        PushLoadScreen(false);
        if (PlayerProfile* profile = PostProfile(); profile && profile->m_MissionMenuReturn != -1) {
            profile->m_MissionMenuReturn = -1;
            profile->SetChanged();
        }
        return GOING_ON;
    }
    // The cut-scene host came and went: a cut-scene that ended without "ENABLE" (missing,
    // damaged) must not keep the menu shut.
    if (GetSubState(kCutSceneSubState) != nullptr) {
        // An empty slot counts as an ended cut-scene only after the host has been seen in it;
        // without this flag, a host not yet attached would look finished.
        m_CutSceneSeen = 1;
    } else if (!m_Enabled && (m_CutSceneSeen || m_CutSceneName[0] == '\0')) {
        DebugPrint("GSTradingPost: the cut-scene %s ended without enabling the post; the menu opens over the "
                   "standing scene\n",
                   m_CutSceneName[0] ? m_CutSceneName : "(none)");
        m_Enabled = 1;
        PopLoadScreen();
    }
    // The queued child is tested too: a state just spawned may not be active yet, and a second
    // menu would be spawned on top of it.
    if (!HasActiveChild() && GetQueuedChild() == nullptr && m_Enabled) {
        SendToCutScene("UNPAUSE", 0, 0);
        OpenMenu(m_MenuSelection);
        SetControlInhibitor(false);
        SetDrawInhibitor(false);
    }
    return GOING_ON;
}

void GSTradingPost::Stop() { Land::ActivateLandBlock(); }

// The land has to be ready again after Stop's call before local state 13 is waited for; without a
// game state that second wait is skipped.
int32_t GSTradingPost::Unload() {
    if (!Land::IsReady()) return -1;
    GSGameState* game = GSGameState::GetInstance();
    if (game != nullptr && !game->WaitLocalState(13)) return -1;
    return 0;
}

void GSTradingPost::Cleanup() {
    while (m_LoadScreensHeld > 0) PopLoadScreen();
    if (PlayerProfile* profile = PostProfile()) {
        if (profile->m_InTown) {
            profile->m_InTown = 0;
            profile->SetChanged();
        }
        // LeaveTown clears this as well, but a quit to the front end does not pass through there.
        profile->m_AtTradingPost = 0;
    }
    GrSetExtraPassFlag(1);
    LowerBlock(g_BlockCameraChange);
    LowerBlock(g_BlockForceFeedback);
    LowerBlock(g_BlockPause);
    if (GSHud::IsBuilt()) g_Hud.GetCashDisplay().Reset();
    // Cleared only while it is still this post's hook, so that one installed since by another
    // state stays in place.
    if (g_CutSceneEndHook == &GSTradingPost::OnCutSceneEnd) g_CutSceneEndHook = nullptr;
}
