// The level script's VEHICLE scope, the vehicle registry and the shared vehicle art.

#include "vehicle/Vehicles.h"

#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "vehicle/Joint.h"
#include "vehicle/TyreModel.h"
#include "vehicle/Upgrades.h"
#include "vehicle/VehicleMover.h"
#include "world/World.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandCell.h"
#include "world/movers/CollisionGeometry.h"
#include "world/movers/UserData.h"

#include <cstring>

// Reads the level script's vehicle entries, ranks vehicles by nearness and streams the art they
// share. AddVehicle starts a new g_Group, lets the script commands fill it and then places its
// first vehicle; the group stays readable afterwards, which FinishTypeScript and the group getters
// rely on. The registry is not sorted in one go: each vehicle moves itself forward when it calls
// Update. Loading and releasing the shared art go in stages kept in g_Shared, so the caller
// repeats the call until it reports that it is done.
VehicleRegistry g_VehicleRegistry;

namespace {

// The state of the VEHICLE scope being read. The commands take their reader from here and do
// nothing while it is null. An entry can be null although it lies below count, as AddVehicle
// clears the first one when it discards that vehicle.
struct Group {
    VehicleMover* vehicles[Vehicles::MAX_GROUP] = {};
    int32_t count = 0;
    World* world = nullptr;
    ScriptReader* reader = nullptr;
};
Group g_Group;

// The last vehicle of the group with that name.
VehicleMover* FindNamed(const char* name) {
    // The search runs on to the end, so a later vehicle with the same name hides an earlier one;
    // ReadLink depends on this for its two ends.
    VehicleMover* found = nullptr;
    for (int32_t i = 0; i < g_Group.count; ++i) {
        VehicleMover* v = g_Group.vehicles[i];
        if (v && strcmp(v->GetName(), name) == 0) found = v;
    }
    return found;
}

// The first action-point entry of the loaded blocks (only the loading block's while a
// land script runs) with the id and, when the level reader asks for one, the number.
bool PlaceOnActionPoint(VehicleMover* vehicle, uint16_t id) {
    // A negative number means that any action point with the id will do.
    const int32_t number = GameLoadScript::g_VehicleApNumber;
    for (int32_t entry = 0; entry < Land::LOADED_ENTRIES; ++entry) {
        LandBlock* block = Land::GetLoadedBlock(entry);
        if (block == nullptr || (g_LoadingLandBlock && block != g_LoadingLandBlock)) continue;
        for (size_t group = 0; group < block->m_Cells.size(); ++group) {
            const LandCell* cell = block->m_Cells[group];
            if (cell == nullptr) continue;
            for (size_t index = 0; index < cell->m_ActionPoints.size(); ++index) {
                const UserData* point = cell->m_ActionPoints[index];
                if (point == nullptr || static_cast<uint16_t>(point->m_TypeNumber) != id) continue;
                if (number >= 0 && point->m_Index != number) continue;
                // The vehicle remembers where its point is, by block, cell and index within the
                // cell, besides the point's type and number.
                vehicle->SetIds(static_cast<uint16_t>(point->m_TypeNumber), static_cast<uint16_t>(point->m_Index),
                                block->m_BlockNumber, static_cast<int16_t>(group), static_cast<int16_t>(index));
                Vec3 at = point->GetPosition();
                // Puts the bottom of the box half a unit above the point: with the box bottom at
                // -0.6, the vehicle is raised by 1.1.
                if (vehicle->m_Geometry) at.y += 0.5f - vehicle->m_Geometry->GetBoundsMin().y;
                vehicle->SetPosition(at);
                vehicle->SetRotation(point->GetMatrix().m);
                return true;
            }
        }
    }
    return false;
}

// A vehicle that leaves the level: out of the world's table, then destroyed.
void Discard(VehicleMover* vehicle) {
    // The world must let go of the vehicle before it is deleted, or its table would keep a
    // dangling pointer.
    if (vehicle->m_World) vehicle->m_World->RemoveMover(vehicle);
    delete vehicle;
}

} // namespace

// ---- The VEHICLE scope -----------------------------------------------------------------------

