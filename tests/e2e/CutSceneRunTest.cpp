// The demo cut-scene in the running game: a test state sets the demo level up as the
// in-game state does, puts the demo truck (mover id 0, its engine running) in the world
// and casts the level's walker (the demo figure, a character) as the yard hand (mover id
// 40), fills a request that replies to itself
// and spawns DoCutSceneState (under a host beside it) with "ST_DEMO.cut". The three states follow one another,
// "CUTSCENEREADY" arrives, the game camera follows the first camera's shot (the frames
// read back early and late in it show the land where the shot's pose puts it), the truck's
// engine stops on its command at 1 s, the message command's text arrives once, and
// "FINISHEDCUTSCENE" follows the end of the opening block at 4 s. A second run, skipped
// with its skip button (Return) after its horn, finishes well before that and still
// leaves the truck's engine off, as the played run does. Neither run leaves an archive,
// a bank or a voice's buffers behind. The hand looks as the truck pulls up, its mouth
// follows its spoken line, and then it waves: two frames of the wave, drawn from above,
// show the figure in two poses; the gate's swing that the yard's land script adds to land
// block 0's animators plays, and goes with the cut-scene, which lets the hand go. The
// yard sign's board, drawn face on before its morph command and once the command has
// ramped its morph target to full weight, stands twice as high in the second frame.

#include "GameLoop.h"
#include "LevelRun.h"
#include "TopView.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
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
#include "scene/T_INSTANCE.h"
#include "scene/T_MESHINSTANCE.h"
#include "scene/anim/AnimGraph.h"
#include "scene/anim/AnimatorList.h"
#include "scene/anim/MoveMan.h"
#include "scene/anim/UserAnimNode.h"
#include "shell/CGVX.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "vehicle/Engine.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandBlockExtra.h"
#include "world/land/LandContact.h"
#include "world/movers/Character.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <string>
#include <tuple>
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
    // The hand: its actions (graph node ids) in the order they came, its mouth, its
    // eyes; block 0's animators while playing and after, the added gate's swing.
    std::vector<int> actions;
    bool mouthMoved = false;
    bool eyesOnHead = false;
    int animatorsWhilePlaying = -1, animatorsAfter = -1;
    bool addedGateSwung = false;
    bool handLetGo = false;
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
    bool walker = false;
    int waveShotWanted = 0; // 1, 2: the first and second frame of the wave drawn
    float waveTimes[2] = {-1.0f, -1.0f};
    int boardShotWanted = 0; // 1, 2: the board drawn before its morph and at full weight
    float boardWeights[2] = {-1.0f, -1.0f};
};

Seen* g_Seen = nullptr;

