// The in-game state's life: construction with the opening local messages, set-up, the
// polled load and unload, the start and end of play, the per-mode banks and the
// messages it takes. The per-step update and drawing are in GSGameStateUpdate.cpp.
#include "gameplay/ingame/GSGameState.h"
#include "vehicle/Vehicles.h"
#include "gameplay/missions/GSMissionState.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "gameplay/encounters/EncounterMakers.h"
#include "gameplay/encounters/GSBikerState.h"
#include "gameplay/encounters/GSHoboState.h"
#include "gameplay/encounters/GSParkingState.h"
#include "gameplay/encounters/GSSummaryScreen.h"
#include "frontend/GSFrontEndState.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/encounters/GSCharacterLoadingState.h"
#include "gameplay/encounters/GSTradingPost.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/encounters/GSSubTraderState.h"
#include "gameplay/ingame/ParticleManager.h"
#include "gameplay/world/GSTrainState.h"
#include "gameplay/ingame/GSRigidBodyContacts.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/GSStagedState.h"
#include "gameplay/ingame/InGameHudLinks.h"
#include "gameplay/ingame/SceneInitState.h"
#include "gameplay/map/GSSatNav.h"
#include "gameplay/world/GSBlockSwapManager.h"
#include "gameplay/world/GSSkyBanks.h"
#include "scene/T_INSTANCE.h"
#include "shell/GameClock.h"
#include "sound/Music.h"
#include "sound/SampleArchive.h"
#include "sound/SoundArcBank_c.h"
#include "sound/Speech.h"
#include "states/GSMessage.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "gameplay/world/GSSpeedCamera.h"
#include "world/land/Land.h"
#include "world/managers/RegionalMoverMgr.h"
#include "world/movers/UserData.h"
#include "world/rigidbody/Physics.h"

#include <cstring>

// Drives a game through steps that are polled once per call: Load and Unload each work through a
// numbered switch, returning -1 while there is more to do and 0 at the end. Construction, a
// mission restart, the end of a game and a career restart all go through StartGame, which makes
// the banks, queues local messages for a mission, a trading post or a drive, and spawns a
// SceneInitState with the adjusted launch block. The banks sit in m_Banks and are added to as
// modes need them. A town's land block travels from EnterTradingPost through m_PendingLandBlock to
// LeaveRoad, which forces it, and ReturnToRoad frees it again.
GSGameState* GSGameState::s_Instance = nullptr;

