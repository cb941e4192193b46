/*
 * Loads the data-file index, checks it once as a whole, and then answers where a named file lies:
 * in the packed data file or at a path on disk. Load reads the image and passes it to Parse, which
 * keeps a copy, decodes the tables and sets m_Loaded last. FindFile then searches the sorted names
 * through DecodeName, Lookup turns the hit into a packed number or a path, and GetEntry gives a
 * packed entry's offset and size. The lookups use the tables without a lock, so none may be
 * running while Close or Load replaces them.
 */
#include "core/FileList.h"

#include "core/Cfile.h"
#include "core/Cmemfile.h"
#include "core/DebugPrint.h"
#include "core/Memory.h"
#include "shell/pc/PCArchiveFileManager.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 48;
constexpr uint32_t kFolderBits = 0xE0000000u; // bits 29-31 of a loose file's location word
constexpr uint32_t kAloneBit = 0x20000000u;   // bit 29: the path is a complete folder

// Little-endian and read byte by byte, so p needs no alignment: the bytes 1, 2, 0, 0 give 513.
uint32_t ListU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Bounded walk over the index image.
struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t pos;

    bool Take(uint64_t count, const uint8_t** out) {
        // pos never exceeds size, so the subtraction cannot wrap, while pos + count could overflow
        // for a huge count. A refused Take leaves pos and the output as they were.
        if (count > size - pos) {
            return false;
        }
        *out = data + pos;
        pos += static_cast<size_t>(count);
        return true;
    }
    bool Word(uint32_t* out) {
        const uint8_t* p = nullptr;
        if (!Take(4, &p)) {
            return false;
        }
        *out = ListU32(p);
        return true;
    }
    bool Words(uint64_t count, uint32_t* out) {
        const uint8_t* p = nullptr;
        // The product is formed in 64 bits, so a 32-bit count from the file cannot overflow it.
        if (!Take(count * 4, &p)) {
            return false;
        }
        for (uint64_t i = 0; i < count; ++i) {
            out[i] = ListU32(p + i * 4);
        }
        return true;
    }
};

// True when a NUL lies in text[offset .. size).
bool TerminatedAt(const uint8_t* text, uint32_t size, uint32_t offset) {
    // The offset is tested first because size - offset would wrap for a larger one. In the 4 bytes
    // A, B, NUL, C, offset 0 passes but offset 3 fails, as no NUL follows it.
    return offset < size && memchr(text + offset, 0, size - offset) != nullptr;
}

void UpperCase(char* s) {
    for (; *s; ++s) {
        if (*s >= 'a' && *s <= 'z') {
            *s = static_cast<char>(*s - 'a' + 'A');
        }
    }
}

FileList g_FileList;

} // namespace

FileList* FileList::GetInstance() { return &g_FileList; }

FileList::FileList() : m_Block(nullptr), m_Tables(nullptr), m_Loaded(false) { Reset(); }

FileList::~FileList() { Close(); }

// Forgets the pointers without freeing anything; whoever calls it on a loaded list must have freed
// the blocks before.
void FileList::Reset() {
    m_Block = nullptr;
    m_Tables = nullptr;
    m_PackedMask = 0;
    m_Root[0] = '\0';
    m_Suffix[0] = '\0';
    m_PathCount = 0;
    m_Paths = nullptr;
    m_PackedCount = 0;
    m_PackedName = nullptr;
    m_BlockSize = 0;
    m_FileCount = 0;
    m_NameOffsets = nullptr;
    m_NameText = nullptr;
    m_NameTextSize = 0;
    m_Locations = nullptr;
    m_Extras = nullptr;
    m_StubCount = 0;
    m_Stubs = nullptr;
    m_BlockIndexes = nullptr;
    m_Sizes = nullptr;
}

// The flag goes down first, so that a lookup starting now refuses instead of using freed tables.
// Three blocks hold everything: the image copy with the texts, the decoded number tables, and the
// array of path and stub pointers.
void FileList::Close() {
    m_Loaded.store(false, std::memory_order_release);
    MemFreeAligned(m_Block);
    MemFree(m_Tables);
    MemFree(const_cast<char**>(m_Paths));
    Reset();
}

