// The roadside sub-trader's visit.
#include "trading/towns/GSSubTraderCameraState.h"

#include "actors/ai/AIVehicleBrain.h"
#include "camera/cutscene/CutSceneState.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "core/Text.h"
#include "frontend/GSConfirmDialogState.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/encounters/CharacterTable.h"
#include "gameplay/encounters/GSCutSceneState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "input/Controller.h"
#include "input/Controllers.h"
#include "states/StateServices.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "vehicle/VehicleMover.h"

#include <cstdio>
#include <cstring>

namespace {

GSSubTraderCameraState::StoreMaker g_StoreMaker = nullptr;
GSSubTraderCameraState::RigSource g_RigSource = nullptr;
constexpr int32_t kDrivingLocalType = 2;
constexpr int32_t kPoliceLocalType = 6;

// Null without a player profile; the visit then goes on without a career, and the leave question
// uses the text for an empty trailer.
CareerState* TraderCareer() { return g_PlayerProfile != nullptr ? &g_PlayerProfile->GetCareer() : nullptr; }

bool IsTraderMessage(const States::GSMessage* m, const char* text) { return std::strcmp(m->text, text) == 0; }

// With no game state there is nothing to wait for, so it counts as gone; otherwise Load and Unload
// would wait for ever.
bool TraderLocalStateGone(int32_t type) {
    GSGameState* game = GSGameState::GetInstance();
    return game == nullptr || game->WaitLocalState(type);
}

// 0 is the truck and other numbers give the trailer. Either may be null, so callers check the
// result. A source that has been set answers for both, even when it returns null.
VehicleMover* Rig(int32_t n) {
    if (g_RigSource != nullptr) return g_RigSource(n);
    return n == 0 ? GSGameState::GetPlayerTruck() : GSGameState::GetPlayerTrailer();
}

} // namespace

void GSSubTraderCameraState::SetStoreMaker(StoreMaker maker) { g_StoreMaker = maker; }
void GSSubTraderCameraState::SetRigSource(RigSource source) { g_RigSource = source; }

int32_t GSSubTraderCameraState::FarewellLine(int32_t visitResult) {
    switch (visitResult) {
    case 0: return LINE_NO_TRADE;
    case 1: return LINE_PROFIT;
    case 2: return LINE_LOSS;
    case 3: return LINE_EVEN;
    default: return -1;
    }
}

GSSubTraderCameraState::GSSubTraderCameraState(Location* location, int32_t value, int32_t characterIndex)
    : m_Location(location), m_Value(value), m_CharacterIndex(characterIndex) {
    SetName(kStateName);
    SetControlInhibitor(false);
    SetDrawInhibitor(false);
    m_LineRequest.ownerTag = 1;
    // The flag records that this visit pushed a fade, so that exactly one pop answers it; without
    // a top state nothing is pushed and nothing popped.
    if (GSTopState* top = GSTopState::Instance()) {
        top->PushFade(true, false);
        m_FadePushed = true;
    }
}

GSSubTraderCameraState::~GSSubTraderCameraState() {
    if (s_Running == this) s_Running = nullptr;
}

void GSSubTraderCameraState::PopConstructionFade() {
    // End, the cut-scene's start, Update's fallback and Stop all come here. The flag lets only the
    // first of them pop the fade, so a fade pushed by someone else is not taken off.
    if (!m_FadePushed) return;
    m_FadePushed = false;
    if (GSTopState* top = GSTopState::Instance()) top->PopFade(true, false);
}

void GSSubTraderCameraState::End(const char* why) {
    // Only the first reason is logged and acted on. Afterwards Load returns 0 and Update does
    // nothing, but a caller in the middle of a step must return by itself, as Update does after
    // OpenStore.
    if (m_Ending) return;
    DebugPrint("GSSubTraderCameraState: %s; the visit ends\n", why);
    m_Ending = true;
    PopConstructionFade();
    LeaveState();
}

// --- Set-up and loading --------------------------------------------------------------------

