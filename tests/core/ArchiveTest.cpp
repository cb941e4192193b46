// The archive manager and the banks, with a fake archive class standing in for the
// PC loader: states, reference counts, hold frames, release over frames, banks and
// slot runs, lookups, and damaged archive files.
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "ArchiveWriter.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace archive_test {

namespace {

// The record text is copied byte for byte with no terminator, so a record's stored size equals its
// text length.
arcwriter::Entry E(uint8_t type, const std::string& name, const std::string& record) {
    arcwriter::Entry e;
    e.type = type;
    e.name = name;
    e.record.assign(record.begin(), record.end());
    return e;
}

// Returned as a string so that the tests can cut it short with substr or overwrite single bytes
// before writing it to disk.
std::string Image(const std::vector<arcwriter::Entry>& entries) {
    const std::vector<uint8_t> bytes = arcwriter::Build(entries);
    return std::string(bytes.begin(), bytes.end());
}

// Counts the hooks the manager calls on fake archives. It has to be a global because the creator
// is a plain function pointer that carries no context of its own.
struct FakeLog {
    int created = 0;
    int mapped = 0;
    int destroyed = 0;
    // Makes CreateObjects return false before it gives an entry an object; the call itself is
    // still counted in created.
    bool failCreate = false;
};
FakeLog g_Fake;

// Gives every scene-object entry an object: the entry itself.
class FakeArchive : public Archive {
public:
    using Archive::Archive;
    bool CreateObjects() override {
        ++g_Fake.created;
        if (g_Fake.failCreate) {
            return false;
        }
        Archive::CreateObjects();
        // With the entry serving as its own object, a lookup such as GetInstance returns a pointer
        // that a test can compare directly with GetEntry. In the standard image this covers
        // entries 1, 2 and 5; the labels (type 255) and the text file (type 0) stay without an
        // object.
        for (int32_t i = 0; i < GetEntryCount(); ++i) {
            ArchiveEntry* e = GetEntry(i);
            if (IsSceneObjectType(e->type)) {
                e->object = e;
            }
        }
        return true;
    }
    // Counted but otherwise empty: these tests need to know that the step ran, not what it maps.
    bool MapData() override {
        ++g_Fake.mapped;
        return true;
    }
    void DestroyObjects() override {
        ++g_Fake.destroyed;
        Archive::DestroyObjects();
    }
};

Archive* CreateFake(int32_t id, const char* name) { return new FakeArchive(id, name); }

// Installs the fake creator and prepares one standard image. Its entries are 0 LEVEL (label), 1
// Root, 2 CarBody, 3 readme.txt, 4 NEXT (label) and 5 without a name. The tests refer to these
// positions by number, so inserting or reordering an entry breaks their expectations.
class ArchiveManager : public ::testing::Test {
protected:
    void SetUp() override {
        // The counters outlive a test, so they start again from zero here.
        g_Fake = FakeLog();
        SetArchiveCreator(&CreateFake);
        image = Image({
            E(255, "LEVEL", ""),
            E(28, "Root", "node-record"),
            E(29, "CarBody", "mesh-instance"),
            E(0, "readme.txt", "hello from the archive"),
            E(255, "NEXT", ""),
            E(29, "", "unnamed"),
        });
    }
    // The order matters. Archives go first because they may still occupy slot runs inside a bank,
    // then the banks, then the pool behind the slot records. The creator is cleared last, once no
    // archive is left from the test.
    void TearDown() override {
        UnloadAllArchives();
        T_ARCBANK::DeleteAllBanks();
        T_ARCBANK::ReleaseSlotPool();
        SetArchiveCreator(nullptr);
    }
    // An archive name (without ".arc") whose file holds `content`.
    std::string Put(const std::string& base, const std::string& content) {
        dir.write(base + ".arc", content);
        return dir.file(base);
    }
    // One UpdateArchives call stands for one game frame. Archive states advance inside it, so the
    // frame counts in the tests are exact numbers of steps, not waiting times.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            UpdateArchives();
        }
    }

    TempDir dir;
    std::string image;
};

} // namespace

