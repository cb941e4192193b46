#pragma once
// A disk file through buffered stdio: "w+b" for write mode, "rb" otherwise.
// Asynchronous reads complete at once.

#include "shell/pc/PlatformFile.h"

#include <cstdio>

class PCStdioFile : public PlatformFile {
public:
    PCStdioFile();
    ~PCStdioFile() override;

    int Open(const char* name, int32_t mode) override;
    int32_t Tell() override;
    // From the start; 0 on success (as fseek), -1 on failure.
    int32_t Seek(int32_t position) override;
    int32_t SeekFrom(int32_t offset, int origin);
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    void Close() override;
    int ReadAsync(void* buffer, int32_t count) override;
    int32_t ClampToRemaining(int32_t count) override;
    bool IsReadDone() override { return true; }
    int32_t GetAsyncBytesRead() override { return m_AsyncBytes; }
    bool IsOpen() const override { return m_File != nullptr; }

private:
    FILE* m_File;
    int32_t m_AsyncBytes;
};
