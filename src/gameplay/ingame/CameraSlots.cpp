/*
 * Holds cameras in a fixed table and hands out the one in the current slot, which is null while
 * that slot is empty.
 */
#include "gameplay/ingame/CameraSlots.h"

#include "camera/Camera.h"
#include "core/DebugPrint.h"

CameraSlots g_CameraSlots;

Camera* GetCurrentCamera() { return g_CameraSlots.GetCurrent(); }

void CameraSlots::Clear() {
    for (Slot& slot : m_Slots) {
        slot = Slot{};
    }
    m_Current = 0;
}

// A refused camera isn't stored, so the table will neither release nor delete it.
bool CameraSlots::Add(Camera* camera, int32_t kind, bool makeCurrent, bool notOwned) {
    for (int32_t i = 0; i < SLOT_COUNT; ++i) {
        if (m_Slots[i].kind == EMPTY) {
            m_Slots[i] = Slot{camera, kind, static_cast<uint8_t>(notOwned ? 0 : 1)};
            if (makeCurrent) {
                m_Current = i;
            }
            return true;
        }
    }
    DebugPrint("WARNING: CameraSlots::Add: all %d camera slots are taken; the camera of kind %d is refused\n",
               SLOT_COUNT, kind);
    return false;
}

void CameraSlots::Select(int32_t kind) {
    for (int32_t i = 0; i < SLOT_COUNT; ++i) {
        if (m_Slots[i].kind == kind && kind != EMPTY) {
            m_Current = i;
            return;
        }
    }
}

void CameraSlots::ReleaseAll() {
    for (Slot& slot : m_Slots) {
        if (slot.camera) {
            // Release also runs for cameras the table doesn't own; only the delete depends on the
            // owned flag.
            slot.camera->Release();
            if (slot.owned) {
                delete slot.camera;
            }
        }
        slot = Slot{};
    }
    m_Current = 0;
}