// Follows a load with no hold frames: queued when requested, reading after the first update and
// loaded after the third. The lookups are then checked against the known entry positions.
TEST_F(ArchiveManager, StreamedLoadCreatesObjectsAndAnswersLookups) {
    const std::string name = Put("level", image);
    Archive* a = StreamArchive(name.c_str(), -1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetState(), ARCHIVE_QUEUED);
    EXPECT_FALSE(a->IsLoaded());
    Frames(1);
    EXPECT_EQ(a->GetState(), ARCHIVE_READING);
    Frames(2);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    EXPECT_EQ(g_Fake.created, 1);
    EXPECT_EQ(g_Fake.mapped, 1);

    // Lookups by name ignore case. Lookups by index count scene objects, not entries: index 0 is
    // Root at entry 1, and index 2 is the unnamed object at entry 5, since labels and files are
    // passed over.
    EXPECT_EQ(a->GetInstance("carbody"), a->GetEntry(2));
    EXPECT_EQ(a->GetInstanceName(0), std::string("Root"));
    EXPECT_EQ(a->GetInstanceByIndex(2), a->GetEntry(5));
    EXPECT_EQ(a->GetInstance("*NN"), a->GetEntry(5)); // an entry without a name
    EXPECT_EQ(a->GetInstanceAfter("NEXT", "*NN"), a->GetEntry(5));
    LogCapture log;
    // The search runs from the named label to the next one. After LEVEL come Root, CarBody and
    // readme.txt, and then the label NEXT ends it, so the unnamed entry behind NEXT is not found
    // and the log says why.
    EXPECT_EQ(a->GetInstanceAfter("LEVEL", "*NN"), nullptr);
    EXPECT_TRUE(log.contains("(hit next label)"));
    EXPECT_EQ(a->GetInstance("Missing", false), nullptr);
    EXPECT_EQ(a->GetObjectCount(), 3);
    EXPECT_EQ(a->FindItemContaining("ARB"), a->GetEntry(2)); // "CarBody"
    int32_t size = 0;
    const char* text = static_cast<const char*>(a->GetFile("README.TXT", &size));
    ASSERT_NE(text, nullptr);
    // The string is built from the reported size because the record carries no terminator.
    EXPECT_EQ(std::string(text, size), "hello from the archive");
    void* all[4] = {};
    EXPECT_EQ(a->GetAllOfType(all, 4, 29), 2);
    // The position counts from zero among entries of that type: 0 is CarBody and 1 is the unnamed
    // entry.
    EXPECT_EQ(a->GetNthOfType(1, 29), a->GetEntry(5));
}

TEST_F(ArchiveManager, NamesNormaliseAndReferencesCount) {
    const std::string name = Put("level", image);
    Archive* a = StreamArchive(name.c_str(), -1);
    std::string upper = name + ".ARC";
    // Just the file name is put in capitals; the directory keeps its case so that the path still
    // leads to the temporary folder. Without a slash, npos + 1 wraps to 0 and the whole string is
    // changed.
    for (size_t i = upper.rfind('/') + 1; i < upper.size(); ++i) {
        upper[i] = static_cast<char>(toupper(upper[i]));
    }
    Archive* b = StreamArchive(upper.c_str(), -1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetRefCount(), 2);
    // Not loaded yet: no reference is kept by GetLoadedArchive.
    EXPECT_EQ(GetLoadedArchive(name.c_str()), nullptr);
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_TRUE(IsArchiveListed(name.c_str()));
    EXPECT_EQ(FindArchive(name.c_str()), a);
    EXPECT_EQ(FindArchive(""), nullptr);
    // Releasing gives back one reference and nulls the caller's pointer, which is why the tests
    // keep a second raw pointer when they want to look at the archive afterwards.
    ReleaseArchive(&b);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(a->GetRefCount(), 1);
}

// After the last reference goes, the first update marks the release as requested, the second
// reaches unloading and the third removes the archive. A reference taken after the first step
// returns it to loaded without its objects being destroyed.
TEST_F(ArchiveManager, ReleaseUnloadsOverThreeFramesUnlessReferencedAgain) {
    const std::string name = Put("level", image);
    Archive* a = StreamArchive(name.c_str(), -1);
    Frames(3);
    ASSERT_TRUE(a->IsLoaded());
    // A plain copy that holds no reference. It may be read until the update that removes the
    // archive; after that the test asks by name instead.
    Archive* keep = a;
    ReleaseArchive(&a);
    Frames(1);
    EXPECT_EQ(keep->GetState(), ARCHIVE_RELEASE_REQUESTED);
    // Referenced again in between: it stays loaded with its objects.
    Archive* again = ReferenceArchive(name.c_str());
    EXPECT_EQ(again, keep);
    // Three frames would have completed the unload, so still being loaded here shows that the
    // release was dropped and not merely delayed.
    Frames(3);
    EXPECT_TRUE(again->IsLoaded());
    EXPECT_EQ(g_Fake.destroyed, 0);

    ReleaseArchive(&again);
    Frames(2);
    EXPECT_EQ(keep->GetState(), ARCHIVE_UNLOADING);
    EXPECT_TRUE(IsArchiveListed(name.c_str()));
    Frames(1);
    EXPECT_FALSE(IsArchiveListed(name.c_str()));
    EXPECT_EQ(g_Fake.destroyed, 1);
}

