#pragma once
// A packed file: a stretch of the packed data file, read by the archive streaming
// worker (PCArchiveFileManager). The object itself is the read request.

#include "shell/pc/PlatformFile.h"

#include "platform/win32/Win32Types.h"

class PCArchiveFileManager;

class PCArchiveFile : public PlatformFile {
public:
    PCArchiveFile();
    // Waits for a pending request before the object goes away.
    ~PCArchiveFile() override;

    // Packed index -> offset and size from the data-file index; 0 without an index
    // or for a bad index number.
    int OpenIndex(int32_t entry) override;
    // A stretch given directly (used by OpenIndex and by tests). Always 1.
    int OpenRange(int64_t baseOffset, int32_t size);
    // Packed files open only through the index.
    int Open(const char*, int32_t) override { return 0; }
    // The position belongs to the owner: the worker reads it and the owner adds the
    // bytes a request delivered once it has seen the request's event.
    int32_t Tell() override;
    // Moves the position only; clamped to 0..size. Returns the position.
    int32_t Seek(int32_t position) override;
    // Returns count, or -1 when fewer bytes came.
    int32_t Read(void* buffer, int32_t count) override;
    void Close() override;
    // Queues the request on the worker; 1. When the worker is not running the
    // request completes at once with no bytes (logged).
    int ReadAsync(void* buffer, int32_t count) override;
    int32_t ClampToRemaining(int32_t count) override;
    bool IsReadDone() override;
    // Blocks until the request that is out (if any) has been served.
    void WaitUntilDone() { WaitForRequest(); }
    int32_t GetAsyncBytesRead() override { return m_Done ? m_AsyncBytes : -1; }
    bool IsOpen() const override { return m_BaseOffset >= 0; }

private:
    friend class PCArchiveFileManager;
    void WaitForRequest();
    void TakeBackRequest();

    uint8_t m_Done;
    void* m_RequestBuffer;
    int32_t m_RequestCount;
    int32_t m_AsyncBytes;
    int64_t m_BaseOffset;
    HANDLE m_RequestEvent;
    PCArchiveFile* m_NextRequest; // queue link, owned by the manager while queued
};
