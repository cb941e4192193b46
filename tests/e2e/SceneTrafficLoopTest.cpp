// Traffic in the played scene: the whole game headless on the demo tree; once the title
// is up a career starts and the in-game state builds its scene (as "Play" does). The
// traffic manager reads "trafficRegionGroups.ls" and brings in the demo's traffic cars;
// each joins the game's route tracker as it is made, and the tracker, following the
// player's truck, places them on the demo's roads around it, where their traffic brains
// drive them along their lanes.

#include "GameLoop.h"
#include "HudRead.h"
#include "PlainOpeningGame.h"
#include "ScreenRead.h"

#include "actors/ai/AIBrain.h"
#include "actors/ai/AIVehicleBrain.h"
#include "actors/vehicles/GSActionTrucks.h"
#include "actors/vehicles/GSTraffic.h"
#include "core/Archive.h"
#include "gameplay/hud/GSHud.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSGameState.h"
#include "shell/InGame.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/TrafficColours.h"
#include "world/managers/MoverMgr.h"
#include "world/managers/RegionalMoverMgr.h"
#include "world/paths/LandPath.h"
#include "gameplay/map/Map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace {

constexpr int32_t kDriver = 32; // the first driver's name id
constexpr int kSteps = 600;     // ten seconds of play after the scene is up

struct CarSeen {
    int placedAt = -1; // the step it was first seen placed
    Vec3 first{0, 0, 0};
    Vec3 last{0, 0, 0};
    float firstDistance = 0.0f; // from the truck when placed
    bool onRoad = true;         // its path cursor on a road of type 200 each step
    bool traffic = false;       // a GSTraffic with the traffic brain, driving as traffic
    int steps = 0;    // looks since its last placement
    int lastLook = -1;
    std::string name;
};

struct Seen {
    bool started = false;
    int readySteps = 0;
    int pool = -1;
    bool truckInPool = true;
    bool truckFollowed = false;
    bool groupsRead = false;
    bool moved = false;
    int poolAtStart = -1;           // before the rig is moved
    bool waitingAtStart = false;    // the scene's retarget waits for cars
    bool poolIsTraffic = false;     // every pool vehicle a GSTraffic with the traffic brain
    int powerupTrucks = 0;          // looks that found the power-up truck in the pool
    std::map<const Mover*, CarSeen> cars;
    bool done = false;
};

bool TitleUp() {
    GSTopState* top = GSTopState::Instance();
    States::BaseState* title = top ? top->GetSubState(0) : nullptr;
    return title != nullptr && std::strcmp(title->GetName(), "GSPressStartState") == 0 && g_GameWorld != nullptr;
}

// As the main menu's "Play" of a new career: the opening game, as a plain drive without
// its story, with the career's truck and trailer, and no journey's chase (its police or
// bikes would join the route tracker's pool too).
void StartCareer() { StartPlainCareer(kDriver, true); }

// The truck and its trailer moved by `by`, each keeping its heading; their road cursors
// start again where they now stand.
void MoveRig(const Vec3& by) {
    for (VehicleMover* v : {GSGameState::GetPlayerTruck(), GSGameState::GetPlayerTrailer()}) {
        if (v == nullptr) continue;
        Matrix4 rows = v->GetMatrix();
        const Vec3 at = v->GetPosition() + by;
        rows.m[12] = rows.m[13] = rows.m[14] = 0.0f;
        v->PlaceOnLand(at, rows, true, 0.2f, false);
        if (v->m_Brain) v->m_Brain->resetPathCursors();
    }
}