VehicleMover* Vehicles::AddVehicle(World* world, ScriptReader* reader) {
    // Everything left from the scope before is forgotten here; the vehicles themselves are not
    // deleted.
    g_Group = Group{};
    g_Group.world = world;
    g_Group.reader = reader;
    DebugPrint("numberOfVehicleMovers initialised: %d\n", 0);
    if (reader == nullptr) return nullptr;
    reader->NextToken();
    // A missing brace is reported but does not stop the reading; the loop goes on with the next
    // token.
    if (!reader->TokenIs("{")) {
        reader->Error("Vehicle::AddVehicle(ERROR): Expected open scope, in VEHICLE scope");
        DebugPrint("Vehicle::AddVehicle(ERROR): ** %s ** Expected open scope, in VEHICLE scope\n",
                   reader->GetToken());
    }
    for (bool more = true; more;) {
        reader->NextToken();
        if (!reader->HasToken()) {
            reader->Error("Vehicle::AddVehicle(ERROR) : EOF found within VEHICLE scope");
            DebugPrint("Vehicle::AddVehicle(ERROR) : EOF found within VEHICLE scope\n");
            break;
        }
        if (reader->TokenIs("VEHICLE-MOVER-TYPE")) {
            char type[SCRIPT_TOKEN_SIZE];
            reader->ReadString(type, sizeof(type));
            CommandVehicleMoverType(type);
        } else if (reader->TokenIs("ENGINE") || reader->TokenIs("GEARBOX") || reader->TokenIs("BRAKES") ||
                   reader->TokenIs("STEERING")) {
            // Nothing further is read for these.
        } else if (reader->TokenIs("WHEEL")) {
            // Tyre and upgrade definitions may stand inside the scope; their readers take over the
            // script reader and hand it back after the entry.
            ReadTyreModelDefinition(*reader);
        } else if (reader->TokenIs("UPGRADE") || reader->TokenIs("MODIFIER") || reader->TokenIs("UPGRADE-INIT")) {
            AddUpgradeDefinition(*reader);
        } else if (reader->TokenIs("JOIN")) {
            CommandJoin();
        } else if (reader->TokenIs("VEHICLE")) {
            g_Group.count = 0;
        } else if (reader->TokenIs("DROP-HEIGHT")) {
            // The value is read and dropped, so that it is not taken for the next command. The
            // same goes for DRIVE-TYPE.
            reader->ReadFloat();
        } else if (reader->TokenIs("DRIVE-TYPE")) {
            reader->ReadInt();
        } else if (reader->TokenIs("}")) {
            more = false;
        } else {
            reader->Error("Vehicle::AddVehicle(ERROR): Unknown command");
            DebugPrint("Vehicle::AddVehicle(ERROR): Unknown command : '%s'\n", reader->GetToken());
            // The rest of the scope, so that the level reader stays in step.
            reader->SkipScope(reader->TokenIs("{") ? 1 : 0);
            more = false;
        }
    }
    if (g_Group.count == 0) return nullptr;
    VehicleMover* first = g_Group.vehicles[0];
    uint16_t id = first->m_Id;
    // The player's vehicle looks for action points with id 0 in place of its own id. The flag is
    // cleared at once, so it holds for one vehicle only.
    if (GameLoadScript::g_IsPlayer) {
        DebugPrint("Vehicles::AddVehicle, This vehicle is the players !!! \n");
        id = 0;
        GameLoadScript::g_IsPlayer = 0;
    }
    first->OnPlaced();
    // While copies are still owed, the vehicle is kept disabled at the origin and needs no action
    // point. Each one made lowers the count by one.
    if (GameLoadScript::g_DisabledCopies > 0) {
        first->m_StartDisabled = 1;
        first->Disable();
        first->SetPosition(Vec3{0.0f, 0.0f, 0.0f});
        --GameLoadScript::g_DisabledCopies;
        return first;
    }
    if (PlaceOnActionPoint(first, id)) return first;
    DebugPrint("Vehicles::AddVehicle, there is no %s on this block so I'm deleting it !\n", first->GetName());
    // The group's entry is cleared before the vehicle is destroyed, because the group outlives
    // this call and would otherwise still point to it.
    g_Group.vehicles[0] = nullptr;
    Discard(first);
    return nullptr;
}