// Keeping an archive blocks the unload even with no references left: five frames pass, more than
// the three an unload takes. Clearing the flag moves it to unloading within the call itself, as
// the log line shows before the next update.
TEST_F(ArchiveManager, KeptArchiveWaitsForSetKeep) {
    const std::string name = Put("level", image);
    Archive* a = StreamArchive(name.c_str(), -1);
    Frames(3);
    a->SetKeep(true);
    // The only reference is released through this copy, so that `a` stays usable for SetKeep.
    Archive* ref = a;
    ReleaseArchive(&ref);
    Frames(5);
    EXPECT_TRUE(a->IsLoaded());
    LogCapture log;
    a->SetKeep(false);
    EXPECT_TRUE(log.contains("status set to UNLOADING"));
    Frames(3);
    EXPECT_FALSE(IsArchiveListed(name.c_str()));
}

// With a hold of 7 the archive becomes loaded on the seventh update instead of the third. In
// between it rests in the held state, where IsLoaded is still false, so callers cannot start using
// it early.
TEST_F(ArchiveManager, HoldFramesDelayLoadedState) {
    const std::string name = Put("level", image);
    Archive* a = StreamArchive(name.c_str(), 7);
    for (int frame = 1; frame <= 6; ++frame) {
        UpdateArchives();
        EXPECT_FALSE(a->IsLoaded()) << frame;
    }
    EXPECT_EQ(a->GetState(), ARCHIVE_HELD);
    UpdateArchives();
    EXPECT_TRUE(a->IsLoaded());
}

// LoadArchive returns with the load finished, so no update is needed before the checks. For a
// missing file it returns an archive in the failed state, not null; callers must test the state
// and still release it.
TEST_F(ArchiveManager, BlockingLoadAndMissingFile) {
    const std::string name = Put("level", image);
    Archive* a = LoadArchive(name.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_EQ(g_Fake.created, 1);

    LogCapture log;
    Archive* missing = LoadArchive(dir.file("absent").c_str());
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetState(), ARCHIVE_FAILED);
    EXPECT_EQ(missing->GetInstance("Root", false), nullptr);
    // A failed archive nobody holds goes away too.
    ReleaseArchive(&missing);
    Frames(2);
    EXPECT_FALSE(IsArchiveListed(dir.file("absent").c_str()));
}

// Object creation may stop half-way, so a failed load goes through DestroyObjects as well when it
// is removed. A failed archive is gone two updates after its release, one sooner than a loaded
// one.
TEST_F(ArchiveManager, FailingObjectCreationIsAFailedLoad) {
    g_Fake.failCreate = true;
    const std::string name = Put("level", image);
    Archive* a = StreamArchive(name.c_str(), -1);
    Frames(3);
    EXPECT_EQ(a->GetState(), ARCHIVE_FAILED);
    ReleaseArchive(&a);
    Frames(2);
    EXPECT_EQ(g_Fake.destroyed, 1); // what was half made is destroyed
}

// Every case must end in the failed state with an error in the log and with no call to
// CreateObjects, which means the file's layout is checked before an object is built from it.
TEST_F(ArchiveManager, DamagedArchivesFailWithoutReadingPastTheBuffer) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    // The file begins with a 128-byte header followed by 16-byte table entries. Cuts of 0 to 127
    // bytes lose part of the header, 128 leaves the header with no table, and 140 ends inside the
    // first entry.
    for (size_t cut : {0u, 1u, 64u, 127u, 128u, 140u}) {
        cases.push_back({"truncated", image.substr(0, cut)});
    }
    cases.push_back({"truncated table", image.substr(0, 128 + 16 * 3)});
    cases.push_back({"truncated data", image.substr(0, image.size() - 3)});
    // Writes a 32-bit value low byte first into a copy, so each case damages one field of an
    // otherwise good image.
    auto patch32 = [&](size_t at, uint32_t v) {
        std::string s = image;
        for (int i = 0; i < 4; ++i) {
            s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
        return s;
    };
    // Read as a signed number this count is -16, so a check against an upper limit alone would let
    // it pass.
    cases.push_back({"negative count", patch32(4, 0xFFFFFFF0u)});
    // 0x10000000 entries of 16 bytes come to exactly 2 to the power 32, which wraps to 0 in 32-bit
    // arithmetic. The count has to be checked without that multiplication overflowing.
    cases.push_back({"huge count", patch32(4, 0x10000000u)});
    // Entry 1 (Root) starts at byte 128 + 16 = 144. Its record offset is at 148 and, for the next
    // case, its name offset is at 152.
    cases.push_back({"record offset past end", patch32(128 + 16 * 1 + 4, 0x7FFFFFF0u)});
    cases.push_back({"name offset past block", patch32(128 + 16 * 1 + 8, 5000)});
    std::string bigSize = image;
    // Byte 13 of an entry is the high byte of its size, so for entry 2 this adds 0x7F0000, or
    // 8,323,072 bytes, to a record of 13.
    bigSize[128 + 16 * 2 + 13] = static_cast<char>(0x7F); // 24-bit size
    cases.push_back({"record size past end", bigSize});
    std::string unterminated = image;
    unterminated.back() = 'x'; // the name block's last name loses its terminator
    cases.push_back({"unterminated name", unterminated});

    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a file name of its own, so a request can't be answered by the failed
        // archive of an earlier case.
        const std::string name = Put("bad" + std::to_string(n++), c.bytes);
        // A new capture per case, so that the error found below comes from this load.
        LogCapture log;
        Archive* streamed = StreamArchive(name.c_str(), -1);
        Frames(3);
        EXPECT_EQ(streamed->GetState(), ARCHIVE_FAILED);
        EXPECT_TRUE(log.contains("ERROR")) << log.text();
        EXPECT_EQ(g_Fake.created, 0);
        ReleaseArchive(&streamed);
        Frames(2);
    }
}