bool FileList::IsLoaded() const { return m_Loaded.load(std::memory_order_acquire); }

// Keeps an index that is already loaded and answers 0 for it, the same answer as for a failed
// load; Load replaces it instead.
int FileList::Open(const char* indexName, const char* dataFolder) {
    if (IsLoaded()) {
        return 0;
    }
    return Load(indexName, dataFolder);
}

int FileList::Load(const char* indexName, const char* dataFolder) {
    DebugPrint("Opening file data file \"%s\"\n", indexName ? indexName : "");
    // The old index has to go before the file is opened: while it is loaded, Cfile::Open would
    // look indexName up in it rather than open the disk file as named.
    if (IsLoaded()) {
        Close();
    }
    Cmemfile file(MEM_KIND_ARCHIVE);
    if (!file.Open(indexName, 0)) {
        DebugPrint("ERROR: could not open the data-file index \"%s\"; files are read from disk as named\n",
                   indexName ? indexName : "");
        return 0;
    }
    // Parse copies the image, so the memory file can be closed right after it, whatever the
    // result.
    const bool ok = Parse(file.GetBuffer(), static_cast<size_t>(file.GetSize()));
    file.Close();
    if (!ok) {
        DebugPrint("ERROR: the data-file index \"%s\" is damaged and is not used; files are read from disk as "
                   "named\n",
                   indexName ? indexName : "");
        return 0;
    }
    DebugPrint("Found %d stubs %d paths, %d files, %d archived\n", m_StubCount, m_PathCount, m_FileCount,
               m_PackedCount);
    if (m_PackedCount > 0) {
        bool opened = false;
        if (dataFolder != nullptr) {
            char path[NAME_LENGTH + 64];
            const int n = snprintf(path, sizeof(path), "%s%s", dataFolder, m_PackedName);
            // A result of sizeof(path) or more means the text was cut; such a path is not opened.
            opened = n > 0 && n < static_cast<int>(sizeof(path)) && PCArchiveFileManager::openManager(path);
        } else {
            opened = PCArchiveFileManager::openDataFile(m_PackedName);
        }
        if (opened) {
            const int64_t dataSize = PCArchiveFileManager::getDataFileSize();
            for (int32_t i = 0; i < m_PackedCount; ++i) {
                // With block size 2048, an entry at block 3 with 100 bytes ends at 3 * 2048 + 100
                // = 6244. An entry that ends too late is only logged, and the index stays in use.
                const int64_t end = static_cast<int64_t>(m_BlockIndexes[i]) * m_BlockSize + m_Sizes[i];
                if (end > dataSize) {
                    DebugPrint("ERROR: packed entry %d reaches past the end of \"%s\"; its reads will fail\n", i,
                               m_PackedName);
                }
            }
        } else {
            DebugPrint("ERROR: the packed data file \"%s\" did not open; packed files cannot be read\n",
                       m_PackedName);
        }
    }
    // The index counts as loaded even when the packed data file did not open, since loose files
    // can still be found through it.
    return 1;
}