void GSSubTraderCameraState::Setup() {
    RaiseBlock(g_BlockPause);
    RaiseBlock(g_BlockForceFeedback);
    g_ForceFeedbackDelay = 0;
    Controllers::StopEffects();
    RaiseBlock(g_BlockCameraChange);
    m_BlocksRaised = true;
    s_Running = this;
    m_LoadStep = 0;
    m_UpdateStep = 0;

    // The old control mode is kept before it is changed. m_RigSaved notes which of the two was
    // found, and Cleanup gives back only those.
    for (int32_t n = 0; n < 2; ++n) {
        VehicleMover* rig = Rig(n);
        if (rig == nullptr) continue;
        (n == 0 ? m_SavedTruckMode : m_SavedTrailerMode) = rig->m_ControlMode;
        m_RigSaved[n] = true;
        rig->SetControlMode(kRigControlMode);
    }

    m_Viewport = CameraViewport{};
    m_Viewport.x = 0.0f;
    m_Viewport.y = 0.0f;
    m_Viewport.width = 640.0f;
    m_Viewport.height = 480.0f;
    if (Camera* camera = GetCurrentCamera()) {
        // The camera is given the address of a member, so the viewport must last as long as the
        // camera uses it; Cleanup puts the main viewport back.
        camera->SetViewport(&m_Viewport);
        auto* gs = dynamic_cast<GSCamera*>(camera);
        // The game camera's own mode is kept, so that the same view comes back.
        m_SavedCameraMode = gs != nullptr ? gs->GetGSMode() : camera->GetMode();
        m_CameraSaved = true;
        if (gs != nullptr) gs->ChangeMode(kCameraMode);
    }
    if (CareerState* career = TraderCareer(); career != nullptr && m_Location != nullptr) career->SetCurrentLocation(m_Location);
    m_ExitLine = 0;
    m_IdleCountdown = -1.0f;
    m_IdlePending = 0;
    if (g_GameWorld != nullptr && m_Location != nullptr) {
        g_GameWorld->m_GalleryMap.SetConditionMet(m_Location->m_APointNumber + 28, true);
    }
    g_HornPermission = 0;

    // Tested last, when everything the visit takes over has been noted for Cleanup. If both
    // vehicles are missing, the log names the truck.
    if (!m_RigSaved[0] || !m_RigSaved[1]) {
        End(!m_RigSaved[0] ? "the player has no truck" : "the player's truck has no trailer");
    }
}

// Returns -1 to be called again and 0 when loading is over, also after a failure. Step 0 waits for
// the driving state to go and returns -1 even when it has gone, so step 1 runs on a later call.
int32_t GSSubTraderCameraState::Load() {
    if (m_Ending) return 0;
    switch (m_LoadStep) {
    case 0:
        if (TraderLocalStateGone(kDrivingLocalType)) m_LoadStep = 1;
        return -1;
    case 1: {
        m_Trader = g_GameWorld != nullptr ? g_GameWorld->FindTraderAtLocation(m_Location) : nullptr;
        if (m_Trader == nullptr) {
            End("no trader stands at the location");
            return 0;
        }
        for (int32_t n = 0; n < 2; ++n) {
            if (VehicleMover* rig = Rig(n)) rig->SetVisible(false);
        }
        if (m_Trader->m_Met != 0) {
            m_IntroLine = m_Trader->NextVisitVersion(0) * 256 + LINE_GREETING;
        } else {
            m_IntroLine = LINE_GREETING_FIRST;
            m_Trader->m_Met = 1;
        }
        m_Block[0].key = 0;
        m_Block[0].moverId = GetTableNumber(m_CharacterIndex);
        // This is the same code that Update sends once the store is open, that time asking for
        // "DONE_INTRO" in return.
        m_Block[0].blockCode = m_IntroLine;
        g_CutSceneFinishedCallback = nullptr;
        m_Request.Reset();
        // Buttons 0 and select skip a talk line (not the opening).
        m_Request.skipButtons[4] = 0;
        m_Request.skipButtons[5] = 28;
        m_Request.sceneBank = g_GraphicsBank;
        m_Request.dataBank = g_DataBank;
        m_Request.soundBank = g_SoundBank;
        m_Request.ownerTag = 1;
        // The trader's entry (its number and first line); the second entry ends the block.
        m_Request.moverOverrides = m_Block;
        char name[64];
        // A tag of "abc" gives "ST_abc.cut"; a name too long for the buffer is cut to 63
        // characters.
        std::snprintf(name, sizeof name, "ST_%s.cut", m_Trader->subTraderTag);
        auto* host = new GSCutSceneState(new DoCutSceneState(name, g_DataBank, m_Request, -1), false);
        CascadeSubState(kCutSceneSubState, host);
        // From here until the scene starts, Update watches for the host going away.
        m_CutSceneQueued = true;
        g_CutSceneBeginHook = &GSCutSceneState::BeginFadeHook;
        // OnCutSceneStart takes the place of the usual end hook and therefore calls
        // GSCutSceneState::EndFadeHook itself.
        g_CutSceneEndHook = &GSSubTraderCameraState::OnCutSceneStart;
        // The count replies set this again at the end of their chain; until then Update stays in
        // step 0.
        m_Enabled = 0;
        m_LoadStep = 2;
        return 0;
    }
    default:
        return 0;
    }
}

