/*
 * Builds a scene from a launch block in small steps: Setup pauses the clock and puts up the load
 * screen, Update moves a step counter through land, sky, vehicles, traffic and HUD, and Cleanup
 * takes the screen down again. Each Update call runs one step and returns -1 until the scene is
 * ready or has failed, when it returns 0. The launch block of the last scene, reached through
 * Last(), is compared with the new one to decide which vehicles and managers are kept. The two
 * swap functions at the end exchange the player's truck or trailer outside that sequence, with
 * their own step counters but the same helpers, and they are called again until they return true.
 */
#include "gameplay/ingame/SceneInitState.h"

#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/hud/GSHud.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/world/GSSpeedCamera.h"
#include "gameplay/world/GSBlockSwapManager.h"
#include "gameplay/world/GSSkyBanks.h"
#include "input/Controllers.h"
#include "shell/GameClock.h"
#include "sound/SampleArchive.h"
#include "states/StateHooks.h"
#include "trading/world/CheatTable.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "vehicle/Joint.h"
#include "vehicle/PlayerVehicleLink.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/GlobalPhysics.h"
#include "world/land/Land.h"
#include "world/managers/ManagerBanks.h"
#include "world/movers/UserData.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

// SwapPlayerTruck compares this with the truck it releases and, when they are the same, points it
// at the replacement.
VehicleMover* g_SwapShowTruck = nullptr;

namespace {

constexpr int32_t kNameBytes = 48;
// With this value in m_Character the vehicle is chosen by m_Mode, through SpecialVehicleScript.
constexpr int32_t kSpecialVehicle = 7;
constexpr int32_t kQuorbel = 5;
constexpr int32_t kTopSubState = 90210;
constexpr const char* kTrailerJoint = "TRAILER-JOINT";

// What the scene now in memory was built from. Update overwrites it only when a scene is complete;
// the swaps and ReleaseTraffic change single fields so that the next comparison still matches what
// is loaded.
GameLaunchInfo& Last() { return GameLaunchInfo::s_Default; }

VehicleMover* Vehicle(int32_t type) {
    // Null for a negative type, and also while a type has no mover yet or no longer has one. The
    // steps poll this to see a load or a release finish.
    return type >= 0 ? ObjectCast<VehicleMover>(g_World.FindMoverByType(type)) : nullptr;
}

// Only a negative size means missing; an archive of 0 bytes counts as there.
bool FileThere(const char* archive) { return GetArchiveFileSize(archive) >= 0; }

// A vehicle file's name from its parts; a name cut to fit is logged.
__attribute__((format(printf, 3, 4))) void Name(char* out, int32_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out, static_cast<size_t>(size), format, args);
    va_end(args);
    // vsnprintf returns the length the whole text needed, without the terminator. A 48-byte buffer
    // holds 47 characters, so a result of 48 already means a cut.
    if (n >= size) DebugPrint("WARNING: SceneInitState: the vehicle file name %s is cut\n", out);
}

// The name without a ".veh" ending (any case).
void BaseName(const char* name, char* out, int32_t size) {
    Name(out, size, "%s", name);
    const size_t n = std::strlen(out);
    // "limo.veh" has 8 characters, so the terminator lands at index 4 and leaves "limo". A name
    // that is only ".veh" is left whole.
    if (n > 4 && strcasecmp(out + n - 4, ".veh") == 0) out[n - 4] = '\0';
}

// A type of a vehicle: its script, its graphics set, and its physics and sound archives
// when they are there.
int32_t AddVehicleType(MoverMgr* manager, const char* script, const char* graphics, const char* physics,
                       const char* sound) {
    // The 8 spare bytes leave room for ".ARC" behind a full 47-character name.
    char file[kNameBytes + 8];
    // A null physics name must not reach "%s". The test below checks the name again, so the bare
    // ".ARC" this produces is never looked up.
    Name(file, sizeof file, "%s.ARC", physics ? physics : "");
    const bool hasPhysics = physics && physics[0] && FileThere(file);
    const bool hasSound = sound && sound[0] && SampleArchive::Exists(sound);
    // Replaceable: the player's truck swaps in its animation set once it is made.
    MoverTypeDesc desc(script, graphics, hasPhysics ? physics : nullptr, hasSound ? sound : nullptr, 0, hasSound,
                       hasPhysics, 0, nullptr, 1, 1, 1, nullptr, nullptr, 0, 1);
    // The result is the type's id, which the game state stores; a negative id means that no
    // vehicle is held.
    return ManagerBanks::AddMoverType(manager, desc, false);
}

// Releases a vehicle's type from its manager: its joints broken, its route tracking stopped.
void DropVehicle(GSGameState* game, int32_t type) {
    // The mover may not exist yet, and the type is released all the same. When it does exist, its
    // joints and the global pointer to it are cleared first, so that neither a coupled vehicle nor
    // g_PlayerMover keeps hold of a mover that is going away.
    if (VehicleMover* v = Vehicle(type)) {
        v->BreakJoints();
        if (game) game->StopTrackingVehicle(v);
        if (g_PlayerMover == v) g_PlayerMover = nullptr;
    }
    // Callers keep the id after this call, because they need it to poll for the mover's
    // disappearance, and set it to -1 once that is seen.
    ManagerBanks::ReleaseById(type, false, true);
}

void ResetCurrentCamera() {
    if (Camera* camera = GetCurrentCamera()) camera->Reset();
}

// The player's truck takes its trailer's chassis and the brake share the career's
// trailer brakes upgrade gives it.
void LinkRig(VehicleMover* truck, VehicleMover* trailer) {
    // A truck of another class fails the cast and is left alone. The trailer may be null, as it is
    // for a truck running solo.
    if (GSPlayerTruck* player = GSPlayerTruck::Cast(truck)) player->LinkTrailer(trailer);
}

// Both movers are disabled while the ball joint is made and enabled again afterwards. Neither
// pointer is checked here, so callers must hold both vehicles.
void JoinPair(VehicleMover* truck, VehicleMover* trailer) {
    truck->Disable();
    trailer->Disable();
    JoinVehicles(truck, trailer, kTrailerJoint, Joint::BALL);
    truck->Enable();
    trailer->Enable();
    LinkRig(truck, trailer);
}

} // namespace