bool FileList::Parse(const uint8_t* data, size_t size) {
    if (IsLoaded()) {
        Close();
    }
    if (data == nullptr || size < kHeaderSize) {
        DebugPrint("ERROR, file data index too short (%zu bytes)\n", size);
        return false;
    }
    if (memcmp(data, "file", 4) != 0) {
        char magic[5] = {};
        for (int i = 0; i < 4; ++i) {
            magic[i] = (data[i] >= 32 && data[i] < 127) ? static_cast<char>(data[i]) : '?';
        }
        DebugPrint("ERROR, incorrect file header '%s'\n", magic);
        return false;
    }
    Cursor c{data, size, 4};
    uint32_t h[11];
    // Cannot fail: the 4 bytes of the magic and these 11 words are the 48 bytes of kHeaderSize
    // tested above.
    c.Words(11, h);
    const int32_t version = static_cast<int32_t>(h[0]);
    const uint32_t mask = h[1], rootLen = h[2], suffixLen = h[3], pathCount = h[4], pathTextSize = h[5];
    const uint32_t packedCount = h[6], packedNameLen = h[7], blockSize = h[8], fileCount = h[9];
    const uint32_t namesPresent = h[10];
    // An old version is only logged; parsing goes on, and the checks below decide.
    if (version < 3) {
        DebugPrint("File data out of date.  Run filearc.\n");
    }
    const uint8_t* root = nullptr;
    const uint8_t* suffix = nullptr;
    // The lengths are limited because both texts are copied into the fixed arrays m_Root and
    // m_Suffix further down.
    if (rootLen > TEXT_LENGTH || suffixLen > TEXT_LENGTH || !c.Take(rootLen, &root) || !c.Take(suffixLen, &suffix) ||
        (rootLen > 0 && !TerminatedAt(root, rootLen, 0)) || (suffixLen > 0 && !TerminatedAt(suffix, suffixLen, 0))) {
        DebugPrint("ERROR, file data index: bad root or suffix text\n");
        return false;
    }
    // The counts are kept in signed 32-bit members, so larger ones are refused here.
    if (pathCount > 0x7FFFFFFF || packedCount > 0x7FFFFFFF || fileCount > 0x7FFFFFFF) {
        DebugPrint("ERROR, file data index: impossible counts\n");
        return false;
    }
    // Keep one copy of the image (texts are used in place) and decode the tables.
    uint8_t* block = static_cast<uint8_t*>(MemAllocAligned(size, 16));
    if (block == nullptr) {
        DebugPrint("ERROR, out of memory reading the file data index\n");
        return false;
    }
    memcpy(block, data, size);
    // From here on Take hands out pointers into the copy, which outlives the caller's image. A
    // text that is kept by pointer must therefore be taken after this line; root and suffix still
    // point into the caller's image and are copied into members before Parse returns.
    c.data = block;

    bool ok = true;
    // Names the step tried last and is printed only when ok is false. Each later step tests ok
    // before it touches fail, so the first failure keeps its message.
    const char* fail = "";
    uint32_t* tables = nullptr;
    const char** pointers = nullptr;
    uint32_t stubCount = 0, stubTextSize = 0;
    const uint8_t* pathText = nullptr;
    const uint8_t* packedName = nullptr;
    const uint8_t* stubText = nullptr;
    const uint8_t* nameText = nullptr;
    uint32_t nameTextSize = 0;
    uint32_t *pathOffsets = nullptr, *blockIndexes = nullptr, *sizes = nullptr, *nameOffsets = nullptr;
    uint32_t *locations = nullptr, *extras = nullptr, *stubOffsets = nullptr;

    // Every count must fit the bytes that are left before anything is allocated for it.
    const uint64_t remaining = size - c.pos;
    // One word per path (its offset), two per packed file (block and size) and three per listed
    // file (name offset, location, extra word). 10 paths, 4 packed and 100 listed files make 10 +
    // 8 + 300 = 318 words.
    const uint64_t words = static_cast<uint64_t>(pathCount) + 2ull * packedCount + 3ull * fileCount;
    if (words * 4 > remaining) {
        ok = false;
        fail = "counts larger than the file";
    }
    if (ok) {
        // Stub offsets are counted once their number is known; leave room for them.
        tables = static_cast<uint32_t*>(MemAlloc(static_cast<size_t>(words + 1) * 4));
        ok = tables != nullptr;
        fail = "out of memory";
    }
    if (ok) {
        // The tables lie back to back in one allocation. With 10 paths, 4 packed and 100 listed
        // files they start at words 0, 10, 14, 18, 118 and 218.
        pathOffsets = tables;
        blockIndexes = pathOffsets + pathCount;
        sizes = blockIndexes + packedCount;
        nameOffsets = sizes + packedCount;
        locations = nameOffsets + fileCount;
        extras = locations + fileCount;
        ok = c.Words(pathCount, pathOffsets) && c.Take(pathTextSize, &pathText);
        fail = "path table truncated";
    }
    // With no packed files nothing is read for the name or the two tables, even if the header
    // gives a name length, and m_PackedName stays null.
    if (ok && packedCount > 0) {
        ok = packedNameLen > 0 && c.Take(packedNameLen, &packedName) && TerminatedAt(packedName, packedNameLen, 0) &&
             packedName[0] != '\0' && c.Words(packedCount, blockIndexes) && c.Words(packedCount, sizes);
        fail = "packed file table truncated or its name unterminated";
        if (ok && blockSize == 0) {
            ok = false;
            fail = "block size 0";
        }
        // Load puts the data folder directly in front of this name, so it may hold no separators;
        // a leading # is the mark by which Cfile skips the index.
        if (ok && (strchr(reinterpret_cast<const char*>(packedName), '/') ||
                   strchr(reinterpret_cast<const char*>(packedName), '\\') || packedName[0] == '#')) {
            ok = false;
            fail = "packed file name is not a plain file name";
        }
        for (uint32_t i = 0; ok && i < packedCount; ++i) {
            // GetEntry hands the size out as a signed 32-bit number.
            if (sizes[i] > 0x7FFFFFFFu) {
                ok = false;
                fail = "packed size too large";
            }
        }
    }
    if (ok && fileCount > 0) {
        ok = c.Words(fileCount, nameOffsets) && c.Words(fileCount, locations) && c.Words(fileCount, extras);
        fail = "file tables truncated";
    }
    if (ok) {
        ok = c.Word(&stubCount);
        fail = "stub count missing";
    }
    if (ok && stubCount > 0) {
        // 0x7FFF is the highest number a two-byte stub code can spell: (255 - 128) * 256 + 255 =
        // 32767. The remaining bytes are measured after the text size word has been taken, so the
        // order of these conditions matters.
        ok = stubCount <= 0x7FFF && c.Word(&stubTextSize) && static_cast<uint64_t>(stubCount) * 4 <= size - c.pos;
        fail = "stub table truncated";
        if (ok) {
            // The stub count is known only now, so the tables move to a larger block with the stub
            // offsets at the end. Every pointer into the old block must be derived again. If the
            // allocation fails, tables still names the old block and the common exit frees it.
            uint32_t* grown = static_cast<uint32_t*>(MemAlloc(static_cast<size_t>(words + stubCount + 1) * 4));
            ok = grown != nullptr;
            fail = "out of memory";
            if (ok) {
                memcpy(grown, tables, static_cast<size_t>(words) * 4);
                MemFree(tables);
                tables = grown;
                pathOffsets = tables;
                blockIndexes = pathOffsets + pathCount;
                sizes = blockIndexes + packedCount;
                nameOffsets = sizes + packedCount;
                locations = nameOffsets + fileCount;
                extras = locations + fileCount;
                stubOffsets = extras + fileCount;
                ok = c.Words(stubCount, stubOffsets) && c.Take(stubTextSize, &stubText);
                fail = "stub text truncated";
            }
        }
    }
    if (ok && namesPresent != 0) {
        // The name text is whatever is left of the image, so this Take asks for exactly the bytes
        // that remain.
        nameTextSize = static_cast<uint32_t>(size - c.pos);
        c.Take(nameTextSize, &nameText);
    } else if (ok && fileCount > 0) {
        ok = false;
        fail = "file names missing";
    }
    // Texts: every offset must land inside its text and reach a terminator.
    for (uint32_t i = 0; ok && i < pathCount; ++i) {
        // Paths and stubs are later used as plain C strings with no bounds at hand, which is why
        // each must end inside its text.
        ok = TerminatedAt(pathText, pathTextSize, pathOffsets[i]);
        fail = "path offset out of range or unterminated";
    }
    for (uint32_t i = 0; ok && i < stubCount; ++i) {
        ok = TerminatedAt(stubText, stubTextSize, stubOffsets[i]);
        fail = "stub offset out of range or unterminated";
    }
    if (ok) {
        // One array holds the path pointers followed by the stub pointers; m_Stubs is its tail, so
        // only m_Paths is freed. The extra element again avoids an empty request.
        pointers = static_cast<const char**>(MemAlloc((static_cast<size_t>(pathCount) + stubCount + 1) * sizeof(char*)));
        ok = pointers != nullptr;
        fail = "out of memory";
    }
    // No member has been changed up to here, so freeing the local blocks is enough.
    if (!ok) {
        DebugPrint("ERROR, file data index: %s\n", fail);
        MemFree(tables);
        MemFreeAligned(block);
        return false;
    }
    for (uint32_t i = 0; i < pathCount; ++i) {
        pointers[i] = reinterpret_cast<const char*>(pathText + pathOffsets[i]);
    }
    for (uint32_t i = 0; i < stubCount; ++i) {
        pointers[pathCount + i] = reinterpret_cast<const char*>(stubText + stubOffsets[i]);
    }

    // The members are filled before the names are checked because DecodeName works on them.
    // m_Loaded is still false, so the public lookups go on refusing meanwhile.
    m_Block = block;
    m_Tables = tables;
    m_PackedMask = mask;
    memcpy(m_Root, root ? reinterpret_cast<const char*>(root) : "", rootLen);
    m_Root[rootLen] = '\0';
    memcpy(m_Suffix, suffix ? reinterpret_cast<const char*>(suffix) : "", suffixLen);
    m_Suffix[suffixLen] = '\0';
    m_PathCount = static_cast<int32_t>(pathCount);
    m_Paths = pointers;
    m_PackedCount = static_cast<int32_t>(packedCount);
    m_PackedName = reinterpret_cast<const char*>(packedName);
    m_BlockSize = blockSize;
    m_FileCount = static_cast<int32_t>(fileCount);
    m_NameOffsets = nameOffsets;
    m_NameText = nameText;
    m_NameTextSize = nameTextSize;
    m_Locations = locations;
    m_Extras = extras;
    m_StubCount = static_cast<int32_t>(stubCount);
    m_Stubs = pointers + pathCount;
    m_BlockIndexes = blockIndexes;
    m_Sizes = sizes;

    // Names: each decodes within bounds, is upper case, and the list is sorted.
    char previous[NAME_LENGTH];
    char current[NAME_LENGTH];
    for (int32_t i = 0; ok && i < m_FileCount; ++i) {
        if (!DecodeName(i, current, sizeof(current))) {
            ok = false;
            fail = "file name offset, stub number or length out of range";
            break;
        }
        for (const char* p = current; *p; ++p) {
            if (*p >= 'a' && *p <= 'z') {
                ok = false;
                fail = "file name not in upper case";
            }
        }
        // Each name must be strictly greater than the one before, which refuses duplicates as
        // well. The binary search in FindFile relies on this order.
        if (ok && i > 0 && strcmp(previous, current) >= 0) {
            ok = false;
            fail = "file names not sorted";
        }
        const uint32_t word = m_Locations[i];
        if (ok && (word & m_PackedMask) != 0) {
            // What is left after removing the mask bits is the packed number: with mask
            // 0x80000000, the word 0x80000007 means entry 7. Staying below packedCount also keeps
            // it non-negative as an int32_t, and callers take an answer of 0 or more as packed.
            ok = (word & ~m_PackedMask) < packedCount;
            fail = "packed index out of range";
        } else if (ok) {
            // 0x20000005 has bit 29 set and means path 5 as a complete folder. Without bit 29 the
            // whole word is the path number, so stray high bits fail the range test.
            const uint32_t path = (word & kAloneBit) ? (word & ~kFolderBits) : word;
            ok = path < pathCount;
            fail = "path index out of range";
        }
        memcpy(previous, current, sizeof(previous));
    }
    // The members already point into these blocks, so this exit must also Reset them, or Close
    // would free the blocks a second time.
    if (!ok) {
        DebugPrint("ERROR, file data index: %s\n", fail);
        MemFree(tables);
        MemFree(pointers);
        MemFreeAligned(block);
        Reset();
        return false;
    }
    // Set last, with release order: a thread that sees true through IsLoaded also sees the
    // finished tables.
    m_Loaded.store(true, std::memory_order_release);
    return true;
}