// Land block 0's animator list (the level gives its extra one).
AnimatorList* BlockZeroAnimators() {
    LandBlock* block = Land::GetBlockRecord(0);
    return block && block->m_Extra ? block->m_Extra->m_Animators : nullptr;
}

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
        if (DrawWave() || DrawBoard()) return;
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

    // The wave's node (the walker's graph node 4) while it is the hand's action.
    AnimNode* WaveNode() const {
        MoveMan* network = m_Hand ? m_Hand->GetMoveMan() : nullptr;
        return network && network->GetActionId() == 4 ? m_Hand->GetAnimGraph().FindNode(4) : nullptr;
    }

    // Twice in the first run's wave, the figure from straight above, centred on it (2
    // clip units a world unit): near the wave's frame 8 (the spine rocked to one side)
    // and its frame 23 (to the other).
    bool DrawWave() {
        AnimNode* wave = m_Run == 0 ? WaveNode() : nullptr;
        if (wave == nullptr || m_Seen->waveShotWanted >= 2 || m_Hand->m_Instance == nullptr) return false;
        const float at = wave->GetTime();
        const int shot = m_Seen->waveShotWanted;
        if (!(shot == 0 && at >= 6.5f && at <= 9.5f) && !(shot == 1 && at >= 21.5f && at <= 24.5f)) return false;
        const Vec3 p = m_Hand->GetPosition();
        SetTopView(2.0f, -2.0f * p.x, -2.0f * p.z, p.y + 5.0f);
        GrSetAmbientColour(255, 255, 255);
        m_Hand->m_Instance->Draw();
        m_Seen->waveTimes[shot] = at;
        m_Seen->waveShotWanted = shot + 1;
        return true;
    }

    // Twice in the first run, the sign's board (the cut-scene's INSTANCES entry 2) face on,
    // as in its own frame (x across, y up) at 0.5 clip units a world unit, its foot half
    // a clip unit below the middle: between the early and the late camera frames, before
    // the morph command at 2 s, and once the command has given the target its last weight.
    bool DrawBoard() {
        if (m_Run != 0 || m_Seen->boardShotWanted >= 2 || m_Seen->runs[0].readyAt < 0) return false;
        auto* scene = dynamic_cast<CutSceneState*>(m_Host->GetChild());
        auto* board = scene ? dynamic_cast<T_MESHINSTANCE*>(scene->GetInstanceNode(2)) : nullptr;
        if (board == nullptr) return false;
        const int since = m_Since - m_Seen->runs[0].readyAt;
        const float weight = board->GetLightWeight(0);
        const int shot = m_Seen->boardShotWanted;
        if (!(shot == 0 && since >= 30 && since < 80 && weight == 0.0f) && !(shot == 1 && since > 100 && weight == 1.0f))
            return false;
        T_INSTANCE* root = board;
        while (root->GetParent()) root = root->GetParent();
        root->UpdateWorldMatrix();
        float w[16];
        board->GetWorldMatrix(w);
        SetFaceView(w, 0.5f, 0.0f, -0.5f);
        GrSetAmbientColour(255, 255, 255);
        board->Draw();
        m_Seen->boardWeights[shot] = weight;
        m_Seen->boardShotWanted = shot + 1;
        return true;
    }

    // A view without perspective through a node's own frame (`world`: rotation and
    // position): its x across the screen, its y up, its z away from the eye, `scale`
    // clip units a world unit, its origin moved by (`offsetX`, `offsetY`) clip units.
    static void SetFaceView(const float* world, float scale, float offsetX, float offsetY) {
        D3DMATRIX view{};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) view.m[r][c] = world[4 * c + r];
        }
        for (int c = 0; c < 3; ++c)
            view.m[3][c] = -(world[12] * world[4 * c] + world[13] * world[4 * c + 1] + world[14] * world[4 * c + 2]);
        view.m[3][2] += 5.0f;
        view.m[3][3] = 1.0f;
        GameRendererImpl::getInstance()->setViewMatrix(view);
        SetFlatProjection(scale, offsetX, offsetY);
    }

    // The level's walker, woken on block 0's grass near the yard, cast as the hand.
    Character* CastHand() {
        Character* walker = nullptr;
        for (int32_t s = 0; s < World::MAX_MOVERS && walker == nullptr; ++s) {
            Character* c = ObjectCast<Character>(g_World.GetMover(s));
            if (c && std::strcmp(c->GetName(), "WALKER") == 0) walker = c;
        }
        if (walker == nullptr) return nullptr;
        walker->m_Id = 40;
        walker->Enable();
        LandContact probe;
        const float ground = probe.TestSegment(Vec3{152, 20, 127}, Vec3{152, -20, 127}) ? probe.GetHitPoint().y : 0.0f;
        walker->SetPosition(Vec3{152.0f, ground, 127.0f});
        return walker;
    }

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
        m_Hand = CastHand();
        m_Seen->walker = m_Hand != nullptr;
        if (m_Hand == nullptr) {
            m_Seen->done = true;
            return false;
        }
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
        WatchCast(run, now != nullptr);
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
            MoveMan* network = m_Hand->GetMoveMan();
            run.handLetGo = network && !network->HasAction() && network->GetUserNodeId() < 0;
            if (AnimatorList* list = BlockZeroAnimators()) run.animatorsAfter = list->GetAnimatorCount();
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

    // What the cut-scene does to its cast while it plays.
    void WatchCast(PlayRun& run, bool playing) {
        if (!playing || run.readyAt < 0) return;
        MoveMan* network = m_Hand->GetMoveMan();
        const int action = network ? network->GetActionId() : -1;
        if (action >= 0 && (run.actions.empty() || run.actions.back() != action)) run.actions.push_back(action);
        if (m_Hand->GetLipSyncTarget()->currentPhoneme >= 0) run.mouthMoved = true;
        // The eyes' node set up on the figure's head and eyes that the file names.
        if (auto* eyes = dynamic_cast<UserAnimNode*>(m_Hand->GetAnimGraph().FindNode(666))) {
            T_INSTANCE* figure = m_Hand->m_Instance;
            run.eyesOnHead = run.eyesOnHead || (figure && eyes->GetHead() == figure->FindChild("HEAD") &&
                                                eyes->GetEye(0) == figure->FindChild("EYE_L") && eyes->HasEyes());
        }
        if (AnimatorList* list = BlockZeroAnimators()) {
            run.animatorsWhilePlaying = std::max(run.animatorsWhilePlaying, list->GetAnimatorCount());
            AnimNode* swing = list->GetAnimatorCount() > 2 ? list->GetGraph(2)->FindNode(0) : nullptr;
            if (swing && list->IsActive(2) && swing->GetPlayMode() == ANIM_FORWARD_ONCE && swing->GetTime() > 0.0f)
                run.addedGateSwung = true;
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
    Character* m_Hand = nullptr;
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

// The demo land's grass: green well over blue and over red, unlike the railway's grey
// ballast and its rails.
bool IsGrass(const TestImage& image, int x, int y) {
    const uint32_t c = image.at(x * image.width / 640, y * image.height / 480);
    const int red = int(c >> 16 & 0xFF), green = int(c >> 8 & 0xFF), blue = int(c & 0xFF);
    return green > blue + 40 && green > red + 10;
}

// Along the railway on the level ground south of the road (its rails on z = 16 from
// x = 20), each point on the screen has the ballast's grey within a few pixels and the
// grass a little nearer to the eye, below it on the screen.
void ExpectRailwayOnPath(const TestImage& image, const Vec3& eye, const char* when) {
    int checked = 0;
    for (float s = 21.0f; s <= 120.0f; s += 1.0f) {
        const auto [x, y] = PathProjection(eye, Vec3{s, 0, 16});
        if (x < 4.0f || x > 636.0f || y < 12.0f || y > 450.0f) continue;
        ++checked;
        bool ballast = false;
        for (int dy = -3; dy <= 3; ++dy) ballast = ballast || !IsGrass(image, int(x), int(y) + dy);
        EXPECT_TRUE(ballast) << when << " on the rails (" << x << ", " << y << ")";
        EXPECT_TRUE(IsGrass(image, int(x), int(y) + 16)) << when << " nearer (" << x << ", " << y << ")";
    }
    EXPECT_GE(checked, 6) << when;
}

// The red pixels of a frame (the figure's nose seen from above): their count and their
// centre, in the 640 x 480 screen's pixels.
std::tuple<int, float, float> RedCentre(const TestImage& image) {
    int n = 0;
    double sx = 0.0, sy = 0.0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t c = image.at(x, y);
            if (((c >> 16) & 0xFFu) > 150 && ((c >> 8) & 0xFFu) < 100) {
                ++n;
                sx += x;
                sy += y;
            }
        }
    }
    if (n == 0) return {0, 0.0f, 0.0f};
    return {n, float(sx / n) * 640.0f / float(image.width), float(sy / n) * 480.0f / float(image.height)};
}