namespace {

// Slot sizes in bytes for the banks made here. They need not equal the parent bank's slot size,
// which is why MakeModeBank converts between the two.
constexpr int32_t kGraphicsSlot = 32768;
constexpr int32_t kSoundSlot = 8192;
// The SECOND SKY row below holds the same count. CreateModeBanks sizes the bank from the row but
// gives SkyBanks this constant, so the two must change together.
constexpr int32_t kSkySlots = 19;
// Bounded waits of the load and unload steps: 30 s of steps.
constexpr int32_t kGameWaitSteps = 1800;

// The slot count is in the bank's own units, kSoundSlot for sound and kGraphicsSlot otherwise. The
// sound flag also picks the parent bank and the kind of sub-bank.
struct BankRow {
    GSGameState::Bank bank;
    const char* name;
    bool sound;
    int32_t slots;
};
// CreateModeBanks makes banks in the order of these rows. As an example of size, LOCAL takes 356
// slots of 32768 bytes, 11665408 bytes from the graphics bank.
constexpr BankRow kBankRows[] = {
    {GSGameState::LOCAL, "LOCAL", false, 356},         {GSGameState::LOCAL_SOUND, "LOCAL SOUND", true, 105},
    {GSGameState::ROAMING, "ROAMING", false, 69},      {GSGameState::ROAMING_SOUND, "ROAMING SOUND", true, 120},
    {GSGameState::ON_ROAD, "ON ROAD", false, 74},      {GSGameState::ON_ROAD_SOUND, "ON ROAD SOUND", true, 200},
    {GSGameState::VEHICLE_SOUND, "VEHICLE SOUND", true, 300}, {GSGameState::SECOND_SKY, "SECOND SKY", false, 19},
};

// Carves one bank out of the shared sound or graphics bank. On any failure it reports the bank's
// name and returns null, which leaves the m_Banks entry empty, so a later CreateModeBanks tries
// again.
T_ARCBANK* MakeModeBank(const BankRow& row) {
    T_ARCBANK* parent = row.sound ? g_SoundBank : g_GraphicsBank;
    if (parent == nullptr || parent->GetSlotSize() == 0) {
        DebugPrint("ERROR: GSGameState::CreateModeBanks: no parent bank for %s\n", row.name);
        return nullptr;
    }
    const int32_t slotSize = row.sound ? kSoundSlot : kGraphicsSlot;
    const int64_t bytes = static_cast<int64_t>(row.slots) * slotSize;
    // Rounds up so that a part-filled parent slot is still reserved. LOCAL SOUND needs 105 * 8192
    // = 860160 bytes; with parent slots of 32768 bytes that is 26.25 slots, so 27 are taken. The
    // product is 64-bit to keep a large row from overflowing.
    const int32_t parentSlots = static_cast<int32_t>((bytes + parent->GetSlotSize() - 1) / parent->GetSlotSize());
    T_ARCBANK* bank = row.sound ? T_ARCBANK::CreateSubBankKind3(parent, parentSlots, row.name)
                                : T_ARCBANK::CreateSubBank(parent, parentSlots, row.name);
    if (bank == nullptr) {
        DebugPrint("ERROR: GSGameState::CreateModeBanks: the bank %s could not be made\n", row.name);
        return nullptr;
    }
    // Released banks go at once rather than waiting to be empty.
    bank->SetReleaseAtOnce(true);
    if (!row.sound) bank->SetMemoryKind(2);
    const uint32_t flags = row.sound && row.bank == GSGameState::VEHICLE_SOUND ? 0u : 1u;
    if (!bank->Allocate(row.slots, static_cast<uint32_t>(slotSize), flags)) {
        DebugPrint("ERROR: GSGameState::CreateModeBanks: the bank %s has no memory\n", row.name);
        // The sub-bank exists by now even though its memory does not, so it has to be given back
        // before returning null.
        T_ARCBANK::Release(&bank);
        return nullptr;
    }
    return bank;
}

// The land block a town keeps active while the player is there (its "blockID", -1 none).
int32_t TownLandBlock(const Location* town) { return town != nullptr ? town->blockID : -1; }

// The town's block held in the land's forced entry of its own (the store's and the bar's
// scenes use the first three), or that entry freed on the road.
void KeepTownBlock() {
    Land::SetForcedBlock(GSGameState::TOWN_FORCED_ENTRY, g_TownLandBlock >= 0 ? g_TownLandBlock : Land::FORCED_NONE);
}

// The script name keeps its own extension, so "track.ls" is looked for as "track.ls.arc". The
// buffer has room for names of up to 59 characters. A negative size means the archive is absent.
bool ScriptArchiveExists(const char* name) {
    char archive[64];
    std::snprintf(archive, sizeof archive, "%s.arc", name);
    return GetArchiveFileSize(archive) >= 0;
}

// Whether mission 11 (the career's last) has been done in the career.
bool CareerFinished() {
    // Without a world or without that mission the answer is false, and FinishGame then takes its
    // branch that carries the career on.
    const MissionDef* last = g_GameWorld ? g_GameWorld->GetMissionChecked(11) : nullptr;
    return last != nullptr && (last->m_status.bits & 0x10) != 0;
}

void SetGameMode(PlayerProfile* profile, int32_t mode) {
    // An unchanged mode returns early, so the profile is marked as changed only when there is
    // something new to save.
    if (profile == nullptr || profile->m_GameMode == mode) return;
    profile->m_GameMode = mode;
    profile->SetChanged();
}

// The no-play form of a launch block: the next scene ends the game.
void SetNoPlay(GameLaunchInfo& l) {
    l.m_LeaveToFrontEnd = 1;
    l.m_Character = 0;
    l.m_Mode = GameLaunchInfo::MODE_NONE;
    l.SetSecondName(nullptr);
    l.m_LevelName[0] = '\0';
    // StartGame would otherwise build the same mission again from the copied launch block. With
    // this cleared and m_LeaveToFrontEnd set, it queues no drive.
    l.m_Mission.missionGame = 0;
}

} // namespace

// The order matters: the host, the local-state makers, the mission factory and the sky banks are
// in place before StartGame, which queues messages for those makers, asks a mission for its state
// and may replace the second sky bank.
GSGameState::GSGameState(const GameLaunchInfo& launch) {
    SetName(kStateName);
    s_Instance = this;
    GameStateLink::SetRunning(this);
    g_SwapShowTruck = nullptr;
    m_Locals.SetHost(this);
    GSDrivingState::Register();
    EncounterMakers::Register();
    GSLocalStateManager::SetMaker(GSSummaryScreen::kLocalType, &GSSummaryScreen::Make);
    GSCharacterLoadingState::Register();
    GSTradingPost::Register();
    GSSatNav::Register();
    GSTrainState::Register();
    MissionFactory::Install();
    g_HudVisible = 1;
    InGameHudLinks::Install();
    // Streaming starts here, well before Load's step 9 waits for it. If this returns null,
    // LoadInGameSounds makes one more attempt.
    m_InGameSounds = SoundArcBank_c::StreamArchive(g_SoundBank, "inGameSounds", 1, -1);
    SkyBanks::Reset();
    SkyBanks::CreateArcBanks(kSkySlots, kGraphicsSlot, g_StaticGraphicsBank, nullptr, g_DataBank);
    // Tells Stop whether FinishGame has put up a load screen of its own that must be popped.
    m_Ending = 0;
    StartGame(launch);
    m_HudHoldOff = 0;
}

GSGameState::~GSGameState() {
    // A game that ends without its Unload (the program quitting from it) lets go of the
    // HUD's, the particle manager's and the map's archives before its banks go.
    if (GSHud::IsBuilt()) g_Hud.ReleaseHeld();
    g_ParticleManager.ReleaseHeld();
    GSSpeedCameraBonusManager::Get().Reset();
    Land::ReleaseMapArchive();
    InGameHudLinks::Remove();
    ReleaseAllBanks();
    if (m_InGameSounds != nullptr) SampleArchive::Release(&m_InGameSounds);
    if (m_GenVehicle != nullptr) ReleaseArchive(&m_GenVehicle);
    Vehicles::DropSharedArt();
    // The two registrations are cleared only if they still name this object, so a newer game state
    // that has already registered itself keeps its place.
    if (GameStateLink::GetRunning() == this) GameStateLink::SetRunning(nullptr);
    if (s_Instance == this) s_Instance = nullptr;
    g_PlayerMover = nullptr;
}

