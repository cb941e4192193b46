/*
 * Wraps POSIX file calls so that they answer with an errno value and can be made to fail by a test
 * hook. Arguments are checked first; then Guarded asks the hook, runs the call's body and tells
 * the hook it is done. DurableClose takes these steps itself, because its descriptor must go even
 * when a fault is injected. To replace a file so that it lasts, write a new one, flush and close
 * it, replace the old one with it, then sync the folder, in that order.
 */
#include "platform/win32/DurableFiles.h"

#include "platform/win32/Path.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Shared by the whole process without a lock, so change the hook only while no other thread is
// inside these calls.
DurableFaultHook g_Hook = nullptr;
void* g_HookUser = nullptr;

int Before(DurableCall call, const char* path) {
    return g_Hook ? g_Hook(call, DurablePhase::Before, path ? path : "", g_HookUser) : 0;
}

void After(DurableCall call, const char* path) {
    if (g_Hook) {
        g_Hook(call, DurablePhase::After, path ? path : "", g_HookUser);
    }
}

// Runs the hook around one call: a fault from the hook (a positive errno value) is the
// call's answer; otherwise `body` runs and its answer stands.
template <class Body> int Guarded(DurableCall call, const char* path, Body body) {
    const int fault = Before(call, path);
    // Only positive answers stop the call. A negative one goes on to the body, where DurableWrite
    // and DurableFreeSpace look for their own value and the other bodies ignore it.
    if (fault > 0) {
        return fault;
    }
    const int result = body(fault);
    // Told also when the body failed, but not after an injected fault. The result is already
    // stored, so a hook that changes errno cannot alter it.
    After(call, path);
    return result;
}

// The folder's system path, for calls that open the folder itself.
std::string FolderPath(const char* folder) {
    // An empty result stands for the working folder; opening an empty path would fail with ENOENT.
    const std::string path = ResolvePath(folder);
    return path.empty() ? std::string(".") : path;
}

} // namespace

const char* DurableCallName(DurableCall call) {
    // The order must follow DurableCall, since the value is the index. Count and values outside
    // the list, negative ones included, give "?".
    static const char* const kNames[] = {"open",   "read",        "write",      "flush",     "close",      "replace",
                                         "delete", "sync folder", "free space", "file size", "list folder"};
    const auto index = static_cast<size_t>(call);
    return index < sizeof(kNames) / sizeof(kNames[0]) ? kNames[index] : "?";
}

void SetDurableFaultHook(DurableFaultHook hook, void* user) {
    g_Hook = hook;
    g_HookUser = user;
}

int DurableOpenFile(const char* path, DurableOpen mode, DurableFile* file) {
    if (file == nullptr || path == nullptr || path[0] == '\0') {
        return EINVAL;
    }
    // Reset before the hook is asked, so after a failed open the other calls answer EBADF. Do not
    // pass a file that is still open: its descriptor would be lost here.
    file->fd = -1;
    file->path = path;
    file->size = 0;
    return Guarded(DurableCall::Open, path, [&](int) {
        const std::string system = ResolvePath(path);
        const int flags = mode == DurableOpen::Read ? O_RDONLY | O_CLOEXEC : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
        int fd;
        // An interrupted open is retried here, unlike a read or write, which reports EINTR to the
        // caller.
        do {
            fd = ::open(system.c_str(), flags, 0644);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            return errno;
        }
        struct stat st;
        // Opening a folder read-only succeeds on POSIX, so the kind is checked afterwards.
        // Anything but a regular file, a device for instance, is answered with EISDIR.
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return EISDIR;
        }
        file->fd = fd;
        // After CreateTruncate this is 0, because the open has already emptied the file.
        file->size = static_cast<uint64_t>(st.st_size);
        return 0;
    });
}

int DurableRead(DurableFile* file, void* buffer, size_t count, size_t* got) {
    if (got) {
        *got = 0;
    }
    if (file == nullptr || file->fd < 0 || (buffer == nullptr && count > 0)) {
        return EBADF;
    }
    return Guarded(DurableCall::Read, file->path.c_str(), [&](int) {
        const ssize_t n = ::read(file->fd, buffer, count);
        if (n < 0) {
            return errno;
        }
        if (got) {
            *got = static_cast<size_t>(n);
        }
        return 0;
    });
}

int DurableWrite(DurableFile* file, const void* buffer, size_t count, size_t* written) {
    if (written) {
        *written = 0;
    }
    if (file == nullptr || file->fd < 0 || (buffer == nullptr && count > 0)) {
        return EBADF;
    }
    return Guarded(DurableCall::Write, file->path.c_str(), [&](int fault) {
        size_t ask = count;
        if (fault == DURABLE_SHORT_WRITE && count > 0) {
            // Half, rounded down: 5 bytes become 2. A single byte stays 1, so the write still
            // makes progress.
            ask = count > 1 ? count / 2 : 1;
        }
        const ssize_t n = ::write(file->fd, buffer, ask);
        if (n < 0) {
            return errno;
        }
        if (written) {
            *written = static_cast<size_t>(n);
        }
        return 0;
    });
}