void Vehicles::CommandVehicleMoverType(const char* type) {
    ScriptReader* reader = g_Group.reader;
    if (reader == nullptr) return;
    if (g_Group.count >= MAX_GROUP) {
        // The limit is tested before the entry is read, so no vehicle is made that the group could
        // not hold.
        DebugPrint("Error in Vehicle: Can't add mover to vehicle, too many movers!!!\n");
        // Its entry is passed over, so that the scope goes on after it.
        if (reader->ExpectToken("{")) reader->SkipScope(0);
        return;
    }
    VehicleMover* vehicle = ReadVehicleMoverEntry(g_Group.world, *reader, type);
    // An entry that gave no vehicle takes no place in the group.
    if (vehicle == nullptr) return;
    DebugPrint("Do an add!!!  %p\n", static_cast<void*>(vehicle));
    g_Group.vehicles[g_Group.count++] = vehicle;
    DebugPrint("numberOfVehicleMovers increased: %d\n", g_Group.count);
}

// With the reader cleared too, the scope commands do nothing until AddVehicle sets the group up
// again.
void Vehicles::BeginTypeScript() { g_Group = Group{}; }

// Loaded parts go to the last vehicle read, and only if it is of the type asked for. An empty
// group, a cleared entry or another type leaves the parts unattached.
void Vehicles::FinishTypeScript(int32_t typeId, ObjectList* list, uint32_t value) {
    if (g_Group.count <= 0) return;
    VehicleMover* last = g_Group.vehicles[g_Group.count - 1];
    if (last == nullptr || last->m_TypeNumber != typeId) return;
    last->AttachLoadedParts(list, value);
}

void Vehicles::CommandJoin() {
    ScriptReader* reader = g_Group.reader;
    if (reader == nullptr) return;
    // The type holds for the LINK lines after it, so TYPE has to come before the LINK it is meant
    // for; without one, links are logical.
    int32_t jointType = Joint::LOGICAL;
    reader->NextToken();
    if (!reader->TokenIs("{")) {
        reader->Error("Vehicles::CommandJoin(Error): Expected openscope in JOIN scope");
        DebugPrint("Vehicles::CommandJoin(Error): ** %s ** Expected openscope in JOIN scope\n", reader->GetToken());
    }
    for (;;) {
        reader->NextToken();
        if (!reader->HasToken()) {
            reader->Error("Vehicles::CommandJoin(Error): EOF found in JOIN scope");
            DebugPrint("Vehicles::CommandJoin(Error): EOF found in JOIN scope\n");
            return;
        }
        if (reader->TokenIs("TYPE")) {
            reader->NextToken();
            if (reader->TokenIs("TRUCK-JOINT")) {
                jointType = Joint::BALL;
            } else {
                reader->Error("Vehicles::CommandJoin(Error): Unknown join type");
                DebugPrint("Vehicles::CommandJoin(Error): Unknown join type : %s\n", reader->GetToken());
                // An unknown type or a failed link gives up the whole JOIN scope; skipping to its
                // end keeps the VEHICLE scope's reader in step.
                reader->SkipScope(0);
                return;
            }
        } else if (reader->TokenIs("LINK")) {
            if (!ReadLink(jointType)) {
                reader->SkipScope(0);
                return;
            }
        } else if (reader->TokenIs("}")) {
            return;
        } else {
            // An unknown word is only reported, and reading goes on with the next token until the
            // scope closes.
            reader->Error("Vehicles::CommandJoin(Error): Unknown command");
            DebugPrint("Vehicles::CommandJoin(Error): Unknown command %s\n", reader->GetToken());
        }
    }
}

// Reads the form "first TO second AT joint". Both vehicles must already be in the group, so the
// LINK has to come after their entries. False tells CommandJoin to leave the scope.
bool Vehicles::ReadLink(int32_t jointType) {
    ScriptReader* reader = g_Group.reader;
    if (reader == nullptr) return false;
    reader->NextToken();
    VehicleMover* a = FindNamed(reader->GetToken());
    if (a == nullptr) {
        DebugPrint("Error in Vehicle LINK: Could not find vehicle %s\n", reader->GetToken());
        return false;
    }
    reader->NextToken();
    // A wrong word in this place is logged but still used up, and the next token is taken as the
    // name. The same holds for AT.
    if (!reader->TokenIs("TO")) DebugPrint("Error in Vehicle: Missing Word :'TO',  in LINK command\n");
    reader->NextToken();
    VehicleMover* b = FindNamed(reader->GetToken());
    if (b == nullptr) {
        DebugPrint("Error in Vehicle LINK: Could not find vehicle %s\n", reader->GetToken());
        return false;
    }
    reader->NextToken();
    if (!reader->TokenIs("AT")) DebugPrint("Error in Vehicle: Missing Word :'AT',  in LINK command\n");
    char name[Joint::NAME_LENGTH];
    reader->NextToken();
    // The name is copied because the reader's token changes with the next read; one too long for
    // the buffer is cut.
    StrCopyCut(name, sizeof(name), reader->GetToken());
    Joint* ja = nullptr;
    Joint* jb = nullptr;
    // A vehicle cannot be joined to itself, and both sides must have a joint for the name. Both
    // joints get the same type before the vehicles are joined.
    if (a == b || !FindLinkJoints(a, b, &ja, &jb, name)) return false;
    ja->jointType = jb->jointType = jointType;
    JoinVehicles(a, b, name, jointType);
    return true;
}