// The truck is looked up in the world by its mover type on each call instead of being kept as a
// pointer. A negative type means there is none, so callers must be ready for null.
VehicleMover* GSGameState::GetPlayerTruck() {
    if (s_Instance == nullptr || s_Instance->m_PlayerTruckType < 0) return nullptr;
    return ObjectCast<VehicleMover>(g_World.FindMoverByType(s_Instance->m_PlayerTruckType));
}

Camera* GSGameState::CurrentCamera() const { return GetCurrentCamera(); }

VehicleMover* GSGameState::GetPlayerTrailer() {
    if (s_Instance == nullptr || s_Instance->m_PlayerTrailerType < 0) return nullptr;
    return ObjectCast<VehicleMover>(g_World.FindMoverByType(s_Instance->m_PlayerTrailerType));
}

bool GSGameState::TriggerAudioTip(const char* audioName) {
    return g_GameWorld != nullptr && g_GameWorld->m_TipControl.TriggerAudioTip(audioName);
}

void GSGameState::Setup() {
    GameClock::Pause();
    // Load can run again from the start because both its step and its wait count are reset here.
    // The load screen pushed below stays up until Load's step 11 pops it.
    m_LoadStep = 0;
    m_LoadWaitSteps = 0;
    if (GSTopState* top = GSTopState::Instance()) top->PushLoadScreen(false);
    Land::Init(57, 10);
    Land::SetupCollision(&g_World);
    GameLoadScript::Reset();
    GSSetupRigidBodyContacts(g_PhysicsWorld);
}

// Returns true when the caller may move on, which covers success, failure and giving up, so true
// does not prove that the thing is loaded. The count is shared by the load and unload steps and
// goes back to 0 whenever a wait ends. An unfinished wait returns false 1800 times and gives up on
// the next call; a failure gives up at once.
bool GSGameState::Waited(const char* what, bool done, bool failed) {
    if (done) {
        m_LoadWaitSteps = 0;
        return true;
    }
    if (failed || ++m_LoadWaitSteps > kGameWaitSteps) {
        DebugPrint("ERROR: GSGameState: %s %s; the game goes on without it\n", what,
                   failed ? "failed to load" : "did not load within 30 s");
        m_LoadWaitSteps = 0;
        return true;
    }
    return false;
}

bool GSGameState::RunLevelScript(const char* name) {
    // A missing archive is caught before the script starts, so the step passes at once instead of
    // using up the whole wait. After the start the check is skipped on later polls.
    if (!m_ScriptStarted && !ScriptArchiveExists(name)) {
        DebugPrint("ERROR: GSGameState: the level script %s is missing; the game goes on without it\n", name);
        return true;
    }
    m_ScriptStarted = true;
    const bool done = GameLoadScript::RunScript(name, g_DataBank, -1);
    if (Waited(name, done, false)) {
        // Cleared whether the script finished or was given up on, so that the next script gets its
        // own check for a missing archive.
        m_ScriptStarted = false;
        return true;
    }
    return false;
}

bool GSGameState::LoadInGameSounds() {
    // Reached only when the constructor's stream gave null. A second null counts as failure and
    // lets the step pass; otherwise this call returns false and the following ones poll IsLoaded.
    if (m_InGameSounds == nullptr) {
        m_InGameSounds = SoundArcBank_c::StreamArchive(g_SoundBank, "inGameSounds", 1, -1);
        return Waited("the sample archive inGameSounds", false, m_InGameSounds == nullptr);
    }
    return Waited("the sample archive inGameSounds", m_InGameSounds->IsLoaded(), false);
}

