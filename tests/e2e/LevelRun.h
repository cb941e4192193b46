#pragma once
// The level runs' shared steps: the game world set up again with the land as the
// in-game state makes it, the demo level's load polled one step a call as the in-game
// state's load does ("materials.ls", "physicsmaterials.ls", "track.ls", then
// "GlobalPhysics.arc"), one step of the in-game update's order, a career game started
// under the top state as the main menu's "Play" starts one, the player's rig set down
// elsewhere along the road, and the tests on the title and the driving state that the
// played runs wait for.

#include "camera/Camera.h"
#include "core/DataBanks.h"
#include "core/ScriptReader.h"
#include "frontend/GSMainMenuState.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "shell/GameClock.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "actors/ai/AIBrain.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/movers/Mover.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace levelrun {

inline void SetUpLevel() {
    ReleaseGameWorld();
    SetupGameWorld();
    Land::Init(57, 10);
    Land::SetupCollision(&g_World);
    GameLoadScript::Reset();
}

// The set-up with a plain mover at `at` as the land's focus (it picks the blocks to
// load); the mover is the world's.
inline Mover* SetUpLevelWithFocus(const Vec3& at) {
    SetUpLevel();
    auto* focus = new Mover;
    g_World.AddMover(focus);
    focus->SetPosition(at);
    Land::SetFocusMover(focus, 0);
    return focus;
}

// One load step a call (`stage` starts at 0); true when the last is done.
inline bool LoadStep(int* stage) {
    switch (*stage) {
    case 0: *stage += GameLoadScript::RunScript("materials.ls", g_DataBank, -1) ? 1 : 0; return false;
    case 1: *stage += GameLoadScript::RunScript("physicsmaterials.ls", g_DataBank, -1) ? 1 : 0; return false;
    case 2: *stage += GameLoadScript::RunScript("track.ls", g_DataBank, -1) ? 1 : 0; return false;
    default: return Land::LoadGlobalPhyArc("GlobalPhysics.arc", g_FiddlerBank);
    }
}

// The in-game update's order for one step (the current camera thinks after the movers'
// think pass and updates after their update; the listener follows it); the land-block events of the step into
// `blockEvents` ({block, what}) when given; `observe`, when given, runs after the movers'
// pre-step and before the frame's events are cleared.
inline void InGameStep(std::vector<std::pair<int, int>>* blockEvents = nullptr,
                       const std::function<void()>& observe = {}) {
    Land::ActivateLandBlock();
    Events::ResetSearch();
    while (LandBlockEvent* e = Events::FindNextLandBlock()) {
        if (blockEvents) blockEvents->push_back({e->m_Block, e->m_What});
    }
    GameClock::SetTimeSeconds(g_GameTimeSeconds + g_FixedStepLength);
    g_World.SetClock(static_cast<int32_t>(g_GameTimeMs));
    g_World.StepPhysics();
    const uint32_t n = static_cast<uint32_t>((1.0f / 3.0f) / g_FixedStepLength);
    GameClock::SetStepCount(n);
    GameClock::SetStepTime(static_cast<float>(n) * g_FixedStepLength);
    Land::Think();
    g_World.ThinkMovers();
    GameClock::SetStepTime(g_FixedStepLength);
    if (Camera* camera = GetCurrentCamera()) camera->Think();
    Land::Update();
    g_World.Update();
    if (Camera* camera = GetCurrentCamera()) camera->Update();
    PlaceGameWorldListener();
    Skids::Update();
    Land::PostUpdateExtras();
    g_World.PreStepMovers();
    if (observe) observe();
    Events::EndFrame(0.02f);
}

// A new career of the driver (its character name id) named `name`, begun and in career
// mode, and the in-game state in place of the top state's screen (the title or the
// front end) with the launch block the main menu's "Play" builds for a begun career,
// except for where the truck is put down: the level's first start (start 0, the main
// road's eastbound lane at its western end, x 40), where the runs built on this drive
// east along the road, rather than the start outside the career's own town.
// False when the world, the profile, the top state or the driver is missing.
inline bool StartCareerGame(int32_t driver, const char* name) {
    GSTopState* top = GSTopState::Instance();
    const StartingStatus* status = g_GameWorld ? g_GameWorld->FindStartingStatus(driver) : nullptr;
    if (top == nullptr || g_PlayerProfile == nullptr || status == nullptr) return false;
    PlayerProfile& profile = *g_PlayerProfile;
    profile.StartCareer(status->m_NameId);
    profile.GetCareer().m_Character = driver;
    profile.SetName(name);
    profile.m_CareerBegun = 1;
    GameLaunchInfo launch;
    GSMainMenuState::BuildCareer(&launch);
    if (launch.m_StartEvent == 0) launch.m_StartActionPoint = 0;
    top->SpawnSubState(0, new GSGameState(launch), true, false);
    return true;
}

