/*
 * Builds events, threads, waits and critical sections on the C++ standard library. Events and
 * threads share one mechanism: a handle's object points to a Waitable, whose flag is set by
 * SetEvent or by a finishing thread and is watched by WaitForSingleObject. The Waitable is held by
 * shared_ptr because it can outlive a single handle: named events share it between handles, and a
 * running thread keeps it after its handle is closed. Critical sections stand apart, as recursive
 * mutexes behind a pointer.
 */
#include "platform/win32/Sync.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// What a wait can wait on: a signalled flag under a mutex with a condition.
struct Waitable {
    // Guards the fields below, and for a thread also its exit code.
    std::mutex mutex;
    std::condition_variable cv;
    bool signalled = false;
    // When false, a successful wait clears the flag, so one signal lets one wait through.
    bool manualReset = true;
    int waiters = 0; // threads inside a wait, so a signal nobody waits for wakes nobody
};

// The common base lets WaitForSingleObject accept events and threads alike, while
// HandleObject<EventObject> still refuses a thread handle in SetEvent and ResetEvent.
class WaitableObject : public KernelObject {
public:
    explicit WaitableObject(std::shared_ptr<Waitable> state) : m_State(std::move(state)) {}
    Waitable& state() { return *m_State; }
    std::shared_ptr<Waitable> share() { return m_State; }

protected:
    std::shared_ptr<Waitable> m_State;
};

class EventObject : public WaitableObject {
public:
    using WaitableObject::WaitableObject;
};

class ThreadObject : public WaitableObject {
public:
    ThreadObject(std::shared_ptr<Waitable> state, std::shared_ptr<DWORD> exitCode)
        : WaitableObject(std::move(state)), m_ExitCode(std::move(exitCode)) {}
    ~ThreadObject() override {
        // Nothing to settle if no thread was ever moved in. A joinable std::thread must be joined
        // or detached before it is destroyed, or the program is terminated.
        if (!m_Thread.joinable()) {
            return;
        }
        bool finished = false;
        {
            // The lock is released before the join, because the finishing thread may need the same
            // mutex. A thread that closes its own handle is still unsignalled here, so it is
            // detached and does not try to join itself.
            std::lock_guard<std::mutex> lock(state().mutex);
            finished = state().signalled;
        }
        // A thread that has returned is only unwinding: wait for it. A running thread
        // goes on without its handle, as on the original platform.
        if (finished) {
            m_Thread.join();
        } else {
            m_Thread.detach();
        }
    }
    std::thread& thread() { return m_Thread; }
    DWORD exitCode() {
        std::lock_guard<std::mutex> lock(state().mutex);
        // The code is read under the lock that the thread holds while storing it, so a signalled
        // state comes with the final value.
        return state().signalled ? *m_ExitCode : STILL_ACTIVE;
    }

private:
    std::thread m_Thread;
    std::shared_ptr<DWORD> m_ExitCode;
};

std::mutex g_NamedMutex;
// Weak pointers, so that the table does not keep an event alive: its state goes when the last
// owner lets go, though the name stays in the map.
std::map<std::string, std::weak_ptr<Waitable>> g_NamedEvents;

} // namespace

struct CriticalSectionImpl {
    std::recursive_mutex mutex;
};

HANDLE CreateEventA(void* /*security*/, BOOL manualReset, BOOL initialState, const char* name) {
    std::shared_ptr<Waitable> state;
    if (name != nullptr && name[0] != '\0') {
        std::lock_guard<std::mutex> lock(g_NamedMutex);
        auto it = g_NamedEvents.find(name);
        if (it != g_NamedEvents.end()) {
            // Gives null when every owner of the old state is gone; the name then gets a fresh
            // state below, which replaces the expired entry.
            state = it->second.lock();
        }
        if (state) {
            // An event that is already open keeps its own reset mode and current flag; the
            // arguments of this call are not applied to it.
            SetLastError(ERROR_ALREADY_EXISTS);
        } else {
            state = std::make_shared<Waitable>();
            state->manualReset = manualReset != FALSE;
            state->signalled = initialState != FALSE;
            g_NamedEvents[name] = state;
            SetLastError(ERROR_SUCCESS);
        }
    } else {
        state = std::make_shared<Waitable>();
        state->manualReset = manualReset != FALSE;
        state->signalled = initialState != FALSE;
        SetLastError(ERROR_SUCCESS);
    }
    EventObject* object = new EventObject(std::move(state));
    if (object == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A handle is a void pointer that HandleObject turns straight back into a KernelObject*, so it
    // must be stored as exactly that type.
    return static_cast<KernelObject*>(object);
}

BOOL SetEvent(HANDLE event) {
    EventObject* object = HandleObject<EventObject>(event);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The owner of the event may close it the moment it sees it signalled: this
    // call keeps the state alive itself and wakes the waiters while it holds the lock.
    const std::shared_ptr<Waitable> keep = object->share();
    std::lock_guard<std::mutex> lock(keep->mutex);
    keep->signalled = true;
    // The count is changed under the same mutex, so no waiter is missed: a thread that arrives
    // later sees the flag before it sleeps. All waiters are woken even for an auto-reset event,
    // and their own checks sort out who gets through.
    if (keep->waiters > 0) {
        keep->cv.notify_all();
    }
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    EventObject* object = HandleObject<EventObject>(event);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(object->state().mutex);
    object->state().signalled = false;
    return TRUE;
}

// Returns at once if the flag is set, and otherwise sleeps until it is or the time runs out. A
// timeout of 0 only polls. The mutex is released while sleeping and held again afterwards, so
// testing the flag and clearing it form one step.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    WaitableObject* object = HandleObject<WaitableObject>(handle);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    Waitable& s = object->state();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.signalled) {
        if (milliseconds == 0) {
            return WAIT_TIMEOUT;
        }
        ++s.waiters;
        bool signalled = true;
        if (milliseconds == INFINITE) {
            // The condition is tested again after each wake-up, which covers spurious ones and
            // signals that another waiter has already used.
            s.cv.wait(lock, [&] { return s.signalled; });
        } else {
            // The result is the flag's state at the end, so a signal that arrives just as the time
            // runs out still counts as success.
            signalled = s.cv.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return s.signalled; });
        }
        --s.waiters;
        if (!signalled) {
            return WAIT_TIMEOUT;
        }
    }
    // With two threads waiting on an auto-reset event, one SetEvent wakes both; the first to get
    // the mutex clears the flag, and the second finds it false and goes on waiting.
    if (!s.manualReset) {
        s.signalled = false;
    }
    return WAIT_OBJECT_0;
}