SceneInitState::SceneInitState(const GameLaunchInfo& launch) {
    SetName(kStateName);
    m_Launch.CopyFrom(launch);
    SetControlInhibitor(false);
    if (m_Launch.m_Mission.missionGame) {
        // A positive mission code comes out as itself, since 30 + (34 - 30) is 34; a code of 0 or
        // less gives kind 30.
        m_StartKind = 30 + (m_Launch.m_Mission.code > 0 ? m_Launch.m_Mission.code - 30 : 0);
        m_StartNumber = m_Launch.m_StartActionPoint;
    } else {
        m_StartKind = m_Launch.m_StartEvent;
        m_StartNumber = m_Launch.m_StartActionPoint;
        // The event now lives in m_StartKind. Clearing it here keeps it out of the copies of
        // m_Launch that go to the profile and to Last().
        m_Launch.m_StartEvent = 0;
    }
    m_StartOption = -1;
}

// Everything changed here is taken back in Cleanup: the paused clock, the draw inhibitor, the load
// screen and the fade.
void SceneInitState::Setup() {
    GameClock::Pause();
    m_Game = GSGameState::GetInstance();
    if (m_Game) m_Game->SetDrawInhibitor(true);
    PlayerProfile* profile = g_PlayerProfile;
    // Only these two kinds of start use the profile's option, as 0 or 1; the others keep the -1
    // from the constructor.
    if (m_StartKind == 0 || m_StartKind == GameLaunchInfo::START_AT_SUB_TRADER) {
        m_StartOption = profile && profile->m_StartOption ? 1 : 0;
    }
    m_Step = 0;
    m_WaitSteps = 0;
    GSTopState* top = GSTopState::Instance();
    if (top) {
        top->PushLoadScreen(false);
        // Remembers whether the screen was faded out, so that Cleanup can put the fade back once
        // the load screen is gone.
        m_Faded = top->IsFadedOut() ? 1 : 0;
        if (m_Faded) top->PopFade(true, false);
    }
    // Copied before the auto-save below, so the saved profile already holds this launch. A launch
    // that only leaves to the front end is not recorded.
    if (profile && !m_Launch.m_LeaveToFrontEnd) profile->m_LaunchInfo.CopyFrom(m_Launch);
    if (profile && profile->IsChanged() && m_Launch.m_AutoSave > 0) {
        // The save runs as a child of this state while Update goes on building; step 38 waits for
        // it before the scene ends.
        CallLoadSaveLauncher(this, GAMESAVEMODE_AUTOSAVE, nullptr);
    }
    const int32_t character = profile ? profile->GetCareer().m_Character : -1;
    m_Status = g_GameWorld ? g_GameWorld->FindStartingStatus(character) : nullptr;
    GSBlockSwapManager::ResetSelection();
}

// Ends the build: Update returns 0 from here on, and the leave flag makes Cleanup call LeaveState.
void SceneInitState::Fail(const char* what) {
    DebugPrint("ERROR: SceneInitState: %s; the game ends back to the front end\n", what);
    m_Failed = true;
    m_Launch.m_LeaveToFrontEnd = 1;
}

// Returns true when the step may move on, which covers both success and giving up, and false while
// it must be run again. A failure, or more than WAIT_STEPS calls, gives up. A fatal failure also
// returns true but sets m_Failed, so callers that need the loaded object must check for it
// afterwards. The counter is shared by all steps and is therefore cleared on each true.
bool SceneInitState::Wait(const char* what, bool done, bool failed, bool fatal) {
    if (done) {
        m_WaitSteps = 0;
        return true;
    }
    if (!failed && ++m_WaitSteps <= WAIT_STEPS) return false;
    m_WaitSteps = 0;
    char text[160];
    std::snprintf(text, sizeof text, "%s %s", what, failed ? "failed to load" : "did not load within 30 s");
    if (fatal) {
        Fail(text);
    } else {
        DebugPrint("ERROR: SceneInitState: %s; the scene goes on without it\n", text);
    }
    return true;
}

bool SceneInitState::FindStartPoint(Vec3* position, Matrix4* orientation) const {
    const bool subTrader = m_StartKind == GameLaunchInfo::START_AT_SUB_TRADER;
    // At a sub-trader the option does not select the point; it decides below whether the
    // orientation is turned, so the search runs with -1.
    const int32_t option = subTrader ? -1 : m_StartOption;
    UserData* point = nullptr;
    // The user physics data, when the level has one, comes first.
    if (Land::GetUserActionPointCount() == 0 || !Land::GetUserActionPoint(&point, m_StartKind, m_StartNumber, option) ||
        point == nullptr) {
        // Reached when there is no user data, when it has no matching point, or when it yields a
        // null one.
        point = Land::FindFirstActionPoint(m_StartKind, m_StartNumber, option);
    }
    if (point == nullptr) return false;
    *orientation = point->GetMatrix();
    *position = point->GetPosition();
    // The matrix carries rotation only; the position travels separately, in the form PlaceOnLand
    // takes them.
    orientation->m[12] = orientation->m[13] = orientation->m[14] = 0.0f;
    // Option 1 negates the third row, so (0, 0, 1) becomes (0, 0, -1), while the other two rows
    // stay.
    if (subTrader && m_StartOption == 1) {
        for (int c = 0; c < 3; ++c) orientation->m[8 + c] = -orientation->m[8 + c];
    }
    return true;
}

// Fills four buffers of the same size from one base name. A status naming "abc.veh", with paint 2
// and the variant set, gives "abc_CO.veh", "abc_GRA2", "abc_PHY" and "abc_SND". On false nothing
// has been written to them. The physics and sound names are only candidates, which AddVehicleType
// drops when there is no such archive.
bool SceneInitState::TruckNames(int32_t truckNumber, bool variant, char* script, char* graphics, char* physics,
                                char* sound, int32_t size) {
    PlayerProfile* profile = g_PlayerProfile;
    const int32_t paint = profile ? profile->m_PaintNumber : 0;
    char base[kNameBytes];
    // This truck has fixed names and ignores the paint and the variant. For any other number the
    // truck comes from the starting status of the career's character, not from the number itself.
    if (truckNumber == kQuorbel) {
        Name(base, sizeof base, "Quorbel");
        Name(script, size, "Quorbel.veh");
        Name(graphics, size, "QUORBEL_GRA0");
    } else {
        const int32_t character = profile ? profile->GetCareer().m_Character : -1;
        StartingStatus* status = g_GameWorld ? g_GameWorld->FindStartingStatus(character) : nullptr;
        if (status == nullptr || status->m_truckVehName[0] == '\0') return false;
        BaseName(status->m_truckVehName, base, sizeof base);
        Name(script, size, "%s%s", base, variant ? "_CO.veh" : ".veh");
        Name(graphics, size, "%s_GRA%d", base, paint);
    }
    Name(physics, size, "%s_PHY", base);
    Name(sound, size, "%s_SND", base);
    return true;
}

