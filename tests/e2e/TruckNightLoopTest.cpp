// The demo truck at night: a test state sets the demo level up as the in-game state does,
// loads the vehicles' shared art from "GenVehicle.arc" as the in-game state's load does,
// gives the sky a night TIME and puts the demo truck on the main road facing east, its
// brakes on and its steering full left. Frames are drawn from behind the truck and from
// in front of it through the game camera and read back: behind, its brake lamps shine
// red and the ground under it lies in its projected shadow; in front, its headlamps
// shine. Its six wheels carry generated tyres (TYREGEN of the demo tyres), drawn with
// the wheels' display matrices: the steered front tyres are turned, the rear ones not.

#include "GameLoop.h"
#include "LevelRun.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "core/ScriptReader.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSCamera.h"
#include "scene/MeshGenerator.h"
#include "scene/T_INSTANCE.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "vehicle/Tyre.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Vehicles.h"
#include "vehicle/Wheel.h"
#include "world/env/Sky.h"
#include "world/land/LandContact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

enum View { NONE, BEHIND, AHEAD, RELEASED };

struct Seen {
    bool loaded = false;
    bool sharedArt = false;
    bool built = false;
    bool lightsOn = false;
    bool lampsFound = false; // the brake and head sprites and the CARLIGHTS node
    bool shadowMaterial = false;
    float ground = -100.0f;
    View view = NONE;
    int drawn[4] = {0, 0, 0, 0};
    // Screen points (640 x 480) of the two views: the brake lamps, the ground under the
    // truck's middle and beside it; the headlamps.
    int32_t brake[2][3] = {};
    int32_t under[3] = {}, beside[3] = {};
    int32_t head[2][3] = {};
    // The generated tyres: how many of the six have a mesh instance, and the angle of
    // each tyre's rolling direction from the truck's forward axis (degrees).
    int tyreMeshes = 0;
    float tyreTurn[6] = {};
    bool done = false;
};

constexpr float kStartX = 150.0f;
constexpr float kLaneZ = 124.0f;

class TruckNightState : public States::BaseState {
public:
    explicit TruckNightState(Seen* seen) : m_Seen(seen) { SetName("TruckNight"); }
    ~TruckNightState() override { Vehicles::DropSharedArt(); }

    int32_t Update() override {
        if (m_Step == 0) {
            m_Focus = levelrun::SetUpLevelWithFocus(Vec3{kStartX, 0, kLaneZ});
            m_Step = 1;
        }
        if (!m_Seen->loaded) {
            m_Seen->loaded = levelrun::LoadStep(&m_Load);
            return -1;
        }
        if (!m_Seen->sharedArt) {
            m_Seen->sharedArt = Vehicles::LoadShared(g_StaticGraphicsBank, "GenVehicle.arc", false) == 1;
            if (m_Seen->sharedArt) Night();
            return -1;
        }
        ++m_Step;
        levelrun::InGameStep();
        if (m_Step > 900) m_Seen->done = true;
        GSCamera* camera = GSCamera::s_Instance;
        if (camera == nullptr) return -1;
        if (m_Truck == nullptr) {
            Place(camera);
            return -1;
        }
        m_Truck->m_Brake = m_Since < 140 ? 1.0f : 0.0f;
        m_Truck->m_Throttle = 0.0f;
        m_Truck->m_Steer = 1.0f;
        ++m_Since;
        if (m_Since == 60) m_Seen->view = BEHIND;
        if (m_Since == 100) m_Seen->view = AHEAD;
        if (m_Since == 140) {
            Observe();
            m_Seen->view = RELEASED;
        }
        if (m_Since == 180) m_Seen->done = true;
        m_Focus->SetPosition(m_Truck->GetPosition());
        return -1;
    }

