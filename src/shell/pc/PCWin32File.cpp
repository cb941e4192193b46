/*
 * Reads a disk file through a Win32 handle, moving the base class's position along with the
 * handle's. Open must succeed first; until then, and after Close, seeks and reads return -1.
 * ReadAsync does its read on the spot through Read, and the done flag and byte count it leaves are
 * what IsReadDone and GetAsyncBytesRead answer from.
 */
#include "shell/pc/PCWin32File.h"

#include "core/DebugPrint.h"
#include "platform/win32/Files.h"
#include "shell/GamePaths.h"

#include <cstring>

PCWin32File::PCWin32File()
    : m_Handle(INVALID_HANDLE_VALUE), m_Done(0), m_AsyncBuffer(nullptr), m_AsyncCount(0), m_AsyncBytes(0) {}

PCWin32File::~PCWin32File() { Close(); }

int PCWin32File::Open(const char* name, int32_t /*mode*/) {
    // An earlier file is closed even when the new open then fails.
    Close();
    if (name == nullptr || name[0] == '\0') {
        return 0;
    }
    char path[GamePaths::PATH_LENGTH];
    MapDevelopmentPath(name, path);
    if (path[0] == '\0') {
        return 0;
    }
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(handle, &high);
    // 0xFFFFFFFF is both the error value and a possible low half, so the last error tells them
    // apart. Sizes above 0x7FFFFFFF would not fit the signed m_Size.
    if ((low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) || high != 0 || low > 0x7FFFFFFFu) {
        DebugPrint("ERROR: file \"%s\" is too large or its size is unknown\n", path);
        CloseHandle(handle);
        return 0;
    }
    m_Handle = handle;
    m_Size = static_cast<int32_t>(low);
    m_Position = 0;
    m_Done = 0;
    m_AsyncBytes = 0;
    return 1;
}

int32_t PCWin32File::Seek(int32_t position) {
    if (!IsOpen()) {
        return -1;
    }
    const DWORD result = SetFilePointer(m_Handle, position, nullptr, FILE_BEGIN);
    if (result == INVALID_SET_FILE_POINTER) {
        return -1;
    }
    m_Position = static_cast<int32_t>(result);
    return m_Position;
}

int32_t PCWin32File::SeekFrom(int32_t offset, int origin) {
    if (!IsOpen() || origin < 0 || origin > 2) {
        return -1;
    }
    const DWORD method = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_CURRENT : FILE_END;
    const DWORD result = SetFilePointer(m_Handle, offset, nullptr, method);
    if (result == INVALID_SET_FILE_POINTER || result > 0x7FFFFFFFu) {
        return -1;
    }
    m_Position = static_cast<int32_t>(result);
    return 0;
}

int32_t PCWin32File::Read(void* buffer, int32_t count) {
    if (!IsOpen() || count < 0 || (buffer == nullptr && count > 0)) {
        return -1;
    }
    DWORD got = 0;
    const BOOL ok = ReadFile(m_Handle, buffer, static_cast<DWORD>(count), &got, nullptr);
    // A short read returns -1, yet the bytes that did arrive move the position.
    m_Position += static_cast<int32_t>(got);
    if (!ok || got < static_cast<DWORD>(count)) {
        return -1;
    }
    return count;
}

void PCWin32File::Close() {
    if (m_Handle != INVALID_HANDLE_VALUE) {
        CloseHandle(m_Handle);
        m_Handle = INVALID_HANDLE_VALUE;
    }
    m_Done = 0;
}

int PCWin32File::ReadAsync(void* buffer, int32_t count) {
    // No second file thread: the read happens now and is done at once.
    m_Done = 0;
    m_AsyncBuffer = buffer;
    m_AsyncCount = count;
    const int32_t before = m_Position;
    Read(buffer, count);
    // The count comes from the position, since Read answers -1 for a short read: asking for 100
    // bytes with 30 left gives 30.
    m_AsyncBytes = m_Position - before;
    m_Done = 1;
    return 1;
}

int32_t PCWin32File::ClampToRemaining(int32_t count) {
    // Also leaves the file marked done with 0 bytes, as if an empty asynchronous read had
    // finished.
    m_Done = 1;
    m_AsyncBytes = 0;
    return PlatformFile::ClampToRemaining(count);
}

bool PCWin32File::IsReadDone() { return IsOpen() && m_Done != 0; }

bool PCWin32File::IsOpen() const { return m_Handle != INVALID_HANDLE_VALUE; }