// Only modes 8 to 13 have a vehicle. Null for the rest makes step 22 fail the scene.
const char* SceneInitState::SpecialVehicleScript(int32_t mode) {
    switch (mode) {
    case 8: return "limo.veh";
    case 9: return "brouhatruck.veh";
    case 10: return "ambulance.veh";
    case 11: return "schoolbus1.veh";
    case 12: return "4x4Black.veh";
    case 13: return "monstertruck.veh";
    default: return nullptr;
    }
}

bool SceneInitState::TrailerNames(char* script, char* graphics, int32_t size) {
    PlayerProfile* profile = g_PlayerProfile;
    const ContainerDef* trailer = profile ? profile->GetCareer().m_TrailerHold.m_Container : nullptr;
    // A career without a container, or with an unnamed one, has no trailer to load; step 26 then
    // leaves the truck solo.
    if (trailer == nullptr || trailer->containerVehName[0] == '\0') return false;
    char base[kNameBytes];
    BaseName(trailer->containerVehName, base, sizeof base);
    Name(script, size, "%s.veh", base);
    // The profile cannot be null here, because the trailer was found through it.
    Name(graphics, size, "%s_GRA%d", base, profile->GetCareer().GetMainCargoId());
    // A cargo without a look of its own shows the trailer's first.
    char file[kNameBytes + 8];
    Name(file, sizeof file, "%s.ARC", graphics);
    // With cargo 12 and no "abc_GRA12.ARC", the name becomes "abc_GRA0".
    if (!FileThere(file)) Name(graphics, size, "%s_GRA0", base);
    return true;
}

// Character 0 means no truck. This and WantsSpecial can never both be true, which the else-if
// chains in steps 11 and 22 and the choices in steps 23 and 25 rely on.
bool SceneInitState::WantsTruck() const { return m_Launch.m_Character != 0 && m_Launch.m_Character != kSpecialVehicle; }
bool SceneInitState::WantsSpecial() const {
    return m_Launch.m_Character == kSpecialVehicle && m_Launch.m_Mode != GameLaunchInfo::MODE_NONE;
}
// The trailer type alone says whether the scene loads a trailer: every set-up that runs
// the truck solo also clears the type, while a career set-up after a mission gives the
// career's trailer back and keeps the solo flag as it was.
bool SceneInitState::WantsTrailer() const { return m_Launch.m_TrailerType != 0; }

namespace {

// Per mover type: graphics, sound, physics, script and animation bytes (0: none).
struct ManagerBudget {
    const char* name;
    // The number of type slots; it is stored in a uint8_t, so it must stay below 256.
    int32_t types;
    int32_t graphics, sound, physics, script, animation;
};

// Indexed by ManagerKind, so the rows must stay in the order of that enum.
constexpr ManagerBudget kManagerBudgets[] = {
    {"TRUCK_MANAGER", 1, 1048576, 1228800, 3000, 8192, 204800},
    {"OTHER_VEH_MANAGER", 1, 1048576, 1228800, 3000, 8192, 204800},
    {"TRAILER_MANAGER", 1, 425984, 0, 4096, 4096, 0},
    {"TRAFFIC_MANAGER", 5, 655360, 245760, 4096, 8192, 16384},
};

T_ARCBANK* VehicleSoundBank() {
    GSGameState* game = GSGameState::GetInstance();
    // Without a game state this is null, and ManagerDesc then leaves the sounds in the shared
    // banks.
    return game != nullptr ? game->GetBank(GSGameState::VEHICLE_SOUND) : nullptr;
}

} // namespace

MoverMgrDesc SceneInitState::ManagerDesc(ManagerKind kind, T_ARCBANK* vehicleSound) {
    const ManagerBudget& b = kManagerBudgets[kind];
    MoverMgrDesc desc;
    desc.SetName(b.name);
    desc.typeSlotCount = static_cast<uint8_t>(b.types);
    desc.deleteAtOnce = 0;
    // A budget of 0 or a missing bank leaves that part in the shared banks.
    auto area = [](T_ARCBANK* bank, int32_t bytes, T_ARCBANK** parent, int32_t* size) {
        *parent = bytes > 0 ? bank : nullptr;
        *size = *parent != nullptr ? bytes : 0;
    };
    // Each call sets a parent bank and a slot size together, so one is never set without the
    // other. The trailer's sound budget of 0 gives a null parent and size 0 even when the sound
    // bank exists.
    area(g_GraphicsBank, b.graphics, &desc.graphicsParent, &desc.graphicsSlotSize);
    area(vehicleSound, b.sound, &desc.soundParent, &desc.soundSlotSize);
    area(g_DataBank, b.physics, &desc.physicsParent, &desc.physicsSlotSize);
    area(g_DataBank, b.script, &desc.scriptParent, &desc.scriptSlotSize);
    area(g_DataBank, b.animation, &desc.animationParent, &desc.animationSlotSize);
    if (kind == TRAFFIC_MANAGER) {
        desc.groupCount = 7;
        desc.entryCount = 28;
    }
    return desc;
}

MoverMgr* SceneInitState::CreateManager(ManagerKind kind) {
    return ManagerBanks::CreateNewManager(ManagerDesc(kind, VehicleSoundBank()));
}

RegionalMoverMgr* SceneInitState::CreateTrafficManager() {
    return ManagerBanks::CreateNewRegionalManager(ManagerDesc(TRAFFIC_MANAGER, VehicleSoundBank()));
}

