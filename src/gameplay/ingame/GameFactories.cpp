/*
 * Makes the game's movers and vehicles from script keywords, reads the game's own level-script
 * commands and starts the world with the game's settings. Two tables pair each keyword with a
 * small maker function, and one search template serves both. Characters are looked up in two parts
 * with the collectable movers' own factory between them, so the order of that table matters. The
 * script parser handles the game's words first and passes the rest to the general parser. World
 * start-up installs the game's contact callbacks once the world itself has been initialised.
 */
#include "gameplay/ingame/GameFactories.h"

#include "actors/characters/GSBikerCharacter.h"
#include "actors/characters/GSHoboCharacter.h"
#include "actors/characters/GSPoliceCharacter.h"
#include "actors/characters/GSPoliceHelicopter.h"
#include "actors/characters/GSSmallMovers.h"
#include "actors/characters/GSUFO.h"
#include "actors/vehicles/GSActionTrucks.h"
#include "actors/vehicles/GSBiker.h"
#include "actors/vehicles/GSCopCar.h"
#include "actors/vehicles/GSExplosiveTruck.h"
#include "actors/vehicles/GSMissionVehicles.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSTrailer.h"
#include "actors/vehicles/GSTraffic.h"
#include "gameplay/ingame/GameContactCallbacks.h"

#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "gameplay/world/GSBlockSwapManager.h"
#include "gameplay/world/GSSkyBanks.h"
#include "shell/GameClock.h"
#include "vehicle/Chassis.h"
#include "vehicle/TrafficColours.h"
#include "vehicle/VehicleMover.h"
#include "vehicle/Vehicles.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandBlockExtra.h"
#include "world/movers/Character.h"
#include "world/movers/Mover.h"
#include "world/movers/PathMover.h"

#include <cstring>

namespace {

// The makers are plain functions so that a table row can hold their address. Each returns a newly
// allocated object and keeps no pointer to it, so whoever asked for it must take charge of it.
Object* MakeMover() { return new Mover; }
Object* MakePathMover() { return new PathMover; }
Object* MakeCharacter() { return new Character; }
Object* MakeGSCharacter() { return new GSCharacter; }
Object* MakeBikerCharacter() { return new GSBikerCharacter; }
Object* MakeHoboCharacter() { return new GSHoboCharacter; }
Object* MakePoliceCharacter() { return new GSPoliceCharacter; }
Object* MakePoliceHelicopter() { return new GSPoliceHelicopter; }
Object* MakeUFO() { return new GSUFO; }
Object* MakeAlien() { return new GSAlien; }
Object* MakeRock() { return new GSRock; }
// The generic vehicle has a car's chassis.
Object* MakeVehicleMover() { return new VehicleMover(0); }
Object* MakeQuorbelPlayerTruck() { return new GSQuorbelPlayerTruck; }
Object* MakePlayerTruck() { return new GSPlayerTruck; }
Object* MakeTruck() { return new GSTruck(true); }
Object* MakeTrailer() { return new GSTrailer; }
Object* MakeTraffic() { return new GSTraffic(true, 0); }
// This class serves two keywords: GSEXPLOSIVETRUCK passes false and "garrow", HIOCTANETRUCK passes
// true and "arrow".
Object* MakeExplosiveTruck() { return new GSExplosiveTruck(false, "garrow"); }
Object* MakeHiOctaneTruck() { return new GSExplosiveTruck(true, "arrow"); }
Object* MakeRepairTruck() { return new GSRepairTruck; }
Object* MakeCopCar() { return new GSCopCar; }
Object* MakeMissionVehicle() { return new GSMissionVehicle; }
Object* MakeAmbulance() { return new GSMissionAmbulance; }
Object* MakeMonkeyTruck() { return new GSMonkeyTruck; }
Object* MakeBananaTruck() { return new GSBananaTruck; }
Object* MakePowerupTruck() { return new GSPowerupTruck; }
Object* MakeBiker() { return new GSBiker; }
Object* MakeTruckItTruck() { return new GSTruckItTruck; }
Object* MakeSchoolBus() { return new GSSchoolBus; }

// Row order is part of the lookup: GSCreateCharacter searches the rows before kCollectableRow
// ahead of the collectable factory and the rest after it. A row added to the first part must raise
// that constant too.
const FactoryRow kCharacters[] = {
    {"GENERIC", "Mover", &MakeMover},
    {"PATHMOVER", "PathMover", &MakePathMover},
    {"CHARACTER", "Character", &MakeCharacter},
    {"GSCHARACTER", "GSCharacter", &MakeGSCharacter},
    {"GSUFO", "GSUFO", &MakeUFO},
    {"GSPOLICEHELICOPTER", "GSPoliceHelicopter", &MakePoliceHelicopter},
    // The collectable movers' keywords are asked here (GSCollectableMover::Create).
    {"BIKERCHARACTER", "GSBikerCharacter", &MakeBikerCharacter},
    {"POLICECHARACTER", "GSPoliceCharacter", &MakePoliceCharacter},
    {"HOBOCHARACTER", "GSHoboCharacter", &MakeHoboCharacter},
    {"ALIEN", "GSAlien", &MakeAlien},
    {"ROCK", "GSRock", &MakeRock},
};
// Index of the BIKERCHARACTER row; rows 0 to 5 come before it.
constexpr int kCollectableRow = 6;

// Keywords are what tell the rows apart. The second string is not unique, since GSExplosiveTruck
// appears twice.
const FactoryRow kVehicles[] = {
    {"GENERIC", "VehicleMover", &MakeVehicleMover},
    {"PLAYER_TRUCK_QUORBEL", "GSQuorbelPlayerTruck", &MakeQuorbelPlayerTruck},
    {"PLAYER_TRUCK", "GSPlayerTruck", &MakePlayerTruck},
    {"TRUCK", "GSTruck", &MakeTruck},
    {"TRAILER", "GSTrailer", &MakeTrailer},
    {"TRAFFIC", "GSTraffic", &MakeTraffic},
    {"COPCAR", "GSCopCar", &MakeCopCar},
    {"MISSIONVEHICLE", "GSMissionVehicle", &MakeMissionVehicle},
    {"MISSIONAMBULANCE", "GSMissionAmbulance", &MakeAmbulance},
    {"MISSIONMONKEYTRUCK", "GSMonkeyTruck", &MakeMonkeyTruck},
    {"MISSIONBANANATRUCK", "GSBananaTruck", &MakeBananaTruck},
    {"POWERUPTRUCK", "GSPowerupTruck", &MakePowerupTruck},
    {"BIKE", "GSBiker", &MakeBiker},
    {"GSTRUCKITTRUCK", "GSTruckItTruck", &MakeTruckItTruck},
    {"GSSCHOOLBUS", "GSSchoolBus", &MakeSchoolBus},
    {"GSEXPLOSIVETRUCK", "GSExplosiveTruck", &MakeExplosiveTruck},
    {"HIOCTANETRUCK", "GSExplosiveTruck", &MakeHiOctaneTruck},
    {"GSREPAIRTRUCK", "GSRepairTruck", &MakeRepairTruck},
};

// Searches rows from first up to but not including last and creates the object of the first match.
// N comes from the array itself, so the default range follows the table when rows are added. An
// unknown keyword gives null and allocates nothing.
template <size_t N>
Object* Make(const FactoryRow (&rows)[N], const char* keyword, int first = 0, int last = N) {
    for (int i = first; i < last; ++i) {
        if (StrEqual(rows[i].keyword, keyword)) return rows[i].create();
    }
    return nullptr;
}

} // namespace

