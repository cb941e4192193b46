#pragma once
// A disk file opened for reading through a file handle. Asynchronous reads complete
// at once (there is no second file thread): IsReadDone answers true right after.

#include "shell/pc/PlatformFile.h"

#include "platform/win32/Win32Types.h"

class PCWin32File : public PlatformFile {
public:
    PCWin32File();
    ~PCWin32File() override;

    // Opens an existing file for reading (the name goes through MapDevelopmentPath);
    // non-zero on success. Files of 2 GiB or more are refused.
    int Open(const char* name, int32_t mode) override;
    int32_t Tell() override { return m_Position; }
    // From the start; returns the new position, -1 on failure.
    int32_t Seek(int32_t position) override;
    // Origin 0/1/2 = start/current/end; returns 0 (-1 on failure).
    int32_t SeekFrom(int32_t offset, int origin);
    int32_t Read(void* buffer, int32_t count) override;
    void Close() override;
    int ReadAsync(void* buffer, int32_t count) override;
    int32_t ClampToRemaining(int32_t count) override;
    bool IsReadDone() override;
    int32_t GetAsyncBytesRead() override { return m_Done ? m_AsyncBytes : -1; }
    bool IsOpen() const override;

private:
    HANDLE m_Handle;
    uint8_t m_Done;
    void* m_AsyncBuffer;
    int32_t m_AsyncCount;
    int32_t m_AsyncBytes;
};
