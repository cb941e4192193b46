// The particle-system and glow-list records: decoding hand-made bytes (sizes, counts
// and values that are refused), and archives holding them through the game's loader
// (systems made and killed with the archive, glow groups bound to their materials).

#include "ArchiveWriter.h"
#include "EffectRecords.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/EffectRecords.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GameRendererImpl.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/GlowList.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/ParticleSystems.h"
#include "Shared/Tech/InGame/Pc/pcrenderer/RendererArchiveTypes.h"
#include "core/ArchivePC.h"
#include "core/FileList.h"
#include "shell/pc/PCArchiveFileManager.h"
#include "ArchiveSettle.h"
#include "Headless.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace effect_records_test {

namespace {

// Effect records are built byte by byte and checked at three levels: decoded directly, loaded
// inside an archive through the game's loader, and written from manifest text. The helpers append
// little-endian words, and the tests then damage a good record by cutting it or overwriting a
// value at a known offset. The archive tests write the bytes to a temporary directory, stream them
// until the load settles and look at the resulting objects. Particle systems live in the
// renderer's single shared store, so the archive fixture resets it before and after each test.
void Word(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// The bits are copied, not converted, so NaN, infinity and -0.0 reach the record unchanged.
void Float(std::vector<uint8_t>& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Word(b, v);
}

// A particle record by hand: life 2, sizes 0.5 and 0.25, growths 1 and 2, rates red 80
// and alpha -10, colour (255, 128, 64, 200), flags 2, material ordinal `material`.
std::vector<uint8_t> ParticleBytes(int32_t material = -1) {
    std::vector<uint8_t> b;
    // Offsets: vector at 0x00, an unnamed float at 0x0C, colour rates at 0x10 and colour at 0x20,
    // each of these two in the order red, green, blue, alpha.
    for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 80.0f, 0.0f, 0.0f, -10.0f, 255.0f, 128.0f, 64.0f, 200.0f}) Float(b, f);
    Word(b, 2);
    // After the flags at 0x30 come rotation speed 0x34, width growth 0x38, height growth 0x3C,
    // life 0x40, start width 0x44 and start height 0x48. The three words after them end the record
    // at 0x58, which is 88 bytes.
    for (float f : {0.5f, 1.0f, 2.0f, 2.0f, 0.5f, 0.25f}) Float(b, f);
    Word(b, 0x1234);
    Word(b, uint32_t(material));
    Word(b, 0xFFFFFFFFu);
    return b;
}

// Overwrites four bytes in place; the vector must already reach at + 4. The copy uses the host's
// byte order, so it matches Word only on a little-endian machine.
void PutFloatAt(std::vector<uint8_t>& b, size_t at, float f) { std::memcpy(&b[at], &f, 4); }

}  // namespace

TEST(ParticleRecordTest, DecodesEveryFieldAtItsOffset) {
    const std::vector<uint8_t> b = ParticleBytes(3);
    ASSERT_EQ(b.size(), 88u);
    ParticleRecord r{};
    const char* why = "";
    ASSERT_TRUE(DecodeParticleRecord(b.data(), b.size(), &r, &why)) << why;
    EXPECT_FLOAT_EQ(r.vector[2], 3.0f);
    EXPECT_FLOAT_EQ(r.colourRates[0], 80.0f);
    EXPECT_FLOAT_EQ(r.colourRates[3], -10.0f);
    // Packed as alpha, red, green, blue from the top byte: 200 = C8, 255 = FF, 128 = 80, 64 = 40.
    EXPECT_EQ(r.PackedColour(), 0xC8FF8040u);
    EXPECT_EQ(r.flags, 2u);
    EXPECT_FLOAT_EQ(r.rotationSpeed, 0.5f);
    EXPECT_FLOAT_EQ(r.widthGrowth, 1.0f);
    EXPECT_FLOAT_EQ(r.heightGrowth, 2.0f);
    EXPECT_FLOAT_EQ(r.life, 2.0f);
    EXPECT_FLOAT_EQ(r.startWidth, 0.5f);
    EXPECT_FLOAT_EQ(r.startHeight, 0.25f);
    EXPECT_EQ(r.word, 0x1234u);
    EXPECT_EQ(r.materialOrdinal, 3);
    // The writer's record is the same bytes.
    arcwriter::ParticleSystemDesc desc;
    desc.material = 3;
    desc.flags = 2;
    desc.life = 2.0f;
    desc.startWidth = 0.5f;
    desc.startHeight = 0.25f;
    desc.widthGrowth = 1.0f;
    desc.heightGrowth = 2.0f;
    desc.rotationSpeed = 0.5f;
    const float colour[4] = {255, 128, 64, 200}, rates[4] = {80, 0, 0, -10}, vector[3] = {1, 2, 3};
    std::memcpy(desc.colour, colour, sizeof colour);
    std::memcpy(desc.colourRates, rates, sizeof rates);
    std::memcpy(desc.vector, vector, sizeof vector);
    desc.word = 0x1234;
    // Comparing whole records also covers the words at 0x0C and 0x54, which no field set above
    // names, so the writer's defaults for them must match the hand-made bytes.
    EXPECT_EQ(arcwriter::ParticleSystemRecord(desc), b);
}