    // The frame through the game camera, put behind or in front of the truck, as the
    // in-game state draws it.
    void Draw() override {
        GSCamera* camera = GSCamera::s_Instance;
        if (camera == nullptr || m_Truck == nullptr || m_Seen->view == NONE) return;
        const Vec3 truck = m_Truck->GetPosition();
        const float side = m_Seen->view == AHEAD ? 1.0f : -1.0f;
        camera->SetPosition(truck + Vec3{12.0f * side, 2.5f, 0.0f});
        camera->SetTarget(truck + Vec3{0.0f, -0.5f, 0.0f});
        camera->LookAtTarget(Vec3{0.0f, 1.0f, 0.0f});
        camera->SetupRender();
        static const D3DMATRIX kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        GrSetWorldMatrix(kIdentity);
        // The truck faces east (+x), its left is -z; its box's base is 1.6 below its
        // middle, the lamps 1.6 - 0.65 (brake) and 1.6 - 0.85 (head) above the base.
        const float base = truck.y - 1.6f;
        if (m_Seen->view != AHEAD) {
            for (int i = 0; i < 2; ++i) {
                const float p[3] = {truck.x - 3.56f, base + 0.95f, truck.z + (i == 0 ? -0.9f : 0.9f)};
                GrProjectToScreen(p, m_Seen->brake[i]);
            }
            const float under[3] = {truck.x - 2.0f, m_Seen->ground, truck.z};
            const float beside[3] = {truck.x - 2.0f, m_Seen->ground, truck.z + 5.0f};
            GrProjectToScreen(under, m_Seen->under);
            GrProjectToScreen(beside, m_Seen->beside);
        } else {
            for (int i = 0; i < 2; ++i) {
                const float p[3] = {truck.x + 3.56f, base + 0.75f, truck.z + (i == 0 ? -0.9f : 0.9f)};
                GrProjectToScreen(p, m_Seen->head[i]);
            }
        }
        camera->RenderLandPrePass();
        camera->Render();
        camera->EndRender();
        ++m_Seen->drawn[m_Seen->view];
    }

private:
    // Night by the sky's TIME, with a dim blue ambient light.
    static void Night() {
        const char text[] = "NightSky { TIME 2 AMBIENT-COLOUR 70 70 100 LIGHT-COLOUR 40 40 60 }";
        ScriptReader reader;
        reader.OpenBuffer(text, static_cast<int>(std::strlen(text)), "night");
        Sky::ReadScript(reader, 0);
        reader.CloseAll();
    }

    void Place(GSCamera* camera) {
        LandContact probe;
        if (!probe.TestSegment(Vec3{kStartX, 20, kLaneZ}, Vec3{kStartX, -20, kLaneZ})) return;
        m_Seen->ground = probe.GetHitPoint().y;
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
            return;
        }
        const float east[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
        m_Truck->SetRotation(east);
        m_Truck->SetControlMode(VehicleMover::CONTROL_SCRIPTED);
        m_Truck->SetBrain(nullptr);
        m_Truck->SetPosition(Vec3{kStartX, m_Seen->ground + 2.3f, kLaneZ});
        m_Truck->Enable();
        camera->SetFollowTarget(m_Truck);
        camera->ChangeMode(4);
        m_Seen->built = true;
    }

    void Observe() {
        m_Seen->lightsOn = m_Truck->m_LightsOn != 0;
        m_Seen->shadowMaterial = Vehicles::GetSharedMaterial() != nullptr;
        // fSpriteBrakeLt0 (7), f2SpriteHeadLt_L and _R (2, 3).
        m_Seen->lampsFound = m_Truck->m_LightSprites[7] && m_Truck->m_LightSprites[2] && m_Truck->m_LightSprites[3] &&
                             m_Truck->m_CarLightsNode;
        const Vec3 forward{m_Truck->GetMatrix().m[8], m_Truck->GetMatrix().m[9], m_Truck->GetMatrix().m[10]};
        int n = 0;
        // The wheels axle by axle from the front: the steered pair first.
        m_Truck->ForEachWheel([&](Wheel* wheel) {
            Tyre* tyre = wheel->m_Tyre;
            T_INSTANCE* mesh = tyre && tyre->m_Mesh ? tyre->m_Mesh->GetInstance() : nullptr;
            if (mesh == nullptr || n >= 6) return;
            ++m_Seen->tyreMeshes;
            float m[16];
            mesh->GetMatrix(m);
            // The tyre rolls along its display matrix's third row (flattened).
            const float x = m[8], z = m[10];
            const float length = std::sqrt(x * x + z * z);
            const float c = (x * forward.x + z * forward.z) / (length > 0 ? length : 1.0f);
            m_Seen->tyreTurn[n++] = std::acos(std::fmin(1.0f, std::fabs(c))) * 57.29578f;
        });
    }

