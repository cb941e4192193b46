// libFuzzer target for the vehicle script: the input is read as vehicle entries over a
// set-up world: "VEHICLE-MOVER-TYPE <type> { ... }" entries as the level reader reads
// them (GENERIC a car, COPCAR a race car, BIKE a bike), upgrade definitions (UPGRADE,
// MODIFIER, UPGRADE-INIT) as the level's VEHICLE scope hands them over, and any other
// text as one car's MOVER and VEHICLE-MOVER scopes (VehicleMover::ReadScript). Every
// vehicle and definition goes afterwards; nothing may be read past the input, loop for
// ever or be left behind.

#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "shell/GameClock.h"
#include "vehicle/Chassis.h"
#include "vehicle/Upgrades.h"
#include "vehicle/VehicleMover.h"
#include "world/Events.h"
#include "world/World.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

World* g_FuzzWorld = nullptr;

Object* MakeVehicle(const char* type) {
    if (StrEqual(type, "GENERIC")) return new VehicleMover(0);
    if (StrEqual(type, "COPCAR")) return new VehicleMover(4);
    if (StrEqual(type, "BIKE")) return new VehicleMover(1);
    return nullptr;
}

void SetUp() {
    GameClock::SetStepTime(1.0f / 60.0f);
    Chassis::SetPhysicsType(2);
    VehicleSystem::ConnectWorld();
    g_FuzzWorld = new World;
    g_FuzzWorld->Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
    g_FuzzWorld->vehicleFactory = &MakeVehicle;
    Events::Init(4096);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_FuzzWorld == nullptr) SetUp();
    std::vector<char> copy(data, data + size);
    ScriptReader reader;
    reader.OpenBuffer(copy.data(), static_cast<int>(copy.size()), "fuzz.veh");
    for (int entries = 0; entries < 8; ++entries) {
        reader.NextToken();
        if (!reader.HasToken()) break;
        if (reader.TokenIs("VEHICLE-MOVER-TYPE")) {
            ReadVehicleMoverType(g_FuzzWorld, reader);
            continue;
        }
        if (reader.TokenIs("UPGRADE") || reader.TokenIs("MODIFIER") || reader.TokenIs("UPGRADE-INIT")) {
            AddUpgradeDefinition(reader);
            continue;
        }
        VehicleMover* vehicle = new VehicleMover(0);
        if (!g_FuzzWorld->AddMover(vehicle)) abort();
        vehicle->ReadScript(reader);
    }
    reader.CloseAll();
    ReleaseUpgrades();
    if (Upgrades::GetCount() != 0) abort();
    for (int32_t s = 0; s < World::MAX_MOVERS; ++s) delete g_FuzzWorld->GetMover(s);
    if (g_FuzzWorld->GetMoverCount() != 0 || Chassis::GetRegisteredCount() != 0) abort();
    if (!Chassis::GetGlobalList().empty()) abort(); // a part was left behind
    return 0;
}
