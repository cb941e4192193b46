// One simulation step of 20 trucks with their trailers on flat ground, each pair joined
// by its ball joint and pushed along: every part of both (the truck's steering, yaw
// controller and automatic handbrake, the wheels, tyres and force appliers, the trailer's
// chassis), the wheels' ground probes and contacts, the world's physics step with the
// ball joints and the vehicles' read-back. The trucks are the demo truck's three axles
// on the truck chassis, the trailers two axles on the trailer chassis. Reported as a
// share of the 1/60 s step. Goal: under 10 %.

#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "vehicle/Chassis.h"
#include "vehicle/Joint.h"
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

constexpr int kPairs = 20;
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
        const std::string truck = "MOVER { DYNAMICS MASS 8000 INERTIA 39500 38800 11000 DIMENTIONS 2.5 3.2 7.0 0 0 0 }"
                                  " VEHICLE-MOVER {" + Axle("2.6", "Single") + Axle("-1.4", "Twin") +
                                  Axle("-2.6", "Twin") +
                                  " STEERING { } YAW-CONTROL 0.5 0.5 AUTOHANDBRAKE 2.0 2.5 5.0 CONTROLS-TAKE-OFF"
                                  " ADD-JOINT { NAME TRAILER-JOINT POSITION 0 -1.2 -3.2 } }";
        const std::string trailer = "MOVER { DYNAMICS MASS 6000 INERTIA 78500 78500 9600 DIMENTIONS 2.5 3.6 12 0 0 0 }"
                                    " VEHICLE-MOVER {" + Axle("-3.8", "Twin") + Axle("-5.1", "Twin") +
                                    " ANTI-ROLL-BAR { STIFFNESS 60000 } ADD-JOINT { NAME TRAILER-JOINT POSITION 0 -1.4 5.5 } }";
        for (int i = 0; i < kPairs; ++i) {
            VehicleMover* pair[2] = {Read(2, truck), Read(3, trailer)};
            pair[0]->SetPosition(Vec3{static_cast<float>(i % 10) * 6.0f, 2.25f, static_cast<float>(i / 10) * 30.0f});
            JoinVehicles(pair[0], pair[1], "TRAILER-JOINT", Joint::BALL);
            pair[0]->Enable();
            pair[0]->m_Throttle = 0.5f; // keeps the automatic handbrake off
            rolling.push_back(pair[0]);
        }
        for (int i = 0; i < 120; ++i) Step(); // settled on their wheels and moving
    }
    VehicleMover* Read(int32_t kind, const std::string& script) {
        VehicleMover* v = new VehicleMover(kind);
        world.AddMover(v);
        texts.push_back(script);
        ScriptReader reader;
        reader.OpenBuffer(texts.back().data(), static_cast<int>(texts.back().size()), "pair");
        reader.NextToken();
        v->ReadScript(reader);
        return v;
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
            if (v->m_LinearVelocity.z < 15.0f) v->AddForce(Vec3{0.0f, 0.0f, 35000.0f});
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

void BM_TruckTrailerStep(benchmark::State& state) {
    static Fleet* fleet = new Fleet;
    for (auto _ : state) fleet->Step();
    // The time of a step over the step's length, in per cent.
    state.counters["step_share_percent"] =
        benchmark::Counter(kStep / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TruckTrailerStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
