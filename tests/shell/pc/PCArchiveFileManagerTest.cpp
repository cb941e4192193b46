// The archive streaming worker: queued reads in order, suspend and resume, ending
// after the queued requests, reads past the end, and reads with no worker.
#include "shell/pc/PCArchiveFile.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "Headless.h"
#include "platform/win32/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace pc_archive_file_manager_test {

namespace {

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    }
    return s;
}

class Worker : public ::testing::Test {
protected:
    void SetUp() override {
        content = Pattern(64 * 1024);
        dir.write("PACKED.DAT", content);
        ASSERT_TRUE(PCArchiveFileManager::openManager(dir.file("PACKED.DAT").c_str()));
    }
    void TearDown() override { PCArchiveFileManager::closeManager(); }

    TempDir dir;
    std::string content;
};

// Blocks until the worker has served the request (no time limit: a hang is ended by
// ctest's timeout and named there).
bool WaitDone(PCArchiveFile& f) {
    f.WaitUntilDone();
    return f.IsReadDone();
}

} // namespace

TEST_F(Worker, ReadsStretchesOfThePackedFile) {
    PCArchiveFile f;
    ASSERT_TRUE(f.OpenRange(1000, 5000));
    std::string buf(5000, '\0');
    EXPECT_EQ(f.Read(buf.data(), 100), 100);
    EXPECT_EQ(buf.substr(0, 100), content.substr(1000, 100));
    EXPECT_EQ(f.Tell(), 100);
    f.Seek(4990);
    // Past the end of the stretch: the 10 bytes that exist, position at the end, -1.
    EXPECT_EQ(f.Read(buf.data(), 50), -1);
    EXPECT_EQ(buf.substr(0, 10), content.substr(5990, 10));
    EXPECT_EQ(f.Tell(), 5000);
    f.Seek(0);
    ASSERT_EQ(f.ReadAsync(buf.data(), 5000), 1);
    ASSERT_TRUE(WaitDone(f));
    EXPECT_EQ(f.GetAsyncBytesRead(), 5000);
    EXPECT_EQ(buf, content.substr(1000, 5000));
}

TEST_F(Worker, RequestPastTheEndOfThePackedFileDeliversWhatExists) {
    PCArchiveFile f;
    ASSERT_TRUE(f.OpenRange(static_cast<int64_t>(content.size()) - 100, 1000));
    std::string buf(1000, '\0');
    ASSERT_EQ(f.ReadAsync(buf.data(), 1000), 1);
    ASSERT_TRUE(WaitDone(f));
    EXPECT_EQ(f.GetAsyncBytesRead(), 100);
    EXPECT_EQ(f.Tell(), 100);
    EXPECT_EQ(buf.substr(0, 100), content.substr(content.size() - 100));
}

TEST_F(Worker, SuspendTwiceResumeOnce) {
    PCArchiveFileManager::suspend();
    PCArchiveFileManager::suspend();
    EXPECT_TRUE(PCArchiveFileManager::isSuspended());
    ASSERT_TRUE(PCArchiveFileManager::waitUntilParked(INFINITE));
    PCArchiveFile f;
    f.OpenRange(0, 4096);
    std::string buf(4096, '\0');
    f.ReadAsync(buf.data(), 4096);
    // The worker is parked: nothing can serve the request until the resume.
    EXPECT_FALSE(f.IsReadDone());
    EXPECT_EQ(f.Tell(), 0);
    PCArchiveFileManager::resume();
    EXPECT_FALSE(PCArchiveFileManager::isSuspended());
    ASSERT_TRUE(WaitDone(f));
    EXPECT_EQ(buf, content.substr(0, 4096));
}

TEST_F(Worker, APauseRightAfterAResumeHolds) {
    // Focus lost, regained and lost again before the worker looked: it must end up
    // paused, not running on the first resume's signal.
    for (int round = 0; round < 20; ++round) {
        PCArchiveFileManager::suspend();
        PCArchiveFileManager::resume();
        PCArchiveFileManager::suspend();
        ASSERT_TRUE(PCArchiveFileManager::waitUntilParked(INFINITE));
        PCArchiveFile f;
        f.OpenRange(round * 16, 16);
        char buf[16];
        f.ReadAsync(buf, 16);
        // A worker woken by a stale resume serves the request after parking again:
        // it must wait here, parked, until the real resume.
        ASSERT_TRUE(PCArchiveFileManager::waitUntilParked(INFINITE));
        EXPECT_FALSE(f.IsReadDone()) << round;
        PCArchiveFileManager::resume();
        f.WaitUntilDone();
        EXPECT_EQ(std::string(buf, 16), content.substr(round * 16, 16));
    }
}

TEST_F(Worker, CloseServesQueuedRequestsFirst) {
    constexpr int kCount = 16;
    std::vector<PCArchiveFile> files(kCount);
    std::vector<std::string> buffers(kCount, std::string(1024, '\0'));
    PCArchiveFileManager::suspend();
    for (int i = 0; i < kCount; ++i) {
        files[i].OpenRange(i * 1024, 1024);
        files[i].ReadAsync(buffers[i].data(), 1024);
    }
    PCArchiveFileManager::closeManager(); // resumes a suspended worker to drain it
    EXPECT_FALSE(PCArchiveFileManager::isOpen());
    for (int i = 0; i < kCount; ++i) {
        EXPECT_TRUE(files[i].IsReadDone()) << i;
        EXPECT_EQ(buffers[i], content.substr(i * 1024, 1024)) << i;
    }
}

