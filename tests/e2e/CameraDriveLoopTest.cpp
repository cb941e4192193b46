// The demo truck on the demo land seen through the game camera: a test state sets the
// game world and the level up as the in-game state does, puts the demo truck on the main
// road facing east and lets the game camera follow it, drawing each frame as the in-game
// state does (set-up, the land's pre-pass, the world, the end). The chase camera sits at
// its OFFSET behind and above the truck with the road under the frame's middle and a
// test wheel's skid strip on the grass to the right; the cab view sits at the cab's
// offset with the cab's interior drawn in place of the truck (its magenta sun visor
// across the top of the frame); an impact flash started by the gameplay state shows in
// the still chase view's frames and is gone a second later; with the look-back key held the camera looks back from over the cab, and the
// camera key moves it on to the truck's next view. Rolling east along the road, the truck's current path
// cursor follows the main road's west half, and once inside the junction's region while
// the signals hold its approach the stop-line limit falls with the distance to the line.
// Put down east of the ramp in block 1 facing away from it, the chase camera's probes
// meet the ramp and keep the camera above its surface.

#include "GameLoop.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "LevelRun.h"
#include "SlidingWheel.h"
#include "core/ScriptReader.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSCamera.h"
#include "platform/win32/WindowSDL.h"
#include "shell/CGVX.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "world/land/JunctionSignals.h"
#include "world/land/LandContact.h"
#include "world/movers/TriggerUserData.h"
#include "world/paths/LandPath.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace camera_drive_loop_test {

namespace {

struct StopSample {
    float distance = 0.0f;
    float limit = 0.0f;
};

struct Seen {
    bool loaded = false;
    bool built = false;
    float ground = -100.0f;
    // The chase view standing still, then the cab view.
    Vec3 truck{0, 0, 0};
    Vec3 forward{0, 0, 0};
    Vec3 chase{0, 0, 0};
    Vec3 cab{0, 0, 0};
    int cabMode = -1;
    int chaseDrawn = 0;
    // Where a point of the test wheel's strip and a point of the grass beside it are
    // drawn in the chase frame (640 x 480 screen units).
    int32_t stripAt[3] = {}, besideAt[3] = {};
    int cabDrawn = 0;
    // The impact flash in the still chase view: frames drawn with it running, then
    // frames drawn once it has run out.
    bool playerTruck = false;
    int flashDrawn = 0, afterFlashDrawn = 0;
    // Looking back, then the camera key.
    bool lookingBack = false;
    Vec3 lookBack{0, 0, 0};
    int lookDrawn = 0;
    int modeBeforeButton = -1, modeAfterButton = -1;
    // Rolling east: the current cursor's path and distance along it.
    int cursorSteps = 0;
    int onMainWest = 0;
    float worstAlongMiss = 0.0f;
    std::vector<StopSample> stops;
    // At the ramp.
    float worstClearance = 1e9f;
    float deepestPush = 0.0f;
    int rampSteps = 0;
    bool done = false;
};

enum RunPhase { PLACING, CHASE, CAB, LOOK, ROLLING, RAMP, FINISHED };

class CameraDriveState : public States::BaseState {
public:
    explicit CameraDriveState(Seen* seen) : m_Seen(seen) { SetName("CameraDrive"); }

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
        if (m_Step > 3000) m_Seen->done = true;
        GSCamera* camera = GSCamera::s_Instance;
        if (camera == nullptr) return -1;
        switch (m_Phase) {
        case PLACING: Place(camera); break;
        case CHASE:
            // A test wheel slides east over the grass to the truck's right (south of
            // the road), 0.2 a step from x 152 to 180, leaving its mark.
            if (m_Since == 0) Skids::RegisterWheel(&m_Wheel);
            if (m_Since < 140) m_Wheel.MoveTo(Vec3{152.0f + 0.2f * float(m_Since), 0.0f, kStripZ});
            if (m_Since == 140) Skids::UnregisterWheel(&m_Wheel);
            if (++m_Since == 200) {
                m_Seen->truck = m_Truck->GetPosition();
                m_Seen->forward = Row(2);
                m_Seen->chase = camera->GetPosition();
            }
            // The gameplay state's impact flash, once, in the still view.
            if (m_Since == 190 && m_PlayerTruck) m_PlayerTruck->StartFlash();
            if (m_Since == 290) {
                camera->ChangeMode(GSCamera::MODE_IN_CAB);
                m_Phase = CAB;
                m_Since = 0;
            }
            break;
        case CAB:
            if (++m_Since == 10) {
                m_Seen->cab = camera->GetPosition() - m_Truck->GetPosition();
                m_Seen->cabMode = camera->GetMode();
            }
            if (m_Since == 60) {
                camera->ChangeMode(4);
                m_Phase = LOOK;
                m_Since = 0;
            }
            break;
        case LOOK: Look(camera); break;
        case ROLLING: Roll(); break;
        case RAMP: Ramp(camera); break;
        default: break;
        }
        m_Focus->SetPosition(m_Truck ? m_Truck->GetPosition() : Vec3{150, 0, 128});
        return -1;
    }

