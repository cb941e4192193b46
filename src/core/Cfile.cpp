/*
 * Gives the game one file object and picks the implementation behind it when a file is opened:
 * PCArchiveFile for a stretch of the packed data file, PCStdioFile for writing to disk,
 * PCWin32File for reading from disk. Open asks FileList where the name lies and keeps the
 * implementation in m_Impl only after it has opened, so a null m_Impl means closed. The other
 * calls forward to m_Impl and give a fixed answer when there is none. The functions at the end
 * wrap a Cfile as stdio-like callbacks and convert its answers and ranges to fit them.
 */
#include "core/Cfile.h"

#include "core/DebugPrint.h"
#include "core/FileList.h"
#include "shell/pc/PCArchiveFile.h"
#include "shell/pc/PCStdioFile.h"
#include "shell/pc/PCWin32File.h"

#include <cstdio>
#include <cstring>

namespace {
void RefuseClosed(const char* call) { DebugPrint("ERROR: Cfile::%s on a file that is not open\n", call); }
} // namespace

Cfile::Cfile() : m_Impl(nullptr), m_Mode(0), m_InfoWord2(0), m_ReadFlag(0) { m_Name[0] = '\0'; }

Cfile::~Cfile() {
    if (m_Impl != nullptr) {
        m_Impl->Close();
        delete m_Impl;
        m_Impl = nullptr;
    }
}

void Cfile::SetName(const char* name) {
    // A longer name is cut to fit.
    const size_t length = name ? strnlen(name, sizeof(m_Name) - 1) : 0;
    if (length > 0) {
        memcpy(m_Name, name, length);
    }
    m_Name[length] = '\0';
}

// A file still open is closed first, so one Cfile can be used for several files in turn. The mode
// is stored before anything can fail but the name only after success, so GetName keeps the earlier
// name when Open answers 0.
int Cfile::Open(const char* name, int32_t mode) {
    if (m_Impl != nullptr) {
        Close();
    }
    m_Mode = mode;
    if (name == nullptr || name[0] == '\0') {
        return 0;
    }
    FileList* index = FileList::GetInstance();
    const char* diskName = name;
    char fullName[FileList::NAME_LENGTH];
    uint32_t infoWord = 0xFFFFFFFFu;
    if (name[0] == '#') {
        diskName = name + 1;
    } else if (index->IsLoaded()) {
        const int32_t found = index->Lookup(name, fullName, &infoWord, nullptr);
        if (found == FileList::NOT_LISTED) {
            return 0;
        }
        // An answer of 0 or more is the number of a packed entry; mode plays no part on this path.
        if (found >= 0) {
            PCArchiveFile* packed = new PCArchiveFile;
            if (packed == nullptr) {
                DebugPrint("ERROR: out of memory opening %s\n", name);
                return 0;
            }
            packed->SetInfoWord(infoWord);
            packed->SetInfoWord2(m_InfoWord2);
            if (!packed->OpenIndex(found)) {
                delete packed;
                return 0;
            }
            m_Impl = packed;
            SetName(fullName);
            return 1;
        }
        // For a loose file Lookup has written the complete disk path into fullName.
        diskName = fullName;
    }
    PlatformFile* disk = nullptr;
    if (mode == MODE_WRITE) {
        disk = new PCStdioFile;
    } else {
        disk = new PCWin32File;
    }
    if (disk == nullptr) {
        DebugPrint("ERROR: out of memory opening %s\n", name);
        return 0;
    }
    // infoWord still has all bits set unless Lookup found the name, so a written file carries an
    // index word only when it is listed.
    disk->SetInfoWord(mode == MODE_WRITE ? infoWord : 0);
    if (!disk->Open(diskName, mode)) {
        delete disk;
        return 0;
    }
    m_Impl = disk;
    SetName(diskName);
    return 1;
}

void Cfile::Close() {
    if (m_Impl != nullptr) {
        m_Impl->Close();
        delete m_Impl;
        m_Impl = nullptr;
    }
}

bool Cfile::IsOpen() const { return m_Impl != nullptr; }

int32_t Cfile::GetSize() {
    if (!m_Impl) {
        RefuseClosed("GetSize");
        return 0;
    }
    return m_Impl->GetSize();
}

uint32_t Cfile::GetInfoWord() { return m_Impl ? m_Impl->GetInfoWord() : 0xFFFFFFFFu; }

