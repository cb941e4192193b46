// GFS: saving and loading items, the header, versions, scrambling, and damaged saves.
#include "core/GFS.h"
#include "core/RandNum.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace gfs_test {

namespace {

// Reads four bytes at `at` as a little-endian word, so bytes 28 00 00 00 give 40. The top byte is
// cast to unsigned before the shift, because a byte of 0x80 or more shifted by 24 as an int would
// reach the sign bit. There is no bounds check: `at + 3` must lie inside the vector.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
// The inverse of U32At: it overwrites four bytes in place and never grows the vector, so `at + 4`
// must not exceed its size.
void PutU32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
// Gives the bit pattern of a float through memcpy, which avoids a pointer cast that would break
// the aliasing rules. The tests use it to compare the header's version word exactly and to plant
// other versions there.
uint32_t Bits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

// GFS keeps its state in static members, so an archive left active by one test would make the next
// Prepare answer -1. TearDown therefore destroys whatever a failed or unfinished test left behind.
class GFSTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (GFS::IsActive()) {
            GFS::Destroy();
        }
    }
    // Saves `items` (4 bytes each) and returns the archive's bytes.
    static std::vector<uint8_t> Save(const std::vector<uint32_t>& items, float version, bool scramble,
                                     int32_t size = 4096) {
        // The capacity includes the 20-byte header, so a size of 28 leaves room for two items. The
        // checks here are EXPECT because the ASSERT macros return without a value and can't be
        // used in a function that returns one.
        EXPECT_EQ(GFS::Prepare(GFS::MODE_SAVE, size, version, scramble, nullptr), 1);
        for (uint32_t item : items) {
            EXPECT_EQ(GFS::Serialize(&item, 4, 10, 0.0f, nullptr), 1);
        }
        EXPECT_EQ(GFS::Process(false), 1);
        // The bytes must be copied out after Process, which completes the header, and before
        // Destroy, after which GetBase is null.
        std::vector<uint8_t> bytes(GFS::GetBase(), GFS::GetBase() + GFS::GetTotalSize());
        GFS::Destroy();
        return bytes;
    }
    // Prepares a load of `bytes` with the given capacity (header included).
    static void StartLoad(const std::vector<uint8_t>& bytes, float codeVersion, int32_t size = 4096) {
        // The scramble argument is false even when the bytes are scrambled, and such archives
        // still load. A failed ASSERT here leaves only this helper, not the calling test.
        ASSERT_EQ(GFS::Prepare(GFS::MODE_LOAD, size, codeVersion, false, nullptr), 1);
        // An empty vector may have a null data pointer, so nothing is copied and the buffer stays
        // as Prepare left it.
        if (!bytes.empty()) {
            // The copy starts at the header and stops at the smaller of the two sizes, so an image
            // larger than the capacity can't write past the buffer.
            memcpy(GFS::GetBase(), bytes.data(), std::min<size_t>(bytes.size(), static_cast<size_t>(size)));
        }
    }
};

} // namespace

