/*
 * Runs a town shop's cut-scene behind the store, borrowing the land blocks, camera, music and
 * cut-scene hooks for that time. Setup saves what it will change and creates the cut-scene host,
 * Load then polls in steps for the world and the characters, and Update watches for a host that
 * vanishes early. The start is reported through a plain function hook, which finds its scene
 * through s_Running. The outcome is either started or gaveUp, never both, and the store hears one
 * message for it. Stop, Unload and Cleanup undo the borrowing in that order.
 */
#include "trading/towns/GSStore3DState.h"

#include "camera/Camera.h"
#include "camera/cutscene/CutSceneState.h"
#include "core/ArcBank.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "frontend/GlobalTopState.h"
#include "frontend/MusicTheme.h"
#include "gameplay/encounters/CharacterTable.h"
#include "gameplay/encounters/GSCharacterLoadingState.h"
#include "gameplay/encounters/GSCutSceneState.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSLocalMessage.h"
#include "sound/Music.h"
#include "states/StateHooks.h"
#include "trading/world/CareerState.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/TipControl.h"
#include "trading/world/WorldRecords.h"
#include "world/land/Land.h"
#include "world/movers/UserData.h"

#include <cstdio>
#include <cstring>

namespace {

// The row is the store number less one. An entry of -1 fills an unused character place, and the
// count after the braces must match the places in use, because the loops go by the count.
const GSStore3DState::Shop kShops[6] = {
    {"S_SSC", 42, {29, 44, 45}, 3, 0}, {"S_CTC", 44, {15, 6, -1}, 2, 1},
    {"S_Bks", 46, {17, 41, -1}, 2, 2}, {"S_Gbk", 48, {11, 44, 45}, 3, 3},
    {"S_SkC", 50, {30, 6, 36}, 3, 4},  {"S_ClV", 52, {12, 6, -1}, 2, 5},
};

// The scene's characters' two budgets, in 4096-byte units, by action-point number.
constexpr int32_t kMemoryUnits[7][2] = {{229, 0}, {488, 9}, {343, 14}, {200, 8}, {483, 9}, {425, 14}, {464, 14}};

// The bank's size in the data bank: 2,072,576 bytes.
constexpr int64_t kBankBytes = int64_t(GSStore3DState::kBankSlots) * GSStore3DState::kBankSlotSize;

// How long the scene waits for its characters before it goes on without them (the
// character loading gives up on a missing file after 30 s itself).
constexpr int32_t kCharacterWaitPolls = 2400;

// The cut-scene request's user-camera flag and the store's lines' cut-scene id.
constexpr int32_t kStoreCutSceneId = 1;

const char* StartingCsid() {
    if (g_PlayerProfile == nullptr || g_GameWorld == nullptr) return nullptr;
    // With no profile, world or starting status the result is null, which makes MakeCutSceneName
    // fail and Setup give up on the scene.
    const StartingStatus* status = g_GameWorld->FindStartingStatus(g_PlayerProfile->GetCareer().m_Character);
    return status != nullptr ? status->m_charCSID : nullptr;
}

// The state of that name below `state` (its children and their children).
bool HasDescendant(const States::BaseState* state, const char* name) {
    // The walk follows the one GetChild link from level to level and does not test the name of the
    // state it starts from.
    for (const States::BaseState* s = state != nullptr ? state->GetChild() : nullptr; s != nullptr; s = s->GetChild()) {
        if (std::strcmp(s->GetName(), name) == 0) return true;
    }
    return false;
}

void SendToStore(const char* text) {
    States::BaseState* root = GetRootState();
    if (root == nullptr) root = &GetGlobalTopState();
    root->Broadcast(GSStore3DState::kStoreState, text, 0);
}

} // namespace

const GSStore3DState::Shop* GSStore3DState::FindShop(int32_t storeNumber) {
    return storeNumber >= 1 && storeNumber <= 6 ? &kShops[storeNumber - 1] : nullptr;
}

