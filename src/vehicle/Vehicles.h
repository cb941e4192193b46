#pragma once
// The vehicles of the level script and the vehicles' registry and shared art.
//
// Vehicles reads one VEHICLE scope: it asks the world's vehicle factory for each
// VEHICLE-MOVER-TYPE, adds the vehicle to the world and lets it read its own script,
// joins vehicles by named joints (JOIN { TYPE TRUCK-JOINT LINK a TO b AT joint }) and
// puts the first vehicle on its action point in the loaded land (or, while the level
// reader asks for disabled vehicles, disabled at the origin).
//
// g_VehicleRegistry: 40 entries that every vehicle takes at construction and in which
// the vehicles move toward the front by their rank in the world's nearness order, so
// that entry 0 is the nearest; each rank has a forced level of detail (all 0).
//
// The shared vehicle art (the shadow material and image, the headlight beams) is
// streamed and released in stages, one per call.
//
// Main thread only.

#include <cstdint>

class Archive;
class ObjectList;
class ScriptReader;
class T_ARCBANK;
class VehicleMover;
class World;

namespace Vehicles {

constexpr int32_t MAX_GROUP = 8;

// Reads one VEHICLE scope (the reader stands on the VEHICLE word); the placed first
// vehicle, or null.
VehicleMover* AddVehicle(World* world, ScriptReader* reader);
// One VEHICLE-MOVER-TYPE entry of the current scope (the reader stands on its type).
void CommandVehicleMoverType(const char* type);
// JOIN's scope.
void CommandJoin();
// LINK a TO b AT name: false (logged) when a vehicle or the joint is not found.
bool ReadLink(int32_t jointType);

// Around a mover type's script: Begin forgets the vehicles made so far; Finish gives the
// last vehicle the script made, when it is of the type, the type's object list and value.
void BeginTypeScript();
void FinishTypeScript(int32_t typeId, ObjectList* list, uint32_t value);

// The current scope's vehicles (valid while it is read and until the next VEHICLE).
int32_t GetGroupCount();
VehicleMover* GetGroupVehicle(int32_t i);

// One stage a call: 1 when the shared art is in, 0 while busy. `name` null means
// "GenIngame.arc"; with `withSharedVeh` "SHAREDVEH.arc" too.
int32_t LoadShared(T_ARCBANK* bank, const char* name, bool withSharedVeh);
// One stage a call: true once the shared archives have gone.
bool ReleaseShared();
// Lets go of the shared archives at once (a game that ends without its unload) and
// starts both stagings again.
void DropSharedArt();
// The shared items once loaded (null before or when missing).
void* GetSharedMaterial();
void* GetSharedImage(int32_t index); // 0 IMG_PC_SHADOW .. 4 HEADLIGHT_R_IMG
Archive* GetSharedArchive();

} // namespace Vehicles

class VehicleRegistry {
public:
    static constexpr int32_t SIZE = 40;

    // The first empty entry (the vehicle's index); -1 when all are taken.
    int16_t Register(VehicleMover* vehicle);
    // Empties the vehicle's entry.
    void Unregister(VehicleMover* vehicle);
    // Every entry emptied and the listed vehicles' index none (the world's shutdown).
    void EmptyAll();
    // The per-think upkeep: an unlisted vehicle takes a free entry, then moves toward
    // the front past every empty entry and every vehicle farther from the camera; its
    // forced level of detail is its rank's.
    void Update(VehicleMover* vehicle);
    VehicleMover* Get(int32_t index) const { return index >= 0 && index < SIZE ? m_Entries[index] : nullptr; }

    int16_t m_ForcedLods[SIZE] = {};

private:
    VehicleMover* m_Entries[SIZE] = {};
};

extern VehicleRegistry g_VehicleRegistry;
