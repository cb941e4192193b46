// filearc's index and packed data file read back by FileList and the file layer:
// packed, loose and unlisted names, stub names, location words, the packed data
// file through the streaming worker, damaged indexes, and the program itself.
#include "FileArcWriter.h"
#include "core/Archive.h"
#include "core/Cfile.h"
#include "core/Cmemfile.h"
#include "core/FileList.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "ArchiveWriter.h"
#include "ArchiveSettle.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace file_arc_test {

namespace {

// Builds an index and packed data file in a temporary folder, then checks that names, sizes and
// contents come back through the list and the file classes. In the fixture tests, small helpers
// describe entries, Load writes the results of filearc::Build to disk and opens the shared
// FileList, and the test then reads by name. The list, the packed file manager and the loaded
// archives are shared by the whole process, so every test that opens them has to close them again.
// The damaged-index test instead passes altered byte buffers straight to Parse, and the last test
// runs the real program.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Returns the finished archive as a string so that it can serve directly as the content of a
// Packed entry. Entries keep the order given, each pair being a type and then its name and record.
std::string ArchiveImage(const std::vector<std::pair<uint8_t, std::pair<std::string, std::string>>>& entries) {
    std::vector<arcwriter::Entry> list;
    for (const auto& [type, nameAndRecord] : entries) {
        arcwriter::Entry e;
        e.type = type;
        e.name = nameAndRecord.first;
        e.record = Bytes(nameAndRecord.second);
        list.push_back(e);
    }
    const std::vector<uint8_t> bytes = arcwriter::Build(list);
    return std::string(bytes.begin(), bytes.end());
}

// The extra word travels with the entry: Lookup hands it back, and so does GetInfoWord on the
// opened file.
filearc::Entry Packed(const std::string& name, const std::string& content, uint32_t extra = 0) {
    filearc::Entry e;
    e.name = name;
    e.packed = true;
    e.bytes = Bytes(content);
    e.extra = extra;
    return e;
}

// A loose entry stores only where the file lies, so nothing here needs to exist on disk. With
// alone set, the folder is the complete path prefix; otherwise the index's root goes in front of
// it.
filearc::Entry Loose(const std::string& name, const std::string& folder, bool alone = false) {
    filearc::Entry e;
    e.name = name;
    e.packed = false;
    e.folder = folder;
    e.folderAlone = alone;
    return e;
}

// TearDown unloads the archives before closing the list and the packed file they stream from.
// Closing the list matters for the next test too: Open on a list that is still open returns 0, so
// its Load would fail.
class IndexFixture : public ::testing::Test {
protected:
    void TearDown() override {
        UnloadAllArchives();
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
    }
    // Writes the index and the packed file into the temp folder and loads the index.
    bool Load(const std::vector<filearc::Entry>& entries, filearc::Options options = {}) {
        filearc::Output out;
        std::string error;
        EXPECT_TRUE(filearc::Build(entries, options, &out, &error)) << error;
        dir.write("cdfiles.dat", std::string(out.index.begin(), out.index.end()));
        // An index with loose entries only has no packed file to write.
        if (out.hasPacked) {
            dir.write(options.packedName, std::string(out.packed.begin(), out.packed.end()));
        }
        // The leading # makes the file layer take the path as it stands instead of looking it up
        // in the list. The second argument to Open is the folder, with its slash, in which the
        // packed file is found.
        const std::string index = "#" + dir.file("cdfiles.dat");
        return FileList::GetInstance()->Open(index.c_str(), (dir.path() + "/").c_str()) == 1;
    }

    TempDir dir;
};

} // namespace

