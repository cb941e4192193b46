// GameWorld::Load: the polled load from the archive in the data bank, its failures,
// keeping progress over a reload, and the demo world it reads.
#include "ArchiveWriter.h"
#include "Headless.h"
#include "TradeTestSupport.h"
#include "core/ArcBank.h"
#include "core/Archive.h"
#include "core/DataBanks.h"
#include "trading/world/GameWorld.h"
#include "trading/world/WorldTypes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace game_world_load_test {

namespace {

// Builds an archive with a single entry whose record is the text itself, without a terminating
// zero. The result is a string because PutArchive takes one; it may hold zero bytes, so its size
// has to be kept with it.
std::string ArchiveWith(const std::string& fileName, const std::string& content) {
    arcwriter::Entry e;
    e.type = 0;
    e.name = fileName;
    e.record.assign(content.begin(), content.end());
    const std::vector<uint8_t> bytes = arcwriter::Build({e});
    return std::string(bytes.begin(), bytes.end());
}

// Runs in a folder of its own, where the archive is found by its plain name, with a
// data bank to stream into.
class WorldLoad : public ::testing::Test {
protected:
    void SetUp() override {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        // The old folder is remembered before the change, because TearDown has to return to it.
        m_OldDir = buf;
        ASSERT_EQ(chdir(m_Dir.path().c_str()), 0);
        SetArchiveCreator(nullptr);
        // The pool comes first, since the bank made after it takes its slots from there; TearDown
        // goes the other way round.
        ASSERT_TRUE(T_ARCBANK::InitSlotPool(4096));
        g_DataBank = T_ARCBANK::CreateSubBank("Data");
        ASSERT_TRUE(g_DataBank->Allocate(256, 4096, 0));
        // This call takes no world, so the indices it resets are shared by all worlds and would
        // otherwise carry over from an earlier test.
        ResetWorldArrayIndices();
    }
    void TearDown() override {
        // Archives go first, while the bank that holds their data still exists. The global pointer
        // is cleared before the banks are deleted, so it never points to a deleted one.
        UnloadAllArchives();
        g_DataBank = nullptr;
        T_ARCBANK::DeleteAllBanks();
        T_ARCBANK::ReleaseSlotPool();
        EXPECT_EQ(chdir(m_OldDir.c_str()), 0);
    }
    void PutArchive(const std::string& bytes) { m_Dir.write(GameWorld::ARCHIVE_NAME, bytes); }
    // Polls the load once per frame as the start-up does; the number of calls until it
    // answered true, or -1 when it never did.
    int Poll(GameWorld& world, bool keepProgress, int limit = 100) {
        // Counts calls of Load, not frames: an answer on the first call returns 1 without any
        // UpdateArchives. The limit keeps a load that never ends from hanging the test.
        for (int call = 1; call <= limit; ++call) {
            if (world.Load(keepProgress)) {
                return call;
            }
            // Streaming moves on here, between two calls. Without it Load would ask about an
            // archive that makes no progress.
            UpdateArchives();
        }
        return -1;
    }

