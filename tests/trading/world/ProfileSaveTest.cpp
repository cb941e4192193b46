// The saved profile: a started career round-trips through the save serialiser to an
// equal state, older saves load with their defaults, and damaged saves (cut short,
// counts out of range, names without terminator, a wrong mark, a newer version) fail
// cleanly with a log.
#include "Headless.h"
#include "ProfileSaveLayout.h"
#include "TradeTestSupport.h"
#include "core/GFS.h"
#include "trading/world/CheatTable.h"
#include "trading/world/HiddenObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace profile_save_test {

namespace {

using Bytes = std::vector<uint8_t>;
constexpr float VERSION = PlayerProfile::SAVE_VERSION;

Bytes Save(float version = VERSION, bool scramble = false) {
    EXPECT_EQ(GFS::Prepare(GFS::MODE_SAVE, PlayerProfile::SAVE_BYTES, version, scramble, nullptr), 1);
    EXPECT_TRUE(g_PlayerProfile->Serialize());
    EXPECT_EQ(GFS::Process(false), 1);
    Bytes bytes(GFS::GetBase(), GFS::GetBase() + GFS::GetTotalSize());
    GFS::Destroy();
    return bytes;
}

// Loads the save over the global profile and world; false when the archive or the
// profile refused it.
bool Load(const Bytes& bytes, float codeVersion = VERSION) {
    if (GFS::Prepare(GFS::MODE_LOAD, static_cast<int32_t>(bytes.size()), codeVersion, false, nullptr) != 1) {
        return false;
    }
    std::memcpy(GFS::GetBase(), bytes.data(), bytes.size());
    if (GFS::Process(false) != 1) {
        return false;
    }
    const bool ok = g_PlayerProfile->Serialize();
    if (GFS::IsActive()) {
        GFS::Destroy();
    }
    return ok;
}

uint32_t ReadU32(const Bytes& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

void WriteU32(Bytes& b, size_t at, uint32_t v) {
    std::memcpy(&b[at], &v, 4);
}

// Keeps the first `length` data bytes and makes the header agree (length and checksum),
// so that the archive accepts the bytes and the profile is the one to judge them.
Bytes Resealed(Bytes b, uint32_t length) {
    b.resize(GFS::HEADER_BYTES + length);
    uint32_t sum = 0;
    for (size_t i = GFS::HEADER_BYTES; i < b.size(); ++i) {
        sum += b[i];
    }
    WriteU32(b, 0, length);
    WriteU32(b, 8, sum);
    return b;
}

Bytes Resealed(const Bytes& b) {
    return Resealed(b, ReadU32(b, 0));
}

// Every trader's stock: its quoted prices, or its saved base prices, and quantity.
std::vector<int32_t> Stock(bool quoted) {
    std::vector<int32_t> values;
    for (const Trader& trader : g_GameWorld->m_Traders) {
        for (const StoreItem& item : trader.m_Stock) {
            if (item.m_Definition) {
                values.push_back(quoted ? item.GetBuyPrice() : item.m_CurrBuyPrice);
                values.push_back(quoted ? item.GetSellPrice() : item.m_CurrSellPrice);
                values.push_back(item.m_CurrQuantity);
            }
        }
    }
    return values;
}

// The demo world with a career of character 29 under way: both holds loaded, an
// upgrade owned, statistics and tally set, the juror paid off (its mission open), a
// gallery item unlocked, three journeys made, a mission launch, two hidden objects and
// the radio tuned.
class ProfileSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(t.ReadDemo(), 0);
        g_HiddenObjects.Clear();
        PlayerProfile& p = t.profile();
        p.StartCareer(800);
        CareerState& c = p.GetCareer();
        ASSERT_EQ(c.m_Character, 29);
        c.m_Cash = 12345;
        ASSERT_EQ(c.m_TrailerHold.AddCargo(R(0), 5, 15), 5);
        ASSERT_EQ(c.m_CabHold.AddCargo(R(3), 1, 70), 1);
        c.m_CareerUpgrades.SetOwned(&w().m_StdUpgrades[0]);
        c.RecordSale(&w().m_Locations[1], R(0), 250, 10);
        c.RecordSale(&w().m_Locations[2], R(3), -40, 2);
        c.RecordPurchase(&w().m_Locations[0], R(0), 300, 15);
        c.m_BonusTally.AddEvent(0, 80);
        c.m_BonusTally.AddEvent(1, 50);
        c.m_BonusTally.AddEvent(BonusTally::EXTRA_LINE, 250);
        c.m_Delivery.m_Location = &w().m_Locations[0];
        c.m_Delivery.m_Destination = &w().m_Locations[1];
        c.m_Delivery.m_Option = 1;
        c.m_FirstCounter = 3;
        c.m_SecondCounter = 4;
        w().m_Jurors[0].PayAll();
        w().m_GalleryMap.CheckUnlocks(-1);
        for (int i = 0; i < 3; ++i) {
            w().AdvanceJourney();
        }
        GameLaunchInfo::SetupMission(nullptr, false, 1, -1, false, -1, -1);
        bool existed = false;
        ASSERT_EQ(g_HiddenObjects.Add(7, "HST_ONE", 2, 5, &existed), 0);
        ASSERT_EQ(g_HiddenObjects.Add(9, "HST_TWO", 3, 6, &existed), 1);
        g_HiddenObjects.m_Entries[1].present = 0;
        p.SetName("Trucker");
        p.m_Vibration = 0;
        p.m_JourneyCountdown = 6;
        p.m_BribeFlags[4] = 1;
        p.m_Radio.m_Station = 3;
        p.m_Radio.m_Clock = 123.5f;
    }
    void TearDown() override {
        g_HiddenObjects.Clear();
        CheatTable::Reset();
    }
    // A fresh profile and world, as before a save is loaded.
    void Fresh() {
        ASSERT_NE(PlayerProfile::Create(), nullptr);
        ASSERT_EQ(t.ReadDemo(), 0);
        g_HiddenObjects.Clear();
    }

