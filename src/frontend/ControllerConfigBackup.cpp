/*
 * Keeps controller bindings as blobs and moves them between the controllers and a save. Capture
 * fills the first entry from the first controller, Serialize writes or reads the record, and Apply
 * hands the blobs back. Loading changes only the record, so Apply must follow before the bindings
 * take effect. A size of 0 marks an entry without bindings.
 */
#include "frontend/ControllerConfigBackup.h"

#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "input/Controllers.h"
#include "input/PCController.h"

#include <cstring>

namespace {
constexpr uint8_t kIdent = 10;

PCController* PlayerController(int player) {
    // The range test comes before the table is read, and the cast gives null for an empty slot as
    // well as for another controller type.
    return player >= 0 && player < CONTROLLER_TABLE_SIZE ? dynamic_cast<PCController*>(g_Controllers[player])
                                                         : nullptr;
}
} // namespace

ControllerConfigBackup::ControllerConfigBackup(int players)
    : m_Count(players > 1 ? MAX_ENTRIES : 1), m_Sizes{}, m_Blocks{} {}

void ControllerConfigBackup::Capture() {
    m_Count = 1;
    // Cleared first, so that without a controller the entry reads as empty instead of keeping
    // older bindings.
    m_Sizes[0] = 0;
    if (PCController* controller = PlayerController(0)) {
        m_Sizes[0] = controller->SaveBindings(0, m_Blocks[0], BLOCK_SIZE);
    }
}

void ControllerConfigBackup::Apply() const {
    for (int player = 0; player < m_Count; ++player) {
        if (m_Sizes[player] == 0) {
            continue;
        }
        PCController* controller = PlayerController(player);
        if (controller == nullptr) {
            DebugPrint("ControllerConfigBackup::Apply: player %d has no controller; its bindings wait\n", player + 1);
            continue;
        }
        if (!controller->LoadBindings(player, m_Blocks[player], m_Sizes[player])) {
            DebugPrint("ControllerConfigBackup::Apply: player %d's stored bindings do not fit; the keyboard's "
                       "defaults are used\n",
                       player + 1);
            controller->SelectDevice(0, true);
        }
    }
}

bool ControllerConfigBackup::Serialize() {
    const uint32_t noItems = 0;
    if (!GFS::IsLoading()) {
        uint32_t count = static_cast<uint32_t>(m_Count);
        if (GFS::Serialize(&count, sizeof count, kIdent, SAVE_VERSION, &noItems) != 1) {
            return false;
        }
        for (int32_t i = 0; i < m_Count; ++i) {
            uint32_t size = m_Sizes[i];
            // The size is written even when it is 0, because the load needs it to know whether a
            // blob follows: an empty entry is just its size, a 300-byte one its size and then 300
            // bytes.
            if (GFS::Serialize(&size, sizeof size, kIdent, SAVE_VERSION, &noItems) != 1 ||
                (size != 0 && GFS::Serialize(m_Blocks[i], static_cast<int32_t>(size), kIdent, 0.0f, nullptr) != 1)) {
                return false;
            }
        }
        return true;
    }
    // Read into a copy, so that a refused record leaves this one as it was.
    ControllerConfigBackup loaded;
    uint32_t count = 0;
    if (GFS::Serialize(&count, sizeof count, kIdent, SAVE_VERSION, &noItems) != 1) {
        return false;
    }
    // Must come before the loop, since the count bounds the index into the two-entry arrays.
    if (count > static_cast<uint32_t>(MAX_ENTRIES)) {
        DebugPrint("ERROR: the save's controller configuration has %u entries (at most %d)\n", count, MAX_ENTRIES);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size = 0;
        if (GFS::Serialize(&size, sizeof size, kIdent, SAVE_VERSION, &noItems) != 1) {
            return false;
        }
        // Checked before the read, which would otherwise run past the block; exactly 4096 bytes
        // still pass.
        if (size > BLOCK_SIZE) {
            DebugPrint("ERROR: the save's controller configuration entry %u holds %u bytes (at most %u)\n", i, size,
                       BLOCK_SIZE);
            return false;
        }
        if (size != 0 && GFS::Serialize(loaded.m_Blocks[i], static_cast<int32_t>(size), kIdent, 0.0f, nullptr) != 1) {
            return false;
        }
        loaded.m_Sizes[i] = size;
    }
    // A count of 0 becomes one entry whose size is still 0, which Apply skips.
    loaded.m_Count = count < 2 ? 1 : MAX_ENTRIES;
    *this = loaded;
    return true;
}

ControllerConfigBackup g_ControllerConfigBackupStore(1);
ControllerConfigBackup* g_ControllerConfigBackup = nullptr;
