/*
 * Packs a run of data items into one memory block behind a small header, and reads them back in
 * the same order. All state sits in one static archive, so only a single save or load can run at a
 * time. A save calls Prepare, then Serialize for its items, then Process to sum, optionally
 * scramble and write the header, then Destroy. A load calls Prepare, fills the block through
 * GetBase, then calls Process before the first Serialize. No tags or sizes are stored between
 * items, so both directions must make the same calls in the same order.
 */
#include "core/GFS.h"

#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "core/RandNum.h"

#include <cstring>

// Prepare sets one of these flags from the mode and clears the other; Destroy clears both.
uint8_t g_GFSSaving = 0;
uint8_t g_GFSLoading = 0;

namespace {
// The one archive.
struct GfsArchive {
    uint8_t scramble = 0;     // saving: scramble in Process
    uint8_t callerBuffer = 0; // the buffer is the caller's
    uint8_t* base = nullptr;  // header, then data
    uint8_t* data = nullptr;
    // The next data byte to write or read. Serialize advances it only for items really stored in
    // the archive, not for those skipped by version.
    uint8_t* cursor = nullptr;
    int32_t capacity = 0; // data bytes
    float codeVersion = 0.0f;
    // The header's values as the archive knows them.
    uint32_t length = 0;
    // Equals codeVersion during a save; a load replaces it with the version from the header.
    float version = 0.0f;
    // Sum of the data in its plain, unscrambled form.
    uint32_t checksum = 0;
    uint32_t scrambled = 0;
    uint32_t seedWord = 0;
    uint8_t processed = 0; // loading: the header and data passed Process
};
GfsArchive s_Archive;

// Pair swaps redraw a taken position at most this often before taking the next free
// one in order; the redraws practically never get near it, and both sides agree.
constexpr int kMaxRedraws = 4096;

// Stores the lowest byte first whatever the machine's byte order, and needs no alignment:
// 0x01020304 becomes 04 03 02 01.
void WriteU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GfsU32(const uint8_t* p) {
    // Each byte is widened to unsigned before the shift, because a byte of 128 or more shifted by
    // 24 would not fit a signed int.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint32_t FloatBits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

float BitsFloat(uint32_t bits) {
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// Adds the bytes in 32 bits, wrapping on overflow: 200 and 100 give 300, not 44.
uint32_t ByteSum(const uint8_t* data, uint32_t n) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
        sum += data[i];
    }
    return sum;
}

// Gives an item that the archive does not hold a defined value: the caller's default, or zeros
// without one. memmove allows the default to overlap the item itself.
void FillDefault(void* address, int32_t size, const void* defaultData) {
    if (address == nullptr || size <= 0) {
        return;
    }
    if (defaultData != nullptr) {
        memmove(address, defaultData, static_cast<size_t>(size));
    } else {
        memset(address, 0, static_cast<size_t>(size));
    }
}

// The XOR pass of the scrambling stream over the data (from the current seed level).
void XorPass(uint8_t* data, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        data[i] = static_cast<uint8_t>(data[i] ^ RandNum::Rand(256));
    }
}
} // namespace

float GFS::GetArchiveVersion() { return s_Archive.version; }

int32_t GFS::Prepare(int32_t mode, int32_t size, float codeVersion, bool scramble, void* buffer) {
    if (IsActive()) {
        DebugPrint("GFS : Failed to pepare GFS : Save/Load already active\n");
        return -1;
    }
    if (mode != MODE_LOAD && mode != MODE_SAVE) {
        DebugPrint("GFS : Failed to prepare GFS : unknown mode %d\n", mode);
        return -1;
    }
    if (size < HEADER_BYTES) {
        DebugPrint("GFS : Failed to prepare GFS : %d bytes do not hold the %d-byte header\n", size, HEADER_BYTES);
        return -1;
    }
    // Built in a local and copied over only at the end, so a failed Prepare leaves the previous
    // archive values alone, while a successful one resets every field.
    GfsArchive a;
    if (buffer != nullptr) {
        a.base = static_cast<uint8_t*>(buffer);
        a.callerBuffer = 1;
    } else {
        a.base = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(size)));
        if (a.base == nullptr) {
            DebugPrint("GFS : Failed to allocate memory\n");
            g_GFSSaving = 0;
            g_GFSLoading = 0;
            return -1;
        }
    }
    // This clears a caller's buffer too, so the bytes to load must be put in after Prepare, not
    // before.
    memset(a.base, 0, static_cast<size_t>(size));
    a.data = a.base + HEADER_BYTES;
    a.cursor = a.data;
    a.capacity = size - HEADER_BYTES;
    a.codeVersion = codeVersion;
    a.version = codeVersion;
    // A load ignores the scramble argument, as the header tells Process whether the data is
    // scrambled.
    a.scramble = (mode == MODE_SAVE && scramble) ? 1 : 0;
    s_Archive = a;
    g_GFSSaving = mode == MODE_SAVE ? 1 : 0;
    g_GFSLoading = mode == MODE_LOAD ? 1 : 0;
    return 1;
}

