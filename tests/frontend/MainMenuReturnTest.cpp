// The main menu's start after a mission game: a return index of 1 to 10 opens the
// mission menu over it with the strip shown at once;
// any index other than -1 is used up (-1, and the profile marked changed).
#include "Headless.h"
#include "frontend/GSMainMenuState.h"
#include "states/menu/MenuPanel.h"
#include "trading/world/PlayerProfile.h"

#include <gtest/gtest.h>

#include <string>

namespace main_menu_return_test {

namespace {

TEST(MainMenuReturn, AMissionIndexOpensTheMissionMenuSlotAndAnyIndexIsUsedUp) {
    struct Case {
        int32_t index;
        bool missionMenu, changed;
    };
    const Case cases[] = {{3, true, true},   {1, true, true},   {10, true, true},
                          {0, false, true},  {11, false, true}, {-1, false, false}};
    ASSERT_NE(PlayerProfile::Create(), nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.index));
        g_PlayerProfile->m_MissionMenuReturn = k.index;
        g_PlayerProfile->ClearChanged();
        GSMainMenuState menu(false);
        menu.Start();
        EXPECT_EQ(g_PlayerProfile->m_MissionMenuReturn, -1);
        EXPECT_EQ(g_PlayerProfile->IsChanged(), k.changed);
        // Started, the menu takes the mission menu as the child that follows its start.
        States::BaseState* child = menu.GetCascadeChild();
        EXPECT_EQ(child != nullptr && std::string(child->GetName()) == "GSMissionMenuState", k.missionMenu);
        EXPECT_EQ(menu.GetStrip().GetStep() == MenuStrip::STEP_OPEN, k.missionMenu) << "shown at once";
    }
    PlayerProfile::Destroy();
}

} // namespace

} // namespace main_menu_return_test
