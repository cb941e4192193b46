// The bar's 3D scene.
#include "trading/towns/GSBar3DState.h"

#include "camera/Camera.h"
#include "camera/cutscene/CutSceneState.h"
#include "core/ArcBank.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MusicTheme.h"
#include "gameplay/encounters/CharacterTable.h"
#include "gameplay/encounters/GSCharacterLoadingState.h"
#include "gameplay/encounters/GSCutSceneState.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "sound/Music.h"
#include "trading/towns/TownLocalMessages.h"
#include "trading/world/CareerState.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "world/land/Land.h"
#include "world/movers/UserData.h"

#include <cstdio>

namespace {

constexpr int32_t kCharacterLocalType = 9;
constexpr int32_t kCharacterLocalMode = 17;

// Row 0 belongs to bar 1. The %s takes the career's cut-scene id, and the zeros that end a
// character list are padding beyond its count: the last bar has 2 characters and 3 unused places.
const BarSceneRow kRows[6] = {
    {"B_SSC_%s.cut", 43, {22, 13, 6, 40, 0}, 4, {374, 58, 14}},
    {"B_CtC_%s.cut", 45, {23, 14, 35, 41, 0}, 4, {203, 70, 10}},
    {"B_Bks_%s.cut", 47, {16, 7, 8, 43, 34}, 5, {255, 76, 10}},
    {"B_Gbk_%s.cut", 49, {4, 10, 43, 41, 0}, 4, {353, 68, 17}},
    {"B_SKC_%s.cut", 51, {18, 24, 39, 37, 0}, 4, {200, 63, 13}},
    {"B_Clv_%s.cut", 53, {38, 21, 0, 0, 0}, 2, {203, 229, 0}},
};

// Null covers three cases: no game, no running state of this type, or a state of another class.
// Load treats null as not loaded yet.
GSCharacterLoadingState* CharacterLoading() {
    GSGameState* game = GSGameState::GetInstance();
    return game != nullptr ? dynamic_cast<GSCharacterLoadingState*>(game->GetLocalStates().GetRunning(kCharacterLocalType))
                           : nullptr;
}

} // namespace

const BarSceneRow* GSBar3DState::Row(int32_t bar) { return bar >= 1 && bar <= 6 ? &kRows[bar - 1] : nullptr; }

// The block is kept by pointer and Load writes mover numbers into it, so it must stay alive as
// long as this state uses it.
GSBar3DState::GSBar3DState(Location* location, BarCharacter* block) : m_Location(location), m_Block(block) {
    SetName(kStateName);
}

GSBar3DState::~GSBar3DState() {
    // Another instance may have registered itself since, and its entry must not be cleared.
    if (s_Running == this) s_Running = nullptr;
}

void GSBar3DState::PopLoadScreen() {
    // The flag lets both EnableBar and Cleanup call this: whichever comes second finds nothing
    // held and does not pop a screen that someone else pushed.
    if (!m_LoadScreenHeld) return;
    m_LoadScreenHeld = false;
    if (GSTopState* top = GSTopState::Instance()) top->PopLoadScreen();
}

void GSBar3DState::EnableBar(const char* why) {
    // The cut-scene hook and the fallbacks in Update can both arrive here; only the first call
    // broadcasts ENABLE and takes the load screen away. A null reason marks the normal path and
    // prints nothing.
    if (m_Started) return;
    m_Started = true;
    if (why != nullptr) DebugPrint("GSBar3DState: %s; the bar opens without its cut-scene\n", why);
    Broadcast(GSBarState::kStateName, "ENABLE", 0);
    PopLoadScreen();
}

void GSBar3DState::OnCutSceneStart() {
    // The hook carries no object, so the instance is found through s_Running. Once Cleanup has
    // cleared that, a late call does nothing.
    if (s_Running != nullptr) s_Running->EnableBar(nullptr);
}