// Writes the name with its terminator, so it may have at most capacity - 1 characters. It does not
// ask for m_Loaded, because Parse calls it before that is set. After a false answer, out may hold
// part of a name without a terminator and must not be used.
bool FileList::DecodeName(int32_t index, char* out, size_t capacity) const {
    if (index < 0 || index >= m_FileCount || capacity == 0) {
        return false;
    }
    out[0] = '\0';
    const uint32_t offset = m_NameOffsets[index];
    // Without stubs the offset leads straight to the name as plain text.
    if (m_StubCount == 0) {
        if (!TerminatedAt(m_NameText, m_NameTextSize, offset)) {
            return false;
        }
        const char* plain = reinterpret_cast<const char*>(m_NameText + offset);
        const size_t length = strlen(plain);
        if (length >= capacity) {
            return false;
        }
        memcpy(out, plain, length + 1);
        return true;
    }
    // Stub numbers: one byte below 128, else two bytes (the second may be 0), up to a 0 byte.
    size_t length = 0;
    uint32_t at = offset;
    for (;;) {
        if (at >= m_NameTextSize) {
            return false;
        }
        uint32_t stub = m_NameText[at++];
        if (stub == 0) {
            break;
        }
        if (stub >= 128) {
            if (at >= m_NameTextSize) {
                return false;
            }
            // The bytes 5, 129, 2, 0 spell stubs 5 and (129 - 128) * 256 + 2 = 258, then end.
            // After 129 a 0 is the low half of stub 256; it ends the name only where a new number
            // would begin.
            stub = (stub - 128) * 256 + m_NameText[at++];
        }
        if (stub < 1 || stub > static_cast<uint32_t>(m_StubCount)) {
            return false;
        }
        // Stub numbers start at 1 because 0 is the end mark, so stub 1 is element 0.
        const char* piece = m_Stubs[stub - 1];
        const size_t n = strlen(piece);
        if (length + n >= capacity) {
            return false;
        }
        memcpy(out + length, piece, n);
        length += n;
    }
    out[length] = '\0';
    return true;
}

