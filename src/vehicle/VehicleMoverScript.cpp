// The vehicle script: the MOVER scope (the mover's reader), the VEHICLE-MOVER scope with
// its keywords and sub-readers (headlights, spawning, cameras, offsets, passengers, AI
// parameters), the part keywords handed to the chassis, and ARCHIVE LANDBLOCK's archives.
//
// A word that neither this reader nor the chassis knows is reported and the rest of the
// scope is skipped to its "}", so that no word of it is read by whatever reads next.

#include "camera/CameraDefinition.h"
#include "core/Archive.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/T_INSTANCE.h"
#include "vehicle/Axle.h"
#include "vehicle/Brakes.h"
#include "vehicle/Chassis.h"
#include "vehicle/Clutch.h"
#include "vehicle/Differential.h"
#include "vehicle/Engine.h"
#include "vehicle/Gearbox.h"
#include "vehicle/RaceCarDrivetrain.h"
#include "vehicle/Steering.h"
#include "vehicle/VehicleMover.h"
#include "world/KeywordTable.h"
#include "world/World.h"
#include "world/movers/CollisionGeometry.h"
#include "vehicle/VehicleEffects.h"

#include <cstdio>
#include <cstring>

namespace {

// The order here must match kVehicleWords entry for entry, because a word's position in that array
// is what becomes its enumerator. V_COUNT sizes the array and also stands for "no such word".
enum VehicleWord : uint32_t {
    V_ADD_JOINT, V_DRIVE_TYPE, V_STABILIZER, V_APPLY_UPGRADE, V_DISK_EFFECTS, V_JOINT, V_RIDE_HEIGHT, V_CAMERA,
    V_USE_SCENE_DATA, V_UPDATE_RIDE_HEIGHTS, V_SPAWNABLE, V_SPAWN_DENSITY, V_HEADLIGHTS, V_PATH_TYPE,
    V_POSS_PATH_TYPE, V_PATH_MASK, V_REMOVE_CONSTRAINT_ON_COLLISION, V_COLOUR, V_COLOURART, V_DIAL, V_SHADOW,
    V_HORN_SAMPLE, V_HORN2_SAMPLE, V_REVERSE_SAMPLE, V_CRASH_SAMPLE, V_CLUNK_SAMPLE, V_GLASSBREAK_SAMPLE,
    V_DOOR_OFFSETS, V_PASSENGER_OFFSETS, V_PASSENGER_INSTANCES, V_MAX_LOD, V_WHEEL_LODS, V_MAX_AI_LOD,
    V_SPEED_SCALE, V_DISABLESKIDS, V_AI_PARAMS, V_MAX_ACCEL, V_ENGINE_EFFECTS, V_GEARBOX_EFFECTS,
    V_BRAKE_EFFECTS, V_COUNT
};

// Nothing but position ties a string to its case. A word inserted here at a different place than
// in the enum shifts the words after it onto the wrong cases without a compile error.
const char* const kVehicleWords[V_COUNT] = {
    "ADD-JOINT", "DRIVE-TYPE", "STABILIZER", "APPLY-UPGRADE", "DISK-EFFECTS", "JOINT", "RIDE-HEIGHT", "CAMERA",
    "USE-SCENE-DATA", "UPDATE-RIDE-HEIGHTS", "SPAWNABLE", "SPAWN-DENSITY", "HEADLIGHTS", "PATH-TYPE",
    "POSS-PATH-TYPE", "PATH-MASK", "REMOVE-CONSTRAINT-ON-COLLISION", "COLOUR", "COLOURART", "DIAL", "SHADOW",
    "HORN-SAMPLE", "HORN2-SAMPLE", "REVERSE-SAMPLE", "CRASH-SAMPLE", "CLUNK-SAMPLE", "GLASSBREAK-SAMPLE",
    "DOOR-OFFSETS", "PASSENGER-OFFSETS", "PASSENGER-INSTANCES", "MAX-LOD", "WHEEL-LODS", "MAX-AI-LOD",
    "SPEED-SCALE", "DISABLESKIDS", "AI-PARAMS", "MAX-ACCEL", "ENGINE-EFFECTS", "GEARBOX-EFFECTS",
    "BRAKE-EFFECTS",
};

// Compares the token with each word in turn and returns the index of the match. V_COUNT means no
// match, and the switch in ReadVehicleMoverScope sends it to its default branch, where the chassis
// is asked.
uint32_t FindVehicleWord(const char* token) {
    for (uint32_t i = 0; i < V_COUNT; ++i) {
        if (StrEqual(kVehicleWords[i], token)) return i;
    }
    return V_COUNT;
}

// The headlights' table.
enum LightWord : uint32_t {
    // Each -HIBEAM word must come directly after its plain word, since CommandHeadlights
    // recognises a high-beam word by its id being the plain id plus one. L_IMAGES has no partner.
    L_CLOSE, L_OPEN, L_COLOUR, L_COLOUR_HIBEAM, L_POS, L_POS_HIBEAM, L_TILT, L_TILT_HIBEAM, L_ASPECT,
    L_ASPECT_HIBEAM, L_FOV, L_FOV_HIBEAM, L_NEARZ, L_NEARZ_HIBEAM, L_FARZ, L_FARZ_HIBEAM, L_IMAGES, L_COUNT
};
const KeywordPair kLightWords[L_COUNT] = {
    {L_CLOSE, "}"},          {L_OPEN, "{"},        {L_COLOUR, "COLOUR"},           {L_COLOUR_HIBEAM, "COLOUR-HIBEAM"},
    {L_POS, "POS"},          {L_POS_HIBEAM, "POS-HIBEAM"}, {L_TILT, "TILT"},       {L_TILT_HIBEAM, "TILT-HIBEAM"},
    {L_ASPECT, "ASPECT"},    {L_ASPECT_HIBEAM, "ASPECT-HIBEAM"}, {L_FOV, "FOV"},   {L_FOV_HIBEAM, "FOV-HIBEAM"},
    {L_NEARZ, "NEARZ"},      {L_NEARZ_HIBEAM, "NEARZ-HIBEAM"}, {L_FARZ, "FARZ"},   {L_FARZ_HIBEAM, "FARZ-HIBEAM"},
    {L_IMAGES, "IMAGES"},
};
// Static storage with one pointer per word, handed to the KeywordTable below, so that it lasts as
// long as the table does.
const KeywordPair* g_LightIndex[L_COUNT];

// The table is built on the first call and shared by later ones, so a script without HEADLIGHTS
// never builds it.
const KeywordTable& LightTable() {
    static const KeywordTable table(kLightWords, L_COUNT, g_LightIndex, "VehicleMover::CommandHeadlights");
    return table;
}

} // namespace

