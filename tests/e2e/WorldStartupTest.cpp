// The game started from the assembled game tree reads its trading world at start-up.
#include "GameTree.h"
#include "shell/CGVX.h"
#include "shell/GameClock.h"
#include "shell/InGame.h"
#include "trading/world/GameWorld.h"
#include "trading/world/PlayerProfile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace world_startup_test {

namespace {

struct WorldProbe {
    uint32_t frames = 0;
    uint32_t loadedAt = 0;
    bool profileAtLoad = false;
};

// Ends the run a few frames after the world's load has finished (or after 10 s of frames).
void Hook(void* context) {
    WorldProbe& probe = *static_cast<WorldProbe*>(context);
    ++probe.frames;
    const WorldLoadResult result = g_GameWorld->GetLoadResult();
    if (probe.loadedAt == 0 && (result == WorldLoadResult::LOADED || result == WorldLoadResult::FAILED)) {
        probe.loadedAt = probe.frames;
        probe.profileAtLoad = g_PlayerProfile != nullptr;
    }
    if ((probe.loadedAt && probe.frames >= probe.loadedAt + 5) || probe.frames >= 600) {
        g_QuitFlag = 1;
    }
}

} // namespace

TEST(WorldStartup, TheGameReadsItsWorldFromTheAssembledTreeWithoutAReport) {
    namespace fs = std::filesystem;
    GameTree tree;
    // The assembled tree's data and scripts (the registry values stay the fixture's).
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(GRAVONNE_GAME_TREE "/pc/data", tree.game() + "/pc/data", options);
    fs::copy(GRAVONNE_GAME_TREE "/GameSpecific", tree.game() + "/GameSpecific", options);
    fs::copy(GRAVONNE_GAME_TREE "/lang", tree.game() + "/lang", options);
    ASSERT_TRUE(fs::exists(tree.game() + "/pc/data/cdfiles.dat"));

    GameClock::ResetAll();
    g_QuitFlag = 0;
    g_FrameCounter = 0;
    WorldProbe probe;
    SetPlatformFrameHook(Hook, &probe);
    LogCapture log;
    CGVX app;
    char program[] = "gravonne";
    char* argv[] = {program};
    EXPECT_EQ(AfxWinMain(&app, 1, argv), 0);
    SetPlatformFrameHook(nullptr, nullptr);
    g_QuitFlag = 0;

    ASSERT_GT(probe.loadedAt, 0u) << log.text();
    EXPECT_EQ(g_GameWorld->GetLoadResult(), WorldLoadResult::LOADED) << log.text();
    EXPECT_EQ(g_GameWorld->GetLoadReportCount(), 0) << log.text();
    EXPECT_TRUE(log.contains("trading world read from GameWorld.txt with 0 report(s)")) << log.text();
    EXPECT_FALSE(log.contains("ERROR")) << log.text();
    // What the demo world holds.
    EXPECT_EQ(g_GameWorld->m_Containers[3].m_NameId, 98);
    EXPECT_EQ(g_GameWorld->m_Locations[3].m_APointNumber, 4);
    EXPECT_EQ(g_GameWorld->m_Traders[4].m_IsSubTrader, 1);
    EXPECT_EQ(g_GameWorld->m_Missions[0].m_NameId, 330) << "the opening mission";
    EXPECT_EQ(g_GameWorld->m_EnabledMissions, 12);
    EXPECT_EQ(g_GameWorld->m_Missions[11].m_NameId, 334);
    // The profile came before the world, whose traders were rated against it; it goes
    // at exit.
    EXPECT_TRUE(probe.profileAtLoad);
    EXPECT_GE(g_GameWorld->m_Traders[0].m_Stock[0].m_DealGrade, 0);
    EXPECT_EQ(g_PlayerProfile, nullptr);
}

} // namespace world_startup_test
