// The demo road's quad-damage pickup and speed camera in the played game: the whole game
// headless on the demo tree; once the title is up a career starts and the in-game state
// builds its scene (as "Play" does). When the driving state has handed the truck over,
// the rig is set on the road just short of the pickup (block 0's extra put it on the
// land's point 704): the pickup is taken and the driving state's quad display starts.
// Standing there, two frames of its count-down are read back: once the intro has lit the
// five icons under the "QUAD_DMG" movie and its bar drains, and once the first fifth of
// the time has run out and the leftmost icon has gone out. Then the rig is sent east along the road well over 70 mph, past camera 0's approach
// and trip gates: the screen flashes white (the frame read back), and the bonus tally's
// line 7 gains (mph - 70) x the juror's speed-camera rate. Once the flash has faded the
// camera's photo of the driver ("GBTORNIK" for driver 32) is read back: the cash display
// shows it centred at x 320 from y 5 down, the driver's portrait on the photo's paper.
//
// A second run crosses the level's block-swap gates: the rig is set down on block 0's
// grass north of the road and kept moving north over the two gates. Over the first
// (type 152, index 1) group 0 takes swap 0, block 1's archive becomes the variant's, and
// the physics object that shows with the variant (the barrier) comes while the one
// hidden with it (the post) goes; over the second (index 0) all of that is undone.

#include "GameLoop.h"
#include "LevelRun.h"
#include "ScreenRead.h"
#include "VirtualPad.h"
#include "PlainOpeningGame.h"

#include "actors/ai/AIBrain.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/hud/QuadDamage.h"
#include "gameplay/ingame/GSDrivingState.h"
#include "gameplay/ingame/GSGameState.h"
#include "gameplay/world/GSBlockSwapManager.h"
#include "gameplay/world/GSCollectable.h"
#include "gameplay/world/GSSpeedCamera.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "trading/world/WorldRecords.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandPhysicsObject.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace speed_camera_loop_test {

namespace {

constexpr int32_t kDriver = 32;
constexpr float kQuadX = 85.0f;  // the demo level's point 704
constexpr float kSendSpeed = 42.0f; // metres a second: about 94 mph
// The demo level's swap gates across x 165 to 195 (z 185 in, z 235 out) and the two
// physics objects of block 1's variant: the barrier that shows with it and the post
// hidden with it.
constexpr float kSwapLaneX = 180.0f;
constexpr float kSwapStartZ = 165.0f;
constexpr float kSwapSpeed = 8.0f;
constexpr int16_t kBarrierType = 801;
constexpr int16_t kPostType = 802;

bool TitleUp() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* title = top ? top->GetSubState(0) : nullptr;
    return title != nullptr && std::strcmp(title->GetName(), "GSPressStartState") == 0 && g_GameWorld != nullptr;
}

// The journey's chase stays off: a live chase holds the block swaps at their base.
void StartCareer() { StartPlainCareer(kDriver, true); }

GSDrivingState* Driving() {
    GSGameState* game = GSGameState::GetInstance();
    return game ? dynamic_cast<GSDrivingState*>(game->GetLocalStates().GetRunning(2)) : nullptr;
}

// The scene is up and the countdown has handed the truck over.
bool TruckHandedOver() {
    GSGameState* game = GSGameState::GetInstance();
    GSDrivingState* driving = Driving();
    return game != nullptr && game->GetChild() == nullptr && GSGameState::GetPlayerTruck() != nullptr &&
           driving != nullptr && driving->GetLoadStep() > 6;
}

enum Phase { BOOT, SCENE, TO_PICKUP, PICKUP, QUAD, SEND, FLASH, DONE };

// The quad display: the movie centred at (320, 116), 190 x 70 (its title's burst and the
// bar from x 248 to 388 at y 121 to 129), and the icons centred on its bottom edge (y 151)
// at x 320, 349, 291, 378 and 262.
constexpr int kIconY = 151;
constexpr int kIconX[5] = {320, 349, 291, 378, 262};

