// The environment cube map's face schedule: below capability class 6 face 2 every render,
// faces 0 and 4 and faces 1 and 5 in turn, face 3 never; every face at class 6; and the
// face counter's cycle.

#include "Headless.h"
#include "core/Object.h"
#include "world/env/EnvironmentMap.h"

#include <gtest/gtest.h>

namespace environment_map_test {

namespace {

TEST(EnvironmentMapSchedule, SixRendersDrawFace2SixTimesTheSidesThreeTimesAndTheDownFaceNever) {
    int counts[EnvironmentMap::FACES] = {};
    // The counter runs 1, 2, 3, 4, 5, 0 over six renders.
    for (int counter : {1, 2, 3, 4, 5, 0}) {
        for (int face = 0; face < EnvironmentMap::FACES; ++face) {
            counts[face] += EnvironmentMap::IsFaceScheduled(3, counter, face) ? 1 : 0;
        }
    }
    const int expected[EnvironmentMap::FACES] = {3, 3, 6, 0, 3, 3};
    for (int face = 0; face < EnvironmentMap::FACES; ++face) EXPECT_EQ(counts[face], expected[face]) << face;
    // Counter 2: face 2 with faces 0 and 4; counter 1: with 1 and 5.
    EXPECT_TRUE(EnvironmentMap::IsFaceScheduled(1, 2, 0));
    EXPECT_TRUE(EnvironmentMap::IsFaceScheduled(1, 2, 4));
    EXPECT_FALSE(EnvironmentMap::IsFaceScheduled(1, 2, 5));
    EXPECT_TRUE(EnvironmentMap::IsFaceScheduled(1, 1, 5));
    for (int face = 0; face < EnvironmentMap::FACES; ++face) EXPECT_TRUE(EnvironmentMap::IsFaceScheduled(6, 1, face));
}

TEST(EnvironmentMapSchedule, TheCentreFollowsTheObject) {
    PositionedObject focus;
    focus.SetPosition(Vec3{3, 4, 5});
    EnvironmentMap::SetPosition(&focus);
    EXPECT_EQ(EnvironmentMap::GetPosition(), (Vec3{3, 4, 5}));
    EnvironmentMap::SetPosition(nullptr);
    EXPECT_EQ(EnvironmentMap::GetPosition(), (Vec3{0, 0, 0}));
}

} // namespace

} // namespace environment_map_test