// The truck and its trailer moved along x so that the truck stands at `x`, each keeping
// its heading and place across the road, moving east at `speed`.
inline void SetRig(float x, float speed) {
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    const float by = x - truck->GetPosition().x;
    for (VehicleMover* v : {truck, GSGameState::GetPlayerTrailer()}) {
        if (v == nullptr) continue;
        Matrix4 rows = v->GetMatrix();
        const Vec3 at = v->GetPosition() + Vec3{by, 0.0f, 0.0f};
        rows.m[12] = rows.m[13] = rows.m[14] = 0.0f;
        v->PlaceOnLand(at, rows, true, 0.2f, false);
        v->SetLinearVelocity(Vec3{speed, 0.0f, 0.0f});
        if (v->m_Brain) v->m_Brain->resetPathCursors();
    }
}

// The truck set down at `at` facing `heading` degrees (0 north along +z, 90 east), its
// trailer behind it as they stood, both moving ahead at `speed`.
inline void PlaceRig(const Vec3& at, float heading, float speed) {
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    VehicleMover* trailer = GSGameState::GetPlayerTrailer();
    const Matrix4 was = truck->GetMatrix();
    const float a = heading * 0.017453293f;
    const Vec3 right{std::cos(a), 0.0f, -std::sin(a)}, up{0.0f, 1.0f, 0.0f}, ahead{std::sin(a), 0.0f, std::cos(a)};
    Matrix4 rows = Matrix4::Identity();
    for (int i = 0; i < 3; ++i) {
        const Vec3& r = i == 0 ? right : (i == 1 ? up : ahead);
        rows.m[i * 4 + 0] = r.x;
        rows.m[i * 4 + 1] = r.y;
        rows.m[i * 4 + 2] = r.z;
    }
    Vec3 behind{0.0f, 0.0f, 0.0f};
    if (trailer != nullptr) {
        // The trailer's place in the truck's old axes, carried over to the new ones.
        const Vec3 d = trailer->GetPosition() - truck->GetPosition();
        const float side = d.x * was.m[0] + d.y * was.m[1] + d.z * was.m[2];
        const float along = d.x * was.m[8] + d.y * was.m[9] + d.z * was.m[10];
        behind = right * side + ahead * along;
    }
    for (VehicleMover* v : {truck, trailer}) {
        if (v == nullptr) continue;
        v->PlaceOnLand(v == truck ? at : at + behind, rows, true, 0.2f, false);
        v->SetLinearVelocity(ahead * speed);
        if (v->m_Brain) v->m_Brain->resetPathCursors();
    }
}

// The truck and its trailer kept moving ahead at `speed` along the truck's heading.
inline void KeepRigMoving(float speed) {
    const Matrix4& m = GSGameState::GetPlayerTruck()->GetMatrix();
    const Vec3 ahead{m.m[8], 0.0f, m.m[10]};
    for (VehicleMover* v : {GSGameState::GetPlayerTruck(), GSGameState::GetPlayerTrailer()}) {
        if (v != nullptr) v->SetLinearVelocity(ahead * speed);
    }
}

// The title screen is up under the top state and the game world is read.
inline bool TitleUp() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* title = top ? top->GetSubState(0) : nullptr;
    return title != nullptr && std::strcmp(title->GetName(), "GSPressStartState") == 0 && g_GameWorld != nullptr;
}

// The in-game state's driving state (its local state 2), or null.
inline GSDrivingState* Driving() {
    GSGameState* game = GSGameState::GetInstance();
    return game ? dynamic_cast<GSDrivingState*>(game->GetLocalStates().GetRunning(2)) : nullptr;
}

// Facing east: the forward row is +x.
inline Matrix4 East() {
    Matrix4 m = Matrix4::Identity();
    m.m[0] = 0.0f;
    m.m[2] = -1.0f;
    m.m[8] = 1.0f;
    m.m[10] = 0.0f;
    return m;
}

// The demo vehicles' tyre models ("demotyres.tyr"), which the game's vehicle scripts bring
// with them: a run that makes vehicles from the bare vehicle scripts reads them first.
inline void ReadDemoTyres() {
    ScriptReader tyres;
    if (tyres.OpenFile("demotyres.tyr")) ReadTyreDefinitions(tyres);
    tyres.CloseAll();
}

// The first vehicle type of a demo vehicle script, made in the world.
template <class T> T* MakeVehicle(const char* file) {
    ScriptReader reader;
    T* made = nullptr;
    if (reader.OpenFile(file)) {
        reader.NextToken();
        if (reader.TokenIs("VEHICLE-MOVER-TYPE")) made = ObjectCast<T>(ReadVehicleMoverType(&g_World, reader));
    }
    reader.CloseAll();
    return made;
}

// Placed on the land at (x, z) facing east, moving east at `speed`, enabled, its brain's
// cursors on the road there.
inline void PlaceVehicle(VehicleMover* v, float x, float z, float speed) {
    v->PlaceOnLand(Vec3{x, 2.0f, z}, East(), true, 0.2f, false);
    v->SetLinearVelocity(Vec3{speed, 0.0f, 0.0f});
    v->Enable();
    if (v->m_Brain) v->m_Brain->resetPathCursors();
}

} // namespace levelrun
