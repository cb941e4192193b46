// The demo cut-scene in the running game: a test state sets the demo level up as the
// in-game state does, puts the demo truck (mover id 0, its engine running) and a stand-in
// for the yard hand (mover id 40) in the world, fills a request that replies to itself
// and spawns DoCutSceneState (under a host beside it) with "ST_DEMO.cut". The three states follow one another,
// "CUTSCENEREADY" arrives, the game camera follows the first camera's shot (the frames
// read back early and late in it show the land where the shot's pose puts it), the truck's
// engine stops on its command at 1 s, the message command's text arrives once, and
// "FINISHEDCUTSCENE" follows the end of the opening block at 4 s. A second run, skipped
// with its skip button (Return) after its horn, finishes well before that and still
// leaves the truck's engine off, as the played run does. Neither run leaves an archive,
// a bank or a voice's buffers behind.

#include "GameLoop.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "LevelRun.h"
#include "camera/cutscene/CutSceneState.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "core/ScriptReader.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "platform/dsound/DSoundTestHooks.h"
#include "platform/win32/WindowSDL.h"
#include "shell/CGVX.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "vehicle/Engine.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

namespace cut_scene_run_test {

namespace {

struct PlayRun {
    std::vector<std::string> states; // the test state's children, as they change
    int readyAt = -1;
    int finishedAt = -1;
    int messages = 0;
    bool engineRunningBefore = false;
    bool engineRunningAfter = true;
    int engineStoppedAt = -1;
    Vec3 cameraEarly{0, 0, 0};
    Vec3 cameraLate{0, 0, 0};
    int soundsStarted = -1;
    int banksBefore = -1, banksWhilePlaying = -1, banksAfter = -1;
    int sourcesBefore = -1, buffersBefore = -1;
    int sourcesAfter = -1, buffersAfter = -1;
    int buffersWhilePlaying = -1;
    // The two cameras' path and script archives were asked for by the time the cut-scene's
    // set-up had run, beside the camera dummy that its loading waits for first.
    bool camerasAskedAtSetup = false;
};

int BankCount() {
    int n = 0;
    for (T_ARCBANK* bank = T_ARCBANK::GetFirstBank(); bank; bank = bank->GetNext()) ++n;
    return n;
}

struct Seen {
    bool loaded = false;
    bool built = false;
    PlayRun runs[2];
    int finishedValue = -1;
    int finishedCalls = 0;
    int shotWanted = 0; // 1 early in the first run's shot, 2 late in it
    bool done = false;
};

Seen* g_Seen = nullptr;

void Finished(int32_t value) {
    g_Seen->finishedValue = value;
    ++g_Seen->finishedCalls;
}

// Hosts the cut-scene's three states (a parent's update waits while it has a child, and
// the test state steps the world every step).
// Records the names of its children as each is set up.
class CutSceneHost : public States::BaseState {
public:
    CutSceneHost() { SetName("CutSceneHost"); }
    int32_t Update() override { return -1; }
    void OnChildSetup() override {
        if (GetChild() && names) names->push_back(GetChild()->GetName());
        if (GetChild() && run && std::strcmp(GetChild()->GetName(), "CutSceneState") == 0) {
            run->camerasAskedAtSetup = true;
            for (const char* name : {"CutSceneCam01.arc", "CutSceneShot01.arc", "CutSceneCam02.arc", "CutSceneShot02.arc"})
                run->camerasAskedAtSetup = run->camerasAskedAtSetup && IsArchiveListed(name);
        }
    }
    std::vector<std::string>* names = nullptr;
    PlayRun* run = nullptr;
};

class CutSceneDemoState : public States::BaseState {
public:
    explicit CutSceneDemoState(Seen* seen) : m_Seen(seen) { SetName("CutSceneDemo"); }

    int32_t Update() override {
        if (m_Step == 0) {
            m_Focus = levelrun::SetUpLevelWithFocus(Vec3{150, 0, 128});
            m_Step = 1;
        }
        if (!m_Seen->loaded) {
            m_Seen->loaded = levelrun::LoadStep(&m_Load);
            return -1;
        }
        ++m_Step;
        levelrun::InGameStep();
        if (m_Truck == nullptr && !Build()) return -1;
        if (m_Run < 2) Watch(m_Seen->runs[m_Run]);
        if (m_Step > 2500) m_Seen->done = true;
        return -1;
    }