void GSSubTraderCameraState::OnCutSceneStart() {
    // The hook is a plain function without an object, so the visit is found through s_Running.
    // With none running, only the host's fade is ended.
    GSSubTraderCameraState* visit = s_Running;
    if (visit != nullptr) {
        visit->m_CutSceneStarted = true;
        visit->Broadcast(kStateName, "ENABLE", 0);
        visit->PopConstructionFade();
    }
    GSCutSceneState::EndFadeHook();
}

// --- The count chain, lines and the store --------------------------------------------------

bool GSSubTraderCameraState::SendLine(int32_t lineCode, const char* reply) {
    // Without a reply name the line is simply sent and nothing reports its end. With one,
    // m_LineRequest carries the name, and OnMessage later receives it as a message.
    if (reply == nullptr) return Broadcast(kCutSceneState, "CHANGELINE", lineCode, 0);
    StrCopyCut(m_LineRequest.text, sizeof m_LineRequest.text, reply);
    m_LineRequest.toSender = 1;
    m_LineRequest.pending = 1;
    if (Broadcast(kCutSceneState, "CHANGELINE", lineCode, m_LineRequest.Handle())) return true;
    // No cut-scene plays it: the line counts as played.
    m_LineRequest.pending = 0;
    // The reply is sent from here so that steps waiting for it, such as step 5 for "DONE_EXIT",
    // still move on.
    Broadcast(kStateName, reply, 0);
    return false;
}

void GSSubTraderCameraState::AskCount(int32_t line, const char* reply) {
    // Counts and lines share the one m_LineRequest, so questions go out one at a time: CountReply
    // sends the next only when an answer has come.
    StrCopyCut(m_LineRequest.text, sizeof m_LineRequest.text, reply);
    m_LineRequest.toSender = 1;
    m_LineRequest.pending = 1;
    if (!Broadcast(kCutSceneState, "GETNUM_SUBLINES", line, m_LineRequest.Handle())) {
        // No cut-scene to count: one sub-line each.
        Broadcast(kStateName, reply, 1);
    }
}

void GSSubTraderCameraState::CountReply(const char* text, int32_t count) {
    // A count below 1 is raised to 1, since the idle list and the random farewell both need at
    // least one version to choose from.
    if (count < 1) count = 1;
    // Each answer stores its count and asks for the next: idles, no trade, profit, loss, even. The
    // last one sets m_Enabled, which lets Update open the store. A break in the chain would leave
    // the visit waiting in step 0.
    if (std::strcmp(text, "NUM_IDLES") == 0) {
        m_Idles.Init(uint32_t(count));
        AskCount(LINE_NO_TRADE, "NUM_NOPROFIT");
    } else if (std::strcmp(text, "NUM_NOPROFIT") == 0) {
        m_FarewellCounts[0] = count;
        AskCount(LINE_PROFIT, "NUM_MADEPROFIT");
    } else if (std::strcmp(text, "NUM_MADEPROFIT") == 0) {
        m_FarewellCounts[1] = count;
        AskCount(LINE_LOSS, "NUM_LOSS");
    } else if (std::strcmp(text, "NUM_LOSS") == 0) {
        m_FarewellCounts[2] = count;
        AskCount(LINE_EVEN, "NUM_EVEN");
    } else if (std::strcmp(text, "NUM_EVEN") == 0) {
        m_FarewellCounts[3] = count;
        m_Enabled = 1;
    }
}