TEST(ParticleRecordTest, ShortRecordsValuesThatAreNotNumbersAndNoLifeAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The offsets hit life, both start sizes, both growths and two of the colour rates. Life must
    // be above zero as well as finite; -0.0 has its sign bit set but equals zero, so it is refused
    // too.
    struct Case {
        size_t at;  // 0: cut the record to 87 bytes instead
        float value;
    } cases[] = {{0, 0},       {0x40, nan},  {0x44, inf}, {0x48, -inf}, {0x38, nan}, {0x3C, inf},
                 {0x10, nan},  {0x1C, inf},  {0x40, 0.0f}, {0x40, -0.0f}, {0x40, -1.0f}};
    for (const Case& c : cases) {
        std::vector<uint8_t> b = ParticleBytes();
        if (c.at == 0) {
            b.resize(87);
        } else {
            PutFloatAt(b, c.at, c.value);
        }
        ParticleRecord r{};
        const char* why = nullptr;
        EXPECT_FALSE(DecodeParticleRecord(b.data(), b.size(), &r, &why)) << c.at;
        EXPECT_NE(why, nullptr);
    }
    // Colours out of range are held at the ends; a rotation that is not finite is kept.
    std::vector<uint8_t> b = ParticleBytes();
    // Red 300 is held at 255, green NaN becomes 0, alpha -5 becomes 0, and blue keeps its 64,
    // which gives 00FF0040.
    PutFloatAt(b, 0x20, 300.0f);
    PutFloatAt(b, 0x24, nan);
    PutFloatAt(b, 0x2C, -5.0f);
    PutFloatAt(b, 0x34, nan);
    ParticleRecord r{};
    ASSERT_TRUE(DecodeParticleRecord(b.data(), b.size(), &r, nullptr));
    EXPECT_EQ(r.PackedColour(), 0x00FF0040u);
}

TEST(GlowListRecordTest, CountsAreBoundByTheRecord) {
    // id 9, second word 2, two groups: one light, then none.
    std::vector<uint8_t> b;
    // The list header takes 12 bytes, with the group count at offset 8. Each group has a 12-byte
    // header whose light count comes last, at offset 20 for the first group, followed directly by
    // its lights of 36 bytes each. The whole record is 72 bytes.
    Word(b, 9);
    Word(b, 2);
    Word(b, 2);
    Word(b, 1);
    Word(b, 77);
    Word(b, 1);
    for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.25f}) Float(b, f);
    Word(b, 0xFF102030u);
    Word(b, 5);
    Word(b, 0);
    Word(b, 0);
    GlowListRecord r{};
    const char* why = "";
    ASSERT_TRUE(DecodeGlowList(b.data(), b.size(), &r, &why)) << why;
    EXPECT_EQ(r.id, 9);
    EXPECT_EQ(r.secondWord, 2u);
    ASSERT_EQ(r.groups.size(), 2u);
    EXPECT_EQ(r.groups[0].materialWord, 1u);
    EXPECT_EQ(r.groups[0].secondWord, 77u);
    ASSERT_EQ(r.groups[0].lights.size(), 1u);
    EXPECT_FLOAT_EQ(r.groups[0].lights[0].position[1], 2.0f);
    EXPECT_FLOAT_EQ(r.groups[0].lights[0].direction[2], 1.0f);
    EXPECT_FLOAT_EQ(r.groups[0].lights[0].height, 0.25f);
    EXPECT_EQ(r.groups[0].lights[0].colour, 0xFF102030u);
    EXPECT_TRUE(r.groups[1].lights.empty());

    // Each case either overwrites a count or cuts the record. Three groups run past the end; two
    // lights in the first group need 36 bytes at offset 60, where only 12 remain. The huge counts
    // must be refused without a size calculation wrapping round. A cut to 11 bytes breaks the
    // header, and a cut by one byte breaks the last group.
    struct Case {
        size_t at;
        uint32_t value;
        size_t cut;
    } bad[] = {{8, 3, 0}, {8, 0x7FFFFFFF, 0}, {20, 2, 0}, {20, 0xFFFFFFFF, 0}, {0, 0, 11}, {0, 0, b.size() - 1}};
    for (const Case& c : bad) {
        std::vector<uint8_t> d = b;
        if (c.cut) {
            d.resize(c.cut);
        } else {
            std::memcpy(&d[c.at], &c.value, 4);
        }
        EXPECT_FALSE(DecodeGlowList(d.data(), d.size(), &r, &why)) << c.at << " " << c.cut;
    }
    // A list of no groups has no group array.
    std::vector<uint8_t> empty;
    Word(empty, 1);
    Word(empty, 0);
    Word(empty, 0);
    // The record object is reused from the decodes above, so the zero group count below also needs
    // the decoder to replace old groups and not add to them.
    ASSERT_TRUE(DecodeGlowList(empty.data(), empty.size(), &r, &why));
    GlowList* list = GlowList::FromRecord(r);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->groups, nullptr);
    EXPECT_EQ(list->groupCount, 0u);
    // The list made from a record belongs to the caller.
    delete list;
}