// Runs one step per call and returns at once, so the caller must keep calling while it gets -1. A
// step that is still waiting leaves m_LoadStep alone and is simply entered again next time.
int32_t GSGameState::Load() {
    switch (m_LoadStep) {
    case 0: m_LoadStep += RunLevelScript("materials.ls") ? 1 : 0; break;
    case 1: m_LoadStep += RunLevelScript("physicsmaterials.ls") ? 1 : 0; break;
    case 2: {
        // The archive is requested once, since a non-null m_GenVehicle skips this on later polls.
        // If the file is missing the pointer stays null, which counts as failed below and lets the
        // load go on without it.
        if (m_GenVehicle == nullptr && GetArchiveFileSize("GenVehicle.arc") >= 0) {
            m_GenVehicle = g_StaticGraphicsBank ? g_StaticGraphicsBank->StreamArchive("GenVehicle.arc", -1, -1, 0)
                                                : StreamArchive("GenVehicle.arc");
        }
        const bool failed = m_GenVehicle == nullptr || m_GenVehicle->GetState() == ARCHIVE_FAILED;
        if (!Waited("GenVehicle.arc", m_GenVehicle && m_GenVehicle->IsLoaded(), failed)) break;
        // The vehicles' shared art (the shadow material, the shadow and headlight
        // images) is looked up in the loaded archive; a failed archive leaves it null.
        if (m_GenVehicle && m_GenVehicle->IsLoaded() &&
            Vehicles::LoadShared(g_StaticGraphicsBank, "GenVehicle.arc", false) == 0) {
            // Leaving without advancing m_LoadStep brings the next call back to LoadShared.
            break;
        }
        ++m_LoadStep;
        break;
    }
    case 3: m_LoadStep += RunLevelScript("tyremodels.ls") ? 1 : 0; break;
    case 4: m_LoadStep += RunLevelScript("track.ls") ? 1 : 0; break;
    case 5:
        if (Waited("GlobalPhysics.arc", Land::LoadGlobalPhyArc("GlobalPhysics.arc", g_FiddlerBank), false)) {
            GSBlockSwapManager::HideSwapObjects();
            ++m_LoadStep;
        }
        break;
    case 6:
        if (Waited("the HUD", g_Hud.Load(), false)) ++m_LoadStep;
        break;
    case 7:
    case 8: ++m_LoadStep; break;
    case 9: m_LoadStep += LoadInGameSounds() ? 1 : 0; break;
    case 10:
        if (Waited("the particle manager", g_ParticleManager.Init("simpleparticles.ls", g_GraphicsBank), false)) {
            // The effects are looked up after the particle manager has finished or been given up
            // on. Unload's step 0 clears them again once the manager has gone.
            m_CrashEffects.FindEffectDefinitions();
            ++m_LoadStep;
        }
        break;
    case 11:
        if (GSTopState* top = GSTopState::Instance()) top->PopLoadScreen();
        // Moves on to the default case, so a further call returns 0 without popping a second load
        // screen.
        ++m_LoadStep;
        return 0;
    default: return 0;
    }
    return -1;
}

void GSGameState::Stop() {
    m_UnloadStep = 0;
    // Unload uses the same wait count as Load, so a count left over from loading would shorten its
    // first wait.
    m_LoadWaitSteps = 0;
    GSTopState* top = GSTopState::Instance();
    // Keeps the load screens balanced: the one FinishGame pushed is popped, one is pushed for the
    // unload, and Cleanup pops that.
    if (top != nullptr && m_Ending) top->PopLoadScreen();
    if (top != nullptr) top->PushLoadScreen(false);
}

// Goes from users to owners: the particles, the HUD and the speed cameras let go first, then the
// mode banks, the sky banks, the land and last the shared vehicle art and sounds. As in Load, a
// waiting step is repeated on the next call.
int32_t GSGameState::Unload() {
    switch (m_UnloadStep) {
    case 0:
        if (Waited("the particle manager to go", g_ParticleManager.Unload(), false)) {
            m_CrashEffects.ClearDefinitions();
            ++m_UnloadStep;
        }
        break;
    case 1:
        if (Waited("the HUD to unload", g_Hud.Unload(), false)) ++m_UnloadStep;
        break;
    case 2:
        // The speed cameras' archives are in the on-road banks, which go next step.
        if (!Waited("the speed cameras to unload", GSSpeedCameraBonusManager::Get().Unload(), false)) break;
        SkyBanks::UpdateLoad();
        if (Waited("the second sky bank", SkyBanks::DropArcBank2(), false)) ++m_UnloadStep;
        break;
    case 3:
        ReleaseAllBanks();
        ++m_UnloadStep;
        break;
    case 4: ++m_UnloadStep; break;
    case 5:
        if (Waited("the sky banks", SkyBanks::ReleaseArcBanks(), false)) ++m_UnloadStep;
        break;
    case 6:
        // The global player pointer and the land's focus are dropped before the land blocks are
        // deactivated, and the land itself is released two steps later.
        g_PlayerMover = nullptr;
        Land::SetFocusMover(nullptr, 0);
        Land::DeactivateAll();
        // The level's global physics goes with the land's clean-up, so that the next
        // step's wait for "GlobalPhysics.arc" to leave the list can end.
        Land::ReleaseGlobalPhyData();
        ++m_UnloadStep;
        break;
    case 7:
        if (Waited("GlobalPhysics.arc to go", !IsArchiveListed("GlobalPhysics.arc"), false)) ++m_UnloadStep;
        break;
    case 8:
        GSBlockSwapManager::Clear();
        Land::Release();
        ++m_UnloadStep;
        break;
    case 9:
        if (m_GenVehicle != nullptr) ReleaseArchive(&m_GenVehicle);
        // The shared vehicle art and, once its archive has gone, the shared vehicle
        // definitions.
        if (Waited("the shared vehicle art to go", Vehicles::ReleaseShared(), false)) ++m_UnloadStep;
        break;
    case 10:
        if (m_InGameSounds != nullptr) SampleArchive::Release(&m_InGameSounds);
        ++m_UnloadStep;
        break;
    default: return 0;
    }
    return -1;
}