TEST_F(GFSTest, TenItemsMakeAFortyByteArchiveWithItsHeader) {
    std::vector<uint32_t> items;
    // Byte sum worked out independently of GFS. The bytes of 0x01020304 add up to 10, and no byte
    // carries even at ten times the value (4 * 10 = 40), so the total is 10 * (1 + ... + 10) =
    // 550.
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 10; ++i) {
        items.push_back(0x01020304u * (i + 1));
        for (int k = 0; k < 4; ++k) {
            sum += ((0x01020304u * (i + 1)) >> (8 * k)) & 0xFF;
        }
    }
    ASSERT_EQ(GFS::Prepare(GFS::MODE_SAVE, 4096, 0.076f, false, nullptr), 1);
    EXPECT_TRUE(GFS::IsSaving());
    EXPECT_EQ(g_GFSSaving, 1);
    EXPECT_EQ(g_GFSLoading, 0);
    for (uint32_t item : items) {
        GFS::Serialize(&item, 4, 10, 0.0f, nullptr);
    }
    // GetUsed counts data only, while GetTotalSize adds the header: 40 + 20 = 60.
    EXPECT_EQ(GFS::GetUsed(), 40);
    EXPECT_EQ(GFS::GetTotalSize(), 60);
    EXPECT_EQ(GFS::Checksum(), sum);
    LogCapture log;
    ASSERT_EQ(GFS::Process(false), 1);
    EXPECT_TRUE(log.contains("GFS : Game save archive proccessed"));
    const std::vector<uint8_t> b(GFS::GetBase(), GFS::GetBase() + 60);
    // Header words in order: data length, version bits, checksum, scramble flag and seed word. The
    // last two are 0 in a plain save. Data starts at byte 20, so the tenth item is at 20 + 9 * 4 =
    // 56.
    EXPECT_EQ(U32At(b, 0), 40u);
    EXPECT_EQ(U32At(b, 4), Bits(0.076f));
    EXPECT_EQ(U32At(b, 8), sum);
    EXPECT_EQ(U32At(b, 12), 0u);
    EXPECT_EQ(U32At(b, 16), 0u);
    EXPECT_EQ(U32At(b, 20), 0x01020304u);
    EXPECT_EQ(U32At(b, 56), 0x01020304u * 10);
    GFS::Destroy();
    EXPECT_FALSE(GFS::IsActive());
    EXPECT_EQ(GFS::GetBase(), nullptr);
    EXPECT_EQ(GFS::GetTotalSize(), 0);
    // Cleared so that the message below can come only from GetUsed. With no archive, GetUsed
    // answers -1 and logs, while GetTotalSize answers 0.
    log.clear();
    EXPECT_EQ(GFS::GetUsed(), -1);
    EXPECT_TRUE(log.contains("Save/Load is not active"));
}

TEST_F(GFSTest, RoundTripsPlainAndScrambled) {
    const std::vector<uint32_t> items = {1, 0xDEADBEEF, 7, 0, 0xFFFFFFFF, 12345678, 42};
    for (bool scramble : {false, true}) {
        // Scrambling draws from the same RandNum generator as the game, so seeds and level are
        // taken before the save and must be the same after it.
        uint32_t seedA = 0, seedB = 0;
        RandNum::GetSeeds(&seedA, &seedB);
        const int level = RandNum::GetLevel();
        const std::vector<uint8_t> bytes = Save(items, 1.0f, scramble);
        uint32_t afterA = 0, afterB = 0;
        RandNum::GetSeeds(&afterA, &afterB);
        EXPECT_EQ(afterA, seedA) << "the game's random stream is left as it was";
        EXPECT_EQ(afterB, seedB);
        EXPECT_EQ(RandNum::GetLevel(), level);
        // Header plus seven items of four bytes: 20 + 28 = 48. Scrambling doesn't change the
        // length.
        ASSERT_EQ(bytes.size(), 20u + 28u);
        EXPECT_EQ(U32At(bytes, 12), scramble ? 1u : 0u);
        if (scramble) {
            EXPECT_NE(U32At(bytes, 16), 0u) << "the seed word is never 0";
            EXPECT_NE(memcmp(bytes.data() + 20, items.data(), 28), 0) << "scrambled";
        } else {
            EXPECT_EQ(memcmp(bytes.data() + 20, items.data(), 28), 0);
        }

        StartLoad(bytes, 1.0f);
        EXPECT_TRUE(GFS::IsLoading());
        EXPECT_EQ(g_GFSLoading, 1);
        ASSERT_EQ(GFS::Process(false), 1) << scramble;
        for (uint32_t expected : items) {
            // The start value isn't one of the items, so a Serialize that answers 1 without
            // writing would be caught.
            uint32_t value = 0x5555;
            EXPECT_EQ(GFS::Serialize(&value, 4, 10, 0.0f, nullptr), 1);
            EXPECT_EQ(value, expected);
        }
        // The cursor has reached the archive's length of 28, which is why Destroy must not warn
        // about unread data below.
        EXPECT_EQ(GFS::GetUsed(), 28);
        LogCapture log;
        GFS::Destroy();
        EXPECT_FALSE(log.contains("not all data was loaded"));
        EXPECT_TRUE(log.contains("GFS : Archive destroyed"));
    }
}

