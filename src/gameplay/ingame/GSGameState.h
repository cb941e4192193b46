#pragma once
// The in-game state: the one state that exists while the player is in a game (a career
// or a mission). Once per fixed step its update drives the world in a fixed order
// (local states, land, physics, sky, route tracker, regions, the think pass, movers,
// camera, listener, skids, the event pass, force feedback, the pause key). It owns the
// local-state manager through which every phase of play starts as its sub-state, the
// per-mode memory banks and the route tracker; its scene is built by SceneInitState,
// its child. It is spawned by the front end when a game starts, and when it ends its
// clean-up brings the front end back.
//
// It loads, updates, draws and unloads the HUD (g_Hud) and gives it the player's
// vehicle (InGameHudLinks). The pause key spawns the pause (GSPauseState) as its child.
// It owns the collectable manager (the pickups lying in the world) and drives the speed
// cameras (GSSpeedCameraBonusManager) each step.

#include "gameplay/ingame/CrashEffects.h"
#include "gameplay/ingame/GSLocalMessage.h"
#include "gameplay/ingame/GSLocalStateManager.h"
#include "gameplay/world/GSCollectableManager.h"
#include "gameplay/world/GSRouteTracker.h"
#include "states/BaseState.h"
#include "states/flash/GameplayServices.h"
#include "trading/world/GameLaunchInfo.h"

#include <cstdint>

class Camera;
class Location;
class MoverMgr;
class RegionalMoverMgr;
class SampleArchive;
class T_ARCBANK;
class VehicleMover;

class GSGameState : public States::BaseState, public GameStateLink, public LocalStateHost {
public:
    static constexpr const char* kStateName = "GSGameState";
    // The per-mode banks, in the order of the state's fields.
    enum Bank : int32_t { ROAMING = 0, LOCAL, ON_ROAD, SECOND_SKY, ROAMING_SOUND, LOCAL_SOUND, ON_ROAD_SOUND,
                          VEHICLE_SOUND, BANK_COUNT };
    // The Load and Unload steps.
    static constexpr uint32_t LOAD_STEPS = 12;
    static constexpr uint32_t UNLOAD_STEPS = 12;

    explicit GSGameState(const GameLaunchInfo& launch);
    ~GSGameState() override;

    static GSGameState* GetInstance() { return s_Instance; }
    // The player's truck and trailer (by their mover type numbers), or null.
    static VehicleMover* GetPlayerTruck();
    static VehicleMover* GetPlayerTrailer();

    // --- The state's operations. ---
    void PreDraw() override;
    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnChildEnded(States::BaseState* state, bool isSubState) override;
    void OnMessage(States::GSMessage* message) override;

    // --- What the flash overlay reaches. ---
    T_ARCBANK* GetLocalBank() const override { return m_Banks[LOCAL]; }
    int32_t GetHoldOff() const override { return m_HudHoldOff; }
    void SetHoldOff(int32_t steps) override { m_HudHoldOff = steps; }
    VehicleMover* PlayerTruck() const override { return GetPlayerTruck(); }
    VehicleMover* PlayerTrailer() const override { return GetPlayerTrailer(); }
    Camera* CurrentCamera() const override;
    bool IsLocalStateRunning(int32_t type) const override { return m_Locals.IsRunning(type); }
    bool TriggerAudioTip(const char* audioName) override;

    // --- Starting and ending play. ---
    States::BaseState* HostState() override { return this; }
    void StartGame(const GameLaunchInfo& launch) override;
    void FinishGame() override;
    void RestartCareerAt(Location* location, int8_t autoSave, bool parked);
    void StartPoliceChase(bool scripted);
    void StartBikerChase();
    // Logs a type or mode of 0 and queues the message all the same; its mode.
    int32_t PostLocalMessage(const GSLocalMessage& message);
    bool WaitLocalState(int32_t type) { return m_Locals.EndType(type); }
    // Off the road into a town: the land keeps the town's block (the one the town entry
    // named, else the journey's destination when it is the career's town) in its forced
    // entry TOWN_FORCED_ENTRY, and only that and the scenes' own forced blocks stream.
    void LeaveRoad() override;
    void ReturnToRoad() override;
    static constexpr int32_t TOWN_FORCED_ENTRY = 3;
    void HideDriver();
    // A quit to the front end: the cash display stops counting as busy.
    void ClearHoboFlag();
    // Whether the local states get only their reduced tick while the game state has a
    // child (the pause); a quit from the pause turns it off so that they wind down.
    void SetSubStatesReduced(bool on) {
        if (on) flags |= SubStatesFollowInhibitors;
        else flags &= ~SubStatesFollowInhibitors;
    }
    // The town action point of the journey's destination (kinds 21 and 22), or null.
    class UserData* FindTownActionPoint();

