// The level run's sky, characters, marks, cube map and lights: a test state under the top
// state loads the demo level as the in-game state does and, once block 0 is in, runs the
// in-game update's order each step. The level's sky ("demosky") streams in and is drawn
// under the land: a frame from a camera standing on the grass shows it above the ground
// (the sky is a dome, which a camera above it looks at from outside: the frame read back
// from above shows the land). The level's
// walker (the demo figure as a character) follows the road it stands by, posting
// footsteps, and plays its emotion when its greeting is queued with it as the speaker. A
// test wheel slid over the grass leaves a darker strip. The cube map's faces are drawn on
// their schedule, and a mover by block 0's lamps takes their colour.

#include "GameLoop.h"
#include "LevelRun.h"
#include "SlidingWheel.h"
#include "TopView.h"
#include "camera/Camera.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "shell/InGame.h"
#include "sound/Speech.h"
#include "sound/SpeechBank.h"
#include "core/StringUtils.h"
#include "states/BaseState.h"
#include "world/env/EnvironmentMap.h"
#include "world/env/Sky.h"
#include "world/env/Skids.h"
#include "world/land/LandContact.h"
#include "world/managers/AnimationManager.h"
#include "world/movers/Character.h"
#include "world/movers/Lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace level_env_loop_test {

namespace {

struct Seen {
    bool loaded = false;
    bool skyBound = false;
    char skyArchive[32] = {};
    int animationArchives = 0;
    bool walker = false;
    int footsteps = 0;
    float walked = 0.0f;
    bool onRoad = true;
    bool lineQueued = false, emotionPlaying = false, emotionEnded = false;
    bool hookIsTheCharacters = false;
    int capability = -1;
    int faces[EnvironmentMap::FACES] = {};
    int renders = 0;
    uint8_t lampColour[3] = {};
    int userColour[3] = {};
    int lampSets = 0;
    int drawn = 0;
    int markQuads = 0;
    bool markImage = false;
    int sideDrawn = 0;
    int32_t stripAt[3] = {}, besideAt[3] = {};
    bool done = false;
};

constexpr int kFrom = 150;   // block 0 is in by then
constexpr int kUntil = 330;
constexpr int kSideSteps = 30; // then the view over the grass
constexpr int kGiveUp = 600;   // the greeting's bank never loaded

class EnvRunState : public States::BaseState {
public:
    explicit EnvRunState(Seen* seen) : m_Seen(seen) { SetName("EnvRun"); }

    int32_t Update() override {
        if (m_Step == 0) {
            m_Focus = levelrun::SetUpLevelWithFocus(Vec3{64, 0, 128});
            m_Bank = SpeechBank::Reference("WalkerSpeech");
            m_Step = 1;
        }
        if (!m_Seen->loaded) {
            if (levelrun::LoadStep(&m_Load)) {
                m_Seen->loaded = true;
                StrCopyCut(m_Seen->skyArchive, sizeof m_Seen->skyArchive, Sky::GetSet(0).archiveName);
                m_Seen->animationArchives = AnimationManager::GetArchiveCount();
                Sky::StreamSet(0, nullptr);
            }
            return -1;
        }
        ++m_Step;
        if (!m_Seen->skyBound && Sky::BindSet(0)) m_Seen->skyBound = Sky::GetSet(0).instance != nullptr;
        if (m_Step == kFrom) Begin();
        levelrun::InGameStep(nullptr, [this] { Observe(); });
        if (m_Step >= kFrom && m_Step < kUntil) Walk();
        if (m_Step >= kFrom + 20 && m_Walker != nullptr) Greet();
        if (m_Step == kUntil) {
            m_Seen->markQuads = Skids::GetRingCount();
            m_Seen->markImage = Skids::GetImage(0) != nullptr;
            m_Wheel.slot ? Skids::UnregisterWheel(&m_Wheel) : void();
        }
        if (m_Step >= kUntil + kSideSteps && (m_Greeted || m_Step >= kGiveUp)) m_Seen->done = true;
        return -1;
    }