namespace {

class EffectArchiveTest : public testing::Test {
protected:
    // The types are cleared before the renderer's are registered, so nothing an earlier test
    // registered remains. Emptying the store makes system numbers start from 0, which the tests
    // rely on.
    void SetUp() override {
        ArchivePC::Install();
        ArchivePC::ResetTypes();
        RegisterRendererArchiveTypes();
        spResetParticleSystems();
    }
    // Archives are unloaded first, while the types they were loaded with are still registered; the
    // store is reset last, after the archives have given back their systems.
    void TearDown() override {
        UnloadAllArchives();
        ArchivePC::ResetTypes();
        SetArchiveCreator(nullptr);
        FileList::GetInstance()->Close();
        PCArchiveFileManager::closeManager();
        spResetParticleSystems();
    }
    // The file gets the .arc ending but the loader is given the path without it. Settled can mean
    // loaded or failed, so callers check the state themselves.
    ArchivePC* Load(const std::string& base, const std::vector<uint8_t>& bytes) {
        dir.write(base + ".arc", std::string(bytes.begin(), bytes.end()));
        Archive* a = StreamArchive(dir.file(base).c_str(), -1);
        UpdateArchivesUntilSettled(a);
        return static_cast<ArchivePC*>(a);
    }
    static arcwriter::Entry Entry(uint8_t type, const std::string& name, std::vector<uint8_t> record) {
        arcwriter::Entry e;
        e.type = type;
        e.name = name;
        e.record = std::move(record);
        return e;
    }
    TempDir dir;
};

}  // namespace

TEST_F(EffectArchiveTest, ParticleSystemsLiveAsLongAsTheirArchive) {
    std::vector<arcwriter::Entry> entries;
    // SMOKE ends with four colour rates, while SPARK leaves them out. A material of -1 means none,
    // so the archive needs no material entry.
    std::string text =
        "particles SMOKE -1 0 2.0 0.5 0.5 0.25 0.25 1.0 255 255 255 255 -40 -40 -40 0\n"
        "particles SPARK -1 2 1.0 0.1 0.1 0 0 0 255 160 32 255\n"
        "glows GLOWS 7 0\nglowgroup -1 0\nglowlight 0 0 1 0 0 1 1 1 0xFFFFFFFF\nglowlight 1 0 1 0 0 1 1 1 0xFF00FF00\n";
    std::string error;
    ASSERT_TRUE(arcwriter::ParseManifest(text, dir.path(), &entries, &error)) << error;
    LogCapture log;
    ArchivePC* a = Load("effects", arcwriter::Build(entries));
    ASSERT_EQ(a->GetState(), ARCHIVE_LOADED) << log.text();
    ParticleStore& store = GameRendererImpl::getInstance()->particles();
    const auto* smoke = static_cast<const ArchiveParticleSystem*>(a->GetEntry(0)->object);
    const auto* spark = static_cast<const ArchiveParticleSystem*>(a->GetEntry(1)->object);
    ASSERT_NE(smoke, nullptr);
    ASSERT_NE(spark, nullptr);
    // Systems are handed out in entry order from the emptied store.
    EXPECT_EQ(smoke->system, 0);
    EXPECT_EQ(spark->system, 1);
    EXPECT_EQ(store.system(0).colour, 0xFFFFFFFFu);
    // The stored rate is not the manifest's number: -40 becomes -20 for this system, whose life is
    // 2.
    EXPECT_EQ(store.system(0).colourRates[0], -20);
    // The manifest gives SMOKE flags 0, so this flag is added while loading, for a system whose
    // colour has rates.
    EXPECT_TRUE(store.system(0).flags & ParticleSystem::FLAG_COLOUR_CHANGE);
    // Compared as a whole: SPARK has no rates, so nothing is added to the 2 from its manifest
    // line.
    EXPECT_EQ(store.system(1).flags, uint32_t(ParticleSystem::FLAG_MOTION_STREAK));
    EXPECT_EQ(store.system(1).colour, 0xFFFFA020u);
    const auto* glows = static_cast<const GlowList*>(a->GetEntry(2)->object);
    ASSERT_NE(glows, nullptr);
    EXPECT_EQ(glows->id, 7);
    ASSERT_EQ(glows->groupCount, 1u);
    EXPECT_EQ(glows->groups[0].lightCount, 2u);
    EXPECT_EQ(glows->groups[0].material, nullptr);
    EXPECT_EQ(glows->groups[0].lights[1].colour, 0xFF00FF00u);
    // ReleaseArchive takes the address of an Archive pointer, and the address of an ArchivePC
    // pointer does not convert to that, hence the copy.
    Archive* release = a;
    ReleaseArchive(&release);
    UnloadAllArchives();
    // Looked up by number in the store, because the objects behind smoke and spark belonged to the
    // unloaded archive.
    EXPECT_EQ(store.system(0).inUse, 0);
    EXPECT_EQ(store.system(1).inUse, 0);
}