TEST_F(GFSTest, ScramblingFollowsItsFixedStream) {
    // Seven bytes: one pair swap (7 / 4), then the XOR stream, both seeded from the
    // header's seed word and the fixed constant; recomputed here step by step.
    const uint8_t plain[7] = {10, 20, 30, 40, 50, 60, 70};
    ASSERT_EQ(GFS::Prepare(GFS::MODE_SAVE, 64, 1.0f, true, nullptr), 1);
    GFS::Serialize(const_cast<uint8_t*>(plain), 7, 10, 0.0f, nullptr);
    ASSERT_EQ(GFS::Process(false), 1);
    std::vector<uint8_t> saved(GFS::GetBase(), GFS::GetBase() + 27);
    GFS::Destroy();
    // The seed word can differ from save to save, so it is read back from the header rather than
    // assumed.
    const uint32_t seed = U32At(saved, 16);

    uint8_t expected[7];
    memcpy(expected, plain, 7);
    ASSERT_TRUE(RandNum::PushSeeds(seed, GFS::kScrambleSeedConstant));
    // The order of the draws matters: the first picks p and the second picks q from the same
    // stream, so exchanging these two lines would predict a different swap.
    const uint32_t p = static_cast<uint32_t>(RandNum::Rand(3) + 3);
    const uint32_t q = RandNum::RandSignedUnit(0) > 0.0f ? 1u : 0u;
    std::swap(expected[p], expected[q]);
    // Setting the same seeds again restarts the stream, so the XOR bytes begin at its first draw
    // and don't follow on from the two draws used for the swap.
    RandNum::SetSeeds(seed, GFS::kScrambleSeedConstant);
    // The XOR comes after the swap. Each position has its own stream byte, so swapping afterwards
    // would give different bytes at p and q.
    for (uint8_t& b : expected) {
        b = static_cast<uint8_t>(b ^ RandNum::Rand(256));
    }
    // Balances the PushSeeds above, so this test leaves the generator as it found it.
    RandNum::PopSeeds();
    EXPECT_EQ(0, memcmp(saved.data() + 20, expected, 7));
    // The plain bytes add up to 10 + 20 + ... + 70 = 280, and that is what the header must hold
    // although the stored bytes are scrambled.
    uint32_t sum = 0;
    for (uint8_t b : plain) {
        sum += b;
    }
    EXPECT_EQ(U32At(saved, 8), sum) << "the checksum is over the plain data";
}

