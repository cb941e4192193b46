// The demo truck at night: a test state sets the demo level up as the in-game state does,
// loads the vehicles' shared art from "GenVehicle.arc" as the in-game state's load does,
// puts the demo truck on the main road facing east, its brakes on, and later gives the
// sky a night TIME. Frames are drawn through the game camera and read back:
// - by day, from low beside it, the road under it lies in its shadow (its outline
//   projected along the sun): darker than the same spot with the game's shadows off;
// - from behind, its brake lamps shine red while it brakes and go dark once released;
// - from in front, its headlamps shine;
// - from low in front, its front tyres (generated from TYREGEN of the demo tyres) look
//   different steered full left than straight ahead, while the picture around them stays
//   as it was.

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
#include "world/movers/Mover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace truck_night_loop_test {

namespace {

enum View { NONE, SHADED, UNSHADED, STRAIGHT, BEHIND, AHEAD, TURNED, RELEASED, VIEWS };

struct Seen {
    bool loaded = false;
    bool sharedArt = false;
    bool built = false;
    bool lightsOn = false;
    bool lampsFound = false; // the brake and head sprites and the CARLIGHTS node
    bool shadowMaterial = false;
    float ground = -100.0f;
    View view = NONE;
    int drawn[VIEWS] = {};
    // Screen points (640 x 480): the brake lamps from behind, the headlamps from in front;
    // from low in front, the front tyres' centres, how far a tyre's half tread (0.15 m
    // across) and its radius (0.5 m up) reach, and the middle of the truck's front.
    int32_t brake[2][3] = {};
    int32_t head[2][3] = {};
    int32_t tyre[2][3] = {};
    int32_t tread[2][3] = {};
    int32_t top[2][3] = {};
    int32_t face[3] = {};
    // From low beside the truck by day: the road under its middle (between the front and
    // middle axles) and the road 2.5 m to its side, where no shadow reaches.
    int32_t under[3] = {};
    int32_t aside[3] = {};
    // The generated tyres: how many of the six have a mesh instance, and the angle of
    // each tyre's rolling direction from the truck's forward axis (degrees).
    int tyreMeshes = 0;
    float tyreTurn[6] = {};
    bool done = false;
};

constexpr float kStartX = 150.0f;
constexpr float kLaneZ = 128.0f; // the main road's middle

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
        // By day, the road beside and under the truck with its shadow, then with the
        // game's shadows switched off; then night. Straight ahead until the first look
        // from low in front is taken, then steered full left; braking until released.
        m_Truck->m_Brake = m_Since < 270 ? 1.0f : 0.0f;
        m_Truck->m_Throttle = 0.0f;
        m_Truck->m_Steer = m_Since < 150 ? 0.0f : 1.0f;
        ++m_Since;
        if (m_Since == 50) m_Seen->view = SHADED;
        if (m_Since == 80) {
            g_InGameShadows = 0;
            m_Seen->view = UNSHADED;
        }
        if (m_Since == 110) {
            g_InGameShadows = 1;
            Night();
            m_Seen->view = STRAIGHT;
        }
        if (m_Since == 150) m_Seen->view = BEHIND;
        if (m_Since == 190) m_Seen->view = AHEAD;
        if (m_Since == 230) m_Seen->view = TURNED;
        if (m_Since == 270) {
            Observe();
            m_Seen->view = RELEASED;
        }
        if (m_Since == 310) m_Seen->done = true;
        m_Focus->SetPosition(m_Truck->GetPosition());
        return -1;
    }

    // The frame through the game camera, put where the view asks, as the in-game state
    // draws it.
    void Draw() override {
        GSCamera* camera = GSCamera::s_Instance;
        if (camera == nullptr || m_Truck == nullptr || m_Seen->view == NONE) return;
        const View view = m_Seen->view;
        const Vec3 truck = m_Truck->GetPosition();
        const float ground = m_Seen->ground;
        // The truck faces east (+x), its left is -z; its box's base is 1.6 below its
        // middle, the lamps 1.6 - 0.65 (brake) and 1.6 - 0.85 (head) above the base.
        const float base = truck.y - 1.6f;
        if (view == SHADED || view == UNSHADED) {
            // Low on the truck's left, looking under it between its front and middle
            // wheels at the road below its middle.
            const Vec3 under{truck.x + 0.6f, ground, truck.z};
            Look(camera, under + Vec3{0.0f, 0.7f, -9.0f}, under);
        } else if (view == STRAIGHT || view == TURNED) {
            // Low in front of the steered axle (2.6 ahead of the middle), at wheel height.
            Vec3 axle = truck + Vec3{2.6f, 0.0f, 0.0f};
            axle.y = ground + 0.5f;
            if (view == STRAIGHT) {
                m_LowFront = axle + Vec3{9.0f, 0.1f, 0.0f};
                m_LowFrontAt = axle;
            }
            Look(camera, m_LowFront, m_LowFrontAt);
        } else {
            const float side = view == AHEAD ? 1.0f : -1.0f;
            Look(camera, truck + Vec3{12.0f * side, 2.5f, 0.0f}, truck + Vec3{0.0f, -0.5f, 0.0f});
        }
        static const D3DMATRIX kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        GrSetWorldMatrix(kIdentity);
        if (view == SHADED) {
            const float under[3] = {truck.x + 0.6f, ground, truck.z};
            const float aside[3] = {truck.x + 0.6f, ground, truck.z - 2.5f};
            GrProjectToScreen(under, m_Seen->under);
            GrProjectToScreen(aside, m_Seen->aside);
        } else if (view == BEHIND || view == RELEASED) {
            for (int i = 0; i < 2; ++i) {
                const float p[3] = {truck.x - 3.56f, base + 0.95f, truck.z + (i == 0 ? -0.9f : 0.9f)};
                GrProjectToScreen(p, m_Seen->brake[i]);
            }
        } else if (view == AHEAD) {
            for (int i = 0; i < 2; ++i) {
                const float p[3] = {truck.x + 3.56f, base + 0.75f, truck.z + (i == 0 ? -0.9f : 0.9f)};
                GrProjectToScreen(p, m_Seen->head[i]);
            }
        } else if (view == STRAIGHT) {
            // The front wheels' centres (the steered pair comes first) and the middle of
            // the truck's front, a metre above them.
            int n = 0;
            m_Truck->ForEachWheel([&](Wheel* wheel) {
                if (n >= 2) return;
                const float* m = wheel->GetMatrix().m;
                const float c[3] = {m[12], m[13], m[14]};
                const float edge[3] = {m[12], m[13], m[14] + 0.15f};
                const float up[3] = {m[12], m[13] + 0.5f, m[14]};
                GrProjectToScreen(c, m_Seen->tyre[n]);
                GrProjectToScreen(edge, m_Seen->tread[n]);
                GrProjectToScreen(up, m_Seen->top[n]);
                ++n;
            });
            const float face[3] = {truck.x + 3.5f, ground + 1.5f, truck.z};
            GrProjectToScreen(face, m_Seen->face);
        }
        camera->RenderLandPrePass();
        camera->Render();
        camera->EndRender();
        ++m_Seen->drawn[view];
    }

