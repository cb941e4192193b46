#pragma once
// The land blocks that exist in several variants ("swaps"): for each, its base archive
// name, its number of variants and the one in use (-1 the base). Choosing a variant
// renames the block record's archive to "<base>S<n>", so that the block's next
// activation loads the variant (a block that is in at that moment is let go so that it
// comes back under its new name). The table comes from the level script's "BLOCKSWAPS"
// scope and travels in the save.
//
// Variant n of an entry has the id (first swap id + n). The land's physics objects
// (world/land/LandPhysicsObject.h) follow the variants: while a variant is in use, the
// objects whose hide-with id is its id are disabled and those whose show-with id is its
// id enabled; when it goes out they are switched back.

#include <cstdint>
#include <vector>

class ScriptReader;

struct BlockSwapEntry {
    static constexpr int32_t NAME_LENGTH = 28;
    std::vector<uint8_t> flags; // one byte a swap
    int32_t swapCount = 0;
    int32_t landBlock = -1;
    char baseName[NAME_LENGTH] = {};
    int32_t firstSwapId = 0;
    int32_t group = 0;
    int32_t currentSwap = -1;
};

class GSBlockSwapManager {
public:
    // The largest table a script or a save may ask for.
    static constexpr int32_t MAX_ENTRIES = 64;

    // Reads the scope after "BLOCKSWAPS" ("{" NUMBER n, BLOCK block count group first,
    // "}"); an unknown word is logged and skipped, a BLOCK beyond NUMBER's count (or
    // before it), a count out of range or a block the land does not have is refused
    // with a report. False when anything was refused.
    static bool ReadScript(ScriptReader& reader);
    static void SetGroupSwap(int32_t group, int32_t swap);
    static bool IsGroupSwap(int32_t group, int32_t swap);
    static int32_t SwapCountOfBlock(int32_t block);
    static void SetAllSwaps(int32_t n);
    static void SetSwap(BlockSwapEntry& entry, int32_t swap);
    // Disables every physics object with a show-with id of 1 or more (the in-game
    // state's load, once the level's physics data is in).
    static void HideSwapObjects();
    // Every entry back to its base (the selection reset of a new scene).
    static void ResetSelection();
    static void Clear();
    // The entry count, then each entry's land block and current swap (4-byte items, ident
    // 10). A loaded count above the table's is refused (false): nothing is read past it.
    static bool Serialize();
    static void Resize(int32_t n, bool keep);

    static int32_t GetCount() { return static_cast<int32_t>(s_Entries.size()); }
    static BlockSwapEntry* GetEntry(int32_t i);

private:
    // The physics objects whose hide-with id is `id` on or off by `hideWithOn`, then
    // those whose show-with id is `id` by `showWithOn`; an id below 1 switches nothing.
    static void SetObjects(int32_t id, bool hideWithOn, bool showWithOn);
    static std::vector<BlockSwapEntry> s_Entries;
    static int32_t s_Filled;
};
