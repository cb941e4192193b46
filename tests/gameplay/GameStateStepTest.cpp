// The in-game state's per-step update on a bare world: the order in which it drives a
// mover, the current camera and the pause key, what a paused step leaves out, the HUD
// hold-off, and force feedback coming back once a second after its last block; the end of
// a mission played from the menus.

#include "BareController.h"
#include "Headless.h"
#include "camera/Camera.h"
#include "gameplay/hud/GSHud.h"
#include "gameplay/ingame/BlockCounters.h"
#include "gameplay/ingame/CameraSlots.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/GSPauseState.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "gameplay/ingame/SceneInitState.h"
#include "gameplay/missions/GSMissionState.h"
#include "input/Controllers.h"
#include "shell/GameClock.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "world/land/Land.h"
#include "trading/world/GameLaunchInfo.h"
#include "world/Events.h"
#include "world/World.h"
#include "world/movers/Mover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace game_state_step_test {

namespace {

using Trace = std::vector<std::string>;

class TraceMover : public Mover {
public:
    explicit TraceMover(Trace* trace) : m_Trace(trace) {}
    void Think() override { m_Trace->push_back("mover think"); }
    void Update() override { m_Trace->push_back("mover update"); }
    void PreStep() override { m_Trace->push_back("mover pre-step"); }

private:
    Trace* m_Trace;
};

class TraceCamera : public Camera {
public:
    explicit TraceCamera(Trace* trace) : m_Trace(trace) {}
    void Think() override { m_Trace->push_back("camera think"); }
    void Update() override { m_Trace->push_back("camera update"); }

private:
    Trace* m_Trace;
};

// The first player's pad: the pause key as scripted, and the effects' restarts counted.
class TracePad : public BareController {
public:
    explicit TracePad(Trace* trace) : m_Trace(trace) {}
    bool IsPressed(int button) override {
        if (button != 5) return false;
        m_Trace->push_back("pause key");
        return pausePressed;
    }
    void StartEffects() override { ++effectsStarted; }
    bool pausePressed = false;
    int effectsStarted = 0;

private:
    Trace* m_Trace;
};

// The game state as the state machine has it once it runs (its scene is its cascade child).
class RunningGame : public GSGameState {
public:
    explicit RunningGame(const GameLaunchInfo& launch) : GSGameState(launch) { phase = PhaseRunning; }
};

GameLaunchInfo NoPlay() {
    GameLaunchInfo launch;
    launch.m_LeaveToFrontEnd = 1;
    return launch;
}

struct GameStateStep : ::testing::Test {
    void SetUp() override {
        GameClock::ResetAll();
        SetupGameWorld();
        if (!GSHud::IsBuilt()) GSHud::Build();
        savedPad = g_Controllers[0];
        g_Controllers[0] = &pad;
        g_BlockPause = 0;
        g_BlockForceFeedback = 0;
        g_ForceFeedbackDelay = 61;
        g_GamePaused = 0;
        g_CameraSlots.ReleaseAll();
        ASSERT_TRUE(g_CameraSlots.Add(&camera, CameraSlots::GAME_CAMERA, true, true));
        mover = new TraceMover(&trace);
        g_World.AddMover(mover);
        game = new RunningGame(NoPlay());
    }
    void TearDown() override {
        delete game;
        g_CameraSlots.ReleaseAll();
        ReleaseGameWorld();
        GSHud::Destroy();
        g_Controllers[0] = savedPad;
        g_BlockPause = 0;
        g_BlockForceFeedback = 0;
        g_ForceFeedbackDelay = 0;
        g_GamePaused = 0;
        GameClock::ResetAll();
    }
    // One update; what it did.
    Trace Step() {
        trace.clear();
        EXPECT_EQ(game->Update(), -1) << "the game state never ends by itself";
        return trace;
    }
    Trace trace;
    TracePad pad{&trace};
    TraceCamera camera{&trace};
    TraceMover* mover = nullptr;
    RunningGame* game = nullptr;
    Controller* savedPad = nullptr;
};

TEST_F(GameStateStep, AStepDrivesMoverCameraAndEventsInOrderAndReadsThePauseKeyLast) {
    EXPECT_EQ(game->GetLocalStates().GetCount(), 0) << "a no-play launch posts no local message";
    // The movers think a share at a time: within the third of a second every one has.
    const Trace plain{"camera think", "mover update", "camera update", "mover pre-step", "pause key"};
    const Trace thinking{"mover think", "camera think", "mover update", "camera update", "mover pre-step", "pause key"};
    int thoughtIn = 0;
    for (int i = 0; i < 20; ++i) {
        const float before = g_GameTimeSeconds;
        const Trace t = Step();
        EXPECT_NEAR(g_GameTimeSeconds - before, g_FixedStepLength, 1e-6f) << "step " << i;
        if (t == thinking) {
            ++thoughtIn;
        } else {
            EXPECT_EQ(t, plain) << "step " << i;
        }
    }
    EXPECT_GE(thoughtIn, 1);
    EXPECT_FLOAT_EQ(g_StepTime, g_FixedStepLength) << "the think pass's step time is put back";
}

TEST_F(GameStateStep, APausedStepHoldsTimeMoversAndTheEventFlushButStillRunsTheCameraAndThePauseKey) {
    Step(); // the event queue takes posts once a frame has ended
    ASSERT_NE(Events::Build<LandBlockEvent>(static_cast<int16_t>(3), 1), nullptr);
    g_GamePaused = 1;
    const float before = g_GameTimeSeconds;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Step(), (Trace{"camera think", "camera update", "pause key"})) << i;
    EXPECT_EQ(g_GameTimeSeconds, before) << "game time stands";
    EXPECT_EQ(Events::GetCount(), 1) << "the step's events are kept";
    g_GamePaused = 0;
    Step();
    EXPECT_GT(g_GameTimeSeconds, before);
    EXPECT_EQ(Events::GetCount(), 0) << "flushed at the end of the first running step";
}

