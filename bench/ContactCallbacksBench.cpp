// One step of the demo level with the player's rig (the game's "PLAYER_TRUCK" and its
// "TRAILER" from their scripts, joined as the scene set-up joins them) and a pack of demo traffic cars parked against it and against one
// another, under the game's contact callbacks (RegisterGameContactCallbacks) against the
// same step under the world's own (World::OnObjectContact and World::OnMoverContact, as
// World::Init installs them), switched every step in the same run. The whole game runs
// headless in this process on a copy of the game tree; a test state under the top state
// loads the level as the in-game state does and steps it. Goal: within 1.2 times.

#include "GameTree.h"
#include "WholeGameRun.h"
#include "Headless.h"
#include "LevelRun.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSTraffic.h"
#include "actors/vehicles/GSTrailer.h"
#include "core/ScriptReader.h"
#include "frontend/GlobalTopState.h"
#include "gameplay/ingame/GameContactCallbacks.h"
#include "platform/win32/Time.h"
#include "shell/CGVX.h"
#include "shell/InGame.h"
#include "states/BaseState.h"
#include "vehicle/Joint.h"
#include "world/land/LandContact.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kCars = 40;
constexpr int kSettleSteps = 120;
constexpr int kTimedSteps = 1200; // half under each set of callbacks
constexpr uint64_t kFrameNs = 16'666'667ull;
constexpr float kRigX = 180.0f, kRigZ = 40.0f;

using Clock = std::chrono::steady_clock;

using wholegame::g_FakeNs;

struct Run {
    int cars = 0;
    bool rig = false;
    bool done = false;
    std::vector<double> game, world;
    int moverPairs = -1; // the mover-against-mover pairs in contact in one step after the timing
};

int g_MoverPairs = 0;
bool CountedMoverContact(McdIntersectResult* result, MdtContactGroup* group) {
    ++g_MoverPairs;
    return OnGameMoverContact(result, group);
}

// The contact settings and callbacks World::Init gives the mover material's two pairs;
// the loose material's pairs, which only the game's set-up gives a callback, get none.
void UseWorldCallbacks(World& world) {
    MstBridge* bridge = world.GetBridge();
    const MstMaterialID land = world.GetMaterialId(0), mover = world.GetMaterialId(1), loose = world.GetMaterialId(2);
    for (MstMaterialID other : {land, mover}) {
        MdtContactParams* p = MstBridgeGetContactParams(bridge, mover, other);
        if (p == nullptr) continue;
        MdtContactParamsSetFrictionModel(p, 0, 1);
        MdtContactParamsSetFrictionModel(p, 1, 1);
        MdtContactParamsSetType(p, 2);
        MdtContactParamsSetFriction(p, 1.0f);
        MdtContactParamsSetRestitution(p, 0.2f);
        MstBridgeSetPerPairCallback(bridge, mover, other, other == land ? &World::OnObjectContact : &World::OnMoverContact);
    }
    MstBridgeSetPerPairCallback(bridge, loose, land, nullptr);
    MstBridgeSetPerPairCallback(bridge, mover, loose, nullptr);
}

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

class BenchState : public States::BaseState {
public:
    explicit BenchState(Run* run) : m_Run(run) { SetName("ContactCallbacksBench"); }

