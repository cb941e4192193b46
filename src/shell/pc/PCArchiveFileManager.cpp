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

// Shared with the worker. The queue is an intrusive list through the requests' own
// link field, so submitting never allocates. Every field below the lock is read and
// written only under it.
struct ManagerState {
    HANDLE dataFile = INVALID_HANDLE_VALUE;
    int64_t dataFileSize = -1;
    PCArchiveFile* head = nullptr;
    PCArchiveFile* tail = nullptr;
    bool accepting = false;       // requests are taken (worker running, no end asked)
    bool quitQueued = false;      // the end marker is behind the queued requests
    bool suspendAsked = false;    // the worker parks at its next look at the queue
    bool workerWaiting = false;   // the worker sleeps on the work event
    bool parked = false;          // the worker waits for the resume event
    HANDLE suspendEvent = nullptr;
    HANDLE resumeEvent = nullptr;
    HANDLE workEvent = nullptr;   // wakes the idle worker
    HANDLE parkedEvent = nullptr; // signalled while the worker is parked
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    bool suspended = false;       // main thread only
    std::atomic<bool> open{false};
    char path[GamePaths::PATH_LENGTH] = {};
};

ManagerState g_State;
std::atomic<void (*)(PCArchiveFile*)> g_ServedHook{nullptr};

// The queue lock lives for the whole program: a request submitted from another
// thread while the manager closes finds it there and is refused, never a deleted lock.
CRITICAL_SECTION* QueueLock() {
    static CRITICAL_SECTION* lock = [] {
        static CRITICAL_SECTION section;
        InitializeCriticalSection(&section);
        return &section;
    }();
    return lock;
}

struct QueueGuard {
    QueueGuard() { EnterCriticalSection(QueueLock()); }
    ~QueueGuard() { LeaveCriticalSection(QueueLock()); }
    QueueGuard(const QueueGuard&) = delete;
    QueueGuard& operator=(const QueueGuard&) = delete;
};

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
    g_State.suspendEvent = CreateEventA(nullptr, FALSE, FALSE, "PCArchiveFileManager_Suspend");
    g_State.resumeEvent = CreateEventA(nullptr, FALSE, FALSE, "PCArchiveFileManager_Resume");
    g_State.workEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    g_State.parkedEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
        QueueGuard guard;
        g_State.head = g_State.tail = nullptr;
        g_State.quitQueued = false;
        g_State.suspendAsked = false;
        g_State.workerWaiting = false;
        g_State.parked = false;
        g_State.accepting = true;
    }
    g_State.suspended = false;
    g_State.open = true;
    g_State.thread = CreateThread(nullptr, 0, &PCArchiveFileManager::threadProc, nullptr, 0, &g_State.threadId);
    if (g_State.thread == nullptr || g_State.suspendEvent == nullptr || g_State.resumeEvent == nullptr ||
        g_State.workEvent == nullptr || g_State.parkedEvent == nullptr) {
        DebugPrint("ERROR: could not start the archive streaming worker\n");
        {
            QueueGuard guard;
            g_State.accepting = false;
        }
        closeManager();
        return false;
    }
    return true;
}

void PCArchiveFileManager::closeManager() {
    if (!g_State.open) {
        return;
    }
    if (g_State.thread != nullptr) {
        // The end marker goes behind the requests already queued; from now on
        // requests are refused.
        {
            QueueGuard guard;
            g_State.accepting = false;
            g_State.quitQueued = true;
        }
        SetEvent(g_State.workEvent);
        if (g_State.suspended) {
            // A suspended worker could never take the end marker.
            resume();
        }
        WaitForSingleObject(g_State.thread, INFINITE);
        CloseHandle(g_State.thread);
        g_State.thread = nullptr;
    }
    {
        // A request that raced the close and was refused has left the lock by now.
        QueueGuard guard;
        g_State.accepting = false;
        g_State.head = g_State.tail = nullptr;
    }
    for (HANDLE* event : {&g_State.suspendEvent, &g_State.resumeEvent, &g_State.workEvent, &g_State.parkedEvent}) {
        if (*event != nullptr) {
            CloseHandle(*event);
            *event = nullptr;
        }
    }
    if (g_State.dataFile != INVALID_HANDLE_VALUE) {
        CloseHandle(g_State.dataFile);
        g_State.dataFile = INVALID_HANDLE_VALUE;
    }
    g_State.dataFileSize = -1;
    g_State.suspended = false;
    g_State.open = false;
}

