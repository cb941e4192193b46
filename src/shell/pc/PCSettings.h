#pragma once
// The PC-only settings: opaque byte blobs, one per owner (two controllers, the
// renderer, the sound device), kept in "GVHX.cfg" in the save folder.
//
// File layout, little-endian u32 fields packed one after the other: version (10),
// number of controller blobs (2), then four counted blobs in the order controller 0,
// controller 1, renderer, sound; each is a u32 size followed by that many bytes.
// Every blob set in memory is written, so all four owners' settings persist.

#include <cstddef>
#include <cstdint>

class PCSettings {
public:
    static constexpr uint32_t kVersion = 10;
    static constexpr uint32_t kControllerCount = 2;
    static constexpr int kPathLength = 260;
    // A settings file larger than this is taken as damaged.
    static constexpr size_t kMaxFileBytes = 1u << 20;

    static PCSettings* GetInstance();
    // Deletes the one object at exit, when it was made (the next GetInstance makes a new one).
    static void DestroyInstance();

    PCSettings();
    virtual ~PCSettings();
    PCSettings(const PCSettings&) = delete;
    PCSettings& operator=(const PCSettings&) = delete;

    // Reads the file; true when it was read. No file leaves the blobs as they are. A
    // wrong version or count, or a damaged file (a size running past the end, a short
    // file, bytes after the last blob), is logged and counts as no settings: every blob is cleared (the owners use
    // their defaults) and nothing of the file is applied.
    bool LoadSettings();
    // Writes all four blobs as they stand (through a temporary file, replaced at the end,
    // so an interrupted save leaves the old file). A file that cannot be written is
    // logged and skipped.
    void SaveSettings();
    // Frees every blob.
    void ClearSettings();

    // Each getter copies at most `capacity` bytes of the blob into `destination` and
    // writes the number of bytes copied to `size` when given; with a null destination it
    // only reports the blob's full size. True when a blob is there. A blob larger than
    // the capacity is cut (and logged).
    bool GetControllerData(void* destination, uint32_t* size, uint32_t capacity, int player);
    bool GetRendererData(void* destination, uint32_t* size, uint32_t capacity);
    bool GetSoundData(void* destination, uint32_t* size, uint32_t capacity);
    // Replace the blob with a copy of the data (size 0 or null data empties it).
    void SetControllerData(const void* data, uint32_t size, int player);
    void SetRendererData(const void* data, uint32_t size);
    void SetSoundData(const void* data, uint32_t size);

    // The version read by the last load, or 10 after a save.
    uint32_t GetVersion() const { return m_Version; }
    // The settings file's name as the last load or save built it.
    const char* GetPath() const { return m_Path; }

private:
    struct Blob {
        uint8_t* data;
        uint32_t size;
    };
    enum { BLOB_CONTROLLER0, BLOB_CONTROLLER1, BLOB_RENDERER, BLOB_SOUND, BLOB_COUNT };

    bool BuildPath();
    bool GetBlob(int index, void* destination, uint32_t* size, uint32_t capacity) const;
    void SetBlob(int index, const void* data, uint32_t size);
    static void FreeBlob(Blob& blob);

    char m_Path[kPathLength];
    uint32_t m_Version;
    Blob m_Blobs[BLOB_COUNT];
};