HANDLE CreateThread(void* /*security*/, size_t /*stackSize*/, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD flags, DWORD* threadId) {
    if (start == nullptr || (flags & CREATE_SUSPENDED) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The state and the exit code are shared by the handle's object and the new thread, because
    // either may finish first.
    auto state = std::make_shared<Waitable>();
    state->manualReset = true;
    auto exitCode = std::make_shared<DWORD>(STILL_ACTIVE);
    ThreadObject* object = new ThreadObject(state, exitCode);
    if (object == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // These are shared as well: the new thread calls notify_all after unlocking, when this
    // function may already have returned.
    auto idState = std::make_shared<std::pair<std::mutex, DWORD>>();
    auto idReady = std::make_shared<std::condition_variable>();
    bool haveId = false;
    object->thread() = std::thread([state, exitCode, start, parameter, idState, idReady, &haveId]() {
        {
            std::lock_guard<std::mutex> lock(idState->first);
            // The id is taken inside the new thread, since GetCurrentThreadId reports its caller.
            idState->second = GetCurrentThreadId();
            haveId = true;
        }
        idReady->notify_all();
        const DWORD code = start(parameter);
        {
            // Code and flag change together under the lock, so whoever sees the thread signalled
            // can read its exit code.
            std::lock_guard<std::mutex> lock(state->mutex);
            *exitCode = code;
            state->signalled = true;
        }
        state->cv.notify_all();
    });
    {
        // Wait for the id so that the new thread no longer touches this frame.
        std::unique_lock<std::mutex> lock(idState->first);
        idReady->wait(lock, [&] { return haveId; });
        if (threadId) {
            *threadId = idState->second;
        }
    }
    return static_cast<KernelObject*>(object);
}

// Does not wait: it gives STILL_ACTIVE until the thread's start function has returned.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
    ThreadObject* object = HandleObject<ThreadObject>(thread);
    if (object == nullptr || exitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = object->exitCode();
    return TRUE;
}

// The kernel's thread id, which is unique across the system while the thread runs.
DWORD GetCurrentThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

void InitializeCriticalSection(CRITICAL_SECTION* section) {
    if (section) {
        // Each call allocates a new lock, so initialise a section once and pair it with
        // DeleteCriticalSection.
        section->impl = new CriticalSectionImpl;
    }
}

void DeleteCriticalSection(CRITICAL_SECTION* section) {
    if (section) {
        delete section->impl;
        // With the pointer cleared, a second delete does nothing and a later enter is ignored.
        section->impl = nullptr;
    }
}

void EnterCriticalSection(CRITICAL_SECTION* section) {
    if (section && section->impl) {
        // The owning thread may enter again, and must leave as many times as it entered.
        section->impl->mutex.lock();
    }
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    if (section && section->impl) {
        // FALSE means that the lock was not taken, so the caller must not leave the section.
        return section->impl->mutex.try_lock() ? TRUE : FALSE;
    }
    return FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
    if (section && section->impl) {
        section->impl->mutex.unlock();
    }
}

// Returns the value after the change: 5 becomes 6, and 6 is returned.
LONG InterlockedIncrement(volatile LONG* value) {
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(volatile LONG* value) {
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}

// Returns the value that was there before, unlike the two functions above.
LONG InterlockedExchange(volatile LONG* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