TEST_F(GFSTest, ItemVersionsAgainstAnOlderArchive) {
    ASSERT_EQ(GFS::Prepare(GFS::MODE_SAVE, 256, 1.0f, false, nullptr), 1);
    uint32_t a = 11, b = 22;
    GFS::Serialize(&a, 4, 10, 0.0f, nullptr);
    GFS::Serialize(&b, 4, 10, 1.0f, nullptr);
    LogCapture saveLog;
    uint32_t future = 99;
    // Item version 1.5 is above the code version 1.0, so the item is skipped with a warning. The
    // answer is still 1, and the used size stays at the 8 bytes of `a` and `b`.
    EXPECT_EQ(GFS::Serialize(&future, 4, 10, 1.5f, nullptr), 1) << "newer than the code: nothing written";
    EXPECT_TRUE(saveLog.contains("GFS WARNING : attempting to serialize data newer than code"));
    EXPECT_EQ(GFS::GetUsed(), 8);
    ASSERT_EQ(GFS::Process(false), 1);
    const std::vector<uint8_t> bytes(GFS::GetBase(), GFS::GetBase() + GFS::GetTotalSize());
    GFS::Destroy();

    LogCapture log;
    // The same archive, written at 1.0, is now read by code at 2.0. Items between the two versions
    // are unknown to the archive but known to the code.
    StartLoad(bytes, 2.0f);
    ASSERT_EQ(GFS::Process(false), 1);
    EXPECT_TRUE(log.contains("GFS WARNING : Archive is older than code version"));
    uint32_t x = 0, y = 0, z = 0, w = 0;
    const uint32_t fallback = 777;
    EXPECT_EQ(GFS::Serialize(&x, 4, 10, 0.0f, nullptr), 1);
    // 1.5 is above the archive's 1.0, so the value comes from the default and the cursor stays at
    // 4, just after `a`.
    EXPECT_EQ(GFS::Serialize(&z, 4, 10, 1.5f, &fallback), 1);
    EXPECT_TRUE(log.contains("GFS WARNING : Serialize, Old data version"));
    EXPECT_EQ(GFS::GetUsed(), 4) << "a defaulted item does not move the cursor";
    // Set to a nonzero value first, so the 0 expected below proves that Serialize wrote it.
    w = 5;
    EXPECT_EQ(GFS::Serialize(&w, 4, 10, 1.7f, nullptr), 1);
    EXPECT_EQ(w, 0u) << "no default: zeros";
    // Reads bytes 4 to 7 and gets 22, which works only if neither defaulted item before it moved
    // the cursor.
    EXPECT_EQ(GFS::Serialize(&y, 4, 10, 1.0f, nullptr), 1);
    EXPECT_EQ(GFS::Serialize(&w, 4, 10, 3.0f, &fallback), 1) << "newer than the code";
    EXPECT_EQ(x, 11u);
    EXPECT_EQ(z, 777u);
    EXPECT_EQ(y, 22u);
    EXPECT_EQ(w, 777u);
}

TEST_F(GFSTest, IdentsMarkTheStream) {
    ASSERT_EQ(GFS::Prepare(GFS::MODE_SAVE, 256, 1.0f, false, nullptr), 1);
    // An ident is stored as its bare characters, without length or terminator: 11 for
    // "PROFILEDATA" and 5 for "WORLD" make 16. The null ident and the one newer than the code add
    // nothing.
    GFS::SerialIdent("PROFILEDATA", 0.0f);
    GFS::SerialIdent(nullptr, 0.0f);
    LogCapture log;
    GFS::SerialIdent("LATER", 2.0f);
    EXPECT_TRUE(log.contains("GFS WARNING : attempting to serialize ident newer than code"));
    GFS::SerialIdent("WORLD", 0.0f);
    EXPECT_EQ(GFS::GetUsed(), 16);
    ASSERT_EQ(GFS::Process(false), 1);
    const std::vector<uint8_t> bytes(GFS::GetBase(), GFS::GetBase() + GFS::GetTotalSize());
    EXPECT_EQ(std::string(bytes.begin() + 20, bytes.end()), "PROFILEDATAWORLD");
    GFS::Destroy();

    StartLoad(bytes, 1.0f);
    ASSERT_EQ(GFS::Process(false), 1);
    log.clear();
    GFS::SerialIdent("PROFILEDATA", 0.0f);
    EXPECT_FALSE(log.contains("mis-alignment"));
    // Same length as "WORLD" but a different last letter. The warning quotes the text found in the
    // archive, not the one asked for.
    GFS::SerialIdent("WORLX", 0.0f);
    EXPECT_TRUE(log.contains("GFS WARNING : Ident data mis-alignment : WORLD"));
}

