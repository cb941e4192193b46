// The computer drivers against the 16.7 ms frame:
// - one fixed step of 40 vehicles with the default (traffic) brain packed on a loop of
//   four junctions, two lanes each way (each vehicle: its path cursors gathered, the
//   brain's preUpdate, update and think, and the driver's target speed, steering and
//   pedals through the vehicle's drive step). Goal: under 5 % of the frame.
// - one AIPathFollow::planRoute across a generated grid of 20 x 20 = 400 junctions (760
//   paths), from a corner to the far corner. Goal: under 2 % of the frame.
// Both networks are written by the level writer and read by the land as the game reads
// its level. The best of several rounds is printed with its share of the frame.

#include "BenchNetwork.h"
#include "BestSeconds.h"
#include "LevelWriter.h"
#include "actors/ai/AIPathFollow.h"
#include "actors/ai/AIVehicleBrain.h"
#include "core/RandNum.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/paths/LandPath.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kVehicles = 40;
constexpr int kGrid = 20;
constexpr float kSpacing = 64.0f;

// The land with the network's global data and its one block loaded.
// ---- 40 vehicles on the loop ----------------------------------------------------------------

// A square of four junctions 200 units apart, two lanes each way at 20 m/s.
const char* kLoop = "junction a 28 0 28\njunction b 228 0 28\njunction c 228 0 228\njunction d 28 0 228\n"
                    "path ab a b lanes 4 against 0 1 along 2 3 speed 20\n"
                    "path bc b c lanes 4 against 0 1 along 2 3 speed 20\n"
                    "path cd c d lanes 4 against 0 1 along 2 3 speed 20\n"
                    "path da d a lanes 4 against 0 1 along 2 3 speed 20\n"
                    "block 0 loop cells 0 0 3 3 step 32\n";

struct Loop {
    World world;
    std::vector<VehicleMover*> vehicles;

    bool Build() {
        world.Init(60, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
        world.ResetMassScale();
        if (!LoadNetwork(kLoop)) return false;
        Land::SetupCollision(&world);
        // Ten a side, 18 units apart, in both directions' lanes in turn.
        for (int i = 0; i < kVehicles; ++i) {
            const int side = i / 10, k = i % 10;
            const float along = 10.0f + 18.0f * static_cast<float>(k);
            const float lane = (i % 2 == 0) ? 5.0f : -5.0f;
            Vec3 at{0, 0, 0};
            Vec3 forward{0, 0, 0};
            switch (side) {
            // The lanes along a path lie on its positive side (left of its way, seen from
            // above with z up the page).
            case 0: at = Vec3{28.0f + along, 0.0f, 28.0f + lane}; forward = Vec3{1, 0, 0}; break;
            case 1: at = Vec3{228.0f - lane, 0.0f, 28.0f + along}; forward = Vec3{0, 0, 1}; break;
            case 2: at = Vec3{228.0f - along, 0.0f, 228.0f - lane}; forward = Vec3{-1, 0, 0}; break;
            default: at = Vec3{28.0f + lane, 0.0f, 228.0f - along}; forward = Vec3{0, 0, -1}; break;
            }
            if (lane < 0.0f) forward = forward * -1.0f;
            auto* v = new VehicleMover(0);
            if (!world.AddMover(v)) return false;
            const Vec3 up{0, 1, 0};
            const Vec3 right = up.Cross(forward);
            const float rotation[12] = {right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, forward.x, forward.y,
                                        forward.z, 0};
            v->SetRotation(rotation);
            v->SetPosition(at);
            v->SetBrain(new AIVehicleBrain(v));
            vehicles.push_back(v);
        }
        // A first step lays each vehicle's route and gates.
        Step();
        return true;
    }

    void Step() {
        for (VehicleMover* v : vehicles) {
            v->GatherPaths();
            v->m_Brain->preUpdate();
            v->m_Brain->update();
            v->DriveStep();
        }
    }

    // How many vehicles have a route and a look-ahead list (the step did its work).
    int Driving() const {
        int n = 0;
        for (VehicleMover* v : vehicles) n += v->m_Brain->getRoutePath(0) != nullptr && v->m_Ai.lookAhead.count > 1;
        return n;
    }

    void Release() {
        world.DeleteAllMovers();
        vehicles.clear();
        Land::Release();
    }
};

// ---- One plan over the grid ----------------------------------------------------------------

std::string GridSource() {
    std::string source;
    char line[96];
    for (int r = 0; r < kGrid; ++r) {
        for (int c = 0; c < kGrid; ++c) {
            std::snprintf(line, sizeof line, "junction j%d_%d %d 0 %d\n", r, c, 32 + 64 * c, 32 + 64 * r);
            source += line;
        }
    }
    for (int r = 0; r < kGrid; ++r) {
        for (int c = 0; c < kGrid; ++c) {
            if (c + 1 < kGrid) {
                std::snprintf(line, sizeof line, "path h j%d_%d j%d_%d\n", r, c, r, c + 1);
                source += line;
            }
            if (r + 1 < kGrid) {
                std::snprintf(line, sizeof line, "path v j%d_%d j%d_%d\n", r, c, r + 1, c);
                source += line;
            }
        }
    }
    std::snprintf(line, sizeof line, "block 0 grid cells 0 0 %d %d step 64\n", kGrid, kGrid);
    return source + line;
}

// The first path (from the corner junction) and the last (into the far corner).
int32_t Plan(AIPathFollow& follow) {
    const int32_t count = Land::GetPathCount();
    PlanCursor start, goal;
    start.path = Land::GetPath(0);
    start.distance = 10.0f;
    start.fromVehicle = 0.0f;
    goal.path = Land::GetPath(count - 1);
    goal.distance = 30.0f;
    goal.fromVehicle = 0.0f;
    follow.reset();
    return follow.planRoute(&start, 1, &goal, 1, false);
}

} // namespace

int main() {
    RandNum::SetSeeds(17, 29);
    int failed = 0;

    Loop loop;
    if (!loop.Build()) {
        std::printf("the loop did not load\n");
        return 1;
    }
    const int driving = loop.Driving();
    double step = 1e30;
    for (int round = 0; round < 20; ++round) step = std::fmin(step, BestSeconds([&] { loop.Step(); }, 10));
    std::printf("One fixed step of %d traffic-brain vehicles on a loop of four junctions (%d with a route and a "
                "look-ahead list): %.3f ms, %.2f %% of the 16.7 ms frame (goal under 5 %%)\n",
                kVehicles, driving, step * 1e3, 100.0 * step / kFrame);
    if (driving != kVehicles) ++failed;
    loop.Release();

    if (!LoadNetwork(GridSource())) {
        std::printf("the grid did not load\n");
        return 1;
    }
    AIPathFollow follow;
    const int32_t found = Plan(follow);
    const int32_t entries = follow.routeCount;
    double plan = 1e30;
    for (int round = 0; round < 20; ++round) plan = std::fmin(plan, BestSeconds([&] { Plan(follow); }, 10));
    std::printf("One planRoute across a grid of %d junctions and %d paths, corner to corner (%s, %d entries): "
                "%.3f ms, %.2f %% of the frame (goal under 2 %%)\n",
                kGrid * kGrid, Land::GetPathCount(), found ? "found" : "not found", entries, plan * 1e3,
                100.0 * plan / kFrame);
    if (!found) ++failed;
    Land::Release();
    return failed == 0 ? 0 : 1;
}
