// One simulation step of 40 race cars beside one of 40 plain cars on the same wheels, in
// one world, timed in turns (the other fleet disabled meanwhile): the race cars carry the
// four-wheel-drive controller, the race clutch, gearbox and steering, the stability and
// traction assists and race tyres (set up under the race-car handling); the plain cars
// the plain engine, generic clutch, gearbox and steering (set up under the truck
// handling). Every car is driven on full throttle up to 15 m/s with a weaving steering
// input, on flat ground. Reported: each fleet's step in microseconds and their ratio.
// Goal: a ratio of at most 1.5.

#include "InTurns.h"
#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "vehicle/Chassis.h"
#include "vehicle/Gearbox.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Wheel.h"
#include "world/Events.h"
#include "world/PhysicsMaterials.h"
#include "world/World.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kCars = 40;
constexpr float kStep = 1.0f / 60.0f;

bool FlatGround(const Vec3& start, const Vec3& end, WheelGroundHit* hit) {
    if (!(start.y >= 0.0f && end.y <= 0.0f) || start.y == end.y) return false;
    const float t = start.y / (start.y - end.y);
    hit->point = start + (end - start) * t;
    hit->normal = Vec3{0.0f, 1.0f, 0.0f};
    hit->material = 0;
    return true;
}

// The demo car's tyre: pure Pacejka data, 55 values in data order.
std::string TyreText() {
    std::string t = "PACEJKA96 CarTyre { MASS 18 INERTIA 1.5 RADIUS 0.32 NUM-TYRES 1 DATA PACEJKA96 { ";
    const float values[55] = {220300, 500, 0.91f, 0.2f, 4000, 12000, 1, 1, 1.65f, 1.0f, 0, -0.5f, 0, 0, 0, 0.5f,
                              0, 0, 0, 0, 0, 0, 1.3f, 0.95f, 0, 0, -1, 0, 0, 0, -10, 2};
    for (float v : values) t += "V " + std::to_string(v) + " ";
    return t + "} ROLLING-RESISTANCE 0.0075 }";
}

const std::string kBody = "MOVER { DYNAMICS MASS 1300 INERTIA 2100 2260 560 DIMENTIONS 1.8 1.4 4.2 0 0 0 } ";
const std::string kAxles =
    "AXLE { WHEEL-BASE-OFFSET 1.3 TRACK-WIDTH 1.5 NUMBER-OF-WHEELS 2 WHEEL CarTyre MASS 60 SPRING-STIFFNESS 40000 "
    "SPRING-DAMPING 3000 RIDE-HEIGHT 0.2 STEERING-ENABLED YES } "
    "AXLE { WHEEL-BASE-OFFSET -1.3 TRACK-WIDTH 1.5 NUMBER-OF-WHEELS 2 WHEEL CarTyre MASS 60 SPRING-STIFFNESS 40000 "
    "SPRING-DAMPING 3000 RIDE-HEIGHT 0.2 } ";
const std::string kEngine = "{ RPM-TORQUE 800 130 RPM-TORQUE 3500 190 RPM-TORQUE 6200 150 FLY-WHEEL-INERTIA 0.25 } ";
const std::string kGearbox = "GEARBOX { NUM-GEARS 5 GEARS 3.4 2.1 1.4 1.05 0.85 FINAL-RATIO 3.9 CONTROLLER AUTO } ";
const std::string kPlain = kBody + "VEHICLE-MOVER { " + kAxles + "ENGINE " + kEngine + "CLUTCH { } " + kGearbox +
                           "STEERING { } BRAKES { MAX-FORCE 3500 } }";
const std::string kRace = kBody + "VEHICLE-MOVER { " + kAxles + "ENGINE RACE-CAR " + kEngine + "CLUTCH RACE-CAR { } " +
                          kGearbox + "STEERING RACE-CAR { } BRAKES { MAX-FORCE 3500 } i4WD { FRONT-BIAS 35 REAR-BIAS 65 } "
                          "TRACTION-ASSIST FULL }";

