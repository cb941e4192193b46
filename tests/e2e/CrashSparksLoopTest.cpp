// Ramming a traffic car, and smashing a sign, in the played game: the whole game headless
// on the demo tree; a
// career starts and the in-game state loads the particle manager with the demo's
// "simpleparticles.ls" and "PartArc.Arc", whose "SparksStreak" and "SparksTrail" nodes
// give the crash effects their particle systems. When the driving state has handed the
// truck over, a demo traffic car is set down on the road ahead of the rig, standing, and
// the rig is sent into it at 30 m/s: the hit (far above the 175 a mover hit needs) queues
// spark streaks and trails in the renderer's particle lists, which held none of them
// before. Driven north into block 0's wooden fence, the truck smashes it and the wood's
// "splinter" effect flies, brown in the presented frames.

#include "GameLoop.h"
#include "LevelRun.h"
#include "ScreenRead.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "actors/vehicles/GSTraffic.h"
#include "shell/InGame.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/ingame/ParticleManager.h"
#include "trading/world/PlayerProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace crash_sparks_loop_test {

namespace {

constexpr int32_t kDriver = 32;
constexpr float kRamSpeed = 30.0f;

enum Phase { BOOT, SCENE, RAM, DONE };

struct Seen {
    Phase phase = BOOT;
    int since = 0;
    std::string reached;
    int32_t streakSystem = -1, trailSystem = -1;
    int32_t sparkDefinition = -1;
    int streaksBefore = -1, trailsBefore = -1;
    int streaks = 0, trails = 0;
    bool carMade = false;
    float carStart = 0.0f, carMoved = 0.0f;
};

int Queued(int32_t system) { return GameRendererImpl::getInstance()->particles().count(system); }

struct CrashSparksLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 1500;
    }
};

} // namespace

TEST_F(CrashSparksLoop, RammingATrafficCarQueuesSparkStreaksAndTrails) {
    Seen seen;
    LogCapture log;
    GSTraffic* car = nullptr;
    onFrame = [&](uint32_t) {
        ++seen.since;
        auto next = [&](Phase p, const char* name) {
            seen.phase = p;
            seen.since = 0;
            seen.reached = name;
        };
        GSGameState* game = GSGameState::GetInstance();
        VehicleMover* truck = GSGameState::GetPlayerTruck();
        switch (seen.phase) {
        case BOOT:
            if (levelrun::TitleUp() && levelrun::StartCareerGame(kDriver, "Rammer")) {
                g_PlayerProfile->m_ChaseSuppressed = 1; // no journey's chase on the road
                next(SCENE, "scene");
            }
            break;
        case SCENE: {
            GSDrivingState* driving = levelrun::Driving();
            if (game == nullptr || game->GetChild() != nullptr || truck == nullptr || driving == nullptr ||
                driving->GetLoadStep() <= 6) {
                break;
            }
            seen.streakSystem = game->GetCrashEffects().GetStreakSystem();
            seen.trailSystem = game->GetCrashEffects().GetTrailSystem();
            seen.sparkDefinition = g_ParticleManager.Find("spark");
            car = levelrun::MakeVehicle<GSTraffic>("demotraffic.veh");
            seen.carMade = car != nullptr;
            if (car == nullptr || seen.streakSystem < 0 || seen.trailSystem < 0) {
                next(DONE, "no car or no spark systems");
                break;
            }
            // The car stands in the truck's lane 30 ahead; the rig comes at it at speed.
            const float z = truck->GetPosition().z;
            levelrun::PlaceVehicle(car, 70.0f, z, 0.0f);
            car->m_OwnSpeedLimit = 0.0f;
            car->EnableSpeedLimit(true);
            seen.carStart = car->GetPosition().x;
            seen.streaksBefore = Queued(seen.streakSystem);
            seen.trailsBefore = Queued(seen.trailSystem);
            levelrun::SetRig(40.0f, kRamSpeed);
            next(RAM, "ram");
            break;
        }
        case RAM:
            seen.streaks = std::max(seen.streaks, Queued(seen.streakSystem));
            seen.trails = std::max(seen.trails, Queued(seen.trailSystem));
            if (seen.since > 40) {
                seen.carMoved = car->GetPosition().x - seen.carStart;
                next(DONE, "done");
            }
            break;
        case DONE: g_QuitFlag = 1; break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_EQ(seen.reached, "done") << log.text();
    EXPECT_TRUE(seen.carMade);
    EXPECT_GE(seen.sparkDefinition, 0) << "the demo script's pooled \"spark\"";
    EXPECT_NE(seen.streakSystem, seen.trailSystem);
    EXPECT_EQ(seen.streaksBefore, 0);
    EXPECT_EQ(seen.trailsBefore, 0);
    EXPECT_GT(seen.carMoved, 1.0f) << "the rig struck the car and shoved it on";
    EXPECT_GT(seen.streaks, 0) << "spark streaks queued by the hit";
    EXPECT_GT(seen.trails, 0) << "and their trails";
    for (const char* missing : {"ERROR: GSParticleManager", "[GSParticleManager::Init] ERROR",
                                "[GSParticleInstancePool::Init] ERROR"}) {
        EXPECT_FALSE(log.contains(missing)) << "the demo's particle script and archive load whole";
    }
}

namespace {

// Pixels of the splinters' brown in the frame: their colour (190, 120, 50) as the demo's
// light draws them, at half its brightness.
int SplinterPixels(const TestImage& image) {
    int n = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) n += IsNear(image, x, y, 95, 60, 25) ? 1 : 0;
    }
    return n;
}

// Whether an instance of the definition is live.
bool Live(int32_t definition) {
    if (definition < 0 || definition >= g_ParticleManager.GetPoolCount()) return false;
    for (const GSPooledParticle& p : g_ParticleManager.GetPool(definition)->Instances()) {
        if (p.IsInUse()) return true;
    }
    return false;
}

} // namespace