void GSGameState::Cleanup() {
    // A game that ends in a town leaves no town block forced behind it.
    g_TownLandBlock = -1;
    // Setting the global alone changes nothing in the land; this call reads it and, for a negative
    // block, frees the forced entry.
    KeepTownBlock();
    GSTopState* top = GSTopState::Instance();
    if (top != nullptr) {
        // The front end is spawned before the load screen that Stop pushed is popped, so the
        // screen covers the change.
        top->SpawnSubState(0, new GSFrontEndState(true, true), true, false);
        top->PopLoadScreen();
    }
    GameClock::Resume();
}

void GSGameState::OnChildEnded(States::BaseState* state, bool isSubState) {
    if (!isSubState || state == nullptr) return;
    const int32_t id = state->GetSubStateId();
    // The sub-state id doubles as the local type, so it is checked against the range before the
    // manager is told to drop its record of the ended state.
    if (id >= 0 && id < GSLocalStateManager::TYPES) m_Locals.Forget(state, id);
    // The sat-nav hands the truck back to the road.
    if (id == 5) ReturnToRoad();
}

void GSGameState::OnMessage(States::GSMessage* message) {
    if (message == nullptr) return;
    if (std::strcmp(message->text, "RESTARTMISSION") == 0) {
        // The abandoned attempt counts as one played outside a career.
        GameLaunchInfo launch;
        if (g_PlayerProfile) launch.CopyFrom(g_PlayerProfile->m_LaunchInfo);
        // Set on the local copy and not in the profile's block; StartGame passes it on to the new
        // scene.
        launch.m_Mission.outsideCareer = 1;
        speech::Stop(true);
        speech::ClearQueue();
        Music::Stop();
        StartGame(launch);
    } else if (std::strcmp(message->text, "Cut-EO-Fade") == 0) {
        // The answer goes back to the sender in the message itself, as 1 or 0.
        message->value = m_Locals.TakeCutSceneFadeDone() ? 1 : 0;
    }
}

// A type or mode of 0 is only reported; the message is queued all the same. The return value is
// the message's own mode, not a sign of success.
int32_t GSGameState::PostLocalMessage(const GSLocalMessage& message) {
    if (message.type == 0) DebugPrint(" Message type not set \n");
    if (message.mode == 0) DebugPrint(" Message mode not set \n");
    m_Locals.Enqueue(message);
    return message.mode;
}

// Works on a copy of the launch block and corrects it on the way. A mission that can be started is
// queued first; otherwise control falls to the second half, which chooses between the trading
// post, a drive or nothing. Each path ends by spawning the scene set-up.
void GSGameState::StartGame(const GameLaunchInfo& launch) {
    GSLocalMessage m;
    GameLaunchInfo l;
    l.CopyFrom(launch);
    l.m_Variant = 0;
    PlayerProfile* profile = g_PlayerProfile;
    // The view the player last picked with the camera button goes with every drive: the
    // truck's (the camera button's in-cab table) from the profile's camera mode, a special
    // vehicle's from its mission camera mode.
    if (profile != nullptr) {
        l.m_CameraMode = l.m_Character == GameLaunchInfo::CHARACTER_NONE ? profile->m_MissionCameraMode
                                                                         : profile->m_CameraMode;
    }
    bool posted = false;
    if (l.m_Mission.missionGame) {
        const int32_t id = l.m_Mission.index;
        MissionDef* mission = g_GameWorld ? g_GameWorld->GetMissionChecked(id) : nullptr;
        if (mission == nullptr) {
            DebugPrint(" NO MISSION %d \n", id);
            // With the flag cleared and posted still false, the second half below treats the
            // launch as an ordinary career game.
            l.m_Mission.missionGame = 0;
        } else {
            RaiseBlock(g_BlockPause);
            States::BaseState* state = mission->CreateState();
            if (state == nullptr) {
                // No state for the mission: play goes on as a plain drive, with nothing held.
                DebugPrint("ERROR: GSGameState::StartGame: mission %d has no state; a plain drive starts\n", id);
                // The raise made before CreateState has to be undone here, because the plain drive
                // further down raises the same block again.
                LowerBlock(g_BlockPause);
                l.m_Mission.missionGame = 0;
            } else {
                auto* staged = dynamic_cast<GSStagedState*>(state);
                // The mission names its physics archive and its vehicle before the scene is built.
                if (auto* missionState = dynamic_cast<GSMissionState*>(state)) missionState->LoadMissionPhysics(&l);
                // False leaves a bank as it is, so LOCAL and ROAMING banks from an earlier mode
                // stay in place; they are just not made for a mission.
                CreateModeBanks(false, false, true, true, true);
                m.type = 8;
                m.mode = 8;
                // The mission's state travels by pointer in the message. FinishGame later ends it
                // through the same type number, 8.
                m.payload.state = state;
                PostLocalMessage(m);
                // The train message goes along with a mission unless its state is of kind 11. A
                // state that is not a GSStagedState has no kind to test and gets the message too.
                if (staged == nullptr || staged->GetKind() != 11) {
                    GSLocalMessage train;
                    train.type = 3;
                    train.mode = 18;
                    PostLocalMessage(train);
                }
                posted = true;
            }
        }
    }
    // From here on missionGame is 0: either the launch was no mission, or the mission could not be
    // started and the flag was cleared above.
    if (!posted) {
        // A career game drives the journey of the career's current delivery: the
        // arrival, the town's land block and the HUD's target town go by its destination.
        if (profile != nullptr && !l.m_Mission.missionGame) profile->BeginJourney();
        // This test comes before m_LeaveToFrontEnd, so a non-zero first status byte leads to the
        // trading post even for a no-play launch. Only the vehicle sound and second sky banks are
        // asked for.
        if (profile != nullptr && profile->m_StatusBytes[0] != 0) {
            CreateModeBanks(false, false, false, true, true);
            GameLaunchInfo::SetupMission(nullptr, true, 0, -1, false, -1, -1);
            EnterTradingPost(profile->GetCareer().m_CurrentLocation);
        } else if (!l.m_LeaveToFrontEnd) {
            CreateModeBanks(true, true, true, true, true);
            // At a sub-trader no local message is queued here; the scene set-up below is all that
            // follows.
            if (profile != nullptr && profile->m_AtSubTrader) {
                DebugPrint(" SUB\n");
            } else if (profile == nullptr || !profile->m_InTown) {
                if (!l.m_Mission.missionGame) {
                    RaiseBlock(g_BlockPause);
                    GSLocalMessage drive;
                    // Type 2 is GSDrivingState::kLocalType, so this message is what leads to the
                    // driving state.
                    drive.type = 2;
                    drive.mode = 1;
                    PostLocalMessage(drive);
                }
                GSLocalMessage train;
                train.type = 3;
                train.mode = 18;
                PostLocalMessage(train);
            } else if (!l.m_Mission.missionGame) {
                EnterTradingPost(profile->GetCareer().m_CurrentLocation);
            }
        }
    }
    // The copy is passed on, not the caller's block, so the cleared mission flag, the zero variant
    // and the chosen camera mode reach the scene.
    SpawnState(new SceneInitState(l), false, false);
}