TEST_F(IndexFixture, PackedLooseAndUnlistedNames) {
    filearc::Options options;
    options.root = dir.path().size() < 16 ? dir.path() + "/" : std::string();
    const std::string folder = dir.path() + "/loose/";
    // The name on disk is in capitals because the index gives names back in capitals: "notes.txt"
    // resolves to NOTES.TXT, which a case-sensitive file system would not match otherwise.
    dir.write("loose/NOTES.TXT", "loose bytes");
    dir.write("elsewhere.bin", "not listed");
    ASSERT_TRUE(Load({Packed("menu.arc", "MENU-DATA", 7), Packed("sky.arc", std::string(5000, 's')),
                      Loose("notes.txt", folder, true)},
                     options));
    FileList* list = FileList::GetInstance();
    EXPECT_EQ(list->GetFileCount(), 3);
    EXPECT_EQ(list->GetPackedCount(), 2);
    EXPECT_TRUE(PCArchiveFileManager::isOpen());

    char full[FileList::NAME_LENGTH];
    uint32_t extra = 0;
    EXPECT_EQ(list->Lookup("Menu.Arc", full, &extra, nullptr), 0); // case ignored
    EXPECT_EQ(extra, 7u);
    EXPECT_EQ(list->Lookup("notes.txt", full, &extra, nullptr), FileList::LOOSE);
    EXPECT_EQ(std::string(full), folder + "NOTES.TXT");
    LogCapture log;
    EXPECT_EQ(list->Lookup("absent.arc", full, &extra, nullptr), FileList::NOT_LISTED);
    EXPECT_TRUE(log.contains("WARNING file \"ABSENT.ARC\" not found in filelist"));

    // Through the file layer: packed via the worker, loose from disk, unlisted fails.
    Cfile f;
    ASSERT_TRUE(f.Open("MENU.ARC", 0));
    EXPECT_EQ(f.GetSize(), 9);
    EXPECT_EQ(f.GetInfoWord(), 7u);
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, 9), 9);
    EXPECT_EQ(std::string(buf, 9), "MENU-DATA");
    f.Close();
    Cmemfile sky;
    ASSERT_EQ(sky.Open("sky.arc", 0), 1); // starts on the second block
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sky.GetBuffer()), 5000), std::string(5000, 's'));
    sky.Close();
    Cmemfile notes;
    ASSERT_EQ(notes.Open("NOTES.TXT", 0), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(notes.GetBuffer()), notes.GetSize()), "loose bytes");
    notes.Close();
    EXPECT_EQ(f.Open(dir.file("elsewhere.bin").c_str(), 0), 0); // on disk but not listed
    EXPECT_TRUE(f.Open(("#" + dir.file("elsewhere.bin")).c_str(), 0));
    f.Close();

    // Starting from -1 shows that the calls really set both values, since 0 is a valid offset.
    int64_t offset = -1;
    int32_t size = -1;
    EXPECT_TRUE(list->GetFileExtent("sky.arc", &offset, &size));
    // Packed files start on 2048-byte boundaries: MENU-DATA fills only 9 bytes of the first block,
    // yet sky.arc begins at 2048.
    EXPECT_EQ(offset, 2048);
    EXPECT_EQ(size, 5000);
    EXPECT_TRUE(list->GetFileExtent("notes.txt", &offset, &size));
    // A loose file is a whole file of its own, so its extent starts at 0 and its size, 11, is the
    // length of "loose bytes" on disk.
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(size, 11);
    EXPECT_TRUE(list->Exists("notes.txt"));
    EXPECT_FALSE(list->Exists("nothing"));
    EXPECT_FALSE(list->GetEntry(2, &offset, &size));
    // Opening again while open does nothing.
    EXPECT_EQ(list->Open(("#" + dir.file("cdfiles.dat")).c_str()), 0);
}

TEST_F(IndexFixture, LocationWordsRootAndSuffix) {
    filearc::Options options;
    options.root = "ROOT\\";
    options.suffix = ".BAK";
    std::vector<filearc::Entry> entries;
    // Six folders so that the bit-29 entry uses path 5.
    for (int i = 0; i < 5; ++i) {
        entries.push_back(Loose("F" + std::to_string(i), "DIR" + std::to_string(i) + "\\"));
    }
    entries.push_back(Loose("G", "C:\\ALONE\\", true));
    ASSERT_TRUE(Load(entries, options));
    char full[FileList::NAME_LENGTH];
    EXPECT_EQ(FileList::GetInstance()->Lookup("g", full, nullptr, nullptr), FileList::LOOSE);
    EXPECT_EQ(std::string(full), "C:\\ALONE\\G.BAK"); // path[5] alone, no root
    EXPECT_EQ(FileList::GetInstance()->Lookup("F3", full, nullptr, nullptr), FileList::LOOSE);
    EXPECT_EQ(std::string(full), "ROOT\\DIR3\\F3.BAK");
    EXPECT_EQ(FileList::GetInstance()->GetPackedCount(), 0);
    EXPECT_FALSE(PCArchiveFileManager::isOpen()); // nothing packed: no packed data file
}

