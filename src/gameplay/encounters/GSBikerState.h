#pragma once
// The biker chase. A gang of three bikes rides up behind the player through the roaming
// manager, with their riders loaded by the character loading (local message 9). Every
// 5 s the gang may attack (surely once the player has hit bikes nine times); a rider then
// leaps onto the trailer and, while the player fails to shake him off, fills the grab
// meter: at 100 he throws a crate of the trailer's cargo off the back. Shaking a rider
// off, wrecking bikes and escaping without a loss pay bonuses.
//
// The running chase is g_CurrentBikerState (set by the constructor, cleared by the
// destructor); the bikes (BikeGang) and riders (BikerOwner) call back into it.

#include "actors/characters/CharacterOwners.h"
#include "actors/characters/GSFallTrigger.h"
#include "actors/vehicles/GSBiker.h"
#include "core/Object.h"
#include "gameplay/encounters/GSRoamingState.h"
#include "gameplay/hud/ChaseHuds.h"

#include <cstdint>

class Archive;
class GSBikerCharacter;
class GSTimedCratePickup;

class GSBikerState : public GSRoamingState, public BikeGang, public BikerOwner {
public:
    static constexpr const char* kStateName = "GSBikerState";
    static constexpr int32_t kKind = 12;
    static constexpr int32_t kBikeId = 154;
    static constexpr int32_t kRiderId = 291;
    static constexpr int32_t kMaxBikes = 3;
    static constexpr int32_t kRiderCharacter = 46;
    static constexpr float kAttackSeconds = 60.0f;
    static constexpr float kCheckSeconds = 5.0f;
    static constexpr float kGrabRate = 20.0f;
    static constexpr int32_t kTallyShakeoff = 0;
    static constexpr int32_t kTallyDisabled = 1;
    static constexpr int32_t kNoLossGallery = 6;
    enum Phase : int32_t { NOT_READY = 0, FOLLOWING = 1, ATTACKING = 2, ABOARD = 3 };

    GSBikerState();
    ~GSBikerState() override;

    // --- The state's operations. ---
    void Draw() override;
    void Setup() override;
    int32_t Load() override;
    void Start() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;
    bool CanLeave() override;
    // The game is being finished: the chase goes without winding its attack down.
    void AllowLeave() { m_LeaveAllowed = 1; }
    void StepHook() override;
    int32_t UpdatePlay() override;
    const char* GetWarningMovieName() override;
    bool IsChaseReady() override;
    bool IsChaseShowing() const override {
        return m_WidgetShown && m_Widget.GetClipState() != GSBikerChaseHud::OFF;
    }

    // --- What the bikes and riders ask. ---
    bool TakeBike(GSBiker* bike) override;
    bool ReleaseBike(GSBiker* bike) override;
    void DismountRiders(GSBiker* bike) override;
    void StartAttack() override;
    void ResetChase() override;
    bool AnyRiderActive() const override;
    int32_t GetChasePhase() const override { return m_Phase; }
    // Puts the first free rider on the bike; false when none is free.
    bool SpawnBiker(GSBiker* bike);
    // A biker chase runs and its widget plays (the speed cameras ask).
    static bool IsWidgetActive();

    // --- The chase. ---
    // Whether an attack starts for the hit count and a draw in 0..9 (the roll itself).
    static bool AttackRoll(int32_t hits, int32_t draw) {
        const int32_t n = hits + 1;
        return n >= 10 || draw < n;
    }
    bool ShouldAttack();
    void EndAttack();
    // Takes cargo from the trailer and throws the stolen crate (the first while none lies).
    void StealCargo();

    int32_t GetPhase() const { return m_Phase; }
    int32_t GetHitCount() const { return m_HitCount; }
    float GetGrabMeter() const { return m_Grab; }
    bool IsGrabPaused() const { return m_GrabPaused != 0; }
    bool IsCrateStolen() const { return m_CrateStolen != 0; }
    bool IsLeaving() const { return m_Leaving != 0; }
    // Whether the truck's swings are watched (from a rider's boarding to his fall).
    bool IsFallWatchOn() const { return m_FallWatch.active != 0; }
    int32_t GetBikeCount() const { return m_BikeCount; }
    int32_t GetRiderCount() const { return m_RiderCount; }
    GSTimedCratePickup* GetCratePickup() const;
    GSBiker* GetBike(int32_t n) const { return Bike(n); }
    GSBikerCharacter* GetRider(int32_t n) const { return Rider(n); }
    GSBikerChaseHud& Widget() { return m_Widget; }

protected:
    // Riders and bikes the chase keeps (tests put in their own).
    void AddBike(GSBiker* bike);
    void AddRider(GSBikerCharacter* rider);
    GSBikerCharacter* Rider(int32_t n) const;
    GSBiker* Bike(int32_t n) const {
        return n >= 0 && n < m_BikeCount ? static_cast<GSBiker*>(m_Bikes[n].Get()) : nullptr;
    }
    // The rider whose target is the player's trailer (the one aboard), or null.
    GSBikerCharacter* RiderOnTrailer() const;
    void SetBikesSpawnable(bool on);
    // The fall watch on or off, its history cleared either way.
    void SetFallWatch(bool on);
    // The grab meter's step: toward 100 at 20 a second unless paused.
    void UpdateGrab(float dt);

    // Weak: a wrecked bike may leave the world before the chase ends.
    ObjectRef m_Bikes[kMaxBikes];
    int32_t m_BikeCount = 0;
    ObjectRef m_Riders[kMaxBikes];
    int32_t m_RiderCount = 0;
    float m_AttackStart = 0.0f;
    float m_LastCheck = 0.0f;
    int32_t m_HitCount = 0;
    GSBikerChaseHud m_Widget;
    float m_Grab = 0.0f;
    float m_GrabTarget = 100.0f;
    uint8_t m_GrabPaused = 0;
    int32_t m_BikerLoadStep = 0;
    int32_t m_BikerUnloadStep = 0;
    GSFallTrigger m_FallWatch;
    uint8_t m_Attacking = 0;
    Archive* m_CrateArchive = nullptr;
    ObjectRef m_Crate;
    uint8_t m_Leaving = 0;
    uint8_t m_LeaveAllowed = 0;
    int32_t m_SavedCameraMode = 34;
    uint8_t m_CameraSaved = 0;
    int32_t m_Phase = NOT_READY;
    uint8_t m_CrateStolen = 0;
    int32_t m_ReadyStep = 0;
    int32_t m_Waited = 0;
    uint8_t m_WidgetShown = 0;
    uint8_t m_CrateRegistered = 0;
    uint8_t m_SwapAsked = 0;
};

extern GSBikerState* g_CurrentBikerState;
