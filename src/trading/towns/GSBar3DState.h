#pragma once
// The bar's 3D scene, queued by GSBarState as its cascaded sub-state 0: the bar's land
// block in the land's interior slot, the bar's characters (character loading, local
// message 9), the camera at the bar's action point 901, the "Bars" music and the bar's
// cut-scene "B_<bar>_<character tag>.cut" under a GSCutSceneState. When the cut-scene
// starts to play the scene sends "ENABLE" to the bar and lifts its load screen.
//
// A bar number outside 1-6 or a player without a character tag has no cut-scene: the bar
// is enabled at once (logged). The waits for the land and the music are bounded
// (LoadWait): a failure leaves that part out with a log and the scene goes on.

#include "camera/cutscene/CutSceneRequest.h"
#include "core/Maths.h"
#include "frontend/LoadWait.h"
#include "states/BaseState.h"
#include "trading/towns/GSBarState.h"

#include <cstdint>

class Location;
class T_ARCBANK;

struct BarSceneRow {
    const char* fileFormat; // "%s" is the character's tag
    int32_t sceneBlock;
    int32_t characters[5];
    int32_t characterCount;
    int32_t budgets[3]; // x 4096 bytes
};

class GSBar3DState : public States::BaseState {
public:
    static constexpr const char* kStateName = "GSBar3DState";
    static constexpr const char* kPlaylist = "Bars";
    static constexpr int32_t kCameraPoint = 901;
    static constexpr int32_t kCameraMode = 32;
    static constexpr int32_t kInteriorEntry = 0;
    static constexpr int32_t kForcedEntries = 3; // the bar's block and the rig's ground
    static constexpr int32_t kCutSceneSubState = 57;

    GSBar3DState(Location* location, BarCharacter* block);
    ~GSBar3DState() override;

    void Setup() override;
    int32_t Load() override;
    int32_t Update() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* /*message*/) override {}

    // The row of a bar number (1-6), null for any other.
    static const BarSceneRow* Row(int32_t bar);
    // The cut-scene's start routine.
    static void OnCutSceneStart();

    int32_t GetBarNumber() const { return m_BarNumber; }
    const char* GetCutSceneName() const { return m_CutSceneName; }

private:
    void EnableBar(const char* why);
    void PopLoadScreen();

    Location* m_Location;
    int32_t m_BarNumber = 0;
    const BarSceneRow* m_Row = nullptr;
    char m_CutSceneName[64] = {};
    Vec3 m_SavedPosition{0.0f, 0.0f, 0.0f};
    Vec3 m_SavedTarget{0.0f, 0.0f, 1.0f};
    bool m_CameraSaved = false;
    bool m_BlockForced = false;
    CutSceneRequest m_Request;
    BarCharacter* m_Block;
    int32_t m_LoadStep = 0;
    CutSceneHook m_SavedBeginHook = nullptr;
    T_ARCBANK* m_AnimationBank = nullptr;
    bool m_LoadScreenHeld = false;
    bool m_Started = false;
    bool m_CutSceneSeen = false;
    bool m_HasCutScene = false;
    LoadWait m_Wait;

    static inline GSBar3DState* s_Running = nullptr;
};