struct Fleets {
    World world;
    std::vector<VehicleMover*> plain, race;
    std::vector<std::string> texts;
    int32_t clock = 0;
    int steps = 0;
    bool raceTurn = true;

    void Add(std::vector<VehicleMover*>* fleet, const std::string& script, int32_t kind, float x) {
        for (int i = 0; i < kCars; ++i) {
            VehicleMover* v = new VehicleMover(kind);
            world.AddMover(v);
            texts.push_back(script);
            ScriptReader reader;
            reader.OpenBuffer(texts.back().data(), static_cast<int>(texts.back().size()), "car");
            reader.NextToken();
            v->ReadScript(reader);
            v->SetPosition(Vec3{x + static_cast<float>(i) * 10.0f, 0.9f, 0.0f});
            v->SetControlMode(VehicleMover::CONTROL_SCRIPTED);
            v->Enable();
            fleet->push_back(v);
        }
    }

    Fleets() {
        GameClock::ResetAll();
        GameClock::SetStepTime(kStep);
        VehicleSystem::ConnectWorld();
        world.Init(100, 800, 100, 100, 1600, 500.0f, 0.00001f, 0.2f, kStep, 25, 3, 1);
        world.ResetMassScale();
        Events::Init(4096);
        Events::EndFrame(0.02f);
        Wheel::s_GroundQuery = &FlatGround;
        // The plain cars read and set up under the truck handling...
        Chassis::ResetPhysicsType();
        Chassis::SetPhysicsType(2);
        const std::string tyre = TyreText();
        ScriptReader tyres;
        tyres.OpenBuffer(tyre.data(), static_cast<int>(tyre.size()), "tyres");
        if (ReadTyreModelDefinition(tyres) == nullptr) std::abort();
        Add(&plain, kPlain, 0, 0.0f);
        Step();
        // ...the race cars under the race-car handling, which stays.
        Chassis::ResetPhysicsType();
        Chassis::SetPhysicsType(3);
        Add(&race, kRace, 4, 500.0f);
        for (int i = 0; i < 240; ++i) Step(); // settled and under way
        for (auto* fleet : {&plain, &race}) {
            float speed = 0.0f;
            for (VehicleMover* v : *fleet) speed += v->m_Speed;
            if (speed < 5.0f * kCars) {
                std::fprintf(stderr, "race_car_step_bench: a fleet is not under way (mean %.2f m/s)\n",
                             static_cast<double>(speed / kCars));
                std::abort();
            }
        }
        Show(false);
    }
    ~Fleets() {
        world.DeleteAllMovers();
        ReleaseTyreModels();
        Wheel::s_GroundQuery = nullptr;
        Events::Shutdown();
        Chassis::ResetPhysicsType();
    }
    // Only the race fleet (or only the plain one) enabled.
    void Show(bool plainFleet) {
        for (VehicleMover* v : plain) plainFleet ? (void)v->Enable() : v->Disable();
        for (VehicleMover* v : race) plainFleet ? v->Disable() : (void)v->Enable();
    }
    void Step() {
        ++steps;
        const float steer = 0.3f * std::sin(static_cast<float>(steps) * 0.02f);
        for (auto* fleet : {&plain, &race}) {
            for (VehicleMover* v : *fleet) {
                v->m_Throttle = v->m_Speed < 15.0f ? 1.0f : 0.0f;
                v->m_Steer = steer;
                if (Gearbox* g = Gearbox::Of(v)) g->m_ActiveMode = Gearbox::MODE_AUTO;
            }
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

void BM_RaceCarStep(benchmark::State& state) {
    static Fleets* fleets = new Fleets;
    TimeInTurns(
        state, "race_us", [&] { fleets->Step(); }, [&] { fleets->Step(); },
        [&] {
            fleets->raceTurn = !fleets->raceTurn;
            fleets->Show(!fleets->raceTurn);
        });
}
BENCHMARK(BM_RaceCarStep)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