// The id is part of an archive's identity: the same file requested under ids 1 and 2 gives two
// archives with separate reference counts. The second half shows that unloading the shared texture
// archive clears both the global setting and the pointer held by an archive that was using it.
TEST_F(ArchiveManager, ArchiveCanBeFoundByIdAndSharedTextureIsCleared) {
    const std::string name = Put("level", image);
    Archive* one = StreamArchive(name.c_str(), 1, -1);
    Archive* two = StreamArchive(name.c_str(), 2, -1);
    EXPECT_NE(one, two);
    EXPECT_EQ(ReferenceArchive(name.c_str(), 2), two);
    EXPECT_EQ(two->GetRefCount(), 2);
    SetSharedTextureArchive(one);
    // The source is picked up when an archive is created, so this one has to be requested after
    // SetSharedTextureArchive.
    Archive* three = StreamArchive(Put("other", image).c_str(), -1);
    EXPECT_EQ(three->GetSharedTextureSource(), one);
    Frames(3);
    ReleaseArchive(&one);
    Frames(3);
    EXPECT_EQ(GetSharedTextureArchive(), nullptr);
    EXPECT_EQ(three->GetSharedTextureSource(), nullptr);
}

TEST(ArcBank, FreeSlotSearchFromTopAndBottom) {
    T_ARCBANK* bank = T_ARCBANK::CreateSubBank("search");
    ASSERT_TRUE(bank->Allocate(10, 64, 0));
    bank->GetSlot(7)->used = 1;
    bank->GetSlot(8)->used = 1;
    // Slots 0 to 6 and 9 are free. From the top, slot 9 alone is too short, so the run is 4, 5, 6
    // and its first slot is returned; from the bottom it is 0, 1, 2.
    EXPECT_EQ(bank->FindFreeSlots(3, true), 4);
    EXPECT_EQ(bank->FindFreeSlots(3, false), 0);
    bank->GetSlot(7)->used = 0;
    bank->GetSlot(8)->used = 0;
    bank->GetSlot(1)->used = 1;
    bank->GetSlot(5)->used = 1;
    // With 1 and 5 in use the free runs are 0, then 2 to 4, then 6 to 9. The first that holds
    // three starts at 2, and the longest has four, so a request for five fails although eight
    // slots are free in total.
    EXPECT_EQ(bank->FindFreeSlots(3, false), 2);
    EXPECT_EQ(bank->CountFreeSlots(), 8);
    EXPECT_EQ(bank->LargestFreeRun(), 4);
    LogCapture log;
    EXPECT_EQ(bank->FindFreeSlots(5, false), -1);
    EXPECT_TRUE(log.contains("Not room for something of size 5"));
    T_ARCBANK::DeleteAllBanks();
}

// A run is one block of memory handed out by moving `current` towards `limit`. Pieces are not
// freed singly: FreeSlots gives back the whole run.
TEST(ArcBank, SlotRunsBumpAllocateAndFreeWhole) {
    ASSERT_TRUE(T_ARCBANK::InitSlotPool(64));
    T_ARCBANK* bank = T_ARCBANK::CreateSubBank("bump");
    ASSERT_TRUE(bank->Allocate(8, 256, 0));
    T_BANKSLOT* run = bank->GetSlots(3, "x", 0);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->runLength, 3u);
    EXPECT_EQ(run->limit, run->start + 768);
    run->current = run->start + 8 + 16 * 0; // 8 bytes past a 16-byte boundary
    // The position start + 8 is first rounded up to start + 16, and the 100 bytes then end at
    // start + 116.
    uint8_t* p = static_cast<uint8_t*>(run->Memalign(16, 100));
    EXPECT_EQ(p, run->start + 16);
    EXPECT_EQ(run->current, run->start + 116);
    LogCapture log;
    // 652 of the 768 bytes are left, so 1,000 cannot be served and null is returned.
    EXPECT_EQ(run->Memalign(16, 1000), nullptr);
    EXPECT_TRUE(log.contains("T_BANKSLOT::Memalign failed"));
    // An alignment of 3 is not a power of two and is refused, although 4 bytes would fit.
    EXPECT_EQ(run->Memalign(3, 4), nullptr);
    uint32_t rest = 4;
    // Takes whatever is left of the run, which is why `current` ends up exactly at `limit`.
    ASSERT_NE(run->MemalignRest(4, &rest), nullptr);
    EXPECT_EQ(run->current, run->limit);
    EXPECT_EQ(bank->CountFreeSlots(), 5);
    bank->FreeSlots(run);
    EXPECT_EQ(bank->CountFreeSlots(), 8);
    T_ARCBANK::DeleteAllBanks();
    T_ARCBANK::ReleaseSlotPool();
}

