// The mission menu's carousel (moving along the row with its scroll offset, locked
// missions, the window of pictures drawn), the intro page's logo names and the launch
// block of a mission-mode game over the demo world.
#include "Headless.h"
#include "frontend/GSMissionIntroState.h"
#include "frontend/GSMissionMenuState.h"
#include "trading/world/GameLaunchInfo.h"
#include "trading/world/PlayerProfile.h"

#include "TradeTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace mission_menu_test {

namespace {

// The four flags of Step are, in order, accept, back, left and right, as the carousel tests use
// them. This test only moves, so it can pass a null menu.
TEST(MissionCarousel, MovesAlongTheRowScrollingOnlyInsideItAndStopsAtTheEnds) {
    MissionCarousel c(nullptr, 6);
    // Right from the first: the row scrolls for new indices 2 to count - 2.
    const float rightScroll[] = {0.0f, 1.0f, 2.0f, 3.0f, 3.0f};
    // With six missions the new index 1 leaves the scroll at 0, the indices 2, 3 and 4 add one
    // each, and index 5 leaves it at 3.
    for (int i = 0; i < 5; ++i) {
        c.Step(false, false, false, true);
        EXPECT_EQ(c.GetIndex(), i + 1);
        EXPECT_FLOAT_EQ(c.GetScroll(), rightScroll[i]) << "at " << i + 1;
    }
    c.Step(false, false, false, true);
    EXPECT_EQ(c.GetIndex(), 5) << "the last stays the last";
    // Left back: the row scrolls back for new indices 1 to count - 3.
    for (int i = 0; i < 6; ++i) c.Step(false, false, true, false);
    // Five of the six steps lead from 5 to 0 and the sixth stays there. The scroll drops from 3 to
    // 0 at the new indices 3, 2 and 1, and does not move at 4 or 0.
    EXPECT_EQ(c.GetIndex(), 0);
    EXPECT_FLOAT_EQ(c.GetScroll(), 0.0f);
}

TEST(MissionCarousel, ALockedMissionCannotBeChosenAndBackSetsTheBackFlag) {
    // A real menu is needed here, because accepting an open mission sets the start flag on the
    // menu and not on the carousel.
    GSMissionMenuState menu;
    MissionCarousel c(&menu, 2);
    // The third argument locks the mission and the fourth marks it completed, so mission 0 is
    // locked and mission 1 is open but already done.
    c.SetMission(0, nullptr, true, false);
    c.SetMission(1, nullptr, false, true);
    c.Step(true, false, false, false);
    EXPECT_FALSE(menu.IsStartSet());
    EXPECT_TRUE(c.IsLocked(0));
    EXPECT_TRUE(c.IsCompleted(1));
    // Moves on to mission 1. The same accept that had no effect on the locked mission must now set
    // the start flag, so being completed does not bar a mission.
    c.Step(false, false, false, true);
    c.Step(true, false, false, false);
    EXPECT_TRUE(menu.IsStartSet());
    EXPECT_FALSE(c.GetBack());
    c.Step(false, true, false, false);
    EXPECT_TRUE(c.GetBack());
}

TEST(MissionCarousel, FewerThanFourMissionsAreAllDrawnElseAWindowOfThreeAroundTheCurrent) {
    struct Case {
        int32_t count, index, first, shown;
    };
    // For six missions the window starts one before the index, kept within 0 to 3: index 3 gives
    // 2, index 0 would give -1 and becomes 0, index 5 would give 4 and becomes 3. With three or
    // fewer it starts at 0 and shows them all.
    const Case cases[] = {{1, 0, 0, 1}, {3, 2, 0, 3}, {6, 0, 0, 3}, {6, 1, 0, 3},
                          {6, 3, 2, 3}, {6, 5, 3, 3}, {0, 0, 0, 0}};
    for (const Case& k : cases) {
        MissionCarousel c(nullptr, k.count);
        c.SetIndex(k.index);
        // No case expects -1, so a GetWindow that left either value unwritten would fail, even for
        // an empty carousel.
        int32_t first = -1, shown = -1;
        c.GetWindow(&first, &shown);
        EXPECT_EQ(first, k.first) << k.count << " missions at " << k.index;
        EXPECT_EQ(shown, k.shown) << k.count << " missions at " << k.index;
    }
}

TEST(MissionIntro, TheLogoArchiveNamesTheMissionInThreeDigits) {
    // The number is padded with zeros to three digits, and 9 and 10 cover the step from one digit
    // to two. The longest name needs 18 bytes with its end, so the buffer of 32 is ample.
    const std::pair<int32_t, const char*> cases[] = {{1, "SPECIALMISSION001"}, {3, "SPECIALMISSION003"},
                                                     {9, "SPECIALMISSION009"}, {10, "SPECIALMISSION010"},
                                                     {11, "SPECIALMISSION011"}};
    for (const auto& [number, name] : cases) {
        char built[32];
        GSMissionIntroState::BuildLogoName(number, built, sizeof built);
        EXPECT_STREQ(built, name);
    }
}

TEST(MissionIntro, AcceptingBuildsAMissionModeGameOfTheMission) {
    TradeWorld world;
    ASSERT_EQ(world.ReadDemo(), 0);
    // Mode 1 and a cleared change mark make the effect visible: BuildLaunch does not only fill the
    // launch block, it also sets the profile's mode to 2 and marks the profile changed.
    world.profile().m_GameMode = 1;
    world.profile().ClearChanged();
    GameLaunchInfo launch;
    GSMissionIntroState::BuildLaunch(8, &launch);
    EXPECT_EQ(world.profile().m_GameMode, 2);
    EXPECT_TRUE(world.profile().IsChanged());
    EXPECT_EQ(launch.m_Mission.missionGame, 1);
    EXPECT_EQ(launch.m_Mission.outsideCareer, 1);
    EXPECT_EQ(launch.m_Mission.code, 38);
}

} // namespace

} // namespace mission_menu_test