private:
    static void Look(GSCamera* camera, const Vec3& from, const Vec3& at) {
        camera->SetPosition(from);
        camera->SetTarget(at);
        camera->LookAtTarget(Vec3{0.0f, 1.0f, 0.0f});
        camera->SetupRender();
    }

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
    Vec3 m_LowFront{0.0f, 0.0f, 0.0f};
    Vec3 m_LowFrontAt{0.0f, 0.0f, 0.0f};
};

struct TruckNightLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 800;
    }
    void TearDown() override {
        g_InGameShadows = 1;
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

// How many pixels of [x0, x1) x [y0, y1) differ between two frames by more than 40 in
// brightness (pixels off the picture are left out).
int ChangedIn(const TestImage& a, const TestImage& b, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (!a.contains(x, y) || !b.contains(x, y)) continue;
            count += std::abs(Brightness(a.at(x, y)) - Brightness(b.at(x, y))) > 40 ? 1 : 0;
        }
    }
    return count;
}

// The summed brightness of the 3 x 3 pixels around a screen point (640 x 480).
int Around(const TestImage& image, const int32_t p[3]) {
    const int x = p[0] * image.width / 640, y = p[1] * image.height / 480;
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) sum += image.contains(x + dx, y + dy) ? Brightness(image.at(x + dx, y + dy)) : 0;
    }
    return sum;
}

int Scaled(const TestImage& image, int v, bool across) {
    return across ? v * image.width / 640 : v * image.height / 480;
}

} // namespace