void GSSubTraderCameraState::OpenStore() {
    GSStoreState* store = nullptr;
    if (g_StoreMaker != nullptr) {
        store = g_StoreMaker(m_Location);
    } else {
        GSGameState* game = GSGameState::GetInstance();
        store = new GSStoreState(m_Location, game != nullptr ? game->GetBank(GSGameState::LOCAL) : nullptr);
    }
    // Only a store maker that was set can give null here. End has then been called, and callers
    // that go on to further work must look at m_Ending.
    if (store == nullptr) {
        End("the store could not be made");
        return;
    }
    store->SetTownMode(false);
    SpawnState(store, false, false);
}

int32_t GSSubTraderCameraState::Update() {
    if (m_Ending) return -1;
    // A cut-scene host that went away before its cut-scene started must not leave the
    // screen dark or the visit waiting for "ENABLE".
    if (m_CutSceneQueued && !m_CutSceneStarted) {
        // The host may not be there yet right after it was queued, so its absence counts only once
        // it has been seen. The visit is then started as OnCutSceneStart would do it, and the
        // counts fall back to 1.
        if (GetSubState(kCutSceneSubState) != nullptr) {
            m_CutSceneSeen = true;
        } else if (m_CutSceneSeen) {
            DebugPrint("GSSubTraderCameraState: the cut-scene did not start; the visit goes on without it\n");
            m_CutSceneStarted = true;
            PopConstructionFade();
            GSCutSceneState::EndFadeHook();
            Broadcast(kStateName, "ENABLE", 0);
        }
    }
    switch (m_UpdateStep) {
    case 0:
        if (!m_Enabled) return -1;
        OpenStore();
        // A failed store has already ended the visit, so no greeting may be sent and the step must
        // not move on.
        if (m_Ending) return -1;
        SendLine(m_IntroLine, "DONE_INTRO");
        m_IntroDone = 0;
        m_UpdateStep = 1;
        return -1;
    case 1: {
        // The countdown stays below zero while an idle line plays, so m_IdlePending keeps a second
        // one from being sent. Version 2 of the idle line has the code 2 * 256 + 3 = 515.
        if (m_IdleCountdown < 0.0f && m_IntroDone && !m_IdlePending) {
            m_IdlePending = 1;
            SendLine(int32_t(m_Idles.Next()) * 256 + LINE_IDLE, "DONE_IDLE");
        }
        Controller* pad = g_Controllers[0];
        bool pressed = false;
        // A press of one of the buttons 24 to 29 starts the 30 seconds again. Without a controller
        // nothing counts as pressed and the time runs on.
        for (int32_t button = 24; pad != nullptr && button <= 29; ++button) pressed = pressed || pad->IsPressed(button);
        if (pressed) {
            m_IdleCountdown = kIdleDelay;
        } else {
            m_IdleCountdown -= States::GetStepTime();
        }
        // A store that was just spawned may still be queued rather than active. Looking only at
        // active children could bring up the leave question before the store had opened.
        if (!HasActiveChild() && GetQueuedChild() == nullptr) m_UpdateStep = 2;
        return -1;
    }
    case 2: {
        CareerState* career = TraderCareer();
        const bool cargo = career != nullptr && career->GetCargoSpace(nullptr) >= 1;
        m_LeaveText = cargo ? kLeaveCargoText : kLeaveEmptyText;
        auto* ask = new GSConfirmDialogState(&text::Get(uint32_t(m_LeaveText)),
                                             &text::Get(kLeaveTitleText), kStateName, "CONFIRM");
        // The answers come back to this state as "CONFIRM:" with the choice's letter. Step 3 has
        // no case of its own: Update idles there until OnMessage moves it to 4 or back to 1.
        ask->AddChoice(21, 'Y', false);
        ask->AddChoice(22, 'N', true);
        SpawnState(ask, false, false);
        m_UpdateStep = 3;
        return -1;
    }
    case 4:
        // If no visit result has come, m_ExitLine is still 0, which is the neutral line. Step 5
        // then waits for "DONE_EXIT" to end the visit.
        SendLine(m_ExitLine, "DONE_EXIT");
        m_UpdateStep = 5;
        return -1;
    default:
        return -1;
    }
}