// The photo's paper (246, 244, 236) and Tornik's portrait: its yellow ground (230, 200, 60)
// round a pale yellow disc (255, 255, 120).
bool PaperWhite(uint32_t p) { return (p >> 16 & 0xFF) > 225 && (p >> 8 & 0xFF) > 225 && (p & 0xFF) > 210; }
bool PortraitYellow(uint32_t p) {
    return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 170 && (p >> 8 & 0xFF) < 230 && (p & 0xFF) < 100;
}

// A lit icon's orange, and an icon gone out: its grey drawn in the out tint (0xFFFF5050).
bool IconLit(uint32_t p) { return (p >> 16 & 0xFF) > 220 && (p >> 8 & 0xFF) > 90 && (p & 0xFF) < 90; }
bool IconOut(uint32_t p) { return (p >> 16 & 0xFF) > 50 && (p >> 16 & 0xFF) < 140 && (p >> 8 & 0xFF) < 50 && (p & 0xFF) < 50; }
bool BarOrange(uint32_t p) { return (p >> 16 & 0xFF) > 220 && (p >> 8 & 0xFF) > 110 && (p >> 8 & 0xFF) < 190 && (p & 0xFF) < 80; }

template <class F> int CountAround(const TestImage& image, int cx, int cy, int r, F test) {
    int n = 0;
    for (int y = cy - r; y <= cy + r; ++y) {
        for (int x = cx - r; x <= cx + r; ++x) n += test(image.at(x, y)) ? 1 : 0;
    }
    return n;
}
template <class F> int CountIn(const TestImage& image, int x0, int y0, int x1, int y1, F test) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) n += test(image.at(x, y)) ? 1 : 0;
    }
    return n;
}

struct Seen {
    Phase phase = BOOT;
    int since = 0;
    bool pickupPlaced = false;
    bool camerasLoaded = false;
    bool cameraFound = false;
    bool quadStarted = false;
    int32_t quadState = -1;
    TestImage quadLit, quadOneOut;
    int outSince = -1;
    int32_t tallyBefore = -1;
    int32_t tallyAfter = -1;
    int32_t readout = -1;
    int32_t rate = -1;
    bool tripped = false;
    int flashFrames = 0;
    TestImage before, flash;
    int photoAt = -1;
    TestImage photo;
    std::string reached;
};

LandPhysicsObject* PhysicsObjectOfType(int16_t type) {
    for (int32_t i = 0; i < Land::GetPhysicsObjectCount(); ++i) {
        if (Land::GetPhysicsObject(i)->m_TypeNumber == type) return Land::GetPhysicsObject(i);
    }
    return nullptr;
}

// Whether the barrier and the post are there: "barrier post", 1 each.
std::string SwapObjects() {
    const LandPhysicsObject* barrier = PhysicsObjectOfType(kBarrierType);
    const LandPhysicsObject* post = PhysicsObjectOfType(kPostType);
    if (barrier == nullptr || post == nullptr) return "missing";
    return std::string(barrier->IsEnabled() ? "1" : "0") + (post->IsEnabled() ? "1" : "0");
}

struct SpeedCameraLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 2500;
    }
};

} // namespace