// Always true, also when there is nothing to release. After a release the last launch is marked as
// having no traffic, so step 17 of a later build does not expect any.
bool SceneInitState::ReleaseTraffic() {
    GSGameState* game = GSGameState::GetInstance();
    if (game == nullptr || game->m_TrafficManager == nullptr) return true;
    ManagerBanks::ReleaseRegion(game->m_TrafficManager);
    game->m_TrafficManager = nullptr;
    Last().m_NoTraffic = 1;
    return true;
}

// Runs the case for m_Step once per call. A case that must wait leaves m_Step as it is and is
// entered again on the next call, so it has to be repeatable. Movers are looked up afresh in each
// step, because one may appear or vanish between calls. Steps 10, 15, 18 and 19 only pass on.
int32_t SceneInitState::Update() {
    GSGameState* game = m_Game;
    if (game == nullptr) {
        Fail("there is no game state");
        return 0;
    }
    if (m_Failed) return 0;
    switch (m_Step) {
    case 0:
        Land::DeactivateAll();
        Land::SetFocusMover(nullptr, 0);
        m_Step = 1;
        break;
    case 1:
        if (std::strcmp(m_Launch.m_LevelName, Last().m_LevelName) != 0) {
            // The loaded level's archives go with its land blocks.
            Land::DeactivateAll();
        }
        // An empty level name means that no level script is run, and the build goes straight to
        // the start point.
        m_Step = m_Launch.m_LevelName[0] ? 2 : 3;
        break;
    case 2: {
        // The archive is checked only before the first RunScript call; m_ScriptStarted skips the
        // check while the script is polled.
        if (!m_ScriptStarted && !FileThere(m_Launch.m_LevelName)) {
            Fail("the level archive is missing");
            return 0;
        }
        m_ScriptStarted = true;
        if (Wait("the level archive", GameLoadScript::RunScript(m_Launch.m_LevelName, g_DataBank, -1), false, true)) {
            // Step 21 uses the same flag for its own script, so it must be clear again by then.
            m_ScriptStarted = false;
            m_Step = 3;
        }
        break;
    }
    case 3: {
        // A negative start number asks for no start point, so focusing the land, waiting for its
        // blocks and choosing the sky are all left out.
        if (m_StartNumber < 0) {
            m_Step = 5;
            break;
        }
        Vec3 at{0, 0, 0};
        Matrix4 rows = Matrix4::Identity();
        if (!FindStartPoint(&at, &rows)) {
            char text[96];
            std::snprintf(text, sizeof text, "the level has no start point of kind %d number %d", m_StartKind,
                          m_StartNumber);
            Fail(text);
            return 0;
        }
        // The focus must be set before blocks are activated, so that they are the ones around the
        // start. No vehicle stands there yet; HandOver later moves the focus to it.
        Land::SetFocusPosition(at, 0);
        Land::ActivateLandBlock();
        m_Step = 4;
        break;
    }
    case 4:
        // Activation is asked for again on each call until the land is ready. A timeout is fatal
        // here, since the vehicles are to be set down on this land.
        Land::ActivateLandBlock();
        if (Wait("the land blocks around the start", Land::IsReady(), false, true)) {
            SkyBanks::ChooseRegionSky();
            m_Step = 5;
        }
        break;
    case 5:
        // The load only advances while this is called, so it runs on every pass. A loader that is
        // idle without a loaded sky counts as failed at once instead of using up the whole wait,
        // and the scene goes on.
        SkyBanks::UpdateLoad();
        if (!SkyBanks::HasRegion()) {
            DebugPrint("WARNING: SceneInitState: the start lies in no sky region; the sky stays empty\n");
            m_Step = 6;
        } else if (Wait("the sky", SkyBanks::IsActiveSkyLoaded(), SkyBanks::GetLoadStage() == SkyBanks::LOAD_IDLE &&
                                                                        !SkyBanks::IsActiveSkyLoaded(),
                        false)) {
            m_Step = 6;
        }
        break;
    case 6:
        if (Wait("the map's land archive", ClearMapAndLoadPendingLand(&g_Hud), false, false)) m_Step = 7;
        break;
    case 7: {
        const int32_t loadedTruck = Last().m_Character;
        // There is no old truck to release when the character is unchanged, or when the last scene
        // had no truck or a special vehicle. Last 3 and now 3 keeps the truck; last 3 and now 4
        // does not.
        const bool truckKept = m_Launch.m_Character == loadedTruck || loadedTruck == 0 || loadedTruck == kSpecialVehicle;
        const bool specialKept = m_Launch.m_Mode == Last().m_Mode || Last().m_Mode == GameLaunchInfo::MODE_NONE;
        if (truckKept && specialKept) {
            m_Step = 9;
            break;
        }
        if (!specialKept && game->m_OtherVehicleType >= 0) {
            DropVehicle(game, game->m_OtherVehicleType);
        } else if (game->m_PlayerTruckType >= 0) {
            DropVehicle(game, game->m_PlayerTruckType);
        }
        ResetCurrentCamera();
        m_Step = 8;
        break;
    }
    case 8: {
        int32_t& type = game->m_OtherVehicleType >= 0 && Vehicle(game->m_OtherVehicleType) == nullptr
                            ? game->m_OtherVehicleType
                            : game->m_PlayerTruckType;
        if (Wait("the old vehicle's release", Vehicle(type) == nullptr, false, false)) {
            type = -1;
            if (game->m_OtherVehicleType >= 0 && Vehicle(game->m_OtherVehicleType) == nullptr) {
                game->m_OtherVehicleType = -1;
            }
            m_Step = 9;
        }
        break;
    }
    case 9:
        // A manager that the new scene has no use for is deleted, and the vehicle id goes with it,
        // because step 22 takes a non-negative id to mean that the vehicle is already there.
        if (game->m_TruckManager && !WantsTruck()) {
            ManagerBanks::DeleteManager(game->m_TruckManager);
            game->m_TruckManager = nullptr;
            game->m_PlayerTruckType = -1;
        }
        if (game->m_OtherVehicleManager && !WantsSpecial()) {
            ManagerBanks::DeleteManager(game->m_OtherVehicleManager);
            game->m_OtherVehicleManager = nullptr;
            game->m_OtherVehicleType = -1;
        }
        m_Step = 11;
        break;
    case 10: m_Step = 11; break;
    case 11:
        // A manager left from the last scene is used again, so a kept vehicle stays loaded in it.
        if (WantsTruck() && game->m_TruckManager == nullptr) {
            game->m_TruckManager = CreateManager(TRUCK_MANAGER);
        } else if (WantsSpecial() && game->m_OtherVehicleManager == nullptr) {
            game->m_OtherVehicleManager = CreateManager(OTHER_VEH_MANAGER);
        }
        m_Step = 12;
        break;
    case 12:
        // The trailer stays when the type is unchanged, and there is nothing to release when none
        // is loaded. SwapPlayerTrailer writes the last launch's type for the sake of this test.
        if (m_Launch.m_TrailerType == Last().m_TrailerType || game->m_PlayerTrailerType < 0) {
            m_Step = 14;
            break;
        }
        DropVehicle(game, game->m_PlayerTrailerType);
        m_Step = 13;
        break;
    case 13:
        if (Wait("the old trailer's release", Vehicle(game->m_PlayerTrailerType) == nullptr, false, false)) {
            // The id is cleared only after the wait, which needs it to look for the trailer.
            game->m_PlayerTrailerType = -1;
            m_Step = 14;
        }
        break;
    case 14:
        if (!WantsTrailer() && game->m_TrailerManager != nullptr) {
            // An id is still held here only when step 12 skipped the release because both launches
            // have trailer type 0.
            if (game->m_PlayerTrailerType >= 0) DropVehicle(game, game->m_PlayerTrailerType);
            ManagerBanks::DeleteManager(game->m_TrailerManager);
            game->m_TrailerManager = nullptr;
            game->m_PlayerTrailerType = -1;
        }
        m_Step = 16;
        break;
    case 15: m_Step = 16; break;
    case 16:
        if (WantsTrailer() && game->m_TrailerManager == nullptr) {
            game->m_TrailerManager = CreateManager(TRAILER_MANAGER);
        }
        m_Step = 17;
        break;
    case 17:
        // True only when the last scene had traffic and the new one forbids it; with the two flags
        // equal the manager is kept.
        if (m_Launch.m_NoTraffic != Last().m_NoTraffic && Last().m_NoTraffic == 0 && game->m_TrafficManager) {
            ReleaseTraffic();
        }
        m_Step = 20;
        break;
    case 18:
    case 19: m_Step = 20; break;
    case 20:
        if (game->m_TrafficManager == nullptr && !m_Launch.m_NoTraffic) {
            // The region groups are loaded only for a new manager. A kept one goes to step 22 and
            // skips the script.
            game->m_TrafficManager = CreateTrafficManager();
            m_Step = 21;
        } else {
            m_Step = 22;
        }
        break;
    case 21: {
        // A missing file is logged and passed over, since traffic without groups does not stop the
        // scene.
        if (!m_ScriptStarted && GetArchiveFileSize("trafficRegionGroups.ls.arc") < 0) {
            DebugPrint("ERROR: SceneInitState: trafficRegionGroups.ls is missing; the traffic has no groups\n");
            m_Step = 22;
            break;
        }
        m_ScriptStarted = true;
        if (Wait("trafficRegionGroups.ls", GameLoadScript::RunScript("trafficRegionGroups.ls", g_DataBank, -1), false,
                 false)) {
            m_ScriptStarted = false;
            m_Step = 22;
        }
        break;
    }
    case 22: {
        char script[kNameBytes], graphics[kNameBytes], physics[kNameBytes], sound[kNameBytes];
        // A negative id means that the vehicle still has to be added. A kept vehicle goes on to
        // step 24 and is placed only by HandOver.
        if (WantsTruck() && game->m_PlayerTruckType < 0) {
            if (!TruckNames(m_Launch.m_Character, m_Launch.m_Variant != 0, script, graphics, physics, sound,
                            kNameBytes)) {
                Fail("the player's truck has no vehicle file");
                return 0;
            }
            game->m_PlayerTruckType = AddVehicleType(game->m_TruckManager, script, graphics, physics, sound);
            if (game->m_PlayerTruckType < 0) {
                Fail("the player's truck could not be added to its manager");
                return 0;
            }
            m_Step = 23;
        } else if (WantsSpecial() && game->m_OtherVehicleType < 0) {
            // The special vehicle's names are built from its script: mode 8 gives "limo.veh",
            // "limo_GRA0", "limo_PHY" and "limo_SND". The paint number plays no part.
            const char* special = SpecialVehicleScript(m_Launch.m_Mode);
            if (special == nullptr) {
                Fail("the mission's vehicle mode names no vehicle");
                return 0;
            }
            char base[kNameBytes];
            BaseName(special, base, sizeof base);
            Name(graphics, sizeof graphics, "%s_GRA0", base);
            Name(physics, sizeof physics, "%s_PHY", base);
            Name(sound, sizeof sound, "%s_SND", base);
            game->m_OtherVehicleType = AddVehicleType(game->m_OtherVehicleManager, special, graphics, physics, sound);
            m_Step = 23;
        } else {
            m_Step = 24;
        }
        break;
    }
    case 23: {
        const int32_t type = WantsTruck() ? game->m_PlayerTruckType : game->m_OtherVehicleType;
        VehicleMover* v = Vehicle(type);
        // When the truck manager is idle with all its types loaded and there is still no truck,
        // none will come. Saying so fails the scene now rather than after the full wait.
        const bool gaveUp = WantsTruck() && game->m_TruckManager && game->m_TruckManager->IsIdle() && v == nullptr &&
                            game->m_TruckManager->AllTypesLoaded();
        if (!Wait("the player's vehicle", v != nullptr, gaveUp, true)) break;
        // Wait also returns true after a fatal failure, and v is null then, so this must come
        // before v is used.
        if (m_Failed) return 0;
        Vec3 at{0, 0, 0};
        Matrix4 rows = Matrix4::Identity();
        FindStartPoint(&at, &rows);
        v->Enable();
        v->Reset();
        v->PlaceOnLand(at, rows, true, 0.2f, false);
        m_Step = 24;
        break;
    }
    case 24: {
        // The player's truck takes its animation set ("<truck>ANIMS.veh" over
        // "<truck>_ANM"); the request disables it until the set is in, which step 25
        // waits for.
        char script[kNameBytes], graphics[kNameBytes], physics[kNameBytes], sound[kNameBytes];
        // Null for a special vehicle or a truck of another class, and the step then just passes
        // on. A kept truck comes through here as well as a new one.
        auto* truck = WantsTruck() ? dynamic_cast<GSPlayerTruck*>(Vehicle(game->m_PlayerTruckType)) : nullptr;
        if (truck != nullptr &&
            TruckNames(m_Launch.m_Character, m_Launch.m_Variant != 0, script, graphics, physics, sound, kNameBytes)) {
            truck->LoadAnimations(script);
        }
        m_Step = 25;
        break;
    }
    case 25: {
        VehicleMover* v = Vehicle(WantsTruck() ? game->m_PlayerTruckType : game->m_OtherVehicleType);
        // No vehicle at all counts as ready, so a scene without one is not held up. A vehicle that
        // stays disabled is logged and does not end the scene.
        if (Wait("the player's vehicle to be ready", v == nullptr || v->IsEnabled(), false, false)) m_Step = 26;
        break;
    }
    case 26: {
        if (!WantsTrailer() || game->m_TrailerManager == nullptr) {
            m_Step = 29;
            break;
        }
        VehicleMover* truck = Vehicle(game->m_PlayerTruckType);
        VehicleMover* trailer = Vehicle(game->m_PlayerTrailerType);
        // A trailer is present here only when it was kept. If the truck is already joined to it,
        // the join in step 28 is skipped.
        if (trailer != nullptr) {
            // A kept trailer behind a new truck is joined again.
            m_Step = truck != nullptr && !truck->IsJoinedTo(trailer) ? 28 : 29;
            break;
        }
        char script[kNameBytes], graphics[kNameBytes];
        if (!TrailerNames(script, graphics, kNameBytes)) {
            DebugPrint("ERROR: SceneInitState: the career's trailer has no vehicle file; the truck runs solo\n");
            m_Step = 29;
            break;
        }
        // No physics or sound name is given for a trailer, so its type is described without either
        // archive.
        game->m_PlayerTrailerType = AddVehicleType(game->m_TrailerManager, script, graphics, nullptr, nullptr);
        m_Step = 27;
        break;
    }
    case 27: {
        VehicleMover* trailer = Vehicle(game->m_PlayerTrailerType);
        // A negative id means that the type could not be added, and the wait gives up on the first
        // pass.
        if (!Wait("the trailer", trailer != nullptr, game->m_PlayerTrailerType < 0, false)) break;
        // This failure is not fatal, so Wait may have returned true without a trailer; the truck
        // then goes on alone.
        if (trailer == nullptr) {
            m_Step = 29;
            break;
        }
        trailer->Reset();
        m_Step = 28;
        break;
    }
    case 28: {
        VehicleMover* truck = Vehicle(game->m_PlayerTruckType);
        VehicleMover* trailer = Vehicle(game->m_PlayerTrailerType);
        if (truck != nullptr && trailer != nullptr) JoinPair(truck, trailer);
        m_Step = 29;
        break;
    }
    case 29:
        // Every path meets here, so the link is also made for a kept rig that skipped the join
        // and, with a null trailer, for a solo truck.
        LinkRig(Vehicle(game->m_PlayerTruckType), Vehicle(game->m_PlayerTrailerType));
        m_Step = 30;
        break;
    case 30:
        // Control passes to the player only now, when the vehicles are loaded and joined.
        HandOver();
        m_Step = 31;
        break;
    case 31: ++m_Step; break;
    case 32:
        game->GetCollectables().Start();
        m_Step = 33;
        break;
    case 33: {
        // Leaving: the speed cameras go; a mission has none; else they load.
        GSSpeedCameraBonusManager& cameras = GSSpeedCameraBonusManager::Get();
        if (m_Launch.m_LeaveToFrontEnd) {
            if (Wait("the speed cameras to unload", cameras.Unload(), false, false)) m_Step = 34;
        } else if (m_Launch.m_Mission.missionGame) {
            m_Step = 34;
        } else if (Wait("the speed cameras", cameras.Load(), false, false)) {
            m_Step = 34;
        }
        break;
    }
    case 34:
        if (Wait("the speedometer", LoadSpeedo(), false, false)) {
            // Hidden while the scene is built; the scene's clean-up shows them again.
            g_Hud.ShowSpeedo(false);
            g_Hud.ShowMap(false);
            m_Step = 35;
        }
        break;
    case 35:
        // Without a map archive the test stops before Wait. Otherwise SetupMap is called again on
        // each pass until it reports that it is done.
        if (m_Launch.m_MapArchive[0] != '\0' &&
            !Wait("the map", g_Hud.SetupMap(m_Launch.m_MapArchive, m_Launch.m_MapPanelArgument), false, false)) {
            break;
        }
        if (!m_Launch.m_Mission.missionGame) {
            if (UserData* town = game->FindTownActionPoint()) g_Hud.AddMapIcon(town, 3, false);
        }
        m_Step = 36;
        break;
    case 36: {
        GSTopState* top = GSTopState::Instance();
        // A missing top state counts as done, so the build does not hang on it.
        if (Wait("the top state's sub-state 90210", top == nullptr || top->GetSubState(kTopSubState) == nullptr, false,
                 false)) {
            m_Step = 37;
        }
        break;
    }
    case 37:
        // The no-damage cheat: the player's vehicle takes no damage in this scene.
        if (CheatTable::IsOn(CheatTable::SCENE) && g_PlayerMover != nullptr) g_PlayerMover->m_DamageTaken = 0.0f;
        m_Step = 38;
        break;
    case 38:
        // The save started in Setup is a child of this state and must end before the state does.
        if (!Wait("the auto-save", !HasActiveChild(), false, false)) break;
        // Reached only by a complete build, so a failed one does not pass its launch off as the
        // loaded scene.
        Last().CopyFrom(m_Launch);
        // The tracker is emptied first, then given the player's vehicle, and the route is
        // retargeted last.
        game->GetRouteTracker().ResetTracker();
        // The traffic is placed around the player's vehicle.
        game->FollowVehicle(ObjectCast<VehicleMover>(g_PlayerMover));
        game->RetargetRoute();
        return 0;
    default: return 0;
    }
    // Catches a fatal Wait within this call; the next step number it may have set no longer
    // matters.
    return m_Failed ? 0 : -1;
}

