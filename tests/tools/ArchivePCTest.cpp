// The PC archive class over archives from the archive writer: built-in entry types,
// the type table, tables with their items, lookups, malformed records, and the demo
// archive of the game tree.
#include "ArchiveWriter.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "core/MaterialAnimSet.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "ArchiveSettle.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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

TEST_F(ArchivePCTest, TablesCollectTheirItemsAndBuiltInTypesWork) {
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
    ArchiveTable* table = a->GetTable("GEARS");
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->GetName(), "Gears");
    EXPECT_EQ(table->GetWord(), 3.0);
    EXPECT_EQ(table->GetFloat(), 2.5f);
    ASSERT_EQ(table->GetItemCount(), 2);
    EXPECT_STREQ(table->GetItemName(0), "curveA");
    const ArchiveCurveRecord* curve = table->GetItemCurve(0);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->counts[2], 3);
    EXPECT_EQ(curve->Array(1) - curve->Array(0), 2);   // a x 2 bytes
    EXPECT_EQ(curve->Array(6) - curve->Array(5), 16 * 3); // c x 16 bytes
    EXPECT_EQ(table->GetItemSet(0), nullptr);
    const ArchiveSetRecord* set = table->GetItemSet(1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Array(1) - set->Array(0), 8); // 3 x 2 padded to 8
    EXPECT_EQ(set->End() - set->record, 56 + 4 * 8 + 4 * 4);
    EXPECT_EQ(table->GetItemName(2), nullptr);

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
    ArchivePC* broken = Load(Put("paintC", arcwriter::Build({Make(2, "Smoke"), Make(41, "t", std::vector<uint8_t>(8, 0))})));
    EXPECT_EQ(broken->GetState(), ARCHIVE_FAILED);
    EXPECT_EQ(g_AnimsDeleted, 3);
    EXPECT_EQ(set.GetCount(), 1);

    UnloadAllArchives();
    EXPECT_EQ(g_AnimsDeleted, 4);
    EXPECT_EQ(set.GetFirst(), nullptr);
}

TEST_F(ArchivePCTest, MalformedRecordsFailTheArchive) {
    struct Case {
        const char* what;
        std::vector<arcwriter::Entry> entries;
    };
    std::vector<uint8_t> shortCurve = arcwriter::CurveRecord(2, 0, 0);
    shortCurve.resize(60);
    std::vector<uint8_t> negativeSet = arcwriter::SetRecord(1, 1);
    negativeSet[4] = 0xFF;
    negativeSet[5] = 0xFF;
    std::vector<uint8_t> bigTable = arcwriter::TableRecord(0, 0, 1);
    bigTable[8] = 0xFF;
    bigTable[11] = 0x7F;
    const std::vector<Case> cases = {
        {"curve head cut", {Make(48, "c", std::vector<uint8_t>(20, 0))}},
        {"curve counts past the record", {Make(48, "c", shortCurve)}},
        {"set with a negative count", {Make(49, "s", negativeSet)}},
        {"set head cut", {Make(49, "s", std::vector<uint8_t>(40, 0))}},
        {"table head cut", {Make(41, "t", std::vector<uint8_t>(8, 0))}},
        {"table count past the record", {Make(41, "t", bigTable)}},
        {"table with missing items", {Make(41, "t", arcwriter::TableRecord(0, 0, 3)), Make(48, "c", arcwriter::CurveRecord(0, 0, 0))}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        ArchivePC* a = Load(Put("bad" + std::to_string(n++), arcwriter::Build(c.entries)));
        EXPECT_EQ(a->GetState(), ARCHIVE_FAILED);
        EXPECT_TRUE(log.contains("ERROR")) << log.text();
    }
}

TEST_F(ArchivePCTest, TheNameBlockIsNeverTakenForAnObject) {
    // Whatever type the file gives the last entry (the name block), it is not a table,
    // an image or an item of the table before it.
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
        ArchiveTable* table = a->GetTable("t");
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->GetItemCount(), 1);
        EXPECT_EQ(a->GetImage("t", false), nullptr);
        EXPECT_EQ(a->GetWorldMap(false), nullptr);
        // Its object is the name block itself, whatever the type.
        EXPECT_EQ(a->GetEntry(2)->object, a->GetEntry(2)->record);
        UnloadAllArchives();
    }
}

TEST_F(ArchivePCTest, TableItemsAreTheCurvesAndSetsThatFollowEvenPastAnotherTable) {
    // t names two items, u one: both start at the set after u, and t's second item is
    // the curve after that.
    ArchivePC* a = Load(Put("items", arcwriter::Build({Make(41, "t", arcwriter::TableRecord(1, 0, 2)),
                                                        Make(41, "u", arcwriter::TableRecord(2, 0, 1)),
                                                        Make(49, "s", arcwriter::SetRecord(0, 0)),
                                                        Make(48, "c", arcwriter::CurveRecord(0, 0, 0))})));
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED);
    const ArchiveTable* t = a->GetTable("t");
    const ArchiveTable* u = a->GetTable("u");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(u, nullptr);
    EXPECT_STREQ(t->GetItemName(0), "s");
    EXPECT_STREQ(t->GetItemName(1), "c");
    EXPECT_NE(t->GetItemSet(0), nullptr);
    EXPECT_NE(t->GetItemCurve(1), nullptr);
    EXPECT_EQ(t->GetItemName(2), nullptr);
    EXPECT_EQ(u->GetItemCount(), 1);
    EXPECT_STREQ(u->GetItemName(0), "s");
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
    ASSERT_NE(a->GetTable("T"), nullptr);
    EXPECT_EQ(a->GetTable("T")->GetItemCount(), 2);
    EXPECT_EQ(a->GetInstanceName(0), std::string("*NN"));
    for (const char* bad : {"curve C 1\n", "file X missing.txt\n", "what 1 2\n", "set S -1 0\n", "entry 300 a -\n"}) {
        std::vector<arcwriter::Entry> ignored;
        EXPECT_FALSE(arcwriter::ParseManifest(bad, dir.file("m"), &ignored, &error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos);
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
    ASSERT_NE(a->GetTable("DemoTable"), nullptr);
    EXPECT_EQ(a->GetTable("DemoTable")->GetItemCount(), 2);
}
