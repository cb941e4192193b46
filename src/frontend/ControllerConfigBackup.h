#pragma once
// The controller configuration record: the bindings of each player's controller as the
// controller writes them (a blob of at most 4096 bytes each), and how many entries are
// in use. The program keeps one; the current audio settings carry it, so it travels in
// every save game and is applied to the controllers when a save is loaded. The
// controller configuration screen keeps its last stored bindings here, which backing
// out of the screen puts back.
//
// In a save (all items little-endian):
//   u32 count            (item version 0.076, default 0)
//   count x { u32 size   (item version 0.076, default 0)
//             size bytes of the blob, when size is not 0 }
// A load takes at most 2 entries of at most 4096 bytes each.

#include <cstdint>

class ControllerConfigBackup {
public:
    static constexpr uint32_t BLOCK_SIZE = 4096;
    static constexpr int32_t MAX_ENTRIES = 2;
    static constexpr float SAVE_VERSION = 0.076f;

    // `players` entries in use (1 or 2), none holding bindings.
    explicit ControllerConfigBackup(int players = 1);

    int players() const { return m_Count; }
    bool isEmpty(int block) const { return block < 0 || block >= MAX_ENTRIES || m_Sizes[block] == 0; }
    uint8_t* block(int index) { return index >= 0 && index < MAX_ENTRIES ? m_Blocks[index] : nullptr; }
    const uint8_t* block(int index) const { return index >= 0 && index < MAX_ENTRIES ? m_Blocks[index] : nullptr; }
    // Bytes of bindings the entry holds (0: none).
    uint32_t size(int block) const { return block >= 0 && block < MAX_ENTRIES ? m_Sizes[block] : 0; }

    // One entry in use, holding the first controller's current bindings (none when
    // there is no first controller or its bindings do not fit the block).
    void Capture();
    // Loads each entry in use that holds bindings into the controller of the same
    // player; a controller that refuses its blob (damaged, or naming a device that is
    // not attached) goes back to the keyboard with its default bindings.
    void Apply() const;
    // The record through the running save or load. A load reads into this record and
    // fails (logged) on a count above 2 or a size above 4096, leaving the record as it
    // was; after a good load 1 or 2 entries are in use. Nothing is applied here.
    bool Serialize();

private:
    int32_t m_Count;
    uint32_t m_Sizes[MAX_ENTRIES];
    uint8_t m_Blocks[MAX_ENTRIES][BLOCK_SIZE];
};

// The program's one record and the pointer that start-up points at it (the current
// audio settings carry it from then on).
extern ControllerConfigBackup g_ControllerConfigBackupStore;
extern ControllerConfigBackup* g_ControllerConfigBackup;