bool FileList::GetName(int32_t index, int limit, char* out) const {
    if (!IsLoaded() || out == nullptr || limit <= 0) {
        return false;
    }
    char name[NAME_LENGTH];
    if (!DecodeName(index, name, sizeof(name))) {
        return false;
    }
    // limit counts the terminator, and a longer name is cut: LEVEL1 with limit 5 gives LEVE.
    snprintf(out, static_cast<size_t>(limit), "%s", name);
    return true;
}

int32_t FileList::FindFile(const char* name) const {
    if (!IsLoaded() || name == nullptr) {
        return -1;
    }
    char query[NAME_LENGTH];
    snprintf(query, sizeof(query), "%s", name);
    // The index holds upper-case names only, so raising the query makes the search ignore the case
    // of ASCII letters.
    UpperCase(query);
    int32_t lo = 0;
    int32_t hi = m_FileCount;
    char entry[NAME_LENGTH];
    // A listed name lies in lo..hi-1. lo moves to mid rather than past it, so the loop ends by the
    // one-entry test below, not by an empty range. Among 5 names, looking for number 3 tries 2,
    // sets lo to 2 and then hits 3.
    while (m_FileCount > 0) {
        const int32_t mid = (lo + hi) / 2;
        if (!DecodeName(mid, entry, sizeof(entry))) {
            break;
        }
        const int order = strcmp(query, entry);
        if (order == 0) {
            return mid;
        }
        // One entry was left and it has just been compared, so the name is not listed.
        if (hi <= lo + 1) {
            break;
        }
        if (order < 0) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    DebugPrint("WARNING file \"%s\" not found in filelist\n", query);
    return -1;
}

// fullName needs room for NAME_LENGTH characters. It starts as the name given and is replaced only
// for a loose file, so a packed or unlisted name comes back as it was asked for, cut to fit.
int32_t FileList::Lookup(const char* name, char* fullName, uint32_t* extraWord, uint32_t* /*second*/) const {
    if (fullName != nullptr) {
        snprintf(fullName, NAME_LENGTH, "%s", name ? name : "");
    }
    if (!IsLoaded() || name == nullptr) {
        return NOT_LISTED;
    }
    const int32_t index = FindFile(name);
    if (index < 0) {
        return NOT_LISTED;
    }
    if (extraWord != nullptr) {
        *extraWord = m_Extras[index];
    }
    const uint32_t word = m_Locations[index];
    if ((word & m_PackedMask) != 0) {
        return static_cast<int32_t>(word & ~m_PackedMask);
    }
    char decoded[NAME_LENGTH];
    // The result needs no test: Parse has already decoded every name into a buffer of this size.
    DecodeName(index, decoded, sizeof(decoded));
    int n = 0;
    char path[NAME_LENGTH];
    // No separators are added, so the texts must bring their own. Root R/, path P/, name N and
    // suffix .S give R/P/N.S, or P/N.S when bit 29 leaves the root out.
    if (word & kAloneBit) {
        n = snprintf(path, sizeof(path), "%s%s%s", m_Paths[word & ~kFolderBits], decoded, m_Suffix);
    } else {
        n = snprintf(path, sizeof(path), "%s%s%s%s", m_Root, m_Paths[word], decoded, m_Suffix);
    }
    // A cut path would name another file, so the lookup fails instead. The path was built in a
    // local buffer, which leaves fullName with the name given.
    if (n < 0 || n >= NAME_LENGTH) {
        DebugPrint("ERROR: path of \"%s\" is longer than %d characters\n", decoded, NAME_LENGTH - 1);
        return NOT_LISTED;
    }
    if (fullName != nullptr) {
        memcpy(fullName, path, static_cast<size_t>(n) + 1);
    }
    return LOOSE;
}

bool FileList::GetEntry(int32_t packedIndex, int64_t* offset, int32_t* size) const {
    if (!IsLoaded() || packedIndex < 0 || packedIndex >= m_PackedCount) {
        return false;
    }
    // The block number is widened before the multiplication: block 3000000 of 2048 bytes lies at
    // 6144000000, beyond 32 bits.
    if (offset) {
        *offset = static_cast<int64_t>(m_BlockIndexes[packedIndex]) * m_BlockSize;
    }
    if (size) {
        *size = static_cast<int32_t>(m_Sizes[packedIndex]);
    }
    return true;
}

// Gives a packed file's place in the data file. A loose file is opened to learn its size and has
// offset 0, being a file of its own.
bool FileList::GetFileExtent(const char* name, int64_t* offset, int32_t* size) const {
    if (!IsLoaded()) {
        return false;
    }
    char fullName[NAME_LENGTH];
    const int32_t found = Lookup(name, fullName, nullptr, nullptr);
    if (found >= 0) {
        return GetEntry(found, offset, size);
    }
    if (found == NOT_LISTED) {
        return false;
    }
    // fullName is already a disk path, not an index name, so # makes Cfile open it as it stands;
    // the buffer has one more character for that mark.
    char diskName[NAME_LENGTH + 1];
    snprintf(diskName, sizeof(diskName), "#%s", fullName);
    Cfile file;
    if (!file.Open(diskName, 0)) {
        return false;
    }
    if (offset) {
        *offset = 0;
    }
    if (size) {
        *size = file.GetSize();
    }
    file.Close();
    return true;
}

// A loose file must really open to count as existing, while a packed one needs only its index
// entry. Without a loaded index the answer is false.
bool FileList::Exists(const char* name) const {
    int64_t offset = 0;
    int32_t size = 0;
    return GetFileExtent(name, &offset, &size);
}
