/*
 * Holds four byte blobs in memory and moves them to and from a settings file without looking
 * inside them. LoadSettings builds the path, reads the whole file into one block, checks each size
 * against the bytes left and only then takes over the copies. SaveSettings does the reverse,
 * packing the blobs into one image and writing it with a single call. The public getters and
 * setters pick a blob index and leave the work to GetBlob and SetBlob. Between calls a blob with
 * null data has size 0, and each slot owns its own block.
 */
#include "shell/pc/PCSettings.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "platform/win32/Crt.h"
#include "platform/win32/Path.h"
#include "shell/GamePaths.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Appended straight to the save folder, so the folder string has to end with its own separator.
const char* const kFileName = "GVHX.cfg";
// Indexed by the BLOB_ enum, so the order here must follow it. The names are used in log lines
// only.
const char* const kBlobNames[] = {"controller 0", "controller 1", "renderer", "sound"};

// Puts the value together byte by byte, so neither the machine's byte order nor the alignment of
// `p` matters: the bytes 0A 00 00 00 give 10.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void WriteU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Reads a whole file into a heap block; null (logged) when it cannot be read or is
// larger than `limit`.
uint8_t* ReadWholeFile(const std::string& path, size_t limit, size_t* size) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        DebugPrint("PCSettings : cannot open %s\n", path.c_str());
        return nullptr;
    }
    uint8_t* bytes = nullptr;
    // Stays -1 when the seek to the end fails, so one test below covers both that and a failed
    // ftell. Negative lengths must be ruled out before the casts to size_t, which would turn -1
    // into a huge number.
    long length = -1;
    if (fseek(f, 0, SEEK_END) == 0) {
        length = ftell(f);
    }
    if (length < 0 || fseek(f, 0, SEEK_SET) != 0) {
        DebugPrint("PCSettings : cannot read %s\n", path.c_str());
    } else if (static_cast<size_t>(length) > limit) {
        DebugPrint("PCSettings : %s is too large (%ld bytes)\n", path.c_str(), length);
    } else {
        // The caller owns this block and frees it with the same MEM_KIND_FILE. `size` is written
        // only after a complete read.
        bytes = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(length), MEM_KIND_FILE));
        if (!bytes) {
            DebugPrint("PCSettings : no memory to read %s\n", path.c_str());
        } else if (fread(bytes, 1, static_cast<size_t>(length), f) != static_cast<size_t>(length)) {
            DebugPrint("PCSettings : short read of %s\n", path.c_str());
            MemFree(bytes, MEM_KIND_FILE);
            bytes = nullptr;
        } else {
            *size = static_cast<size_t>(length);
        }
    }
    fclose(f);
    return bytes;
}

} // namespace

namespace {
PCSettings* s_PCSettingsInstance = nullptr;
} // namespace

PCSettings* PCSettings::GetInstance() {
    if (s_PCSettingsInstance == nullptr) {
        s_PCSettingsInstance = new PCSettings;
    }
    return s_PCSettingsInstance;
}

// Pointers obtained from GetInstance before this call are dead afterwards. The reset to null is
// what lets a later GetInstance build a new, empty object.
void PCSettings::DestroyInstance() {
    delete s_PCSettingsInstance;
    s_PCSettingsInstance = nullptr;
}

PCSettings::PCSettings() : m_Path{}, m_Version(0), m_Blobs{} {}

PCSettings::~PCSettings() { ClearSettings(); }

// Also runs on blobs that are already empty, in which case MemFree is handed null. Resetting both
// fields keeps the null-data, zero-size pairing and stops the same block from being freed twice.
void PCSettings::FreeBlob(Blob& blob) {
    MemFree(blob.data);
    blob.data = nullptr;
    blob.size = 0;
}

void PCSettings::ClearSettings() {
    for (Blob& blob : m_Blobs) {
        FreeBlob(blob);
    }
}

bool PCSettings::BuildPath() {
    const char* folder = GamePaths::getInstance()->getPath(GamePaths::SAVE);
    int n = snprintf(m_Path, sizeof(m_Path), "%s%s", folder, kFileName);
    // snprintf returns the length it wanted to write, so a result of 260 or more means the name
    // was cut; 259 characters plus the terminator is the longest that fits.
    if (n < 0 || n >= static_cast<int>(sizeof(m_Path))) {
        DebugPrint("PCSettings : settings path too long: %s%s\n", folder, kFileName);
        // Emptied so that GetPath cannot hand out a truncated name.
        m_Path[0] = '\0';
        return false;
    }
    return true;
}

