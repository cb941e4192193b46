/*
 * Serves reads and writes from a memory buffer and uses the Cfile base only as the loader. Open
 * reads the whole file through the qualified Cfile:: calls, which reach the disk or packed file,
 * and then closes that file; from there on the overrides work on m_Buffer, m_Size and m_Position.
 * m_Attached tells who owns the buffer: FreeBuffer releases it when the flag is clear and merely
 * forgets it when set.
 */
#include "core/Cmemfile.h"

#include "core/DebugPrint.h"

#include <cstdio>
#include <cstring>

Cmemfile::Cmemfile(uint32_t memoryKind)
    : m_Buffer(nullptr), m_Attached(0), m_Open(0), m_Position(0), m_Size(0), m_MemoryKind(memoryKind),
      m_LastAsync(-1) {}

Cmemfile::~Cmemfile() { Close(); }

int Cmemfile::Open(const char* name, int32_t mode) {
    Close();
    if (!Cfile::Open(name, mode)) {
        return 0;
    }
    const int32_t size = Cfile::GetSize();
    m_Position = 0;
    m_Attached = 0;
    m_Size = 0;
    if (size > 0) {
        // A file of 65536 bytes keeps the chosen kind, one of 65537 goes to the default kind. The
        // member itself is changed because FreeBuffer passes it to MemFree, which then gets the
        // same kind as the allocation.
        if (size > 65536) {
            m_MemoryKind = MEM_KIND_DEFAULT;
        }
        if (!AllocateBuffer(size)) {
            DebugPrint("ERROR: out of memory reading %s (%d bytes)\n", name, size);
            Cfile::Close();
            return 0;
        }
        // The unqualified Read would be this class's own, which refuses until m_Open is set.
        if (Cfile::Read(m_Buffer, size) != size) {
            DebugPrint("ERROR: could not read all of %s (%d bytes)\n", name, size);
            FreeBuffer();
            Cfile::Close();
            return 0;
        }
        m_Size = size;
    }
    // Everything is in memory: the disk or packed file is not needed any more.
    Cfile::Close();
    m_Open = 1;
    return 1;
}

int Cmemfile::AttachBuffer(void* buffer, int32_t size, uint32_t /*reserved*/) {
    Close();
    m_Buffer = static_cast<uint8_t*>(buffer);
    m_Attached = 1;
    m_Position = 0;
    // A null buffer or a negative size still gives an open file, but an empty one whose reads
    // answer -1.
    m_Size = (buffer == nullptr || size < 0) ? 0 : size;
    m_Open = 1;
    return 0;
}

// Sets neither m_Size nor m_Open; Open does that once the bytes have been read.
bool Cmemfile::AllocateBuffer(int32_t size) {
    FreeBuffer();
    if (size <= 0) {
        return true;
    }
    SetAllocationContext(m_MemoryKind);
    m_Buffer = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(size), m_MemoryKind));
    SetAllocationContext(MEM_KIND_DEFAULT);
    m_Attached = 0;
    return m_Buffer != nullptr;
}

void Cmemfile::FreeBuffer() {
    if (m_Buffer != nullptr && !m_Attached) {
        SetAllocationContext(m_MemoryKind);
        MemFree(m_Buffer, m_MemoryKind);
        SetAllocationContext(MEM_KIND_DEFAULT);
    }
    m_Buffer = nullptr;
}

void Cmemfile::Close() {
    Cfile::Close();
    if (!m_Attached) {
        FreeBuffer();
    }
    m_Buffer = nullptr;
    m_Attached = 0;
    m_Open = 0;
    m_Position = 0;
    m_Size = 0;
    m_LastAsync = -1;
}

int32_t Cmemfile::SeekTo(int32_t position) {
    if (position < 0) {
        printf("Warning!!!: Cmemfile::SeekTo( <0 )\n");
        DebugPrint("Warning!!!: Cmemfile::SeekTo( <0 )\n");
        return m_Position;
    }
    // At or past the end: the end itself, where the next read delivers nothing.
    m_Position = position >= m_Size ? m_Size : position;
    return m_Position;
}

int32_t Cmemfile::Read(void* buffer, int32_t count) {
    // The end is tested before the count, so a count of 0 answers -1 at the end and 0 before it.
    // With size 100 and position 90, a read of 50 delivers 10 and the next read answers -1.
    if (!m_Open || m_Position >= m_Size || m_Buffer == nullptr) {
        return -1;
    }
    if (count <= 0) {
        return 0;
    }
    if (buffer == nullptr) {
        return -1;
    }
    const int32_t remaining = m_Size - m_Position;
    const int32_t n = count < remaining ? count : remaining;
    // The destination may lie in the file's own buffer.
    memmove(buffer, m_Buffer + m_Position, static_cast<size_t>(n));
    m_Position += n;
    return n;
}

int32_t Cmemfile::Write(const void* buffer, int32_t count) {
    if (!m_Open || m_Buffer == nullptr || buffer == nullptr || count <= 0 || m_Position >= m_Size) {
        return 0;
    }
    const int32_t remaining = m_Size - m_Position;
    const int32_t n = count < remaining ? count : remaining;
    memmove(m_Buffer + m_Position, buffer, static_cast<size_t>(n));
    m_Position += n;
    return n;
}

int Cmemfile::ReadAsync(void* buffer, int32_t count) {
    const int32_t n = Read(buffer, count);
    // -1 stands for no finished read, so a failed one is recorded as 0 bytes.
    m_LastAsync = n < 0 ? 0 : n;
    return 1;
}

int32_t Cmemfile::ClampToRemaining(int32_t count) {
    m_LastAsync = 0;
    const int32_t remaining = m_Size - m_Position;
    if (remaining <= 0 || count <= 0) {
        return 0;
    }
    return count < remaining ? count : remaining;
}
