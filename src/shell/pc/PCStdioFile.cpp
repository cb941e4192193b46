/*
 * Wraps one stdio stream and keeps the inherited m_Size and m_Position in step with it. Open must
 * succeed before the other calls do anything useful; without a stream they return their failure
 * values. ReadAsync is an ordinary blocking Read that also notes how many bytes arrived, for
 * GetAsyncBytesRead to report.
 */
#include "shell/pc/PCStdioFile.h"

#include "core/DebugPrint.h"
#include "platform/win32/Path.h"

PCStdioFile::PCStdioFile() : m_File(nullptr), m_AsyncBytes(0) {}

// A virtual call made in a destructor resolves to this class's own Close.
PCStdioFile::~PCStdioFile() { Close(); }

int PCStdioFile::Open(const char* name, int32_t mode) {
    // Any earlier file is dropped first, so a failed Open leaves the object closed.
    Close();
    if (name == nullptr || name[0] == '\0') {
        return 0;
    }
    const std::string path = ResolvePath(name);
    m_File = fopen(path.c_str(), mode == 1 ? "w+b" : "rb");
    if (m_File == nullptr) {
        return 0;
    }
    long size = 0;
    // The size has to fit the int32_t m_Size, hence the 0x7FFFFFFF bound.
    if (fseek(m_File, 0, SEEK_END) != 0 || (size = ftell(m_File)) < 0 || size > 0x7FFFFFFFL) {
        DebugPrint("ERROR: file \"%s\" is too large or its size is unknown\n", path.c_str());
        fclose(m_File);
        m_File = nullptr;
        return 0;
    }
    rewind(m_File);
    m_Size = static_cast<int32_t>(size);
    m_Position = 0;
    m_AsyncBytes = 0;
    return 1;
}

int32_t PCStdioFile::Tell() {
    if (m_File == nullptr) {
        return -1;
    }
    return static_cast<int32_t>(ftell(m_File));
}

int32_t PCStdioFile::Seek(int32_t position) {
    if (m_File == nullptr) {
        return -1;
    }
    const int result = fseek(m_File, position, SEEK_SET);
    if (result == 0) {
        m_Position = position;
    }
    return result == 0 ? 0 : -1;
}

int32_t PCStdioFile::SeekFrom(int32_t offset, int origin) {
    if (m_File == nullptr || origin < 0 || origin > 2) {
        return -1;
    }
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    if (fseek(m_File, offset, whence) != 0) {
        return -1;
    }
    m_Position = static_cast<int32_t>(ftell(m_File));
    return 0;
}

int32_t PCStdioFile::Read(void* buffer, int32_t count) {
    if (m_File == nullptr || count < 0 || (buffer == nullptr && count > 0)) {
        return -1;
    }
    const size_t got = fread(buffer, 1, static_cast<size_t>(count), m_File);
    m_Position += static_cast<int32_t>(got);
    // A short read counts as failure, yet m_Position has already moved by what arrived.
    return got < static_cast<size_t>(count) ? -1 : count;
}

int32_t PCStdioFile::Write(const void* buffer, int32_t count) {
    if (m_File == nullptr || count <= 0 || buffer == nullptr) {
        return 0;
    }
    const size_t put = fwrite(buffer, 1, static_cast<size_t>(count), m_File);
    m_Position += static_cast<int32_t>(put);
    // Overwriting inside the file leaves the size alone; only writing past the end raises it.
    if (m_Position > m_Size) {
        m_Size = m_Position;
    }
    return static_cast<int32_t>(put);
}

void PCStdioFile::Close() {
    if (m_File != nullptr) {
        fclose(m_File);
        m_File = nullptr;
    }
}

int PCStdioFile::ReadAsync(void* buffer, int32_t count) {
    const int32_t before = m_Position;
    const int32_t result = Read(buffer, count);
    // Taken from the movement of m_Position, because Read returns -1 on a short read: with 40 of
    // 100 bytes left this gives 40.
    m_AsyncBytes = m_Position - before;
    return result;
}

int32_t PCStdioFile::ClampToRemaining(int32_t count) {
    m_AsyncBytes = 0;
    const long position = m_File ? ftell(m_File) : 0;
    // Takes the position from the stream itself before the base class uses it.
    m_Position = static_cast<int32_t>(position < 0 ? 0 : position);
    return PlatformFile::ClampToRemaining(count);
}
