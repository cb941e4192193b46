// The save folder's files: names, paths, the good-save check on hand-made bytes,
// listing, delete, the backup copy, recovery after an interrupted save, and durable
// writes under failing file-system calls.
#include "SaveTestSupport.h"

#include "frontend/pc/SaveFiles.h"
#include "platform/win32/Path.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace save_files_test {

namespace {

using Check = SaveFiles::Check;
using Kind = SaveFiles::Kind;
using Recovery = SaveFiles::Recovery;

// The table fixes the naming rule: one to eight characters, so "TRUCKER1" with eight passes and
// "123456789" with nine does not. Letters, digits, dash, underscore and a space between other
// characters are allowed. A leading or trailing space, a dot, a separator, a wildcard, a tab or a
// byte outside ASCII is refused. Since names become file names in the save folder, refusing dots
// and separators also keeps "../X" from leading out of it.
TEST(SaveNames, OnlyShortPlainNamesAreAccepted) {
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"TRUCKER1", true}, {"a", true},       {"Ab-_ 9z", true},  {"A B", true},      {"", false},
        {"123456789", false}, {" AB", false},  {"AB ", false},     {"../X", false},    {"A/B", false},
        {"A\\B", false},    {".", false},      {"..", false},      {"A.B", false},     {"A*", false},
        {"A:B", false},     {"#A", false},     {"A\tB", false},    {"\xC9T\xC9", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveFiles::IsValidName(c.name), c.ok) << '"' << c.name << '"';
    }
    EXPECT_FALSE(SaveFiles::IsValidName(nullptr));
}

// A save is a 20-byte header followed by the data. The header holds the data length at 0, the
// version at 4, the byte sum at 8 and the scrambled flag at 12. Each bad sample below departs from
// a good save in one respect, so the result shows which rule caught it.
TEST(SaveCheck, HandMadeBytes) {
    const Bytes data = {1, 2, 3, 4, 250, 251};
    const Bytes good = HandSave(data);
    // Header by hand: length 6, version 0.076f, byte sum 511.
    EXPECT_EQ(ReadU32(good, 0), 6u);
    // 1 + 2 + 3 + 4 + 250 + 251 = 511. The two large bytes show that the sum takes bytes as
    // unsigned and is kept wider than one byte.
    EXPECT_EQ(ReadU32(good, 8), 511u);
    EXPECT_EQ(SaveFiles::CheckBytes(good.data(), good.size()), Check::Good);

    Bytes flipped = good;
    // Offset 22 is the third data byte: 3 becomes 19 and the sum 527, while the length still fits,
    // so only the checksum can notice.
    flipped[22] ^= 0x10;
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes longer = good;
    longer.push_back(0);
    Bytes badSum = good;
    WriteU32(&badSum, 8, 510);
    // 19 bytes, one less than the header, so its fields cannot all be read.
    Bytes headerOnly(good.begin(), good.begin() + 19);
    const Bytes newer = HandSave(data, 0.077f);
    const Bytes older = HandSave(data, 0.05f);
    // NaN compares false with every number, so a plain "greater than the current version" test
    // would let it through. It has to come out as a newer version.
    const Bytes nan = HandSave(data, std::numeric_limits<float>::quiet_NaN());
    const Bytes negative = HandSave(data, -1.0f);
    Bytes scrambledFlag = good;
    WriteU32(&scrambledFlag, 12, 7);
    // Length and sum agree here, so only the minimum size refuses it. Three data bytes are too
    // few; the saves with four in the tests below are good.
    const Bytes tooSmallData = HandSave(Bytes{1, 2, 3});
    // The capacity counts the whole file, header included: 20 + 79981 = 80001 bytes is refused,
    // and the next sample with 80000 is still good.
    const Bytes oversize = HandSave(Bytes(80000 - 20 + 1, 0));
    const Bytes fullSize = HandSave(Bytes(80000 - 20, 1));

    struct Case {
        const char* what;
        const Bytes& bytes;
        Check want;
    } cases[] = {
        {"flipped data byte", flipped, Check::BadChecksum},
        {"cut by one byte", truncated, Check::BadLength},
        {"a byte past the length", longer, Check::BadLength},
        {"checksum off by one", badSum, Check::BadChecksum},
        {"shorter than the header", headerOnly, Check::TooShort},
        {"newer version", newer, Check::NewerVersion},
        {"older version", older, Check::Good},
        {"NaN version", nan, Check::NewerVersion},
        {"negative version", negative, Check::BadChecksum},
        {"unknown scrambled flag", scrambledFlag, Check::BadChecksum},
        {"data below the smallest archive", tooSmallData, Check::BadLength},
        {"one byte over the capacity", oversize, Check::TooLarge},
        {"exactly the capacity", fullSize, Check::Good},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SaveFiles::CheckBytes(c.bytes.data(), c.bytes.size()), c.want) << c.what;
    }
    // No bytes at all count as shorter than the header, and the null pointer must not be read.
    EXPECT_EQ(SaveFiles::CheckBytes(nullptr, 0), Check::TooShort);
}

