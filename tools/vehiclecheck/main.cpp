// vehiclecheck: reads vehicle scripts (VEHICLE-MOVER-TYPE entries) with the game's own
// vehicle reader, in a world set up as the game sets it up, and fails (exit 1) on any
// report: a script error, or a logged error or warning.
//
//   vehiclecheck FILE...      (tyre files, ".tyr", first: the scripts name their models)
//
// The model archives the scripts name (ARCHIVE) are opened from the working folder; their
// scenes (SCENE, and the cab's scene node) are not checked.

#include "actors/vehicles/GSActionTrucks.h"
#include "actors/vehicles/GSBiker.h"
#include "actors/vehicles/GSCopCar.h"
#include "actors/vehicles/GSExplosiveTruck.h"
#include "actors/vehicles/GSMissionVehicles.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSTrailer.h"
#include "actors/vehicles/GSTraffic.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "vehicle/Chassis.h"
#include "vehicle/TyreModel.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"
#include "world/movers/MoverBodyLinks.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int g_Reports = 0;

// Every script error is a report; so is every logged line that names an error or a warning.
int OnScriptError(const char* report) {
    std::fputs(report, stderr);
    ++g_Reports;
    return 0;
}

void OnLog(const char* message, void*) {
    // The tool runs without the renderer: a named model archive must open, but its scenes
    // are not made here, and the archive layer's note on blocking loads is no report.
    for (const char* skipped : {"Mover::CommandScene", "LoadArchive (**blocking**)", "BEING PHASED OUT",
                                "INCAB: no scene node"}) {
        if (std::strstr(message, skipped)) return;
    }
    for (const char* word : {"ERROR", "Error", "WARN", "Unknown"}) {
        if (std::strstr(message, word)) {
            std::fputs(message, stderr);
            ++g_Reports;
            return;
        }
    }
}

// The vehicle classes the scripts may name: the plain vehicle of "GENERIC" (a car's
// chassis) and the game's vehicles by their level keywords (each reads its own sections
// after the vehicle scopes).
Object* MakeVehicle(const char* type) {
    if (StrEqual(type, "GENERIC")) return new VehicleMover(0);
    if (StrEqual(type, "COPCAR")) return new GSCopCar;
    if (StrEqual(type, "BIKE")) return new GSBiker;
    if (StrEqual(type, "POWERUPTRUCK")) return new GSPowerupTruck;
    if (StrEqual(type, "GSTRUCKITTRUCK")) return new GSTruckItTruck;
    if (StrEqual(type, "MISSIONVEHICLE")) return new GSMissionVehicle;
    if (StrEqual(type, "GSSCHOOLBUS")) return new GSSchoolBus;
    if (StrEqual(type, "MISSIONAMBULANCE")) return new GSMissionAmbulance;
    if (StrEqual(type, "MISSIONMONKEYTRUCK")) return new GSMonkeyTruck;
    if (StrEqual(type, "MISSIONBANANATRUCK")) return new GSBananaTruck;
    if (StrEqual(type, "PLAYER_TRUCK_QUORBEL")) return new GSQuorbelPlayerTruck;
    if (StrEqual(type, "PLAYER_TRUCK")) return new GSPlayerTruck;
    if (StrEqual(type, "TRUCK")) return new GSTruck(true);
    if (StrEqual(type, "TRAILER")) return new GSTrailer;
    if (StrEqual(type, "TRAFFIC")) return new GSTraffic(true, 0);
    if (StrEqual(type, "GSEXPLOSIVETRUCK")) return new GSExplosiveTruck(false, "garrow");
    if (StrEqual(type, "HIOCTANETRUCK")) return new GSExplosiveTruck(true, "arrow");
    if (StrEqual(type, "GSREPAIRTRUCK")) return new GSRepairTruck;
    return nullptr;
}

int CheckFile(World& world, const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "vehiclecheck: cannot read %s\n", path);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    ScriptReader reader;
    reader.SetErrorHook(&OnScriptError);
    reader.OpenBuffer(bytes.data(), static_cast<int>(bytes.size()), path);
    const int before = g_Reports;
    // A tyre file (".tyr") holds the tyre models the vehicle scripts after it name.
    const size_t length = std::strlen(path);
    if (length > 4 && std::strcmp(path + length - 4, ".tyr") == 0) {
        const int32_t models = ReadTyreDefinitions(reader);
        reader.CloseAll();
        if (models == 0) {
            std::fprintf(stderr, "vehiclecheck: %s holds no tyre model\n", path);
            return 1;
        }
        return g_Reports != before ? 1 : 0;
    }
    int vehicles = 0;
    for (reader.NextToken(); reader.HasToken(); reader.NextToken()) {
        if (!reader.TokenIs("VEHICLE-MOVER-TYPE")) {
            std::fprintf(stderr, "vehiclecheck: %s: \"%s\" is not a VEHICLE-MOVER-TYPE entry\n", path,
                         reader.GetToken());
            ++g_Reports;
            break;
        }
        if (ReadVehicleMoverType(&world, reader)) ++vehicles;
    }
    reader.CloseAll();
    if (vehicles == 0) {
        std::fprintf(stderr, "vehiclecheck: %s holds no vehicle\n", path);
        return 1;
    }
    if (g_Reports != before) {
        std::fprintf(stderr, "vehiclecheck: %s: %d report(s)\n", path, g_Reports - before);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vehiclecheck FILE...\n");
        return 2;
    }
    World world;
    Chassis::SetPhysicsType(2);
    VehicleSystem::ConnectWorld();
    world.Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, 1.0f / 60.0f, 25, 3, 1);
    world.ResetMassScale();
    world.vehicleFactory = &MakeVehicle;
    // The links of the movers' bridge bodies, as the game state's set-up makes them.
    MoverBodyLinks::Init(20);
    SetDebugPrintSink(&OnLog, nullptr);
    int failed = 0;
    for (int i = 1; i < argc; ++i) failed |= CheckFile(world, argv[i]);
    SetDebugPrintSink(nullptr, nullptr);
    world.DeleteAllMovers();
    MoverBodyLinks::Free();
    ReleaseTyreModels();
    return failed;
}