// A sub-bank lives in a run of its parent's slots, so the parent has 6 of 10 free until the
// sub-bank is deleted. Release merely marks a bank that still has a run in use; UpdateBanks
// deletes it after the run has been freed.
TEST(ArcBank, SubBankTakesAParentRunAndReleaseWaitsForEmpty) {
    T_ARCBANK* root = T_ARCBANK::CreateSubBank("root");
    ASSERT_TRUE(root->Allocate(10, 1024, 0));
    T_ARCBANK* sub = T_ARCBANK::CreateSubBankKind3(root, 4, "sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(T_ARCBANK::CreateSubBankKind3(root, 0, "none"), nullptr);
    ASSERT_TRUE(sub->Allocate(8, 0, 0)); // slot size derived: 4 x 1024 / 8
    EXPECT_EQ(sub->GetSlotSize(), 512u);
    EXPECT_EQ(sub->GetMemoryKind(), 3u);
    EXPECT_EQ(root->CountFreeSlots(), 6);
    T_BANKSLOT* run = sub->GetSlots(2, "x", 0);
    ASSERT_NE(run, nullptr);
    // Release nulls the pointer it is given. `sub` stays valid for the checks until the
    // UpdateBanks call that finds the bank empty.
    T_ARCBANK* released = sub;
    T_ARCBANK::Release(&released);
    EXPECT_EQ(released, nullptr);
    EXPECT_TRUE(sub->IsDeletePending());
    EXPECT_EQ(sub->GetSlots(1, "y", 0), nullptr); // a delete-pending bank refuses
    T_ARCBANK::UpdateBanks();
    EXPECT_EQ(root->CountFreeSlots(), 6); // still there: a run is in use
    sub->FreeSlots(run);
    T_ARCBANK::UpdateBanks();
    EXPECT_EQ(root->CountFreeSlots(), 10);
    EXPECT_EQ(T_ARCBANK::GetFirstBank(), root);
    T_ARCBANK::DeleteAllBanks();
}

// A release-at-once bank goes at once when empty; one whose run is still held (an
// archive let go but not yet deleted) waits until the run is given back, so that the
// holder never frees slot records that went with the bank.
TEST(ArcBank, AReleaseAtOnceBankWithARunInUseWaitsForIt) {
    T_ARCBANK* root = T_ARCBANK::CreateSubBank("root");
    ASSERT_TRUE(root->Allocate(10, 1024, 0));
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "a run held" : "empty");
        T_ARCBANK* sub = T_ARCBANK::CreateSubBankKind3(root, 4, "mode");
        ASSERT_NE(sub, nullptr);
        ASSERT_TRUE(sub->Allocate(8, 0, 0));
        sub->SetReleaseAtOnce(true);
        T_BANKSLOT* run = held ? sub->GetSlots(2, "sounds", 0) : nullptr;
        if (held) {
            ASSERT_NE(run, nullptr);
        }
        T_ARCBANK* released = sub;
        T_ARCBANK::Release(&released);
        EXPECT_EQ(released, nullptr);
        if (!held) {
            // No UpdateBanks call comes before this check, so the parent's slots were given back
            // inside Release itself.
            EXPECT_EQ(root->CountFreeSlots(), 10) << "deleted at once";
            continue;
        }
        EXPECT_EQ(root->CountFreeSlots(), 6) << "kept while its run is in use";
        EXPECT_TRUE(sub->IsDeletePending());
        T_ARCBANK::UpdateBanks();
        EXPECT_EQ(root->CountFreeSlots(), 6);
        sub->FreeSlots(run);
        T_ARCBANK::UpdateBanks();
        EXPECT_EQ(root->CountFreeSlots(), 10) << "gone once empty";
    }
    EXPECT_EQ(T_ARCBANK::GetFirstBank(), root);
    T_ARCBANK::DeleteAllBanks();
}

