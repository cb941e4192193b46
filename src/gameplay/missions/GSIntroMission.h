#pragma once
// The opening mission of a career (mission 0): the story cut-scene "t_zq.cut", then a
// drive to the career's starting town with a scripted police chase on. Reaching the
// starting town wins (tip 481), reaching another town loses (tip 482), being caught
// loses (tip 483); whatever the outcome the career goes on from the starting town. The
// intro cheat skips the whole story: the first play tick wins.
//
// While the cut-scene runs the land keeps the story's blocks (the six forced entries),
// the extra render pass is off and the ambient light is dimmed; the pause, force-feedback
// and camera-change blocks are held. Leaving the mission at any point gives all of it
// back, so that no block stays forced for the next game.

#include "camera/cutscene/CutSceneRequest.h"
#include "frontend/LoadWait.h"
#include "gameplay/missions/GSMissionState.h"

#include <cstdint>

class Location;

class GSIntroMission : public GSMissionState {
public:
    static constexpr const char* kStateName = "GSIntroMission";
    static constexpr int32_t kMissionNumber = 0;
    static constexpr const char* kCutScene = "t_zq.cut";
    static constexpr const char* kEndCutScene = "EndCutScene";
    // The land blocks the story keeps loaded, by forced entry.
    static constexpr int32_t kForcedEntries = 6;
    static constexpr int32_t kStoryBlocks[kForcedEntries] = {54, -1, 0, 31, -1, -1};
    enum Tip : int32_t { TIP_NONE = 0, TIP_START = 345, TIP_RIGHT_TOWN = 481, TIP_OTHER_TOWN = 482,
                         TIP_BUSTED = 483 };
    enum IntroStep : int32_t { STEP_BEGIN = 0, STEP_RELEASE = 1, STEP_WAIT = 2, STEP_RESTORE = 3, STEP_DONE = 4 };
    static constexpr int16_t kTownRegion = 5;
    static constexpr int32_t kTownPointKind = 21;
    static constexpr int32_t kTownIconKind = 3;
    static constexpr int32_t kStoryAmbient = 32;
    // The characters the story's cut-scene asks the loader for (the crowd and the dog are
    // minis), and the loader's values.
    static constexpr int32_t kCast[6] = {26, 27, 28, 48, 48, 49};
    static constexpr int32_t kCastFirstMini = 3;
    static constexpr int32_t kCastAnimationBudgets[2] = {215040, 71680};

    GSIntroMission();
    ~GSIntroMission() override;

    void Setup() override;
    int32_t Load() override;
    void Stop() override;
    int32_t Unload() override;
    void Cleanup() override;
    void OnMessage(States::GSMessage* message) override;
    void OnSetupDone() override;
    int32_t UpdateIntro() override;
    void OnIntroDone() override;
    int32_t UpdatePlay() override;
    int32_t UpdateLost() override { return 0; }
    int32_t UpdateWon() override { return 0; }
    int32_t UpdateOutro() override;
    void OnResultDone() override;

    bool IsSkipping() const { return m_Skip; }
    int32_t GetIntroStep() const { return m_IntroStep; }
    int32_t GetEndTip() const { return m_EndTip; }
    Location* GetStartLocation() const { return m_StartLocation; }
    bool AreBlocksForced() const { return m_BlocksForced; }
    const CutSceneRequest& GetRequest() const { return m_Request; }

protected:
    // Whether the truck is inside a town's region (kind 5); the town by the region's
    // action point (null when the world has none there).
    virtual bool TownReached(Location** town);
    // The career character's starting town.
    virtual Location* FindStartLocation();
    // Shows a tip of the world's tip control.
    virtual void ShowTip(int32_t textId);
    // Spawns the story's cut-scene and asks for its characters.
    virtual void StartCutScene();
    // The police chase of the drive.
    virtual void StartChase();

private:
    // The finished callback of the story's cut-scene: tells the mission (by name).
    static void OnCutSceneFinished(int32_t value);
    void ForceStoryBlocks();
    // The forced entries back to none, the extra pass on and the light restored: once.
    void RestoreLand();
    void ReleaseConstructionHold();
    void ReleaseIntroBlocks();
    void SetIntroPlayed();

    int32_t m_IntroStep = STEP_BEGIN;
    CutSceneRequest m_Request;
    Location* m_StartLocation = nullptr;
    class UserData* m_TownIcon = nullptr;
    int32_t m_EndTip = TIP_NONE;
    int32_t m_SavedAmbient[3] = {};
    bool m_AmbientSaved = false;
    bool m_Skip = false;
    bool m_BlocksForced = false;
    bool m_ConstructionHold = false;
    bool m_IntroBlocksHeld = false;
    bool m_StopLoadScreen = false;
    bool m_CutSceneEnded = false;
    int32_t m_HostGoneSteps = 0;
    LoadWait m_LandWait;
    LoadWait m_ChaseWait;
};