// Each name splits into three stubs, such as N017, _P017 and .E017, and no two names share one, so
// 200 names give 600 stubs. Each file holds its own number as text, so a wrongly decoded name
// would show up as wrong content.
TEST_F(IndexFixture, ManyStubsUseTwoByteNumbers) {
    std::vector<filearc::Entry> entries;
    for (int i = 0; i < 200; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "N%03d_P%03d.E%03d", i, i, i);
        entries.push_back(Packed(name, std::to_string(i)));
    }
    ASSERT_TRUE(Load(entries));
    FileList* list = FileList::GetInstance();
    EXPECT_EQ(list->GetStubCount(), 600); // numbers 128 and up take two bytes, 256 has a 0 low byte
    for (int i = 0; i < 200; i += 17) {
        char name[32];
        snprintf(name, sizeof(name), "n%03d_p%03d.e%03d", i, i, i);
        Cmemfile m;
        ASSERT_EQ(m.Open(name, 0), 1) << name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.GetBuffer()), m.GetSize()), std::to_string(i));
    }
    char decoded[FileList::NAME_LENGTH];
    // The zero-padded numbers make alphabetical order the same as the order of creation, so entry
    // 199 is N199 in either order.
    ASSERT_TRUE(list->GetName(199, sizeof(decoded), decoded));
    EXPECT_EQ(std::string(decoded), "N199_P199.E199");
}

TEST_F(IndexFixture, ArchivesStreamFromThePackedFileThroughTheWorker) {
    const std::string image = ArchiveImage({{0, {"script.txt", "SCRIPT TEXT"}}, {28, {"Node", "rec"}}});
    std::string big(3 * 1024 * 1024, 'z');
    ASSERT_TRUE(Load({Packed("level.arc", image), Packed("big.bin", big), Packed("cut.arc", image)}));
    // The name is given without its extension and in capitals; it still has to find level.arc.
    Archive* a = StreamArchive("LEVEL", -1);
    ASSERT_NE(a, nullptr);
    UpdateArchivesUntilSettled(a);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    int32_t size = 0;
    const char* text = static_cast<const char*>(a->GetFile("SCRIPT.TXT", &size));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, size), "SCRIPT TEXT");
    // The size is that of the whole archive image, not of an entry in it; an unlisted name gives
    // -1.
    EXPECT_EQ(GetArchiveFileSize("level"), static_cast<int32_t>(image.size()));
    EXPECT_EQ(GetArchiveFileSize("nothing"), -1);
}

TEST_F(IndexFixture, ShortStreamedReadIsAFailedLoad) {
    const std::string image = ArchiveImage({{0, {"a.txt", std::string(3000, 'a')}}});
    // The one-byte first file pushes level.arc to offset 2048, so the cut has a block in front of
    // it that stays whole.
    ASSERT_TRUE(Load({Packed("first.arc", "x"), Packed("level.arc", image)}));
    // Cut the packed data file inside the archive's stretch.
    FileList::GetInstance()->Close();
    // The manager must let go of the packed file before it is resized, and the list must be
    // closed, or the Open below would return 0 and check nothing.
    PCArchiveFileManager::closeManager();
    // Keeps the first block and 1000 bytes of the archive, whose single record alone is 3000 bytes
    // long.
    std::filesystem::resize_file(dir.file("GVDATA.PAK"), 2048 + 1000);
    LogCapture log;
    // A packed file that is too short is reported but does not stop the index from loading; the
    // failure comes later, when the archive is streamed.
    ASSERT_EQ(FileList::GetInstance()->Open(("#" + dir.file("cdfiles.dat")).c_str(), (dir.path() + "/").c_str()), 1);
    EXPECT_TRUE(log.contains("reaches past the end"));
    Archive* a = StreamArchive("level", -1);
    UpdateArchivesUntilSettled(a);
    EXPECT_EQ(a->GetState(), ARCHIVE_FAILED);
    EXPECT_TRUE(log.contains("1000 of its"));
}