// ---- The script ------------------------------------------------------------------------------

void VehicleMover::ReadScript(ScriptReader& reader) {
    // The base class reads its own part first; the word after it must then be VEHICLE-MOVER.
    Mover::ReadScript(reader);
    s_ScriptReader = &reader;
    reader.NextToken();
    if (!reader.TokenIs("VEHICLE-MOVER")) {
        reader.Error("VehicleMover::ReadScript(Error): expected VEHICLE-MOVER");
        // The unexpected token goes back so that the scope reader sees it again. If just the word
        // VEHICLE-MOVER was left out, that token is the "{" and the scope still reads normally.
        reader.UngetToken();
    }
    ReadVehicleMoverScope(reader);
    // This and the next two steps wait until the scope has been read, because the effects objects
    // and the beam settings are filled in there. FinishSetup is left out when m_SetupDone is
    // already set.
    BindEffects();
    SetupLightMaterials();
    if (!m_SetupDone) FinishSetup();
}

// Reads one word per turn and hands it to its case, which must consume all of that word's
// arguments; a leftover one would be taken for the next keyword. The loop ends at "}", at the end
// of the script, or at a word that nobody knows.
void VehicleMover::ReadVehicleMoverScope(ScriptReader& reader) {
    reader.NextToken();
    if (!reader.TokenIs("{")) {
        reader.Error("VehicleMover::ReadScript(Error): Expected openscope in VEHICLE-MOVER scope");
        DebugPrint("VehicleMover::ReadScript(Error): %s  Expected openscope in VEHICLE-MOVER scope\n",
                   reader.GetToken());
        // At the end of the script there is no token to put back. Otherwise the token is returned
        // and read as the first word of the scope, as though the "{" had been there.
        if (!reader.HasToken()) return;
        reader.UngetToken();
    }
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            reader.Error("Vehicle::AddVehicle(ERROR) : EOF found within VEHICLE scope");
            break;
        }
        if (reader.TokenIs("}")) break;
        const uint32_t word = FindVehicleWord(reader.GetToken());
        switch (word) {
        case V_ADD_JOINT:
        case V_JOINT: AddJoint(reader); break;
        case V_ENGINE_EFFECTS:
            // A repeated ENGINE-EFFECTS reads into the object already made instead of making
            // another. The vehicle pointer is set before ReadScript, so the effects know their
            // owner while reading. The gearbox and brake effects follow the same pattern.
            if (m_EngineEffects == nullptr) m_EngineEffects = new EngineEffects;
            m_EngineEffects->vehicle = this;
            m_EngineEffects->ReadScript(reader);
            break;
        case V_GEARBOX_EFFECTS:
            if (m_GearboxEffects == nullptr) m_GearboxEffects = new GearboxEffects;
            m_GearboxEffects->vehicle = this;
            m_GearboxEffects->ReadScript(reader);
            break;
        case V_BRAKE_EFFECTS:
            if (m_BrakeEffects == nullptr) m_BrakeEffects = new BrakeEffects;
            m_BrakeEffects->vehicle = this;
            m_BrakeEffects->ReadScript(reader);
            break;
        case V_DRIVE_TYPE: m_DriveType = reader.ReadInt(); break;
        case V_STABILIZER: CommandStabilizer(reader); break;
        // The number is read and dropped, so that it is not mistaken for a keyword. PATH-MASK
        // below does the same.
        case V_APPLY_UPGRADE: reader.ReadInt(); break;
        case V_DISK_EFFECTS: m_DiskEffects = 1; break;
        case V_RIDE_HEIGHT: SetRideHeight(reader.ReadFloat()); break;
        case V_CAMERA: ReadCameraDefinition(reader); break;
        case V_USE_SCENE_DATA: m_UseSceneData = 1; break;
        case V_UPDATE_RIDE_HEIGHTS: m_UpdateRideHeights = 1; break;
        case V_SPAWNABLE: CommandSpawnable(reader); break;
        case V_SPAWN_DENSITY: m_SpawnDensity = reader.ReadFloat(); break;
        case V_HEADLIGHTS: CommandHeadlights(reader); break;
        // The cast keeps the low 16 bits, so 65537 would be added as 1. POSS-PATH-TYPE narrows in
        // the same way.
        case V_PATH_TYPE: AddPathType(static_cast<uint16_t>(reader.ReadInt())); break;
        case V_POSS_PATH_TYPE: AddPossiblePathType(static_cast<uint16_t>(reader.ReadInt())); break;
        case V_PATH_MASK: reader.ReadInt(); break;
        case V_REMOVE_CONSTRAINT_ON_COLLISION: m_StabilizerBreakDamage = reader.ReadFloat(); break;
        case V_COLOUR:
        case V_COLOURART: m_LodLimit = static_cast<int8_t>(reader.ReadInt() & 0xFF); break;
        case V_DIAL:
            // No cab-dial set exists until the in-cab dials come: no name matches one.
            reader.NextToken();
            m_DialSet = -1;
            break;
        case V_SHADOW:
            // The four numbers are consumed to keep the reader in step; none is stored.
            for (int i = 0; i < 4; ++i) reader.ReadFloat();
            break;
        case V_HORN_SAMPLE:
        case V_HORN2_SAMPLE:
        // The three words share one layout: a sample, then a volume, then a pitch. The word
        // selects the voice here and the matching volume and pitch fields below, so a new voice
        // needs a branch in both places.
        case V_REVERSE_SAMPLE: {
            Sound3d& voice = word == V_HORN_SAMPLE ? m_HornVoice : word == V_HORN2_SAMPLE ? m_Horn2Voice : m_ReverseVoice;
            voice.ReadSample(&reader, m_SampleArchive, GetSharedSampleArchive());
            const int16_t volume = static_cast<int16_t>(reader.ReadInt());
            const int32_t pitch = reader.ReadInt();
            if (word == V_HORN_SAMPLE) {
                m_HornVolume = volume;
                m_HornPitch = pitch;
            } else if (word == V_HORN2_SAMPLE) {
                m_Horn2Volume = volume;
                m_Horn2Pitch = pitch;
            } else {
                m_ReverseVolume = volume;
                m_ReversePitch = pitch;
            }
            break;
        }
        case V_CRASH_SAMPLE:
            m_CollisionVoice.ReadSample(&reader, m_SampleArchive, GetSharedSampleArchive());
            m_CollisionSampleVolume = static_cast<int16_t>(reader.ReadInt());
            // Two more numbers follow the volume in the script, an integer and a float. They are
            // read past and not kept.
            reader.ReadInt();
            reader.ReadFloat();
            break;
        case V_CLUNK_SAMPLE: m_ClunkVoice.ReadSample(&reader, m_SampleArchive, GetSharedSampleArchive()); break;
        case V_GLASSBREAK_SAMPLE: m_GlassVoice.ReadSample(&reader, m_SampleArchive, GetSharedSampleArchive()); break;
        case V_DOOR_OFFSETS: ReadDoorOffsets(reader); break;
        case V_PASSENGER_OFFSETS: ReadPassengerOffsets(reader); break;
        // Takes no arguments from the script: the passengers are looked up among the children of
        // m_Instance, which must already be set for any to be found.
        case V_PASSENGER_INSTANCES: FindPassengers(); break;
        case V_MAX_LOD: ReadLodLevel(reader, &m_MaxPhysicsLevel); break;
        case V_WHEEL_LODS:
            // Takes one integer for each element of m_WheelLods, so the array's size decides how
            // many numbers the script must give.
            for (int32_t& lod : m_WheelLods) lod = reader.ReadInt();
            break;
        case V_MAX_AI_LOD: ReadLodLevel(reader, &m_MaxAiPhysicsLevel); break;
        case V_SPEED_SCALE: {
            const float scale = reader.ReadFloat();
            // Capped from above only: 2.0 becomes 1.5, while 1.2 is kept as it is.
            m_SpeedScale = scale > 1.5f ? 1.5f : scale;
            break;
        }
        case V_DISABLESKIDS: m_DisableSkids = 1; break;
        case V_AI_PARAMS: ReadAIParams(reader); break;
        case V_MAX_ACCEL: m_MaxAccel = reader.ReadFloat(); break;
        default:
            // The keyword is still the current token here, which is what the chassis tests. True
            // means that it dealt with the word and its arguments; without a chassis, part words
            // such as ENGINE end up as unknown commands.
            if (m_Chassis && m_Chassis->ReadKeyword(reader)) break;
            reader.Error("VehicleMover::ReadScript(ERROR): Unknown command");
            DebugPrint("VehicleMover::ReadScript(ERROR): Unknown command : '%s'\n", reader.GetToken());
            // The rest of the scope, up to its "}" (an unknown "{" opens one of its own).
            reader.SkipScope(reader.TokenIs("{") ? 1 : 0);
            // Returns instead of breaking, because the skip has already consumed this scope's "}".
            // Another turn of the loop would read words that belong to whatever follows.
            return;
        }
    }
}