TEST_F(EffectArchiveTest, DamagedEffectRecordsRefuseTheArchive) {
    std::vector<uint8_t> shortRecord = ParticleBytes();
    shortRecord.resize(80);
    std::vector<uint8_t> nanLife = ParticleBytes();
    PutFloatAt(nanLife, 0x40, std::numeric_limits<float>::quiet_NaN());
    std::vector<uint8_t> noLife = ParticleBytes();
    PutFloatAt(noLife, 0x40, -0.0f);
    // Claims 1000 groups but ends right after the header.
    std::vector<uint8_t> glowCount;
    Word(glowCount, 1);
    Word(glowCount, 0);
    Word(glowCount, 1000);
    // Well formed by itself, so the decoder accepts it; it fails only when ordinal 4 is looked up
    // in an archive with a single entry.
    const std::vector<uint8_t> noSuchMaterial = ParticleBytes(4);
    struct Case {
        uint8_t type;
        std::vector<uint8_t> record;
    } cases[] = {{55, shortRecord}, {55, nanLife}, {55, noLife}, {25, glowCount}, {55, noSuchMaterial}};
    int n = 0;
    for (const Case& c : cases) {
        LogCapture log;
        // Each case gets its own file name, so no case can pick up an archive left by another. The
        // counter has already moved on when the message below prints it.
        ArchivePC* a = Load("bad" + std::to_string(n++), arcwriter::Build({Entry(c.type, "X", c.record)}));
        EXPECT_EQ(a->GetState(), ARCHIVE_FAILED) << n;
        EXPECT_TRUE(log.contains("ERROR")) << log.text();
    }
    // Nothing was left made.
    EXPECT_EQ(GameRendererImpl::getInstance()->particles().system(0).inUse, 0);
}

// Glow lines depend on what came before: a group needs an open list and a light needs an open
// group, and an entry of another kind closes the list.
TEST(EffectManifestTest, BadEffectLinesAreRefusedWithTheirLine) {
    const char* bad[] = {
        "particles P -1 0 1.0 0.5\n",                                   // too few values
        "particles P -1 0 1 1 1 0 0 0 255 255 255 255 1 2\n",          // two of four rates
        "particles P -1 0 0 1 1 0 0 0 255 255 255 255\n",              // no life
        "glowgroup 0 0\n",                                               // no glow list
        "glows G 1 0\nglowlight 0 0 0 0 0 1 1 1 0xFFFFFFFF\n",           // no group
        "glows G 1 0\nglowgroup 0 0\nglowlight 0 0 0 0 0 1 1 1 FFFF\n",   // colour not 0x
        "glows G 1 0\nfile F x.txt\nglowgroup 0 0\n",                     // the list ended
    };
    for (const char* text : bad) {
        std::vector<arcwriter::Entry> entries;
        std::string error;
        EXPECT_FALSE(arcwriter::ParseManifest(text, "/nonexistent", &entries, &error)) << text;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the line prefix.
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}

} // namespace effect_records_test