TEST_F(ArchiveManager, BankStreamsArchiveIntoASlotRunAndFreesItOnUnload) {
    T_ARCBANK* bank = T_ARCBANK::CreateSubBank("level bank");
    ASSERT_TRUE(bank->Allocate(16, 4096, 0));
    const std::string name = Put("level", image);
    // Slots for a small file: (size + 8192 + 4095) / 4096.
    EXPECT_EQ(T_ARCBANK::SlotsForArchive(name.c_str(), bank, false),
              static_cast<int32_t>((image.size() + 8192 + 4095) / 4096));
    Archive* a = bank->StreamArchive(name.c_str(), -1, -1, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->GetBankSlot(), nullptr);
    EXPECT_EQ(a->GetBankSlot()->useCount, 1);
    // Asking again for the same name shares the archive and its run and adds a reference.
    EXPECT_EQ(bank->StreamArchive(name.c_str(), -1, -1, 0), a);
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(bank->GetLoadedArchive(name.c_str()), nullptr); // not ready yet
    Frames(3);
    ASSERT_TRUE(a->IsLoaded());
    const uint8_t* data = a->GetData();
    EXPECT_GE(data, bank->GetMemory());
    EXPECT_LT(data, bank->GetMemory() + 16 * 4096);
    // Once the archive is loaded, this lookup takes a reference too, unlike the earlier one that
    // returned null. The count is now 3, hence the three releases below, each through a fresh copy
    // because the pointer is nulled.
    EXPECT_EQ(bank->GetLoadedArchive(name.c_str()), a);
    EXPECT_LT(bank->CountFreeSlots(), 16);
    Archive* r = a;
    ReleaseArchive(&r);
    r = a;
    ReleaseArchive(&r);
    r = a;
    ReleaseArchive(&r);
    Frames(3);
    EXPECT_FALSE(IsArchiveListed(name.c_str()));
    EXPECT_EQ(bank->CountFreeSlots(), 16);
}

// A bank released at once (a game quitting) while an archive it holds has been let go of
// but not yet unloaded stays until that unload has given its slots back; a bank holding
// no archive goes at once.
TEST_F(ArchiveManager, ABankReleasedAtOnceWaitsForTheArchivesInItsSlots) {
    T_ARCBANK* bank = T_ARCBANK::CreateSubBank("local");
    ASSERT_TRUE(bank->Allocate(16, 4096, 0));
    bank->SetReleaseAtOnce(true);
    const std::string name = Put("highlight", image);
    Archive* a = bank->StreamArchive(name.c_str(), -1, -1, 0);
    ASSERT_NE(a, nullptr);
    Frames(3);
    ASSERT_TRUE(a->IsLoaded());
    ReleaseArchive(&a);
    T_ARCBANK* released = bank;
    T_ARCBANK::Release(&released);
    EXPECT_EQ(T_ARCBANK::GetFirstBank(), bank) << "kept while the archive is in its slots";
    EXPECT_TRUE(bank->IsDeletePending());
    // The frames call nothing but UpdateArchives, so that call also removes a pending bank once
    // the archive's unload has returned its slots.
    Frames(4);
    EXPECT_FALSE(IsArchiveListed(name.c_str()));
    EXPECT_EQ(T_ARCBANK::GetFirstBank(), nullptr) << "gone once the archive has unloaded";

    T_ARCBANK* empty = T_ARCBANK::CreateSubBank("empty");
    ASSERT_TRUE(empty->Allocate(4, 4096, 0));
    empty->SetReleaseAtOnce(true);
    T_ARCBANK::Release(&empty);
    EXPECT_EQ(T_ARCBANK::GetFirstBank(), nullptr) << "an empty bank goes at once";
}

// Unlike LoadArchive, a bank returns null for a missing file and lists no archive. A request for 5
// slots in a bank of 2 is likewise turned down before anything is queued.
TEST_F(ArchiveManager, BankRefusesMissingFileAtOnceAndFullBank) {
    T_ARCBANK* bank = T_ARCBANK::CreateSubBank("small");
    ASSERT_TRUE(bank->Allocate(2, 1024, 0));
    LogCapture log;
    EXPECT_EQ(T_ARCBANK::SlotsForArchive(dir.file("absent").c_str(), bank, false), -1);
    EXPECT_EQ(bank->StreamArchive(dir.file("absent").c_str(), -1, -1, 0), nullptr);
    EXPECT_FALSE(IsArchiveListed(dir.file("absent").c_str()));
    const std::string name = Put("level", image);
    EXPECT_EQ(bank->StreamArchive(name.c_str(), 5, -1, 0), nullptr);
    EXPECT_TRUE(log.contains("Could not find a T_BANKSLOT"));
}

// The explicit count of 1 slot replaces the computed one, so the run is granted without regard to
// the file's size. The shortage shows up during the updates, as a failed archive that must still
// be released to free its run.
TEST_F(ArchiveManager, ArchiveTooLargeForItsRunFails) {
    T_ARCBANK* bank = T_ARCBANK::CreateSubBank("tight");
    ASSERT_TRUE(bank->Allocate(4, 64, 0));
    const std::string name = Put("level", image); // larger than one 64-byte slot
    Archive* a = bank->StreamArchive(name.c_str(), 1, -1, 0);
    ASSERT_NE(a, nullptr);
    LogCapture log;
    Frames(2);
    EXPECT_EQ(a->GetState(), ARCHIVE_FAILED);
    EXPECT_TRUE(log.contains("no memory"));
    ReleaseArchive(&a);
    Frames(2);
    EXPECT_EQ(bank->CountFreeSlots(), 4); // the run went back
}