bool PCSettings::LoadSettings() {
    if (!BuildPath()) {
        return false;
    }
    const std::string path = ResolvePath(m_Path);
    // Mode 0 asks only whether the file exists. Testing this before ClearSettings is what keeps
    // the current blobs, without a log line, when there is no file yet.
    if (_access(path.c_str(), 0) != 0) {
        return false;
    }
    // From here on, each failure returns with all blobs empty.
    ClearSettings();

    size_t fileSize = 0;
    uint8_t* bytes = ReadWholeFile(path, kMaxFileBytes, &fileSize);
    if (!bytes) {
        return false;
    }

    // Parsed into temporaries first; the blobs are replaced only when the whole file is sound.
    Blob parsed[BLOB_COUNT] = {};
    bool ok = false;
    size_t offset = 0;
    auto take = [&](uint32_t* value) {
        // `offset` never passes `fileSize`, so this unsigned subtraction cannot wrap. The same
        // holds for the check of each blob's size below.
        if (fileSize - offset < 4) {
            return false;
        }
        *value = ReadU32(bytes + offset);
        offset += 4;
        return true;
    };
    uint32_t version = 0, count = 0;
    const bool haveVersion = take(&version);
    if (haveVersion) {
        // Recorded even when the version is then refused, so GetVersion tells what the file held.
        m_Version = version;
    }
    if (!haveVersion) {
        DebugPrint("PCSettings : %s is too short for its header\n", m_Path);
    } else if (version != kVersion) {
        DebugPrint("PCSettings : %s has version %u, expected %u\n", m_Path, version, kVersion);
    } else if (!take(&count)) {
        DebugPrint("PCSettings : %s is too short for its header\n", m_Path);
    } else if (count != kControllerCount) {
        DebugPrint("PCSettings : %s holds %u controller blobs, expected %u\n", m_Path, count, kControllerCount);
    } else {
        ok = true;
        for (int i = 0; i < BLOB_COUNT && ok; ++i) {
            // The size is compared with the bytes left instead of adding it to `offset`, so a
            // damaged size such as 0xFFFFFFFF cannot overflow the sum. A size of 0 is valid and
            // leaves the blob empty.
            uint32_t size = 0;
            if (!take(&size)) {
                DebugPrint("PCSettings : %s ends before the %s blob's size\n", m_Path, kBlobNames[i]);
                ok = false;
            } else if (size > fileSize - offset) {
                DebugPrint("PCSettings : %s blob of %u bytes runs past the end of %s\n", kBlobNames[i], size, m_Path);
                ok = false;
            } else if (size > 0) {
                parsed[i].data = static_cast<uint8_t*>(MemAlloc(size));
                if (parsed[i].data) {
                    memcpy(parsed[i].data, bytes + offset, size);
                    parsed[i].size = size;
                } else {
                    DebugPrint("PCSettings : no memory for the %s blob (%u bytes), left empty\n", kBlobNames[i], size);
                }
                // Advances even when the allocation failed, so the next size is still read from
                // the right place. Lack of memory costs that one blob; the load goes on and can
                // still return true.
                offset += size;
            }
        }
        // The program writes nothing after the sound blob: more bytes mean a size was damaged.
        if (ok && offset != fileSize) {
            DebugPrint("PCSettings : %zu unexpected bytes after the last blob of %s\n", fileSize - offset, m_Path);
            ok = false;
        }
    }
    MemFree(bytes, MEM_KIND_FILE);

    if (!ok) {
        // Blobs copied before the fault was found are still owned by `parsed` and have to be
        // released here.
        for (Blob& blob : parsed) {
            FreeBlob(blob);
        }
        return false;
    }
    for (int i = 0; i < BLOB_COUNT; ++i) {
        // Ownership of the block moves to the member. The old pointer can be overwritten without a
        // free because ClearSettings emptied every slot earlier.
        m_Blobs[i] = parsed[i];
    }
    return true;
}