struct SaveFilesTest : SaveFolder {};

TEST_F(SaveFilesTest, PathsAreBuiltInTheSaveFolderOnly) {
    const std::string folder = SaveFiles::Folder();
    ASSERT_FALSE(folder.empty());
    // The folder comes with its closing separator, which is why the paths below are made by
    // appending the file name directly. Separators are converted first, because the folder may be
    // written with the other kind.
    EXPECT_EQ(ToSystemSeparators(folder.c_str()), m_Dir.path() + "/Gravonne/");
    EXPECT_EQ(SaveFiles::Path("TRUCKER1", Kind::Save), folder + "TRUCKER1.GVX");
    EXPECT_EQ(SaveFiles::Path("TRUCKER1", Kind::Backup), folder + "TRUCKER1.GVX.bak");
    EXPECT_EQ(SaveFiles::Path("TRUCKER1", Kind::Lock), folder + "TRUCKER1.GVX.lock");
    EXPECT_EQ(SaveFiles::Path("TRUCKER1", Kind::Temp), folder + "TRUCKER1.GVX.tmp");

    LogCapture log;
    // A refused name gives an empty path, not a cleaned-up one, so a caller can't end up on a
    // different file.
    EXPECT_EQ(SaveFiles::Path("../../X", Kind::Save), "");
    EXPECT_TRUE(log.contains("refused save name"));
    // "TRUCKER1.GVX" alone needs 13 characters with its terminator. A path that does not fit must
    // leave an empty string, as a cut one could name some other file.
    char small[8];
    EXPECT_FALSE(SaveFiles::BuildPath("TRUCKER1", Kind::Save, small, sizeof(small)));
    EXPECT_STREQ(small, "");
    EXPECT_TRUE(log.contains("too long"));
}

TEST_F(SaveFilesTest, ReadingRefusesMissingAndOversizeFiles) {
    Bytes bytes;
    EXPECT_EQ(SaveFiles::ReadGood("NOBODY", Kind::Save, &bytes), Check::Missing);
    Write("BIG.GVX", Bytes(80001, 0));
    EXPECT_EQ(SaveFiles::ReadGood("BIG", Kind::Save, &bytes), Check::TooLarge);
    EXPECT_TRUE(bytes.empty());
    const Bytes good = HandSave(Bytes{9, 9, 9, 9});
    Write("low.gvx", good);
    EXPECT_EQ(SaveFiles::ReadGood("low", Kind::Save, &bytes), Check::Good) << "the extension in any case";
    EXPECT_EQ(bytes, good);
    // A refused name is told apart from a missing file, which gives Missing above.
    EXPECT_EQ(SaveFiles::CheckFile("BAD/NAME", Kind::Save), Check::BadName);

    // A file that grows between its opening and its first read is read to its end: a
    // good save with bytes appended is no good save, and past the capacity too large.
    struct Growth {
        std::string path;
        size_t extra;
        bool done;
    };
    // Appends to the file just before its first read, when its size may already have been taken.
    // The done flag limits this to once; without it each further read would add another tail.
    // Returning 0 lets the real read go ahead.
    const auto grow = [](DurableCall call, DurablePhase phase, const char*, void* user) {
        auto* g = static_cast<Growth*>(user);
        if (call == DurableCall::Read && phase == DurablePhase::Before && !g->done) {
            g->done = true;
            if (FILE* f = fopen(g->path.c_str(), "ab")) {
                const Bytes tail(g->extra, 1);
                fwrite(tail.data(), 1, tail.size(), f);
                fclose(f);
            }
        }
        return 0;
    };
    // The good save is 24 bytes. With 100 more it is 124, within the capacity but longer than its
    // header says; with 80000 more it is 80024, past the capacity.
    for (const auto& [extra, want] : {std::pair{size_t(100), Check::BadLength}, {size_t(80000), Check::TooLarge}}) {
        // Written anew in each pass, since the pass before left its tail on the file.
        Write("low.gvx", good);
        Growth g{File("low.gvx"), extra, false};
        SetDurableFaultHook(grow, &g);
        EXPECT_EQ(SaveFiles::ReadGood("low", Kind::Save, &bytes), want) << extra << " bytes appended";
        SetDurableFaultHook(nullptr, nullptr);
        // Proves that the hook ran, so the result belongs to the grown file.
        EXPECT_TRUE(g.done);
    }
}

