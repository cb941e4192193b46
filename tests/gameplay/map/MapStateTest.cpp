// The full-screen map's route picture: its archive's name in mission games (missions up
// to 10 have their own, later ones the base map) and on a career journey (the current
// town to the delivery's destination, none when they are the same town).

#include "TradeTestSupport.h"
#include "gameplay/map/GSMapState.h"

#include <gtest/gtest.h>

#include <string>

namespace map_state_test {

namespace {

std::string RouteName() {
    char name[GSMapState::kNameCapacity];
    GSMapState::RouteArchiveName(name, sizeof name);
    return name;
}

TEST(MapStateRoute, MissionGamesNameTheirMapsByNumberUpToTen) {
    TradeWorld trade;
    ASSERT_EQ(trade.ReadDemo(), 0);
    trade.profile().m_LaunchInfo.m_Mission.missionGame = 1;
    const struct {
        int32_t mission;
        const char* name;
    } cases[] = {{1, "Comb_Mission1.arc"}, {10, "Comb_Mission10.arc"}, {11, "SNBaseMap.arc"}};
    for (const auto& c : cases) {
        trade.profile().m_MissionNumber = c.mission;
        EXPECT_EQ(RouteName(), c.name) << "mission " << c.mission;
    }
}

TEST(MapStateRoute, ACareerJourneyShowsTheRouteFromTheTownToTheDestination) {
    TradeWorld trade;
    ASSERT_EQ(trade.ReadDemo(), 0);
    Location* a = trade.world().GetLocation(0);
    Location* b = trade.world().GetLocation(1);
    trade.career().SetCurrentLocation(a);
    trade.career().GetDelivery().m_Destination = b;
    EXPECT_EQ(RouteName(), "COMB_AA_BB");
    // At the destination itself there is no route to show.
    trade.career().SetCurrentLocation(b);
    EXPECT_EQ(RouteName(), "");
}

} // namespace

} // namespace map_state_test