    // The frame through the current camera, as the in-game state draws it.
    void Draw() override {
        GSCamera* camera = GSCamera::s_Instance;
        if (camera == nullptr || (m_Phase != CHASE && m_Phase != CAB && m_Phase != LOOK)) return;
        if (m_Since < 150 * (m_Phase == CHASE)) return;
        if (m_Phase == CAB && m_Since < 12) return;
        if (m_Phase == LOOK && (m_Since < 20 || m_Since > 55)) return;
        // (Full light until the sky sets its own.) Back faces are culled as in the game.
        GrSetAmbientColour(255, 255, 255);
        camera->SetupRender();
        if (m_Phase == CHASE) {
            static const D3DMATRIX kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
            GrSetWorldMatrix(kIdentity);
            const float strip[3] = {170.0f, m_Seen->ground, kStripZ};
            const float beside[3] = {170.0f, m_Seen->ground, kStripZ - 1.5f};
            GrProjectToScreen(strip, m_Seen->stripAt);
            GrProjectToScreen(beside, m_Seen->besideAt);
        }
        camera->RenderLandPrePass();
        camera->Render();
        camera->EndRender();
        ++(m_Phase == CHASE ? m_Seen->chaseDrawn : m_Phase == CAB ? m_Seen->cabDrawn : m_Seen->lookDrawn);
        if (m_Phase == CHASE && m_PlayerTruck && m_Since > 190) {
            if (m_PlayerTruck->flashTimer > 0.5f) ++m_Seen->flashDrawn;
            if (m_PlayerTruck->flashTimer < -0.1f) ++m_Seen->afterFlashDrawn;
        }
    }

    RunPhase GetPhase() const { return m_Phase; }

private:
    static constexpr float kStartX = 150.0f;
    static constexpr float kLaneZ = 124.0f;
    static constexpr float kStripZ = 116.0f;
    // East of the ramp's high end in block 1, 2.5 above block 0's ground.
    static constexpr Vec3 kRampPutDown{468.0f, 2.5f, 40.0f};

    Vec3 Row(int i) const {
        const float* m = m_Truck->GetMatrix().m + 4 * i;
        return Vec3{m[0], m[1], m[2]};
    }