TEST_F(SaveFilesTest, ListingTakesGoodNamesAsOnDisk) {
    // Every file gets the same good bytes, so whatever is left out of the list is left out for its
    // name or type, not its content.
    const Bytes any = HandSave(Bytes{1, 2, 3, 4});
    for (const char* name : {"Beta.GVX", "alpha.gvx", "TRUCKER1.GVX.bak", "X.GVX.lock", "TOOLONGNAME.GVX",
                             "a.b.GVX", ".GVX", "GAMMA.txt"}) {
        Write(name, any);
    }
    // A folder whose name would pass as a save must not be listed either.
    ASSERT_EQ(mkdir(File("DIR.GVX").c_str(), 0755), 0);
    LogCapture log;
    EXPECT_EQ(SaveFiles::List(), (std::vector<std::string>{"Beta", "alpha"}));
    EXPECT_EQ(SaveFiles::List(1), (std::vector<std::string>{"Beta"}));
    EXPECT_EQ(SaveFiles::Count(), 2);
    EXPECT_TRUE(log.contains("TOOLONGNAME.GVX is not listed"));
}

TEST_F(SaveFilesTest, DeleteRemovesTheSaveAndItsCompanions) {
    const Bytes any = HandSave(Bytes{1, 2, 3, 4});
    for (const char* name : {"TRUCKER1.GVX", "TRUCKER1.GVX.bak", "TRUCKER1.GVX.lock", "TRUCKER1.GVX.tmp", "OTHER.GVX"}) {
        Write(name, any);
    }
    EXPECT_TRUE(SaveFiles::Delete("TRUCKER1"));
    EXPECT_EQ(Files(), (std::vector<std::string>{"OTHER.GVX"}));
    EXPECT_TRUE(SaveFiles::Delete("TRUCKER1")) << "nothing left to delete is no failure";

    // A delete the file system refuses is reported.
    FaultPlan plan;
    // The filter confines the plan to one kind of call, and "always" fails each of them instead of
    // a single one picked by its count.
    plan.filter = true;
    plan.only = DurableCall::Delete;
    plan.always = true;
    plan.error = EACCES;
    InstallFaults(&plan);
    LogCapture log;
    EXPECT_FALSE(SaveFiles::Delete("OTHER"));
    RemoveFaults();
    EXPECT_TRUE(Has("OTHER.GVX"));
    EXPECT_TRUE(log.contains("cannot delete"));
    EXPECT_FALSE(SaveFiles::Delete("../OTHER"));
}

