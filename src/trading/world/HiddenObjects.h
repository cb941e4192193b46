#pragma once
// The hidden objects of the land blocks: things the level scripts hide in a block that
// vanish for good once the player drives through their trigger. The one table lives
// for the whole run, survives land-block streaming and games, and is saved with the
// profile; a loaded profile replaces its count and as many entries as the count says.

#include <cstdint>

constexpr int32_t HIDDEN_OBJECTS = 5;
constexpr int32_t HIDDEN_OBJECT_NAME_BYTES = 32;

struct HiddenObject {
    char name[HIDDEN_OBJECT_NAME_BYTES] = {};
    int32_t triggerType = 0;
    int32_t triggerNumber = 0;
    int32_t landBlockId = -1; // -1: the entry is empty
    uint8_t present = 1;      // 0 once collected
};

class HiddenObjects {
public:
    // The entry of the land block with that name (an exact comparison; a block may hide
    // several objects), which then keeps its present flag (`existed` true); else a new
    // entry at the end, present. -1 (logged)
    // when the table is full or the name does not fit its 31 characters.
    int32_t Add(int32_t landBlockId, const char* name, int32_t triggerType, int32_t triggerNumber,
                bool* existed);
    // Every entry empty and the count 0, as at program start.
    void Clear();
    // Saves or loads the count (at most 5) and that many entries.
    bool Serialize();

    HiddenObject m_Entries[HIDDEN_OBJECTS];
    int32_t m_Count = 0;
};

// The program's one table.
extern HiddenObjects g_HiddenObjects;
