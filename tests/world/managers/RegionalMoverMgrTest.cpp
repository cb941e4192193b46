// The regional mover manager: GROUP-DATA, group switches, clearing, requests, eviction
// and entries that find no room.

#include "ManagerFixture.h"

#include "core/RandNum.h"

namespace regional_mover_mgr_test {

namespace {

// Two groups over four entries: "A" of entries 1 and 2, "B" of entries 2 and 3.
const char kGroups[] =
    "GROUP-DATA TRAFFIC {\n"
    "  GROUP { NAME A SPAWN-LIMIT 4 VEHICLES 2 { 1 2 2 1 } }\n"
    "  GROUP { NAME B VEHICLES 2 { 2 1 3 3 } }\n"
    "  GLOBAL-VEHICLES 2 { 1 3 }\n"
    "  ENTRY 1 { VAN.MVR NO-SOUND }\n"
    "  ENTRY 2 { CAR.MVR SHARED-SOUND2 USE-ARC-ID }\n"
    "  ENTRY 3 { BUS.MVR NO-PHYSICS HAS-ANIMATION }\n"
    "  ENTRY 4 { AVERYLONGNAMEOFAMOVERTYPEINDEED.MVR }\n"
    "}\n";

// Makes a region called TRAFFIC, the name GROUP-DATA looks it up by, with tables sized by default
// for the two groups and four entries above. The test scripts fill the tables, SetGroup and the
// requests mark entries, and Update acts on the marks.
struct RegionalFixture : ManagerFixture {
    RegionalMoverMgr* Make(int slots, int groups = 2, int entries = 4) {
        // The queue size is 0, so a type that finds no free slot is turned away at once instead of
        // waiting inside the inner manager.
        MoverMgrDesc d = Desc("TRAFFIC", slots, 0);
        d.groupCount = groups;
        d.entryCount = entries;
        return ManagerBanks::CreateNewRegionalManager(d);
    }
    // Scripts and groups name entries by id, while GetEntry takes a place in the table, so the id
    // is looked up first.
    RegionalEntry* Entry(RegionalMoverMgr* r, int32_t entryId) { return r->GetEntry(r->FindEntry(entryId)); }
    // Updates (with the archive upkeep) until the manager has settled.
    void Settle(RegionalMoverMgr* r) {
        for (int i = 0; i < 20 && !r->IsSettled(); ++i) {
            Frames(1);
            r->Update();
        }
    }
};

} // namespace

TEST_F(RegionalFixture, GroupDataFillsTheGroupsEntriesAndGlobalVehicles) {
    RegionalMoverMgr* r = Make(2);
    Run(kGroups);
    ASSERT_EQ(r->GetGroupsRead(), 2);
    ASSERT_EQ(r->GetEntriesRead(), 4);
    EXPECT_STREQ(r->GetGroup(0)->name, "A");
    EXPECT_EQ(r->GetGroup(0)->spawnLimit, 4);
    // Group B gives no SPAWN-LIMIT and so has the default of 10.
    EXPECT_EQ(r->GetGroup(1)->spawnLimit, 10);
    ASSERT_EQ(r->GetGroup(1)->vehicleCount, 2);
    // The numbers in a group are pairs of entry id and instances: B's { 2 1 3 3 } reads as one of
    // entry 2 and three of entry 3.
    EXPECT_EQ(r->GetGroup(1)->pairs[1].entryId, 3);
    EXPECT_EQ(r->GetGroup(1)->pairs[1].instances, 3);
    EXPECT_EQ(r->GetGlobalVehicleCount(), 2);
    EXPECT_EQ(r->GetGlobalVehicle(1), 3);
    const RegionalEntry* van = Entry(r, 1);
    EXPECT_STREQ(van->name, "VAN.MVR");
    EXPECT_FALSE(van->Has(RegionalEntry::HAS_SOUND));
    // Physics is on unless NO-PHYSICS is given, so the van has it without asking, while the bus
    // below does not.
    EXPECT_TRUE(van->Has(RegionalEntry::HAS_PHYSICS));
    EXPECT_STREQ(Entry(r, 2)->sharedSoundName, "genericEsp2");
    EXPECT_TRUE(Entry(r, 2)->Has(RegionalEntry::USE_ARC_ID));
    EXPECT_FALSE(Entry(r, 3)->Has(RegionalEntry::HAS_PHYSICS));
    // The name in the script has 35 characters, so the cut takes off exactly its ".MVR".
    EXPECT_EQ(strlen(Entry(r, 4)->name), 31u) << "a long name is cut to 31 characters";
}

TEST_F(RegionalFixture, DamagedGroupDataIsReportedAndNeverWritesPastItsTables) {
    // Room for one group and one entry, so the second of either in the script below is one too
    // many.
    RegionalMoverMgr* r = Make(2, 1, 1);
    LogCapture log;
    Run("GROUP-DATA TRAFFIC { GROUP { VEHICLES 3 { 1 1 2 2 3 3 } } GROUP { NAME X } ENTRY 1 { VAN.MVR } "
        "ENTRY 2 { CAR.MVR } GLOBAL-VEHICLES 999 { 1 } BOGUS ENTRY 3 { BUS.MVR } }");
    EXPECT_TRUE(log.contains("Trying to add too many groups"));
    EXPECT_TRUE(log.contains("Trying to add too many entries"));
    EXPECT_TRUE(log.contains("Unrecognised word in GROUP-DATA scope"));
    EXPECT_EQ(r->GetGroup(0)->vehicleCount, 1) << "the pairs beyond the entry count are dropped";
    EXPECT_STREQ(r->GetGroup(0)->name, "NONE") << "the extra group does not overwrite the first";
    // Reading goes on after each complaint: the extra entries and the unknown word are passed over
    // and the one good entry remains.
    EXPECT_EQ(r->GetEntriesRead(), 1);
    EXPECT_STREQ(r->GetEntry(0)->name, "VAN.MVR");
    // The count says 999 but the list holds a single number, so the closing brace decides where it
    // ends.
    EXPECT_EQ(r->GetGlobalVehicleCount(), 1) << "a list shorter than its count ends at its brace";
    // A scope cut short, and a manager name nobody has.
    log.clear();
    Run("GROUP-DATA TRAFFIC { GROUP { NAME");
    EXPECT_TRUE(log.contains("EOF found within GROUP-DATA scope"));
    Run("GROUP-DATA NOBODY { ENTRY 1 { VAN.MVR } }");
    EXPECT_TRUE(log.contains("WARNING NOBODY not found skipping over script"));
}

TEST_F(RegionalFixture, ASwitchKeepsTheSharedEntryAddsTheNewAndReleasesTheOld) {
    RegionalMoverMgr* r = Make(3);
    Run(kGroups);
    r->SetGroup(0);
    // SetGroup just marks the entries; nothing is added until the next Update.
    EXPECT_TRUE(Entry(r, 1)->Has(RegionalEntry::WANTED));
    EXPECT_EQ(Entry(r, 1)->instancesPerAdd, 2);
    r->Update();
    Settle(r);
    ASSERT_TRUE(Entry(r, 1)->Has(RegionalEntry::ADDED));
    ASSERT_TRUE(Entry(r, 2)->Has(RegionalEntry::ADDED));
    const int32_t kept = Entry(r, 2)->typeId;
    // Group A takes two of the three slots. The third lets the next switch add the bus without
    // waiting for the van to leave.
    EXPECT_EQ(r->GetFreeTypeSlots(), 1);
    r->SetGroup(1);
    EXPECT_TRUE(Entry(r, 1)->Has(RegionalEntry::LEAVING));
    EXPECT_FALSE(Entry(r, 2)->Has(RegionalEntry::LEAVING));
    // Entry 2 is in both groups and already added, so it is neither leaving nor wanted again.
    EXPECT_FALSE(Entry(r, 2)->Has(RegionalEntry::WANTED));
    EXPECT_TRUE(Entry(r, 3)->Has(RegionalEntry::WANTED));
    EXPECT_EQ(Entry(r, 3)->instancesPerAdd, 3);
    r->Update();
    EXPECT_TRUE(Entry(r, 1)->Has(RegionalEntry::UNLOADING));
    EXPECT_TRUE(Entry(r, 3)->Has(RegionalEntry::ADDED));
    Settle(r);
    EXPECT_TRUE(r->IsSettled());
    EXPECT_FALSE(Entry(r, 1)->Has(RegionalEntry::ADDED));
    // The same type id as before shows that the car was kept and not released and added anew.
    EXPECT_EQ(Entry(r, 2)->typeId, kept);
    EXPECT_EQ(r->GetFreeTypeSlots(), 1);
    // Clearing the group lets every vehicle of it go at the next update, hard.
    r->ClearGroup();
    EXPECT_EQ(r->GetCurrentGroup(), -1);
    EXPECT_TRUE(Entry(r, 2)->Has(RegionalEntry::LEAVING));
    EXPECT_TRUE(Entry(r, 3)->Has(RegionalEntry::LEAVING));
    r->Update();
    Settle(r);
    // With no group left, all three slots come back.
    EXPECT_EQ(r->GetFreeTypeSlots(), 3);
}

TEST_F(RegionalFixture, RequestsEvictAnIdleEntryOnlyWhenNoneIsLeaving) {
    // Two slots, both taken by group A, so a request for the bus can be met only when one of them
    // is given up.
    RegionalMoverMgr* r = Make(2);
    Run(kGroups);
    r->SetGroup(0);
    r->Update();
    Settle(r);
    ASSERT_EQ(r->GetFreeTypeSlots(), 0);
    // With true as the second argument a request is refused while the entry has one pending; with
    // false it is added to the count. The first and third calls make the two pending requests, and
    // an unknown name adds none.
    EXPECT_TRUE(r->RequestByName("bus.mvr", true));
    EXPECT_FALSE(r->RequestByName("BUS.MVR", true)) << "refused while one is pending";
    EXPECT_TRUE(r->RequestByName("BUS.MVR", false));
    EXPECT_FALSE(r->RequestByName("TRAM.MVR", false));
    EXPECT_EQ(r->PendingRequests(), 2);
    // Another entry still leaving: nobody is evicted.
    Entry(r, 1)->Set(RegionalEntry::LEAVING, true);
    Entry(r, 2)->Set(RegionalEntry::REQUESTED, true); // not a candidate
    const uint16_t before2 = Entry(r, 2)->flags;
    r->Update();
    EXPECT_TRUE(Entry(r, 1)->Has(RegionalEntry::UNLOADING)) << "its own release goes on";
    EXPECT_FALSE(Entry(r, 2)->Has(RegionalEntry::LEAVING));
    EXPECT_EQ(Entry(r, 2)->flags & RegionalEntry::LEAVING, before2 & RegionalEntry::LEAVING);
    Settle(r);
    // The bus takes the freed slot with one of its requests.
    for (int i = 0; i < 3 && !Entry(r, 3)->Has(RegionalEntry::ADDED); ++i) r->Update();
    EXPECT_TRUE(Entry(r, 3)->Has(RegionalEntry::ADDED));
    // Two requests were pending and adding the bus used up one of them.
    EXPECT_EQ(Entry(r, 3)->pendingRequests, 1);
    // Full again, with a request for the van: the one idle entry not requested goes.
    Entry(r, 2)->Set(RegionalEntry::REQUESTED, false);
    Entry(r, 3)->Set(RegionalEntry::REQUESTED, true);
    EXPECT_TRUE(r->RequestByName("VAN.MVR", true));
    // Fixed seeds make the run repeatable. With the bus marked as requested, the car is the one
    // candidate, so the choice cannot fall elsewhere.
    RandNum::SetSeeds(7, 9);
    r->Update();
    // The update may mark the entry and start its unloading in one go, so either flag counts.
    EXPECT_TRUE(Entry(r, 2)->Has(RegionalEntry::LEAVING) || Entry(r, 2)->Has(RegionalEntry::UNLOADING));
    EXPECT_FALSE(Entry(r, 3)->Has(RegionalEntry::LEAVING));
}

TEST_F(RegionalFixture, AnEntryThatFindsNoRoomStaysWantedAndIsAddedLater) {
    RegionalMoverMgr* r = Make(1);
    Run(kGroups);
    // Someone else fills the inner manager's one slot (and it has no queue).
    MoverTypeDesc other = Type("OTHER.MVR", 0);
    // This puts the type straight into the inner manager, past the region's own entries, so the
    // region does not count the slot as used.
    const int32_t otherId = ManagerBanks::AddRegionalMoverType(r, other, false);
    ASSERT_GE(otherId, 0);
    LogCapture log;
    r->SetGroup(1);
    r->Update();
    RegionalEntry* car = Entry(r, 2);
    EXPECT_TRUE(log.contains("could not be added"));
    EXPECT_TRUE(car->Has(RegionalEntry::WANTED));
    EXPECT_FALSE(car->Has(RegionalEntry::ADDED));
    EXPECT_EQ(car->typeId, -1);
    // The region still reports one free slot though the inner manager is full, because a failed
    // add must not be counted as one of its own.
    EXPECT_EQ(r->GetFreeTypeSlots(), 1) << "no slot is counted for it";
    ManagerBanks::ReleaseById(otherId, false, true);
    // SetGroup is not called again: the entry is still marked as wanted, so a later update tries
    // it once more when the slot is free.
    for (int i = 0; i < 4 && !car->Has(RegionalEntry::ADDED); ++i) r->Update();
    EXPECT_TRUE(car->Has(RegionalEntry::ADDED));
    EXPECT_GE(car->typeId, 0);
}

TEST_F(RegionalFixture, AReleasedRegionGoesWithItsInnerManager) {
    RegionalMoverMgr* r = Make(2);
    Run(kGroups);
    r->SetGroup(0);
    r->Update();
    // This lookup returns the place in the bank, 0 for the first region, and -1 when the name is
    // not found.
    EXPECT_EQ(ManagerBanks::FindRegionalManager("TRAFFIC"), 0);
    ManagerBanks::ReleaseRegion(r);
    // Releasing takes several updates, as the archives asked for by the group have to go first, so
    // the loop waits for the place in the bank to become empty.
    for (int i = 0; i < 10 && ManagerBanks::GetRegionalManager(0); ++i) {
        Frames(1);
        ManagerBanks::UpdateAll();
    }
    EXPECT_EQ(ManagerBanks::GetRegionalManager(0), nullptr);
    EXPECT_EQ(ManagerBanks::FindRegionalManager("TRAFFIC"), -1);
}

} // namespace regional_mover_mgr_test
