#pragma once
// A file served from memory: either a whole file read into a buffer of its own
// (Open), or a caller's buffer wrapped as a file (AttachBuffer).
//
//  - Read answers -1 at or past the end and 0 for a count of 0; otherwise it copies
//    min(count, size - position), advances, and answers that (a short read answers
//    the shorter count).
//  - Write copies min(count, size - position) at the position and advances; the
//    buffer never grows.
//  - SeekTo(size) (or beyond) lands at the end: the next read delivers no bytes
//    (answers -1). A negative position is reported and leaves the position as it was.

#include "core/Cfile.h"
#include "core/Memory.h"

#include <cstdint>

class Cmemfile : public Cfile {
public:
    explicit Cmemfile(uint32_t memoryKind = MEM_KIND_DEFAULT);
    ~Cmemfile() override;

    int32_t GetSize() override { return m_Size; }
    uint32_t GetInfoWord() override { return 0xFFFFFFFFu; }
    uint32_t GetInfoWord2() override { return 0xFFFFFFFFu; }
    // Opens the file through Cfile::Open and reads all of it into memory. Returns 1
    // on success (also for an empty file), 0 when it does not open or cannot be read
    // whole (then the memory file stays closed).
    int Open(const char* name, int32_t mode) override;
    int32_t Tell() override { return m_Position; }
    int32_t Seek(int32_t position) override { return SeekTo(position); }
    int32_t SeekTo(int32_t position);
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // A loaded file frees its buffer; an attached buffer is left to its owner.
    void Close() override;
    // Memory reads complete at once.
    int ReadAsync(void* buffer, int32_t count) override;
    int32_t ClampToRemaining(int32_t count) override;
    void SetReadFlag(bool flag) override { m_ReadFlag = flag ? 1 : 0; }
    bool IsReadDone() override { return true; }
    int32_t GetReadAlignment() override { return 1; }
    int32_t GetAsyncBytesRead() override { return m_LastAsync; }
    bool IsOpen() const override { return m_Open != 0; }

    // Wraps the caller's buffer (kept alive by the caller until Close). Returns 0.
    int AttachBuffer(void* buffer, int32_t size, uint32_t reserved = 0);
    // A buffer of its own of `size` bytes (size <= 0 gives none); false when the heap refuses.
    bool AllocateBuffer(int32_t size);
    void FreeBuffer();

    uint8_t* GetBuffer() { return m_Buffer; }
    const uint8_t* GetBuffer() const { return m_Buffer; }
    bool IsAttached() const { return m_Attached != 0; }
    uint32_t GetMemoryKind() const { return m_MemoryKind; }
    void SetMemoryKind(uint32_t kind) { m_MemoryKind = kind; }

private:
    uint8_t* m_Buffer;
    uint8_t m_Attached;
    uint8_t m_Open;
    int32_t m_Position;
    int32_t m_Size;
    uint32_t m_MemoryKind;
    int32_t m_LastAsync;
};
