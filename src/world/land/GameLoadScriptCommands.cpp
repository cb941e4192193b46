// The level script's 54 commands.

#include "Shared/Tech/InGame/Pc/pcrenderer/GlowList.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/StreamerSystem.h"
#include "core/ArchivePC.h"
#include "core/DebugPrint.h"
#include "core/ScriptReader.h"
#include "core/StringUtils.h"
#include "scene/MaterialAnim.h"
#include "scene/PCMaterial.h"
#include "scene/T_INSTANCE.h"
#include "world/KeywordTable.h"
#include "world/World.h"
#include "world/damage/PointSound.h"
#include "world/env/Sky.h"
#include "world/managers/AnimationManager.h"
#include "world/managers/ManagerBanks.h"
#include "world/land/GameLoadScript.h"
#include "world/land/Land.h"
#include "world/land/BlockAnim.h"
#include "world/land/LandBlock.h"
#include "world/land/LandBlockExtra.h"
#include "world/movers/Mover.h"
#include "world/movers/SmashableUserData.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace GameLoadScript {

namespace {

// Ties each id to its spelling in the scripts. Some words join their parts with hyphens and others
// with underscores, so the spelling cannot be worked out from the enum name.
const KeywordPair kCommands[COMMAND_COUNT] = {
    {CLOSE, "}"},
    {OPEN, "{"},
    {NUM_MATERIALS, "NUM-MATERIALS"},
    {MATANIM, "MATANIM"},
    {POINTSOUND, "POINTSOUND"},
    {LANDAMBIENT, "LANDAMBIENT"},
    {LIGHT_TRAILS, "LIGHT-TRAILS"},
    {BLOCKANIM_OBJ, "BLOCKANIM-OBJ"},
    {DRAW_DIST, "DRAW-DIST"},
    {MIRROR_DRAW_DIST, "MIRROR-DRAW-DIST"},
    {SET_SPRITE_PROPERTIES, "SET-SPRITE-PROPERTIES"},
    {DEFAULT_LAND_LODS, "DEFAULT-LAND-LODS"},
    {PARANIM, "PARANIM"},
    {MORPHANIM, "MORPHANIM"},
    {MATERIAL, "MATERIAL"},
    {MATERIAL_INTERACTION, "MATERIAL-INTERACTION"},
    {PHYSICS_MATERIAL, "PHYSICS-MATERIAL"},
    {VEHICLE_AP_NUMBER, "VEHICLE-AP-NUMBER"},
    {ADD_DISABLED_MOVERS, "ADD-DISABLED-MOVERS"},
    {ADD_DISABLED_VEHICLE, "ADD-DISABLED-VEHICLE"},
    {LANDBLOCK, "LANDBLOCK"},
    {NOSOUND_LANDBLOCK, "NOSOUND-LANDBLOCK"},
    {NOSOUNDARCHIVES, "NOSOUNDARCHIVES"},
    {LANDBLOCK_PHYSICS_NAME_POSTFIX, "LANDBLOCK-PHYSICS-NAME-POSTFIX"},
    {LANDBLOCK_LOADING_DELAY_SCALE, "LANDBLOCK_LOADING_DELAY_SCALE"},
    {SKY, "SKY"},
    {VEHICLE, "VEHICLE"},
    {MOVER, "MOVER"},
    {IS_PLAYER, "IS-PLAYER"},
    {IS_NOT_PLAYER, "IS-NOT-PLAYER"},
    {GROUP_DATA, "GROUP-DATA"},
    {MAT_LUMPCOLOUR, "MAT_LUMPCOLOUR"},
    {MAT_DUSTCOLOUR, "MAT_DUSTCOLOUR"},
    {WATERPATCHES, "WATERPATCHES"},
    {REPLAYSPLINES, "REPLAYSPLINES"},
    {MAPFILE, "MAPFILE"},
    {ANIMATION, "ANIMATION"},
    {NOANIMATION, "NOANIMATION"},
    {LIGHTMANAGER, "LIGHTMANAGER"},
    {MCDCULL, "MCDCULL"},
    {TILE, "TILE"},
    {VOBJECT, "VOBJECT"},
    {SOUNDINST, "SOUNDINST"},
    {PATHLINK, "PATHLINK"},
    {INSTANIM, "INSTANIM"},
    {INSTDRAW, "INSTDRAW"},
    {INST_ALT, "INST_ALT"},
    {NUM_ALT_LISTS, "NUM_ALT_LISTS"},
    {LANDBLOCKEXTRA, "LANDBLOCKEXTRA"},
    {TRAFFIC_COLOURS, "TRAFFIC-COLOURS"},
    {SUPERANIMATOR, "SUPERANIMATOR"},
    {LANDBLOCK_SHARED_ARCHIVE, "LANDBLOCK-SHARED-ARCHIVE"},
    {SMASHABLE_DATA, "SMASHABLE_DATA"},
    {LANDBLOCK_SMASHABLE_DATA, "LANDBLOCK_SMASHABLE_DATA"},
};
// One pointer per command, handed to the keyword table together with the pairs; its length has to
// follow COMMAND_COUNT.
const KeywordPair* g_Index[COMMAND_COUNT];

// Radians in one degree, pi / 180.
constexpr float kDegrees = 0.0174533f;

// Commands whose data belong to the game's own reader (the level's vehicles and their
// paint colours), which takes them before this one. Reaching this reader (a program with
// the world alone, such as a tool) each is read (its words, then its scope when one
// follows) and skipped with one log line.
struct SkippedCommand {
    int32_t id;
    int32_t words; // plain tokens before an optional scope
};
// Both take no plain words, so Skip goes straight to the scope.
const SkippedCommand kSkipped[] = {
    {VEHICLE, 0}, {TRAFFIC_COLOURS, 0},
};

// True when the id is in kSkipped and its arguments have been passed over; ParseCommand then
// returns without entering its switch.
bool Skip(ScriptReader& reader, int32_t id, const char* word) {
    for (const SkippedCommand& c : kSkipped) {
        if (c.id != id) continue;
        DebugPrint("GameLoadScript::ParseCommand: %s is the game's; its arguments are skipped\n", word);
        int32_t words = c.words;
        for (int32_t i = 0; i < words && reader.HasToken(); ++i) reader.NextToken();
        // Passing over the whole scope keeps ParseAll from dispatching the words inside it as
        // commands.
        if (reader.ExpectToken("{")) reader.SkipScope(0);
        return true;
    }
    return false;
}

// The block whose land script is running; without one the command is ignored (logged).
LandBlock* CurrentBlock(const char* command) {
    // Callers read the command's arguments whether or not this gives null, so the reader ends up
    // past them either way.
    if (g_LoadingLandBlock == nullptr) {
        DebugPrint("WARNING: GameLoadScript::ParseCommand: %s acts on a land block, and none is being loaded; it is "
                   "ignored\n",
                   command);
    }
    return g_LoadingLandBlock;
}

// Keeps the low eight bits: 255 stays 255, 256 becomes 0 and -1 becomes 255.
uint8_t Byte(int value) { return static_cast<uint8_t>(value); }

void CommandLandBlock(ScriptReader& reader) {
    const int32_t number = reader.ReadInt();
    reader.NextToken();
    // The word TILE is optional between number and name: "LANDBLOCK 3 TILE x" and "LANDBLOCK 3 x"
    // both name record 3, and only the first marks it as tiled.
    const bool tiled = reader.TokenIs("TILE");
    if (tiled) reader.NextToken();
    const char* name = reader.GetToken();
    LandBlock* block = Land::GetBlockRecord(number);
    // Checked after the name has been read, so a refused command leaves no word behind to be taken
    // for a command.
    if (block == nullptr) {
        DebugPrint("WARNING: LANDBLOCK %d %s: the level has land-block records 0 to %d; it is refused\n", number, name,
                   Land::GetBlockRecordCount() - 1);
        return;
    }
    if (!StrCopyCut(block->m_Name, sizeof(block->m_Name), name)) {
        DebugPrint("WARNING: LANDBLOCK %d: the name %s is longer than %d characters; it is cut\n", number, name,
                   LandBlock::NAME_LENGTH - 1);
    }
    block->m_BlockNumber = static_cast<int16_t>(number);
    // The tile fields are only ever set here; a later LANDBLOCK for the same record without TILE
    // leaves them as they are.
    if (tiled) {
        block->m_Tiled = 1;
        block->m_TileIndex = 0;
    }
}

void CommandSpriteProperties(ScriptReader& reader) {
    char pattern[SCRIPT_TOKEN_SIZE];
    reader.ReadString(pattern, sizeof(pattern));
    const bool flag = reader.ReadInt() == 1;
    float p[11];
    // All eleven numbers are read before the block is looked at, so the reader stands on the last
    // of them even when the command has no effect.
    for (float& v : p) v = reader.ReadFloat();
    LandBlock* block = CurrentBlock("SET-SPRITE-PROPERTIES");
    // The materials come from the block's graphics archive, so the command does nothing, without a
    // log line, while the block has none.
    if (block == nullptr || block->m_GraphicsArchive == nullptr) return;
    const GlowParams record = MakeSpriteProperties(flag, p);
    ArchivePC* archive = static_cast<ArchivePC*>(block->m_GraphicsArchive);
    for (int32_t i = 0; i < archive->GetMaterialCount(); ++i) {
        PCMaterial* material = static_cast<PCMaterial*>(archive->GetMaterialByIndex(i));
        const char* name = archive->GetMaterialName(i);
        // The pattern need only occur somewhere in the name, so one command can set several sprite
        // materials. Materials that are not sprites are left alone even when their names match.
        if (material && material->IsSprite() && StrFindNoCase(name, pattern) >= 0) material->SetSpriteData(record);
    }
}

void CommandReplaySplines(ScriptReader& reader) {
    const int32_t count = reader.ReadInt();
    if (!reader.ExpectToken("{")) reader.Error("Expected open scope");
    LandBlock* block = CurrentBlock("REPLAYSPLINES");
    // The array takes the entries the script gives, n at most: a count that the
    // script's words do not back allocates nothing.
    if (block) block->m_ReplaySplines.clear();
    for (int32_t i = 0; i < count && reader.HasToken(); ++i) {
        const char* name = reader.NextToken();
        // Without a block the names are still consumed, so that the closing brace is the next
        // token after the loop.
        if (block == nullptr || !reader.HasToken()) continue;
        ReplaySpline& spline = block->m_ReplaySplines.emplace_back();
        spline.instance = block->FindInstance(name);
        // The entry stays in the array with a null instance, so the entries keep the script's
        // order and numbering; users of the array must allow for the null.
        if (spline.instance == nullptr) {
            DebugPrint("WARNING: REPLAYSPLINES: %s has no instance %s; its spline has no length\n", block->m_Name,
                       name);
            continue;
        }
        // The length of the path the instance's animation draws, frame by frame.
        Vec3 previous{0.0f, 0.0f, 0.0f}, at{0.0f, 0.0f, 0.0f};
        spline.instance->SetAnimTime(0.0f);
        spline.instance->GetPosition(&previous);
        // Sums the straight steps between whole frames. With an animation length of 2 and
        // positions 0, 3 and 7 along one axis, the steps are 3 and 4, and 7 is added to the
        // length. An animation length of 0 adds nothing.
        for (int32_t t = 0; t < spline.instance->GetAnimLength(); ++t) {
            spline.instance->SetAnimTime(static_cast<float>(t + 1));
            spline.instance->GetPosition(&at);
            spline.length += (at - previous).Length();
            previous = at;
        }
        // Puts the instance back at the start, as measuring has left it on its last frame.
        spline.instance->SetAnimTime(0.0f);
    }
    if (!reader.ExpectToken("}")) reader.Error("Expected close scope");
}

// "INSTANIM" and "INSTDRAW": an instance of the block's archive and TRUE or FALSE.
void CommandInstanceSwitch(ScriptReader& reader, bool draw) {
    char name[SCRIPT_TOKEN_SIZE];
    reader.ReadString(name, sizeof(name));
    LandBlock* block = CurrentBlock(draw ? "INSTDRAW" : "INSTANIM");
    T_INSTANCE* instance = block ? block->FindInstance(name) : nullptr;
    if (instance == nullptr) {
        DebugPrint("Warning... didn't find %s\n", name);
        // Consumes the TRUE or FALSE of an instance that was not found; otherwise it would be
        // dispatched as a command.
        reader.NextToken();
        return;
    }
    reader.NextToken();
    // Any word other than TRUE switches off.
    const bool on = reader.TokenIs("TRUE");
    if (draw) {
        instance->SetDrawChildren(on);
    } else {
        instance->SetAnimatedTree(on);
    }
}

// "INST_ALT" name n instance x n word: a list of alternative instances of the block's
// scene, its first shown.
void CommandInstAlt(ScriptReader& reader) {
    reader.NextToken(); // the list's name, not used
    const int32_t count = reader.ReadInt();
    LandBlock* block = CurrentBlock("INST_ALT");
    // From here on -1 stands both for no block and for no free list; either way the words are read
    // and nothing is stored.
    const int32_t list = block ? block->FindFreeAltList() : -1;
    if (block && list < 0) DebugPrint("WARNING: INST_ALT: %s has no free list of alternatives\n", block->m_Name);
    if (list >= 0) block->SetAltListSize(list, count);
    for (int32_t i = 0; i < count && reader.HasToken(); ++i) {
        char name[SCRIPT_TOKEN_SIZE];
        reader.ReadString(name, sizeof(name));
        // The name has been consumed already, so passing over it keeps the count in step with the
        // script.
        if (list < 0) continue;
        T_INSTANCE* instance = block->m_TrackInstance ? block->m_TrackInstance->FindChild(name) : nullptr;
        // A name that is not found adds nothing, so the list can end up with fewer instances than
        // the size set above.
        if (instance == nullptr) {
            DebugPrint("Warning... didn't find %s\n", name);
            continue;
        }
        block->AddAltInstance(list, instance, 1);
    }
    reader.NextToken(); // the closing word, not used
    // Done last, once the list has its instances.
    if (list >= 0) block->ShowAltInstance(0, list);
}

void CommandSoundInst(ScriptReader& reader) {
    char instance[SCRIPT_TOKEN_SIZE], sample[SCRIPT_TOKEN_SIZE];
    reader.ReadString(instance, sizeof(instance));
    reader.ReadString(sample, sizeof(sample));
    reader.NextToken();
    // The third word is consumed whatever it is; only VEL-DEP makes the sound depend on velocity.
    const bool velocityDependent = reader.TokenIs("VEL-DEP");
    if (LandBlock* block = CurrentBlock("SOUNDINST")) block->AddSoundInstance(instance, sample, velocityDependent);
}

// A scope whose block is not there: read and left.
void SkipScopeOf(ScriptReader& reader) {
    if (reader.ExpectToken("{")) reader.SkipScope(0);
}

void CommandMapFile(ScriptReader& reader) {
    char name[SCRIPT_TOKEN_SIZE];
    reader.ReadString(name, sizeof(name));
    Land::SetMapArchiveName(name);
    reader.NextToken(); // the map's name
    reader.ReadFloat(); // not read further
    // Initialisers in one declaration run from left to right, so r, g and b follow the script.
    // Reads written as arguments of a single call would have no fixed order.
    const int r = reader.ReadInt(), g = reader.ReadInt(), b = reader.ReadInt();
    Land::SetMapColour(Byte(r), Byte(g), Byte(b));
}

} // namespace