// ---- A type entry --------------------------------------------------------------------------

VehicleMover* ReadVehicleMoverType(World* world, ScriptReader& reader) {
    char type[SCRIPT_TOKEN_SIZE];
    reader.ReadString(type, sizeof(type));
    return ReadVehicleMoverEntry(world, reader, type);
}

// Makes the vehicle by its type name, enters it in the world and only then reads its script,
// between the entry's own braces. Returns null when no vehicle could be made or entered; the
// entry's scope is then skipped, so the caller can carry on with the next one.
VehicleMover* ReadVehicleMoverEntry(World* world, ScriptReader& reader, const char* type) {
    Object* made = world && world->vehicleFactory ? world->vehicleFactory(type) : nullptr;
    VehicleMover* vehicle = ObjectCast<VehicleMover>(made);
    // A null world gives a null vehicle above, so the first test also keeps AddMover from being
    // called on a null world.
    if (vehicle == nullptr || !world->AddMover(vehicle)) {
        DebugPrint("VEH-ERROR: VEHICLE-MOVER-TYPE %s: no vehicle %s; its entry is skipped\n", type,
                   vehicle ? "fits in the world" : "of that type is made");
        // Deletes through made, not vehicle: when the factory returned an object of another type,
        // the cast is null and made is the only pointer to it. If nothing was made, deleting null
        // does nothing.
        delete made;
        if (reader.ExpectToken("{")) reader.SkipScope(0);
        return nullptr;
    }
    reader.NextToken();
    if (!reader.TokenIs("{")) {
        reader.Error("VEHICLE-MOVER-TYPE: Expected openscope");
        // Put back so that the NextToken below reads it again as the first word inside the entry.
        reader.UngetToken();
    }
    // Moves on to the first word inside the braces, which is the current token when ReadScript
    // starts.
    reader.NextToken();
    vehicle->ReadScript(reader);
    reader.NextToken();
    if (!reader.TokenIs("}")) {
        reader.Error("VEHICLE-MOVER-TYPE: Expected closescope");
        // The token found in place of "}" is left for whoever reads next; at the end of the script
        // there is none to return.
        if (reader.HasToken()) reader.UngetToken();
    }
    return vehicle;
}

