// The race route helpers' gap search against the 16.7 ms frame: ten racing vehicles
// (race brain, race route helper) among thirty traffic cars on a loop of four
// junctions with two lanes each way, the search budget off (searchLimit 0) so that every
// racer gathers its neighbours, cuts its free spans and searches for a gap every step.
// One fixed step of the ten racers (each: path cursors gathered, the brain's preUpdate,
// update and think, and the drive step). Goal: under 5 % of the frame. The network is
// written by the level writer and read by the land as the game reads its level; the
// best of several rounds is printed with its share of the frame.

#include "BenchNetwork.h"
#include "BestSeconds.h"
#include "LevelWriter.h"
#include "actors/ai/AIRaceBrain.h"
#include "actors/ai/AIRaceRouteHelper.h"
#include "actors/ai/AIVehicleBrain.h"
#include "core/RandNum.h"
#include "shell/GameClock.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"
#include "world/WorldStandIns.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kRacers = 10;
constexpr int kTraffic = 30;

const char* kLoop = "junction a 28 0 28\njunction b 228 0 28\njunction c 228 0 228\njunction d 28 0 228\n"
                    "path ab a b lanes 4 against 0 1 along 2 3 speed 20\n"
                    "path bc b c lanes 4 against 0 1 along 2 3 speed 20\n"
                    "path cd c d lanes 4 against 0 1 along 2 3 speed 20\n"
                    "path da d a lanes 4 against 0 1 along 2 3 speed 20\n"
                    "block 0 loop cells 0 0 3 3 step 32\n";

struct Loop {
    World world;
    std::vector<VehicleMover*> racers;
    std::vector<VehicleMover*> traffic;

    VehicleMover* Place(int i, bool race) {
        // Ten a side along the loop's lanes, both directions in turn; the racers every
        // fourth place so that each has traffic ahead of it.
        const int side = i / 10, k = i % 10;
        const float along = 10.0f + 18.0f * static_cast<float>(k);
        const float lane = (i % 2 == 0) ? 5.0f : -5.0f;
        Vec3 at{0, 0, 0}, forward{0, 0, 0};
        switch (side) {
        case 0: at = Vec3{28.0f + along, 0.0f, 28.0f + lane}; forward = Vec3{1, 0, 0}; break;
        case 1: at = Vec3{228.0f - lane, 0.0f, 28.0f + along}; forward = Vec3{0, 0, 1}; break;
        case 2: at = Vec3{228.0f - along, 0.0f, 228.0f - lane}; forward = Vec3{-1, 0, 0}; break;
        default: at = Vec3{28.0f + lane, 0.0f, 228.0f - along}; forward = Vec3{0, 0, -1}; break;
        }
        if (lane < 0.0f) forward = forward * -1.0f;
        auto* v = new VehicleMover(0);
        if (!world.AddMover(v)) return nullptr;
        const Vec3 up{0, 1, 0};
        const Vec3 right = up.Cross(forward);
        const float rotation[12] = {right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, forward.x, forward.y,
                                    forward.z, 0};
        v->SetRotation(rotation);
        v->SetPosition(at);
        v->m_Ai.hasBox = 1;
        v->m_Ai.boxMin = Vec3{-1.0f, 0.0f, -2.2f};
        v->m_Ai.boxMax = Vec3{1.0f, 1.5f, 2.2f};
        v->m_AiParams.SetBoth(AIParams::FEAR_OF_COLLISION_FRONT, 1.0f);
        v->m_AiParams.SetBoth(AIParams::FEAR_OF_COLLISION_SIDE, 1.0f);
        if (race) {
            v->SetBrain(new AIRaceBrain(v));
            v->m_Speed = 15.0f;
            v->m_LinearVelocity = forward * 15.0f;
        } else {
            v->SetBrain(new AIVehicleBrain(v));
            v->m_Speed = 8.0f;
            v->m_LinearVelocity = forward * 8.0f;
        }
        return v;
    }

    bool Build() {
        world.Init(60, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
        world.ResetMassScale();
        if (!LoadNetwork(kLoop)) return false;
        Land::SetupCollision(&world);
        AIRaceRouteHelper::ResetRegistry(0);
        for (int i = 0; i < kRacers + kTraffic; ++i) {
            const bool race = i % 4 == 0;
            VehicleMover* v = Place(i, race);
            if (v == nullptr) return false;
            (race ? racers : traffic).push_back(v);
        }
        for (VehicleMover* v : traffic) StepOne(v);
        Step();
        return true;
    }

    static void StepOne(VehicleMover* v) {
        v->GatherPaths();
        v->m_Brain->preUpdate();
        v->m_Brain->update();
        v->m_Brain->think();
        v->DriveStep();
    }

    void Step() {
        g_GameTimeSeconds += 1.0f / 60.0f;
        for (VehicleMover* v : racers) StepOne(v);
    }

    // Racers whose last step searched: a plan was found.
    int Searched() const {
        int n = 0;
        for (VehicleMover* v : racers) {
            auto* brain = static_cast<AIBrainHighLevel*>(v->m_Brain);
            auto* helper = static_cast<AIRaceRouteHelper*>(brain->routeHelper);
            n += helper->bestNode != nullptr && helper->lastSearchTime == g_GameTimeSeconds;
        }
        return n;
    }
    int Near() const {
        int n = 0;
        for (VehicleMover* v : racers) {
            auto* helper = static_cast<AIRaceRouteHelper*>(static_cast<AIBrainHighLevel*>(v->m_Brain)->routeHelper);
            n += helper->nearbyCount;
        }
        return n;
    }

    void Release() {
        world.DeleteAllMovers();
        racers.clear();
        traffic.clear();
        Land::Release();
    }
};

} // namespace

int main() {
    RandNum::SetSeeds(17, 29);
    GameClock::SetStepTime(1.0f / 60.0f);
    Loop loop;
    if (!loop.Build()) {
        std::printf("the loop did not load\n");
        return 1;
    }
    double step = 1e30;
    for (int round = 0; round < 20; ++round) step = std::fmin(step, BestSeconds([&] { loop.Step(); }, 10));
    const int searched = loop.Searched();
    const int near = loop.Near();
    std::printf("One fixed step of %d race vehicles among %d traffic cars, every racer searching (%d searched in "
                "the last step, %d neighbours gathered): %.3f ms, %.2f %% of the 16.7 ms frame (goal under 5 %%)\n",
                static_cast<int>(loop.racers.size()), kTraffic, searched, near, step * 1e3, 100.0 * step / kFrame);
    loop.Release();
    return searched > 0 ? 0 : 1;
}
