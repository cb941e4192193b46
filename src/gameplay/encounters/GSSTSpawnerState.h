#pragma once
// One visit at a roadside sub-trader: the sub-trader encounter spawns it as its child
// once the player has stopped on the trader's spot. It reports the arrival to the
// driving state ("REACHED", which closes the journey and brings up the arrival summary),
// waits for the summary to come and go, runs the trading scene at the sub-trader
// (GSSubTraderCameraState) as its child, then asks for the sat-nav (local type 5, mode
// 7) and lives until the sat-nav has finished. Instant fades on the top state cover each
// hand-over; the pause is blocked while it exists. A sat-nav that has not started after
// kSatNavWaitPolls polls of the unload (its request was lost) is given up: logged, the
// fade popped and the visit over, so that the game does not stay blacked out and paused.
//
// Messages: "SUMMARYFADE" (the summary is leaving: one more fade held until the scene is
// up) and "EXITNOW" (the game is ending: leave without the sat-nav).

#include "states/BaseState.h"

#include <cstdint>

class Location;

class GSSTSpawnerState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSSTSpawnerState";
    static constexpr int32_t kSatNavType = 5;
    static constexpr int32_t kSatNavMode = 7;
    static constexpr int32_t kSummaryType = 15;
    static constexpr int32_t kSatNavWaitPolls = 300;

    // Whether a local state of the type runs; the in-game state's manager by default.
    using RunningTest = bool (*)(int32_t type);
    // Makes the trading scene; GSSubTraderCameraState by default.
    using SceneMaker = States::BaseState* (*)(Location* town, int32_t standPoint, int32_t character);
    // Asks for the sat-nav of the town; a local message to the in-game state by default.
    using SatNavPoster = void (*)(Location* town);

    GSSTSpawnerState(Location* town, int32_t standPoint, int32_t character, bool returning);

    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;

    // Null puts a hook back to its default.
    static void SetHooks(RunningTest running, SceneMaker scene, SatNavPoster satNav);

    int32_t GetLoadStep() const { return m_LoadStep; }
    int32_t GetUnloadStep() const { return m_UnloadStep; }
    bool IsPopFadePending() const { return m_PopFadePending != 0; }
    bool IsExiting() const { return m_ExitNow != 0; }

private:
    int32_t m_LoadStep = 0;
    int32_t m_UnloadStep = 0;
    int32_t m_SatNavWait = 0; // unload polls without a sat-nav
    Location* m_Town;
    int32_t m_StandPoint;
    int32_t m_Character;
    uint8_t m_PopFadePending = 0;
    uint8_t m_ExitNow = 0;
    uint8_t m_Returning;
};