int32_t GFS::Serialize(void* address, int32_t size, uint8_t /*ident*/, float itemVersion, const void* defaultData) {
    // The ident names the item only in a tagged layout, which this program does not write.
    GfsArchive& a = s_Archive;
    if (size < 0 || (address == nullptr && size > 0)) {
        DebugPrint("GFS : Serialize failed, bad item (%d bytes at %p)\n", size, address);
        return -1;
    }
    // An item version of 0 or less skips both version tests. Otherwise, with code at 1.2 and an
    // archive at 1.0, an item of version 1.1 gets its default on loading and the cursor stays put,
    // since the older save never wrote it. The call still returns 1.
    if (itemVersion > 0.0f) {
        if (itemVersion > a.codeVersion) {
            DebugPrint("GFS WARNING : attempting to serialize data newer than code\n");
            if (IsLoading()) {
                FillDefault(address, size, defaultData);
            }
            return IsActive() ? 1 : -1;
        }
        if (!IsActive()) {
            DebugPrint("GFS : Serialize failed, Save/Load is not active\n");
            return -1;
        }
        if (itemVersion > a.version) {
            if (IsLoading()) {
                FillDefault(address, size, defaultData);
            }
            DebugPrint("GFS WARNING : Serialize, Old data version\n");
            return 1;
        }
    }
    if (IsSaving()) {
        // Summed in 64 bits so that a large size cannot wrap. With a capacity of 100 and 96 bytes
        // used, 4 more fit exactly and 5 abort the save. Destroy then frees an allocated block, so
        // pointers from GetBase go stale.
        if (static_cast<int64_t>(a.length) + size > a.capacity) {
            DebugPrint("GFS ERROR : Stack overflow - SAVE ABORTED\n");
            Destroy();
            return -1;
        }
        if (size > 0) {
            memcpy(a.cursor, address, static_cast<size_t>(size));
        }
        a.cursor += size;
        a.length += static_cast<uint32_t>(size);
        return 1;
    }
    if (IsLoading()) {
        const int64_t read = a.cursor - a.data;
        if (read + size > a.capacity) {
            DebugPrint("GFS ERROR : Stack overflow - LOAD ABORTED\n");
            Destroy();
            return -1;
        }
        // The block may be larger than the saved data, so reads stop at the header's length and
        // not only at the capacity.
        if (read + size > static_cast<int64_t>(a.length)) {
            DebugPrint("GFS ERROR : Read past the end of the archive's %u bytes - LOAD ABORTED\n", a.length);
            Destroy();
            return -1;
        }
        if (size > 0) {
            memcpy(address, a.cursor, static_cast<size_t>(size));
        }
        a.cursor += size;
        return 1;
    }
    DebugPrint("GFS : Serialize failed, Save/Load is not active\n");
    return -1;
}

// Places a text marker in the stream to detect readers and writers that have drifted apart.
// Neither its length nor a terminator is stored, so a load must pass the same text. A mismatch
// only logs a warning, and the marker's bytes count as read.
void GFS::SerialIdent(const char* text, float version) {
    if (text == nullptr) {
        return;
    }
    if (version > s_Archive.codeVersion) {
        DebugPrint("GFS WARNING : attempting to serialize ident newer than code\n");
        return;
    }
    // An archive older than the marker does not contain it, so nothing may be consumed here.
    if (version > s_Archive.version) {
        DebugPrint("GFS WARNING : SerialIdent, Old data version\n");
        return;
    }
    size_t length = strlen(text);
    if (length > static_cast<size_t>(IDENT_LENGTH)) {
        length = IDENT_LENGTH;
    }
    char read[IDENT_LENGTH + 1] = {};
    if (IsLoading()) {
        if (Serialize(read, static_cast<int32_t>(length), 0, 0.0f, nullptr) == 1) {
            read[length] = '\0';
            if (strncmp(read, text, length) != 0) {
                DebugPrint("GFS WARNING : Ident data mis-alignment : %s\n", read);
            }
        }
        return;
    }
    memcpy(read, text, length);
    Serialize(read, static_cast<int32_t>(length), 0, 0.0f, nullptr);
}