void Observe(Seen& seen) {
    GSGameState* game = GSGameState::GetInstance();
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    GSRouteTracker& tracker = game->GetRouteTracker();
    ++seen.readySteps;
    seen.pool = tracker.GetPoolCount();
    seen.truckInPool = game->IsTrackingVehicle(truck);
    seen.truckFollowed = game->IsFollowingVehicle(truck);
    seen.groupsRead = game->m_TrafficManager != nullptr && game->m_TrafficManager->GetGroupsRead() == 2;
    seen.poolIsTraffic = tracker.GetPoolCount() > 0;
    for (int32_t i = 0; i < tracker.GetPoolCount(); ++i) {
        auto* traffic = ObjectCast<GSTraffic>(tracker.GetPoolVehicle(i));
        // The power-up truck drives under its own brain.
        if (ObjectCast<GSPowerupTruck>(traffic) != nullptr) {
            ++seen.powerupTrucks;
            continue;
        }
        if (traffic == nullptr || dynamic_cast<AIVehicleBrain*>(traffic->m_Brain) == nullptr ||
            traffic->m_ControlMode != VehicleMover::CONTROL_TRAFFIC) {
            seen.poolIsTraffic = false;
        }
    }
    for (int32_t i = 0; i < tracker.GetPoolCount(); ++i) {
        Mover* m = tracker.GetPoolVehicle(i);
        if (m == nullptr || !m->IsEnabled()) continue;
        CarSeen& car = seen.cars[m];
        const Vec3 at = m->GetPosition();
        if (car.placedAt < 0 || car.lastLook != seen.readySteps - 1) {
            // Placed (again: a car returned to the pool may be placed elsewhere).
            car.placedAt = seen.readySteps;
            car.steps = 0;
            car.first = at;
            car.firstDistance = (at - truck->GetPosition()).Length();
            car.name = m->GetName();
            auto* traffic = ObjectCast<GSTraffic>(m);
            car.traffic = traffic != nullptr && (ObjectCast<GSPowerupTruck>(traffic) != nullptr ||
                                                 (dynamic_cast<AIVehicleBrain*>(traffic->m_Brain) != nullptr &&
                                                  traffic->m_ControlMode == VehicleMover::CONTROL_TRAFFIC));
        }
        auto* v = ObjectCast<VehicleMover>(m);
        const PathCursor* c = v ? v->m_CurrentPathCursor : nullptr;
        if (c == nullptr || c->m_Path == nullptr || c->m_Path->m_Type != 200) car.onRoad = false;
        car.last = at;
        car.lastLook = seen.readySteps;
        ++car.steps;
    }
}

struct SceneTrafficLoop : GameLoopTest {
    void SetUp() override {
        GameLoopTest::SetUp();
        CopyFromGameTree({"pc/data", "lang", "GameSpecific"});
        UseFakeClock(50'000'000ull); // three fixed steps a frame
        lastFrame = 1500;
    }
};

} // namespace

TEST_F(SceneTrafficLoop, TheTrafficCarsOfTheRegionsGroupJoinTheRouteTrackerThatFollowsThePlayersTruck) {
    Seen seen;
    LogCapture log;
    onFrame = [&](uint32_t) {
        if (!seen.started && TitleUp() && g_PlayerProfile != nullptr) {
            StartCareer();
            seen.started = true;
        }
        GSGameState* game = GSGameState::GetInstance();
        const bool ready = game != nullptr && game->GetPhase() == States::BaseState::PhaseRunning &&
                           game->GetChild() == nullptr && GSGameState::GetPlayerTruck() != nullptr;
        if (ready && !seen.moved) {
            GSGameState* g = GSGameState::GetInstance();
            seen.poolAtStart = g->GetRouteTracker().GetPoolCount();
            seen.waitingAtStart = g->GetRouteTracker().IsDeferred();
            // The start's group has no traffic: the rig is set down on the main road's east
            // half (the region of the group with the cars), as if driven there.
            MoveRig(Vec3{260.0f, 0.0f, 0.0f});
            seen.moved = true;
        } else if (ready && !seen.done) {
            // The frame's steps have run: one look a frame.
            Observe(seen);
            if (seen.readySteps * 3 >= kSteps) seen.done = true;
        }
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.done) << log.text();
    EXPECT_TRUE(seen.groupsRead) << "both groups of trafficRegionGroups.ls";
    // The start's group has no cars: the pool is empty and the scene's retarget waits.
    EXPECT_EQ(seen.poolAtStart, 0);
    EXPECT_TRUE(seen.waitingAtStart);
    // Beyond the junction its group's four cars and the power-up truck (mover 155, whose
    // encounter finds it there) are made and each joins the pool once; the truck is
    // followed, not pooled.
    EXPECT_EQ(seen.pool, 5) << log.text();
    EXPECT_TRUE(seen.poolIsTraffic);
    EXPECT_GT(seen.powerupTrucks, 0);
    EXPECT_FALSE(seen.truckInPool);
    EXPECT_TRUE(seen.truckFollowed);
    // Any car placed so far stands on a road, within the spawn distance, and drives as
    // traffic.
    for (const auto& [mover, car] : seen.cars) {
        (void)mover; // (gone with the world by now)
        EXPECT_TRUE(car.traffic) << car.name;
        EXPECT_TRUE(car.onRoad) << "on a road of type 200 all the while";
        EXPECT_LE(car.firstDistance, 235.0f + 5.0f);
        EXPECT_TRUE(std::isfinite(car.last.x + car.last.y + car.last.z));
    }
    // No error but those of the drive's effects and the power-up truck's crates, whose
    // archives the demo does not have yet (particles, quad damage, crash cash, the crates
    // and their sounds and movies).
    std::string unexpected;
    const std::string text = log.text();
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.find("ERROR") == std::string::npos) continue;
        bool effects = false;
        for (const char* known : {"GSParticleManager", "particle archive", "SampleArchive inGameSounds",
                                  "movie crash_combo", "movie QUAD_DMG", "GSQuadDisplay",
                                  "GSPowerupTruckState: its crates or sounds did not load"}) {
            effects = effects || line.find(known) != std::string::npos;
        }
        if (!effects) unexpected += line + "\n";
    }
    EXPECT_TRUE(unexpected.empty()) << unexpected;
}