// ---- Sub-readers --------------------------------------------------------------------------

void VehicleMover::CommandHeadlights(ScriptReader& reader) {
    // Fills m_Beams, where index 0 is the dipped beam and index 1 the high beam. A beam word that
    // the script leaves out keeps the value it had before.
    const KeywordTable& table = LightTable();
    reader.NextToken(); // its "{"
    for (;;) {
        reader.NextToken();
        if (!reader.HasToken()) {
            reader.Error("VehicleMover::CommandHeadlights(ERROR): end of the script inside HEADLIGHTS");
            return;
        }
        const uint32_t id = table.Find(reader.GetToken());
        if (id == L_CLOSE) return;
        // Unlike the vehicle's scope, an unknown word here does not end the reading: it is
        // reported and the loop goes on with the next token. "{" is in the table but is not
        // accepted at this point.
        if (id >= L_COUNT || id == L_OPEN) {
            reader.Error("VehicleMover::CommandHeadlights(ERROR): Unknown command");
            DebugPrint("VehicleMover::CommandHeadlights(ERROR): Unknown command : '%s'\n", reader.GetToken());
            continue;
        }
        // Nothing from IMAGES is kept. It spans two tokens, a count, that many tokens, and one
        // closing token, so a count of 3 takes seven tokens after the word.
        if (id == L_IMAGES) {
            reader.NextToken();
            reader.NextToken();
            const int32_t count = reader.ReadInt();
            // The HasToken test ends the loop at the end of the script, however large the count
            // is.
            for (int32_t i = 0; i < count && reader.HasToken(); ++i) reader.NextToken();
            reader.NextToken();
            continue;
        }
        // The plain word sets the dipped beam, the -HIBEAM word the high beam.
        const uint32_t pairs[] = {L_COLOUR, L_POS, L_TILT, L_ASPECT, L_FOV, L_NEARZ, L_FARZ};
        // Splits the id into a setting and a beam. FOV-HIBEAM is 11 and FOV is 10, so 11 matches
        // 10 + 1 and gives base FOV with beam 1. Plain FOV matches no entry plus one and stays
        // base 10 with beam 0.
        uint32_t base = id;
        int32_t beam = 0;
        for (uint32_t plain : pairs) {
            if (id == plain + 1) {
                base = plain;
                beam = 1;
            }
        }
        BeamSettings& b = m_Beams[beam];
        switch (base) {
        case L_COLOUR:
            b.red = reader.ReadInt();
            b.green = reader.ReadInt();
            b.blue = reader.ReadInt();
            break;
        case L_POS: b.position = ReadVector(reader); break;
        case L_TILT: b.tilt = reader.ReadFloat(); break;
        case L_ASPECT: b.aspect = reader.ReadFloat(); break;
        case L_FOV: b.fov = reader.ReadFloat(); break;
        case L_NEARZ: b.nearZ = reader.ReadFloat(); break;
        case L_FARZ: b.farZ = reader.ReadFloat(); break;
        default: break;
        }
    }
}