// Gives the finished vehicle to the player, the land focus, the camera and the controller. Called
// once, from step 30.
void SceneInitState::HandOver() {
    GSGameState* game = m_Game;
    VehicleMover* v = Vehicle(m_Launch.m_Character == kSpecialVehicle ? game->m_OtherVehicleType
                                                                       : game->m_PlayerTruckType);
    if (v == nullptr) {
        // With no vehicle the pointer and the link are both cleared, so that neither refers to one
        // from an earlier scene.
        g_PlayerMover = nullptr;
        g_PlayerVehicleLink.Attach(nullptr);
        return;
    }
    Vec3 at{0, 0, 0};
    Matrix4 rows = Matrix4::Identity();
    // A new vehicle was already placed in step 23, but a kept one still stands where the last
    // scene left it. Without a start point the vehicle stays where it is.
    if (FindStartPoint(&at, &rows)) v->PlaceOnLand(at, rows, true, 0.2f, false);
    v->Unfreeze();
    // From here the land follows the moving vehicle instead of the fixed start position set in
    // step 3.
    Land::SetFocusMover(v, 0);
    g_PlayerMover = v;
    if (game->m_TrafficManager != nullptr) {
        const RegionPair* region = Land::FindActiveRegion(4, -1);
        // Outside any such region the traffic gets group 0.
        ManagerBanks::SetRegionGroup(game->m_TrafficManager, region ? region->id : 0, 0);
    }
    v->SetControlMode(VehicleMover::CONTROL_PLAYER);
    Camera* camera = GetCurrentCamera();
    if (camera != nullptr) camera->Reset();
    // Only a GSCamera takes these settings. The targets and the mode are set before the snap,
    // which relies on them.
    if (GSCamera* gs = ObjectCast<GSCamera>(camera)) {
        gs->SetCabTruck(v);
        gs->SetFollowTarget(v);
        // The launch block's camera mode: the view the player picked, else the first chase view.
        gs->ChangeMode(GSCamera::StartMode(m_Launch.m_CameraMode));
        gs->SnapToTarget();
    }
    // The link gets its camera and controller before it is attached to the vehicle;
    // SwapPlayerTruck keeps the same order.
    g_PlayerVehicleLink.SetSlot(camera);
    g_PlayerVehicleLink.m_ControllerSlot = &g_Controllers[0];
    g_PlayerVehicleLink.Attach(v);
    game->StopTrackingVehicle(v);
}