// A character's script archive in a manager's 2,048-byte script room: the slot sets aside
// the archive record's stored 344 bytes (352 once the data is aligned to 16), so a file of
// up to 1,696 bytes fits and a larger one does not.
TEST_F(ArchiveManager, AScriptRoomOf2048HoldsTheRecordAndAFileOfUpTo1696Bytes) {
    // An archive whose single text file makes it `total` bytes.
    auto sized = [](size_t total) {
        std::string file;
        for (size_t k = 0; k < total && file.size() != total; ++k) file = Image({E(0, "Hobo_c.chr", std::string(k, ';'))});
        return file;
    };
    struct Case {
        size_t bytes;
        bool fits;
    };
    // The data starts at 352, so 1,695 bytes end at 2,047, inside the room, while 1,699 would end
    // at 2,051, past its 2,048 bytes.
    for (const Case c : {Case{1203, true}, Case{1695, true}, Case{1699, false}}) {
        SCOPED_TRACE(c.bytes);
        T_ARCBANK* bank = T_ARCBANK::CreateSubBank("HOBOCHARACTER_MANAGER.SCR");
        ASSERT_TRUE(bank->Allocate(1, 2048, 0));
        const std::string file = sized(c.bytes);
        ASSERT_EQ(file.size(), c.bytes);
        const std::string name = Put("Hobo_c_SCR" + std::to_string(c.bytes), file);
        LogCapture log;
        Archive* a = bank->StreamArchiveWithID(name.c_str(), -1, 1, -1, 0);
        ASSERT_NE(a, nullptr);
        Frames(3);
        EXPECT_EQ(a->IsLoaded(), c.fits);
        EXPECT_EQ(log.contains("no memory"), !c.fits);
        if (c.fits) {
            EXPECT_EQ(a->GetData(), bank->GetMemory() + 352);
            int32_t size = 0;
            EXPECT_NE(a->GetFile("Hobo_c.chr", &size), nullptr);
        }
        ReleaseArchive(&a);
        // The archive has to leave its slot before the bank is released; the further frame lets
        // the bank go before the next case creates one with the same name.
        Frames(4);
        T_ARCBANK::Release(&bank);
        Frames(1);
    }
}

// While a failed archive is held, a request for its name shares it and shows the failure. Once its
// release is under way, lookups by name skip it, and a new request creates a separate archive
// beside it.
TEST_F(ArchiveManager, RejectedArchiveIsNeverHandedOutAsLoaded) {
    g_Fake.failCreate = true;
    const std::string name = Put("level", image);
    Archive* a = StreamArchive(name.c_str(), -1);
    Frames(3);
    ASSERT_EQ(a->GetState(), ARCHIVE_FAILED);
    // Failed: its lookups find nothing, not half-made objects.
    EXPECT_EQ(a->GetInstance("Root", false), nullptr);
    EXPECT_EQ(a->GetObjectCount(), 0);
    EXPECT_EQ(a->GetFile("readme.txt", nullptr, false), nullptr);
    // Still held: a new request for the name reports the failure.
    Archive* again = StreamArchive(name.c_str(), -1);
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->GetState(), ARCHIVE_FAILED);
    // The repeated request added a reference, so two releases are needed before the removal can
    // begin.
    ReleaseArchive(&again);
    ReleaseArchive(&a);
    Frames(1);
    // On its way out it is found by nobody...
    EXPECT_EQ(ReferenceArchive(name.c_str()), nullptr);
    EXPECT_EQ(GetLoadedArchive(name.c_str()), nullptr);
    // ...and a new request loads the file afresh.
    g_Fake.failCreate = false;
    Archive* fresh = StreamArchive(name.c_str(), -1);
    ASSERT_NE(fresh, nullptr);
    // A count of 1 shows that this is a new archive and not the failed one brought back.
    EXPECT_EQ(fresh->GetRefCount(), 1);
    Frames(4);
    ASSERT_EQ(fresh->GetState(), ARCHIVE_LOADED);
    EXPECT_EQ(fresh->GetInstance("carbody"), fresh->GetEntry(2));
    EXPECT_EQ(FindArchive(name.c_str()), fresh); // the failed one has gone
}

// Code that polls GetLoadedArchive every frame must not keep an unwanted archive alive. The poll
// finds it not loaded, so it leaves the count at 0 and the release pending.
TEST_F(ArchiveManager, PollingForALoadDoesNotCancelItsRelease) {
    const std::string name = Put("level", image);
    Archive* a = StreamArchive(name.c_str(), -1);
    Archive* held = a;
    ReleaseArchive(&held); // let go while still queued
    EXPECT_EQ(GetLoadedArchive(name.c_str()), nullptr);
    EXPECT_EQ(a->GetRefCount(), 0);
    EXPECT_TRUE(a->IsReleasePending());
    Frames(8);
    EXPECT_FALSE(IsArchiveListed(name.c_str())) << "the archive was never unloaded";
    EXPECT_EQ(g_Fake.destroyed, 1);
}

