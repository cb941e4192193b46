/*
 * Keeps a small table packed from the front: entries below m_Count are in use, and new ones go in
 * at m_Count. Add either finds an entry by block and name or appends one, and the index it returns
 * stays valid until Clear or a load. Serialize uses one sequence of calls for both saving and
 * loading, so the order of the fields is the saved format.
 */
#include "trading/world/HiddenObjects.h"

#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "trading/world/SaveItems.h"

#include <cstring>

HiddenObjects g_HiddenObjects;

int32_t HiddenObjects::Add(int32_t landBlockId, const char* name, int32_t triggerType, int32_t triggerNumber,
                           bool* existed) {
    if (existed) {
        *existed = false;
    }
    // The terminator needs a byte too: of 32 bytes, a name of 31 characters fits and one of 32 is
    // refused.
    if (name == nullptr || strnlen(name, HIDDEN_OBJECT_NAME_BYTES) >= HIDDEN_OBJECT_NAME_BYTES) {
        DebugPrint("HiddenObjects::Add: the name does not fit %d characters\n", HIDDEN_OBJECT_NAME_BYTES - 1);
        return -1;
    }
    // Searched before the test for a full table, so a known object is still found when no room is
    // left.
    for (int32_t i = 0; i < m_Count; ++i) {
        if (m_Entries[i].landBlockId == landBlockId && std::strcmp(m_Entries[i].name, name) == 0) {
            if (existed) {
                *existed = true;
            }
            return i;
        }
    }
    if (m_Count >= HIDDEN_OBJECTS) {
        DebugPrint("HiddenObjects::Add: the table of %d is full; %s is not hidden\n", HIDDEN_OBJECTS, name);
        return -1;
    }
    HiddenObject& entry = m_Entries[m_Count];
    entry = HiddenObject();
    std::memcpy(entry.name, name, std::strlen(name) + 1);
    entry.triggerType = triggerType;
    entry.triggerNumber = triggerNumber;
    entry.landBlockId = landBlockId;
    entry.present = 1;
    return m_Count++;
}

void HiddenObjects::Clear() {
    *this = HiddenObjects();
}

bool HiddenObjects::Serialize() {
    // Works on a copy, so a count that is refused leaves m_Count as it was.
    int32_t count = m_Count;
    if (!saveitem::Count(&count, HIDDEN_OBJECTS, "hidden object")) {
        return false;
    }
    if (GFS::IsLoading()) {
        m_Count = count;
    }
    for (int32_t i = 0; i < count; ++i) {
        HiddenObject& e = m_Entries[i];
        if (!saveitem::Text(e.name, HIDDEN_OBJECT_NAME_BYTES, "hidden object name") ||
            !saveitem::Value(&e.triggerType) || !saveitem::Value(&e.triggerNumber) ||
            !saveitem::Value(&e.landBlockId) || !saveitem::Value(&e.present)) {
            return false;
        }
    }
    return true;
}