// Finishes a save or opens a load, and is meant to run once per archive: a second call on a
// scrambled save is refused by Scramble and destroys it. Any failure while active destroys the
// archive.
int32_t GFS::Process(bool skipChecks) {
    GfsArchive& a = s_Archive;
    if (IsSaving()) {
        // Summed before scrambling, because the load compares its own sum after unscrambling.
        a.checksum = ByteSum(a.data, a.length);
        if (a.length < 4) {
            DebugPrint("GFS : Archive is to small : %d byte(s) \n", static_cast<int>(a.length));
            Destroy();
            return -1;
        }
        if (a.scramble && Scramble() != 1) {
            Destroy();
            return -1;
        }
        WriteU32(a.base, a.length);
        WriteU32(a.base + 4, FloatBits(a.codeVersion));
        WriteU32(a.base + 8, a.checksum);
        WriteU32(a.base + 12, a.scrambled);
        WriteU32(a.base + 16, a.scrambled ? a.seedWord : 0);
        DebugPrint("GFS : Game save archive proccessed\n");
        return 1;
    }
    if (IsLoading()) {
        a.length = GfsU32(a.base);
        a.version = BitsFloat(GfsU32(a.base + 4));
        a.checksum = GfsU32(a.base + 8);
        a.scrambled = GfsU32(a.base + 12);
        a.seedWord = GfsU32(a.base + 16);
        if (a.length < 4) {
            DebugPrint("GFS : Archive is to small : %d byte(s) \n", static_cast<int>(a.length));
            Destroy();
            return -1;
        }
        // A save that filled its capacity exactly loads with the same capacity.
        if (a.length > static_cast<uint32_t>(a.capacity)) {
            DebugPrint("GFS : Archive is smaller than header!!! : %u byte(s) \n", a.length);
            Destroy();
            return -1;
        }
        if (!skipChecks) {
            if (!(a.version <= a.codeVersion)) { // a NaN version counts as newer
                DebugPrint("GFS : Archive is newer than code version : Get latest code!!!!\n");
                Destroy();
                return -1;
            }
            if (a.version < a.codeVersion) {
                DebugPrint("GFS WARNING : Archive is older than code version\n");
            }
        }
        if (a.scrambled != 0 && Unscramble() != 1) {
            Destroy();
            return -1;
        }
        if (!skipChecks && (ByteSum(a.data, a.length) != a.checksum || a.length == 0)) {
            DebugPrint("GFS : Archive check sum failed, Archive data is invlid\n");
            Destroy();
            return -1;
        }
        // Lets Destroy warn about unread data only for loads that got this far; a load rejected
        // above has read nothing and would warn needlessly.
        a.processed = 1;
        DebugPrint("GFS : Game load archive proccessed\n");
        return 1;
    }
    DebugPrint("GFS : Archive proccessing failed, Save/Load is not active : no archive exists\n");
    return -1;
}

// Frees the block unless the caller supplied it, then resets the archive. The code version
// survives, so GetArchiveVersion still answers afterwards. Calling it with nothing active is
// harmless and also returns 1.
int32_t GFS::Destroy() {
    GfsArchive& a = s_Archive;
    if (IsLoading() && a.processed && a.cursor - a.data < static_cast<int64_t>(a.length)) {
        DebugPrint("GFS WARNING : not all data was loaded - possible data miss-alignment\n");
    }
    if (a.base != nullptr && !a.callerBuffer) {
        MemFree(a.base);
    }
    const float codeVersion = a.codeVersion;
    a = GfsArchive();
    a.codeVersion = codeVersion;
    a.version = codeVersion;
    g_GFSSaving = 0;
    g_GFSLoading = 0;
    DebugPrint("GFS : Archive destroyed\n");
    return 1;
}

uint8_t* GFS::GetBase() { return IsActive() ? s_Archive.base : nullptr; }

// Counts the bytes written while saving, but the bytes consumed so far while loading, so
// GetTotalSize during a load grows with the reads and is not the archive's full size.
int32_t GFS::GetUsed() {
    if (IsSaving()) {
        return static_cast<int32_t>(s_Archive.length);
    }
    if (IsLoading()) {
        return static_cast<int32_t>(s_Archive.cursor - s_Archive.data);
    }
    DebugPrint("GFS : Archive Size failed, Save/Load is not active : no archive exists\n");
    return -1;
}