int32_t Vehicles::GetGroupCount() { return g_Group.count; }

VehicleMover* Vehicles::GetGroupVehicle(int32_t i) {
    return i >= 0 && i < g_Group.count ? g_Group.vehicles[i] : nullptr;
}

// ---- The registry ----------------------------------------------------------------------------

int16_t VehicleRegistry::Register(VehicleMover* vehicle) {
    // Takes the first free slot, whatever the vehicle's nearness; Update then moves it forward.
    // The result is -1 when the table is full.
    for (int16_t i = 0; i < SIZE; ++i) {
        if (m_Entries[i] == nullptr) {
            m_Entries[i] = vehicle;
            return i;
        }
    }
    return -1;
}

void VehicleRegistry::Unregister(VehicleMover* vehicle) {
    // Clears the slot but leaves the vehicle's own index as it was; Update notices this, since the
    // slot no longer holds that vehicle.
    for (VehicleMover*& entry : m_Entries) {
        if (entry == vehicle) entry = nullptr;
    }
}

// Each vehicle's index is set to -1 as well, so that its next Update registers it again.
void VehicleRegistry::EmptyAll() {
    for (VehicleMover*& entry : m_Entries) {
        if (entry) entry->m_RegistryIndex = -1;
        entry = nullptr;
    }
}

void VehicleRegistry::Update(VehicleMover* vehicle) {
    // The index is trusted only if the slot really holds this vehicle. When the table is full the
    // vehicle keeps its last forced level of detail and tries again at the next Update.
    if (vehicle->m_RegistryIndex < 0 || m_Entries[vehicle->m_RegistryIndex] != vehicle) {
        vehicle->m_RegistryIndex = Register(vehicle);
        if (vehicle->m_RegistryIndex < 0) return;
    }
    // The nearness rank; a vehicle out of the world's order counts as the farthest.
    auto rank = [](const VehicleMover* v) { return static_cast<uint16_t>(v->m_NearnessIndex); };
    // A reference to the vehicle's own field, so each step of the loop also updates the index
    // stored in the vehicle.
    int16_t& index = vehicle->m_RegistryIndex;
    // Swaps forward past empty slots and farther vehicles, and stops behind one that is as near or
    // nearer. With ranks 2, 7, 9 and a new 5, it passes 9 and 7 and ends at index 1. The displaced
    // vehicle's index is corrected with each swap.
    while (index > 0) {
        VehicleMover* front = m_Entries[index - 1];
        if (front && rank(front) <= rank(vehicle)) break;
        m_Entries[index - 1] = vehicle;
        m_Entries[index] = front;
        if (front) front->m_RegistryIndex = index;
        --index;
    }
    // The level of detail belongs to the slot and not to the vehicle, so it changes as the vehicle
    // moves through the order.
    vehicle->m_ForcedLod = m_ForcedLods[index];
}

void VehicleMover::UpdateRegistry() { g_VehicleRegistry.Update(this); }

// ---- Shared vehicle art ------------------------------------------------------------------------

namespace {

const char* const kSharedImages[] = {"IMG_PC_SHADOW", "IMG_NEON_AND_SHADOW", "HEADLIGHT_IMG", "HEADLIGHT_L_IMG",
                                     "HEADLIGHT_R_IMG"};
// Has to match the length of kSharedImages, as it sizes the image array and bounds the loops and
// GetSharedImage.
constexpr int32_t kSharedImageCount = 5;

struct SharedArt {
    char name[32] = "GenIngame.arc";
    char sharedVehName[32] = "";
    Archive* archive = nullptr;
    Archive* sharedVeh = nullptr;
    int32_t loadStage = 0;
    int32_t releaseStage = 0;
    void* material = nullptr;
    void* images[kSharedImageCount] = {};
};
SharedArt g_Shared;

Archive* StreamShared(T_ARCBANK* bank, const char* name) {
    // Without a bank the archive is streamed on its own.
    return bank ? bank->StreamArchive(name, -1, -1, 0) : StreamArchive(name);
}

} // namespace

