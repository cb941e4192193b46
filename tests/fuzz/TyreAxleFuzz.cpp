// libFuzzer target for tyre model definitions and AXLE scopes: the input is read entry by
// entry, "AXLE" followed by an axle scope read by a vehicle's chassis (its wheels made
// from the pool's models), anything else as one tyre model definition
// (ReadTyreModelDefinition). Afterwards the vehicle and the pool go; nothing may be read
// past the input, loop for ever or be left behind.

#include "core/ScriptReader.h"
#include "shell/GameClock.h"
#include "vehicle/Chassis.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "world/Events.h"
#include "world/World.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

World* g_FuzzWorld = nullptr;

void SetUp() {
    GameClock::SetStepTime(1.0f / 60.0f);
    Chassis::SetPhysicsType(2);
    VehicleSystem::ConnectWorld();
    g_FuzzWorld = new World;
    g_FuzzWorld->Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
    Events::Init(4096);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_FuzzWorld == nullptr) SetUp();
    std::vector<char> copy(data, data + size);
    ScriptReader reader;
    reader.OpenBuffer(copy.data(), static_cast<int>(copy.size()), "fuzz.tyr");
    VehicleMover* vehicle = new VehicleMover(0);
    if (!g_FuzzWorld->AddMover(vehicle)) abort();
    for (int entries = 0; entries < 12; ++entries) {
        reader.NextToken();
        if (!reader.HasToken()) break;
        if (reader.TokenIs("AXLE")) {
            vehicle->m_Chassis->CommandAxle(reader);
            continue;
        }
        reader.UngetToken();
        TyreModel* model = ReadTyreModelDefinition(reader);
        // A model the pool keeps has tables a tyre can index.
        if (model && (model->PeakIndex(model->m_MaxLoad) < 0 || model->PeakIndex(model->m_MaxLoad) > 100)) abort();
    }
    reader.CloseAll();
    delete vehicle;
    ReleaseTyreModels();
    if (g_FuzzWorld->GetMoverCount() != 0 || Chassis::GetRegisteredCount() != 0) abort();
    if (!Chassis::GetGlobalList().empty()) abort();
    return 0;
}