void GSGameState::EnterTradingPost(Location* town) {
    // The trading post, through the forward of type 12 (its load screen stays up).
    GSLocalMessage m;
    m.type = 12;
    m.mode = 4;
    m.extra = town ? town->m_APointNumber : -1;
    m.value = 1;
    m.SetPayloadWord(0, 17);
    m.SetPayloadWord(1, 4);
    PostLocalMessage(m);
    // The block is only noted here and takes effect when LeaveRoad runs. A null town or one
    // without a block gives -1 and leaves an earlier pending block untouched.
    if (TownLandBlock(town) != -1) m_PendingLandBlock = TownLandBlock(town);
}

void GSGameState::FinishGame() {
    GameLaunchInfo l;
    PlayerProfile* profile = g_PlayerProfile;
    if (profile != nullptr) l.CopyFrom(profile->m_LaunchInfo);
    Broadcast("GSDrivingState", "EXITNOW", 0);
    Broadcast("GSSTSpawnerState", "EXITNOW", 0);
    // Three endings. A game that is no mission, or a mission outside the career, goes to the front
    // end. A career mission such as index 4 returns to the career. Index 11 with the career
    // finished goes to the front end and saves.
    if (!l.m_Mission.missionGame || l.m_Mission.outsideCareer) {
        SetGameMode(profile, 0);
        SetNoPlay(l);
        Music::FadeVolume(0, 0.5f, false);
        // Set only in this branch because only this one pushes an extra load screen. Stop pops a
        // screen for the flag, so the flag and the push must stay together.
        m_Ending = 1;
        if (GSTopState* top = GSTopState::Instance()) top->PushLoadScreen(true);
        // A mission played from the menus has finished its outro: its result is saved
        // on the way back to the front end.
        if (g_MissionEndFlag) {
            // Cleared as it is used, so one finished mission asks for one save.
            g_MissionEndFlag = 0;
            l.m_AutoSave = 1;
        }
    } else if (l.m_Mission.index < 11 || !CareerFinished()) {
        // A career mission: the career goes on from where it stood.
        SetGameMode(profile, 1);
        GameLaunchInfo::SetupCareer(&l, false, -1, -1, nullptr, -1, false, -1, -1);
        l.m_StartEvent = 6;
        CreateModeBanks(false, false, false, true, true);
        // Ends the mission's local state before StartGame queues the messages for the career.
        m_Locals.EndType(8);
    } else {
        // The career's last mission is done: back to the front end, saving first.
        SetGameMode(profile, 0);
        SetNoPlay(l);
        l.m_AutoSave = 1;
        Music::FadeVolume(0, 0.5f, false);
    }
    StartGame(l);
    if (g_CurrentHoboState != nullptr) g_CurrentHoboState->LeaveOnBoard();
    if (g_CurrentBikerState != nullptr) g_CurrentBikerState->AllowLeave();
}

void GSGameState::RestartCareerAt(Location* location, int8_t autoSave, bool parked) {
    // Whatever runs as local type 7 is ended before the restart, except a state of kind 9, which
    // is left running.
    if (m_Locals.GetStaged(7) == nullptr || m_Locals.GetStaged(7)->GetKind() != 9) m_Locals.EndType(7);
    GameLaunchInfo l;
    PlayerProfile* profile = g_PlayerProfile;
    if (profile != nullptr) {
        l.CopyFrom(profile->m_LaunchInfo);
        GameLaunchInfo::SetupCareer(&l, parked, -1, -1, location, -1, false, -1, -1);
        profile->SetChanged();
    }
    l.m_AutoSave = autoSave;
    GSBlockSwapManager::ResetSelection();
    CreateModeBanks(true, true, true, true, true);
    StartGame(l);
    // Takes back the raise StartGame makes for its drive, so a parked start is not held. It must
    // therefore come after StartGame.
    if (parked) LowerBlock(g_BlockPause);
}

