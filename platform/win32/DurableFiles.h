#pragma once
// File calls for files that must survive a crash or a full disk (the save folder):
// open, read, write, flush to disk, close, atomic replace, delete, folder sync, free
// space and a folder listing, each answering with an errno value (0 on success) so
// that every failure is seen by the caller. Paths are game paths ("\" separators, any
// case), resolved through ResolvePath like CreateFileA's.
//
// A fault hook (for tests) is asked before and after every call: before, it may make
// the call fail with an errno value or (for a write) write only part; before or after,
// it may stop the process itself. Without a hook every call runs as asked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class DurableCall : int32_t {
    Open = 0,
    Read,
    Write,
    Flush,
    Close,
    Replace,
    Delete,
    SyncFolder,
    FreeSpace,
    FileSize,
    ListFolder,
    Count
};

enum class DurablePhase : int32_t { Before = 0, After = 1 };

// The name of a call, for logs ("open", "write", ...).
const char* DurableCallName(DurableCall call);

// Open modes.
enum class DurableOpen : int32_t {
    Read = 0,        // an existing file, read only
    CreateTruncate,  // write only; created or emptied
};

// A hook answer for a write before it runs: write only part of the bytes (at least 1
// when any were asked) and report success with the smaller count.
constexpr int DURABLE_SHORT_WRITE = -1;
// A hook answer for a free-space query before it runs: report a full disk (0 bytes).
constexpr int DURABLE_REPORT_FULL = -2;

// Asked before (phase Before) and after (phase After) each call. Before: 0 runs the
// call, an errno value makes it fail with that value without running,
// DURABLE_SHORT_WRITE shortens a write, DURABLE_REPORT_FULL empties the disk. After:
// the answer is ignored. `path` is the game path the call names (the file's path for read, write, flush and close; the
// destination for a replace).
using DurableFaultHook = int (*)(DurableCall call, DurablePhase phase, const char* path, void* user);
void SetDurableFaultHook(DurableFaultHook hook, void* user);

// An open file; -1 when none.
struct DurableFile {
    int fd = -1;
    std::string path; // the game path it was opened with, for the hook and logs
    uint64_t size = 0; // the file's size when it was opened
};

int DurableOpenFile(const char* path, DurableOpen mode, DurableFile* file);
// Reads up to `count` bytes into `buffer`; *got is 0 at the end of the file. EINTR is
// reported, not retried.
int DurableRead(DurableFile* file, void* buffer, size_t count, size_t* got);
// One write call: *written may be less than `count`. EINTR is reported, not retried.
int DurableWrite(DurableFile* file, const void* buffer, size_t count, size_t* written);
// Flushes the file's data to the disk (fsync).
int DurableFlush(DurableFile* file);
// Closes the file (also when an error is reported; the file is closed afterwards).
int DurableClose(DurableFile* file);
// Atomically replaces `to` with `from` (rename); `from` is gone afterwards.
int DurableReplace(const char* from, const char* to);
// Deletes the file; ENOENT when it is not there.
int DurableDelete(const char* path);
// Flushes the folder's entries to the disk, so that a replace or a delete done in it
// survives a crash.
int DurableSyncFolder(const char* folder);
// The bytes free for this user on the folder's file system (statvfs).
int DurableFreeSpace(const char* folder, uint64_t* bytes);
// The size of a file; ENOENT when it is not there.
int DurableFileSize(const char* path, uint64_t* bytes);
// The names of the regular files in the folder, in the folder's order.
int DurableListFolder(const char* folder, std::vector<std::string>* names);