bool SceneInitState::LoadSpeedo() {
    // A mission's special vehicle has the generic dial; leaving, or starting in a town,
    // lets the dial go (in town the speedometer has no images).
    const bool mission = m_Launch.m_Mission.missionGame != 0;
    // Both conditions are needed: character 7 outside a mission does not ask for the generic dial.
    const bool useGeneric = mission && m_Launch.m_Character == kSpecialVehicle;
    const PlayerProfile* profile = g_PlayerProfile;
    // A mission never counts as in town, whatever the profile's status byte says.
    const bool inTown = !mission && profile != nullptr && profile->m_StatusBytes[0] != 0;
    // Returns whether the work is done, so step 34 calls this again until it is true.
    return g_Hud.LoadSpeedo(useGeneric, m_Launch.m_LeaveToFrontEnd != 0 || inTown);
}

// Runs after failed builds too, so it must not rely on anything Update made; m_Game and the top
// state may both be null.
void SceneInitState::Cleanup() {
    // The speedometer and the map, hidden while the scene was built, show again.
    g_Hud.ShowSpeedo(true);
    g_Hud.ShowMap(true);
    if (m_Game) m_Game->SetDrawInhibitor(false);
    GSTopState* top = GSTopState::Instance();
    if (top) {
        top->PopLoadScreen();
        // The fade goes back only if Setup took one off.
        if (m_Faded) top->PushFade(true, false);
    }
    // Covers both a launch that asks to leave and a failed build, since Fail sets the same flag.
    if (m_Launch.m_LeaveToFrontEnd && m_Game) m_Game->LeaveState();
    GameClock::Resume();
}