void GSSubTraderCameraState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    const char* text = message->text;
    if (IsTraderMessage(message, "ENABLE")) {
        m_CutSceneStarted = true;
        AskCount(LINE_IDLE, "NUM_IDLES");
    } else if (std::strncmp(text, "NUM_", 4) == 0) {
        // The cut-scene answers a count in the message's value.
        CountReply(text, message->value);
    } else if (IsTraderMessage(message, "DONE_INTRO")) {
        m_IntroDone = 1;
        SendLine(LINE_NEUTRAL, nullptr);
        m_IdleCountdown = kIdleDelay;
    } else if (IsTraderMessage(message, "DONE_IDLE")) {
        // The neutral line follows a finished greeting or idle line and asks for no reply. The 30
        // seconds start afresh from here, so time spent talking does not count.
        SendLine(LINE_NEUTRAL, nullptr);
        m_IdlePending = 0;
        m_IdleCountdown = kIdleDelay;
    } else if (IsTraderMessage(message, "PL_VALUE")) {
        const int32_t line = FarewellLine(message->code);
        // The test on line also guards the array index: a result outside 0 to 3 leaves the earlier
        // farewell in place. Profit, result 1, with a roll of 2 gives 2 * 256 + 5 = 517. After a
        // second trip to the store the newer result replaces the older.
        if (line >= 0) m_ExitLine = RandNum::Rand(m_FarewellCounts[message->code]) * 256 + line;
    } else if (IsTraderMessage(message, "CONFIRM:Y")) {
        // Answers count only while the question is open, so a repeated or late one cannot move the
        // visit on twice.
        if (m_UpdateStep == 3) m_UpdateStep = 4;
    } else if (IsTraderMessage(message, "CONFIRM:N") || IsTraderMessage(message, "CONFIRM:C")) {
        if (m_UpdateStep == 3) {
            OpenStore();
            // Going back to step 1 rather than 0 opens the store again without a second greeting.
            m_UpdateStep = 1;
        }
    } else if (IsTraderMessage(message, "DONE_EXIT")) {
        // The guard makes a repeated "DONE_EXIT", or one that arrives after End, leave the state
        // only once.
        if (!m_Ending) {
            m_Ending = true;
            LeaveState();
        }
    }
}

// --- The end -------------------------------------------------------------------------------

void GSSubTraderCameraState::Stop() { PopConstructionFade(); }

int32_t GSSubTraderCameraState::Unload() {
    g_HornPermission = 1;
    // Returns -1 to be called again until the top state's fade is complete and the police state is
    // gone. Without a top state there is no fade to wait for.
    if (GSTopState::Instance() != nullptr && !GSTopState::IsFadeComplete()) return -1;
    if (!TraderLocalStateGone(kPoliceLocalType)) return -1;
    return 0;
}

void GSSubTraderCameraState::Cleanup() {
    // The viewport goes back only if Setup changed it, and it must do so before this object and
    // its m_Viewport are destroyed. The mode is restored only on a GSCamera, the one kind whose
    // mode Setup changed.
    if (Camera* camera = GetCurrentCamera(); camera != nullptr && m_CameraSaved) {
        camera->SetViewport(&g_MainViewport);
        if (auto* gs = dynamic_cast<GSCamera*>(camera)) gs->ChangeMode(m_SavedCameraMode);
    }
    for (int32_t n = 0; n < 2; ++n) {
        VehicleMover* rig = Rig(n);
        if (rig != nullptr && m_RigSaved[n]) rig->SetControlMode(n == 0 ? m_SavedTruckMode : m_SavedTrailerMode);
    }
    // The three blocks are lowered once for the one time they were raised, in reverse order; the
    // flag keeps a second call from lowering them again.
    if (m_BlocksRaised) {
        LowerBlock(g_BlockCameraChange);
        LowerBlock(g_BlockForceFeedback);
        LowerBlock(g_BlockPause);
        m_BlocksRaised = false;
    }
    g_HornPermission = 1;
    // The hook is cleared only while it is still this one, so a hook set by another state since
    // then stays in place.
    if (g_CutSceneEndHook == &GSSubTraderCameraState::OnCutSceneStart) g_CutSceneEndHook = nullptr;
    if (s_Running == this) s_Running = nullptr;
}
