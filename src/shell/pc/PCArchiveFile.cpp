#include "shell/pc/PCArchiveFile.h"

#include "core/DebugPrint.h"
#include "core/FileList.h"
#include "platform/win32/Sync.h"
#include "shell/pc/PCArchiveFileManager.h"

PCArchiveFile::PCArchiveFile()
    : m_Done(0), m_RequestBuffer(nullptr), m_RequestCount(0), m_AsyncBytes(0), m_BaseOffset(-1),
      m_RequestEvent(INVALID_HANDLE_VALUE), m_NextRequest(nullptr) {}

PCArchiveFile::~PCArchiveFile() { Close(); }

int PCArchiveFile::OpenIndex(int32_t entry) {
    int64_t offset = 0;
    int32_t size = 0;
    if (!FileList::GetInstance()->GetEntry(entry, &offset, &size)) {
        return 0;
    }
    return OpenRange(offset, size);
}

int PCArchiveFile::OpenRange(int64_t baseOffset, int32_t size) {
    WaitForRequest();
    m_Position = 0;
    m_BaseOffset = baseOffset < 0 ? 0 : baseOffset;
    m_Size = size < 0 ? 0 : size;
    m_Done = 0;
    m_AsyncBytes = 0;
    return 1;
}

int32_t PCArchiveFile::Seek(int32_t position) {
    WaitForRequest();
    if (position < 0) {
        position = 0;
    }
    if (position > m_Size) {
        position = m_Size;
    }
    m_Position = position;
    return m_Position;
}

int PCArchiveFile::ReadAsync(void* buffer, int32_t count) {
    // A request still out must finish before its fields are reused.
    WaitForRequest();
    m_Done = 0;
    m_AsyncBytes = 0;
    m_RequestBuffer = buffer;
    // A request never reaches beyond its own stretch of the packed data file.
    m_RequestCount = (buffer == nullptr || !IsOpen()) ? 0 : PlatformFile::ClampToRemaining(count);
    m_NextRequest = nullptr;
    m_RequestEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (m_RequestEvent == nullptr) {
        m_RequestEvent = INVALID_HANDLE_VALUE;
        DebugPrint("ERROR: could not create a read event for a packed file\n");
        m_Done = 1;
        return 1;
    }
    if (!PCArchiveFileManager::submit(this)) {
        // No worker: the request ends at once with no bytes, so nobody waits forever.
        DebugPrint("ERROR: packed file read of %d bytes with no streaming worker running\n", m_RequestCount);
        SetEvent(m_RequestEvent);
    }
    return 1;
}

void PCArchiveFile::WaitForRequest() {
    if (m_RequestEvent != INVALID_HANDLE_VALUE) {
        WaitForSingleObject(m_RequestEvent, INFINITE);
        TakeBackRequest();
    }
}

void PCArchiveFile::TakeBackRequest() {
    // The worker has let go of the request: its fields are the owner's again.
    CloseHandle(m_RequestEvent);
    m_RequestEvent = INVALID_HANDLE_VALUE;
    m_Position += m_AsyncBytes;
    m_Done = 1;
}

int32_t PCArchiveFile::Tell() {
    // While a request is out the position is the one it started from.
    IsReadDone();
    return m_Position;
}

int32_t PCArchiveFile::Read(void* buffer, int32_t count) {
    if (!IsOpen() || count < 0) {
        return -1;
    }
    const int32_t clamped = PlatformFile::ClampToRemaining(count);
    const int32_t before = m_Position;
    if (clamped > 0) {
        ReadAsync(buffer, clamped);
        WaitForRequest();
    }
    return (m_Position - before) >= count ? count : -1;
}

void PCArchiveFile::Close() {
    WaitForRequest();
    m_BaseOffset = -1;
    m_Done = 0;
}

int32_t PCArchiveFile::ClampToRemaining(int32_t count) {
    WaitForRequest();
    m_Done = 1;
    m_AsyncBytes = 0;
    return PlatformFile::ClampToRemaining(count);
}

bool PCArchiveFile::IsReadDone() {
    if (m_RequestEvent != INVALID_HANDLE_VALUE && WaitForSingleObject(m_RequestEvent, 0) == WAIT_OBJECT_0) {
        TakeBackRequest();
    }
    return m_Done != 0;
}
