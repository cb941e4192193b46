// The main menu's two launch blocks over the demo world and a career of character 29
// (truck 1, trailer type 1): the opening mission of a new career, and the career with
// the leading flag byte and the map panel's skip flag.
#include "Headless.h"
#include "TradeTestSupport.h"
#include "frontend/GSMainMenuState.h"

#include <gtest/gtest.h>

#include <string>

namespace main_menu_launch_test {

namespace {

// Both launch blocks are built by static functions that take only the block to fill and find the
// current profile themselves. The fixture therefore sets up a world whose profile and career they
// read, and the tests check the block together with what the calls leave behind: the profile's
// game mode, its changed mark and the map panel's skip flag. That flag is a global, so it is
// cleared before and after each test.
class MainMenuLaunch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(t.ReadDemo(), 0);
        t.profile().StartCareer(800);
        // The tests compare with a literal 1 for truck and trailer, so a career that starts
        // otherwise must stop them here.
        ASSERT_EQ(t.career().GetTruckNumber(), 1);
        ASSERT_EQ(t.career().GetTrailerType(), 1);
        // Mode 0 is neither builder's mode, so either one has to change it. The changed mark is
        // cleared afterwards, so that only the builder's own change can set it.
        t.profile().m_GameMode = 0;
        t.profile().ClearChanged();
        g_MapPanelSkipLoadStep = 0;
    }
    void TearDown() override { g_MapPanelSkipLoadStep = 0; }
    TradeWorld t;
};

TEST_F(MainMenuLaunch, TheOpeningMissionIsMissionZeroInMissionModeWithTheCareersTruckAndTrailer) {
    GameLaunchInfo launch;
    launch.m_Character = 3; // whatever an older block held is reset first
    launch.m_OptionWord3 = 9;
    LogCapture log;
    GSMainMenuState::BuildOpeningMission(&launch);
    EXPECT_EQ(t.profile().m_GameMode, 2);
    EXPECT_TRUE(t.profile().IsChanged()) << "the mode changed";

    EXPECT_EQ(launch.m_Mission.code, 0) << "mission 0 has no mission code";
    // Mission 0 has the same code as no mission, so this flag is what tells the two apart.
    EXPECT_EQ(launch.m_Mission.missionGame, 1);
    EXPECT_EQ(launch.m_Character, 1) << "6 is the career's truck";
    EXPECT_EQ(launch.m_Mode, 7);
    EXPECT_EQ(launch.m_TrailerType, 1) << "4 is the career's trailer";
    EXPECT_EQ(launch.m_Solo, 0) << "with the career's trailer";
    EXPECT_EQ(launch.m_VehicleKind, 0);
    EXPECT_EQ(launch.m_OptionWord3, 1) << "a fresh block";
    // The map archive falls back to this name when the mission's own archive is not found.
    EXPECT_STREQ(launch.m_MapArchive, "GVX") << "miss0map.arc is not in the demo";

    // Another character's profile gets the same truck and trailer.
    t.profile().StartCareer(801);
    const int32_t truck = t.career().GetTruckNumber(), trailer = t.career().GetTrailerType();
    // If the second career also had truck 1, the checks below could not tell a value read from the
    // career from a fixed one.
    ASSERT_NE(truck, 1);
    // Writing the mode it already has must not mark the profile as changed.
    t.profile().m_GameMode = 2;
    t.profile().ClearChanged();
    GSMainMenuState::BuildOpeningMission(&launch);
    EXPECT_EQ(launch.m_Character, truck);
    EXPECT_EQ(launch.m_TrailerType, trailer);
    EXPECT_FALSE(t.profile().IsChanged()) << "the mode was already 2";
}

TEST_F(MainMenuLaunch, TheCareerStartsInCareerModeAndAStoredCareerMissionSetsTheLeadingByte) {
    struct Case {
        const char* what;
        int32_t code;
        uint8_t missionGame, outsideCareer, leadingBefore;
        // The leading byte becomes 1 when a mission code is stored, it is a mission game and it is
        // not outside the career; each of the next three cases breaks one of these conditions.
        uint8_t wantLeading, wantSkip;
    };
    const Case cases[] = {
        {"a career mission stored", 33, 1, 0, 0, 1, 1},
        {"no mission code", 0, 1, 0, 0, 0, 0},
        {"not a mission game", 33, 0, 0, 0, 0, 0},
        {"a mission outside the career", 33, 1, 1, 0, 0, 0},
        {"the byte already set", 0, 0, 1, 1, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PlayerProfile& p = t.profile();
        p.m_GameMode = 2;
        p.ClearChanged();
        p.m_StatusBytes[0] = k.leadingBefore;
        p.m_LaunchInfo.m_Mission.code = k.code;
        p.m_LaunchInfo.m_Mission.missionGame = k.missionGame;
        p.m_LaunchInfo.m_Mission.outsideCareer = k.outsideCareer;
        // Cleared for each case, because the first one sets it and the next expects 0.
        g_MapPanelSkipLoadStep = 0;
        GameLaunchInfo launch;
        launch.m_Mission.code = 40; // not the profile's block: reset first
        GSMainMenuState::BuildCareer(&launch);
        EXPECT_EQ(p.m_GameMode, 1);
        EXPECT_TRUE(p.IsChanged());
        EXPECT_EQ(p.m_StatusBytes[0], k.wantLeading);
        EXPECT_EQ(g_MapPanelSkipLoadStep, k.wantSkip);
        // Neither the 40 left in the block nor the profile's 33 comes through: a stored mission
        // affects only the byte and the flag.
        EXPECT_EQ(launch.m_Mission.code, 0);
        EXPECT_EQ(launch.m_Character, 1) << "the career's truck";
        EXPECT_EQ(launch.m_TrailerType, 1);
        EXPECT_EQ(launch.m_OptionByte, 1) << "every optional value is the default";
        EXPECT_NE(launch.m_StartEvent, 2) << "not at the trading post";
    }
}

} // namespace

} // namespace main_menu_launch_test