    // Facing east (+x): right is -z.
    void FaceEast(VehicleMover* v) {
        const float rows[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
        v->SetRotation(rows);
    }

    // The look-back key held (the camera looks back from over the cab), let go, then the
    // camera key pressed once: the next of the truck's views.
    void Look(GSCamera* camera) {
        ++m_Since;
        if (m_Since == 1) Key(SDL_SCANCODE_W, SDLK_w, true);
        if (m_Since == 40) {
            m_Seen->lookingBack = camera->IsLookingBack();
            m_Seen->lookBack = camera->GetPosition() - m_Truck->GetPosition();
        }
        if (m_Since == 60) Key(SDL_SCANCODE_W, SDLK_w, false);
        if (m_Since == 70) {
            m_Seen->modeBeforeButton = camera->GetGSMode();
            Key(SDL_SCANCODE_C, SDLK_c, true);
        }
        if (m_Since == 72) Key(SDL_SCANCODE_C, SDLK_c, false);
        if (m_Since == 80) {
            m_Seen->modeAfterButton = camera->GetGSMode();
            camera->ChangeMode(4);
            m_Truck->Unfreeze();
            m_Phase = ROLLING;
        }
    }

    static void Key(SDL_Scancode code, SDL_Keycode sym, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        e.key.keysym.scancode = code;
        e.key.windowID = SDL_GetWindowID(Win32GetSDLWindow(static_cast<CGVX*>(AfxGetApp())->getMainWindowHandle()));
        SDL_PushEvent(&e);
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
        FaceEast(m_Truck);
        // The player's truck: the cab view draws its interior, the flash is its own.
        m_PlayerTruck = GSPlayerTruck::Cast(m_Truck);
        m_Seen->playerTruck = m_PlayerTruck != nullptr;
        camera->SetCabTruck(m_Truck);
        // The player's truck (it keeps its physics wherever it is), pushed, not driven:
        // without the player's link no controls are read, and the parked mode's brake
        // does not hold it.
        m_Truck->SetControlMode(VehicleMover::CONTROL_PLAYER);
        m_Truck->SetPosition(Vec3{kStartX, m_Seen->ground + 2.5f, kLaneZ});
        m_Truck->Enable();
        camera->SetFollowTarget(m_Truck);
        camera->ChangeMode(4);
        m_Seen->built = true;
        m_Phase = CHASE;
        m_Since = 0;
    }

    // Rolling east at about 8 units a second; the path cursors and the stop line each step.
    void Roll() {
        const Vec3 p = m_Truck->GetPosition();
        if (m_Truck->m_LinearVelocity.x < 8.0f) m_Truck->AddForce(Vec3{60000.0f, 0.0f, 0.0f});
        m_Truck->GatherPaths();
        if (const PathCursor* c = m_Truck->m_CurrentPathCursor) {
            ++m_Seen->cursorSteps;
            if (c->m_Path && c->m_Path->m_Index == 0) {
                ++m_Seen->onMainWest;
                // The main road's west half starts at x 16.
                m_Seen->worstAlongMiss = std::fmax(m_Seen->worstAlongMiss, std::fabs(c->m_Position.distance - (p.x - 16.0f)));
            }
        }
        // From ten units before the region to the line, the signals are kept in their
        // all-stop, so that the truck meets its approach held.
        JunctionSignals* signals = Land::FindJunctionSignalsAt(250, 0, 128);
        if (p.x > 214.0f && p.x < 244.0f && signals && signals->GetApproachCount() > 0) {
            const TriggerUserData* approach = signals->GetApproach(0);
            if (!m_SignalsHeld || !signals->IsStopped(approach)) {
                for (int i = 0; i < 20000 && !(signals->IsStopped(approach) && signals->GetTimer() >= 2900); ++i) {
                    signals->Update();
                }
            }
            m_SignalsHeld = true;
        }
        m_Truck->m_StopLineArmed = 1;
        m_Truck->CheckStopLine();
        if (m_Truck->m_HeldAtStopLine && m_Truck->m_StopLineTrigger) {
            const auto* line = static_cast<const TriggerUserData*>(m_Truck->m_StopLineTrigger);
            m_Seen->stops.push_back({line->GetFirstEnd().x - p.x, m_Truck->m_CurrentSpeedLimit});
        }
        if (p.x > 252.0f || m_Seen->cursorSteps > 1500) {
            // Put down east of the ramp's high end in block 1, facing away from it.
            m_Truck->SetLinearVelocity(Vec3{0, 0, 0});
            m_Truck->SetAngularVelocity(Vec3{0, 0, 0});
            FaceEast(m_Truck);
            m_Truck->SetPosition(kRampPutDown + Vec3{0.0f, m_Seen->ground, 0.0f});
            m_Phase = RAMP;
            m_Since = 0;
            GSCamera::s_Instance->ChangeMode(4);
        }
    }

    void Ramp(GSCamera* camera) {
        // Block 1 streams in after the put-down, however long that takes: until its land
        // answers under the truck, the truck is held where it was put down.
        if (!m_RampLandIn) {
            LandContact under;
            const Vec3 at = kRampPutDown + Vec3{0.0f, m_Seen->ground, 0.0f};
            m_RampLandIn = under.TestSegment(at + Vec3{0, 50, 0}, at - Vec3{0, 50, 0});
            if (!m_RampLandIn) {
                m_Truck->SetLinearVelocity(Vec3{0, 0, 0});
                m_Truck->SetAngularVelocity(Vec3{0, 0, 0});
                m_Truck->SetPosition(at);
                return;
            }
        }
        if (++m_Since < 30) return;
        const Vec3 c = camera->GetPosition();
        LandContact probe;
        if (probe.TestSegment(Vec3{c.x, 50, c.z}, Vec3{c.x, -50, c.z})) {
            m_Seen->worstClearance = std::fmin(m_Seen->worstClearance, c.y - probe.GetHitPoint().y);
        }
        m_Seen->deepestPush = std::fmax(m_Seen->deepestPush, camera->GetPushDepth());
        ++m_Seen->rampSteps;
        if (m_Since > 150) {
            m_Phase = FINISHED;
            m_Seen->done = true;
        }
    }

    Seen* m_Seen;
    int m_Step = 0;
    int m_Load = 0;
    int m_Since = 0;
    RunPhase m_Phase = PLACING;
    bool m_SignalsHeld = false;
    Mover* m_Focus = nullptr;
    VehicleMover* m_Truck = nullptr;
    GSPlayerTruck* m_PlayerTruck = nullptr;
    bool m_RampLandIn = false;
    SlidingWheel m_Wheel;
};

struct CameraDriveLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 1500;
    }
    void TearDown() override {
        ReleaseTyreModels();
        GameLoopTest::TearDown();
    }
};