TEST_F(Worker, RequestsFromSeveralThreads) {
    std::vector<std::thread> threads;
    std::vector<int> good(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            PCArchiveFile f;
            std::string buf(512, '\0');
            for (int i = 0; i < 50; ++i) {
                const int64_t at = ((t * 50 + i) * 97) % (content.size() - 512);
                f.OpenRange(at, 512);
                if (f.Read(buf.data(), 512) == 512 && buf == content.substr(at, 512)) {
                    ++good[t];
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(good[t], 50) << t;
    }
}

TEST_F(Worker, RequestsAreServedInQueueOrder) {
    static std::vector<PCArchiveFile*> served;
    served.clear();
    PCArchiveFileManager::setServedHook([](PCArchiveFile* request) { served.push_back(request); });
    constexpr int kCount = 32;
    std::vector<PCArchiveFile> files(kCount);
    std::vector<std::string> buffers(kCount, std::string(256, '\0'));
    PCArchiveFileManager::suspend();
    ASSERT_TRUE(PCArchiveFileManager::waitUntilParked(INFINITE));
    // Queued while parked, in an order unlike their addresses and offsets.
    for (int k = 0; k < kCount; ++k) {
        const int i = (k * 7) % kCount;
        files[i].OpenRange(i * 256, 256);
        files[i].ReadAsync(buffers[i].data(), 256);
    }
    PCArchiveFileManager::resume();
    for (auto& f : files) {
        f.WaitUntilDone();
    }
    PCArchiveFileManager::closeManager(); // the worker has ended: `served` is settled
    PCArchiveFileManager::setServedHook(nullptr);
    ASSERT_EQ(served.size(), static_cast<size_t>(kCount));
    for (int k = 0; k < kCount; ++k) {
        EXPECT_EQ(served[k], &files[(k * 7) % kCount]) << k;
    }
}

TEST_F(Worker, EventsClosedTheMomentTheySignalAreSafe) {
    // The owner polls and closes each request's event as soon as it is signalled,
    // while the worker may still be inside the signalling call.
    PCArchiveFile f;
    char byte = 0;
    int good = 0;
    for (int i = 0; i < 5000; ++i) {
        const int at = (i * 131) % static_cast<int>(content.size());
        f.OpenRange(at, 1);
        f.ReadAsync(&byte, 1);
        while (!f.IsReadDone()) {
        }
        good += (f.GetAsyncBytesRead() == 1 && byte == content[at] && f.Tell() == 1) ? 1 : 0;
    }
    EXPECT_EQ(good, 5000);
}

TEST(WorkerClosing, RequestsFromAnotherThreadWhileClosingQueueOrAreRefused) {
    TempDir dir;
    const std::string content = Pattern(4096);
    dir.write("PACKED.DAT", content);
    for (int round = 0; round < 50; ++round) {
        ASSERT_TRUE(PCArchiveFileManager::openManager(dir.file("PACKED.DAT").c_str()));
        std::atomic<bool> started{false};
        int delivered = 0, refused = 0, wrong = 0;
        std::thread submitter([&] {
            PCArchiveFile f;
            char buf[64];
            for (int i = 0; i < 200; ++i) {
                f.OpenRange((i * 64) % 4096, 64);
                f.ReadAsync(buf, 64);
                started = true;
                f.WaitUntilDone(); // every request ends: served, or refused with nothing
                const int got = f.GetAsyncBytesRead();
                if (got == 64) {
                    delivered += memcmp(buf, content.data() + (i * 64) % 4096, 64) == 0 ? 1 : 0;
                } else if (got == 0) {
                    ++refused;
                } else {
                    ++wrong;
                }
            }
        });
        while (!started) {
        }
        PCArchiveFileManager::closeManager();
        submitter.join();
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(delivered + refused, 200);
    }
}

TEST(WorkerNotRunning, ReadsEndAtOnceWithNothingAndMissingFileIsReported) {
    TempDir dir;
    LogCapture log;
    EXPECT_FALSE(PCArchiveFileManager::openManager(dir.file("missing.dat").c_str()));
    EXPECT_TRUE(log.contains("could not open the packed data file"));
    EXPECT_FALSE(PCArchiveFileManager::isOpen());
    PCArchiveFile f;
    f.OpenRange(0, 100);
    char buf[100];
    EXPECT_EQ(f.ReadAsync(buf, 100), 1);
    EXPECT_TRUE(f.IsReadDone());
    EXPECT_EQ(f.GetAsyncBytesRead(), 0);
    EXPECT_EQ(f.Read(buf, 10), -1);
    PCArchiveFileManager::suspend(); // harmless when not open
    PCArchiveFileManager::resume();
    PCArchiveFileManager::closeManager();
}

} // namespace pc_archive_file_manager_test
