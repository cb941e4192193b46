// The cut-scene record: copying, the command table's ownership and block lookups.

#include "camera/cutscene/CutSceneData.h"

#include "camera/cutscene/CutSceneCommand.h"

#include <cstring>

// Passes a cut-scene record's contents from one holder to another and turns (line, sub-line) pairs
// into block numbers. The commands are raw pointers with one ownership flag per record: TakeFrom
// moves the flag, and the table is deleted by the destructor or TakeFrom only while the flag is
// set, so a command handed over is not deleted twice. The lookups rest on the line table, where a
// line's blocks run up to the next line's first block.
CutSceneData::~CutSceneData() {
    if (ownsCommands) DeleteCommands();
}

// The ownership flag is not tested here, so callers test it first: on a record whose commands were
// taken, this would delete the new owner's commands.
void CutSceneData::DeleteCommands() {
    for (int32_t i = 0; i < commandCount; ++i) {
        delete commands[i];
        commands[i] = nullptr;
    }
    commandCount = 0;
}

void CutSceneData::TakeFrom(CutSceneData& source) {
    // Taking from itself would delete the commands before they could be copied.
    if (&source == this) return;
    if (ownsCommands) DeleteCommands();
    version = source.version;
    std::memcpy(scenes, source.scenes, sizeof(scenes));
    sceneCount = source.sceneCount;
    std::memcpy(movers, source.movers, sizeof(movers));
    moverCount = source.moverCount;
    std::memcpy(actionPoints, source.actionPoints, sizeof(actionPoints));
    actionPointCount = source.actionPointCount;
    std::memcpy(cameras, source.cameras, sizeof(cameras));
    cameraCount = source.cameraCount;
    std::memcpy(landBlocks, source.landBlocks, sizeof(landBlocks));
    landBlockCount = source.landBlockCount;
    std::memcpy(samples, source.samples, sizeof(samples));
    sampleCount = source.sampleCount;
    std::memcpy(sounds, source.sounds, sizeof(sounds));
    soundCount = source.soundCount;
    std::memcpy(speechBanks, source.speechBanks, sizeof(speechBanks));
    speechBankCount = source.speechBankCount;
    std::memcpy(speechLines, source.speechLines, sizeof(speechLines));
    speechLineCount = source.speechLineCount;
    std::memcpy(commands, source.commands, sizeof(commands));
    commandCount = source.commandCount;
    // The flag is passed on as it stands: a source that owns nothing gives a copy that owns
    // nothing.
    ownsCommands = source.ownsCommands;
    source.ownsCommands = false;
    std::memcpy(skipButtons, source.skipButtons, sizeof(skipButtons));
    blocks.assign(source.blocks.size(), CutSceneBlock{});
    for (size_t i = 0; i < blocks.size(); ++i) {
        blocks[i].loop = source.blocks[i].loop;
        blocks[i].endCommand = source.blocks[i].endCommand;
        blocks[i].noSkip = source.blocks[i].noSkip;
    }
    lineFirstBlock = source.lineFirstBlock;
    std::memcpy(particles, source.particles, sizeof(particles));
    particleCount = source.particleCount;
    std::memcpy(instances, source.instances, sizeof(instances));
    instanceCount = source.instanceCount;
    moverOverrides = source.moverOverrides;
    std::memcpy(replyStateName, source.replyStateName, sizeof(replyStateName));
    holdStart = source.holdStart;
    placeActors = source.placeActors;
    coverStart = source.coverStart;
    rejected = source.rejected;
    complete = source.complete;
}

int32_t CutSceneData::BlockIndex(int32_t line, int32_t subLine) const {
    if (line < 0 || line >= LineCount() || subLine < 0) return -1;
    const int32_t block = lineFirstBlock[static_cast<size_t>(line)] + subLine;
    if (block < 0 || block >= BlockCount()) return -1;
    return block;
}

int32_t CutSceneData::SubLineCount(int32_t line) const {
    if (line < 0 || line >= LineCount()) return 0;
    const int32_t first = lineFirstBlock[static_cast<size_t>(line)];
    // The last line has no successor, so it runs to the end of the block table: first blocks 0, 2,
    // 5 of 6 give 2, 3 and 1.
    const int32_t next = line + 1 < LineCount() ? lineFirstBlock[static_cast<size_t>(line) + 1] : BlockCount();
    return next > first ? next - first : 0;
}
