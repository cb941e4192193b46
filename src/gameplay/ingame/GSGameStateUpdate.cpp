// The in-game state's per-step update, its event pass and its drawing.
#include "gameplay/ingame/GSGameState.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/MaterialFrameTicker.h"
#include "camera/Camera.h"
#include "camera/GameCamera.h"
#include "core/DebugPrint.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSPauseState.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "gameplay/ingame/ParticleManager.h"
#include "gameplay/world/GSSkyBanks.h"
#include "gameplay/world/GSSpeedCamera.h"
#include "input/Controllers.h"
#include "shell/GameClock.h"
#include "states/menu/MenuButtons.h"
#include "world/Events.h"
#include "world/World.h"
#include "vehicle/VehicleMover.h"
#include "world/env/EnvironmentMap.h"
#include "world/env/Skids.h"
#include "world/env/Sky.h"
#include "world/land/GlobalPhysics.h"
#include "world/land/Land.h"
#include "world/managers/ManagerBanks.h"
#include "world/managers/RegionalMoverMgr.h"
#include "world/movers/Mover.h"
#include "world/rigidbody/Physics.h"

namespace {

constexpr float kThinkSeconds = 0.33333334f;
constexpr uint8_t kForceFeedbackSteps = 60;
constexpr int32_t kPauseButton = 5;

} // namespace

int32_t GSGameState::Update() {
    // 1-3: the hold-off, the local states, the land around the focus.
    if (m_HudHoldOff > 0) --m_HudHoldOff;
    m_Locals.Update();
    Land::ActivateLandBlock();
    const bool paused = g_GamePaused != 0;
    // 4: time, physics, the sky, the route tracker and the regions.
    if (!paused) {
        GameClock::SetTimeSeconds(g_GameTimeSeconds + g_FixedStepLength);
        g_World.SetClock(static_cast<int32_t>(g_GameTimeMs));
        g_World.StepPhysics();
        SkyBanks::ChooseRegionSky();
        SkyBanks::UpdateLoad();
        m_RouteTracker.HoldRetarget(m_TrafficManager != nullptr && m_TrafficManager->IsBringingIn());
        m_RouteTracker.UpdateTracker();
        UpdateRegions();
    }
    // 5-7: the think pass, a third of a second at a time.
    const uint32_t thinkSteps = static_cast<uint32_t>(kThinkSeconds / g_FixedStepLength);
    GameClock::SetStepCount(thinkSteps);
    GameClock::SetStepTime(static_cast<float>(thinkSteps) * g_FixedStepLength);
    Camera* camera = GetCurrentCamera();
    if (g_PlayerMover != nullptr) {
        g_PhysicsWorld.SetPosition(g_PlayerMover->GetPosition());
    } else if (camera != nullptr) {
        g_PhysicsWorld.SetPosition(camera->GetPosition());
    }
    if (camera != nullptr) {
        const float* m = camera->GetMatrix().m;
        g_PhysicsWorld.SetViewDirection(Vec3{m[8], m[9], m[10]});
    }
    if (!paused) Land::Think();
    g_World.ThinkMovers();
    if (camera != nullptr) camera->Think();
    m_Collectables.Think();
    // 8-9: the step time back; the land, the movers and the camera.
    GameClock::SetStepTime(g_FixedStepLength);
    if (!paused) {
        Land::Update();
        g_World.Update();
    }
    camera = GetCurrentCamera();
    if (camera != nullptr) camera->Update();
    g_Hud.Update();
    MaterialFrameTicker::Instance().Update(g_GameTimeSeconds, g_FixedStepLength);
    g_ParticleManager.Update(g_FixedStepLength);
    // 10-11: the listener at the camera, the skids.
    PlaceGameWorldListener();
    Skids::Update();
    // 12: the event pass.
    ProcessEvents();
    if (!paused) Events::EndFrame(0.02f);
    // 13: the collectables and the speed cameras.
    m_Collectables.Update();
    GSSpeedCameraBonusManager::Get().Update(g_FixedStepLength);
    // 14: force feedback comes back once, a second after the last block was lifted.
    if (g_BlockForceFeedback == 0) {
        if (g_ForceFeedbackDelay < kForceFeedbackSteps) {
            ++g_ForceFeedbackDelay;
        } else if (g_ForceFeedbackDelay == kForceFeedbackSteps) {
            g_ForceFeedbackDelay = kForceFeedbackSteps + 1;
            Controllers::StartEffects();
        }
    }
    // 15: the pause key, read after the rest of the step.
    // Not over another child (a question the game asks): spawning would end it.
    if (g_BlockPause == 0 && !HasActiveChild() && MenuInput::ButtonPressed(kPauseButton, true)) {
        SpawnState(new GSPauseState, false, false);
    }
    return -1;
}

void GSGameState::ProcessEvents() {
    Land::PostUpdateExtras();
    g_World.PreStepMovers();
    GSSpeedCameraBonusManager::Get().CheckAll();
    m_Collectables.PostUpdate();
    m_Locals.CheckTriggers();
    m_CrashEffects.HandleObjectCollisions();
    m_CrashEffects.HandleMoverCollisions();
    m_CrashEffects.HandleSmashes();
    m_CrashEffects.PlayImpactSounds();
    m_CrashEffects.HandleDestroyedMovers();
}

void GSGameState::UpdateRegions() {
    if (m_TrafficManager != nullptr) {
        const RegionPair* region = Land::FindActiveRegion(4, -1);
        const int32_t group = region ? region->id : 0;
        if (ManagerBanks::GetRegionGroup(m_TrafficManager) != group) {
            ManagerBanks::SetRegionGroup(m_TrafficManager, group, 0);
        }
    }
    m_Locals.ScanRegions();
}

// Before the frame's draw: the sky and the reflection cube are centred on the player's
// truck, so the sky dome surrounds wherever the truck has driven to.
void GSGameState::PreDraw() {
    GrSetDrawPriority(8);
    VehicleMover* focus = GetPlayerTruck();
    if (focus == nullptr) return;
    EnvironmentMap::SetPosition(focus);
    EnvironmentMap::Render(focus->GetPosition(), 0);
    EnvironmentMap::RenderSky();
}

void GSGameState::Draw() {
    Camera* camera = GetCurrentCamera();
    if (camera == nullptr || !camera->IsEnabled()) return;
    camera->SetupRender();
    GrSetDrawPriority(1);
    // The sky goes down first, on the sky layer: the land and the movers always cover it.
    GrSetSkyPass(true);
    GrSetRenderLayer(0);
    Sky::Render();
    GrSetRenderLayer(1);
    GrSetSkyPass(false);
    if (GameCamera* game = ObjectCast<GameCamera>(camera)) game->RenderLandPrePass();
    camera->Render();
    g_ParticleManager.Draw();
    // The HUD shows over the game camera's picture only.
    const CameraSlots::Slot& slot = g_CameraSlots.GetSlot(g_CameraSlots.GetCurrentIndex());
    const bool gameCamera = slot.kind == CameraSlots::GAME_CAMERA;
    if (gameCamera) {
        m_Collectables.Draw();
        g_Hud.Draw();
        GSSpeedCameraBonusManager::Get().Draw();
    }
    camera->EndRender();
    // Another camera shows for one frame at a time: the game camera comes back.
    if (!gameCamera) g_CameraSlots.Select(CameraSlots::GAME_CAMERA);
}