// How much greener than red a pixel is (the grass far more than the road under the
// same green-tinted light).
int Greenness(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF) - static_cast<int>((c >> 16) & 0xFF); }

// The mean difference of two frames over their colour channels (0 to 255).
double MeanDifference(const TestImage& a, const TestImage& b) {
    if (a.width != b.width || a.height != b.height || a.argb.empty()) return 255.0;
    double sum = 0.0;
    for (size_t i = 0; i < a.argb.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            sum += std::abs(int((a.argb[i] >> shift) & 0xFF) - int((b.argb[i] >> shift) & 0xFF));
        }
    }
    return sum / (3.0 * double(a.argb.size()));
}

// The share of the rows above `bottom` (a fraction of the height) in the visor's
// magenta: red and blue strong, green weak.
double MagentaShare(const TestImage& image, float bottom) {
    const int rows = int(float(image.height) * bottom);
    if (rows <= 0 || image.width <= 0) return 0.0;
    int magenta = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t c = image.at(x, y);
            const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
            if (r > 120 && b > 120 && g < r / 3 && g < b / 3) ++magenta;
        }
    }
    return double(magenta) / (double(rows) * double(image.width));
}

} // namespace

TEST_F(CameraDriveLoop, TheGameCameraFollowsTheDemoTruckAlongTheRoadAndOutOfTheRamp) {
    DrawPictures();
    Seen seen;
    CameraDriveState* state = nullptr;
    TestImage chase, cab, look, flash, afterFlash;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (state == nullptr && GSTopState::Instance() != nullptr && g_GameCameraReady) {
            state = new CameraDriveState(&seen);
            GSTopState::Instance()->SpawnState(state, false, false);
        }
        if (chase.width == 0 && seen.chaseDrawn > 6) chase = Presented();
        if (cab.width == 0 && seen.cabDrawn > 6) cab = Presented();
        if (look.width == 0 && seen.lookDrawn > 6) look = Presented();
        if (flash.width == 0 && seen.flashDrawn > 2) flash = Presented();
        if (afterFlash.width == 0 && seen.afterFlashDrawn > 2) afterFlash = Presented();
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.loaded);
    ASSERT_TRUE(seen.built) << log.text();

    // The chase view: OFFSET (0, 3.5, -11) of the demo truck's first chase definition,
    // behind the still truck and 3.5 above it.
    const Vec3 behind = seen.chase - seen.truck;
    EXPECT_NEAR(behind.Dot(seen.forward), -11.0f, 0.3f);
    EXPECT_NEAR(behind.y, 3.5f, 0.3f);
    // The impact flash over the still chase view: its frames differ from the view, and
    // once it has run out the frame is the view again.
    ASSERT_TRUE(seen.playerTruck);
    ASSERT_NE(flash.width, 0);
    ASSERT_NE(afterFlash.width, 0);
    ASSERT_NE(chase.width, 0);
    EXPECT_GT(MeanDifference(chase, flash), 15.0);
    EXPECT_LT(MeanDifference(chase, afterFlash), 1.0);
    // The cab view draws the interior in place of the truck: the visor across the top
    // of the frame; the chase view leaves the interior out.
    ASSERT_NE(cab.width, 0);
    EXPECT_GT(MagentaShare(cab, 0.12f), 0.9);
    EXPECT_EQ(MagentaShare(chase, 1.0f), 0.0);
    // The cab view: OFFSET (-0.45, 2.35, 1.3) in the truck's frame (facing east, right -z).
    EXPECT_EQ(seen.cabMode, 8);
    EXPECT_NEAR(seen.cab.x, 1.3f, 0.05f);
    EXPECT_NEAR(seen.cab.y, 2.35f, 0.05f);
    EXPECT_NEAR(seen.cab.z, 0.45f, 0.05f);

    // Looking back: LOOK-BACK-OFFSET-TOP (0, 6, 2) of the chase definition, 2 ahead of
    // the truck's origin (east) and 6 above it, high enough over the cab to see the road
    // behind over a trailer's roof (the truck's small tilt moves it a few cm across):
    // looking back, the bottom of the frame shows the pale roof of its cargo box (1.4
    // above the origin, from 1.1 ahead to the back), the middle the asphalt behind it.
    // Then the camera key moved the camera on from the chase view.
    EXPECT_TRUE(seen.lookingBack);
    EXPECT_NEAR(seen.lookBack.x, 2.0f, 0.1f);
    EXPECT_NEAR(seen.lookBack.y, 6.0f, 0.05f);
    EXPECT_NEAR(seen.lookBack.z, 0.0f, 0.1f);
    ASSERT_NE(look.width, 0);
    const uint32_t roof = look.at(look.width / 2, look.height * 95 / 100);
    for (int shift : {0, 8, 16}) EXPECT_GT(static_cast<int>((roof >> shift) & 0xFF), 200) << std::hex << roof;
    const uint32_t asphalt = look.at(look.width * 45 / 100, look.height / 2);
    const int br = (asphalt >> 16) & 0xFF, bg = (asphalt >> 8) & 0xFF, bb = asphalt & 0xFF;
    EXPECT_LT(std::abs(br - bg) + std::abs(bg - bb), 30) << "asphalt behind " << std::hex << asphalt;
    EXPECT_GT(bg, 40) << std::hex << asphalt;
    EXPECT_LT(bg, 140) << std::hex << asphalt;
    EXPECT_EQ(seen.modeBeforeButton, 4);
    EXPECT_NE(seen.modeAfterButton, 4);
    EXPECT_GE(seen.modeAfterButton, 0);

    // Both frames: the ground in the lower half, the road's dark asphalt under its middle
    // (grey, not black) with textured grass on its right (facing east the right is south; the road reaches further to the
    // truck's left, north of its lane); no ground at the top (no sky is drawn yet).
    for (const TestImage* frame : {&chase, &cab}) {
        ASSERT_NE(frame->width, 0);
        const uint32_t road = frame->at(frame->width / 2, frame->height * 8 / 10);
        const uint32_t grass = frame->at(frame->width * 9 / 10, frame->height * 8 / 10);
        const uint32_t top = frame->at(frame->width / 2, frame->height / 20);
        EXPECT_GT(Greenness(grass), 20) << std::hex << grass;
        EXPECT_LT(Greenness(road), Greenness(grass) / 2) << std::hex << road;
        EXPECT_GT((road >> 8) & 0xFF, 40u) << std::hex << road;
        EXPECT_NE(top, road);
    }

    // The test wheel's strip, drawn by the camera's pass, darker than the grass beside it.
    const auto pixel = [&](const int32_t at[3]) {
        return chase.at(at[0] * chase.width / 640, at[1] * chase.height / 480);
    };
    const uint32_t strip = pixel(seen.stripAt), beside = pixel(seen.besideAt);
    EXPECT_GT(seen.stripAt[0], 320) << "right of the middle";
    EXPECT_LT(int((strip >> 8) & 0xFF) + 20, int((beside >> 8) & 0xFF)) << std::hex << strip << " " << beside;

    // The current path cursor on the main road's west half, its distance the truck's x
    // less the road's start.
    EXPECT_GT(seen.cursorSteps, 100);
    EXPECT_GT(seen.onMainWest, seen.cursorSteps * 9 / 10);
    EXPECT_LT(seen.worstAlongMiss, 1.0f);
    // Held at the stop line: the limit falls with the distance as (d - 4) / 2, no less
    // than 1 above 4.2, 0 within 4.2 of it.
    ASSERT_FALSE(seen.stops.empty());
    float nearest = 1e9f;
    for (const StopSample& s : seen.stops) {
        const float v = (s.distance - 4.0f) * 0.5f;
        const float expected = s.distance <= 4.0f ? 0.0f : (v >= 1.0f ? v : (v >= 0.1f ? 1.0f : 0.0f));
        EXPECT_NEAR(s.limit, expected, 1e-3f) << s.distance;
        nearest = std::fmin(nearest, s.distance);
    }
    EXPECT_GT(seen.stops.front().distance, 10.0f) << "held from the region's edge, 20 before the line";
    EXPECT_LT(nearest, 4.0f);

    // At the ramp: the chase camera's side probes meet the ramp's end and push the
    // camera; its height follows the truck's, just under the slope behind it, and the
    // probe down through its point keeps it 0.25 above the slope.
    EXPECT_GT(seen.rampSteps, 100);
    EXPECT_GT(seen.deepestPush, 0.0f);
    EXPECT_GT(seen.worstClearance, 0.24f);
}

} // namespace camera_drive_loop_test