// The backup may only be replaced by a save known to be whole. A lock marks a save that may not
// have finished, and a torn one fails the check, so in both cases the older backup stays. A first
// save has no earlier career, and a backup left under that name would be restored as if it were
// one. Keeping or removing the backup is no failure: every case returns true.
TEST_F(SaveFilesTest, BackupCopiesOnlyAGoodSaveWithoutALock) {
    const Bytes oldSave = HandSave(Bytes{1, 1, 1, 1});
    const Bytes oldBackup = HandSave(Bytes{2, 2, 2, 2});
    Bytes torn = oldSave;
    // One byte short of the length in its header, so the check refuses it.
    torn.pop_back();

    struct Case {
        const char* what;
        bool save, tornSave, lock, backup, firstSave;
        bool wantBackup;       // a backup is there afterwards
        const Bytes* backupIs; // its content
    } cases[] = {
        {"good save is copied", true, false, false, true, false, true, &oldSave},
        {"lock keeps the old backup", true, false, true, true, false, true, &oldBackup},
        {"torn save keeps the old backup", false, true, false, true, false, true, &oldBackup},
        {"first save removes a stale backup", false, false, false, true, true, false, nullptr},
        {"no save, not the first: backup stays", false, false, false, true, false, true, &oldBackup},
        {"no save, no backup", false, false, false, false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        // Clears the save, backup, lock and temp, so that no case sees the files of the one
        // before.
        SaveFiles::Delete("TRUCKER1");
        if (c.save) {
            Write("TRUCKER1.GVX", oldSave);
        }
        if (c.tornSave) {
            Write("TRUCKER1.GVX", torn);
        }
        if (c.lock) {
            Write("TRUCKER1.GVX.lock", {});
        }
        if (c.backup) {
            Write("TRUCKER1.GVX.bak", oldBackup);
        }
        EXPECT_TRUE(SaveFiles::BackupSave("TRUCKER1", c.firstSave)) << c.what;
        EXPECT_EQ(Has("TRUCKER1.GVX.bak"), c.wantBackup) << c.what;
        if (c.backupIs) {
            EXPECT_EQ(Read("TRUCKER1.GVX.bak"), *c.backupIs) << c.what;
        }
        EXPECT_FALSE(Has("TRUCKER1.GVX.bak.tmp")) << c.what;
    }
}

// With a lock, a good backup wins even over a whole save. Failing that, a good save is kept, and
// with neither the damaged save is left as it is. Without a lock the save is not judged at all:
// the torn one stays and the result is Clean. In each case the lock and both temps are gone
// afterwards.
TEST_F(SaveFilesTest, RecoveryAfterAnInterruptedSave) {
    const Bytes oldCareer = HandSave(Bytes{1, 1, 1, 1});
    const Bytes newCareer = HandSave(Bytes{2, 2, 2, 2, 2});
    Bytes torn = newCareer;
    torn.resize(torn.size() - 2);
    Bytes badBackup = oldCareer;
    // The second data byte turns from 1 to 254, so the sum is 257 where the header says 4.
    badBackup[21] ^= 0xFF;

    struct Case {
        const char* what;
        bool lock;
        const Bytes* save;   // null: none
        const Bytes* backup; // null: none
        Recovery want;
        const Bytes* saveAfter; // null: none
    } cases[] = {
        {"torn save, good backup", true, &torn, &oldCareer, Recovery::RestoredBackup, &oldCareer},
        {"whole save, good backup: the save never reported success", true, &newCareer, &oldCareer,
         Recovery::RestoredBackup, &oldCareer},
        {"no save, good backup", true, nullptr, &oldCareer, Recovery::RestoredBackup, &oldCareer},
        {"good save, no backup", true, &newCareer, nullptr, Recovery::KeptSave, &newCareer},
        {"good save, bad backup", true, &newCareer, &badBackup, Recovery::KeptSave, &newCareer},
        {"nothing good", true, &torn, &badBackup, Recovery::NothingGood, &torn},
        {"no lock", false, &torn, &oldCareer, Recovery::Clean, &torn},
    };
    for (const Case& c : cases) {
        SaveFiles::Delete("TRUCKER1");
        if (c.lock) {
            Write("TRUCKER1.GVX.lock", {});
        }
        if (c.save) {
            Write("TRUCKER1.GVX", *c.save);
        }
        if (c.backup) {
            Write("TRUCKER1.GVX.bak", *c.backup);
        }
        // Leftover temps are there in every case, also in the one without a lock, so their removal
        // can't depend on the lock.
        Write("TRUCKER1.GVX.tmp", torn);
        Write("TRUCKER1.GVX.bak.tmp", torn);
        EXPECT_EQ(SaveFiles::Recover("TRUCKER1"), c.want) << c.what;
        EXPECT_FALSE(Has("TRUCKER1.GVX.lock")) << c.what;
        EXPECT_FALSE(Has("TRUCKER1.GVX.tmp")) << c.what;
        EXPECT_FALSE(Has("TRUCKER1.GVX.bak.tmp")) << c.what;
        ASSERT_EQ(Has("TRUCKER1.GVX"), c.saveAfter != nullptr) << c.what;
        if (c.saveAfter) {
            EXPECT_EQ(Read("TRUCKER1.GVX"), *c.saveAfter) << c.what;
        }
        // Recovery copies from the backup and does not use it up; a bad backup is left in place
        // too.
        if (c.backup) {
            EXPECT_EQ(Read("TRUCKER1.GVX.bak"), *c.backup) << c.what << ": the backup stays";
        }
    }

    // A restore the disk refuses keeps the lock, so that the next start tries again.
    SaveFiles::Delete("TRUCKER1");
    Write("TRUCKER1.GVX.lock", {});
    Write("TRUCKER1.GVX", torn);
    Write("TRUCKER1.GVX.bak", oldCareer);
    FaultPlan plan;
    plan.filter = true;
    // The restore reaches the save by a replace, so when that is refused the torn save is still
    // there unchanged.
    plan.only = DurableCall::Replace;
    plan.always = true;
    plan.error = EROFS;
    InstallFaults(&plan);
    EXPECT_EQ(SaveFiles::Recover("TRUCKER1"), Recovery::Failed);
    RemoveFaults();
    EXPECT_TRUE(Has("TRUCKER1.GVX.lock"));
    EXPECT_EQ(Read("TRUCKER1.GVX"), torn);
    // The failed attempt left the lock and the backup, which is all a second one needs.
    EXPECT_EQ(SaveFiles::Recover("TRUCKER1"), Recovery::RestoredBackup);

    // Recovery of the whole folder finds every name with a lock or a temp.
    Write("ONE.GVX.lock", {});
    Write("ONE.GVX.bak", oldCareer);
    Write("two.gvx.tmp", torn);
    Write("bad.name.GVX.lock", {});
    SaveFiles::RecoverAll();
    EXPECT_EQ(Read("ONE.GVX"), oldCareer);
    EXPECT_FALSE(Has("ONE.GVX.lock"));
    EXPECT_FALSE(Has("two.gvx.tmp"));
    EXPECT_TRUE(Has("bad.name.GVX.lock")) << "not a save name: not touched";
}

// The new bytes go to a temp, are flushed, closed, opened again and read back, and only then
// replace the save. Any failure up to the replace therefore leaves the old save whole, and the
// temp is deleted. A short or interrupted write is not a failure: the writing goes on with the
// rest.
TEST_F(SaveFilesTest, DurableWritesSurviveEveryFailingCall) {
    const Bytes oldSave = HandSave(Bytes{1, 1, 1, 1});
    const Bytes newSave = HandSave(Bytes(5000, 7));
    struct Case {
        const char* what;
        DurableCall call;
        int nth; // which call of that kind
        int error;
        bool wantOk;
        bool newOnDisk;
    } cases[] = {
        {"create fails", DurableCall::Open, 0, EACCES, false, false},
        {"disk full on write", DurableCall::Write, 0, ENOSPC, false, false},
        {"write error", DurableCall::Write, 0, EIO, false, false},
        {"short write goes on", DurableCall::Write, 0, DURABLE_SHORT_WRITE, true, true},
        {"interrupted write goes on", DurableCall::Write, 0, EINTR, true, true},
        {"flush fails", DurableCall::Flush, 0, EIO, false, false},
        {"close fails", DurableCall::Close, 0, EIO, false, false},
        {"read back fails", DurableCall::Open, 1, EIO, false, false},
        {"read back read fails", DurableCall::Read, 0, EIO, false, false},
        {"rename fails", DurableCall::Replace, 0, EROFS, false, false},
    };
    for (const Case& c : cases) {
        // The cases that succeed leave the new save on disk, so the old one is put back each time.
        Write("TRUCKER1.GVX", oldSave);
        FaultPlan plan;
        plan.filter = true;
        plan.only = c.call;
        // Counts only calls of the filtered kind: Open 0 creates the temp, Open 1 is the read
        // back.
        plan.failAt = c.nth;
        plan.error = c.error;
        InstallFaults(&plan);
        EXPECT_EQ(SaveFiles::WriteSave("TRUCKER1", newSave.data(), newSave.size()), c.wantOk) << c.what;
        RemoveFaults();
        EXPECT_EQ(Read("TRUCKER1.GVX"), c.newOnDisk ? newSave : oldSave) << c.what;
        EXPECT_FALSE(Has("TRUCKER1.GVX.tmp")) << c.what;
    }
    // Bytes that are no good save are never written.
    Bytes bad = newSave;
    // Data byte 10 goes from 7 to 6, so the sum is one less than the header's. The bytes are
    // checked before anything is written.
    bad[30] ^= 1;
    LogCapture log;
    EXPECT_FALSE(SaveFiles::WriteSave("TRUCKER1", bad.data(), bad.size()));
    EXPECT_TRUE(log.contains("is not written"));
}

TEST_F(SaveFilesTest, FreeSpaceAsksForFourSaves) {
    EXPECT_TRUE(SaveFiles::HasSpace());
    FaultPlan plan;
    plan.filter = true;
    plan.only = DurableCall::FreeSpace;
    plan.always = true;
    plan.error = DURABLE_REPORT_FULL;
    InstallFaults(&plan);
    EXPECT_FALSE(SaveFiles::HasSpace());
    // The installed plan is used through its address, so this change takes effect without
    // installing it again. It also means the plan must outlive its use by the hook.
    plan.error = EIO;
    LogCapture log;
    EXPECT_TRUE(SaveFiles::HasSpace()) << "unknown free space leaves the decision to the write's checks";
    EXPECT_TRUE(log.contains("free space unknown"));
}

} // namespace

} // namespace save_files_test
