/*
 * Lets one process hold a name against others by taking an exclusive flock on a file made from
 * that name. CreateMutexA builds the path, opens the file and tries the lock without waiting; the
 * descriptor then belongs to a NamedMutex, and closing the handle closes it and so gives up the
 * lock. SetMutexFolder must come before CreateMutexA, and processes exclude each other only if
 * they use the same folder.
 */
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Handle.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {
std::mutex g_FolderLock;
std::string g_MutexFolder;

class NamedMutex : public KernelObject {
public:
    explicit NamedMutex(int fd) : fd(fd) {}
    ~NamedMutex() override {
        if (fd >= 0) {
            close(fd);
        }
    }
    int fd;
    bool owned = false;
};

std::string MutexFolder() {
    std::lock_guard<std::mutex> lock(g_FolderLock);
    if (!g_MutexFolder.empty()) {
        return g_MutexFolder;
    }
    if (const char* runtime = getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        return runtime;
    }
    if (const char* tmp = getenv("TMPDIR"); tmp && *tmp) {
        return tmp;
    }
    return "/tmp";
}

// The name becomes part of a file name, so separators are refused to keep the lock file inside the
// chosen folder.
bool ValidName(const char* name) {
    if (!name || !*name) {
        return false;
    }
    for (const char* p = name; *p; ++p) {
        if (*p == '/' || *p == '\\') {
            return false;
        }
    }
    return true;
}
} // namespace

void SetMutexFolder(const char* folder) {
    std::lock_guard<std::mutex> lock(g_FolderLock);
    g_MutexFolder = folder ? folder : "";
}

HANDLE CreateMutexA(void*, BOOL initialOwner, const char* name) {
    if (!ValidName(name)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The user id keeps users apart in a shared folder: "Game" for user 1000 gives
    // "/tmp/Game-1000.lock".
    std::string path = MutexFolder() + "/" + name + "-" + std::to_string(getuid()) + ".lock";
    // O_CLOEXEC matters because a program started from this one would otherwise inherit the
    // descriptor and keep the lock alive after this process ends.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    NamedMutex* mutex = new NamedMutex(fd);
    if (!mutex) {
        close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // flock belongs to the open file, not the process, so a second call with the same name in this
    // process also finds it held. The caller still gets a handle and must look at the last error
    // to tell the cases apart.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        SetLastError(errno == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED);
        return mutex;
    }
    // The name stays held by this process until the handle is closed (or the process ends).
    mutex->owned = initialOwner != FALSE;
    // Clears any older code, which the caller could mistake for ERROR_ALREADY_EXISTS.
    SetLastError(ERROR_SUCCESS);
    return mutex;
}

BOOL ReleaseMutex(HANDLE handle) {
    NamedMutex* mutex = HandleObject<NamedMutex>(handle);
    if (!mutex) {
        return FALSE;
    }
    mutex->owned = false;
    return TRUE;
}

BOOL CloseMutexHandle(HANDLE handle) { return CloseHandle(handle); }
