#pragma once
// The controller configuration screen's backup store: the bindings of each player as
// they were when the screen opened, so that leaving without saving can put them back.

#include <cstdint>

class ControllerConfigBackup {
public:
    static constexpr uint32_t BLOCK_SIZE = 4096;
    explicit ControllerConfigBackup(int players = 1);

    int players() const { return m_Players; }
    bool isEmpty(int block) const { return block < 0 || block > 1 || m_Empty[block]; }
    uint8_t* block(int index) { return index >= 0 && index <= 1 ? m_Blocks[index] : nullptr; }

private:
    int m_Players;
    uint8_t m_Blocks[2][BLOCK_SIZE];
    bool m_Empty[2];
};

// The global store and the pointer that the application points at it at start-up.
extern ControllerConfigBackup g_ControllerConfigBackupStore;
extern ControllerConfigBackup* g_ControllerConfigBackup;