// The entries cover both kinds, packed and loose, with and without the root, so that the damage
// below reaches each part of the index.
TEST_F(IndexFixture, DamagedIndexesAreRejectedWithoutReadingPastTheBuffer) {
    std::vector<filearc::Entry> entries = {Packed("a.arc", "AAAA"), Packed("b_long_name.arc", "BB"),
                                           Loose("c.txt", "DIR\\"), Loose("d.txt", "X:\\", true)};
    filearc::Options options;
    options.root = "R\\";
    options.suffix = ".S";
    filearc::Output out;
    std::string error;
    ASSERT_TRUE(filearc::Build(entries, options, &out, &error)) << error;
    const std::vector<uint8_t>& good = out.index;
    FileList* list = FileList::GetInstance();
    // The undamaged index must parse first, or the rejections below would prove nothing. Closing
    // it afterwards lets the IsLoaded checks speak for the damaged copies alone.
    ASSERT_TRUE(list->Parse(good.data(), good.size()));
    list->Close();

    LogCapture log;
    // Every truncation is rejected (the buffers are exact copies, so ASan sees any overrun).
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_FALSE(list->Parse(bytes.data(), bytes.size())) << "cut at " << cut;
        EXPECT_FALSE(list->IsLoaded());
    }
    // Header fields set to hostile values.
    struct Field {
        // Byte offset of a 32-bit header word in the index.
        size_t at;
        uint32_t value;
    };
    for (Field f : std::vector<Field>{{0, 0x656C6966u + 1}, {12, 17}, {12, 0xFFFFFFFFu}, {16, 1000}, {20, 0x40000000u},
                                      {24, 0xFFFFFFF0u}, {28, 0x7FFFFFFFu}, {32, 0}, {36, 0}, {40, 0x3FFFFFFFu},
                                      {40, 5}, {44, 0}}) {
        std::vector<uint8_t> bytes = good;
        // Writes the word low byte first: 0x3FFFFFFF at 40 becomes FF FF FF 3F in bytes 40 to 43.
        for (int i = 0; i < 4; ++i) {
            bytes[f.at + i] = static_cast<uint8_t>(f.value >> (8 * i));
        }
        EXPECT_FALSE(list->Parse(bytes.data(), bytes.size())) << "field " << f.at << " = " << f.value;
    }
    // Every byte flipped: rejected, or (when still consistent) every name resolves safely.
    for (size_t at = 0; at < good.size(); ++at) {
        std::vector<uint8_t> bytes = good;
        // The mask is not zero, so the byte changes whatever it held.
        bytes[at] ^= 0xA5;
        if (list->Parse(bytes.data(), bytes.size())) {
            char full[FileList::NAME_LENGTH];
            char name[FileList::NAME_LENGTH];
            for (int32_t i = 0; i < list->GetFileCount(); ++i) {
                ASSERT_TRUE(list->GetName(i, sizeof(name), name));
                // The result is left unchecked because a changed byte may give a different but
                // valid name or path; what counts is that the call stays within its buffers.
                list->Lookup(name, full, nullptr, nullptr);
            }
            // Only an accepted index needs closing; a refused one leaves the list unloaded.
            list->Close();
        }
    }
    EXPECT_TRUE(log.contains("ERROR, incorrect file header"));
}