    TempDir m_Dir;
    std::string m_OldDir;
};

// Checks fields against the demo text and pointers against this world's own tables, so a reference
// that resolved to another entry, or to another world, fails. Both ways of reading the demo,
// straight from text and through the archive, are held to it.
void ExpectDemoWorld(const GameWorld& w) {
    // Four containers, the cab at index 3, one resource for each.
    const int32_t trailerNames[] = {95, 96, 97, 98};
    for (int i = 0; i < WORLD_CONTAINERS; ++i) {
        EXPECT_EQ(w.m_Containers[i].m_NameId, trailerNames[i]);
        EXPECT_EQ(w.m_Containers[i].m_Id, i);
        EXPECT_GT(w.m_Containers[i].m_Size, 0);
        EXPECT_GT(w.m_Containers[i].m_NumSlots, 0);
        EXPECT_LE(w.m_Containers[i].m_NumSlots, CARGO_SLOTS);
        EXPECT_EQ(w.m_Resources[i].m_ContainerType, &w.m_Containers[i]);
        EXPECT_GE(w.m_Resources[i].m_UnitSize, 1);
    }
    EXPECT_EQ(w.m_Containers[CAB_CONTAINER_ID].m_Buyable, 0);
    // The demo has four resources, so the entry after them must still be empty.
    EXPECT_EQ(w.m_Resources[4].m_NameId, 0);
    EXPECT_EQ(w.m_StdUpgrades[0].m_NameId, 285);
    EXPECT_EQ(w.m_StdUpgrades[1].m_NameId, 286);
    EXPECT_EQ(w.m_StdUpgrades[2].m_NameId, 283);
    for (int i = 0; i < WORLD_TRUCKS; ++i) {
        EXPECT_EQ(w.m_Trucks[i].m_NameId, 29 + i);
        EXPECT_GE(w.m_Trucks[i].m_NumDesigns, 1);
    }
    // Four towns entered at action points 1-4, and the sub-trader's stop.
    for (int i = 0; i < 4; ++i) {
        const Location& town = w.m_Locations[i];
        EXPECT_EQ(town.m_APointNumber, i + 1);
        EXPECT_EQ(std::strlen(town.m_Tag), 2u);
        EXPECT_GT(town.m_SatIconX, 0);
        EXPECT_NE(town.m_Production[0].m_Definition, nullptr);
        // A step of 0 would leave the production standing still from journey to journey.
        EXPECT_NE(town.m_Production[0].m_ProdFluctuator.m_Step, 0);
        const Trader& trader = w.m_Traders[i];
        EXPECT_EQ(trader.m_CurrLocation, &town);
        EXPECT_EQ(trader.m_IsSubTrader, 0);
        for (int s = 0; s < 4; ++s) {
            const StoreItem& item = trader.m_Stock[s];
            EXPECT_NE(item.m_Definition, nullptr);
            // Quantities need only differ, so the minimum may lie above the maximum. Prices have
            // to run upwards.
            EXPECT_NE(item.m_MinQuantity, item.m_MaxQuantity);
            EXPECT_LT(item.m_MinPrice, item.m_MaxPrice);
            EXPECT_NE(item.m_PriceFluctuator.m_Step, 0);
        }
        const StartingStatus& start = w.m_StartingStatus[i];
        EXPECT_EQ(start.m_CharacterNameId, 29 + i);
        EXPECT_EQ(start.m_Truck, &w.m_Trucks[i]);
        EXPECT_EQ(start.m_CabContainer, &w.m_Containers[CAB_CONTAINER_ID]);
        EXPECT_NE(start.m_Location, nullptr);
        EXPECT_NE(start.m_TrailerType, nullptr);
    }
    const Trader& sub = w.m_Traders[4];
    EXPECT_EQ(sub.m_IsSubTrader, 1);
    // The sub-trader starts locked and therefore does not count as an active trader. Juror 0
    // points to it as the one to unlock and still has a bribe outstanding.
    EXPECT_EQ(sub.enabled, 0);
    EXPECT_EQ(sub.m_CurrLocation, &w.m_Locations[4]);
    EXPECT_NE(sub.m_Stock[0].m_Definition, nullptr);
    EXPECT_NE(w.m_Locations[4].m_Production[0].m_Definition, nullptr);
    EXPECT_EQ(w.m_Jurors[0].m_unlockSubT, &sub);
    EXPECT_GT(w.m_Jurors[0].m_bribeRemaining, 0);
    EXPECT_EQ(w.m_barMen[0].currLocation, &w.m_Locations[0]);
    // The opening mission at entry 0 and eleven missions at the index of their number, open
    // in mission mode (the final duel among them).
    EXPECT_EQ(w.m_Missions[0].m_NameId, 330);
    EXPECT_EQ(w.m_Missions[0].m_MissionNumber, 0);
    // Missions 0 to 11 make twelve. The checks around this line show that index and mission number
    // agree at 0, 8 and 11.
    EXPECT_EQ(w.m_EnabledMissions, 12);
    EXPECT_EQ(w.m_Missions[11].m_NameId, 334);
    EXPECT_EQ(w.m_Missions[11].m_MissionNumber, 11);
    EXPECT_EQ(w.m_Missions[3].m_NameId, 325);
    EXPECT_EQ(w.m_Missions[3].m_Index, 3);
    EXPECT_EQ(w.m_Missions[8].m_NameId, 337);
    EXPECT_EQ(w.m_Missions[8].m_MissionNumber, 8);
    EXPECT_EQ(w.m_Missions[8].m_status.bits, MISSION_STARTED);
    EXPECT_EQ(w.m_DeliveryBonus[0].m_Destination, &w.m_Locations[1]);
    EXPECT_EQ(w.m_smashableBonus[1].m_smashableType, 2);
    for (int i = 1; i < WORLD_DEAL_BOUNDARIES; ++i) {
        // GetTradeDealGrade takes the first boundary the value is below, so a boundary not above
        // the one before it could never be chosen.
        EXPECT_LT(w.m_TradeDealBourdries[i - 1], w.m_TradeDealBourdries[i]);
    }
    EXPECT_EQ(w.m_GalleryMap.m_ItemCount, 3);
    EXPECT_EQ(w.m_TipControl.tips[0].TextId, 474);
    EXPECT_STREQ(w.m_TipControl.tips[1].m_SpeechBankName, "HoboDanger");
}

} // namespace

