// Files from disk and memory: the Cfile front without an index, Cmemfile, the
// stdio-style adapters and the growable buffer.
#include "core/Cfile.h"
#include "core/Cmemfile.h"
#include "core/FileList.h"
#include "core/GrowableBuffer.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace file_test {

namespace {

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>('a' + i % 26);
    }
    return s;
}

} // namespace

TEST(Cfile, DiskReadResolvesBackslashesAndCaseAndReportsShortReads) {
    ASSERT_FALSE(FileList::GetInstance()->IsLoaded());
    TempDir dir;
    dir.write("Sub/Data.Txt", "0123456789");
    Cfile f;
    const std::string gamePath = dir.path() + "\\SUB\\data.TXT";
    ASSERT_TRUE(f.Open(gamePath.c_str(), 0));
    EXPECT_TRUE(f.IsOpen());
    EXPECT_EQ(f.GetSize(), 10);
    EXPECT_EQ(f.GetInfoWord(), 0u);
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(f.Seek(8), 8);
    // Two bytes remain: they arrive, the position moves past them, the answer is -1.
    EXPECT_EQ(f.Read(buf, 5), -1);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(f.Tell(), 10);
    // Disk reads done "asynchronously" complete at once.
    f.Seek(2);
    EXPECT_EQ(f.ReadAsync(buf, 3), 1);
    EXPECT_TRUE(f.IsReadDone());
    EXPECT_EQ(f.GetAsyncBytesRead(), 3);
    EXPECT_EQ(std::string(buf, 3), "234");
    EXPECT_EQ(f.Write("x", 1), 0);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
}

TEST(Cfile, MissingFileAndClosedCallsFailWithoutCrashing) {
    TempDir dir;
    Cfile f;
    EXPECT_EQ(f.Open(dir.file("nothing.bin").c_str(), 0), 0);
    EXPECT_EQ(f.Open(nullptr, 0), 0);
    EXPECT_EQ(f.Open("", 0), 0);
    EXPECT_FALSE(f.IsOpen());
    LogCapture log;
    char c;
    EXPECT_EQ(f.Read(&c, 1), -1);
    EXPECT_EQ(f.GetSize(), 0);
    EXPECT_FALSE(f.IsReadDone());
    EXPECT_TRUE(log.contains("not open"));
}

TEST(Cfile, WriteModeCreatesAndTruncates) {
    TempDir dir;
    const std::string path = dir.file("out.bin");
    dir.write("out.bin", "old content that is long");
    {
        Cfile f;
        ASSERT_TRUE(f.Open(path.c_str(), Cfile::MODE_WRITE));
        EXPECT_EQ(f.Write("hello", 5), 5);
        f.Close();
    }
    EXPECT_EQ(dir.read("out.bin"), "hello");
}

TEST(Cmemfile, LoadsWholeFileAndReadsLikeMemory) {
    TempDir dir;
    dir.write("m.bin", "abcdef");
    Cmemfile m;
    ASSERT_EQ(m.Open(dir.file("m.bin").c_str(), 0), 1);
    EXPECT_EQ(m.GetSize(), 6);
    EXPECT_EQ(m.GetInfoWord(), 0xFFFFFFFFu);
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 0), 0);
    EXPECT_EQ(m.Read(buf, 4), 4);
    EXPECT_EQ(m.Read(buf, 4), 2); // short read answers the shorter count
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(m.Read(buf, 1), -1); // at the end
    m.Close();
    EXPECT_FALSE(m.IsOpen());
    EXPECT_EQ(m.Read(buf, 1), -1);
}

TEST(Cmemfile, SeekToSizeLandsAtTheEndAndWriteAdvances) {
    char data[6] = {'0', '1', '2', '3', '4', '5'};
    Cmemfile m;
    EXPECT_EQ(m.AttachBuffer(data, 6), 0);
    EXPECT_TRUE(m.IsOpen());
    char c = 0;
    EXPECT_EQ(m.SeekTo(6), 6);
    EXPECT_EQ(m.Read(&c, 1), -1); // nothing past the end, not the last byte again
    EXPECT_EQ(m.SeekTo(100), 6);
    EXPECT_EQ(m.SeekTo(5), 5);
    EXPECT_EQ(m.Read(&c, 1), 1);
    EXPECT_EQ(c, '5');

    m.SeekTo(1);
    EXPECT_EQ(m.Write("ab", 2), 2);
    EXPECT_EQ(m.Tell(), 3);
    EXPECT_EQ(m.Write("XYZW", 4), 3); // the buffer never grows
    EXPECT_EQ(m.Tell(), 6);
    EXPECT_EQ(m.Write("Q", 1), 0);
    EXPECT_EQ(std::string(data, 6), "0abXYZ");

    // A negative seek is reported and the position stays where it was.
    m.SeekTo(2);
    EXPECT_EQ(m.SeekTo(-5), 2);
    EXPECT_EQ(m.Read(&c, 1), 1);
    EXPECT_EQ(c, 'b');
    m.Close();
    EXPECT_EQ(std::string(data, 6), "0abXYZ"); // an attached buffer belongs to its caller
}