    GameWorld& w() { return t.world(); }
    ResourceDef* R(int i) { return &w().m_Resources[i]; }
    TradeWorld t;
};

TEST_F(ProfileSave, AStartedCareerLoadsToAnEqualStateAndSavesTheSameBytes) {
    const std::vector<int32_t> stockAtSave = Stock(false);
    const Bytes plain = Save();
    const uint32_t seed = w().m_SeedWord;
    for (bool scramble : {false, true}) {
        SCOPED_TRACE(scramble ? "scrambled" : "plain");
        const Bytes saved = Save(VERSION, scramble);
        // The layout is exactly the save format's item by item.
        const std::vector<profilelayout::Item> items = profilelayout::Items(2);
        EXPECT_EQ(ReadU32(saved, 0), static_cast<uint32_t>(items.back().offset + items.back().size));
        EXPECT_FALSE(t.profile().IsChanged());
        t.profile().SetChanged();

        Fresh();
        ASSERT_TRUE(Load(saved));
        PlayerProfile& p = t.profile();
        CareerState& c = p.GetCareer();
        EXPECT_FALSE(p.IsChanged());
        EXPECT_STREQ(p.m_PlayerName, "Trucker");
        EXPECT_EQ(p.m_Vibration, 0);
        EXPECT_EQ(p.m_AlternateVibration, 1);
        EXPECT_EQ(p.m_JourneyCountdown, 6);
        EXPECT_EQ(p.m_BribeFlags[4], 1);
        EXPECT_EQ(c.m_Cash, 12345);
        EXPECT_EQ(c.m_Character, 29);
        EXPECT_EQ(c.m_StartingStatus, &w().m_StartingStatus[0]);
        EXPECT_EQ(c.m_CurrentLocation, &w().m_Locations[0]);
        EXPECT_EQ(c.m_TrailerHold.GetUnits(R(0)), 15);
        EXPECT_EQ(c.m_CabHold.GetUnits(R(3)), 3);
        EXPECT_EQ(c.m_CabHold.m_Truck, &w().m_Trucks[0]);
        EXPECT_EQ(c.m_TrailerHold.m_Container, &w().m_Containers[0]);
        EXPECT_TRUE(c.m_CareerUpgrades.IsOwned(&w().m_StdUpgrades[0]));
        EXPECT_FALSE(c.m_CareerUpgrades.IsOwned(&w().m_StdUpgrades[1]));
        EXPECT_EQ(c.GetStats().m_TotalProfit, 210);
        ASSERT_NE(c.GetStats().GetRecord(CareerStats::WORST_SALE), nullptr);
        EXPECT_EQ(c.GetStats().GetRecord(CareerStats::WORST_SALE)->resource, R(3));
        EXPECT_EQ(c.GetStats().GetRecord(CareerStats::LARGEST_PURCHASE)->amount, 300);
        EXPECT_EQ(c.m_BonusTally.GetTotal(), 80 + 50 + 250);
        EXPECT_EQ(c.m_Delivery.m_Destination, &w().m_Locations[1]);
        EXPECT_EQ(c.m_Delivery.m_Option, 1);
        EXPECT_EQ(c.m_FirstCounter, 3);
        EXPECT_EQ(c.m_SecondCounter, 4);
        EXPECT_EQ(w().m_Jurors[0].m_bribeRemaining, 0);
        EXPECT_TRUE(w().m_GalleryMap.m_Conditions[0].met);
        EXPECT_TRUE(w().m_GalleryMap.m_Conditions[29].met);
        EXPECT_EQ(w().FindMission(3)->m_status.bits,
                  MISSION_STARTED | MISSION_JUROR_MET | MISSION_OPEN | MISSION_REOPENED);
        EXPECT_TRUE(w().m_Traders[4].enabled); // the sub-trader the juror unlocks
        EXPECT_EQ(w().m_JourneyCount, 3u);
        EXPECT_EQ(w().m_SeedWord, seed);
        EXPECT_EQ(Stock(false), stockAtSave);
        EXPECT_EQ(p.m_LaunchInfo.m_Mission.code, 31);
        EXPECT_EQ(p.m_LaunchInfo.m_Mission.missionGame, 1);
        EXPECT_STREQ(p.m_LaunchInfo.m_MapArchive, "GVX"); // the demo has no miss1map.arc
        ASSERT_EQ(g_HiddenObjects.m_Count, 2);
        EXPECT_STREQ(g_HiddenObjects.m_Entries[1].name, "HST_TWO");
        EXPECT_EQ(g_HiddenObjects.m_Entries[1].present, 0);
        EXPECT_EQ(p.m_Radio.m_Station, 3);
        EXPECT_EQ(p.m_Radio.m_Clock, 123.5f);
        // Everything saved came back: a second save is the same, byte for byte.
        EXPECT_EQ(Save(), plain);
    }
}