TEST(DemoWorld, ReadsWithoutAReportAndHoldsTheDemoContent) {
    ResetWorldArrayIndices();
    auto world = std::make_unique<GameWorld>();
    const std::string text = DemoWorldText();
    ASSERT_FALSE(text.empty());
    LogCapture log;
    // Starts as false, so the true expected afterwards has to come from the read. The return value
    // counts the reports, and 0 means the whole text was understood.
    bool root = false;
    EXPECT_EQ(world->ReadText(text.data(), static_cast<int32_t>(text.size()), "GameWorld.txt", &root), 0)
        << log.text();
    EXPECT_TRUE(root);
    ExpectDemoWorld(*world);
}

TEST_F(WorldLoad, StreamsTheArchiveReadsTheTextAndWaitsForTheArchiveToGo) {
    PutArchive(ArchiveWith("GameWorld.txt", DemoWorldText()));
    auto world = std::make_unique<GameWorld>();
    LogCapture log;
    const int calls = Poll(*world, false);
    // Load does not block: it returns false until a step is finished and does its work over
    // several frames.
    EXPECT_GT(calls, 3) << "one step per call: stream, wait, read, wait";
    EXPECT_EQ(world->GetLoadResult(), WorldLoadResult::LOADED) << log.text();
    EXPECT_EQ(world->GetLoadReportCount(), 0) << log.text();
    // Load answers true only once the archive has left the list, so neither this check nor the one
    // on the bank needs further frames.
    EXPECT_FALSE(IsArchiveListed(GameWorld::ARCHIVE_NAME));
    EXPECT_TRUE(g_DataBank->IsEmpty()) << "the archive's slots went back";
    ExpectDemoWorld(*world);
}