int DurableFlush(DurableFile* file) {
    if (file == nullptr || file->fd < 0) {
        return EBADF;
    }
    return Guarded(DurableCall::Flush, file->path.c_str(), [&](int) { return ::fsync(file->fd) == 0 ? 0 : errno; });
}

int DurableClose(DurableFile* file) {
    if (file == nullptr || file->fd < 0) {
        return EBADF;
    }
    // The fault is kept rather than returned at once, since the descriptor must be closed first.
    // It then takes precedence over the real result, and the hook gets no After call.
    const int fault = Before(DurableCall::Close, file->path.c_str());
    // The descriptor is released whatever the answer, so that a failing close leaks nothing.
    const int result = ::close(file->fd) == 0 ? 0 : errno;
    // A second close now answers EBADF instead of closing a descriptor the system may have given
    // to another file.
    file->fd = -1;
    if (fault > 0) {
        return fault;
    }
    After(DurableCall::Close, file->path.c_str());
    return result == EINTR ? 0 : result; // after EINTR the descriptor is closed on Linux
}

int DurableReplace(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) {
        return EINVAL;
    }
    // The hook is given the destination only. Both paths must lie on one file system, as rename
    // fails with EXDEV across two.
    return Guarded(DurableCall::Replace, to, [&](int) {
        const std::string source = ResolvePath(from);
        const std::string destination = ResolvePath(to);
        return ::rename(source.c_str(), destination.c_str()) == 0 ? 0 : errno;
    });
}

int DurableDelete(const char* path) {
    if (path == nullptr) {
        return EINVAL;
    }
    return Guarded(DurableCall::Delete, path, [&](int) {
        const std::string system = ResolvePath(path);
        return ::unlink(system.c_str()) == 0 ? 0 : errno;
    });
}

int DurableSyncFolder(const char* folder) {
    if (folder == nullptr) {
        return EINVAL;
    }
    return Guarded(DurableCall::SyncFolder, folder, [&](int) {
        const std::string system = FolderPath(folder);
        int fd;
        do {
            // Reading is enough to get a descriptor for fsync; O_DIRECTORY makes a path to a plain
            // file fail with ENOTDIR.
            fd = ::open(system.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            return errno;
        }
        int result = ::fsync(fd) == 0 ? 0 : errno;
        // Some file systems cannot sync a folder; their entries are then as durable as
        // they get.
        if (result == EINVAL || result == EROFS) {
            result = 0;
        }
        ::close(fd);
        return result;
    });
}

int DurableFreeSpace(const char* folder, uint64_t* bytes) {
    if (folder == nullptr || bytes == nullptr) {
        return EINVAL;
    }
    *bytes = 0;
    return Guarded(DurableCall::FreeSpace, folder, [&](int fault) {
        // The byte count is already 0, so success here reads as a full disk.
        if (fault == DURABLE_REPORT_FULL) {
            return 0;
        }
        const std::string system = FolderPath(folder);
        struct statvfs info;
        // f_bavail leaves out blocks reserved for the superuser and is counted in units of
        // f_frsize: 1000 blocks of 4096 give 4096000 bytes.
        if (::statvfs(system.c_str(), &info) != 0) {
            return errno;
        }
        *bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
        return 0;
    });
}

int DurableFileSize(const char* path, uint64_t* bytes) {
    if (path == nullptr || bytes == nullptr) {
        return EINVAL;
    }
    *bytes = 0;
    return Guarded(DurableCall::FileSize, path, [&](int) {
        const std::string system = ResolvePath(path);
        struct stat st;
        if (::stat(system.c_str(), &st) != 0) {
            return errno;
        }
        if (!S_ISREG(st.st_mode)) {
            return EISDIR;
        }
        *bytes = static_cast<uint64_t>(st.st_size);
        return 0;
    });
}

int DurableListFolder(const char* folder, std::vector<std::string>* names) {
    if (folder == nullptr || names == nullptr) {
        return EINVAL;
    }
    // Cleared before the hook, so an injected fault or a folder that cannot be opened leaves no
    // old names behind.
    names->clear();
    return Guarded(DurableCall::ListFolder, folder, [&](int) {
        const std::string system = FolderPath(folder);
        DIR* dir = ::opendir(system.c_str());
        if (dir == nullptr) {
            return errno;
        }
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_type == DT_REG) {
                names->push_back(entry->d_name);
            } else if (entry->d_type == DT_UNKNOWN) {
                // Some file systems do not fill in the entry type, so the kind has to come from
                // stat. An entry that vanished since it was listed fails there and is left out.
                struct stat st;
                // FolderPath does not return an empty string, so back() is valid. "." and "a" join
                // to "./a", while a folder ending in "/" gets no second one.
                const std::string full = system + (system.back() == '/' ? "" : "/") + entry->d_name;
                if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                    names->push_back(entry->d_name);
                }
            }
        }
        ::closedir(dir);
        return 0;
    });
}
