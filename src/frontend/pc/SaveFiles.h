#pragma once
// The save folder's files, and the one place that names them. A career lives in
// NAME.GVX in the save folder (the game's path 1); around a write there are:
//   NAME.GVX.bak   the last good save, copied before a save is replaced;
//   NAME.GVX.lock  present while an auto-save runs: a save that never finished;
//   NAME.GVX.tmp   the new save while it is written, renamed over NAME.GVX once it is
//                  whole on disk; NAME.GVX.bak.tmp likewise for the backup.
// NAME is 1-8 of A-Z, a-z, 0-9, '-', '_' and spaces between them; every other name is
// refused with a log, so that no path leaves the folder.
//
// A file is good when it is at most 80000 bytes, holds a whole save header whose
// length matches the file, a version not newer than this code's and a matching
// checksum. Every write goes through a temp file, a flush to disk, an atomic rename and
// a sync of the folder, with every call checked.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SaveFiles {
public:
    static constexpr int32_t MAX_NAME_CHARS = 8;
    // The save serialiser's settings of a save: capacity with the header, and version.
    static constexpr int32_t CAPACITY = 80000;
    static constexpr float VERSION = 0.076f;
    // The free space an auto-save asks for: this many saves' worth.
    static constexpr int32_t SPACE_SAVES = 4;

    enum class Kind : int32_t { Save = 0, Backup, Lock, Temp, BackupTemp };

    // Why a file is not good.
    enum class Check : int32_t {
        Good = 0,
        Missing,      // no such file
        Unreadable,   // it could not be opened or read
        TooLarge,     // over CAPACITY bytes
        TooShort,     // shorter than the header
        BadLength,    // the header's length does not match the file's size
        NewerVersion, // written by a newer version
        BadChecksum,  // the checksum (or the rest of the header) does not match
        BadName,      // the name is refused
    };
    static const char* CheckText(Check check);

    // What recovery did with a name's files.
    enum class Recovery : int32_t {
        Clean = 0,        // no lock: nothing to do (stray temps removed)
        RestoredBackup,   // the lock was there and the good backup replaced NAME.GVX
        KeptSave,         // the lock was there, no good backup, NAME.GVX is good and stays
        NothingGood,      // the lock was there and neither copy is good
        Failed,           // a file-system call failed; the lock stays for the next try
        BadName,
    };

    // 1-8 characters of A-Z, a-z, 0-9, '-', '_' and inner spaces.
    static bool IsValidName(const char* name);

    // The save folder as a game path with its trailing separator ("" when it is not
    // known or too long).
    static std::string Folder();
    // The path of a name's file of that kind, in the save folder. False (logged, out
    // emptied) for a refused name, a path over `capacity` or one that leaves the folder.
    static bool BuildPath(const char* name, Kind kind, char* out, size_t capacity);
    static std::string Path(const char* name, Kind kind); // "" when refused

    // Whether the bytes are a good save.
    static Check CheckBytes(const uint8_t* data, size_t size);
    // Reads a name's file of that kind whole (at most CAPACITY bytes) and checks it;
    // `bytes` holds the file when the answer is Good (and is emptied otherwise).
    static Check ReadGood(const char* name, Kind kind, std::vector<uint8_t>* bytes);
    static Check CheckFile(const char* name, Kind kind);

    static bool Exists(const char* name, Kind kind);
    static bool HasLock(const char* name) { return Exists(name, Kind::Lock); }

    // Interrupted auto-saves: with a lock, a good backup replaces NAME.GVX, else a good
    // NAME.GVX stays; then the lock goes. Stray temps go in every case.
    static Recovery Recover(const char* name);
    // Recover for every name in the folder with a lock or a temp file.
    static void RecoverAll();

    // Deletes NAME.GVX, its backup, lock and temps. False (logged) when one of them is
    // there and could not be deleted, or for a refused name.
    static bool Delete(const char* name);

    // The names of the saves in the folder: files "NAME.GVX" (the extension in any
    // case) with a good name that can be opened and read, the name as on disk, sorted, at
    // most `max`. A file that cannot be read is left out with a log; a file that reads
    // but is no good save is listed (loading it reports it). A file found readable is
    // not read again by later listings while it stays in the folder.
    static std::vector<std::string> List(int32_t max = 1 << 20);
    // The number of saves List gives.
    static int32_t Count();
    // The next listing reads every save again (the save check, at each start, begins so).
    static void ForgetReadable();

    // True when the folder's file system has room for SPACE_SAVES saves (true, logged,
    // when it cannot tell).
    static bool HasSpace();

    // Auto-save steps. Each is false (logged) on any failure.
    // The backup copy: NAME.GVX is copied to the backup through a temp file only when
    // no lock is there and NAME.GVX is good; otherwise the old backup stays (true). When
    // there is no NAME.GVX and `firstSave` is set, a stale backup is removed.
    static bool BackupSave(const char* name, bool firstSave);
    // Creates the empty lock and syncs the folder.
    static bool CreateLock(const char* name);
    // Writes the bytes to the temp file, flushes it, reads it back and checks it,
    // renames it over NAME.GVX and syncs the folder. On failure the temp goes and
    // NAME.GVX is untouched.
    static bool WriteSave(const char* name, const uint8_t* data, size_t size);
    // Deletes the lock and syncs the folder.
    static bool RemoveLock(const char* name);

    // Writes `size` bytes to `path` durably (temp `tempPath`, flush, replace, folder
    // sync); the shared tail of WriteSave and BackupSave.
    static bool WriteDurably(const std::string& path, const std::string& tempPath, const uint8_t* data, size_t size);
};