TEST_F(CrashSparksLoop, SmashingTheWoodenFenceThrowsSplintersSeenInTheFrames) {
    DrawPictures();
    enum Step { START, DRIVE_IN, SMASH, LOOK, END };
    Step step = START;
    std::string reached = "start";
    int since = 0, lookFrames = 0;
    int32_t splinter = -1;
    int before = -1, after = 0;
    bool thrown = false;
    LogCapture log;
    onFrame = [&](uint32_t) {
        ++since;
        auto next = [&](Step s, const char* name) {
            step = s;
            since = 0;
            reached = name;
        };
        GSGameState* game = GSGameState::GetInstance();
        switch (step) {
        case START:
            if (levelrun::TitleUp() && levelrun::StartCareerGame(kDriver, "Smasher")) {
                g_PlayerProfile->m_ChaseSuppressed = 1;
                next(DRIVE_IN, "drive in");
            }
            break;
        case DRIVE_IN: {
            GSDrivingState* driving = levelrun::Driving();
            if (game == nullptr || game->GetChild() != nullptr || GSGameState::GetPlayerTruck() == nullptr ||
                driving == nullptr || driving->GetLoadStep() <= 6) {
                break;
            }
            splinter = g_ParticleManager.Find("splinter");
            // South of block 0's fence (at x 72, z 99.5), heading north at 8 units a
            // second, the camera behind.
            levelrun::PlaceRig(Vec3{72.0f, 0.5f, 84.0f}, 0.0f, 8.0f);
            if (GSCamera::s_Instance != nullptr) GSCamera::s_Instance->SnapToTarget();
            next(SMASH, "smash");
            break;
        }
        case SMASH:
            levelrun::KeepRigMoving(8.0f);
            if (Live(splinter)) {
                // The truck stops where it smashed the fence.
                levelrun::PlaceRig(GSGameState::GetPlayerTruck()->GetPosition(), 0.0f, 0.0f);
                thrown = true;
                next(LOOK, "look");
            } else {
                before = SplinterPixels(Presented());
                if (since > 60) next(END, "no splinters");
            }
            break;
        case LOOK:
            after = std::max(after, SplinterPixels(Presented()));
            if (++lookFrames >= 8) next(END, "done");
            break;
        case END: g_QuitFlag = 1; break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_EQ(reached, "done") << log.text();
    EXPECT_GE(splinter, 0) << "the demo script's \"splinter\"";
    EXPECT_TRUE(thrown);
    EXPECT_GE(before, 0);
    EXPECT_GT(after, before + 20) << "splinters in the frames after the smash (" << after << " brown pixels against "
                                  << before << " before)";
}

} // namespace crash_sparks_loop_test
