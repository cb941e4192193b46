// The in-game world features over a land of four block records: the block swaps (their
// script, the variants' archive names, the group and the save), the game's land-block
// extra (its script: park instance and hidden objects) and the route tracker's settings.
// Damaged scripts come as tables of cases: each is reported and nothing is written
// past an array.

#include "Headless.h"
#include "PhysicsObjectFile.h"
#include "actors/vehicles/GSTraffic.h"
#include "core/GFS.h"
#include "core/ScriptReader.h"
#include "gameplay/world/GSBlockSwapManager.h"
#include "gameplay/world/GSLandBlockExtra.h"
#include "gameplay/world/GSRouteTracker.h"
#include "gameplay/world/GSSkyBanks.h"
#include "trading/world/HiddenObjects.h"
#include "vehicle/VehicleMover.h"
#include "world/land/Land.h"
#include "world/land/LandBlock.h"
#include "world/land/LandPhysicsObject.h"
#include "world/movers/Mover.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace world_features_test {

namespace {

// Feeds short script texts to the parsers of the block swaps and the land-block extra and checks
// what they leave in the land, the swap table and the hidden-object table. Those three are global,
// so the fixture builds a small land and empties both tables before each test, and clears up after
// it. Swap tests read a script first, then choose swaps and look at the archive names in the block
// records. The sky and route tracker tests at the end need no land and run without the fixture.
struct WorldFeatures : ::testing::Test {
    void SetUp() override {
        Land::Init(4, 1);
        for (int32_t i = 0; i < 4; ++i) {
            LandBlock* record = Land::GetBlockRecord(i);
            ASSERT_NE(record, nullptr);
            // The names run from blk00 to blk03. They must be in place before a swap script is
            // read, because each entry takes its base name from its block's record.
            std::snprintf(record->m_Name, sizeof record->m_Name, "blk%02d", i);
            record->m_BlockNumber = static_cast<int16_t>(i);
        }
        GSBlockSwapManager::Clear();
        g_HiddenObjects.Clear();
    }
    void TearDown() override {
        GSBlockSwapManager::Clear();
        g_HiddenObjects.Clear();
        Land::Release();
    }
    // Returns the parser's own verdict, while a buffer that does not open fails the test
    // separately.
    static bool ReadSwaps(const std::string& text) {
        ScriptReader reader;
        EXPECT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "swaps"));
        const bool ok = GSBlockSwapManager::ReadScript(reader);
        reader.CloseAll();
        return ok;
    }
    static const char* NameOf(int32_t block) { return Land::GetBlockRecord(block)->m_Name; }
};

TEST_F(WorldFeatures, TheSwapScopeFillsItsEntriesFromTheBlockRecords) {
    LogCapture log;
    // The four numbers after BLOCK are the land block, its number of swaps, its group and the id
    // of its first swap. BLOCK 1 2 0 10 is thus block 1 with two swaps in group 0, with ids 10 and
    // 11.
    EXPECT_TRUE(ReadSwaps("{ NUMBER 2 BLOCK 1 2 0 10 BLOCK 3 1 5 20 }"));
    ASSERT_EQ(GSBlockSwapManager::GetCount(), 2);
    const BlockSwapEntry* e = GSBlockSwapManager::GetEntry(0);
    EXPECT_EQ(e->landBlock, 1);
    EXPECT_EQ(e->swapCount, 2);
    EXPECT_STREQ(e->baseName, "blk01");
    EXPECT_EQ(e->group, 0);
    EXPECT_EQ(e->firstSwapId, 10);
    // -1 stands for the base variant, so a freshly read entry has no swap chosen.
    EXPECT_EQ(e->currentSwap, -1);
    EXPECT_EQ(e->flags.size(), 2u);
    EXPECT_EQ(GSBlockSwapManager::SwapCountOfBlock(3), 1);
    // Block 2 has no entry in the script and answers 0, the same as a block without swaps.
    EXPECT_EQ(GSBlockSwapManager::SwapCountOfBlock(2), 0);
    EXPECT_TRUE(log.contains("*** There will be 2 blocks with swaps"));
    EXPECT_TRUE(log.contains("\t*** Block 1 [blk01] has 2 swaps "));
}

