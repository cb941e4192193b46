#include "gameplay/ingame/GameWorldSetup.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "camera/Camera.h"
#include "core/DataBanks.h"
#include "core/DebugPrint.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GameFactories.h"
#include "gameplay/world/GSLandBlockExtra.h"
#include "trading/world/GameLaunchInfo.h"
#include "shell/GameClock.h"
#include "sound/DefaultSampleArchives.h"
#include "sound/SampleArchive.h"
#include "sound/Sound.h"
#include "sound/Speech.h"
#include "sound/SoundArcBank_c.h"
#include "sound/SoundListener.h"
#include "vehicle/PlayerVehicleLink.h"
#include "world/Events.h"
#include "world/MaterialSounds.h"
#include "world/World.h"
#include "world/env/Sky.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandBlockExtra.h"
#include "world/movers/Character.h"
#include "world/movers/MoverBodyLinks.h"
#include "world/movers/SmashableUserData.h"
#include "world/managers/AnimationManager.h"
#include "world/managers/ManagerBanks.h"
#include "world/movers/UserData.h"

CameraViewport g_MainViewport;
uint8_t g_GameCameraReady = 0;

namespace {
SoundListener* g_Listener = nullptr;
constexpr int32_t kAnimNodes = 160;
constexpr int32_t kEventArena = 4096;
constexpr int32_t kMoverBodyLinks = 20;
constexpr int32_t kSmashablesPerBlock = 100;
constexpr int32_t kSmashablePool = 20;
constexpr int32_t kSmashableTypes = 50;
} // namespace

SoundListener* GetGameWorldListener() { return g_Listener; }

void PlaceGameWorldListener() {
    const Camera* camera = GetCurrentCamera();
    if (g_Listener == nullptr || camera == nullptr) return;
    g_Listener->SetPosition(camera->GetPosition());
    const float* m = camera->GetMatrix().m;
    const float rows[3][4] = {{m[0], m[1], m[2], 0.0f}, {m[4], m[5], m[6], 0.0f}, {m[8], m[9], m[10], 0.0f}};
    g_Listener->SetOrientation(rows);
    g_Listener->SetVelocity(camera->GetVelocity());
}

void SetupGameWorld() {
    // 1. Counters and the events.
    g_BlockPause = 0;
    Events::Init(kEventArena);
    Events::ResetAll();
    // 2. The world.
    GSWorld::Init(g_World);
    // 3. Banks, the animation node pool, the managers and the skid marks.
    g_World.dataBank = g_DataBank;
    AnimationManager::SetParentBank(g_DataBank);
    AnimationManager::Init(kAnimNodes);
    ManagerBanks::Reset();
    Skids::LoadArchive("Skids.arc", Skids::MAX_KINDS, g_StaticGraphicsBank);
    // 4. The game's factories and its level-script reader.
    g_World.characterFactory = GSCreateCharacter;
    // The land's records become gates, path points and plain points by their type numbers.
    g_World.userDataFactory = UserData::Create;
    g_World.userDataRelease = UserData::Destroy;
    g_World.vehicleFactory = GSGameLoadScript::CreateVehicle;
    g_World.smashableFactory = SmashableUserData::Create;
    // The game's land-block extras (park instances, hidden objects).
    g_World.landBlockExtraFactory = GSLandBlockExtra::Create;
    GameLoadScript::Reset();
    g_World.commandHook = GSGameLoadScript::ParseCommand;
    GameLoadScript::g_LandBlockSoundArchives = 1;
    // 5. The cameras.
    g_CameraSlots.Clear();
    g_MainViewport = CameraViewport{};
    CreateGSCameras();
    if (GSCamera::s_Instance) {
        g_CameraSlots.Add(GSCamera::s_Instance, CameraSlots::GAME_CAMERA, true, false);
    }
    if (GSSecondCamera::s_Instance) {
        g_CameraSlots.Add(GSSecondCamera::s_Instance, CameraSlots::SECOND_CAMERA, false, false);
    }
    if (Camera* current = GetCurrentCamera()) {
        current->SetViewport(&g_MainViewport);
    }
    GSCamera::InitModeTables();
    g_World.currentCamera = GetCurrentCamera();
    g_World.cameraCallback = GSCamera::OnWorldCameraCallback;
    // (The sky takes the main viewport when it exists.)
    // 6. Sound and light.
    if (g_Listener == nullptr) {
        g_Listener = Sound::AllocListener();
    }
    Sound::SetEffectsVolume(16383);
    GrSetLightColour(0, 225, 0); // until a sky sets its own
    GrSetAmbientColour(225, 0, 0);
    Sky::InstallDrawCalls();
    if (g_MaterialsSampleArchive == nullptr) MaterialSounds::Load(g_StaticSoundBank, "materials");
    // A queued line plays its emotion on the speaking character.
    speech::SetEmotionPlayHook(Character::PlayEmotionForSpeech);
    // The links of the movers' rigid bodies and the smashables' tables (whose sounds
    // default to the materials' archive).
    MoverBodyLinks::Init(kMoverBodyLinks);
    SmashableUserData::InitPools(kSmashablesPerBlock, kSmashablePool, kSmashableTypes);
    // 7. Everything back to its start.
    g_World.Reset();
    if (Camera* current = GetCurrentCamera()) {
        current->Reset();
    }
    Skids::UnregisterAll();
    g_PlayerVehicleLink.Reset();
    GameClock::SetTimeSeconds(0.0f);
    g_GameCameraReady = 1;
    g_LandOnlyProbes = 1;
    // No scene has loaded any vehicle yet.
    GameLaunchInfo::ResetDefault();
}

void ReleaseGameWorld() {
    g_World.DeleteAllMovers();
    MaterialSounds::Release();
    Sound::FreeListener(&g_Listener);
    Skids::Release();
    Sky::Reset();
    ManagerBanks::ReleaseAll();
    AnimationManager::Release(true);
    Land::Release();
    // After the land: its blocks' bodies let go of their smashables first.
    SmashableUserData::FreeAll();
    MoverBodyLinks::Free();
    Events::Shutdown();
    g_CameraSlots.ReleaseAll();
    GSCamera::s_Instance = nullptr;
    GSSecondCamera::s_Instance = nullptr;
    // The world no longer points at the cameras or the game's hooks.
    g_World.Clear();
    g_GameCameraReady = 0;
    g_LandOnlyProbes = 0;
}