bool GSStore3DState::MakeCutSceneName(int32_t storeNumber, const char* csid, char* out, size_t size) {
    if (out == nullptr || size == 0) return false;
    out[0] = '\0';
    const Shop* shop = FindShop(storeNumber);
    if (shop == nullptr || csid == nullptr || csid[0] == '\0') return false;
    const int n = std::snprintf(out, size, "%s_%s.cut", shop->cutScene, csid);
    // snprintf returns the length the whole name needs, so a result of size or more means it was
    // cut. The 64-byte buffer used by Setup takes 5 characters of prefix, the underscore, ".cut"
    // and the closing null, which leaves 53 for the id. A cut name is emptied so that it cannot
    // name a wrong file.
    if (n < 0 || size_t(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

void GSStore3DState::MemorySizes(int32_t storeNumber, int32_t out[2]) {
    // Row 0 serves as the fallback, while stores 1 to 6 use their number directly, unlike kShops.
    // Store 1 gets 488 * 4096 = 1,998,848 bytes and 9 * 4096 = 36,864 bytes.
    const int32_t row = storeNumber >= 0 && storeNumber <= 6 ? storeNumber : 0;
    out[0] = kMemoryUnits[row][0] * 4096;
    out[1] = kMemoryUnits[row][1] * 4096;
}

GSStore3DState::GSStore3DState(Location* town, StoreInitialLine* initialLines)
    : town(town), initialLines(initialLines) {
    SetName(kStateName);
    // It watches its cut-scene host while the host runs as its child.
    SetControlInhibitor(false);
}

GSStore3DState::~GSStore3DState() {
    // The pointer is cleared only if it still names this scene, so a scene set up later keeps its
    // place.
    if (s_Running == this) s_Running = nullptr;
    if (bank != nullptr) T_ARCBANK::Release(&bank);
}

void GSStore3DState::Setup() {
    // This must be set before the end hook can fire, since the hook takes no argument and looks
    // here for its scene.
    s_Running = this;
    if (GSTopState* top = GSTopState::Instance()) {
        top->PushLoadScreen(false);
        // The flag records that a push really took place, so that exactly one pop answers it.
        loadScreenHeld = true;
    }

    // The bank the scene's animations go into.
    if (g_DataBank != nullptr && g_DataBank->GetSlotSize() > 0) {
        const int64_t slot = g_DataBank->GetSlotSize();
        // The size is rounded up to whole slots of the parent bank: slots of 4096 bytes give 506,
        // while slots of 5000 bytes give 415 and not 414.
        bank = T_ARCBANK::CreateSubBank(g_DataBank, int32_t((kBankBytes + slot - 1) / slot), kBankName);
        if (bank != nullptr && (!bank->SetMemoryKind(1) || !bank->Allocate(kBankSlots, kBankSlotSize, 0))) {
            DebugPrint("ERROR: GSStore3DState: the bank %s could not be made; the scene goes on without it\n",
                       kBankName);
            T_ARCBANK::Release(&bank);
        }
    }

    for (int32_t entry = 0; entry < 3; ++entry) Land::SetForcedBlock(entry, Land::FORCED_NONE);
    // Without a town the number is 0, which no shop has, so the scene ends in GiveUp below.
    storeNumber = town != nullptr ? town->m_APointNumber : 0;
    const Shop* shop = FindShop(storeNumber);
    MakeCutSceneName(storeNumber, StartingCsid(), cutSceneName, sizeof cutSceneName);
    if (shop != nullptr) {
        landBlock = shop->landBlock;
        characterCount = shop->characterCount;
        for (int32_t i = 0; i < characterCount; ++i) characters[i] = shop->characters[i];
        track = shop->track;
    }
    MemorySizes(storeNumber, memorySizes);

    if (landBlock >= 0) {
        // The shop's block first; the blocks the rig stands on stay beside it, so that
        // the player's vehicles keep their ground while the shop shows.
        int32_t around[Land::LOADED_ENTRIES];
        const int32_t count = Land::GetBlocksAroundFocus(around);
        int32_t entry = 0;
        Land::SetForcedBlock(entry++, landBlock);
        for (int32_t i = 0; i < count && entry < 3; ++i) {
            // There are three entries and the shop's block already holds the first, so it is
            // skipped here. With shop block 42 and blocks 10, 42 and 11 around the focus, the
            // entries become 42, 10 and 11.
            if (around[i] != landBlock) Land::SetForcedBlock(entry++, around[i]);
        }
        Land::ActivateLandBlock();
        Land::SetCurrentBlockOverride(landBlock);
    }

    if (Camera* camera = GetCurrentCamera()) {
        // The place must be taken now, before Load moves the camera into the shop. Cleanup puts it
        // back only if cameraSaved is set.
        savedPosition = camera->GetPosition();
        savedTarget = camera->GetLookAt();
        cameraSaved = true;
    }

    // No callback left from an earlier cut-scene may run after this one.
    g_CutSceneFinishedCallback = nullptr;
    request.Reset();
    request.skipButtons[0] = 28;
    request.skipButtons[1] = 29;
    request.extraIds[0] = storeNumber;
    request.sceneBank = g_GraphicsBank;
    request.dataBank = g_DataBank;
    request.soundBank = g_SoundBank;
    // The request refers to the store's own block of lines, whose mover ids are still to be filled
    // in by the first step of Load.
    request.moverOverrides = initialLines;
    request.ownerTag = kStoreCutSceneId;
    request.userCamera = 1;
    StrCopyCut(request.replyStateName, sizeof request.replyStateName, kStateName);

    // The hooks as they were, then the scene's: no cover at the start (the load screen
    // is up already), and its uncovering tells the store that the scene has begun.
    savedBeginHook = g_CutSceneBeginHook;
    savedEndHook = g_CutSceneEndHook;
    if (cutSceneName[0] != '\0') {
        SetCascadeChild(MakeCutScene(cutSceneName, request), false);
    }
    // The scene's hooks go in after the host has been made, so they have the last word over
    // anything set during its making.
    g_CutSceneBeginHook = nullptr;
    g_CutSceneEndHook = &GSStore3DState::OnCutSceneStarted;
    // This waits until the hooks are in place and reports at once, since no host exists whose end
    // Update could notice.
    if (cutSceneName[0] == '\0') GiveUp("the town has no shop scene or the driver no cut-scene id");

    Music::LoadPlaylist(kPlaylist);
    loadStep = 0;
}

States::BaseState* GSStore3DState::MakeCutScene(const char* name, const CutSceneRequest& req) {
    return new GSCutSceneState(new DoCutSceneState(name, g_DataBank, req, -1), true);
}

bool GSStore3DState::IsWorldReady() { return Land::IsReady() && Music::IsPlaylistLoaded(); }

void GSStore3DState::PostLocal(const GSLocalMessage& message) {
    if (GSGameState* game = GSGameState::GetInstance()) game->PostLocalMessage(message);
}

bool GSStore3DState::AreCharactersReady() {
    GSGameState* game = GSGameState::GetInstance();
    // Without a game state nobody could load the characters, so the scene does not wait. With one,
    // a loading state that is not running counts as not ready, and the limit in Load ends that
    // wait.
    if (game == nullptr) return true;
    auto* loading = dynamic_cast<GSCharacterLoadingState*>(game->GetLocalStates().GetRunning(kLocalType));
    return loading != nullptr && loading->IsLoaded();
}

bool GSStore3DState::EndCharacters() {
    GSGameState* game = GSGameState::GetInstance();
    // The call is repeatable: Stop makes the request once without looking at the result, and
    // Unload asks again until it is true.
    return game == nullptr || game->WaitLocalState(kLocalType);
}

void GSStore3DState::PlaceCamera() {
    UserData* point = Land::FindLandBlockActionPoint(kShopActionPoint, storeNumber, false, -1);
    Camera* camera = GetCurrentCamera();
    if (camera == nullptr) return;
    if (point == nullptr) {
        DebugPrint("GSStore3DState: the shop of store %d has no action point %d; the camera stays\n", storeNumber,
                   kShopActionPoint);
        return;
    }
    // The current camera may be of another class, in which case the mode is left alone and just
    // the placing below applies.
    if (auto* game = dynamic_cast<GSCamera*>(camera)) game->ChangeMode(kCameraMode);
    const Matrix4& m = point->GetMatrix();
    // Elements 12 to 14 are the point's position and 8 to 10 its third axis. A point at (10, 0, 5)
    // with the axis (0, 0, 1) puts the camera at (10, 1, 5) looking at (10, 1, 6).
    const Vec3 at{m.m[12], m.m[13] + 1.0f, m.m[14]};
    camera->SetPosition(at);
    camera->SetAngle(45.0f, 0.0f);
    camera->SetTarget(Vec3{at.x + m.m[8], at.y + m.m[9], at.z + m.m[10]});
    camera->UpdateFollow();
}

void GSStore3DState::StartMusic() {
    Music::FadeVolume(MusicTheme::Current().GetMusicVolume(), 0.0f, false);
    // The volume is set even when the store has no track.
    if (track < 0) return;
    Music::PlayTrackAt(track, 0.0f);
    Music::Play();
}

int32_t GSStore3DState::Load() {
    switch (loadStep) {
    case 0: {
        // Nothing is requested until the world is ready, because the action point is looked up in
        // the land and the track belongs to the playlist. The step runs its body once, then moves
        // on.
        if (!IsWorldReady()) return -1;
        CharacterRequest characterRequest;
        for (int32_t i = 0; i < characterCount; ++i) characterRequest.characters[i] = characters[i];
        characterRequest.characterCount = characterCount;
        characterRequest.animationBudgets[0] = memorySizes[0];
        characterRequest.animationBudgets[1] = memorySizes[1];
        if (characterCount > 0) {
            GSLocalMessage message;
            message.type = kLocalType;
            message.mode = kLocalMode;
            characterRequest.ToPayload(message.payload);
            PostLocal(message);
        }
        // The ids go into the store's block in the same order as the characters, and the loop also
        // stops at kInitialLines, the size of that block.
        for (int32_t i = 0; i < characterCount && initialLines != nullptr && i < kInitialLines; ++i) {
            initialLines[i].moverId = GetTableNumber(characters[i]);
        }
        PlaceCamera();
        StartMusic();
        loadStep = 1;
        return -1;
    }
    case 1:
        if (characterCount > 0 && !AreCharactersReady()) {
            // The counter goes up before the test, so the 2400th poll without the characters is
            // the one that logs and goes on.
            if (++characterPolls < kCharacterWaitPolls) return -1;
            DebugPrint("ERROR: GSStore3DState: the shop's characters did not come; the scene goes on without them\n");
        }
        loadStep = 2;
        return -1;
    default:
        return 0;
    }
}

int32_t GSStore3DState::Update() {
    // The host of a cut-scene that ended before it began (a file missing or refused)
    // is gone: the store must not wait for it.
    if (GetChild() != nullptr || GetCascadeChild() != nullptr) {
        // A host must have been seen once before its absence means anything; otherwise a scene
        // whose host is not attached yet would be given up. After a real start its absence is the
        // normal end.
        hostSeen = true;
    } else if (hostSeen && !started) {
        GiveUp("the cut-scene ended before it began");
    }
    return -1;
}

void GSStore3DState::OnCutSceneStarted() {
    GSStore3DState* scene = s_Running;
    if (scene != nullptr && !scene->started && !scene->gaveUp) {
        // The hook is global, so the scene checks that a cut-scene state really runs below it
        // before it tells the store to go on.
        if (HasDescendant(scene, "CutSceneState")) {
            scene->started = true;
            SendToStore("ENABLE");
            if (g_GameWorld != nullptr) g_GameWorld->m_TipControl.ShowTip(kStartedTip, nullptr, scene->GetParent());
        } else {
            scene->GiveUp("the cut-scene could not be played");
            // GiveUp has already popped the load screen, so nothing is left to do here.
            return;
        }
    }
    if (scene != nullptr) scene->PopLoadScreen();
}

void GSStore3DState::PopLoadScreen() {
    if (!loadScreenHeld) return;
    // The flag drops before the pop, which lets the start, GiveUp and Cleanup all call this
    // without popping twice.
    loadScreenHeld = false;
    if (GSTopState* top = GSTopState::Instance()) top->PopLoadScreen();
}

void GSStore3DState::GiveUp(const char* why) {
    // This guard keeps the two outcomes apart: a store that has had "ENABLE" is not sent
    // "NO3DSCENE" later, and a second reason is ignored.
    if (gaveUp || started) return;
    gaveUp = true;
    DebugPrint("GSStore3DState: %s (%s); the store opens without the storekeeper\n", why,
               cutSceneName[0] != '\0' ? cutSceneName : "no file");
    SendToStore("NO3DSCENE");
    PopLoadScreen();
}

void GSStore3DState::Stop() {
    Land::SetCurrentBlockOverride(-1);
    // The forced blocks are cleared before the land is activated, so that the activation works
    // from the cleared entries.
    for (int32_t entry = 0; entry < 3; ++entry) Land::SetForcedBlock(entry, Land::FORCED_NONE);
    Land::ActivateLandBlock();
    EndCharacters();
}

int32_t GSStore3DState::Unload() {
    // The land is tested first, so the characters are asked about again only once it is ready.
    // Until both are done the result is -1 and the state stays.
    if (!Land::IsReady() || !EndCharacters()) return -1;
    return 0;
}

void GSStore3DState::ReleaseBank() {
    if (bank == nullptr) return;
    if (!bank->IsEmpty()) {
        // Still in use: the bank goes once its last slot is let go.
        DebugPrint("GSStore3DState: the bank %s is not empty yet; it is released when it is\n", kBankName);
    }
    T_ARCBANK::Release(&bank);
}

void GSStore3DState::Cleanup() {
    Music::Stop();
    if (cameraSaved) {
        if (Camera* camera = GetCurrentCamera()) {
            camera->SetPosition(savedPosition);
            camera->SetTarget(savedTarget);
            camera->UpdateFollow();
        }
    }
    PopLoadScreen();
    if (s_Running == this) s_Running = nullptr;
    // A null begin hook is not put back; the standard fade hook takes its place. The end hook is
    // restored only if it is still this scene's, so one installed by somebody else in the meantime
    // survives.
    g_CutSceneBeginHook = savedBeginHook != nullptr ? savedBeginHook : &GSCutSceneState::BeginFadeHook;
    if (g_CutSceneEndHook == &GSStore3DState::OnCutSceneStarted) g_CutSceneEndHook = savedEndHook;
    ReleaseBank();
}
