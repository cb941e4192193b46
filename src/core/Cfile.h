#pragma once
// The file front object. Every file the game reads or writes goes through a Cfile.
//
// Open resolves the name through the data-file index (FileList) once it is loaded:
//  - a name beginning with "#" skips the index and opens the rest from disk;
//  - a listed packed file becomes a stretch of the packed data file, read by the
//    archive streaming worker;
//  - a listed loose file is opened from the disk path the index builds;
//  - an unlisted name fails without touching the disk.
// Before the index is loaded every name is opened from disk as given. Paths may use
// "\" separators and any letter case.
//
// Calls other than Open/Close/IsOpen on a closed file are refused (they log and
// answer 0 or -1) rather than crashing. A Cfile is used by one thread at a time;
// different Cfiles may be used from different threads.

#include <cstddef>
#include <cstdint>

class PlatformFile;

class Cfile {
public:
    enum Mode : int32_t {
        MODE_READ = 0,
        MODE_WRITE = 1, // create or truncate for writing
    };
    static constexpr int NAME_LENGTH = 50;

    Cfile();
    // Closes the file when its owner did not (a pending asynchronous read is waited for).
    virtual ~Cfile();
    Cfile(const Cfile&) = delete;
    Cfile& operator=(const Cfile&) = delete;

    // Size in bytes.
    virtual int32_t GetSize();
    // The index's per-file extra word for a listed file; 0 for a disk read file; -1
    // (all bits) for an unlisted file.
    virtual uint32_t GetInfoWord();
    virtual uint32_t GetInfoWord2();
    // Non-zero on success. `mode` is MODE_WRITE to write, anything else reads.
    virtual int Open(const char* name, int32_t mode);
    virtual int32_t Tell();
    // Absolute position. Disk read files return the new position, written files 0 on
    // success (as fseek); packed files move the position only.
    virtual int32_t Seek(int32_t position);
    // Returns `count`, or -1 when fewer bytes came (those that came are in the buffer
    // and the position has moved past them).
    virtual int32_t Read(void* buffer, int32_t count);
    // Bytes written; 0 when the file cannot be written.
    virtual int32_t Write(const void* buffer, int32_t count);
    virtual void Close();
    // Starts reading `count` bytes at the position into `buffer`, which must stay
    // valid until IsReadDone answers true (or the file is closed). Packed files read
    // on the streaming worker; disk files read at once. Returns 1 when started.
    virtual int ReadAsync(void* buffer, int32_t count);
    // min(count, size - position); also marks a pending read as done.
    virtual int32_t ClampToRemaining(int32_t count);
    virtual void SetReadFlag(bool flag);
    virtual bool IsReadDone();
    // Callers round buffer sizes up to a multiple of it.
    virtual int32_t GetReadAlignment();
    // Bytes delivered by the last asynchronous read (once done); -1 while none is done.
    virtual int32_t GetAsyncBytesRead();

    virtual bool IsOpen() const;
    // The resolved name (at most NAME_LENGTH - 1 characters).
    const char* GetName() const { return m_Name; }
    int32_t GetMode() const { return m_Mode; }

protected:
    void SetName(const char* name);

    PlatformFile* m_Impl;
    int32_t m_Mode;
    char m_Name[NAME_LENGTH];
    uint32_t m_InfoWord2;
    uint8_t m_ReadFlag;
};

// Stdio-style adapters over an open Cfile, shaped for the Ogg Vorbis callbacks.
// Read ignores the element size and reads `count` bytes; when the file reports a
// short read it answers size - position as measured before the read (never more
// than `count`). Seek origins 0/1/2 are start/current/end, any other seeks to 0;
// it always answers 0. Close closes the file and answers 0.
size_t CfileStdioRead(void* buffer, size_t elementSize, size_t count, void* file);
int CfileStdioSeek(void* file, int64_t offset, int origin);
int CfileStdioClose(void* file);
long CfileStdioTell(void* file);
