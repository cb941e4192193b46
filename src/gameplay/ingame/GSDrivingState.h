#pragma once
// The driving state: ordinary career driving between towns (local message type 2, sub-
// state 2 of the in-game state). It plays the start countdown movie and hands the truck
// to the player on its "go", counts the delivery bonus down on the HUD, handles turbos
// and quad damage, pays crash cash, fires the journey's chase once at a random time,
// sends out a support truck now and then, and ends when the truck reaches a town region
// (the parking event at the destination, the arrival summary elsewhere). "EXITNOW" (the
// game finished from outside) puts the career's cargo and cash back as they were when
// the drive started.

#include "gameplay/hud/EventClips.h"
#include "gameplay/hud/GSTimeDisplay.h"
#include "gameplay/hud/QuadDamage.h"
#include "gameplay/hud/RadioPlayer.h"
#include "gameplay/hud/CrashCash.h"
#include "gameplay/ingame/GSLocalMessage.h"
#include "gameplay/ingame/GSStagedState.h"
#include "states/flash/FlashDialog.h"
#include "trading/world/CargoItem.h"
#include "trading/world/WorldRecords.h"

#include <cstdint>
#include <memory>

class CareerState;
class GSVehicle;
class Location;
class VehicleMover;

// The vehicle last knocked by quad damage: the same vehicle is knocked once until
// another one is hit.
extern GSVehicle* g_LastQuadDamageVictim;

class GSDrivingState : public GSStagedState {
public:
    static constexpr const char* kStateName = "GSDrivingState";
    static constexpr int32_t kLocalType = 2;
    static constexpr float kKnockStrength = 3500000.0f;
    // The ten-second countdown shows once the bonus clock is at most this.
    static constexpr float kCountdownShowAt = 11.0f;

    GSDrivingState();
    ~GSDrivingState() override;

    // Registers the state's maker with the local-state manager (type 2).
    static void Register();

    void DrawLoad() override;
    void Draw() override;
    void DrawUnload() override;
    void Setup() override;
    int32_t Load() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnLeaveRequested() override;
    void OnMessage(States::GSMessage* message) override;
    // The per-frame hook: crash cash and the quad-damage knocks.
    void StepHook() override;
    int32_t UpdatePlay() override;

    void OnReached(Location* location);
    void OnDeliveryWon();
    void OnDeliveryFailed();
    void OnTurboPressed();
    void OnCollectedTurbo();
    void UpdateChaseEvent();
    void SpawnSupportVehicle();
    // The three support weights for a truck's health (none: no truck) and the career.
    struct SupportWeights {
        float turbo = 0.0f, repair = 0.0f, explosive = 0.0f;
    };
    static SupportWeights ComputeSupportWeights(const VehicleMover* truck, bool turboUpgrade, int32_t turbos);
    // The vehicle script a draw r in [0, 1) picks from the weights.
    static const char* ChooseSupportVehicle(const SupportWeights& weights, float r);
    // The quad-damage knock of a contact: once per victim, while quad damage is active.
    void KnockVictim(GSVehicle* victim, const Vec3& point, const Vec3& normal);

    // --- Read by tests and the HUD. ---
    int32_t GetLoadStep() const { return m_LoadStep; }
    bool IsGoSeen() const { return m_GoSeen != 0; }
    // The truck was handed over by the countdown movie's "go" (not for want of one).
    bool IsGoFromMovie() const { return m_GoFromMovie != 0; }
    bool IsBonusDecided() const { return m_BonusDecided != 0; }
    bool IsWon() const { return m_DeliveryWon != 0; }
    bool IsChaseStarted() const { return m_ChaseStarted != 0; }
    float GetChaseTime() const { return m_ChaseTime; }
    float GetSupportCountdown() const { return m_SupportCountdown; }
    void SetSupportCountdown(float seconds) { m_SupportCountdown = seconds; }
    int32_t GetCashBackup() const { return m_CashBackup; }
    Location* GetArrival() const { return m_Arrival; }
    GSBonusClock& BonusClock() { return m_BonusClock; }
    GSDrainMeter& TurboMeter() { return m_TurboMeter; }
    GSQuadDamage& QuadDamage() { return m_QuadDamage; }
    GSCrashCash& CrashCash() { return m_CrashCash; }
    FlashMovieDialog& CountdownMovie() { return m_CountdownMovie; }
    // The profile's radio while driving (null without a profile).
    RadioPlayer* GetRadio() { return m_Radio.get(); }

protected:
    // Where the state reaches the in-game state (tests record them instead).
    virtual void PostLocal(const GSLocalMessage& message);
    virtual void StartPoliceChase();
    virtual void StartBikerChase();
    // True when the traffic manager took the request.
    virtual bool RequestSupportVehicle(const char* script);
    // The traffic manager exists, no support truck is out and nothing is pending.
    virtual bool CanSpawnSupport();
    virtual VehicleMover* PlayerTruck();
    virtual VehicleMover* PlayerTrailer();

private:
    // Answers the countdown movie's "go": the truck is the player's to drive.
    class GoListener : public FlashLabelListener {
    public:
        explicit GoListener(GSDrivingState* owner) : m_Owner(owner) {}
        void OnLabel(FlashDialog* dialog, const char* name, int32_t index, float time) override;

    private:
        GSDrivingState* m_Owner;
    };
    void ReleaseTruck();
    void ShowCountdown();
    bool UnloadParts();

    GSCrashCash m_CrashCash;
    GSBonusClock m_BonusClock;
    GSQuadDamage m_QuadDamage;
    GSDrainMeter m_TurboMeter;
    CareerState* m_Career = nullptr;
    float m_SupportCountdown = 0.0f;
    float m_ChaseTime = 0.0f;
    uint8_t m_ChaseStarted = 0;
    int32_t m_LoadStep = 0;
    int32_t m_UnloadStep = 0;
    uint8_t m_Stopped = 0;
    CargoItem m_CabBackup[CARGO_SLOTS];
    CargoItem m_TrailerBackup[CARGO_SLOTS];
    int32_t m_CashBackup = 0;
    GSMissionCountdown m_Countdown;
    FlashMovieDialog m_CountdownMovie;
    GoListener m_GoListener{this};
    uint8_t m_DeliveryWon = 0;
    uint8_t m_BonusDecided = 0;
    uint8_t m_CountdownShown = 0;
    uint8_t m_GoSeen = 0;
    uint8_t m_GoFromMovie = 0;
    uint8_t m_TruckReady = 1;
    uint8_t m_MoviePlaying = 0;
    Location* m_Arrival = nullptr;
    std::unique_ptr<RadioPlayer> m_Radio;
};