// An index that cannot be read leaves the list unloaded, and plain names then go to disk without
// the # that a loaded list would demand. An index with an old version number is different: it
// loads and only logs a message.
TEST_F(IndexFixture, BadIndexFileFallsBackToDiskAndOldVersionIsReported) {
    dir.write("cdfiles.dat", "file but far too short");
    dir.write("plain.txt", "on disk");
    LogCapture log;
    EXPECT_EQ(FileList::GetInstance()->Open(("#" + dir.file("cdfiles.dat")).c_str()), 0);
    EXPECT_TRUE(log.contains("files are read from disk"));
    EXPECT_FALSE(FileList::GetInstance()->IsLoaded());
    Cfile f;
    EXPECT_TRUE(f.Open(dir.file("plain.txt").c_str(), 0)); // names used as given
    f.Close();
    EXPECT_EQ(FileList::GetInstance()->Open(("#" + dir.file("absent.dat")).c_str()), 0);

    filearc::Options old;
    old.version = 2;
    // Drops the messages of the failed opens, so the one checked below can only come from the old
    // index.
    log.clear();
    ASSERT_TRUE(Load({Loose("plain.txt", dir.path() + "/", true)}, old));
    EXPECT_TRUE(log.contains("File data out of date.  Run filearc.\n"));
}

TEST(FileArcWriter, RejectsCollidingNamesAndLongTexts) {
    filearc::Output out;
    std::string error;
    // Lookup ignores case, so these two names would be one and the same entry.
    EXPECT_FALSE(filearc::Build({Packed("a.arc", "1"), Packed("A.ARC", "2")}, {}, &out, &error));
    EXPECT_NE(error.find("two files"), std::string::npos);
    filearc::Options options;
    options.root = std::string(16, 'r');
    EXPECT_FALSE(filearc::Build({Packed("a", "1")}, options, &out, &error));
    // A stub begins at each underscore or dot and keeps that character, so joining the stubs gives
    // the name back unchanged.
    EXPECT_EQ(filearc::SplitStubs("LEVEL_01.ARC"), (std::vector<std::string>{"LEVEL", "_01", ".ARC"}));
}

// Without the fixture, this test closes its lists and the shared packed file manager itself,
// before the second half opens another index.
TEST(FileArcProgram, BuildsIndexFromFoldersAndTheGameTreeHasOne) {
    TempDir dir;
    dir.write("in/packed/Sub/One.txt", "one");
    dir.write("in/packed/.keep", "");
    dir.write("in/loose/Two.txt", "two");
    std::filesystem::create_directories(dir.file("out"));
    // The path after the --loose folder is the prefix the index records for its files, which is
    // why it ends in a slash.
    const std::string command = std::string(GV_FILEARC_EXE) + " --out " + dir.file("out") + " --pack " +
                                dir.file("in/packed") + " --loose " + dir.file("in/loose") + " " + dir.path() +
                                "/in/loose/ > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    FileList list;
    ASSERT_EQ(list.Load(("#" + dir.file("out/cdfiles.dat")).c_str(), (dir.file("out") + "/").c_str()), 1);
    // Three files were written but two are listed: .keep is left out.
    EXPECT_EQ(list.GetFileCount(), 2);
    // Files in subfolders are listed by their path below the packed folder, with a backslash
    // between the parts.
    EXPECT_GE(list.FindFile("sub\\one.txt"), 0);
    char full[FileList::NAME_LENGTH];
    EXPECT_EQ(list.Lookup("two.txt", full, nullptr, nullptr), FileList::LOOSE);
    list.Close();
    PCArchiveFileManager::closeManager();

    const std::string gameIndex = std::string(GV_GAME_DATA_DIR) + "/cdfiles.dat";
    // The skip comes only after the program's own output has been checked, so that half runs even
    // where no game tree exists.
    if (!std::filesystem::exists(gameIndex)) {
        GTEST_SKIP() << "the game tree has not been assembled";
    }
    FileList game;
    ASSERT_EQ(game.Load(("#" + gameIndex).c_str(), (std::string(GV_GAME_DATA_DIR) + "/").c_str()), 1);
    EXPECT_GE(game.GetFileCount(), 1);
    game.Close();
    PCArchiveFileManager::closeManager();
}

} // namespace file_arc_test