// ---- The store's swaps -------------------------------------------------------------------

namespace {
// These values outlive the calls because a swap is spread over many of them. A step of 0 means
// that no swap is under way, so every path that returns true must set it back to 0.
int32_t s_TruckSwapStep = 0;
int32_t s_TrailerSwapStep = 0;
Matrix4 s_SwapMatrix = Matrix4::Identity();
bool s_SwapWasShowTruck = false;
} // namespace

// Replaces the player's truck with the profile's: the old one is released, its disappearance
// awaited, the new type added, and the new truck placed where the old one stood. True means that
// the swap is over, which includes the cases where no truck could be added.
bool SwapPlayerTruck(bool applyCamera) {
    GSGameState* game = GSGameState::GetInstance();
    if (game == nullptr || game->m_TruckManager == nullptr) {
        s_TruckSwapStep = 0;
        return true;
    }
    switch (s_TruckSwapStep) {
    case 0: {
        VehicleMover* old = GSGameState::GetPlayerTruck();
        ResetCurrentCamera();
        // Noted before the release, because the old pointer can no longer be compared once the
        // truck is gone.
        s_SwapWasShowTruck = old != nullptr && old == g_SwapShowTruck;
        s_SwapMatrix = old ? old->GetMatrix() : Matrix4::Identity();
        // The height is lowered by 1.5, so a truck at 10 hands 8.5 to PlaceOnLand. Without an old
        // truck the spot is (0, -1.5, 0).
        s_SwapMatrix.m[13] -= 1.5f;
        if (game->m_PlayerTruckType >= 0) DropVehicle(game, game->m_PlayerTruckType);
        s_TruckSwapStep = 1;
        return false;
    }
    case 1:
        // The new type is not added until the old truck is gone, as the manager's budget gives it
        // one type slot.
        if (GSGameState::GetPlayerTruck() != nullptr) return false;
        game->m_PlayerTruckType = -1;
        s_TruckSwapStep = 2;
        return false;
    case 2: {
        char script[kNameBytes], graphics[kNameBytes], physics[kNameBytes], sound[kNameBytes];
        const int32_t number = g_PlayerProfile ? g_PlayerProfile->GetCareer().GetTruckNumber() : 0;
        // The plain script is used, never the variant. On failure the id stays -1 and the player
        // is left without a truck.
        if (!SceneInitState::TruckNames(number, false, script, graphics, physics, sound, kNameBytes)) {
            DebugPrint("ERROR: SwapPlayerTruck: the profile's truck has no vehicle file\n");
            s_TruckSwapStep = 0;
            return true;
        }
        game->m_PlayerTruckType = AddVehicleType(game->m_TruckManager, script, graphics, physics, sound);
        s_TruckSwapStep = 3;
        return false;
    }
    default: {
        VehicleMover* truck = GSGameState::GetPlayerTruck();
        if (truck == nullptr) return false;
        // The old pointer would refer to the released truck, so it is moved to the new one.
        if (s_SwapWasShowTruck) g_SwapShowTruck = truck;
        // The saved matrix is split into a position and a pure rotation, as PlaceOnLand takes
        // them.
        const Vec3 at{s_SwapMatrix.m[12], s_SwapMatrix.m[13], s_SwapMatrix.m[14]};
        Matrix4 rows = s_SwapMatrix;
        rows.m[12] = rows.m[13] = rows.m[14] = 0.0f;
        VehicleMover* trailer = GSGameState::GetPlayerTrailer();
        // The trailer is still there from before the swap. It is joined before the truck is placed
        // and frozen only afterwards.
        if (trailer != nullptr) JoinPair(truck, trailer);
        truck->PlaceOnLand(at, rows, true, 0.2f, false);
        if (trailer != nullptr) trailer->Freeze();
        ResetCurrentCamera();
        Camera* camera = GetCurrentCamera();
        // Without applyCamera the camera is only reset and gets no new target or mode here.
        if (GSCamera* gs = ObjectCast<GSCamera>(camera); gs && applyCamera) {
            gs->SetCabTruck(truck);
            gs->SetFollowTarget(truck);
            // The view the player picked for the truck stays through the swap.
            gs->ChangeMode(GSCamera::StartMode(g_PlayerProfile ? g_PlayerProfile->m_CameraMode : 0));
        }
        g_PlayerVehicleLink.SetSlot(camera);
        g_PlayerVehicleLink.m_ControllerSlot = &g_Controllers[0];
        g_PlayerVehicleLink.Attach(truck);
        game->StopTrackingVehicle(truck);
        game->HideDriver();
        // The truck ends up parked, not under the player's control as in HandOver.
        truck->SetControlMode(VehicleMover::CONTROL_PARKED);
        if (trailer != nullptr) trailer->SetControlMode(VehicleMover::CONTROL_PARKED);
        // DropVehicle cleared this pointer if it was the old truck, so it is set again here.
        g_PlayerMover = truck;
        s_TruckSwapStep = 0;
        return true;
    }
    }
}

