// One simulation step of 50 demo trucks on their wheels on flat ground: 40 standing
// (settled, so at rest) and 10 rolling (pushed forward every step): the wheels' ground
// probes and contacts, the tyres, the force appliers, the world's physics step and the
// vehicles' read-back. The vehicles are read from the demo truck's axles and tyre (three
// axles, six wheels, twin rear tyres). Reported as a share of the 1/60 s step.
// Goal: under 10 %.

#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "vehicle/Chassis.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"
#include "world/Events.h"
#include "world/PhysicsMaterials.h"
#include "world/World.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kStanding = 40;
constexpr int kRolling = 10;
constexpr float kStep = 1.0f / 60.0f;

bool FlatGround(const Vec3& start, const Vec3& end, WheelGroundHit* hit) {
    if (!(start.y >= 0.0f && end.y <= 0.0f) || start.y == end.y) return false;
    const float t = start.y / (start.y - end.y);
    hit->point = start + (end - start) * t;
    hit->normal = Vec3{0.0f, 1.0f, 0.0f};
    hit->material = 0;
    return true;
}

std::string TyreData(const char* name, int tyres) {
    std::string t = std::string("PACEJKA96 ") + name + " { MASS 60 INERTIA 30 RADIUS 0.5 NUM-TYRES " +
                    std::to_string(tyres) + " DATA PACEJKA96 { ";
    const float values[55] = {220300, 500, 0.91f, 0.2f, 10000, 40000, 1, 1, 1.65f, 0.9f, 0, -0.5f, 0, 0, 0, 1.0f,
                              0, 0, 0, 0, 0, 0, 1.3f, 0.85f, 0, 0, -1, 0, 0, 0, -10, 2};
    for (int i = 0; i < 55; ++i) t += "V " + std::to_string(values[i]) + " ";
    return t + "} ROLLING-RESISTANCE 0.0075 }";
}

const char* kAxle = " AXLE { WHEEL-BASE-OFFSET %s TRACK-WIDTH 2.1 NUMBER-OF-WHEELS 2 WHEEL %s MASS 400"
                    " SPRING-STIFFNESS 300000 SPRING-DAMPING 15000 RIDE-HEIGHT 0.6 DRIVE-TORQUE-ENABLED NO"
                    " BRAKE-TORQUE-ENABLED YES }";

std::string Axle(const char* offset, const char* tyre) {
    char text[400];
    snprintf(text, sizeof(text), kAxle, offset, tyre);
    return text;
}

struct Fleet {
    World world;
    std::vector<VehicleMover*> rolling;
    std::vector<std::string> texts;
    int32_t clock = 0;

    Fleet() {
        GameClock::ResetAll();
        GameClock::SetStepTime(kStep);
        Chassis::ResetPhysicsType();
        Chassis::SetPhysicsType(2);
        VehicleSystem::ConnectWorld();
        world.Init(80, 600, 80, 80, 800, 500.0f, 0.00001f, 0.2f, kStep, 25, 3, 1);
        world.ResetMassScale();
        Events::Init(4096);
        Events::EndFrame(0.02f);
        Wheel::s_GroundQuery = &FlatGround;
        for (auto [name, count] : {std::pair<const char*, int>{"Single", 1}, {"Twin", 2}}) {
            const std::string text = TyreData(name, count);
            ScriptReader reader;
            reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "tyres");
            ReadTyreModelDefinition(reader);
        }
        const std::string script = "MOVER { DYNAMICS MASS 8000 INERTIA 39500 38800 11000 DIMENTIONS 2.5 3.2 7.0 0 0 0 }"
                                   " VEHICLE-MOVER {" + Axle("2.6", "Single") + Axle("-1.4", "Twin") +
                                   Axle("-2.6", "Twin") + " }";
        for (int i = 0; i < kStanding + kRolling; ++i) {
            VehicleMover* v = new VehicleMover(0);
            world.AddMover(v);
            texts.push_back(script);
            ScriptReader reader;
            reader.OpenBuffer(texts.back().data(), static_cast<int>(texts.back().size()), "truck");
            reader.NextToken();
            v->ReadScript(reader);
            v->SetPosition(Vec3{static_cast<float>(i % 10) * 6.0f, 2.25f, static_cast<float>(i / 10) * 12.0f});
            v->Enable();
            if (i >= kStanding) rolling.push_back(v);
        }
        for (int i = 0; i < 300; ++i) Step(); // settled: the standing trucks at rest
        for (VehicleMover* v : rolling) v->Unfreeze();
    }
    ~Fleet() {
        world.DeleteAllMovers();
        ReleaseTyreModels();
        Wheel::s_GroundQuery = nullptr;
        Events::Shutdown();
    }
    void Step() {
        // Pushed up to 15 m/s and held there, however long the run.
        for (VehicleMover* v : rolling) {
            if (v->m_LinearVelocity.z < 15.0f) v->AddForce(Vec3{0.0f, 0.0f, 20000.0f});
        }
        clock += 1000 / 60;
        world.SetClock(clock);
        world.StepPhysics();
        world.ThinkMovers();
        world.Update();
        world.PreStepMovers();
        Events::EndFrame(0.02f);
    }
};

void BM_WheelStep(benchmark::State& state) {
    static Fleet* fleet = new Fleet;
    for (auto _ : state) fleet->Step();
    // The time of a step over the step's length, in per cent.
    state.counters["step_share_percent"] =
        benchmark::Counter(kStep / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WheelStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
