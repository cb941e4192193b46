#pragma once
// The archive streaming worker: one thread that serves read requests on the packed
// data file in queue order, one read per request. The main thread suspends it when
// the application is deactivated and resumes it on reactivation; closeManager ends
// it after the requests queued before the call.
//
// Requests may be submitted from any thread (the sound stream workers read packed
// files too); the queue is guarded by one critical section that lives as long as
// the program, so a submission racing closeManager is refused rather than lost.
// Requests are served strictly in the order they were queued.

#include "platform/win32/Win32Types.h"

#include <cstdint>

class PCArchiveFile;

class PCArchiveFileManager {
public:
    // Data folder + name, then openManager. True when the packed file opened.
    static bool openDataFile(const char* name);
    // Opens the packed data file and starts the worker. A file that does not open is
    // reported and no worker starts: packed reads then fail at once. False then, or
    // when the manager is already open.
    static bool openManager(const char* path);
    // Ends the worker after the queued requests and closes the packed data file.
    static void closeManager();
    static void suspend();
    static void resume();
    // Blocks until the worker has stopped for a suspend (tests); false after the
    // time given, or when the manager is not open.
    static bool waitUntilParked(DWORD milliseconds);
    // Called on the worker after each request it serves (tests); null for none.
    static void setServedHook(void (*hook)(PCArchiveFile* request));
    static bool isOpen();
    static bool isSuspended();
    static const char* getPath();
    // Size of the packed data file in bytes (-1 when not open).
    static int64_t getDataFileSize();

    // Appends a request (ReadAsync). False when no worker runs; the caller then
    // completes the request itself.
    static bool submit(PCArchiveFile* request);

private:
    static DWORD threadProc(void* parameter);
    static void serve(PCArchiveFile* request);
};
