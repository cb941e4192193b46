#pragma once
// GameLoadScript: the reader of level scripts. A level, and each land block of it, is
// described by a text script whose top-level words are commands (54 of them, looked up
// in a keyword table). RunScript streams a script archive ("<name>.arc", whose first
// file is the text) and parses it, polled until the archive has been released again;
// land blocks and mover types hand their own readers to ParseAll. ParseCommand either
// does a command's work (land-block records, path links, draw settings, culling pairs,
// light trails, movers) or hands the reader to the owner of the command's data.
//
// The game installs a command function in front of ParseCommand (the world's command
// hook, which hands the words it does not know on to ParseCommand); ParseAll calls it
// instead when one is installed. Commands that fill a land block act on
// g_LoadingLandBlock, the block whose land script is running (null outside that window:
// such a command is then read and ignored, logged).
//
// Game thread only.

#include "world/KeywordTable.h"
#include "world/World.h"

#include <cstdint>

class LandBlock;
class ScriptReader;
class T_ARCBANK;
struct GlowParams;

// The land block whose land script is being run.
extern LandBlock* g_LoadingLandBlock;

namespace GameLoadScript {

constexpr int32_t COMMAND_COUNT = 54;
constexpr int32_t ARCHIVE_SLOTS = 5;
constexpr int32_t MAX_PATH_LINKS = 8;
constexpr int32_t POSTFIX_LENGTH = 16; // 15 characters
// RunScript's slot index for a script without a slot, and the pending slot when
// nothing is pending.
constexpr int32_t NO_SLOT = -1;
constexpr int32_t NOTHING_PENDING = -2;

// The command words' ids.
enum Command : int32_t {
    CLOSE = 0, OPEN = 1, NUM_MATERIALS = 2, MATANIM = 3, POINTSOUND = 4, LANDAMBIENT = 5, LIGHT_TRAILS = 6,
    BLOCKANIM_OBJ = 7, DRAW_DIST = 8, MIRROR_DRAW_DIST = 9, SET_SPRITE_PROPERTIES = 10, DEFAULT_LAND_LODS = 11,
    PARANIM = 12, MORPHANIM = 13, MATERIAL = 14, MATERIAL_INTERACTION = 15, PHYSICS_MATERIAL = 16,
    VEHICLE_AP_NUMBER = 17, ADD_DISABLED_MOVERS = 18, ADD_DISABLED_VEHICLE = 19, LANDBLOCK = 20,
    NOSOUND_LANDBLOCK = 21, NOSOUNDARCHIVES = 22, LANDBLOCK_PHYSICS_NAME_POSTFIX = 23,
    LANDBLOCK_LOADING_DELAY_SCALE = 24, SKY = 25, VEHICLE = 26, MOVER = 27, IS_PLAYER = 28, IS_NOT_PLAYER = 29,
    GROUP_DATA = 30, MAT_LUMPCOLOUR = 31, MAT_DUSTCOLOUR = 32, WATERPATCHES = 33, REPLAYSPLINES = 34, MAPFILE = 35,
    ANIMATION = 36, NOANIMATION = 37, LIGHTMANAGER = 38, MCDCULL = 39, TILE = 40, VOBJECT = 41, SOUNDINST = 42,
    PATHLINK = 43, INSTANIM = 44, INSTDRAW = 45, INST_ALT = 46, NUM_ALT_LISTS = 47, LANDBLOCKEXTRA = 48,
    TRAFFIC_COLOURS = 49, SUPERANIMATOR = 50, LANDBLOCK_SHARED_ARCHIVE = 51, SMASHABLE_DATA = 52,
    LANDBLOCK_SMASHABLE_DATA = 53,
};

struct PathLink {
    int16_t block = 0;
    int16_t path = 0;
    int16_t value = 0;
    uint8_t d = 0;
    uint8_t e = 0;
};

// ---- Reading ----------------------------------------------------------------------------
// Dispatches the reader's current token `word`; every handler leaves the reader on the
// last token it consumed. The command's id, or -1 for a word that is not a command
// (the base reader took it).
int32_t ParseCommand(ScriptReader& reader, const char* word);
// Makes the reader current and dispatches each token until the end of its input.
void ParseAll(ScriptReader& reader);
// The first free of the five slots gets the pair; its index, or -1 (nothing stored)
// when all are taken.
int32_t AddArchiveSlot(ScriptCommandHook function, intptr_t context);
// Frees a slot whose owner goes away before its script has run; a run of that slot
// still under way is let go (its archive released), so that other scripts can run.
void RemoveArchiveSlot(int32_t slot);
// The context of the slot whose script is being parsed; 0 otherwise.
intptr_t GetSlotContext();
// Polled: true once the script has been run and its archive released. One call
// starts the stream, one parses the loaded text, one (or more) waits for the archive
// to go.
bool RunScript(const char* name, T_ARCBANK* bank, int32_t slot);
// The slots' functions cleared and nothing pending (before a level loads).
void Reset();

// The material commands (MaterialCommands.cpp): "MATERIAL index { ... }" (an index
// outside the land's table is refused, logged, and its scope passed over),
// "MATERIAL-INTERACTION { ... }" and "PHYSICS-MATERIAL id { ... }".
void CommandMaterial(ScriptReader& reader);
void CommandMaterialInteraction(ScriptReader& reader);
void CommandPhysicsMaterial(ScriptReader& reader);

// ---- State the commands leave ----------------------------------------------------------
// Land blocks load their sound archives ("NOSOUNDARCHIVES" clears it).
extern uint8_t g_LandBlockSoundArchives;
// Disabled copies the next MOVER-TYPE makes ("ADD-DISABLED-MOVERS"); -1 at start.
extern int32_t g_DisabledCopies;
// The action-point number the next VEHICLE's first vehicle must stand on
// ("VEHICLE-AP-NUMBER"); -1 any.
extern int32_t g_VehicleApNumber;
// The next VEHICLE's first vehicle is the player's ("IS-PLAYER"; "IS-NOT-PLAYER" clears it).
extern uint8_t g_IsPlayer;
// The physics archives' name postfix (empty for "BLANK").
const char* GetPhysicsPostfix();
void SetPhysicsPostfix(const char* postfix);
int32_t GetPathLinkCount();
const PathLink* GetPathLink(int32_t i);
void ClearPathLinks();
// Appends a path link; a ninth is refused (logged).
bool AddPathLink(const PathLink& link);
const KeywordTable& GetTable();

// The sprite record "SET-SPRITE-PROPERTIES" hands on, from its flag and p1 .. p11 (p4,
// p5 and p9 in degrees).
GlowParams MakeSpriteProperties(bool flag, const float p[11]);

} // namespace GameLoadScript