TEST_F(WorldLoad, FailuresEndAtOnceAndLeaveTheWorldAsItWas) {
    struct Case {
        const char* name;
        bool bank;
        std::string archive; // empty: no archive file
        const char* log;
        int maxCalls;
    };
    // The first two cases are known before any streaming starts, so they must be answered on the
    // first call. The other two show only after the archive has been streamed, which takes some
    // frames, hence up to 5 calls.
    const Case cases[] = {
        {"no archive", true, "", "the archive cannot be streamed", 1},
        {"no data bank", false, ArchiveWith("GameWorld.txt", DemoWorldText()), "there is no data bank", 1},
        {"damaged archive", true, "not an archive at all, just some bytes", "the archive failed to load", 5},
        {"no GameWorld.txt in the archive", true, ArchiveWith("Other.txt", "GameWorld { }"),
         "GameWorld.txt is not in the archive", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the archive of the previous case, so the case with an empty string really has no
        // file.
        unlink(GameWorld::ARCHIVE_NAME);
        if (!c.archive.empty()) {
            PutArchive(c.archive);
        }
        // The case without a bank only clears the global pointer; the bank itself lives on. The
        // pointer is put back right after polling, before UpdateArchives runs again and before the
        // next case needs it.
        T_ARCBANK* bank = g_DataBank;
        if (!c.bank) {
            g_DataBank = nullptr;
        }
        auto world = std::make_unique<GameWorld>();
        // Planted values that the demo text would overwrite, so a load that touched the world
        // before failing would show.
        world->m_Locations[0].m_NameId = 4242;
        world->m_TipControl.tips[0].m_Shown = 1;
        LogCapture log;
        const int calls = Poll(*world, false);
        g_DataBank = bank;
        EXPECT_GE(calls, 1);
        EXPECT_LE(calls, c.maxCalls);
        EXPECT_EQ(world->GetLoadResult(), WorldLoadResult::FAILED);
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        EXPECT_TRUE(log.contains("ERROR: GameWorld::Load"));
        EXPECT_EQ(world->m_Locations[0].m_NameId, 4242) << "the world keeps what it had";
        EXPECT_EQ(world->m_TipControl.tips[0].m_Shown, 1);
        // A failure is answered without waiting for the archive to go, unlike a success, so a few
        // frames pass before the list is checked.
        for (int i = 0; i < 4; ++i) {
            UpdateArchives();
        }
        EXPECT_FALSE(IsArchiveListed(GameWorld::ARCHIVE_NAME)) << "the failed archive was released";
    }
}

TEST_F(WorldLoad, ATextWithoutTheWorldOrWithReportsSaysSo) {
    auto world = std::make_unique<GameWorld>();
    // The text reads without an error but brings no world, which counts as a failure and not as an
    // empty world.
    PutArchive(ArchiveWith("GameWorld.txt", "; nothing but a comment\n"));
    LogCapture log;
    ASSERT_GT(Poll(*world, false), 0);
    EXPECT_EQ(world->GetLoadResult(), WorldLoadResult::FAILED);
    EXPECT_TRUE(log.contains("holds no GameWorld record")) << log.text();

    unlink(GameWorld::ARCHIVE_NAME);
    // An unknown word costs one report but does not fail the load: the name read before it is
    // kept. Loading into the same world also shows that Load can start afresh after it has
    // answered.
    PutArchive(ArchiveWith("GameWorld.txt", "GameWorld { m_Locations [ 0 ] { m_NameId 100 bogus } }"));
    ASSERT_GT(Poll(*world, false), 0);
    EXPECT_EQ(world->GetLoadResult(), WorldLoadResult::LOADED);
    EXPECT_EQ(world->GetLoadReportCount(), 1);
    EXPECT_EQ(world->m_Locations[0].m_NameId, 100);
}

TEST_F(WorldLoad, KeepingProgressKeepsTheGalleryTheTipsAndTwoMissionBits) {
    PutArchive(ArchiveWith("GameWorld.txt", DemoWorldText()));
    auto world = std::make_unique<GameWorld>();
    ASSERT_GT(Poll(*world, false), 0);
    ASSERT_EQ(world->GetLoadResult(), WorldLoadResult::LOADED);

    // Progress made during play.
    world->m_GalleryMap.SetConditionMet(2, true);
    world->m_GalleryMap.Items[2].Unlocked = 1;
    world->m_GalleryMap.Items[2].m_New = 1;
    world->m_TipControl.tips[1].m_Shown = 1;
    world->m_TipControl.m_Mode = 2;
    ASSERT_TRUE(world->m_TipControl.m_Text.Set("kept with the tips"));
    // Of these four bits the reload keeps the first two and drops MISSION_OPEN and
    // MISSION_JUROR_MET. Mission 7 below loses MISSION_WON in the same way, and the countdown goes
    // back to 0.
    world->m_Missions[3].m_status.bits =
        MISSION_STARTED | MISSION_WON_OUTSIDE_CAREER | MISSION_OPEN | MISSION_JUROR_MET;
    world->m_Missions[3].m_status.countdown = 4;
    world->m_Missions[7].m_status.bits = MISSION_STARTED | MISSION_WON;
    // Stock and bribes belong to a career and not to the kept progress, so they return to the
    // text's 400 and 3000.
    world->m_Traders[0].m_Stock[0].m_CurrQuantity = 1;
    world->m_Jurors[0].m_bribeRemaining = 0;

    ASSERT_GT(Poll(*world, true), 0);
    ASSERT_EQ(world->GetLoadResult(), WorldLoadResult::LOADED);
    EXPECT_EQ(world->m_GalleryMap.m_Conditions[2].met, 1);
    EXPECT_EQ(world->m_GalleryMap.Items[2].Unlocked, 1);
    EXPECT_EQ(world->m_GalleryMap.Items[2].m_New, 1);
    EXPECT_EQ(world->m_TipControl.tips[1].m_Shown, 1);
    EXPECT_EQ(world->m_TipControl.m_Mode, 2);
    // The tips own a text besides their plain fields, and it has to survive the reload with them.
    EXPECT_STREQ(world->m_TipControl.m_Text.Get(), "kept with the tips");
    EXPECT_EQ(world->m_Missions[3].m_status.bits, MISSION_STARTED | MISSION_WON_OUTSIDE_CAREER)
        << "only 0x04 and 0x40 survive; the rest comes fresh from the text";
    EXPECT_EQ(world->m_Missions[3].m_status.countdown, 0);
    EXPECT_EQ(world->m_Missions[7].m_status.bits, MISSION_STARTED);
    EXPECT_EQ(world->m_Traders[0].m_Stock[0].m_CurrQuantity, 400);
    EXPECT_EQ(world->m_Jurors[0].m_bribeRemaining, 3000);

    // Without keeping progress everything comes from the text.
    ASSERT_GT(Poll(*world, false), 0);
    EXPECT_EQ(world->m_GalleryMap.m_Conditions[2].met, 0);
    EXPECT_EQ(world->m_TipControl.tips[1].m_Shown, 0);
    // MISSION_WON_OUTSIDE_CAREER, which survived the previous reload, is gone. MISSION_STARTED is
    // there because the text sets it.
    EXPECT_EQ(world->m_Missions[3].m_status.bits, MISSION_STARTED) << "the text's own status";
    EXPECT_STREQ(world->m_TipControl.m_Text.Get(), "");
}

} // namespace game_world_load_test