void GSBar3DState::Setup() {
    if (g_DataBank != nullptr) m_AnimationBank = T_ARCBANK::CreateSubBank(g_DataBank, 460, "CS Anim Bar");
    s_Running = this;
    if (GSTopState* top = GSTopState::Instance()) {
        // The load screen goes up before the land and the camera change and stays until EnableBar,
        // so the rebuilding is not seen.
        top->PushLoadScreen(false);
        m_LoadScreenHeld = true;
    }
    // Without a location the number is 0, for which Row returns null; the later steps then skip
    // the block, the characters and the cut-scene.
    m_BarNumber = m_Location != nullptr ? m_Location->m_APointNumber : 0;
    m_Row = Row(m_BarNumber);
    const char* tag = g_PlayerProfile != nullptr ? g_PlayerProfile->GetCareer().GetCharacterCutSceneId() : nullptr;
    if (m_Row == nullptr) {
        DebugPrint("ERROR: GSBar3DState: the town's bar number %d is not a bar (1-6)\n", m_BarNumber);
    } else if (Land::GetBlockRecord(m_Row->sceneBlock) == nullptr) {
        // Forcing a block the land does not have would leave no ground at all.
        DebugPrint("GSBar3DState: the land has no bar block %d; the bar stands on the town's ground\n",
                   m_Row->sceneBlock);
    } else {
        // The bar's block first; the blocks the rig stands on stay beside it, so that the
        // player's vehicles keep their ground while the bar shows.
        int32_t around[Land::LOADED_ENTRIES];
        const int32_t count = Land::GetBlocksAroundFocus(around);
        int32_t entry = kInteriorEntry;
        Land::SetForcedBlock(entry++, m_Row->sceneBlock);
        for (int32_t i = 0; i < count && entry < kForcedEntries; ++i) {
            // The bar's block already has the first entry, so it is left out here rather than take
            // a second one. Surrounding blocks that no longer fit below kForcedEntries are
            // dropped.
            if (around[i] != m_Row->sceneBlock) Land::SetForcedBlock(entry++, around[i]);
        }
        // The entries are activated together once they are all set; the flag tells Stop that there
        // is something to undo.
        Land::ActivateLandBlock();
        m_BlockForced = true;
    }
    if (Camera* camera = GetCurrentCamera()) {
        // The view is saved before Load moves the camera, and Cleanup restores it only if a camera
        // was there to save.
        m_SavedPosition = camera->GetPosition();
        m_SavedTarget = camera->GetLookAt();
        m_CameraSaved = true;
    }
    g_CutSceneFinishedCallback = nullptr;
    m_Request.Reset();
    // Buttons 0, select and back skip a talk line (not the opening, which would end the
    // cut-scene).
    m_Request.skipButtons[4] = 0;
    m_Request.skipButtons[5] = 28;
    m_Request.skipButtons[6] = 29;
    m_Request.extraIds[0] = m_BarNumber; // the cut-scene names the bar's action points by it
    m_Request.sceneBank = g_GraphicsBank;
    m_Request.dataBank = g_DataBank;
    m_Request.soundBank = g_SoundBank;
    m_Request.ownerTag = 1;
    // The character block: each character's number and the line it starts on (the list
    // ends at the first entry without an actor).
    m_Request.moverOverrides = m_Block;
    // The hook is saved before it is cleared further down, so that Cleanup can put it back.
    m_SavedBeginHook = g_CutSceneBeginHook;
    // Without a row or a cut-scene id m_HasCutScene stays false, and the first Update opens the
    // bar directly.
    if (m_Row != nullptr && tag != nullptr && tag[0] != '\0') {
        std::snprintf(m_CutSceneName, sizeof m_CutSceneName, m_Row->fileFormat, tag);
        auto* host = new GSCutSceneState(new DoCutSceneState(m_CutSceneName, g_DataBank, m_Request, -1), false);
        CascadeSubState(kCutSceneSubState, host);
        m_HasCutScene = true;
    }
    g_CutSceneBeginHook = nullptr;
    g_CutSceneEndHook = &GSBar3DState::OnCutSceneStart;
    Music::LoadPlaylist(kPlaylist);
    m_LoadStep = 0;
    m_Wait.Reset();
}