TEST_F(SpeedCameraLoop, TheQuadPickupStartsQuadDamageAndTheCameraFlashesAndPaysAboveSeventy) {
    DrawPictures();
    Seen seen;
    LogCapture log;
    onFrame = [&](uint32_t) {
        ++seen.since;
        auto next = [&](Phase p, const char* name) {
            seen.phase = p;
            seen.since = 0;
            seen.reached = name;
        };
        GSGameState* game = GSGameState::GetInstance();
        GSSpeedCameraBonusManager& cameras = GSSpeedCameraBonusManager::Get();
        switch (seen.phase) {
        case BOOT:
            if (TitleUp() && g_PlayerProfile != nullptr) {
                StartCareer();
                next(SCENE, "scene");
            }
            break;
        case SCENE: {
            if (TruckHandedOver()) {
                seen.camerasLoaded = cameras.IsLoaded();
                seen.cameraFound = cameras.FindCamera(0) != nullptr;
                GSCollectableManager& c = game->GetCollectables();
                for (int32_t i = 0; i < GSCollectableManager::kSlots; ++i) {
                    auto* quad = ObjectCast<GSQuadDamagePickup>(c.GetSlot(i));
                    if (quad != nullptr && std::fabs(quad->GetPosition().x - kQuadX) < 0.5f) seen.pickupPlaced = true;
                }
                seen.before = Presented();
                next(TO_PICKUP, "to the pickup");
            }
            break;
        }
        case TO_PICKUP:
            // Set down on the pickup, at rest.
            levelrun::SetRig(kQuadX, 0.0f);
            next(PICKUP, "pickup");
            break;
        case PICKUP: {
            GSDrivingState* driving = Driving();
            if (driving != nullptr && driving->QuadDamage().IsActive()) {
                seen.quadStarted = true;
                seen.quadState = driving->QuadDamage().Display().GetState();
                next(QUAD, "quad count-down");
            }
            if (seen.since > 60) next(DONE, "no quad damage");
            break;
        }
        case QUAD: {
            // 18 s in all: a 3 s intro, then five segments of 3 s, one for each icon.
            const GSQuadDisplay& display = Driving()->QuadDamage().Display();
            const float into = g_GameTimeSeconds - Driving()->QuadDamage().GetStartTime();
            if (seen.quadLit.width == 0 && display.GetState() == GSQuadDisplay::TIMER && into > 4.5f) {
                seen.quadLit = Presented();
            }
            // Half a second after the first icon has gone out.
            if (display.GetNextOut() == 1 && seen.outSince < 0) seen.outSince = seen.since;
            if (seen.outSince >= 0 && seen.since == seen.outSince + 10) {
                seen.quadOneOut = Presented();
                seen.tallyBefore = g_PlayerProfile->GetCareer().GetBonusTally().GetLineValue(7);
                seen.rate = g_GameWorld->GetCurrentJuror()->m_speedCamValue;
                // Sent east with the throttle down: the approach at x 110, the trip at 140.
                levelrun::SetRig(100.0f, kSendSpeed);
                PushKey(SDL_SCANCODE_UP, true);
                next(SEND, "send");
            }
            if (seen.since > 220) next(DONE, "no icon out");
            break;
        }
        case SEND:
            // The frame drawn after the trip: its flash (alpha 255, falling by 50 a
            // frame) covers the screen.
            if (cameras.GetSequence() == 7 || cameras.GetSequence() == 9 || cameras.GetFlashAlpha() > 0) {
                seen.tripped = true;
                if (cameras.GetFlashAlpha() < 255) {
                    seen.flash = Presented();
                    next(FLASH, "flash");
                }
            }
            if (seen.since > 100) next(DONE, "no trip");
            break;
        case FLASH:
            if (cameras.GetFlashAlpha() > 0) ++seen.flashFrames;
            // The photo is asked for as the flash fades (sequence 9); 1.5 s later it has
            // dropped in and its portrait has developed (the movie runs at 10 frames a
            // second and holds from its tenth frame to its 35th).
            if (seen.photoAt < 0 && cameras.GetSequence() == 9) seen.photoAt = seen.since;
            if (seen.photoAt >= 0 && seen.since == seen.photoAt + 30) seen.photo = Presented();
            if (seen.since == 31) {
                PushKey(SDL_SCANCODE_UP, false);
                seen.tallyAfter = g_PlayerProfile->GetCareer().GetBonusTally().GetLineValue(7);
                seen.readout = cameras.GetReadout().value;
            }
            if (seen.since > 31 && (seen.photo.width > 0 || seen.since > 120)) next(DONE, "done");
            break;
        case DONE: g_QuitFlag = 1; break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_EQ(seen.reached, "done") << log.text();
    EXPECT_TRUE(seen.camerasLoaded);
    EXPECT_TRUE(seen.cameraFound) << "camera 0's three points are in the demo level";
    EXPECT_TRUE(seen.pickupPlaced) << "block 0's quad-damage pickup on point 704";
    EXPECT_TRUE(seen.quadStarted);
    EXPECT_EQ(seen.quadState, GSQuadDisplay::INTRO);
    if (const char* dir = std::getenv("GV_DUMP_FRAMES")) {
        WritePpm(std::string(dir) + "/quad_lit.ppm", seen.quadLit);
        WritePpm(std::string(dir) + "/quad_one_out.ppm", seen.quadOneOut);
        WritePpm(std::string(dir) + "/camera_photo.ppm", seen.photo);
    }
    // The count-down: all five icons lit a second and a half into the first segment,
    // with the bar half drained; the leftmost (the fifth) out half a second into the
    // second segment, the others still lit, and the bar filled again (less a sixth).
    ASSERT_EQ(seen.quadLit.width, 640);
    ASSERT_EQ(seen.quadOneOut.width, 640);
    for (int i = 0; i < 5; ++i) {
        EXPECT_GT(CountAround(seen.quadLit, kIconX[i], kIconY, 6, IconLit), 20) << "icon " << i << " lit";
    }
    EXPECT_GT(CountAround(seen.quadOneOut, kIconX[4], kIconY, 6, IconOut), 20) << "the fifth out";
    EXPECT_EQ(CountAround(seen.quadOneOut, kIconX[4], kIconY, 6, IconLit), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(CountAround(seen.quadOneOut, kIconX[i], kIconY, 6, IconLit), 20) << "icon " << i << " still lit";
    }
    // 140 x 8 pixels of fill when full.
    const int barHalf = CountIn(seen.quadLit, 248, 121, 388, 129, BarOrange);
    const int barRefilled = CountIn(seen.quadOneOut, 248, 121, 388, 129, BarOrange);
    EXPECT_GT(barHalf, 300);
    EXPECT_LT(barHalf, 800) << "drained by half";
    EXPECT_GT(barRefilled, 750);
    // The flash frame is white all over; the frame before it was not.
    ASSERT_GT(seen.flash.width, 0);
    for (int shift : {16, 8, 0}) {
        EXPECT_GT(MeanChannel(seen.flash, 40, 40, 600, 440, shift), 240.0) << "channel " << shift;
    }
    // Before it, sky, grass and road: far less red than white (the grass is bright green).
    EXPECT_LT(MeanChannel(seen.before, 40, 40, 600, 440, 16), 200.0) << "the road before the flash";
    EXPECT_GE(seen.flashFrames, 1);
    EXPECT_LE(seen.flashFrames, 5) << "six frames in all, the first read above";
    // The bonus: (mph - 70) x the juror's rate on line 7.
    EXPECT_GT(seen.readout, 70);
    EXPECT_EQ(seen.tallyAfter - seen.tallyBefore, (seen.readout - 70) * seen.rate);
    EXPECT_FALSE(log.contains("GSSpeedCameraBonusManager: SPEEDCAMERA")) << log.text();
    EXPECT_FALSE(log.contains("GSSpeedCameraBonusManager::CheckEvents] WARNING"));
    // The driver's photo: its movie is found, and it stands 148 x 196 from (246, 5): the
    // paper's border 10 wide round the portrait (128 x 160 from (256, 15)), the caption's
    // strip below it.
    for (const char* missing : {"\"GBTORNIK.ARC\" not found", "\"GBTORNIK_SFX.HDR\" not found",
                                "movie GBTORNIK could not be streamed"}) {
        EXPECT_FALSE(log.contains(missing)) << missing;
    }
    ASSERT_EQ(seen.photo.width, 640) << "the photo was never asked for";
    EXPECT_GT(CountIn(seen.photo, 248, 20, 254, 160, PaperWhite), 600) << "the paper's left border";
    EXPECT_GT(CountIn(seen.photo, 386, 20, 392, 160, PaperWhite), 600) << "the paper's right border";
    EXPECT_GT(CountIn(seen.photo, 260, 20, 380, 40, PortraitYellow), 1500) << "the portrait's ground";
    EXPECT_LT(CountIn(seen.before, 260, 20, 380, 40, PortraitYellow), 300) << "no yellow there before";
    // The opening mission left out, the game says so and starts the drive without it.
    EXPECT_TRUE(log.contains(" NO MISSION 0 "));
}

namespace {

enum SwapPhase { SWAP_BOOT, SWAP_SCENE, SWAP_WAIT, SWAP_DRIVE, SWAP_DONE };

struct SwapSeen {
    SwapPhase phase = SWAP_BOOT;
    int since = 0;
    std::string reached;
    // The objects ("barrier post") and group 0's swap as the drive starts, once the first
    // gate is crossed and once the second is; block 1's archive name at each.
    std::string objectsAtStart, objectsSwapped, objectsBack;
    bool baseAtStart = false;
    bool swapped = false, back = false;
    std::string block1AtStart, block1Swapped, block1Back;
};

} // namespace

TEST_F(SpeedCameraLoop, TheSwapGatesBringBlockOnesVariantInWithItsBarrierAndTakeItOutWithItsPostBack) {
    SwapSeen seen;
    LogCapture log;
    onFrame = [&](uint32_t) {
        ++seen.since;
        auto next = [&](SwapPhase p, const char* name) {
            seen.phase = p;
            seen.since = 0;
            seen.reached = name;
        };
        switch (seen.phase) {
        case SWAP_BOOT:
            if (TitleUp() && g_PlayerProfile != nullptr) {
                StartCareer();
                next(SWAP_SCENE, "scene");
            }
            break;
        case SWAP_SCENE:
            if (TruckHandedOver()) {
                levelrun::PlaceRig(Vec3{kSwapLaneX, 0.5f, kSwapStartZ}, 0.0f, 0.0f);
                next(SWAP_WAIT, "set down");
            }
            break;
        case SWAP_WAIT:
            // A block that is in keeps its variant: the drive starts once block 1 is out.
            levelrun::KeepRigMoving(0.0f);
            if (seen.since > 10 && Land::GetBlockRecord(1)->m_LoadedIndex < 0) {
                seen.objectsAtStart = SwapObjects();
                seen.baseAtStart = GSBlockSwapManager::IsGroupSwap(0, -1);
                seen.block1AtStart = Land::GetBlockRecord(1)->m_Name;
                next(SWAP_DRIVE, "swap drive");
            }
            if (seen.since > 200) next(SWAP_DONE, "block 1 stays in");
            break;
        case SWAP_DRIVE:
            levelrun::KeepRigMoving(kSwapSpeed);
            if (!seen.swapped && GSBlockSwapManager::IsGroupSwap(0, 0)) {
                seen.swapped = true;
                seen.objectsSwapped = SwapObjects();
                seen.block1Swapped = Land::GetBlockRecord(1)->m_Name;
            }
            if (seen.swapped && GSBlockSwapManager::IsGroupSwap(0, -1)) {
                seen.back = true;
                seen.objectsBack = SwapObjects();
                seen.block1Back = Land::GetBlockRecord(1)->m_Name;
                levelrun::KeepRigMoving(0.0f);
                next(SWAP_DONE, "done");
            }
            // 70 units at 8 a second: under 9 seconds, 180 frames.
            if (seen.since > 300) next(SWAP_DONE, seen.swapped ? "no way back" : "no swap");
            break;
        case SWAP_DONE: g_QuitFlag = 1; break;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_EQ(seen.reached, "done") << log.text();
    // Loaded, the barrier that shows with the swap is away and the post is there; over
    // the first gate group 0 takes swap 0: block 1's archive is its variant's, the
    // barrier comes and the post goes; over the second all is as it was.
    EXPECT_EQ(seen.objectsAtStart, "01");
    EXPECT_TRUE(seen.baseAtStart);
    EXPECT_EQ(seen.block1AtStart, "blk01");
    EXPECT_TRUE(seen.swapped);
    EXPECT_EQ(seen.objectsSwapped, "10");
    EXPECT_EQ(seen.block1Swapped, "blk01S0");
    EXPECT_TRUE(seen.back);
    EXPECT_EQ(seen.objectsBack, "01");
    EXPECT_EQ(seen.block1Back, "blk01");
}

} // namespace speed_camera_loop_test