uint32_t Cfile::GetInfoWord2() { return m_Impl ? m_Impl->GetInfoWord2() : m_InfoWord2; }

int32_t Cfile::Tell() {
    if (!m_Impl) {
        RefuseClosed("Tell");
        return -1;
    }
    return m_Impl->Tell();
}

int32_t Cfile::Seek(int32_t position) {
    if (!m_Impl) {
        RefuseClosed("Seek");
        return -1;
    }
    return m_Impl->Seek(position);
}

int32_t Cfile::Read(void* buffer, int32_t count) {
    if (!m_Impl) {
        RefuseClosed("Read");
        return -1;
    }
    return m_Impl->Read(buffer, count);
}

int32_t Cfile::Write(const void* buffer, int32_t count) {
    if (!m_Impl) {
        RefuseClosed("Write");
        return 0;
    }
    return m_Impl->Write(buffer, count);
}

int Cfile::ReadAsync(void* buffer, int32_t count) {
    if (!m_Impl) {
        RefuseClosed("ReadAsync");
        return 0;
    }
    return m_Impl->ReadAsync(buffer, count);
}

int32_t Cfile::ClampToRemaining(int32_t count) {
    if (!m_Impl) {
        RefuseClosed("ClampToRemaining");
        return 0;
    }
    return m_Impl->ClampToRemaining(count);
}

// The implementation is told only that something changed: ReadHook gets no argument, and the flag
// itself stays in this object.
void Cfile::SetReadFlag(bool flag) {
    m_ReadFlag = flag ? 1 : 0;
    if (m_Impl) {
        m_Impl->ReadHook();
    }
}

bool Cfile::IsReadDone() {
    if (!m_Impl) {
        RefuseClosed("IsReadDone");
        return false;
    }
    return m_Impl->IsReadDone();
}

int32_t Cfile::GetReadAlignment() { return m_Impl ? m_Impl->GetReadAlignment() : 1; }

int32_t Cfile::GetAsyncBytesRead() { return m_Impl ? m_Impl->GetAsyncBytesRead() : -1; }

// The void pointer is cast straight back to Cfile, so it must have been made from a Cfile pointer.
// A Cmemfile passed that way works through the virtual calls.
size_t CfileStdioRead(void* buffer, size_t /*elementSize*/, size_t count, void* file) {
    Cfile* f = static_cast<Cfile*>(file);
    if (f == nullptr || !f->IsOpen() || count == 0) {
        return 0;
    }
    const int32_t want = count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(count);
    // Size and position are taken before the read, because a short read moves the position and its
    // -1 does not say how much arrived.
    const int32_t size = f->GetSize();
    const int32_t before = f->Tell();
    const int32_t got = f->Read(buffer, want);
    if (got >= 0) {
        // Memory files answer the count they delivered, short or not.
        return static_cast<size_t>(got < want ? got : want);
    }
    // Disk and packed files answer -1 for a short read: what was left came.
    const int32_t remaining = size - before;
    // With size 100, position 90 and 50 bytes wanted, Read answers -1 and the result is 10.
    if (remaining <= 0) {
        return 0;
    }
    return static_cast<size_t>(remaining < want ? remaining : want);
}

int CfileStdioSeek(void* file, int64_t offset, int origin) {
    Cfile* f = static_cast<Cfile*>(file);
    if (f == nullptr || !f->IsOpen()) {
        return 0;
    }
    int64_t target = 0;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = f->Tell() + offset;
        break;
    case 2:
        target = f->GetSize() + offset;
        break;
    default:
        target = 0;
        break;
    }
    // The target is held to 0..0x7FFFFFFF because Seek takes 32 bits: at position 10, origin 1
    // with offset -25 gives -15 and so seeks to 0.
    if (target < 0) {
        target = 0;
    }
    if (target > 0x7FFFFFFF) {
        target = 0x7FFFFFFF;
    }
    f->Seek(static_cast<int32_t>(target));
    return 0;
}

int CfileStdioClose(void* file) {
    Cfile* f = static_cast<Cfile*>(file);
    if (f != nullptr) {
        f->Close();
    }
    return 0;
}

long CfileStdioTell(void* file) {
    Cfile* f = static_cast<Cfile*>(file);
    if (f == nullptr || !f->IsOpen()) {
        return -1;
    }
    return f->Tell();
}
