// Chassis::UpdateAll over 250 vehicles' chassis of 12 parts each (the priorities of an
// engine, clutch, gearbox, brakes, steering, four wheels, two axles and a tyre), beside
// a plain loop making the same virtual calls in the same order over an array: every
// chassis's pre-step and update, then every part's pre-step, then every part's update.
// Goal: at most 1.5 times the plain loop.

#include "InTurns.h"
#include "shell/GameClock.h"
#include "vehicle/Chassis.h"
#include "vehicle/VehicleMover.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kVehicles = Chassis::MAX_CHASSIS;
constexpr int kParts = 12;
constexpr int32_t kPriorities[kParts] = {2000, 7200, 9200, 12000, 14000, 15000, 15000, 15000, 15000, 16000, 16000, 18500};

// A part with a little arithmetic in its step, as a part's update would have.
class BenchPart : public VehicleComponent {
public:
    explicit BenchPart(int32_t priority) { SetPriority(priority); }
    void Think() override {}
    void PreStep() override { m_Value *= 0.5f; }
    void Update() override { m_Value = m_Value * 0.999f + 1.0f; }
    void ReadScript(ScriptReader&) override {}
    float m_Value = 0.0f;
};

struct Fleet {
    std::vector<VehicleMover*> vehicles;
    std::vector<VehicleComponent*> chassis;
    std::vector<VehicleComponent*> parts; // in the global list's order

    Fleet() {
        Chassis::ResetRegistry();
        Chassis::SetPhysicsType(2);
        for (int i = 0; i < kVehicles; ++i) {
            VehicleMover* v = new VehicleMover(0);
            v->Object::Enable();
            for (int32_t p : kPriorities) v->m_Chassis->AddComponent(new BenchPart(p));
            vehicles.push_back(v);
            chassis.push_back(v->m_Chassis);
        }
        Chassis::UpdateAll(); // the first step sets every chassis up
        parts = Chassis::GetGlobalList();
    }
    ~Fleet() {
        for (VehicleMover* v : vehicles) delete v;
    }
    void Plain() {
        for (VehicleComponent* c : chassis) {
            c->PreStep();
            c->Update();
        }
        for (VehicleComponent* p : parts) p->PreStep();
        for (VehicleComponent* p : parts) p->Update();
    }
};

void BM_UpdateAll(benchmark::State& state) {
    GameClock::SetStepTime(1.0f / 60.0f);
    static Fleet* fleet = new Fleet; // kept for the run: the vehicles' chassis stay registered
    TimeInTurns(
        state, "update_all_us", [] { Chassis::UpdateAll(); }, [] { fleet->Plain(); }, [] {});
}
BENCHMARK(BM_UpdateAll)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