// The red pixels of a frame between two rows of the 640 x 480 screen.
int RedRows(const TestImage& image, int top, int bottom) {
    int n = 0;
    for (int y = top * image.height / 480; y < bottom * image.height / 480; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t c = image.at(x, y);
            if (((c >> 16) & 0xFFu) > 150 && ((c >> 8) & 0xFFu) < 100) ++n;
        }
    }
    return n * 640 / image.width * 480 / image.height;
}

struct CutSceneRun : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        // The sounds and the spoken line play on the loopback device, three fixed steps'
        // worth a frame as the game's clock moves: what is still playing when a run ends
        // does not depend on how fast the machine is.
        UseLoopbackSound();
        lastFrame = 1200;
    }
    void TearDown() override {
        ReleaseTyreModels();
        GameLoopTest::TearDown();
    }
};

} // namespace

TEST_F(CutSceneRun, TheDemoCutScenePlaysToItsEndAndASkippedOneEndsEarly) {
    DrawPictures();
    Seen seen;
    CutSceneDemoState* state = nullptr;
    TestImage early, late, waveA, waveB, boardA, boardB;
    LogCapture log;
    onFrame = [&](uint32_t) {
        for (int i = 0; i < 3; ++i) MixOneFrame();
        if (state == nullptr && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            state = new CutSceneDemoState(&seen);
            GSTopState::Instance()->SpawnState(state, false, false);
        }
        if (seen.shotWanted == 1 && early.width == 0) early = Presented();
        if (seen.shotWanted == 2 && late.width == 0) late = Presented();
        if (seen.waveShotWanted == 1 && waveA.width == 0) waveA = Presented();
        if (seen.waveShotWanted == 2 && waveB.width == 0) waveB = Presented();
        if (seen.boardShotWanted == 1 && boardA.width == 0) boardA = Presented();
        if (seen.boardShotWanted == 2 && boardB.width == 0) boardB = Presented();
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded);
    ASSERT_TRUE(seen.walker) << "the level's walker plays the hand";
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
    // The frames read back at those two times show the railway south of the road where
    // YARDPAN's pose at that time puts it, and the world's origin moves on the screen.
    ASSERT_NE(early.width, 0);
    ASSERT_NE(late.width, 0);
    ExpectRailwayOnPath(early, played.cameraEarly, "early");
    ExpectRailwayOnPath(late, played.cameraLate, "late");
    const auto [earlyX, earlyY] = PathProjection(played.cameraEarly, Vec3{0, 0, 0});
    const auto [lateX, lateY] = PathProjection(played.cameraLate, Vec3{0, 0, 0});
    EXPECT_GT(std::hypot(lateX - earlyX, lateY - earlyY), 8.0f) << "the origin moves on the screen";

    // The hand: its look taken at once, then its wave once its line was said; its mouth
    // followed the line, its eyes were set up on its head; let go at the end.
    EXPECT_EQ(played.actions, (std::vector<int>{2, 4}));
    EXPECT_TRUE(played.mouthMoved);
    EXPECT_TRUE(played.eyesOnHead);
    EXPECT_TRUE(played.handLetGo);
    // Two frames of the wave, the spine rocked one way and then the other: the nose (the
    // red bar on the head) is drawn in both, and in different places.
    ASSERT_NE(waveA.width, 0);
    ASSERT_NE(waveB.width, 0);
    const auto [countA, ax, ay] = RedCentre(waveA);
    const auto [countB, bx, by] = RedCentre(waveB);
    EXPECT_GT(countA, 50);
    EXPECT_GT(countB, 50);
    EXPECT_GT(std::hypot(bx - ax, by - ay), 60.0f)
        << "wave frames " << seen.waveTimes[0] << " and " << seen.waveTimes[1];
    // The gate's swing the yard's script added to block 0's two animators swung, and went.
    EXPECT_EQ(played.animatorsWhilePlaying, 3);
    EXPECT_TRUE(played.addedGateSwung);
    EXPECT_EQ(played.animatorsAfter, 2);

    // The board at weight 0 is 1 high: red from its foot (row 360) to row 240; at weight
    // 1 its morph target has raised its top edge to row 120. The foot's half is red in
    // both frames, the half above it only in the second.
    ASSERT_NE(boardA.width, 0);
    ASSERT_NE(boardB.width, 0);
    EXPECT_EQ(seen.boardWeights[0], 0.0f);
    EXPECT_EQ(seen.boardWeights[1], 1.0f);
    EXPECT_GT(RedRows(boardA, 250, 350), 15000);
    EXPECT_GT(RedRows(boardB, 250, 350), 15000);
    EXPECT_LT(RedRows(boardA, 130, 230), 500);
    EXPECT_GT(RedRows(boardB, 130, 230), 15000);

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
