// The PC controller's bindings as the controller screen works with them: learning a
// binding from the input the player gives, and the bindings blob of the settings file.
#include "input/PCController.h"

#include "core/DebugPrint.h"
#include "core/GrowableBuffer.h"
#include "input/DirectInputAdapter.h"
#include "shell/pc/PCSettings.h"

#include <cstring>

namespace {

// Buttons whose bindings learning never takes away: accept, back and the menu keys.
bool KeepsItsBinding(int button) { return button == 0 || button == 5 || (button >= 24 && button <= 31); }

// The keyboard defaults that a loaded blob with records replaces.
const int kKeyboardDefaultButtons[] = {1, 4, 7, 8, 9, 11, 12, 13, 17, 19, 20, 77, 82, 85};

// The shifts take the lowest byte first whatever the machine's own byte order, so 0x01020304 is
// stored as 04 03 02 01.
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Each byte is widened to 32 unsigned bits before its shift; shifting p[3] as a plain int by 24
// could run into the sign bit.
uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// A GUID as 16 bytes: Data1, Data2 and Data3 little-endian, then Data4.
void PutGuid(uint8_t* p, const GUID& g) {
    PutU32(p, g.Data1);
    p[4] = static_cast<uint8_t>(g.Data2);
    p[5] = static_cast<uint8_t>(g.Data2 >> 8);
    p[6] = static_cast<uint8_t>(g.Data3);
    p[7] = static_cast<uint8_t>(g.Data3 >> 8);
    memcpy(p + 8, g.Data4, 8);
}

// Reverses PutGuid field by field. The two must keep the same byte layout, since LoadBindings
// compares the result with device GUIDs and stores it in records.
GUID GetGuid(const uint8_t* p) {
    GUID g;
    g.Data1 = GetU32(p);
    g.Data2 = static_cast<uint16_t>(p[4] | (p[5] << 8));
    g.Data3 = static_cast<uint16_t>(p[6] | (p[7] << 8));
    memcpy(g.Data4, p + 8, 8);
    return g;
}

// The number of codes of a device's table.
uint32_t CodesOf(const GUID& device) {
    if (device == GUID_SysKeyboard) {
        return DirectInputAdapter::KEYBOARD_CODES;
    }
    if (device == GUID_SysMouse) {
        return DirectInputAdapter::MOUSE_CODES;
    }
    // Any other GUID gets the game-controller limit, attached or not, so LoadBindings can keep a
    // record for a controller that is absent at the moment.
    return DirectInputAdapter::GAME_CONTROLLER_CODES;
}

} // namespace

// Works on the primary column only. A held key wins over the controller, whatever `device` is, and
// the input found is first taken from the other buttons' primary records so that two buttons don't
// answer to it. The buttons KeepsItsBinding names are exempt and may end up sharing it.
bool PCController::LearnBinding(int button, int device) {
    if (button < 0 || button >= BUTTON_COUNT) {
        return false;
    }
    const DirectInputAdapter* adapter = DirectInputAdapter::GetInstance();
    const int32_t key = adapter->FirstPressedKey();
    if (key >= 0) {
        for (int other = 0; other < BUTTON_COUNT; ++other) {
            BindingRecord& r = m_Active[other][0];
            if (other != button && !KeepsItsBinding(other) && r.bound && r.device == GUID_SysKeyboard &&
                r.code == static_cast<uint32_t>(key)) {
                // Clearing the flag is enough to unbind: counting, saving and this search all test
                // `bound` before they use the rest of the record.
                r.bound = 0;
            }
        }
        SetBinding(button, 0, GUID_SysKeyboard, static_cast<uint32_t>(key), false);
        return true;
    }
    // Without a key held, a call for the keyboard or for no device ends here with the bindings
    // unchanged.
    if (device != 2 && device != 3) {
        return false;
    }
    const int32_t code = adapter->FirstActiveInput(device);
    if (code < 0) {
        return false;
    }
    for (int other = 0; other < BUTTON_COUNT; ++other) {
        BindingRecord& r = m_Active[other][0];
        if (other != button && !KeepsItsBinding(other) && r.bound && !(r.device == GUID_SysKeyboard) &&
            r.code == static_cast<uint32_t>(code)) {
            r.bound = 0;
        }
    }
    // The record holds the device's instance GUID rather than its entry number, which is also the
    // form the blob stores.
    SetBinding(button, 0, adapter->GetDeviceEntry(device)->instance, static_cast<uint32_t>(code), false);
    return true;
}

// The text belongs to the adapter's entry; the caller must not free it.
const char* PCController::GetDeviceName(int index) const {
    const DirectInputAdapter* adapter = DirectInputAdapter::GetInstance();
    if (index < 0 || index >= adapter->GetDeviceCount()) {
        return nullptr;
    }
    return adapter->GetDeviceEntry(index)->productName;
}

// Counts both columns, so the result runs from 0 to 172 (86 buttons x 2).
int PCController::CountBindings() const {
    int count = 0;
    for (const auto& button : m_Active) {
        for (const BindingRecord& r : button) {
            count += r.bound ? 1 : 0;
        }
    }
    return count;
}