namespace {

// The level's yellow traffic paint (track.ls: red +255, green +235, blue -200).
const TrafficColour* YellowPaint() {
    for (int32_t i = 0; i < GetTrafficColourCount(); ++i) {
        const TrafficColour* c = GetTrafficColour(i);
        if (c && c->words[0] == 255 && c->words[1] == 235 && c->words[2] == -200) return c;
    }
    return nullptr;
}

bool InMap(float x, float y) {
    const Map& map = g_Hud.GetMap();
    const float dx = x - map.GetX(), dy = y - map.GetY(), r = map.GetRimRadius() + 4.0f;
    return dx * dx + dy * dy <= r * r;
}

// Pixels of a colour test over the 640 x 480 screen, inside or outside the HUD's map
// (outside it, below the HUD's top row of icons).
template <class Test>
int CountPixels(const TestImage& image, bool inMap, Test test) {
    int n = 0;
    for (int y = 40; y < 480; y += 2) {
        for (int x = 0; x < 640; x += 2) {
            if (InMap(float(x), float(y)) != inMap) continue;
            const uint32_t c = HudPixel(image, float(x), float(y));
            n += test(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)) ? 1 : 0;
        }
    }
    return n;
}
bool Yellow(int r, int g, int b) { return r > 170 && g > 150 && b < 90 && r - b > 110; }
bool Magenta(int r, int g, int b) { return r > 170 && b > 170 && g < 90; }

struct AheadSeen {
    bool started = false, moved = false, done = false;
    int ready = 0;
    GSTraffic* car = nullptr;
    int held = 0;
    int yellowBefore = -1, yellowAfter = -1; // the world's yellow pixels without and with the car
    int magentaBefore = -1, magentaAfter = -1; // the map's magenta pixels without and with its icon recoloured
    bool iconFound = false, iconImage = false;
    uint8_t iconGroup = 0;
    std::string truckSet;           // the animation set of the player's truck's type
    bool truckEnabled = false;
};

// The animation set the player's truck's type holds ("" for none).
std::string TruckAnimationSet(GSGameState* game) {
    MoverMgr* trucks = game->m_TruckManager;
    MoverTypeSlot* slot = trucks ? trucks->GetTypeSlot(trucks->FindType(game->m_PlayerTruckType)) : nullptr;
    return slot && slot->animation ? slot->animation->GetFileName() : "";
}

} // namespace

