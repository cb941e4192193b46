#pragma once
// A visit to a roadside sub-trader. The sub-trader spawner creates it as its child once
// the player has reached the sub-trader's location. The state takes the game camera into
// the cut-scene view, sets the player's rig aside (control mode 3, hidden), plays the
// sub-trader's cut-scene "ST_<tag>.cut" (greeting, idle chatter every 30 s without menu
// input, a farewell chosen by how the visit went) and runs the store in sub-trader mode
// as its child. When the store ends it asks whether to leave: yes plays the farewell and
// ends the visit, no opens the store again. The screen is held dark from construction
// until the cut-scene starts to play. At its end the state gives back the camera, the
// vehicles' control modes and the game's input blocks.
//
// A visit that cannot go on ends at once with a log, giving everything back: no trader at
// the location, no truck or trailer, a store that cannot be made. A cut-scene host that
// goes away without the cut-scene having started lifts the dark screen and the visit goes
// on without the scene; a line or count that no cut-scene answers counts as answered.

#include "camera/Camera.h"
#include "camera/cutscene/CutSceneRequest.h"
#include "core/RandNum.h"
#include "states/BaseState.h"
#include "trading/towns/GSStoreState.h"

#include <cstdint>

class Location;
class Trader;

class GSSubTraderCameraState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSSubTraderCameraState";
    static constexpr const char* kCutSceneState = "CutSceneState";
    static constexpr int32_t kCutSceneSubState = 57;
    static constexpr int32_t kRigControlMode = 3;
    static constexpr int32_t kCameraMode = 32;
    static constexpr float kIdleDelay = 30.0f;
    static constexpr int32_t kLeaveTitleText = 126;
    static constexpr int32_t kLeaveCargoText = 388;
    static constexpr int32_t kLeaveEmptyText = 389;
    enum Line : int32_t {
        LINE_NEUTRAL = 0,
        LINE_GREETING_FIRST = 1,
        LINE_GREETING = 2,
        LINE_IDLE = 3,
        LINE_LOSS = 4,
        LINE_PROFIT = 5,
        LINE_NO_TRADE = 6,
        LINE_EVEN = 7,
    };

    // Makes the store of the visit (null: the visit ends); tests replace it.
    using StoreMaker = GSStoreState* (*)(Location* location);

    GSSubTraderCameraState(Location* location, int32_t value, int32_t characterIndex);
    ~GSSubTraderCameraState() override;

    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;

    static void SetStoreMaker(StoreMaker maker);
    // The player's truck (0) and trailer (1); null restores the game state's.
    using RigSource = class VehicleMover* (*)(int32_t which);
    static void SetRigSource(RigSource source);
    // The running visit, null when none runs.
    static GSSubTraderCameraState* GetRunning() { return s_Running; }
    // The cut-scene's start routine: "ENABLE" to the visit, the two dark screens lifted.
    static void OnCutSceneStart();
    // The farewell line of a visit result (-1 for a value outside 0-3).
    static int32_t FarewellLine(int32_t visitResult);

    int32_t GetUpdateStep() const { return m_UpdateStep; }
    int32_t GetLoadStep() const { return m_LoadStep; }
    int32_t GetIntroLine() const { return m_IntroLine; }
    int32_t GetExitLine() const { return m_ExitLine; }
    bool IsEnabled() const { return m_Enabled != 0; }
    bool IsIntroDone() const { return m_IntroDone != 0; }
    bool IsIdlePending() const { return m_IdlePending != 0; }
    float GetIdleCountdown() const { return m_IdleCountdown; }
    int32_t GetFarewellCount(int32_t i) const { return m_FarewellCounts[i]; }
    const StoreInitialLine& GetBlockEntry(int32_t i) const { return m_Block[i]; }
    Trader* GetTrader() const { return m_Trader; }
    bool IsEnding() const { return m_Ending; }
    int32_t GetValue() const { return m_Value; }
    // The body of the last leave question (388 with cargo aboard, 389 without; 0 before).
    int32_t GetLeaveText() const { return m_LeaveText; }

private:
    void End(const char* why);
    void OpenStore();
    bool SendLine(int32_t lineCode, const char* reply);
    void AskCount(int32_t line, const char* reply);
    void CountReply(const char* text, int32_t count);
    void PopConstructionFade();

    Location* m_Location;
    int32_t m_UpdateStep = 0;
    int32_t m_SavedTruckMode = 0;
    int32_t m_SavedTrailerMode = 0;
    int32_t m_Value;
    int32_t m_SavedCameraMode = 0;
    CameraViewport m_Viewport;
    int32_t m_LoadStep = 0;
    StoreInitialLine m_Block[2];
    CutSceneRequest m_Request;
    Trader* m_Trader = nullptr;
    int32_t m_CharacterIndex;
    CutSceneLineRequest m_LineRequest;
    int32_t m_IntroLine = 0;
    int32_t m_ExitLine = 0;
    uint8_t m_Enabled = 0;
    uint8_t m_IntroDone = 0;
    uint8_t m_IdlePending = 0;
    float m_IdleCountdown = -1.0f;
    ShuffleList m_Idles;
    // No trade, profit, loss, even.
    int32_t m_FarewellCounts[4] = {1, 1, 1, 1};

    int32_t m_LeaveText = 0;
    bool m_FadePushed = false;
    bool m_BlocksRaised = false;
    bool m_RigSaved[2] = {false, false};
    bool m_CameraSaved = false;
    bool m_Ending = false;
    bool m_CutSceneStarted = false;
    bool m_CutSceneSeen = false;
    bool m_CutSceneQueued = false;

    static inline GSSubTraderCameraState* s_Running = nullptr;
};