    void OnMessage(States::GSMessage* message) override {
        if (m_Run >= 2) return;
        PlayRun& run = m_Seen->runs[m_Run];
        if (std::strcmp(message->text, "CUTSCENEREADY") == 0 && run.readyAt < 0) {
            run.readyAt = m_Since;
            // Placing the truck on its action point stops its engine; it runs again
            // until the engine command.
            if (Engine* engine = TruckEngine()) engine->Start();
        }
        if (std::strcmp(message->text, "CUTSCENEDEMO") == 0 && message->value == 7) ++run.messages;
        if (std::strcmp(message->text, "FINISHEDCUTSCENE") == 0) {
            run.finishedAt = m_Since;
            m_Next = true;
        }
    }

    // The frame through the game camera, as the in-game state draws it; the cut-scene's
    // state draws its letterbox over it. Only the frames around the two read back are
    // drawn (drawing is slow under the sanitizers).
    void Draw() override {
        GSCamera* camera = GSCamera::s_Instance;
        if (camera == nullptr || m_Truck == nullptr || m_Run != 0) return;
        const int since = m_Seen->runs[0].readyAt >= 0 ? m_Since - m_Seen->runs[0].readyAt : -1;
        if (!(since >= 12 && since <= 24) && !(since >= 87 && since <= 99)) return;
        GrSetAmbientColour(255, 255, 255);
        camera->SetupRender();
        camera->RenderLandPrePass();
        camera->Render();
        camera->EndRender();
    }

private:
    Engine* TruckEngine() const { return m_Truck ? ObjectCast<Engine>(m_Truck->m_Engine) : nullptr; }

    bool Build() {
        ScriptReader tyres;
        if (tyres.OpenFile("demotyres.tyr")) ReadTyreDefinitions(tyres);
        tyres.CloseAll();
        ScriptReader reader;
        if (reader.OpenFile("demotruck.veh")) {
            reader.NextToken();
            if (reader.TokenIs("VEHICLE-MOVER-TYPE")) m_Truck = ReadVehicleMoverType(&g_World, reader);
        }
        reader.CloseAll();
        if (m_Truck == nullptr) {
            m_Seen->done = true;
            return false;
        }
        m_Truck->m_Id = 0;
        m_Truck->SetPosition(Vec3{150.0f, 2.5f, 124.0f});
        m_Truck->Enable();
        auto* hand = new Mover;
        hand->m_Id = 40;
        g_World.AddMover(hand);
        hand->SetPosition(Vec3{152.0f, 0.0f, 127.0f});
        m_Seen->built = true;
        BeginRun();
        return true;
    }

    void BeginRun() {
        m_Since = 0;
        m_Next = false;
        if (Engine* engine = TruckEngine()) engine->Start();
        m_Seen->runs[m_Run].engineRunningBefore = TruckEngine() && TruckEngine()->IsRunning();
        m_Seen->runs[m_Run].banksBefore = BankCount();
        m_Seen->runs[m_Run].sourcesBefore = DirectSoundLiveSources();
        m_Seen->runs[m_Run].buffersBefore = DirectSoundLiveAlBuffers();
        CutSceneRequest request;
        std::strcpy(request.replyStateName, "CutSceneDemo");
        request.sceneBank = g_DataBank;
        request.dataBank = g_DataBank;
        request.soundBank = g_SoundBank;
        request.extraIds[0] = 0;
        request.extraIds[1] = 1;
        if (m_Run == 1) request.skipButtons[0] = 28;
        g_Seen = m_Seen;
        g_CutSceneFinishedCallback = &Finished;
        if (m_Host == nullptr) {
            m_Host = new CutSceneHost();
            SpawnSubState(1, m_Host, false, false);
        }
        m_Host->names = &m_Seen->runs[m_Run].states;
        m_Host->run = &m_Seen->runs[m_Run];
        m_Host->SpawnState(new DoCutSceneState("ST_DEMO.cut", g_DataBank, request, 3 + m_Run), false, false);
    }