    Seen* m_Seen;
    int m_Step = 0;
    int m_Load = 0;
    int m_Since = 0;
    Mover* m_Focus = nullptr;
    VehicleMover* m_Truck = nullptr;
};

struct TruckNightLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 700;
    }
    void TearDown() override {
        ReleaseTyreModels();
        GameLoopTest::TearDown();
    }
};

int Red(uint32_t c) { return int((c >> 16) & 0xFF); }
int Green(uint32_t c) { return int((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return int(c & 0xFF); }
int Brightness(uint32_t c) { return Red(c) + Green(c) + Blue(c); }

uint32_t At(const TestImage& image, const int32_t p[3]) {
    return image.at(p[0] * image.width / 640, p[1] * image.height / 480);
}

} // namespace

TEST_F(TruckNightLoop, AtNightTheTrucksLampsShineItsShadowLiesUnderItAndItsFrontTyresAreTurned) {
    Seen seen;
    TruckNightState* state = nullptr;
    TestImage behind, ahead, released;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (state == nullptr && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            state = new TruckNightState(&seen);
            GSTopState::Instance()->SpawnState(state, false, false);
        }
        if (behind.width == 0 && seen.drawn[BEHIND] > 6) behind = Presented();
        if (ahead.width == 0 && seen.drawn[AHEAD] > 6) ahead = Presented();
        if (released.width == 0 && seen.drawn[RELEASED] > 6) released = Presented();
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded);
    ASSERT_TRUE(seen.sharedArt);
    ASSERT_TRUE(seen.built) << log.text();
    EXPECT_TRUE(seen.shadowMaterial) << "GenVehicle.arc's \"shadow\"";
    EXPECT_TRUE(seen.lampsFound);
    EXPECT_TRUE(seen.lightsOn) << "the lights come on by the sky's TIME";
    ASSERT_NE(behind.width, 0);
    ASSERT_NE(ahead.width, 0);
    // Behind: both brake lamps red.
    for (int i = 0; i < 2; ++i) {
        const uint32_t c = At(behind, seen.brake[i]);
        EXPECT_GT(Red(c), 150) << std::hex << c;
        EXPECT_LT(Green(c), Red(c) / 2) << std::hex << c;
    }
    // With the brakes let go the brake lamps go dark (the rear lamps below them stay lit).
    ASSERT_NE(released.width, 0);
    for (int i = 0; i < 2; ++i) {
        const uint32_t c = At(released, seen.brake[i]);
        EXPECT_LT(Red(c), 120) << std::hex << c;
    }
    // The ground under the truck is darker than the same ground beside it.
    const uint32_t under = At(behind, seen.under), beside = At(behind, seen.beside);
    EXPECT_LT(Brightness(under) + 30, Brightness(beside)) << std::hex << under << " " << beside;
    // In front: both headlamps a warm white.
    for (int i = 0; i < 2; ++i) {
        const uint32_t c = At(ahead, seen.head[i]);
        EXPECT_GT(Red(c), 200) << std::hex << c;
        EXPECT_GT(Green(c), 200) << std::hex << c;
    }
    // Six generated tyres; the two on the steered front axle turned, the rear four not.
    EXPECT_EQ(seen.tyreMeshes, 6);
    for (int i = 0; i < 2; ++i) EXPECT_GT(seen.tyreTurn[i], 10.0f) << i;
    for (int i = 2; i < 6; ++i) EXPECT_LT(seen.tyreTurn[i], 1.0f) << i;
    EXPECT_FALSE(log.contains("the tyre is not drawn"));
}