// A reference may return at two moments: before an update has seen the zero count, or after the
// release was requested. In both cases the archive must report loaded after every following
// update, with no frame in which a user would find it gone.
TEST_F(ArchiveManager, ReferenceAfterReleaseToZeroStaysLoadedEveryFrame) {
    const std::string name = Put("level", image);
    Archive* a = StreamArchive(name.c_str(), -1);
    Frames(3);
    Archive* ref = a;
    ReleaseArchive(&ref);
    a->AddReference();
    for (int frame = 0; frame < 6; ++frame) {
        UpdateArchives();
        EXPECT_TRUE(a->IsLoaded()) << frame;
    }
    // The same after the release has begun: the archive goes back to loaded and stays.
    ref = a;
    ReleaseArchive(&ref);
    Frames(1);
    ASSERT_EQ(a->GetState(), ARCHIVE_RELEASE_REQUESTED);
    a->AddReference();
    for (int frame = 0; frame < 6; ++frame) {
        UpdateArchives();
        EXPECT_TRUE(a->IsLoaded()) << frame;
    }
}

// With 32,768-byte slots, 100,000 + 8,192 + 32,767 divided by the slot size gives 4, and 40,000
// gives 2. The same sum for 1,000,000 would give 31, so the expected 32 shows that a large file is
// granted more room than the small-file headroom.
TEST(ArcBank, SlotsForArchiveFollowTheHeadroomRule) {
    TempDir dir;
    T_ARCBANK* bank = T_ARCBANK::CreateSubBank("sizes");
    ASSERT_TRUE(bank->Allocate(1, 32768, 0));
    const struct {
        size_t bytes;
        int32_t slots;
    } cases[] = {{100000, 4}, {40000, 2}, {1000000, 32}};
    for (const auto& c : cases) {
        const std::string base = "size" + std::to_string(c.bytes);
        // The content is no valid archive; the slot count depends on the file's size alone.
        dir.write(base + ".arc", std::string(c.bytes, 'x'));
        EXPECT_EQ(T_ARCBANK::SlotsForArchive(dir.file(base).c_str(), bank, false), c.slots) << c.bytes;
    }
    // Without memory there are no slots to count.
    T_ARCBANK* empty = T_ARCBANK::CreateSubBank("no memory");
    // A bank without memory answers -1, which callers can tell apart from 0, a bank that is full.
    EXPECT_EQ(empty->CountFreeSlots(), -1);
    EXPECT_EQ(empty->LargestFreeRun(), -1);
    T_ARCBANK::DeleteAllBanks();
}

// The image is built by hand so that the byte order is fixed by this test and not by the writer
// helper. The size is stored as 01 23 45; read low byte first it would be 0x452301, or 4,530,945.
TEST_F(ArchiveManager, FileSizesAre24BitBigEndianInTheEntry) {
    // An archive written byte by byte: a 74,565-byte file (0x012345) and the name block.
    const uint32_t fileSize = 0x012345;
    // The terminator is added explicitly and counts towards the name block's size of 8.
    const std::string names = std::string("BIG.BIN") + '\0';
    std::string bytes(128, '\0');
    bytes[4] = 2; // entry count
    // Builds one 16-byte table entry: record offset at 4 and name offset at 8, both low byte
    // first, the type at 12 and the size in the last three bytes.
    auto entry = [&](uint32_t recordOffset, int32_t nameOffset, uint8_t type, uint32_t size) {
        std::string e(16, '\0');
        for (int i = 0; i < 4; ++i) {
            e[4 + i] = static_cast<char>(recordOffset >> (8 * i));
            e[8 + i] = static_cast<char>(static_cast<uint32_t>(nameOffset) >> (8 * i));
        }
        e[12] = static_cast<char>(type);
        e[13] = static_cast<char>(size >> 16); // high byte first
        e[14] = static_cast<char>(size >> 8);
        e[15] = static_cast<char>(size);
        return e;
    };
    bytes += entry(0, 0, 0, fileSize);
    // The name block is itself an entry. Record offsets count from the end of the table, so it
    // starts at fileSize, right behind the first record; a name offset of -1 marks an entry
    // without a name.
    bytes += entry(fileSize, -1, 65, static_cast<uint32_t>(names.size()));
    std::string content(fileSize, '\0');
    for (uint32_t i = 0; i < fileSize; ++i) {
        // Because 13 is odd, the pattern runs through all 256 byte values before repeating, so
        // data read from a slightly wrong offset would not match.
        content[i] = static_cast<char>(i * 13 + 1);
    }
    bytes += content + names;
    Archive* a = LoadArchive(Put("big", bytes).c_str());
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    int32_t size = 0;
    const char* data = static_cast<const char*>(a->GetFile("big.bin", &size));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 74565);
    EXPECT_EQ(std::string(data, static_cast<size_t>(size)), content);
}

} // namespace archive_test
