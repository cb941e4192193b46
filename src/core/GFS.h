#pragma once
// GFS: the binary serialiser of save games. There is one archive at a time, saving or
// loading.
//
// A save: Prepare(1, ...), every saveable object's Serialize calls in a fixed order,
// Process, write GetTotalSize() bytes from GetBase(), Destroy.
// A load: Prepare(0, ...), read the save file (header and data) into GetBase(),
// Process, the same Serialize calls (now copying into the objects), Destroy.
//
// Layout, little-endian:
//   0  u32 length      bytes of data after the header
//   4  f32 version     the code version at saving time
//   8  u32 checksum    sum of the plain data bytes, modulo 2^32
//   12 u32 scrambled   1 when the data is scrambled
//   16 u32 seed word   the first scramble seed (0 when not scrambled)
//   20 the items' bytes back to back, no tags or separators
//
// Scrambling only hides the data from a casual look; it protects nothing, and the
// byte-sum checksum only catches accidents. Every value a load delivers must still be
// checked by the object that reads it.
//
// Loads are bounded by the header's length: an item that would read past it fails
// the load (logged, archive destroyed). Items newer than the code or the archive take
// their defaults (or zeros) without reading.
//
// Main thread only.

#include <cstdint>

// Set while a save archive (g_GFSSaving) or a load archive (g_GFSLoading) exists;
// serialise functions read them to know the direction.
extern uint8_t g_GFSSaving;
extern uint8_t g_GFSLoading;

class GFS {
public:
    enum Mode : int32_t { MODE_LOAD = 0, MODE_SAVE = 1 };
    static constexpr int32_t HEADER_BYTES = 20;
    static constexpr int32_t IDENT_LENGTH = 127;
    // The fixed second seed of the scrambling stream. Saves written with another value
    // do not load: it must keep this value for ever.
    static constexpr uint32_t kScrambleSeedConstant = 0x6A3Du;
    // A pair-swap draw above this picks the odd byte of the pair (kept for ever, as above).
    static constexpr float kScrambleOddThreshold = 0.0f;

    // Starts an archive: mode 1 saves (scrambled when asked), mode 0 loads. `size`
    // counts the header; the data capacity is size - 20. With a buffer the archive uses
    // its first `size` bytes (cleared) and never frees it; without one it allocates.
    // 1, or -1 (logged) for another mode, a size below the header, no memory, or an
    // archive already active (which is left untouched).
    static int32_t Prepare(int32_t mode, int32_t size, float codeVersion, bool scramble, void* buffer);
    // Copies `size` bytes between the object and the archive. An item version above 0
    // is tested against the code's and the archive's versions. 1 when the bytes were
    // copied or defaulted, -1 on failure.
    static int32_t Serialize(void* address, int32_t size, uint8_t ident, float itemVersion, const void* defaultData);
    // Writes (saving) or checks (loading) a text as an item: a consistency mark.
    static void SerialIdent(const char* text, float version);
    // Saving: checksum, optional scrambling, header. Loading: header checks,
    // unscrambling, checksum. 1, or -1 with the archive destroyed.
    static int32_t Process(bool skipChecks);
    // Ends the archive (frees an owned buffer); 1.
    static int32_t Destroy();

    // The buffer's start (the header), or null when no archive is active.
    static uint8_t* GetBase();
    // Saving: the data length; loading: the bytes read so far; -1 (logged) when inactive.
    static int32_t GetUsed();
    // GetUsed() + 20; 0 when inactive.
    static int32_t GetTotalSize();
    // The byte sum of the data's length bytes; 0 when inactive.
    static uint32_t Checksum();

    static bool IsSaving() { return g_GFSSaving != 0; }
    static bool IsLoading() { return g_GFSLoading != 0; }
    static bool IsActive() { return IsSaving() || IsLoading(); }
    // The archive's version (the header's when loading, the code's when saving).
    static float GetArchiveVersion();

private:
    static int32_t Scramble();
    static int32_t Unscramble();
    // The pair swaps of the scrambling stream over `n` data bytes; false without memory.
    static bool SwapPairs(uint32_t n);
};