    // The sky under the land from straight above, unlit: world x from -32 to 32 and z
    // from 148 to 212 fill the frame (block 0's ground its right half).
    void Draw() override {
        if (m_Step >= kUntil) return DrawFromTheGrass();
        if (m_Step < kFrom + 5) return;
        const Vec3 focus = m_Focus->GetPosition();
        EnvironmentMap::Render(focus, 0);
        EnvironmentMap::RenderSky();
        ++m_Seen->renders;
        SetTopView(1.0f / 32.0f, 0.0f, -180.0f / 32.0f, 50.0f);
        GrSetAmbientColour(255, 255, 255);
        Sky::SetCentre(Vec3{focus.x, -40.0f, focus.z});
        const uint32_t lighting = GrGetLightingEnable();
        GrSetLightingEnable(0);
        GrSetRenderLayer(0);
        Sky::Render();
        GrSetRenderLayer(1);
        GrSetLightingEnable(lighting);
        Land::Render(nullptr);
        ++m_Seen->drawn;
    }

private:
    // As the in-game draw and the camera's pass do it: a camera 3 units over the grass
    // beside the wheel's strip, looking east and a little down; the sky centred under it
    // on the sky layer, then the land and the marks over it.
    void DrawFromTheGrass() {
        const float ground = m_Wheel.contact.position.y;
        const Vec3 eye{0.0f, ground + 3.0f, 178.0f};
        m_Eye.SetPosition(eye);
        m_Eye.SetTarget(eye + Vec3{10.0f, -1.2f, 0.0f});
        m_Eye.LookAtTarget(Vec3{0.0f, 1.0f, 0.0f});
        m_Eye.SetupRender();
        GrSetAmbientColour(255, 255, 255);
        Sky::SetCentre(Vec3{eye.x, ground, eye.z});
        GrSetSkyPass(true);
        GrSetRenderLayer(0);
        Sky::Render();
        GrSetRenderLayer(1);
        GrSetSkyPass(false);
        Land::Render(nullptr);
        Skids::Render();
        static const D3DMATRIX kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        GrSetWorldMatrix(kIdentity);
        const float strip[3] = {12.0f, ground, 180.0f}, beside[3] = {12.0f, ground, 181.5f};
        GrProjectToScreen(strip, m_Seen->stripAt);
        GrProjectToScreen(beside, m_Seen->besideAt);
        m_Eye.EndRender();
        ++m_Seen->sideDrawn;
    }

    // The greeting is queued with the walker as its speaker once its bank is in: the
    // queue plays the emotion of the line's name on the walker's head, which ends with
    // its last key 2 seconds on.
    void Greet() {
        if (m_QueuedAt == 0 && m_Bank != nullptr && m_Bank->IsLoaded()) {
            speech::EmotionPlayFunction hook = speech::GetEmotionPlayHook();
            m_Seen->hookIsTheCharacters = hook == &Character::PlayEmotionForSpeech;
            m_Seen->lineQueued =
                m_Bank->QueueLine("hello", m_Walker->GetLipSyncTarget(), m_Walker->GetEmotions(), 1.0f);
            m_QueuedAt = m_Step;
        }
        if (m_QueuedAt == 0 || m_Greeted) return;
        if (m_Step == m_QueuedAt + 1) m_Seen->emotionPlaying = m_Walker->GetEmotions()->IsPlaying();
        if (m_Step == m_QueuedAt + 150) {
            m_Seen->emotionEnded = !m_Walker->GetEmotions()->IsPlaying();
            m_Greeted = true;
        }
    }