// Queues a local message of type 6. An unscripted chase on a career drive gives mode 11 with
// payload words 1 and -1; in a mission the mode is 8, and a scripted chase puts 2 in the first
// word.
void GSGameState::StartPoliceChase(bool scripted) {
    CreateModeBanks(false, true, true, true, true);
    GSLocalMessage m;
    m.type = 6;
    const bool mission = g_PlayerProfile && g_PlayerProfile->m_LaunchInfo.m_Mission.missionGame;
    m.mode = mission ? 8 : 11;
    m.SetPayloadWord(0, scripted ? 2 : 1);
    m.SetPayloadWord(1, -1);
    m_Locals.Enqueue(m);
}

void GSGameState::StartBikerChase() {
    GSStagedState* event = m_Locals.GetStaged(7);
    // A type 7 event of kind 13 blocks the chase entirely: no bank is made and nothing is sent.
    if (event != nullptr && event->GetKind() == 13) return;
    CreateModeBanks(false, true, true, true, true);
    // The police state is told to leave before the biker message is queued; both chases use local
    // type 6, and the first payload word is 3 here against 1 or 2 for the police.
    Broadcast("GSCopState", "ST_LeaveState", 0);
    GSLocalMessage m;
    m.type = 6;
    m.mode = 12;
    m.SetPayloadWord(0, 3);
    m.SetPayloadWord(1, 327680);
    PostLocalMessage(m);
}

namespace {
// Returns null when there is no truck, no scene instance or no child named "CHARACTER", so the
// callers test the result and otherwise do nothing.
T_INSTANCE* DriverNode() {
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    T_INSTANCE* scene = truck ? truck->m_Instance : nullptr;
    return scene ? scene->FindChild("CHARACTER") : nullptr;
}
} // namespace

void GSGameState::LeaveRoad() {
    Land::SetFocusMover(nullptr, 0);
    if (T_INSTANCE* driver = DriverNode()) driver->Disable();
    // A pending block wins and is used once. Without one, the journey's destination supplies its
    // block, but only if it is also the career's current location and has a block. If neither
    // applies, g_TownLandBlock keeps its value.
    if (m_PendingLandBlock != -1) {
        g_TownLandBlock = m_PendingLandBlock;
        m_PendingLandBlock = -1;
    } else if (PlayerProfile* profile = g_PlayerProfile) {
        Location* destination = profile->m_JourneyDestination;
        if (destination != nullptr && destination == profile->GetCareer().m_CurrentLocation &&
            TownLandBlock(destination) != -1) {
            g_TownLandBlock = TownLandBlock(destination);
        }
    }
    KeepTownBlock();
    Land::ActivateLandBlock();
}

// Undoes LeaveRoad: frees the forced town block, gives the land its focus back and shows the
// driver. Without a truck the focus stays as it was. The land blocks are activated last, after the
// focus and the forced entry are settled.
void GSGameState::ReturnToRoad() {
    g_TownLandBlock = -1;
    KeepTownBlock();
    if (VehicleMover* truck = GetPlayerTruck()) Land::SetFocusMover(truck, 0);
    if (T_INSTANCE* driver = DriverNode()) driver->Enable();
    Land::ActivateLandBlock();
}

void GSGameState::ClearHoboFlag() {
    // Works through the HUD's cash display, so before the HUD is built the call does nothing.
    if (GSHud::IsBuilt()) g_Hud.GetCashDisplay().SetQuit();
}

void GSGameState::HideDriver() {
    // Unlike LeaveRoad, this leaves the land's focus and the forced town block alone.
    if (T_INSTANCE* driver = DriverNode()) driver->Disable();
}

// Tries five lookups and returns the first hit. For a destination numbered 9 they are kind 21
// number 9 by both functions, then kind 22 with 3, with 9 and with 3 again. Null means there is no
// destination or that the lookups all missed.
UserData* GSGameState::FindTownActionPoint() {
    PlayerProfile* profile = g_PlayerProfile;
    Location* destination = profile ? profile->m_JourneyDestination : nullptr;
    if (destination == nullptr) return nullptr;
    const int32_t n = destination->m_APointNumber;
    UserData* point = nullptr;
    if (Land::GetUserActionPoint(&point, 21, n, -1) && point) return point;
    if ((point = Land::FindFirstActionPoint(21, n, -1)) != nullptr) return point;
    if (Land::GetUserActionPoint(&point, 22, n - 6, -1) && point) return point;
    if ((point = Land::FindFirstActionPoint(22, n, -1)) != nullptr) return point;
    return Land::FindFirstActionPoint(22, n - 6, -1);
}