TEST_F(GameStateStep, ThePauseKeyIsReadOnlyWithoutAPauseBlockAndItsStepRunsInFull) {
    pad.pausePressed = true;
    RaiseBlock(g_BlockPause);
    const Trace blocked = Step();
    EXPECT_TRUE(blocked.empty() || blocked.back() != "pause key") << "held: the key is not read";
    EXPECT_EQ(game->GetChild(), nullptr);
    LowerBlock(g_BlockPause);
    const Trace pressed = Step();
    ASSERT_FALSE(pressed.empty());
    EXPECT_EQ(pressed.back(), "pause key");
    EXPECT_NE(std::find(pressed.begin(), pressed.end(), "mover pre-step"), pressed.end()) << "the step ran in full";
    EXPECT_NE(dynamic_cast<GSPauseState*>(game->GetChild()), nullptr) << "the pause is the game's child";
    // With the pause over it, a second press spawns nothing more.
    States::BaseState* pause = game->GetChild();
    Step();
    EXPECT_EQ(game->GetChild(), pause);
    EXPECT_EQ(game->GetQueuedChild(), nullptr);
}

TEST_F(GameStateStep, TheHudHoldOffCountsDownToZeroAndStays) {
    game->SetHoldOff(4);
    for (int expected : {3, 2, 1, 0, 0, 0}) {
        Step();
        EXPECT_EQ(game->GetHoldOff(), expected);
    }
}

