/*
 * Plays the opening story as a cut-scene on forced land blocks, lets the player drive until a town
 * region is entered, and then starts the career whatever the result. The end of the cut-scene
 * travels as a message: OnCutSceneFinished broadcasts it, OnMessage sets m_CutSceneEnded, and
 * UpdateIntro, stepping through m_IntroStep, acts on it. Pause blocks, load screens, forced land
 * and ambient colour are held under flags, so the release methods can be called from several
 * places and still give back once. With m_Skip set, story and drive are passed over and play ends
 * as won.
 */
#include "gameplay/missions/GSIntroMission.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "camera/cutscene/CutSceneState.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "core/StringUtils.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/encounters/GSCharacterLoadingState.h"
#include "gameplay/encounters/GSCutSceneState.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/SceneInitState.h"
#include "scene/Material.h"
#include "input/Controllers.h"
#include "states/GSMessage.h"
#include "states/StateHooks.h"
#include "trading/world/CareerState.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"
#include "world/movers/UserData.h"

#include <cstring>

namespace {

constexpr int32_t kIntroSkipButton = 28;

// StartCutScene spawns the host in this slot and STEP_WAIT looks there to see whether it is still
// alive, so both must use the same number.
constexpr int32_t kCutSceneSubState = 1;
constexpr int32_t kCharacterLocalType = 9;
// The cast is posted with this mode but waited for by the type above; the two numbers are not
// interchangeable.
constexpr int32_t kCharacterLocalMode = 17;
constexpr int32_t kChaseLocalType = 6;
// Steps the cut-scene's host may be gone without its end having been heard.
constexpr int32_t kHostGoneSteps = 3;

bool IsIntroMessage(const States::GSMessage* message, const char* text) { return std::strcmp(message->text, text) == 0; }

GSTopState* IntroTop() { return GSTopState::Instance(); }

} // namespace

GSIntroMission::GSIntroMission() {
    SetName(kStateName);
    SetMissionNumber(kMissionNumber);
    ClearTimer();
    ClearCounter();
    SetIntroMovie("");
    SetWorldBanks(false, true);
    SetWinMovie(BuildResourceName("introwinanim", 1));
    SetLoseMovie(BuildResourceName("introloseanim", 1));
    // The game stays unpausable and under a load screen until the story has begun.
    RaiseBlock(g_BlockPause);
    if (GSTopState* top = IntroTop()) top->PushLoadScreen(true);
    // Records one raise of g_BlockPause and one pushed load screen, which ReleaseConstructionHold
    // gives back together.
    m_ConstructionHold = true;
}

GSIntroMission::~GSIntroMission() {
    // A mission dropped before its clean-up (the game torn down) gives back what it holds.
    ReleaseConstructionHold();
    ReleaseIntroBlocks();
    RestoreLand();
    if (m_StopLoadScreen) {
        m_StopLoadScreen = false;
        if (GSTopState* top = IntroTop()) top->PopLoadScreen();
    }
    // Cleared only while it is still this mission's function, so a callback set by someone else
    // survives.
    if (g_CutSceneFinishedCallback == &OnCutSceneFinished) g_CutSceneFinishedCallback = nullptr;
}

// --- The land while the story runs. ---

void GSIntroMission::ForceStoryBlocks() {
    // The entries are set before the land is activated, so that the activation works with the
    // complete set.
    for (int32_t entry = 0; entry < kForcedEntries; ++entry) Land::SetForcedBlock(entry, kStoryBlocks[entry]);
    m_BlocksForced = true;
    Land::ActivateLandBlock();
    GrSetExtraPassFlag(0);
}

// Undoes two things under separate flags, because the blocks are forced in Setup but the ambient
// colour is saved only when the story begins. A mission left between the two puts back the blocks
// and leaves the colour alone. A second call does nothing.
void GSIntroMission::RestoreLand() {
    if (m_BlocksForced) {
        m_BlocksForced = false;
        for (int32_t entry = 0; entry < kForcedEntries; ++entry) Land::SetForcedBlock(entry, Land::FORCED_NONE);
        GrSetExtraPassFlag(1);
        Land::ActivateLandBlock();
    }
    if (m_AmbientSaved) {
        m_AmbientSaved = false;
        GrSetAmbientColour(m_SavedAmbient[0], m_SavedAmbient[1], m_SavedAmbient[2]);
    }
}

