#pragma once
// The record a cut-scene data file (".cut") is read into: what the cut-scene needs
// (scenes, movers, action points, cameras, land blocks, samples and sounds, speech banks
// and lines, particle emitters and scene nodes), its blocks (one per EVENTS list) with
// the first block of each line, and its timed commands. Every list has a fixed capacity;
// the reader drops entries past it (logged). The blocks and the line table are dynamic.
//
// The commands are created by the reader and belong to the record that holds them;
// copying a record moves them to the copy (the source keeps the pointers but no longer
// owns them).

#include <cstdint>
#include <vector>

class CutSceneCommand;
struct MoverOverride;

namespace CutScene {

constexpr int32_t NAME_LENGTH = 64;
constexpr int32_t REPLY_NAME_LENGTH = 32;
constexpr int32_t MAX_SCENES = 3;
constexpr int32_t MAX_MOVERS = 11;
constexpr int32_t MAX_ACTION_POINTS = 6;
constexpr int32_t MAX_CAMERAS = 5;
constexpr int32_t MAX_LAND_BLOCKS = 4;
constexpr int32_t MAX_SAMPLES = 5;
constexpr int32_t MAX_SOUNDS = 20;
constexpr int32_t MAX_SPEECH_BANKS = 150;
constexpr int32_t MAX_SPEECH_LINES = 150;
constexpr int32_t MAX_COMMANDS = 500;
constexpr int32_t MAX_PARTICLES = 20;
constexpr int32_t MAX_INSTANCES = 15;
constexpr int32_t SKIP_BUTTONS = 8;
constexpr int32_t EXTRA_IDS = 5;
// A line is addressed by the low byte of a block code, so 256 lines at most; blocks are
// capped so that a damaged count cannot ask for an unbounded array.
constexpr int32_t MAX_LINES = 256;
constexpr int32_t MAX_BLOCKS = 1024;
// A file version is compared with this much slack (versions are short decimals).
constexpr float VERSION_SLACK = 1.0e-4f;

inline bool VersionAtLeast(float version, float wanted) { return version >= wanted - VERSION_SLACK; }

// Index mover entries use for "none".
constexpr int32_t NONE = -1;

} // namespace CutScene