    void Watch(PlayRun& run) {
        ++m_Since;
        BaseState* now = m_Host->GetChild();
        if (auto* scene = dynamic_cast<CutSceneState*>(now)) {
            run.soundsStarted = scene->soundsStarted;
        }
        Engine* engine = TruckEngine();
        if (run.engineStoppedAt < 0 && run.readyAt >= 0 && engine && !engine->IsRunning()) run.engineStoppedAt = m_Since - run.readyAt;
        Camera* camera = GetCurrentCamera();
        if (run.readyAt >= 0 && camera) {
            if (m_Since - run.readyAt == 15) {
                run.cameraEarly = camera->GetPosition();
                if (m_Run == 0) m_Seen->shotWanted = 1;
            }
            if (m_Since - run.readyAt == 90) {
                run.cameraLate = camera->GetPosition();
                if (m_Run == 0) m_Seen->shotWanted = 2;
            }
        }
        // The second run: its skip button once ready.
        if (m_Run == 1 && run.readyAt >= 0) {
            if (m_Since == run.readyAt + 45) Key(true);
            if (m_Since == run.readyAt + 47) Key(false);
        }
        if (run.readyAt >= 0 && m_Since == run.readyAt + 10) {
            run.banksWhilePlaying = BankCount();
            run.buffersWhilePlaying = DirectSoundLiveAlBuffers();
        }
        if (m_Next && !m_Host->GetChild() && !m_Host->GetQueuedChild()) {
            // The run's banks, sample buffers and voices are given back with its states.
            run.banksAfter = BankCount();
            run.sourcesAfter = DirectSoundLiveSources();
            run.engineRunningAfter = TruckEngine() && TruckEngine()->IsRunning();
            run.buffersAfter = DirectSoundLiveAlBuffers();
            ++m_Run;
            if (m_Run < 2) {
                BeginRun();
            } else {
                m_Seen->done = true;
            }
        }
    }

    static void Key(bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = SDLK_RETURN;
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        e.key.windowID = SDL_GetWindowID(Win32GetSDLWindow(static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle()));
        SDL_PushEvent(&e);
    }

    Seen* m_Seen;
    int m_Step = 0;
    int m_Load = 0;
    int m_Run = 0;
    int m_Since = 0;
    bool m_Next = false;
    Mover* m_Focus = nullptr;
    VehicleMover* m_Truck = nullptr;
    CutSceneHost* m_Host = nullptr;
};

// Where YARDPAN, at the point of its path where the eye is `eye`, puts a world point on
// the 640 x 480 screen: the eye runs (-12, 3, -10) to (2, 3, -14) and the target (0, 1, 0)
// to (0, 1, 2) over the shot, and the first camera's view is 50 degrees wide.
std::pair<float, float> PathProjection(const Vec3& eye, const Vec3& point) {
    const float along = (eye.x + 12.0f) / 14.0f;
    const Vec3 target{0.0f, 1.0f, 2.0f * along};
    Vec3 forward = target - eye;
    forward = forward * (1.0f / std::sqrt(forward.Dot(forward)));
    Vec3 right{forward.z, 0.0f, -forward.x}; // up (0, 1, 0) across forward
    right = right * (1.0f / std::sqrt(right.Dot(right)));
    const Vec3 up{forward.y * right.z - forward.z * right.y, forward.z * right.x - forward.x * right.z,
                  forward.x * right.y - forward.y * right.x};
    const Vec3 d = point - eye;
    const float depth = d.Dot(forward);
    const float halfWidth = std::tan(25.0f * 3.14159265f / 180.0f);
    const float halfHeight = halfWidth * 480.0f / 640.0f;
    return {320.0f * (1.0f + d.Dot(right) / depth / halfWidth), 240.0f * (1.0f - d.Dot(up) / depth / halfHeight)};
}

// The demo land's flat green ground, against the black where nothing is drawn.
bool IsLand(const TestImage& image, int x, int y) {
    const uint32_t c = image.at(x * image.width / 640, y * image.height / 480);
    const int red = int(c >> 16 & 0xFF), green = int(c >> 8 & 0xFF);
    return green > 100 && green > red + 40;
}

// Along the land's two edges through the origin (south, z = 0, and west, x = 0), each
// point on the screen has the land just above it and nothing just below.
void ExpectLandEdgesOnPath(const TestImage& image, const Vec3& eye, const char* when) {
    int checked = 0;
    for (float s = 1.0f; s <= 40.0f; s += 3.0f) {
        for (const Vec3& point : {Vec3{s, 0, 0}, Vec3{0, 0, s}}) {
            const auto [x, y] = PathProjection(eye, point);
            if (x < 4.0f || x > 636.0f || y < 12.0f || y > 468.0f) continue;
            ++checked;
            EXPECT_TRUE(IsLand(image, int(x), int(y) - 8)) << when << " above (" << x << ", " << y << ")";
            EXPECT_FALSE(IsLand(image, int(x), int(y) + 8)) << when << " below (" << x << ", " << y << ")";
        }
    }
    EXPECT_GE(checked, 6) << when;
}

struct CutSceneRun : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 1200;
    }
    void TearDown() override {
        ReleaseTyreModels();
        GameLoopTest::TearDown();
    }
};

} // namespace