TEST_F(ProfileSave, TwoLoadsOfOneSaveGiveTheSamePricesOverTwentyJourneys) {
    const Bytes saved = Save();
    std::vector<int32_t> runs[2];
    for (std::vector<int32_t>& prices : runs) {
        Fresh();
        ASSERT_TRUE(Load(saved));
        for (int journey = 0; journey < 20; ++journey) {
            w().AdvanceJourney();
            const std::vector<int32_t> now = Stock(true);
            prices.insert(prices.end(), now.begin(), now.end());
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(w().m_JourneyCount, 23u);
}

TEST_F(ProfileSave, AnOlderSaveGivesTheDefaultsOfTheItemsItLacks) {
    // A save of version 0.05: no journey countdown (0.07), radio (0.071), gallery
    // conditions (0.072), last-saved flag (0.073), outside-career byte (0.074) or
    // settings-kept flag (0.075).
    t.profile().m_SettingsKept = 1;
    t.profile().m_LastSavedFlag = 1;
    t.profile().m_Vibration = 1;
    t.profile().m_AlternateVibration = 0;
    const Bytes old = Save(0.05f);
    const Bytes full = Save();
    EXPECT_LT(old.size(), full.size());

    Fresh();
    LogCapture log;
    ASSERT_TRUE(Load(old));
    PlayerProfile& p = t.profile();
    // The vibration flags are items of every version: they come from the save.
    EXPECT_EQ(p.m_Vibration, 1);
    EXPECT_EQ(p.m_AlternateVibration, 0);
    EXPECT_EQ(p.m_JourneyCountdown, 0);
    EXPECT_EQ(p.m_SettingsKept, 0);
    EXPECT_EQ(p.m_LastSavedFlag, 0);
    EXPECT_EQ(p.m_LaunchInfo.m_Mission.outsideCareer, 0);
    EXPECT_FALSE(w().m_GalleryMap.m_Conditions[0].met);
    // The all-at-once flags come from the condition table, not from the save.
    EXPECT_TRUE(w().m_GalleryMap.m_Conditions[83].allAtOnce);
    EXPECT_EQ(p.m_Radio.m_Station, 0);
    // Items of 0.05 and before are there.
    EXPECT_EQ(p.GetCareer().m_BonusTally.GetExtraTotal(), 250);
    EXPECT_EQ(p.GetCareer().m_Cash, 12345);
    EXPECT_NE(log.text().find("Archive is older than code version"), std::string::npos);
}

TEST_F(ProfileSave, ASaveCutAtAnyItemBoundaryFailsCleanly) {
    const Bytes saved = Save();
    const std::vector<profilelayout::Item> items = profilelayout::Items(2);
    LogCapture log;
    int refused = 0;
    // Every boundary, except inside the second to last towns' producers and traders'
    // stock (the same items as the first ones, and thousands of them): there, only the
    // records' own boundaries.
    const int32_t repeatsFrom = profilelayout::Find(items, "producer count", 1);
    const int32_t repeatsTo = profilelayout::Find(items, "juror");
    int32_t cuts = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const profilelayout::Item& item = items[i];
        const bool repeated = static_cast<int32_t>(i) > repeatsFrom && static_cast<int32_t>(i) < repeatsTo;
        // The archive itself refuses data of under 4 bytes before the profile sees it.
        if (item.offset < 4 || (repeated && item.what[0] == '\0')) {
            continue;
        }
        ++cuts;
        const bool loaded = Load(Resealed(saved, static_cast<uint32_t>(item.offset)));
        EXPECT_FALSE(loaded) << "cut at " << item.offset;
        refused += loaded ? 0 : 1;
        EXPECT_FALSE(GFS::IsActive());
    }
    // And inside the last item.
    EXPECT_FALSE(Load(Resealed(saved, ReadU32(saved, 0) - 1)));
    EXPECT_EQ(refused, cuts);
    EXPECT_GT(cuts, 900);
    EXPECT_NE(log.text().find("LOAD ABORTED"), std::string::npos);
}

TEST_F(ProfileSave, DamagedSavesFailWithALog) {
    const Bytes saved = Save();
    const std::vector<profilelayout::Item> items = profilelayout::Items(2);
    auto offsetOf = [&](const char* what, int nth) {
        const int32_t index = profilelayout::Find(items, what, nth);
        EXPECT_GE(index, 0) << what;
        return GFS::HEADER_BYTES + items[static_cast<size_t>(index)].offset;
    };
    struct Case {
        const char* what;
        int nth;
        uint32_t value; // written as 4 bytes, or as fill bytes for a text
        const char* log;
    };
    const Case cases[] = {
        {"producer count", 0, 37, "producer count 37 is out of range"},
        {"producer count", 11, 0xFFFFFFFFu, "producer count -1 is out of range"},
        {"cargo slot count", 0, 37, "cargo slot count 37 is out of range"},
        {"cargo slot count", 1, 0x7FFFFFFFu, "cargo slot count 2147483647 is out of range"},
        {"delivery time count", 0, 4, "delivery time count 4 is out of range"},
        {"gallery item count", 0, 23, "gallery item count 23 is out of range"},
        {"tip count", 0, 54, "tip count 54 is out of range"},
        {"hidden object count", 0, 6, "hidden object count 6 is out of range"},
        {"seed word", 0, 0, "seed word is 0"},
        {"player name", 0, 'A', "player name has no terminator"},
        {"route map", 0, 'M', "route map has no terminator"},
        {"second name", 0, 'S', "second name has no terminator"},
        {"hidden object name", 1, 'H', "hidden object name has no terminator"},
        {"ident", 0, 'X', "does not begin with PROFILEDATA"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.what) + " " + std::to_string(k.nth));
        Bytes damaged = saved;
        const int32_t at = offsetOf(k.what, k.nth);
        const profilelayout::Item& item = items[static_cast<size_t>(profilelayout::Find(items, k.what, k.nth))];
        if (item.size == 4) {
            WriteU32(damaged, static_cast<size_t>(at), k.value);
        } else {
            std::memset(&damaged[static_cast<size_t>(at)], static_cast<int>(k.value), static_cast<size_t>(item.size));
        }
        LogCapture log;
        EXPECT_FALSE(Load(Resealed(damaged)));
        EXPECT_NE(log.text().find(k.log), std::string::npos) << log.text();
        EXPECT_FALSE(GFS::IsActive());
    }
    // Every loaded text is terminated inside its field, whatever the save held.
    EXPECT_EQ(t.profile().m_PlayerName[PROFILE_NAME_BYTES - 1], '\0');
    EXPECT_EQ(t.profile().m_LaunchInfo.m_MapArchive[LAUNCH_NAME_BYTES - 1], '\0');
    EXPECT_EQ(t.profile().m_LaunchInfo.m_SecondName[LAUNCH_NAME_BYTES - 1], '\0');
    EXPECT_EQ(g_HiddenObjects.m_Entries[1].name[HIDDEN_OBJECT_NAME_BYTES - 1], '\0');
}