// Replaces the player's trailer, or only takes it away when trailerType is 0. The caller must pass
// the same type on every call until true comes back, because the type is read in step 1 and again
// at the end.
bool SwapPlayerTrailer(int32_t trailerType) {
    GSGameState* game = GSGameState::GetInstance();
    if (game == nullptr) {
        s_TrailerSwapStep = 0;
        return true;
    }
    switch (s_TrailerSwapStep) {
    case 0:
        if (game->m_PlayerTrailerType >= 0) DropVehicle(game, game->m_PlayerTrailerType);
        s_TrailerSwapStep = 1;
        return false;
    case 1:
        if (GSGameState::GetPlayerTrailer() != nullptr) return false;
        game->m_PlayerTrailerType = -1;
        if (trailerType == 0) {
            // Recorded so that a later scene build sees that no trailer is loaded.
            Last().m_TrailerType = 0;
            s_TrailerSwapStep = 0;
            return true;
        }
        s_TrailerSwapStep = 2;
        return false;
    case 2: {
        char script[kNameBytes], graphics[kNameBytes];
        // A truck that ran solo until now has no trailer manager yet.
        if (game->m_TrailerManager == nullptr) {
            game->m_TrailerManager = SceneInitState::CreateManager(SceneInitState::TRAILER_MANAGER);
        }
        // The names come from the career's trailer, not from trailerType, so the career must hold
        // the new trailer before the swap gets here.
        if (!SceneInitState::TrailerNames(script, graphics, kNameBytes)) {
            DebugPrint("ERROR: SwapPlayerTrailer: the career's trailer has no vehicle file\n");
            s_TrailerSwapStep = 0;
            return true;
        }
        game->m_PlayerTrailerType = AddVehicleType(game->m_TrailerManager, script, graphics, nullptr, nullptr);
        s_TrailerSwapStep = 3;
        return false;
    }
    default: {
        VehicleMover* trailer = GSGameState::GetPlayerTrailer();
        if (trailer == nullptr) return false;
        // Without a truck the trailer stays loaded but unjoined, and the swap still completes.
        if (VehicleMover* truck = GSGameState::GetPlayerTruck()) {
            JoinPair(truck, trailer);
            truck->SetControlMode(VehicleMover::CONTROL_PARKED);
            trailer->SetControlMode(VehicleMover::CONTROL_PARKED);
            // The rig is set down where the truck already stands: its rotation without the
            // translation, and its position passed separately.
            Matrix4 rows = truck->GetMatrix();
            const Vec3 at = truck->GetPosition();
            rows.m[12] = rows.m[13] = rows.m[14] = 0.0f;
            truck->PlaceOnLand(at, rows, true, 0.2f, false);
            trailer->Freeze();
        }
        // Written only once the trailer exists, so a swap that found no vehicle file leaves the
        // old value.
        Last().m_TrailerType = trailerType;
        // Sent only when a new trailer has arrived; taking one away ends in step 1 without this
        // message.
        if (GSTopState* top = GSTopState::Instance()) top->Broadcast("GSStoreState", "TRUCKSWAP", 0);
        s_TrailerSwapStep = 0;
        return true;
    }
    }
}