    void Begin() {
        for (int32_t s = 0; s < World::MAX_MOVERS && m_Walker == nullptr; ++s) {
            m_Walker = ObjectCast<Character>(g_World.GetMover(s));
        }
        m_Seen->walker = m_Walker != nullptr && !m_Walker->IsEnabled();
        if (m_Walker) {
            m_Walker->Enable();
            m_Walker->SetPosition(Vec3{120, 0, 126});
            m_Start = m_Walker->GetPosition();
        }
        Skids::RegisterWheel(&m_Wheel);
        m_Seen->capability = GrGetCapabilityClass();
        EnvironmentMap::ResetCounts();
        // A mover under the warm lamp at the block's middle.
        Mover lit;
        lit.SetNumLights(3);
        Mover::ChooseLights(Vec3{128, 0, 126}, lit.m_LightSlots[0], lit.m_LightSlots[1], lit.m_LightSlots[2], nullptr);
        for (int c = 0; c < 3; ++c) m_Seen->lampColour[c] = lit.m_LightSlots[0]->colour[c];
        Mover::ApplyLights(lit.m_LightSlots[0], nullptr, nullptr);
        GrGetUserColour(&m_Seen->userColour[0], &m_Seen->userColour[1], &m_Seen->userColour[2]);
        m_Seen->lampSets = Lights::GetBlockLightCount(0) + Lights::GetBlockLightCount(1);
    }

    // The walker heads for its target at 2 units a second on the ground; the wheel slides
    // east over the grass north of the road.
    void Walk() {
        m_Wheel.MoveTo(Vec3{2.0f + 0.2f * float(m_Step - kFrom), 0, 180});
        if (m_Walker == nullptr) return;
        m_Walker->StepAlongPath();
        Vec3 p = m_Walker->GetPosition();
        Vec3 d = m_Walker->m_Target - p;
        d.y = 0;
        if (d.Length() > 0.05f) p = p + d.Normalised() * (2.0f * g_StepTime);
        p.y = m_Walker->m_GroundHeight;
        m_Walker->SetPosition(p);
        if (std::fabs(p.z - 124.0f) > 6.0f) m_Seen->onRoad = false;
        m_Seen->walked = (p - m_Start).Length();
    }

    void Observe() {
        for (int32_t i = 0; i < Events::GetCount(); ++i) {
            if (auto* e = ObjectCast<FootstepEvent>(Events::GetQueued(i))) {
                if (e->GetSubject() == m_Walker) ++m_Seen->footsteps;
            }
        }
        if (m_Seen->renders > 0) {
            for (int f = 0; f < EnvironmentMap::FACES; ++f) m_Seen->faces[f] = EnvironmentMap::GetFaceDrawCount(0, f);
        }
    }

    Seen* m_Seen;
    int m_Step = 0;
    int m_Load = 0;
    Mover* m_Focus = nullptr;
    Character* m_Walker = nullptr;
    Vec3 m_Start{0, 0, 0};
    SlidingWheel m_Wheel;
    SpeechBank* m_Bank = nullptr;
    int m_QueuedAt = 0;
    bool m_Greeted = false;
    Camera m_Eye;
};

struct LevelEnvLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 400;
    }
};

// The pixel of world point (x, z) in the frame.
uint32_t At(const TestImage& image, float x, float z) {
    const int px = int((x / 32.0f + 1.0f) * 0.5f * float(image.width));
    const int py = int((1.0f - (z - 180.0f) / 32.0f) * 0.5f * float(image.height));
    return image.at(px, py);
}

// The mean of a channel (shift 16 red, 8 green, 0 blue) over a band of rows.
double MeanChannel(const TestImage& image, int top, int bottom, int shift) {
    double sum = 0.0;
    int n = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.width; x += 4, ++n) sum += double((image.at(x, y) >> shift) & 0xFF);
    }
    return n ? sum / n : 0.0;
}

} // namespace

