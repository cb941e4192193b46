// The PC archive class over archives from the archive writer: built-in entry types,
// the type table, lookups, and the demo archive of the game tree. (Animations and
// their tracks are the scene's types: tests/scene/ArchiveAnimationTest.cpp.)
#include "ArchiveWriter.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "core/MaterialAnimSet.h"
#include "core/Memory.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "ArchiveSettle.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace archive_pc_test {

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

arcwriter::Entry Make(uint8_t type, const std::string& name, std::vector<uint8_t> record = {}) {
    arcwriter::Entry e;
    e.type = type;
    e.name = name;
    e.record = std::move(record);
    return e;
}

int g_ImagesMade = 0;
int g_ImagesDestroyed = 0;

bool MakeImage(ArchivePC*, int32_t, ArchiveEntry* entry) {
    ++g_ImagesMade;
    entry->object = entry;
    return true;
}

void DestroyImage(ArchivePC*, ArchiveEntry* entry) {
    ++g_ImagesDestroyed;
    entry->object = nullptr;
}

int g_AnimsDeleted = 0;

// A material animation as a material reader adds it: owned by the archive.
class OwnedAnim : public MaterialAnim {
public:
    ~OwnedAnim() override { ++g_AnimsDeleted; }
    void Update(float) override {}
};

// A type whose records are always malformed: the archive fails.
bool RefuseEntry(ArchivePC*, int32_t, ArchiveEntry*) { return false; }

bool MakeAnimatedMaterial(ArchivePC* archive, int32_t, ArchiveEntry* entry) {
    auto* anim = new OwnedAnim;
    anim->SetOwner(archive);
    MaterialAnimSet::Instance().Add(anim);
    entry->object = anim;
    return true;
}

class ArchivePCTest : public ::testing::Test {
protected:
    void SetUp() override {
        ArchivePC::Install();
        ArchivePC::ResetTypes();
    }
    void TearDown() override {
        UnloadAllArchives();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
    }
    std::string Put(const std::string& base, const std::vector<uint8_t>& bytes) {
        dir.write(base + ".arc", std::string(bytes.begin(), bytes.end()));
        return dir.file(base);
    }
    static ArchivePC* Load(const std::string& name) {
        Archive* a = StreamArchive(name.c_str(), -1);
        for (int i = 0; i < 4; ++i) {
            UpdateArchives();
        }
        return static_cast<ArchivePC*>(a);
    }

    TempDir dir;
};

} // namespace

TEST_F(ArchivePCTest, BuiltInTypesWork) {
    const std::vector<arcwriter::Entry> entries = {
        Make(255, "FIRST"),
        Make(0, "notes.txt", Bytes("embedded")),
        Make(38, "blob", Bytes("rawdata")),
        Make(41, "Gears", arcwriter::TableRecord(3, 2.5f, 2)),
        Make(48, "curveA", arcwriter::CurveRecord(1, 2, 3)),
        Make(65, "untouched", Bytes("....")),
        Make(49, "setB", arcwriter::SetRecord(3, 1)),
        Make(2, "Paint", Bytes("material")),
        Make(28, "Node"),
    };
    LogCapture log;
    ArchivePC* a = Load(Put("tables", arcwriter::Build(entries)));
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    // Animations are not built in: without the scene's types there is none.
    EXPECT_EQ(a->GetTable("GEARS"), nullptr);

    int32_t size = 0;
    const char* notes = static_cast<const char*>(a->GetFile("NOTES.TXT", &size));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(std::string(notes, size), "embedded");
    EXPECT_EQ(a->GetNthOfType(0, 38), a->GetEntry(2)->record);
    EXPECT_EQ(a->GetNthOfType(0, 65), nullptr);
    EXPECT_EQ(a->GetMaterialCount(), 1);
    EXPECT_STREQ(a->GetMaterialName(0), "Paint");
    EXPECT_EQ(a->GetObjectCount(), 1);
    // Types without a factory yet: a null object and one log line per type.
    EXPECT_TRUE(log.contains("no object for entry type 2"));
    EXPECT_EQ(a->GetMaterial("paint"), nullptr);
}

TEST_F(ArchivePCTest, RegisteredFactoriesCreateAndDestroy) {
    g_ImagesMade = g_ImagesDestroyed = 0;
    ArchivePC::RegisterType(1, {&MakeImage, nullptr, &DestroyImage});
    ArchivePC* a = Load(Put("images", arcwriter::Build({Make(1, "Mouse"), Make(1, "Cursor"), Make(12, "Font")})));
    ASSERT_TRUE(a->IsLoaded());
    EXPECT_EQ(g_ImagesMade, 2);
    EXPECT_EQ(a->GetImage("cursor"), a->GetEntry(1));
    LogCapture log;
    EXPECT_EQ(a->GetImage("none"), nullptr);
    EXPECT_TRUE(log.contains("Unable to find image none"));
    EXPECT_EQ(a->GetWorldMap(false), nullptr);
    Archive* ref = a;
    ReleaseArchive(&ref);
    for (int i = 0; i < 3; ++i) {
        UpdateArchives();
    }
    EXPECT_EQ(g_ImagesDestroyed, 2);
}

