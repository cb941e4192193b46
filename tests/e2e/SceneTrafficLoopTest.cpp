// Traffic in the played scene: the whole game headless on the demo tree; once the title
// is up a career starts and the in-game state builds its scene (as "Play" does). The
// traffic manager reads "trafficRegionGroups.ls" and brings in the demo's traffic cars;
// each joins the game's route tracker as it is made, and the tracker, following the
// player's truck, places them on the demo's roads around it, where their traffic brains
// drive them along their lanes. One of them, set down on the road 65 units ahead of the
// truck in one of the level's traffic colours, is drawn in the chase camera's frame where
// it projects, and its traffic icon shows on the HUD's mini-map ahead of the player's
// arrow.

#include "GameLoop.h"
#include "HudRead.h"
#include "PlainOpeningGame.h"

#include "Shared/Tech/InGame/Pc/pcrenderer/GrApi.h"

#include "actors/ai/AIBrain.h"
#include "actors/ai/AIVehicleBrain.h"
#include "actors/vehicles/GSActionTrucks.h"
#include "actors/vehicles/GSTraffic.h"
#include "core/Archive.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GSCamera.h"
#include "gameplay/ingame/GSGameState.h"
#include "shell/InGame.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"
#include "vehicle/TrafficColours.h"
#include "world/land/Land.h"
#include "world/managers/MoverMgr.h"
#include "world/managers/RegionalMoverMgr.h"
#include "world/paths/LandPath.h"
#include "world/paths/PathCursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace scene_traffic_loop_test {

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
    std::string truckSet;           // the animation set of the player's truck's type
    bool truckEnabled = false;
    std::map<const Mover*, CarSeen> cars;
    // The car set down ahead of the truck, and the frame read back two frames later.
    VehicleMover* ahead = nullptr;
    int aheadAt = -1;
    int colours = 0;
    bool aheadIconOnMap = false;
    HudFrame frame;
    int32_t carAt[3] = {-1, -1, -1};   // the car's middle on the 640 x 480 screen
    int32_t truckAt[3] = {-1, -1, -1}; // the truck's
    bool carInView = false;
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

// Sets a free traffic car of the pool down on the truck's road `distance` ahead of it,
// heading its way, as the route tracker places its cars (Spawn: its lane, one of the
// level's traffic colours, its icon on the HUD's map); then gives it the level's first
// traffic colour (red), which the frame looks for. Null when there is no road or car.
VehicleMover* SetDownAhead(float distance) {
    VehicleMover* truck = GSGameState::GetPlayerTruck();
    // The road of type 200 nearest the truck on the ground plane, and where it is along it.
    LandPath* road = nullptr;
    PathPosition here;
    float nearest = 100.0f;
    for (int32_t i = 0; i < Land::GetPathCount(); ++i) {
        LandPath* path = Land::GetPath(i);
        if (path == nullptr || path->m_Type != GSRouteTracker::PATH_TYPE || path->GetPointCount() < 2) continue;
        int16_t segment = -1;
        float fraction = 0.0f;
        const float d2 = path->FindNearestSegmentFlat(0, path->GetPointCount() - 1, truck->GetPosition(), &segment, &fraction);
        if (segment >= 0 && d2 < nearest) {
            nearest = d2;
            road = path;
            here = path->WorldToPath(truck->GetPosition(), segment, true);
        }
    }
    if (road == nullptr) return nullptr;
    const float* rows = truck->GetMatrix().m;
    const Vec3 forward{rows[8], rows[9], rows[10]};
    PathPosition at;
    at.distance = here.distance + distance;
    int16_t direction = 1;
    if ((road->PathToWorld(at) - truck->GetPosition()).Dot(forward) < 0.0f) {
        at.distance = here.distance - distance;
        direction = -1;
    }
    GSRouteTracker& tracker = GSGameState::GetInstance()->GetRouteTracker();
    for (int32_t i = 0; i < tracker.GetPoolCount(); ++i) {
        auto* car = ObjectCast<GSTraffic>(tracker.GetPoolVehicle(i));
        if (car == nullptr || car->IsEnabled() || ObjectCast<GSPowerupTruck>(car) != nullptr) continue;
        int32_t lane = -1;
        at.offset = car->ChooseSideOffset(road, at.distance, direction, &lane);
        car->Spawn(road, at, direction, lane);
        car->SetPaint(GetTrafficColour(0), 0);
        return car;
    }
    return nullptr;
}

// The HUD map's icon record of an object.
bool MapHasIconOf(const Object* object, uint8_t group) {
    for (MapIconEntry* e = g_Hud.GetMap().GetFirstIcon(); e; e = e->next) {
        if (e->object.Get() == object && e->group == group) return true;
    }
    return false;
}

// Red paint: the level's first traffic colour on the car's grey body.
bool IsCarRed(uint32_t c) {
    const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
    return r > 90 && r > g + 50 && r > b + 50;
}