const KeywordTable& GetTable() {
    // Built on the first call and kept, so later lookups share one table.
    static const KeywordTable table(kCommands, COMMAND_COUNT, g_Index, "GameLoadScript::ParseCommand");
    return table;
}

GlowParams MakeSpriteProperties(bool flag, const float p[11]) {
    // The array counts from 0 and the parameters from 1: p[3] is p4, p[4] is p5 and p[8] is p9.
    const float p4 = p[3] * kDegrees, p5 = p[4] * kDegrees, p9 = p[8] * kDegrees;
    // The script gives values for facing (p1 to p4) and for the angle p5 (p6 to p9), while the
    // record wants them for facing and for 90 degrees. The sine scales the first three from p5 up
    // to 90 degrees.
    const float s = std::fabs(std::sin(p5));
    float q1 = p[0], q2 = p[1], q3 = p[2], q4 = p4;
    if (s != 0.0f) {
        // Extends the line through p1 at sine 0 and p6 at sine s to sine 1. With p1 = 1, p6 = 2
        // and p5 = 30 degrees, s is 0.5 and the side value (2 - 1) / 0.5 + 1 = 3.
        q1 = (p[5] - p[0]) / s + p[0];
        q2 = (p[6] - p[1]) / s + p[1];
        q3 = (p[7] - p[2]) / s + p[2];
        // The angle grows with the angle itself, not with its sine: with p5 = 30, p4 = 0 and p9 =
        // 10 degrees the factor is 3 and the result 30 degrees. The test of s also keeps p5 = 0
        // out of this division; the side values then equal the facing ones.
        q4 = std::fabs((3.14159265f / 2.0f) / p5) * (p9 - p4) + p4;
    }
    GlowParams record{};
    record.facingIntensity = p[0];
    record.sideIntensity = q1;
    record.facingWidth = p[1];
    record.facingHeight = p[2];
    record.sideWidth = q2;
    record.sideHeight = q3;
    record.facingAngle = p4;
    record.sideAngle = q4;
    record.maximumDistance = p[9];
    record.distanceScale = p[10];
    record.doubleSided = flag ? 1 : 0;
    return record;
}