// Entries of type 1 take 24 bytes of the object block each (reserved: 16), one adopted
// block each; the third finds no room.
std::vector<void*> g_Taken;
bool TakeFromBlock(ArchivePC* archive, int32_t, ArchiveEntry* entry) {
    void* memory = archive->TakeObjectMemory(17); // rounded to 24
    g_Taken.push_back(memory);
    archive->AdoptMemory(MemAlloc(32));
    entry->object = memory;
    return true;
}

TEST_F(ArchivePCTest, ObjectBlockIsSizedFromTheEntryCountsAndRefusesMore) {
    g_Taken.clear();
    ArchivePC::RegisterType(1, {&TakeFromBlock, nullptr, nullptr});
    ArchivePC::ReserveObjectBytes(1, 13); // rounded to 16: 64 bytes for four entries
    LogCapture log;
    ArchivePC* a = Load(Put("block", arcwriter::Build({Make(1, "A"), Make(1, "B"), Make(0, "f"), Make(1, "C"),
                                                        Make(1, "D")})));
    ASSERT_TRUE(a->IsLoaded()) << log.text();
    ASSERT_EQ(g_Taken.size(), 4u);
    ASSERT_NE(g_Taken[0], nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g_Taken[0]) % 8, 0u);
    EXPECT_EQ(static_cast<uint8_t*>(g_Taken[1]) - static_cast<uint8_t*>(g_Taken[0]), 24);
    EXPECT_EQ(g_Taken[2], nullptr);
    EXPECT_EQ(g_Taken[3], nullptr);
    EXPECT_TRUE(log.contains("object block has no room for 17 more bytes")) << log.text();
    // The block and the adopted memory go with the objects (the leak check sees them).
    Archive* ref = a;
    ReleaseArchive(&ref);
    for (int i = 0; i < 3; ++i) {
        UpdateArchives();
    }
}

TEST_F(ArchivePCTest, UnloadRemovesAndDeletesTheArchivesMaterialAnimations) {
    g_AnimsDeleted = 0;
    MaterialAnimSet& set = MaterialAnimSet::Instance();
    ASSERT_EQ(set.GetFirst(), nullptr);
    ArchivePC::RegisterType(2, {&MakeAnimatedMaterial, nullptr, nullptr});
    ArchivePC* first = Load(Put("paintA", arcwriter::Build({Make(2, "Water"), Make(2, "Lava")})));
    ArchivePC* second = Load(Put("paintB", arcwriter::Build({Make(2, "Neon")})));
    ASSERT_TRUE(first->IsLoaded());
    ASSERT_TRUE(second->IsLoaded());
    ASSERT_EQ(set.GetCount(), 3);
    MaterialAnim* neon = second->GetEntry(0)->object ? static_cast<MaterialAnim*>(second->GetEntry(0)->object) : nullptr;

    Archive* ref = first;
    ReleaseArchive(&ref);
    for (int i = 0; i < 3; ++i) {
        UpdateArchives();
    }
    EXPECT_EQ(g_AnimsDeleted, 2);
    ASSERT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetFirst(), neon);
    set.Update(1.0f / 60.0f); // nothing of the unloaded archive is stepped

    // An archive whose loading fails after its materials were read drops them too.
    ArchivePC::RegisterType(70, {&RefuseEntry, nullptr, nullptr});
    ArchivePC* broken = Load(Put("paintC", arcwriter::Build({Make(2, "Smoke"), Make(70, "t")})));
    EXPECT_EQ(broken->GetState(), ARCHIVE_FAILED);
    EXPECT_EQ(g_AnimsDeleted, 3);
    EXPECT_EQ(set.GetCount(), 1);

    UnloadAllArchives();
    EXPECT_EQ(g_AnimsDeleted, 4);
    EXPECT_EQ(set.GetFirst(), nullptr);
}

TEST_F(ArchivePCTest, TheNameBlockIsNeverTakenForAnObject) {
    // Whatever type the file gives the last entry (the name block), it is not an
    // image, a world map or an object of its type.
    for (uint8_t type : {uint8_t(41), uint8_t(1), uint8_t(48), uint8_t(17), uint8_t(65), uint8_t(255)}) {
        SCOPED_TRACE(static_cast<int>(type));
        std::vector<uint8_t> bytes = arcwriter::Build(
            {Make(41, "t", arcwriter::TableRecord(5, 2.0f, 1)), Make(49, "s", arcwriter::SetRecord(0, 0))});
        // The 16-byte entries follow the 128-byte header; the third is the name block,
        // its type in byte 12.
        bytes[128 + 2 * 16 + 12] = type;
        ArchivePC* a = Load(Put("nameblock" + std::to_string(type), bytes));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetState(), ARCHIVE_LOADED);
        EXPECT_EQ(a->GetImage("t", false), nullptr);
        EXPECT_EQ(a->GetWorldMap(false), nullptr);
        // Its object is the name block itself, whatever the type.
        EXPECT_EQ(a->GetEntry(2)->object, a->GetEntry(2)->record);
        UnloadAllArchives();
    }
}