// The first call starts the streaming and returns 0; later calls return 0 until the archives are
// in, and the one that then fetches the material and images returns 1. An archive already held is
// not streamed again, and a new name is then ignored.
int32_t Vehicles::LoadShared(T_ARCBANK* bank, const char* name, bool withSharedVeh) {
    if (g_Shared.loadStage == 0) {
        if (g_Shared.archive == nullptr) {
            StrCopyCut(g_Shared.name, sizeof(g_Shared.name), name ? name : "GenIngame.arc");
            g_Shared.sharedVehName[0] = '\0';
            g_Shared.archive = StreamShared(bank, g_Shared.name);
            if (g_Shared.archive == nullptr) DebugPrint("VEH-WARN: Vehicles::LoadShared: %s not streamed\n", g_Shared.name);
        }
        if (withSharedVeh && g_Shared.sharedVeh == nullptr) {
            g_Shared.sharedVeh = StreamShared(bank, "SHAREDVEH.arc");
            // The name is kept only when a bank is used; ReleaseShared waits for this archive only
            // if a name is there.
            if (bank) StrCopyCut(g_Shared.sharedVehName, sizeof(g_Shared.sharedVehName), "SHAREDVEH.arc");
        }
        g_Shared.loadStage = 1;
        return 0;
    }
    // A shared archive that never streamed is not waited for (its items stay null).
    const bool mainIn = g_Shared.archive == nullptr || g_Shared.archive->IsLoaded();
    const bool vehIn = !withSharedVeh || g_Shared.sharedVeh == nullptr || g_Shared.sharedVeh->IsLoaded();
    if (!mainIn || !vehIn) return 0;
    if (auto* pc = static_cast<ArchivePC*>(g_Shared.archive)) {
        g_Shared.material = pc->GetMaterial("shadow");
        for (int32_t i = 0; i < kSharedImageCount; ++i) g_Shared.images[i] = pc->GetImage(kSharedImages[i], false);
    }
    // Back to the first stage, so a later call can add the second archive or fetch the items
    // again.
    g_Shared.loadStage = 0;
    return 1;
}

// Takes at least three calls: one to release the archives, one or more until neither is listed any
// longer, and a last one that frees the vehicle definitions and returns true.
bool Vehicles::ReleaseShared() {
    switch (g_Shared.releaseStage) {
    case 0:
        if (g_Shared.archive) ReleaseArchive(&g_Shared.archive);
        if (g_Shared.sharedVeh) ReleaseArchive(&g_Shared.sharedVeh);
        // The material and images came out of the archive, so they are dropped along with it.
        g_Shared.material = nullptr;
        for (void*& image : g_Shared.images) image = nullptr;
        g_Shared.releaseStage = 1;
        return false;
    case 1:
        if (IsArchiveListed(g_Shared.name) || (g_Shared.sharedVehName[0] && IsArchiveListed(g_Shared.sharedVehName))) {
            return false;
        }
        g_Shared.releaseStage = 2;
        return false;
    default:
        // The definitions go only after the archives have left the list. The stage returns to 0,
        // ready for the next release.
        ReleaseVehicleDefinitions();
        g_Shared.releaseStage = 0;
        return true;
    }
}

// Does the release in a single call: it does not wait for the archives to leave the list and does
// not touch the vehicle definitions. Both stages return to 0, so a load or release that was under
// way starts over.
void Vehicles::DropSharedArt() {
    if (g_Shared.archive) ReleaseArchive(&g_Shared.archive);
    if (g_Shared.sharedVeh) ReleaseArchive(&g_Shared.sharedVeh);
    g_Shared.material = nullptr;
    for (void*& image : g_Shared.images) image = nullptr;
    g_Shared.loadStage = 0;
    g_Shared.releaseStage = 0;
}

void* Vehicles::GetSharedMaterial() { return g_Shared.material; }

// Null for an index out of range, and also for an image that is not loaded.
void* Vehicles::GetSharedImage(int32_t index) {
    return index >= 0 && index < kSharedImageCount ? g_Shared.images[index] : nullptr;
}

Archive* Vehicles::GetSharedArchive() { return g_Shared.archive; }