// The traffic icon's yellow (white arrow tinted 0xFFFFFF00), unlike the map's picture.
bool IsTrafficIcon(uint32_t c) {
    const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
    return r > 150 && g > 150 && b < 90;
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
    DrawPictures();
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
            // The scene has swapped the truck's animation set in and enabled it again.
            MoverMgr* trucks = g->m_TruckManager;
            MoverTypeSlot* slot = trucks ? trucks->GetTypeSlot(trucks->FindType(g->m_PlayerTruckType)) : nullptr;
            seen.truckSet = slot && slot->animation ? slot->animation->GetFileName() : "";
            seen.truckEnabled = GSGameState::GetPlayerTruck()->IsEnabled();
            // The start's group has no traffic: the rig is set down on the main road's east
            // half (the region of the group with the cars), as if driven there.
            MoveRig(Vec3{260.0f, 0.0f, 0.0f});
            // The chase camera goes with it, as it does when the scene sets the rig down.
            if (GSCamera::s_Instance) GSCamera::s_Instance->SnapToTarget();
            seen.moved = true;
        } else if (ready && !seen.done) {
            // The frame's steps have run: one look a frame.
            Observe(seen);
            // Once the drive is under way (the count-down over, the HUD and its map up).
            if (seen.ahead == nullptr && seen.aheadAt < 0 && GSHud::IsShowing() && g_Hud.IsMapShown()) {
                seen.colours = GetTrafficColourCount();
                seen.ahead = SetDownAhead(65.0f);
                seen.aheadAt = seen.readySteps;
            } else if (seen.ahead != nullptr && seen.readySteps == seen.aheadAt + 2) {
                // The frame just presented: where the last camera set-up puts the car's
                // and the truck's middles.
                seen.frame = ReadHud(Presented(), GSGameState::GetPlayerTruck());
                seen.aheadIconOnMap = MapHasIconOf(seen.ahead, GSTraffic::kMapIconKind);
                static const D3DMATRIX kIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
                GrSetWorldMatrix(kIdentity);
                const Vec3 car = seen.ahead->GetPosition();
                const Vec3 truck = GSGameState::GetPlayerTruck()->GetPosition();
                const float carPoint[3] = {car.x, car.y, car.z};
                const float truckPoint[3] = {truck.x, truck.y, truck.z};
                seen.carInView = GrProjectToScreen(carPoint, seen.carAt);
                GrProjectToScreen(truckPoint, seen.truckAt);
            }
            if (seen.readySteps * 3 >= kSteps) seen.done = true;
        }
        if (seen.done) g_QuitFlag = 1;
    };
    EXPECT_EQ(RunApp(), 0);
    ASSERT_TRUE(seen.done) << log.text();
    EXPECT_TRUE(seen.groupsRead) << "both groups of trafficRegionGroups.ls";
    // The scene's set-up gave the driver's truck, "TRUCK4", its animation set.
    EXPECT_NE(seen.truckSet.find("TRUCK4_ANM"), std::string::npos) << seen.truckSet;
    EXPECT_TRUE(seen.truckEnabled);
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
    // The car set down ahead: drawn in its red where it projects, in front of the truck
    // (higher on the screen) near the middle of the view; its traffic icon (kind 1) on
    // the mini-map, centred on the truck (91, 406), heading up, 5 units a pixel: 13
    // pixels ahead of the centre, above the player's 16-pixel arrow.
    ASSERT_NE(seen.ahead, nullptr) << "a traffic car was placed";
    EXPECT_GT(seen.colours, 1) << "the level's traffic colours";
    ASSERT_NE(seen.frame.image.width, 0);
    EXPECT_TRUE(seen.carInView) << seen.carAt[0] << ", " << seen.carAt[1];
    EXPECT_LT(seen.carAt[1], seen.truckAt[1]);
    EXPECT_NEAR(seen.carAt[0], 320, 120);
    // The car is about a dozen pixels wide there; the truck's cab roof stays out of the box.
    EXPECT_GT(seen.truckAt[1] - seen.carAt[1], 12);
    int red = 0;
    for (int y = seen.carAt[1] - 8; y <= seen.carAt[1] + 8; ++y) {
        for (int x = seen.carAt[0] - 12; x <= seen.carAt[0] + 12; ++x) {
            if (x >= 0 && x < 640 && y >= 0 && y < 480) red += IsCarRed(HudPixel(seen.frame.image, float(x), float(y)));
        }
    }
    EXPECT_GE(red, 15) << "the car's paint around (" << seen.carAt[0] << ", " << seen.carAt[1] << ")";
    EXPECT_TRUE(seen.frame.visible && seen.frame.mapShown && seen.frame.mapSetUp && seen.frame.centredOnTruck);
    EXPECT_TRUE(seen.aheadIconOnMap);
    EXPECT_TRUE(IsPlayerArrow(HudPixel(seen.frame.image, 91, 404)));
    int icon = 0, behind = 0;
    for (int y = 406 - 20; y <= 406 - 9; ++y) {
        for (int x = 91 - 5; x <= 91 + 5; ++x) icon += IsTrafficIcon(HudPixel(seen.frame.image, float(x), float(y)));
    }
    for (int y = 406 + 9; y <= 406 + 20; ++y) {
        for (int x = 91 - 5; x <= 91 + 5; ++x) behind += IsTrafficIcon(HudPixel(seen.frame.image, float(x), float(y)));
    }
    EXPECT_GE(icon, 6) << "the traffic icon ahead of the arrow";
    EXPECT_EQ(behind, 0);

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


} // namespace scene_traffic_loop_test
