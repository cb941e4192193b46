/*
 * Keeps each career as a file in the save folder, with a backup, a lock and temporary files beside
 * it under the same name. Names are checked and turned into paths in one place, and contents are
 * judged by CheckBytes before they are written, backed up or restored. A lock tells Recover that a
 * save was interrupted, so the steps of a save have to run in the order BackupSave, CreateLock,
 * WriteSave, RemoveLock. New contents go through WriteDurably, which replaces a file only once its
 * successor is complete. The one state kept in memory is the listing's record of readable files.
 */
#include "frontend/pc/SaveFiles.h"

#include "core/DebugPrint.h"
#include "core/GFS.h"
#include "platform/win32/DurableFiles.h"
#include "shell/GamePaths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unordered_map>

namespace {

// BuildPath picks an entry by the numeric value of Kind, so the order here has to follow that
// enum. RecoverAll and List spell out the suffixes they look for, and a change here must be made
// there too.
const char* const kSuffixes[] = {".GVX", ".GVX.bak", ".GVX.lock", ".GVX.tmp", ".GVX.bak.tmp"};

// Least significant byte first, read one at a time so that neither alignment nor the machine's
// byte order matters: 01 02 00 00 gives 513.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

float ReadF32(const uint8_t* p) {
    const uint32_t bits = ReadU32(p);
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// Needs at least one character before the suffix: "abc.gvx" matches ".GVX" with a base length of
// 3, while a file called just ".GVX" does not match. The base length is written only on a match.
bool EndsWithNoCase(const std::string& text, const char* suffix, size_t* baseLength) {
    const size_t n = strlen(suffix);
    if (text.size() <= n || strcasecmp(text.c_str() + text.size() - n, suffix) != 0) {
        return false;
    }
    *baseLength = text.size() - n;
    return true;
}

// Deletes a file; a missing file is no error.
bool DeleteIfThere(const std::string& path) {
    const int error = DurableDelete(path.c_str());
    if (error != 0 && error != ENOENT) {
        DebugPrint("ERROR: SaveFiles: cannot delete %s: %s\n", path.c_str(), strerror(error));
        return false;
    }
    return true;
}

// Creating, deleting and renaming change the folder's entries, not a file's bytes, so they need
// this sync of their own to last through a power cut.
bool SyncFolder() {
    const std::string folder = SaveFiles::Folder();
    const int error = DurableSyncFolder(folder.c_str());
    if (error != 0) {
        DebugPrint("ERROR: SaveFiles: cannot sync the save folder %s: %s\n", folder.c_str(), strerror(error));
        return false;
    }
    return true;
}

// Reads a whole file of at most `limit` bytes. ENOENT when missing, EFBIG when larger.
int ReadWhole(const std::string& path, size_t limit, std::vector<uint8_t>* bytes) {
    bytes->clear();
    DurableFile file;
    int error = DurableOpenFile(path.c_str(), DurableOpen::Read, &file);
    if (error != 0) {
        return error;
    }
    // One byte of room beyond the limit reveals a larger file without reading all of it: with a
    // limit of 100, a total of 101 means EFBIG and a total of 100 still fits.
    bytes->resize(limit + 1);
    size_t total = 0;
    while (total < bytes->size()) {
        size_t got = 0;
        error = DurableRead(&file, bytes->data() + total, bytes->size() - total, &got);
        if (error == EINTR) {
            continue;
        }
        if (error != 0 || got == 0) {
            break;
        }
        total += got;
    }
    DurableClose(&file); // nothing was written: a failed close loses nothing
    bytes->resize(total);
    // A read that broke off hands back no partial bytes, only its error.
    if (error != 0) {
        bytes->clear();
        return error;
    }
    if (total > limit) {
        bytes->clear();
        return EFBIG;
    }
    return 0;
}

// Writes every byte, going on after short writes and interruptions.
int WriteAll(DurableFile* file, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        size_t written = 0;
        const int error = DurableWrite(file, data + done, size - done, &written);
        if (error == EINTR) {
            continue;
        }
        if (error != 0) {
            return error;
        }
        if (written == 0) {
            return ENOSPC; // no progress: the disk takes no more
        }
        done += written;
    }
    return 0;
}

// The save files the listing has found readable, by their names on disk, in the folder
// they were read in. Seeing that a file opens and reads takes a few system calls; a
// listing repeats them only for a file it has not found readable before. Each listing
// marks the files it met with its own round, and forgets the others (gone from the
// folder): a file that comes back is read again.
struct ReadableFiles {
    std::string folder;
    std::unordered_map<std::string, uint32_t> rounds; // file -> the last listing that met it
    uint32_t round = 0;
};

// One record for the whole program, made at the first call and shared by List and ForgetReadable.
ReadableFiles& Readable() {
    static ReadableFiles readable;
    return readable;
}

// Whether the file opens and its first byte reads (an empty file reads, as empty): 0, or
// the error that stopped it.
int TryRead(const std::string& path) {
    DurableFile file;
    int error = DurableOpenFile(path.c_str(), DurableOpen::Read, &file);
    if (error != 0) {
        return error;
    }
    uint8_t byte = 0;
    size_t got = 0;
    do {
        error = DurableRead(&file, &byte, 1, &got);
    } while (error == EINTR);
    DurableClose(&file); // nothing was written: a failed close loses nothing
    return error;
}

} // namespace