// The blob is built in a growable buffer and copied out only when complete, so the caller's buffer
// is untouched on every path that returns 0.
uint32_t PCController::SaveBindings(int, uint8_t* buffer, uint32_t capacity) {
    GrowableBuffer blob;
    if (!blob.Init()) {
        return 0;
    }
    uint8_t header[BLOB_HEADER_BYTES];
    header[0] = g_ForceFeedbackOption;
    PutGuid(header + 1, m_SelectedDevice == NO_DEVICE ? GUID{} : DeviceGuid(m_SelectedDevice));
    // The count goes out ahead of the records, so CountBindings and the loop below must apply the
    // same `bound` test; otherwise a reader would expect too many or too few records.
    PutU32(header + 17, static_cast<uint32_t>(CountBindings()));
    bool ok = blob.Append(header, sizeof(header)) != nullptr;
    for (int column = 0; column < COLUMNS && ok; ++column) {
        for (int button = 0; button < BUTTON_COUNT && ok; ++button) {
            const BindingRecord& r = m_Active[button][column];
            if (!r.bound) {
                continue;
            }
            uint8_t record[BLOB_RECORD_BYTES];
            PutU32(record, static_cast<uint32_t>(button));
            PutU32(record + 4, static_cast<uint32_t>(column));
            PutU32(record + 8, r.code);
            PutGuid(record + 12, r.device);
            ok = blob.Append(record, sizeof(record)) != nullptr;
        }
    }
    if (!ok) {
        DebugPrint("PCController::SaveBindings: no memory for the blob\n");
        return 0;
    }
    // A blob exactly as large as the capacity is refused too. With 4096 bytes, 145 records pass
    // (21 + 145 x 28 = 4081) and 146 do not (4109), although 172 bindings are possible.
    if (!buffer || blob.GetUsed() >= capacity) {
        return 0;
    }
    memcpy(buffer, blob.GetData(), blob.GetUsed());
    return blob.GetUsed();
}

void PCController::StoreBindings(int player) {
    uint8_t blob[SETTINGS_BLOB_CAPACITY];
    const uint32_t size = SaveBindings(player, blob, sizeof(blob));
    if (size == 0) {
        // Storing nothing would lose the bindings saved before.
        DebugPrint("PCController::StoreBindings: the bindings do not fit %u bytes; the stored ones are kept\n",
                   SETTINGS_BLOB_CAPACITY);
        return;
    }
    PCSettings* settings = PCSettings::GetInstance();
    // The data must be set before SaveSettings, which would otherwise write the settings without
    // the new bindings.
    settings->SetControllerData(blob, size, player);
    settings->SaveSettings();
}

bool PCController::LoadBindings(int, const uint8_t* blob, uint32_t size) {
    if (!blob || size < BLOB_HEADER_BYTES) {
        DebugPrint("PCController::LoadBindings: a blob of %u bytes is too short\n", size);
        return false;
    }
    const uint32_t n = GetU32(blob + 17);
    // Dividing the space avoids multiplying n, which comes from the blob and could wrap 32 bits. A
    // blob of 77 bytes has room for 56 / 28 = 2 records, one of 76 bytes for 1. The length test
    // above keeps the subtraction from going below zero, and bytes after the last record are
    // ignored.
    if (n > (size - BLOB_HEADER_BYTES) / BLOB_RECORD_BYTES) {
        DebugPrint("PCController::LoadBindings: %u records do not fit a blob of %u bytes\n", n, size);
        return false;
    }
    g_ForceFeedbackOption = blob[0];
    bool notFound = false;
    const DirectInputAdapter* adapter = DirectInputAdapter::GetInstance();
    const DirectInputAdapter::DeviceEntry* entry = adapter->FindDevice(GetGuid(blob + 1), &notFound);
    if (notFound) {
        DebugPrint("PCController::LoadBindings: the blob's device is not attached\n");
        return false;
    }
    // Defaults are loaded only on a change of device. If the device is already selected, its
    // current bindings stay and the records are laid over them.
    if (entry->index != m_SelectedDevice) {
        SelectDevice(entry->index, true);
    }
    // A blob without records leaves the bindings as the selection above made them.
    if (n == 0) {
        return true;
    }
    // A default the player had unbound has no record in the blob, so it would come back unless it
    // were cleared here. Defaults still in use are bound again by their own records below.
    for (int button : kKeyboardDefaultButtons) {
        m_Active[button][0].bound = 0;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* record = blob + BLOB_HEADER_BYTES + i * BLOB_RECORD_BYTES;
        const uint32_t button = GetU32(record);
        const uint32_t column = GetU32(record + 4);
        const uint32_t code = GetU32(record + 8);
        const GUID device = GetGuid(record + 12);
        // The values are unsigned, so one upper limit each is enough: 0xFFFFFFFF fails as well.
        // This must come before SetBinding, because button and column become array indices. One
        // bad record does not stop the rest.
        if (button >= BUTTON_COUNT || column >= COLUMNS || code >= CodesOf(device)) {
            DebugPrint("PCController::LoadBindings: record %u (button %u, column %u, code %u) skipped\n", i, button,
                       column, code);
            continue;
        }
        SetBinding(static_cast<int>(button), static_cast<int>(column), device, code, false);
    }
    return true;
}

bool PCController::LoadFromSettings(int player) {
    uint8_t blob[SETTINGS_BLOB_CAPACITY];
    uint32_t size = 0;
    // Empty data counts as none stored: the current bindings stay and nothing is logged.
    if (!PCSettings::GetInstance()->GetControllerData(blob, &size, sizeof(blob), player) || size == 0) {
        return false;
    }
    return LoadBindings(player, blob, size);
}