TEST_F(GFSTest, PrepareRefusesWhileActiveAndBadSizesOrModes) {
    ASSERT_EQ(GFS::Prepare(GFS::MODE_SAVE, 64, 1.0f, false, nullptr), 1);
    uint32_t v = 3;
    GFS::Serialize(&v, 4, 10, 0.0f, nullptr);
    LogCapture log;
    EXPECT_EQ(GFS::Prepare(GFS::MODE_LOAD, 64, 1.0f, false, nullptr), -1);
    EXPECT_TRUE(log.contains("GFS : Failed to pepare GFS : Save/Load already active"));
    EXPECT_TRUE(GFS::IsSaving());
    EXPECT_EQ(GFS::GetUsed(), 4) << "the active save is untouched";
    GFS::Destroy();

    // 19 is the largest size that can't hold the 20-byte header. The log is cleared on each turn
    // so that every size must produce its own message.
    for (int32_t size : {19, 0, -5}) {
        log.clear();
        EXPECT_EQ(GFS::Prepare(GFS::MODE_SAVE, size, 1.0f, false, nullptr), -1) << size;
        EXPECT_TRUE(log.contains("do not hold the 20-byte header")) << size;
        EXPECT_FALSE(GFS::IsActive());
    }
    EXPECT_EQ(GFS::Prepare(2, 64, 1.0f, false, nullptr), -1);
    EXPECT_FALSE(GFS::IsActive());

    // A caller's buffer is cleared, used and never freed.
    std::vector<uint8_t> buffer(64, 0xAB);
    ASSERT_EQ(GFS::Prepare(GFS::MODE_SAVE, 64, 1.0f, false, buffer.data()), 1);
    EXPECT_EQ(GFS::GetBase(), buffer.data());
    // The buffer was filled with 0xAB, so a 0 in its last byte shows that Prepare cleared it up to
    // the end.
    EXPECT_EQ(buffer[63], 0);
    GFS::Destroy();

    log.clear();
    EXPECT_EQ(GFS::Serialize(&v, 4, 10, 0.0f, nullptr), -1);
    EXPECT_TRUE(log.contains("GFS : Serialize failed, Save/Load is not active"));
    EXPECT_EQ(GFS::Process(false), -1);
    EXPECT_TRUE(log.contains("GFS : Archive proccessing failed"));
}

TEST_F(GFSTest, OverrunsAbortTheRun) {
    // Saving past the capacity.
    ASSERT_EQ(GFS::Prepare(GFS::MODE_SAVE, 28, 1.0f, false, nullptr), 1);
    uint32_t v[3] = {1, 2, 3};
    // The capacity of 28 less the 20-byte header leaves exactly these 8 bytes, so the next 4
    // overflow and the save is destroyed.
    EXPECT_EQ(GFS::Serialize(v, 8, 10, 0.0f, nullptr), 1);
    LogCapture log;
    EXPECT_EQ(GFS::Serialize(v, 4, 10, 0.0f, nullptr), -1);
    EXPECT_TRUE(log.contains("GFS ERROR : Stack overflow - SAVE ABORTED"));
    EXPECT_FALSE(GFS::IsActive());
    EXPECT_EQ(GFS::Serialize(v, 4, 10, 0.0f, nullptr), -1) << "later calls of the pass fail";

    // A save that fills its capacity exactly loads back with the same capacity.
    const std::vector<uint8_t> full = Save({5, 6}, 1.0f, false, 28);
    StartLoad(full, 1.0f, 28);
    ASSERT_EQ(GFS::Process(false), 1);
    uint32_t a = 0, b = 0;
    EXPECT_EQ(GFS::Serialize(&a, 4, 10, 0.0f, nullptr), 1);
    EXPECT_EQ(GFS::Serialize(&b, 4, 10, 0.0f, nullptr), 1);
    EXPECT_EQ(b, 6u);

    // Reading past the header's length fails the load instead of giving zeros.
    log.clear();
    // The cursor stands at 8, the archive's whole length, so even one more item is refused.
    EXPECT_EQ(GFS::Serialize(&a, 4, 10, 0.0f, nullptr), -1);
    EXPECT_TRUE(log.contains("LOAD ABORTED")) << log.text();
    EXPECT_FALSE(GFS::IsActive());

    const std::vector<uint8_t> small = Save({5, 6}, 1.0f, false);
    StartLoad(small, 1.0f);
    ASSERT_EQ(GFS::Process(false), 1);
    log.clear();
    // Asks for 12 bytes when only 8 exist. The request fails as a whole and also ends the load, so
    // a new StartLoad is needed afterwards.
    EXPECT_EQ(GFS::Serialize(v, 12, 10, 0.0f, nullptr), -1);
    EXPECT_TRUE(log.contains("Read past the end of the archive's 8 bytes - LOAD ABORTED"));
    EXPECT_FALSE(GFS::IsActive());

    // Reading less than the length is only a warning at the end.
    StartLoad(small, 1.0f);
    ASSERT_EQ(GFS::Process(false), 1);
    GFS::Serialize(&a, 4, 10, 0.0f, nullptr);
    log.clear();
    GFS::Destroy();
    EXPECT_TRUE(log.contains("GFS WARNING : not all data was loaded"));
}

