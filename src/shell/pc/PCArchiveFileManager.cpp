#include "shell/pc/PCArchiveFileManager.h"

#include "core/DebugPrint.h"
#include "platform/win32/Files.h"
#include "platform/win32/Sync.h"
#include "shell/GamePaths.h"
#include "shell/pc/PCArchiveFile.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Shared with the worker. The queue is an intrusive list through the requests'
// own link field, so submitting never allocates.
struct ManagerState {
    HANDLE dataFile = INVALID_HANDLE_VALUE;
    int64_t dataFileSize = -1;
    CRITICAL_SECTION queueLock;
    PCArchiveFile* head = nullptr;
    PCArchiveFile* tail = nullptr;
    bool accepting = false; // requests are taken (worker running, no end asked)
    bool quitQueued = false;
    HANDLE suspendEvent = nullptr;
    HANDLE resumeEvent = nullptr;
    HANDLE workEvent = nullptr; // wakes the idle worker when a request arrives
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    bool suspended = false;
    bool open = false;
    char path[GamePaths::PATH_LENGTH] = {};
};

ManagerState g_State;

// How long the idle worker sleeps between looks at the suspend event.
constexpr DWORD kIdleWaitMs = 10;

} // namespace

bool PCArchiveFileManager::openDataFile(const char* name) {
    char path[GamePaths::PATH_LENGTH];
    const int n = snprintf(path, sizeof(path), "%s%s", GamePaths::getInstance()->getPath(GamePaths::DATA),
                           name ? name : "");
    if (n < 0 || n >= static_cast<int>(sizeof(path))) {
        DebugPrint("ERROR: packed data file path too long: %s\n", name ? name : "");
        return false;
    }
    return openManager(path);
}