void GSIntroMission::ReleaseConstructionHold() {
    if (!m_ConstructionHold) return;
    m_ConstructionHold = false;
    LowerBlock(g_BlockPause);
    if (GSTopState* top = IntroTop()) top->PopLoadScreen();
}

// The three blocks are raised together in STEP_BEGIN and lowered together here. The flag keeps a
// call before that step, or a second one, from lowering counts this mission does not hold.
void GSIntroMission::ReleaseIntroBlocks() {
    if (!m_IntroBlocksHeld) return;
    m_IntroBlocksHeld = false;
    LowerBlock(g_BlockCameraChange);
    LowerBlock(g_BlockForceFeedback);
    LowerBlock(g_BlockPause);
}

void GSIntroMission::SetIntroPlayed() {
    if (PlayerProfile* profile = g_PlayerProfile) profile->m_IntroFlag = 1;
}

// --- Set-up and loading. ---

void GSIntroMission::Setup() {
    GSMissionState::Setup();
    // Read once here and relied on up to the outro, so a cheat switched later does not leave the
    // mission half skipped.
    m_Skip = CheatTable::IsOn(CheatTable::INTRO);
    if (!m_Skip) ForceStoryBlocks();
}

int32_t GSIntroMission::Load() {
    if (GSMissionState::Load() == -1) return -1;
    // Only Busy holds up the loading; any other answer from the wait lets the mission go on.
    if (m_LandWait.Poll("the story's land blocks", WaitStatusOf(Land::IsReady())) == WaitStatus::Busy) return -1;
    return 0;
}

void GSIntroMission::OnSetupDone() {
    // The base's movie set-up only (there is no count-down movie): the HUD stays as it is.
    const uint8_t hud = g_HudVisible;
    GSMissionState::OnSetupDone();
    g_HudVisible = hud;
}

// --- The story. ---

Location* GSIntroMission::FindStartLocation() {
    PlayerProfile* profile = g_PlayerProfile;
    if (profile == nullptr || g_GameWorld == nullptr) return nullptr;
    const StartingStatus* status = g_GameWorld->FindStartingStatus(profile->GetCareer().m_Character);
    return status != nullptr ? status->m_Location : nullptr;
}

// The callback carries no mission pointer, so the end is broadcast from the root state under this
// mission's state name and picked up in OnMessage. Without a root state the global top state sends
// it.
void GSIntroMission::OnCutSceneFinished(int32_t value) {
    States::BaseState* root = GetRootState();
    if (root == nullptr) root = &GetGlobalTopState();
    root->Broadcast(kStateName, kEndCutScene, value);
}

void GSIntroMission::StartCutScene() {
    m_Request.Reset();
    m_Request.sceneBank = g_GraphicsBank;
    m_Request.dataBank = g_DataBank;
    m_Request.soundBank = g_SoundBank;
    // The reply name is the same state name OnCutSceneFinished broadcasts to.
    StrCopyCut(m_Request.replyStateName, sizeof m_Request.replyStateName, kStateName);
    // Select skips the story while skipping is allowed.
    m_Request.skipButtons[0] = kIntroSkipButton;
    CharacterRequest cast;
    cast.characterCount = 0;
    // The count doubles as the write index, so it must start at 0 and ends as the size of the
    // cast.
    for (int32_t id : kCast) cast.characters[cast.characterCount++] = id;
    cast.firstMini = kCastFirstMini;
    cast.animationBudgets[0] = kCastAnimationBudgets[0];
    cast.animationBudgets[1] = kCastAnimationBudgets[1];
    PostCharacterRequest(cast, kCharacterLocalMode);
    auto* host = new GSCutSceneState(new DoCutSceneState(kCutScene, g_DataBank, m_Request, -1), false);
    SpawnSubState(kCutSceneSubState, host, false, false);
}