TEST_F(LevelEnvLoop, TheSkyTheWalkerTheMarksTheCubeMapAndTheLamps) {
    DrawPictures();
    Seen seen;
    bool spawned = false;
    TestImage frame, road;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new EnvRunState(&seen), false, false);
            spawned = true;
        }
        if (frame.width == 0 && seen.drawn > 30) frame = Presented();
        if (road.width == 0 && seen.sideDrawn > 4) road = Presented();
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded);
    EXPECT_FALSE(log.contains("unrecognised word in Sky scope"));
    EXPECT_STREQ(seen.skyArchive, "demosky.arc");
    EXPECT_TRUE(seen.skyBound) << "the sky's archive streamed and its instance was found";
    EXPECT_EQ(seen.animationArchives, 1);

    // The walker: waiting disabled, then along the road with its feet on the ground.
    EXPECT_TRUE(seen.walker);
    EXPECT_GT(seen.walked, 3.0f);
    EXPECT_TRUE(seen.onRoad);
    EXPECT_GT(seen.footsteps, 50);
    EXPECT_TRUE(seen.hookIsTheCharacters);
    EXPECT_TRUE(seen.lineQueued) << "the walker's greeting loaded and was queued";
    EXPECT_TRUE(seen.emotionPlaying);
    EXPECT_TRUE(seen.emotionEnded) << "its last key lies 2 seconds on";

    // The lamps: block 0's two; the warm one lights the mover in its colour.
    EXPECT_EQ(seen.lampSets, 2);
    EXPECT_EQ(seen.lampColour[0], 255);
    EXPECT_EQ(seen.lampColour[1], 242);
    EXPECT_EQ(seen.lampColour[2], 204);
    // The renderer's first user light takes the lamp's colour at the lamp's brightness
    // there: the three channels in the lamp's own proportions.
    EXPECT_GT(seen.userColour[0], 0);
    for (int c = 1; c < 3; ++c) {
        EXPECT_NEAR(double(seen.userColour[c]) * 255.0 / seen.lampColour[c], double(seen.userColour[0]), 2.0) << c;
    }

    // The cube map: face 2 every render; the others by the schedule of the class.
    ASSERT_GT(seen.renders, 6);
    if (seen.capability == 0) {
        for (int f = 0; f < EnvironmentMap::FACES; ++f) EXPECT_EQ(seen.faces[f], 0);
    } else if (seen.capability == 6) {
        for (int f = 0; f < EnvironmentMap::FACES; ++f) EXPECT_EQ(seen.faces[f], seen.faces[2]);
    } else {
        EXPECT_EQ(seen.faces[3], 0);
        EXPECT_NEAR(seen.faces[0], seen.faces[2] / 2, 1);
        EXPECT_NEAR(seen.faces[1], seen.faces[2] / 2, 1);
        EXPECT_EQ(seen.faces[0], seen.faces[4]);
    }

    // The frame from above: the ground.
    ASSERT_NE(frame.width, 0);
    const uint32_t ground = At(frame, 16, 200);
    EXPECT_GT(std::abs(int(ground & 0xFF) - 0xDC) + std::abs(int((ground >> 8) & 0xFF) - 0xA8), 30) << "land, not sky";
    EXPECT_GT(seen.markQuads, 4);
    EXPECT_TRUE(seen.markImage);
    // From beside the strip: the sky's blue over the top of the frame, the grass across
    // its bottom, and the strip the wheel left sliding east along z = 180 from x = 2
    // darker than the grass beside it.
    ASSERT_NE(road.width, 0);
    const int h = road.height;
    const double skyRed = MeanChannel(road, 0, h / 8, 16), skyBlue = MeanChannel(road, 0, h / 8, 0);
    EXPECT_GT(skyBlue, 120.0);
    // (The sky's pale horizon, 196, 218, 234, under white clouds: bluer than red by 38.)
    EXPECT_GT(skyBlue, skyRed + 25.0) << "blue over the horizon";
    const double groundRed = MeanChannel(road, h * 7 / 8, h, 16), groundBlue = MeanChannel(road, h * 7 / 8, h, 0);
    EXPECT_LT(groundBlue, groundRed + 15.0) << "no sky under the horizon";
    for (const int32_t* at : {seen.stripAt, seen.besideAt}) {
        ASSERT_TRUE(at[0] >= 0 && at[0] < 640 && at[1] >= 0 && at[1] < 480) << at[0] << "," << at[1];
    }
    const auto pixel = [&](const int32_t at[3]) { return road.at(at[0] * road.width / 640, at[1] * road.height / 480); };
    const uint32_t strip = pixel(seen.stripAt), beside = pixel(seen.besideAt);
    EXPECT_LT(int((strip >> 8) & 0xFF) + 20, int((beside >> 8) & 0xFF)) << std::hex << strip << " " << beside;
}

} // namespace level_env_loop_test