void GSGameState::CreateModeBanks(bool local, bool roaming, bool onRoad, bool vehicleSound, bool secondSky) {
    for (const BankRow& row : kBankRows) {
        const bool wanted = (local && (row.bank == LOCAL || row.bank == LOCAL_SOUND)) ||
                            (roaming && (row.bank == ROAMING || row.bank == ROAMING_SOUND)) ||
                            (onRoad && (row.bank == ON_ROAD || row.bank == ON_ROAD_SOUND)) ||
                            (vehicleSound && row.bank == VEHICLE_SOUND) || (secondSky && row.bank == SECOND_SKY);
        // Only adds: an unwanted bank is not released and an existing one is not rebuilt, so
        // callers may repeat requests freely. A bank that failed earlier is still null and gets
        // another try.
        if (!wanted || m_Banks[row.bank] != nullptr) continue;
        m_Banks[row.bank] = MakeModeBank(row);
        if (row.bank == SECOND_SKY && m_Banks[row.bank] != nullptr) {
            // A new second sky bank must be handed to SkyBanks, which otherwise would not know of
            // it.
            SkyBanks::RecreateArcBank2(m_Banks[row.bank], kSkySlots, kGraphicsSlot);
        }
    }
}

// Code -1 falls through to -2, so it drops the on-road banks and then the second sky; -2 drops
// only the sky. The vehicle sound bank has no code here and goes in ReleaseAllBanks. Other codes
// do nothing.
void GSGameState::ReleaseBank(int32_t code) {
    auto release = [this](Bank bank) {
        if (m_Banks[bank] != nullptr) T_ARCBANK::Release(&m_Banks[bank]);
    };
    switch (code) {
    case -1:
        release(ON_ROAD);
        release(ON_ROAD_SOUND);
        [[fallthrough]];
    case -2:
        // The sky lets go of its second set first when it can.
        if (SkyBanks::GetBank(1) == nullptr || SkyBanks::DropArcBank2()) release(SECOND_SKY);
        break;
    case 6:
        release(ROAMING);
        release(ROAMING_SOUND);
        break;
    case 7:
        release(LOCAL);
        release(LOCAL_SOUND);
        break;
    default: break;
    }
}

// Unlike ReleaseBank, this takes the second sky bank without asking SkyBanks first, which is why
// Unload drops that set in the step before it calls this.
void GSGameState::ReleaseAllBanks() {
    for (const Bank bank : {ROAMING, LOCAL, SECOND_SKY, ON_ROAD, LOCAL_SOUND, ROAMING_SOUND, ON_ROAD_SOUND,
                            VEHICLE_SOUND}) {
        if (m_Banks[bank] != nullptr) T_ARCBANK::Release(&m_Banks[bank]);
    }
}

void GSGameState::TrackVehicle(Mover* vehicle) {
    // A null vehicle or one the tracker does not accept is passed over silently; IsTrackingVehicle
    // tells whether it got in.
    if (vehicle != nullptr && m_RouteTracker.IsTrackable(vehicle)) m_RouteTracker.TrackVehicle(vehicle, true);
}

void GSGameState::UntrackVehicle(Mover* vehicle) {
    if (vehicle != nullptr) m_RouteTracker.UntrackVehicle(vehicle);
}

// Searches the tracker's pool, which TrackVehicle fills. Followed vehicles are held separately in
// focus slots, so a vehicle can be in one, both or neither.
bool GSGameState::IsTrackingVehicle(Mover* vehicle) const {
    for (int32_t i = 0; vehicle != nullptr && i < m_RouteTracker.GetPoolCount(); ++i) {
        if (m_RouteTracker.GetPoolVehicle(i) == vehicle) return true;
    }
    return false;
}

void GSGameState::FollowVehicle(VehicleMover* vehicle) {
    if (vehicle != nullptr) m_RouteTracker.FollowVehicle(vehicle, -1);
}

bool GSGameState::IsFollowingVehicle(VehicleMover* vehicle) const {
    // The null test in the loop condition matters: an empty focus slot could otherwise match a
    // null vehicle.
    for (int32_t i = 0; vehicle != nullptr && i < RouteTrackerMgr::FOCUS_SLOTS; ++i) {
        const RouteTrackerFocus* slot = m_RouteTracker.GetFocusSlot(i);
        if (slot != nullptr && slot->GetFollowed() == vehicle) return true;
    }
    return false;
}

void GSGameState::RetargetRoute() {
    // The hold is set anew on each call, just before Retarget, so it reflects whether the traffic
    // manager is bringing something in at this moment. Without a traffic manager it is off.
    m_RouteTracker.HoldRetarget(m_TrafficManager != nullptr && m_TrafficManager->IsBringingIn());
    m_RouteTracker.Retarget(-1, 20.0f);
}

bool GSGameState::StopTrackingVehicle(VehicleMover* vehicle) {
    if (vehicle == nullptr) return false;
    // Remembered before the removal, since the same question afterwards would no longer find the
    // vehicle.
    const bool pooled = IsTrackingVehicle(vehicle);
    if (pooled) m_RouteTracker.UntrackVehicle(vehicle);
    // UnfollowVehicle stands first on purpose: with the operands swapped, a pooled vehicle would
    // short-circuit the test and keep its focus slot. The result is true if the vehicle was in
    // either place.
    return m_RouteTracker.UnfollowVehicle(vehicle) || pooled;
}