int32_t GSBar3DState::Load() {
    // Load is called again as long as it returns -1. Step 0 waits for land and music, then
    // requests the characters, places the camera and starts the music; step 1 waits for the
    // characters.
    if (m_LoadStep == 0) {
        const WaitStatus music = PlaylistWaitStatus();
        // Only a busy playlist holds the bar up. One that failed counts as ready, and the bar then
        // opens without music.
        const bool ready = Land::IsReady() && music != WaitStatus::Busy;
        const WaitStatus status = m_Wait.Poll("the bar's land block and music", WaitStatusOf(ready));
        if (status == WaitStatus::Busy) return -1;
        // The same wait object serves step 1, which must start from a fresh state.
        m_Wait.Reset();
        const bool withMusic = status == WaitStatus::Done && music == WaitStatus::Done;
        if (!withMusic) DebugPrint("GSBar3DState: the playlist %s is not there; the bar is quiet\n", kPlaylist);
        if (m_Row != nullptr && m_Block != nullptr) {
            CharacterRequest request;
            request.characterCount = 0;
            for (int32_t i = 0; i < m_Row->characterCount && i < GSBarState::kCharacters; ++i) {
                // Deactivated characters are skipped and the request is packed, while the block
                // keeps its positions: if the first of four is off, the request holds three and
                // its entry 0 is the row's second character.
                if (m_Block[i].deactivate != 0) continue;
                m_Block[i].moverId = GetTableNumber(m_Row->characters[i]);
                request.characters[request.characterCount++] = m_Row->characters[i];
            }
            for (int32_t b = 0; b < 3; ++b) request.animationBudgets[b] = m_Row->budgets[b] * 4096;
            GSLocalMessage m;
            m.type = kCharacterLocalType;
            m.mode = kCharacterLocalMode;
            request.ToPayload(m.payload);
            if (GSGameState::GetInstance() != nullptr) PostTownLocalMessage(m);
        }
        if (Camera* camera = GetCurrentCamera()) {
            if (auto* gs = dynamic_cast<GSCamera*>(camera)) gs->ChangeMode(kCameraMode);
            if (UserData* point = Land::FindLandBlockActionPoint(kCameraPoint, m_BarNumber, false, -1)) {
                const Vec3 at = point->GetPosition();
                const Matrix4& m = point->GetMatrix();
                camera->SetPosition(Vec3{at.x, at.y + 1.0f, at.z});
                // The camera stands 1 above the point and looks along the third axis of its
                // matrix: a point at (10, 0, 5) with axis (0, 0, 1) puts the camera at (10, 1, 5)
                // and the target at (10, 1, 6).
                camera->SetTarget(Vec3{at.x + m.m[8], at.y + 1.0f + m.m[9], at.z + m.m[10]});
                camera->SetAngle(45.0f, 0.0f);
            } else {
                DebugPrint("GSBar3DState: the bar has no camera point %d; the camera stays\n", kCameraPoint);
            }
        }
        if (withMusic) {
            Music::FadeVolume(MusicTheme::Current().GetMusicVolume(), 0.0f, false);
            // Bar 1 plays track 0, bar 2 track 1 and so on; a playlist too short for the bar's
            // number starts no track.
            if (m_BarNumber >= 1 && m_BarNumber - 1 < Music::GetTrackCount()) Music::PlayTrackAt(m_BarNumber - 1, 0.0f);
        }
        m_LoadStep = 1;
        return -1;
    }
    if (m_LoadStep == 1) {
        GSCharacterLoadingState* loading = CharacterLoading();
        // With no game or no row no characters were requested, so waiting for them would be
        // pointless.
        const bool none = GSGameState::GetInstance() == nullptr || m_Row == nullptr;
        const WaitStatus status =
            none ? WaitStatus::Done : m_Wait.Poll("the bar's characters", WaitStatusOf(loading != nullptr && loading->IsLoaded()));
        // Any status but Busy goes on, so characters that fail to arrive do not keep the bar from
        // opening.
        if (status == WaitStatus::Busy) return -1;
        m_LoadStep = 2;
    }
    return 0;
}

int32_t GSBar3DState::Update() {
    if (!m_Started) {
        if (!m_HasCutScene) {
            EnableBar("the bar has no cut-scene");
        } else if (GetSubState(kCutSceneSubState) != nullptr) {
            // The sub-state may not be there yet on the first passes, so its absence counts as an
            // end only after it has been seen. Without this flag the bar could open before its
            // cut-scene had begun.
            m_CutSceneSeen = true;
        } else if (m_CutSceneSeen) {
            EnableBar("the cut-scene ended before it started");
        }
    }
    return -1;
}

void GSBar3DState::Stop() {
    if (GSTopState* top = GSTopState::Instance()) {
        top->PushLoadScreen(true);
        m_LoadScreenHeld = true;
    }
    if (m_BlockForced) {
        // The whole range is cleared, including entries that Setup left unused, and then activated
        // once to bring back the normal land.
        for (int32_t entry = kInteriorEntry; entry < kForcedEntries; ++entry) Land::SetForcedBlock(entry, Land::FORCED_NONE);
        Land::ActivateLandBlock();
        m_BlockForced = false;
    }
}

int32_t GSBar3DState::Unload() {
    // Stop has only asked for the normal land; unloading holds here until it is ready and then
    // until the character loading state has finished.
    if (!Land::IsReady()) return -1;
    GSGameState* game = GSGameState::GetInstance();
    if (game != nullptr && !game->WaitLocalState(kCharacterLocalType)) return -1;
    return 0;
}

void GSBar3DState::Cleanup() {
    PopLoadScreen();
    Music::Stop();
    if (Camera* camera = GetCurrentCamera(); camera != nullptr && m_CameraSaved) {
        camera->SetPosition(m_SavedPosition);
        camera->SetTarget(m_SavedTarget);
    }
    if (s_Running == this) s_Running = nullptr;
    // If no hook was saved, the standard fade hook is installed, so later cut-scenes do not
    // inherit the cleared one.
    g_CutSceneBeginHook = m_SavedBeginHook != nullptr ? m_SavedBeginHook : &GSCutSceneState::BeginFadeHook;
    // The end hook is removed only while it is still this state's own, so one installed by someone
    // else survives.
    if (g_CutSceneEndHook == &GSBar3DState::OnCutSceneStart) g_CutSceneEndHook = nullptr;
    // The bank is released only once it is empty; otherwise it is left alone, since entries in it
    // may still be in use.
    if (m_AnimationBank != nullptr && m_AnimationBank->IsEmpty()) T_ARCBANK::Release(&m_AnimationBank);
}