void VehicleMover::CommandSpawnable(ScriptReader& reader) {
    // Both flags are set before the start state is read, so a vehicle with neither PARKED nor
    // TRAFFIC is still spawnable and keeps its earlier default control mode.
    SetSpawnable(1);
    SetSpawnReady(1);
    reader.NextToken();
    if (reader.TokenIs("PARKED")) {
        m_DefaultControlMode = CONTROL_PARKED;
    } else if (reader.TokenIs("TRAFFIC")) {
        m_DefaultControlMode = CONTROL_TRAFFIC;
    } else {
        DebugPrint("ERROR: VehicleMover::CommandSpawnable. Please specify a start state\n");
    }
}

// Builds one camera from the script and stores it in the first free slot of its kind. External and
// internal cameras have separate arrays and limits, so filling one leaves room in the other.
void VehicleMover::ReadCameraDefinition(ScriptReader& reader) {
    reader.NextToken();
    const bool external = reader.TokenIs("EXTERNAL");
    // Any other kind word ends up here before a camera is built. Running out of slots is handled
    // at the end of the function.
    if (!external && !reader.TokenIs("INTERNAL")) {
        reader.Error("Trying to create too many cameras");
        DebugPrint("Trying to create too many cameras\n");
        // Its scope, when one follows, is not the vehicle's.
        if (reader.ExpectToken("{")) reader.SkipScope(0);
        return;
    }
    CameraDefinition** slots = external ? m_ExternalCameras : m_InternalCameras;
    const int32_t count = external ? MAX_EXTERNAL_CAMERAS : MAX_INTERNAL_CAMERAS;
    // The camera is built before a free slot is looked for, because building it is what consumes
    // its words. The cast gives both arms of the conditional the same pointer type.
    CameraDefinition* made = external ? static_cast<CameraDefinition*>(ExternalCamera::Create(reader))
                                      : new InternalCamera(reader);
    for (int32_t i = 0; i < count; ++i) {
        if (slots[i] == nullptr) {
            slots[i] = made;
            return;
        }
    }
    // Read so that its words stay out of the vehicle's scope, and dropped.
    DebugPrint("VEH-WARN: %s: a vehicle keeps %d %s camera definitions; \"%s\" is dropped\n", m_Name, count,
               external ? "EXTERNAL" : "INTERNAL", made->GetName());
    delete made;
}

