// The resource icons: the polled load from the language's icon archive in the graphics
// bank, the reload when the language changes, the unload, a failed archive and an
// archive that another holder keeps.

#include "ArchiveSettle.h"
#include "MenuArchiveFixture.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/ArchivePC.h"
#include "core/DataBanks.h"
#include "core/FileList.h"
#include "core/Text.h"
#include "scene/PCMaterial.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "states/menu/ResourceIcons.h"
#include "trading/world/WorldRecords.h"

namespace resource_icons_test {

namespace {

// ResourceIcons keeps its state in statics shared by all tests. It is therefore released on both
// sides of each test, and in TearDown before the base fixture takes its own setup down.
struct ResourceIconsTest : menutest::MenuArchiveTest {
    void SetUp() override {
        MenuArchiveTest::SetUp();
        ResourceIcons::ReleaseAll();
    }
    void TearDown() override {
        ResourceIcons::ReleaseAll();
        MenuArchiveTest::TearDown();
    }
    static int LoadUntilDone() {
        // Counts the calls to Load, including the one that succeeds. UpdateArchives must run
        // between polls, because it moves the pending load forward.
        int calls = 1;
        while (!ResourceIcons::Load(true)) {
            UpdateArchives();
            ++calls;
        }
        return calls;
    }
    static PCMaterial* Named(const char* name) {
        // Needs a loaded archive, since the pointer is used without a check. The casts rely on the
        // archives here being of the PC kind.
        return static_cast<PCMaterial*>(static_cast<ArchivePC*>(ResourceIcons::GetArchive())->GetMaterial(name));
    }
};

TEST_F(ResourceIconsTest, LoadTakesTheLanguagesIconsAndDealIcons) {
    // RESICON2 and DEALB are left out on purpose, so that both icon tables have a gap to check.
    Write("RESOURCEICONS_ENG", {"RESICON0", "RESICON1", "RESICON39", "DEALODAY", "DEALA", "DEALD"});
    EXPECT_FALSE(ResourceIcons::IsReady());
    // Loading is spread over several polls and cannot finish within the first two calls.
    EXPECT_GE(LoadUntilDone(), 3);
    EXPECT_TRUE(ResourceIcons::IsReady());
    EXPECT_STREQ(ResourceIcons::LoadedName(), "RESOURCEICONS_ENG");
    ASSERT_NE(ResourceIcons::GetArchive(), nullptr);
    EXPECT_EQ(ResourceIcons::GetArchive()->GetBankSlot()->bank, g_GraphicsBank);
    EXPECT_EQ(ResourceIcons::GetIcon(0), Named("RESICON0"));
    EXPECT_NE(ResourceIcons::GetIcon(39), nullptr);
    EXPECT_EQ(ResourceIcons::GetIcon(2), nullptr) << "missing icons stay null";
    // Valid icon numbers run from 0 to 39. One past the end and one below zero give null rather
    // than a read outside the table.
    EXPECT_EQ(ResourceIcons::GetIcon(40), nullptr);
    EXPECT_EQ(ResourceIcons::GetIcon(-1), nullptr);
    ResourceDef resource;
    resource.m_Index = 1;
    EXPECT_EQ(ResourceIcons::GetIconFor(&resource), Named("RESICON1"));
    EXPECT_EQ(ResourceIcons::GetIconFor(nullptr), nullptr);
    // Slot 0 holds the deal of the day and the lettered deals follow in order, so A is 1, B is 2
    // and D is 4.
    EXPECT_EQ(ResourceIcons::DealIcons[0], Named("DEALODAY"));
    EXPECT_EQ(ResourceIcons::DealIcons[1], Named("DEALA"));
    EXPECT_EQ(ResourceIcons::DealIcons[2], nullptr);
    EXPECT_EQ(ResourceIcons::DealIcons[4], Named("DEALD"));
    // The same language: nothing to do, the icons stay.
    PCMaterial* icon = ResourceIcons::GetIcon(0);
    // Update returns 0 when there is nothing left to do, and -1 while a change is in progress.
    EXPECT_EQ(ResourceIcons::Update(), 0);
    EXPECT_EQ(ResourceIcons::GetIcon(0), icon);
    EXPECT_TRUE(ResourceIcons::IsReady());
}

TEST_F(ResourceIconsTest, ALanguageChangeReloadsAndUnloadClearsEverything) {
    Write("RESOURCEICONS_ENG", {"RESICON0", "DEALA"});
    Write("RESOURCEICONS_FRE", {"RESICON0", "RESICON5", "DEALB"});
    LoadUntilDone();
    Archive* english = ResourceIcons::GetArchive();
    // Changing the global starts nothing by itself; the next Update notices it. Language 1 goes
    // with the FRE archive.
    g_CurrentLanguage = 1;
    int busy = 0;
    while (ResourceIcons::Update() == -1) {
        // The icons are not ready at any poll during the change, so a caller cannot pick up a
        // mixture of both languages.
        EXPECT_FALSE(ResourceIcons::IsReady());
        UpdateArchives();
        ++busy;
    }
    EXPECT_GT(busy, 2);
    EXPECT_STREQ(ResourceIcons::LoadedName(), "RESOURCEICONS_FRE");
    // The old pointer is only compared, never followed, because its archive is gone by now.
    EXPECT_NE(ResourceIcons::GetArchive(), english);
    EXPECT_FALSE(IsArchiveListed("RESOURCEICONS_ENG"));
    EXPECT_EQ(ResourceIcons::GetIcon(5), Named("RESICON5"));
    // Only the English archive has DEALA. A slot that was not cleared would still point to a
    // material from the unloaded archive.
    EXPECT_EQ(ResourceIcons::DealIcons[1], nullptr) << "the old deal icons went with their archive";
    EXPECT_EQ(ResourceIcons::DealIcons[2], Named("DEALB"));
    EXPECT_TRUE(ResourceIcons::IsReady());

    while (!ResourceIcons::Unload()) UpdateArchives();
    for (int n = 0; n < ResourceIcons::kIconCount; ++n) EXPECT_EQ(ResourceIcons::GetIcon(n), nullptr) << n;
    for (PCMaterial* deal : ResourceIcons::DealIcons) EXPECT_EQ(deal, nullptr);
    EXPECT_FALSE(IsArchiveListed("RESOURCEICONS_FRE"));
}

TEST_F(ResourceIconsTest, AFailedArchiveCountsAsDoneWithoutIcons) {
    // These 300 equal bytes do not form a loadable archive.
    cwd.dir.write("RESOURCEICONS_ENG.arc", std::string(300, '\x55'));
    LogCapture log;
    // Returns only because a failure ends the polling. If Load kept returning false, this loop
    // would never finish.
    LoadUntilDone();
    // Ready means that loading is over, not that icons exist, so callers must still expect null
    // from GetIcon.
    EXPECT_TRUE(ResourceIcons::IsReady());
    EXPECT_TRUE(log.contains("RESOURCEICONS_ENG failed to load"));
    EXPECT_EQ(ResourceIcons::GetArchive(), nullptr);
    for (int n = 0; n < ResourceIcons::kIconCount; ++n) EXPECT_EQ(ResourceIcons::GetIcon(n), nullptr);
    while (!ResourceIcons::Unload()) UpdateArchives();
}

TEST_F(ResourceIconsTest, UnloadDoesNotWaitForAnArchiveAnotherHolderKeeps) {
    Write("RESOURCEICONS_ENG", {"RESICON0"});
    LoadUntilDone();
    // A second reference keeps the archive listed after ResourceIcons has dropped its own.
    Archive* other = ReferenceArchive("RESOURCEICONS_ENG");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(ResourceIcons::Unload());
    EXPECT_FALSE(ResourceIcons::Unload());
    // The third call reports done although the archive is still listed. Waiting for it to
    // disappear would never end while the other holder keeps it.
    EXPECT_TRUE(ResourceIcons::Unload());
    EXPECT_EQ(ResourceIcons::GetIcon(0), nullptr);
    EXPECT_TRUE(IsArchiveListed("RESOURCEICONS_ENG"));
    // The test gives back its own reference, so the archive is not left held for the tests that
    // follow.
    ReleaseArchive(&other);
}

} // namespace

} // namespace resource_icons_test
