#pragma once
// The data-file index "cdfiles.dat": the sorted, upper-case list of the game's data
// files, each either packed (a stretch of the packed data file) or loose (a disk file
// under a folder the index names).
//
// The index is checked whole when it is loaded (magic, every count, offset and
// string terminator against the file's size, location words against the tables,
// stub numbers, name order); a damaged index is reported and not used, so that
// files are then opened from disk as named. Once loaded the index is read-only and
// may be searched from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>

class FileList {
public:
    static constexpr int NAME_LENGTH = 200; // buffers for names and full paths
    static constexpr int TEXT_LENGTH = 16;  // root and suffix texts
    static constexpr int32_t NOT_LISTED = -2;
    static constexpr int32_t LOOSE = -1;

    // The one global index.
    static FileList* GetInstance();

    FileList();
    ~FileList();
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    // Loads the index once; 0 when already open or when loading fails. The packed
    // data file is opened from `dataFolder` when given, else from the data folder of
    // the game's path table.
    int Open(const char* indexName, const char* dataFolder = nullptr);
    // Reads, checks and decodes the index; 1 on success. On failure nothing is kept.
    int Load(const char* indexName, const char* dataFolder = nullptr);
    // Decodes an index image (the whole file's bytes); true when it is sound.
    bool Parse(const uint8_t* data, size_t size);
    // Forgets the index (the packed data file stays with its manager).
    void Close();
    bool IsLoaded() const;

    // Packed index (>= 0) for a packed file; LOOSE with the full disk path in
    // `fullName` (NAME_LENGTH bytes) for a loose file; NOT_LISTED (the name copied)
    // otherwise. The extra word is written whenever the file is found.
    int32_t Lookup(const char* name, char* fullName, uint32_t* extraWord, uint32_t* second) const;
    // offset = block index x block size; false without an index or for a bad number.
    bool GetEntry(int32_t packedIndex, int64_t* offset, int32_t* size) const;
    // A packed file's stretch, or offset 0 and the size of a loose file that opens.
    bool GetFileExtent(const char* name, int64_t* offset, int32_t* size) const;
    bool Exists(const char* name) const;
    // Index of the name in the sorted list (case ignored), -1 when absent (logged).
    int32_t FindFile(const char* name) const;
    // Decoded name of entry `index`, at most `limit` - 1 characters; false when out of range.
    bool GetName(int32_t index, int limit, char* out) const;

    int32_t GetFileCount() const { return m_FileCount; }
    int32_t GetPackedCount() const { return m_PackedCount; }
    int32_t GetPathCount() const { return m_PathCount; }
    int32_t GetStubCount() const { return m_StubCount; }
    uint32_t GetBlockSize() const { return m_BlockSize; }
    const char* GetPackedFileName() const { return m_PackedName ? m_PackedName : ""; }
    const char* GetRoot() const { return m_Root; }
    const char* GetSuffix() const { return m_Suffix; }

private:
    void Reset();
    // Decodes name `index` into out (capacity bytes); false when it does not fit.
    bool DecodeName(int32_t index, char* out, size_t capacity) const;

    uint8_t* m_Block;
    uint32_t m_PackedMask;
    char m_Root[TEXT_LENGTH + 1];
    char m_Suffix[TEXT_LENGTH + 1];
    int32_t m_PathCount;
    const char** m_Paths;
    int32_t m_PackedCount;
    const char* m_PackedName;
    uint32_t m_BlockSize;
    int32_t m_FileCount;
    const uint32_t* m_NameOffsets; // into the name text
    const uint8_t* m_NameText;
    uint32_t m_NameTextSize;
    const uint32_t* m_Locations;
    const uint32_t* m_Extras;
    int32_t m_StubCount;
    const char** m_Stubs;
    const uint32_t* m_BlockIndexes;
    const uint32_t* m_Sizes;
    uint32_t* m_Tables; // decoded words of every table, one block
    std::atomic<bool> m_Loaded;
};