TEST_F(ArchivePCTest, ManifestBuildsTheSameArchive) {
    dir.write("m/hello.txt", "hello");
    std::vector<arcwriter::Entry> entries;
    std::string error;
    ASSERT_TRUE(arcwriter::ParseManifest("# comment\nlabel L\nfile HELLO hello.txt\ntable T 1 0.5\ncurve C 1 0 0\n"
                                         "set S 0 2\nentry 28 - -\n",
                                         dir.file("m"), &entries, &error))
        << error;
    ASSERT_EQ(entries.size(), 6u);
    ArchivePC* a = Load(Put("manifest", arcwriter::Build(entries)));
    ASSERT_TRUE(a->IsLoaded());
    // The animation line counts the track lines after it in its record.
    EXPECT_EQ(a->GetEntry(2)->type, 41);
    EXPECT_EQ(a->GetEntry(2)->size, 12u + 2 * 4);
    EXPECT_EQ(a->GetEntry(2)->record[8], 2);
    // A set line writes nine arrays: 56 + 4 x 0 + 5 x 4 bytes for two rotation keys.
    EXPECT_EQ(a->GetEntry(4)->size, 56u + 5 * 4);
    EXPECT_EQ(a->GetInstanceName(0), std::string("*NN"));
    for (const char* bad : {"curve C 1\n", "file X missing.txt\n", "what 1 2\n", "set S -1 0\n", "entry 300 a -\n"}) {
        std::vector<arcwriter::Entry> ignored;
        EXPECT_FALSE(arcwriter::ParseManifest(bad, dir.file("m"), &ignored, &error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
}

// The build writes archives in batches: each archive of a batch comes out as it would
// alone, and a batch with one bad manifest leaves none of its outputs behind, so that
// the next build cannot take the good ones as up to date and skip the batch.
TEST_F(ArchivePCTest, TheWriterProgramWritesABatchWholeOrNotAtAll) {
    dir.write("m/hello.txt", "hello");
    dir.write("m/one.manifest", "label ONE\nfile HELLO hello.txt\n");
    dir.write("m/two.manifest", "label TWO\n");
    dir.write("m/bad.manifest", "file X missing.txt\n");
    const std::string exe = GV_ARCWRITER_EXE;
    const auto run = [&](const std::vector<std::string>& names, const std::string& suffix) {
        std::string command = exe;
        for (const std::string& name : names) {
            command += " " + dir.file("m/" + name + ".manifest") + " " + dir.file(name + suffix + ".arc");
        }
        return std::system((command + " 2>/dev/null").c_str());
    };
    ASSERT_EQ(run({"one"}, "-alone"), 0);
    ASSERT_EQ(run({"two"}, "-alone"), 0);
    ASSERT_EQ(run({"one", "two"}, "-batch"), 0);
    for (const char* name : {"one", "two"}) {
        const std::string alone = dir.read(std::string(name) + "-alone.arc");
        EXPECT_FALSE(alone.empty()) << name;
        EXPECT_EQ(dir.read(std::string(name) + "-batch.arc"), alone) << name;
    }
    // A manifest without its output is refused.
    EXPECT_NE(std::system((exe + " " + dir.file("m/one.manifest") + " 2>/dev/null").c_str()), 0);
    EXPECT_NE(run({"one", "bad", "two"}, "-mixed"), 0);
    for (const char* name : {"one", "bad", "two"}) {
        EXPECT_FALSE(std::filesystem::exists(dir.file(std::string(name) + "-mixed.arc"))) << name;
    }
}

TEST_F(ArchivePCTest, GameTreeDemoArchiveStreamsFromThePackedFile) {
    const std::string data = GV_GAME_DATA_DIR;
    if (!std::filesystem::exists(data + "/cdfiles.dat")) {
        GTEST_SKIP() << "the game tree has not been assembled";
    }
    ASSERT_EQ(FileList::GetInstance()->Open(("#" + data + "/cdfiles.dat").c_str(), (data + "/").c_str()), 1);
    ArchivePC* a = static_cast<ArchivePC*>(StreamArchive("demo", -1));
    UpdateArchivesUntilSettled(a);
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    int32_t size = 0;
    const char* text = static_cast<const char*>(a->GetFile("README.TXT", &size));
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text, size).find("DEMO.arc"), std::string::npos);
}

} // namespace archive_pc_test