    // --- Per-mode banks. ---
    void CreateModeBanks(bool local, bool roaming, bool onRoad, bool vehicleSound, bool secondSky) override;
    // -2 the second sky, -1 the on-road banks then the second sky, 6 roaming, 7 local.
    void ReleaseBank(int32_t code) override;
    T_ARCBANK* GetBank(Bank bank) const { return bank >= 0 && bank < BANK_COUNT ? m_Banks[bank] : nullptr; }
    void ReleaseAllBanks();

    // --- The route tracker. ---
    // The traffic pool: a game vehicle is added once (while the pool has room).
    void TrackVehicle(Mover* vehicle) override;
    void UntrackVehicle(Mover* vehicle) override;
    bool IsTrackingVehicle(Mover* vehicle) const;
    // The vehicles the traffic is placed around (the player's).
    void FollowVehicle(VehicleMover* vehicle);
    bool IsFollowingVehicle(VehicleMover* vehicle) const;
    // Neither followed nor in the pool any more; false when it was neither.
    bool StopTrackingVehicle(VehicleMover* vehicle);
    // Seeds the traffic around the followed vehicles (held until the traffic's vehicles
    // have all been made).
    void RetargetRoute();
    GSRouteTracker& GetRouteTracker() { return m_RouteTracker; }

    GSLocalStateManager& GetLocalStates() { return m_Locals; }
    GSCollectableManager& GetCollectables() { return m_Collectables; }
    CrashEffects& GetCrashEffects() { return m_CrashEffects; }
    uint32_t GetLoadStep() const { return m_LoadStep; }
    uint32_t GetUnloadStep() const { return m_UnloadStep; }
    bool IsEnding() const { return m_Ending != 0; }
    // The sample archive "inGameSounds" (null until it is streamed).
    SampleArchive* GetInGameSounds() const { return m_InGameSounds; }

    // The managers and player vehicles that SceneInitState fills.
    MoverMgr* m_TruckManager = nullptr;
    MoverMgr* m_TrailerManager = nullptr;
    MoverMgr* m_OtherVehicleManager = nullptr;
    RegionalMoverMgr* m_TrafficManager = nullptr;
    MoverMgr* m_RoamingManager = nullptr;
    MoverMgr* m_LocalManager = nullptr;
    // The character loading's managers: two per manager pair and one shared for minis.
    MoverMgr* m_CharManagers[2][2] = {};
    MoverMgr* m_MiniCharManager = nullptr;
    int32_t m_PlayerTruckType = -1;
    int32_t m_PlayerTrailerType = -1;
    int32_t m_OtherVehicleType = -1;
    int32_t m_PendingLandBlock = -1;

    // The in-game update's think pass and per-step work, in their order.
    void ProcessEvents();
    void UpdateRegions();

private:
    // Posts the trading post of the town (the start of a game in a town).
    void EnterTradingPost(Location* town);
    bool LoadInGameSounds();
    // One poll of a bounded load step; true when the step may go on (done or failed).
    bool Waited(const char* what, bool done, bool failed);
    bool RunLevelScript(const char* name);

    static GSGameState* s_Instance;

    SampleArchive* m_InGameSounds = nullptr;
    GSCollectableManager m_Collectables;
    CrashEffects m_CrashEffects;
    T_ARCBANK* m_Banks[BANK_COUNT] = {};
    uint32_t m_LoadStep = 0;
    uint32_t m_UnloadStep = 0;
    int32_t m_LoadWaitSteps = 0;
    GSLocalStateManager m_Locals;
    GSRouteTracker m_RouteTracker;
    int32_t m_HudHoldOff = 0;
    uint8_t m_Ending = 0;
    bool m_ScriptStarted = false;
    class Archive* m_GenVehicle = nullptr;
};