struct CutSceneRotation {
    float rows[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

struct CutSceneSceneEntry {
    char archiveName[CutScene::NAME_LENGTH] = {};
    char instanceName[CutScene::NAME_LENGTH] = {};
    int32_t load = 0;
    int32_t actionPoint = CutScene::NONE;
    float offset[3] = {0, 0, 0};
    CutSceneRotation rotation;
};

struct CutSceneMoverEntry {
    enum Kind : int32_t { VEHICLE = 1, CHARACTER = 2 };
    int32_t id = 0;
    int32_t actionPoint = CutScene::NONE;
    int32_t attach = CutScene::NONE;
    float offset[3] = {0, 0, 0};
    CutSceneRotation rotation;
    int32_t kind = 0;
    uint8_t exclusive = 0;
    char animFile[CutScene::NAME_LENGTH] = {};
    char animName[CutScene::NAME_LENGTH] = {};
    char variantAnimFile[CutScene::NAME_LENGTH] = {};
    char variantAnimName[CutScene::NAME_LENGTH] = {};
    uint8_t multiArc = 0;
    uint8_t arcCount = 0;
    uint8_t variantEnable = 0;
    uint8_t active = 1;
    char nodeNames[3][CutScene::NAME_LENGTH] = {};
};

struct CutSceneActionPointEntry {
    int32_t id = 0;
    int32_t index = CutScene::NONE;
    int32_t kind = -1;
    int32_t fourth = -1;
    uint8_t global = 1;
};

struct CutSceneCameraEntry {
    int32_t actionPoint = CutScene::NONE;
    int32_t mover = CutScene::NONE;
    float offset[3] = {0, 0, 0};
    CutSceneRotation rotation;
    float fov = 45.0f;
    uint8_t keepRunning = 0;
    char scriptName[CutScene::NAME_LENGTH] = {};
    char archiveName[CutScene::NAME_LENGTH] = {};
};

struct CutSceneLandBlockEntry {
    int32_t block = -1;
    char scriptName[CutScene::NAME_LENGTH] = {};
    char archiveName[CutScene::NAME_LENGTH] = {};
};

struct CutSceneSampleEntry {
    int32_t ringSlot = -1;
    float start = 0.0f;
    float end = 0.0f;
    char archiveName[CutScene::NAME_LENGTH] = {};
};

struct CutSceneIndexedName {
    int32_t index = 0;
    char name[CutScene::NAME_LENGTH] = {};
};

// One sub-line of a line: the commands of one EVENTS list share its clock.
struct CutSceneReplyRecord;
struct CutSceneBlock {
    float time = 0.0f;
    uint8_t ended = 0;
    uint8_t loop = 0;
    char replyStateName[CutScene::REPLY_NAME_LENGTH] = {};
    CutSceneReplyRecord* replyRecord = nullptr;
    CutSceneCommand* endCommand = nullptr;
    uint8_t noSkip = 0;
};

class CutSceneData {
public:
    CutSceneData() = default;
    // Deletes the commands it still owns.
    ~CutSceneData();
    CutSceneData(const CutSceneData&) = delete;
    CutSceneData& operator=(const CutSceneData&) = delete;

    // Every entry and count; the command pointers move here (the source stops owning
    // them); the blocks are copied with their loop flag, end command and no-skip flag
    // only (clock, ended flag and reply start empty); the line table is copied.
    void TakeFrom(CutSceneData& source);
    // Deletes the owned commands and empties the command table.
    void DeleteCommands();
    bool OwnsCommands() const { return ownsCommands; }

    // The block a (line, sub-line) pair names, or -1 when the line or the block is
    // outside the tables.
    int32_t BlockIndex(int32_t line, int32_t subLine) const;
    // The sub-lines of a line (0 for a line outside the table).
    int32_t SubLineCount(int32_t line) const;
    int32_t LineCount() const { return static_cast<int32_t>(lineFirstBlock.size()); }
    int32_t BlockCount() const { return static_cast<int32_t>(blocks.size()); }

    float version = 0.0f;
    CutSceneSceneEntry scenes[CutScene::MAX_SCENES];
    int32_t sceneCount = 0;
    CutSceneMoverEntry movers[CutScene::MAX_MOVERS];
    int32_t moverCount = 0;
    CutSceneActionPointEntry actionPoints[CutScene::MAX_ACTION_POINTS];
    int32_t actionPointCount = 0;
    CutSceneCameraEntry cameras[CutScene::MAX_CAMERAS];
    int32_t cameraCount = 0;
    CutSceneLandBlockEntry landBlocks[CutScene::MAX_LAND_BLOCKS];
    int32_t landBlockCount = 0;
    CutSceneSampleEntry samples[CutScene::MAX_SAMPLES];
    int32_t sampleCount = 0;
    CutSceneIndexedName sounds[CutScene::MAX_SOUNDS];
    int32_t soundCount = 0;
    char speechBanks[CutScene::MAX_SPEECH_BANKS][CutScene::NAME_LENGTH] = {};
    int32_t speechBankCount = 0;
    CutSceneIndexedName speechLines[CutScene::MAX_SPEECH_LINES];
    int32_t speechLineCount = 0;
    CutSceneCommand* commands[CutScene::MAX_COMMANDS] = {};
    int32_t commandCount = 0;
    int32_t skipButtons[CutScene::SKIP_BUTTONS] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<CutSceneBlock> blocks;
    std::vector<int32_t> lineFirstBlock;
    CutSceneIndexedName particles[CutScene::MAX_PARTICLES];
    int32_t particleCount = 0;
    CutSceneIndexedName instances[CutScene::MAX_INSTANCES];
    int32_t instanceCount = 0;
    const MoverOverride* moverOverrides = nullptr;
    char replyStateName[CutScene::REPLY_NAME_LENGTH] = {};
    uint8_t holdStart = 0;
    uint8_t placeActors = 1;
    uint8_t coverStart = 1;
    // Set by the reader when the file cannot be played (an unknown command type): the
    // cut-scene finishes at once.
    uint8_t rejected = 0;
    // The reader met END (a file without it is read to its end, logged).
    uint8_t complete = 0;

private:
    bool ownsCommands = true;
};

class ScriptReader;

namespace CutScene {

// Reads a ".cut" script from the reader's current position to END (or the end of the
// input) into the record. `extraIds` (five, may be null: all -1) replaces APS indices
// -1 .. -5. Returns the number of reports logged (0 for a clean file).
int32_t ReadScript(ScriptReader& reader, CutSceneData& data, const int32_t* extraIds);
// The same over a text in memory (the name appears in the reports).
int32_t ReadText(const char* text, int32_t size, const char* name, CutSceneData& data, const int32_t* extraIds);

// The part of a token after its first "_" (the whole token without one), copied bounded.
void NodeNameFromToken(const char* token, char* out, int32_t capacity);

} // namespace CutScene
