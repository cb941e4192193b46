#pragma once
// Sample archives streamed into an archive bank (a T_ARCBANK, memory kind 3): the one
// way the game obtains a sample archive by name. Enough bank slots for the archive's
// ".raw" data are claimed before the archive starts loading.

#include <cstdint>

class SampleArchive;
class T_ARCBANK;

class SoundArcBank_c {
public:
    // The listed archive of that name (reference raised), else a new one in a run of
    // `blockCount` slots (negative: as many as its ".raw" needs). Null when no slots
    // are free or the name is too long (logged). The counterpart is SampleArchive::Release.
    static SampleArchive* StreamArchive(T_ARCBANK* bank, const char* name, uint32_t slotFlags, int32_t blockCount);
    // A file's size in whole slots of the bank; 0 when the file cannot be found (logged).
    static int32_t GetFileBlockCount(T_ARCBANK* bank, const char* fileName);
    static int32_t GetRawBlockCount(T_ARCBANK* bank, const char* archiveName);
};
