// libFuzzer target for the game's vehicle sections: the input is read as the sections
// that follow the vehicle scopes ("GSVEHICLE", then each class's own: "GSTRUCK",
// "GSPLAYERTRUCK" with its "INCAB" scope and animators, "GSTRAILER", "GSTRAFFIC",
// "GSCOPCAR", "GSBIKER", "GSPOWERUPTRUCK", "GSTRUCKITTRUCK", "GSMISSIONVEHICLE",
// "GSSCHOOLBUS", "GSMISSIONAMBULANCE") by
// every game vehicle class a level keyword makes, as the level reader reads a type
// entry; and as the "CHARACTER" scope (with its move network) by every game character
// class (the police officer's "POLICECHARACTER" scope after it), whose network is then
// reset and run a few steps; and as the flying movers' own scopes ("GSPOLICEHELICOPTER",
// "GSUFO") after the mover scope, each then flown and drawn a few steps. Each goes
// afterwards; nothing may be read past the input, loop for ever or be left behind.

#include "actors/characters/GSBikerCharacter.h"
#include "actors/characters/GSHoboCharacter.h"
#include "actors/characters/GSPoliceCharacter.h"
#include "actors/characters/GSPoliceHelicopter.h"
#include "actors/characters/GSUFO.h"
#include "actors/characters/GSSmallMovers.h"
#include "actors/vehicles/GSActionTrucks.h"
#include "actors/vehicles/GSBiker.h"
#include "actors/vehicles/GSCopCar.h"
#include "actors/vehicles/GSExplosiveTruck.h"
#include "actors/vehicles/GSMissionVehicles.h"
#include "actors/vehicles/GSPlayerTruck.h"
#include "actors/vehicles/GSTrailer.h"
#include "actors/vehicles/GSTraffic.h"
#include "core/ScriptReader.h"
#include "scene/anim/MoveMan.h"
#include "shell/GameClock.h"
#include "vehicle/Chassis.h"
#include "world/Events.h"
#include "world/World.h"

#include <cstdint>
#include <cstdlib>
#include <string>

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

GSVehicle* Make(int which) {
    switch (which) {
    case 0: return new GSQuorbelPlayerTruck;
    case 1: return new GSPlayerTruck;
    case 2: return new GSTruck(true);
    case 3: return new GSTrailer;
    case 4: return new GSTraffic(true, 0);
    case 5: return new GSExplosiveTruck(false, "garrow");
    case 6: return new GSExplosiveTruck(true, "arrow");
    case 7: return new GSRepairTruck;
    case 8: return new GSCopCar;
    case 9: return new GSBiker;
    case 10: return new GSPowerupTruck;
    case 11: return new GSTruckItTruck;
    case 12: return new GSMissionVehicle;
    case 13: return new GSSchoolBus;
    case 14: return new GSMissionAmbulance;
    case 15: return new GSMonkeyTruck;
    default: return new GSBananaTruck;
    }
}

Character* MakeCharacter(int which) {
    switch (which) {
    case 0: return new GSCharacter;
    case 1: return new GSHoboCharacter;
    case 2: return new GSBikerCharacter;
    case 3: return new GSPoliceCharacter;
    default: return new GSAlien;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_FuzzWorld == nullptr) SetUp();
    const std::string text = "MOVER { } VEHICLE-MOVER { } " + std::string(reinterpret_cast<const char*>(data), size);
    for (int which = 0; which < 17; ++which) {
        GSVehicle* vehicle = Make(which);
        if (!g_FuzzWorld->AddMover(vehicle)) abort();
        ScriptReader reader;
        reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "fuzz.veh");
        reader.NextToken();
        vehicle->ReadScript(reader);
        reader.CloseAll();
        delete vehicle;
    }
    const std::string figure = "MOVER { } PATH-MOVER { } " + std::string(reinterpret_cast<const char*>(data), size);
    for (int which = 0; which < 5; ++which) {
        Character* character = MakeCharacter(which);
        if (!g_FuzzWorld->AddMover(character)) abort();
        ScriptReader reader;
        reader.OpenBuffer(figure.data(), static_cast<int>(figure.size()), "fuzz.chr");
        reader.NextToken();
        character->ReadScript(reader);
        reader.CloseAll();
        character->Reset();
        for (int step = 0; step < 4; ++step) {
            GameClock::SetTimeSeconds(g_GameTimeSeconds + 1.0f / 60.0f);
            character->SyncFromBody();
            if (MoveMan* network = character->GetMoveMan()) network->Update();
        }
        delete character;
    }
    const std::string flyer = "MOVER { } " + std::string(reinterpret_cast<const char*>(data), size);
    for (int which = 0; which < 2; ++which) {
        GSFlyingMover* mover = which == 0 ? static_cast<GSFlyingMover*>(new GSPoliceHelicopter)
                                          : static_cast<GSFlyingMover*>(new GSUFO);
        if (!g_FuzzWorld->AddMover(mover)) abort();
        ScriptReader reader;
        reader.OpenBuffer(flyer.data(), static_cast<int>(flyer.size()), "fuzz.chr");
        reader.NextToken();
        mover->ReadScript(reader);
        reader.CloseAll();
        mover->Reset();
        if (which == 0) static_cast<GSPoliceHelicopter*>(mover)->FollowPlayerTrailer();
        if (which == 1) static_cast<GSUFO*>(mover)->StartAttack();
        for (int step = 0; step < 4; ++step) {
            mover->SyncFromBody();
            mover->Update();
        }
        delete mover;
    }
    if (g_FuzzWorld->GetMoverCount() != 0 || Chassis::GetRegisteredCount() != 0) abort();
    if (!Chassis::GetGlobalList().empty()) abort(); // a part was left behind
    return 0;
}
