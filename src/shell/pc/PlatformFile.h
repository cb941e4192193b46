#pragma once
// The interface of the platform file implementations a Cfile attaches:
// PCArchiveFile (a stretch of the packed data file), PCWin32File (a disk file opened
// for reading) and PCStdioFile (a disk file through buffered stdio, used for writing).

#include <cstdint>

class PlatformFile {
public:
    virtual ~PlatformFile() = default;

    virtual int32_t GetSize() { return m_Size; }
    virtual uint32_t GetInfoWord() { return m_InfoWord; }
    virtual uint32_t GetInfoWord2() { return m_InfoWord2; }
    // Positions the file on a packed entry of the data-file index; 0 unless packed.
    virtual int OpenIndex(int32_t /*entry*/) { return 0; }
    virtual int Open(const char* name, int32_t mode) = 0;
    virtual int32_t Tell() = 0;
    virtual int32_t Seek(int32_t position) = 0;
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* /*buffer*/, int32_t /*count*/) { return 0; }
    virtual void Close() = 0;
    virtual int ReadAsync(void* buffer, int32_t count) = 0;
    // min(count, size - position), never negative.
    virtual int32_t ClampToRemaining(int32_t count);
    virtual void ReadHook() {}
    virtual bool IsReadDone() = 0;
    virtual int32_t GetReadAlignment() { return 1; }
    // Bytes the last asynchronous read delivered once it is done, else -1.
    virtual int32_t GetAsyncBytesRead() = 0;
    virtual bool IsOpen() const = 0;

    void SetInfoWord(uint32_t word) { m_InfoWord = word; }
    void SetInfoWord2(uint32_t word) { m_InfoWord2 = word; }

protected:
    int32_t m_Size = 0;
    int32_t m_Position = 0;
    uint32_t m_InfoWord = 0;
    uint32_t m_InfoWord2 = 0;
};

inline int32_t PlatformFile::ClampToRemaining(int32_t count) {
    const int64_t remaining = static_cast<int64_t>(m_Size) - m_Position;
    if (remaining <= 0 || count <= 0) {
        return 0;
    }
    return count < remaining ? count : static_cast<int32_t>(remaining);
}