TEST_F(GameStateStep, ForceFeedbackComesBackOnceSixtyStepsAfterTheLastBlockIsLifted) {
    // Two states hold it; each raise set the delay back to 0.
    RaiseBlock(g_BlockForceFeedback);
    RaiseBlock(g_BlockForceFeedback);
    g_ForceFeedbackDelay = 0;
    for (int i = 0; i < 100; ++i) Step();
    EXPECT_EQ(pad.effectsStarted, 0) << "held";
    EXPECT_EQ(g_ForceFeedbackDelay, 0);
    LowerBlock(g_BlockForceFeedback);
    for (int i = 0; i < 100; ++i) Step();
    EXPECT_EQ(pad.effectsStarted, 0) << "one block is still up";
    LowerBlock(g_BlockForceFeedback);
    // Sixty steps count the delay up to 60; the next one restarts the effects.
    for (int i = 1; i <= 60; ++i) {
        Step();
        ASSERT_EQ(g_ForceFeedbackDelay, i);
    }
    EXPECT_EQ(pad.effectsStarted, 0);
    Step();
    EXPECT_EQ(pad.effectsStarted, 1);
    EXPECT_EQ(g_ForceFeedbackDelay, 61);
    // Paused steps count too, and nothing restarts a second time.
    g_GamePaused = 1;
    for (int i = 0; i < 100; ++i) Step();
    EXPECT_EQ(pad.effectsStarted, 1);
    // A block raised and lifted without setting the delay back restarts nothing.
    g_GamePaused = 0;
    RaiseBlock(g_BlockForceFeedback);
    Step();
    LowerBlock(g_BlockForceFeedback);
    for (int i = 0; i < 100; ++i) Step();
    EXPECT_EQ(pad.effectsStarted, 1);
    EXPECT_EQ(g_ForceFeedbackDelay, 61);
}

} // namespace

namespace {

// Off the road into the journey's destination, which is the career's town: the land keeps
// the town's block in its town entry; back on the road the entry is free again. A town
// without a block (-1) forces nothing.
TEST_F(GameStateStep, InATownTheLandKeepsTheTownsBlockAndBackOnTheRoadLetsItGo) {
    PlayerProfile profile;
    PlayerProfile* saved = g_PlayerProfile;
    g_PlayerProfile = &profile;
    for (const int32_t block : {1, -1}) {
        Location town;
        town.blockID = block;
        profile.GetCareer().m_CurrentLocation = &town;
        profile.m_JourneyDestination = &town;
        game->LeaveRoad();
        EXPECT_EQ(g_TownLandBlock, block);
        EXPECT_EQ(Land::GetForcedBlock(GSGameState::TOWN_FORCED_ENTRY), block >= 0 ? block : Land::FORCED_NONE);
        game->ReturnToRoad();
        EXPECT_EQ(g_TownLandBlock, -1);
        EXPECT_EQ(Land::GetForcedBlock(GSGameState::TOWN_FORCED_ENTRY), Land::FORCED_NONE);
        profile.GetCareer().m_CurrentLocation = nullptr;
        profile.m_JourneyDestination = nullptr;
    }
    g_PlayerProfile = saved;
}

// A mission played from the menus that has finished its outro leaves for the front end
// through a scene that saves the game first (its result would be lost otherwise), and the
// mission's end flag is taken. Without the flag (a mission given up) nothing is saved.
TEST_F(GameStateStep, AMissionFromTheMenusThatEndsIsSavedOnTheWayBackToTheFrontEnd) {
    PlayerProfile profile;
    PlayerProfile* saved = g_PlayerProfile;
    g_PlayerProfile = &profile;
    for (const bool outroDone : {true, false}) {
        SCOPED_TRACE(outroDone ? "outro done" : "given up");
        profile.m_LaunchInfo.m_Mission.missionGame = 1;
        profile.m_LaunchInfo.m_Mission.outsideCareer = 1;
        profile.m_LaunchInfo.m_AutoSave = 0;
        g_MissionEndFlag = outroDone ? 1 : 0;
        game->FinishGame();
        States::BaseState* spawned = game->GetQueuedChild() ? game->GetQueuedChild() : game->GetChild();
        const auto* scene = dynamic_cast<SceneInitState*>(spawned);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->GetLaunch().m_LeaveToFrontEnd, 1);
        EXPECT_EQ(scene->GetLaunch().m_AutoSave, outroDone ? 1 : 0);
        EXPECT_EQ(g_MissionEndFlag, 0);
    }
    game->KillChildState();
    g_PlayerProfile = saved;
}

} // namespace

} // namespace game_state_step_test
