#pragma once
// The police chase. Police cars (and, for a player with a record, armoured vans) patrol
// through the roaming manager; an offence near them (a speed camera's flash, or a crash
// into another vehicle) starts the chase. The chase meter then rises while police are
// close and the truck is slow, and falls otherwise: at 0 the player has escaped (a bonus,
// the cop level +1), at 1 he is caught and the busted state zooms onto the truck and
// fines him. GSCopStateScripted is the chase a mission stages: it starts at once, cannot
// be escaped and always catches the player.
//
// The running chase is g_CurrentCopState (set by the constructor, cleared by the
// destructor).

#include "actors/characters/GSFallTrigger.h"
#include "core/Object.h"
#include "gameplay/encounters/GSRoamingState.h"
#include "gameplay/hud/ChaseHuds.h"

#include <cstdint>

class Archive;
class GSVehicle;
class Mover;

class GSCopState : public GSRoamingState {
public:
    static constexpr const char* kStateName = "GSCopState";
    static constexpr int32_t kLocalType = 6;
    static constexpr int32_t kKind = 11;
    static constexpr int32_t kCarId = 150;
    static constexpr int32_t kVanId = 156;
    static constexpr int32_t kOfficerId = 292;
    static constexpr float kPullOverDistanceSq = 2000.0f;
    static constexpr float kStartMeter = 0.5f;
    static constexpr int32_t kTallyEscaped = 2;
    static constexpr int32_t kTallyDisabled = 3;
    static constexpr int32_t kHelicopterGallery = 101;
    enum Phase : int32_t { PATROL = 1, CHASE = 2, CAUGHT = 3 };
    enum Result : int32_t { NONE = 0, CAUGHT_RESULT = 1, ESCAPED_RESULT = 2 };

    GSCopState();
    ~GSCopState() override;

    // --- The state's operations. ---
    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    void Stop() override;
    int32_t Unload() override;
    void OnMessage(States::GSMessage* message) override;
    void StepHook() override { CheckPullOver(); }
    int32_t UpdatePlay() override;
    const char* GetWarningMovieName() override;
    bool IsChaseReady() override;
    bool IsChaseShowing() const override { return m_Phase == CHASE; }

    // --- The variant's slots. ---
    virtual void PlayWarningTip();
    virtual void PlayArrivalTip();
    virtual void SpawnBusted();
    virtual void OnEscaped();
    virtual bool IsMeterHigh() const { return m_Meter > 0.4f; }
    virtual bool MayCarsSpawn() const { return m_CarsToSpawn != 0 && m_CarsSpawned < 2; }
    virtual bool MayVansSpawn() const;

    // --- The chase. ---
    // The meter's rate per second for a truck (or none), whether the widget shows the
    // meter, the officer-aboard flag, the nearest police distance squared (-100 none) and
    // the truck's speed.
    static float MeterRate(bool haveTruck, bool widgetShowing, bool officerAboard, float nearestSq, float speed);
    float GetMeterRate() const;
    // The smallest squared distance from the truck to an enabled police vehicle that
    // moves, or -100 when there is none.
    float NearestPoliceDistanceSq() const;
    void CheckPullOver();
    bool ShouldPullOver();
    bool HadCollision() const;
    void StartChase();
    void CheckMeter();
    // Every police vehicle's spawn-ready flag: MayCarsSpawn or MayVansSpawn, and none
    // while the police cheat is on.
    void UpdateSpawnFlags();
    // False while the police cheat (entry 5) is on.
    static bool IsPoliceSpawningEnabled();
    void CallHelicopter();
    // Asks for the helicopter's encounter (local message 7 / 14) in the region.
    virtual void RequestHelicopter(int32_t regionId);
    // That request: extra the region's id, params {1, 0, -1, 0, 9}.
    static GSLocalMessage HelicopterMessage(int32_t regionId);
    void OnCaughtByHelicopter();
    void OnOfficerFell(int32_t side);
    void PayDestroyedBonus();
    void StopPolice();
    // Cars first, then vans (mover ids 150 and 156, at most two of each).
    void CollectVehicles();
    // Every enabled police vehicle chases (or ends its chase).
    void StartVehicleChase();
    void EndVehicleChase();
    void SetVehicleAggression(bool high);

    int32_t GetPhase() const { return m_Phase; }
    int32_t GetResult() const { return m_Result; }
    float GetMeter() const { return m_Meter; }
    void SetMeter(float meter) { m_Meter = meter; }
    int32_t GetCarsToSpawn() const { return m_CarsToSpawn; }
    int32_t GetVansToSpawn() const { return m_VansToSpawn; }
    int32_t GetCarsSpawned() const { return m_CarsSpawned; }
    int32_t GetVansSpawned() const { return m_VansSpawned; }
    int32_t GetVehicleCount() const { return m_CarCount + m_VanCount; }
    // The n-th police vehicle, cars first (null past the count).
    GSVehicle* GetVehicle(int32_t n) const;
    bool IsHelicopterCallAllowed() const { return m_HelicopterCall != 0; }
    bool WasHelicopterSpawned() const { return m_HelicopterSpawned != 0; }
    bool IsCameraTripped() const { return m_CameraTripped != 0; }
    GSPoliceChaseHud& Widget() { return m_Widget; }
    // Whether a chase runs or the player is caught (phase 2 or 3), and whether he is caught.
    static bool IsChasingOrCaught();
    static bool IsCaught();

protected:
    // The chase's vehicles (tests put in their own).
    void AddVehicle(GSVehicle* vehicle, bool van);
    uint8_t m_HelicopterCall = 0;
    int32_t m_Phase = PATROL;
    int32_t m_ReadyStep = 0;
    // Weak: a wrecked car removes itself from the world.
    ObjectRef m_Cars[2];
    ObjectRef m_Vans[2];
    int32_t m_CarCount = 0;
    int32_t m_VanCount = 0;
    int32_t m_CarsToSpawn = -1;
    int32_t m_VansToSpawn = 0;
    int32_t m_CarsSpawned = 0;
    int32_t m_VansSpawned = 0;
    uint8_t m_CameraTripped = 0;
    float m_Meter = 0.0f;
    Archive* m_Materials = nullptr;
    GSPoliceChaseHud m_Widget;
    int32_t m_Result = NONE;
    GSFallTrigger m_FallWatch;
    uint8_t m_HelicopterSpawned = 0;
    uint8_t m_WidgetShown = 0;
    int32_t m_CopUnloadStep = 0;
    int32_t m_ReadyWait = 0;

private:
    // Each police vehicle still in the world, cars first.
    template <class F> void EachVehicle(F each) const;
    void ClearFallWatch();
    void AfterSpawnMessage();
    void Caught();
};

class GSCopStateScripted : public GSCopState {
public:
    bool IsChaseReady() override;
    void PlayWarningTip() override {}
    void PlayArrivalTip() override {}
    void SpawnBusted() override;
    void OnEscaped() override {}
    bool IsMeterHigh() const override { return true; }
    bool MayCarsSpawn() const override { return m_CarsSpawned < 2; }
    bool MayVansSpawn() const override { return false; }
};

extern GSCopState* g_CurrentCopState;

// Whether a police helicopter is in the world (set by its encounter state).
extern bool g_PoliceHeliPresent;