void VehicleMover::ReadDoorOffsets(ScriptReader& reader) {
    // One vector is read per element, in array order, so the script must list them all; there is
    // no count and no way to leave one out.
    for (Vec3& offset : m_DoorOffsets) offset = ReadVector(reader);
}

void VehicleMover::ReadPassengerOffsets(ScriptReader& reader) {
    for (Vec3& offset : m_PassengerOffsets) offset = ReadVector(reader);
}

void VehicleMover::FindPassengers() {
    // Looks for children named character01, character02 and so on, and stops at the first one
    // missing. With 01, 02 and 04 present the count is 2, and character04 is not reached. Without
    // an instance the count stays 0.
    m_PassengerCount = 0;
    T_INSTANCE* found[MAX_PASSENGERS];
    for (int32_t i = 1; i <= MAX_PASSENGERS && m_Instance; ++i) {
        char name[16];
        snprintf(name, sizeof(name), "character%.2d", i);
        T_INSTANCE* child = m_Instance->FindChild(name);
        if (child == nullptr) break;
        found[m_PassengerCount++] = child;
    }
    // With nobody found the count is 0, but the earlier array and its capacity are kept. Code that
    // walks m_Passengers must therefore go by the count.
    if (m_PassengerCount == 0) return;
    // Frees the old array of pointers, not the instances they point to; those belong to the
    // instance tree that was searched.
    delete[] m_Passengers;
    m_Passengers = new T_INSTANCE*[static_cast<size_t>(m_PassengerCount)];
    m_PassengerCapacity = m_PassengerCount;
    for (int32_t i = 0; i < m_PassengerCount; ++i) m_Passengers[i] = found[i];
}

bool VehicleMover::ReadAIParams(ScriptReader& reader) { return m_AiParams.ReadScript(reader); }

void VehicleMover::CommandArchive(const char* word) {
    // Copies the level's archives into this mover's free slots and leaves the occupied ones alone.
    // With slots 0 and 2 taken, the first two level archives go to 1 and 3. The base class still
    // gets the word afterwards, LANDBLOCK included.
    if (StrEqual(word, "LANDBLOCK") && s_LevelArchiveSlots) {
        int32_t next = 0;
        for (int32_t i = 0; i < MAX_ARCHIVES; ++i) {
            Archive* archive = s_LevelArchiveSlots[i];
            if (archive == nullptr) continue;
            while (next < MAX_ARCHIVES && m_Archives[next]) ++next;
            // Once the slots are full, the remaining level archives are left out.
            if (next >= MAX_ARCHIVES) break;
            // The mover's slot holds a reference of its own, taken before the pointer is stored,
            // next to the one behind the level's slot.
            archive->AddReference();
            m_Archives[next++] = archive;
        }
    }
    Mover::CommandArchive(word);
}