TEST_F(GFSTest, DamagedSavesFailCleanly) {
    const std::vector<uint8_t> good = Save({1, 2, 3, 4}, 1.0f, false);
    const std::vector<uint8_t> scrambled = Save({1, 2, 3, 4}, 1.0f, true);
    // Takes the vector by value, so each case patches its own copy and `good` and `scrambled` stay
    // intact.
    auto with = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        PutU32(&b, at, v);
        return b;
    };
    std::vector<uint8_t> flipped = good;
    // Byte 25 is the second byte of the second item (20 + 4 + 1). It goes from 0 to 1, so the sum
    // becomes 11 while the header still says 10.
    flipped[25] ^= 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t capacity;
        const char* logged;
    };
    // NaN compares false with everything, so the version check must reject it too. The 30-byte
    // file keeps its length word of 16 but brings only 10 data bytes: these sum to 1 + 2 + 3 = 6
    // and not 10, with the rest of the buffer still clear.
    const std::vector<Case> cases = {
        {"short", with(good, 0, 3), 4096, "GFS : Archive is to small : 3 byte(s)"},
        {"empty file", {}, 4096, "GFS : Archive is to small : 0 byte(s)"},
        {"length past the buffer", with(good, 0, 5000), 4096, "GFS : Archive is smaller than header!!!"},
        {"newer version", with(good, 4, Bits(1.5f)), 4096, "Archive is newer than code version"},
        {"NaN version", with(good, 4, 0x7FC00000u), 4096, "Archive is newer than code version"},
        {"checksum off by one", with(good, 8, U32At(good, 8) + 1), 4096, "GFS : Archive check sum failed"},
        {"one data byte changed", flipped, 4096, "GFS : Archive check sum failed"},
        {"scrambled with seed word 0", with(scrambled, 16, 0), 4096, "the seed word is 0"},
        {"scrambled with another seed", with(scrambled, 16, U32At(scrambled, 16) ^ 0x100), 4096,
         "GFS : Archive check sum failed"},
        {"data cut off by a short file", std::vector<uint8_t>(good.begin(), good.begin() + 30), 4096,
         "GFS : Archive check sum failed"},
    };
    for (const Case& c : cases) {
        // Loaded afresh for each case, because a failed Process destroys the archive.
        StartLoad(c.bytes, 1.0f, c.capacity);
        LogCapture log;
        EXPECT_EQ(GFS::Process(false), -1) << c.what;
        EXPECT_TRUE(log.contains(c.logged)) << c.what << ": " << log.text();
        EXPECT_FALSE(GFS::IsActive()) << c.what << ": the archive is destroyed";
        EXPECT_EQ(g_GFSLoading, 0);
    }
    // Skipping the checks lets a newer archive and a bad checksum through.
    StartLoad(with(with(good, 4, Bits(1.5f)), 8, 0), 1.0f);
    EXPECT_EQ(GFS::Process(true), 1);
}

} // namespace gfs_test