// A traffic car on the road ahead of the truck is drawn in its paint, and the HUD's map
// shows it by its traffic icon while it is on the road: the car is painted the level's
// yellow and held 25 units ahead of the truck in its lane, and frames are read back
// before and after; the car's map icon is then tinted magenta for one frame, which only
// the icon's own square can show inside the map's circle. (The truck the scene set up has
// its animation set by then.)
TEST_F(SceneTrafficLoop, ATrafficCarAheadIsDrawnInItsPaintAndShowsOnTheMapByItsIcon) {
    AheadSeen seen;
    LogCapture log;
    lastFrame = 2200;
    onFrame = [&](uint32_t) {
        if (!seen.started && TitleUp() && g_PlayerProfile != nullptr) {
            StartCareer();
            seen.started = true;
        }
        GSGameState* game = GSGameState::GetInstance();
        VehicleMover* truck = GSGameState::GetPlayerTruck();
        const bool ready = game != nullptr && game->GetPhase() == States::BaseState::PhaseRunning &&
                           game->GetChild() == nullptr && truck != nullptr;
        if (!ready || seen.done) {
            if (seen.done) g_QuitFlag = 1;
            return;
        }
        if (!seen.moved) {
            // The scene has swapped the truck's animation set in and enabled it again.
            seen.truckSet = TruckAnimationSet(game);
            seen.truckEnabled = truck->IsEnabled();
            MoveRig(Vec3{260.0f, 0.0f, 0.0f});
            seen.moved = true;
            return;
        }
        ++seen.ready;
        const Matrix4 rows = truck->GetMatrix();
        const Vec3 ahead = truck->GetPosition() + Vec3{rows.m[8], rows.m[9], rows.m[10]} * 25.0f;
        if (seen.car == nullptr) {
            GSRouteTracker& tracker = game->GetRouteTracker();
            for (int32_t i = 0; i < tracker.GetPoolCount() && seen.car == nullptr; ++i) {
                auto* car = ObjectCast<GSTraffic>(tracker.GetPoolVehicle(i));
                // A car on the road (its map icon is added as it comes on) some way off.
                if (car != nullptr && car->IsEnabled() && (car->GetPosition() - ahead).Length() > 40.0f) seen.car = car;
            }
            // The frame before the car comes: no yellow in the world.
            if (seen.car != nullptr) seen.yellowBefore = CountPixels(Presented(), false, Yellow);
            if (seen.car == nullptr && seen.ready > 1500) seen.done = true;
            return;
        }
        // Held in the truck's lane ahead of it, facing the same way, in the yellow paint.
        Matrix4 at = rows;
        at.m[12] = at.m[13] = at.m[14] = 0.0f;
        seen.car->PlaceOnLand(ahead, at, true, 0.2f, false);
        if (seen.held == 0) seen.car->SetPaint(YellowPaint(), 0);
        ++seen.held;
        if (seen.held == 8) {
            seen.yellowAfter = CountPixels(Presented(), false, Yellow);
            seen.magentaBefore = CountPixels(Presented(), true, Magenta);
            for (MapIconEntry* e = g_Hud.GetMap().GetFirstIcon(); e != nullptr; e = e->next) {
                if (e->GetObject() != static_cast<PositionedObject*>(seen.car)) continue;
                seen.iconFound = true;
                seen.iconImage = e->image != nullptr;
                seen.iconGroup = e->group;
            }
            g_Hud.GetMap().SetObjectIconColour(seen.car, 0xFFFF00FFu, 1);
        } else if (seen.held == 10) {
            seen.magentaAfter = CountPixels(Presented(), true, Magenta);
            seen.done = true;
        }
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.done) << log.text();
    // (The scene's set-up gives the driver's truck, "TRUCK4", its set.)
    EXPECT_NE(seen.truckSet.find("TRUCK4_ANM"), std::string::npos) << seen.truckSet;
    EXPECT_TRUE(seen.truckEnabled);
    ASSERT_NE(seen.car, nullptr) << "no traffic car came on the road";
    ASSERT_NE(YellowPaint(), nullptr);
    // The car's body in its paint: a patch of yellow where there was none.
    EXPECT_LT(seen.yellowBefore, 5);
    EXPECT_GT(seen.yellowAfter, 40) << "before: " << seen.yellowBefore;
    // Its icon: the traffic kind (8 x 8, group 1) with its picture, drawn inside the map.
    EXPECT_TRUE(seen.iconFound);
    EXPECT_TRUE(seen.iconImage);
    EXPECT_EQ(seen.iconGroup, GSTraffic::kMapIconKind);
    EXPECT_LT(seen.magentaBefore, 3);
    EXPECT_GE(seen.magentaAfter, 6) << "before: " << seen.magentaBefore;
}
