// Events, threads, critical sections and file handles of the platform layer.
#include "platform/win32/Files.h"
#include "platform/win32/Sync.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace sync_test {

// A zero timeout turns each wait into a poll, so the results show the event's state at that
// moment. For a manual-reset event a successful wait changes nothing, and only ResetEvent brings
// the timeout back.
TEST(Events, ManualAndAutoResetAndNamedSharing) {
    HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    SetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0); // stays signalled
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 5), WAIT_TIMEOUT);
    CloseHandle(manual);

    // Both calls give the same name, so the second returns its own handle to the first event and
    // reports that through the last error, which has to be read before another call can replace
    // it. Setting through one handle and waiting through the other proves the sharing.
    HANDLE a = CreateEventA(nullptr, FALSE, FALSE, "GvTestEvent");
    HANDLE b = CreateEventA(nullptr, FALSE, FALSE, "GvTestEvent");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0); // the same event
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);  // auto-reset by that wait
    CloseHandle(a);
    CloseHandle(b);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

namespace {
// Atomic because the worker writes it while the test's thread reads it.
std::atomic<int> g_Value{0};
// The thread's parameter is the event to wait for, so the test decides when the thread may finish.
// The return value 7 becomes the exit code.
DWORD Work(void* parameter) {
    HANDLE go = parameter;
    WaitForSingleObject(go, INFINITE);
    g_Value = 42;
    return 7;
}
} // namespace

TEST(Threads, HandleSignalsWhenTheThreadReturns) {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &Work, go, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    // The worker is still blocked on the event, so this wait has to run out. That also makes
    // STILL_ACTIVE the certain answer below.
    EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    SetEvent(go);
    // Waiting for the end comes before the checks of the value and exit code, and before the event
    // the worker uses is closed.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(g_Value.load(), 42);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
    CloseHandle(go);
}

TEST(CriticalSection, RecursiveAndTryEnterFromAnotherThread) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs)); // the owner may enter again
    // Starts as true so that false afterwards can only come from the other thread's failed
    // attempt.
    bool other = true;
    std::thread([&] { other = TryEnterCriticalSection(&cs) != FALSE; }).join();
    EXPECT_FALSE(other);
    // Two leaves match the two entries. After just one the section would still be owned, and the
    // next thread's attempt would fail.
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        other = TryEnterCriticalSection(&cs) != FALSE;
        if (other) {
            LeaveCriticalSection(&cs);
        }
    }).join();
    EXPECT_TRUE(other);
    DeleteCriticalSection(&cs);
}

TEST(Files, ReadSeekSizeAndMissingFile) {
    TempDir dir;
    dir.write("Folder/File.Bin", "0123456789");
    const std::string name = dir.path() + "\\folder\\FILE.bin";
    HANDLE f = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD high = 1;
    EXPECT_EQ(GetFileSize(f, &high), 10u);
    EXPECT_EQ(high, 0u);
    // From offset 6 of 10 bytes, a request for 8 can deliver only 4.
    EXPECT_EQ(SetFilePointer(f, 6, nullptr, FILE_BEGIN), 6u);
    char buf[8] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(f, buf, 8, &got, nullptr));
    EXPECT_EQ(got, 4u); // fewer at the end, still a success
    EXPECT_EQ(std::string(buf, 4), "6789");
    // The read left the position at 10, so moving by -20 would land at -10, before the start, and
    // is refused.
    EXPECT_EQ(SetFilePointer(f, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    CloseHandle(f);
    EXPECT_EQ(CreateFileA(dir.file("none").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(CreateFileA(dir.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE); // a folder is not a file
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, buf, 1, &got, nullptr));
}

} // namespace sync_test