// Answers -1 while the story runs and 0 when it is over. Each call handles one step, so the 0
// comes on the call after STEP_RESTORE.
int32_t GSIntroMission::UpdateIntro() {
    if (m_Skip) {
        // The starting town is still needed when skipping: OnResultDone makes it the career's
        // current location.
        m_StartLocation = FindStartLocation();
        ReleaseConstructionHold();
        MarkOutroDone();
        return 0;
    }
    switch (m_IntroStep) {
    case STEP_BEGIN: {
        // A second hold on the pause block, on top of the constructor's. This mission's share goes
        // from 1 to 2 here, back to 1 in STEP_RELEASE and to 0 in STEP_RESTORE, so pausing stays
        // blocked without a gap.
        RaiseBlock(g_BlockPause);
        RaiseBlock(g_BlockForceFeedback);
        Controllers::StopEffects();
        RaiseBlock(g_BlockCameraChange);
        m_IntroBlocksHeld = true;
        // Set before StartCutScene, so that the end of the scene cannot come while nobody listens.
        g_CutSceneFinishedCallback = &OnCutSceneFinished;
        g_HudVisible = 0;
        m_StartLocation = FindStartLocation();
        if (m_StartLocation == nullptr) DebugPrint("WARNING: GSIntroMission: the career has no starting town\n");
        g_SwapShowTruck = PlayerTruck();
        StartCutScene();
        if (m_StartLocation != nullptr && GSHud::IsBuilt()) {
            m_TownIcon = Land::FindFirstActionPoint(kTownPointKind, m_StartLocation->m_APointNumber, -1);
            if (m_TownIcon != nullptr) g_Hud.AddMapIcon(m_TownIcon, kTownIconKind, false);
        }
        // The old colour must be read before the story's is set, or RestoreLand would put the
        // story's colour back.
        GrGetAmbientColour(&m_SavedAmbient[0], &m_SavedAmbient[1], &m_SavedAmbient[2]);
        m_AmbientSaved = true;
        GrSetAmbientColour(kStoryAmbient, kStoryAmbient, kStoryAmbient);
        m_IntroStep = STEP_RELEASE;
        return -1;
    }
    case STEP_RELEASE:
        // Done one call after the cut-scene was spawned, so the load screen still covers the step
        // in which the scene is set up.
        ReleaseConstructionHold();
        m_IntroStep = STEP_WAIT;
        return -1;
    case STEP_WAIT:
        if (!m_CutSceneEnded) {
            // A host that has gone without the end being heard does not hold the story.
            m_HostGoneSteps = GetSubState(kCutSceneSubState) == nullptr ? m_HostGoneSteps + 1 : 0;
            if (m_HostGoneSteps < kHostGoneSteps) return -1;
            DebugPrint("WARNING: GSIntroMission: the story's cut-scene ended unheard; the drive starts\n");
        }
        m_IntroStep = STEP_RESTORE;
        return -1;
    case STEP_RESTORE:
        if (GSGameState* game = GSGameState::GetInstance()) game->WaitLocalState(kCharacterLocalType);
        RestoreLand();
        ReleaseIntroBlocks();
        g_HudVisible = 1;
        m_IntroStep = STEP_DONE;
        return -1;
    default: return 0;
    }
}

void GSIntroMission::StartChase() {
    if (GSGameState* game = GSGameState::GetInstance()) game->StartPoliceChase(true);
}

void GSIntroMission::ShowTip(int32_t textId) {
    if (g_GameWorld != nullptr) g_GameWorld->m_TipControl.ShowTip(textId, nullptr, this);
}

void GSIntroMission::OnIntroDone() {
    VehicleMover* truck = PlayerTruck();
    if (truck != nullptr) Land::SetFocusMover(truck, 0);
    // A current camera of another kind gives null here and is left as it is.
    if (auto* camera = dynamic_cast<GSCamera*>(GetCurrentCamera())) {
        if (truck != nullptr) camera->SetCabTruck(truck);
        // The view the player picked for the truck; a new career has none (0), and the
        // drive starts in the first chase view rather than a free view left behind.
        camera->ChangeMode(GSCamera::StartMode(g_PlayerProfile != nullptr ? g_PlayerProfile->m_CameraMode : 0));
    }
    GSMissionState::OnIntroDone();
    StartChase();
    ShowTip(TIP_START);
}

// --- The drive. ---

bool GSIntroMission::TownReached(Location** town) {
    const RegionPair* region = Land::FindActiveRegion(kTownRegion, -1);
    if (region == nullptr) return false;
    *town = g_GameWorld != nullptr ? g_GameWorld->FindLocationByActionPoint(region->id) : nullptr;
    return true;
}