bool PCArchiveFileManager::openManager(const char* path) {
    if (g_State.open) {
        DebugPrint("ERROR: PCArchiveFileManager is already open (%s)\n", g_State.path);
        return false;
    }
    snprintf(g_State.path, sizeof(g_State.path), "%s", path ? path : "");
    HANDLE file = CreateFileA(g_State.path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DebugPrint("ERROR: could not open the packed data file \"%s\"; packed files cannot be read\n",
                   g_State.path);
        return false;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    g_State.dataFile = file;
    g_State.dataFileSize = (static_cast<int64_t>(high) << 32) | low;
    InitializeCriticalSection(&g_State.queueLock);
    g_State.suspendEvent = CreateEventA(nullptr, FALSE, FALSE, "PCArchiveFileManager_Suspend");
    g_State.resumeEvent = CreateEventA(nullptr, FALSE, FALSE, "PCArchiveFileManager_Resume");
    g_State.workEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_State.head = g_State.tail = nullptr;
    g_State.quitQueued = false;
    g_State.suspended = false;
    g_State.accepting = true;
    g_State.thread = CreateThread(nullptr, 0, &PCArchiveFileManager::threadProc, nullptr, 0, &g_State.threadId);
    if (g_State.thread == nullptr || g_State.suspendEvent == nullptr || g_State.resumeEvent == nullptr ||
        g_State.workEvent == nullptr) {
        DebugPrint("ERROR: could not start the archive streaming worker\n");
        g_State.accepting = false;
        g_State.open = true;
        closeManager();
        return false;
    }
    g_State.open = true;
    return true;
}

void PCArchiveFileManager::closeManager() {
    if (!g_State.open) {
        return;
    }
    if (g_State.thread != nullptr) {
        // The end marker goes behind the requests already queued.
        EnterCriticalSection(&g_State.queueLock);
        g_State.accepting = false;
        g_State.quitQueued = true;
        LeaveCriticalSection(&g_State.queueLock);
        SetEvent(g_State.workEvent);
        if (g_State.suspended) {
            // A suspended worker could never take the end marker.
            resume();
        }
        WaitForSingleObject(g_State.thread, INFINITE);
        CloseHandle(g_State.thread);
        g_State.thread = nullptr;
    }
    for (HANDLE* event : {&g_State.suspendEvent, &g_State.resumeEvent, &g_State.workEvent}) {
        if (*event != nullptr) {
            CloseHandle(*event);
            *event = nullptr;
        }
    }
    if (g_State.dataFile != INVALID_HANDLE_VALUE) {
        CloseHandle(g_State.dataFile);
        g_State.dataFile = INVALID_HANDLE_VALUE;
    }
    DeleteCriticalSection(&g_State.queueLock);
    g_State.dataFileSize = -1;
    g_State.suspended = false;
    g_State.open = false;
}

void PCArchiveFileManager::suspend() {
    if (g_State.open && !g_State.suspended) {
        SetEvent(g_State.suspendEvent);
        g_State.suspended = true;
    }
}

void PCArchiveFileManager::resume() {
    if (g_State.open && g_State.suspended) {
        SetEvent(g_State.resumeEvent);
        g_State.suspended = false;
    }
}

bool PCArchiveFileManager::isOpen() { return g_State.open; }
bool PCArchiveFileManager::isSuspended() { return g_State.suspended; }
const char* PCArchiveFileManager::getPath() { return g_State.path; }
int64_t PCArchiveFileManager::getDataFileSize() { return g_State.open ? g_State.dataFileSize : -1; }

bool PCArchiveFileManager::submit(PCArchiveFile* request) {
    if (request == nullptr || !g_State.open) {
        return false;
    }
    EnterCriticalSection(&g_State.queueLock);
    const bool accepted = g_State.accepting;
    if (accepted) {
        request->m_NextRequest = nullptr;
        if (g_State.tail) {
            g_State.tail->m_NextRequest = request;
        } else {
            g_State.head = request;
        }
        g_State.tail = request;
    }
    LeaveCriticalSection(&g_State.queueLock);
    if (accepted) {
        SetEvent(g_State.workEvent);
    }
    return accepted;
}

void PCArchiveFileManager::serve(PCArchiveFile* request) {
    DWORD got = 0;
    if (request->m_RequestCount > 0) {
        const int64_t at = request->m_BaseOffset + request->m_Position;
        LONG high = static_cast<LONG>(at >> 32);
        const DWORD low = SetFilePointer(g_State.dataFile, static_cast<LONG>(at & 0xFFFFFFFF), &high, FILE_BEGIN);
        if (low != INVALID_SET_FILE_POINTER || GetLastError() == ERROR_SUCCESS) {
            ReadFile(g_State.dataFile, request->m_RequestBuffer, static_cast<DWORD>(request->m_RequestCount), &got,
                     nullptr);
        }
    }
    request->m_Position += static_cast<int32_t>(got);
    request->m_AsyncBytes = static_cast<int32_t>(got);
    HANDLE event = request->m_RequestEvent;
    // After this the request belongs to its owner again.
    SetEvent(event);
}

DWORD PCArchiveFileManager::threadProc(void*) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    bool quit = false;
    while (!quit) {
        if (WaitForSingleObject(g_State.suspendEvent, 0) == WAIT_OBJECT_0) {
            WaitForSingleObject(g_State.resumeEvent, INFINITE);
        }
        if (!TryEnterCriticalSection(&g_State.queueLock)) {
            WaitForSingleObject(g_State.workEvent, 1);
            continue;
        }
        PCArchiveFile* request = g_State.head;
        if (request) {
            g_State.head = request->m_NextRequest;
            if (g_State.head == nullptr) {
                g_State.tail = nullptr;
            }
            request->m_NextRequest = nullptr;
        } else if (g_State.quitQueued) {
            quit = true;
        }
        LeaveCriticalSection(&g_State.queueLock);
        if (request) {
            serve(request);
        } else if (!quit) {
            // Idle: sleep until a request arrives, looking at the suspend event at
            // least every 10 ms.
            WaitForSingleObject(g_State.workEvent, kIdleWaitMs);
        }
    }
    return 0;
}