TEST_F(WorldFeatures, DamagedSwapScopesAreReportedAndWriteNothingPastTheTable) {
    struct Case {
        const char* text;
        int32_t entries;   // the table's size afterwards
        int32_t filledBlock; // the block of entry 0 (-1 none)
        const char* log;
    };
    // NUMBER alone sizes the table, so a refused BLOCK leaves an entry whose land block is -1. A
    // fault does not undo what was read before it, and an unknown word does not stop the reading:
    // in the third case block 2 is still filled in, although the result is false.
    const Case cases[] = {
        {"{ BLOCK 1 2 0 10 }", 0, -1, "beyond the 0 blocks of NUMBER"},
        {"{ NUMBER 1 BLOCK 1 2 0 10 BLOCK 2 1 0 3 }", 1, 1, "BLOCK 2 is beyond the 1 blocks"},
        {"{ NUMBER 1 SWAPS 3 BLOCK 2 1 0 3 }", 1, 2, "Unknown command : SWAPS"},
        {"{ NUMBER 100000 }", 0, -1, "NUMBER 100000 is outside"},
        {"{ NUMBER -1 }", 0, -1, "NUMBER -1 is outside"},
        {"{ NUMBER 1 BLOCK 9 2 0 10 }", 1, -1, "BLOCK 9 with 2 swaps is refused"},
        {"{ NUMBER 1 BLOCK 1 0 0 10 }", 1, -1, "BLOCK 1 with 0 swaps is refused"},
        {"{ NUMBER 1 BLOCK 1 2 0 10", 1, 1, "no closing brace"},
    };
    for (const Case& c : cases) {
        // The table outlives each case, so without this an entry from the case before could pass
        // for this one's.
        GSBlockSwapManager::Clear();
        LogCapture log;
        EXPECT_FALSE(ReadSwaps(c.text)) << c.text;
        EXPECT_TRUE(log.contains(c.log)) << c.text << "\n" << log.text();
        EXPECT_EQ(GSBlockSwapManager::GetCount(), c.entries) << c.text;
        if (c.entries > 0) {
            EXPECT_EQ(GSBlockSwapManager::GetEntry(0)->landBlock, c.filledBlock) << c.text;
        }
    }
    // Without its opening brace nothing is read.
    GSBlockSwapManager::Clear();
    // A missing opening brace does not count as damage: the result is true and the table stays
    // empty.
    EXPECT_TRUE(ReadSwaps("NUMBER 1"));
    EXPECT_EQ(GSBlockSwapManager::GetCount(), 0);
}

TEST_F(WorldFeatures, ASwapRenamesTheBlocksArchiveAndBackAndAnActiveBlockKeepsItsGroupSwap) {
    ASSERT_TRUE(ReadSwaps("{ NUMBER 2 BLOCK 1 2 0 10 BLOCK 2 3 4 20 }"));
    BlockSwapEntry& e = *GSBlockSwapManager::GetEntry(0);
    GSBlockSwapManager::SetSwap(e, 1);
    // The archive name is the base name, an S and the swap's index, so swap 1 of blk01 gives
    // blk01S1.
    EXPECT_STREQ(NameOf(1), "blk01S1");
    EXPECT_TRUE(GSBlockSwapManager::IsGroupSwap(0, 1));
    GSBlockSwapManager::SetSwap(e, 1); // the same swap again changes nothing
    EXPECT_STREQ(NameOf(1), "blk01S1");
    // Block 1 has swaps 0 and 1 only. The request for 5 is dropped and the current swap stays.
    GSBlockSwapManager::SetSwap(e, 5); // a swap the block does not have
    EXPECT_EQ(e.currentSwap, 1);
    GSBlockSwapManager::SetSwap(e, -1);
    EXPECT_STREQ(NameOf(1), "blk01");
    // A block in the land keeps its variant when its group is asked for another.
    Land::GetBlockRecord(2)->m_LoadedIndex = 0;
    GSBlockSwapManager::SetGroupSwap(4, 0);
    EXPECT_TRUE(GSBlockSwapManager::IsGroupSwap(4, -1));
    // A loaded index of -1 means that the block is not in the land, and then the group's swap goes
    // through.
    Land::GetBlockRecord(2)->m_LoadedIndex = -1;
    GSBlockSwapManager::SetGroupSwap(4, 2);
    EXPECT_STREQ(NameOf(2), "blk02S2");
    // Every block with at least one swap takes swap 0.
    GSBlockSwapManager::SetAllSwaps(1);
    // The argument of SetAllSwaps is a number of swaps, not an index: 1 selects swap 0.
    EXPECT_STREQ(NameOf(1), "blk01S0");
    EXPECT_STREQ(NameOf(2), "blk02S0");
    GSBlockSwapManager::ResetSelection();
    EXPECT_STREQ(NameOf(1), "blk01");
    EXPECT_STREQ(NameOf(2), "blk02");
}