    int32_t Update() override {
        if (m_Step == 0) {
            levelrun::SetUpLevelWithFocus(Vec3{160, 0, 64});
            m_Step = 1;
        }
        if (!m_Loaded) {
            m_Loaded = levelrun::LoadStep(&m_Load);
            return -1;
        }
        ++m_Step;
        if (m_Truck == nullptr) {
            levelrun::InGameStep();
            Find();
            if (m_Step > 600) m_Run->done = true;
            return -1;
        }
        ++m_Since;
        if (m_Since <= kSettleSteps) {
            levelrun::InGameStep();
            return -1;
        }
        // Switched every step, so that both see the same scene and the same machine load.
        const bool game = m_Since % 2 == 0;
        if (game) {
            RegisterGameContactCallbacks(g_World);
        } else {
            UseWorldCallbacks(g_World);
        }
        const Clock::time_point t0 = Clock::now();
        levelrun::InGameStep();
        const Clock::time_point t1 = Clock::now();
        (game ? m_Run->game : m_Run->world).push_back(Seconds(t0, t1));
        if (m_Since > kSettleSteps + kTimedSteps) {
            // One more step, outside the timing, counting the pairs of movers in contact.
            RegisterGameContactCallbacks(g_World);
            MstBridgeSetPerPairCallback(g_World.GetBridge(), g_World.GetMaterialId(1), g_World.GetMaterialId(1),
                                        &CountedMoverContact);
            g_MoverPairs = 0;
            levelrun::InGameStep();
            m_Run->moverPairs = g_MoverPairs;
            RegisterGameContactCallbacks(g_World);
            m_Run->done = true;
        }
        return -1;
    }

private:
    // The player's truck and trailer from their scripts on the demo tyres, the truck on
    // block 0's grass south of the road facing north, the trailer hung on its coupling.
    void Find() {
        // Once block 0's ground is in under the rig's place.
        LandContact probe;
        if (!probe.TestSegment(Vec3{kRigX, 20.0f, kRigZ}, Vec3{kRigX, -20.0f, kRigZ})) return;
        levelrun::ReadDemoTyres();
        auto* truck = levelrun::MakeVehicle<GSPlayerTruck>("demotruck.veh");
        auto* trailer = levelrun::MakeVehicle<GSTrailer>("demotrailer.veh");
        if (truck == nullptr || trailer == nullptr) {
            m_Run->done = true;
            return;
        }
        truck->PlaceOnLand(Vec3{kRigX, 2.0f, kRigZ}, Matrix4::Identity(), false, 0.0f, false);
        trailer->PlaceOnLand(Vec3{kRigX, 2.0f, kRigZ - 8.7f}, Matrix4::Identity(), false, 0.0f, false);
        JoinVehicles(truck, trailer, "TRAILER-JOINT", Joint::BALL);
        truck->Enable();
        trailer->Enable();
        m_Truck = truck;
        m_Run->rig = m_Truck->IsJoinedTo(trailer);
        MakeCars();
    }

    // The demo traffic cars in rows of four, nose to tail and side by side, the first row
    // against the truck's front, all parked.
    void MakeCars() {
        const Vec3 front = m_Truck->GetPosition() + m_Truck->ToWorld(Vec3{0.0f, 0.0f, 5.0f});
        for (int i = 0; i < kCars; ++i) {
            ScriptReader reader;
            GSTraffic* car = nullptr;
            if (reader.OpenFile("demotraffic.veh")) {
                reader.NextToken();
                if (reader.TokenIs("VEHICLE-MOVER-TYPE")) car = ObjectCast<GSTraffic>(ReadVehicleMoverType(&g_World, reader));
            }
            reader.CloseAll();
            if (car == nullptr) break;
            const Vec3 at{front.x - 3.0f + 2.0f * float(i % 4), front.y + 1.5f, front.z + 4.2f * float(i / 4)};
            car->PlaceOnLand(at, m_Truck->GetMatrix(), false, 0.0f, false);
            car->Enable();
            car->SetControlMode(VehicleMover::CONTROL_PARKED);
            ++m_Run->cars;
        }
    }

    Run* m_Run;
    int m_Step = 0;
    int m_Load = 0;
    int m_Since = 0;
    bool m_Loaded = false;
    GSPlayerTruck* m_Truck = nullptr;
};

void Hook(void* context) {
    Run& run = *static_cast<Run*>(context);
    static bool spawned = false;
    g_FakeNs += kFrameNs;
    if (!spawned && GSTopState::Instance() != nullptr && g_GameCameraReady) {
        GSTopState::Instance()->SpawnState(new BenchState(&run), false, false);
        spawned = true;
    }
    if (run.done || g_FrameCounter > 20000) g_QuitFlag = 1;
}

} // namespace

int main() {
    GvHeadlessInit();
    GameTree tree;
    wholegame::CopyGameTree(tree);
    Run run;
    wholegame::Run(Hook, &run);
    if (run.game.empty() || run.world.empty()) {
        std::printf("the demo level's rig and traffic did not come up\n");
        return 1;
    }
    const double game = wholegame::Median(run.game), world = wholegame::Median(run.world);
    std::printf("Demo level step with the player's rig%s and %d traffic cars (%d pairs of movers in contact): the "
                "game's contact callbacks %.3f ms, the world's own %.3f ms (medians of %zu and %zu steps): %.2f times "
                "(goal within 1.2)\n",
                run.rig ? " (joined)" : "", run.cars, run.moverPairs, game * 1e3, world * 1e3, run.game.size(),
                run.world.size(), game / world);
    return 0;
}
