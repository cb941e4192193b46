#pragma once
// The props of the final duel: the rival's truck-it truck (from "Truckit.veh", in a mover
// manager of its own, put down at the global action point (41, 1)), the spinning arrow
// that marks it, and the bomb crates it drops behind it when the player follows within
// its drop range. Set-up and release are polled step by step; a missing archive or a
// truck that never comes is logged and the duel goes on without it (a duel without a
// rival truck is complete at once).

#include "core/Object.h"
#include "frontend/LoadWait.h"
#include "gameplay/world/GSPointHighlight.h"

#include <cstdint>

class Archive;
class GSBombCratePickup;
class GSMoverPickup;
class GSTruckItTruck;
class MoverMgr;
class SampleArchive;
class VehicleMover;

class OutroProps {
public:
    static constexpr const char* kArrowArchive = "DownhillMiss";
    static constexpr const char* kArrowInstance = "ARROW";
    static constexpr const char* kManagerName = "Outro mission";
    static constexpr const char* kTruckType = "Truckit.veh";
    static constexpr const char* kBombArchive = "BOMB.ARC";
    static constexpr const char* kSounds = "PowerUpTruck_snd";
    // A bomb crate goes off with the explosion and bounces with the bounce, as the
    // power-up truck's do.
    static constexpr const char* kPickupSound = "CrateExplode";
    static constexpr const char* kImpactSound = "CrateBounce";
    static constexpr const char* kDropNode = "Dummycratespawn";
    static constexpr int32_t kTruckPoint = 41;
    static constexpr int32_t kTruckPointIndex = 1;
    static constexpr float kArrowSpin = 6.2831855f;
    static constexpr float kArrowScale = 2.0f;
    static constexpr float kArrowHeight = 5.0f;
    static constexpr float kDropSpeed = 20.0f;
    static constexpr float kDropNearSq = 50.0f;
    static constexpr float kDropFarSq = 50000.0f;
    static constexpr float kLaunchScale[3] = {0.63750002f, 0.90000004f, 0.63750002f};
    enum SetupStep : int32_t { ARROW_STREAM = 0, ARROW_MAKE, MANAGER, TRUCK_TYPE, TRUCK_PLACE, BOMBS_STREAM,
                               BOMBS_REGISTER, SET_UP };
    enum ReleaseStep : int32_t { ARROW_GO = 0, BOMBS_GO, TRUCK_GO, MANAGER_SETTLE, MANAGER_DELETE, RELEASED };

    OutroProps();
    ~OutroProps();
    OutroProps(const OutroProps&) = delete;
    OutroProps& operator=(const OutroProps&) = delete;

    // One step of the set-up; true once done.
    bool Setup();
    // Each play tick: the arrow follows the truck, the truck drops a crate when it may.
    void Update(VehicleMover* player);
    // One step of the release; true once released.
    bool Release();
    void DrawArrow();
    // The rival's truck into its duel control mode.
    void StartDuel();

    // Whether a truck-it truck moving at that speed drops for a player at that squared
    // distance.
    static bool InDropRange(float truckSpeed, float distanceSq);
    // A bomb crate of the manager with its sounds from the bank (none without one).
    static GSBombCratePickup* MakeBombCrate(MoverMgr* manager, SampleArchive* sounds);

    VehicleMover* GetTruck() const;
    GSMoverPickup* GetCrate() const;
    int32_t GetSetupStep() const { return m_Step; }
    int32_t GetReleaseStep() const { return m_ReleaseStep; }
    bool IsReleased() const { return m_ReleaseStep == RELEASED; }
    int32_t GetCratesDropped() const { return m_CratesDropped; }
    GSPointHighlight& Arrow() { return m_Arrow; }

private:
    bool DropCrate(GSTruckItTruck* truck);

    int32_t m_Step = ARROW_STREAM;
    int32_t m_ReleaseStep = ARROW_GO;
    GSPointHighlight m_Arrow;
    bool m_ArrowMade = false;
    Archive* m_ArrowArchive = nullptr;
    MoverMgr* m_Manager = nullptr;
    int32_t m_TruckTypeId = -1;
    ObjectRef m_Truck;
    Archive* m_BombArchive = nullptr;
    SampleArchive* m_Sounds = nullptr;
    bool m_Registered = false;
    ObjectRef m_Crate;
    bool m_DropWait = false;
    int32_t m_CratesDropped = 0;
    LoadWait m_Wait;
};