int32_t GFS::GetTotalSize() { return IsActive() ? GetUsed() + HEADER_BYTES : 0; }

// Sums the data as it stands now; after Process has scrambled a save, this can differ from the sum
// in the header.
uint32_t GFS::Checksum() { return IsActive() ? ByteSum(s_Archive.data, s_Archive.length) : 0; }

// ---------------------------------------------------------------------------------
// Scrambling. It runs on a seed level of its own, so the game's random stream is left
// as it was.

bool GFS::SwapPairs(uint32_t n) {
    const uint32_t pairs = n / 4;
    if (pairs == 0) {
        return true;
    }
    uint8_t* taken = static_cast<uint8_t*>(MemAlloc(n));
    if (taken == nullptr) {
        DebugPrint("GFS : Scrambling failed : out of memory\n");
        return false;
    }
    memset(taken, 0, n);
    uint8_t* data = s_Archive.data;
    const int32_t half = static_cast<int32_t>(n / 2);
    for (uint32_t i = 0; i < pairs; ++i) {
        uint32_t p = static_cast<uint32_t>(RandNum::Rand(half) + half);
        uint32_t q = 2 * i;
        if (RandNum::RandSignedUnit(0) > kScrambleOddThreshold) {
            q = 2 * i + 1;
        }
        // This ends because there are fewer pairs than upper-half positions, so a free one
        // remains. Past the redraw limit the search steps upwards and wraps to the half: for n =
        // 10, 9 is followed by 5.
        for (int redraws = 0; taken[p]; ++redraws) {
            if (redraws < kMaxRedraws) {
                p = static_cast<uint32_t>(RandNum::Rand(half) + half);
            } else {
                p = p + 1 < n ? p + 1 : static_cast<uint32_t>(half);
            }
        }
        const uint8_t t = data[p];
        data[p] = data[q];
        data[q] = t;
        taken[p] = 1;
        taken[q] = 1;
    }
    MemFree(taken);
    return true;
}

// Swaps first and XORs second; Unscramble must mirror this in reverse. The seed goes into the
// header through seedWord, so the data can be loaded at a different address.
int32_t GFS::Scramble() {
    GfsArchive& a = s_Archive;
    if (!IsActive()) {
        DebugPrint("GFS : Encryption failed, Save/Load is not active : no archive exists\n");
        return -1;
    }
    if (a.scrambled) {
        DebugPrint("GFS : Connot re-encrypt data\n");
        return -1;
    }
    // The low 32 bits of the data's address, never 0: a zero seed would be replaced by
    // the clock and the data could never be unscrambled.
    uint32_t seed = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.data));
    if (seed == 0) {
        seed = 1;
    }
    if (!RandNum::PushSeeds(seed, kScrambleSeedConstant)) {
        DebugPrint("GFS : Encryption failed : no free seed level\n");
        return -1;
    }
    const bool swapped = SwapPairs(a.length);
    if (swapped) {
        // Restarting the stream makes the XOR bytes independent of how many draws the swaps used.
        // Unscramble needs this, as it has to XOR before it can repeat the swaps.
        RandNum::SetSeeds(seed, kScrambleSeedConstant);
        XorPass(a.data, a.length);
    }
    // Popped before the result is tested, so the failure path also gives the seed level back.
    RandNum::PopSeeds();
    if (!swapped) {
        return -1;
    }
    a.seedWord = seed;
    a.scrambled = 1;
    return 1;
}

int32_t GFS::Unscramble() {
    GfsArchive& a = s_Archive;
    if (!IsActive()) {
        DebugPrint("GFS : Decryption failed, Save/Load is not active : no archive exists\n");
        return -1;
    }
    if (!a.scrambled) {
        DebugPrint("GFS : Data is not encrypted\n");
        return -1;
    }
    if (a.seedWord == 0) {
        DebugPrint("GFS : Decryption failed : the seed word is 0\n");
        return -1;
    }
    if (!RandNum::PushSeeds(a.seedWord, kScrambleSeedConstant)) {
        DebugPrint("GFS : Decryption failed : no free seed level\n");
        return -1;
    }
    XorPass(a.data, a.length);
    // The swaps were drawn from the start of the stream when saving, so the stream is rewound
    // after the XOR pass has used it.
    RandNum::SetSeeds(a.seedWord, kScrambleSeedConstant);
    const bool swapped = SwapPairs(a.length);
    RandNum::PopSeeds();
    if (!swapped) {
        return -1;
    }
    // Marks the data as plain, so another Unscramble is refused instead of garbling it.
    a.scrambled = 0;
    return 1;
}