// The rows are static, so the returned pointer stays valid and must not be freed. The count is
// written without a check, so it needs a real address.
const FactoryRow* GetCharacterRows(int* count) {
    *count = static_cast<int>(sizeof(kCharacters) / sizeof(kCharacters[0]));
    return kCharacters;
}

const FactoryRow* GetVehicleRows(int* count) {
    *count = static_cast<int>(sizeof(kVehicles) / sizeof(kVehicles[0]));
    return kVehicles;
}

// Tries rows 0 to 5, then the collectable factory, then rows 6 to 10. For "ROCK" the first search
// finds nothing, so GSCollectableMover::Create is asked, and only if it answers null does the
// table make a GSRock. The two numbers are ignored, and zeros are passed on in their place. The
// result is null when all three steps fail.
Object* GSCreateCharacter(const char* keyword, int32_t /*a*/, int32_t /*b*/) {
    constexpr int count = static_cast<int>(sizeof(kCharacters) / sizeof(kCharacters[0]));
    if (Object* made = Make(kCharacters, keyword, 0, kCollectableRow)) {
        return made;
    }
    if (Object* made = GSCollectableMover::Create(keyword, 0, 0)) return made;
    return Make(kCharacters, keyword, kCollectableRow, count);
}

namespace GSGameLoadScript {

// Uses the default range, so the whole vehicle table is searched; null means the keyword is not in
// it.
Object* CreateVehicle(const char* keyword) { return Make(kVehicles, keyword); }

// Answers with the number of the command it handled. The game's first four words use their
// position in kWords, the later ones use GameLoadScript's codes, and any other word gets the
// general parser's answer.
int32_t ParseCommand(ScriptReader& reader, const char* word) {
    static const char* const kWords[] = {"}", "{", "BLOCKSWAPS", "GSLANDBLOCKEXTRA"};
    int32_t command = -1;
    for (int32_t i = 0; i < 4; ++i) {
        // The position in kWords is the case number below, so the two must be changed together.
        if (StrEqual(kWords[i], word)) command = i;
    }
    switch (command) {
    case 0:
    // Braces are only reported; nothing is read from the script for them.
    case 1: return command;
    case 2: GSBlockSwapManager::ReadScript(reader); return command;
    case 3: LandBlockExtra::CommandLandBlockExtra(reader); return command;
    default: break;
    }
    // The level's sky borders, where its sky regions overlap.
    if (StrEqual(word, "SKYBORDERS")) {
        SkyBanks::ReadBorders(reader);
        return GameLoadScript::SKY;
    }
    // The level's vehicles, made by the world's vehicle factory.
    if (StrEqual(word, "VEHICLE")) {
        Vehicles::AddVehicle(Land::GetWorld(), &reader);
        return GameLoadScript::VEHICLE;
    }
    // The level's traffic colours are the vehicles'.
    if (StrEqual(word, "TRAFFIC-COLOURS")) {
        LoadTrafficColours(reader);
        return GameLoadScript::TRAFFIC_COLOURS;
    }
    // Reached only by words not matched above, so the game's handling wins where both parsers know
    // a word.
    return GameLoadScript::ParseCommand(reader, word);
}

} // namespace GSGameLoadScript

namespace GSWorld {
// The order matters: registering the contact callbacks asks the world for its bridge and material
// ids and replaces settings on its material pairs, so it has to follow world.Init.
void Init(World& world) {
    world.Init(40, 140, 40, 40, 400, 500.0f, 0.00001f, 0.2f, g_FixedStepLength, 25, 3, 1);
    world.ResetMassScale();
    RegisterGameContactCallbacks(world);
    Chassis::SetPhysicsType(2);
    VehicleSystemConfig config;
    // Only this limit is changed; the other settings keep the defaults of VehicleSystemConfig.
    config.routeHelperLimit = 1;
    VehicleSystem::Init(config);
}
} // namespace GSWorld