TEST_F(WorldFeatures, TheLandsPhysicsObjectsFollowTheSwapsOfTheirIds) {
    // Block 1 has 2 swaps from id 10, block 3 one swap of id 20, block 2 one of id 0.
    // The land's objects by their hide-with and show-with ids: 0 goes with swap 1, 1
    // comes with it, 2 comes with swap 0, 3 goes with it, 4 carries no id, 5 comes with
    // block 3's swap 0.
    const int16_t ids[][2] = {{11, 0}, {0, 11}, {0, 10}, {10, 0}, {0, 0}, {0, 20}};
    // A swap's id is its block's first id plus its index: block 1 has 10 for swap 0 and 11 for
    // swap 1, and block 3 has 20. In an object's ids, 0 means that no swap concerns it.
    std::vector<physicsobjectfile::Record> records;
    for (const auto& id : ids) {
        physicsobjectfile::Record r;
        r.hideWith = id[0];
        r.showWith = id[1];
        records.push_back(r);
    }
    const std::vector<uint8_t> file = physicsobjectfile::FileOf(records);
    ASSERT_TRUE(Land::ReadGlobalPhyData(file.data(), file.size(), "objects"));
    ASSERT_EQ(Land::GetPhysicsObjectCount(), 6);
    ASSERT_TRUE(ReadSwaps("{ NUMBER 3 BLOCK 1 2 0 10 BLOCK 3 1 5 20 BLOCK 2 1 6 0 }"));
    // Character i of the string stands for object i, 1 when it is enabled, so a whole state can be
    // compared at once.
    auto enabled = [] {
        std::string on;
        for (int32_t i = 0; i < Land::GetPhysicsObjectCount(); ++i) {
            on += Land::GetPhysicsObject(i)->IsEnabled() ? '1' : '0';
        }
        return on;
    };
    // Loading hides every object with a show-with id of 1 or more, whatever it was.
    for (int32_t i = 0; i < 6; ++i) Land::GetPhysicsObject(i)->Enable();
    GSBlockSwapManager::HideSwapObjects();
    // Objects 1, 2 and 5 have the show-with ids 11, 10 and 20 and are hidden. Objects 0, 3 and 4
    // have none and keep their state.
    EXPECT_EQ(enabled(), "100110");
    // This refers to entry 0, block 1, inside the manager's table, so the script must not be read
    // again while it is in use.
    BlockSwapEntry& e = *GSBlockSwapManager::GetEntry(0);
    struct Step {
        const char* what;
        std::function<void()> run;
        const char* objects;
        const char* block1;
        const char* block3;
    };
    // A change first undoes the old swap and then applies the new one. Going from swap 0 to swap 1
    // hides object 2 and shows 3 again for id 10, then hides 0 and shows 1 for id 11, which turns
    // 101010 into 010110. SetAllSwaps(2) asks for swap 1, which block 3 with its single swap does
    // not have, so that block returns to its base name.
    const Step steps[] = {
        {"swap 1 comes in", [&] { GSBlockSwapManager::SetSwap(e, 1); }, "010110", "blk01S1", "blk03"},
        {"the same swap again", [&] { GSBlockSwapManager::SetSwap(e, 1); }, "010110", "blk01S1", "blk03"},
        {"back to the base", [&] { GSBlockSwapManager::SetSwap(e, -1); }, "100110", "blk01", "blk03"},
        {"swap 0 comes in", [&] { GSBlockSwapManager::SetSwap(e, 0); }, "101010", "blk01S0", "blk03"},
        {"swap 0 out, swap 1 in", [&] { GSBlockSwapManager::SetSwap(e, 1); }, "010110", "blk01S1", "blk03"},
        {"every block its swap 0", [] { GSBlockSwapManager::SetAllSwaps(1); }, "101011", "blk01S0", "blk03S0"},
        {"swap 1 where there is one, else the base", [] { GSBlockSwapManager::SetAllSwaps(2); }, "010110",
         "blk01S1", "blk03"},
        {"the selection reset", [] { GSBlockSwapManager::ResetSelection(); }, "100110", "blk01", "blk03"},
        {"a swap of id 0 only renames", [] { GSBlockSwapManager::SetGroupSwap(6, 0); }, "100110", "blk01", "blk03"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Each step starts from the state the step before it left, so the order of the table
        // matters.
        step.run();
        EXPECT_EQ(enabled(), step.objects);
        EXPECT_STREQ(NameOf(1), step.block1);
        EXPECT_STREQ(NameOf(3), step.block3);
    }
    // The last step did choose the swap, as the name shows. Its id of 0 matched no object,
    // although several carry a 0 in one of their fields.
    EXPECT_STREQ(NameOf(2), "blk02S0");
    Land::ReleaseGlobalPhyData();
    EXPECT_EQ(Land::GetPhysicsObjectCount(), 0);
    // Without objects in the land a swap only renames.
    GSBlockSwapManager::SetSwap(e, 1);
    EXPECT_STREQ(NameOf(1), "blk01S1");
}

TEST_F(WorldFeatures, SavedSwapsComeBackAndASavedCountPastTheTableIsRefused) {
    ASSERT_TRUE(ReadSwaps("{ NUMBER 2 BLOCK 1 2 0 10 BLOCK 2 3 4 20 }"));
    GSBlockSwapManager::SetSwap(*GSBlockSwapManager::GetEntry(1), 2);
    ASSERT_EQ(GFS::Prepare(GFS::MODE_SAVE, 256, 1.0f, false, nullptr), 1);
    ASSERT_TRUE(GSBlockSwapManager::Serialize());
    ASSERT_EQ(GFS::Process(false), 1);
    // The bytes are copied out while the run still holds its buffer, which Destroy ends.
    std::vector<uint8_t> bytes(GFS::GetBase(), GFS::GetBase() + GFS::GetTotalSize());
    GFS::Destroy();
    // Back to the base first, so that a current swap of 2 after the load can come only from the
    // saved bytes.
    GSBlockSwapManager::ResetSelection();
    // Loading turns the order of saving round: the bytes go into the prepared buffer, Process
    // runs, and only then does Serialize read. Process must succeed for the damaged bytes too, so
    // that a refusal is known to come from Serialize.
    auto load = [](const std::vector<uint8_t>& b) {
        EXPECT_EQ(GFS::Prepare(GFS::MODE_LOAD, static_cast<int32_t>(b.size()), 1.0f, false, nullptr), 1);
        std::memcpy(GFS::GetBase(), b.data(), b.size());
        EXPECT_EQ(GFS::Process(true), 1);
        const bool ok = GSBlockSwapManager::Serialize();
        // A run left open here would still be active at the next Prepare.
        if (GFS::IsActive()) GFS::Destroy();
        return ok;
    };
    ASSERT_TRUE(load(bytes));
    EXPECT_EQ(GSBlockSwapManager::GetEntry(1)->currentSwap, 2);
    EXPECT_STREQ(NameOf(2), "blk02S2");
    // The count is the first item after the 20-byte header: a damaged one is refused.
    std::vector<uint8_t> damaged = bytes;
    const int32_t huge = 100000;
    std::memcpy(damaged.data() + 20, &huge, 4);
    LogCapture log;
    // The table holds two entries, so restoring 100000 would write far beyond it.
    EXPECT_FALSE(load(damaged));
    EXPECT_TRUE(log.contains("the save holds 100000 block swaps"));
}

LandBlockExtra* ReadExtra(const std::string& text, bool* read) {
    LandBlockExtra* extra = GSLandBlockExtra::Create(0);
    // The owner has to be set before the script is read, because the hidden objects are entered
    // under its block. The caller owns the extra that is returned and deletes it.
    extra->m_Owner = Land::GetBlockRecord(0);
    ScriptReader reader;
    EXPECT_TRUE(reader.OpenBuffer(text.data(), static_cast<int>(text.size()), "extra"));
    *read = extra->ReadScript(reader);
    reader.CloseAll();
    return extra;
}

TEST_F(WorldFeatures, TheExtrasScriptGivesThePark_TheQuadDamageNameAndTheHiddenObjects) {
    bool read = false;
    LandBlockExtra* plain = ReadExtra("LANDBLOCKEXTRA { ANIMATOR { } } }", &read);
    EXPECT_FALSE(read) << "without its own part the game's extra reports it";
    delete plain;
    // HST starts with its count, and three values follow for each object: the name, the trigger
    // type and one more number. The entry for CRATE_B thus gets trigger type 152.
    LandBlockExtra* made = ReadExtra("LANDBLOCKEXTRA { } GSLANDBLOCKEXTRA { HST { 2 CRATE_A 101 7 CRATE_B 152 2 } "
                                     "PARK_INST { PARKTRUCK } QUADDAMAGE { QD } }",
                                     &read);
    auto* extra = dynamic_cast<GSLandBlockExtra*>(made);
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(read);
    EXPECT_STREQ(extra->m_ParkName, "PARKTRUCK");
    EXPECT_STREQ(extra->m_QuadDamageName, "QD");
    ASSERT_EQ(extra->m_HiddenCount, 2);
    EXPECT_EQ(g_HiddenObjects.m_Count, 2) << "two objects of one block are two entries";
    // m_Hidden keeps indices into the global table and not the objects themselves, so each lookup
    // goes through g_HiddenObjects.
    EXPECT_STREQ(g_HiddenObjects.m_Entries[extra->m_Hidden[1]].name, "CRATE_B");
    EXPECT_EQ(g_HiddenObjects.m_Entries[extra->m_Hidden[1]].triggerType, 152);
    EXPECT_EQ(g_HiddenObjects.m_Entries[extra->m_Hidden[0]].landBlockId, 0);
    // Read again (the block streams in again): the collected object stays collected.
    g_HiddenObjects.m_Entries[extra->m_Hidden[0]].present = 0;
    // Deleting the extra leaves its entries in the global table, which is how the collected state
    // survives until the block is read again.
    delete made;
    made = ReadExtra("LANDBLOCKEXTRA { } GSLANDBLOCKEXTRA { HST { 1 CRATE_A 101 7 } }", &read);
    // CRATE_A of block 0 is already known, so its entry is used again: the count stays at 2
    // instead of growing to 3, and present stays 0.
    EXPECT_EQ(g_HiddenObjects.m_Count, 2);
    EXPECT_EQ(g_HiddenObjects.m_Entries[0].present, 0);
    delete made;
    // Create answers null for a kind it does not make, so its result has to be checked before use.
    EXPECT_EQ(GSLandBlockExtra::Create(2), nullptr);
}

TEST_F(WorldFeatures, DamagedExtraScriptsAreReportedAndNeverOverrunTheirArrays) {
    struct Case {
        const char* scope;
        int32_t hidden;
        const char* log;
    };
    // Objects read before the fault stay: a count of 2 with one object gives one hidden object. A
    // count outside 0 to 3 is refused before any object is read, so the four objects behind the 4
    // never reach the array of three.
    const Case cases[] = {
        {"HST { 4 A 1 1 B 1 1 C 1 1 D 1 1 } }", 0, "HST count 4 is outside 0 to 3"},
        {"HST { -1 } }", 0, "HST count -1 is outside"},
        {"HST { 2 A 1 1 } }", 1, "fewer objects than its count 2"},
        {"HST 1 A 1 1 } }", 0, "HST has no opening brace"},
        {"HST { 1 A 1 1 PARK_INST { P } }", 1, "HST has no closing brace"},
        {"BOGUS 3 }", 0, "unknown word BOGUS"},
        {"PARK_INST { } }", 0, "PARK_INST has no name"},
        {"PARK_INST { AN_EXTREMELY_LONG_PARK_INSTANCE_NAME_0123456789 } }", 0, "longer than 31 characters"},
        {"HST { 1 A 1 1 }", 1, "the scope has no closing brace"},
    };
    for (const Case& c : cases) {
        g_HiddenObjects.Clear();
        // Starting from true means that the false expected below must have come from ReadScript.
        bool read = true;
        LogCapture log;
        // The scope's own closing brace is part of each case's text, so the last case can leave it
        // out.
        LandBlockExtra* made = ReadExtra(std::string("LANDBLOCKEXTRA { } GSLANDBLOCKEXTRA { ") + c.scope, &read);
        auto* extra = dynamic_cast<GSLandBlockExtra*>(made);
        ASSERT_NE(extra, nullptr);
        EXPECT_FALSE(read) << c.scope;
        EXPECT_TRUE(log.contains(c.log)) << c.scope << "\n" << log.text();
        EXPECT_EQ(extra->m_HiddenCount, c.hidden) << c.scope;
        // The length must be below the array's size, which also shows that the end mark was
        // written inside the array, even for the name that is too long.
        EXPECT_LT(std::strlen(extra->m_ParkName), sizeof extra->m_ParkName);
        delete made;
    }
    // Five in all fill the table; a sixth object is refused (reported), the extra keeps three.
    g_HiddenObjects.Clear();
    // The blocks 10 to 14 differ although the name is the same, so each Add makes an entry of its
    // own instead of finding an old one.
    for (int32_t i = 0; i < 5; ++i) {
        bool existed = false;
        g_HiddenObjects.Add(10 + i, "OTHER", 0, 0, &existed);
    }
    bool read = true;
    LogCapture log;
    LandBlockExtra* made = ReadExtra("LANDBLOCKEXTRA { } GSLANDBLOCKEXTRA { HST { 1 SIXTH 1 1 } }", &read);
    EXPECT_FALSE(read);
    EXPECT_TRUE(log.contains("table of 5 is full"));
    // The refused object is not counted either, so the extra holds no index for an entry that does
    // not exist.
    EXPECT_EQ(dynamic_cast<GSLandBlockExtra*>(made)->m_HiddenCount, 0);
    delete made;
}

TEST(SkyBanks, EachSkyRegionHasItsScriptAndAnUnknownIdKeepsTheLastName) {
    const std::vector<std::string> names = {"skySSC.ls", "skyBUP.ls", "skyGRE.ls", "skySC.ls", "skyCLE.ls"};
    for (int32_t id = 0; id < 5; ++id) EXPECT_EQ(SkyBanks::RegionScriptName(id), names[static_cast<size_t>(id)]);
    // The name is kept between calls. The loop ended with id 4, so ids on both sides of the range
    // still give skyCLE.ls, and a good id afterwards works as before.
    EXPECT_STREQ(SkyBanks::RegionScriptName(7), "skyCLE.ls");
    EXPECT_STREQ(SkyBanks::RegionScriptName(-1), "skyCLE.ls");
    EXPECT_STREQ(SkyBanks::RegionScriptName(1), "skyBUP.ls");
}

TEST(RouteTracker, TheGamesTrackerFollowsOnlyTheGamesVehiclesOnRoadsOfType200WithFourteenSlots) {
    GSRouteTracker tracker;
    // These values are set by the constructor alone; nothing has been configured yet.
    EXPECT_EQ(tracker.m_SpawnDistance, 235.0f);
    EXPECT_EQ(tracker.m_KeepDistance, 250.0f);
    EXPECT_EQ(tracker.m_PathTypeCount, 1);
    EXPECT_EQ(tracker.m_PathTypes[0], 200);
    EXPECT_EQ(tracker.m_Pool.size(), 14u);
    EXPECT_EQ(tracker.LookAhead(), 40.0f);
    // The three movers go from general to specific: a bare mover and a plain vehicle are refused,
    // and the game's traffic vehicle is accepted.
    Mover plain;
    EXPECT_FALSE(tracker.IsTrackable(&plain));
    VehicleMover vehicle(0);
    EXPECT_FALSE(tracker.IsTrackable(&vehicle)) << "not one of the game's vehicles";
    GSTraffic traffic(true, 0);
    EXPECT_TRUE(tracker.IsTrackable(&traffic));
    // Nothing followed stands on a road: the retarget waits, and keeps waiting on update.
    EXPECT_FALSE(tracker.Retarget(-1, 20.0f));
    // A retarget that finds no road returns false and stays noted as deferred. UpdateTracker does
    // not drop it while there is still no road; ResetTracker does.
    EXPECT_TRUE(tracker.IsDeferred());
    tracker.UpdateTracker();
    EXPECT_TRUE(tracker.IsDeferred());
    tracker.ResetTracker();
    EXPECT_FALSE(tracker.IsDeferred());
    // The capacity can change after construction, here from 14 slots down to 5, and the pool is
    // resized at once.
    tracker.SetCapacity(5);
    EXPECT_EQ(tracker.m_Pool.size(), 5u);
}

} // namespace

} // namespace world_features_test