TEST_F(CutSceneRun, TheDemoCutScenePlaysToItsEndAndASkippedOneEndsEarly) {
    Seen seen;
    CutSceneDemoState* state = nullptr;
    TestImage early, late;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (state == nullptr && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            state = new CutSceneDemoState(&seen);
            GSTopState::Instance()->SpawnState(state, false, false);
        }
        if (seen.shotWanted == 1 && early.width == 0) early = Presented();
        if (seen.shotWanted == 2 && late.width == 0) late = Presented();
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded);
    ASSERT_TRUE(seen.built) << log.text();
    EXPECT_TRUE(log.contains(" ******************  Cutscene with ST_DEMO.cut ************\n"));

    const PlayRun& played = seen.runs[0];
    EXPECT_EQ(played.states, (std::vector<std::string>{"DoCutSceneState", "CutSceneDataRead", "CutSceneState"}));
    EXPECT_TRUE(played.camerasAskedAtSetup);
    ASSERT_GE(played.readyAt, 0) << log.text();
    ASSERT_GE(played.finishedAt, 0) << log.text();
    // The opening block ends at 4 s (240 steps of 1/60 s) of its clock, which holds while
    // the spoken line plays (the animation linked to it waits for it).
    EXPECT_TRUE(log.contains(" ***************     Holding time    ***************\n"));
    EXPECT_GE(played.finishedAt - played.readyAt, 225);
    EXPECT_LE(played.finishedAt - played.readyAt, 900);
    EXPECT_TRUE(played.engineRunningBefore);
    // The engine command at 1 s.
    EXPECT_GE(played.engineStoppedAt, 45);
    EXPECT_LE(played.engineStoppedAt, 65);
    EXPECT_EQ(played.messages, 1);
    EXPECT_EQ(played.soundsStarted, 1);
    // YARDPAN moves the eye from x -12 towards x 2 over its 120 frames.
    EXPECT_LT(played.cameraEarly.x, -9.0f);
    EXPECT_GT(played.cameraLate.x, played.cameraEarly.x + 3.0f);
    // The frames read back at those two times show the land's south-west corner (the
    // world's origin) and its two near edges where YARDPAN's pose at that time puts them.
    ASSERT_NE(early.width, 0);
    ASSERT_NE(late.width, 0);
    ExpectLandEdgesOnPath(early, played.cameraEarly, "early");
    ExpectLandEdgesOnPath(late, played.cameraLate, "late");
    const auto [earlyX, earlyY] = PathProjection(played.cameraEarly, Vec3{0, 0, 0});
    const auto [lateX, lateY] = PathProjection(played.cameraLate, Vec3{0, 0, 0});
    EXPECT_GT(std::hypot(lateX - earlyX, lateY - earlyY), 8.0f) << "the corner moves on the screen";

    const PlayRun& skipped = seen.runs[1];
    ASSERT_GE(skipped.readyAt, 0);
    ASSERT_GE(skipped.finishedAt, 0);
    EXPECT_LT(skipped.finishedAt - skipped.readyAt, 120);
    EXPECT_EQ(seen.finishedCalls, 2);
    EXPECT_EQ(seen.finishedValue, 4);
    // The skip came before the engine command at 1 s; the engine is off after both runs,
    // so the truck's engine layers are silent and hold no voice.
    EXPECT_FALSE(played.engineRunningAfter);
    EXPECT_FALSE(skipped.engineRunningAfter);
    // Everything the two runs streamed was let go by the end: no archive is held and
    // no bank stays. The voice that played the horn stays in the pool with its OpenAL
    // source and the sample buffer it shares until the next sound takes it: the second
    // run, which played the horn too before its skip, leaves no more than the first.
    EXPECT_FALSE(log.contains("references still held")) << log.text();
    EXPECT_EQ(skipped.soundsStarted, 1);
    for (const PlayRun* run : {&played, &skipped}) {
        EXPECT_GT(run->banksBefore, 0);
        EXPECT_EQ(run->banksAfter, run->banksBefore);
    }
    EXPECT_GT(played.buffersWhilePlaying, played.buffersBefore);
    EXPECT_EQ(skipped.sourcesAfter, played.sourcesAfter);
    EXPECT_EQ(skipped.buffersAfter, played.buffersAfter);
}

} // namespace cut_scene_run_test