// ---- Chassis part keywords ----------------------------------------------------------------------

namespace {

// Puts a new drivetrain part in the vehicle's slot and the chassis's list; a part the
// slot held before leaves the list (and is deleted).
void FitPart(Chassis* chassis, VehicleComponent** slot, VehicleComponent* part) {
    // A null part means that nothing was built, and whatever is already fitted stays in place.
    if (part == nullptr) return;
    if (slot && *slot) {
        VehicleComponent* old = *slot;
        *slot = nullptr;
        // The slot was emptied first, so the vehicle does not point at the old part while it is
        // being removed and deleted.
        chassis->RemoveComponent(old);
    }
    chassis->AddComponent(part);
    // The slot is null for a chassis without a vehicle; the part is then reachable only through
    // the chassis's list.
    if (slot) *slot = part;
}

} // namespace

// Tests the current token against the four drivetrain words. True means that the word was
// recognised and consumed, even if no part was fitted; false leaves the token untouched, so
// ReadKeyword can go on testing it.
bool Chassis::ReadPartKeyword(ScriptReader& reader) {
    VehicleMover* vehicle = GetVehicle();
    const bool truck = IsTruck();
    if (reader.TokenIs("ENGINE")) {
        reader.NextToken();
        Engine* engine = nullptr;
        if (reader.TokenIs("{")) {
            // The part's constructor reads the rest of the scope, starting with "{" as the current
            // token. The truck flag decides the class here, but plays no role for RACE-CAR.
            engine = truck ? new TruckEngine(reader, vehicle) : new Engine(reader, vehicle);
        } else if (reader.TokenIs("RACE-CAR")) {
            engine = new TractionControlEngine(reader, vehicle);
        } else {
            // A shared definition's name: none are kept.
            DebugPrint("VEH-ERROR: ENGINE %s: no shared engines are kept; no engine is fitted\n", reader.GetToken());
        }
        // The slot's address is passed so that FitPart can replace what it holds. When no engine
        // was built, this call changes nothing.
        FitPart(this, vehicle ? &vehicle->m_Engine : nullptr, engine);
        return true;
    }
    if (reader.TokenIs("CLUTCH")) {
        reader.NextToken();
        Clutch* clutch = nullptr;
        if (reader.TokenIs("{")) {
            clutch = new GenericClutch(reader);
        } else if (reader.TokenIs("RACE-CAR")) {
            clutch = new RaceCarClutch(reader);
        } else {
            // Any other word is consumed and a default clutch is fitted, where ENGINE and GEARBOX
            // would fit nothing.
            clutch = new GenericClutch;
        }
        FitPart(this, vehicle ? &vehicle->m_Clutch : nullptr, clutch);
        return true;
    }
    if (reader.TokenIs("GEARBOX")) {
        reader.NextToken();
        if (!reader.TokenIs("{")) {
            DebugPrint("VEH-ERROR: GEARBOX %s: no shared gearboxes are kept; no gearbox is fitted\n",
                       reader.GetToken());
            // Still true: the name has been consumed and reported. Returning false would make the
            // vehicle's reader skip the rest of its scope.
            return true;
        }
        Gearbox* gearbox = truck ? new TruckGearbox : new Gearbox;
        // The owner has to be set before ReadScript, so that the gearbox knows its chassis and
        // vehicle while it reads.
        if (vehicle) gearbox->SetOwner(this, vehicle);
        gearbox->ReadScript(reader);
        FitPart(this, vehicle ? &vehicle->m_Gearbox : nullptr, gearbox);
        return true;
    }
    if (reader.TokenIs("BRAKES")) {
        reader.NextToken();
        if (!reader.TokenIs("{")) {
            DebugPrint("VEH-ERROR: BRAKES %s: no shared brakes are kept; no brakes are fitted\n", reader.GetToken());
            return true;
        }
        FitPart(this, vehicle ? &vehicle->m_Brakes : nullptr, new Brakes(reader));
        return true;
    }
    return false;
}

