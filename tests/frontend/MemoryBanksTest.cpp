// The program's memory banks: the table as made (names, parents, slots and slot sizes
// from the bank table's own numbers), and the polled release that waits for each bank
// to empty, sub-banks first.

#include "ArchiveSettle.h"
#include "ArchiveWriter.h"
#include "Headless.h"
#include "MenuTestSupport.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "frontend/MemoryBanks.h"
#include "shell/pc/PCArchiveFileManager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace memory_banks_test {

namespace {

// One expected row of the bank table. A null parent marks a top-level bank, and slotSize is the
// size of one slot in bytes, so a bank's extent is slots * slotSize: Land Physics has 4 * 245760 =
// 983040 bytes.
struct BankCase {
    const char* name;
    const char* parent;
    uint32_t kind;
    int32_t slots;
    uint32_t slotSize;
};

// Sizes in bytes become parent slots: 983040 / 4096 = 240, 10485760 / 32768 = 320,
// 2949120 / 8192 = 360, 557056 / 4096 = 136, 131072 / 4096 = 32.
const BankCase kExpected[] = {
    {"Static Graphics", nullptr, 2, 1417, 32768}, {"Graphics", "Static Graphics", 2, 1000, 32768},
    {"Static Sound", nullptr, 3, 1500, 8192},     {"Sound", "Static Sound", 3, 840, 8192},
    {"Static Data", nullptr, 1, 2932, 4096},      {"Data", "Static Data", 1, 2524, 4096},
    {"Land Physics", "Static Data", 1, 4, 245760}, {"Land Graphics", "Static Graphics", 2, 4, 2621440},
    {"Land Sound", "Static Sound", 3, 4, 737280}, {"Land Anims", "Static Data", 1, 4, 139264},
    {"Fiddler", "Static Data", 1, 1, 131072},
};

// Walks the linked list of all banks and returns the first whose name matches exactly, or null
// when none does, so callers check the result before they use it.
T_ARCBANK* FindBank(const char* name) {
    for (T_ARCBANK* bank = T_ARCBANK::GetFirstBank(); bank; bank = bank->GetNext()) {
        if (strcmp(bank->GetName(), name) == 0) return bank;
    }
    return nullptr;
}

struct Banks : testing::Test {
    void TearDown() override {
        // TearDown also runs after a failed ASSERT, when the Data bank may still hold the HELD
        // archive. That is why the archives go before the banks that hold them, and the slot pool
        // only after the banks.
        UnloadAllArchives();
        T_ARCBANK::DeleteAllBanks();
        ForgetMemoryBanks();
        T_ARCBANK::ReleaseSlotPool();
        SetArchiveCreator(nullptr);
        PCArchiveFileManager::closeManager();
    }
    // As a member it outlives TearDown, so the directory and HELD.arc are still there while the
    // archives are being unloaded.
    menutest::InTempDir cwd;
};

TEST_F(Banks, TheTableIsMadeWithItsParentsSlotsAndKinds) {
    ASSERT_TRUE(CreateMemoryBanks());
    for (const BankCase& c : kExpected) {
        T_ARCBANK* bank = FindBank(c.name);
        ASSERT_NE(bank, nullptr) << c.name;
        EXPECT_EQ(bank->GetSlotCount(), c.slots) << c.name;
        EXPECT_EQ(bank->GetSlotSize(), c.slotSize) << c.name;
        EXPECT_EQ(bank->GetMemoryKind(), c.kind) << c.name;
        if (c.parent) {
            // Stops the test on a missing parent, because the next line reads the parent's name
            // through this pointer.
            ASSERT_NE(bank->GetParent(), nullptr) << c.name;
            EXPECT_STREQ(bank->GetParent()->GetName(), c.parent) << c.name;
        } else {
            EXPECT_EQ(bank->GetParent(), nullptr) << c.name;
        }
    }
    EXPECT_STREQ(g_DataBank->GetName(), "Data");
    EXPECT_STREQ(g_FiddlerBank->GetName(), "Fiddler");
    // The sub-banks of Static Data fill it exactly: 2524 + 240 + 136 + 32 = 2932.
    EXPECT_EQ(g_StaticDataBank->CountFreeSlots(), 0);
    // Static Graphics keeps 1417 - 1000 - 320 = 97 slots for the screens' own banks.
    EXPECT_EQ(g_StaticGraphicsBank->CountFreeSlots(), 97);
    // The 360 slots are those of Land Sound, 4 * 737280 = 2949120 bytes in parent slots of 8192,
    // which leaves 300 free.
    EXPECT_EQ(g_StaticSoundBank->CountFreeSlots(), 1500 - 840 - 360);
}

TEST_F(Banks, TheReleaseWaitsForEveryBankToEmptyAndLeavesNone) {
    ArchivePC::Install();
    std::vector<arcwriter::Entry> entries;
    std::string error;
    cwd.dir.write("note.txt", "a few bytes");
    ASSERT_TRUE(arcwriter::ParseManifest("file note note.txt\n", cwd.dir.path(), &entries, &error)) << error;
    const std::vector<uint8_t> bytes = arcwriter::Build(entries);
    // The string is built from the byte range and not from a C string, which would end at the
    // first zero byte of the archive.
    cwd.dir.write("HELD.arc", std::string(bytes.begin(), bytes.end()));

    ASSERT_TRUE(CreateMemoryBanks());
    // Streaming only starts the load. The archive has to be updated until it settles before
    // IsLoaded can be expected to hold, and only then does it occupy the bank for the polls below.
    Archive* held = g_DataBank->StreamArchive("HELD", -1, -1, 0);
    ASSERT_NE(held, nullptr);
    UpdateArchivesUntilSettled(held);
    ASSERT_TRUE(held->IsLoaded());

    // While Data holds the archive, Data and its parent stay; the other banks go.
    for (int i = 0; i < 6; ++i) {
        // Each call is one poll and has to report that it is not finished. The updates between the
        // polls let the banks that hold nothing go in the meantime.
        EXPECT_FALSE(ReleaseMemoryBanks());
        UpdateArchives();
    }
    // The global pointers show the progress: a bank that is gone has a null pointer, while Data
    // and its parent Static Data must still be set.
    EXPECT_NE(g_DataBank, nullptr);
    EXPECT_NE(g_StaticDataBank, nullptr);
    EXPECT_EQ(g_GraphicsBank, nullptr);
    EXPECT_EQ(g_StaticGraphicsBank, nullptr);
    EXPECT_EQ(g_FiddlerBank, nullptr);

    ReleaseArchive(&held);
    int polls = 0;
    // polls counts the calls that returned false, so success on the third call leaves 2. The limit
    // of 20 ends the loop if the release never finishes, and the check after it then fails.
    while (!ReleaseMemoryBanks() && polls < 20) {
        UpdateArchives();
        ++polls;
    }
    EXPECT_LT(polls, 20);
    // One more update runs after the release has reported its end, and the bank list must then be
    // empty.
    UpdateArchives();
    EXPECT_EQ(T_ARCBANK::GetFirstBank(), nullptr) << "every bank was deleted";
}

} // namespace

} // namespace memory_banks_test
