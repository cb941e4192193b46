/*
 * Carries out Win32 file calls on POSIX descriptors. CreateFileA resolves the name, opens it and
 * returns a FileObject as the handle; the read, write, seek and size calls get that object back
 * through HandleObject and use its descriptor. The position is the descriptor's own offset, so
 * reads, writes and SetFilePointer on one handle all move the same one. Failures are reported in
 * the Win32 way, by a special return value and SetLastError.
 */
#include "platform/win32/Files.h"

#include "platform/win32/Path.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Owns the descriptor: it stays open as long as the object lives and is closed by the destructor.
class FileObject : public KernelObject {
public:
    explicit FileObject(int fd) : m_Fd(fd) {}
    ~FileObject() override { ::close(m_Fd); }
    int fd() const { return m_Fd; }

private:
    int m_Fd;
};

// Several errno values share one Win32 code, and those not listed, such as EIO, become
// ERROR_READ_FAULT.
DWORD ErrnoToError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_READ_FAULT;
    }
}

std::atomic<UINT> g_ErrorMode{0};

} // namespace

HANDLE CreateFileA(const char* name, DWORD access, DWORD /*shareMode*/, void* /*security*/, DWORD creation,
                   DWORD /*flagsAndAttributes*/, HANDLE /*templateFile*/) {
    if (name == nullptr || name[0] == '\0') {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = ResolvePath(name);
    int flags = O_CLOEXEC;
    const bool wantRead = (access & GENERIC_READ) != 0;
    const bool wantWrite = (access & GENERIC_WRITE) != 0;
    if (wantRead && wantWrite) {
        flags |= O_RDWR;
    } else if (wantWrite) {
        flags |= O_WRONLY;
    } else {
        // Also taken when neither access is asked for, so a handle wanted just for the size still
        // needs read permission.
        flags |= O_RDONLY;
    }
    switch (creation) {
    case CREATE_NEW:
        // O_EXCL makes the open fail when the file exists, which reaches the caller as
        // ERROR_ALREADY_EXISTS.
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    // No flag is added, so the file must exist already.
    default:
        break;
    }
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        SetLastError(ErrnoToError(errno));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    // A folder opens without error for reading, so it is turned away here, with the same code that
    // EISDIR gives when writing was asked for.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    FileObject* object = new FileObject(fd);
    if (object == nullptr) {
        ::close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(ERROR_SUCCESS);
    // The cast comes first so that the handle carries the address of the KernelObject base, not
    // that of the derived object.
    return static_cast<KernelObject*>(object);
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* bytesRead, void* overlapped) {
    if (bytesRead) {
        *bytesRead = 0;
    }
    FileObject* object = HandleObject<FileObject>(file);
    if (object == nullptr || overlapped != nullptr || (buffer == nullptr && count > 0)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    char* out = static_cast<char*>(buffer);
    DWORD total = 0;
    // One read may return less than asked, so it repeats until the count is met or the file ends.
    // With 40 bytes left and 100 asked, it reads 40, then 0, and returns TRUE with 40: the end of
    // the file is no error.
    while (total < count) {
        const ssize_t got = ::read(object->fd(), out + total, count - total);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (bytesRead) {
                *bytesRead = total;
            }
            SetLastError(ErrnoToError(errno));
            return FALSE;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<DWORD>(got);
    }
    if (bytesRead) {
        *bytesRead = total;
    }
    return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* bytesWritten, void* overlapped) {
    if (bytesWritten) {
        *bytesWritten = 0;
    }
    FileObject* object = HandleObject<FileObject>(file);
    if (object == nullptr || overlapped != nullptr || (buffer == nullptr && count > 0)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const char* in = static_cast<const char*>(buffer);
    DWORD total = 0;
    while (total < count) {
        // Goes on where the last write stopped: if 60 of 100 bytes were taken, the next call
        // offers the 40 from in + 60. On an error the caller still learns how many went out.
        const ssize_t put = ::write(object->fd(), in + total, count - total);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (bytesWritten) {
                *bytesWritten = total;
            }
            SetLastError(ErrnoToError(errno));
            return FALSE;
        }
        total += static_cast<DWORD>(put);
    }
    if (bytesWritten) {
        *bytesWritten = total;
    }
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    FileObject* object = HandleObject<FileObject>(file);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t move = distance;
    if (distanceHigh) {
        // The two halves form one signed 64-bit distance. The low half must be taken as unsigned,
        // or its sign would overwrite the high half: high -1 with low -16 gives -16. Without a
        // high half, distance alone keeps its sign.
        move = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                    static_cast<uint32_t>(distance));
    }
    int whence = SEEK_SET;
    if (method == FILE_CURRENT) {
        whence = SEEK_CUR;
    } else if (method == FILE_END) {
        whence = SEEK_END;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    const off_t result = ::lseek(object->fd(), static_cast<off_t>(move), whence);
    if (result < 0) {
        // The method was checked above, so EINVAL here points to a position before the start of
        // the file.
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrnoToError(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh) {
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(result) >> 32);
    }
    // A valid position can have a low half equal to INVALID_SET_FILE_POINTER, as 4294967295 does;
    // the cleared error lets the caller tell it from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(static_cast<uint64_t>(result) & 0xFFFFFFFFu);
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    FileObject* object = HandleObject<FileObject>(file);
    struct stat st;
    if (object == nullptr || fstat(object->fd(), &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (sizeHigh) {
        *sizeHigh = static_cast<DWORD>(size >> 32);
    }
    // Cleared for the same reason as in SetFilePointer, as a low half may equal INVALID_FILE_SIZE.
    // A file of 5368709120 bytes gives high 1 and low 1073741824.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

// Swaps in one atomic step, so the caller gets exactly the mode it displaced and can restore it
// later.
UINT SetErrorMode(UINT mode) { return g_ErrorMode.exchange(mode); }