const char* SaveFiles::CheckText(Check check) {
    switch (check) {
    case Check::Good:
        return "good";
    case Check::Missing:
        return "missing";
    case Check::Unreadable:
        return "unreadable";
    case Check::TooLarge:
        return "too large";
    case Check::TooShort:
        return "shorter than its header";
    case Check::BadLength:
        return "length does not match its header";
    case Check::NewerVersion:
        return "written by a newer version";
    case Check::BadChecksum:
        return "checksum does not match";
    case Check::BadName:
        return "refused name";
    }
    return "?";
}

bool SaveFiles::IsValidName(const char* name) {
    if (name == nullptr) {
        return false;
    }
    // Looks one character past the limit, enough to tell a name that is too long from one that
    // just fits without walking the rest of it.
    const size_t length = strnlen(name, MAX_NAME_CHARS + 1);
    if (length == 0 || length > static_cast<size_t>(MAX_NAME_CHARS)) {
        return false;
    }
    // Spaces are allowed inside a name but not at either end.
    if (name[0] == ' ' || name[length - 1] == ' ') {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        // Dots and both slashes are outside this set, so a name can bring neither an extension nor
        // a folder of its own into the path.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == ' ';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The result ends in a separator, so callers can append a file name directly. An empty string
// means that no folder is set or that its path is too long, and callers have to test for it.
std::string SaveFiles::Folder() {
    const char* folder = GamePaths::getInstance()->getPath(GamePaths::SAVE);
    if (folder == nullptr || folder[0] == '\0') {
        return "";
    }
    std::string text = folder;
    if (text.back() != '\\' && text.back() != '/') {
        text += '\\';
    }
    if (text.size() >= static_cast<size_t>(PATH_MAX)) {
        return "";
    }
    return text;
}

bool SaveFiles::BuildPath(const char* name, Kind kind, char* out, size_t capacity) {
    // Emptied before any check, so a refusal leaves an empty string in the buffer instead of an
    // old path.
    if (out != nullptr && capacity > 0) {
        out[0] = '\0';
    }
    if (out == nullptr || capacity == 0) {
        return false;
    }
    if (!IsValidName(name)) {
        // Prints 40 characters at most, since a refused name may be of any length.
        DebugPrint("ERROR: SaveFiles: refused save name \"%.40s\"\n", name ? name : "(null)");
        return false;
    }
    const auto index = static_cast<size_t>(kind);
    if (index >= sizeof(kSuffixes) / sizeof(kSuffixes[0])) {
        return false;
    }
    const std::string folder = Folder();
    if (folder.empty()) {
        DebugPrint("ERROR: SaveFiles: no save folder\n");
        return false;
    }
    const size_t limit = std::min(capacity, static_cast<size_t>(PATH_MAX));
    const int n = snprintf(out, limit, "%s%s%s", folder.c_str(), name, kSuffixes[index]);
    // snprintf returns the length the whole path needs without its terminator, so a result equal
    // to the limit is already cut short: 10 characters do not fit in a limit of 10.
    if (n < 0 || static_cast<size_t>(n) >= limit) {
        DebugPrint("ERROR: SaveFiles: the path of save \"%s\" is too long\n", name);
        out[0] = '\0';
        return false;
    }
    // The file's own name must be one entry of the folder.
    const char* file = out + folder.size();
    if (strchr(file, '/') != nullptr || strchr(file, '\\') != nullptr || strcmp(file, ".") == 0 ||
        strcmp(file, "..") == 0) {
        DebugPrint("ERROR: SaveFiles: the path of save \"%s\" leaves the save folder\n", name);
        out[0] = '\0';
        return false;
    }
    return true;
}

// An empty string stands for any failure of BuildPath; WriteDurably refuses it, and the other
// users test for it or have checked the name beforehand.
std::string SaveFiles::Path(const char* name, Kind kind) {
    char path[PATH_MAX];
    return BuildPath(name, kind, path, sizeof(path)) ? std::string(path) : std::string();
}

// The header begins with four 32-bit fields: the body's length at 0, the version at 4, the
// checksum at 8 and the scrambled mark at 12. The size is tested first so that these reads stay
// inside the data, and the version before the checksum so that a newer save is reported as such
// and not as damaged.
SaveFiles::Check SaveFiles::CheckBytes(const uint8_t* data, size_t size) {
    if (data == nullptr || size < static_cast<size_t>(GFS::HEADER_BYTES)) {
        return Check::TooShort;
    }
    if (size > static_cast<size_t>(CAPACITY)) {
        return Check::TooLarge;
    }
    const uint32_t length = ReadU32(data);
    // The stored length leaves out the header. The sum is made in 64 bits, because in 32 bits a
    // huge length could wrap round and match a small file.
    if (static_cast<uint64_t>(length) + GFS::HEADER_BYTES != size || length < 4) {
        return Check::BadLength;
    }
    const float version = ReadF32(data + 4);
    if (!(version <= VERSION)) { // a NaN version counts as newer
        return Check::NewerVersion;
    }
    if (!(version >= 0.0f)) {
        return Check::BadChecksum;
    }
    const uint32_t checksum = ReadU32(data + 8);
    const uint32_t scrambled = ReadU32(data + 12);
    if (scrambled == 0) {
        uint32_t sum = 0;
        // The checksum is the plain sum of the body's bytes, wrapping at 32 bits: 1, 2, 3 and 250
        // give 256. The header does not count.
        for (size_t i = GFS::HEADER_BYTES; i < size; ++i) {
            sum += data[i];
        }
        return sum == checksum ? Check::Good : Check::BadChecksum;
    }
    // The mark is either 0 or 1, and anything else is damage. The serialiser's state is shared, so
    // while it is active a scrambled save is not checked but reported as BadChecksum.
    if (scrambled != 1 || GFS::IsActive()) {
        return Check::BadChecksum;
    }
    // A scrambled save: the serialiser itself unscrambles a scratch copy and checks it.
    std::vector<uint8_t> scratch(CAPACITY);
    if (GFS::Prepare(GFS::MODE_LOAD, CAPACITY, VERSION, false, scratch.data()) != 1) {
        return Check::BadChecksum;
    }
    // The size test against CAPACITY above bounds this copy. The caller's bytes are left as they
    // were read, so BackupSave writes a scrambled save out still scrambled.
    memcpy(GFS::GetBase(), data, size);
    const bool good = GFS::Process(false) == 1;
    // The serialiser must not stay active after the check, or the next scrambled save would be
    // turned away above.
    if (GFS::IsActive()) {
        GFS::Destroy();
    }
    return good ? Check::Good : Check::BadChecksum;
}

// The bytes are filled only when the result is Good and are empty otherwise, so a caller cannot
// pick up damaged data by mistake. With a null pointer the file is checked all the same and its
// contents dropped, which is how CheckFile uses it.
SaveFiles::Check SaveFiles::ReadGood(const char* name, Kind kind, std::vector<uint8_t>* bytes) {
    std::vector<uint8_t> scratch;
    std::vector<uint8_t>& data = bytes ? *bytes : scratch;
    data.clear();
    const std::string path = Path(name, kind);
    if (path.empty()) {
        return Check::BadName;
    }
    const int error = ReadWhole(path, CAPACITY, &data);
    Check check;
    if (error == ENOENT) {
        check = Check::Missing;
    } else if (error == EFBIG) {
        check = Check::TooLarge;
    } else if (error != 0) {
        check = Check::Unreadable;
    } else {
        check = CheckBytes(data.data(), data.size());
    }
    if (check != Check::Good) {
        data.clear();
        // A missing file is an ordinary answer, for instance before a first save, and is not
        // logged.
        if (check != Check::Missing) {
            DebugPrint("WARNING: SaveFiles: %s is not a good save: %s\n", path.c_str(), CheckText(check));
        }
    }
    return check;
}

SaveFiles::Check SaveFiles::CheckFile(const char* name, Kind kind) { return ReadGood(name, kind, nullptr); }

bool SaveFiles::Exists(const char* name, Kind kind) {
    const std::string path = Path(name, kind);
    if (path.empty()) {
        return false;
    }
    uint64_t size = 0;
    // Asks only for the size, so a damaged file exists too; any error counts as not there.
    return DurableFileSize(path.c_str(), &size) == 0;
}

// Brings one save back to a settled state after an interruption. The backup is preferred to the
// save even when both are good, and the save is looked at only when the backup is not.
SaveFiles::Recovery SaveFiles::Recover(const char* name) {
    if (!IsValidName(name)) {
        DebugPrint("ERROR: SaveFiles: refused save name \"%.40s\"\n", name ? name : "(null)");
        return Recovery::BadName;
    }
    // Leftover temporary files belong to writes that did not reach their rename, so they hold
    // nothing worth keeping.
    bool ok = DeleteIfThere(Path(name, Kind::Temp));
    // The delete stands before "&& ok" so that it runs even when the first one failed.
    ok = DeleteIfThere(Path(name, Kind::BackupTemp)) && ok;
    if (!HasLock(name)) {
        return Recovery::Clean;
    }
    Recovery outcome;
    std::vector<uint8_t> backup;
    if (ReadGood(name, Kind::Backup, &backup) == Check::Good) {
        // The interrupted save never reported success: the backup is the career the
        // player last saved.
        if (!WriteDurably(Path(name, Kind::Save), Path(name, Kind::Temp), backup.data(), backup.size())) {
            // With the lock and the backup both still there, the next Recover can try the same
            // restore again.
            DebugPrint("ERROR: SaveFiles: cannot restore the backup of \"%s\"; the lock stays\n", name);
            return Recovery::Failed;
        }
        DebugPrint("SaveFiles: \"%s\" was interrupted while saving; its backup is restored\n", name);
        outcome = Recovery::RestoredBackup;
    } else if (CheckFile(name, Kind::Save) == Check::Good) {
        DebugPrint("SaveFiles: \"%s\" was interrupted while saving; no good backup, the save stays\n", name);
        outcome = Recovery::KeptSave;
    } else {
        DebugPrint("ERROR: SaveFiles: \"%s\" was interrupted while saving and neither copy is good\n", name);
        outcome = Recovery::NothingGood;
    }
    // The lock goes last: if the program stops before this point, the next run finds it and
    // repeats the work. It is removed even when neither copy is good, and the damaged files stay
    // where they are.
    if (!RemoveLock(name)) {
        return Recovery::Failed;
    }
    return ok ? outcome : Recovery::Failed;
}

void SaveFiles::RecoverAll() {
    const std::string folder = Folder();
    std::vector<std::string> files;
    if (folder.empty() || DurableListFolder(folder.c_str(), &files) != 0) {
        return;
    }
    std::vector<std::string> names;
    for (const std::string& file : files) {
        // Only files that point to unfinished work count here. A name may turn up several times,
        // as with "abc.GVX.lock" and "abc.GVX.tmp", but one file matches at most one suffix:
        // "abc.GVX.bak.tmp" does not end in ".GVX.tmp".
        for (const char* suffix : {".GVX.lock", ".GVX.tmp", ".GVX.bak.tmp"}) {
            size_t baseLength = 0;
            if (EndsWithNoCase(file, suffix, &baseLength)) {
                std::string base = file.substr(0, baseLength);
                if (IsValidName(base.c_str())) {
                    names.push_back(base);
                } else {
                    DebugPrint("WARNING: SaveFiles: ignored %s (not a save name)\n", file.c_str());
                }
                break;
            }
        }
    }
    // Duplicates are removed only between neighbours, so the sort must ignore case just as the
    // comparison below does; "ABC" and "abc" then count as one save and are recovered once.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }),
                names.end());
    for (const std::string& name : names) {
        Recover(name.c_str());
    }
}

bool SaveFiles::Delete(const char* name) {
    if (!IsValidName(name)) {
        DebugPrint("ERROR: SaveFiles: refused save name \"%.40s\"\n", name ? name : "(null)");
        return false;
    }
    bool ok = true;
    for (Kind kind : {Kind::Save, Kind::Backup, Kind::Lock, Kind::Temp, Kind::BackupTemp}) {
        // Each kind is tried even after a failure, and a missing file counts as deleted, so a save
        // without a backup still deletes successfully.
        ok = DeleteIfThere(Path(name, kind)) && ok;
    }
    // The sync comes first in the expression so that the files that did go are gone for good even
    // when another could not be deleted.
    return SyncFolder() && ok;
}

std::vector<std::string> SaveFiles::List(int32_t max) {
    std::vector<std::string> names;
    const std::string folder = Folder();
    std::vector<std::string> files;
    if (folder.empty()) {
        return names;
    }
    const int error = DurableListFolder(folder.c_str(), &files);
    if (error != 0) {
        DebugPrint("WARNING: SaveFiles: cannot list the save folder %s: %s\n", folder.c_str(), strerror(error));
        return names;
    }
    // The saves by name, each with its file's name on disk.
    std::vector<std::pair<std::string, const std::string*>> saves;
    for (const std::string& file : files) {
        size_t baseLength = 0;
        // The name must end in the suffix itself, which leaves out backups such as "abc.GVX.bak".
        if (!EndsWithNoCase(file, ".GVX", &baseLength)) {
            continue;
        }
        std::string base = file.substr(0, baseLength);
        if (!IsValidName(base.c_str())) {
            DebugPrint("WARNING: SaveFiles: %s is not listed (not a save name)\n", file.c_str());
            continue;
        }
        // Points into `files`, which must not change until the loop below is done.
        saves.emplace_back(std::move(base), &file);
    }
    // Orders by the characters' codes, so "B" comes before "a".
    std::sort(saves.begin(), saves.end());
    // A file that cannot be read is no save to offer; one that reads is listed even when
    // it turns out bad, so that loading it says so.
    ReadableFiles& readable = Readable();
    // The record holds file names without their folder, so it means nothing once the folder has
    // changed.
    if (readable.folder != folder) {
        readable.folder = folder;
        readable.rounds.clear();
    }
    const uint32_t round = ++readable.round;
    // A negative maximum lists nothing.
    const size_t limit = max >= 0 ? static_cast<size_t>(max) : 0;
    bool allMet = true;
    for (auto& save : saves) {
        // With a maximum of 2 and three readable saves, the loop stops at the third. That file was
        // not looked at, so allMet turns false and the record is not trimmed below.
        if (names.size() >= limit) {
            allMet = false;
            break;
        }
        const std::string& file = *save.second;
        auto known = readable.rounds.find(file);
        if (known == readable.rounds.end()) {
            const int readError = TryRead(folder + file);
            if (readError != 0) {
                DebugPrint("WARNING: SaveFiles: %s is not listed (unreadable: %s)\n", file.c_str(), strerror(readError));
                // The file is not recorded, so the next listing tries it again and shows it once
                // it can be read.
                continue;
            }
            known = readable.rounds.emplace(file, round).first;
        }
        known->second = round;
        names.push_back(std::move(save.first));
    }
    if (allMet) {
        // Every save was met: the files no longer there are forgotten.
        std::erase_if(readable.rounds, [round](const auto& entry) { return entry.second != round; });
    }
    return names;
}

// Makes the next listing open every file it meets again, also those already found readable.
void SaveFiles::ForgetReadable() {
    ReadableFiles& readable = Readable();
    readable.folder.clear();
    readable.rounds.clear();
}

// Goes through the full listing, so the number leaves out refused names and unreadable files just
// as the save list does.
int32_t SaveFiles::Count() { return static_cast<int32_t>(List().size()); }

bool SaveFiles::HasSpace() {
    const std::string folder = Folder();
    uint64_t free = 0;
    const int error = folder.empty() ? ENOENT : DurableFreeSpace(folder.c_str(), &free);
    if (error != 0) {
        DebugPrint("WARNING: SaveFiles: free space unknown (%s); the save's own checks decide\n", strerror(error));
        // An unknown amount of space does not block saving; a full disk still shows up as a failed
        // write.
        return true;
    }
    return free >= static_cast<uint64_t>(SPACE_SAVES) * static_cast<uint64_t>(CAPACITY);
}

// Returns true also when no new backup was made, as long as saving may go on. False means a
// refused name, or a write or delete that failed.
bool SaveFiles::BackupSave(const char* name, bool firstSave) {
    if (!IsValidName(name)) {
        DebugPrint("ERROR: SaveFiles: refused save name \"%.40s\"\n", name ? name : "(null)");
        return false;
    }
    // A lock means that the last save did not finish, so the file may be damaged and the old
    // backup may be the only good copy.
    if (HasLock(name)) {
        DebugPrint("WARNING: SaveFiles: \"%s\" has a lock; its old backup stays\n", name);
        return true;
    }
    std::vector<uint8_t> bytes;
    const Check check = ReadGood(name, Kind::Save, &bytes);
    if (check == Check::Missing) {
        // Left in place, the stale backup would be restored over the new career if its first save
        // were interrupted.
        if (firstSave && Exists(name, Kind::Backup)) {
            // A backup without its save belongs to a career no longer there.
            DebugPrint("SaveFiles: the first save of \"%s\" removes a stale backup\n", name);
            return DeleteIfThere(Path(name, Kind::Backup)) && SyncFolder();
        }
        return true;
    }
    // Copying a damaged save would destroy the last good backup.
    if (check != Check::Good) {
        DebugPrint("WARNING: SaveFiles: the save of \"%s\" is %s; its old backup stays\n", name, CheckText(check));
        return true;
    }
    // Writes the very bytes that were checked, not a second read of the file.
    return WriteDurably(Path(name, Kind::Backup), Path(name, Kind::BackupTemp), bytes.data(), bytes.size());
}

// The lock is an empty file whose presence is the whole message. It counts as created only after
// the folder is synced, so that it is on the disk before the save is touched.
bool SaveFiles::CreateLock(const char* name) {
    const std::string path = Path(name, Kind::Lock);
    if (path.empty()) {
        return false;
    }
    DurableFile file;
    int error = DurableOpenFile(path.c_str(), DurableOpen::CreateTruncate, &file);
    if (error == 0) {
        error = DurableClose(&file);
    }
    if (error != 0) {
        DebugPrint("ERROR: SaveFiles: cannot create %s: %s\n", path.c_str(), strerror(error));
        return false;
    }
    return SyncFolder();
}

bool SaveFiles::RemoveLock(const char* name) {
    const std::string path = Path(name, Kind::Lock);
    // A lock that is already gone counts as removed, but a failed sync does not, since the lock
    // could then come back after a power cut.
    return !path.empty() && DeleteIfThere(path) && SyncFolder();
}

bool SaveFiles::WriteSave(const char* name, const uint8_t* data, size_t size) {
    // The data is checked before any file is opened, so a bad buffer leaves the existing save as
    // it was.
    const Check check = CheckBytes(data, size);
    if (check != Check::Good) {
        DebugPrint("ERROR: SaveFiles: the save of \"%.40s\" is not written: %s\n", name ? name : "(null)",
                   CheckText(check));
        return false;
    }
    const std::string path = Path(name, Kind::Save);
    return !path.empty() && WriteDurably(path, Path(name, Kind::Temp), data, size);
}

// Writes beside the target, flushes, closes, reads back and only then renames over it. Until the
// rename the target keeps its old contents, so a failure at any earlier step costs only the
// temporary file. `failed` names the first step that went wrong, and each later step runs only
// while it is null.
bool SaveFiles::WriteDurably(const std::string& path, const std::string& tempPath, const uint8_t* data, size_t size) {
    if (path.empty() || tempPath.empty() || (data == nullptr && size > 0)) {
        return false;
    }
    const char* failed = nullptr;
    int error = 0;
    DurableFile file;
    error = DurableOpenFile(tempPath.c_str(), DurableOpen::CreateTruncate, &file);
    if (error != 0) {
        failed = "create";
    } else {
        // The flush has to come before the rename; otherwise a power cut could leave the final
        // name on a file whose bytes did not reach the disk.
        error = WriteAll(&file, data, size);
        if (error != 0) {
            failed = "write";
        } else if ((error = DurableFlush(&file)) != 0) {
            failed = "flush";
        }
        // Closed also after a failed write or flush, but its own error is kept only when nothing
        // failed earlier.
        const int closeError = DurableClose(&file);
        if (failed == nullptr && closeError != 0) {
            error = closeError;
            failed = "close";
        }
    }
    if (failed == nullptr) {
        // What is on the disk must be what was meant.
        std::vector<uint8_t> back;
        error = ReadWhole(tempPath, std::max(size, static_cast<size_t>(CAPACITY)), &back);
        if (error != 0) {
            failed = "read back";
        } else if (back.size() != size || (size > 0 && memcmp(back.data(), data, size) != 0)) {
            error = EIO;
            failed = "check";
        }
    }
    if (failed == nullptr && (error = DurableReplace(tempPath.c_str(), path.c_str())) != 0) {
        failed = "rename";
    }
    if (failed != nullptr) {
        DebugPrint("ERROR: SaveFiles: %s of %s failed: %s\n", failed, tempPath.c_str(), strerror(error));
        DeleteIfThere(tempPath);
        return false;
    }
    // A failed sync returns false although the new contents already stand under the final name.
    return SyncFolder();
}
