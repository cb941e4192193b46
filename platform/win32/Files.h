#pragma once
// Disk files through handles: CreateFileA, ReadFile, WriteFile, SetFilePointer,
// GetFileSize. Names are game paths ("\" separators, any case) resolved through
// ResolvePath. Files are opened unbuffered on POSIX descriptors; a file handle is a
// KernelObject, closed with CloseHandle.

#include "platform/win32/Handle.h"
#include "platform/win32/Win32Types.h"

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1u;
constexpr DWORD FILE_SHARE_WRITE = 0x2u;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80u;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_READ_FAULT = 30;

// Returns INVALID_HANDLE_VALUE on failure (GetLastError tells why). Security,
// attribute and template arguments are accepted and ignored.
HANDLE CreateFileA(const char* name, DWORD access, DWORD shareMode, void* security, DWORD creation,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// Reads up to `count` bytes; fewer at the end of the file (still TRUE). `overlapped`
// must be null.
BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* bytesRead, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* bytesWritten, void* overlapped);
// Moves the file pointer; returns the low 32 bits of the new position (the high ones
// in *distanceHigh when given), INVALID_SET_FILE_POINTER on failure.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);

// Error-mode flags (no effect on this system; the previous mode is returned).
constexpr UINT SEM_FAILCRITICALERRORS = 0x1;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x2;
UINT SetErrorMode(UINT mode);