TEST_F(TruckNightLoop, ItsShadowLiesUnderItAndAtNightItsLampsShineAndItsFrontTyresShowTurned) {
    DrawPictures();
    Seen seen;
    TruckNightState* state = nullptr;
    TestImage frames[VIEWS];
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (state == nullptr && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            state = new TruckNightState(&seen);
            GSTopState::Instance()->SpawnState(state, false, false);
        }
        for (int v = SHADED; v < VIEWS; ++v) {
            if (frames[v].width == 0 && seen.drawn[v] > 6) frames[v] = Presented();
        }
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded);
    ASSERT_TRUE(seen.sharedArt);
    ASSERT_TRUE(seen.built) << log.text();
    EXPECT_TRUE(seen.shadowMaterial) << "GenVehicle.arc's \"shadow\"";
    EXPECT_TRUE(seen.lampsFound);
    EXPECT_TRUE(seen.lightsOn) << "the lights come on by the sky's TIME";
    for (int v = SHADED; v < VIEWS; ++v) ASSERT_NE(frames[v].width, 0) << "view " << v;
    // By day, the road under the truck's middle lies in its shadow: darker than the same
    // spot with the game's shadows off, while the road beside the truck stays as it was.
    {
        const TestImage &shaded = frames[SHADED], &unshaded = frames[UNSHADED];
        const int shadow = Around(shaded, seen.under), bare = Around(unshaded, seen.under);
        EXPECT_LT(shadow + 60, bare) << "under the truck, 3 x 3 pixels summed brightness";
        EXPECT_GT(bare, 9 * 3 * 40) << "the bare road is lit";
        EXPECT_NEAR(Around(shaded, seen.aside), Around(unshaded, seen.aside), 9 * 3 * 4) << "beside the truck";
    }
    const TestImage &behind = frames[BEHIND], &ahead = frames[AHEAD], &released = frames[RELEASED];
    // Behind: both brake lamps red.
    for (int i = 0; i < 2; ++i) {
        const uint32_t c = At(behind, seen.brake[i]);
        EXPECT_GT(Red(c), 150) << std::hex << c;
        EXPECT_LT(Green(c), Red(c) / 2) << std::hex << c;
    }
    // With the brakes let go the brake lamps go dark (the rear lamps below them stay lit).
    for (int i = 0; i < 2; ++i) {
        const uint32_t c = At(released, seen.brake[i]);
        EXPECT_LT(Red(c), 120) << std::hex << c;
    }
    // In front: both headlamps a warm white.
    for (int i = 0; i < 2; ++i) {
        const uint32_t c = At(ahead, seen.head[i]);
        EXPECT_GT(Red(c), 200) << std::hex << c;
        EXPECT_GT(Green(c), 200) << std::hex << c;
    }
    // From low in front, in a window twice the tyre's size around each front tyre: turned
    // 40 degrees, a generated tyre of 1.04 m across shows its side where, straight, it
    // showed its 0.295 m tread, so at least a quarter of the straight tread's face
    // changes (half tread x radius pixels); the truck's front between them does not.
    const TestImage &straight = frames[STRAIGHT], &turned = frames[TURNED];
    for (int i = 0; i < 2; ++i) {
        const int x = Scaled(straight, seen.tyre[i][0], true), y = Scaled(straight, seen.tyre[i][1], false);
        const int half = std::abs(Scaled(straight, seen.tread[i][0] - seen.tyre[i][0], true));
        const int radius = std::abs(Scaled(straight, seen.tyre[i][1] - seen.top[i][1], false));
        ASSERT_GT(half, 2) << "the half tread spans a few pixels";
        ASSERT_GT(radius, 2 * half) << "the tyre stands taller than its tread is wide";
        const int changed = ChangedIn(straight, turned, x - 2 * radius, y - radius, x + 2 * radius, y + radius);
        EXPECT_GT(changed, half * radius) << "tyre " << i << ": half tread " << half << ", radius " << radius;
    }
    const int fx = Scaled(straight, seen.face[0], true), fy = Scaled(straight, seen.face[1], false);
    EXPECT_EQ(ChangedIn(straight, turned, fx - 20, fy - 10, fx + 20, fy + 10), 0) << "the truck's front changed";
    // Six generated tyres, drawn with the wheels' display matrices: the two on the
    // steered front axle turned, the rear four not.
    EXPECT_EQ(seen.tyreMeshes, 6);
    for (int i = 0; i < 2; ++i) EXPECT_GT(seen.tyreTurn[i], 10.0f) << i;
    for (int i = 2; i < 6; ++i) EXPECT_LT(seen.tyreTurn[i], 1.0f) << i;
    EXPECT_FALSE(log.contains("the tyre is not drawn"));
    if (HasFailure()) {
        const std::string where = FailureFolder();
        for (int v = SHADED; v < VIEWS; ++v) WritePpm(where + "/view" + std::to_string(v) + ".ppm", frames[v]);
    }
}

} // namespace truck_night_loop_test