TEST_F(ProfileSave, TheArchiveRefusesANewerVersionAndABadChecksum) {
    Bytes newer = Save();
    const float version = 0.077f;
    std::memcpy(&newer[4], &version, 4);
    LogCapture log;
    EXPECT_FALSE(Load(newer));
    EXPECT_NE(log.text().find("newer than code"), std::string::npos);

    Bytes flipped = Save();
    flipped[GFS::HEADER_BYTES + 40] ^= 0x10;
    EXPECT_FALSE(Load(flipped));
    EXPECT_NE(log.text().find("check sum failed"), std::string::npos);
}

} // namespace

namespace {

TEST_F(ProfileSave, OutsideASaveTheFindsAnswerNothingAndTheSerialisersRefuse) {
    LogCapture log;
    EXPECT_EQ(w().FindLocationById(100), nullptr);
    EXPECT_EQ(w().FindResourceById(600), nullptr);
    EXPECT_NE(log.text().find("FindLocationById(100) outside a save or load"), std::string::npos);
    EXPECT_FALSE(w().Serialize());
    EXPECT_NE(log.text().find("WARNING - GFS not active"), std::string::npos);
    EXPECT_FALSE(t.profile().Serialize());
    EXPECT_STREQ(t.profile().m_PlayerName, "Trucker");
}

TEST_F(ProfileSave, ASaveThatDoesNotFitFailsAndLeavesTheProfileChanged) {
    t.profile().SetChanged();
    LogCapture log;
    ASSERT_EQ(GFS::Prepare(GFS::MODE_SAVE, 2000, VERSION, false, nullptr), 1);
    EXPECT_FALSE(t.profile().Serialize());
    EXPECT_FALSE(GFS::IsActive());
    EXPECT_TRUE(t.profile().IsChanged());
    EXPECT_NE(log.text().find("SAVE ABORTED"), std::string::npos);
}

TEST(HiddenObjectTable, EntriesAreFoundByBlockAndNameAndTheTableHoldsFive) {
    HiddenObjects table;
    bool existed = true;
    EXPECT_EQ(table.Add(10, "HST_A", 1, 2, &existed), 0);
    EXPECT_FALSE(existed);
    table.m_Entries[0].present = 0;
    // The same block and name is the same entry, which keeps its flag.
    EXPECT_EQ(table.Add(10, "HST_A", 5, 5, &existed), 0);
    EXPECT_TRUE(existed);
    EXPECT_EQ(table.m_Entries[0].present, 0);
    EXPECT_EQ(table.m_Entries[0].triggerType, 1);
    // A second object of the same block, and the same name in another block, are entries
    // of their own: collecting one never hides the other.
    EXPECT_EQ(table.Add(10, "HST_OTHER", 5, 5, &existed), 1);
    EXPECT_FALSE(existed);
    EXPECT_EQ(table.m_Entries[1].present, 1);
    EXPECT_EQ(table.Add(11, "HST_A", 5, 5, &existed), 2);
    EXPECT_FALSE(existed);
    EXPECT_EQ(table.m_Entries[2].present, 1);
    for (int32_t block = 12; block < 14; ++block) {
        EXPECT_EQ(table.Add(block, ("HST_" + std::to_string(block)).c_str(), 0, 0, &existed), block - 9);
    }
    EXPECT_EQ(table.m_Count, 5);
    LogCapture log;
    EXPECT_EQ(table.Add(20, "HST_FULL", 0, 0, &existed), -1);
    EXPECT_NE(log.text().find("table of 5 is full"), std::string::npos);
    table.Clear();
    EXPECT_EQ(table.Add(20, std::string(32, 'n').c_str(), 0, 0, &existed), -1);
    EXPECT_EQ(table.Add(20, nullptr, 0, 0, &existed), -1);
    EXPECT_EQ(table.m_Count, 0);
}

} // namespace

} // namespace profile_save_test