// Tries the drivetrain words first, then those handled here. False comes back with the token
// unchanged, and ReadVehicleMoverScope then reports it and skips the rest of the vehicle's scope.
bool Chassis::ReadKeyword(ScriptReader& reader) {
    if (ReadPartKeyword(reader)) return true;
    if (reader.TokenIs("STEERING")) {
        CommandSteering(reader);
        return true;
    }
    if (reader.TokenIs("AXLE")) {
        CommandAxle(reader);
        return true;
    }
    if (reader.TokenIs("ANTI-ROLL-BAR")) {
        reader.NextToken();
        if (!reader.TokenIs("{")) {
            // A shared definition's name: no such definitions are kept.
            DebugPrint("VEH-ERROR: ANTI-ROLL-BAR: expected openscope, got %s\n", reader.GetToken());
            return true;
        }
        // Bars have no slot in the vehicle, so a second ANTI-ROLL-BAR adds another one instead of
        // replacing the first.
        if (IsTrailer()) {
            AddComponent(new TrailerAntiRollBar(reader));
        } else {
            AddComponent(new AntiRollBar(reader));
        }
        return true;
    }
    if (reader.TokenIs("LONGITUDINAL-WHEEL-EFFECT") || reader.TokenIs("LATERAL-WHEEL-EFFECT")) {
        // The word's single number is consumed and dropped, and the word counts as known.
        reader.ReadFloat();
        return true;
    }
    if (reader.TokenIs("HANDLING-OFFSET")) {
        m_HandlingOffset = ReadVector(reader);
        return true;
    }
    return false;
}

void Chassis::CommandSteering(ScriptReader& reader) {
    VehicleMover* vehicle = GetVehicle();
    reader.NextToken();
    if (!reader.TokenIs("{")) {
        DebugPrint("VEH-ERROR: Expecting openscope; instead got (%s).\n", reader.GetToken());
        return;
    }
    Steering* steering = MakeSteering(reader);
    if (vehicle == nullptr) {
        // The steering was built all the same, since its constructor is what reads the scope.
        // Without a vehicle to hold it, it is deleted before it enters the component list.
        delete steering;
        return;
    }
    // A second STEERING replaces the first.
    if (vehicle->m_Steering) RemoveComponent(vehicle->m_Steering);
    // Overwrites the old pointer straight after its part was removed, so the vehicle is not left
    // pointing at it.
    vehicle->m_Steering = steering;
    AddComponent(steering);
}

Steering* Chassis::MakeSteering(ScriptReader& reader) { return new GenericSteering(reader); }

void Chassis::CommandAxle(ScriptReader& reader) {
    VehicleMover* vehicle = GetVehicle();
    reader.NextToken();
    // Checked after the token has been advanced, so that the "{" of a surplus axle is current and
    // its scope can be skipped.
    if (vehicle && vehicle->m_AxleCount >= VehicleMover::MAX_AXLES) {
        DebugPrint("VEH-ERROR: Too many axles in CommandAxle().\n");
        // Its scope is read and dropped, so that its words stay out of the vehicle's.
        if (reader.TokenIs("{")) reader.SkipScope(0);
        return;
    }
    if (!reader.TokenIs("{")) {
        DebugPrint("VEH-ERROR: In CommandAxle(): Expected openscope, got %s\n", reader.GetToken());
        return;
    }
    Axle* axle = new Axle(reader);
    if (vehicle == nullptr) {
        // As with the steering, the axle is built to get its scope read, then deleted when there
        // is no vehicle to take it.
        delete axle;
        return;
    }
    // The check at the top keeps this index below MAX_AXLES. Axles are numbered in the order in
    // which the script lists them.
    vehicle->m_Axles[vehicle->m_AxleCount++] = axle;
    AddComponent(axle);
    // The differential and the kinematics are entered as components in their own right, beside the
    // axle that points to them.
    AddComponent(axle->m_Differential);
    AddComponent(axle->m_Kinematics);
    // Records that both parts are now in the chassis's list, so it must follow the two calls
    // above. An axle deleted for want of a vehicle never gets this far.
    axle->m_PartsInChassis = true;
    // Comes last, when the axle is already counted by the vehicle and its parts are in the
    // chassis.
    vehicle->AddAxleWheels(axle);
}