void PCArchiveFileManager::suspend() {
    if (g_State.open && !g_State.suspended) {
        {
            QueueGuard guard;
            g_State.suspendAsked = true;
        }
        SetEvent(g_State.suspendEvent);
        // An idle worker parks at once rather than at its next request.
        SetEvent(g_State.workEvent);
        g_State.suspended = true;
    }
}

void PCArchiveFileManager::resume() {
    if (g_State.open && g_State.suspended) {
        {
            QueueGuard guard;
            g_State.suspendAsked = false;
        }
        SetEvent(g_State.resumeEvent);
        g_State.suspended = false;
    }
}

bool PCArchiveFileManager::waitUntilParked(DWORD milliseconds) {
    if (!g_State.open || g_State.parkedEvent == nullptr) {
        return false;
    }
    return WaitForSingleObject(g_State.parkedEvent, milliseconds) == WAIT_OBJECT_0;
}

void PCArchiveFileManager::setServedHook(void (*hook)(PCArchiveFile*)) { g_ServedHook = hook; }

bool PCArchiveFileManager::isOpen() { return g_State.open; }
bool PCArchiveFileManager::isSuspended() { return g_State.suspended; }
const char* PCArchiveFileManager::getPath() { return g_State.path; }
int64_t PCArchiveFileManager::getDataFileSize() { return g_State.open ? g_State.dataFileSize : -1; }

bool PCArchiveFileManager::submit(PCArchiveFile* request) {
    if (request == nullptr) {
        return false;
    }
    bool wake = false;
    {
        QueueGuard guard;
        if (!g_State.accepting) {
            return false;
        }
        request->m_NextRequest = nullptr;
        if (g_State.tail) {
            g_State.tail->m_NextRequest = request;
        } else {
            g_State.head = request;
        }
        g_State.tail = request;
        // A busy worker finds the request when it next looks at the queue; only a
        // sleeping one needs waking.
        wake = g_State.workerWaiting;
        g_State.workerWaiting = false;
    }
    if (wake) {
        SetEvent(g_State.workEvent);
    }
    return true;
}

void PCArchiveFileManager::serve(PCArchiveFile* request) {
    DWORD got = 0;
    if (request->m_RequestCount > 0) {
        // The position is the owner's: it reads, and the owner adds the bytes read
        // once it has seen the event.
        const int64_t at = request->m_BaseOffset + request->m_Position;
        LONG high = static_cast<LONG>(at >> 32);
        const DWORD low = SetFilePointer(g_State.dataFile, static_cast<LONG>(at & 0xFFFFFFFF), &high, FILE_BEGIN);
        if (low != INVALID_SET_FILE_POINTER || GetLastError() == ERROR_SUCCESS) {
            ReadFile(g_State.dataFile, request->m_RequestBuffer, static_cast<DWORD>(request->m_RequestCount), &got,
                     nullptr);
        }
    }
    request->m_AsyncBytes = static_cast<int32_t>(got);
    HANDLE event = request->m_RequestEvent;
    // After this the request belongs to its owner again, who may close the event at once.
    SetEvent(event);
}

DWORD PCArchiveFileManager::threadProc(void*) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    for (;;) {
        PCArchiveFile* request = nullptr;
        bool park = false;
        {
            QueueGuard guard;
            if (g_State.suspendAsked) {
                // A pause takes effect between requests and lasts until resume()
                // clears the request: a resume signal left over from a pause that
                // never took effect only costs one more look.
                g_State.parked = true;
                park = true;
            } else if (g_State.head) {
                request = g_State.head;
                g_State.head = request->m_NextRequest;
                if (g_State.head == nullptr) {
                    g_State.tail = nullptr;
                }
                request->m_NextRequest = nullptr;
            } else if (g_State.quitQueued) {
                break;
            } else {
                g_State.workerWaiting = true;
            }
        }
        if (park) {
            WaitForSingleObject(g_State.suspendEvent, 0);
            SetEvent(g_State.parkedEvent);
            WaitForSingleObject(g_State.resumeEvent, INFINITE);
            ResetEvent(g_State.parkedEvent);
            QueueGuard guard;
            g_State.parked = false;
        } else if (request) {
            serve(request);
            if (auto hook = g_ServedHook.load()) {
                hook(request);
            }
        } else {
            // Idle until a request, a pause or the end arrives.
            WaitForSingleObject(g_State.workEvent, INFINITE);
        }
    }
    return 0;
}