TEST(Cmemfile, LargeFileTakesMemoryKindZeroAndEmptyFileOpens) {
    TempDir dir;
    dir.write("big.bin", Pattern(70000));
    dir.write("empty.bin", "");
    Cmemfile m(MEM_KIND_ARCHIVE);
    ASSERT_EQ(m.Open(dir.file("big.bin").c_str(), 0), 1);
    EXPECT_EQ(m.GetMemoryKind(), static_cast<uint32_t>(MEM_KIND_DEFAULT));
    EXPECT_EQ(memcmp(m.GetBuffer(), Pattern(70000).data(), 70000), 0);
    m.Close();
    Cmemfile e(MEM_KIND_ARCHIVE);
    EXPECT_EQ(e.Open(dir.file("empty.bin").c_str(), 0), 1);
    EXPECT_EQ(e.GetSize(), 0);
    EXPECT_EQ(e.GetMemoryKind(), static_cast<uint32_t>(MEM_KIND_ARCHIVE));
    char c;
    EXPECT_EQ(e.Read(&c, 1), -1);
}

TEST(CfileStdio, AdaptersReadSeekTellClose) {
    TempDir dir;
    dir.write("v.bin", "0123456789");
    Cfile f;
    ASSERT_TRUE(f.Open(dir.file("v.bin").c_str(), 0));
    char buf[16] = {};
    EXPECT_EQ(CfileStdioRead(buf, 7, 4, &f), 4u); // the element size is not used
    EXPECT_EQ(CfileStdioTell(&f), 4);
    EXPECT_EQ(CfileStdioSeek(&f, -3, 2), 0);
    EXPECT_EQ(CfileStdioTell(&f), 7);
    EXPECT_EQ(CfileStdioRead(buf, 1, 10, &f), 3u); // short: size - position before the read
    EXPECT_EQ(std::string(buf, 3), "789");
    EXPECT_EQ(CfileStdioSeek(&f, 2, 1), 0);
    EXPECT_EQ(CfileStdioTell(&f), 12); // past the end, as stdio allows
    EXPECT_EQ(CfileStdioRead(buf, 1, 4, &f), 0u);
    EXPECT_EQ(CfileStdioSeek(&f, 6, 5), 0); // unknown origin: to 0
    EXPECT_EQ(CfileStdioTell(&f), 0);
    EXPECT_EQ(CfileStdioClose(&f), 0);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(CfileStdioRead(buf, 1, 1, &f), 0u);
}

TEST(GrowableBuffer, GrowsByQuartersAndKeepsTheData) {
    GrowableBuffer b;
    ASSERT_TRUE(b.Init());
    EXPECT_EQ(b.GetCapacity(), 128u);
    const std::string first = Pattern(100);
    ASSERT_NE(b.Append(first.data(), 100), nullptr);
    EXPECT_EQ(b.GetCapacity(), 128u);
    const std::string second(100, 'Z');
    ASSERT_NE(b.Append(second.data(), 100), nullptr);
    EXPECT_EQ(b.GetCapacity(), 200u); // 128 -> 160 -> 200
    EXPECT_EQ(b.GetUsed(), 200u);
    EXPECT_EQ(memcmp(b.GetData(), first.data(), 100), 0);
    EXPECT_EQ(memcmp(b.GetData() + 100, second.data(), 100), 0);

    SetAllocationFailureCountdown(1);
    EXPECT_EQ(b.Append(second.data(), 100), nullptr);
    SetAllocationFailureCountdown(0);
    EXPECT_EQ(b.GetUsed(), 200u); // nothing half appended
    b.Release();
    EXPECT_EQ(b.GetData(), nullptr);
}

TEST(CfileStdio, ReadOverAMemoryFileReportsOnlyTheBytesThatCame) {
    char data[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    Cmemfile m;
    m.AttachBuffer(data, sizeof data);
    ASSERT_TRUE(m.IsOpen());
    char buf[16] = {};
    EXPECT_EQ(CfileStdioRead(buf, 1, 6, &m), 6u);
    // Four bytes are left: four are reported, not the six asked.
    EXPECT_EQ(CfileStdioRead(buf, 1, 6, &m), 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(CfileStdioRead(buf, 1, 6, &m), 0u);
    m.Close();
}

TEST(CopiesWithinOneBuffer, MemoryFileReadsAndBufferAppendsOfTheirOwnBytes) {
    // A memory file read into its own buffer, over bytes it has not read yet.
    char data[12] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'};
    Cmemfile m;
    m.AttachBuffer(data, sizeof data);
    ASSERT_TRUE(m.IsOpen());
    m.Seek(2);
    EXPECT_EQ(m.Read(data + 4, 8), 8);
    EXPECT_EQ(std::string(data, 12), "abcdcdefghij");
    m.Close();

    // A buffer appending its own bytes, once in place and once while it grows (its
    // old block is freed during the append).
    GrowableBuffer buffer;
    ASSERT_NE(buffer.Append("0123456789", 10), nullptr);
    ASSERT_NE(buffer.Append(buffer.GetData(), 10), nullptr);
    const uint32_t capacity = buffer.GetCapacity();
    std::string expected = "01234567890123456789";
    while (buffer.GetCapacity() == capacity) {
        ASSERT_NE(buffer.Append(buffer.GetData(), buffer.GetUsed()), nullptr);
        expected += expected;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetUsed()), expected);
    buffer.Release();
}

} // namespace file_test
