// The level run's sky, characters, marks, cube map and lights: a test state under the top
// state loads the demo level as the in-game state does and, once block 0 is in, runs the
// in-game update's order each step. The level's sky ("demosky") streams in and is drawn
// under the land: the frame read back shows its colour wherever no land is. The level's
// walker (the demo figure as a character) follows the road it stands by, posting
// footsteps, and plays its emotion when a line is queued for it. A test wheel slid over
// the grass lays its mark's quads. The cube map's faces are drawn on their
// schedule, and a mover by block 0's lamps takes their colour.

#include "GameLoop.h"
#include "LevelRun.h"
#include "SlidingWheel.h"
#include "TopView.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GameWorldSetup.h"
#include "shell/InGame.h"
#include "sound/Speech.h"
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
    bool emotionPlayed = false, emotionPlaying = false, emotionEnded = false;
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
    bool done = false;
};

constexpr int kFrom = 150;   // block 0 is in by then
constexpr int kUntil = 330;

class EnvRunState : public States::BaseState {
public:
    explicit EnvRunState(Seen* seen) : m_Seen(seen) { SetName("EnvRun"); }

    int32_t Update() override {
        if (m_Step == 0) {
            m_Focus = levelrun::SetUpLevelWithFocus(Vec3{64, 0, 128});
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
        if (m_Step == kUntil) {
            m_Seen->markQuads = Skids::GetRingCount();
            m_Seen->markImage = Skids::GetImage(0) != nullptr;
            m_Seen->done = true;
            m_Wheel.slot ? Skids::UnregisterWheel(&m_Wheel) : void();
        }
        return -1;
    }

    // The sky under the land from straight above, unlit: world x from -32 to 32 and z
    // from 148 to 212 fill the frame (block 0's ground its right half); then the marks.
    void Draw() override {
        if (m_Step < kFrom + 5 || m_Step >= kUntil) return;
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
        Skids::Render();
        ++m_Seen->drawn;
    }

private:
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
        if (m_Step == kFrom + 20) {
            speech::EmotionPlayFunction hook = speech::GetEmotionPlayHook();
            m_Seen->hookIsTheCharacters = hook == &Character::PlayEmotionForSpeech;
            if (hook) m_Seen->emotionPlayed = hook(m_Walker->GetEmotions(), "hello", true);
        }
        if (m_Step == kFrom + 21) m_Seen->emotionPlaying = m_Walker->GetEmotions()->IsPlaying();
        if (m_Step == kUntil - 1) m_Seen->emotionEnded = !m_Walker->GetEmotions()->IsPlaying();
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

} // namespace

TEST_F(LevelEnvLoop, TheSkyTheWalkerTheMarksTheCubeMapAndTheLamps) {
    Seen seen;
    bool spawned = false;
    TestImage frame;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            GSTopState::Instance()->SpawnState(new EnvRunState(&seen), false, false);
            spawned = true;
        }
        if (frame.width == 0 && seen.drawn > 30) frame = Presented();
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
    EXPECT_TRUE(seen.emotionPlayed);
    EXPECT_TRUE(seen.emotionPlaying);
    EXPECT_TRUE(seen.emotionEnded) << "its last key lies 2 seconds on";

    // The lamps: block 0's two; the warm one lights the mover in its colour.
    EXPECT_EQ(seen.lampSets, 2);
    EXPECT_EQ(seen.lampColour[0], 255);
    EXPECT_EQ(seen.lampColour[1], 242);
    EXPECT_EQ(seen.lampColour[2], 204);
    EXPECT_GT(seen.userColour[0], seen.userColour[2]);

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

    // The frame: the sky's blue where no land is, the ground elsewhere. (The wheel's
    // strip is laid in the ring, above; the drive run's frame through the game camera
    // shows a strip.)
    ASSERT_NE(frame.width, 0);
    const uint32_t sky = At(frame, -16, 190);
    // (The plane's vertex colour 0x70A8DC, doubled by its material's modulation.)
    EXPECT_NEAR(int((sky >> 16) & 0xFF), 0xE0, 12);
    EXPECT_NEAR(int((sky >> 8) & 0xFF), 0xFF, 12);
    EXPECT_NEAR(int(sky & 0xFF), 0xFF, 12);
    const uint32_t ground = At(frame, 16, 200);
    EXPECT_GT(std::abs(int(ground & 0xFF) - 0xDC) + std::abs(int((ground >> 8) & 0xFF) - 0xA8), 30) << "land, not sky";
    EXPECT_GT(seen.markQuads, 4);
    EXPECT_TRUE(seen.markImage);
}