int32_t GSIntroMission::UpdatePlay() {
    if (m_Skip) {
        SetIntroPlayed();
        return WON_RESULT_ALT;
    }
    Location* town = nullptr;
    // The base play step is not called here: the drive goes on until a town is reached or the
    // "Busted" message sets a result.
    if (!TownReached(&town)) return GOING_ON;
    SetIntroPlayed();
    // A town region the world does not know counts as another town.
    if (town == nullptr || town != m_StartLocation) {
        // The null test matters when the career has no starting town either: two nulls would
        // compare equal and an unknown town would win. Without a starting town, whichever town is
        // reached therefore loses.
        m_EndTip = TIP_OTHER_TOWN;
        return LOST_RESULT;
    }
    m_EndTip = TIP_RIGHT_TOWN;
    return WON_RESULT_ALT;
}

void GSIntroMission::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    if (IsIntroMessage(message, kEndCutScene)) {
        m_CutSceneEnded = true;
    } else if (IsIntroMessage(message, "Busted")) {
        SetIntroPlayed();
        // A late arrest does not overturn a result that already stands, though the intro is marked
        // as played either way.
        if (GetStage() <= PLAY && !IsPlayEnded()) {
            SetResult(LOST_RESULT, 0);
            m_EndTip = TIP_BUSTED;
        }
    } else {
        GSMissionState::OnMessage(message);
    }
}

// --- The result. ---

int32_t GSIntroMission::UpdateOutro() {
    if (m_Skip) {
        MarkOutroDone();
        return 0;
    }
    const int32_t done = GSMissionState::UpdateOutro();
    // The base answers 0 when its outro is over, so the tip chosen with the result waits until
    // then.
    if (done == 0 && m_EndTip != TIP_NONE) ShowTip(m_EndTip);
    return done;
}

void GSIntroMission::OnResultDone() {
    GSMissionState::OnResultDone();
    // The career goes on from the starting town, whatever the outcome.
    SetCareer(true);
    // Without a profile there is no career to set up, so the rest is left out.
    PlayerProfile* profile = g_PlayerProfile;
    if (profile == nullptr) return;
    profile->m_StatusBytes[0] = 1;
    // The story has been played through: the main menu's "Play" goes on with the career
    // from now on, rather than opening the story again.
    profile->m_CareerBegun = 1;
    GameLaunchInfo::SetupMission(nullptr, false, kMissionNumber, -1, false, -1, -1);
    if (m_StartLocation != nullptr) profile->GetCareer().SetCurrentLocation(m_StartLocation);
}

// --- Leaving. ---

void GSIntroMission::Stop() {
    // Pushed before ReleaseConstructionHold pops the constructor's screen, so a mission left early
    // stays covered. The flag allows one push however often Stop runs; Cleanup or the destructor
    // pops it.
    if (!m_StopLoadScreen) {
        m_StopLoadScreen = true;
        if (GSTopState* top = IntroTop()) top->PushLoadScreen(true);
    }
    if (GSGameState* game = GSGameState::GetInstance()) game->WaitLocalState(kChaseLocalType);
    // Left before the story had ended (a restart, a quit): nothing it held stays held.
    if (g_CutSceneFinishedCallback == &OnCutSceneFinished) g_CutSceneFinishedCallback = nullptr;
    RestoreLand();
    ReleaseConstructionHold();
    ReleaseIntroBlocks();
    GSMissionState::Stop();
    // The icon is removed before the pointer is dropped, since the HUD finds it by its point.
    if (GSHud::IsBuilt() && m_TownIcon != nullptr) g_Hud.RemoveMapIcons(m_TownIcon);
    m_TownIcon = nullptr;
}

// Answers -1 until the game reports the chase state as done or the wait itself stops answering
// Busy, so the wait can end the delay too. Without a game state there is nothing to wait for.
int32_t GSIntroMission::Unload() {
    GSGameState* game = GSGameState::GetInstance();
    if (game != nullptr && !game->WaitLocalState(kChaseLocalType) &&
        m_ChaseWait.Poll("the police chase to end", WaitStatus::Busy) == WaitStatus::Busy) {
        return -1;
    }
    return GSMissionState::Unload();
}

void GSIntroMission::Cleanup() {
    if (m_StopLoadScreen) {
        m_StopLoadScreen = false;
        if (GSTopState* top = IntroTop()) top->PopLoadScreen();
    }
    // The profile is marked as changed before the base clean-up; the bonus tally is reset only
    // after it, through a fresh read of the global pointer.
    if (PlayerProfile* profile = g_PlayerProfile) profile->SetChanged();
    GSMissionState::Cleanup();
    if (PlayerProfile* profile = g_PlayerProfile) profile->GetCareer().GetBonusTally().Reset();
}