void PCSettings::SaveSettings() {
    if (!BuildPath()) {
        return;
    }
    // Eight bytes for version and count, then four per blob for its size. Blobs of 10, 0, 3 and 0
    // bytes need 8 + 16 + 13 = 37.
    size_t total = 8;
    for (const Blob& blob : m_Blobs) {
        total += 4 + blob.size;
    }
    uint8_t* image = static_cast<uint8_t*>(MemAlloc(total, MEM_KIND_FILE));
    if (!image) {
        DebugPrint("PCSettings : no memory to save %s\n", m_Path);
        return;
    }
    WriteU32(image, kVersion);
    WriteU32(image + 4, kControllerCount);
    size_t offset = 8;
    for (const Blob& blob : m_Blobs) {
        WriteU32(image + offset, blob.data ? blob.size : 0);
        offset += 4;
        if (blob.data && blob.size > 0) {
            memcpy(image + offset, blob.data, blob.size);
            offset += blob.size;
        }
    }
    // Set as soon as the image is built, before the write is tried.
    m_Version = kVersion;

    const std::string path = ResolvePath(m_Path);
    // Kept beside the real file because rename cannot move a file between file systems.
    const std::string temporary = path + ".tmp";
    FILE* f = fopen(temporary.c_str(), "wb");
    if (!f) {
        DebugPrint("PCSettings : cannot create %s, settings not saved\n", temporary.c_str());
    } else {
        bool written = fwrite(image, 1, offset, f) == offset;
        // fclose comes first in the expression so that it runs even after a failed write. Its
        // result counts because buffered bytes may reach the disk only at this point.
        written = (fclose(f) == 0) && written;
        if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
            DebugPrint("PCSettings : cannot write %s, settings not saved\n", path.c_str());
            remove(temporary.c_str());
        }
    }
    MemFree(image, MEM_KIND_FILE);
}

bool PCSettings::GetBlob(int index, void* destination, uint32_t* size, uint32_t capacity) const {
    const Blob& blob = m_Blobs[index];
    // Lets a caller ask for the size first, allocate, and then call again to copy.
    if (!destination) {
        if (size) {
            *size = blob.size;
        }
        return blob.size > 0;
    }
    // A 100-byte blob read with a capacity of 64 copies 64 bytes and reports 64, and the result is
    // still true.
    uint32_t copied = blob.size < capacity ? blob.size : capacity;
    if (copied < blob.size) {
        DebugPrint("PCSettings : %s blob of %u bytes cut to its reader's %u\n", kBlobNames[index], blob.size, capacity);
    }
    if (copied > 0) {
        memcpy(destination, blob.data, copied);
    }
    if (size) {
        *size = copied;
    }
    return blob.size > 0;
}

void PCSettings::SetBlob(int index, const void* data, uint32_t size) {
    Blob& blob = m_Blobs[index];
    if (size == 0 || !data) {
        if (size != 0) {
            DebugPrint("PCSettings : %s blob of %u bytes without data, emptied\n", kBlobNames[index], size);
        }
        FreeBlob(blob);
        return;
    }
    // A blob of unchanged size keeps its block and is just overwritten. Otherwise the old block is
    // released before the new one is requested, so a failed allocation leaves the blob empty, not
    // at its old value.
    if (size != blob.size || !blob.data) {
        FreeBlob(blob);
        blob.data = static_cast<uint8_t*>(MemAlloc(size));
        if (!blob.data) {
            DebugPrint("PCSettings : no memory for the %s blob (%u bytes), left empty\n", kBlobNames[index], size);
            return;
        }
        blob.size = size;
    }
    memmove(blob.data, data, size);
}

bool PCSettings::GetControllerData(void* destination, uint32_t* size, uint32_t capacity, int player) {
    // GetBlob does not check its index, so the range is enforced here: player 2 would otherwise
    // land on BLOB_RENDERER.
    if (player < 0 || player >= static_cast<int>(kControllerCount)) {
        DebugPrint("PCSettings : no controller blob for player %d\n", player);
        if (size) {
            *size = 0;
        }
        return false;
    }
    return GetBlob(BLOB_CONTROLLER0 + player, destination, size, capacity);
}

bool PCSettings::GetRendererData(void* destination, uint32_t* size, uint32_t capacity) {
    return GetBlob(BLOB_RENDERER, destination, size, capacity);
}

bool PCSettings::GetSoundData(void* destination, uint32_t* size, uint32_t capacity) {
    return GetBlob(BLOB_SOUND, destination, size, capacity);
}

void PCSettings::SetControllerData(const void* data, uint32_t size, int player) {
    // Same bound as in GetControllerData; without it, player 2 would overwrite the renderer's
    // blob.
    if (player < 0 || player >= static_cast<int>(kControllerCount)) {
        DebugPrint("PCSettings : no controller blob for player %d\n", player);
        return;
    }
    SetBlob(BLOB_CONTROLLER0 + player, data, size);
}

void PCSettings::SetRendererData(const void* data, uint32_t size) { SetBlob(BLOB_RENDERER, data, size); }

void PCSettings::SetSoundData(const void* data, uint32_t size) { SetBlob(BLOB_SOUND, data, size); }