int32_t ParseCommand(ScriptReader& reader, const char* word) {
    const KeywordTable& table = GetTable();
    // The result is unsigned, and one at or past the table's count means the word is not a
    // command.
    const uint32_t found = table.Find(word);
    // The braces are in the table but belong to the base reader, so they take the same way as
    // unknown words; only the return value tells them apart.
    if (found >= static_cast<uint32_t>(table.GetCount()) || found == CLOSE || found == OPEN) {
        // The base reader reads the current reader: this one for the call.
        ScriptReader* current = LoadScript::GetReader();
        LoadScript::SetReader(&reader);
        LoadScript::ParseCommand();
        LoadScript::SetReader(current);
        return found == CLOSE || found == OPEN ? static_cast<int32_t>(found) : -1;
    }
    const int32_t id = static_cast<int32_t>(found);
    char command[64];
    // The word may be the reader's own token, which reading on can replace, so the log lines below
    // use this copy.
    StrCopyCut(command, sizeof(command), word);
    if (Skip(reader, id, command)) return id;
    World* world = Land::GetWorld();
    switch (id) {
    case SKY: Sky::ReadScript(reader, 0); break;
    case ANIMATION: AnimationManager::ReadScript(reader); break;
    case NOANIMATION: AnimationManager::Release(false); break;
    case NUM_MATERIALS: Land::SetMaterialCount(reader.ReadInt()); break;
    case MATERIAL: CommandMaterial(reader); break;
    case MATERIAL_INTERACTION: CommandMaterialInteraction(reader); break;
    case PHYSICS_MATERIAL: CommandPhysicsMaterial(reader); break;
    case SMASHABLE_DATA:
    case LANDBLOCK_SMASHABLE_DATA: SmashableUserData::ReadScript(&reader, nullptr); break;
    case MATANIM:
        // Still read, though the log asks for its removal, so that its arguments are consumed.
        MaterialAnim::ReadScript(&reader);
        DebugPrint("MATANIMs not supported via script!, please remove!\n");
        break;
    case LANDAMBIENT: {
        // Read ahead of the block check, like the arguments of the other block commands, so that
        // they are consumed in either case.
        const int r = reader.ReadInt(), g = reader.ReadInt(), b = reader.ReadInt();
        if (LandBlock* block = CurrentBlock(command)) {
            block->m_Ambient[0] = Byte(r);
            block->m_Ambient[1] = Byte(g);
            block->m_Ambient[2] = Byte(b);
        }
        break;
    }
    case LIGHT_TRAILS: {
        const int32_t count1 = reader.ReadInt(), count2 = reader.ReadInt();
        const float value = reader.ReadFloat();
        g_StreamerSystem.LightTrails(count1, count2, value);
        break;
    }
    case DRAW_DIST:
    case MIRROR_DRAW_DIST: {
        const int distance = reader.ReadInt();
        if (LandBlock* block = CurrentBlock(command)) {
            // Both commands store into the same array and differ only in the index; the distance
            // is narrowed to 16 bits.
            block->m_DrawSettings[id == DRAW_DIST ? LandBlock::DRAW_DISTANCE : LandBlock::DRAW_MIRROR] =
                static_cast<int16_t>(distance);
        }
        break;
    }
    case SET_SPRITE_PROPERTIES: CommandSpriteProperties(reader); break;
    case DEFAULT_LAND_LODS: {
        const int a = reader.ReadInt(), b = reader.ReadInt(), c = reader.ReadInt();
        // Takes the global directly instead of CurrentBlock, so without a block the three
        // distances are dropped without a log line.
        LandBlock* block = g_LoadingLandBlock;
        if (block && block->m_TrackInstance) {
            block->m_TrackInstance->SetLODDistances(Byte(a), Byte(b), Byte(c));
        }
        break;
    }
    case VEHICLE_AP_NUMBER: g_VehicleApNumber = reader.ReadInt(); break;
    case ADD_DISABLED_MOVERS: g_DisabledCopies = reader.ReadInt(); break;
    // Works as "ADD-DISABLED-MOVERS 1" would: both write the same count, and the later one wins.
    case ADD_DISABLED_VEHICLE: g_DisabledCopies = 1; break;
    case LANDBLOCK: CommandLandBlock(reader); break;
    case NOSOUND_LANDBLOCK: {
        const int32_t number = reader.ReadInt();
        // Looks the record up by number, so unlike the commands that use CurrentBlock it also
        // works when no land script is running.
        if (LandBlock* block = Land::GetBlockRecord(number)) {
            block->m_NoSound = 1;
        } else {
            DebugPrint("WARNING: NOSOUND-LANDBLOCK %d: there is no such land-block record; it is refused\n", number);
        }
        break;
    }
    case NOSOUNDARCHIVES: g_LandBlockSoundArchives = 0; break;
    case LANDBLOCK_PHYSICS_NAME_POSTFIX:
        reader.NextToken();
        // ParseAll takes an empty token for the end of the input, so a script needs a word of its
        // own to ask for an empty postfix.
        SetPhysicsPostfix(reader.TokenIs("BLANK") ? "" : reader.GetToken());
        break;
    case LANDBLOCK_LOADING_DELAY_SCALE:
        // Both arguments are read and dropped.
        reader.ReadInt();
        reader.ReadFloat();
        break;
    case MOVER: Mover::AddMover(world, &reader); break;
    case POINTSOUND: PointSound::ReadScript(reader); break;
    case GROUP_DATA: {
        char name[SCRIPT_TOKEN_SIZE];
        reader.ReadString(name, sizeof(name));
        RegionalMoverMgr* manager = ManagerBanks::GetRegionalManager(ManagerBanks::FindRegionalManager(name));
        if (manager == nullptr) {
            DebugPrint("WARNING %s not found skipping over script\n", name);
            // Without this the group's words would be dispatched as commands one by one.
            if (reader.ExpectToken("{")) reader.SkipScope(0);
            break;
        }
        ManagerBanks::ReadGroupData(manager, reader);
        break;
    }
    case IS_PLAYER: g_IsPlayer = 1; break;
    case IS_NOT_PLAYER: g_IsPlayer = 0; break;
    // Consumes nothing; the words after it are dispatched in their own right.
    case LIGHTMANAGER: break;
    case MAT_LUMPCOLOUR:
    case MAT_DUSTCOLOUR:
        // The five numbers have no effect here, but left unread each would be dispatched as a
        // word.
        for (int i = 0; i < 5; ++i) reader.ReadInt();
        break;
    case REPLAYSPLINES: CommandReplaySplines(reader); break;
    case MAPFILE: CommandMapFile(reader); break;
    case MCDCULL: {
        const int32_t a = reader.ReadInt(), b = reader.ReadInt();
        // Indices outside the table are refused (logged) by the world.
        World::SetCullPair(world->GetCullTable(), a, b, true);
        break;
    }
    case TILE: {
        Vec3 offset;
        offset.x = reader.ReadFloat();
        offset.y = reader.ReadFloat();
        offset.z = reader.ReadFloat();
        Land::SetTileOffset(offset);
        break;
    }
    case PATHLINK: {
        PathLink link;
        // The fields are narrowed to the record's sizes, 16 bits for the first three and 8 for the
        // last two.
        link.block = static_cast<int16_t>(reader.ReadInt());
        link.path = static_cast<int16_t>(reader.ReadInt());
        link.value = static_cast<int16_t>(reader.ReadInt());
        link.d = Byte(reader.ReadInt());
        link.e = Byte(reader.ReadInt());
        // The result is not needed: a full table has been logged by then, and the words are
        // consumed already.
        AddPathLink(link);
        break;
    }
    case INSTANIM:
    case INSTDRAW: CommandInstanceSwitch(reader, id == INSTDRAW); break;
    // Consumes the archive's name, which is not used here.
    case LANDBLOCK_SHARED_ARCHIVE: reader.NextToken(); break;
    case VOBJECT: {
        char name[SCRIPT_TOKEN_SIZE];
        reader.ReadString(name, sizeof(name));
        if (LandBlock* block = CurrentBlock(command)) block->AddVObject(name);
        break;
    }
    case SOUNDINST: CommandSoundInst(reader); break;
    case INST_ALT: CommandInstAlt(reader); break;
    case NUM_ALT_LISTS: {
        const int32_t n = reader.ReadInt();
        if (LandBlock* block = CurrentBlock(command)) block->SetNumAltLists(n);
        break;
    }
    case WATERPATCHES:
        if (LandBlock* block = CurrentBlock(command)) {
            block->ReadWaterPatches(reader);
        } else {
            // The block would have read the scope itself; with none it has to be passed over here.
            SkipScopeOf(reader);
        }
        break;
    case PARANIM:
    case MORPHANIM: {
        LandBlock* block = CurrentBlock(command);
        // Without a block the animation is read into this local, which takes in the command's
        // words and is then dropped. Read is given a null block in that case.
        BlockAnim scratch;
        BlockAnim* anim = block ? block->m_BlockAnims.Add() : &scratch;
        anim->Read(reader, block);
        break;
    }
    // The block may be null here, and the command is called all the same, as is the one for
    // SUPERANIMATOR below.
    case BLOCKANIM_OBJ: CommandNewBlockAnimObj(reader, CurrentBlock(command)); break;
    case LANDBLOCKEXTRA: LandBlockExtra::CommandLandBlockExtra(reader); break;
    case SUPERANIMATOR: CommandSuperAnimator(reader, CurrentBlock(command)); break;
    // Only the two ids in kSkipped have no case, and Skip has returned for those. A command added
    // to the enum and table without a case would end here without a log line, its arguments left
    // to be dispatched as words.
    default: break;
    }
    return id;
}

} // namespace GameLoadScript
